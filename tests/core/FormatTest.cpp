/*
 * Checks the texts shown for money, quantities, counters, consumption, dates and names in German
 * and English, and the way back from typed amounts to numbers. Most cases sit in tables whose rows
 * are run once per language, because the formatters and the parser read the current language from
 * global state at the time of the call. Parsing comes in two layers with different behaviour on
 * failure: TryParseAmount leaves its output alone, TryParseMoney sets it to zero. The last tests
 * look at the ends of the money range.
 */
#include "core/Format.h"
#include "core/Lang.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace kx {
namespace {

// Starts and ends each test in German, so a test that stops halfway through its English part
// leaves no trace for the others.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(QStringLiteral("de")); }
    void TearDown() override { SetLanguage(QStringLiteral("de")); }
};

// Keeps four decimals, enough for unit prices such as 1.799 and for exact half cents.
Currency Money(double value) {
    return CurrencyFromDouble(4, value);
}

// The call is stored as a function and not as a finished text: the table is built before any test
// sets a language, and each row has to be formatted twice.
struct TFormatRow {
    const char* name;
    std::function<QString()> format;
    // Expected texts are UTF-8 bytes, so they must be read with fromUtf8; a Latin-1 reading would
    // break the euro sign and the dash.
    const char* german;
    const char* english;
};

// Several rows guard an edge. The amount -1.005 gives -1.01 because the four stored decimals make
// it an exact half cent, whereas the binary double lies slightly below one. An integer of 2^53 + 1
// would lose its last digit on the way through a double. For miles per gallon the stored
// consumption is inverted: 4 gallons per 100 miles are 100 / 4 = 25.0, and 3 are 33.3. The overdue
// text of the lowest int needs 2147483648, which an int cannot hold, so the sign has to be removed
// in a wider type.
const TFormatRow KFormatRows[] = {
    // money with currency codes
    {"money EUR", [] { return FormatMoney(Money(1234.5), "EUR"); }, "1.234,50 €", "€1,234.50"},
    {"money negative USD", [] { return FormatMoney(Money(-3), "USD"); }, "-3,00 $", "-$3.00"},
    {"money CHF lower case", [] { return FormatMoney(Money(12), "chf"); }, "12,00 CHF", "CHF 12.00"},
    {"money negative CHF", [] { return FormatMoney(Money(-12), "CHF"); }, "-12,00 CHF", "-CHF 12.00"},
    {"money empty code", [] { return FormatMoney(Money(0.5), ""); }, "0,50 €", "€0.50"},
    {"money GBP", [] { return FormatMoney(Money(7), "gbp"); }, "7,00 £", "£7.00"},
    {"money half cent away from zero", [] { return FormatMoney(Money(-1.005), "EUR"); }, "-1,01 €", "-€1.01"},
    {"money whole", [] { return FormatMoneyWhole(Money(1234.5), "EUR"); }, "1.235 €", "€1,235"},
    // unit prices
    {"unit price litre", [] { return FormatUnitPrice(Money(1.799), euLiter, "EUR"); }, "1,799 €/l",
     "€1.799/l"},
    {"unit price rounds", [] { return FormatUnitPrice(Money(0.4545), euKWh, "EUR"); }, "0,455 €/kWh",
     "€0.455/kWh"},
    {"unit price UK gallon", [] { return FormatUnitPrice(Money(6.5), euGallonUK, "GBP"); },
     "6,500 £/gal (UK)", "£6.500/gal (UK)"},
    // plain numbers
    {"decimal", [] { return FormatDecimal(2, 1234.5); }, "1.234,50", "1,234.50"},
    {"percent", [] { return FormatPercent(1, 12.5); }, "12,5 %", "12.5%"},
    // counts: every digit of the whole range, never through a double
    {"integer largest", [] { return FormatInteger(std::numeric_limits<int64_t>::max()); },
     "9.223.372.036.854.775.807", "9,223,372,036,854,775,807"},
    {"integer lowest", [] { return FormatInteger(std::numeric_limits<int64_t>::min()); },
     "-9.223.372.036.854.775.808", "-9,223,372,036,854,775,808"},
    {"integer above doubles", [] { return FormatInteger((int64_t{1} << 53) + 1); }, "9.007.199.254.740.993",
     "9,007,199,254,740,993"},
    {"integer small", [] { return FormatInteger(999); }, "999", "999"},
    {"count huge", [] { return CountText(std::numeric_limits<int64_t>::max(), "1 Paket", "%d Pakete"); },
     "9.223.372.036.854.775.807 Pakete", "9,223,372,036,854,775,807 Pakete"},
    {"quantity", [] { return FormatQuantity(euLiter, 2, 40.5); }, "40,50 l", "40.50 l"},
    {"quantity kg", [] { return FormatQuantity(euKg, 1, 1234.56); }, "1.234,6 kg", "1,234.6 kg"},
    // counters
    {"counter km", [] { return FormatCounter(ckKm, 12345.6); }, "12.346 km", "12,346 km"},
    {"counter hours whole", [] { return FormatCounter(ckHours, 12); }, "12 h", "12 h"},
    {"counter hours fraction", [] { return FormatCounter(ckHours, 12.5); }, "12,5 h", "12.5 h"},
    {"counter miles", [] { return FormatCounter(ckMiles, 999.4); }, "999 mi", "999 mi"},
    {"counter none", [] { return FormatCounter(ckNone, 5); }, "–", "–"},
    // consumption
    {"consumption km litres", [] { return FormatConsumption(ckKm, euLiter, 6.46); }, "6,5 l/100 km",
     "6.5 l/100 km"},
    {"consumption zero", [] { return FormatConsumption(ckKm, euLiter, 0); }, "–", "–"},
    {"consumption negative", [] { return FormatConsumption(ckKm, euLiter, -1); }, "–", "–"},
    // Consumption comes per 100 miles; under "mpg" it shows as miles per gallon.
    {"consumption mpg", [] { return FormatConsumption(ckMiles, euGallonUS, 4); }, "25,0 mpg", "25.0 mpg"},
    {"consumption mpg UK", [] { return FormatConsumption(ckMiles, euGallonUK, 3); }, "33,3 mpg", "33.3 mpg"},
    {"consumption miles litres", [] { return FormatConsumption(ckMiles, euLiter, 9.5); }, "9,5 l/100 mi",
     "9.5 l/100 mi"},
    {"consumption mpg imperial", [] { return ConsumptionUnitText(ckMiles, euGallonUK); }, "mpg", "mpg"},
    {"consumption miles litres", [] { return ConsumptionUnitText(ckMiles, euLiter); }, "l/100 mi",
     "l/100 mi"},
    {"consumption hours", [] { return FormatConsumption(ckHours, euLiter, 4.25); }, "4,3 l/h", "4.3 l/h"},
    {"consumption electric", [] { return ConsumptionUnitText(ckKm, euKWh); }, "kWh/100 km", "kWh/100 km"},
    {"consumption no counter", [] { return ConsumptionUnitText(ckNone, euKg); }, "kg/100 km", "kg/100 km"},
    // dates and months
    {"date", [] { return FormatDateOrDash(EncodeDate(2025, 3, 7)); }, "07.03.2025", "Mar 7, 2025"},
    {"date none", [] { return FormatDateOrDash(0); }, "–", "–"},
    {"date negative", [] { return FormatDateOrDash(-4); }, "–", "–"},
    {"month year", [] { return MonthYearText(EncodeDate(2025, 3, 31)); }, "März 2025", "March 2025"},
    {"month year none", [] { return MonthYearText(0); }, "–", "–"},
    {"month clamped high", [] { return MonthName(13); }, "Dezember", "December"},
    {"month clamped low", [] { return MonthName(0); }, "Januar", "January"},
    {"short month", [] { return ShortMonthName(10); }, "Okt", "Oct"},
    {"short month March", [] { return ShortMonthName(3); }, "Mär", "Mar"},
    // due days
    {"due today", [] { return DueDaysText(0); }, "heute", "today"},
    {"due tomorrow", [] { return DueDaysText(1); }, "morgen", "tomorrow"},
    {"due yesterday", [] { return DueDaysText(-1); }, "seit gestern fällig", "due since yesterday"},
    {"due in 2 days", [] { return DueDaysText(2); }, "in 2 Tagen", "in 2 days"},
    {"overdue 5 days", [] { return DueDaysText(-5); }, "seit 5 Tagen fällig", "5 days overdue"},
    {"overdue lowest int", [] { return DueDaysText(std::numeric_limits<int>::min()); },
     "seit 2147483648 Tagen fällig", "2147483648 days overdue"},
    // remaining
    {"remaining", [] { return RemainingText(ckKm, 1500); }, "noch 1.500 km", "1,500 km left"},
    {"remaining zero", [] { return RemainingText(ckHours, 0); }, "noch 0 h", "0 h left"},
    {"overdrawn", [] { return RemainingText(ckKm, -120); }, "120 km überzogen", "120 km overdue"},
    // names
    {"kind fuel", [] { return EntryKindName(ekFuel, "energy.diesel"); }, "Tanken", "Refuel"},
    {"kind charging", [] { return EntryKindName(ekFuel, "energy.dc"); }, "Laden", "Charging"},
    {"kind charging AC upper case", [] { return EntryKindName(ekFuel, "ENERGY.AC"); }, "Laden", "Charging"},
    {"kind service", [] { return EntryKindName(ekService, ""); }, "Wartung", "Maintenance"},
    {"kind fluid", [] { return EntryKindName(ekFluid, ""); }, "Betriebsstoff", "Fluid"},
    {"kind unknown", [] { return EntryKindName(static_cast<TKXEntryKind>(42), ""); }, "", ""},
    {"counter kind hours", [] { return CounterKindName(ckHours); }, "Betriebsstunden", "Operating hours"},
    {"counter kind none", [] { return CounterKindName(ckNone); }, "ohne Zähler", "no counter"},
    {"country AT", [] { return CountryName(cAT); }, "Österreich", "Austria"},
    {"country CH", [] { return CountryName(cCH); }, "Schweiz", "Switzerland"},
    {"country other", [] { return CountryName(static_cast<TKXCountry>(9)); }, "Deutschland", "Germany"},
    {"energy unit unknown", [] { return EnergyUnitText(static_cast<TKXEnergyUnit>(7)); }, "", ""},
    {"counter unit none", [] { return CounterUnitText(ckNone); }, "", ""},
};

// Values outside an enum are part of the table: an unknown kind or energy unit gives an empty
// text, an unknown country gives Germany, and month numbers are clamped to 1 to 12. Zero and
// negative dates or consumptions show as a dash.
TEST_F(FormatTest, FormattersInBothLanguages) {
    for (const TFormatRow& row : KFormatRows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, since the row before has left the language at English.
        SetLanguage(QStringLiteral("de"));
        EXPECT_EQ(row.format(), QString::fromUtf8(row.german));
        SetLanguage(QStringLiteral("en"));
        EXPECT_EQ(row.format(), QString::fromUtf8(row.english));
    }
}

// The energy id matters for fuel entries, where AC turns the pump into a bolt. A kind outside the
// enum gets the general file icon, so a list still has something to draw.
TEST_F(FormatTest, EntryKindIconsAndCurrencySymbols) {
    const struct {
        TKXEntryKind kind;
        const char* energy;
        const char* icon;
    } icons[] = {{ekFuel, "energy.e5", "fuel"},
                 {ekFuel, "energy.ac", "bolt"},
                 {ekCost, "", "euro"},
                 {ekService, "", "wrench"},
                 {ekTrip, "", "route"},
                 {ekTire, "", "tire"},
                 {ekFluid, "", "drop"},
                 {ekEvent, "", "alert"},
                 {static_cast<TKXEntryKind>(99), "", "file"}};
    for (const auto& row : icons) {
        SCOPED_TRACE(row.icon);
        EXPECT_EQ(EntryKindIcon(row.kind, QString::fromLatin1(row.energy)), QString::fromLatin1(row.icon));
    }
    EXPECT_EQ(CurrencySymbol("eur"), QStringLiteral("€"));
    // A currency without a symbol of its own shows its code in capitals.
    EXPECT_EQ(CurrencySymbol("sek"), QStringLiteral("SEK"));
}

TEST(Format, ElectricEnergyIsAcOrDcInAnyAsciiCase) {
    for (const char* id : {"energy.ac", "energy.dc", "Energy.DC", "ENERGY.AC"})
        EXPECT_TRUE(IsElectricEnergy(QString::fromLatin1(id))) << id;
    // The whole id has to match: one letter more or less than "energy.ac" is no electric energy.
    for (const char* id : {"energy.acx", "energy.e5", "", "energy.a"})
        EXPECT_FALSE(IsElectricEnergy(QString::fromLatin1(id))) << id;
}

// Each language has its own result, because the same typed text may be a different number or no
// number at all.
struct TParseRow {
    const char* text;
    bool germanOk;
    double german;
    bool englishOk;
    double english;
};

// With both separators present, the last one is the decimal sign in either language. A single
// separator is doubtful only before exactly three digits, and there the language decides: "1,234"
// is 1.234 in German and 1234 in English, while "1.5" is one and a half in both. A repeated
// separator can only be grouping, so "1.234.567" is refused in English, and "1,2,3" in both
// because its groups are not three digits long. Blanks, no-break spaces and the euro sign are
// skipped, but something must remain. Not-a-number and values too large for a double are refused.
const TParseRow KParseRows[] = {
    {" 1 234,56 €", true, 1234.56, true, 1234.56},
    {"1.234,56", true, 1234.56, true, 1234.56},
    {"1,234.56", true, 1234.56, true, 1234.56},
    {"0,5", true, 0.5, true, 0.5},
    {"12,5", true, 12.5, true, 12.5},
    {"1,234", true, 1.234, true, 1234},
    {"1,234,567", false, 0, true, 1234567},
    {"1.234", true, 1234, true, 1.234},
    {"1.234.567", true, 1234567, false, 0},
    {"1.5", true, 1.5, true, 1.5},
    {"12.50", true, 12.5, true, 12.5},
    {"-3,5", true, -3.5, true, -3.5},
    {"1\u00A0234,5", true, 1234.5, true, 1234.5},
    {"2e3", true, 2000, true, 2000},
    {"7", true, 7, true, 7},
    {"abc", false, 0, false, 0},
    {"", false, 0, false, 0},
    {"  € ", false, 0, false, 0},
    {"1,2,3", false, 0, false, 0},
    {"nan", false, 0, false, 0},
    {"1e999", false, 0, false, 0},
};

TEST_F(FormatTest, TryParseAmountReadsEitherLanguage) {
    for (const TParseRow& row : KParseRows) {
        SCOPED_TRACE(row.text);
        for (const bool english : {false, true}) {
            SetLanguage(english ? QStringLiteral("en") : QStringLiteral("de"));
            // A value no row expects, so a write on the failing path becomes visible.
            double value = -99;
            const bool ok = TryParseAmount(QString::fromUtf8(row.text), value);
            EXPECT_EQ(ok, english ? row.englishOk : row.germanOk) << (english ? "en" : "de");
            if (ok)
                EXPECT_DOUBLE_EQ(value, english ? row.english : row.german) << (english ? "en" : "de");
            else
                EXPECT_EQ(value, -99) << "a failed parse leaves the value alone";
        }
    }
}

// One raw unit is a ten-thousandth, so "19,999" is 199990 raw in German and, read as nineteen
// thousand, 199990000 in English.
TEST_F(FormatTest, TryParseMoneyRoundsToRawUnits) {
    Currency amount;
    ASSERT_TRUE(TryParseMoney("19,999", amount));
    EXPECT_EQ(amount.Raw(), 199990);
    SetLanguage(QStringLiteral("en"));
    ASSERT_TRUE(TryParseMoney("19,999", amount));
    EXPECT_EQ(amount.Raw(), 199990000);
    ASSERT_TRUE(TryParseMoney("0.00005", amount)); // half a raw unit: ties go to even
    EXPECT_EQ(amount.Raw(), 0);
    // Becomes -12345.6 raw units and goes to the nearest whole one.
    ASSERT_TRUE(TryParseMoney("-1.23456", amount));
    EXPECT_EQ(amount.Raw(), -12346);

    // Starts at a nonzero amount to show that a failed parse clears it. Callers that need the old
    // amount must keep a copy or parse into another variable.
    amount = Currency::Units(5);
    EXPECT_FALSE(TryParseMoney("x", amount));
    EXPECT_EQ(amount.Raw(), 0);
    amount = Currency::Units(5);
    // Readable as a double, so the refusal has to come from the conversion to raw units.
    EXPECT_FALSE(TryParseMoney("1e300", amount)) << "beyond the range of an amount";
    EXPECT_EQ(amount.Raw(), 0);
}

// A field takes what the money type holds and refuses the rest; what it took is shown as typed.
TEST_F(FormatTest, TryParseMoneyTakesTheWholeRangeOfAnAmountAndNoMore) {
    // The limits follow from 64 bits with four decimals: 9223372036854775807 raw is
    // 922,337,203,685,477.5807, so a whole amount ending in 477 fits and one ending in 478 does
    // not. The grouping dots rely on the German language from SetUp. The value 1e16 would fit a
    // 64-bit integer by itself but not after scaling by 10,000.
    struct TCase {
        const char* Text;
        bool Taken;
    } const cases[] = {
        {"922.337.203.685.477", true},
        {"-922.337.203.685.477", true},
        {"922.337.203.685.478", false},
        {"-922.337.203.685.478", false},
        {"1e16", false},
        {"10.000.000.000.000.000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Currency amount;
        EXPECT_EQ(TryParseMoney(c.Text, amount), c.Taken);
        if (c.Taken) {
            // Comparing with the typed text shows that no digit was lost on the way through the
            // double.
            EXPECT_EQ(FormatMoneyWhole(amount, "EUR"), QString::fromUtf8(c.Text) + " €");
        }
    }
    // The fraction .5807 would normally round up to 478, which the type cannot hold, so the whole
    // amount stays at 477.
    const Currency max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(FormatMoneyWhole(max, "EUR"), "922.337.203.685.477 €") << "rounding must not leave the range";
    // Two decimals need no such exception: .5807 rounds down to .58, which lies inside the range.
    EXPECT_EQ(FormatMoney(max, "EUR"), "922.337.203.685.477,58 €");
}

} // namespace
} // namespace kx
