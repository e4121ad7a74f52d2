/*
 * Pins down how identification numbers are normalised and checked, down to the exact message
 * texts, which are German unless a test switches the language. The tests hand raw text to
 * CheckIdent, mostly through a small helper for FINs, and compare the sections, hints, check digit
 * state, model years and messages of the result. Errors make a number invalid while warnings leave
 * it valid, so many tests compare whole lists and thereby catch a surplus message too. A fixed
 * reference date keeps the model years independent of the day of the run.
 */
#include "core/Ident.h"

#include "core/Lang.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Model years are accepted up to the year after the reference date, so with this date the bound is
// 2025.
const TDate KRef2024 = EncodeDate(2024, 6, 1);

// Shortcut for the FIN case. Setting old marks a vehicle built before 1981, which relaxes the
// length rule; a ref of 0 makes the check use today's date.
TKXIdentCheck Vin(const QString& text, bool old = false, TDate ref = KRef2024) {
    return CheckIdent(text, itFIN, old, ref);
}

} // namespace

TEST(Ident, NormalizeDropsSeparatorsAndUppercasesAsciiOnly) {
    EXPECT_EQ(NormalizeIdent(QStringLiteral("wvw zzz1jz xw 000001")), QStringLiteral("WVWZZZ1JZXW000001"));
    EXPECT_EQ(NormalizeIdent(QStringLiteral("a-b.c\td\u00A0e\u2010f\u2011g\u2013h")),
              QStringLiteral("ABCDEFGH"));
    // Letters outside ASCII are left alone, so the check can name them as bad characters.
    EXPECT_EQ(NormalizeIdent(QStringLiteral("äb")), QStringLiteral("äB"));
}

TEST(Ident, MissingNumberGivesExactlyOneError) {
    // The second text consists of separators alone and is empty once normalised, so it has to be
    // reported like a missing number, without an additional length message.
    for (const QString& text : {QString(), QStringLiteral("  - -\t")}) {
        for (TKXIdentType type : {itFIN, itPIN, itSerial, itHIN}) {
            const TKXIdentCheck check = CheckIdent(text, type, false, KRef2024);
            EXPECT_EQ(check.Errors, QStringList{QStringLiteral("Die Identnummer fehlt.")});
            EXPECT_TRUE(check.Warnings.isEmpty());
            EXPECT_FALSE(check.IsValid());
        }
    }
}

TEST(Ident, VinSectionsHintsAndCheckDigitMismatch) {
    const TKXIdentCheck check = Vin(QStringLiteral("wvw zzz1jz xw 000001"));
    EXPECT_EQ(check.Normalized, QStringLiteral("WVWZZZ1JZXW000001"));
    EXPECT_EQ(check.Wmi, QStringLiteral("WVW"));
    EXPECT_EQ(check.Vds, QStringLiteral("ZZZ1JZ"));
    EXPECT_EQ(check.Vis, QStringLiteral("XW000001"));
    EXPECT_EQ(check.RegionHint, QStringLiteral("Deutschland"));
    EXPECT_EQ(check.ManufacturerHint, QStringLiteral("Volkswagen"));
    // The weighted sum of this FIN is 352, and 352 mod 11 is 0, so 0 is expected at position 9
    // where the number has Z. European makers often put a filler there, hence a warning and not an
    // error.
    EXPECT_EQ(check.CheckDigit, cdMismatch);
    EXPECT_EQ(check.Warnings,
              QStringList{QStringLiteral("Prüfziffer (Stelle 9) weicht ab: erwartet 0, gefunden Z. "
                                         "In Europa nicht verbindlich.")});
    EXPECT_TRUE(check.IsValid());
    // X at position 10 stands for 1999 and 2029, but 2029 lies beyond the bound of 2025.
    EXPECT_EQ(check.ModelYears, std::vector<int>{1999});
}

TEST(Ident, ModelYearRepeatsEveryThirtyYearsUpToNextYear) {
    // The first two rows differ by one day: on 31 December 2027 the bound is 2028 and 2029 drops
    // out, a day later the bound is 2029 and it comes in. The years are expected in ascending
    // order.
    struct Row {
        const char* name;
        const char* vin;
        TDate ref;
        std::vector<int> years;
    } rows[] = {
        {"X before 2028 only 1999", "WVWZZZ1JZXW000001", EncodeDate(2027, 12, 31), {1999}},
        {"X from 2028 also 2029", "WVWZZZ1JZXW000001", EncodeDate(2028, 1, 1), {1999, 2029}},
        {"digit 1 is 2001", "WVWZZZ1JZ1W000001", KRef2024, {2001}},
        {"A is 1980 and 2010", "WVWZZZ1JZAW000001", KRef2024, {1980, 2010}},
        {"R is 1994 and 2024", "WVWZZZ1JZRW000001", KRef2024, {1994, 2024}},
        {"S is 2025 only in 2024", "WVWZZZ1JZSW000001", KRef2024, {1995, 2025}},
        {"T is 2026 not yet in 2024", "WVWZZZ1JZTW000001", KRef2024, {1996}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Vin(QString::fromLatin1(row.vin), false, row.ref).ModelYears, row.years);
    }
}

TEST(Ident, ModelYearOfZeroRefDateReadsTheClock) {
    // Without a reference date the bound follows today, so at least the base year is always there.
    EXPECT_EQ(Vin(QStringLiteral("WVWZZZ1JZXW000001"), false, 0).ModelYears.front(), 1999);
}

// The weighted sum is 351, and 351 mod 11 is 10, which is written as X. This covers the one
// remainder that has no digit of its own.
TEST(Ident, IsoExampleHasMatchingCheckDigitX) {
    const TKXIdentCheck check = Vin(QStringLiteral("1M8GDM9AXKP042788"));
    EXPECT_EQ(check.CheckDigit, cdOk);
    EXPECT_EQ(check.RegionHint, QStringLiteral("USA"));
    EXPECT_TRUE(check.Warnings.isEmpty());
    EXPECT_TRUE(check.IsValid());
}

TEST(Ident, VinWithLetterOIsWrongAndUnchecked) {
    // The O stands at position 10, so one wrong letter gives both the character error and the
    // model year warning, while the check digit is not computed at all.
    const TKXIdentCheck check = Vin(QStringLiteral("WVWZZZ1JZOW000001"));
    EXPECT_EQ(check.Errors,
              QStringList{QStringLiteral("Die Buchstaben I, O und Q sind in einer FIN nicht erlaubt.")});
    EXPECT_EQ(check.CheckDigit, cdNotApplicable);
    EXPECT_TRUE(check.ModelYears.empty());
    EXPECT_EQ(check.Warnings, QStringList{QStringLiteral("Stelle 10 ergibt kein gültiges Modelljahr.")});
}

// The old flag turns the length error into a warning for 12 and 6 characters but not for 4; the
// exact limit in between is not pinned here. At 17 characters the flag changes nothing and the
// strict letter rule applies again.
TEST(Ident, VinLengthRulesDependOnBuildYear) {
    struct Row {
        const char* name;
        const char* vin;
        bool old;
        QStringList errors;
        QStringList warnings;
    } rows[] = {
        {"short, built 1975",
         "ABCDEFGH1234",
         true,
         {},
         {"Keine 17-stellige FIN (12 Zeichen): bei Altfahrzeugen vor 1981 möglich, nicht prüfbar."}},
        {"short, built 1990", "ABCDEFGH1234", false, {"Eine FIN hat genau 17 Zeichen (eingegeben: 12)."}, {}},
        {"old but only 4 characters", "AB12", true, {"Eine FIN hat genau 17 Zeichen (eingegeben: 4)."}, {}},
        {"old short with O only warns",
         "OLD123",
         true,
         {},
         {"Die Buchstaben I, O und Q kommen in einer FIN nicht vor.",
          "Keine 17-stellige FIN (6 Zeichen): bei Altfahrzeugen vor 1981 möglich, nicht prüfbar."}},
        {"old with 17 characters is strict",
         "WVWZZZ1JZOW000001",
         true,
         {"Die Buchstaben I, O und Q sind in einer FIN nicht erlaubt."},
         {"Stelle 10 ergibt kein gültiges Modelljahr."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXIdentCheck check = Vin(QString::fromLatin1(row.vin), row.old);
        EXPECT_EQ(check.Errors, row.errors);
        EXPECT_EQ(check.Warnings, row.warnings);
        // Both sides are booleans: the sections are filled exactly when the number has 17
        // characters, whatever errors it has.
        EXPECT_TRUE(check.Wmi.isEmpty() == (QString::fromLatin1(row.vin).size() != 17));
    }
}

TEST(Ident, VinWithBadCharacterGetsNoCheckDigitOrYears) {
    // The underscore is not one of the separators that normalising removes, so it stays at
    // position 10 and keeps the length at 17.
    const TKXIdentCheck check = Vin(QStringLiteral("WVWZZZ1JZ_W000001"));
    EXPECT_EQ(check.Errors, QStringList{QStringLiteral("Ungültige Zeichen: erlaubt sind nur A-Z und 0-9.")});
    EXPECT_EQ(check.CheckDigit, cdNotApplicable);
    EXPECT_TRUE(check.ModelYears.empty());
    EXPECT_EQ(check.ManufacturerHint, QStringLiteral("Volkswagen")); // the hints still help
}

TEST(Ident, ModelYearCodeZeroWarns) {
    const TKXIdentCheck check = Vin(QStringLiteral("WVWZZZ1JZ0W000001"));
    EXPECT_TRUE(check.ModelYears.empty());
    // Looks for one message instead of comparing the list, because the Z at position 9 can match
    // no check digit and may bring its own warning.
    EXPECT_TRUE(check.Warnings.contains(QStringLiteral("Stelle 10 ergibt kein gültiges Modelljahr.")));
}

TEST(Ident, RegionAndMakerHints) {
    // The region follows from the first two characters: SN and SA share the S but lie in different
    // countries. The maker needs the first three, and a 9 in third place marks a small
    // manufacturer, as in WX9. An unknown prefix such as 8AA leaves both hints empty.
    struct Row {
        const char* vin;
        const char* region;
        const char* maker;
    } rows[] = {
        {"SN1ZZZ1JZXW000001", "Deutschland", ""},
        {"SA1ZZZ1JZXW000001", "Großbritannien", ""},
        {"SALZZZ1JZXW000001", "Großbritannien", "Land Rover"},
        {"TMBZZZ1JZXW000001", "Schweiz, Tschechien, Ungarn, Portugal", "Škoda"},
        {"VF7ZZZ1JZXW000001", "Frankreich, Spanien, Österreich u. a.", "Citroën"},
        {"WV2ZZZ1JZXW000001", "Deutschland", "Volkswagen Nutzfahrzeuge"},
        {"ZCFZZZ1JZXW000001", "Italien", "Iveco"},
        {"WX9ZZZ1JZXW000001", "Deutschland", "Kleinhersteller (unter 500 Fahrzeuge pro Jahr)"},
        {"8AAZZZ1JZXW000001", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vin);
        const TKXIdentCheck check = Vin(QString::fromLatin1(row.vin));
        // Region and maker names contain umlauts and other non-ASCII letters, so they are decoded
        // as UTF-8, while Latin-1 is enough for the plain ASCII numbers.
        EXPECT_EQ(check.RegionHint, QString::fromUtf8(row.region));
        EXPECT_EQ(check.ManufacturerHint, QString::fromUtf8(row.maker));
    }
}

TEST(Ident, OtherTypesOnlyWarn) {
    // The rows sit on the edges of the rules: a serial number of 40 characters passes and one of
    // 41 warns, a HIN of 14 passes while 11 and 16 warn. Where two warnings apply, the one about
    // characters comes first. The PIN row contains I, O and Q, which are refused in a FIN but
    // accepted here.
    struct Row {
        const char* name;
        TKXIdentType type;
        QString text;
        QStringList warnings;
    } rows[] = {
        {"PIN of 17", itPIN, QStringLiteral("ABCDEFGHIJKLMNOPQ"), {}},
        {"PIN of 10 with odd char",
         itPIN,
         QStringLiteral("ABC_EFGHIJ"),
         {"Ungewöhnliche Zeichen: eine PIN besteht aus A-Z und 0-9.",
          "Eine PIN hat üblicherweise 17 Zeichen (eingegeben: 10)."}},
        {"serial of 40", itSerial, QString(40, u'A'), {}},
        {"serial of 41", itSerial, QString(41, u'A'), {"Sehr lange Seriennummer (über 40 Zeichen)."}},
        {"HIN of 14", itHIN, QStringLiteral("ABC12345D40412"), {}},
        {"HIN of 16",
         itHIN,
         QStringLiteral("ABC12345D4041234"),
         {"Eine HIN hat üblicherweise 12 bis 15 Zeichen (eingegeben: 16)."}},
        {"HIN of 11 with odd char",
         itHIN,
         QStringLiteral("ABC1234_D40"),
         {"Ungewöhnliche Zeichen: eine HIN besteht aus A-Z und 0-9.",
          "Eine HIN hat üblicherweise 12 bis 15 Zeichen (eingegeben: 11)."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXIdentCheck check = CheckIdent(row.text, row.type, false, KRef2024);
        EXPECT_TRUE(check.IsValid());
        EXPECT_EQ(check.Warnings, row.warnings);
        EXPECT_EQ(check.CheckDigit, cdNotApplicable);
        EXPECT_TRUE(check.RegionHint.isEmpty());
    }
    // A PIN of 17 characters is split into the same three sections as a FIN, without gaps or
    // overlap.
    const TKXIdentCheck pin = CheckIdent(QStringLiteral("ABCDEFGHIJKLMNOPQ"), itPIN, false, KRef2024);
    EXPECT_EQ(pin.Wmi + pin.Vds + pin.Vis, pin.Normalized);
}

TEST(Ident, TextsFollowTheLanguage) {
    SetLanguage(QStringLiteral("en"));
    const TKXIdentCheck check = Vin(QStringLiteral("WVWZZZ1JZXW000001"));
    const TKXIdentCheck shortVin = Vin(QStringLiteral("ABC"));
    // Switching back before the comparisons shows that the messages are translated when the check
    // runs and stay as they are afterwards. It also restores the German that other tests expect.
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(
        check.Warnings.value(0),
        QStringLiteral("Check digit (position 9) differs: expected 0, found Z. Not mandatory in Europe."));
    EXPECT_EQ(shortVin.Errors.value(0), QStringLiteral("A VIN has exactly 17 characters (entered: 3)."));
    EXPECT_EQ(check.ManufacturerHint, QStringLiteral("Volkswagen"));
}
