#pragma once
// The cost series writes a user causes: a series saved with the entries now due, or deleted with or
// without its booked entries, each in one transaction that announces chEntries.

#include "core/Model.h"

#include <QString>

namespace kx {

class TKXApp;

// Saves the series (a new one gets its id) and books its entries due up to today (BookSeriesEntries)
// in one transaction, then announces chEntries. Returns the number of entries booked. Store errors
// pass on, and then nothing of it stays and nothing is announced.
int SaveSeries(TKXApp& app, TKXCostSeries& series);
// Deletes the series and its note, with its live booked entries when asked, in one transaction, then
// announces chEntries. Returns the number of entries deleted.
int DeleteSeries(TKXApp& app, const QString& seriesId, bool withEntries);

} // namespace kx
