#pragma once
// The common ground of the GPS import tests: a migrated store with one vehicle made from a portal
// device (km counter, diesel tank), a fixed clock and German texts.

#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "online/TrakkorVehicles.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace kx::test {

// 2024-06-03 10:00:00 UTC, a Monday in summer time (12:00 local).
inline constexpr qint64 KMonday = 1717408800;

class TrakkorFixture : public ::testing::Test {
protected:
    TrakkorFixture() : FClock(QDateTime::fromSecsSinceEpoch(KMonday + 7 * 86400, QTimeZone::utc())) {
        SetLanguage(QStringLiteral("de"));
        MigrateSchema(Store());
        TTrakkorDevice device;
        device.Id = QStringLiteral("7");
        device.Name = QStringLiteral("Sprinter");
        device.VehicleType = QStringLiteral("van");
        device.OdometerM = 100000000;
        VehicleId = CreateVehicleForDevice(Store(), QStringLiteral("portal.test"), device, cDE);
    }
    TKXStore& Store() { return FDb.Store(); }
    int64_t Count(const QString& sql) { return Store().ScalarInt(sql, {}, -1); }

    TTempStore FDb;
    TFixedClock FClock;
    QString VehicleId;
};

} // namespace kx::test
