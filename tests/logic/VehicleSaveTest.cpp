#include "logic/VehicleSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "tests/support/UseCaseProbe.h"

#include <functional>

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
    struct TCase {
        const char* Name;
        std::function<void()> Act;
    };
    const QString stored = AddVehicle(QStringLiteral("Bestand"));
    FApp.SetCurrentVehicleId(AddVehicle(QStringLiteral("Aktuell")));
    const TCase cases[] = {
        {"save a new vehicle",
         [this] {
             TKXVehicleParts parts = NewCar();
             SaveVehicle(FApp, parts);
         }},
        {"archive", [this, stored] { EXPECT_EQ(ToggleVehicleArchived(FApp, stored), true); }},
        {"delete", [this, stored] { DeleteVehicle(FApp, stored); }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const QString before = Snapshot();
        TChangeProbe probe(FApp);
        {
            const TFailingWrite failing(Store(), QStringLiteral("vehicle"), TFailingWrite::fwUpdate);
            EXPECT_THROW(row.Act(), EKXError);
        }
        EXPECT_FALSE(Store().InTransaction());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(probe.Changes().empty());
        row.Act();
        EXPECT_NE(Snapshot(), before);
        EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chVehicles});
    }
    EXPECT_EQ(ToggleVehicleArchived(FApp, QStringLiteral("no-such-vehicle")), std::nullopt);
}

} // namespace
