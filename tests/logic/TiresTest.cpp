// The pure tyre rules and the rules over a set's events, without a database.
#include "logic/Tires.h"

#include "core/Store.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TDate TireDay(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

// Events of one day share their creation time unless a test passes another, so their kind decides
// the order.
TKXTireEvent Event(int kind, TDate date, double counter, const char* createdAt = "2024-01-01T00:00:00Z") {
    TKXTireEvent event;
    event.Kind = kind;
    event.Date = date;
    event.CounterValue = counter;
    event.CreatedAt = QString::fromLatin1(createdAt);
    return event;
}

} // namespace

TEST(TiresDot, ReadsEachRuleInItsOrder) {
    // A refused code leaves week and year at 0 and no date. The production date is the Monday of
    // the ISO week, so 45/23 gives 6 November 2023. Week 53 passes just for a year that has one:
    // 5320 is accepted, 5321 is not.
    struct Row {
        const char* text;
        bool valid;
        int week, year;
        bool legacy;
        TDate producedAt;
    } rows[] = {
        {"45/23", true, 45, 2023, false, TireDay(2023, 11, 6)},        // two digits after one or two
        {"DOT 5 23", true, 5, 2023, false, TireDay(2023, 1, 30)},      // the same with blanks
        {"45/2023", true, 45, 2023, false, TireDay(2023, 11, 6)},      // four digits after a slash
        {"1/2024", true, 1, 2024, false, TireDay(2024, 1, 1)},         // week 1 starts on 1 January 2024
        {"45/1989", false, 0, 0, false, KNoDate},                      // before 1990
        {"453", true, 45, 1993, true, TireDay(1993, 11, 8)},           // a code of the 1990s
        {"532", true, 53, 1992, true, TireDay(1992, 12, 28)},          // 1992 has 53 weeks
        {"531", false, 0, 0, false, KNoDate},                          // 1991 has not
        {"452023", true, 45, 2023, false, TireDay(2023, 11, 6)},       // six digits: week and year
        {"DOT XY 4523", true, 45, 2023, false, TireDay(2023, 11, 6)},  // the standard four-digit code
        {"DOT 3X4 1223", true, 12, 2023, false, TireDay(2023, 3, 20)}, // no slash: the code, not week 4
        {"12 2023", true, 20, 2023, false, TireDay(2023, 5, 15)},      // no slash: read as a code
        {"123/2023", true, 20, 2023, false, TireDay(2023, 5, 15)},     // three digits before the slash
        {"5320", true, 53, 2020, false, TireDay(2020, 12, 28)},
        {"5321", false, 0, 0, false, KNoDate},
        {"0023", false, 0, 0, false, KNoDate}, // week 0
        {"5423", false, 0, 0, false, KNoDate}, // week 54
        {"DOT ABC 12", false, 0, 0, false, KNoDate},
        {"7", false, 0, 0, false, KNoDate},
        {"DOT", false, 0, 0, false, KNoDate},
        {"", false, 0, 0, false, KNoDate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TKXDotInfo dot;
        dot.Week = 99; // a call clears what was there
        // The reference, 1 June 2024, lies after each production date in the table, so no row is
        // refused here for being too new.
        EXPECT_EQ(ParseDot(QString::fromUtf8(row.text), dot, TireDay(2024, 6, 1)), row.valid);
        EXPECT_EQ(dot.Valid, row.valid);
        EXPECT_EQ(dot.Week, row.week);
        EXPECT_EQ(dot.Year, row.year);
        EXPECT_EQ(dot.Legacy, row.legacy);
        EXPECT_EQ(dot.ProducedAt, row.producedAt);
    }
}

TEST(TiresDot, RefusesADateMoreThanAWeekAfterTheReference) {
    const TDate monday = TireDay(2023, 11, 6); // week 45 of 2023
    TKXDotInfo dot;
    // A date up to seven days after the reference is still accepted: 30 October 2023 passes as the
    // reference, 29 October does not. The same object is used again, so the checks after the
    // refusal show that the earlier result is wiped.
    EXPECT_TRUE(ParseDot(QStringLiteral("4523"), dot, monday - 7));
    EXPECT_FALSE(ParseDot(QStringLiteral("4523"), dot, monday - 8));
    EXPECT_FALSE(dot.Valid);
    EXPECT_EQ(dot.Week, 0);
    EXPECT_EQ(dot.ProducedAt, KNoDate);
    EXPECT_TRUE(ParseDot(QStringLiteral("5099"), dot, KNoDate)); // no reference: no test
    // The two digits 99 become 2099 and not 1999. With the reference dates used above the code
    // would be refused as too far ahead.
    EXPECT_EQ(dot.Year, 2099);
}

TEST(TiresDot, TextHasATwoDigitWeek) {
    TKXDotInfo dot;
    ASSERT_TRUE(ParseDot(QStringLiteral("DOT 7/23"), dot, KNoDate));
    EXPECT_EQ(dot.Text(), QStringLiteral("07/2023"));
    ASSERT_TRUE(ParseDot(QStringLiteral("4523"), dot, KNoDate));
    EXPECT_EQ(dot.Text(), QStringLiteral("45/2023"));
    EXPECT_EQ(TKXDotInfo{}.Text(), QString());
}

TEST(TiresAge, YearsOf365AndAQuarterDaysAndTheirGrade) {
    TKXDotInfo dot;
    ASSERT_TRUE(ParseDot(QStringLiteral("4523"), dot, KNoDate));
    const TDate produced = dot.ProducedAt;
    // The levels begin at 6, 8 and 10 years, and the rows take the days on both sides of each
    // step: 2191 / 365.25 = 5.9986 is still taOk, 2192 / 365.25 = 6.0014 is taHint. 2922 days are
    // exactly 8 years and already count as taWarn. taWarn and taCritical share the status dsDue.
    struct Row {
        int days;
        double years;
        TKXTireAgeLevel level;
        TKXDueStatus status;
    } rows[] = {
        {-5, 0, taOk, dsGood}, // made in the week after the reference: no negative age
        {0, 0, taOk, dsGood},
        {2191, 2191 / 365.25, taOk, dsGood}, // 5.998 years
        {2192, 2192 / 365.25, taHint, dsSoon},
        {2921, 2921 / 365.25, taHint, dsSoon},
        {2922, 8, taWarn, dsDue},
        {3652, 3652 / 365.25, taWarn, dsDue},
        {3653, 3653 / 365.25, taCritical, dsDue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.days);
        const double years = TireAgeYears(dot, produced + row.days);
        EXPECT_DOUBLE_EQ(years, row.years);
        EXPECT_EQ(TireAgeLevelOf(years), row.level);
        EXPECT_EQ(AgeLevelStatus(TireAgeLevelOf(years)), row.status);
    }
    // -1 marks an unknown age. It must not pass for a small number, or a set without a readable
    // code would be graded as new.
    EXPECT_EQ(TireAgeYears(TKXDotInfo{}, produced), -1);
    EXPECT_EQ(TireAgeLevelOf(-1), taUnknown);
    EXPECT_EQ(AgeLevelStatus(taUnknown), dsNone);
}

TEST(TiresRules, SeasonsAndVehicleTypePredicates) {
    EXPECT_EQ(TireSeasonOf("tt.summer"), tsSummer);
    EXPECT_EQ(TireSeasonOf("tt.winter"), tsWinter);
    EXPECT_EQ(TireSeasonOf("tt.studded"), tsWinter);
    EXPECT_EQ(TireSeasonOf("tt.all_season"), tsAllSeason);
    EXPECT_EQ(TireSeasonOf("tt.offroad"), tsOther);
    EXPECT_EQ(TireSeasonOf("TT.WINTER"), tsOther); // keys compare exactly

    // A type counts as having tyres unless it is known to have none, so an empty key and one the
    // user made up are accepted.
    for (const char* type : {"vt.boat", "vt.generator", "vt.crawler_tractor"})
        EXPECT_FALSE(TiresApply(type)) << type;
    for (const char* type : {"vt.car", "vt.tractor", "", "own.type"})
        EXPECT_TRUE(TiresApply(type)) << type;

    EXPECT_EQ(WheelCount("vt.motorcycle"), 2);
    EXPECT_EQ(WheelCount("vt.escooter"), 2);
    EXPECT_EQ(WheelCount("vt.trike"), 4);
    EXPECT_EQ(WheelCount("vt.quad"), 4);
    EXPECT_EQ(WheelCount("vt.car"), 4);
    EXPECT_EQ(WheelCount("own.type"), 4);

    // A mass of 0 means that none was given, and then the type decides. The limit itself, 3500, is
    // not heavy yet.
    EXPECT_TRUE(IsHeavyVehicle(3600, "vt.van"));
    EXPECT_FALSE(IsHeavyVehicle(3500, "vt.van"));
    EXPECT_FALSE(IsHeavyVehicle(3000, "vt.bus")); // a given mass wins over the type
    EXPECT_TRUE(IsHeavyVehicle(0, "vt.bus"));
    EXPECT_TRUE(IsHeavyVehicle(0, "vt.semitrailer"));
    EXPECT_FALSE(IsHeavyVehicle(0, "vt.van"));

    // The winter half runs from 1 October to 31 March, both days included. It is not the period
    // used for the Austrian tread limits below, which runs from 1 November to 15 April.
    EXPECT_TRUE(InWinterHalf(TireDay(2024, 10, 1)));
    EXPECT_TRUE(InWinterHalf(TireDay(2024, 3, 31)));
    EXPECT_FALSE(InWinterHalf(TireDay(2024, 4, 1)));
    EXPECT_FALSE(InWinterHalf(TireDay(2024, 9, 30)));
}

TEST(TiresTread, LimitsByCountryVehicleAndTyre) {
    // The winter paragraph joins the Austrian source just while the winter minimum is in force;
    // otherwise the short form is expected.
    const QString kdv = QStringLiteral("§ 4 KDV");
    const QString kdvWinter = QStringLiteral("§ 4 KDV, § 102 Abs. 8a KFG");
    const QString stvzo = QStringLiteral("§ 36 Abs. 3 StVZO");
    const QString vts = QStringLiteral("Art. 58 Abs. 4 VTS");
    // The legal limit is the one on the given date. The winter minimum is reported outside the
    // Austrian period too but raises the legal limit just within it: on 15 April a car on winter
    // tyres needs 4, on 16 April 1.6 with the minimum still shown as 4. Where the legal limit is
    // raised to 4 or 5 the recommendation is one more, 5 or 6; otherwise a car gets 3 on summer
    // and 4 on winter tyres.
    struct Row {
        const char* name;
        const char* vehicle;
        const char* tyre;
        TKXCountry country;
        bool heavy;
        TDate date;
        double legal, recommended, winterMin;
        bool winterPeriod;
        QString source;
    } rows[] = {
        {"AT car winter, last day", "vt.car", "tt.winter", cAT, false, TireDay(2024, 4, 15), 4, 5, 4, true,
         kdvWinter},
        {"AT car winter, after", "vt.car", "tt.winter", cAT, false, TireDay(2024, 4, 16), 1.6, 4, 4, false,
         kdv},
        {"AT car winter, first day", "vt.car", "tt.all_season", cAT, false, TireDay(2024, 11, 1), 4, 5, 4,
         true, kdvWinter},
        {"AT car winter, before", "vt.car", "tt.studded", cAT, false, TireDay(2024, 10, 31), 1.6, 4, 4, false,
         kdv},
        {"AT heavy in winter", "vt.truck_heavy", "tt.winter", cAT, true, TireDay(2024, 1, 10), 5, 6, 5, true,
         kdvWinter},
        {"AT summer tyre in winter", "vt.car", "tt.summer", cAT, false, TireDay(2024, 1, 10), 1.6, 3, 0,
         false, kdv},
        {"AT motorcycle winter", "vt.motorcycle", "tt.winter", cAT, false, TireDay(2024, 1, 10), 1.6, 4, 0,
         false, kdv},
        {"DE car summer", "vt.car", "tt.summer", cDE, false, TireDay(2024, 1, 10), 1.6, 3, 0, false, stvzo},
        {"DE car winter", "vt.car", "tt.winter", cDE, false, TireDay(2024, 1, 10), 1.6, 4, 0, false, stvzo},
        {"DE motorcycle", "vt.motorcycle", "tt.summer", cDE, false, TireDay(2024, 6, 1), 1.6, 2.6, 0, false,
         stvzo},
        {"DE moped", "vt.moped", "tt.summer", cDE, false, TireDay(2024, 6, 1), 1, 2, 0, false, stvzo},
        {"DE mofa", "vt.mofa", "tt.summer", cDE, false, TireDay(2024, 6, 1), 1, 2, 0, false, stvzo},
        {"DE S-pedelec", "vt.pedelec_s", "tt.summer", cDE, false, TireDay(2024, 6, 1), 1, 2, 0, false, stvzo},
        {"DE light motorcycle winter", "vt.light_motorcycle", "tt.winter", cDE, false, TireDay(2024, 6, 1), 1,
         4, 0, false, stvzo},
        {"CH moped", "vt.moped", "tt.summer", cCH, false, TireDay(2024, 6, 1), 1.6, 2.6, 0, false, vts},
        {"CH car", "vt.car", "tt.summer", cCH, false, TireDay(2024, 6, 1), 1.6, 3, 0, false, vts},
        {"trailer, own tyre type", "vt.caravan", "own.tyre", cDE, false, TireDay(2024, 6, 1), 1.6, 3, 0,
         false, stvzo},
        {"van, offroad tyres", "vt.van", "tt.offroad", cDE, false, TireDay(2024, 6, 1), 1.6, 3, 0, false,
         stvzo},
        {"keys are exact", "vt.car", "TT.AGRI", cDE, false, TireDay(2024, 6, 1), 1.6, 3, 0, false, stvzo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXTreadLimits limits = TreadLimitsFor(row.vehicle, row.tyre, row.country, row.heavy, row.date);
        EXPECT_TRUE(limits.Applies);
        EXPECT_DOUBLE_EQ(limits.Legal, row.legal);
        EXPECT_DOUBLE_EQ(limits.Recommended, row.recommended);
        EXPECT_DOUBLE_EQ(limits.WinterMin, row.winterMin);
        EXPECT_EQ(limits.WinterPeriod, row.winterPeriod);
        EXPECT_EQ(limits.Source, row.source);
    }
}

TEST(TiresTread, NoLimitsForAgriculturalAndIndustrialTyresAndMachines) {
    // The first two rows are ruled out by the tyre, the others by the vehicle. A type of the
    // user's own has no limits, although TiresApply accepts it.
    struct Row {
        const char* vehicle;
        const char* tyre;
    } rows[] = {
        {"vt.car", "tt.agri"},       {"vt.truck_heavy", "tt.industrial"}, {"vt.escooter", "tt.summer"},
        {"vt.tractor", "tt.summer"}, {"vt.agri_trailer", "tt.summer"},    {"vt.forklift", "tt.summer"},
        {"vt.boat", "tt.summer"},    {"own.type", "tt.summer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.vehicle) + " " + row.tyre);
        const TKXTreadLimits limits = TreadLimitsFor(row.vehicle, row.tyre, cAT, true, TireDay(2024, 1, 10));
        EXPECT_FALSE(limits.Applies);
        EXPECT_EQ(limits.Legal, 0);
        EXPECT_EQ(limits.Recommended, 0);
        EXPECT_EQ(limits.WinterMin, 0);
        EXPECT_TRUE(limits.Source.isEmpty());
        // A depth of 1.0 would be due under the limits of a car; without limits there is nothing
        // to judge it by.
        EXPECT_EQ(TreadStatusOf(limits, 1.0), dsNone);
    }
}

TEST(TiresTread, StatusWithItsTolerances) {
    const TKXTreadLimits car =
        TreadLimitsFor("vt.car", "tt.summer", cDE, false, TireDay(2024, 6, 1)); // 1.6 / 3.0
    // Depths of 0 and below count as not measured. Both limits are compared with a tolerance of
    // about a millionth: 1.6000009 is still taken as 1.6 and is due, 2.9999995 is taken as 3 and
    // is good, while 2.999998 falls short. A depth right at the legal limit is already due, one
    // right at the recommended limit is good.
    struct Row {
        double depth;
        TKXDueStatus status;
    } rows[] = {
        {0, dsNone},         {-1, dsNone},   {1.0, dsDue},  {1.6, dsDue},
        {1.6000009, dsDue},  {1.61, dsSoon}, {2.9, dsSoon}, {2.999998, dsSoon},
        {2.9999995, dsGood}, {3.0, dsGood},  {8.0, dsGood},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.depth);
        EXPECT_EQ(TreadStatusOf(car, row.depth), row.status);
    }
}

TEST(TiresTread, MeasurementMinimumAndEventDepths) {
    EXPECT_TRUE(TKXTread{}.IsEmpty());
    // Zero and negative values both mean not measured, so a measurement made of nothing else is
    // empty.
    EXPECT_TRUE(TKXTread::Make(0, -1, 0, 0).IsEmpty());
    const TKXTread tread = TKXTread::Make(4.5, 0, 3.2, 5);
    EXPECT_FALSE(tread.IsEmpty());
    EXPECT_DOUBLE_EQ(tread.MinValue(), 3.2); // the unmeasured wheel does not count
    // With no wheel measured there is no minimum and the result is 0, a depth that TreadStatusOf
    // grades as dsNone.
    EXPECT_EQ(TKXTread{}.MinValue(), 0);

    TKXTireEvent event;
    SetEventTread(event, TKXTread::Make(4, -2, 3, 2.5));
    EXPECT_EQ(event.TreadFl, 4);
    EXPECT_EQ(event.TreadFr, 0);
    EXPECT_EQ(event.TreadRl, 3);
    EXPECT_EQ(event.TreadRr, 2.5);
    const TKXTread back = EventTread(event);
    EXPECT_EQ(back.Fl, 4);
    EXPECT_EQ(back.Rr, 2.5);
}

TEST(TiresEvents, OrderByDayThenCreationThenKind) {
    // As the repository lists them: newest first.
    std::vector<TKXTireEvent> events = {
        Event(tekTread, TireDay(2024, 5, 1), 0, "2024-05-01T10:00:00Z"),
        Event(tekDisposal, TireDay(2024, 5, 1), 0, "2024-05-01T09:00:00Z"),
        Event(tekStorage, TireDay(2024, 5, 1), 0, "2024-05-01T09:00:00Z"),
        Event(tekMount, TireDay(2024, 4, 1), 0,
              "2024-06-01T00:00:00Z"), // created later, yet on an earlier day
    };
    // This gives the newest event a depth, the only one in the list, and makes it the event that
    // LastTreadEvent has to return.
    events[0].TreadFl = 3;
    // The result points into events and copies nothing, which is why the checks compare addresses.
    const std::vector<const TKXTireEvent*> sorted = SortedEvents(events);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0], &events[3]);
    EXPECT_EQ(sorted[1], &events[2]); // same day and creation time: storage (3) before disposal (4)
    EXPECT_EQ(sorted[2], &events[1]);
    EXPECT_EQ(sorted[3], &events[0]);
    EXPECT_EQ(events[0].Kind, tekTread); // the list keeps its order

    EXPECT_EQ(LastTreadEvent(events), &events[0]);
    EXPECT_TRUE(IsSetDisposed(events)); // the measurement after the disposal is no status event
    // Growing the vector may move its elements, so the pointers in sorted must not be used from
    // here on. The mount is appended at the end, where a list sorted newest first has its oldest
    // event, and still ends the disposal: the date counts, not the position.
    events.push_back(Event(tekMount, TireDay(2024, 6, 1), 0));
    EXPECT_FALSE(IsSetDisposed(events));
    EXPECT_EQ(LastTreadEvent(std::span<const TKXTireEvent>()), nullptr);
    EXPECT_FALSE(IsSetDisposed(std::span<const TKXTireEvent>()));
}

TEST(TiresEvents, MileageOverTheMountingPeriods) {
    // A stretch runs from a mount to the next mount, unmount, storage or disposal and adds the
    // difference of the two readings. In the first row that is 15000 - 10000 plus 31000 - 30000,
    // or 6000. A closed stretch that lacks a reading, or ends below its start, adds nothing and
    // sets the incomplete flag; the row with an unmount without reading keeps just the later 1000.
    struct Row {
        const char* name;
        std::vector<TKXTireEvent> oldestFirst;
        // The running stretch counts just while the set is mounted: with false the 6000 of the
        // first row drop to 5000. With true and no open mount, as in the row with the disposal, it
        // adds nothing.
        bool mountedNow;
        // The reading up to which a running stretch counts. If it lies below the start it adds
        // nothing and, unlike a low unmount reading, does not make the result incomplete.
        double current;
        double mileage;
        bool incomplete;
    } rows[] = {
        {"closed and running period",
         {Event(tekMount, TireDay(2024, 1, 1), 10000), Event(tekUnmount, TireDay(2024, 4, 1), 15000),
          Event(tekMount, TireDay(2024, 10, 1), 30000)},
         true,
         31000,
         6000,
         false},
        {"not mounted now: running period left out",
         {Event(tekMount, TireDay(2024, 1, 1), 10000), Event(tekUnmount, TireDay(2024, 4, 1), 15000),
          Event(tekMount, TireDay(2024, 10, 1), 30000)},
         false,
         31000,
         5000,
         false},
        {"second mount closes the running period",
         {Event(tekMount, TireDay(2024, 1, 1), 10000), Event(tekMount, TireDay(2024, 2, 1), 12000),
          Event(tekStorage, TireDay(2024, 3, 1), 13000)},
         false,
         0,
         3000,
         false},
        {"mount without reading",
         {Event(tekMount, TireDay(2024, 1, 1), 0), Event(tekUnmount, TireDay(2024, 4, 1), 15000)},
         false,
         0,
         0,
         true},
        {"mounted now without a start reading",
         {Event(tekMount, TireDay(2024, 1, 1), 0)},
         true,
         20000,
         0,
         true},
        {"unmount below the mount reading",
         {Event(tekMount, TireDay(2024, 1, 1), 10000), Event(tekDisposal, TireDay(2024, 4, 1), 9000)},
         false,
         0,
         0,
         true},
        {"unmount without reading",
         {Event(tekMount, TireDay(2024, 1, 1), 10000), Event(tekUnmount, TireDay(2024, 4, 1), 0),
          Event(tekMount, TireDay(2024, 10, 1), 20000), Event(tekUnmount, TireDay(2024, 11, 1), 21000)},
         false,
         0,
         1000,
         true},
        {"current reading below the start: nothing, not incomplete",
         {Event(tekMount, TireDay(2024, 1, 1), 10000)},
         true,
         9000,
         0,
         false},
        {"status events while off the vehicle and measurements are ignored",
         {Event(tekStorage, TireDay(2023, 12, 1), 5000), Event(tekMount, TireDay(2024, 1, 1), 10000),
          Event(tekTread, TireDay(2024, 2, 1), 0), Event(tekOther, TireDay(2024, 2, 2), 0),
          Event(tekUnmount, TireDay(2024, 3, 1), 12000), Event(tekDisposal, TireDay(2024, 3, 2), 0)},
         true,
         50000,
         2000,
         false},
        {"no events", {}, true, 50000, 0, false},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are written oldest first and turned round here into the order in which the
        // repository lists events.
        std::vector<TKXTireEvent> newestFirst(row.oldestFirst.rbegin(), row.oldestFirst.rend());
        bool incomplete = !row.incomplete; // the call sets it either way
        EXPECT_DOUBLE_EQ(TireSetMileage(newestFirst, row.mountedNow, incomplete, row.current), row.mileage);
        EXPECT_EQ(incomplete, row.incomplete);
    }
}

TEST(TiresSets, SuggestionPrefersTheSeasonThenAllSeasonThenAny) {
    const auto set = [](const char* id, const char* kind, bool active = false, bool deleted = false) {
        TKXTireSet s;
        s.Id = QString::fromLatin1(id);
        s.KindId = QString::fromLatin1(kind);
        s.Active = active;
        s.Deleted = deleted;
        return s;
    };
    // The order matters, as the shorter lists below are cut from the front: the first six lack the
    // winter set that can be suggested, the first four also lack summer and all-season, and the
    // first three leave nothing to suggest. A set added in between would shift these cuts.
    const std::vector<TKXTireSet> sets = {
        set("winter-mounted", "tt.winter", true),
        set("winter-deleted", "tt.winter", false, true),
        set("winter-skipped", "tt.winter"),
        set("own", "own.tyre"),
        set("summer", "tt.summer"),
        set("all", "tt.all_season"),
        set("winter", "tt.studded"),
    };
    const std::vector<QString> skip = {QStringLiteral("winter-skipped")};
    const TDate november = TireDay(2024, 11, 5);
    const TDate june = TireDay(2024, 6, 5);
    // The mounted, the deleted and the skipped set are passed over, and the studded set counts as
    // a winter one.
    EXPECT_EQ(SuggestSetToMount(sets, skip, november), QStringLiteral("winter"));
    EXPECT_EQ(SuggestSetToMount(sets, skip, june), QStringLiteral("summer"));

    const std::vector<TKXTireSet> noWinter(sets.begin(), sets.begin() + 6);
    // Without a winter set the all-season one is chosen, although the summer set stands before it
    // in the list.
    EXPECT_EQ(SuggestSetToMount(noWinter, skip, november), QStringLiteral("all"));
    const std::vector<TKXTireSet> noSeason(sets.begin(), sets.begin() + 4);
    EXPECT_EQ(SuggestSetToMount(noSeason, skip, november), QStringLiteral("own"));
    EXPECT_EQ(SuggestSetToMount(noSeason, {}, november), QStringLiteral("winter-skipped"));
    const std::vector<TKXTireSet> none(sets.begin(), sets.begin() + 3);
    EXPECT_EQ(SuggestSetToMount(none, skip, november), QString());

    // The index refers to the span that is passed. With the first set cut off no mounted one is
    // left, which gives -1.
    EXPECT_EQ(ActiveSetIndex(sets), 0);
    EXPECT_EQ(ActiveSetIndex(std::span(sets).subspan(1)), -1);
}

TEST(TiresSets, DisplayName) {
    // The size serves as the name while maker and model are empty and drops out once there is a
    // model. The blank after the model must not show in the name.
    TKXTireSet set;
    set.Size = QStringLiteral("205/55 R16");
    EXPECT_EQ(TireSetName(set), QStringLiteral("205/55 R16"));
    set.Model = QStringLiteral("Frostline ");
    EXPECT_EQ(TireSetName(set), QStringLiteral("Frostline"));
    set.Maker = QStringLiteral("Kaltenbach");
    EXPECT_EQ(TireSetName(set), QStringLiteral("Kaltenbach Frostline"));
}
