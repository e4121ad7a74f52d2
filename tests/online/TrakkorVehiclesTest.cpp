/*
 * Checks how a GPS device becomes a vehicle with its counter and tank, and how the device's
 * readings turn into a starting counter value. The ids of all three rows are derived from the
 * customer and the device id, so a test can look them up beforehand and a repeated call finds the
 * same vehicle. CreateVehicleForDevice writes the rows in one transaction; AddVehicleForDevice,
 * used by the page, also stores the mapping and announces the change.
 */
#include "online/TrakkorVehicles.h"

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Migrate.h"
#include "core/Model.h"
#include "core/Repo.h"
#include "online/TrakkorRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UseCaseProbe.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::TTempStore;

const QString KCustomer = QStringLiteral("fleet.example");

// A device with values that need work: the name is just the tracker's designation, so the plate
// has to serve as the vehicle's name, and the VIN has small letters, a blank and a hyphen that
// must be cleaned out.
TTrakkorDevice ElectricCar() {
    TTrakkorDevice d;
    d.Id = QStringLiteral("7");
    d.Name = QStringLiteral("Tracker 2");
    d.Plate = QStringLiteral("HH-AB 12");
    d.TrackerModel = QStringLiteral("OBD Tracker 2");
    d.Vin = QStringLiteral("wvw 123-456789");
    d.Model = QStringLiteral("ID.3");
    d.ModelYear = 2021;
    d.VehicleType = QStringLiteral("car");
    d.Drivetrain = QStringLiteral("electric");
    d.OdometerM = 12500; // 12.5 km: halves go to the even number
    return d;
}

class TrakkorDeviceVehicle : public ::testing::Test {
protected:
    // The temporary store has no tables until the schema is migrated, so this has to come before
    // any repository is used.
    void SetUp() override { MigrateSchema(db.Store()); }
    TTempStore db;
};

// The page's new vehicle maps the device in the same transaction: a failing mapping (its last write)
// leaves no vehicle behind and announces nothing; a good one announces one change.
TEST_F(TrakkorDeviceVehicle, TheNewVehicleAndItsMappingStandTogether) {
    TKXApp app(db.Store());
    test::TChangeProbe probe(app);
    const QString id = TrakkorVehicleId(KCustomer, "7");
    {
        // The inner block ends the forced failure before the second attempt, which needs to write
        // the same settings table.
        const test::TFailingWrite failing(db.Store(), QStringLiteral("settings"));
        EXPECT_THROW(AddVehicleForDevice(app, KCustomer, ElectricCar()), EKXError);
    }
    EXPECT_FALSE(app.Repo().LiveVehicleExists(id));
    EXPECT_TRUE(probe.Changes().empty());

    EXPECT_EQ(AddVehicleForDevice(app, KCustomer, ElectricCar()), id);
    EXPECT_TRUE(app.Repo().LiveVehicleExists(id));
    EXPECT_EQ(MappedVehicle(db.Store(), "7"), id);
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chVehicles});
}

TEST_F(TrakkorDeviceVehicle, CreatesVehicleCounterAndTankOnce) {
    TKXRepo repo(db.Store());
    const QString id = CreateVehicleForDevice(db.Store(), KCustomer, ElectricCar(), cAT);
    EXPECT_EQ(id, TrakkorVehicleId(KCustomer, "7"));

    const std::optional<TKXVehicle> v = repo.LoadVehicle(id);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Name, QStringLiteral("HH-AB 12")); // the name is only the tracker's designation
    EXPECT_EQ(v->VehicleTypeId, QStringLiteral("vt.car"));
    EXPECT_EQ(v->Country, cAT);
    EXPECT_EQ(v->Ident, QStringLiteral("WVW123456789"));
    EXPECT_EQ(v->ModelYear, 2021);
    EXPECT_EQ(v->MainCounterId, TrakkorCounterId(KCustomer, "7"));

    const std::optional<TKXCounter> c = repo.LoadCounter(v->MainCounterId);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsMain);
    EXPECT_EQ(c->Kind, ckKm);
    // 12500 m are 12.5 km, which round to the even 12 and not to 13.
    EXPECT_EQ(c->StartValue, 12);

    const std::optional<TKXTank> t = repo.LoadTank(TrakkorTankId(KCustomer, "7"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->EnergyId, QStringLiteral("energy.ac"));
    EXPECT_EQ(t->EnergyUnit, euKWh);

    // A second call finds the vehicle and leaves the user's edits alone.
    TKXVehicle edited = *v;
    edited.Name = QStringLiteral("Mein Auto");
    repo.Save(edited);
    EXPECT_EQ(CreateVehicleForDevice(db.Store(), KCustomer, ElectricCar(), cDE), id);
    EXPECT_EQ(repo.LoadVehicle(id)->Name, QStringLiteral("Mein Auto"));
}

// Because the id is derived, a deleted vehicle's row still occupies it. Creating the vehicle again
// must bring that row back under the same id, unlike a live vehicle, which is left alone.
TEST_F(TrakkorDeviceVehicle, DeletedVehicleIsWrittenAgain) {
    TKXRepo repo(db.Store());
    const QString id = CreateVehicleForDevice(db.Store(), KCustomer, ElectricCar(), cDE);
    repo.DeleteVehicle(id);
    EXPECT_EQ(CreateVehicleForDevice(db.Store(), KCustomer, ElectricCar(), cDE), id);
    EXPECT_FALSE(repo.LoadVehicle(id)->Deleted);
}

TEST_F(TrakkorDeviceVehicle, FailureLeavesNoHalfVehicle) {
    // The trigger lets only the tank's insert fail, so a vehicle or counter written before it has
    // to be rolled back.
    db.Store().Exec(QStringLiteral("CREATE TRIGGER no_tank BEFORE INSERT ON tank BEGIN "
                                   "SELECT RAISE(ABORT, 'no tank'); END"));
    EXPECT_ANY_THROW(CreateVehicleForDevice(db.Store(), KCustomer, ElectricCar(), cDE));
    TKXRepo repo(db.Store());
    EXPECT_FALSE(repo.LoadVehicle(TrakkorVehicleId(KCustomer, "7")));
    EXPECT_FALSE(repo.LoadCounter(TrakkorCounterId(KCustomer, "7")));
    // A transaction left open would swallow later writes on the same store.
    EXPECT_FALSE(db.Store().InTransaction());
}

// An agricultural vehicle counts hours and gets a diesel tank, while a trailer gets a counter of
// kind ckNone and no tank. The type "Agri" is written with a capital to show that case does not
// matter.
TEST_F(TrakkorDeviceVehicle, TypeDecidesCounterAndTank) {
    TKXRepo repo(db.Store());
    TTrakkorDevice tractor;
    tractor.Id = QStringLiteral("8");
    tractor.VehicleType = QStringLiteral("Agri");
    tractor.EngineHoursS = 3600 * 12 + 180; // 12.05 h
    const QString tractorId = CreateVehicleForDevice(db.Store(), KCustomer, tractor, cDE);
    // Without a name, plate or model, the vehicle is named after the device id.
    EXPECT_EQ(repo.LoadVehicle(tractorId)->Name, QStringLiteral("GPS 8"));
    const std::optional<TKXCounter> hours = repo.LoadCounter(TrakkorCounterId(KCustomer, "8"));
    EXPECT_EQ(hours->Kind, ckHours);
    EXPECT_DOUBLE_EQ(hours->StartValue, 12.0); // 120.5 tenths round to the even 120
    EXPECT_EQ(repo.LoadTank(TrakkorTankId(KCustomer, "8"))->EnergyId, QStringLiteral("energy.diesel"));

    TTrakkorDevice trailer;
    trailer.Id = QStringLiteral("9");
    trailer.Model = QStringLiteral("Koffer");
    trailer.VehicleType = QStringLiteral("trailer");
    const QString trailerId = CreateVehicleForDevice(db.Store(), KCustomer, trailer, cDE);
    EXPECT_EQ(repo.LoadVehicle(trailerId)->Name, QStringLiteral("Koffer"));
    EXPECT_EQ(repo.LoadCounter(TrakkorCounterId(KCustomer, "9"))->Kind, ckNone);
    EXPECT_FALSE(repo.LoadTank(TrakkorTankId(KCustomer, "9")));
}

TEST(TrakkorVehicleValues, CounterStartPerKind) {
    TTrakkorDevice d;
    // The sum is 2414016 m: 2414.016 km round to 2414, and divided by 1609.344 m per mile it gives
    // 1500.
    d.OdometerM = 1609344 + 804672; // 1.5 thousand miles
    d.EngineHoursS = -1;
    EXPECT_EQ(DeviceCounterStart(d, ckKm), 2414);
    EXPECT_EQ(DeviceCounterStart(d, ckMiles), 1500);
    EXPECT_EQ(DeviceCounterStart(d, ckHours), 0);
    EXPECT_EQ(DeviceCounterStart(d, ckNone), 0);
    // A negative reading must start the counter at 0 and never below it.
    d.OdometerM = -1;
    EXPECT_EQ(DeviceCounterStart(d, ckKm), 0);
}

} // namespace
} // namespace kx
