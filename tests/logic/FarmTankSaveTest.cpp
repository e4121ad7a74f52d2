#include "logic/FarmTankSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "logic/FarmTank.h"
#include "tests/support/UseCaseProbe.h"

using namespace kx;
using namespace kx::test;

namespace {

class FarmTankSave : public TFiguresTest {
protected:
    QString Snapshot() {
        return RowFacts(Store(), {"SELECT COUNT(*) FROM farm_tank WHERE deleted = 0",
                                  "SELECT COUNT(*) FROM farm_tank_move WHERE deleted = 0",
                                  "SELECT COALESCE(SUM(quantity), 0) FROM farm_tank_move WHERE deleted = 0"});
    }

    TKXApp FApp{Store()};
};

// Each use case fails in its last write (the engine refuses it): nothing of it stays and nothing is
// announced; without the failure it announces exactly one change.
TEST_F(FarmTankSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    const QString purchase = AddMove(tank, Day(2025, 3, 1), fmPurchase, 1000);
    const QString other = AddFarmTank(QStringLiteral("Feld"));
    AddMove(other, Day(2025, 3, 2), fmPurchase, 500);
    const TUseCaseRow cases[] = {
        {"save a farm tank", "farm_tank", TFailingWrite::fwInsert, chFarmTank,
         [this] {
             TKXFarmTank added;
             added.Name = QStringLiteral("Neu");
             SaveFarmTank(FApp, added);
         }},
        {"save a movement", "farm_tank_move", TFailingWrite::fwInsert, chFarmTank,
         [this, tank] {
             TKXFarmMove move;
             move.FarmTankId = tank;
             move.Date = Day(2025, 4, 1);
             move.Kind = fmPurchase;
             move.Quantity = 300;
             SaveFarmMove(FApp, move, odRefuse);
         }},
        {"delete a movement", "farm_tank_move", TFailingWrite::fwUpdate, chFarmTank,
         [this, purchase] { DeleteFarmMove(FApp, purchase); }},
        {"delete a farm tank with its movements", "farm_tank", TFailingWrite::fwUpdate, chFarmTank,
         [this, other] { DeleteFarmTank(FApp, other); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

// The overdraw check reads the stock in the save itself: a withdrawal that fitted when its editor
// opened is held back once another one took the litres, and written only when allowed.
TEST_F(FarmTankSave, AWithdrawalAboveTheStockReadInTheSaveIsHeldBackUnlessAllowed) {
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    AddMove(tank, Day(2025, 3, 1), fmPurchase, 1000);
    TKXFarmMove withdrawal;
    withdrawal.FarmTankId = tank;
    withdrawal.Date = Day(2025, 3, 10);
    withdrawal.Kind = fmWithdrawal;
    withdrawal.Quantity = 400;
    AddMove(tank, Day(2025, 3, 5), fmWithdrawal, 700); // saved meanwhile, elsewhere
    const QString before = Snapshot();
    TChangeProbe probe(FApp);

    const TKXFarmMoveSave held = SaveFarmMove(FApp, withdrawal, odRefuse);
    EXPECT_FALSE(held.Saved);
    EXPECT_DOUBLE_EQ(held.Stock, 300);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(probe.Changes().empty());
    EXPECT_TRUE(withdrawal.Id.isEmpty());

    EXPECT_TRUE(SaveFarmMove(FApp, withdrawal, odAllow).Saved);
    EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chFarmTank});
    EXPECT_DOUBLE_EQ(FarmTankBalance(Repo(), tank, Day(2025, 3, 10)), -100);
}

} // namespace
