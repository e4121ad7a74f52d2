// The vehicle file: the run, the title band with the plate badge, the identity block, the key figures,
// the costs by category and the deadlines. Master data and logbook are in VehicleReportData.cpp.
#include "reports/VehicleReport.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Attachments.h"
#include "logic/Stats.h"
#include "reports/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cmath>

namespace kx {

namespace {

// A picture that is not a JPEG goes into the file as pixels; more than this many on its longer side
// only add bytes at the size the photo is printed.
constexpr int KMaxPhotoPixels = 1200;

// Only the serial number goes through Tr; the three abbreviations read the same in both languages.
// Any other type is labelled FIN.
QString IdentLabel(TKXIdentType type) {
    switch (type) {
    case itPIN:
        return QStringLiteral("PIN");
    case itSerial:
        return Tr("Serien-Nr.");
    case itHIN:
        return QStringLiteral("HIN");
    default:
        return QStringLiteral("FIN");
    }
}

// A status outside the three known ones is shown as a dash, so the pill is never without text.
QString StatusText(TKXDueStatus status) {
    switch (status) {
    case dsGood:
        return Tr("in Ordnung");
    case dsSoon:
        return Tr("bald fällig");
    case dsDue:
        return Tr("fällig");
    default:
        return QStringLiteral("–");
    }
}

// Only the plus is added here, and it depends on the value before rounding; 0 gets no sign.
QString SignedPercent(double pct) {
    return (pct > 0 ? QStringLiteral("+") : QString()) + FormatPercent(0, pct);
}

} // namespace

// Every reason not to use the attachment ends in an empty path instead of an exception, so a
// report is still made when its photo is gone.
QString VehiclePhotoPath(TKXRepo& repo, const QString& attachmentId) {
    if (attachmentId.isEmpty())
        return {};
    const std::optional<TKXAttachment> row = repo.LoadAttachment(attachmentId);
    if (!row || row->Deleted || row->FileName.isEmpty())
        return {};
    // An attachment without a document type is accepted; one with a type must be a photo, in upper
    // or lower case.
    if (!row->DocTypeId.isEmpty() &&
        row->DocTypeId.compare(QStringLiteral("doc.photo"), Qt::CaseInsensitive) != 0)
        return {};
    // The strict resolution of the receipts folder: a plain relative name whose real path lies inside it.
    const QString path = TKXAttachments::ResolvePath(row->FileName);
    // The path must also name an existing file; a folder or a file deleted meanwhile counts as no
    // photo.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// 0 or less means the value is not given and yields an empty text, not "0".
QString IntWithUnit(int value, const QString& unit) {
    if (value <= 0)
        return {};
    const QString number = FormatDecimal(0, value);
    return unit.isEmpty() ? number : number + u' ' + unit;
}

// Returns the image's number in the PDF, or -1 when there is no photo that can be read;
// IdentitySection then uses its layout without a picture. The kind of picture is found from the
// bytes, not from the file's extension.
int TVehicleReport::AddPhoto() {
    const QString path = VehiclePhotoPath(FRepo, FV.Photo);
    if (path.isEmpty())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    TKXJpegInfo info;
    // A JPEG is handed over as it is, without decoding, so the pixel limit below does not apply to
    // it.
    if (TKXPdf::ReadJpegInfo(bytes, info))
        return FPdf.AddJpeg(bytes);
    // Other pictures (PNG with transparency among them) go in as pixels with their alpha.
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return -1;
    // The longer side becomes 1200 and the proportions stay: 4000 x 3000 turns into 1200 x 900.
    // Smaller pictures are not enlarged.
    if (std::max(image.width(), image.height()) > KMaxPhotoPixels)
        image = image.scaled(KMaxPhotoPixels, KMaxPhotoPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // This format fixes the byte order as red, green, blue, alpha on every platform, four bytes
    // per pixel, which the copy below relies on.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray rgba;
    // The width is widened before multiplying, so the product is not computed in int.
    rgba.reserve(qsizetype(image.width()) * image.height() * 4);
    // Copied line by line with exactly width * 4 bytes, so the result does not depend on how
    // QImage pads its lines.
    for (int y = 0; y < image.height(); ++y)
        rgba.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return FPdf.AddRgbaImage(image.width(), image.height(), rgba);
}

// The model is built before any drawing, so a missing vehicle raises before a page exists. The
// sections draw one below the other from FPdf.FY, so the order of the calls is the order in the
// document.
void TVehicleReport::Run(const QString& vehicleId, const TKXVehicleReportOptions& options, QIODevice& out) {
    FModel = BuildVehicleFileModel(FRepo, FNames, vehicleId, options, FToday, FProgress);
    // Points into FModel.Tanks: it has to be fetched again if FModel is ever replaced.
    FTank1 = FModel.Tank1();

    // -1 stands for no picture, both when the option is off and when the photo cannot be used.
    const int photo = FOpt.IncludePhoto ? AddPhoto() : -1;
    const int logo = FOpt.LogoFile.isEmpty() ? -1 : FPdf.AddJpegFile(FOpt.LogoFile);
    BeginReport(Tr("Fahrzeugakte"), Tr("Fahrzeugakte") + u' ' + FV.Name);
    QString subline = ItemText(FV.VehicleTypeId);
    // The class is shortened to the part before the dash: a name like "T1 – Traktor" adds "(T1)".
    if (!FV.EgClass.isEmpty())
        subline += QStringLiteral(" (") + TextBeforeDash(ItemText(FV.EgClass)) + u')';
    if (FV.Archived)
        subline = JoinNonBlank({subline, Tr("archiviert")});
    DrawTitleBlock(Tr("Fahrzeugakte"), FV.Name, subline, logo, FV.Plate.isEmpty());
    // The badge ends at the right margin and sits 8 lower when there is a logo.
    DrawPlateBadge(TKXPdf::KPageWidth - FPdf.FMarginRight, logo >= 0 ? 80 : 72);

    IdentitySection(photo);
    KeyFiguresSection();
    CategorySection();
    DeadlineSection();
    MasterDataSection();
    // Continues after the model's 0.02 and 0.1; the large step to 0.95 leaves most of the range to
    // the logbook.
    Progress(0.15);
    LogbookSection();
    Progress(0.95);
    // The first and only use of out: an exception before this point, from progress as well, leaves
    // it untouched.
    FPdf.SaveToStream(out);
    Progress(1);
}

// Draws nothing without a plate. The caller gives the right edge because the width follows from
// the text; countries other than Austria and Switzerland get the D.
void TVehicleReport::DrawPlateBadge(float right, float top) {
    if (FV.Plate.isEmpty())
        return;
    const QString country = FV.Country == cAT   ? QStringLiteral("A")
                            : FV.Country == cCH ? QStringLiteral("CH")
                                                : QStringLiteral("D");
    // 13 for the country band and 16 for the space around the plate. Text 60 wide makes a badge of
    // 89; it starts at x + 21, which leaves 8 free on the right.
    const float w = TKXPdf::TextWidth(FV.Plate, 12, true) + 13 + 16;
    const float x = right - w;
    FPdf.Rect(x, top, w, 22, rc::White, rc::Text, 3, 1);
    // Set in by 0.5 on the left, top and bottom so the frame drawn before stays visible. The
    // band's middle is at 0.5 + 6.5 = 7, where the country is centred.
    FPdf.Rect(x + 0.5f, top + 0.5f, 13, 21, 0x1F4FB4, PdfNoColor, 2.5f, 0.5f);
    FPdf.Text(x + 7, top + 17.5f, country, 5.5f, true, rc::White, paCenter);
    FPdf.Text(x + 21, top + 15.5f, FV.Plate, 12, true, rc::Text);
}

// Collects the facts once and then lays them out in one of two ways: as a single column beside the
// photo, or in three columns over the full width. Both set FPdf.FY below the block for the next
// section.
void TVehicleReport::IdentitySection(int photo) {
    std::vector<TKVItem> facts;
    // The catalog's name goes before the make typed as free text.
    const QString makeName = ItemText(FV.MakeId);
    const QString make = makeName.isEmpty() ? FV.MakeText : makeName;
    AddKV(facts, {}, Tr("Fahrzeugart"), ItemText(FV.VehicleTypeId));
    // Trimming removes the joining blank when the make or the model is missing.
    AddKV(facts, {}, Tr("Marke / Modell"), (make + u' ' + FV.ModelText).trimmed());
    AddKV(facts, {}, Tr("Kennzeichen"), FV.Plate);
    AddKV(facts, {}, IdentLabel(FV.IdentType), FV.Ident);
    if (FV.FirstReg > 0)
        AddKV(facts, {}, Tr("Erstzulassung"), FormatDateOrDash(FV.FirstReg));
    if (FV.BuildYear > 0)
        AddKV(facts, {}, Tr("Baujahr"), QString::number(FV.BuildYear));
    if (FTank1 && !FTank1->EnergyId.isEmpty())
        AddKV(facts, {}, Tr("Energie"), ItemText(FTank1->EnergyId));
    AddKV(facts, {}, Tr("Leistung"), PowerText(FV.PowerKw));
    // Without a counter kind there is no unit to show a reading in. The reading is rounded to a
    // whole number first.
    if (FKind != ckNone)
        AddKV(facts, {}, Tr("Aktueller Stand"), FormatCounter(FKind, std::nearbyint(FIns.CurrentCounter)));
    AddKV(facts, {}, Tr("Halter"), FV.Holder);

    const float y = FPdf.FY;
    const float left = FPdf.FMarginLeft;
    if (photo >= 0) {
        FPdf.DrawImageFit(photo, left, y, 250, 182, true, 10);
        // The photo's box is 250 wide, so the facts start after a gap of 18.
        const float x = left + 268;
        const float width = FPdf.ContentWidth() - 268;
        // Eight rows of 22.5 take 180 and fit beside the photo's height of 182. Further facts are
        // not drawn in this layout, so the order in which they were added decides which ones
        // appear.
        const int shown = std::min<int>(8, int(facts.size()));
        for (int k = 0; k < shown; ++k) {
            const float top = y + 22.5f * float(k);
            FPdf.Text(x, top + 8, facts[std::size_t(k)].Key, 7.5f, false, rc::Muted);
            FPdf.TextBox(x, top + 19, width, facts[std::size_t(k)].Value, 10, true, rc::Text);
            // Separates two facts, so the last one gets no line.
            if (k + 1 < shown)
                FPdf.Line(x, y + 22.5f * float(k + 1) - 0.5f, x + width, y + 22.5f * float(k + 1) - 0.5f,
                          0.4f, rc::Rule);
        }
        FPdf.FY = y + 188;
        return;
    }
    // Three columns with two gaps of 14 between them, hence the 28.
    const float cw = (FPdf.ContentWidth() - 28) / 3;
    for (std::size_t k = 0; k < facts.size(); ++k) {
        // Filled row by row: the fact with index 4 goes to column 1 of row 1, both counted from 0.
        const float x = left + (cw + 14) * float(k % 3);
        const float top = y + 30.0f * float(k / 3);
        FPdf.Text(x, top + 9, facts[k].Key, 7.5f, false, rc::Muted);
        FPdf.TextBox(x, top + 21, cw, facts[k].Value, 10, true, rc::Text);
        FPdf.Line(x, top + 28, x + cw, top + 28, 0.4f, rc::Rule);
    }
    // Rounds up to whole rows: 6 facts give 8 / 3 = 2 rows, 7 give 9 / 3 = 3, so a last row that
    // is not full still gets its height.
    const int rows = int(facts.size() + 2) / 3;
    FPdf.FY = y + 30.0f * float(rows) + 2;
}

// Shows four figures for a vehicle with a counter and two without, since distance, cost per unit
// and consumption all need one. The date in the heading appears only when the figures end before
// 31 December of their year.
void TVehicleReport::KeyFiguresSection() {
    const QString hint = FIns.RefDate < EncodeDate(FIns.Year, 12, 31)
                             ? Tr("Stand %1").arg(FormatDateOrDash(FIns.RefDate))
                             : QString();
    SectionHeading(Tr("Kennzahlen %1").arg(FOpt.Year), hint, 110);
    TKpiList kpis;
    // A change in percent needs a previous year to compare with; without one the number of entries
    // takes its place.
    kpis.Add(Tr("Kosten %1").arg(FOpt.Year), FormatMoney(FIns.CostYear, FCur),
             FIns.HasPrev ? Tr("%1 ggü. Vorjahr").arg(SignedPercent(FIns.ChangePct))
                          : Tr("%1 Einträge im Jahr").arg(FIns.YearEntryCount));
    if (FKind == ckNone) {
        kpis.Add(Tr("Einträge gesamt"), FormatDecimal(0, FIns.EntryCount), {});
    } else {
        // The forecast is shown only when there is one above 0, passed through ForecastHundreds
        // before it is formatted.
        kpis.Add(FKind == ckHours ? Tr("Betriebsstunden %1").arg(FOpt.Year) : Tr("Strecke %1").arg(FOpt.Year),
                 FormatCounter(FKind, std::nearbyint(FIns.Distance)),
                 FIns.Forecast > 0
                     ? Tr("Prognose %1").arg(FormatCounter(FKind, ForecastHundreds(FIns.Forecast)))
                     : QString());
        // Without a cost per unit above 0 the figure is a dash, and its energy share is left out
        // too.
        const bool perUnit = FIns.CostPerUnit > Currency();
        kpis.Add(Tr("Kosten je %1").arg(CounterUnitText(FKind)),
                 perUnit ? FormatMoney(FIns.CostPerUnit, FCur) : QStringLiteral("–"),
                 perUnit ? Tr("davon Energie %1").arg(FormatMoney(FIns.EnergyPerUnit, FCur)) : QString());
        // The year's own average goes first; when it is 0 the general one stands in, and when both
        // are 0 a dash is shown.
        const double avg = FIns.AvgConsumptionYear > 0 ? FIns.AvgConsumptionYear : FIns.AvgConsumption;
        // A range needs at least two values that differ: 6.5 and 7.2 are shown, 6.5 twice would
        // only repeat itself.
        const bool recent = avg > 0 && FIns.RecentCount >= 2 && FIns.RecentMax > FIns.RecentMin;
        kpis.Add(Tr("Durchschnittsverbrauch"),
                 avg > 0 ? FormatConsumption(FKind, FIns.EnergyUnit, avg) : QStringLiteral("–"),
                 recent ? Tr("zuletzt %1 – %2")
                              .arg(FormatDecimal(1, FIns.RecentMin), FormatDecimal(1, FIns.RecentMax))
                        : QString());
    }
    KpiRow(kpis, true);
    CostSplitBar(FIns.Split, FCur);
}

// Leaves before the heading when there are no categories, so no empty table appears.
void TVehicleReport::CategorySection() {
    if (FIns.Categories.empty())
        return;
    SectionHeading(Tr("Kosten je Kategorie %1").arg(FOpt.Year), {}, 110);
    constexpr float KRow = 16;
    FPdf.BeginTable(
        {TKXPdfColumn::Make(Tr("Kategorie"), 0, paLeft), TKXPdfColumn::Make(Tr("Anteil"), 170, paLeft),
         TKXPdfColumn::Make(QStringLiteral("%"), 50, paRight), TKXPdfColumn::Make(Tr("Betrag"), 90, paRight)},
        8.5f, KRow, true);
    for (const TKXCategoryCost& category : FIns.Categories) {
        // The share cell stays empty because ShareBar draws into that column afterwards, at the
        // place the row reports.
        const TRowBox row =
            DecoratedRow({ItemText(category.CategoryKey), QString(), FormatPercent(1, category.SharePct),
                          FormatMoney(category.Amount, FCur)});
        // Half a row height above the middle, that is 8 of 16.
        ShareBar(1, rc::Orange, row.Middle() - KRow / 2, category.SharePct);
    }
    FPdf.TableRow({Tr("Summe"), QString(), QString(), FormatMoney(FModel.CategorySum, FCur)}, true,
                  rc::LightFill);
    FPdf.EndTable();
}

// Unlike the categories, the heading is drawn even without reminders, so the reader learns that
// nothing is open.
void TVehicleReport::DeadlineSection() {
    SectionHeading(Tr("Fristen"), Tr("Stand %1").arg(FormatDateOrDash(FToday)), 110);
    if (FIns.Reminders.empty()) {
        EmptyText(Tr("Keine offenen Fristen."));
        return;
    }
    constexpr float KRow = 18;
    FPdf.BeginTable(
        {TKXPdfColumn::Make(Tr("Frist"), 0, paLeft), TKXPdfColumn::Make(Tr("Fällig"), 110, paLeft),
         TKXPdfColumn::Make(Tr("Status"), 80, paLeft), TKXPdfColumn::Make(Tr("Restzeit"), 120, paRight)},
        8.5f, KRow, true);
    for (const TKXReminderState& state : FIns.Reminders) {
        // A reminder without its own title is named after its template.
        const QString title = state.Title.isEmpty() ? ItemText(state.TemplateId) : state.Title;
        QString due = state.DueDate > 0 ? FormatDateOrDash(state.DueDate) : QString();
        // A reminder may be due by date and by counter; both are then shown, joined, and a missing
        // one leaves no separator behind.
        if (state.DueCounter > 0)
            due = JoinNonBlank({due, FormatCounter(FKind, state.DueCounter)});
        // ByCounter decides what the remaining column counts, even when a date exists too. Days
        // are shown only with a due date; with neither, the text says there is none.
        const QString remaining = state.ByCounter     ? RemainingText(FKind, state.CounterLeft)
                                  : state.DueDate > 0 ? DueDaysText(state.DaysLeft)
                                                      : Tr("ohne Termin");
        const TRowBox row = DecoratedRow({title, due, QString(), remaining});
        // The row has to be drawn first, since it yields the position. The pill fills the status
        // cell left empty above, 5 in from the edge of column 2.
        StatusPill(state.Status, StatusText(state.Status), FPdf.ColumnX(2) + 5, row.Middle() + 2.6f);
    }
    FPdf.EndTable();
}

// Each run gets its own report object, so no state passes from one document to the next. The date
// comes from options, not from the clock.
void RunVehicleReport(TKXRepo& repo, TKXCatalog* catalog, const QString& vehicleId,
                      const TKXVehicleReportOptions& options, QIODevice& out,
                      const TKXReportProgress& progress) {
    TVehicleReport report(repo, catalog, options.Today, progress);
    report.Run(vehicleId, options, out);
}

QString CreateVehicleReportFile(TKXRepo& repo, TKXCatalog& catalog, const QString& vehicleId,
                                const TKXVehicleReportOptions& options, const TKXReportProgress& progress) {
    // Loaded here for the file name, and checked so that a missing vehicle raises before the
    // folder is touched. The model loads and checks it again, which covers a vehicle deleted in
    // between.
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId);
    if (!vehicle || vehicle->Deleted)
        RaiseVehicleNotFound();
    const QString path = QDir(ReportsDir()).filePath(VehicleReportFileName(vehicle->Name, options.Today));
    // The lambda holds references to the arguments; this works because WriteReportFile runs it
    // before returning.
    WriteReportFile(
        path, [&](QIODevice& out) { RunVehicleReport(repo, &catalog, vehicleId, options, out, progress); });
    return path;
}

// The list alternates German and English, so a missing string would shift all pairs after it. The
// German text must match the one given to Tr exactly, case included: "fällig" and "Fällig" are two
// entries. Placeholders such as %1 have to appear in both languages, or arg would have nothing to
// fill.
void RegisterVehicleReportTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Serien-Nr.", "Serial no.",
        "in Ordnung", "OK",
        "bald fällig", "due soon",
        "fällig", "due",
        "archiviert", "archived",
        "Fahrzeugart", "Vehicle type",
        "Marke / Modell", "Make / model",
        "Kennzeichen", "License plate",
        "Erstzulassung", "First registration",
        "Baujahr", "Year of manufacture",
        "Energie", "Energy",
        "Leistung", "Power",
        "Aktueller Stand", "Current reading",
        "Halter", "Registered keeper",
        "Stand %1", "As of %1",
        "Kennzahlen %1", "Key figures %1",
        "Kosten %1", "Costs %1",
        "%1 ggü. Vorjahr", "%1 vs. previous year",
        "%1 Einträge im Jahr", "%1 entries this year",
        "Einträge gesamt", "Total entries",
        "Betriebsstunden %1", "Operating hours %1",
        "Strecke %1", "Distance %1",
        "Prognose %1", "Forecast %1",
        "Kosten je %1", "Cost per %1",
        "davon Energie %1", "of which energy %1",
        "Durchschnittsverbrauch", "Average consumption",
        "zuletzt %1 – %2", "recently %1 – %2",
        "Kosten je Kategorie %1", "Costs by category %1",
        "Kategorie", "Category",
        "Anteil", "Share",
        "Betrag", "Amount",
        "Summe", "Total",
        "Fristen", "Deadlines",
        "Keine offenen Fristen.", "No open deadlines.",
        "Frist", "Deadline",
        "Fällig", "Due",
        "Status", "Status",
        "Restzeit", "Remaining",
        "ohne Termin", "no due date",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
