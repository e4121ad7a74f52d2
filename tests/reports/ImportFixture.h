#pragma once
// A migrated database with the built-in catalog and small builders, for the import's store tests.

#include "catalog/Catalog.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "reports/Import.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace kx::test {

class TImportTest : public ::testing::Test {
protected:
    TImportTest() : FRepo(FDb.Store()) {
        MigrateSchema(FDb.Store());
        TKXCatalog(FDb.Store()).SyncSystemCatalog(true);
    }

    TKXRepo& Repo() { return FRepo; }
    TKXStore& Store() { return FDb.Store(); }

    // A vehicle with a main counter of the given kind and a tank 1 of the given energy (none when empty).
    QString AddVehicle(TKXCounterKind counterKind = ckKm, const QString& tankEnergy = {}) {
        TKXVehicle v;
        v.Name = QStringLiteral("Golf");
        v.VehicleTypeId = QStringLiteral("vt.car");
        FRepo.Save(v);
        TKXCounter c;
        c.VehicleId = v.Id;
        c.Kind = counterKind;
        c.IsMain = true;
        FRepo.Save(c);
        if (!tankEnergy.isEmpty()) {
            TKXTank t;
            t.VehicleId = v.Id;
            t.EnergyId = tankEnergy;
            FRepo.Save(t);
        }
        return v.Id;
    }

    int64_t Count(const QString& sql, const TKXParams& params = {}) {
        return Store().ScalarInt(sql, params, -1);
    }
    int64_t LiveEntries(const QString& vehicleId) {
        return Count(QStringLiteral("SELECT COUNT(*) FROM entry WHERE vehicle_id = :p0 AND deleted = 0"),
                     {vehicleId});
    }

private:
    TTempStore FDb;
    TKXRepo FRepo;
};

inline std::unique_ptr<TKXImportDoc> ParseCsv(const QString& text,
                                              const QString& name = QStringLiteral("t.csv")) {
    return ParseImportText(text, name);
}

} // namespace kx::test
