/*
 * Checks how errors carry their text from the throwing place to the user. An error holds a German
 * template and its values; UserMessageOf looks up the template in the language set at that moment
 * and fills in the values, while Message and Detail stay as they were. Further tests provoke real
 * failures to open a store and guard the registries of text pairs, at compile time for literal
 * lists and at run time for spans. The language is global state, so the fixture resets it after
 * each test.
 */
#include "core/Errors.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kx {
namespace {

class Errors : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that switched to English cannot disturb the
    // next one.
    void TearDown() override { SetLanguage(QStringLiteral("de")); }
};

// A literal pair list with an odd count must not compile.
template <class... T>
concept PairList = requires(T... texts) {
    // An odd list makes this expression invalid, which turns the concept false instead of stopping
    // the build. That lets the static_assert lines below check the refusal itself.
    RegisterTranslations({texts...});
};
static_assert(PairList<const char*, const char*> &&
              PairList<const char*, const char*, const char*, const char*>);
static_assert(!PairList<const char*> && !PairList<const char*, const char*, const char*>);
template <class... T>
concept ErrorPairList = requires(T... texts) {
    RegisterErrorTexts({texts...});
};
static_assert(ErrorPairList<const char*, const char*> &&
              !ErrorPairList<const char*, const char*, const char*>);

// One pass means that inserted values are not searched again: "100%2" put in for %1 keeps its %2
// although a second value exists. "%10" is the tenth placeholder, not the first followed by a
// zero.
TEST_F(Errors, PlaceholdersAreFilledInOnePass) {
    struct TRow {
        const char* Name;
        QString Text;
        QStringList Args;
        QString Expected;
    } rows[] = {
        {"in order", "a %1 b %2", {"x", "y"}, "a x b y"},
        {"reordered and repeated", "%2-%1-%2", {"x", "y"}, "y-x-y"},
        {"a value holding a placeholder stays as it is", "%1 / %2", {"100%2", "z"}, "100%2 / z"},
        {"two digits", "%10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "zehn"}, "zehn"},
        {"missing value keeps the placeholder", "%1 %2", {"x"}, "x %2"},
        {"not a placeholder", "100 % %0 %", {"x"}, "100 % %0 %"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(EKXError::FillPlaceholders(row.Text, row.Args), row.Expected);
    }
}

TEST_F(Errors, TheUserReadsTheTextInTheUiLanguageAndTheDetailAsItCame) {
    const EKXStore error(QStringLiteral("Datenbank nicht geöffnet: %1"), {"unable to open database file"});
    EXPECT_EQ(error.Message(), "Datenbank nicht geöffnet: unable to open database file");
    EXPECT_STREQ(error.what(), "Datenbank nicht geöffnet: unable to open database file");
    EXPECT_EQ(error.Detail(), "unable to open database file");
    EXPECT_EQ(UserMessageOf(error), error.Message());
    SetLanguage(QStringLiteral("en"));
    // The template is translated before the value goes in; a finished sentence would find no entry
    // in the language table.
    EXPECT_EQ(UserMessageOf(error), "Database not open: unable to open database file");
    EXPECT_EQ(error.Message(), "Datenbank nicht geöffnet: unable to open database file");
}

TEST_F(Errors, EngineAndForeignErrorsKeepTheirTextOnlyAsDetail) {
    SetLanguage(QStringLiteral("en"));
    const EKXDatabase engine(QStringLiteral("no such table: x"), 1);
    EXPECT_EQ(engine.Detail(), "no such table: x");
    EXPECT_EQ(engine.Code(), 1);
    EXPECT_EQ(UserMessageOf(engine), "Database error: no such table: x");
    EXPECT_EQ(UserMessageOf(std::runtime_error("boom")), "Unexpected error: boom");
    EXPECT_EQ(
        UserMessageOf(std::make_exception_ptr(EKXStore(QStringLiteral("Unbekannte Spalte: %1"), {"c"}))),
        "Unknown column: c");
    // A thrown int has no text to show, and a null pointer means no error at all, hence the empty
    // string on the next line.
    EXPECT_EQ(UserMessageOf(std::make_exception_ptr(42)), "Unknown error");
    EXPECT_EQ(UserMessageOf(std::exception_ptr()), QString());
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(UserMessageOf(engine), "Datenbankfehler: no such table: x");
}

TEST_F(Errors, AStoreThatCannotOpenReportsTheEnginesMessageAsDetail) {
    test::TTempDir dir;
    QFile blocker(dir.File(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder of the database belongs
    blocker.close();
    // Constructing the store does not open it, so the failure arises in EnsureOpen inside the try
    // block. The path runs through "file", which is a regular file and cannot be a folder.
    TKXStore store(dir.File(QStringLiteral("file/karvex.db")));
    SetLanguage(QStringLiteral("en"));
    try {
        store.EnsureOpen();
        FAIL() << "a file under a file opened";
    } catch (const EKXStore& e) {
        EXPECT_EQ(e.Detail(), "unable to open database file");
        // The store keeps the engine's message as well, for callers that ask it after the
        // exception is gone.
        EXPECT_EQ(store.LastError(), e.Detail());
        EXPECT_EQ(UserMessageOf(e), "Database could not be opened: unable to open database file");
    }
}

// The store's own reasons for not opening are whole messages in the user's language.
TEST_F(Errors, AFileNoKeyOpensReportsThatInTheUsersLanguage) {
    test::TTempDir dir;
    const QString file = dir.File(QStringLiteral("broken.db"));
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists and can be read, so the failure comes from its content, unlike in the test
    // before.
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    TKXStore store(file);
    SetLanguage(QStringLiteral("en"));
    try {
        store.EnsureOpen();
        FAIL() << "bytes that were never a database opened";
    } catch (const EKXStore& e) {
        EXPECT_EQ(UserMessageOf(e),
                  "The configured key does not open the database (a different passphrase?).");
    }
}

TEST_F(Errors, EveryRegisteredErrorTextHasItsPair) {
    test::ExpectEveryErrorTextHasItsPair();
    // Shows that the registry holds a known text, since a check over an empty list would pass
    // without testing anything.
    EXPECT_TRUE(RegisteredErrorTexts().contains(QStringLiteral("Datenbank nicht geöffnet: %1")));
}

TEST_F(Errors, AnOddPairListFailsLoudly) {
    const char* const odd[] = {"Sprache", "Language", "Ohne Paar"};
    // A span carries its length only at run time, so the compile-time refusal cannot apply and the
    // call must abort. The death test runs it in a child process, which keeps this process's
    // registries unchanged.
    EXPECT_DEATH(RegisterTranslations(std::span<const char* const>(odd)), "odd count");
    EXPECT_DEATH(RegisterErrorTexts(std::span<const char* const>(odd)), "odd count");
}

} // namespace
} // namespace kx
