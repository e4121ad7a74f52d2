/*
 * Test bodies describe records by designated initialisers in the two spec structs, and the fixture
 * turns them into rows through one repo over one store. Saving gives a record its id, and the
 * builders for vehicles, entries, farm tanks and moves return that id so that later calls can
 * refer to it. A vehicle therefore has to be added before its entries, and a farm tank before its
 * moves. Catalog items take another path: they are inserted by SQL under an id the test chooses.
 */
#pragma once
// A migrated database in its own folder with small builders for vehicles, entries, farm tanks and
// cost categories, for the tests of the key figures, the farm tank and the fleet overview.

#include "core/Migrate.h"
#include "core/Repo.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace kx::test {

// Stored and expected amounts go through this same conversion, so tests can compare them with
// EXPECT_EQ and need no tolerance.
inline Currency Money(double value) {
    return CurrencyFromDouble(4, value);
}

inline TDate Day(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

// What a new vehicle gets besides its name.
struct TNewVehicleSpec {
    QString Type = QStringLiteral("vt.car");
    // Holds ckKm unless the test says otherwise; only std::nullopt leaves the counter row out.
    std::optional<TKXCounterKind> Counter = ckKm; // none: no counter at all
    QString TankEnergy = {};                      // empty: no tank
    TKXEnergyUnit TankUnit = euLiter;
    double TankCapacity = 0;
    bool AgriDiesel = false;
    bool Archived = false;
};

// One entry to write; a refuel when Kind is ekFuel (then with a fuel part).
struct TEntrySpec {
    // A spec without a date is stored with KNoDate, so tests that sort entries into years have to
    // set it.
    TDate Date = KNoDate;
    TKXEntryKind Kind = ekCost;
    double Amount = 0;
    QString Category = {};
    double Counter = 0;
    QString Series = {};
    double Quantity = 0; // refuels
    double UnitPrice = 0;
    double MarketPrice = 0;
    bool Full = true;
    double LevelAfter = 0;
    QString Energy = {};
    QString FarmTank = {};
    QString Station = {};
    int TankNr = 1;
};

class TFiguresTest : public ::testing::Test {
protected:
    // The schema is migrated in the constructor body, before a test body runs, so the first Save
    // already finds its tables.
    TFiguresTest() : FRepo(FDb.Store()) { MigrateSchema(FDb.Store()); }

    TKXRepo& Repo() { return FRepo; }
    TKXStore& Store() { return FDb.Store(); }

    QString AddVehicle(const QString& name, const TNewVehicleSpec& spec = {}) {
        TKXVehicle vehicle;
        vehicle.Name = name;
        vehicle.VehicleTypeId = spec.Type;
        vehicle.AgriDiesel = spec.AgriDiesel;
        vehicle.Archived = spec.Archived;
        // Save has to come before the counter and the tank, because both take vehicle.Id, which is
        // only read after it.
        FRepo.Save(vehicle);
        if (spec.Counter) {
            TKXCounter counter;
            counter.VehicleId = vehicle.Id;
            counter.Kind = *spec.Counter;
            counter.IsMain = true;
            FRepo.Save(counter);
        }
        // An empty energy alone does not rule out a tank: a capacity above 0 or a unit other than
        // litres also writes one, then with an empty EnergyId.
        if (!spec.TankEnergy.isEmpty() || spec.TankCapacity > 0 || spec.TankUnit != euLiter) {
            TKXTank tank;
            tank.VehicleId = vehicle.Id;
            tank.EnergyId = spec.TankEnergy;
            tank.EnergyUnit = spec.TankUnit;
            tank.Capacity = spec.TankCapacity;
            FRepo.Save(tank);
        }
        return vehicle.Id;
    }

    // Only fills the record; AddEntry is what writes it and returns the id.
    TKXEntry MakeEntry(const QString& vehicleId, const TEntrySpec& spec) {
        TKXEntry entry;
        entry.VehicleId = vehicleId;
        entry.Kind = spec.Kind;
        entry.Date = spec.Date;
        entry.Amount = Money(spec.Amount);
        entry.CategoryId = spec.Category;
        entry.CounterValue = spec.Counter;
        entry.SeriesId = spec.Series;
        // For other kinds the fuel values of the spec are dropped: a cost entry with Quantity = 40
        // is stored without a fuel part.
        if (spec.Kind == ekFuel) {
            entry.HasFuel = true;
            entry.Fuel.TankNr = spec.TankNr;
            entry.Fuel.Quantity = spec.Quantity;
            entry.Fuel.UnitPrice = Money(spec.UnitPrice);
            entry.Fuel.MarketPrice = Money(spec.MarketPrice);
            entry.Fuel.FullTank = spec.Full;
            entry.Fuel.LevelAfter = spec.LevelAfter;
            entry.Fuel.EnergyId = spec.Energy;
            entry.Fuel.FarmTankId = spec.FarmTank;
            entry.Fuel.StationName = spec.Station;
        }
        return entry;
    }

    QString AddEntry(const QString& vehicleId, const TEntrySpec& spec) {
        TKXEntry entry = MakeEntry(vehicleId, spec);
        FRepo.SaveEntry(entry);
        return entry.Id;
    }

    QString AddFarmTank(const QString& name) {
        TKXFarmTank tank;
        tank.Name = name;
        tank.EnergyId = QStringLiteral("energy.diesel");
        FRepo.Save(tank);
        return tank.Id;
    }

    QString AddMove(const QString& tankId, TDate date, TKXFarmMoveKind kind, double liters,
                    const QString& vehicleId = {}) {
        TKXFarmMove move;
        move.FarmTankId = tankId;
        move.Date = date;
        move.Kind = kind;
        move.Quantity = liters;
        move.VehicleId = vehicleId;
        FRepo.Save(move);
        return move.Id;
    }

    // A catalog item as the built-in catalogs store them: the id is the key.
    void AddCatalogItem(const QString& catalog, const QString& id, const QString& parent,
                        const QString& nameDe) {
        // The values bind by position: id fills :p0 and again :p3 as the system key, and the
        // single time stamp :p5 serves both date columns. An empty parent is bound as a default
        // TKXValue, not as an empty text.
        Store().Exec(
            QStringLiteral("INSERT INTO catalog_item (id, catalog, parent_id, system_key, name_de, "
                           "created_at, updated_at) VALUES (:p0, :p1, :p2, :p3, :p4, :p5, :p5)"),
            {id, catalog, parent.isEmpty() ? TKXValue() : TKXValue(parent), id, nameDe, NowUtcIso()});
    }

    void AddCostCategory(const QString& id, const QString& parent = {}) {
        AddCatalogItem(QStringLiteral("cost_category"), id, parent, id);
    }

private:
    // Must stay declared before FRepo: members are constructed in this order, and FRepo is built
    // from FDb.Store(). On destruction the repo goes first.
    TTempStore FDb;
    TKXRepo FRepo;
};

} // namespace kx::test
