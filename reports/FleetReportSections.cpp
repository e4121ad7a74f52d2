// The detail sections of the fleet report: costs per vehicle and per group, the monthly chart, costs
// per unit, energy by kind, the deadlines of all vehicles and the idle vehicles.
#include "core/Format.h"
#include "core/Lang.h"
#include "reports/FleetReport.h"
#include "reports/FleetReportRun.h"
#include "reports/Texts.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Lays out figures that were already worked out: the sections read FModel, mostly through its
// alias FF, and apart from rounding and scaling for the chart they calculate nothing. Each section
// writes its heading and then its content at the shared writer FPdf, whose vertical position
// FPdf.FY carries over from one section to the next. Tables run as BeginTable, the rows, then
// EndTable; where a cell holds a graphic, the row is written first with that cell empty and the
// bar or pill is placed from the box DecoratedRow returns. With no data a section either prints a
// short sentence or leaves out its heading as well.
const QString KEur = QStringLiteral("EUR");
// Stands in for a value that does not exist, so that it can't be read as a zero.
const QString KDash = QStringLiteral("–");

QString Money(Currency amount) {
    return FormatMoney(amount, KEur);
}

// Takes a double because the chart's axis steps and month totals are doubles, while the tables
// pass Currency to Money.
QString Whole(double amount) {
    return FormatMoneyWhole(CurrencyFromDouble(0, amount), KEur);
}

// A status other than the three named ones gives a dash, so the pill in the deadline table still
// has a text.
QString StatusText(TKXDueStatus status) {
    switch (status) {
    case dsGood:
        return Tr("in Ordnung");
    case dsSoon:
        return Tr("bald fällig");
    case dsDue:
        return Tr("fällig");
    default:
        return KDash;
    }
}

} // namespace

// Used by the share bars, the chart columns and the legend alike, so a group keeps one colour
// through the report. The legend is the only key to the columns: two groups with the same colour
// could not be told apart there. Groups without a case of their own share the default.
TKXPdfColor GroupColor(TKXVehicleGroup group) {
    switch (group) {
    case vgCar:
        return 0x0E2A5C;
    case vgTwoWheel:
        return 0xF7941D;
    case vgCommercial:
        return 0x5B7BB5;
    case vgTrailer:
        return 0x8E6E53;
    case vgAgri:
        return 0x1E8A5A;
    case vgMachine:
        return 0xA9B4C6;
    default:
        return 0x6B5CA5;
    }
}

// Keeps its heading when there are no vehicles and says so beneath it, unlike the group section,
// which vanishes.
void TFleetReport::VehicleCostSection() {
    SectionHeading(Tr("Kosten je Fahrzeug %1").arg(FYear), {}, 110);
    if (FF.Vehicles.empty()) {
        EmptyText(Tr("Keine Fahrzeuge."));
        return;
    }
    // Used both as the row height of the table and to place the bars, so the two can't drift
    // apart.
    constexpr float KRow = 16;
    FPdf.BeginTable(
        {TKXPdfColumn::Make(Tr("Fahrzeug"), 0, paLeft), TKXPdfColumn::Make(Tr("Gruppe"), 90, paLeft),
         TKXPdfColumn::Make(Tr("Anteil"), 120, paLeft), TKXPdfColumn::Make(QStringLiteral("%"), 45, paRight),
         TKXPdfColumn::Make(Tr("Betrag"), 85, paRight)},
        8.5f, KRow, true);
    for (const TKXFleetVehicle& v : FF.Vehicles) {
        // The share cell stays empty in the text row because the bar is drawn into that column
        // afterwards. A blank plate drops out of the vehicle cell.
        const TRowBox row = DecoratedRow({JoinNonBlank({v.Name, v.Plate}), VehicleGroupName(v.Group),
                                          QString(), FormatPercent(1, v.SharePct), Money(v.Cost)});
        // Half a row above the row's middle is the top of a band KRow high: with the middle at 108
        // and KRow 16 the bar gets 100. Column 2 is the share column, so the index must follow any
        // change to the column order.
        ShareBar(2, rc::Orange, row.Middle() - KRow / 2, v.SharePct);
    }
    // The sum comes from the model instead of being added up here; the share cells stay empty in
    // this line.
    FPdf.TableRow({Tr("Summe"), QString(), QString(), QString(), Money(FModel.VehicleCostSum)}, true,
                  rc::LightFill);
    FPdf.EndTable();
}

void TFleetReport::GroupCostSection() {
    if (FF.Groups.empty())
        return;
    SectionHeading(Tr("Kosten je Fahrzeuggruppe %1").arg(FYear), {}, 110);
    constexpr float KRow = 16;
    FPdf.BeginTable(
        {TKXPdfColumn::Make(Tr("Gruppe"), 0, paLeft), TKXPdfColumn::Make(Tr("Fahrzeuge"), 70, paRight),
         TKXPdfColumn::Make(Tr("Anteil"), 120, paLeft), TKXPdfColumn::Make(QStringLiteral("%"), 45, paRight),
         TKXPdfColumn::Make(Tr("Betrag"), 85, paRight)},
        8.5f, KRow, true);
    for (const TKXFleetGroup& g : FF.Groups) {
        const TRowBox row = DecoratedRow({VehicleGroupName(g.Group), QString::number(g.VehicleCount),
                                          QString(), FormatPercent(1, g.SharePct), Money(g.Amount)});
        // Takes the group's own colour, where the vehicle table uses one colour for all bars.
        ShareBar(2, GroupColor(g.Group), row.Middle() - KRow / 2, g.SharePct);
    }
    FPdf.EndTable();
}

// Draws the chart at absolute positions from FPdf.FY downwards: grid and axis labels, twelve
// stacked columns, then the legend. Larger y values lie further down, so column heights are
// subtracted from the base line.
void TFleetReport::MonthChartSection() {
    SectionHeading(Tr("Kosten je Monat %1").arg(FYear), Tr("nach Fahrzeuggruppe"), 220);
    // Leaves before the axis is used, as its top value is a divisor further down.
    if (FModel.MonthMax <= 0) {
        EmptyText(Tr("In diesem Jahr keine Kosten."));
        return;
    }
    const TKXChartAxis& axis = FModel.Axis;
    // The amount at the highest grid line. With a step of 500 and 4 steps it is 2000, so a cost of
    // 500 becomes 500 * 130 / 2000 = 32.5 units high and ends exactly on the first line above the
    // base.
    const double top = axis.Step * axis.Steps;
    const float left = FPdf.FMarginLeft, width = FPdf.ContentWidth();
    constexpr float KHeight = 130, KLabels = 46;
    const float plotTop = FPdf.FY + 6;
    const float base = plotTop + KHeight;
    // KLabels is kept free on the left for the axis amounts, and the rest is split into twelve
    // equal months. With a width of 514 a slot is (514 - 46) / 12 = 39 and a column about 21.8
    // wide, centred in it.
    const float slot = (width - KLabels) / 12;
    const float columnWidth = 0.56f * slot;
    // Runs to axis.Steps inclusive, because the base line at 0 is drawn too: 4 steps give 5 lines.
    for (int j = 0; j <= axis.Steps; ++j) {
        const float y = base - float(j) * KHeight / float(axis.Steps);
        FPdf.Line(left + KLabels, y, left + width, y, 0.4f, rc::Rule);
        FPdf.Text(left + 40, y + 2.5f, Whole(j * axis.Step), 7, false, rc::Muted, paRight);
    }
    for (int m = 0; m < 12; ++m) {
        const float x = left + KLabels + slot * float(m) + (slot - columnWidth) / 2;
        float y = base;
        for (const TKXFleetGroup& g : FF.Groups) {
            const double amount = g.MonthCosts[std::size_t(m)].ToDouble();
            // A group without a positive amount in the month draws nothing and leaves y alone, so
            // the next group sits directly on the one before.
            if (amount <= 0)
                continue;
            const float h = float(amount * KHeight / top);
            FPdf.Rect(x, y - h, columnWidth, h, GroupColor(g.Group), PdfNoColor);
            // Moves the foot of the next segment to the top of this one; without it the groups
            // would cover each other.
            y -= h;
        }
        const float centre = x + columnWidth / 2;
        FPdf.Text(centre, base + 11, ShortMonthName(m + 1), 7, false, rc::Muted, paCenter);
        // The figure beneath the month comes from the model's totals, not from the segments drawn;
        // a month without a positive total gets only its name.
        const double total = FModel.MonthTotals[std::size_t(m)];
        if (total > 0)
            FPdf.Text(centre, base + 21, Whole(total), 6.5f, true, rc::Text, paCenter);
    }
    // Starts below the two text lines under the columns, the month name at 11 and the total at 21.
    float ly = base + 38;
    float x = left + KLabels;
    for (const TKXFleetGroup& g : FF.Groups) {
        // An entry takes 107 units, the text box starting at 11 and being 96 wide, so one that
        // would cross the right edge starts a new line. The step of 112 leaves a gap between
        // entries.
        if (x + 110 > left + width) {
            x = left + KLabels;
            ly += 13;
        }
        FPdf.Rect(x, ly - 7, 7, 7, GroupColor(g.Group), PdfNoColor, 1.5f);
        FPdf.TextBox(x + 11, ly, 96,
                     VehicleGroupName(g.Group) + QStringLiteral(" · ") + FormatMoneyWhole(g.Amount, KEur),
                     7.5f, false, rc::Text);
        x += 112;
    }
    // The drawing used its own coordinates, so the writer's position is set below the last legend
    // line; otherwise the next section would start on top of the chart.
    FPdf.FY = ly + 10;
}

// Expects one of the three real counter kinds: anything but km and miles gets the hours heading.
// UnitCostSection calls it only for kinds that have vehicles.
void TFleetReport::UnitTable(TKXCounterKind kind) {
    const TKXFleetUsage& usage = FF.Usage[std::size_t(kind)];
    const QString unit = CounterUnitText(kind);
    SubHeading(kind == ckKm      ? Tr("Fahrzeuge mit Kilometerzähler")
               : kind == ckMiles ? Tr("Fahrzeuge mit Meilenzähler")
                                 : Tr("Fahrzeuge mit Betriebsstundenzähler"));
    FPdf.BeginTable({TKXPdfColumn::Make(Tr("Fahrzeug"), 0, paLeft),
                     TKXPdfColumn::Make(kind == ckHours ? Tr("Betriebsstunden") : Tr("Strecke"), 90, paRight),
                     TKXPdfColumn::Make(Tr("Kosten"), 80, paRight),
                     TKXPdfColumn::Make(Tr("Kosten je %1").arg(unit), 80, paRight),
                     TKXPdfColumn::Make(Tr("Ø Verbrauch"), 90, paRight)},
                    8.5f, 16, true);
    for (const TKXFleetVehicle& v : FF.Vehicles) {
        if (v.CounterKind != kind)
            continue;
        // Distances are rounded to whole units before formatting, so 12345.6 is shown as 12346.
        // Cost per unit and consumption show a dash unless they are above zero.
        FPdf.TableRow(
            {v.Name, FormatCounter(kind, std::nearbyint(v.Distance)), Money(v.Cost),
             v.CostPerUnit > Currency() ? Money(v.CostPerUnit) : KDash,
             v.AvgConsumption > 0 ? FormatConsumption(kind, v.EnergyUnit, v.AvgConsumption) : KDash});
    }
    // The cost per unit is the one the model holds for the whole kind, not a mean of the rows.
    // Average consumption has no total, since each vehicle brings its own energy unit.
    FPdf.TableRow({Tr("Summe"), FormatCounter(kind, std::nearbyint(usage.Distance)), Money(usage.Cost),
                   usage.CostPerUnit > Currency() ? Money(usage.CostPerUnit) : KDash, QString()},
                  true, rc::LightFill);
    FPdf.EndTable();
}

// Makes one table per counter kind, since a cost per km and a cost per hour can't be added or
// compared. When no vehicle has a counter the whole section is left out, so the line on vehicles
// without one only ever follows at least one table.
void TFleetReport::UnitCostSection() {
    const auto used = [&](TKXCounterKind kind) { return FF.Usage[std::size_t(kind)].VehicleCount > 0; };
    if (!used(ckKm) && !used(ckMiles) && !used(ckHours))
        return;
    SectionHeading(Tr("Kosten je Einheit %1").arg(FYear), Tr("km und Betriebsstunden getrennt"), 110);
    for (const TKXCounterKind kind : {ckKm, ckMiles, ckHours})
        if (used(kind))
            UnitTable(kind);
    const TKXFleetUsage& none = FF.Usage[std::size_t(ckNone)];
    if (none.VehicleCount > 0) {
        // Comes before FPdf.FY is read, so that the text and the step after it use the position
        // this call leaves. The same 20 units are reserved and then used up.
        FPdf.EnsureSpace(20);
        FPdf.Text(
            FPdf.FMarginLeft, FPdf.FY + 14,
            Tr("Ohne Zähler (nur Kosten): %1, %2").arg(VehicleCountText(none.VehicleCount), Money(none.Cost)),
            8, false, rc::Muted);
        FPdf.FY += 20;
    }
}

void TFleetReport::EnergySection() {
    SectionHeading(Tr("Energie nach Art %1").arg(FYear), {}, 110);
    if (FF.Energy.empty()) {
        EmptyText(Tr("Keine Tankungen oder Ladungen im Jahr."));
    } else {
        // Electricity is counted in charges: with it among the lines the column counts fills of both kinds.
        const bool charges = std::any_of(FF.Energy.begin(), FF.Energy.end(),
                                         [](const TKXFleetEnergy& e) { return e.Kind == feElectric; });
        FPdf.BeginTable({TKXPdfColumn::Make(Tr("Energieart"), 0, paLeft),
                         TKXPdfColumn::Make(charges ? Tr("Anzahl") : Tr("Tankungen"), 80, paRight),
                         TKXPdfColumn::Make(Tr("Menge"), 110, paRight),
                         TKXPdfColumn::Make(Tr("Betrag"), 90, paRight)},
                        8.5f, 16, true);
        for (const TKXFleetEnergy& e : FF.Energy)
            FPdf.TableRow({FleetEnergyName(e.Kind), QString::number(e.FillCount), FleetEnergyQuantityText(e),
                           Money(e.Amount)});
        // The quantity has no sum, because the lines may be in different units such as litres and
        // charged energy.
        FPdf.TableRow({Tr("Summe"), QString::number(FModel.FillCount), QString(), Money(FF.EnergyAmount)},
                      true, rc::LightFill);
        FPdf.EndTable();
    }
    // Stands outside the branch above, so the note depends only on its own flag and not on the
    // energy table.
    if (FF.HasAgriDiesel)
        NoteBox(
            Tr("Agrardiesel %1: %2 begünstigt, voraussichtliche Vergütung %3 – Einzelheiten im "
               "Agrardiesel-Nachweis.")
                .arg(QString::number(FYear), FormatLitres(FF.AgriDieselLiters), Money(FF.AgriDieselRefund)));
}

void TFleetReport::DeadlineSection() {
    SectionHeading(Tr("Fristen im Fuhrpark"), Tr("Stand %1").arg(FormatDateOrDash(FToday)), 110);
    if (FF.Deadlines.empty()) {
        EmptyText(Tr("Keine offenen Fristen."));
        return;
    }
    constexpr float KRow = 18;
    FPdf.BeginTable({TKXPdfColumn::Make(Tr("Fahrzeug"), 130, paLeft),
                     TKXPdfColumn::Make(Tr("Frist"), 0, paLeft), TKXPdfColumn::Make(Tr("Fällig"), 95, paLeft),
                     TKXPdfColumn::Make(Tr("Status"), 70, paLeft),
                     TKXPdfColumn::Make(Tr("Restzeit"), 95, paRight)},
                    8.5f, KRow, true);
    for (const TKXFleetDeadline& d : FF.Deadlines) {
        const TKXReminderState& s = d.State;
        // A deadline can have a date, a counter reading or both; the cell joins what is there and
        // stays empty when neither is set.
        QString due = s.DueDate > 0 ? FormatDateOrDash(s.DueDate) : QString();
        if (s.DueCounter > 0)
            due = JoinNonBlank({due, FormatCounter(d.CounterKind, s.DueCounter)});
        // The counter wins when the state is marked as decided by it, even if a date is shown in
        // the due cell as well; then the days count, and only a deadline with neither is called
        // undated.
        const QString remaining = s.ByCounter     ? RemainingText(d.CounterKind, s.CounterLeft)
                                  : s.DueDate > 0 ? DueDaysText(s.DaysLeft)
                                                  : Tr("ohne Termin");
        const TRowBox row = DecoratedRow({d.VehicleName, s.Title, due, QString(), remaining});
        // Drawn into column 3, whose cell the row left empty. The small offset below the row's
        // middle is there because the pill's text is to line up with the row's text.
        StatusPill(s.Status, StatusText(s.Status), FPdf.ColumnX(3) + 5, row.Middle() + 2.6f);
    }
    FPdf.EndTable();
}

// Which vehicles are idle is settled in the model; the heading only names the limit KDormantDays.
// A vehicle that never had an entry shows a dash as its last one.
void TFleetReport::DormantSection() {
    if (FF.Dormant.empty())
        return;
    SectionHeading(Tr("Ruhende Fahrzeuge"), Tr("ohne Eintrag seit mehr als %1 Tagen").arg(KDormantDays), 110);
    FPdf.BeginTable({TKXPdfColumn::Make(Tr("Fahrzeug"), 0, paLeft),
                     TKXPdfColumn::Make(Tr("Gruppe"), 100, paLeft),
                     TKXPdfColumn::Make(Tr("Letzter Eintrag"), 100, paLeft),
                     TKXPdfColumn::Make(Tr("Ruhe"), 150, paRight)},
                    8.5f, 16, true);
    for (const TKXFleetVehicle& v : FF.Dormant)
        FPdf.TableRow({JoinNonBlank({v.Name, v.Plate}), VehicleGroupName(v.Group),
                       v.LastEntry > 0 ? FormatDateOrDash(v.LastEntry) : KDash, IdleText(v)});
    FPdf.EndTable();
}

// The array alternates German text and English text, so a missing or extra string would shift
// every pair after it. The German side is the lookup key and must match the text given to Tr
// character for character, including the agricultural diesel sentence that is split over two
// literals above. Both sides need the same placeholders, as the values are filled in after
// translation.
void RegisterFleetReportTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Fuhrpark-Bericht", "Fleet report",
        "Fuhrpark-Bericht %1", "Fleet report %1",
        "Fuhrpark %1", "Fleet %1",
        "Gesamtkosten %1", "Total costs %1",
        "Fahrzeuge aktiv", "Active vehicles",
        "davon %1 ruhend", "%1 of them idle",
        "Fällige Fristen", "Deadlines due",
        "%1 fällig · %2 bald fällig", "%1 due · %2 due soon",
        "alles im grünen Bereich", "all in the green",
        "Energie gesamt", "Total energy",
        "Kosten je Fahrzeug %1", "Cost per vehicle %1",
        "Keine Fahrzeuge.", "No vehicles.",
        "Fahrzeug", "Vehicle",
        "Gruppe", "Group",
        "Kosten je Fahrzeuggruppe %1", "Costs per vehicle group %1",
        "Fahrzeuge", "Vehicles",
        "Kosten je Monat %1", "Costs per month %1",
        "Kosten je Monat", "Costs per month",
        "nach Fahrzeuggruppe", "by vehicle group",
        "In diesem Jahr keine Kosten.", "No costs this year.",
        "Kosten je Einheit %1", "Cost per unit %1",
        "km und Betriebsstunden getrennt", "km and operating hours kept separate",
        "Fahrzeuge mit Kilometerzähler", "Vehicles with odometer (km)",
        "Fahrzeuge mit Meilenzähler", "Vehicles with mile counter",
        "Fahrzeuge mit Betriebsstundenzähler", "Vehicles with hour meter",
        "Betriebsstunden", "Operating hours",
        "Strecke", "Distance",
        "Kosten", "Costs",
        "Ø Verbrauch", "Avg. consumption",
        "Ohne Zähler (nur Kosten): %1, %2", "Without counter (costs only): %1, %2",
        "Energie nach Art %1", "Energy by type %1",
        "Keine Tankungen oder Ladungen im Jahr.", "No refuels or charges this year.",
        "Energieart", "Energy type",
        "Tankungen", "Refuels",
        "Anzahl", "Count",
        "Agrardiesel %1: %2 begünstigt, voraussichtliche Vergütung %3 – Einzelheiten im Agrardiesel-Nachweis.",
        "Agri diesel %1: %2 eligible, estimated refund %3 – details in the agri diesel statement.",
        "Fristen im Fuhrpark", "Deadlines across the fleet",
        "Ruhende Fahrzeuge", "Idle vehicles",
        "ohne Eintrag seit mehr als %1 Tagen", "no entry for more than %1 days",
        "Letzter Eintrag", "Last entry",
        "Ruhe", "Idle",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
