// The agricultural diesel statement of a year: expected refund, litres per machine, farm tank stocks,
// every farm tank movement with its running stock, the refund calculation per rate period and the
// disclaimer.
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/FarmTank.h"
#include "reports/FleetLabels.h"
#include "reports/ReportBase.h"
#include "reports/Texts.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The one currency of the statement, used for amounts as well as unit prices.
const QString KAgriEur = QStringLiteral("EUR");

// For table cells; patterns that spell out the "l" themselves take LitresNumber instead.
QString Litres(double value) {
    return FormatLitres(value);
}

QString AgriMoney(Currency amount) {
    return FormatMoney(amount, KAgriEur);
}

// One run of the statement; references repository and catalog.
class TAgriReport : public TReportBase {
public:
    using TReportBase::TReportBase;
    // Touches out only after all sections are laid out, so an exception before that leaves the
    // stream as it was.
    void Run(int year, QIODevice& out, const QString& logoFile);

private:
    // The section methods read FModel and therefore work only after Run has filled it. The order
    // in which Run calls them is the reading order of the statement.
    void KeyFigures();
    void MachineSection();
    void StockSection();
    // The two stocks are passed in because they belong to the tank's row in FModel.Tanks, not to
    // the moves.
    void MovementSection(const TKXAgriTankMoves& moves, double opening, double closing);
    void CalculationSection();

    TKXAgriStatementModel FModel;
    // Bound to a part of FModel, which must stay declared before it. Run assigns a new model in
    // place, so the reference then shows the new figures. A copied report would still refer to the
    // model of its source.
    const TKXAgriDieselReport& FRep = FModel.Refund;
};

void TAgriReport::Run(int year, QIODevice& out, const QString& logoFile) {
    FModel = BuildAgriStatementModel(FRepo, year, FToday);
    // Building the model counts as the first half of the work. StockSection then moves from 0.5
    // towards 0.9 tank by tank, and saving takes the rest.
    Progress(0.5);

    // -1 stands for no logo; the file is loaded only when a path was given.
    const int logo = logoFile.isEmpty() ? -1 : FPdf.AddJpegFile(logoFile);
    BeginReport(Tr("Agrardiesel-Nachweis"), Tr("Agrardiesel-Nachweis %1").arg(year));
    const QString law = Tr("Auswertung nach § 57 EnergieStG");
    // The farm is tested here because "Betrieb %1" with an empty name would still leave the word
    // "Betrieb", which JoinNonBlank would not drop as blank.
    const QString subline =
        FModel.Farm.isEmpty() ? law : JoinNonBlank({Tr("Betrieb %1").arg(FModel.Farm), law});
    DrawTitleBlock(Tr("Agrardiesel-Nachweis"), Tr("Verbrauchsjahr %1").arg(year), subline, logo, true);
    KeyFigures();
    MachineSection();
    // Also draws one movement table per tank, so MovementSection has no call of its own here.
    StockSection();
    CalculationSection();
    // The adjacent literals of the second text join into a single key, which has to equal the
    // entry in RegisterAgriReportTexts character for character, spaces included, for the
    // translation to be found.
    NoteBox(Tr("Angaben ohne Gewähr – maßgeblich sind Antrag und Vorgaben des Hauptzollamts.") + u' ' +
            Tr("Diese Übersicht ist eine Arbeitshilfe aus den Aufzeichnungen in Karvex und ersetzt nicht den "
               "amtlichen Antrag."));
    Progress(0.9);
    FPdf.SaveToStream(out);
    Progress(1);
}

// The line below the refund takes one of three forms: the minimum was missed, litres times the
// single rate, or a sum with one product per rate period.
void TAgriReport::KeyFigures() {
    const bool periods = FRep.Periods.size() >= 2;
    QString calculation;
    // Without the test for litres, a year with no consumption at all could be reported as missing
    // the minimum.
    if (FRep.BelowMinimum && FRep.TotalLiters > 0) {
        calculation = Tr("unter %1 – keine Auszahlung").arg(AgriMoney(KAgriMinimumRefund));
    } else if (!periods) {
        calculation = Tr("%1 l × %2 €/l").arg(LitresNumber(FRep.TotalLiters), RateText(FRep.RateExact));
    } else {
        QStringList parts;
        // Periods without litres add no term: with 0 l in the first and 1200 l in the second, only
        // the second product appears. If no period has litres, the text stays empty.
        for (const TKXAgriDieselPeriod& p : FRep.Periods)
            if (p.Liters > 0)
                parts << Tr("%1 l × %2 €/l").arg(LitresNumber(p.Liters), RateText(p.RateExact));
        calculation = parts.join(QStringLiteral(" + "));
    }
    // With several periods the overall rate is an average, not a legal rate, hence the Ø in front.
    const QString rate =
        (periods ? QStringLiteral("Ø ") : QString()) + RateText(FRep.RateExact) + QStringLiteral(" €/l");
    TKpiList kpis;
    kpis.Add(Tr("Voraussichtliche Vergütung"), AgriMoney(FRep.Refund), calculation);
    // In a running year the litres are only those up to now, so the caption gives today's date
    // instead of the whole year.
    kpis.Add(Tr("Begünstigte Liter"), Litres(FRep.TotalLiters),
             FModel.Running ? Tr("Stand %1").arg(FormatDateOrDash(FToday))
                            : Tr("Verbrauchsjahr %1").arg(FModel.Year));
    kpis.Add(Tr("Satz je Liter"), rate, Tr("§ 57 Abs. 5 EnergieStG"));
    kpis.Add(Tr("Maschinen"), QString::number(FModel.Machines.size()), Tr("mit Verbrauch im Jahr"));
    KpiRow(kpis, true);
}

void TAgriReport::MachineSection() {
    SectionHeading(Tr("Liter je Maschine"), {}, 110);
    // Returns before BeginTable, so neither an open table nor a lone total row is left behind.
    if (FModel.Machines.empty()) {
        EmptyText(Tr("Keine Entnahmen oder Tankungen berechtigter Maschinen in %1.").arg(FModel.Year));
        return;
    }
    // Each TableRow below lists its cells in this column order; a new column needs a cell in the
    // machine rows and in the total row.
    FPdf.BeginTable({TKXPdfColumn::Make(Tr("Maschine"), 0, paLeft),
                     TKXPdfColumn::Make(Tr("Kennzeichen / Kennung"), 152, paLeft),
                     TKXPdfColumn::Make(Tr("aus Hoftank"), 62, paRight),
                     TKXPdfColumn::Make(Tr("Tankstelle"), 58, paRight),
                     TKXPdfColumn::Make(Tr("Liter"), 58, paRight),
                     TKXPdfColumn::Make(Tr("Anteil"), 46, paRight)},
                    8.5f, 17, true);
    // The share cell stays blank when there are no litres to take a share of.
    for (const TKXAgriMachineRow& row : FModel.Machines)
        FPdf.TableRow({row.Name, row.Ident, Litres(row.FromFarmTank), Litres(row.FromStation),
                       Litres(row.Liters),
                       FRep.TotalLiters > 0 ? FormatPercent(1, row.SharePct) : QString()});
    // The litres come from the refund figures, as in the key figures and the calculation, so the
    // three places agree. The share is a fixed 100 because adding rounded shares could miss it:
    // three times 33.3 gives 99.9.
    FPdf.TableRow({Tr("Summe"), QString(), Litres(FModel.MachinesFromFarmTank),
                   Litres(FModel.MachinesFromStation), Litres(FRep.TotalLiters), FormatPercent(0, 100)},
                  true, rc::LightFill);
    FPdf.EndTable();
}

void TAgriReport::StockSection() {
    const QString hint = QStringLiteral("%1 – %2").arg(
        FormatDateOrDash(FModel.First), FormatDateOrDash(FModel.Running ? FToday : FModel.Last));
    // Used as the heading of the last column, since the closing stock of a running year is today's
    // and not that of 31 December.
    const QString closingTitle = FModel.Running ? Tr("Bestand am %1").arg(FormatDateOrDash(FToday))
                                                : Tr("Bestand 31.12.%1").arg(FModel.Year);
    SectionHeading(Tr("Hoftank-Bestände"), hint, 110);
    if (FModel.Tanks.empty()) {
        EmptyText(Tr("Kein Hoftank angelegt."));
        return;
    }
    FPdf.BeginTable(
        {TKXPdfColumn::Make(Tr("Hoftank"), 0, paLeft),
         TKXPdfColumn::Make(Tr("Bestand 1.1.%1").arg(FModel.Year), 84, paRight),
         TKXPdfColumn::Make(Tr("Zukäufe"), 60, paRight), TKXPdfColumn::Make(Tr("Entnahmen"), 62, paRight),
         TKXPdfColumn::Make(Tr("Inventur ±"), 60, paRight), TKXPdfColumn::Make(closingTitle, 92, paRight)},
        8.5f, 17, true);
    for (const TKXAgriTankRow& row : FModel.Tanks) {
        // Differences below 0.005 in either direction show as a dash, so 0.003 does not appear as
        // a signed zero. A loss of 12.5 is negated before formatting and gets its minus from the
        // literal, which avoids a double sign.
        const double d = row.Stocktake;
        const QString stocktake = std::fabs(d) < 0.005 ? QStringLiteral("–")
                                  : d > 0              ? QStringLiteral("+") + Litres(d)
                                                       : QStringLiteral("-") + Litres(-d);
        // Purchases and withdrawals get a fixed sign, so the model has to deliver both as positive
        // amounts.
        FPdf.TableRow({JoinNonBlank({row.Tank.Name, row.Tank.Location}), Litres(row.Opening),
                       QStringLiteral("+") + Litres(row.Purchases),
                       QStringLiteral("-") + Litres(row.Withdrawals), stocktake, Litres(row.Closing)});
    }
    // With a single tank the total would only repeat its row. The blank stocktake cell keeps the
    // closing stock under its own heading.
    if (FModel.Tanks.size() >= 2)
        FPdf.TableRow({Tr("Summe"), Litres(FRep.OpeningStock), QStringLiteral("+") + Litres(FRep.Purchases),
                       QStringLiteral("-") + Litres(FRep.Withdrawals), QString(), Litres(FRep.ClosingStock)},
                      true, rc::LightFill);
    FPdf.EndTable();
    // Moves and Tanks are read with the same index, so the model must keep both in the same order,
    // with a tank for every entry in Moves. The loop starts after EndTable because each section
    // opens a table of its own.
    for (std::size_t i = 0; i < FModel.Moves.size(); ++i) {
        MovementSection(FModel.Moves[i], FModel.Tanks[i].Opening, FModel.Tanks[i].Closing);
        // With four tanks this reports 0.6, 0.7, 0.8 and 0.9. The division cannot meet a zero, as
        // the loop body runs only when there are moves.
        Progress(0.5 + 0.4 * double(i + 1) / double(FModel.Moves.size()));
    }
}

void TAgriReport::MovementSection(const TKXAgriTankMoves& moves, double opening, double closing) {
    SectionHeading(Tr("Bewegungen – %1").arg(moves.Tank.Name), {}, 110);
    // A tank without moves gets no opening and closing rows either; its stocks already stand in
    // the table of StockSection.
    if (moves.Rows.empty()) {
        EmptyText(Tr("Keine Bewegungen in %1.").arg(FModel.Year));
        return;
    }
    FPdf.BeginTable({TKXPdfColumn::Make(Tr("Datum"), DateColumnWidth(54, 8), paLeft),
                     TKXPdfColumn::Make(Tr("Art"), 64, paLeft), TKXPdfColumn::Make(Tr("Menge"), 66, paRight),
                     TKXPdfColumn::Make(Tr("Maschine / Beleg"), 0, paLeft),
                     TKXPdfColumn::Make(Tr("Preis"), 62, paRight),
                     TKXPdfColumn::Make(Tr("Bestand"), 70, paRight)},
                    8, 15, true);
    FPdf.TableRow(
        {FormatDateOrDash(FModel.First), Tr("Anfang"), QString(), QString(), QString(), Litres(opening)},
        false, rc::LightFill);
    for (const TKXAgriMoveRow& m : moves.Rows) {
        // Any kind other than purchase and withdrawal is labelled as a stocktake. A new kind needs
        // a branch here and in the sign below, which must stay in step.
        const QString kind = m.Kind == fmPurchase     ? Tr("Zukauf")
                             : m.Kind == fmWithdrawal ? Tr("Entnahme")
                                                      : Tr("Inventur");
        const QString sign = m.Kind == fmPurchase     ? QStringLiteral("+")
                             : m.Kind == fmWithdrawal ? QStringLiteral("-")
                                                      : QStringLiteral("= ");
        // A zero price leaves the cell blank instead of printing a price of nothing.
        const QString price = m.Price != Currency() ? FormatUnitPrice(m.Price, euLiter, KAgriEur) : QString();
        // The running stock is taken from the model as it is; nothing is added up here.
        FPdf.TableRow(
            {FormatDateOrDash(m.Date), kind, sign + Litres(m.Quantity), m.Machine, price, Litres(m.Stock)});
    }
    FPdf.TableRow(
        {FormatDateOrDash(FModel.Last), Tr("Ende"), QString(), QString(), QString(), Litres(closing)}, true,
        rc::LightFill);
    FPdf.EndTable();
}

void TAgriReport::CalculationSection() {
    SectionHeading(Tr("Berechnung der Vergütung"), {}, 110);
    // The column headings are empty because each row carries its own label.
    FPdf.BeginTable({TKXPdfColumn::Make({}, 0, paLeft), TKXPdfColumn::Make({}, 150, paRight)}, 9, 18, false);
    FPdf.TableRow({Tr("Begünstigte Liter"), Litres(FRep.TotalLiters)});
    // The same split as in KeyFigures: fewer than two periods means one rate for the year. Change
    // both together.
    if (FRep.Periods.size() < 2) {
        FPdf.TableRow({Tr("Satz %1 (§ 57 Abs. 5 EnergieStG)").arg(FModel.Year),
                       RateText(FRep.RateExact) + QStringLiteral(" €/l")});
    } else {
        // Unlike the key figure, this lists periods without litres too, each with its own refund.
        for (const TKXAgriDieselPeriod& p : FRep.Periods)
            FPdf.TableRow({Tr("%1–%2: %3 × %4 €/l (§ 57 Abs. 5 EnergieStG)")
                               .arg(FormatDateOrDash(p.DateFrom), FormatDateOrDash(p.DateTo),
                                    Litres(p.Liters), RateText(p.RateExact)),
                           AgriMoney(p.Refund)});
    }
    FPdf.TableRow({Tr("Voraussichtliche Vergütung"), AgriMoney(FRep.Refund)}, true, rc::NoteFill);
    // Added below the estimated refund, not in place of it, under the same condition as in
    // KeyFigures.
    if (FRep.BelowMinimum && FRep.TotalLiters > 0)
        FPdf.TableRow(
            {Tr("Unter dem Mindestbetrag von %1").arg(AgriMoney(KAgriMinimumRefund)), Tr("keine Auszahlung")},
            true);
    FPdf.EndTable();
    // Leaves a gap before the note box that Run draws next.
    FPdf.FY += 10;
}

} // namespace

void RunAgriDieselReport(TKXRepo& repo, TKXCatalog* catalog, int year, TDate today, const QString& logoFile,
                         QIODevice& out, const TKXReportProgress& progress) {
    // A fresh report for each call, so no model or page content carries over to the next one.
    TAgriReport report(repo, catalog, today, progress);
    report.Run(year, out, logoFile);
}

QString CreateAgriDieselReportFile(TKXRepo& repo, TKXCatalog& catalog, int year, TDate today,
                                   const TKXReportProgress& progress) {
    const QString path = QDir(ReportsDir()).filePath(AgriReportFileName(year, today));
    // The lambda captures by reference, so it may only be called while this function is running.
    // No logo is passed for the file.
    WriteReportFile(
        path, [&](QIODevice& out) { RunAgriDieselReport(repo, &catalog, year, today, {}, out, progress); });
    return path;
}

// The array alternates German key and English text, so entries are added in pairs; a single
// missing string would shift all that follow. Keys must match the texts passed to Tr exactly, and
// placeholders such as %1 have to appear in both halves.
void RegisterAgriReportTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Agrardiesel-Nachweis %1", "Agri diesel statement %1",
        "Auswertung nach § 57 EnergieStG", "Evaluation under § 57 EnergieStG",
        "Betrieb %1", "Farm %1",
        "Verbrauchsjahr %1", "Consumption year %1",
        "unter %1 – keine Auszahlung", "below %1 – no payout",
        "%1 l × %2 €/l", "%1 l × %2 €/l",
        "Voraussichtliche Vergütung", "Estimated refund",
        "Begünstigte Liter", "Eligible liters",
        "Satz je Liter", "Rate per liter",
        "§ 57 Abs. 5 EnergieStG", "§ 57 (5) EnergieStG",
        "Maschinen", "Machines",
        "mit Verbrauch im Jahr", "with consumption in the year",
        "Liter je Maschine", "Liters per machine",
        "Keine Entnahmen oder Tankungen berechtigter Maschinen in %1.", "No withdrawals or fill-ups of eligible machines in %1.",
        "Maschine", "Machine",
        "Kennzeichen / Kennung", "Plate / ID",
        "aus Hoftank", "from farm tank",
        "Tankstelle", "Filling station",
        "Liter", "Liters",
        "Hoftank-Bestände", "Farm tank stock",
        "Bestand am %1", "Stock on %1",
        "Bestand 31.12.%1", "Stock 31 Dec %1",
        "Kein Hoftank angelegt.", "No farm tank set up.",
        "Hoftank", "Farm tank",
        "Bestand 1.1.%1", "Stock 1 Jan %1",
        "Zukäufe", "Purchases",
        "Entnahmen", "Withdrawals",
        "Inventur ±", "Stocktake ±",
        "Bewegungen – %1", "Movements – %1",
        "Keine Bewegungen in %1.", "No movements in %1.",
        "Maschine / Beleg", "Machine / document",
        "Preis", "Price",
        "Bestand", "Stock",
        "Anfang", "Opening",
        "Zukauf", "Purchase",
        "Entnahme", "Withdrawal",
        "Inventur", "Stocktake",
        "Ende", "Closing",
        "Berechnung der Vergütung", "Refund calculation",
        "Satz %1 (§ 57 Abs. 5 EnergieStG)", "Rate %1 (§ 57 (5) EnergieStG)",
        "%1–%2: %3 × %4 €/l (§ 57 Abs. 5 EnergieStG)", "%1–%2: %3 × %4 €/l (§ 57 (5) EnergieStG)",
        "Unter dem Mindestbetrag von %1", "Below the minimum of %1",
        "keine Auszahlung", "no payout",
        "Angaben ohne Gewähr – maßgeblich sind Antrag und Vorgaben des Hauptzollamts.",
        "No liability for accuracy – the application and the requirements of the main customs office are decisive.",
        "Diese Übersicht ist eine Arbeitshilfe aus den Aufzeichnungen in Karvex und ersetzt nicht den amtlichen Antrag.",
        "This overview is a working aid based on the records in Karvex and does not replace the official application.",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
