/*
 * Builds the page that compares the vehicles of a fleet for one year, together with the small
 * decisions on colours, status texts and chart series it draws from. BuildContent shows an empty
 * state below two vehicles, a loading card while no year is known, or the cards made from FF.
 * StartFigures computes on a worker, and FiguresArrived puts the result in FCache before it
 * rebuilds, so the build finds it there. FBuilds tells a late result that the page was built
 * meanwhile, and FRun that a computation is under way. Long lists make their rows later and hold
 * the fleet by shared pointer.
 */
#include "pages/vehicles/Fleet.h"
#include "pages/vehicles/FleetLook.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "pages/reports/ReportExport.h"
#include "pages/start/OverviewLayout.h"
#include "pages/start/OverviewRoutines.h"
#include "pages/vehicles/FleetLook.h"
#include "reports/FleetLabels.h"
#include "reports/FleetReport.h"
#include "reports/Pdf.h"
#include "ui/PhotosAvatar.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kx {

namespace {

// AddUnitRow gives this name to the cells and ShowConsumptionColumn finds them by it, so both have
// to use the same constant.
const char* const KConsumptionCell = "col_cons"; // object name of the consumption column's cells
const QString KDash = QStringLiteral("–");
const QString KEur = QStringLiteral("EUR");

using TFleetLook = TKXFleetLook;

// A one-line label for the vehicle rows. For alRight the caller sets the width itself from the
// measured text; an alClient label takes what the others leave.
TKXLabel* FleetLabel(QWidget* parent, const QString& text, const TKXTextStyle& style, TKXAlign align,
                     TKXTextAlign textAlign) {
    auto* label = new TKXLabel(parent);
    // Lets a click through to the pressable row under the label.
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetTrimming(ttFit);
    label->SetHAlign(textAlign);
    label->SetText(UiText(text));
    if (align == alRight)
        label->SetPosition(100000, label->Y()); // sorts to the far right
    label->SetAlign(align);
    return label;
}

TKXText* CardLine(TKXCard* card, const QString& text) {
    TKXText* line = TKXKit::Text(card, text, TFleetLook::CardLine);
    line->SetMargins(TKXTheme::SubLineMargins);
    return line;
}

// Drops the left and right padding and keeps top and bottom, so the row's content starts at the
// edge of the card's content.
void NoPadding(TKXListRow* row) {
    const TKXMargins pad = row->Padding();
    row->SetPadding(TKXMargins(0, pad.Top, 0, pad.Bottom));
}

// Zero and negative costs per unit give the dash, so a vehicle without a usable figure does not
// appear to cost nothing.
QString UnitCost(Currency costPerUnit) {
    return costPerUnit > Currency() ? FormatMoney(costPerUnit, KEur) : KDash;
}

QString Consumption(const TKXFleetVehicle& vehicle) {
    return vehicle.AvgConsumption > 0
               ? FormatConsumption(vehicle.CounterKind, vehicle.EnergyUnit, vehicle.AvgConsumption)
               : KDash;
}

QString Distance(TKXCounterKind kind, double distance) {
    // Rounds to whole units before formatting, so 1234.6 is shown as 1235.
    return FormatCounter(kind, std::round(distance));
}

// Makes count rows of rowHeight in card as they come into view, each by make into a holder as wide as the
// card's content widened by margins and as high as the row and the card's gap below it. The list gives back
// the last row's gap, so the card is as high as with every row made; the rows keep the dividers they set.
void AddLazyList(TKXCard* card, TKXScrollBox* scroll, int count, double rowHeight, const TKXMargins& margins,
                 std::function<void(int index, TKXControl* holder)> make) {
    // Leaves before the list exists; an empty list would otherwise still pull the card up by its
    // negative bottom margin.
    if (count <= 0)
        return;
    // The gap is part of the slot height because the list itself has gap 0. With rows of 44 and a
    // gap of 8, three slots of 52 make 156; minus the last gap that is 148, the same as 3 × 44 + 2
    // × 8.
    const double height = rowHeight + card->Gap();
    auto* list = new TKXStack(card);
    list->SetGap(0);
    list->SetPadding(TKXMargins(0));
    list->SetMargins(TKXMargins(0, 0, 0, -card->Gap()));
    // make is moved into the callback because rows are made after this function has returned.
    new TKXLazyRows(list, scroll, count, height,
                    [height, margins, make = std::move(make)](int index, TKXStack* stack) {
                        auto* holder = new TKXControl(stack);
                        // The holder is just a frame for spacing; clicks belong to the row that
                        // make puts inside.
                        holder->SetHitTest(false);
                        holder->SetHeight(height);
                        holder->SetMargins(margins);
                        make(index, holder);
                    });
}

// Electricity is counted in charges, every other energy in refuels.
QString FleetFillCountText(const TKXFleetEnergy& line) {
    // The singular has a text of its own; 0 uses the plural, as in "0 Ladungen".
    if (line.Kind == feElectric)
        return line.FillCount == 1 ? Tr("1 Ladung") : Tr("%1 Ladungen").arg(line.FillCount);
    return line.FillCount == 1 ? Tr("1 Tankung") : Tr("%1 Tankungen").arg(line.FillCount);
}

// Quantities stay apart by energy, since each line has its own unit and a sum over them would mean
// nothing.
QString EnergySub(const TKXFleet& fleet) {
    QStringList parts;
    for (const TKXFleetEnergy& line : fleet.Energy)
        parts << FleetEnergyName(line.Kind) + QLatin1Char(' ') +
                     FormatQuantity(line.EnergyUnit, 0, line.Quantity);
    return parts.isEmpty() ? Tr("keine Tankungen") : parts.join(QStringLiteral(" · "));
}

// The vehicles of fleet with a counter of kind, in the fleet's order. The pointers live as long as fleet.
std::vector<const TKXFleetVehicle*> VehiclesOfKind(const std::shared_ptr<const TKXFleet>& fleet,
                                                   TKXCounterKind kind) {
    // The result points into fleet->Vehicles, so a callback that keeps these pointers must also
    // keep the shared pointer, as the unit table and the unit list do.
    std::vector<const TKXFleetVehicle*> vehicles;
    for (const TKXFleetVehicle& vehicle : fleet->Vehicles)
        if (vehicle.CounterKind == kind)
            vehicles.push_back(&vehicle);
    return vehicles;
}

} // namespace

// ---- decisions ----

QRgb VehicleGroupColor(TKXVehicleGroup group) {
    // The month chart, its legend and the share bars take their colour from here, so a group looks
    // the same in all of them. Any group not listed gets the colour of the others.
    switch (group) {
    case vgCar:
        return TKXFleetLook::GroupCar;
    case vgTwoWheel:
        return TKXFleetLook::GroupTwoWheel;
    case vgCommercial:
        return TKXFleetLook::GroupCommercial;
    case vgTrailer:
        return TKXFleetLook::GroupTrailer;
    case vgAgri:
        return TKXFleetLook::GroupAgri;
    case vgMachine:
        return TKXFleetLook::GroupMachine;
    default:
        return TKXFleetLook::GroupOther;
    }
}

// Returns text unchanged when it fits. Otherwise it drops characters from the end and measures
// again with the ellipsis included, until the result fits or one character is left; in that last
// case the result can still be wider than width.
QString FitText(const QFontMetricsF& metrics, const QString& text, double width) {
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("…");
    QString cut = text;
    while (cut.size() >= 2 && metrics.horizontalAdvance(cut + ellipsis) > width)
        cut.chop(1);
    // Removes blanks left at the cut, so "Kosten je " becomes "Kosten je…" without a gap before
    // the ellipsis.
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + ellipsis;
}

TKXStatusLook FleetStatusLook(int dueCount, int soonCount) {
    using L = TFleetLook;
    // One overdue deadline is enough for the Due colour, however many are merely due soon.
    const QRgb color = dueCount > 0 ? L::Due : soonCount > 0 ? L::Soon : L::Good;
    // The cases by example: 0 and 0 give the all-good text, 2 and 0 give "2 überfällig", 2 and 3
    // give "2 fällig · 3 bald fällig", 0 and 3 give "3 bald fällig".
    if (dueCount == 0 && soonCount == 0)
        return {color, Tr("alles im grünen Bereich")};
    if (soonCount == 0)
        return {color, Tr("%1 überfällig").arg(dueCount)};
    // soonCount is not zero from here on, as both cases with zero have returned.
    if (dueCount > 0)
        return {color, Tr("%1 fällig · %2 bald fällig").arg(dueCount).arg(soonCount)};
    return {color, Tr("%1 bald fällig").arg(soonCount)};
}

TKXMonthChart FleetMonthChart(const TKXFleet& fleet, bool phone) {
    TKXMonthChart chart;
    // The current year ends at the month of today, so in March the chart has 3 months and no empty
    // space for the rest; any other year has 12.
    const int months = fleet.Year == YearOf(fleet.Today) ? MonthOf(fleet.Today) : 12;
    for (int month = 1; month <= months; ++month) {
        const QString name = ShortMonthName(month);
        // One letter per month fits the narrow chart; different months may then share a letter.
        chart.Labels.push_back(phone ? name.left(1) : name);
    }
    for (const TKXFleetGroup& group : fleet.Groups) {
        // Groups whose amount is exactly zero get neither series nor legend entry. The four lists
        // below grow together, so one index means the same group in all of them.
        if (group.Amount == Currency())
            continue;
        std::vector<double> values;
        // MonthCosts counts months from 0, while the label loop above counts from 1. Both run over
        // the same number of months, so labels and values match.
        for (int month = 0; month < months; ++month)
            values.push_back(group.MonthCosts[month].ToDouble());
        chart.Series.push_back(std::move(values));
        chart.Colors.push_back(VehicleGroupColor(group.Group));
        chart.LegendLabels.push_back(VehicleGroupName(group.Group));
        chart.LegendColors.push_back(VehicleGroupColor(group.Group));
    }
    // Without costs Labels is filled but Series is empty, which is why BuildMonthCard tests
    // Series.
    return chart;
}

QString UnitHeading(TKXCounterKind kind) {
    // The default stands for kilometres. Vehicles without a counter do not get here: BuildUnitCard
    // asks for km, miles and hours and reports the rest as a line of text.
    switch (kind) {
    case ckMiles:
        return Tr("Fahrzeuge mit Meilenzähler");
    case ckHours:
        return Tr("Fahrzeuge mit Betriebsstundenzähler");
    default:
        return Tr("Fahrzeuge mit Kilometerzähler");
    }
}

int CountVehiclesOfKind(const TKXFleet& fleet, TKXCounterKind kind) {
    return static_cast<int>(
        std::count_if(fleet.Vehicles.begin(), fleet.Vehicles.end(),
                      [kind](const TKXFleetVehicle& v) { return v.CounterKind == kind; }));
}

// ---- status tile ----

TKXStatusKpi::TKXStatusKpi(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    SetHeight(TFleetLook::TileHeight);
}

// Stores the texts and asks for a repaint; the drawing itself happens later in paintEvent, so a
// second call before that simply replaces the first.
void TKXStatusKpi::Setup(const QString& caption, const QString& value, const QString& sub, QRgb color) {
    FCaption = caption;
    FValue = value;
    FSub = sub;
    FColor = color;
    update();
}

void TKXStatusKpi::paintEvent(QPaintEvent*) {
    using L = TFleetLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // A pen of width 1 is centred on its path, so the frame is moved in by half a pixel. For a
    // width of 200 it runs from 0.5 to 199.5, and the border covers the first and last pixel fully
    // instead of being cut or blurred.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(L::TileBorder), 1));
    painter.setBrush(QColor::fromRgba(TKXTheme::Surface));
    painter.drawRoundedRect(frame, L::TileRadius, L::TileRadius);

    // Font and pen are set again for each text because the three texts differ in both, and the pen
    // still has the border's colour.
    const auto line = [&](const TKXTextStyle& style, const QRectF& box, const QString& text) {
        painter.setFont(TKXTheme::Font(style));
        painter.setPen(QColor::fromRgba(style.Color));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    const TKXTextStyle caption = L::TileCaption;
    // The status colour replaces that of the figure and the text below it; the caption keeps its
    // own.
    const TKXTextStyle value = L::TileValue.WithColor(FColor);
    const TKXTextStyle sub = L::TileSub.WithColor(FColor);
    // FitText gets the same width as the box, since drawing a single line does not shorten text by
    // itself. At a width of 200 the caption has 172 from x = 16, which leaves 12 on the right.
    line(caption, QRectF(16, 12, w - 28, 20),
         FitText(QFontMetricsF(TKXTheme::Font(caption)), FCaption, w - 28));
    line(value, QRectF(16, 32, w - 24, 32), FValue);
    line(sub, QRectF(16, 64, w - 26, 20), FitText(QFontMetricsF(TKXTheme::Font(sub)), FSub, w - 26));
}

// ---- report hand-off ----

void ExportFleetReport(IKXShell& shell, int year, QObject* /*sender*/) {
    // The callback uses the repository, catalog and day it is handed and holds just the year by
    // value, so it does not depend on the page that started the export.
    RunReportExport(
        shell, [year](TKXRepo& repo, TKXCatalog& catalog, TDate today, const TKXReportProgress& progress) {
            return CreateFleetReportFile(repo, catalog, year, today, progress);
        });
}

// ---- page ----

TKXFleetPage::TKXFleetPage(QWidget* parent) : TKXPage(parent) {}

// FF is null before the first figures, in the empty state and while loading. The shared empty
// object lets Title and Subtitle be asked at those times too.
const TKXFleet& TKXFleetPage::Fleet() const {
    static const TKXFleet empty;
    return FF ? *FF : empty;
}

QString TKXFleetPage::Title() const {
    return Tr("Fuhrpark");
}

QString TKXFleetPage::Subtitle() const {
    // Without a comparison there is no year to name, so the empty and loading states show no
    // subtitle.
    if (Fleet().VehicleCount < 2)
        return {};
    return Tr("Alle Fahrzeuge · %1").arg(Fleet().Year);
}

bool TKXFleetPage::Phone() const {
    return IsMobile();
}

// Appends a new card to FBody, so the order of the calls in BuildContent is the order on the page.
TKXCard* TKXFleetPage::NewFleetCard() {
    return TKXKit::Card(FBody, Phone() ? TKXTheme::CardPadding : TKXTheme::CardPaddingWide,
                        TKXTheme::CardGap);
}

void TKXFleetPage::BuildContent() {
    // Counted before any return, so FiguresArrived notices builds that ended in the empty or
    // loading state as well.
    ++FBuilds;
    ClearHeaderActions();
    // Dropped before reading: if a read below throws, FF stays null and the next DataChanged
    // rebuilds instead of trusting old figures. Rows still held by earlier lists keep their own
    // reference to the fleet.
    FF.reset();
    TKXApp& app = TKXApp::Current();
    const int vehicles = app.Repo().VehicleCount(false);
    if (vehicles < 2) {
        BuildEmpty(vehicles);
        return;
    }
    // FYear is 0 until a year is known. FReadHere is the one-time way past the loading card:
    // exchange clears it while reading, and it is looked at just when FYear is 0, so the build
    // after a failure reads on the spot.
    if (FYear == 0 && !std::exchange(FReadHere, false)) {
        // Opened without figures: the overview of a large fleet takes several frames, so the page shows
        // its frame at once and a worker computes them; the page is built again once they arrive.
        BuildLoading();
        // A computation already under way will rebuild the page when it arrives; a second one
        // would do the same work twice.
        if (!FRun)
            StartFigures();
        return;
    }
    const TDate today = TKXClock::Today();
    // Reading the years takes a scan of all entries: read them again only when the overview of the
    // year had to be computed again, that is when the data, the day or the language changed.
    std::shared_ptr<const TKXFleet> fleet;
    // With no year known fleet stays null, which leads into the block below, where the years are
    // read and one is picked.
    if (FYear != 0)
        fleet = FCache.Overview(app.Repo(), FYear, false, today);
    // Compares objects, not contents: the same object as last time means that FYears still fits
    // it.
    if (!fleet || fleet != FYearsOf) {
        FYears = FleetChipYears(app.Repo(), today);
        // The year may have dropped out of the list, or not have been chosen yet. The overview is
        // read again just when the year to show differs, so an unchanged year costs no second
        // computation.
        if (const int shown = FleetShownYear(FYears, FYear); shown != FYear) {
            FYear = shown;
            fleet = FCache.Overview(app.Repo(), FYear, false, today);
        }
        // Remembers which overview the years belong to, for the comparison in the next build.
        FYearsOf = fleet;
    }
    // Set after the reads have succeeded. The card builders below use FF without testing it, so
    // they must not be called before this.
    FF = fleet;
    // DataChanged compares this with the present layout and rebuilds when the page has changed
    // between phone and desktop.
    FBuiltPhone = Phone();
    const std::vector<int> years = FYears;

    AddHeaderAction(
        QStringLiteral("file"), Tr("Fuhrpark-Bericht (PDF)"),
        [this](QObject* sender) {
            // FYear is read at the click, so the report is made for the year shown then.
            if (FShell)
                ExportFleetReport(*FShell, FYear, sender);
        },
        TKXTheme::OutlineButton);
    AddYearChips(FBody, years, FYear, this, [this](int year) {
        // The year is set before the rebuild. As it is no longer 0, the build skips the loading
        // card and asks the cache for that year directly.
        FYear = year;
        Rebuild();
    });
    BuildKpis();
    const bool hasIdle = !FF->Dormant.empty();
    // On a phone the cards stand in one column with the vehicle costs first. On a desktop four of
    // them share two split rows, and the unit card keeps the full width because its four figure
    // columns alone take 500.
    if (Phone()) {
        BuildVehicleCostCard(NewFleetCard());
        BuildMonthCard(NewFleetCard());
        BuildDeadlineCard(NewFleetCard());
        BuildUnitCard(NewFleetCard());
        BuildEnergyCard(NewFleetCard());
    } else {
        auto* top = new TKXSplitRow(FBody);
        top->SetRatio(0.62);
        BuildMonthCard(top->LeftCard());
        BuildEnergyCard(top->RightCard());
        auto* middle = new TKXSplitRow(FBody);
        middle->SetRatio(0.5);
        BuildVehicleCostCard(middle->LeftCard());
        BuildDeadlineCard(middle->RightCard());
        BuildUnitCard(NewFleetCard());
    }
    if (hasIdle)
        BuildIdleCard(NewFleetCard());
}

// Keeps the page as it is while new figures are computed, and rebuilds at once just when there is
// nothing fit to show. A change that leaves the overview's cache key alone does nothing.
void TKXFleetPage::DataChanged() {
    if (FRun)
        return; // the figures on their way are checked against the data when they arrive
    if (!Built() || !FF || FBuiltPhone != Phone()) {
        Rebuild(); // no figures to keep showing meanwhile (an empty state, a first build)
        return;
    }
    // Making the key reads the repository and can throw.
    try {
        if (ShowsCurrentFigures())
            return;
    } catch (...) {
        Rebuild(); // the rebuild reads again and shows the failure
        return;
    }
    StartFigures();
}

// The overview cache holds the object the page was built from while the data, the year, the day and
// the language are the same; that check costs microseconds, computing the overview of 200 vehicles
// some frames.
bool TKXFleetPage::ShowsCurrentFigures() {
    // FF is tested first because Find gives null for an unknown key: without the test a page
    // without figures would compare null with null and count as current.
    return FF && FCache.Find(FleetKeyNow(TKXApp::Current().Repo(), FYear, false, TKXClock::Today())) == FF;
}

// The overview takes several frames for a large fleet: a worker computes it while the page keeps
// showing the previous figures.
void TKXFleetPage::StartFigures() {
    // Repository, year and day are taken here and passed by value, so the worker does not read
    // members of the page while the user changes them.
    TKXRepo* repo = &TKXApp::Current().Repo();
    const int year = FYear;
    const TDate today = TKXClock::Today();
    // The build count at the start; if it differs when the figures arrive, the page has been built
    // in between.
    const int builds = FBuilds;
    FRun = TKXBackgroundRun::Compute<TKXFleetFigures>(
        this, [repo, year, today](TKXBackgroundRun&) { return ReadFleetFigures(*repo, year, today); },
        [this, builds](const TKXFleetFigures& figures, const std::exception_ptr& error) {
            // Cleared before anything else, because DataChanged and BuildContent take a set FRun
            // as a computation under way and would not start the next one.
            FRun = nullptr;
            // A stopped computation is not a failure: nothing is shown and nothing is rebuilt.
            if (TKXBackgroundRun::IsStopped(error))
                return;
            if (error) {
                // Without this flag a page that has no year yet would show the loading card again
                // and start another worker, which could fail the same way over and over.
                FReadHere = true;
                Rebuild(); // reads again and shows the failure
                return;
            }
            FiguresArrived(figures, builds);
        });
}

// Takes the figures over in a fixed order: reject those of an older build, keep the rest in the
// cache, check that they still fit the data, and then rebuild from them.
void TKXFleetPage::FiguresArrived(const TKXFleetFigures& figures, int builds) {
    if (builds != FBuilds) {
        // A build since (another year chosen, the language changed) read figures of its own; a change
        // announced after it, while these were computed, still counts.
        DataChanged();
        return;
    }
    // Figures that may not be cached cannot reach BuildContent through FCache, so the build has to
    // read its own.
    if (!figures.Overview.Cacheable) {
        FReadHere = true;
        Rebuild();
        return;
    }
    // Has to come before the check and the rebuild: Find below looks for this object, and
    // BuildContent then gets it from the cache instead of computing it on the main thread.
    FCache.Keep(figures.Overview);
    try {
        // Written again while they were computed: the page shows the previous figures a little longer.
        if (FCache.Find(FleetKeyNow(TKXApp::Current().Repo(), figures.Year, false, TKXClock::Today())) !=
            figures.Overview.Fleet) {
            // FRun is null again by now, so a new computation can start; FF and the cards stay
            // untouched until it arrives.
            StartFigures();
            return;
        }
    } catch (...) {
        Rebuild();
        return;
    }
    // Year, years and the overview they belong to are set together. BuildContent then finds fleet
    // equal to FYearsOf and skips the scan for the years.
    FYear = figures.Year;
    FYears = figures.Years;
    FYearsOf = figures.Overview.Fleet;
    Rebuild();
}

void TKXFleetPage::BuildLoading() {
    TKXKit::Text(NewFleetCard(), Tr("Die Zahlen des Fuhrparks werden berechnet …"), TFleetLook::Note);
}

void TKXFleetPage::BuildEmpty(int vehicleCount) {
    // The text is joined first and then translated as a whole, so lead plus its ending must equal
    // a key in RegisterFleetPageTexts character by character. A change to either piece needs the
    // same change there.
    const QString lead =
        QStringLiteral("Die Fuhrpark-Übersicht vergleicht Kosten, Fristen und Verbrauch über alle "
                       "Fahrzeuge. ");
    const auto add = [this](QObject*) {
        if (FShell)
            FShell->Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
    };
    // Zero and one vehicle differ in text and button: the first asks for at least two vehicles,
    // the second for one more and points to where the single vehicle's figures are.
    if (vehicleCount == 0) {
        TKXKit::Empty(FBody, QStringLiteral("chart"), Tr("Fuhrpark ab zwei Fahrzeugen"),
                      Tr(lead + QStringLiteral("Lege dafür mindestens zwei Fahrzeuge an.")),
                      Tr("Fahrzeug hinzufügen"), add);
        return;
    }
    TKXKit::Empty(FBody, QStringLiteral("chart"), Tr("Fuhrpark ab zwei Fahrzeugen"),
                  Tr(lead + QStringLiteral("Lege dafür ein weiteres Fahrzeug an – die Zahlen deines "
                                           "Fahrzeugs findest du in Übersicht und Statistik.")),
                  Tr("Weiteres Fahrzeug hinzufügen"), add);
}

void TKXFleetPage::VehicleClick(const QString& vehicleId) {
    if (vehicleId.isEmpty())
        return;
    // Not inside the row's own event: the navigation frees this page and its rows.
    IKXShell* shell = FShell;
    // Works on copies of the shell and the id, so nothing of the page is touched once Navigate has
    // freed it. The current vehicle is set first because the route gets no parameter that could
    // name it.
    QueueToMain(this, [shell, vehicleId] {
        TKXApp::Current().SetCurrentVehicleId(vehicleId);
        if (shell)
            shell->Navigate(QStringLiteral("overview"), QString());
    });
}

// Needs FF; BuildContent calls it after the figures are set.
void TKXFleetPage::BuildKpis() {
    const TKXFleet& f = *FF;
    TKXGrid* grid =
        Phone() ? TKXKit::Grid(FBody, TKXTheme::KpiGridMinPhone, TKXMaxColumns(2), TKXTheme::KpiGridGapPhone)
                : TKXKit::Grid(FBody, TFleetLook::KpiMinWidth, TKXMaxColumns(TKXTheme::GridMaxCols),
                               TKXTheme::KpiGridGap);
    // Without a text for the change against the previous year the tile names the number of
    // vehicles, so its second line is not left blank.
    QString costSub = ChangeText(f.HasPrev, f.CostPrevToDate.ToDouble(), f.ChangePct);
    if (costSub.isEmpty())
        costSub = VehicleCountText(f.VehicleCount);
    TKXKit::Kpi(grid, Tr("Gesamtkosten %1").arg(f.Year), FormatMoney(f.CostYear, KEur), {}, costSub, 0, true);
    TKXKit::Kpi(grid, Tr("Fahrzeuge aktiv"), QString::number(f.ActiveCount), {},
                f.Dormant.empty() ? Tr("alle mit aktuellen Einträgen")
                                  : Tr("davon %1 ruhend").arg(f.Dormant.size()),
                0, false);
    const TKXStatusLook status = FleetStatusLook(f.DueCount, f.SoonCount);
    auto* tile = new TKXStatusKpi(grid);
    // The figure adds overdue and soon: 2 and 3 show 5, in the Due colour, and the text below
    // splits them again.
    tile->Setup(Tr("Fällige Fristen"), QString::number(f.DueCount + f.SoonCount), status.Sub, status.Color);
    TKXKit::Kpi(grid, Tr("Energie gesamt"), FormatMoney(f.EnergyAmount, KEur), {}, EnergySub(f), 0, false);
}

void TKXFleetPage::BuildMonthCard(TKXCard* card) {
    const bool phone = Phone();
    // The title control is kept because the desktop legend goes into it; on a phone the legend
    // gets a row of its own below.
    TKXControl* title = TKXKit::Section(card, Tr("Kosten je Monat"), QString(), nullptr);
    const TKXMonthChart data = FleetMonthChart(*FF, phone);
    // A year without costs ends here, before legend and chart, which would have nothing to show.
    if (data.Series.empty()) {
        TKXKit::Text(card, Tr("In diesem Jahr keine Kosten."), TFleetLook::Note);
        return;
    }
    if (phone)
        AddLegendRow(card, data.LegendLabels, data.LegendColors);
    else
        AddLegend(title, data.LegendLabels, data.LegendColors);
    CardLine(card, Tr("nach Fahrzeuggruppe · %1 im Jahr").arg(FormatMoney(FF->CostYear, KEur)));
    auto* chart = new TKXBarChart(card);
    chart->SetHeight(phone ? TFleetLook::ChartHeightPhone : TFleetLook::ChartHeight);
    // The chart works with double values, so they are turned back into money here, for display
    // alone; the sums on the page come from the Currency fields.
    chart->SetValueText([](double value) { return FormatMoneyWhole(CurrencyFromDouble(4, value), KEur); });
    chart->SetSeries(data.Labels, data.Series, data.Colors);
}

void TKXFleetPage::BuildEnergyCard(TKXCard* card) {
    TKXKit::Section(card, Tr("Energie nach Art"), QString(), nullptr);
    // There is no return after the note, because the agricultural diesel row below depends on a
    // flag of its own.
    if (FF->Energy.empty())
        TKXKit::Text(card, Tr("Keine Tankungen oder Ladungen im Jahr."), TFleetLook::Note);
    for (const TKXFleetEnergy& line : FF->Energy) {
        // Electricity differs from the other energies in icon and colours, and FleetFillCountText
        // makes the same distinction for its count.
        const bool electric = line.Kind == feElectric;
        TKXListRow* row =
            TKXKit::ListRow(card, electric ? QStringLiteral("bolt") : QStringLiteral("fuel"),
                            electric ? TFleetLook::ElectricBack : TFleetLook::FuelBack,
                            electric ? TFleetLook::ElectricFore : TFleetLook::FuelFore,
                            FleetEnergyName(line.Kind), FleetFillCountText(line),
                            FleetEnergyQuantityText(line), FormatMoney(line.Amount, KEur), nullptr, false);
        NoPadding(row);
    }
    // The refund row is an estimate that leads to the farm tank; it is left out when the fleet has
    // no such diesel.
    if (!FF->HasAgriDiesel)
        return;
    TKXListRow* row = TKXKit::ListRow(
        card, QStringLiteral("tank"), TFleetLook::AgriBack, TFleetLook::AgriFore, Tr("Agrardiesel"),
        Tr("Vergütung voraussichtlich"), FormatLitres(FF->AgriDieselLiters),
        FormatMoney(FF->AgriDieselRefund, KEur),
        [this](QObject*) {
            if (FShell)
                FShell->Navigate(QStringLiteral("farmtank"), QString());
        },
        false);
    NoPadding(row);
}

void TKXFleetPage::BuildVehicleCostCard(TKXCard* card) {
    using L = TFleetLook;
    TKXKit::Section(card, Tr("Kosten je Fahrzeug"), QString(), nullptr);
    // Rows are made while the user scrolls, possibly after a rebuild has reset FF. The callback's
    // own reference keeps the vehicles alive until then.
    const std::shared_ptr<const TKXFleet> fleet = FF;
    AddLazyList(
        card, Scroll(), static_cast<int>(fleet->Vehicles.size()), L::VehicleRowHeight, L::VehicleListMargins,
        [this, fleet](int index, TKXControl* holder) { AddVehicleCostRow(holder, fleet->Vehicles[index]); });
}

void TKXFleetPage::AddVehicleCostRow(TKXControl* holder, const TKXFleetVehicle& vehicle) {
    using L = TFleetLook;
    auto* row = new TKXPressable(holder);
    row->SetHeight(L::VehicleRowHeight);
    row->SetRadius(L::VehicleRowRadius);
    row->SetPadding(L::VehicleRowPadding);
    row->SetAlign(alTop);
    // The click handler keeps a copy of the id, so it does not need the vehicle reference later.
    const QString id = vehicle.VehicleId;
    OnClick(row, this, [this, id](QObject*) { VehicleClick(id); });

    TKXVehicleAvatar* avatar =
        CreateVehicleAvatar(row, vehicle.VehicleId, vehicle.TypeKey, false, L::VehicleAvatar);
    avatar->SetHitTest(false);
    // The x position is set before the alignment for the same reason as in FleetLabel: it decides
    // the order, here to the far left.
    avatar->SetPosition(-1, avatar->Y());
    avatar->SetAlign(alLeft);
    avatar->SetMargins(TKXMargins(0, 0, L::VehicleAvatarGap, 0));

    auto* lines = new TKXControl(row);
    // The lines and their parts take no clicks, so the whole row reacts as one button.
    lines->SetHitTest(false);
    lines->SetAlign(alClient);
    auto* top = new TKXControl(lines);
    top->SetHitTest(false);
    top->SetHeight(L::VehicleLine);
    top->SetAlign(alTop);
    const QString cost = FormatMoney(vehicle.Cost, KEur);
    TKXLabel* costLabel = FleetLabel(top, cost, L::RowStrong, alRight, taTrailing);
    // The width is measured from the text plus a small reserve, so the amount is not cut; a long
    // vehicle name gives way instead.
    costLabel->SetWidth(TextWidth(cost, L::RowStrong) + L::FigureExtra);
    costLabel->SetMargins(TKXMargins(L::CostGap, 0, 0, 0));
    FleetLabel(top, vehicle.Name, L::RowStrong, alClient, taLeading);

    auto* bottom = new TKXControl(lines);
    bottom->SetHitTest(false);
    bottom->SetHeight(L::VehicleLine);
    // Placed below the first line before it is aligned to the top, so it is stacked second.
    bottom->SetPosition(0, L::VehicleBottomLineTop);
    bottom->SetAlign(alTop);
    const QString share =
        FormatPercent(1, vehicle.SharePct) + QStringLiteral(" · ") + VehicleGroupName(vehicle.Group);
    TKXLabel* shareLabel = FleetLabel(bottom, share, L::RowMuted, alRight, taTrailing);
    shareLabel->SetWidth(TextWidth(share, L::RowMuted) + L::FigureExtra);
    shareLabel->SetMargins(TKXMargins(L::ShareGap, 0, 0, 0));
    auto* bar = new TKXShareBar(bottom);
    bar->SetAlign(alClient);
    bar->SetMargins(TKXMargins(0, L::ShareBarInset, 0, L::ShareBarInset));
    // The bar shows the same share as the text on its right and takes the width that the text
    // leaves.
    bar->SetShare(vehicle.SharePct, VehicleGroupColor(vehicle.Group));
}

void TKXFleetPage::BuildDeadlineCard(TKXCard* card) {
    TKXKit::Section(card, Tr("Fristen im Fuhrpark"), QString(), nullptr);
    const std::vector<TKXFleetDeadline>& deadlines = FF->Deadlines;
    if (deadlines.empty()) {
        TKXKit::Text(card, Tr("Keine offenen Fristen über alle Fahrzeuge."), TFleetLook::Note);
        return;
    }
    const bool phone = Phone();
    const int count = static_cast<int>(deadlines.size());
    // Shows the deadlines in the order the fleet gives them and stops at the limit; with fewer,
    // the list simply ends earlier.
    for (int i = 0; i < std::min(count, KFleetDeadlineRows); ++i) {
        const TKXFleetDeadline& line = deadlines[i];
        QRgb back = 0, fore = 0;
        DueStatusColors(line.State.Status, back, fore);
        const QString due = DueText(line.State, line.CounterKind);
        // Without a due text the vehicle name stands alone, so no separator is left dangling.
        const QString sub = due.isEmpty() ? line.VehicleName : line.VehicleName + QStringLiteral(" · ") + due;
        // Copied for the click handler, which runs long after the loop variable is gone.
        const QString reminderId = line.State.Id;
        TKXListRow* row = TKXKit::ListRow(
            card, phone ? DeadlineIcon(line.State.TemplateId) : QString(), back, fore, line.State.Title, sub,
            {}, {},
            [this, reminderId](QObject*) {
                if (FShell)
                    FShell->Push(QStringLiteral("reminder_edit"), reminderId);
            },
            false);
        // Before the badge: the row measures its height without the badge line when the badge is set.
        NoPadding(row);
        if (!phone)
            row->SetHeight(TFleetLook::DesktopDeadlineRowHeight);
        row->SetBadge(DueRelativeText(line.State, line.CounterKind), line.State.Status, false);
    }
    // Three deadlines beyond the limit give "und 3 weitere", with the hint that the report lists
    // them in full.
    if (count > KFleetDeadlineRows)
        TKXKit::Text(card,
                     Tr("und %1 weitere").arg(count - KFleetDeadlineRows) + QStringLiteral(" – ") +
                         Tr("vollständig im Fuhrpark-Bericht"),
                     TFleetLook::CardLine);
}

void TKXFleetPage::BuildUnitCard(TKXCard* card) {
    TKXKit::Section(card, Tr("Kosten je Einheit"), QString(), nullptr);
    CardLine(card, Tr("km, Meilen und Betriebsstunden werden getrennt gerechnet – nie zusammengezählt."));
    // True until one kind has been shown. It keeps the space between tables from appearing above
    // the first one, and tells BuildUnitList whether list rows already stand above.
    bool first = true;
    for (TKXCounterKind kind : {ckKm, ckMiles, ckHours}) {
        // A kind without vehicles is left out completely and does not clear first, so a fleet with
        // hours alone starts without a gap.
        if (CountVehiclesOfKind(*FF, kind) == 0)
            continue;
        if (!first)
            TKXKit::Spacer(card, TFleetLook::UnitTableGap);
        if (Phone())
            BuildUnitList(card, kind, !first);
        else
            BuildUnitTable(card, kind);
        first = false;
    }
    // Vehicles without a counter have no distance to divide by, so just their number and total
    // cost are named.
    const TKXFleetUsage& none = FF->Usage[ckNone];
    if (none.VehicleCount > 0)
        TKXKit::Text(card,
                     Tr("Ohne Zähler (nur Kosten): %1, %2")
                         .arg(VehicleCountText(none.VehicleCount), FormatMoney(none.Cost, KEur)),
                     TFleetLook::CardLine);
}

namespace {

// urHeader is a plain row, urVehicle a pressable one and urTotal a filled rectangle without
// clicks.
enum TUnitRowKind { urHeader, urVehicle, urTotal };

struct TUnitCell {
    QString Text;
    // Ignored in a header row, where the style decides.
    bool Bold = false;
};

// One row of a cost-per-unit table: the name on the left, then distance, costs, cost per unit and
// consumption in fixed columns from left to right.
TKXControl* AddUnitRow(QWidget* parent, TUnitRowKind kind, const std::array<TUnitCell, 5>& cells) {
    using L = TFleetLook;
    TKXControl* row = nullptr;
    if (kind == urHeader) {
        row = new TKXControl(parent);
        row->SetHeight(L::UnitHeaderRow);
    } else if (kind == urVehicle) {
        // The caller casts the returned row back to TKXPressable to attach its click, so this
        // branch has to keep creating that type.
        auto* pressable = new TKXPressable(parent);
        pressable->SetHeight(L::UnitRow);
        pressable->SetAlign(alTop);
        pressable->SetRadius(L::UnitRowRadius);
        pressable->SetDivider(true);
        row = pressable;
    } else {
        auto* total = new TKXRectangle(parent);
        total->SetHeight(L::UnitTotalRow);
        total->SetFill(L::TotalFill);
        total->SetStroke(0);
        total->SetStrokeThickness(0);
        total->SetCorners(TKXCornerRadii(L::UnitRowRadius));
        total->SetHitTest(false);
        row = total;
    }
    row->SetPadding(TKXMargins(L::UnitRowPadX, 0, L::UnitRowPadX, 0));
    // widths[0] to widths[3] belong to cells[1] to cells[4]; the name in cells[0] has no fixed
    // width.
    static constexpr double widths[] = {130, 120, 120, 130};
    // Right-aligned controls line up from the right edge in creation order: the last column first.
    for (int i = 4; i >= 1; --i) {
        TKXTextStyle style = kind == urHeader ? L::HeaderCell : L::Cell;
        if (kind != urHeader)
            style.Bold = cells[i].Bold;
        auto* cell = new TKXLabel(row);
        cell->SetHitTest(false);
        cell->SetStyle(style);
        cell->SetWordWrap(false);
        cell->SetTrimming(ttFit);
        cell->SetHAlign(taTrailing);
        cell->SetText(UiText(cells[i].Text));
        cell->SetWidth(widths[i - 1]);
        // The positions agree with the creation order: 900 for the last column down to 600 for the
        // first figure.
        cell->SetPosition(500 + 100 * i, 0);
        cell->SetAlign(alRight);
        if (i == 4)
            cell->setObjectName(QString::fromLatin1(KConsumptionCell));
    }
    TKXTextStyle nameStyle = kind == urHeader ? L::HeaderCell : L::Cell;
    if (kind != urHeader)
        nameStyle.Bold = cells[0].Bold;
    // Made after the figures, with the remaining width: a row with 700 inside its padding leaves
    // 200 for the name.
    auto* name = new TKXLabel(row);
    name->SetHitTest(false);
    name->SetStyle(nameStyle);
    name->SetWordWrap(false);
    name->SetTrimming(ttFit);
    name->SetHAlign(taLeading);
    name->SetText(UiText(cells[0].Text));
    name->SetAlign(alClient);
    return row;
}

// Shows or hides the consumption cells under root by the width of card.
void ShowConsumptionColumn(TKXCard* card, QWidget* root) {
    // The width of the card decides, not that of the row, so header, vehicle rows and total switch
    // together.
    const bool show = card->Width() >= KUnitConsumptionMinWidth;
    // The search goes through all levels below root, so one call on the card reaches the cells of
    // several tables.
    for (QWidget* cell : root->findChildren<QWidget*>(QString::fromLatin1(KConsumptionCell)))
        if (auto* control = qobject_cast<TKXControl*>(cell))
            control->SetVisible(show);
}

} // namespace

void TKXFleetPage::BuildUnitTable(TKXCard* card, TKXCounterKind kind) {
    TKXKit::Text(card, UnitHeading(kind), TFleetLook::TableHeading);
    const QString unit = CounterUnitText(kind);
    const auto header = [](const QString& text) { return TUnitCell{AsciiUpper(text), true}; };
    AddUnitRow(card, urHeader,
               {header(Tr("Fahrzeug")), header(kind == ckHours ? Tr("Betriebsstunden") : Tr("Strecke")),
                header(Tr("Kosten")), header(Tr("Kosten je %1").arg(unit)), header(Tr("Ø Verbrauch"))});
    // Shared so that copies of the row callback use one list instead of copying it.
    const auto vehicles =
        std::make_shared<const std::vector<const TKXFleetVehicle*>>(VehiclesOfKind(FF, kind));
    // fleet is not used in the body but must stay in the capture: the pointers in vehicles lead
    // into it, and FF may be replaced before a row is made.
    AddLazyList(card, Scroll(), static_cast<int>(vehicles->size()), TFleetLook::UnitRow, TKXMargins(0),
                [this, card, kind, fleet = FF, vehicles](int index, TKXControl* holder) {
                    const TKXFleetVehicle& vehicle = *(*vehicles)[index];
                    // The cast holds because AddUnitRow makes a TKXPressable for urVehicle.
                    auto* row = static_cast<TKXPressable*>(AddUnitRow(
                        holder, urVehicle,
                        {TUnitCell{vehicle.Name}, TUnitCell{Distance(kind, vehicle.Distance)},
                         TUnitCell{FormatMoney(vehicle.Cost, KEur)},
                         TUnitCell{UnitCost(vehicle.CostPerUnit), true}, TUnitCell{Consumption(vehicle)}}));
                    const QString id = vehicle.VehicleId;
                    OnClick(row, this, [this, id](QObject*) { VehicleClick(id); });
                    // A row made later was not there when the card last set its columns, so its
                    // own cell is set here.
                    ShowConsumptionColumn(card, holder);
                });
    // The total comes from the fleet's usage for this kind, not from the rows, many of which may
    // not exist yet. Its consumption cell stays empty.
    const TKXFleetUsage& usage = FF->Usage[kind];
    AddUnitRow(card, urTotal,
               {TUnitCell{Tr("Summe"), true}, TUnitCell{Distance(kind, usage.Distance), true},
                TUnitCell{FormatMoney(usage.Cost, KEur), true}, TUnitCell{UnitCost(usage.CostPerUnit), true},
                TUnitCell{}});
    // Every table of the card connects; showing a column twice is harmless.
    Listen(card, &TKXControl::Resized, card, [card](QObject*) { ShowConsumptionColumn(card, card); });
    // Sets the columns for the width the card has now; the handler above acts from the next resize
    // on.
    ShowConsumptionColumn(card, card);
}

void TKXFleetPage::BuildUnitList(TKXCard* card, TKXCounterKind kind, bool rowsAbove) {
    TKXKit::Text(card, UnitHeading(kind), TFleetLook::TableHeading);
    const QString perUnit = Tr("je %1").arg(CounterUnitText(kind));
    const auto vehicles =
        std::make_shared<const std::vector<const TKXFleetVehicle*>>(VehiclesOfKind(FF, kind));
    // Every row has a sub text, so all are as high.
    AddLazyList(card, Scroll(), static_cast<int>(vehicles->size()), TKXTheme::ListRowHeight, TKXMargins(0),
                [this, kind, perUnit, rowsAbove, fleet = FF, vehicles](int index, TKXControl* holder) {
                    const TKXFleetVehicle& vehicle = *(*vehicles)[index];
                    // Distance and cost are added without a condition, which is what keeps the sub
                    // text from being empty and the row height fixed.
                    QString sub = Distance(kind, vehicle.Distance) + QStringLiteral(" · ") +
                                  FormatMoney(vehicle.Cost, KEur);
                    // The consumption is left out when there is none, instead of showing the dash
                    // that the table needs to fill its column.
                    if (vehicle.AvgConsumption > 0)
                        sub += QStringLiteral(" · Ø ") + Consumption(vehicle);
                    const QString id = vehicle.VehicleId;
                    TKXListRow* row = TKXKit::ListRow(
                        holder, TKXKit::VehicleIcon(vehicle.TypeKey), TKXTheme::AccentPale, TKXTheme::Accent,
                        vehicle.Name, sub, UnitCost(vehicle.CostPerUnit), perUnit,
                        [this, id](QObject*) { VehicleClick(id); }, false);
                    row->SetAlign(alTop);
                    // As in a list card: every row below another list row of the card has a divider.
                    row->SetDivider(index > 0 || rowsAbove);
                    NoPadding(row);
                });
    const TKXFleetUsage& usage = FF->Usage[kind];
    // Zero or less means no cost per unit, and the list then has no total row; the table shows its
    // total with a dash instead.
    if (usage.CostPerUnit <= Currency())
        return;
    TKXListRow* total = TKXKit::ListRow(
        card, QStringLiteral("euro"), TKXTheme::AccentPale, TKXTheme::Brand, Tr("Summe"),
        Distance(kind, usage.Distance) + QStringLiteral(" · ") + FormatMoney(usage.Cost, KEur),
        FormatMoney(usage.CostPerUnit, KEur), perUnit, nullptr, false);
    total->SetDivider(!vehicles->empty()); // it follows the vehicles' rows
    NoPadding(total);
}

void TKXFleetPage::BuildIdleCard(TKXCard* card) {
    TKXKit::Section(card, Tr("Ruhende Fahrzeuge"), QString(), nullptr);
    CardLine(
        card,
        Tr("Ohne Eintrag seit mehr als %1 Tagen – archivieren oder Eintrag nachtragen?").arg(KDormantDays));
    // As in the cost list, the callback holds the fleet itself, because rows are made while
    // scrolling.
    const std::shared_ptr<const TKXFleet> fleet = FF;
    // Every row has a sub text (IdleText), so all are as high.
    AddLazyList(card, Scroll(), static_cast<int>(fleet->Dormant.size()), TKXTheme::ListRowHeight,
                TKXMargins(0), [this, fleet](int index, TKXControl* holder) {
                    const TKXFleetVehicle& vehicle = fleet->Dormant[index];
                    const QString id = vehicle.VehicleId;
                    // A LastEntry of 0 stands for a vehicle without entries, and the dash takes
                    // the place of the date.
                    TKXListRow* row = TKXKit::ListRow(
                        holder, TKXKit::VehicleIcon(vehicle.TypeKey), TKXTheme::AccentPale, TKXTheme::Accent,
                        vehicle.Name, IdleText(vehicle),
                        vehicle.LastEntry > 0 ? FormatDateOrDash(vehicle.LastEntry) : KDash,
                        Tr("letzter Eintrag"), [this, id](QObject*) { VehicleClick(id); }, true);
                    row->SetAlign(alTop);
                    row->SetDivider(index > 0); // as in a list card: below the first row of the card
                    NoPadding(row);
                });
}

// ---- registration ----

void RegisterFleetPage() {
    // The factory makes a new page for each request and hands it to the given parent.
    RegisterPage(QStringLiteral("fleet"), [](QWidget* parent) { return new TKXFleetPage(parent); });
}

// The list alternates German source text and English translation, so an entry is added or removed
// as a pair; a single missing string would shift the ones after it. Keys must match the texts
// given to Tr exactly, and the %1 and %2 marks have to appear in both languages, since arg fills
// them after translation.
void RegisterFleetPageTexts() {
    RegisterFleetLabelTexts();
    // clang-format off
    static const char* const pairs[] = {
        "Fuhrpark", "Fleet",
        "Alle Fahrzeuge · %1", "All vehicles · %1",
        "Fuhrpark ab zwei Fahrzeugen", "Fleet view from two vehicles",
        "Die Zahlen des Fuhrparks werden berechnet …", "Calculating the fleet's figures …",
        "Die Fuhrpark-Übersicht vergleicht Kosten, Fristen und Verbrauch über alle Fahrzeuge. Lege dafür mindestens zwei Fahrzeuge an.",
        "The fleet view compares costs, deadlines and consumption across all vehicles. Add at least two vehicles.",
        "Die Fuhrpark-Übersicht vergleicht Kosten, Fristen und Verbrauch über alle Fahrzeuge. Lege dafür ein weiteres Fahrzeug an – die Zahlen deines Fahrzeugs findest du in Übersicht und Statistik.",
        "The fleet view compares costs, deadlines and consumption across all vehicles. Add another vehicle – your vehicle's figures are in Overview and Statistics.",
        "Weiteres Fahrzeug hinzufügen", "Add another vehicle",
        "Fuhrpark-Bericht (PDF)", "Fleet report (PDF)",
        "alle mit aktuellen Einträgen", "all with recent entries",
        "%1 überfällig", "%1 overdue",
        "%1 bald fällig", "%1 due soon",
        "keine Tankungen", "no refuels",
        "nach Fahrzeuggruppe · %1 im Jahr", "by vehicle group · %1 this year",
        "Keine offenen Fristen über alle Fahrzeuge.", "No open deadlines across all vehicles.",
        "vollständig im Fuhrpark-Bericht", "full list in the fleet report",
        "Kosten je Fahrzeug", "Cost per vehicle",
        "Energie nach Art", "Energy by type",
        "%1 Tankungen", "%1 refuels",
        "1 Tankung", "1 refuel",
        "%1 Ladungen", "%1 charges",
        "1 Ladung", "1 charge",
        "Vergütung voraussichtlich", "estimated refund",
        "Kosten je Einheit", "Cost per unit",
        "km, Meilen und Betriebsstunden werden getrennt gerechnet – nie zusammengezählt.",
        "km, miles and operating hours are calculated separately – never added up.",
        "je %1", "per %1",
        "Ohne Eintrag seit mehr als %1 Tagen – archivieren oder Eintrag nachtragen?",
        "No entry for more than %1 days – archive it or add a missing entry?",
        "letzter Eintrag", "last entry",
        "Gesamtkosten %1", "Total costs %1",
        "davon %1 ruhend", "%1 of them idle",
        "Fahrzeuge aktiv", "Active vehicles",
        "Fällige Fristen", "Deadlines due",
        "alles im grünen Bereich", "all in the green",
        "%1 fällig · %2 bald fällig", "%1 due · %2 due soon",
        "Energie gesamt", "Total energy",
        "Fristen im Fuhrpark", "Deadlines across the fleet",
        "Ruhende Fahrzeuge", "Idle vehicles",
        "Keine Tankungen oder Ladungen im Jahr.", "No refuels or charges this year.",
        "Ohne Zähler (nur Kosten): %1, %2", "Without counter (costs only): %1, %2",
        "Fahrzeuge mit Kilometerzähler", "Vehicles with odometer (km)",
        "Fahrzeuge mit Meilenzähler", "Vehicles with mile counter",
        "Fahrzeuge mit Betriebsstundenzähler", "Vehicles with hour meter",
        "Fahrzeug", "Vehicle",
        "Strecke", "Distance",
        "Summe", "Total",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
