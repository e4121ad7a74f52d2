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
// Whether a withdrawal may take more than its tank holds (a stock-take was missed): only once the
// user said so.
enum TKXOverdraw { odRefuse, odAllow };

// What SaveFarmMove did. Not saved: the withdrawal takes more than Stock, the litres its tank held on
// its date as the store read in the save (FarmTankStockFor).
struct TKXFarmMoveSave {
    bool Saved = false;
    double Stock = 0;
};

// Saves the movement (a new one gets its id) in one transaction, then announces chFarmTank. With
// odRefuse a withdrawal larger than its tank's stock is not written (nothing is announced) and the
// result names the stock, for the caller to ask; the stock is read in the save's transaction, so it
// counts every movement saved meanwhile. Store errors pass on, and then nothing is announced.
TKXFarmMoveSave SaveFarmMove(TKXApp& app, TKXFarmMove& move, TKXOverdraw overdraw);
// Deletes the movement, then announces chFarmTank.
void DeleteFarmMove(TKXApp& app, const QString& moveId);

} // namespace kx
