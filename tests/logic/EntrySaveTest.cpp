#include "logic/EntrySave.h"

#include "FiguresFixture.h"
#include "core/Clock.h"
#include "core/Errors.h"

#include <QTimeZone>

using namespace kx;
using namespace kx::test;

namespace {

class EntrySave : public TFiguresTest {
protected:
    int Count(const QString& tableAndWhere) {
        return static_cast<int>(
            Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + tableAndWhere, {}, -1));
    }
    int LiveWithdrawals() { return Count(QStringLiteral("farm_tank_move WHERE kind = 1 AND deleted = 0")); }
    TKXEntry Refuel(const QString& vehicleId, const QString& farmTankId) {
        return MakeEntry(vehicleId, {.Date = Day(2025, 5, 5),
                                     .Kind = ekFuel,
                                     .Amount = 60,
                                     .Quantity = 40,
                                     .UnitPrice = 1.5,
                                     .FarmTank = farmTankId});
    }
};

TEST_F(EntrySave, AFailingWithdrawalUndoesTheWholeSave) {
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor", .AgriDiesel = true});
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    Store().Exec("CREATE TEMP TRIGGER refuse_move BEFORE INSERT ON farm_tank_move "
                 "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    TKXEntry entry = Refuel(tractor, tank);
    EXPECT_THROW(SaveEntryWithLinks(Store(), Repo(), entry, {}, {}), EKXError);
    EXPECT_FALSE(Store().InTransaction());
    EXPECT_EQ(Count("entry"), 0);
    EXPECT_EQ(Count("entry_fuel"), 0);
    EXPECT_EQ(LiveWithdrawals(), 0);

    Store().Exec("DROP TRIGGER refuse_move");
    TKXEntry again = Refuel(tractor, tank);
    EXPECT_TRUE(SaveEntryWithLinks(Store(), Repo(), again, {}, {}).FarmTankTouched);
    EXPECT_EQ(Count("entry"), 1);
    EXPECT_EQ(LiveWithdrawals(), 1);

    // Moving the refuel to a public station removes the withdrawal and still touches the farm tank.
    again.Fuel.FarmTankId.clear();
    EXPECT_TRUE(SaveEntryWithLinks(Store(), Repo(), again, tank, {}).FarmTankTouched);
    EXPECT_EQ(LiveWithdrawals(), 0);
    EXPECT_FALSE(SaveEntryWithLinks(Store(), Repo(), again, {}, {}).FarmTankTouched);
}

TEST_F(EntrySave, AFailingTireLinkUndoesItsEntry) {
    const QString car = AddVehicle(QStringLiteral("Golf"));
    TKXEntry tire = MakeEntry(car, {.Date = Day(2025, 10, 1), .Kind = ekTire, .Amount = 80});
    Repo().SaveEntry(tire);
    const QString stamp = Repo().EntryWithDetails(tire.Id)->UpdatedAt;
    TKXClock::Fix(QDateTime(QDate(2026, 10, 15), QTime(9, 0), QTimeZone::utc())); // a new stamp would show
    int calls = 0;
    const TKXTireLinkWriter failing = [&](const TKXEntry& saved) {
        ++calls;
        EXPECT_TRUE(Store().InTransaction());
        EXPECT_EQ(saved.Id, tire.Id);
        throw EKXError(QStringLiteral("Reifensatz fehlt"));
    };
    tire.Amount = Currency::Units(90);
    EXPECT_THROW(SaveEntryWithLinks(Store(), Repo(), tire, {}, failing), EKXError);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Repo().EntryWithDetails(tire.Id)->UpdatedAt, stamp);
    EXPECT_EQ(Repo().EntryWithDetails(tire.Id)->Amount, Currency::Units(80));

    // Only tyre entries write a link.
    TKXEntry cost = MakeEntry(car, {.Date = Day(2025, 10, 2), .Kind = ekCost, .Amount = 5});
    SaveEntryWithLinks(Store(), Repo(), cost, {}, failing);
    EXPECT_EQ(calls, 1);
    TKXClock::Reset();
}

TEST_F(EntrySave, DeleteTakesTheWithdrawalAlongOrNothing) {
    const QString tractor = AddVehicle(QStringLiteral("Traktor"), {.Type = "vt.tractor", .AgriDiesel = true});
    const QString tank = AddFarmTank(QStringLiteral("Hof"));
    TKXEntry entry = Refuel(tractor, tank);
    SaveEntryWithLinks(Store(), Repo(), entry, {}, {});
    ASSERT_EQ(LiveWithdrawals(), 1);

    Store().Exec("CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON farm_tank_move "
                 "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    EXPECT_THROW(DeleteEntryWithLinks(Store(), Repo(), entry.Id), EKXError);
    EXPECT_FALSE(Repo().EntryWithDetails(entry.Id)->Deleted);
    EXPECT_EQ(LiveWithdrawals(), 1);
    Store().Exec("DROP TRIGGER refuse_update");

    EXPECT_TRUE(DeleteEntryWithLinks(Store(), Repo(), entry.Id).FarmTankTouched);
    EXPECT_TRUE(Repo().EntryWithDetails(entry.Id)->Deleted);
    EXPECT_EQ(LiveWithdrawals(), 0);
    EXPECT_FALSE(DeleteEntryWithLinks(Store(), Repo(), QStringLiteral("no-such-entry")).FarmTankTouched);
}

} // namespace
