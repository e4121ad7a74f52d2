// The core readers of the main counter's readings on a km truck with an hours counter: each one reads
// the readings of the odometer and of the entries that name no counter, never those of the hours
// counter, and does so through the vehicle's entry index.
#include "core/FigureRows.h"

#include "core/CounterScope.h"
#include "core/EntryReads.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "tests/support/HoursCounterTruck.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

class MainCounterReaders : public ::testing::Test {
protected:
    MainCounterReaders() {
        MigrateSchema(Db.Store());
        Truck = AddHoursCounterTruck(R);
    }

    // What a pass of the entry-facts query gives per entry id: the reading and whether the refuel is a
    // fill point of the main counter.
    QStringList Facts(bool joinedFuel) {
        const auto query = NewEntryFactsQuery(Db.Store(), joinedFuel);
        BindEntryFactsQuery(Db.Store(), *query, Truck.Vehicle);
        QStringList facts;
        for (query->Open(); !query->Eof(); query->Next())
            facts << QStringLiteral("%1/%2").arg(query->Dbl(efCounter)).arg(!query->IsNull(efRefuelId));
        facts.sort();
        return facts;
    }

    QString Plan(const QString& sql) {
        const auto query = Db.Store().NewQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        query->SetParams({Truck.Vehicle, Truck.Odometer});
        QString steps;
        for (query->Open(); !query->Eof(); query->Next())
            steps += query->Str(QStringLiteral("detail")) + u'\n';
        return steps;
    }

    TTempStore Db;
    TKXRepo R{Db.Store()};
    THoursCounterTruck Truck;
};

} // namespace

TEST(CounterScope, AnEntryReadAlreadyFollowsTheStatementsRule) {
    const TKXCounterScope odometer{QStringLiteral("km"), true};
    const TKXCounterScope hours{QStringLiteral("h"), false};
    const TKXCounterScope none{QString(), true}; // a vehicle without counters
    EXPECT_TRUE(InCounterScope(odometer, QString()));
    EXPECT_TRUE(InCounterScope(odometer, QStringLiteral("km")));
    EXPECT_FALSE(InCounterScope(odometer, QStringLiteral("h")));
    EXPECT_TRUE(InCounterScope(hours, QStringLiteral("h")));
    EXPECT_FALSE(InCounterScope(hours, QString()));
    EXPECT_FALSE(InCounterScope(hours, QStringLiteral("km")));
    EXPECT_TRUE(InCounterScope(none, QString()));
    EXPECT_FALSE(InCounterScope(none, QStringLiteral("h")));
}

TEST_F(MainCounterReaders, RefuelsOnTheHoursCounterAreNoFillPoints) {
    QStringList points;
    for (const TKXFuelPoint& point : R.FuelPoints(Truck.Vehicle, 1))
        points << point.Id;
    EXPECT_EQ(points, (QStringList{Truck.KmFill, Truck.NextKmFill}));

    // The logbook's refuels keep every refuel for the fuelled quantity and tell which are fill points.
    QStringList refuels;
    for (const TKXRefuel& refuel : VehicleRefuels(R, Truck.Vehicle))
        refuels << QStringLiteral("%1/%2").arg(refuel.Point.Counter).arg(refuel.OnMainCounter);
    EXPECT_EQ(refuels, (QStringList{"50000/1", "1200/0", "50800/1"}));

    // Reading and fill point by entry, sorted: the hours counter's entries give neither.
    const QStringList facts{"0/0", "0/0", "50000/1", "50800/1"};
    EXPECT_EQ(Facts(true), facts);
    EXPECT_EQ(Facts(false), facts);
}

TEST_F(MainCounterReaders, ReadingsAndLowestReadingLeaveTheHoursCounterOut) {
    std::vector<double> readings;
    for (const TKXEntryReading& reading : EntryReadingsOf(Db.Store(), Truck.Vehicle))
        readings.push_back(reading.Value);
    std::sort(readings.begin(), readings.end());
    EXPECT_EQ(readings, (std::vector<double>{50000, 50800}));

    const TKXEntryTotals totals = EntryTotalsOf(Db.Store(), Truck.Vehicle);
    EXPECT_EQ(totals.LowestReading, 50000);
    EXPECT_EQ(totals.Amount, CurrencyFromDouble(2, 200)); // every entry's amount, whatever its counter
}

TEST_F(MainCounterReaders, TheMainCounterConditionKeepsTheEntryIndex) {
    // The readers' shapes: entries of one vehicle, and a refuel's fuel part joined by a key that is
    // NULL for every other entry. The values bound do not change a plan.
    const auto onMain = [](const char* param) {
        return CounterCondition(TKXCounterScope(), QStringLiteral("e.counter_id"),
                                QString::fromLatin1(param));
    };
    const QString entries =
        Plan(QStringLiteral(
                 "SELECT e.counter_value FROM entry e WHERE e.deleted = 0 AND e.vehicle_id = :p0 AND ") +
             onMain(":p1"));
    const QString joined = Plan(QStringLiteral("SELECT f.quantity FROM entry e LEFT JOIN entry_fuel f ON "
                                               "f.entry_id = CASE WHEN e.kind = 1 AND %1 THEN e.id END "
                                               "WHERE e.deleted = 0 AND e.vehicle_id = :p1")
                                    .arg(onMain(":p0")));
    for (const QString& plan : {entries, joined}) {
        EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH e USING INDEX ix_entry_vehicle")))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN"))) << plan.toStdString();
    }
    EXPECT_TRUE(joined.contains(QStringLiteral("SEARCH f USING INDEX"))) << joined.toStdString();
}
