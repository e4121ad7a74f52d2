/*
 * Shows a vehicle's entries as a list grouped by month, with filter chips and, on desktop, a
 * summary column beside it. Each build loads totals for the whole selection but only the first
 * FLimit entries; the cards then turn entries into row texts and widgets as the view reaches them.
 * Figures that need every refuel are computed by a worker and filled into the rows and summary
 * afterwards. The loaded data carries the repository's stamp and vehicle id, and both appending
 * rows and applying late figures compare them first and rebuild the page on a mismatch. Builds are
 * counted, so a worker's result for an earlier build is dropped.
 */
#include "pages/logbook/Logbook.h"

#include "catalog/App.h"
#include "catalog/EntryCalc.h"
#include "core/EntryReads.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Attachments.h"
#include "logic/Consumption.h"
#include "logic/Contacts.h"
#include "pages/gps/GpsTrips.h"
#include "pages/logbook/LogbookLook.h"
#include "pages/start/OverviewLayout.h"
#include "ui/Photos.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/PaintedRow.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kx {

namespace {

const QString KSep = QStringLiteral(" · ");
// Doubles as a marker: LogbookRow compares the finished value text with it to decide whether the
// value is muted.
const QString KDash = QString(QChar(KEmptyValueMark));
// Number of entries added by each click on the load-more button, and the limit a filter change
// returns to.
constexpr int KStep = 120;

using TLogbookLook = TKXLogbookLook;

// Key is what the page keeps as its filter and hands to LogbookFilterKinds; Text is the German
// source text, which goes through Tr only when the chip is made.
struct TFilterChip {
    const char* Key;
    const char* Text;
    const char* Icon;
};
// The keys "all" and "fuel" are also compared literally when the summary tiles and the empty state
// are chosen, so renaming one here means changing it there too.
constexpr TFilterChip KChips[] = {
    {"all", "Alle", ""},          {"fuel", "Tanken/Laden", "fuel"},
    {"cost", "Kosten", "euro"},   {"service", "Wartung", "wrench"},
    {"trip", "Fahrten", "route"}, {"other", "Sonstiges", "more"},
};

// The fuel and trip lines of the entries dated from..to (KNoDate: open).
void LoadFuelTripInfo(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to, TKXLogbookData& data) {
    // The braces below fill the target structs by position, so reordering fields there silently
    // mixes up values of the same type. Inserting an id that is already present replaces its
    // value, which makes it harmless to read a day twice.
    const QHash<QString, TKXFuelPart> fuel = FuelPartsBetween(repo, vehicleId, from, to);
    for (auto it = fuel.constBegin(); it != fuel.constEnd(); ++it)
        data.Fuel.insert(it.key(), {it->EnergyId, it->Quantity, it->StationName, it->TankNr});
    const QHash<QString, TKXTripPart> trips = TripPartsBetween(repo, vehicleId, from, to);
    for (auto it = trips.constBegin(); it != trips.constEnd(); ++it)
        data.Trips.insert(it.key(),
                          {it->PlaceFrom, it->PlaceTo, it->PurposeId, it->CounterFrom, it->CounterTo});
}

// Consumption of tank 1 per refuel and on average, over the refuels read on the main counter.
void LoadConsumption(const std::vector<TKXRefuel>& refuels, const TKXVehicleInfo& info,
                     TKXLogbookFuelFigures& figures) {
    TKXTankInfo tank1;
    info.TankByNr(1, tank1);
    std::vector<TKXFillPoint> points;
    points.reserve(refuels.size());
    for (const TKXRefuel& refuel : refuels)
        if (refuel.TankNr == 1 && refuel.OnMainCounter)
            points.push_back(FillPointOf(refuel.Point, tank1.EnergyId));
    // The intervals run between refuels of one tank on one counter; a second tank's fills or
    // readings of another counter would distort both distance and quantity.
    const std::vector<TKXConsumptionInterval> intervals =
        CalcConsumption(points, info.CounterKind, info.CapacityOf(1));
    // An interval is stored under the refuel that ends it, so FuelRow finds it by its own entry
    // id. Invalid and outlying intervals get no figure in the list, yet the average below is given
    // the full set of intervals.
    for (const TKXConsumptionInterval& interval : intervals)
        if (interval.Valid && !interval.Outlier)
            figures.Consumption.insert(interval.ToId, interval.Value);
    figures.Average = AverageConsumption(intervals, info.CounterKind);
}

// The day sums cover the whole selection, not just the rows loaded. A month header therefore shows
// the full month even while its card holds only part of the entries, and Count can exceed the
// number of rows.
void SumUp(const std::vector<TKXEntryDaySum>& sums, TKXLogbookData& data) {
    for (const TKXEntryDaySum& day : sums) {
        data.Count += day.Count;
        data.MonthTotals[YearMonthKey(day.Date)] += day.Amount;
        data.Total += day.Amount;
        const int kind = static_cast<int>(day.Kind);
        // A kind outside the arrays still counts towards Count, Total and the month; it is only
        // left out of the sums per kind.
        if (kind >= 0 && kind < KEntryKindCount) {
            data.KindSums[kind] += day.Amount;
            data.KindCounts[kind] += day.Count;
        }
    }
}

// The energy unit of tank 1; litres without tank 1.
TKXEnergyUnit Unit1Of(const TKXVehicleInfo& info) {
    TKXTankInfo tank;
    return info.TankByNr(1, tank) ? tank.EnergyUnit : euLiter;
}

// The refuelled quantity in tank 1's unit: quantities of another unit (a second tank with electricity
// or gas) do not add up with tank 1's.
double FuelledInUnit1(const std::vector<TKXRefuel>& refuels, const TKXVehicleInfo& info) {
    const TKXEnergyUnit unit1 = Unit1Of(info);
    QHash<QString, double> quantities;
    // Quantities are gathered per energy first, so the unit is looked up once per energy. With
    // tank 1 in litres, 40 and 10 litres of two fuels plus 30 kWh give 50.
    for (const TKXRefuel& refuel : refuels)
        quantities[refuel.EnergyId] += refuel.Point.Quantity;
    double fuelled = 0;
    for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it)
        if (info.UnitOf(it.key()) == unit1)
            fuelled += it.value();
    return fuelled;
}

// The text with each "%d" replaced by the next count, in order.
QString FillCounts(QString text, std::initializer_list<int> counts) {
    int from = 0;
    for (int count : counts) {
        const int at = text.indexOf(QLatin1String("%d"), from);
        if (at < 0)
            break;
        const QString number = QString::number(count);
        text.replace(at, 2, number);
        // The search goes on behind the inserted number. For "Weitere laden (%d von %d)" with 120
        // and 300, the first mark is at 15, the search resumes at 18 and the result is "Weitere
        // laden (120 von 300)". Surplus counts are ignored and surplus marks stay in the text.
        from = at + number.size();
    }
    return text;
}

// Puts the receipt count right after the date at the start of sub, else at its end.
QString WithReceipts(const QString& sub, const QString& date, int count) {
    const QString receipts = ReceiptCountText(count);
    if (!sub.startsWith(date))
        return JoinParts({sub, receipts});
    // What follows the date begins with the separator, which is skipped because JoinParts puts in
    // its own. From "D · R" the rest is " · R", skip ends at 3, and the result is the date, the
    // receipts and "R" with single separators.
    QString rest = sub.mid(date.size());
    int skip = 0;
    while (skip < rest.size() && (rest[skip].isSpace() || rest[skip] == QChar(u'·')))
        ++skip;
    return JoinParts({date, receipts, rest.mid(skip)});
}

// The station moves with the layout: into the title on desktop, to the end of the second line on
// mobile. An energy without a catalog name falls back to the name of the entry kind.
void FuelRow(const TKXEntry& entry, const TKXLogbookData& data, TKXItemNames& names, bool desktop,
             const QString& date, const QString& reading, TKXLogbookPageRow& row) {
    const TKXLogbookFuel fuel = data.Fuel.value(entry.Id);
    const TKXEnergyUnit unit = data.Info.UnitOf(fuel.EnergyId);
    QString energy = names(fuel.EnergyId);
    if (energy.isEmpty())
        energy = EntryKindName(ekFuel, fuel.EnergyId);
    const QString quantity = FormatQuantity(unit, 2, fuel.Quantity);
    if (desktop) {
        row.Title = JoinParts({energy, quantity, fuel.Station});
        row.Sub = JoinParts({date, reading});
    } else {
        row.Title = JoinParts({energy, quantity});
        row.Sub = JoinParts({date, reading, fuel.Station});
    }
    // Only fills of tank 1's own kind end one of its intervals, which is counted in tank 1's unit.
    const auto consumption = data.Consumption.constFind(entry.Id);
    // The refuel's consumption wins over its quantity. While the fuel figures are pending the map
    // is empty, so the row shows the quantity until FuelFiguresArrived sets its texts again.
    if (consumption != data.Consumption.constEnd())
        row.ValueSub = FormatConsumption(data.Info.CounterKind, data.Unit1(), *consumption);
    else if (fuel.Quantity > 0)
        row.ValueSub = quantity;
}

// The title comes from the first source that has one: the imported trip's title, the places, the
// entry's own title, then the name of the kind. One known place is enough for the arrow form.
void TripRow(const TKXEntry& entry, const TKXLogbookData& data, TKXItemNames& names, const QString& date,
             const QString& reading, TKXLogbookPageRow& row) {
    const TKXLogbookTrip trip = data.Trips.value(entry.Id);
    const QString portalTitle = data.GpsTrips.value(entry.Id);
    if (!portalTitle.isEmpty())
        row.Title = portalTitle;
    else if (!trip.PlaceFrom.isEmpty() || !trip.PlaceTo.isEmpty())
        row.Title = trip.PlaceFrom + QStringLiteral(" → ") + trip.PlaceTo;
    else if (!entry.Title.isEmpty())
        row.Title = entry.Title;
    else
        row.Title = EntryKindName(ekTrip, QString());
    // A positive distance replaces the counter reading in the second line. Without one, the
    // reading is shown if the entry has it.
    const double distance = CounterDistance(trip.CounterFrom, trip.CounterTo);
    const QString purpose = names(trip.PurposeId);
    const TKXCounterKind kind = data.Info.ReadingKind(entry.CounterId);
    row.Sub = distance > 0 ? JoinParts({date, purpose, FormatCounter(kind, distance)})
                           : JoinParts({date, purpose, reading});
}

// Title and second line are chosen together so that they repeat each other as little as possible.
// An entry with both title and category, but no contact, shows the category below; without a title
// the category moves up and the kind name takes its place. With neither, the kind name stands in
// both lines.
void OtherRow(const TKXEntry& entry, const TKXLogbookData& data, const QString& category, const QString& date,
              const QString& reading, TKXLogbookPageRow& row) {
    const QString kindName = EntryKindName(entry.Kind, QString());
    row.Title = !entry.Title.isEmpty() ? entry.Title : !category.isEmpty() ? category : kindName;
    // An empty contact id is treated like one missing from the map, so both cases fall through to
    // the category or kind name.
    const auto contact = entry.ContactId.isEmpty() ? data.ContactNames.constEnd()
                                                   : data.ContactNames.constFind(entry.ContactId);
    if (contact != data.ContactNames.constEnd())
        row.Sub = JoinParts({date, reading, *contact});
    else if (!entry.Title.isEmpty() && !category.isEmpty())
        row.Sub = JoinParts({date, reading, category});
    else
        row.Sub = JoinParts({date, reading, kindName});
}

TKXLabel* MonthLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetText(text);
    return label;
}

} // namespace

// ---- decisions ----

void EntryKindColors(TKXEntryKind kind, const QString& energyId, QRgb& back, QRgb& fore) {
    using L = TLogbookLook;
    switch (kind) {
    case ekFuel:
        back = IsElectricEnergy(energyId) ? L::TealBack : TKXTheme::SoonBack;
        fore = IsElectricEnergy(energyId) ? L::TealFore : TKXTheme::SoonStrong;
        return;
    case ekTrip:
    case ekFluid:
        back = L::TealBack;
        fore = L::TealFore;
        return;
    case ekEvent:
        back = TKXTheme::SoonBack;
        fore = TKXTheme::SoonText;
        return;
    default:
        back = TKXTheme::NoneBack;
        fore = TKXTheme::NoneFore;
        return;
    }
}

// Blank parts vanish together with their separator, so callers can pass optional values unchecked:
// "A", " " and "B" become "A · B".
QString JoinParts(const QStringList& parts) {
    QStringList shown;
    for (const QString& part : parts)
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty())
            shown << trimmed;
    return shown.join(KSep);
}

// Only exactly 1 takes the singular; 0 uses the plural text.
QString EntryCountText(int count) {
    return count == 1 ? Tr("1 Eintrag") : FillCounts(Tr("%d Einträge"), {count});
}

TKXEnergyUnit TKXLogbookData::Unit1() const {
    return Unit1Of(Info);
}

// Loads one build's data. The totals come first because they decide whether there is anything more
// to read; with a count of 0 the entries stay empty, which BuildContent turns into the empty
// state.
TKXLogbookData LoadLogbook(TKXRepo& repo, const QString& vehicleId, const QString& filter, int rows,
                           TKXFuelFiguresRead read) {
    TKXLogbookData data;
    // The stamp is taken before any read. A write that changes it during loading then makes the
    // stored stamp outdated, and the next comparison leads to a rebuild instead of mixing old and
    // new data.
    data.Stamp = repo.DataStamp();
    data.Info = LoadVehicleInfo(repo, vehicleId);
    const TKXEntryKinds kinds = LogbookFilterKinds(filter);
    SumUp(EntryDaySums(repo, vehicleId, kinds), data);
    if (data.Count == 0)
        return data;
    LoadLogbookRows(repo, filter, rows, data);
    data.Receipts = SharedAttachments().EntryReceiptCounts(vehicleId);
    data.ContactNames = ContactNameMap(repo);
    data.GpsTrips = GpsImportedTrips(vehicleId);
    // The fuel figures (fuelled quantity, each refuel's consumption, the average) show only with the
    // refuels in the selection; they need every refuel of the vehicle, not its other entries.
    if ((kinds.IsEmpty() || kinds.Contains(ekFuel)) && data.KindCounts[ekFuel] > 0) {
        if (read == frNow)
            ApplyFuelFigures(ReadLogbookFuelFigures(repo, data.Info), data);
        else
            data.FuelPending = true;
    }
    return data;
}

// Works only on its arguments and touches no page state, which lets it run either on the worker or
// inside the build. Fuelled and the average cover all of the vehicle's refuels, whatever number of
// rows is loaded.
TKXLogbookFuelFigures ReadLogbookFuelFigures(TKXRepo& repo, const TKXVehicleInfo& info) {
    const std::vector<TKXRefuel> refuels = VehicleRefuels(repo, info.Id);
    TKXLogbookFuelFigures figures;
    figures.Fuelled = FuelledInUnit1(refuels, info);
    LoadConsumption(refuels, info, figures);
    return figures;
}

// Clearing the pending flag belongs to the transfer: rows made from here on read the final figures
// and no longer register for an update.
void ApplyFuelFigures(TKXLogbookFuelFigures figures, TKXLogbookData& data) {
    data.Consumption = std::move(figures.Consumption);
    data.Fuelled = figures.Fuelled;
    data.Average = figures.Average;
    data.FuelPending = false;
}

// Reads only what lies beyond the rows already held: with 120 entries and a limit of 240, it asks
// for 120 starting at offset 120. The filter must be the one the earlier rows were read with, or
// the offset would point into another sequence.
void LoadLogbookRows(TKXRepo& repo, const QString& filter, int rows, TKXLogbookData& data) {
    const int have = static_cast<int>(data.Entries.size());
    std::vector<TKXEntry> next = EntryPage(repo, data.Info.Id, LogbookFilterKinds(filter), have, rows - have);
    if (next.empty())
        return;
    // The lines of the new rows' days: from the oldest new day up to the last day read before.
    const TDate to = have > 0 ? data.Entries.back().Date : KNoDate;
    LoadFuelTripInfo(repo, data.Info.Id, next.back().Date, to, data);
    data.Entries.reserve(data.Entries.size() + next.size());
    std::move(next.begin(), next.end(), std::back_inserter(data.Entries));
}

// Remembers each name for the lifetime of the object, including an empty result, so an id without
// a name is also looked up just once. The language is fixed at construction, which is why every
// build with entries creates a new instance.
QString TKXItemNames::operator()(const QString& id) {
    if (id.isEmpty())
        return {};
    auto it = FNames.constFind(id);
    if (it == FNames.constEnd())
        it = FNames.insert(id, FCatalog.ItemName(id, FEnglish));
    return *it;
}

// Fills the parts common to all kinds, then leaves title and second line to the function for the
// kind. It creates no widget, so the same call serves both a new row and the later update of a
// fuel row.
TKXLogbookPageRow LogbookRow(const TKXEntry& entry, const TKXLogbookData& data, TKXItemNames& names,
                             bool desktop) {
    TKXLogbookPageRow row;
    const QString category = names(entry.CategoryId);
    // A reading is shown in its own counter's unit: an hours counter's as hours on a km vehicle.
    const TKXCounterKind readingKind = data.Info.ReadingKind(entry.CounterId);
    const QString reading = entry.CounterValue > 0 && readingKind != ckNone
                                ? FormatCounter(readingKind, entry.CounterValue)
                                : QString();
    row.Value = entry.Amount.IsZero() ? KDash : FormatMoney(entry.Amount, data.Info.CurrencyCode);
    const QString date = FormatDateOrDash(entry.Date);
    const QString energyId = entry.Kind == ekFuel ? data.Fuel.value(entry.Id).EnergyId : QString();
    EntryKindColors(entry.Kind, energyId, row.Back, row.Fore);
    row.Icon = EntryKindIcon(entry.Kind, energyId);
    if (entry.Kind == ekFuel)
        FuelRow(entry, data, names, desktop, date, reading, row);
    else if (entry.Kind == ekTrip)
        TripRow(entry, data, names, date, reading, row);
    else
        OtherRow(entry, data, category, date, reading, row);
    // This has to follow the row functions: they put the date first in the second line, and
    // WithReceipts relies on that to place the count behind it.
    if (const int receipts = data.Receipts.value(entry.Id); receipts > 0)
        row.Sub = WithReceipts(row.Sub, date, receipts);
    // The badge is reserved for imported trips without an amount; a trip with costs keeps its
    // money text. A badge also rules out muting, although the value is the dash in that case.
    row.PortalBadge = entry.Kind == ekTrip && data.GpsTrips.contains(entry.Id) && entry.Amount.IsZero();
    row.MutedValue = !row.PortalBadge && row.Value == KDash;
    return row;
}

// The first two tiles are always present; the fuel tiles depend on the figures. While these are
// pending, both show a dash without a unit, and a tile whose figure turns out to be 0 disappears
// when the summary is rebuilt.
std::vector<TKXKpiSpec> LogbookSummaryTiles(const TKXLogbookData& data, const QString& filter) {
    const QString currency = data.Info.CurrencyCode;
    std::vector<TKXKpiSpec> tiles;
    tiles.push_back({Tr("Einträge"), FormatDecimal(0, double(data.Count)), {}, {}});
    tiles.push_back({Tr("Summe"), FormatMoneyWhole(data.Total, currency), {}, {}});
    const TKXEnergyUnit unit1 = data.Unit1();
    // Pending figures are those of a selection with refuels, which shows both tiles once they arrive
    // (unless no refuel has a quantity or two full tanks).
    const bool pending = data.FuelPending;
    if ((pending || data.Average > 0) && (filter == QLatin1String("all") || filter == QLatin1String("fuel")))
        tiles.push_back({Tr("Ø Verbrauch"),
                         pending ? KDash : FormatDecimal(1, data.Average),
                         pending ? QString() : ConsumptionUnitText(data.Info.CounterKind, unit1),
                         {}});
    if (pending || data.Fuelled > 0)
        tiles.push_back({Tr("Getankt"),
                         pending ? KDash : FormatDecimal(0, data.Fuelled),
                         pending ? QString() : EnergyUnitText(unit1),
                         {}});
    return tiles;
}

// ---- two columns ----

TKXTwoColumns::TKXTwoColumns(QWidget* parent) : TKXStack(parent) {
    // Both columns are created after the base class is set up, so DoRealign checks them for null
    // in case it runs before they exist.
    SetGap(TLogbookLook::ColumnGap);
    FLeft = TKXKit::Stack(this, TLogbookLook::LeftGap);
    FRight = TKXKit::Stack(this, TLogbookLook::RightGap);
}

void TKXTwoColumns::DoRealign() {
    if (FBusy || !FLeft || !FRight)
        return;
    // Laying out the columns and changing the height can lead back into this function. The flag
    // ends such nested calls at once, and the local guard clears it on every way out, including an
    // exception.
    FBusy = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FBusy};
    // The right column has a fixed width and the left gets the rest, but at least MinLeftWidth.
    // With a width of 1000, a right column of 300 and a gap of 20, the left is 680 wide and the
    // right starts at 700.
    const double leftWidth = std::max(TLogbookLook::MinLeftWidth, Width() - FRightWidth - Gap());
    FLeft->SetBounds(0, 0, leftWidth, FLeft->Height());
    FRight->SetBounds(leftWidth + Gap(), 0, FRightWidth, FRight->Height());
    // The widths must be set before this point, since each column's height results from laying out
    // its content at its width. The taller column then decides the height of the whole.
    FLeft->Relayout();
    FRight->Relayout();
    const double wanted = std::max(FLeft->Height(), FRight->Height());
    // The parent is laid out again only if the height changed; it positions what follows by this
    // height.
    if (HeightChanged(Height(), wanted)) {
        SetHeight(wanted);
        if (auto* stack = qobject_cast<TKXStack*>(parentWidget()))
            stack->Relayout();
    }
}

// ---- page ----

TKXLogbookPage::TKXLogbookPage(QWidget* parent) : TKXPage(parent) {}

TKXLogbookPage::~TKXLogbookPage() = default;

QString TKXLogbookPage::Title() const {
    return Tr("Logbuch");
}

// Counts the whole selection, not the loaded rows. The number is kept apart from FData, which is
// null when no vehicle is chosen.
QString TKXLogbookPage::Subtitle() const {
    return EntryCountText(FCount);
}

// Starts from nothing each time, but keeps FFilter and FLimit, so a rebuild shows the same
// selection with as many rows as before.
void TKXLogbookPage::BuildContent() {
    // Counted up before anything else: a worker started by an earlier build compares its number
    // with this one and drops its result.
    ++FBuilds;
    if (FRun)
        FRun->Stop(); // its figures are dropped when they arrive
    FRun = nullptr;
    ClearHeaderActions();
    FData.reset();
    FNames.reset();
    FShown = 0;
    // No month has this key, so the first entry opens a new card. The pointers are cleared with it
    // because they refer to widgets of the previous build.
    FPrevKey = -1;
    FCard = nullptr;
    FCardRows = nullptr;
    FSummary = nullptr;
    FPendingRows.clear();
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty()) {
        FCount = 0;
        AddNoVehicleState(FBody, QStringLiteral("car"), this);
        return;
    }
    if (IsMobile())
        AddHeaderAction(
            QStringLiteral("plus"), Tr("Neuer Eintrag"), [this](QObject*) { NewEntryClick(); },
            TKXTheme::PrimaryButton);

    auto* chips = new TKXSegmented(FBody);
    for (const TFilterChip& chip : KChips)
        chips->Add(QLatin1String(chip.Key), Tr(chip.Text), QLatin1String(chip.Icon));
    // The selection is set before the listener is attached, so building the chips triggers no
    // filter change.
    chips->SetSelected(FFilter);
    Listen(chips, &TKXSegmented::Changed, this, [this](QObject* sender) { FilterChange(sender); });

    // Every refuel of the vehicle takes longer to read than a frame lasts: a worker reads them after the
    // build, unless the last worker failed, when this build reads them and shows the failure.
    const TKXFuelFiguresRead read = std::exchange(FReadHere, false) ? frNow : frLater;
    FData = std::make_unique<TKXLogbookData>(LoadLogbook(app.Repo(), vehicleId, FFilter, FLimit, read));
    FCount = FData->Count;
    // The wording depends on the filter: an empty "all" means nothing is recorded yet, while any
    // other filter suggests switching back to it.
    if (FData->Entries.empty()) {
        const bool all = FFilter == QLatin1String("all");
        TKXKit::Empty(
            FBody, all ? QStringLiteral("list") : QStringLiteral("filter"),
            all ? Tr("Noch keine Einträge") : Tr("Keine Einträge in dieser Auswahl"),
            all ? Tr("Erfasse Tankungen, Kosten, Wartungen und Fahrten – das Logbuch zeigt sie nach "
                     "Monaten sortiert.")
                : Tr("Wähle oben „Alle“ oder erfasse einen neuen Eintrag."),
            Tr("Eintrag erfassen"), [this](QObject*) { NewEntryClick(); });
        return;
    }
    FNames = std::make_unique<TKXItemNames>(app.Catalog(), IsEnglish());
    if (IsMobile()) {
        BuildList(FBody);
    } else {
        auto* columns = new TKXTwoColumns(FBody);
        BuildList(columns->Left());
        FSummary = columns->Right();
        BuildSummary(FSummary);
        // Both columns are full only now, so this is the first time their heights can be compared
        // properly.
        columns->Relayout();
    }
    // Started last, once the list and summary exist for the result to update.
    if (FData->FuelPending)
        StartFuelFigures();
}

// Reads the fuel figures of this build off the main thread; the page shows them once they arrive,
// unless it was built again meanwhile.
void TKXLogbookPage::StartFuelFigures() {
    TKXRepo* repo = &TKXApp::Current().Repo();
    // The worker gets its own copy of the vehicle data, because a rebuild may release FData while
    // the worker is still reading.
    const TKXVehicleInfo info = FData->Info;
    const int builds = FBuilds;
    FRun = TKXBackgroundRun::Compute<TKXLogbookFuelFigures>(
        this, [repo, info](TKXBackgroundRun&) { return ReadLogbookFuelFigures(*repo, info); },
        [this, builds](TKXLogbookFuelFigures figures, const std::exception_ptr& error) {
            // This check comes before FRun is cleared: after a newer build, FRun may already hold
            // that build's worker, which an outdated callback must leave alone.
            if (builds != FBuilds || TKXBackgroundRun::IsStopped(error))
                return;
            FRun = nullptr;
            if (error) {
                // The flag applies to one build only. BuildContent clears it as it reads it, so a
                // lasting failure surfaces in that build instead of starting worker after worker.
                FReadHere = true;
                Rebuild(); // reads them here and shows the failure
                return;
            }
            FuelFiguresArrived(std::move(figures));
        });
}

// The rows made so far and the summary take the figures in place; a page whose data was written since
// its build read it is built again instead, as the figures may not fit the rows it shows.
void TKXLogbookPage::FuelFiguresArrived(TKXLogbookFuelFigures figures) {
    // Stays false if the comparison throws, so a failure takes the same path as outdated data.
    bool same = false;
    try {
        TKXApp& app = TKXApp::Current();
        same = FData && FNames && FData->Info.Id == app.CurrentVehicleId() &&
               FData->Stamp == app.Repo().DataStamp();
    } catch (...) {
        // The rebuild reads again and shows the failure.
    }
    if (!same) {
        Rebuild();
        return;
    }
    RunGuarded(this, "logbook figures", [&] {
        // The figures go into FData before any row text is computed, because LogbookRow takes the
        // consumption from there.
        ApplyFuelFigures(std::move(figures), *FData);
        const bool desktop = !IsMobile();
        // Only fuel rows made while the figures were pending are listed here. Rows the view has
        // not reached yet need no update, since MakeRow will read the finished data.
        for (const auto& [index, row] : FPendingRows) {
            if (!row)
                continue;
            const TKXLogbookPageRow texts =
                LogbookRow(FData->Entries[static_cast<size_t>(index)], *FData, *FNames, desktop);
            row->Setup(texts.Icon, texts.Back, texts.Fore, texts.Title, texts.Sub, texts.Value,
                       texts.ValueSub, desktop);
        }
        FPendingRows.clear();
        // Null on mobile, which has no summary. The column is filled anew rather than updated,
        // because the number of tiles can change with the figures.
        if (FSummary) {
            FSummary->Clear();
            BuildSummary(FSummary);
            if (auto* columns = qobject_cast<TKXTwoColumns*>(FSummary->parentWidget()))
                columns->Relayout();
        }
    });
}

// The column is remembered so that AppendMore can add to the same list later.
void TKXLogbookPage::BuildList(TKXStack* column) {
    FList = column;
    AddRows(FLimit);
    AddMoreButton();
}

// Puts the entries up to upTo into the list: the rows of a month go on in its card, a new month gets
// its header and card. The rows' widgets are made by the cards' lazy rows as the view reaches them.
void TKXLogbookPage::AddRows(int upTo) {
    const int end = std::min<int>(upTo, int(FData->Entries.size()));
    FList->BeginUpdate();
    // Each pass handles one run of entries of the same month, which relies on the entries of a
    // month lying next to each other.
    while (FShown < end) {
        const int key = YearMonthKey(FData->Entries[FShown].Date);
        int last = FShown + 1;
        while (last < end && YearMonthKey(FData->Entries[last].Date) == key)
            ++last;
        if (key == FPrevKey && FCard && FCardRows) {
            // The card grows to its new total, counted from its first entry. If it starts at entry
            // 100 and the next page continues the month up to 134, last is 135 and the count
            // becomes 35.
            FCardRows->SetCount(last - FCardStart);
        } else {
            FPrevKey = key;
            FCardStart = FShown;
            AddMonth(key, FData->Entries[FShown]);
            // The row callback runs later, when FCardStart may already belong to another month, so
            // it needs its own copy of the start. Card row 3 of a card starting at 100 is entry
            // 103.
            const int start = FCardStart;
            FCardRows = new TKXLazyRows(
                FCard, Scroll(), last - FShown, TKXTheme::ListRowHeight,
                [this, start](int index, TKXStack* card) { MakeRow(start + index, card); },
                TLogbookLook::RowsMarginViews);
        }
        FShown = last;
    }
    FList->EndUpdate();
}

// Adds header and card for one month and makes the card current for AddRows. It must run before
// FShown advances, because FShown being 0 marks the first header, which gets no gap above.
void TKXLogbookPage::AddMonth(int key, const TKXEntry& first) {
    using L = TLogbookLook;
    TKXControl* header = TKXKit::Row(FList, L::MonthHeight);
    if (FShown >= 1)
        header->SetMargins(TKXMargins(0, L::MonthGap, 0, 0));
    TKXLabel* total = MonthLabel(header, FormatMoney(FData->MonthTotals.value(key), FData->Info.CurrencyCode),
                                 L::MonthTotal);
    total->SetHAlign(taTrailing);
    total->SetWidth(L::MonthTotalWidth);
    total->SetAlign(alRight);
    // The title takes the width that the fixed-width total leaves over.
    MonthLabel(header, MonthYearText(first.Date), L::MonthTitle)->SetAlign(alClient);
    FCard = TKXKit::ListCard(FList);
}

// Turns one entry into a row; index counts through all loaded entries, not within the card.
void TKXLogbookPage::MakeRow(int index, TKXStack* card) {
    RunGuarded(this, "logbook row", [&] {
        // The lazy rows choose the moment of this call, so the data and the index are checked
        // again here.
        if (!FData || !FNames || index < 0 || index >= int(FData->Entries.size()))
            return;
        const TKXEntry& entry = FData->Entries[static_cast<size_t>(index)];
        const bool desktop = !IsMobile();
        const TKXLogbookPageRow texts = LogbookRow(entry, *FData, *FNames, desktop);
        // The click handler keeps a copy of the id, since loading more entries can move the
        // vector's elements and leave a reference dangling.
        const QString id = entry.Id;
        // One painted widget per row: a long list makes its rows while the user scrolls.
        TKXPaintedListRow* row = TKXKit::PaintedListRow(
            card, texts.Icon, texts.Back, texts.Fore, texts.Title, texts.Sub, texts.Value, texts.ValueSub,
            [this, id](QObject*) { EntryClick(id); }, desktop);
        // Remembers the row so that FuelFiguresArrived can replace its texts; other kinds show
        // nothing that depends on these figures.
        if (FData->FuelPending && entry.Kind == ekFuel)
            FPendingRows.emplace_back(index, row);
        if (texts.PortalBadge)
            row->SetBadge(QStringLiteral("Trakkor"), dsNone, true);
        else if (texts.MutedValue)
            row->SetValueColor(TKXTheme::TextMuted);
    });
}

// Compares the rows shown with the size of the whole selection, so the button disappears once the
// last entry is listed.
void TKXLogbookPage::AddMoreButton() {
    const int total = FData->Count;
    if (FShown >= total)
        return;
    FMoreRow = TKXKit::Row(FList, TLogbookLook::MoreHeight);
    TKXButton* more = TKXKit::Button(
        FMoreRow, FillCounts(Tr("Weitere laden (%d von %d)"), {FShown, total}), TKXTheme::OutlineButton,
        [this](QObject*) { MoreClick(); }, QStringLiteral("chevron_down"));
    more->SetAlign(alCenter);
}

void TKXLogbookPage::FilterChange(QObject* sender) {
    auto* chips = qobject_cast<TKXSegmented*>(sender);
    if (!chips || chips->Selected() == FFilter)
        return;
    FFilter = chips->Selected();
    // A new selection starts with one step again, however far the previous list had been extended.
    FLimit = KStep;
    // Queued so that the chips finish handling their own signal before the rebuild replaces them.
    QueueToMain(this, [this] { Rebuild(); });
}

void TKXLogbookPage::MoreClick() {
    // Raised before the queued call, so the longer list appears whether AppendMore can extend it
    // or has to rebuild. The queueing lets the button's click end before its row is removed.
    FLimit += KStep;
    QueueToMain(this, [this] { AppendMore(); });
}

// Adds the next rows to those shown when nothing was written since the build read its data; otherwise
// builds the page again.
void TKXLogbookPage::AppendMore() {
    TKXApp& app = TKXApp::Current();
    const bool same = FData && FNames && FList && FCard && FData->Info.Id == app.CurrentVehicleId() &&
                      FData->Stamp == app.Repo().DataStamp();
    if (!same) {
        Rebuild();
        return;
    }
    // FLimit is the new total, not the number to add; LoadLogbookRows subtracts what is already
    // there.
    LoadLogbookRows(app.Repo(), FFilter, FLimit, *FData);
    // The old button row goes first and a new one is added after the rows, which keeps it at the
    // end of the list with current numbers.
    if (FMoreRow)
        FreeControlLater(FMoreRow);
    AddRows(FLimit);
    AddMoreButton();
}

// Fills an empty column from FData; FuelFiguresArrived therefore clears the column before calling
// this a second time.
void TKXLogbookPage::BuildSummary(TKXStack* column) {
    using L = TLogbookLook;
    TKXCard* card = TKXKit::Card(column, L::SummaryPadding, L::SummaryGap);
    TKXKit::Text(card, Tr("Auswertung"), L::SummaryTitle);
    TKXGrid* grid = TKXKit::Grid(card, L::KpiMinWidth, TKXMaxColumns(L::KpiColumns), L::KpiGap);
    for (const TKXKpiSpec& tile : LogbookSummaryTiles(*FData, FFilter))
        TKXKit::Kpi(grid, tile.Caption, tile.Value, tile.Unit, {}, 0, false)->SetHeight(L::KpiHeight);

    TKXCard* kinds = TKXKit::ListCard(column);
    // Goes through the kinds in the order of their enum values and leaves out those without
    // entries. A kind whose amounts add up to zero still appears, because the count decides.
    for (int kind = 0; kind < KEntryKindCount; ++kind) {
        if (FData->KindCounts[kind] <= 0)
            continue;
        const auto entryKind = static_cast<TKXEntryKind>(kind);
        QRgb back = 0, fore = 0;
        EntryKindColors(entryKind, QString(), back, fore);
        TKXPaintedListRow* row = TKXKit::PaintedListRow(
            kinds, EntryKindIcon(entryKind, QString()), back, fore,
            entryKind == ekFuel ? Tr("Tanken/Laden") : EntryKindName(entryKind, QString()),
            EntryCountText(FData->KindCounts[kind]),
            FormatMoney(FData->KindSums[kind], FData->Info.CurrencyCode), {}, nullptr, false);
        // These rows have no click handler, so they take no part in hit testing.
        row->SetHitTest(false);
    }
    kinds->Relayout();
    TKXKit::Text(column,
                 Tr("Summen und Verbrauch beziehen sich auf die gewählte Auswahl. Der Verbrauch wird von "
                    "Volltankung zu Volltankung gerechnet."),
                 L::SummaryNote);
}

void TKXLogbookPage::EntryClick(const QString& id) {
    if (FShell)
        FShell->Push(QStringLiteral("entry_edit"), id);
}

void TKXLogbookPage::NewEntryClick() {
    if (FShell)
        FShell->NewEntry();
}

// ---- registration ----

void RegisterLogbookPage() {
    // The page is created by the callback when it is asked for, not at registration.
    RegisterPage(QStringLiteral("logbook"), [](QWidget* parent) { return new TKXLogbookPage(parent); });
}

void RegisterLogbookTexts() {
    // German source text and English translation alternate, so a missing or extra comma shifts
    // every pair after it. The source must match the text passed to Tr character for character;
    // adjacent literals without a comma form one string, as in the long note at the end.
    static const char* const pairs[] = {
        "Logbuch",
        "Logbook",
        "%d Einträge",
        "%d entries",
        "1 Eintrag",
        "1 entry",
        "Neuer Eintrag",
        "New entry",
        "Alle",
        "All",
        "Tanken/Laden",
        "Fuel/Charge",
        "Kosten",
        "Costs",
        "Wartung",
        "Maintenance",
        "Fahrten",
        "Trips",
        "Sonstiges",
        "Other",
        "Noch keine Einträge",
        "No entries yet",
        "Erfasse Tankungen, Kosten, Wartungen und Fahrten – das Logbuch zeigt sie nach Monaten sortiert.",
        "Record refuels, costs, maintenance and trips – the logbook lists them by month.",
        "Eintrag erfassen",
        "Add entry",
        "Keine Einträge in dieser Auswahl",
        "No entries in this selection",
        "Wähle oben „Alle“ oder erfasse einen neuen Eintrag.",
        "Choose \"All\" above or add a new entry.",
        "Weitere laden (%d von %d)",
        "Load more (%d of %d)",
        "Auswertung",
        "Summary",
        "Einträge",
        "Entries",
        "Summe",
        "Total",
        "Ø Verbrauch",
        "Avg. consumption",
        "Getankt",
        "Fuelled",
        "Summen und Verbrauch beziehen sich auf die gewählte Auswahl. Der Verbrauch wird von Volltankung zu "
        "Volltankung gerechnet.",
        "Totals and consumption refer to the current selection. Consumption is calculated from full tank to "
        "full tank.",
    };
    RegisterTranslations(pairs);
    RegisterOverviewLayoutTexts();
}

} // namespace kx
