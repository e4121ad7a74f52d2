#pragma once
// Core's own record reads by statement: the reader units of core (TireRows, ContactRows, SeriesRows …)
// answer their questions with them. Every other level asks the repository or one of those units by
// name and never hands over SQL text, so the build lets only core and its own tests include this
// header (they are compiled with KX_CORE_OWN).

#ifndef KX_CORE_OWN
#error "core/RowQuery.h is core's own: ask the repository or a reader unit of core by name"
#endif

#include "core/Model.h"
#include "core/Store.h"

#include <QString>
#include <vector>

namespace kx {

// Runs a statement that delivers every column of T's table under its own name (e.g. "SELECT * FROM
// contact WHERE ...", placeholders :p0, :p1 ... bound by position) and maps each row to a record, in
// result order, under the store's lock. T is one of the record classes the repository saves (TKXVehicle,
// TKXCounter, TKXTank, TKXEntry (its row only, no parts or items), TKXServiceItem, TKXCostSeries,
// TKXReminder, TKXTireSet, TKXTireEvent, TKXFarmTank, TKXFarmMove, TKXContact, TKXAttachment).
// Raises EKXStore "Unbekannte Spalte: ..." when a row lacks a column of the table, and what the store
// raises; the lock is given back in every case.
template <class T>
std::vector<T> QueryRecords(TKXStore& store, const QString& sql, const TKXParams& params = {});

} // namespace kx
