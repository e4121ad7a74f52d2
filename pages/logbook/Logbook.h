#pragma once
// The logbook of the current vehicle (route "logbook"): every entry newest first in month cards with
// the month's total, filter chips per kind, rows shown in steps of 120, and on the desktop a summary
// column with key figures and the totals per kind of the selection. A build reads the rows of its
// steps and the sums of the whole selection (LoadLogbook), a step more reads only its own rows
// (LoadLogbookRows); the fuel figures, which need every refuel of the vehicle, come from a worker. Row
// texts come from pure functions, and the rows' widgets are made only as they come near the view.

#include "core/Model.h"
#include "core/Money.h"
#include "core/Store.h"
#include "logic/VehicleInfo.h"
#include "pages/start/Overview.h"
#include "ui/Page.h"
#include "ui/kit/Background.h"

#include <QHash>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace kx {

class TKXCard;
class TKXCatalog;
class TKXLazyRows;
class TKXPaintedListRow;

// The icon background and foreground of an entry kind in the logbook and the contact pages.
void EntryKindColors(TKXEntryKind kind, const QString& energyId, QRgb& back, QRgb& fore);

// The parts trimmed, empty ones left out, the rest joined with " · ".
QString JoinParts(const QStringList& parts);
// "1 Eintrag" for one, else "%d Einträge" (translated).
QString EntryCountText(int count);

// The fuel line of a refuel as the list shows it.
struct TKXLogbookFuel {
    QString EnergyId;
    double Quantity = 0;
    QString Station;
    int TankNr = 0;
};

// The trip line of a trip as the list shows it.
struct TKXLogbookTrip {
    QString PlaceFrom, PlaceTo, PurposeId;
    double CounterFrom = 0, CounterTo = 0;
};

constexpr int KEntryKindCount = ekEvent + 1;

// What the logbook shows of a selection: its newest rows, read in steps, and the totals, which cover the
// whole selection.
struct TKXLogbookData {
    TKXVehicleInfo Info;
    int Count = 0;                        // entries in the selection
    std::vector<TKXEntry> Entries;        // the newest of them read so far, newest first, without parts
    QHash<QString, TKXLogbookFuel> Fuel;  // of the entries read (and others of their days)
    QHash<QString, TKXLogbookTrip> Trips; // likewise
    QHash<QString, double> Consumption;   // refuel of tank 1 -> the valid, usual interval it ends
    QHash<int, Currency> MonthTotals;     // YearMonthKey -> sum of the amounts
    QHash<QString, int> Receipts;         // entry -> its number of receipt files
    QHash<QString, QString> ContactNames;
    QHash<QString, QString> GpsTrips; // trips imported from the GPS portal -> the portal's title
    std::array<Currency, KEntryKindCount> KindSums{};
    std::array<int, KEntryKindCount> KindCounts{};
    Currency Total;
    // Refuelled quantity in the unit of tank 1 (refuels in other units left out) and the consumption of
    // tank 1 over the valid, usual intervals; both 0 when there is none or the selection has no refuels.
    double Fuelled = 0;
    double Average = 0;
    // The fuel figures (Consumption, Fuelled, Average) are still to be read; they stay empty meanwhile.
    bool FuelPending = false;
    TKXStoreStamp Stamp; // of the store when it was read

    // The energy unit of tank 1; litres without tank 1.
    TKXEnergyUnit Unit1() const;
};

// When LoadLogbook reads the fuel figures of a selection with refuels: at once, or later by
// ReadLogbookFuelFigures (the data says FuelPending then).
enum TKXFuelFiguresRead { frNow, frLater };

// Reads the selection of the filter key ("all", "fuel", "cost", "service", "trip", "other") of a
// vehicle: its newest rows (at most rows) with their fuel and trip lines, the sums of the whole
// selection (one aggregate query), receipt counts, contact names and imported trips, and for a
// selection with refuels the fuelled quantity and consumption from the vehicle's refuels, as read
// asks. Raises what the store raises.
TKXLogbookData LoadLogbook(TKXRepo& repo, const QString& vehicleId, const QString& filter, int rows,
                           TKXFuelFiguresRead read = frNow);

// What the fuel figures of a selection with refuels take from every refuel of the vehicle.
struct TKXLogbookFuelFigures {
    QHash<QString, double> Consumption; // as TKXLogbookData's
    double Fuelled = 0;
    double Average = 0;
};
// Reads every refuel of the vehicle of info and works out its fuel figures. Any thread (the store's
// lock serialises the read); raises what the store raises.
TKXLogbookFuelFigures ReadLogbookFuelFigures(TKXRepo& repo, const TKXVehicleInfo& info);
// Puts the figures into data and ends its FuelPending.
void ApplyFuelFigures(TKXLogbookFuelFigures figures, TKXLogbookData& data);
// Reads the next rows of the same selection after those data holds, up to rows in all, with their fuel
// and trip lines. Raises what the store raises.
void LoadLogbookRows(TKXRepo& repo, const QString& filter, int rows, TKXLogbookData& data);

// Catalog item names of one build, each looked up once.
class TKXItemNames {
public:
    TKXItemNames(TKXCatalog& catalog, bool english) : FCatalog(catalog), FEnglish(english) {}
    // The name in the language of the build; empty for an empty or unknown id.
    QString operator()(const QString& id);

private:
    TKXCatalog& FCatalog;
    bool FEnglish;
    QHash<QString, QString> FNames;
};

// The texts and colours of one entry row of the logbook page.
struct TKXLogbookPageRow {
    QString Icon;
    QRgb Back = 0, Fore = 0;
    QString Title, Sub, Value, ValueSub;
    bool PortalBadge = false; // a trip from the GPS portal without an amount: the badge "Trakkor"
    bool MutedValue = false;  // the value is the dash, shown grey
};
TKXLogbookPageRow LogbookRow(const TKXEntry& entry, const TKXLogbookData& data, TKXItemNames& names,
                             bool desktop);

// The key-figure tiles of the summary column for that filter key; while the fuel figures are pending,
// the tiles they fill show the dash where a selection with refuels will show them.
std::vector<TKXKpiSpec> LogbookSummaryTiles(const TKXLogbookData& data, const QString& filter);

// A list column and a side column of 320 beside it with a gap of 20; the control takes the height of
// the taller column. Owns both columns; callers fill them and call Relayout. Main thread only.
class TKXTwoColumns : public TKXStack {
    Q_OBJECT
public:
    explicit TKXTwoColumns(QWidget* parent);

    TKXStack* Left() const { return FLeft; }
    TKXStack* Right() const { return FRight; }

protected:
    void DoRealign() override;

private:
    TKXStack* FLeft = nullptr;
    TKXStack* FRight = nullptr;
    double FRightWidth = 320;
    bool FBusy = false;
};

// The logbook page. Built by the shell's page factory; rebuilt on data changes with its filter and
// step kept. A build shows its rows and sums at once; the fuel figures of a selection with refuels need
// every refuel of the vehicle, which a worker reads (ComputingFigures), and the rows made and the
// summary take them once they arrive. Main thread only.
class TKXLogbookPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXLogbookPage(QWidget* parent);
    ~TKXLogbookPage() override;

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;

    const QString& Filter() const { return FFilter; }
    int Limit() const { return FLimit; }
    int Count() const { return FCount; }
    // Entry rows in the list now (their widgets are made as they come near the view).
    int Shown() const { return FShown; }
    // The worker of the fuel figures is running.
    bool ComputingFigures() const { return !FRun.isNull(); }
    // The handlers, public for the tests: a chip change (sender: the chips) and the "load more" click
    // queue their work to the main thread.
    void FilterChange(QObject* sender);
    void MoreClick();

private:
    void BuildList(TKXStack* column);
    void AddRows(int upTo);
    void AddMonth(int key, const TKXEntry& first);
    void MakeRow(int index, TKXStack* card);
    void AddMoreButton();
    void AppendMore();
    void BuildSummary(TKXStack* column);
    void StartFuelFigures();
    void FuelFiguresArrived(TKXLogbookFuelFigures figures);
    void EntryClick(const QString& id);
    void NewEntryClick();

    QString FFilter = QStringLiteral("all");
    int FLimit = 120;
    int FCount = 0;
    // What the last build read and where it put its rows; "load more" appends to them while the data
    // is unchanged.
    std::unique_ptr<TKXLogbookData> FData;
    std::unique_ptr<TKXItemNames> FNames;
    QPointer<TKXStack> FList;
    QPointer<TKXCard> FCard;
    QPointer<TKXLazyRows> FCardRows; // the rows of FCard, the last month
    int FCardStart = 0;              // the entry of FCard's first row
    QPointer<TKXControl> FMoreRow;
    int FPrevKey = -1;
    int FShown = 0;
    QPointer<TKXStack> FSummary; // the desktop's summary column
    // The refuel rows made while the fuel figures were pending, by entry index: they show their
    // consumption once the figures arrive.
    std::vector<std::pair<int, QPointer<TKXPaintedListRow>>> FPendingRows;
    QPointer<TKXBackgroundRun> FRun; // reads the fuel figures of the current build
    int FBuilds = 0;                 // builds so far: figures of an earlier build are dropped
    bool FReadHere = false;          // the next build reads the fuel figures itself (the worker failed)
};

// Registers the page for route "logbook". Main thread, at start.
void RegisterLogbookPage();
// Registers the German/English pairs of the logbook unit. Main thread, at start.
void RegisterLogbookTexts();

} // namespace kx
