#include "logic/Insights.h"

#include "tests/logic/FiguresFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

QStringList Keys(const std::vector<TKXDeadlineTemplate>& templates) {
    QStringList keys;
    for (const TKXDeadlineTemplate& t : templates)
        keys << t.Key;
    return keys;
}

TKXDeadlineTemplate Template(const char* key) {
    TKXDeadlineTemplate t;
    EXPECT_TRUE(LookupDeadlineTemplate(QString::fromLatin1(key), t)) << key;
    return t;
}

enum TVehicleKind { vkNone, vkCar, vkUnregistered, vkTractor, vkSeasonal, vkNoCounter };

class InsightsRemindersTest : public TFiguresTest {
protected:
    InsightsRemindersTest() {
        FIds[vkCar] = AddVehicle(QStringLiteral("Auto"));
        Change(vkCar, [](TKXVehicle& v) { v.FirstReg = Day(2024, 3, 10); });
        AddEntry(FIds[vkCar], {.Date = Day(2026, 1, 10), .Counter = 48200});
        FIds[vkUnregistered] = AddVehicle(QStringLiteral("Ohne EZ"));
        FIds[vkTractor] =
            AddVehicle(QStringLiteral("Traktor"), {.Type = QStringLiteral("vt.tractor"), .Counter = ckHours});
        AddEntry(FIds[vkTractor], {.Date = Day(2026, 1, 10), .Counter = 1200});
        FIds[vkSeasonal] = AddVehicle(QStringLiteral("Motorrad"), {.Type = QStringLiteral("vt.motorcycle")});
        Change(vkSeasonal, [](TKXVehicle& v) {
            v.SeasonFrom = 4;
            v.SeasonTo = 10;
        });
        FIds[vkNoCounter] = AddVehicle(QStringLiteral("Anhänger"),
                                       {.Type = QStringLiteral("vt.trailer"), .Counter = std::nullopt});
    }

    template <class F>
    void Change(TVehicleKind kind, F change) {
        TKXVehicle v = *Repo().LoadVehicle(FIds[kind]);
        change(v);
        Repo().Save(v);
    }

    std::optional<TKXVehicle> Vehicle(TVehicleKind kind) {
        return kind == vkNone ? std::nullopt : Repo().LoadVehicle(FIds[kind]);
    }

    QString AddReminder(TVehicleKind kind, const QString& templateId, TDate due = KNoDate) {
        TKXReminder r;
        r.VehicleId = FIds[kind];
        r.TemplateId = templateId;
        r.Title = templateId;
        r.DueDate = due;
        Repo().Save(r);
        return r.Id;
    }

    int ReminderRows() {
        return static_cast<int>(Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM reminder"), {}, 0));
    }

    QString FIds[vkNoCounter + 1];
};

} // namespace

TEST_F(InsightsRemindersTest, SuggestionsLeaveOutUsedSeasonAndQuotaTemplates) {
    EXPECT_TRUE(SuggestedTemplates(Repo(), nullptr, cDE).empty());

    const auto suggested = [&](TVehicleKind kind) {
        const TKXVehicle vehicle = *Vehicle(kind);
        return Keys(SuggestedTemplates(Repo(), &vehicle, cDE));
    };
    const QStringList all = Keys(DeadlineTemplatesFor(QStringLiteral("vt.car"), cDE));
    QStringList expected = all;
    expected.removeAll(QStringLiteral("dl.season_start"));
    expected.removeAll(QStringLiteral("dl.season_end"));
    expected.removeAll(QStringLiteral("dl.thg"));
    EXPECT_EQ(suggested(vkCar), expected); // table order, without season and quota templates

    // The template of an open reminder is offered again once the reminder is done; ids compare in
    // lower case.
    const QString open = AddReminder(vkCar, QStringLiteral("DL.Tires_Winter"));
    EXPECT_FALSE(suggested(vkCar).contains(QStringLiteral("dl.tires_winter")));
    TKXReminder done = *Repo().LoadReminder(open);
    done.DoneAt = Day(2026, 10, 3);
    Repo().Save(done);
    EXPECT_TRUE(suggested(vkCar).contains(QStringLiteral("dl.tires_winter")));

    // Season templates need both season months.
    EXPECT_TRUE(suggested(vkSeasonal).contains(QStringLiteral("dl.season_start")));
    EXPECT_TRUE(suggested(vkSeasonal).contains(QStringLiteral("dl.season_end")));
    Change(vkSeasonal, [](TKXVehicle& v) { v.SeasonTo = 13; });
    EXPECT_FALSE(suggested(vkSeasonal).contains(QStringLiteral("dl.season_start")));

    // The GHG quota only when every tank is electric.
    TKXTank electric;
    electric.VehicleId = FIds[vkCar];
    electric.EnergyId = QStringLiteral("energy.ac");
    Repo().Save(electric);
    EXPECT_TRUE(suggested(vkCar).contains(QStringLiteral("dl.thg")));
    TKXTank petrol;
    petrol.VehicleId = FIds[vkCar];
    petrol.Nr = 2;
    petrol.EnergyId = QStringLiteral("energy.e5");
    Repo().Save(petrol);
    EXPECT_FALSE(suggested(vkCar).contains(QStringLiteral("dl.thg")));
}

TEST_F(InsightsRemindersTest, NewReminderGetsItsFirstDueDateCounterAndWarning) {
    struct Row {
        const char* name;
        const char* key;
        TVehicleKind vehicle;
        TDate today;
        TDate due;
        double counter;
        double repeatCounter;
        int repeatMonths;
        int warnDays;
    };
    const Row rows[] = {
        {"main inspection of a new car", "dl.hu", vkCar, Day(2026, 5, 1), Day(2027, 3, 31), 0, 0, 24, 30},
        {"main inspection without registration", "dl.hu", vkUnregistered, Day(2026, 5, 1), KNoDate, 0, 0, 0,
         30},
        {"safety check of a car", "dl.sp", vkCar, Day(2026, 5, 1), KNoDate, 0, 0, 6, 30},
        {"insurance plate in February", "dl.insurance_plate", vkCar, Day(2027, 2, 10), Day(2027, 2, 28), 0, 0,
         12, 14},
        {"insurance plate from March", "dl.insurance_plate", vkCar, Day(2027, 3, 1), Day(2028, 2, 29), 0, 0,
         12, 14},
        {"fixed date today", "dl.insurance_cancel", vkCar, Day(2026, 11, 30), Day(2026, 11, 30), 0, 0, 12,
         14},
        {"fixed date passed", "dl.insurance_cancel", vkCar, Day(2026, 12, 5), Day(2027, 11, 30), 0, 0, 12,
         14},
        {"fixed month end", "dl.vignette_at", vkCar, Day(2026, 2, 1), Day(2027, 1, 31), 0, 0, 12, 14},
        {"season start ahead", "dl.season_start", vkSeasonal, Day(2026, 11, 2), Day(2027, 4, 1), 0, 0, 12,
         14},
        {"season start today", "dl.season_start", vkSeasonal, Day(2026, 4, 1), Day(2026, 4, 1), 0, 0, 12, 14},
        {"season end passed", "dl.season_end", vkSeasonal, Day(2026, 11, 2), Day(2027, 10, 31), 0, 0, 12, 14},
        {"season end today", "dl.season_end", vkSeasonal, Day(2026, 10, 31), Day(2026, 10, 31), 0, 0, 12, 14},
        {"season without months", "dl.season_start", vkCar, Day(2026, 5, 1), KNoDate, 0, 0, 12, 0},
        {"months, day clamped", "dl.brake_fluid", vkCar, Day(2024, 2, 29), Day(2026, 2, 28), 0, 0, 24, 14},
        {"distance counter on a car", "dl.oil_service", vkCar, Day(2026, 6, 15), Day(2027, 6, 15), 63200,
         15000, 12, 14},
        {"distance template on hours", "dl.oil_service", vkTractor, Day(2026, 6, 15), Day(2027, 6, 15), 0, 0,
         12, 14},
        {"hours template on hours", "dl.tractor_service", vkTractor, Day(2026, 6, 15), Day(2027, 6, 15), 1700,
         500, 12, 14},
        {"hours template on a distance counter", "dl.tractor_service", vkCar, Day(2026, 6, 15),
         Day(2027, 6, 15), 0, 0, 12, 14},
        {"counter only", "dl.chain", vkCar, Day(2026, 6, 15), KNoDate, 49200, 1000, 0, 0},
        {"counter without counter", "dl.chain", vkNoCounter, Day(2026, 6, 15), KNoDate, 0, 0, 0, 0},
        {"counter without vehicle", "dl.oil_service", vkNone, Day(2026, 6, 15), Day(2027, 6, 15), 0, 0, 12,
         14},
        {"neither date nor counter", "dl.firstaid", vkCar, Day(2026, 6, 15), KNoDate, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<TKXVehicle> vehicle = Vehicle(row.vehicle);
        const TKXDeadlineTemplate tmpl = Template(row.key);
        QString note;
        const TKXReminder r =
            ReminderFromTemplate(Repo(), vehicle ? &*vehicle : nullptr, tmpl, false, note, row.today);
        EXPECT_EQ(r.DueDate, row.due);
        EXPECT_EQ(r.DueCounter, row.counter);
        EXPECT_EQ(r.RepeatMonths, row.repeatMonths);
        EXPECT_EQ(r.RepeatCounter, row.repeatCounter);
        EXPECT_EQ(r.WarnDays, row.warnDays);
        EXPECT_EQ(r.TemplateId, tmpl.Key);
        EXPECT_EQ(r.Title, tmpl.NameDe);
        EXPECT_EQ(r.VehicleId, vehicle ? vehicle->Id : QString());
        EXPECT_TRUE(r.Id.isEmpty());
        const bool inspection = tmpl.Key == QLatin1String("dl.hu") || tmpl.Key == QLatin1String("dl.sp");
        if (!inspection) { // the inspections show their rule instead
            EXPECT_EQ(note, tmpl.Note);
        }
    }
}

TEST_F(InsightsRemindersTest, InspectionNoteComesFromTheRuleAndTitleFromTheLanguage) {
    QString note;
    const TKXVehicle car = *Vehicle(vkCar);
    const TKXReminder r = ReminderFromTemplate(Repo(), &car, Template("dl.hu"), true, note, Day(2026, 5, 1));
    EXPECT_EQ(note, QStringLiteral("StVZO § 29 i. V. m. Anl. VIII Nr. 2.1 (Pkw)"));
    EXPECT_EQ(r.Title, QStringLiteral("Periodic technical inspection"));

    const TKXVehicle unregistered = *Vehicle(vkUnregistered);
    ReminderFromTemplate(Repo(), &unregistered, Template("dl.hu"), false, note, Day(2026, 5, 1));
    EXPECT_TRUE(note.endsWith(QStringLiteral("Erstzulassung oder letzte Prüfung erforderlich.")))
        << note.toStdString();
}

TEST_F(InsightsRemindersTest, CompletingARepeatingReminderSchedulesTheNextOne) {
    struct Row {
        const char* name;
        const char* key;
        TVehicleKind vehicle;
        TDate due;
        double dueCounter;
        int repeatMonths;
        double repeatCounter;
        TDate doneAt;
        bool followUp;
        TDate nextDue;
        double nextCounter;
    };
    // clang-format off
    const Row rows[] = {
        {"fixed date keeps its anchor", "dl.insurance_cancel", vkCar, Day(2026, 11, 30), 0, 12, 0,
         Day(2026, 12, 3), true, Day(2027, 11, 30), 0},
        {"fixed template without due date", "dl.insurance_cancel", vkCar, KNoDate, 0, 12, 0,
         Day(2026, 12, 3), true, Day(2027, 12, 3), 0},
        {"others count from the done date", "dl.oil_service", vkCar, Day(2026, 5, 1), 60000, 12, 15000,
         Day(2026, 6, 15), true, Day(2027, 6, 15), 63200},
        {"main inspection by the rule", "dl.hu", vkCar, Day(2027, 3, 31), 0, 24, 0,
         Day(2027, 3, 20), true, Day(2029, 3, 31), 0},
        {"main inspection counted from the one just done", "dl.hu", vkUnregistered, Day(2027, 3, 31), 0, 24,
         0, Day(2027, 3, 20), true, Day(2029, 3, 31), 0},
        {"counter from the old due counter", "dl.chain", vkNoCounter, KNoDate, 5000, 0, 1000,
         Day(2026, 6, 15), true, KNoDate, 6000},
        {"counter without any value", "dl.chain", vkNoCounter, KNoDate, 0, 0, 1000,
         Day(2026, 6, 15), false, KNoDate, 0},
        {"no repeat", "dl.firstaid", vkCar, Day(2026, 6, 1), 0, 0, 0,
         Day(2026, 6, 15), false, KNoDate, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXReminder r;
        r.VehicleId = FIds[row.vehicle];
        r.TemplateId = QString::fromLatin1(row.key);
        r.Title = QStringLiteral("Titel");
        r.Note = QStringLiteral("Notiz");
        r.DueDate = row.due;
        r.DueCounter = row.dueCounter;
        r.RepeatMonths = row.repeatMonths;
        r.RepeatCounter = row.repeatCounter;
        r.WarnDays = 21;
        r.WarnCounter = 300;
        r.DoneEntryId = QStringLiteral("entry-1");
        r.NotifyId = QStringLiteral("notify-1");
        Repo().Save(r);

        const QString nextId = CompleteReminder(Repo(), r.Id, row.doneAt);
        EXPECT_EQ(Repo().LoadReminder(r.Id)->DoneAt, row.doneAt);
        ASSERT_EQ(!nextId.isEmpty(), row.followUp);
        if (!row.followUp)
            continue;
        const TKXReminder next = *Repo().LoadReminder(nextId);
        EXPECT_NE(next.Id, r.Id);
        EXPECT_EQ(next.DueDate, row.nextDue);
        EXPECT_EQ(next.DueCounter, row.nextCounter);
        EXPECT_EQ(next.DoneAt, KNoDate);
        EXPECT_TRUE(next.DoneEntryId.isEmpty());
        EXPECT_TRUE(next.NotifyId.isEmpty());
        EXPECT_EQ(next.Title, r.Title);
        EXPECT_EQ(next.Note, r.Note);
        EXPECT_EQ(next.TemplateId, r.TemplateId);
        EXPECT_EQ(next.RepeatMonths, r.RepeatMonths);
        EXPECT_EQ(next.RepeatCounter, r.RepeatCounter);
        EXPECT_EQ(next.WarnDays, 21);
        EXPECT_EQ(next.WarnCounter, 300);
    }
}

TEST_F(InsightsRemindersTest, DoneOrMissingReminderWritesNothing) {
    const QString id = AddReminder(vkCar, QStringLiteral("dl.insurance_cancel"), Day(2026, 11, 30));
    TKXReminder r = *Repo().LoadReminder(id);
    r.RepeatMonths = 12;
    r.DoneAt = Day(2026, 11, 1);
    Repo().Save(r);
    const QString deleted = AddReminder(vkCar, QStringLiteral("dl.insurance_cancel"), Day(2026, 11, 30));
    Repo().DeleteReminder(deleted);

    const TKXStoreStamp before = Store().Stamp();
    for (const QString& target : {id, deleted, QStringLiteral("missing"), QString()})
        EXPECT_TRUE(CompleteReminder(Repo(), target, Day(2026, 12, 3)).isEmpty());
    EXPECT_EQ(Store().Stamp(), before);
    EXPECT_EQ(Repo().LoadReminder(id)->DoneAt, Day(2026, 11, 1));
}

TEST_F(InsightsRemindersTest, FailingFollowUpLeavesTheReminderOpen) {
    TKXReminder r;
    r.VehicleId = FIds[vkCar];
    r.TemplateId = QStringLiteral("dl.oil_service");
    r.Title = QStringLiteral("Ölwechsel");
    r.DueDate = Day(2026, 5, 1);
    r.RepeatMonths = 12;
    Repo().Save(r);
    Store().Exec(
        QStringLiteral("CREATE TEMP TRIGGER no_follow_up BEFORE INSERT ON reminder WHEN NEW.done_at IS "
                       "NULL BEGIN SELECT RAISE(ABORT, 'voll'); END"));

    EXPECT_THROW(CompleteReminder(Repo(), r.Id, Day(2026, 6, 15)), EKXDatabase);
    EXPECT_EQ(Repo().LoadReminder(r.Id)->DoneAt, KNoDate);
    EXPECT_EQ(ReminderRows(), 1);

    // Completing it again works once the store accepts the follow-up.
    Store().Exec(QStringLiteral("DROP TRIGGER no_follow_up"));
    EXPECT_FALSE(CompleteReminder(Repo(), r.Id, Day(2026, 6, 15)).isEmpty());
    EXPECT_EQ(ReminderRows(), 2);
}
