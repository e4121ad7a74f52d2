/*
 * Passes farm tank and movement writes to the repository and announces chFarmTank only after the
 * write has returned, so an error thrown on the way announces nothing.
 */
#include "logic/FarmTankSave.h"

#include "catalog/App.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/FarmTank.h"

namespace kx {

void SaveFarmTank(TKXApp& app, TKXFarmTank& tank) {
    app.Repo().Save(tank);
    app.Changed(chFarmTank);
}

void DeleteFarmTank(TKXApp& app, const QString& farmTankId) {
    DeleteFarmTankWithMoves(app.Repo(), farmTankId);
    app.Changed(chFarmTank);
}

TKXFarmMoveSave SaveFarmMove(TKXApp& app, TKXFarmMove& move, TKXOverdraw overdraw) {
    TKXFarmMoveSave result;
    RunInTransaction(app.Store(), [&] {
        if (move.Kind == fmWithdrawal && overdraw == odRefuse) {
            result.Stock = FarmTankStockFor(app.Repo(), move);
            // With a stock of 500, 500 litres pass and 501 are refused. This return leaves only
            // the lambda, with Stock filled and Saved still false.
            if (move.Quantity > result.Stock)
                return;
        }
        app.Repo().Save(move);
        result.Saved = true;
    });
    if (result.Saved)
        app.Changed(chFarmTank);
    return result;
}

void DeleteFarmMove(TKXApp& app, const QString& moveId) {
    app.Repo().DeleteFarmMove(moveId);
    app.Changed(chFarmTank);
}

} // namespace kx
