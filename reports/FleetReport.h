#pragma once
// KX.FleetReport: the fleet report of one year over all vehicles that are not archived: cover band, key
// figures, cost breakdown, costs per vehicle and per vehicle group, the monthly cost chart, costs per
// unit of distance or hours, energy by kind with the agricultural diesel note, the deadlines of all
// vehicles and the idle vehicles. All figures come from its model (reports/ReportModels.h); the report
// only lays them out.

#include "core/Dates.h"
#include "reports/ReportModels.h"
#include "reports/Reports.h"

#include <QString>

class QIODevice;

namespace kx {

class TKXCatalog;
class TKXRepo;

// "Fuhrpark-Bericht_<year>_<yyyy-mm-dd>.pdf" with the title in the UI language.
QString FleetReportFileName(int year, TDate date);
// The fleet report of year as PDF bytes into out. Store errors pass on. Any thread.
void RunFleetReport(TKXRepo& repo, TKXCatalog* catalog, int year, QIODevice& out, TDate today,
                    const TKXReportProgress& progress = {});
// Writes the fleet report of year into the reports folder (WriteReportFile) and returns its full path.
QString CreateFleetReportFile(TKXRepo& repo, TKXCatalog& catalog, int year, TDate today,
                              const TKXReportProgress& progress = {});

} // namespace kx
