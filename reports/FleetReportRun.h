#pragma once
// One run of the fleet report. It draws with the blocks of the report base; internal to the reports.

#include "logic/Fleet.h"
#include "reports/FleetLabels.h"
#include "reports/PdfBrand.h"
#include "reports/ReportBase.h"

namespace kx {

// References repository and catalog; owns the writer and the fleet overview of its year. One thread.
class TFleetReport : public TReportBase {
public:
    using TReportBase::TReportBase;
    // Builds the overview of year and writes the whole PDF into out. Store errors pass on.
    void Run(int year, QIODevice& out);

private:
    bool YearRunning() const; // the reference date lies before 31 December of the year
    void DrawCover();
    void KeyFiguresSection();
    void SubHeading(const QString& text);
    void VehicleCostSection();
    void GroupCostSection();
    void MonthChartSection();
    void UnitCostSection();
    void UnitTable(TKXCounterKind kind);
    void EnergySection();
    void DeadlineSection();
    void DormantSection();

    int FYear = 0;
    TKXFleetReportModel FModel;
    const TKXFleet& FF = FModel.Fleet;
};

// The colour of a vehicle group in the share bars and the chart.
TKXPdfColor GroupColor(TKXVehicleGroup group);

} // namespace kx
