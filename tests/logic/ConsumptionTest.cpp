/*
 * Checks how CalcConsumption turns a tank's fills into intervals between anchors, that is fills
 * after which the content of the tank is known: full ones, or ones with a level when the capacity
 * is given. Small builders make the fills; the tests then look at order, quantities, the reasons
 * for invalid intervals and outliers. The Valid and Outlier flags set there decide what
 * AverageConsumption takes in. Further tests cover which fills belong to a tank at all, and the
 * texts of the reasons. The language is the one state shared between tests.
 */
#include "logic/Consumption.h"
#include "core/Lang.h"
#include "tests/support/FillsWithoutReading.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kx {
namespace {

// The fixed default date puts fills on one day, so that the reading, and after it the id, decides
// their order unless a test passes dates of its own.
TKXFillPoint Full(const char* id, double counter, double quantity, TDate date = 45000) {
    TKXFillPoint p;
    p.Id = QString::fromLatin1(id);
    p.Date = date;
    p.Counter = counter;
    p.Quantity = quantity;
    p.Full = true;
    return p;
}

// A level of -1 means that none is known, which keeps the fill from being an anchor whatever the
// capacity. The date is the default one of Full, so a test that needs another must set it
// afterwards.
TKXFillPoint Partial(const char* id, double counter, double quantity, double levelPct = -1) {
    TKXFillPoint p = Full(id, counter, quantity);
    p.Full = false;
    p.LevelAfterPct = levelPct;
    return p;
}

// Works on a copy, so it can wrap Full or Partial right inside a list. The flag speaks of the time
// before this fill and so harms the interval that contains or ends at it.
TKXFillPoint Missed(TKXFillPoint p) {
    p.MissedBefore = true;
    return p;
}

TEST(Consumption, NoIntervalWithoutTwoAnchors) {
    EXPECT_TRUE(CalcConsumption({}, ckKm, 60).empty());
    EXPECT_TRUE(CalcConsumption({Full("a", 1000, 40)}, ckKm, 60).empty());
    // Two partial fills without a level: neither tells how much the tank held, so there are two
    // readings but no anchor.
    EXPECT_TRUE(CalcConsumption({Partial("a", 1000, 40), Partial("b", 1500, 30)}, ckKm, 0).empty());
}

TEST(Consumption, FullToFullCountsTheSecondFill) {
    const auto intervals = CalcConsumption({Full("a", 1000, 40), Full("b", 1600, 42)}, ckKm, 0);
    ASSERT_EQ(intervals.size(), 1u);
    const auto& i = intervals[0];
    EXPECT_EQ(i.FromId, "a");
    EXPECT_EQ(i.ToId, "b");
    EXPECT_EQ(i.Method, cmFullToFull);
    EXPECT_TRUE(i.Valid);
    EXPECT_DOUBLE_EQ(i.Distance, 600);
    EXPECT_DOUBLE_EQ(i.Quantity, 42);
    EXPECT_DOUBLE_EQ(i.Value, 7.0);
    EXPECT_TRUE(i.Reason.isEmpty());
}

TEST(Consumption, InputIsSortedByCounterThenDateThenId) {
    // Given out of order; the interval must run from the lower reading to the higher one.
    const auto intervals = CalcConsumption({Full("b", 1600, 42, 45010), Full("a", 1000, 40, 45020)}, ckKm, 0);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].FromId, "a");
    EXPECT_EQ(intervals[0].ToDate, 45010);

    // Two fills at one reading: the later one starts the interval to the next reading.
    struct TCase {
        const char* Name;
        TKXFillPoint First, Second;
        const char* StartOfNext;
    };
    // Expected is the fill sorted last of the two. In the second case a plain comparison would put
    // b before a because of the 1e-10, and a would start the next interval; taken as equal, the
    // dates decide for b. In the third case "B" (66) sorts before "a" (97), while an order
    // ignoring case would make B the later one.
    const TCase cases[] = {
        {"earlier date first", Full("a", 1000, 40, 45002), Full("b", 1000, 40, 45001), "a"},
        {"readings within the tolerance are equal", Full("a", 1000 + 1e-10, 40, 45001),
         Full("b", 1000, 40, 45002), "b"},
        {"same day: ids in code-unit order", Full("a", 1000, 40, 45001), Full("B", 1000, 40, 45001), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto pair = CalcConsumption({c.First, c.Second, Full("z", 1600, 42, 45009)}, ckKm, 0);
        // The two fills at one reading form an interval of distance 0 between themselves, which
        // stays in the result. The interval up to z is therefore the second one.
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair[1].FromId, QString::fromLatin1(c.StartOfNext));
    }
}

TEST(Consumption, PartialFillsCountIntoTheNextFullOne) {
    const auto intervals =
        CalcConsumption({Full("a", 1000, 40), Partial("p", 1300, 20), Full("b", 1600, 22)}, ckKm, 60);
    ASSERT_EQ(intervals.size(), 1u);
    // 20 l of the partial fill plus 22 l of the closing one; the 40 l at the start anchor do not
    // count.
    EXPECT_DOUBLE_EQ(intervals[0].Quantity, 42);
    EXPECT_DOUBLE_EQ(intervals[0].Value, 7.0);
}

TEST(Consumption, LevelIsAnAnchorOnlyWithACapacity) {
    const std::vector<TKXFillPoint> points{Partial("a", 1000, 10, 50), Full("b", 1500, 35)};
    const auto withCapacity = CalcConsumption(points, ckKm, 60);
    ASSERT_EQ(withCapacity.size(), 1u);
    EXPECT_EQ(withCapacity[0].Method, cmLevel);
    // The 10 l put in at a are already part of its level and are not added again. The full fill at
    // the end stands for the whole capacity, and 5 l over 500 km give 1.0.
    EXPECT_DOUBLE_EQ(withCapacity[0].Quantity, 5); // 0.5 x 60 + 35 - 60
    EXPECT_DOUBLE_EQ(withCapacity[0].Value, 1.0);

    // Without a capacity 50 % cannot be turned into litres: a is no anchor, and b alone makes no
    // interval.
    EXPECT_TRUE(CalcConsumption(points, ckKm, 0).empty());
}

// A case may break several rules at once, and the first in the order distance, negative quantity,
// gap, quantity not above 0 gives the reason. The fill of -5 l at an unchanged reading thus
// reports the distance, and the -3 l fill with a gap reports the quantity. In the falling case the
// reading outranks the date: the interval runs from 900 to 1000 km.
TEST(Consumption, InvalidReasonsInPriorityOrder) {
    struct TCase {
        const char* Name;
        std::vector<TKXFillPoint> Points;
        const char* Reason;
    };
    const TCase cases[] = {
        {"same reading wins over bad quantities",
         {Full("a", 1000, 40), Full("b", 1000, -5)},
         "Zählerstand nicht steigend (Distanz ≤ 0)"},
        {"readings given in falling order are sorted first",
         {Full("a", 1000, 40, 45000), Full("b", 900, 30, 45010)},
         nullptr},
        {"negative quantity before a gap",
         {Full("a", 1000, 40), Missed(Full("b", 1500, -3))},
         "Negative Menge"},
        {"gap inside",
         {Full("a", 1000, 40), Missed(Partial("p", 1200, 10)), Full("b", 1500, 20)},
         "Vorherige Füllung fehlt"},
        {"gap at the end", {Full("a", 1000, 40), Missed(Full("b", 1500, 30))}, "Vorherige Füllung fehlt"},
        {"zero quantity", {Full("a", 1000, 40), Full("b", 1500, 0)}, "Verbrauch nicht plausibel (Menge ≤ 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto intervals = CalcConsumption(c.Points, ckKm, 60);
        ASSERT_EQ(intervals.size(), 1u);
        if (!c.Reason) { // sorting puts the lower reading first: a valid interval
            EXPECT_TRUE(intervals[0].Valid);
            continue;
        }
        EXPECT_FALSE(intervals[0].Valid);
        EXPECT_EQ(intervals[0].Reason, QString::fromUtf8(c.Reason));
        // An invalid interval carries the value 0 even where a figure could be worked out, as for
        // 30 l over 500 km in the case with the gap at the end.
        EXPECT_EQ(intervals[0].Value, 0);
    }
}

// The missed fill lies somewhere between a and b, so a-b lacks its quantity. At b the tank is full
// again, which makes b a sound start for b-c in spite of its flag.
TEST(Consumption, GapFlagOfTheStartAnchorBelongsToTheIntervalBefore) {
    const auto intervals =
        CalcConsumption({Full("a", 1000, 40), Missed(Full("b", 1500, 35)), Full("c", 2000, 35)}, ckKm, 0);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_FALSE(intervals[0].Valid);
    EXPECT_TRUE(intervals[1].Valid);
}

TEST(Consumption, OutliersAreJudgedAgainstTheMeanOfTheOthers) {
    // Values 7.0, 7.2 and 12.0 l/100 km.
    const std::vector<TKXFillPoint> three{Full("a", 1000, 40), Full("b", 2000, 70), Full("c", 3000, 72),
                                          Full("d", 4000, 120)};
    const auto intervals = CalcConsumption(three, ckKm, 0);
    ASSERT_EQ(intervals.size(), 3u);
    // Each value is held against the mean of the other two, with a limit of 30 %. 7.0 is about 27
    // % below 9.6 and 7.2 about 24 % below 9.5, so both pass; 12.0 is about 69 % above 7.1.
    EXPECT_FALSE(intervals[0].Outlier);
    EXPECT_FALSE(intervals[1].Outlier);
    EXPECT_TRUE(intervals[2].Outlier);
    // An outlier stays valid and keeps its value; the flag alone marks it.
    EXPECT_TRUE(intervals[2].Valid);
    EXPECT_DOUBLE_EQ(intervals[2].Value, 12.0);

    // With only two valid intervals nothing is judged.
    for (const auto& i :
         CalcConsumption({Full("a", 1000, 40), Full("b", 2000, 70), Full("d", 3000, 120)}, ckKm, 0))
        EXPECT_FALSE(i.Outlier);
}

// A fill without a reading (reading 0) stands among the fills with one by its date and is no anchor:
// its quantity counts in the interval that spans its date, on the day of a fill with a reading in the
// one ending there; outside the anchors it counts nowhere. Full fills A (1 June, 9,000 km, 40 l),
// B (1 July, 9,500 km, 38 l) and C (1 August, 10,000 km, 42 l) alone give 7.6 and 8.4 l/100 km; the
// fill without a reading holds 10 l.
TEST(Consumption, AFillWithoutAReadingCountsInTheIntervalSpanningItsDate) {
    const auto day = [](int month, int dayOfMonth) { return EncodeDate(2025, month, dayOfMonth); };
    const auto unread = [](TDate date) { return Full("u", 0, 10, date); };
    // With a reading, 50 % of the 60 l passed below would make this fill an anchor and split A-B
    // in two. Partial sets its default date, hence the date that follows.
    TKXFillPoint withLevel = Partial("u", 0, 10, 50);
    withLevel.Date = day(6, 15);
    struct TCase {
        const char* Name;
        TKXFillPoint Unread;
        TDate DateOfB;        // B's date: 1 July, or later than C's to set dates against readings
        double First, Second; // the values of A-B and B-C; 0 for an invalid interval
    };
    // The extra 10 l turn A-B into 48 l over 500 km, 9.6, or B-C into 52 l, 10.4. On the day of A
    // they count nowhere because no interval ends at A. In the last case readings keep the order
    // A, B, C although B is dated 1 September; going up the readings, B is the first dated on or
    // after 15 July, so A-B gets the 10 l.
    const TCase cases[] = {
        {"before the first reading", unread(day(5, 20)), day(7, 1), 7.6, 8.4},
        {"on the first reading's day: before it, so in no interval", unread(day(6, 1)), day(7, 1), 7.6, 8.4},
        {"between two full fills", unread(day(6, 15)), day(7, 1), 9.6, 8.4},
        {"on the day of a fill with a reading: in the interval ending there", unread(day(7, 1)), day(7, 1),
         9.6, 8.4},
        {"on the last reading's day", unread(day(8, 1)), day(7, 1), 7.6, 10.4},
        {"after the last reading", unread(day(8, 10)), day(7, 1), 7.6, 8.4},
        {"with a level and a capacity: still no anchor", withLevel, day(7, 1), 9.6, 8.4},
        {"a gap before it: the interval spanning it is invalid", Missed(unread(day(6, 15))), day(7, 1), 0,
         8.4},
        {"B dated after C: before the first reading dated on or after its day", unread(day(7, 15)), day(9, 1),
         9.6, 8.4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TKXFillPoint> points{Full("a", 9000, 40, day(6, 1)), Full("b", 9500, 38, c.DateOfB),
                                         c.Unread, Full("c", 10000, 42, day(8, 1))};
        for (int pass = 0; pass < 2; ++pass) { // the order of the input does not matter
            SCOPED_TRACE(pass);
            const auto intervals = CalcConsumption(points, ckKm, 60);
            // Still two intervals in each case: the fill without a reading adds litres but never a
            // boundary.
            ASSERT_EQ(intervals.size(), 2u);
            EXPECT_EQ(intervals[0].ToId, "b");
            EXPECT_EQ(intervals[1].ToId, "c");
            EXPECT_EQ(intervals[0].Valid, c.First > 0);
            EXPECT_NEAR(intervals[0].Value, c.First, 1e-9);
            EXPECT_NEAR(intervals[1].Value, c.Second, 1e-9);
            std::reverse(points.begin(), points.end());
        }
    }
}

// The car of the shared fixture as the rule sees it: with 10 l without a reading three usual intervals
// averaging 10.0; with 35 l and 20 l the first (14.6) deviates more than 30 % from the mean of the
// others (11.2): an outlier that the average leaves out.
TEST(Consumption, TheCarWithFillsWithoutAReading) {
    const auto pointsOf = [](const std::vector<test::TCarFill>& rows) {
        std::vector<TKXFillPoint> points;
        for (const test::TCarFill& row : rows) {
            points.push_back(Full("", row.Reading, row.Litres, row.Date));
            // Taken after the push, so ids count from "1" and the expected ends below are
            // positions in the fixture's rows.
            points.back().Id = QString::number(points.size());
        }
        return points;
    };
    const auto even = CalcConsumption(pointsOf(test::FillsWithoutReadingRows(10)), ckKm, 55);
    ASSERT_EQ(even.size(), 3u);
    const QString ends[] = {"3", "5", "6"};
    for (size_t i = 0; i < even.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(even[i].ToId, ends[i]);
        EXPECT_NEAR(even[i].Value, test::KFillsWithoutReadingValues[i], 1e-9);
        EXPECT_TRUE(even[i].Valid && !even[i].Outlier);
    }
    EXPECT_NEAR(AverageConsumption(even, ckKm), test::KFillsWithoutReadingAverage, 1e-9);

    const auto uneven = CalcConsumption(
        pointsOf(test::FillsWithoutReadingRows(test::KUnevenJune, test::KUnevenJuly)), ckKm, 55);
    ASSERT_EQ(uneven.size(), 3u);
    for (size_t i = 0; i < uneven.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(uneven[i].Value, test::KUnevenValues[i], 1e-9);
        EXPECT_TRUE(uneven[i].Valid);
        // By the rounded figures 14.6 lies about 30.4 % above 11.2, just over the limit. A small
        // change to the fixture's litres can therefore flip this flag and with it the average.
        EXPECT_EQ(uneven[i].Outlier, i == 0);
    }
    EXPECT_NEAR(AverageConsumption(uneven, ckKm), test::KUnevenAverage, 1e-9);
}

TEST(Consumption, AverageIsDistanceWeightedOverUsableIntervals) {
    std::vector<TKXConsumptionInterval> intervals(4);
    intervals[0] = {"", "", 0, 0, 500, 35, 7, cmFullToFull, true, false, ""};
    intervals[1] = {"", "", 0, 0, 100, 10, 10, cmFullToFull, true, false, ""};
    intervals[2] = {"", "", 0, 0, 100, 50, 50, cmFullToFull, true, true, ""};   // outlier
    intervals[3] = {"", "", 0, 0, 100, 90, 0, cmFullToFull, false, false, "x"}; // invalid
    // Total quantity over total distance of the two usable intervals: 45 l over 600 km are 7.5,
    // where the plain mean of 7 and 10 would be 8.5. The same sums without the factor 100 give the
    // 0.075 for hours.
    EXPECT_DOUBLE_EQ(AverageConsumption(intervals, ckKm), 7.5);
    EXPECT_DOUBLE_EQ(AverageConsumption(intervals, ckHours), 0.075);
    EXPECT_EQ(AverageConsumption({}, ckKm), 0);
}

TEST(Consumption, HoursCounterGivesQuantityPerHour) {
    const auto intervals = CalcConsumption({Full("a", 100, 50), Full("b", 110, 80)}, ckHours, 0);
    ASSERT_EQ(intervals.size(), 1u);
    // 80 l over 10 hours, with no factor of 100; miles and a tank without a counter kind use 100
    // as kilometres do.
    EXPECT_DOUBLE_EQ(intervals[0].Value, 8.0);
    EXPECT_DOUBLE_EQ(ConsumptionFactor(ckMiles), 100);
    EXPECT_DOUBLE_EQ(ConsumptionFactor(ckNone), 100);
}

// The one rule of which fills make a tank's consumption: its energy decides charge or refuel, a fill
// without one takes its tank's kind, and only the tank's own kind counts.
TEST(Consumption, FillKindComesFromTheFillsEnergyAndItsTank) {
    // Kinds are compared, not energies, so E10 counts as the own kind of an E5 tank, and AC as
    // that of a DC battery. A tank of no known energy has no kind to contradict and accepts both
    // charge and refuel.
    const struct {
        const char* name;
        const char* fill;
        const char* tank;
        TKXFillKind kind;
        bool own;
    } rows[] = {
        {"refuel of a diesel tank", "energy.diesel", "energy.diesel", fkRefuel, true},
        {"other fuel in a petrol tank", "energy.e10", "energy.e5", fkRefuel, true},
        {"charge of a petrol tank", "energy.ac", "energy.e5", fkCharge, false},
        {"DC charge of a diesel tank", "energy.dc", "energy.diesel", fkCharge, false},
        {"charge of a battery", "energy.ac", "energy.dc", fkCharge, true},
        {"ASCII case ignored", "Energy.AC", "energy.ac", fkCharge, true},
        {"refuel of a battery", "energy.diesel", "energy.ac", fkRefuel, false},
        {"gas in a battery", "energy.cng", "energy.ac", fkRefuel, false},
        {"no energy in a fuel tank", "", "energy.diesel", fkRefuel, true},
        {"no energy in a battery", "", "energy.ac", fkCharge, true},
        {"charge of a tank of no known energy", "energy.ac", "", fkCharge, true},
        {"refuel of a tank of no known energy", "energy.diesel", "", fkRefuel, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString fill = QString::fromLatin1(row.fill);
        const QString tank = QString::fromLatin1(row.tank);
        EXPECT_EQ(FillKindOf(fill, tank), row.kind);
        EXPECT_EQ(IsOwnKindFill(fill, tank), row.own);
    }
    EXPECT_EQ(TankFillKind(QStringLiteral("energy.ac")), fkCharge);
    EXPECT_EQ(TankFillKind(QStringLiteral("energy.lpg")), fkRefuel);
}

// A charge stored against a fuel tank is neither an anchor nor a part of an interval: the diesel tank's
// interval runs from its fill to its next fill and counts only its fuel.
TEST(Consumption, AFillOfAnotherKindMakesNoIntervalAndCountsInNone) {
    // The points hold no energy; this flag is all that CalcConsumption sees of the kind.
    const auto other = [](TKXFillPoint point) {
        point.OtherKind = true;
        return point;
    };
    const struct {
        const char* name;
        std::vector<TKXFillPoint> points;
        std::vector<double> values;
    } rows[] = {
        {"charge between two full fills",
         {Full("a", 20000, 40), other(Full("c", 20150, 22.5)), Full("b", 20250, 10)},
         {4.0}},
        {"partial charge between two full fills",
         {Full("a", 20000, 40), other(Partial("c", 20150, 22.5)), Full("b", 20250, 10)},
         {4.0}},
        {"charge without a reading",
         {Full("a", 20000, 40), other(Full("c", 0, 22.5)), Full("b", 20250, 10)},
         {4.0}},
        {"charge after the only fill", {Full("a", 20000, 40), other(Full("c", 20150, 22.5))}, {}},
        {"charge marked with a missed fill before it",
         {Full("a", 20000, 40), other(Missed(Full("c", 20150, 22.5))), Full("b", 20250, 10)},
         {4.0}},
    };
    // Only the 10 l of fuel count: over 250 km they give 4.0, while with the charge it would be
    // 32.5 l and 13.0. A full charge taken as an anchor would also split the interval, and its
    // missed-fill mark must not make the diesel interval invalid. The row without values expects
    // no interval, so its inner loop does not run.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto intervals = CalcConsumption(row.points, ckKm, 55);
        ASSERT_EQ(intervals.size(), row.values.size());
        for (size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_TRUE(intervals[i].Valid);
            EXPECT_DOUBLE_EQ(intervals[i].Distance, 250);
            EXPECT_DOUBLE_EQ(intervals[i].Quantity, 10);
            EXPECT_NEAR(intervals[i].Value, row.values[i], 1e-9);
            EXPECT_EQ(intervals[i].FromId, "a");
            EXPECT_EQ(intervals[i].ToId, "b");
        }
    }
    TKXConsumptionInterval interval;
    // The stored full fill would do as a start, so it is the kind of the edited fill that prevents
    // a preview.
    EXPECT_FALSE(
        PreviewConsumption({Full("a", 20000, 40)}, other(Full("c", 20150, 22.5)), ckKm, 55, interval));
    EXPECT_FALSE(interval.Valid);
}

TEST(Consumption, ReasonsHaveEnglishTexts) {
    SetLanguage("en");
    EXPECT_EQ(Tr("Vorherige Füllung fehlt"), "Previous fill missing");
    EXPECT_EQ(Tr("Zählerstand nicht steigend (Distanz ≤ 0)"),
              QString::fromUtf8("Reading not increasing (distance ≤ 0)"));
    // The language outlasts this test, so it is set back for those that follow. The checks above
    // use EXPECT, which goes on after a mismatch; an ASSERT would return before this line and
    // leave English on.
    SetLanguage("de");
}

} // namespace
} // namespace kx
