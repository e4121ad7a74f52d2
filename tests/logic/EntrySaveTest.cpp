/*
 * Checks that an entry is saved or deleted together with its farm tank withdrawal and tire event,
 * or not at all. Three of the tests attach a change probe, let one table refuse a write inside a
 * block and expect neither rows nor announcements. They then make the call again without the
 * failure. The remaining test covers which counter reading a tire event receives. The app and the
 * fixture's repository share one store, so the effects of a use case can be read back directly.
 */
#include "logic/EntrySave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "logic/Tires.h"
#include "tests/support/UseCaseProbe.h"

using namespace kx;
using namespace kx::test;

namespace {

class EntrySave : public TFiguresTest {
protected:
    // The argument is pasted behind FROM, so it may carry a WHERE clause; without one, rows marked
    // as deleted are counted too. The -1 is a value no count can have.
    int Count(const QString& tableAndWhere) {
        return static_cast<int>(
            Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + tableAndWhere, {}, -1));
    }
    // Counts across all tanks and entries, so the expected numbers hold only while a test keeps a
    // single refuel in the store.
    int LiveWithdrawals() { return Count(QStringLiteral("farm_tank_move WHERE kind = 1 AND deleted = 0")); }
    // Only builds the entry and stores nothing. The figures agree with each other: 40 litres at
    // 1.5 make the amount of 60.
    TKXEntry Refuel(const QString& vehicleId, const QString& farmTankId) {
        return MakeEntry(vehicleId, {.Date = Day(2025, 5, 5),
                                     .Kind = ekFuel,
                                     .Amount = 60,
                                     .Quantity = 40,
                                     .UnitPrice = 1.5,
                                     .FarmTank = farmTankId});
    }
    // Passes a tire link that was never loaded, so these saves concern only the entry and its
    // withdrawal. The previous tank is the one the entry was last saved with.
    TKXEntryWriteResult Save(TKXEntry& entry, const QString& previousFarmTankId = {}) {
        TKXEntryTireLink none;
        return SaveEntryWithLinks(FApp, entry, previousFarmTankId, none);
    }

    TKXApp FApp{Store()};
};

TEST_F(EntrySave, AFailingWithdrawalUndoesTheWholeSave) {
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor", .AgriDiesel = true});
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    TChangeProbe probe(FApp);
    TKXEntry entry = Refuel(tractor, tank);
    {
        // The refusal ends with this block, which lets the later saves in the test succeed.
        const TFailingWrite failing(Store(), QStringLiteral("farm_tank_move"));
        EXPECT_THROW(Save(entry), EKXError);
    }
    EXPECT_FALSE(Store().InTransaction());
    EXPECT_EQ(Count("entry"), 0);
    EXPECT_EQ(Count("entry_fuel"), 0);
    EXPECT_EQ(LiveWithdrawals(), 0);
    EXPECT_TRUE(probe.Changes().empty());

    TKXEntry again = Refuel(tractor, tank);
    EXPECT_TRUE(Save(again).FarmTankTouched);
    EXPECT_EQ(Count("entry"), 1);
    EXPECT_EQ(LiveWithdrawals(), 1);
    // The probe has been listening since before the failed save, so this list also proves that the
    // failure added nothing.
    EXPECT_EQ(probe.Changes(), (std::vector<TKXChange>{chEntries, chFarmTank}));

    // Moving the refuel to a public station removes the withdrawal and still touches the farm tank.
    again.Fuel.FarmTankId.clear();
    // The entry no longer names a tank, so the old one has to be handed in for the save to report
    // it as touched.
    EXPECT_TRUE(Save(again, tank).FarmTankTouched);
    EXPECT_EQ(LiveWithdrawals(), 0);
    // Drops what the two earlier saves announced; the next list then belongs to one save without
    // any tank, old or new.
    probe.Clear();
    EXPECT_FALSE(Save(again).FarmTankTouched);
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chEntries});
}

TEST_F(EntrySave, TheTireLinkStandsOrFallsWithItsEntry) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    TKXTireSet set;
    set.VehicleId = car;
    set.KindId = QStringLiteral("tt.winter");
    Repo().Save(set);
    TKXEntry tire = MakeEntry(car, {.Date = Day(2025, 10, 1), .Kind = ekTire, .Amount = 80});
    // The entry is not stored yet, but the link still comes back as loaded with an empty set:
    // known to have no tire set, as opposed to never read.
    TKXEntryTireLink link = LoadEntryTireLink(Repo(), tire.Id);
    ASSERT_TRUE(link.Loaded);
    EXPECT_TRUE(link.SetId.isEmpty());
    link.SetId = set.Id;

    TChangeProbe probe(FApp);
    {
        const TFailingWrite failing(Store(), QStringLiteral("tire_event"));
        EXPECT_THROW(SaveEntryWithLinks(FApp, tire, {}, link), EKXError);
    }
    EXPECT_EQ(Count("entry"), 0);
    // The save writes the new event's id into the caller's link. After a rollback it must stay
    // empty, or the retry below would carry the id of an event that does not exist.
    EXPECT_TRUE(link.EventId.isEmpty());
    EXPECT_TRUE(probe.Changes().empty());

    SaveEntryWithLinks(FApp, tire, {}, link);
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chEntries});
    const TKXEntryTireLink stored = LoadEntryTireLink(Repo(), tire.Id);
    EXPECT_EQ(stored.SetId, set.Id);
    EXPECT_EQ(stored.EventId, link.EventId);
    EXPECT_EQ(Repo().LoadTireEvent(link.EventId)->Date, tire.Date);

    // A link never read leaves the stored one alone; a cost-only link without a set loses its event.
    TKXEntryTireLink unread;
    SaveEntryWithLinks(FApp, tire, {}, unread);
    EXPECT_EQ(LoadEntryTireLink(Repo(), tire.Id).EventId, link.EventId);
    // Only the set is cleared; the link stays loaded and keeps its EventId, which sets it apart
    // from the unread link above.
    link.SetId.clear();
    SaveEntryWithLinks(FApp, tire, {}, link);
    EXPECT_TRUE(LoadEntryTireLink(Repo(), tire.Id).EventId.isEmpty());
}

// Tyre distances run on the main counter: a tyre entry read on the hours counter of a km vehicle gives
// its event the km reading up to its date, never its hours.
TEST_F(EntrySave, ATyreEventTakesItsReadingFromTheMainCounter) {
    const QString truck = AddVehicle(QStringLiteral("Unimog"));
    TKXCounter hours;
    hours.VehicleId = truck;
    hours.Kind = ckHours;
    Repo().Save(hours);
    // The two km readings enclose the tire entries of 10 September. The hours case must yield
    // 50000, the last reading before that day, not the later 50800 or a value in between.
    AddEntry(truck, {.Date = Day(2025, 9, 1), .Counter = 50000});
    AddEntry(truck, {.Date = Day(2025, 9, 20), .Counter = 50800});
    TKXTireSet set;
    set.VehicleId = truck;
    Repo().Save(set);

    struct Case {
        const char* name;
        QString counter;
        double reading, expected;
    };
    // The order matters: both entries stay stored under the same date, so the 50400 of the second
    // case would already be a km reading for the first if they were swapped.
    const Case cases[] = {
        {"read on the hours counter", hours.Id, 1230, 50000},
        {"read on the main counter", QString(), 50400, 50400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKXEntry tire = MakeEntry(truck, {.Date = Day(2025, 9, 10), .Kind = ekTire, .Amount = 80});
        tire.CounterId = c.counter;
        tire.CounterValue = c.reading;
        TKXEntryTireLink link = LoadEntryTireLink(Repo(), tire.Id);
        link.SetId = set.Id;
        SaveEntryWithLinks(FApp, tire, {}, link);
        EXPECT_EQ(Repo().LoadTireEvent(link.EventId)->CounterValue, c.expected);
    }
}

TEST_F(EntrySave, DeleteTakesTheWithdrawalAlongOrNothing) {
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor", .AgriDiesel = true});
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    TKXEntry entry = Refuel(tractor, tank);
    Save(entry);
    ASSERT_EQ(LiveWithdrawals(), 1);

    // Attached after the setup save, so its announcements do not mix with those of the delete.
    TChangeProbe probe(FApp);
    {
        // Deleting marks the entry row by an update, so that is the write to refuse; the
        // withdrawal must then still be live.
        const TFailingWrite failing(Store(), QStringLiteral("entry"), TFailingWrite::fwUpdate);
        EXPECT_THROW(DeleteEntryWithLinks(FApp, entry.Id), EKXError);
    }
    EXPECT_FALSE(Repo().EntryWithDetails(entry.Id)->Deleted);
    EXPECT_EQ(LiveWithdrawals(), 1);
    EXPECT_TRUE(probe.Changes().empty());

    EXPECT_TRUE(DeleteEntryWithLinks(FApp, entry.Id).FarmTankTouched);
    EXPECT_TRUE(Repo().EntryWithDetails(entry.Id)->Deleted);
    EXPECT_EQ(LiveWithdrawals(), 0);
    EXPECT_EQ(probe.Changes(), (std::vector<TKXChange>{chEntries, chFarmTank}));
    // An unknown id is no error: the call returns normally and reports no tank as touched.
    EXPECT_FALSE(DeleteEntryWithLinks(FApp, QStringLiteral("no-such-entry")).FarmTankTouched);
}

} // namespace
