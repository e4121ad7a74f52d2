#pragma once
// The vehicle file: title band with plate badge, identity block with photo, key figures with the cost
// breakdown, costs by category, open deadlines, master data grids, notes and the logbook. Internal to
// the reports; the entry points are in reports/Reports.h.

#include "core/Model.h"
#include "logic/Insights.h"
#include "reports/ReportBase.h"
#include "reports/ReportModels.h"

#include <vector>

namespace kx {

// One run of the vehicle file. Owns the records it loads; references repository and catalog.
class TVehicleReport : public TReportBase {
public:
    using TReportBase::TReportBase;
    // Writes the whole PDF into out. Raises EKXReport "Fahrzeug nicht gefunden" for a missing or
    // deleted vehicle before anything is drawn; store errors pass on.
    void Run(const QString& vehicleId, const TKXVehicleReportOptions& options, QIODevice& out);

private:
    void DrawPlateBadge(float right, float top);
    void IdentitySection(int photo);
    void KeyFiguresSection();
    void CategorySection();
    void DeadlineSection();
    void MasterDataSection();
    void LogbookSection();
    // Adds the vehicle photo to the document; -1 when there is none or it cannot be read.
    int AddPhoto();

    // The model and short names for its parts, which the sections read.
    TKXVehicleFileModel FModel;
    const TKXVehicleReportOptions& FOpt = FModel.Options;
    const TKXVehicle& FV = FModel.Vehicle;
    const QString& FCur = FModel.CurrencyCode;
    const TKXCounterKind& FKind = FModel.CounterKind;
    const TKXInsights& FIns = FModel.Insights;
    const TKXTank* FTank1 = nullptr; // an element of the model's tanks
};

// The full path of the vehicle photo of an attachment id: only a live attachment of document type
// "doc.photo" (or none) whose file name resolves strictly inside the receipts folder to an existing
// file; empty otherwise.
QString VehiclePhotoPath(TKXRepo& repo, const QString& attachmentId);
// "" for 0 or less; else the whole number, with a blank and unit when unit is not empty.
QString IntWithUnit(int value, const QString& unit);

} // namespace kx
