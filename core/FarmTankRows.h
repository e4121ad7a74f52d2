#pragma once
// The farm-tank reads that go beyond its records: the refuels that claim the agricultural diesel
// refund and the withdrawals an entry made. Each raises what the store raises.

#include "core/Dates.h"
#include "core/Store.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

// One refuel of a flagged vehicle that counts for the refund.
struct TKXAgriRefuelRow {
    QString VehicleId;
    TDate Date = KNoDate;
    double Quantity = 0;
};
// Diesel (or HVO, or from 2026 vegetable oil) refuels dated from..to inclusive of the live vehicles
// flagged for the refund that did not come from a farm tank (those count through their withdrawal),
// oldest first.
std::vector<TKXAgriRefuelRow> AgriRefuelRows(TKXStore& store, TDate from, TDate to);
// The ids of the entry's live farm-tank withdrawals, oldest first.
QStringList LiveWithdrawalIds(TKXStore& store, const QString& entryId);
// How many live farm tanks there are.
int LiveFarmTankCount(TKXStore& store);

} // namespace kx
