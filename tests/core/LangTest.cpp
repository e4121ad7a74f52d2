/*
 * Checks the switch between German and English texts, the choice of the system language, and the
 * layout of dates and numbers. The German text is itself the key under which its English pair is
 * found. The active language, the recorded system language and the registered pairs are shared
 * state: the fixture resets the first two around each test, while a test that changes a pair has
 * to put it back itself. Most tests run a table of rows, each named by a trace so that a failure
 * can be traced to its row.
 */
#include "core/Lang.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Language and system language are process-wide: every test starts German with nothing recorded.
class LangTest : public ::testing::Test {
protected:
    // With no system language recorded, SystemPrefersGerman falls through to the locale variables,
    // which the environment tests rely on.
    void SetUp() override {
        SetLanguage(QStringLiteral("de"));
        SetSystemLanguage(QString());
    }
    // Resets after the test too, so that later tests in the same process which do not use this
    // fixture also find German.
    void TearDown() override { SetUp(); }
};

// Sets the locale variables for one test (null: unset) and puts the old state back.
class TLocaleEnv {
public:
    // All three variables are set or unset together, so the locale of the machine running the test
    // cannot leak into the result.
    TLocaleEnv(const char* language, const char* lcAll, const char* lang)
        : FLanguage("LANGUAGE", language), FLcAll("LC_ALL", lcAll), FLang("LANG", lang) {}

private:
    test::TEnvGuard FLanguage;
    test::TEnvGuard FLcAll;
    test::TEnvGuard FLang;
};

TEST_F(LangTest, TrTranslatesOnlyKnownTextsWhileEnglishIsActive) {
    EXPECT_EQ(Tr("Datenbank geöffnet"), QStringLiteral("Datenbank geöffnet"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(Tr("Datenbank geöffnet"), QStringLiteral("Database opened"));
    EXPECT_EQ(Tr("Selbsttest fehlgeschlagen"), QStringLiteral("Self-test failed"));
    // A text without a pair comes back unchanged, so a missing translation shows German and not an
    // empty string.
    EXPECT_EQ(Tr("Kein Paar für diesen Text"), QStringLiteral("Kein Paar für diesen Text"));
}

TEST_F(LangTest, LaterRegistrationReplacesAPair) {
    RegisterTranslations({"Sprache", "UI language"});
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(Tr("Sprache"), QStringLiteral("UI language"));
    EXPECT_EQ(EnglishPairOf("Sprache"), QStringLiteral("UI language"));
    // Unlike Tr, which hands back the source text, this lookup returns null and so tells a missing
    // pair from a translated one.
    EXPECT_TRUE(EnglishPairOf("Ohne Paar").isNull());
    // Pairs outlive the test, as the fixture resets languages only; this call restores the usual
    // wording and checks a second replacement.
    RegisterTranslations({"Sprache", "Language"});
    EXPECT_EQ(Tr("Sprache"), QStringLiteral("Language"));
}

// The code is compared without regard to case but as a whole, so a regional form such as en-US
// does not switch to English.
TEST_F(LangTest, SetLanguageActivatesEnglishOnlyForEn) {
    const struct {
        const char* code;
        bool english;
    } rows[] = {{"En", true}, {"en", true}, {"de", false}, {"xx", false}, {"", false}, {"en-US", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        SetLanguage(QString::fromLatin1(row.code));
        EXPECT_EQ(IsEnglish(), row.english);
    }
}

// A supported code wins over the system in either case. For an unknown or empty code a German
// system gives de and every other system listed gives en, so fr_FR ends up with English.
TEST_F(LangTest, NormalizeLanguageFallsBackToTheSystemChoice) {
    const struct {
        const char* system;
        const char* code;
        const char* expected;
    } rows[] = {
        {"de_AT", "EN", "en"}, {"en_US", "De", "de"}, {"de_AT", "fr", "de"},
        {"de_CH", "", "de"},   {"en_GB", "fr", "en"}, {"fr_FR", "", "en"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.system) + " / " + row.code);
        SetSystemLanguage(QString::fromLatin1(row.system));
        EXPECT_EQ(NormalizeLanguage(QString::fromLatin1(row.code)), QString::fromLatin1(row.expected));
    }
}

TEST_F(LangTest, RecordedSystemLanguageWinsOverTheEnvironment) {
    // The environment says English, so the first expectation can hold only if the recorded de_CH
    // is used.
    TLocaleEnv env("en_US:de", nullptr, "en_US.UTF-8");
    SetSystemLanguage(QStringLiteral("de_CH"));
    EXPECT_TRUE(SystemPrefersGerman());
    SetSystemLanguage(QStringLiteral("EN"));
    EXPECT_FALSE(SystemPrefersGerman());
}

// The search order is LANGUAGE, LC_ALL, LANG. An empty variable is skipped like an unset one, and
// of a LANGUAGE list the first entry decides: en_GB:de is English although German follows.
TEST_F(LangTest, SystemLanguageComesFromTheFirstSetLocaleVariable) {
    const struct {
        const char* name;
        const char* language;
        const char* lcAll;
        const char* lang;
        bool german;
    } rows[] = {
        {"LANGUAGE list, first entry counts", "de_AT:en_US", nullptr, "en_US.UTF-8", true},
        {"LANGUAGE before LANG", "en_GB:de", nullptr, "de_DE.UTF-8", false},
        {"LC_ALL when LANGUAGE is empty", "", "DE_de.UTF-8", "en_US.UTF-8", true},
        {"LANG last", nullptr, nullptr, "de_DE.UTF-8", true},
        {"C locale is English", nullptr, nullptr, "C.UTF-8", false},
        {"nothing set is English", nullptr, nullptr, nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Lives for one pass of the loop, so each row starts from the original environment.
        TLocaleEnv env(row.language, row.lcAll, row.lang);
        EXPECT_EQ(SystemPrefersGerman(), row.german);
    }
}

TEST_F(LangTest, FormatSettingsAreFixedPerLanguage) {
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(CurrentFormatSettings().ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(CurrentFormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(CurrentFormatSettings().DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(CurrentFormatSettings().ShortDateFormat, QStringLiteral("mm/dd/yyyy"));
}

TEST_F(LangTest, FormatDateLocalizedFollowsTheLanguage) {
    const TDate date = EncodeDate(2025, 3, 7);
    EXPECT_EQ(FormatDateLocalized(date), QStringLiteral("07.03.2025"));
    SetLanguage(QStringLiteral("en"));
    // The English date uses a month name and a day without leading zero, so it does not follow the
    // short format mm/dd/yyyy.
    EXPECT_EQ(FormatDateLocalized(date), QStringLiteral("Mar 7, 2025"));
    EXPECT_EQ(FormatDateLocalized(EncodeDate(2024, 12, 31)), QStringLiteral("Dec 31, 2024"));
}

// Rounding works on the decimal number as written, not on its binary value: 1.005 is stored
// slightly below that and would otherwise give 1.00. Rounding 999.995 carries into a new group, a
// result of zero loses its minus sign, and negative decimals count as 0, so 12.7 with -3 gives 13.
// In hundredths 1e18 would be 1e20, too large for a 64-bit integer.
TEST_F(LangTest, FormatNumberLocalizedRoundsHalfAwayAsTheNumberReads) {
    const struct {
        int decimals;
        double value;
        const char* german;
        const char* english;
    } rows[] = {
        {0, 1234567.6, "1.234.568", "1,234,568"},
        {2, 1234.5, "1.234,50", "1,234.50"},
        {2, 2.675, "2,68", "2.68"},
        {2, 1.005, "1,01", "1.01"},
        {2, -2.675, "-2,68", "-2.68"},
        {0, 0.5, "1", "1"},
        {2, 999.995, "1.000,00", "1,000.00"},
        {2, -0.001, "0,00", "0.00"},
        {3, 0.0000001, "0,000", "0.000"},
        {0, 999, "999", "999"},
        {1, -1234.56, "-1.234,6", "-1,234.6"},
        {2, 1e18, "1.000.000.000.000.000.000,00", "1,000,000,000,000,000,000.00"},
        {-3, 12.7, "13", "13"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.german);
        SetLanguage(QStringLiteral("de"));
        EXPECT_EQ(FormatNumberLocalized(row.decimals, row.value), QString::fromUtf8(row.german));
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(FormatNumberLocalized(row.decimals, row.value), QString::fromUtf8(row.english));
    }
}

TEST_F(LangTest, FormatNumberWithoutGroupingAndNonFiniteValues) {
    EXPECT_EQ(FormatNumber(12345.678, 3, grNone, GermanFormatSettings()), QStringLiteral("12345,678"));
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), 2, grThousands, GermanFormatSettings()),
              QStringLiteral("NaN"));
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), 2, grThousands, GermanFormatSettings()),
              QStringLiteral("-INF"));
    // Takes a finished number text with a point as decimal separator; the minus sign and the
    // decimals must not be counted when digits are grouped.
    EXPECT_EQ(ApplyNumberSeparators(u"-1234567.50", grThousands, EnglishFormatSettings()),
              QStringLiteral("-1,234,567.50"));
}

} // namespace
} // namespace kx
