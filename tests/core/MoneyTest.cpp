/*
 * Tests the fixed-point money type, the country and entry kind helpers and the gallon conversion,
 * mostly with tables of input and expected result. Amounts are 64-bit counts of ten-thousandths.
 * The rules under test are that a half rounds away from zero and that a result beyond the range
 * stops at its end and does not wrap. Codes and ordinals from outside must fall back to a defined
 * value or be ignored.
 */
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Types.h"
#include "core/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kx;

namespace {
// Amounts written as ten-thousandths keep the tables readable: 12350 is 1.2350.
Currency Raw(int64_t raw) {
    return Currency::FromRaw(raw);
}
} // namespace

// A half goes away from zero on both sides: with step 10, 15 becomes 20 and -15 becomes -20, while
// 14 falls back to 10. A step of 1, 0 or below returns the value as it is, so 0 never reaches a
// division.
TEST(Money, RoundToMultipleTiesAwayFromZero) {
    struct TCase {
        int64_t Value, Step, Expected;
    } const cases[] = {
        {15, 10, 20},
        {-15, 10, -20},
        {14, 10, 10},
        {-14, 10, -10},
        {7, 1, 7},
        {7, 0, 7},
        {7, -5, 7},
        {0, 10, 0},
        {5, 10, 10},
        {-5, 10, -10},
        {4, 10, 0},
        {25, 10, 30},
        // Near the end of the range the halfway test must not overflow.
        {INT64_MAX - 7, 10, INT64_MAX - 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " step " << c.Step);
        EXPECT_EQ(RoundToMultiple(c.Value, c.Step), c.Expected);
    }
}

// Totals of huge amounts (a saturated product, a typed amount at the end of the range) must keep their
// size and sign: a wrapped sum would turn a huge service total negative.
TEST(Money, SumsDifferencesAndNegationSaturate) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // The range is lopsided: -min is one more than max. That is why "0 - min" and "-min" must stop
    // at max, while -max still fits and max + min gives exactly -1.
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    struct TCase {
        const char* Name;
        Currency Result;
        int64_t Expected;
    } const cases[] = {
        {"max + max", Raw(max) + Raw(max), max},
        {"max + 1", Raw(max) + Raw(1), max},
        {"min + -1", Raw(min) + Raw(-1), min},
        {"min + min", Raw(min) + Raw(min), min},
        {"max + min", Raw(max) + Raw(min), -1},
        {"max - -1", Raw(max) - Raw(-1), max},
        {"min - 1", Raw(min) - Raw(1), min},
        {"0 - min", Raw(0) - Raw(min), max},
        {"-1 - max", Raw(-1) - Raw(max), min},
        {"ordinary", Raw(12345) - Raw(345) + Raw(-20000), -8000},
        {"-min", -Raw(min), max},
        {"-max", -Raw(max), -max},
        {"units beyond the range", Currency::Units(max / 1000), max},
        {"negative units beyond the range", Currency::Units(-(max / 1000)), min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Result.Raw(), c.Expected);
    }
    // The compound operators are checked apart from + and -: 5 below the end plus 10 has to stop
    // at the end, in both directions.
    Currency total = Raw(max - 5);
    total += Raw(10);
    EXPECT_EQ(total.Raw(), max);
    total = Raw(min + 5);
    total -= Raw(10);
    EXPECT_EQ(total.Raw(), min);
}

TEST(Money, RoundingAtTheEndOfTheRangeStaysInside) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    // max ends in 5807, so rounding to 10000 would go up, past the range; the result is the
    // multiple below instead. min ends in 8 and would go down past the range for step 10, so it
    // too stays at the last multiple inside.
    EXPECT_EQ(RoundToMultiple(max, 10000), max / 10000 * 10000) << "the next multiple lies beyond";
    EXPECT_EQ(RoundToMultiple(min, 10), min / 10 * 10);
    EXPECT_EQ(RoundCurrency(Raw(max), 0).Raw(), max / 10000 * 10000);
    // Products are rounded to cents, that is to multiples of 100 raw. A saturated product is
    // therefore the last whole cent, max / 100 * 100, and not max itself.
    EXPECT_EQ(MulCurrency(Raw(max), 1000).Raw(), max / 100 * 100) << "products saturate";
    EXPECT_EQ(MulCurrency(Raw(max), -1000).Raw(), -(max / 100 * 100));
}

TEST(Money, RoundCurrencyToDecimals) {
    struct TCase {
        int64_t Amount;
        int Decimals;
        int64_t Expected;
    } const cases[] = {
        {12345, 2, 12300},   {12350, 2, 12400},  {-12350, 2, -12400}, {12345, 7, 12345},
        {12345, 4, 12345},   {15000, -1, 20000}, {14999, 0, 10000},   {12345, 3, 12350},
        {-12345, 3, -12350}, {12345, 1, 12000},  {-5000, 0, -10000},
    };
    // Each decimal less makes the step ten times larger: 4 decimals keep 12345, 3 give 12350, 2
    // give 12300 and 1 gives 12000. More than 4 decimals change nothing, and a negative count acts
    // like 0, so 15000 with -1 becomes 20000.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Amount << " to " << c.Decimals);
        EXPECT_EQ(RoundCurrency(Raw(c.Amount), c.Decimals).Raw(), c.Expected);
    }
}

TEST(Money, CurrencyFromDoubleRoundsHalfUpDespiteBinaryFractions) {
    struct TCase {
        double Value;
        int Decimals;
        int64_t Expected;
    } const cases[] = {
        {2.675, 2, 26800},           {-2.675, 2, -26800}, {0.5, 0, 10000},
        {1.23456, 3, 12350},         {1.005, 2, 10100},   {0.0, 2, 0},
        {1.23456, 9, 12346},         {1.5, -3, 20000},    {-0.004, 2, 0},
        {300000.0, 2, 3000000000LL},
    };
    // 2.675 and 1.005 have no exact binary form and are stored slightly too low, yet they must
    // round up as their decimal text suggests, to 26800 and 10100. Decimals are held between 0 and
    // 4: 9 gives 12346 for 1.23456, and -3 turns 1.5 into 20000.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " to " << c.Decimals);
        EXPECT_EQ(CurrencyFromDouble(c.Decimals, c.Value).Raw(), c.Expected);
    }
}

TEST(Money, CurrencyFromDoubleSaturatesInsteadOfWrapping) {
    // The largest amount of whole cents, since the calls below ask for 2 decimals. Infinity and
    // huge values end there with their sign, and NaN becomes 0.
    const int64_t maxRaw = std::numeric_limits<int64_t>::max() / 100 * 100;
    EXPECT_EQ(CurrencyFromDouble(2, std::nan("")).Raw(), 0);
    EXPECT_EQ(CurrencyFromDouble(2, std::numeric_limits<double>::infinity()).Raw(), maxRaw);
    EXPECT_EQ(CurrencyFromDouble(2, -1e300).Raw(), -maxRaw);
}

TEST(Money, MulCurrencyRoundsToCents) {
    EXPECT_EQ(MulCurrency(Raw(17990), 40.5).Raw(), 728600); // 72.8595 -> 72.86
    EXPECT_EQ(MulCurrency(Raw(-17990), 40.5).Raw(), -728600);
    EXPECT_EQ(MulCurrency(Raw(10000), 0).Raw(), 0);
    EXPECT_EQ(CurrencyToRaw(CurrencyFromRaw(-123456789012345LL)), -123456789012345LL);
}

TEST(Types, CountryFromCode) {
    struct TCase {
        const char* Code;
        TKXCountry Expected;
    } const cases[] = {{"DE", cDE}, {"at", cAT},  {"ch", cCH}, {"Ch", cCH},
                       {"D", cDE},  {"AUT", cDE}, {"", cDE},   {" AT", cDE}};
    // Upper and lower case are equal, but the code must be exactly the two letters. "AUT", an
    // empty text and " AT" with its leading blank all fall back to cDE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(CountryFromCode(c.Code), c.Expected);
    }
    for (TKXCountry c : {cDE, cAT, cCH})
        EXPECT_EQ(CountryFromCode(CountryCode(c)), c);
}

// Kinds come from stored rows and other devices; one outside the named values belongs to no set
// (a shift by it would be undefined) and holding it is defined (the enumeration has a fixed type).
TEST(Types, KindsOutsideTheEnumerationBelongToNoSet) {
    // volatile hides the values from the compiler, so the casts and set operations really run with
    // them. Where a processor takes shift counts modulo 32, 35 and 99 would both hit bit 3, so a
    // missing range check could look like membership.
    volatile int outside[] = {7, 35, 99, -1};
    const TKXEntryKinds all{ekFuel, ekCost, ekService, ekTrip, ekTire, ekFluid, ekEvent};
    for (const int ordinal : outside) {
        SCOPED_TRACE(ordinal);
        const auto kind = static_cast<TKXEntryKind>(ordinal);
        EXPECT_FALSE(all.Contains(kind));
        TKXEntryKinds some;
        // Include with an unknown kind has to leave the set as it was, not set some other bit.
        some.Include(kind);
        EXPECT_TRUE(some.IsEmpty());
    }
}

TEST(Units, GallonsToLitres) {
    // The flag chooses the imperial gallon of 4.54609 litres over the US gallon of 3.785411784.
    EXPECT_DOUBLE_EQ(GallonsToLitres(false, 10), 37.85411784);
    EXPECT_DOUBLE_EQ(GallonsToLitres(true, 10), 45.4609);
}
