/*
 * Builds the start page for the current vehicle: key figures, costs per month, the next deadlines
 * and the newest entries. BuildContent loads the insights, the vehicle info, the currency and the
 * names into members, and the other Build methods draw from them, so they must run after it. The
 * phone gets one column under a coloured hero, the desktop tiles, two cards side by side and a
 * table. What tiles, texts, colours and chart data show is decided by free functions that take the
 * loaded figures and touch no widget, so both layouts can share them. Clicks leave the page
 * through handlers that ask the shell when they fire.
 */
#include "pages/start/Overview.h"
#include "pages/start/OverviewLook.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/Stats.h"
#include "logic/VehicleInfo.h"
#include "pages/start/OverviewLayout.h"
#include "pages/start/OverviewRoutines.h"
#include "ui/PhotosAvatar.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace kx {

namespace {

const QString KSep = QStringLiteral(" · ");
// Stands in for a value that cannot be given, so that a tile or table cell does not look empty.
const QString KDash = QStringLiteral("–");

using TOverviewLook = TKXOverviewLook;

QString Money(Currency amount, const QString& currency) {
    return FormatMoney(amount, currency);
}

// Gives an empty text when the vehicle has no counter or the cost per unit is not above zero;
// callers take the empty text as "leave this part out".
QString PerUnit(const TKXInsights& ins, const QString& currency) {
    if (ins.CounterKind == ckNone || ins.CostPerUnit <= Currency())
        return {};
    return Tr("%1 je %2").arg(Money(ins.CostPerUnit, currency), CounterUnitText(ins.CounterKind));
}

// Skips empty parts so that no separator is left dangling: "A", "" and "B" give "A · B", and a
// list of empty parts gives an empty text.
QString Join(const QStringList& parts) {
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty())
            shown << part;
    return shown.join(KSep);
}

// Starts from a tile with a dash and "noch keine" and fills it step by step. The caption follows
// the last fill itself when there is one, otherwise the kind of energy the tank takes, so an
// electric car without entries already reads "Letzte Ladung".
TKXKpiSpec LastFuelTile(const TKXInsights& ins, bool desktop, const QString& currency) {
    const TKXLastFuel& fuel = ins.LastFuel;
    const bool charge = fuel.Found ? FillKindOf(fuel.EnergyId, ins.EnergyId) == fkCharge
                                   : TankFillKind(ins.EnergyId) == fkCharge;
    TKXKpiSpec tile{charge ? Tr("Letzte Ladung") : Tr("Letzte Tankung"), KDash, {}, Tr("noch keine")};
    if (!fuel.Found)
        return tile;
    // A fill of another kind than tank 1's (a charge of a petrol car) is priced in its own energy's unit.
    const TKXEnergyUnit unit = IsOwnKindFill(fuel.EnergyId, ins.EnergyId)
                                   ? ins.EnergyUnit
                                   : EnergyUnitOf(fuel.EnergyId, DefaultEnergyUnit(fuel.EnergyId));
    tile.Value = Money(fuel.Amount, currency);
    tile.Sub = FormatDateOrDash(fuel.Date);
    // Without a market price to compare with, the date set above stays as the line under the
    // amount.
    if (!fuel.HasMarket)
        return tile;
    // A saving replaces the date and is shown in green; a price above the market is turned
    // positive for the text, so a saving of -3 reads as 3 above market. At exactly zero neither
    // branch applies and the date stays.
    if (fuel.Saving > Currency()) {
        tile.Sub = Tr("%1 gespart").arg(Money(fuel.Saving, currency));
        tile.SubColor = TKXTheme::GoodText;
    } else if (fuel.Saving < Currency()) {
        tile.Sub = Tr("%1 über Markt").arg(Money(-fuel.Saving, currency));
    }
    // The difference is held in whole currency units per unit of energy and shown in cents: 0.05
    // becomes 5. It is added to whatever the line already says, on the desktop only, where the
    // tile has room.
    if (desktop && fuel.PriceDiff > Currency())
        tile.Sub += KSep + Tr("%1 ct/%2 unter Markt")
                               .arg(FormatDecimal(0, fuel.PriceDiff.ToDouble() * 100), EnergyUnitText(unit));
    return tile;
}

// Shows a dash and what is needed for a first average until there is a positive one. The wording
// follows the tank's energy, so a battery speaks of charges.
TKXKpiSpec ConsumptionTile(const TKXInsights& ins, bool desktop) {
    const bool battery = TankFillKind(ins.EnergyId) == fkCharge;
    TKXKpiSpec tile{
        Tr("Ø Verbrauch"), KDash, {}, battery ? Tr("ab zwei vollen Ladungen") : Tr("ab zwei Volltankungen")};
    if (ins.AvgConsumption <= 0)
        return tile;
    tile.Value = FormatDecimal(1, ins.AvgConsumption);
    tile.Unit = ConsumptionUnitText(ins.CounterKind, ins.EnergyUnit);
    // The hint about two full fills no longer applies once there is an average; the line stays
    // empty unless the range below fills it.
    tile.Sub.clear();
    // A single interval has no range, hence more than one. The first arg call fills %1 with the
    // count, the second fills %2 and %3 with the lowest and highest value: 5 fills between 6 and 7
    // read as "letzte 5 Tankungen" and the range, with one decimal each.
    if (desktop && ins.RecentCount > 1)
        tile.Sub = (battery ? Tr("letzte %1 Ladungen %2–%3") : Tr("letzte %1 Tankungen %2–%3"))
                       .arg(ins.RecentCount)
                       .arg(FormatDecimal(1, ins.RecentMin), FormatDecimal(1, ins.RecentMax));
    return tile;
}

// Makes one table cell, for the heading as well as for the rows. Callers pass the width 0 with
// alClient, where the cell takes the space the fixed columns leave.
TKXLabel* Cell(QWidget* parent, const QString& text, const TKXTextStyle& style, TKXAlign align, double width,
               TKXTextAlign textAlign) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetTrimming(ttCharacter);
    label->SetHAlign(textAlign);
    label->SetText(text);
    label->SetWidth(width);
    label->SetAlign(align);
    // A right-aligned cell keeps a gap to the column on its left, however long its text.
    if (textAlign == taTrailing)
        label->SetPadding(TKXMargins(TOverviewLook::CellGap, 0, 0, 0));
    return label;
}

// The energy's catalog name in the UI language; empty for an unknown id.
QString EnergyName(TKXCatalog& catalog, const QString& energyId) {
    return energyId.isEmpty() ? QString() : catalog.ItemName(energyId, IsEnglish());
}

// The unit a refuel's quantity is counted in: that of the tank holding its energy, read as the key
// figures read a tank's unit (an electric energy kept in litres is in kWh).
TKXEnergyUnit FuelUnit(const TKXVehicleInfo& info, const QString& energyId) {
    return EnergyUnitOf(energyId, info.UnitOf(energyId));
}

} // namespace

// ---- decisions ----

QString CostSubLine(const TKXInsights& ins, const QString& currency) {
    // Either part may be missing and is then dropped with its separator; if both are missing the
    // text is empty and the hero leaves the line out.
    return Join(
        {PerUnit(ins, currency), ChangeText(ins.HasPrev, ins.CostPrevToDate.ToDouble(), ins.ChangePct)});
}

// Chooses the tiles by what the vehicle has and by the layout. With a tank and a counter the
// desktop shows costs, consumption, last fill and distance, the phone consumption, last fill,
// distance and forecast: four each. A vehicle with neither gets costs and entries on the desktop
// and no tile at all on the phone.
std::vector<TKXKpiSpec> KeyFigureTiles(const TKXInsights& ins, bool desktop, const QString& currency) {
    std::vector<TKXKpiSpec> tiles;
    const bool counter = ins.CounterKind != ckNone;
    // The phone leaves this tile out because its hero already shows the year's costs.
    if (desktop)
        tiles.push_back({Tr("Kosten %1").arg(ins.Year),
                         Money(ins.CostYear, currency),
                         {},
                         ChangeText(ins.HasPrev, ins.CostPrevToDate.ToDouble(), ins.ChangePct),
                         0,
                         true});
    // Consumption is a quantity per distance or hour, so it needs the tank and the counter; the
    // last fill below needs the tank alone.
    if (ins.HasTank && counter)
        tiles.push_back(ConsumptionTile(ins, desktop));
    if (ins.HasTank)
        tiles.push_back(LastFuelTile(ins, desktop, currency));
    if (counter) {
        TKXKpiSpec distance{CounterText(ins.CounterKind, ins.Year),
                            FormatDecimal(0, ins.Distance),
                            CounterUnitText(ins.CounterKind),
                            {}};
        // The desktop puts the forecast under the distance, the phone gives it a tile of its own
        // further down. Without a forecast the desktop line stays empty and the phone's tile shows
        // a dash.
        if (desktop && ins.Forecast > 0)
            distance.Sub =
                Tr("Prognose %1").arg(FormatCounter(ins.CounterKind, ForecastHundreds(ins.Forecast)));
        tiles.push_back(distance);
    }
    if (!desktop && counter)
        tiles.push_back({Tr("Prognose Jahr"),
                         ins.Forecast > 0 ? FormatDecimal(0, ForecastHundreds(ins.Forecast)) : KDash,
                         CounterUnitText(ins.CounterKind),
                         {}});
    // Fills up a short row: without a tank there are two tiles so far, costs and distance, and the
    // number of entries becomes the third.
    if (desktop && tiles.size() < 4)
        tiles.push_back({Tr("Einträge"), QString::number(ins.YearEntryCount), {}, QString::number(ins.Year)});
    return tiles;
}

// The running year ends at the present month so that the chart has no empty months ahead. With
// today in October 2026, 2026 gives 10 and 2025 gives 12.
int ChartMonths(int year, TDate today) {
    int todayYear = 0, month = 0, day = 0;
    DecodeDate(today, todayYear, month, day);
    return year == todayYear ? month : 12;
}

// Labels the months from January on; the number of labels decides how many months CostMonthChart
// draws.
TKXMonthChart MonthChart(const TKXInsights& ins) {
    const int months = std::clamp(ChartMonths(ins.Year, ins.Today), 1, 12);
    std::vector<QString> labels;
    for (int m = 1; m <= months; ++m)
        labels.push_back(ShortMonthName(m));
    return CostMonthChart(ins, std::move(labels));
}

// Turns the monthly costs into one series per cost group, with as many values as there are labels.
// The labels are moved in, so the caller's list is used up.
TKXMonthChart CostMonthChart(const TKXInsights& ins, std::vector<QString> labels) {
    TKXMonthChart chart;
    chart.Labels = std::move(labels);
    // Cuts to twelve because the label's index also selects the month in MonthCosts; taking the
    // minimum keeps a shorter list from being padded with empty labels.
    chart.Labels.resize(std::min(chart.Labels.size(), size_t(12)));
    const size_t months = chart.Labels.size();
    // The group of other costs is drawn only when the split has an amount for it. Both loops below
    // use this flag, so the legend does not name a group that has no series.
    const bool other = ins.Split.Other != Currency();
    for (TKXCostGroup group : {cgFixed, cgMaintenance, cgEnergy, cgOther}) {
        if (group == cgOther && !other)
            continue;
        std::vector<double> values;
        for (size_t m = 0; m < months; ++m)
            values.push_back(ins.MonthCosts[group][m].ToDouble());
        chart.Series.push_back(std::move(values));
        chart.Colors.push_back(CostGroupColor(group));
    }
    // The legend has its own order: energy, maintenance, fixed, other, while the series run fixed,
    // maintenance, energy, other. Names and colours are pushed together, so the legend must be
    // matched to the series by colour and not by index.
    for (TKXCostGroup group : {cgEnergy, cgMaintenance, cgFixed, cgOther}) {
        if (group == cgOther && !other)
            continue;
        chart.LegendLabels.push_back(CostGroupName(group));
        chart.LegendColors.push_back(CostGroupColor(group));
    }
    return chart;
}

// Puts the total per unit in front and its shares behind it. The shares have two decimals and no
// currency, as the leading amount already names it; without a total the whole line is left out.
QString PerUnitText(const TKXInsights& ins, const QString& currency) {
    const QString perUnit = PerUnit(ins, currency);
    if (perUnit.isEmpty())
        return {};
    return perUnit + KSep +
           Tr("Energie %1 · Wartung %2 · Fix %3")
               .arg(FormatDecimal(2, ins.EnergyPerUnit.ToDouble()),
                    FormatDecimal(2, ins.MaintenancePerUnit.ToDouble()),
                    FormatDecimal(2, ins.FixedPerUnit.ToDouble()));
}

// Measures what is left for the description beside date, kind and amount. Consumption is shown if
// 200 then remain, the reading if 220 remain after both, so a narrowing card loses the reading
// first and then consumption. With column widths of 100 and 90, say, 400 left gives 300 and 210:
// consumption stays, the reading goes; from 410 on both are shown.
TKXRecentColumns RecentColumnsAt(double cardWidth) {
    const double free = cardWidth - 2 * TOverviewLook::TablePadX - TOverviewLook::DateWidth -
                        TOverviewLook::DescriptionGap - TOverviewLook::KindWidth - TOverviewLook::AmountWidth;
    return {free - TOverviewLook::ConsumptionWidth >= 200,
            free - TOverviewLook::ConsumptionWidth - TOverviewLook::CounterWidth >= 220};
}

// Sets both colours in every branch, the default included, so callers need not rely on their start
// values. Fuel and events borrow colours of the due statuses as a look; no deadline is meant.
void RecentEntryColors(TKXEntryKind kind, QRgb& back, QRgb& fore) {
    switch (kind) {
    case ekFuel:
        back = TKXTheme::SoonBack;
        fore = TKXTheme::SoonStrong;
        return;
    case ekTrip:
        back = TKXOverviewLook::TripBack;
        fore = TKXOverviewLook::TripFore;
        return;
    case ekTire:
    case ekFluid:
        back = TKXOverviewLook::QuietBack;
        fore = TKXTheme::TextMuted;
        return;
    case ekEvent:
        back = TKXTheme::DueBack;
        fore = TKXTheme::DueStrong;
        return;
    default:
        back = TKXTheme::NoneBack;
        fore = TKXTheme::NoneFore;
        return;
    }
}

// Takes the first name that exists. A fuel entry uses its energy's name, else the name of its
// kind, and adds the quantity when it is above zero. Other entries try their own title, then the
// category, then the kind, so the row has a heading even for an entry with few details.
QString RecentTitle(const TKXEntry& entry, TKXCatalog& catalog, TKXEnergyUnit unit) {
    if (entry.HasFuel) {
        QString title = EnergyName(catalog, entry.Fuel.EnergyId);
        if (title.isEmpty())
            title = EntryKindName(entry.Kind, entry.Fuel.EnergyId);
        if (entry.Fuel.Quantity > 0)
            title += KSep + FormatQuantity(unit, 1, entry.Fuel.Quantity);
        return title;
    }
    if (!entry.Title.isEmpty())
        return entry.Title;
    if (!entry.CategoryId.isEmpty())
        return CategoryName(catalog, entry.CategoryId);
    return EntryKindName(entry.Kind, QString());
}

// The kind must be that of the counter the entry was read from, as it decides the unit. A reading
// of 0 counts as not given and is left out, as is a missing station.
QString RecentSub(const TKXEntry& entry, TKXCounterKind kind) {
    QString sub = FormatDateOrDash(entry.Date);
    if (entry.CounterValue > 0 && kind != ckNone)
        sub += KSep + FormatCounter(kind, entry.CounterValue);
    if (entry.HasFuel && !entry.Fuel.StationName.isEmpty())
        sub += KSep + entry.Fuel.StationName;
    return sub;
}

// The table's counterpart to RecentTitle: it adds the station, which has no column of its own, and
// does not fall back to the kind, which has one.
QString RecentDescription(const TKXEntry& entry, TKXCatalog& catalog, TKXEnergyUnit unit) {
    if (entry.HasFuel) {
        QString text = EnergyName(catalog, entry.Fuel.EnergyId);
        if (entry.Fuel.Quantity > 0)
            text = Join({text, FormatQuantity(unit, 1, entry.Fuel.Quantity)});
        return Join({text, entry.Fuel.StationName});
    }
    if (!entry.Title.isEmpty())
        return entry.Title;
    return CategoryName(catalog, entry.CategoryId);
}

// A consumption belongs to the fill that ends an interval. With fills A, B and C and a valid
// interval from A to B, the value appears at B, while A shows a dash because no interval ends
// there.
QString RecentConsumption(const TKXEntry& entry, const TKXInsights& ins) {
    QString text = KDash;
    if (!entry.HasFuel)
        return text;
    for (const TKXConsumptionInterval& interval : ins.Intervals)
        if (interval.Valid && interval.ToId == entry.Id)
            text = FormatConsumption(ins.CounterKind, ins.EnergyUnit, interval.Value);
    return text;
}

// Loads each listed entry with its details through the given loader and keeps the order. An entry
// that cannot be loaded is left out without losing the others, so the result may be shorter than
// count.
std::vector<TKXEntry> LoadRecent(const std::vector<TKXEntry>& list, int count, const TKXEntryLoader& load) {
    std::vector<TKXEntry> loaded;
    // A negative count is raised to 0 before the cast; as an unsigned number it would become huge
    // and the whole list would be loaded.
    const size_t n = std::min(list.size(), static_cast<size_t>(std::max(0, count)));
    for (size_t i = 0; i < n; ++i) {
        try {
            // An empty result is skipped silently, while an exception is logged with the entry's
            // id.
            if (std::optional<TKXEntry> entry = load(list[i].Id))
                loaded.push_back(std::move(*entry));
        } catch (const std::exception& error) {
            qCWarning(lcKxUi) << "overview: entry" << list[i].Id << "left out:" << error.what();
        }
    }
    return loaded;
}

// ---- page ----

TKXOverviewPage::TKXOverviewPage(QWidget* parent) : TKXPage(parent) {}

QString TKXOverviewPage::Title() const {
    return Tr("Übersicht");
}

// With full bleed the page gives up its own padding so that the hero can reach the edges;
// BuildMobile then sets the padding on the body instead.
double TKXOverviewPage::ContentPadding() const {
    return FFullBleed ? 0 : TKXPage::ContentPadding();
}

// The qualified call is needed: inside the class the plain name finds this member and hides the
// free function.
QString TKXOverviewPage::Money(Currency amount) const {
    return kx::Money(amount, FCurrency);
}

// Returns a click handler that holds copies of its arguments, since callers pass temporaries and
// loop values. The shell is looked up at the click, not when the handler is made. The parameter
// takes effect with push; a plain navigation passes an empty one.
TKXNotifyEvent TKXOverviewPage::Go(const QString& route, bool push, const QString& param) {
    return [this, route, push, param](QObject*) {
        if (!FShell)
            return;
        if (push)
            FShell->Push(route, param);
        else
            FShell->Navigate(route, QString());
    };
}

void TKXOverviewPage::BuildContent() {
    ClearHeaderActions();
    // The hero takes the place of the phone's header. The state without a vehicle has no hero, so
    // it turns the header on again below.
    FHideMobileHeader = true;
    // Reset on each build because only BuildMobile sets it; a page rebuilt for the desktop would
    // otherwise keep the phone's missing padding.
    FFullBleed = false;
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty()) {
        FHideMobileHeader = false;
        AddNoVehicleState(FBody, QStringLiteral("car"), this);
        return;
    }
    // Taken once and used for the year as well as the day, so both agree even if the page is built
    // around midnight on New Year's Eve.
    const TDate today = TKXClock::Today();
    FIns = BuildInsights(app.Repo(), vehicleId, YearOf(today), today);
    FInfo = LoadVehicleInfo(app.Repo(), vehicleId);
    const std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(vehicleId);
    // Falls back to EUR when the vehicle cannot be loaded or has no currency, as the amounts below
    // need a code to be formatted with.
    FCurrency = vehicle && !vehicle->CurrencyCode.isEmpty() ? vehicle->CurrencyCode : QStringLiteral("EUR");
    FVehicleId = vehicleId;
    FVehicleName = vehicle ? vehicle->Name : QString();
    FPlate = vehicle ? vehicle->Plate : QString();
    FVehicleType = vehicle ? vehicle->VehicleTypeId : QString();
    if (IsMobile())
        BuildMobile();
    else
        BuildDesktop();
}

// Stacks hero, key figures, deadlines and entries. Without entries an invitation takes the place
// of the figures and the recent list is left out, while the deadlines still show.
void TKXOverviewPage::BuildMobile() {
    FFullBleed = true;
    const TKXMargins pad = FBody->Padding();
    // Restores the side padding on the body after full bleed has removed the page's own. The top
    // is 0 so that the hero touches the upper edge, and the bottom keeps its former value.
    FBody->SetPadding(TKXMargins(TKXTheme::Page.PaddingMobile, 0, TKXTheme::Page.PaddingMobile, pad.Bottom));
    BuildHero();
    if (FIns.EntryCount > 0)
        BuildKeyFigures(false);
    else
        BuildNoEntries();
    BuildNextDeadlines(3);
    if (FIns.EntryCount > 0)
        BuildRecentMobile();
}

void TKXOverviewPage::BuildDesktop() {
    // Without entries there is nothing to chart or list, so the tiles, cards and table all give
    // way to the invitation and the deadlines.
    if (FIns.EntryCount == 0) {
        BuildNoEntries();
        BuildNextDeadlines(5);
        return;
    }
    BuildKeyFigures(true);
    auto* split = new TKXSplitRow(FBody);
    BuildMonthCard(split->LeftCard());
    BuildDeadlineCard(split->RightCard());
    BuildRecentDesktop();
}

void TKXOverviewPage::BuildNoEntries() {
    TKXKit::Empty(
        FBody, QStringLiteral("list"), Tr("Noch keine Einträge"),
        Tr("Erfasse die erste Tankung, Rechnung oder Wartung – hier erscheinen dann Kosten, Verbrauch "
           "und Fristen."),
        Tr("Ersten Eintrag erfassen"), [this](QObject*) {
            if (FShell)
                FShell->NewEntry();
        });
}

// Leaves out the heading too when there is no reminder; the desktop card shows a note in that
// case.
void TKXOverviewPage::BuildNextDeadlines(int count) {
    if (FIns.Reminders.empty())
        return;
    TKXKit::Section(FBody, Tr("Als Nächstes fällig"), Tr("Alle"), Go(QStringLiteral("deadlines"), false));
    AddDeadlineRows(TKXKit::ListCard(FBody), count, false);
}

// Adds up to count rows in the order the insights list the reminders. The compact form is for the
// desktop card: no icon, no side padding and a fixed lower height, since the card brings its own
// padding.
void TKXOverviewPage::AddDeadlineRows(QWidget* parent, int count, bool compact) {
    const int n = std::min<int>(count, static_cast<int>(FIns.Reminders.size()));
    for (int i = 0; i < n; ++i) {
        const TKXReminderState& state = FIns.Reminders[i];
        QRgb back = 0, fore = 0;
        DueStatusColors(state.Status, back, fore);
        TKXListRow* row = TKXKit::ListRow(parent, compact ? QString() : DeadlineIcon(state.TemplateId), back,
                                          fore, state.Title, DueText(state, FIns.CounterKind), {}, {},
                                          Go(QStringLiteral("reminder_edit"), true, state.Id), false);
        // Before the badge: the row measures its height without the badge line when the badge is set.
        if (compact) {
            const TKXMargins pad = row->Padding();
            row->SetPadding(TKXMargins(0, pad.Top, 0, pad.Bottom));
            row->SetHeight(TOverviewLook::CompactRowHeight);
        }
        row->SetBadge(DueRelativeText(state, FIns.CounterKind), state.Status, false);
    }
}

// Builds the phone's coloured head: the bar with vehicle chooser and bell on top, the year's costs
// below, and the curve into the page at the bottom. The updates are held back until EndUpdate at
// the end, so an early return in between would leave the hero locked.
void TKXOverviewPage::BuildHero() {
    using L = TOverviewLook;
    auto* hero = new TKXRectangle(FBody);
    hero->BeginUpdate();
    hero->SetFill(TKXTheme::Brand);
    hero->SetStroke(0);
    hero->SetHitTest(false);
    hero->SetHeight(L::HeroHeight);
    // The negative side margins cancel the body's padding of the same size, which brings the
    // colour to the screen's edges. The negative bottom margin lets the next block overlap the
    // hero by HeroSpill.
    hero->SetMargins(
        TKXMargins(-TKXTheme::Page.PaddingMobile, 0, -TKXTheme::Page.PaddingMobile, -L::HeroSpill));
    hero->SetPadding(TKXMargins(L::HeroPad, L::HeroPad, L::HeroPad, 0));

    // The light page colour curving into the hero.
    auto* curve = new TKXRectangle(hero);
    curve->SetHeight(L::CurveHeight);
    // Cancels the hero's own side padding so that the curve spans its full width.
    curve->SetMargins(TKXMargins(-L::HeroPad, 0, -L::HeroPad, 0));
    curve->SetFill(TKXTheme::WindowBackground);
    curve->SetStroke(0);
    curve->SetCorners(TKXCornerRadii(L::CurveRadius, L::CurveRadius, 0, 0));
    curve->SetHitTest(false);
    curve->SetAlign(alBottom);

    TKXControl* bar = TKXKit::Row(hero, L::TopBarHeight);
    bar->SetAlign(alTop);
    // Added before the chooser, which fills what the bell leaves of the bar.
    TKXPressable* bell =
        TKXKit::IconButton(bar, QStringLiteral("bell"), Go(QStringLiteral("deadlines"), false),
                           TKXTheme::OnDark, L::HeroRaised, L::BellSize);
    bell->SetRadius(L::HeroRadius);
    bell->SetMargins(L::BellMargins);
    bell->SetAlign(alRight);
    // The dot marks reminders that are soon or already due; others do not light it.
    const bool urgent =
        std::any_of(FIns.Reminders.begin(), FIns.Reminders.end(),
                    [](const TKXReminderState& s) { return s.Status == dsSoon || s.Status == dsDue; });
    if (urgent) {
        auto* dot = new TKXRectangle(bell);
        dot->SetBounds(L::DotLeft, L::DotTop, L::DotSize, L::DotSize);
        dot->SetRadius(L::DotSize / 2);
        dot->SetFill(TKXTheme::Action);
        dot->SetStroke(0);
        // Lets a tap on the dot reach the bell beneath it.
        dot->SetHitTest(false);
    }

    auto* chooser = new TKXPressable(bar);
    chooser->SetRadius(L::HeroRadius);
    chooser->SetSelectedColor(L::HeroRaised);
    // Stays selected for good: the selected colour serves as the chooser's raised background and
    // says nothing about a state.
    chooser->SetSelected(true);
    chooser->SetPadding(L::ChooserPadding);
    chooser->SetAlign(alClient);
    OnClick(chooser, this, [this](QObject*) {
        if (FShell)
            FShell->ChooseVehicle();
    });
    TKXVehicleAvatar* avatar = CreateVehicleAvatar(chooser, FVehicleId, FVehicleType, true, L::Avatar);
    avatar->SetMargins(TKXMargins(0, 0, L::AvatarGap, 0));
    avatar->SetAlign(alLeft);
    TKXIcon* chevron =
        CreateIcon(chooser, QStringLiteral("chevron_down"), TKXTheme::OnDarkMuted, L::ChooserChevron);
    chevron->SetAlign(alRight);
    TKXControl* names = TKXKit::Row(chooser, 0);
    names->SetAlign(alClient);
    auto* name = new TKXLabel(names);
    name->SetStyle(L::HeroName);
    name->SetTrimming(ttCharacter);
    name->SetVAlign(taLeading);
    name->SetText(FVehicleName);
    name->SetHeight(L::NameLine);
    name->SetAlign(alTop);
    // The plate stands alone for a vehicle without a counter. Join also covers a missing plate, so
    // the line then begins with the reading and not with a separator.
    QString line = FPlate;
    if (FIns.CounterKind != ckNone)
        line = Join({FPlate, FormatCounter(FIns.CounterKind, FIns.CurrentCounter)});
    auto* plate = new TKXLabel(names);
    plate->SetStyle(L::HeroLine);
    plate->SetTrimming(ttCharacter);
    plate->SetText(line);
    plate->SetHeight(L::PlateLine);
    plate->SetAlign(alTop);

    TKXControl* cost = TKXKit::Row(hero, L::CostBlockHeight);
    cost->SetMargins(TKXMargins(0, L::CostBlockTop, 0, 0));
    cost->SetAlign(alTop);
    auto* caption = new TKXLabel(cost);
    caption->SetStyle(L::HeroCaption);
    caption->SetText(Tr("Kosten %1").arg(FIns.Year));
    caption->SetBounds(0, 0, 0, L::CostCaptionLine);
    caption->SetAlign(alTop);
    auto* amount = new TKXLabel(cost);
    amount->SetStyle(L::HeroCost);
    amount->SetText(Money(FIns.CostYear));
    amount->SetHeight(L::CostLine);
    amount->SetMargins(TKXMargins(0, L::CostGap, 0, 0));
    amount->SetAlign(alTop);
    const QString sub = CostSubLine(FIns, FCurrency);
    if (!sub.isEmpty()) {
        auto* subLabel = new TKXLabel(cost);
        subLabel->SetStyle(L::HeroSub);
        subLabel->SetTrimming(ttCharacter);
        subLabel->SetText(sub);
        subLabel->SetHeight(L::CostSubLine);
        subLabel->SetMargins(TKXMargins(0, L::CostSubGap, 0, 0));
        subLabel->SetAlign(alTop);
    }
    hero->EndUpdate();
}

// Draws what KeyFigureTiles decided. The phone is held to two columns, so its usual four tiles
// make two rows of two.
void TKXOverviewPage::BuildKeyFigures(bool desktop) {
    TKXGrid* grid =
        desktop ? TKXKit::Grid(FBody, TKXTheme::GridMinColWidth, TKXMaxColumns(TKXTheme::GridMaxCols),
                               TKXTheme::KpiGridGap)
                : TKXKit::Grid(FBody, TKXTheme::KpiGridMinPhone, TKXMaxColumns(2), TKXTheme::KpiGridGapPhone);
    for (const TKXKpiSpec& tile : KeyFigureTiles(FIns, desktop, FCurrency))
        TKXKit::Kpi(grid, tile.Caption, tile.Value, tile.Unit, tile.Sub, tile.SubColor, tile.Dark);
}

void TKXOverviewPage::BuildMonthCard(TKXCard* card) {
    using L = TOverviewLook;
    const TKXMonthChart data = MonthChart(FIns);
    TKXControl* title = TKXKit::Section(card, Tr("Kosten je Monat"), QString(), nullptr);
    // The legend sits in the title's row, so it takes no height from the chart.
    AddLegend(title, data.LegendLabels, data.LegendColors);
    const QString perUnit = PerUnitText(FIns, FCurrency);
    if (!perUnit.isEmpty()) {
        TKXText* text = TKXKit::Text(card, perUnit, TKXTheme::Caption);
        text->SetMargins(TKXTheme::SubLineMargins);
    }
    auto* chart = new TKXBarChart(card);
    chart->SetHeight(L::ChartHeight);
    // Copied so that the chart's formatter does not depend on the page's member, which the next
    // build may change.
    const QString currency = FCurrency;
    chart->SetValueText(
        [currency](double value) { return FormatMoneyWhole(CurrencyFromDouble(4, value), currency); });
    chart->SetSeries(data.Labels, data.Series, data.Colors);
}

// Keeps the card and shows a note when there are no reminders, as it is the right half of a split
// row and would leave a gap beside the month chart.
void TKXOverviewPage::BuildDeadlineCard(TKXCard* card) {
    TKXKit::Section(card, Tr("Fristen"), Tr("Alle"), Go(QStringLiteral("deadlines"), false));
    if (FIns.Reminders.empty()) {
        TKXKit::Text(card, Tr("Keine offenen Fristen. Unter „Fristen“ findest du passende Vorschläge."),
                     TOverviewLook::Note);
        return;
    }
    AddDeadlineRows(card, 5, true);
}

// Works in two steps: the repo lists the newest entries, then each is loaded again with its
// details, such as the fuel data the rows read. The loader may hold the repo by reference because
// LoadRecent uses it before this method returns.
std::vector<TKXEntry> TKXOverviewPage::RecentEntries(int count) {
    TKXRepo& repo = TKXApp::Current().Repo();
    const std::vector<TKXEntry> list = repo.NewestEntries(FIns.VehicleId, count);
    return LoadRecent(list, count, [&repo](const QString& id) { return repo.EntryWithDetails(id); });
}

// Shows up to five entries as list rows. The reading's kind comes from the counter the entry
// names, as a vehicle can have more than one.
void TKXOverviewPage::BuildRecentMobile() {
    const std::vector<TKXEntry> entries = RecentEntries(5);
    TKXKit::Section(FBody, Tr("Letzte Einträge"), Tr("Logbuch"), Go(QStringLiteral("logbook"), false));
    TKXCard* list = TKXKit::ListCard(FBody);
    TKXCatalog& catalog = TKXApp::Current().Catalog();
    for (const TKXEntry& entry : entries) {
        QRgb back = 0, fore = 0;
        RecentEntryColors(entry.Kind, back, fore);
        TKXKit::ListRow(list, EntryKindIcon(entry.Kind, entry.Fuel.EnergyId), back, fore,
                        RecentTitle(entry, catalog, FuelUnit(FInfo, entry.Fuel.EnergyId)),
                        RecentSub(entry, ReadingKindOf(entry.CounterId, FInfo.Counters, FIns.CounterKind)),
                        Money(entry.Amount), {}, Go(QStringLiteral("entry_edit"), true, entry.Id), false);
    }
}

// Lays out the table from cells placed by alignment, not from a grid: the heading and each row
// must create their cells with the same widths and in the same order, or the columns no longer
// line up.
void TKXOverviewPage::BuildRecentDesktop() {
    using L = TOverviewLook;
    const std::vector<TKXEntry> entries = RecentEntries(6);
    TKXCard* card = TKXKit::Card(FBody, 0, 0);
    card->SetPadding(L::RecentPadding);
    TKXControl* title = TKXKit::Section(card, Tr("Letzte Einträge"), Tr("Logbuch öffnen"),
                                        Go(QStringLiteral("logbook"), false));
    title->SetMargins(L::RecentTitleMargins);

    TKXControl* head = TKXKit::Row(card, L::TableHeadHeight);
    head->SetPadding(TKXMargins(L::TablePadX, 0, L::TablePadX, 0));
    // Takes the German caption, which is also the key for its translation, and translates it
    // before changing the case.
    const auto header = [head](const char* caption, TKXAlign align, double width, TKXTextAlign textAlign) {
        return Cell(head, AsciiUpper(Tr(caption)), L::TableHead, align, width, textAlign);
    };
    header("Datum", alLeft, L::DateWidth, taLeading);
    header("Art", alLeft, L::KindWidth, taLeading);
    header("Betrag", alRight, L::AmountWidth, taTrailing);
    // The columns that give way on a narrow card: consumption first, then the reading.
    auto consumption = std::make_shared<std::vector<QPointer<TKXLabel>>>();
    // Both lists are shared with the resize handler, which outlives this method. The guarded
    // pointers turn null when a label is destroyed, so the handler can skip it.
    auto counter = std::make_shared<std::vector<QPointer<TKXLabel>>>();
    consumption->emplace_back(header("Verbrauch", alRight, L::ConsumptionWidth, taTrailing));
    counter->emplace_back(header("Stand", alRight, L::CounterWidth, taTrailing));
    // Takes the width the fixed columns leave, and grows when the handler below hides one of them.
    header("Beschreibung", alClient, 0, taLeading)->SetMargins(TKXMargins(L::DescriptionGap, 0, 0, 0));

    for (const TKXEntry& entry : entries) {
        const auto [consumptionCell, counterCell] = AddRecentDesktopRow(card, entry);
        consumption->emplace_back(consumptionCell);
        counter->emplace_back(counterCell);
    }

    // Shows or hides a column as a whole, heading and cells together, by the card's present width.
    const auto fit = [card, consumption, counter](QObject*) {
        const TKXRecentColumns columns = RecentColumnsAt(card->Width());
        for (const QPointer<TKXLabel>& cell : *consumption)
            if (cell)
                cell->SetVisible(columns.Consumption);
        for (const QPointer<TKXLabel>& cell : *counter)
            if (cell)
                cell->SetVisible(columns.Counter);
    };
    // The card is both the source and the owner of the handler, so the raw card pointer in it is
    // not used after the card is gone.
    Listen(card, &TKXControl::Resized, card, fit);
    // Applied once by hand, as the first resize may come later or not at all.
    fit(card);
}

// Returns the consumption and reading cells, so that the caller can hide them together with their
// headings. The whole row is one click target that opens the entry for editing.
std::pair<TKXLabel*, TKXLabel*> TKXOverviewPage::AddRecentDesktopRow(TKXControl* card,
                                                                     const TKXEntry& entry) {
    using L = TOverviewLook;
    TKXCatalog& catalog = TKXApp::Current().Catalog();
    auto* row = new TKXPressable(card);
    row->SetHeight(L::TableRowHeight);
    row->SetDivider(true);
    row->SetPadding(TKXMargins(L::TablePadX, 0, L::TablePadX, 0));
    OnClick(row, this, Go(QStringLiteral("entry_edit"), true, entry.Id));

    Cell(row, FormatDateOrDash(entry.Date), L::TableCell, alLeft, L::DateWidth, taLeading);
    // A holder with the column's fixed width, so that the badge inside can be as wide as its text
    // without shifting the columns to its right.
    TKXControl* kind = TKXKit::Row(row, L::TableRowHeight);
    kind->SetWidth(L::KindWidth);
    kind->SetAlign(alLeft);
    // The status picks the badge's colour here: fuel entries get the "soon" look that
    // RecentEntryColors also gives them on the phone.
    TKXRectangle* badge = TKXKit::Badge(kind, EntryKindName(entry.Kind, entry.Fuel.EnergyId),
                                        entry.Kind == ekFuel ? dsSoon : dsNone);
    badge->SetPosition(0, 9);
    Cell(row, Money(entry.Amount), L::TableAmount, alRight, L::AmountWidth, taTrailing);
    TKXLabel* consumption =
        Cell(row, RecentConsumption(entry, FIns), L::TableCell, alRight, L::ConsumptionWidth, taTrailing);
    const TKXCounterKind readingKind = ReadingKindOf(entry.CounterId, FInfo.Counters, FIns.CounterKind);
    // A missing reading shows a dash to keep the column filled, whereas the phone's line simply
    // leaves it out.
    const QString reading = entry.CounterValue > 0 && readingKind != ckNone
                                ? FormatCounter(readingKind, entry.CounterValue)
                                : KDash;
    TKXLabel* counter = Cell(row, reading, L::TableCell, alRight, L::CounterWidth, taTrailing);
    Cell(row, RecentDescription(entry, catalog, FuelUnit(FInfo, entry.Fuel.EnergyId)), L::TableCell, alClient,
         0, taLeading)
        ->SetMargins(TKXMargins(L::DescriptionGap, 0, 0, 0));
    return {consumption, counter};
}

// ---- registration ----

void RegisterOverviewPage() {
    // Registers a factory, so a page is made when the route is opened and belongs to the parent it
    // is given.
    RegisterPage(QStringLiteral("overview"), [](QWidget* parent) { return new TKXOverviewPage(parent); });
}

void RegisterOverviewPageTexts() {
    // The texts alternate between the German key and its English form, so a missing one would
    // shift all pairs after it. A key must match the text given to Tr character for character;
    // where a long literal is broken over lines does not matter, as the compiler joins the pieces.
    static const char* const pairs[] = {
        "Übersicht",
        "Overview",
        "Noch keine Einträge",
        "No entries yet",
        "Erfasse die erste Tankung, Rechnung oder Wartung – hier erscheinen dann Kosten, Verbrauch und "
        "Fristen.",
        "Add the first refuel, invoice or service – costs, consumption and deadlines will then appear here.",
        "Ersten Eintrag erfassen",
        "Add first entry",
        "Als Nächstes fällig",
        "Coming up next",
        "Alle",
        "All",
        "Kosten %1",
        "Costs %1",
        "%1 je %2",
        "%1 per %2",
        "Ø Verbrauch",
        "Avg. consumption",
        "ab zwei Volltankungen",
        "after two full fills",
        "letzte %1 Tankungen %2–%3",
        "last %1 fills %2–%3",
        "ab zwei vollen Ladungen",
        "after two full charges",
        "letzte %1 Ladungen %2–%3",
        "last %1 charges %2–%3",
        "Letzte Tankung",
        "Last refuel",
        "Letzte Ladung",
        "Last charge",
        "noch keine",
        "none yet",
        "%1 gespart",
        "%1 saved",
        "%1 über Markt",
        "%1 above market",
        "%1 ct/%2 unter Markt",
        "%1 ct/%2 below market",
        "Prognose %1",
        "Forecast %1",
        "Prognose Jahr",
        "Year forecast",
        "Einträge",
        "Entries",
        "Kosten je Monat",
        "Costs per month",
        "Energie %1 · Wartung %2 · Fix %3",
        "energy %1 · maintenance %2 · fixed %3",
        "Fristen",
        "Deadlines",
        "Keine offenen Fristen. Unter „Fristen“ findest du passende Vorschläge.",
        "No open deadlines. \"Deadlines\" has suitable suggestions.",
        "Letzte Einträge",
        "Recent entries",
        "Logbuch",
        "Logbook",
        "Logbuch öffnen",
        "Open logbook",
        "Datum",
        "Date",
        "Art",
        "Type",
        "Beschreibung",
        "Description",
        "Stand",
        "Reading",
        "Verbrauch",
        "Consumption",
        "Betrag",
        "Amount",
    };
    RegisterTranslations(pairs);
    // The layout's own texts are registered along with the page's, so one call covers both.
    RegisterOverviewLayoutTexts();
}

} // namespace kx
