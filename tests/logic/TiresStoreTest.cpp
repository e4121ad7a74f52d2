// Tyre sets and events on a database: the tyre change, saving an event, the summary and the lookups.
#include "logic/Tires.h"

#include "FiguresFixture.h"
#include "tests/support/HoursCounterTruck.h"

#include <chrono>
#include <future>
#include <stdexcept>

using namespace kx;
using namespace kx::test;

namespace {

// One car per test, with helpers that write through the repository. AddSet stores the mounted flag
// as given, so a test can build states that ChangeTires does not leave behind, such as two mounted
// sets, and then call the function under test on top.
class TiresStore : public TFiguresTest {
protected:
    TiresStore() : FCar(AddVehicle(QStringLiteral("Golf"))) {}

    const QString& Car() const { return FCar; }

    QString AddSet(const QString& kind, bool active, double price = 0, const QString& dot = {}) {
        TKXTireSet set;
        set.VehicleId = FCar;
        set.KindId = kind;
        set.Active = active;
        set.Price = Money(price);
        set.Dot = dot;
        Repo().Save(set);
        return set.Id;
    }

    QString AddEvent(const QString& setId, int kind, TDate date, double counter = 0,
                     const QString& entryId = {}) {
        TKXTireEvent event;
        event.TireSetId = setId;
        event.Kind = kind;
        event.Date = date;
        event.CounterValue = counter;
        event.EntryId = entryId;
        Repo().Save(event);
        return event.Id;
    }

    // Loads anew on each call, so a check after a change sees what was stored. The id must exist,
    // as the result is dereferenced without a test; a deleted set is still found.
    TKXTireSet Set(const QString& id) { return *Repo().LoadTireSet(id); }
    bool Mounted(const QString& id) { return Set(id).Active; }

    int MountedCount() {
        int count = 0;
        for (const TKXTireSet& set : Repo().TireSets(FCar))
            count += set.Active ? 1 : 0;
        return count;
    }

    // Events of a set, oldest first (events of one day and second by kind).
    std::vector<TKXTireEvent> EventsOf(const QString& setId) {
        // SortedEvents returns pointers into this vector, so it has to outlive the loop, and the
        // events are copied out before it goes.
        const std::vector<TKXTireEvent> events = Repo().TireEvents(setId);
        std::vector<TKXTireEvent> sorted;
        for (const TKXTireEvent* event : SortedEvents(events))
            sorted.push_back(*event);
        return sorted;
    }

    int AllEvents() {
        return static_cast<int>(Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM tire_event"), {}, -1));
    }

    // The engine refuses every new event of that kind, so a save in the middle of an operation fails.
    void RefuseEventsOfKind(int kind) {
        // ABORT undoes the refused statement and leaves the transaction open, so the rollback that
        // the tests look for has to come from the code under test. The kind is written into the
        // text because SQLite allows no bound parameters in a trigger.
        Store().Exec(
            QStringLiteral("CREATE TRIGGER refuse_tire_event BEFORE INSERT ON tire_event WHEN NEW.kind = "
                           "%1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(kind));
    }

    // No transaction is left open and another thread gets the store lock.
    void ExpectStoreFree() {
        EXPECT_FALSE(Store().InTransaction());
        EXPECT_EQ(Store().TxHeld(), 0);
        auto other = std::async(std::launch::async, [this] { const TKXStoreLock lock(Store()); });
        if (other.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return;
        // The destructor of a future from std::async waits for its thread. Leaving with the lock
        // still held would hang the test run, so the failure is recorded first and the lock then
        // given back.
        ADD_FAILURE() << "the store lock is still held";
        do // give back what this thread still holds, so the other thread can finish
            Store().Unlock();
        while (other.wait_for(std::chrono::seconds(1)) != std::future_status::ready);
    }

private:
    QString FCar;
};

} // namespace

TEST_F(TiresStore, ChangeUnmountsAndStoresTheOtherSetsAndLinksTheEntry) {
    const QString summer = AddSet(QStringLiteral("tt.summer"), true, 400);
    const QString winter = AddSet(QStringLiteral("tt.winter"), false, 600);
    const QString spare = AddSet(QStringLiteral("tt.all_season"), false);
    const QString entry = AddEntry(Car(), {.Date = Day(2024, 10, 20), .Kind = ekTire, .Amount = 80});
    const TDate day = Day(2024, 10, 20);

    // The -1 stands for a wheel that was not measured and is stored as 0, see TreadRr below. The
    // returned id is that of the mount event.
    const QString mountId = ChangeTires(Repo(), Car(), winter, TKXTread::Make(8, 8, 7.5, -1), day, 45000,
                                        entry, QStringLiteral("Keller"));

    EXPECT_TRUE(Mounted(winter));
    EXPECT_FALSE(Mounted(summer));
    EXPECT_FALSE(Mounted(spare));
    EXPECT_EQ(Set(summer).Storage, QStringLiteral("Keller"));
    EXPECT_TRUE(Set(winter).Storage.isEmpty());
    // The spare set was not mounted before, so the change must leave it alone: no storage place
    // and no event.
    EXPECT_TRUE(Set(spare).Storage.isEmpty());
    EXPECT_TRUE(EventsOf(spare).empty());

    const std::vector<TKXTireEvent> mounted = EventsOf(winter);
    ASSERT_EQ(mounted.size(), 1u);
    EXPECT_EQ(mounted[0].Id, mountId);
    EXPECT_EQ(mounted[0].Kind, tekMount);
    EXPECT_EQ(mounted[0].Date, day);
    EXPECT_EQ(mounted[0].CounterValue, 45000);
    EXPECT_EQ(mounted[0].EntryId, entry);
    EXPECT_EQ(mounted[0].TreadRl, 7.5);
    EXPECT_EQ(mounted[0].TreadRr, 0);

    // With a storage place the set that comes off gets two events of the same date and reading,
    // the unmount and then the storage. The entry hangs on the storage event alone, and through it
    // the 80 reach the cost of the summer set: 400 + 80.
    const std::vector<TKXTireEvent> stored = EventsOf(summer);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Kind, tekUnmount);
    EXPECT_TRUE(stored[0].EntryId.isEmpty());
    EXPECT_EQ(stored[1].Kind, tekStorage);
    EXPECT_EQ(stored[1].EntryId, entry);
    for (const TKXTireEvent& event : stored) {
        EXPECT_EQ(event.Date, day);
        EXPECT_EQ(event.CounterValue, 45000);
    }
    // The entry of the change counts for the mounted and for the stored set.
    EXPECT_EQ(TireSetCost(Repo(), Set(winter)), Money(680));
    EXPECT_EQ(TireSetCost(Repo(), Set(summer)), Money(480));

    // Back again without a storage place: only the unmount, the storage place stays as it was.
    ChangeTires(Repo(), Car(), summer, {}, Day(2025, 4, 10), 52000, {}, {});
    EXPECT_TRUE(Mounted(summer));
    EXPECT_FALSE(Mounted(winter));
    EXPECT_EQ(EventsOf(winter).size(), 2u);
    EXPECT_EQ(EventsOf(winter)[1].Kind, tekUnmount);
    EXPECT_EQ(Set(summer).Storage, QStringLiteral("Keller"));
    ExpectStoreFree();
}

TEST_F(TiresStore, ChangeLeavesOnlyTheNewSetMounted) {
    // Two mounted sets, as a sync of two devices may leave them.
    const QString a = AddSet(QStringLiteral("tt.summer"), true);
    const QString b = AddSet(QStringLiteral("tt.summer"), true);
    const QString c = AddSet(QStringLiteral("tt.winter"), false);
    ChangeTires(Repo(), Car(), c, {}, Day(2024, 11, 1), 0, {}, {});
    // Both mounted sets come off, not just the first one found. Without a storage place each gets
    // its unmount and no storage event.
    EXPECT_EQ(MountedCount(), 1);
    EXPECT_TRUE(Mounted(c));
    EXPECT_EQ(EventsOf(a).size(), 1u);
    EXPECT_EQ(EventsOf(b).size(), 1u);

    // Mounting the set that is on already only records the mount.
    ChangeTires(Repo(), Car(), c, {}, Day(2024, 11, 2), 0, {}, QStringLiteral("Keller"));
    EXPECT_EQ(MountedCount(), 1);
    EXPECT_EQ(EventsOf(c).size(), 2u);
    // No set came off, so there is none to store, and the place must not be written to the set
    // that stays on.
    EXPECT_TRUE(Set(c).Storage.isEmpty());
}

TEST_F(TiresStore, ChangeIsRolledBackWholeWhenASaveFails) {
    const QString summer = AddSet(QStringLiteral("tt.summer"), true);
    const QString winter = AddSet(QStringLiteral("tt.winter"), false);
    RefuseEventsOfKind(tekStorage); // the last save of the change

    EXPECT_THROW(
        ChangeTires(Repo(), Car(), winter, {}, Day(2024, 10, 20), 45000, {}, QStringLiteral("Keller")),
        EKXDatabase);
    // When the storage event is refused, the flags and the other events have been written already.
    // These checks fail if one of those saves was committed on its own.
    EXPECT_TRUE(Mounted(summer));
    EXPECT_FALSE(Mounted(winter));
    EXPECT_TRUE(Set(summer).Storage.isEmpty());
    EXPECT_EQ(AllEvents(), 0);
    ExpectStoreFree();
}

TEST_F(TiresStore, ChangeJoinsTheCallersTransaction) {
    const QString summer = AddSet(QStringLiteral("tt.summer"), true);
    const QString winter = AddSet(QStringLiteral("tt.winter"), false);
    // The change sees its own writes inside the transaction but must not commit them: the error
    // thrown after it undoes the lot. A change that committed by itself would leave the winter set
    // mounted here.
    EXPECT_THROW(RunInTransaction(Store(),
                                  [&] {
                                      ChangeTires(Repo(), Car(), winter, {}, Day(2024, 10, 20), 0, {}, {});
                                      EXPECT_TRUE(Mounted(winter));
                                      throw std::runtime_error("caller fails later");
                                  }),
                 std::runtime_error);
    EXPECT_TRUE(Mounted(summer));
    EXPECT_FALSE(Mounted(winter));
    EXPECT_EQ(AllEvents(), 0);
    ExpectStoreFree();
}

TEST_F(TiresStore, SavedEventIsRolledBackWholeWhenASaveFails) {
    const QString a = AddSet(QStringLiteral("tt.summer"), true);
    const QString b = AddSet(QStringLiteral("tt.winter"), false);
    RefuseEventsOfKind(tekUnmount); // the unmount of the other set, after the flags were written

    TKXTireEvent mount;
    mount.TireSetId = b;
    mount.Kind = tekMount;
    mount.Date = Day(2024, 10, 20);
    EXPECT_THROW(SaveTireEvent(Repo(), mount), EKXDatabase);
    EXPECT_TRUE(Mounted(a));
    EXPECT_FALSE(Mounted(b));
    EXPECT_EQ(AllEvents(), 0);
    ExpectStoreFree();
}

// ---- Which set a saved event mounts ------------------------------------------------------------

namespace {

struct TSaveRow {
    const char* name;
    bool onB; // the event belongs to set B, else to set A
    int kind;
    TDate date;
    bool deleted;
    bool aMounted, bMounted; // afterwards
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TSaveRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const TSaveRow& row, std::ostream* os) {
    *os << row.name;
}

// Set A was mounted on 1 March 2024, when set B was taken off; B is stored since then.
class TiresSaveEvent : public TiresStore, public ::testing::WithParamInterface<TSaveRow> {};

// The newest status event of a set decides, and on the same day the one saved later wins: a mount
// of B on 1 March counts although B was taken off that day, one on 1 February changes nothing. A
// deleted mount, a measurement, tekOther and the unknown kind 9 do not move a set.
const TSaveRow KSaveRows[] = {
    {"MountOfBLater", true, tekMount, Day(2024, 10, 15), false, false, true},
    {"MountOfBOnTheDayOfItsUnmount", true, tekMount, Day(2024, 3, 1), false, false, true},
    {"MountOfBBeforeItsUnmount", true, tekMount, Day(2024, 2, 1), false, true, false},
    {"DeletedMountOfB", true, tekMount, Day(2024, 10, 15), true, true, false},
    {"UnmountOfA", false, tekUnmount, Day(2024, 4, 1), false, false, false},
    {"StorageOfA", false, tekStorage, Day(2024, 4, 1), false, false, false},
    {"DisposalOfA", false, tekDisposal, Day(2024, 3, 1), false, false, false},
    {"UnmountOfABeforeItsMount", false, tekUnmount, Day(2024, 2, 1), false, true, false},
    {"MeasurementOfA", false, tekTread, Day(2024, 5, 1), false, true, false},
    {"OtherOfA", false, tekOther, Day(2024, 5, 1), false, true, false},
    {"UnknownKindOfB", true, 9, Day(2024, 5, 1), false, true, false},
};

} // namespace

TEST_P(TiresSaveEvent, OnlyTheNewestStatusEventMoves) {
    const TSaveRow& row = GetParam();
    // The flags have to agree with the events that follow: A on, B off. A starts with one event,
    // which the count further down builds on.
    const QString a = AddSet(QStringLiteral("tt.summer"), true);
    const QString b = AddSet(QStringLiteral("tt.winter"), false);
    AddEvent(b, tekMount, Day(2023, 10, 1), 30000);
    AddEvent(b, tekUnmount, Day(2024, 3, 1), 36000);
    AddEvent(a, tekMount, Day(2024, 3, 1), 36000);

    TKXTireEvent event;
    event.TireSetId = row.onB ? b : a;
    event.Kind = row.kind;
    event.Date = row.date;
    event.CounterValue = 41000;
    event.Deleted = row.deleted;
    SaveTireEvent(Repo(), event);

    EXPECT_FALSE(event.Id.isEmpty());
    EXPECT_EQ(Repo().LoadTireEvent(event.Id)->Kind, row.kind);
    EXPECT_EQ(Mounted(a), row.aMounted);
    EXPECT_EQ(Mounted(b), row.bMounted);
    EXPECT_LE(MountedCount(), 1);
    const std::vector<TKXTireEvent> ofA = EventsOf(a);
    const bool aTakenOffByB = row.onB && row.bMounted;
    // A has its one mount from the start. A second event is there if the row adds one to A itself,
    // or if the mount of B took A off; otherwise the count stays at one.
    ASSERT_EQ(ofA.size(), aTakenOffByB || !row.onB ? 2u : 1u);
    if (aTakenOffByB) {
        EXPECT_EQ(ofA.back().Kind, tekUnmount);
        EXPECT_EQ(ofA.back().Date, row.date);
        EXPECT_EQ(ofA.back().CounterValue, 41000);
        EXPECT_TRUE(ofA.back().EntryId.isEmpty());
    }
    ExpectStoreFree();
}

// The row names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, TiresSaveEvent, ::testing::ValuesIn(KSaveRows),
                         [](const ::testing::TestParamInfo<TSaveRow>& info) { return info.param.name; });

// ---- Summary and lookups ------------------------------------------------------------------------

TEST_F(TiresStore, SummaryOfASetWithHistory) {
    // Four entries, of which one reaches the cost: 80 linked by live events. The 30 are linked but
    // deleted, the 20 hang on an event that is deleted, and the 60 have no link. So the cost is
    // 400 + 80 = 480, while the last entry supplies the newest reading, 52000.
    const QString change = AddEntry(Car(), {.Date = Day(2023, 4, 1), .Amount = 80, .Counter = 40000});
    const QString dropped = AddEntry(Car(), {.Date = Day(2023, 5, 1), .Amount = 30});
    Repo().DeleteEntry(dropped);
    const QString unlinked = AddEntry(Car(), {.Date = Day(2023, 5, 2), .Amount = 20});
    AddEntry(Car(), {.Date = Day(2025, 10, 1), .Amount = 60, .Counter = 52000});

    const QString id = AddSet(QStringLiteral("tt.summer"), true, 400, QStringLiteral("DOT AB 4519"));
    AddEvent(id, tekMount, Day(2023, 4, 1), 40000, change);
    AddEvent(id, tekOther, Day(2024, 6, 1), 0, change); // the same entry again counts once
    TKXTireEvent tread;
    tread.TireSetId = id;
    tread.Kind = tekTread;
    tread.Date = Day(2024, 4, 1);
    // The 0 is an unmeasured wheel, so the smallest tread is 2.5. That lies between the legal 1.6
    // and the recommended 3, hence dsSoon below.
    SetEventTread(tread, TKXTread::Make(3.5, 2.5, 3, 0));
    Repo().Save(tread);
    AddEvent(id, tekOther, Day(2024, 6, 2), 0, dropped);
    Repo().DeleteTireEvent(AddEvent(id, tekOther, Day(2024, 6, 3), 0, unlinked));

    const TKXVehicle car = *Repo().LoadVehicle(Car());
    const TDate today = Day(2025, 11, 5);
    const TKXTireSetSummary s = SummarizeTireSet(Repo(), &car, Set(id), today);
    EXPECT_EQ(s.SetId, id);
    EXPECT_EQ(s.Season, tsSummer);
    EXPECT_TRUE(s.Active);
    EXPECT_FALSE(s.Disposed);
    EXPECT_EQ(s.Dot.Text(), QStringLiteral("45/2019"));
    // Week 45 of 2019 began on Monday 4 November, 2193 days before today. That is 6.004 years,
    // just past the six at which the hint begins.
    EXPECT_DOUBLE_EQ(s.AgeYears, (today - Day(2019, 11, 4)) / 365.25);
    EXPECT_EQ(s.AgeLevel, taHint);
    EXPECT_TRUE(s.HasTread);
    EXPECT_EQ(s.TreadDate, Day(2024, 4, 1));
    EXPECT_DOUBLE_EQ(s.TreadMin, 2.5);
    EXPECT_EQ(s.Tread.Fl, 3.5);
    EXPECT_EQ(s.TreadStatus, dsSoon);
    EXPECT_TRUE(s.Limits.Applies);
    EXPECT_DOUBLE_EQ(s.Limits.Recommended, 3);
    EXPECT_DOUBLE_EQ(s.Mileage, 12000); // mounted at 40000, the newest reading is 52000
    EXPECT_FALSE(s.MileageIncomplete);
    EXPECT_EQ(s.MountedAt, Day(2023, 4, 1));
    // The event of 3 June was deleted, so the one of 2 June is the last, and four of the five
    // events count.
    EXPECT_EQ(s.LastEventKind, tekOther);
    EXPECT_EQ(s.LastEventDate, Day(2024, 6, 2));
    EXPECT_EQ(s.EventCount, 4);
    EXPECT_EQ(s.Cost, Money(480));

    // Without a vehicle: a car in Germany and no running period up to now.
    const TKXTireSetSummary alone = SummarizeTireSet(Repo(), nullptr, Set(id), today);
    EXPECT_DOUBLE_EQ(alone.Mileage, 0);
    EXPECT_FALSE(alone.MileageIncomplete);
    EXPECT_DOUBLE_EQ(alone.Limits.Legal, 1.6);

    // The unmount closes the period at 50000 - 40000 = 10000, and the newer reading of 52000 no
    // longer matters. The disposal has no reading and needs none, as the set is off by then.
    AddEvent(id, tekUnmount, Day(2025, 4, 1), 50000);
    AddEvent(id, tekDisposal, Day(2025, 5, 1));
    const TKXTireSetSummary disposed = SummarizeTireSet(Repo(), &car, Set(id), today);
    EXPECT_TRUE(disposed.Disposed);
    EXPECT_EQ(disposed.MountedAt, Day(2023, 4, 1)); // a later unmount does not clear it
    EXPECT_DOUBLE_EQ(disposed.Mileage, 10000);
}

TEST_F(TiresStore, SummaryOfABareSet) {
    const QString id = AddSet(QStringLiteral("own.tyre"), false, 250, QStringLiteral("unreadable"));
    const TKXVehicle car = *Repo().LoadVehicle(Car());
    const TKXTireSetSummary s = SummarizeTireSet(Repo(), &car, Set(id), Day(2025, 1, 1));
    EXPECT_EQ(s.Season, tsOther);
    EXPECT_FALSE(s.Dot.Valid);
    // An unknown age is -1 because 0 is the age of a new tyre. A missing last event is -1 as well,
    // and missing dates are KNoDate.
    EXPECT_EQ(s.AgeYears, -1);
    EXPECT_EQ(s.AgeLevel, taUnknown);
    EXPECT_FALSE(s.HasTread);
    EXPECT_EQ(s.TreadStatus, dsNone);
    EXPECT_EQ(s.LastEventKind, -1);
    EXPECT_EQ(s.LastEventDate, KNoDate);
    EXPECT_EQ(s.MountedAt, KNoDate);
    EXPECT_EQ(s.EventCount, 0);
    EXPECT_EQ(s.Mileage, 0);
    EXPECT_EQ(s.Cost, Money(250));
}

TEST_F(TiresStore, EventOfAnEntryAndDeletingASetWithItsEvents) {
    const QString entry = AddEntry(Car(), {.Date = Day(2024, 2, 1), .Amount = 40});
    const QString set = AddSet(QStringLiteral("tt.winter"), false);
    const QString older = AddEvent(set, tekMount, Day(2024, 1, 1), 0, entry);
    const QString newer = AddEvent(set, tekStorage, Day(2024, 2, 1), 0, entry);

    // An empty id finds nothing, although events without an entry carry an empty one as well.
    EXPECT_FALSE(TireEventOfEntry(Repo(), {}).has_value());
    EXPECT_FALSE(TireEventOfEntry(Repo(), QStringLiteral("no-such-entry")).has_value());
    // Both events link the entry. The newer one answers, and once it is deleted the older one
    // does.
    EXPECT_EQ(TireEventOfEntry(Repo(), entry)->Id, newer);
    Repo().DeleteTireEvent(newer);
    EXPECT_EQ(TireEventOfEntry(Repo(), entry)->Id, older);

    DeleteTireSetWithEvents(Repo(), set);
    // Deleting marks the rows and keeps them: loading by id still works, while the list of sets
    // and the lookup by entry pass them over.
    EXPECT_TRUE(Set(set).Deleted);
    EXPECT_TRUE(Repo().LoadTireEvent(older)->Deleted);
    EXPECT_TRUE(Repo().TireSets(Car()).empty());
    EXPECT_FALSE(TireEventOfEntry(Repo(), entry).has_value());
}

TEST_F(TiresStore, SetDistanceRunsOnTheMainCounterAlone) {
    // Mounted at 50,000 km; the newest reading of all is 1,230 h on the truck's hours counter.
    const THoursCounterTruck truck = AddHoursCounterTruck(Repo());
    const TKXVehicle truckRecord = *Repo().LoadVehicle(truck.Vehicle);
    const TKXTireSetSummary summary =
        SummarizeTireSet(Repo(), &truckRecord, Set(truck.TireSet), Day(2025, 3, 31));
    // 800 is the way from 50,000 to 50,800 on the main counter. With the 1,230 of the hours
    // counter as the current reading the value would lie below the start and the distance would be
    // 0.
    EXPECT_DOUBLE_EQ(summary.Mileage, 800);
    EXPECT_FALSE(summary.MileageIncomplete);
}
