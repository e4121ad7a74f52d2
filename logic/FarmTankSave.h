#pragma once
// The farm tank writes a user causes: a farm tank and its movements saved or deleted, each in one
// transaction that announces chFarmTank.

#include "core/Model.h"

#include <QString>

namespace kx {

class TKXApp;

// Saves the farm tank (a new one gets its id), then announces chFarmTank. Store errors pass on, and
// then nothing is announced.
void SaveFarmTank(TKXApp& app, TKXFarmTank& tank);
// Deletes the farm tank with its movements (DeleteFarmTankWithMoves), then announces chFarmTank.
void DeleteFarmTank(TKXApp& app, const QString& farmTankId);
// Saves the movement (a new one gets its id), then announces chFarmTank.
void SaveFarmMove(TKXApp& app, TKXFarmMove& move);
// Deletes the movement, then announces chFarmTank.
void DeleteFarmMove(TKXApp& app, const QString& moveId);

} // namespace kx
