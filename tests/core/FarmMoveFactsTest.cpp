// The lean farm-tank movement list gives the movements of the full list, in its order.
#include "core/Migrate.h"
#include "core/Repo.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kx;
using namespace kx::test;

namespace {

// Gives each test its own temporary store with the current schema, and helpers that save tanks and
// movements through the repository.
class FarmMoveFacts : public ::testing::Test {
protected:
    // The tables must exist before the first Save, so the schema is migrated here and not in the
    // tests.
    FarmMoveFacts() : FRepo(FDb.Store()) { MigrateSchema(FDb.Store()); }

    QString AddTank() {
        TKXFarmTank tank;
        tank.Name = QStringLiteral("Hoftank");
        FRepo.Save(tank);
        return tank.Id;
    }

    // Takes the creation time as an argument because the list's order within a day is under test;
    // times from the clock would lie too close together to control it. The id comes back so that a
    // test can delete or alter the row.
    QString AddMove(const QString& tank, TDate date, TKXFarmMoveKind kind, double liters,
                    const QString& vehicle, const QString& createdAt) {
        TKXFarmMove move;
        move.FarmTankId = tank;
        move.Date = date;
        move.Kind = kind;
        move.Quantity = liters;
        move.VehicleId = vehicle;
        move.CreatedAt = createdAt;
        FRepo.Save(move);
        return move.Id;
    }

    TKXRepo& Repo() { return FRepo; }
    TKXStore& Store() { return FDb.Store(); }

private:
    // Must stay declared before FRepo: members are built in this order, and FRepo's constructor
    // takes the store from FDb.
    TTempStore FDb;
    TKXRepo FRepo;
};

} // namespace

TEST_F(FarmMoveFacts, SameMovementsInTheSameOrderAsTheRecords) {
    const QString tank = AddTank();
    const QString other = AddTank();
    const TDate day = EncodeDate(2025, 3, 10);
    // Created in the opposite order of the list: on one day the stock-take comes first.
    AddMove(tank, day, fmWithdrawal, 50, QStringLiteral("v1"), QStringLiteral("2025-03-10T08:00:00Z"));
    AddMove(tank, day, fmInventory, 1000, {}, QStringLiteral("2025-03-10T09:00:00Z"));
    AddMove(tank, day - 5, fmPurchase, 3000, {}, QStringLiteral("2025-03-05T09:00:00Z"));
    AddMove(tank, day + 40, fmWithdrawal, 80, QStringLiteral("v2"), QStringLiteral("2025-04-19T09:00:00Z"));
    AddMove(other, day, fmPurchase, 999, {}, QStringLiteral("2025-03-10T07:00:00Z"));
    const QString deleted = AddMove(tank, day, fmPurchase, 7, {}, QStringLiteral("2025-03-10T10:00:00Z"));
    // A deleted movement must be missing from both lists. It lies on the same day as two live
    // ones, so the count of that day below would show it as a third.
    Repo().DeleteFarmMove(deleted);
    // A kind this program does not know reads as the records read it.
    const QString unknown = AddMove(tank, day + 1, fmPurchase, 5, {}, QStringLiteral("2025-03-11T09:00:00Z"));
    // Written with plain SQL, past the repository, to get a number into the row that the enum does
    // not name.
    Store().Exec(QStringLiteral("UPDATE farm_tank_move SET kind = 9 WHERE id = :p0"), {unknown});

    struct TCase {
        const char* Name;
        QString Tank;
        TDate From, To;
    };
    // KNoDate leaves that end of the range open, and an empty tank id takes the movements of every
    // tank.
    const TCase cases[] = {
        {"whole tank", tank, KNoDate, KNoDate},
        {"up to a day", tank, KNoDate, day},
        {"from a day", tank, day, KNoDate},
        {"all tanks in a range", QString(), day - 5, day + 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TKXFarmMove> records = Repo().FarmMoves(c.Tank, c.From, c.To);
        const std::vector<TKXFarmMoveFact> facts = Repo().FarmMoveFacts(c.Tank, c.From, c.To);
        ASSERT_EQ(facts.size(), records.size());
        // Two empty lists would agree as well, so each case must find something.
        ASSERT_FALSE(facts.empty());
        for (size_t i = 0; i < facts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(facts[i].Kind, records[i].Kind);
            EXPECT_EQ(facts[i].Date, records[i].Date);
            EXPECT_EQ(facts[i].Quantity, records[i].Quantity);
            EXPECT_EQ(facts[i].VehicleId, records[i].VehicleId);
        }
    }
    // Both ends of the range are inclusive, so the same day twice means exactly that day.
    const std::vector<TKXFarmMoveFact> ofDay = Repo().FarmMoveFacts(tank, day, day);
    ASSERT_EQ(ofDay.size(), 2u);
    // The stock-take leads although it was created at 09:00, an hour after the withdrawal.
    EXPECT_EQ(ofDay[0].Kind, fmInventory);
    EXPECT_EQ(ofDay[1].VehicleId, QStringLiteral("v1"));
}

TEST_F(FarmMoveFacts, NewestMovementsAreTheFullListReadBackwards) {
    const QString tank = AddTank();
    const QString other = AddTank();
    const TDate day = EncodeDate(2025, 3, 10);
    // On one day the stock-take comes first in the list, so last when read backwards.
    AddMove(tank, day, fmWithdrawal, 50, QStringLiteral("v1"), QStringLiteral("2025-03-10T08:00:00Z"));
    AddMove(tank, day, fmInventory, 1000, {}, QStringLiteral("2025-03-10T09:00:00Z"));
    AddMove(tank, day, fmPurchase, 20, {}, QStringLiteral("2025-03-10T07:00:00Z"));
    AddMove(tank, day - 5, fmPurchase, 3000, {}, QStringLiteral("2025-03-05T09:00:00Z"));
    AddMove(tank, day + 40, fmWithdrawal, 80, QStringLiteral("v2"), QStringLiteral("2025-04-19T09:00:00Z"));
    // Later than any movement of the tested tank, so it would come first if the tank filter
    // failed. The deleted movement on the next line is later still and does the same for deletion.
    AddMove(other, day + 50, fmPurchase, 999, {}, QStringLiteral("2025-04-29T07:00:00Z"));
    Repo().DeleteFarmMove(AddMove(tank, day + 60, fmPurchase, 7, {}, QStringLiteral("2025-05-09T10:00:00Z")));

    // The reversed full list is the yardstick, so a change to the order of FarmMoves must be made
    // in NewestFarmMoves too.
    std::vector<TKXFarmMove> all = Repo().FarmMoves(tank, KNoDate, KNoDate);
    std::reverse(all.begin(), all.end());
    EXPECT_EQ(Repo().FarmMoveCount(tank), 5);
    // Nothing, a part, exactly all, and more than exist. A limit of 3 takes the withdrawal at day
    // + 40 and two of the three movements on the shared day, so the order within a day decides
    // which one is left out.
    for (const int limit : {0, 3, 5, 9}) {
        SCOPED_TRACE(limit);
        const std::vector<TKXFarmMove> newest = Repo().NewestFarmMoves(tank, limit);
        ASSERT_EQ(newest.size(), std::min<size_t>(all.size(), limit));
        for (size_t i = 0; i < newest.size(); ++i)
            EXPECT_EQ(newest[i].Id, all[i].Id) << i;
    }
}
