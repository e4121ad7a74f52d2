// The fleet report: the run, the cover, the key figures and the cost breakdown. The detail sections
// are in FleetReportSections.cpp.
#include "reports/FleetReport.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "reports/FleetReportRun.h"
#include "reports/Texts.h"

#include <QDir>
#include <QLocale>
#include <cmath>

namespace kx {

// The name holds the report year and the creation date, so a second run on the same day for the
// same year and language gets the same name.
QString FleetReportFileName(int year, TDate date) {
    return SafeReportName(Tr("Fuhrpark-Bericht")) + u'_' + QString::number(year) + u'_' + DateToIso(date) +
           QStringLiteral(".pdf");
}

// The model is built before anything is drawn. Progress goes through 0.6, 0.75, 0.9 and 1; the
// last comes after SaveToStream, so a save that throws does not report completion.
void TFleetReport::Run(int year, QIODevice& out) {
    FYear = year;
    FModel = BuildFleetReportModel(FRepo, year, FToday);
    Progress(0.6);
    FRunTitle = Tr("Fuhrpark-Bericht %1").arg(year);
    FPdf.FTitle = FRunTitle;
    FPdf.FSubject = Tr("Fuhrpark-Bericht");
    FPdf.FAuthor = QStringLiteral("Karvex");
    FMark = ApplyBrand(FPdf);
    FPdf.FFooterLeft = JoinNonBlank({FRunTitle, CreatedOnText(FToday)});
    // Set before the first NewPage. Page 1 is left out because the cover draws its own band. The
    // callback holds this, so the report object must stay alive while pages are made.
    FPdf.FOnPageHeader = [this](TKXPdf& pdf) {
        if (pdf.PageCount() >= 2)
            DrawRunningHeader();
    };
    FPdf.NewPage();
    DrawCover();
    KeyFiguresSection();
    CostSplitBar(FF.Split, QStringLiteral("EUR"));
    VehicleCostSection();
    GroupCostSection();
    MonthChartSection();
    Progress(0.75);
    UnitCostSection();
    EnergySection();
    DeadlineSection();
    DormantSection();
    Progress(0.9);
    FPdf.SaveToStream(out);
    Progress(1);
}

// A reference date of 30 December still counts as running, 31 December as complete. This decides
// whether the cover and the key figures show "Stand" with the date.
bool TFleetReport::YearRunning() const {
    return FF.RefDate < EncodeDate(FYear, 12, 31);
}

void TFleetReport::DrawCover() {
    const float left = FPdf.FMarginLeft;
    FPdf.Rect(0, 0, TKXPdf::KPageWidth, 112, rc::Navy, PdfNoColor, 0, 0.5f);
    FPdf.Rect(0, 112, TKXPdf::KPageWidth, 4, rc::Orange, PdfNoColor, 0, 0.5f);
    FPdf.Text(left, 36, QLocale().toUpper(Tr("Fuhrpark-Bericht")), 8.5f, true, rc::Amber);
    // Taking 150 off the content width keeps a long title clear of the creation text, which is set
    // right-aligned on the same band.
    FPdf.TextBox(left, 64, FPdf.ContentWidth() - 150, Tr("Fuhrpark %1").arg(FYear), 22, true, rc::White);
    QString subline = VehicleCountText(FF.VehicleCount);
    if (YearRunning())
        subline = JoinNonBlank({subline, Tr("Stand %1").arg(FormatDateOrDash(FF.RefDate))});
    FPdf.TextBox(left, 84, FPdf.ContentWidth() - 150, subline, 10, false, rc::PaleBlue);
    DrawBrandMark(FPdf, FMark, true);
    FPdf.Text(TKXPdf::KPageWidth - FPdf.FMarginRight, 50, CreatedOnText(FToday), 8, false, rc::PaleBlue,
              paRight);
    FPdf.FY = 138;
}

void TFleetReport::KeyFiguresSection() {
    const QString hint = YearRunning() ? Tr("Stand %1").arg(FormatDateOrDash(FF.RefDate)) : QString();
    SectionHeading(Tr("Kennzahlen %1").arg(FYear), hint, 110);
    TKpiList kpis;
    QString change;
    // A change is shown only against a positive earlier cost, so the percentage has a base. The
    // plus sign is added here for a rise; zero and falling values go to FormatPercent without one.
    if (FF.HasPrev && FF.CostPrevToDate > Currency())
        change =
            Tr("%1 ggü. Vorjahr")
                .arg((FF.ChangePct > 0 ? QStringLiteral("+") : QString()) + FormatPercent(0, FF.ChangePct));
    kpis.Add(Tr("Gesamtkosten %1").arg(FYear), FormatMoney(FF.CostYear, QStringLiteral("EUR")), change);
    kpis.Add(Tr("Fahrzeuge aktiv"), QString::number(FF.ActiveCount),
             FF.Dormant.empty() ? QString() : Tr("davon %1 ruhend").arg(FF.Dormant.size()));
    const int open = FF.DueCount + FF.SoonCount;
    if (open > 0)
        kpis.Add(Tr("Fällige Fristen"), QString::number(open),
                 Tr("%1 fällig · %2 bald fällig").arg(FF.DueCount).arg(FF.SoonCount));
    else
        kpis.Add(Tr("Fällige Fristen"), QStringLiteral("0"), Tr("alles im grünen Bereich"));
    // Quantities in different units cannot be summed, so the tile shows one total amount and lists
    // the quantity of each kind below it.
    QStringList energies;
    for (const TKXFleetEnergy& energy : FF.Energy)
        energies << NamedFleetEnergyQuantity(energy);
    kpis.Add(Tr("Energie gesamt"), FormatMoney(FF.EnergyAmount, QStringLiteral("EUR")),
             JoinNonBlank(energies));
    KpiRow(kpis, true);
}

void TFleetReport::SubHeading(const QString& text) {
    // The position is read after EnsureSpace, which may change it. The heading uses 4 + 16 = 20 of
    // the 60 reserved, so 40 remain for what follows and it does not end up alone at the foot of a
    // page.
    FPdf.EnsureSpace(60);
    const float y = FPdf.FY + 4;
    FPdf.Text(FPdf.FMarginLeft, y + 10, text, 9.5f, true, rc::Navy);
    FPdf.FY = y + 16;
}

void RunFleetReport(TKXRepo& repo, TKXCatalog* catalog, int year, QIODevice& out, TDate today,
                    const TKXReportProgress& progress) {
    TFleetReport report(repo, catalog, today, progress);
    report.Run(year, out);
}

// The same date goes into the file name and the report. The lambda captures by reference, so it is
// valid only during this call; if writing throws, no path is returned.
QString CreateFleetReportFile(TKXRepo& repo, TKXCatalog& catalog, int year, TDate today,
                              const TKXReportProgress& progress) {
    const QString path = QDir(ReportsDir()).filePath(FleetReportFileName(year, today));
    WriteReportFile(path,
                    [&](QIODevice& out) { RunFleetReport(repo, &catalog, year, out, today, progress); });
    return path;
}

} // namespace kx
