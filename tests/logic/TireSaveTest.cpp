/*
 * Runs the tyre use cases of logic/TireSave.h on a car with a mounted summer set and a winter set
 * that is off. A change goes in through the app object, its effect is read back through the
 * repository, and a probe records what the app announces. Another test covers the question asked
 * when a reading looks too low, and the last one makes a write fail in each use case and compares
 * snapshots of the database.
 */
#include "logic/TireSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "tests/support/UseCaseProbe.h"

#include <utility>

using namespace kx;
using namespace kx::test;

namespace {

class TireSave : public TFiguresTest {
protected:
    TireSave() {
        FCar = AddVehicle(QStringLiteral("Golf"));
        FSummer = AddSet(QStringLiteral("tt.summer"), true);
        FWinter = AddSet(QStringLiteral("tt.winter"), false);
    }

    QString AddSet(const QString& kind, bool mounted) {
        TKXTireSet set;
        set.VehicleId = FCar;
        set.KindId = kind;
        set.Maker = QStringLiteral("Maker");
        set.Active = mounted;
        Repo().Save(set);
        return set.Id;
    }

    // Live entries, sets, events and which sets are mounted.
    QString Snapshot() {
        // The counts alone would miss a change that just swaps the mounted set, so the kinds of
        // the mounted sets are part of the snapshot too.
        return RowFacts(Store(),
                        {"SELECT COUNT(*) FROM entry WHERE deleted = 0",
                         "SELECT COUNT(*) FROM tire_set WHERE deleted = 0",
                         "SELECT COUNT(*) FROM tire_event WHERE deleted = 0",
                         "SELECT group_concat(kind_id) FROM tire_set WHERE active = 1 AND deleted = 0"});
    }

    // The blanks around the storage place are there to be trimmed: the first test expects a plain
    // "Keller" on the set that came off.
    TKXTireChange WinterOn() const {
        TKXTireChange change;
        change.VehicleId = FCar;
        change.SetId = FWinter;
        change.Date = Day(2025, 10, 20);
        change.Counter = 12000;
        change.Storage = QStringLiteral("  Keller ");
        return change;
    }

    TKXEntry CostEntry() {
        return MakeEntry(FCar, {.Date = Day(2025, 10, 20), .Kind = ekTire, .Amount = 40});
    }

    TKXApp FApp{Store()};
    QString FCar, FSummer, FWinter;
};

TEST_F(TireSave, TheChangeLinksItsCostEntryAndStoresTheSetThatCameOff) {
    TChangeProbe probe(FApp);
    EXPECT_TRUE(SaveTireChange(FApp, WinterOn(), CostEntry()));
    // Entry and tyre rows are both written, yet one change is announced: chEntries with a cost
    // entry, chTires without one, as in the second half of the test.
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chEntries});
    EXPECT_TRUE(Repo().LoadTireSet(FWinter)->Active);
    EXPECT_EQ(Repo().LoadTireSet(FSummer)->Storage, "Keller");
    int linked = 0;
    for (const TKXTireEvent& event : Repo().TireEvents(FWinter))
        linked += !event.EntryId.isEmpty();
    EXPECT_EQ(linked, 1);

    // The probe collects changes until it is cleared; otherwise the first announcement would show
    // up again in the second check.
    probe.Clear();
    TKXTireChange back = WinterOn();
    back.SetId = FSummer;
    EXPECT_FALSE(SaveTireChange(FApp, back, std::nullopt));
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chTires});
}

// Readings of 20,000 km on 1 September, 21,000 km on 1 October and 30,000 km on 20 October on the
// main counter, and a higher one on a second counter in between.
TEST_F(TireSave, AReadingBelowTheMainCountersReadingBeforeItsDateIsAsked) {
    for (const auto& [day, counter] :
         {std::pair{Day(2025, 9, 1), 20000.0}, std::pair{Day(2025, 10, 1), 21000.0},
          std::pair{Day(2025, 10, 20), 30000.0}})
        AddEntry(FCar, {.Date = day, .Amount = 10, .Counter = counter});
    // The 90,000 of 3 October is the nearest reading before 5 October if the counters are mixed
    // up. The row with 22,000 would then ask a question, and the first row would name the wrong
    // reading.
    TKXCounter hours;
    hours.VehicleId = FCar;
    hours.Kind = ckHours;
    Repo().Save(hours);
    TKXEntry other = MakeEntry(FCar, {.Date = Day(2025, 10, 3), .Amount = 10, .Counter = 90000});
    other.CounterId = hours.Id;
    Repo().SaveEntry(other);

    struct Row {
        const char* Name;
        TDate Date;
        double Reading;
        const char* Question; // empty: none
    };
    // The reading is compared with the last one up to and including its date. So 20,500 is too low
    // on 1 October, where 21,000 was read the same day, but fine on 15 September, where 20,000 is
    // the last one. A reading of 0 means none was given and asks nothing.
    const Row rows[] = {
        {"below the reading before", Day(2025, 10, 5), 15000,
         "Der Zählerstand 15.000 km liegt unter dem vorigen Stand 21.000 km. Trotzdem speichern?"},
        {"a reading of the same day counts", Day(2025, 10, 1), 20500,
         "Der Zählerstand 20.500 km liegt unter dem vorigen Stand 21.000 km. Trotzdem speichern?"},
        {"a later reading does not", Day(2025, 9, 15), 20500, ""},
        {"above", Day(2025, 10, 5), 22000, ""},
        {"none before", Day(2025, 8, 1), 100, ""},
        {"no reading", Day(2025, 10, 5), 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::optional<TKXLowerReading> lower = TireReadingCheck(Repo(), FCar, row.Date, row.Reading);
        // Qt treats a null string and an empty one as equal, so a row without a question matches a
        // check that returns nothing.
        EXPECT_EQ(lower ? lower->Question : QString(), QString::fromUtf8(row.Question));
    }
    const QString trailer = AddVehicle(QStringLiteral("Anhänger"),
                                       {.Type = QStringLiteral("vt.trailer"), .Counter = std::nullopt});
    EXPECT_FALSE(TireReadingCheck(Repo(), trailer, Day(2025, 10, 5), 15000));
}

// Each use case fails in its last write (the engine refuses it): nothing of it stays and nothing is
// announced; without the failure it announces exactly one change.
TEST_F(TireSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    // The order of the rows matters. The fixture saves sets but no events, so deleting the first
    // event of the summer set relies on the events that earlier rows left there; front() on an
    // empty list would be undefined. The deletions fail on an update, since a delete marks the row
    // and does not remove it.
    const TUseCaseRow cases[] = {
        {"tyre change with its cost", "tire_event", TFailingWrite::fwInsert, chEntries,
         [this] { SaveTireChange(FApp, WinterOn(), CostEntry()); }},
        {"new set fitted today", "tire_event", TFailingWrite::fwInsert, chTires,
         [this] {
             TKXTireSet set;
             set.VehicleId = FCar;
             set.KindId = QStringLiteral("tt.all_season");
             SaveTireSet(FApp, set, tfFitToday);
         }},
        {"tyre event", "tire_event", TFailingWrite::fwInsert, chTires,
         [this] {
             TKXTireEvent event;
             event.TireSetId = FSummer;
             event.Kind = tekTread;
             event.Date = Day(2025, 11, 1);
             SaveTireEvent(FApp, event);
         }},
        {"delete an event", "tire_event", TFailingWrite::fwUpdate, chTires,
         [this] { DeleteTireEvent(FApp, Repo().TireEvents(FSummer).front().Id); }},
        {"delete a set with its events", "tire_set", TFailingWrite::fwUpdate, chTires,
         [this] { DeleteTireSet(FApp, FWinter); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

} // namespace
