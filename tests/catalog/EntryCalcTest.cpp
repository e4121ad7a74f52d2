/*
 * Checks the calculations behind an entry form: the fuel triple, VAT, service totals, logbook
 * filters, routes, time texts, counter distance and cost category. They work on plain values, so
 * no store or fixture is needed and the tests do not depend on each other. Most run a table of
 * rows under SCOPED_TRACE, which names the failing row. Many rows pin a rounding rule or an edge
 * value, so a changed expectation there means changed behaviour for the user.
 */
#include "catalog/EntryCalc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kx;

namespace {

// Inputs and expected amounts pass through the same conversion, so Currency values are compared
// exactly and not as doubles.
Currency Money(double value) {
    return CurrencyFromDouble(4, value);
}

} // namespace

// The target is the value to be computed, namely the one not among the last two edited. After a
// reset it is the amount; editing the amount passes the role to the quantity, and editing the
// quantity then passes it to the unit price.
TEST(EntryCalc, TripleTargetFollowsTheLastTwoEdits) {
    TKXFuelTriple triple;
    triple.Touch(fvAmount);
    triple.Reset();
    EXPECT_EQ(triple.Target(), fvAmount);
    triple.Touch(fvAmount);
    EXPECT_EQ(triple.Target(), fvQuantity);
    triple.Touch(fvQuantity);
    EXPECT_EQ(triple.Target(), fvUnitPrice);
    // If a repeated edit were pushed on again, Last1 and Last2 would both be the quantity, and the
    // amount entered before would be forgotten.
    triple.Touch(fvQuantity); // the value edited last again: nothing changes
    EXPECT_EQ(triple.Last1, fvQuantity);
    EXPECT_EQ(triple.Last2, fvAmount);
    EXPECT_EQ(triple.Target(), fvUnitPrice);
}

TEST(EntryCalc, SolveTripleRoundsEachValueItsOwnWay) {
    // The amount gets two decimals and the unit price three, both with halves away from zero: 1.00
    // / 16 = 0.0625 gives 0.063. The quantity gets two decimals with halves to the even digit:
    // 1.25 / 10 = 0.125 gives 0.12, but 3.75 / 10 = 0.375 gives 0.38. The rows just beside a half
    // make sure that only true ties are treated this way.
    struct Row {
        const char* name;
        TKXFuelValue target;
        double quantity;
        double unitPrice;
        double amount;
        double expected; // the computed value
    } rows[] = {
        {"amount of 40 l at 1.799", fvAmount, 40, 1.799, 0, 71.96},
        {"amount ties away from zero", fvAmount, 40.5, 1.799, 0, 72.86},
        {"quantity of 71.96 at 1.799", fvQuantity, 0, 1.799, 71.96, 40.00},
        {"unit price of 50.00 over 30 l", fvUnitPrice, 30, 0, 50, 1.667},
        {"unit price ties away from zero", fvUnitPrice, 16, 0, 1.00, 0.063},
        {"quantity half rounds down to even", fvQuantity, 0, 10, 1.25, 0.12},
        {"quantity half rounds up to even", fvQuantity, 0, 10, 3.75, 0.38},
        {"quantity a hair above a half", fvQuantity, 0, 10, 1.2501, 0.13},
        {"quantity a hair below a half", fvQuantity, 0, 10, 3.7499, 0.37},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double quantity = row.quantity;
        Currency unitPrice = Money(row.unitPrice);
        Currency amount = Money(row.amount);
        // The three values are passed by reference and the one named by the target is overwritten,
        // so fresh copies are made for each row.
        ASSERT_TRUE(SolveFuelTriple(row.target, quantity, unitPrice, amount));
        switch (row.target) {
        case fvQuantity:
            // The quantity is a double and is compared with a small tolerance; the two Currency
            // values must match exactly.
            EXPECT_DOUBLE_EQ(quantity, row.expected);
            break;
        case fvUnitPrice:
            EXPECT_EQ(unitPrice, Money(row.expected));
            break;
        case fvAmount:
            EXPECT_EQ(amount, Money(row.expected));
            break;
        }
    }
}

TEST(EntryCalc, SolveTripleRefusesValuesNotAboveZero) {
    // The first six rows put 5, 7 or 9 into the target field, so a refusal that still overwrote it
    // would be noticed. The last two pass NaN, for which every ordered comparison is false: a test
    // for "<= 0" would let it through, while a test for "not > 0" refuses it.
    struct Row {
        const char* name;
        TKXFuelValue target;
        double quantity;
        double unitPrice;
        double amount;
    } rows[] = {
        {"quantity without price", fvQuantity, 5, 0, 10},
        {"quantity with negative amount", fvQuantity, 5, 1.5, -10},
        {"price without quantity", fvUnitPrice, 0, 7, 10},
        {"price with negative quantity", fvUnitPrice, -3, 7, 10},
        {"amount without price", fvAmount, 5, 0, 9},
        {"amount with zero quantity", fvAmount, 0, 1.5, 9},
        {"price with a quantity that is no number", fvUnitPrice, std::nan(""), 0, 10},
        {"amount with a quantity that is no number", fvAmount, std::nan(""), 1.5, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double quantity = row.quantity;
        Currency unitPrice = Money(row.unitPrice);
        Currency amount = Money(row.amount);
        EXPECT_FALSE(SolveFuelTriple(row.target, quantity, unitPrice, amount));
        // NaN is not equal to itself, so an unchanged NaN needs its own check.
        EXPECT_TRUE(quantity == row.quantity || (std::isnan(quantity) && std::isnan(row.quantity)));
        EXPECT_EQ(unitPrice, Money(row.unitPrice));
        EXPECT_EQ(amount, Money(row.amount));
    }
}

TEST(EntryCalc, VatRatesAndNetAmounts) {
    EXPECT_EQ(DefaultVatRate(cDE), 19);
    EXPECT_EQ(DefaultVatRate(cAT), 20);
    EXPECT_EQ(DefaultVatRate(cCH), 8.1);
    // Each list begins with the country's default rate and ends with 0.
    EXPECT_EQ(VatRates(cDE), (std::vector<double>{19, 7, 0}));
    EXPECT_EQ(VatRates(cAT), (std::vector<double>{20, 13, 10, 0}));
    EXPECT_EQ(VatRates(cCH), (std::vector<double>{8.1, 3.8, 2.6, 0}));

    // Net is gross / (1 + rate / 100), rounded to two decimals: 10 / 1.07 = 9.3458 gives 9.35, and
    // 10.8 / 1.081 = 9.9907 gives 9.99.
    EXPECT_EQ(NetFromGross(Money(119), 19), Money(100));
    EXPECT_EQ(NetFromGross(Money(10), 7), Money(9.35));
    EXPECT_EQ(NetFromGross(Money(10.8), 8.1), Money(9.99));
    // With a rate of zero or below, the gross is returned as it is, without rounding, so all four
    // decimals survive.
    EXPECT_EQ(NetFromGross(Money(12.3456), 0), Money(12.3456));
    EXPECT_EQ(NetFromGross(Money(12.3456), -5), Money(12.3456));
}

TEST(EntryCalc, ServiceTotalRoundsEachMultipliedPosition) {
    EXPECT_EQ(ServiceItemsTotal({}), Currency());
    std::vector<TKXServiceItem> items(3);
    items[0].Price = Money(49.90); // quantity 0: the price as it stands
    items[1].Price = Money(3.333);
    items[1].Quantity = 2.5; // 8.3325 -> 8.33
    items[2].Price = Money(0.005);
    items[2].Quantity = 1; // 0.005 -> 0.01: rounded per position, before adding
    // 49.90 + 8.33 + 0.01 = 58.24.
    EXPECT_EQ(ServiceItemsTotal(items), Money(58.24));
}

// The multiplication and the addition must both stop at the largest raw value. The second position
// already saturates as a product, and adding the other two to it would wrap an ordinary 64-bit
// sum.
TEST(EntryCalc, ServiceTotalOfHugePositionsSaturates) {
    std::vector<TKXServiceItem> items(3);
    items[0].Price = Money(900'000'000'000'000.0); // the largest amounts a field takes
    items[1].Price = Money(900'000'000'000'000.0);
    items[1].Quantity = 1000; // the product saturates
    items[2].Price = Money(900'000'000'000'000.0);
    const Currency total = ServiceItemsTotal(items);
    EXPECT_GT(total, Currency()) << "a wrapped sum turns negative";
    EXPECT_EQ(total.Raw(), std::numeric_limits<int64_t>::max());
}

TEST(EntryCalc, LogbookFilterKeysAreCaseSensitive) {
    EXPECT_EQ(LogbookFilterKinds(QStringLiteral("fuel")).Contains(ekFuel), true);
    const TKXEntryKinds other = LogbookFilterKinds(QStringLiteral("other"));
    // Goes through the kinds one by one, so "other" is checked for what it must leave out as well
    // as for what it holds.
    for (TKXEntryKind kind : {ekFuel, ekCost, ekService, ekTrip, ekTire, ekFluid, ekEvent})
        EXPECT_EQ(other.Contains(kind), kind == ekTire || kind == ekFluid || kind == ekEvent);
    EXPECT_TRUE(LogbookFilterKinds(QStringLiteral("service")).Contains(ekService));
    EXPECT_TRUE(LogbookFilterKinds(QStringLiteral("trip")).Contains(ekTrip));
    EXPECT_TRUE(LogbookFilterKinds(QStringLiteral("cost")).Contains(ekCost));
    // A key in the wrong case and "all" both give an empty set, so a caller cannot tell an unknown
    // key from "no filter".
    EXPECT_TRUE(LogbookFilterKinds(QStringLiteral("Fuel")).IsEmpty());
    EXPECT_TRUE(LogbookFilterKinds(QStringLiteral("all")).IsEmpty());
}

// Case and colons do not matter: "newfuel" and "New:Fuel" both mean fuel. "charge" is fuel with
// the charge flag set. An unknown or absent kind after "new" falls back to cost, while a route
// that does not begin with "new" is refused.
TEST(EntryCalc, NewEntryRoutes) {
    struct Row {
        const char* route;
        bool ok;
        TKXEntryKind kind;
        bool charge;
    } rows[] = {
        {"new:fuel", true, ekFuel, false},       {"New:Fuel", true, ekFuel, false},
        {"newfuel", true, ekFuel, false},        {"new::charge", true, ekFuel, true},
        {"new:service", true, ekService, false}, {"new:trip", true, ekTrip, false},
        {"new:tire", true, ekTire, false},       {"new:fluid", true, ekFluid, false},
        {"NEW:EVENT", true, ekEvent, false},     {"new", true, ekCost, false},
        {"new:cost", true, ekCost, false},       {"new:bogus", true, ekCost, false},
        {"entry_edit", false, ekCost, false},    {"", false, ekCost, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.route);
        // These start values differ from what the refused rows expect, which shows that both
        // outputs are set even when the function returns false.
        TKXEntryKind kind = ekTrip;
        bool charge = true;
        EXPECT_EQ(ParseNewEntryRoute(QString::fromLatin1(row.route), kind, charge), row.ok);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(charge, row.charge);
    }
}

TEST(EntryCalc, YearMonthKey) {
    // The key is year * 100 + month, so 2024 and 3 give 202403. Such keys sort in calendar order.
    EXPECT_EQ(YearMonthKey(EncodeDate(2024, 3, 31)), 202403);
    EXPECT_EQ(YearMonthKey(EncodeDate(1999, 12, 1)), 199912);
}

// Hour and minute are split by a colon or a dot; without one, the last two of three or four digits
// are the minutes, so "930" is 09:30, and a lone "7" is a full hour. "12:5" means five minutes
// past, not fifty. Text that does not parse is returned unchanged by NormalizeTimeText, so the
// user's input is not lost.
TEST(EntryCalc, TimeTexts) {
    struct Row {
        const char* text;
        bool parses;
        int hour;
        int minute;
        const char* normalized;
    } rows[] = {
        {"12:5", true, 12, 5, "12:05"},
        {"7.5", true, 7, 5, "07:05"},
        {"0930", true, 9, 30, "09:30"},
        {"930", true, 9, 30, "09:30"},
        {"1745", true, 17, 45, "17:45"},
        {"7", true, 7, 0, "07:00"},
        {" 23:59 ", true, 23, 59, "23:59"},
        {"24:00", false, 0, 0, "24:00"},
        {"12:60", false, 0, 0, "12:60"},
        {"ab:cd", false, 0, 0, "ab:cd"},
        {"2460", false, 0, 0, "2460"},
        {"12345", false, 0, 0, "12345"},
        {"", false, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int hour = -1, minute = -1;
        const QString text = QString::fromLatin1(row.text);
        EXPECT_EQ(TryParseTimeText(text, hour, minute), row.parses);
        if (row.parses) {
            EXPECT_EQ(hour, row.hour);
            EXPECT_EQ(minute, row.minute);
        }
        // An empty text does not parse but counts as valid, because the time may be left out.
        // Blanks alone are treated the same way below.
        EXPECT_EQ(IsValidTimeText(text), row.parses || text.isEmpty());
        EXPECT_EQ(NormalizeTimeText(text), QString::fromLatin1(row.normalized));
    }
    EXPECT_TRUE(IsValidTimeText(QStringLiteral("   ")));
}

// A reading of 0 counts as not entered, so 0 to 500 is no distance of 500. Equal or falling
// readings also give 0, and the result does not turn negative.
TEST(EntryCalc, CounterDistanceNeedsTwoRisingReadings) {
    EXPECT_EQ(CounterDistance(1000, 1250.5), 250.5);
    EXPECT_EQ(CounterDistance(1000, 1000), 0);
    EXPECT_EQ(CounterDistance(1000, 900), 0);
    EXPECT_EQ(CounterDistance(0, 500), 0);
    EXPECT_EQ(CounterDistance(500, 0), 0);
}

// For ac and dc the place decides first: home gives charge_home even for dc, and the two public
// places override the energy. With cpWork or cpNone the energy itself decides between charge_ac
// and charge_dc. Other energies ignore the place and append their lower-case key, so "Energy.E5"
// at home gives cost.fuel.e5. An id without the "energy." prefix, such as that of a user's own
// item, falls back to cost.fuel.
TEST(EntryCalc, FuelCostCategory) {
    struct Row {
        const char* energy;
        TKXChargePlace place;
        const char* category;
    } rows[] = {
        {"energy.ac", cpHome, "cost.fuel.charge_home"},
        {"energy.DC", cpHome, "cost.fuel.charge_home"},
        {"energy.ac", cpPublicDC, "cost.fuel.charge_dc"},
        {"ENERGY.DC", cpWork, "cost.fuel.charge_dc"},
        {"energy.dc", cpNone, "cost.fuel.charge_dc"},
        {"energy.dc", cpPublicAC, "cost.fuel.charge_ac"},
        {"energy.ac", cpNone, "cost.fuel.charge_ac"},
        {"energy.ac", cpWork, "cost.fuel.charge_ac"},
        {"energy.diesel", cpNone, "cost.fuel.diesel"},
        {"Energy.E5", cpHome, "cost.fuel.e5"},
        {"", cpNone, "cost.fuel"},
        {"own-guid", cpNone, "cost.fuel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.energy);
        EXPECT_EQ(FuelCostCategory(QString::fromLatin1(row.energy), row.place),
                  QString::fromLatin1(row.category));
    }
}
