#include "logic/FarmTankSave.h"

#include "FiguresFixture.h"
#include "catalog/App.h"
#include "core/Errors.h"
#include "tests/support/UseCaseProbe.h"

#include <functional>

using namespace kx;
using namespace kx::test;

namespace {

class FarmTankSave : public TFiguresTest {
protected:
    QString Snapshot() {
        const auto count = [this](const char* sql) {
            return QString::number(Store().ScalarInt(QString::fromLatin1(sql), {}, -1));
        };
        return count("SELECT COUNT(*) FROM farm_tank WHERE deleted = 0") + u' ' +
               count("SELECT COUNT(*) FROM farm_tank_move WHERE deleted = 0") + u' ' +
               count("SELECT COALESCE(SUM(quantity), 0) FROM farm_tank_move WHERE deleted = 0");
    }

    TKXApp FApp{Store()};
};

// Each use case fails in its last write (the engine refuses it): nothing of it stays and nothing is
// announced; without the failure it announces exactly one change.
TEST_F(FarmTankSave, EachWriteIsAllOrNothingAndAnnouncedOnce) {
    struct TCase {
        const char* Name;
        const char* Table;
        TFailingWrite::TWrite LastWrite;
        std::function<void()> Act;
    };
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    const QString purchase = AddMove(tank, Day(2025, 3, 1), fmPurchase, 1000);
    const QString other = AddFarmTank(QStringLiteral("Feld"));
    AddMove(other, Day(2025, 3, 2), fmPurchase, 500);
    const TCase cases[] = {
        {"save a farm tank", "farm_tank", TFailingWrite::fwInsert,
         [this] {
             TKXFarmTank added;
             added.Name = QStringLiteral("Neu");
             SaveFarmTank(FApp, added);
         }},
        {"save a movement", "farm_tank_move", TFailingWrite::fwInsert,
         [this, tank] {
             TKXFarmMove move;
             move.FarmTankId = tank;
             move.Date = Day(2025, 4, 1);
             move.Kind = fmPurchase;
             move.Quantity = 300;
             SaveFarmMove(FApp, move);
         }},
        {"delete a movement", "farm_tank_move", TFailingWrite::fwUpdate,
         [this, purchase] { DeleteFarmMove(FApp, purchase); }},
        {"delete a farm tank with its movements", "farm_tank", TFailingWrite::fwUpdate,
         [this, other] { DeleteFarmTank(FApp, other); }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const QString before = Snapshot();
        TChangeProbe probe(FApp);
        {
            const TFailingWrite failing(Store(), QString::fromLatin1(row.Table), row.LastWrite);
            EXPECT_THROW(row.Act(), EKXError);
        }
        EXPECT_FALSE(Store().InTransaction());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(probe.Changes().empty());
        row.Act();
        EXPECT_NE(Snapshot(), before);
        EXPECT_EQ(probe.Changes(), std::vector<TKXChange>{chFarmTank});
    }
}

} // namespace
