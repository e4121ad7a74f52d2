#include "logic/FarmTankSave.h"

#include "catalog/App.h"
#include "core/Repo.h"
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

void SaveFarmMove(TKXApp& app, TKXFarmMove& move) {
    app.Repo().Save(move);
    app.Changed(chFarmTank);
}

void DeleteFarmMove(TKXApp& app, const QString& moveId) {
    app.Repo().DeleteFarmMove(moveId);
    app.Changed(chFarmTank);
}

} // namespace kx
