#include "logic/FarmTankSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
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
             SaveFarmMove(FApp, move);
         }},
        {"delete a movement", "farm_tank_move", TFailingWrite::fwUpdate, chFarmTank,
         [this, purchase] { DeleteFarmMove(FApp, purchase); }},
        {"delete a farm tank with its movements", "farm_tank", TFailingWrite::fwUpdate, chFarmTank,
         [this, other] { DeleteFarmTank(FApp, other); }},
    };
    ExpectAllOrNothing(
        FApp, [this] { return Snapshot(); }, cases);
}

} // namespace
