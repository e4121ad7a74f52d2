#include "logic/VehicleSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "logic/ImportSave.h"
#include "tests/support/UseCaseProbe.h"

using namespace kx;
using namespace kx::test;

namespace {

class VehicleSave : public TFiguresTest {
protected:
    int Count(const QString& table) {
        return static_cast<int>(Store().ScalarInt(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE deleted = 0").arg(table), {}, -1));
    }

    // The live vehicles, archived ones, counters and tanks.
    QString Snapshot() {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(Count("vehicle"))
            .arg(Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM vehicle WHERE archived = 1"), {}, -1))
            .arg(Count("counter"))
            .arg(Count("tank"));
    }

    // A new car with a km counter, an hours counter as its main one, a diesel tank and the form's
    // unused second tank line.
    static TKXVehicleParts NewCar() {
        TKXVehicleParts parts;
        parts.Vehicle.Name = QStringLiteral("Golf");
        parts.Vehicle.VehicleTypeId = QStringLiteral("vt.car");
        parts.Counters.resize(2);
        parts.Counters[0].Kind = ckKm;
        parts.Counters[1].Kind = ckHours;
        parts.MainCounter = 1;
        parts.Tanks.resize(2);
        parts.Tanks[0].EnergyId = QStringLiteral("energy.diesel");
        parts.Tanks[0].Capacity = 50;
        parts.Tanks[1].Nr = 2;
        parts.PlaceLast = true;
        return parts;
    }

    TKXApp FApp{Store()};
};

TEST_F(VehicleSave, WritesTheVehicleWithItsCountersAndTanks) {
    AddVehicle(QStringLiteral("Erster"));
    TKXVehicleParts parts = NewCar();
    TChangeProbe probe(FApp);
    SaveVehicle(FApp, parts);
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chVehicles});

    const std::optional<TKXVehicle> stored = Repo().LoadVehicle(parts.Vehicle.Id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->MainCounterId, parts.Counters[1].Id);
    EXPECT_EQ(stored->Sort, Repo().NextVehicleSort() - 1); // after the vehicle that was there
    EXPECT_EQ(Count("counter"), 3);
    EXPECT_TRUE(Repo().LoadCounter(parts.Counters[1].Id)->IsMain);
    EXPECT_FALSE(Repo().LoadCounter(parts.Counters[0].Id)->IsMain);
    EXPECT_EQ(Count("tank"), 1); // the unused line is no tank
    EXPECT_EQ(Repo().LoadTank(parts.Tanks[0].Id)->VehicleId, parts.Vehicle.Id);

    // Clearing a stored tank's line deletes it.
    parts.Tanks[0].EnergyId.clear();
    parts.Tanks[0].Capacity = 0;
    SaveVehicle(FApp, parts);
    EXPECT_EQ(Count("tank"), 0);
}

// Each use case fails in its last write, the vehicle row's (the engine refuses it): nothing of it stays
// and nothing is announced; without the failure it announces exactly one change.
TEST_F(VehicleSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    const QString stored = AddVehicle(QStringLiteral("Bestand"));
    FApp.SetCurrentVehicleId(AddVehicle(QStringLiteral("Aktuell")));
    const TUseCaseRow cases[] = {
        {"save a new vehicle", "vehicle", TFailingWrite::fwUpdate, chVehicles,
         [this] {
             TKXVehicleParts parts = NewCar();
             SaveVehicle(FApp, parts);
         }},
        {"archive", "vehicle", TFailingWrite::fwUpdate, chVehicles,
         [this, stored] { EXPECT_EQ(ToggleVehicleArchived(FApp, stored), true); }},
        {"delete", "vehicle", TFailingWrite::fwUpdate, chVehicles,
         [this, stored] { DeleteVehicle(FApp, stored); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
    EXPECT_EQ(ToggleVehicleArchived(FApp, QStringLiteral("no-such-vehicle")), std::nullopt);
}

// The import writes its vehicle on a worker, whole or not at all, and announces it afterwards on the
// main thread: the new vehicle becomes the current one, then the vehicles changed.
TEST_F(VehicleSave, TheImportsVehicleIsWholeOrAbsentAndThenBecomesCurrent) {
    TKXImportVehicleSpec spec;
    spec.Name = QStringLiteral("Import");
    spec.Type = QStringLiteral("vt.car");
    spec.Defaults.Counter = ckKm;
    const QString before = Snapshot();
    {
        const TFailingWrite failing(Store(), QStringLiteral("vehicle"), TFailingWrite::fwUpdate);
        EXPECT_THROW(CreateImportVehicle(FApp.Repo(), spec, QStringLiteral("energy.e5")), EKXError);
    }
    EXPECT_FALSE(Store().InTransaction());
    EXPECT_EQ(Snapshot(), before);

    const QString id = CreateImportVehicle(FApp.Repo(), spec, QStringLiteral("energy.e5"));
    EXPECT_EQ(Snapshot(), "1 0 1 1");
    const TChangeProbe probe(FApp);
    AnnounceImportVehicle(FApp, id);
    EXPECT_EQ(probe.Changes(), (std::vector<TKXChange>{chCurrentVehicle, chVehicles}));
    EXPECT_EQ(FApp.CurrentVehicleId(), id);
}

} // namespace
