/*
 * Covers the deadline logic that needs no database: grouping of vehicle type keys, choice and
 * lookup of templates, titles in two languages, and the due status. The later tests build on each
 * other's rules: DueStatusOf rates one date and one counter, ReminderStateOf turns a reminder into
 * a state with days left, counter left and a sort key, and ReminderStatesOf filters and orders
 * many of them. Most tests are tables with one row for each edge. Dates are day numbers, so today
 * + 30 is thirty days ahead and 0 means no date.
 */
#include "logic/Deadlines.h"
#include "catalog/VehicleGroups.h"
#include "core/Lang.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kx {
namespace {

TDate Dl(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

QStringList KeysOf(const std::vector<TKXDeadlineTemplate>& templates) {
    QStringList keys;
    for (const auto& t : templates)
        keys << t.Key;
    return keys;
}

TEST(VehicleGroups, GroupsOfTypeKeys) {
    struct TCase {
        const char* Key;
        TKXVehicleGroup Group;
        bool Motorized;
    };
    // The group alone does not decide whether a vehicle has an engine: vt.combine and
    // vt.agri_trailer share vgAgri, vt.forklift and vt.generator share vgMachine, and each pair
    // differs. Upper case is accepted, and empty or user-defined keys fall back to vgOther without
    // an engine.
    const TCase cases[] = {
        {"VT.CAR", vgCar, true},
        {"vt.motorhome", vgCar, true},
        {"vt.quad", vgTwoWheel, true},
        {"vt.bus", vgCommercial, true},
        {"vt.caravan", vgTrailer, false},
        {"vt.agri_trailer", vgAgri, false},
        {"vt.combine", vgAgri, true},
        {"vt.agri_implement", vgAgri, false},
        {"vt.forklift", vgMachine, true},
        {"vt.generator", vgMachine, false},
        {"vt.boat", vgOther, false},
        {"vt.other", vgOther, false},
        {"", vgOther, false},
        {"0f6c2a1e-own-type", vgOther, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(VehicleGroupOf(QString::fromLatin1(c.Key)), c.Group);
        EXPECT_EQ(IsMotorized(QString::fromLatin1(c.Key)), c.Motorized);
    }
    EXPECT_EQ(VehicleGroupKey(vgTwoWheel), "g.twowheel");
    EXPECT_EQ(VehicleGroupKey(vgOther), "g.other");
    // Only ASCII letters fold: a look-alike with a non-ASCII letter is an own key.
    EXPECT_EQ(VehicleGroupOf(QString::fromUtf8("vt.\u017Fcooter")), vgOther);
}

TEST(DeadlineTemplates, ListsForVehicleTypeAndCountryInTableOrder) {
    struct TCase {
        const char* Type;
        TKXCountry Country;
        const char* Keys;
    };
    // The full lists are compared, so adding, removing or moving a template that applies to one of
    // these pairs means updating the row. The same type can get another list in another country.
    const TCase cases[] = {
        {"vt.tractor", cDE,
         "dl.hu,dl.uvv,dl.extinguisher,dl.firstaid,dl.insurance_cancel,dl.vehicle_tax,dl.ac_service,"
         "dl.tractor_service,dl.lease_end,dl.warranty_end,dl.agri_diesel"},
        {"vt.mofa", cDE,
         "dl.hu,dl.insurance_plate,dl.vehicle_tax,dl.season_start,dl.season_end,dl.oil_service,dl.inspection,"
         "dl.brake_fluid,dl.chain,dl.lease_end,dl.warranty_end,dl.thg,dl.tire_age"},
        {"vt.car", cAT,
         "dl.hu,dl.firstaid,dl.vehicle_tax,dl.tires_winter,dl.tires_summer,dl.oil_service,dl.inspection,"
         "dl.brake_fluid,dl.timing_belt,dl.ac_service,dl.lease_end,dl.warranty_end,dl.vignette_at,dl.tire_"
         "age"},
        {"vt.boat", cCH, "dl.season_start,dl.season_end,dl.lease_end,dl.warranty_end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        // Joining the keys makes the order part of the comparison, not just the set of keys.
        EXPECT_EQ(KeysOf(DeadlineTemplatesFor(QString::fromLatin1(c.Type), c.Country)).join(','),
                  QString::fromLatin1(c.Keys));
    }
}

TEST(DeadlineTemplates, SpecialCases) {
    const auto car = KeysOf(DeadlineTemplatesFor("vt.car", cDE));
    EXPECT_TRUE(car.contains("dl.insurance_cancel"));
    EXPECT_FALSE(KeysOf(DeadlineTemplatesFor("vt.microcar", cDE)).contains("dl.insurance_cancel"));

    // Returns -1 when the template is not in the list, so a missing template cannot be mistaken
    // for one with an interval of 0 months.
    auto monthsOfExtinguisher = [](const char* type) {
        for (const auto& t : DeadlineTemplatesFor(QString::fromLatin1(type), cDE))
            if (t.Key == "dl.extinguisher")
                return t.Months;
        return -1;
    };
    // One template key carries different intervals: 12 months for both bus types, 24 for the heavy
    // truck. Callers that need the right interval must therefore go through the list for the
    // vehicle type.
    EXPECT_EQ(monthsOfExtinguisher("vt.bus"), 12);
    EXPECT_EQ(monthsOfExtinguisher("vt.bus_small"), 12);
    EXPECT_EQ(monthsOfExtinguisher("vt.truck_heavy"), 24);

    const auto austria = KeysOf(DeadlineTemplatesFor("vt.truck_heavy", cAT));
    for (const char* germanOnly : {"dl.sp", "dl.gas", "dl.thg", "dl.uvv", "dl.vignette_ch"})
        EXPECT_FALSE(austria.contains(QString::fromLatin1(germanOnly))) << germanOnly;
    // Guards the loop above, which would also pass if the Austrian list were empty.
    EXPECT_TRUE(austria.contains("dl.tacho"));
}

TEST(DeadlineTemplates, AppliesToItems) {
    // An item can be a star, the word motorized, a group key or a single type key. One match in
    // the comma list is enough, case does not matter on either side, and an empty type key does
    // not match a group.
    EXPECT_TRUE(TemplateAppliesTo("*", "vt.anything"));
    EXPECT_TRUE(TemplateAppliesTo("MOTORIZED", "vt.car"));
    EXPECT_FALSE(TemplateAppliesTo("motorized", "vt.trailer"));
    EXPECT_TRUE(TemplateAppliesTo("g.car,vt.boat", "VT.BOAT"));
    EXPECT_TRUE(TemplateAppliesTo("G.AGRI", "vt.agri_implement"));
    EXPECT_FALSE(TemplateAppliesTo("g.car", ""));
    EXPECT_FALSE(TemplateAppliesTo("vt.car, vt.van", "vt.van")); // stored lists carry no blanks
}

TEST(DeadlineTemplates, LookupAndNames) {
    TKXDeadlineTemplate t;
    // ASSERT rather than EXPECT, because the lines after it read t and mean nothing without a hit.
    ASSERT_TRUE(LookupDeadlineTemplate("DL.TRACTOR_SERVICE", t));
    EXPECT_EQ(t.Key, "dl.tractor_service");
    EXPECT_EQ(t.Months, 12);
    EXPECT_EQ(t.Counter, 500);
    EXPECT_TRUE(t.CounterIsHours);
    ASSERT_TRUE(LookupDeadlineTemplate("dl.insurance_cancel", t));
    EXPECT_EQ(t.FixedMonth, 11);
    EXPECT_EQ(t.FixedDay, 30);
    EXPECT_EQ(t.Countries, "DE");

    // t still holds the values of dl.insurance_cancel here. A failed lookup must reset it, or a
    // caller that reuses the object would go on with the previous template.
    EXPECT_FALSE(LookupDeadlineTemplate("dl.nothing", t));
    EXPECT_TRUE(t.Key.isEmpty());
    EXPECT_TRUE(t.NameDe.isEmpty());
    EXPECT_EQ(t.Months, 0);
    EXPECT_FALSE(t.CounterIsHours);

    EXPECT_EQ(DeadlineTemplateName("dl.gas", true), "Gas system inspection");
    EXPECT_EQ(DeadlineTemplateName("dl.gas", false), QString::fromUtf8("Gasprüfung"));
    EXPECT_TRUE(DeadlineTemplateName("dl.nothing", true).isEmpty());
}

TEST(DeadlineTemplates, StandardTitlesFollowTheLanguage) {
    // Differs from the current name in wording, case and surrounding blanks, and still counts as a
    // standard title of dl.hu.
    const QString earlier = "  hauptuntersuchung (hu) ";
    EXPECT_TRUE(IsStandardTitle("dl.hu", earlier));
    EXPECT_EQ(ReminderDisplayTitle("dl.hu", earlier, true), "Periodic technical inspection");
    EXPECT_EQ(ReminderDisplayTitle("dl.hu", earlier, false), "Hauptuntersuchung (HU/Pickerl/MFK)");
    // The stored form takes no language: a recognised title is saved under the German template
    // name and put into the reader's language only on display.
    EXPECT_EQ(ReminderStoredTitle("dl.hu", earlier), "Hauptuntersuchung (HU/Pickerl/MFK)");
    // An empty title counts as standard as long as there is a template to name it. Without a
    // template, as in the last check of this block, it does not.
    EXPECT_TRUE(IsStandardTitle("dl.hu", ""));
    EXPECT_TRUE(IsStandardTitle("dl.chain", "chain set / chain care"));
    EXPECT_FALSE(IsStandardTitle("dl.gas", "chain set / chain care")); // earlier titles are per template
    EXPECT_FALSE(IsStandardTitle("", ""));

    const QString own = "  TÜV beim Händler ";
    EXPECT_FALSE(IsStandardTitle("dl.hu", own));
    // A title of the user's own is shown exactly as given, blanks included, whatever the language.
    // Only storing trims it.
    EXPECT_EQ(ReminderDisplayTitle("dl.hu", own, true), own);
    EXPECT_EQ(ReminderStoredTitle("dl.hu", own), QString::fromUtf8("TÜV beim Händler"));
    // Umlauts compare exactly; only ASCII letters ignore their case.
    EXPECT_FALSE(IsStandardTitle("dl.oil_service", QString::fromUtf8("ölwechsel")));
    // The capital Ä does not match ä, so this text is treated as the user's own. The next line has
    // the right umlaut and is recognised.
    EXPECT_FALSE(IsStandardTitle("dl.oil_service", QString::fromUtf8("Ölwechsel FÄLLIG")));
    EXPECT_TRUE(IsStandardTitle("dl.oil_service", QString::fromUtf8("Ölwechsel fällig")));
}

TEST(DueStatus, ByDateAndByCounter) {
    const TDate today = Dl(2026, 5, 10);
    struct TCase {
        const char* Name;
        int WarnDays;
        TDate Due;
        double DueCounter, Current, WarnCounter;
        TKXDueStatus Status;
    };
    // Both warning edges belong to the warning: with 30 days, today + 30 is still dsSoon and today
    // + 31 is dsGood. The due day itself is dsSoon, and dsDue starts the day after. A counter
    // differs there: 10000 of 10000 is already dsDue. With 9000 the 1000 left lie inside the
    // margin of 2000, with 7000 the 3000 left do not.
    const TCase cases[] = {
        {"nothing", 30, 0, 0, 5000, 2000, dsNone},
        {"due today", 30, today, 0, 0, 0, dsSoon},
        {"due yesterday", 30, today - 1, 0, 0, 0, dsDue},
        {"at the warning edge", 30, today + 30, 0, 0, 0, dsSoon},
        {"beyond", 30, today + 31, 0, 0, 0, dsGood},
        {"counter soon", 0, 0, 10000, 9000, 2000, dsSoon},
        {"counter reached", 0, 0, 10000, 10000, 2000, dsDue},
        {"counter far", 0, 0, 10000, 7000, 2000, dsGood},
        {"the more urgent wins", 30, today + 100, 10000, 10001, 2000, dsDue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The margin for the counter comes last, after today, unlike in the order of the table's
        // fields.
        EXPECT_EQ(DueStatusOf(c.WarnDays, c.Due, c.DueCounter, c.Current, today, c.WarnCounter), c.Status);
    }
    // The result is positive when the first date is the later one.
    EXPECT_EQ(DayDiff(Dl(2026, 5, 12), today), 2);
}

// The title also serves as Id, so the order test can read its result as a list of names. The
// warning margins keep their defaults.
TKXReminder Reminder(const char* title, TDate due, double dueCounter = 0) {
    TKXReminder r;
    r.Id = QString::fromLatin1(title);
    r.Title = QString::fromLatin1(title);
    r.DueDate = due;
    r.DueCounter = dueCounter;
    return r;
}

TEST(ReminderStates, StateOfOneReminder) {
    const TDate today = Dl(2026, 5, 10);
    struct TCase {
        const char* Name;
        // This field hides the function of the same name only inside the struct; the rows below
        // still call the function.
        TKXReminder Reminder;
        TKXCounterKind Kind;
        double Current, Rate;
        TKXDueStatus Status;
        int DaysLeft;
        double CounterLeft;
        bool ByCounter;
        double SortKey;
    };
    TKXReminder hours = Reminder("h", 0, 1000);
    // The sort key is an estimate in days, the smaller of date and counter. With 1000 km left at
    // 50 a day it is 20. With 6000 left at 100 a day the counter falls due in 60 days, which beats
    // a date in 100 days but not one in 50. Without a rate a counter alone gets 1000000, or -1
    // once passed, and a reminder with neither gets 10000000, which puts it last.
    const TCase cases[] = {
        {"due today", Reminder("a", today), ckKm, 0, 0, dsSoon, 0, 0, false, 0},
        {"due yesterday", Reminder("a", today - 1), ckKm, 0, 0, dsDue, -1, 0, false, -1},
        {"counter only with rate", Reminder("a", 0, 120000), ckKm, 119000, 50, dsSoon, 0, 1000, true, 20},
        {"counter only without rate", Reminder("a", 0, 120000), ckKm, 119000, 0, dsSoon, 0, 1000, true,
         1000000},
        {"counter passed without rate", Reminder("a", 0, 120000), ckKm, 121000, 0, dsDue, 0, -1000, true, -1},
        {"no counter on the vehicle", Reminder("a", today + 40, 120000), ckNone, 119500, 50, dsGood, 40, 0,
         false, 40},
        {"counter first by status", Reminder("a", today + 40, 120000), ckKm, 119500, 0, dsSoon, 40, 500, true,
         40},
        {"counter first by estimate", Reminder("a", today + 100, 120000), ckKm, 114000, 100, dsGood, 100,
         6000, true, 60},
        {"date first by estimate", Reminder("a", today + 50, 120000), ckKm, 114000, 100, dsGood, 50, 6000,
         false, 50},
        {"hours margin is 50", hours, ckHours, 960, 0, dsSoon, 0, 40, true, 1000000},
        {"hours margin is not 2000", hours, ckHours, 900, 0, dsGood, 0, 100, true, 1000000},
        {"neither", Reminder("a", 0), ckKm, 0, 0, dsNone, 0, 0, false, 10000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto s = ReminderStateOf(c.Reminder, c.Kind, today, c.Current, c.Rate);
        EXPECT_EQ(s.Status, c.Status);
        EXPECT_EQ(s.DaysLeft, c.DaysLeft);
        EXPECT_DOUBLE_EQ(s.CounterLeft, c.CounterLeft);
        // ByCounter tells which side comes first. A more urgent status decides before the
        // estimates do: 500 km left is dsSoon while the date in 40 days is still dsGood, so the
        // counter leads even without a rate.
        EXPECT_EQ(s.ByCounter, c.ByCounter);
        EXPECT_DOUBLE_EQ(s.SortKey, c.SortKey);
    }
    // The default margin depends on the unit. Of 1000 hours, 900 leave 100, which is outside 50
    // but would be inside 2000.
    EXPECT_EQ(DefaultWarnCounter(ckHours), 50);
    EXPECT_EQ(DefaultWarnCounter(ckMiles), 2000);
}

TEST(ReminderStates, OwnWarningMarginsWin) {
    const TDate today = Dl(2026, 5, 10);
    // Both margins have to be honoured for dsGood. Ten days left are more than the 7 set below,
    // and 200 km left are more than the 100. Either default would already warn.
    TKXReminder r = Reminder("a", today + 10, 5000);
    r.WarnDays = 7;
    r.WarnCounter = 100;
    const auto s = ReminderStateOf(r, ckKm, today, 4800, 0);
    EXPECT_EQ(s.Status, dsGood);
}

TEST(ReminderStates, TitleAndDoneFields) {
    TKXReminder r = Reminder("x", Dl(2026, 1, 1));
    r.TemplateId = "dl.tacho";
    // An earlier standard title of the template, so the state shows the current name in the
    // language that is active.
    r.Title = QString::fromUtf8("Fahrtenschreiber-Prüfung");
    r.DoneAt = Dl(2026, 1, 3);
    // The language is global to the process. It is put back right after the call, so that the
    // German check below and later tests are not affected. The title is fixed when the state is
    // built, which is why s can be checked after switching back.
    SetLanguage("en");
    const auto s = ReminderStateOf(r, ckKm, Dl(2026, 5, 10), 0, 0);
    SetLanguage("de");
    EXPECT_EQ(s.Title, "Tachograph inspection");
    EXPECT_TRUE(s.Done);
    EXPECT_EQ(s.DoneAt, Dl(2026, 1, 3));
    EXPECT_EQ(s.TemplateId, "dl.tacho");
    EXPECT_EQ(ReminderStateOf(r, ckKm, Dl(2026, 5, 10), 0, 0).Title,
              QString::fromUtf8("Tachografen-Prüfung"));
}

TEST(ReminderStates, OrderOfStates) {
    const TDate today = Dl(2026, 5, 10);
    TKXReminder doneOld = Reminder("done-old", today - 300);
    doneOld.DoneAt = today - 200;
    TKXReminder doneNew = Reminder("done-new", today - 300);
    doneNew.DoneAt = today - 100;
    // The input is shuffled on purpose. Three reminders share one date, so only their titles can
    // order them, and the two done ones share a due date, so only the day they were done can.
    const std::vector<TKXReminder> reminders{
        Reminder("good-late", today + 200),
        Reminder("soon", today + 20),
        doneOld,
        Reminder("Zulassung", today + 100),
        Reminder("due", today - 5),
        Reminder("none", 0),
        Reminder("apfel", today + 100),
        doneNew,
        Reminder("BIRNE", today + 100),
    };
    auto ids = [](const std::vector<TKXReminderState>& states) {
        QStringList list;
        for (const auto& s : states)
            list << s.Id;
        return list.join(',');
    };
    // Titles compare without regard to case: apfel comes before BIRNE and Zulassung, while a plain
    // comparison would put the capitals first. The reminder with neither date nor counter ends the
    // open ones.
    EXPECT_EQ(ids(ReminderStatesOf(reminders, ckKm, false, today, 0, 0)),
              "due,soon,apfel,BIRNE,Zulassung,good-late,none");
    // Done reminders follow all open ones, although their due dates lie 300 days back, and the
    // most recently done comes first.
    EXPECT_EQ(ids(ReminderStatesOf(reminders, ckKm, true, today, 0, 0)),
              "due,soon,apfel,BIRNE,Zulassung,good-late,none,done-new,done-old");
}

} // namespace
} // namespace kx
