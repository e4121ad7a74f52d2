/*
 * Puts a test into a known state for the lifetime of an object: a fixed clock, a changed variable,
 * an open store in a fresh folder. A folder or store that fails to set up is reported through
 * EXPECT, so the test goes on after it. A separate check compares the registered error texts with
 * their English pairs.
 */
#include "tests/support/TestSupport.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kx::test {

TTempDir::TTempDir() {
    EXPECT_TRUE(FDir.isValid());
}

TFixedClock::TFixedClock(const QDateTime& utc) {
    TKXClock::Fix(utc);
}
TFixedClock::~TFixedClock() {
    TKXClock::Reset();
}

namespace {
void SetEnv(const char* name, const QByteArray* value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}
} // namespace

// The initialisers read the old state before SetEnv overwrites it.
TEnvGuard::TEnvGuard(const char* name, const QByteArray& value)
    : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
    SetEnv(name, &value);
}

TEnvGuard::TEnvGuard(const char* name, const char* value)
    : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
    const QByteArray bytes(value);
    SetEnv(name, value ? &bytes : nullptr);
}

// FHad tells an unset variable from an empty one, since qgetenv returns an empty array for both.
TEnvGuard::~TEnvGuard() {
    SetEnv(FName.constData(), FHad ? &FOld : nullptr);
}

// FDir is declared before FStore, so the folder exists when the path is built and goes only after
// the store is destroyed.
TTempStore::TTempStore() : FStore(std::make_unique<TKXStore>(FDir.File(QStringLiteral("karvex.db")))) {
    EXPECT_TRUE(FStore->Open()) << FStore->LastError().toStdString();
}

namespace {
// Sorting lets a translation reorder its words: "%2 of %1" and "%1 of %2" give the same list.
// Repeats stay in it, so both texts must use a placeholder equally often.
QStringList PlaceholdersOf(const QString& text) {
    static const QRegularExpression KPlaceholder(QStringLiteral("%[1-9][0-9]?"));
    QStringList found;
    for (auto it = KPlaceholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}
} // namespace

void ExpectEveryErrorTextHasItsPair() {
    const QStringList texts = RegisteredErrorTexts();
    EXPECT_FALSE(texts.isEmpty());
    for (const QString& german : texts) {
        SCOPED_TRACE(german.toStdString());
        const QString english = EnglishPairOf(german);
        EXPECT_FALSE(english.isEmpty());
        EXPECT_NE(english, german);
        EXPECT_EQ(PlaceholdersOf(english), PlaceholdersOf(german));
    }
}

} // namespace kx::test
