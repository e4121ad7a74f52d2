/*
 * Lists the current vehicle's recurring cost series, active ones before ended ones, and builds the
 * texts that describe a series: its rhythm, its yearly cost and what saving it will book. The page
 * keeps no data of its own. Each BuildContent reads the vehicle and its series from the
 * repository, splits them by whether a due date is still to come, and turns each series into
 * finished row texts before any row widget exists. A row or the new button leads on to the route
 * "series_edit". The free functions work without the page.
 */
#include "pages/series/Series.h"

#include "catalog/App.h"
#include "catalog/Catalog.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Money.h"
#include "logic/Series.h"
#include "pages/start/OverviewLayout.h"
#include "pages/series/SeriesLook.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <cmath>
#include <map>

namespace kx {

using Look = TKXSeriesLook;

namespace {

const QString KSep = QStringLiteral(" · ");

// Every, Plural and Name are German source texts that go through Tr when used, so each must match
// its entry in RegisterSeriesTexts exactly. Key is never translated.
struct TUnitTexts {
    const char* Key;
    const char* Every;  // count below 2
    const char* Plural; // "alle %1 ..."
    const char* Name;
};

// By TKXIntervalUnit order.
constexpr TUnitTexts KUnits[] = {
    {"day", "täglich", "alle %1 Tage", "Tage"},
    {"week", "wöchentlich", "alle %1 Wochen", "Wochen"},
    {"month", "monatlich", "alle %1 Monate", "Monate"},
    {"year", "jährlich", "alle %1 Jahre", "Jahre"},
};

// A value outside the four units falls back to the month texts, so a bad unit cannot read past the
// table.
const TUnitTexts& UnitTexts(TKXIntervalUnit unit) {
    const int index = static_cast<int>(unit);
    return KUnits[index >= 0 && index < 4 ? index : static_cast<int>(iuMonth)];
}

// The pointers are only read during the call. Ended series must be left out by the caller; nothing
// here filters them.
Currency YearlyTotal(const std::vector<const TKXCostSeries*>& series) {
    Currency total;
    for (const TKXCostSeries* item : series)
        total += SeriesYearlyCost(item);
    return total;
}

// A series' row in the list: the series and its texts.
struct TSeriesRow {
    TKXCostSeries Series;
    QString Sub;
    QString ValueSub;
};

// Phone and desktop share the data but place it differently. For a monthly series the phone shows
// "nächste: …" under the title and "monatlich" under the amount; the desktop shows "category ·
// monatlich · nächste: …" under the title and the yearly cost under the amount. An ended series
// has no text under its amount in either layout.
TSeriesRow SeriesRow(const TKXCostSeries& series, bool active, const QString& categoryText,
                     const QString& currency, TDate today, bool phone) {
    QString dateInfo;
    // The next due date wins over the end date, so the end shows only when nothing more is due.
    // With neither, dateInfo stays empty.
    if (const TDate next = NextSeriesDue(&series, today); next > 0)
        dateInfo = Tr("nächste: %1").arg(FormatDateOrDash(next));
    else if (series.EndDate > 0)
        dateInfo = Tr("endete am %1").arg(FormatDateOrDash(series.EndDate));
    const QString rhythm = SeriesRhythmText(series.IntervalCount, series.IntervalUnit);
    // Sub starts as the date alone, which is already the phone's final text; the desktop branch
    // replaces it.
    TSeriesRow row{series, dateInfo, {}};
    if (phone) {
        row.ValueSub = active ? rhythm : QString();
    } else {
        row.Sub = categoryText + KSep + rhythm;
        // Without this check a row with no date would end in a dangling separator.
        if (!dateInfo.isEmpty())
            row.Sub += KSep + dateInfo;
        if (active)
            row.ValueSub = Tr("%1 / Jahr").arg(FormatMoneyWhole(SeriesYearlyCost(&series), currency));
    }
    return row;
}

} // namespace

// ---- decisions ----

bool IsSeriesActive(const TKXCostSeries& series, TDate today) {
    // Goes by the dates still due rather than by EndDate alone. SeriesRow makes the same test, so
    // for the same today every active row has a next date to show.
    return NextSeriesDue(&series, today) > 0;
}

// Falls back to EUR in three cases: no vehicle id, a vehicle that cannot be found, and a vehicle
// without a currency code. An empty id never reaches the repository.
QString VehicleCurrency(const QString& vehicleId) {
    const std::optional<TKXVehicle> vehicle =
        vehicleId.isEmpty() ? std::nullopt : TKXApp::Current().Repo().LoadVehicle(vehicleId);
    return vehicle && !vehicle->CurrencyCode.isEmpty() ? vehicle->CurrencyCode : QStringLiteral("EUR");
}

// Empty without a vehicle and also when every series has ended. Two active series costing 600 and
// 120 a year give "2 aktiv" and a total of 720.
QString SeriesSummaryText(const QString& vehicleId) {
    if (vehicleId.isEmpty())
        return {};
    const TDate today = TKXClock::Today();
    const std::vector<TKXCostSeries> all = TKXApp::Current().Repo().SeriesForVehicle(vehicleId);
    // Points into all, which must stay alive and unchanged until the total is formed.
    std::vector<const TKXCostSeries*> active;
    for (const TKXCostSeries& series : all)
        if (IsSeriesActive(series, today))
            active.push_back(&series);
    if (active.empty())
        return {};
    return Tr("%1 aktiv · %2 pro Jahr")
        .arg(active.size())
        .arg(FormatMoney(YearlyTotal(active), VehicleCurrency(vehicleId)));
}

QString SeriesRhythmText(int count, TKXIntervalUnit unit) {
    const TUnitTexts& texts = UnitTexts(unit);
    // Also catches 0 and negative counts, which read like 1: "monatlich", not "alle 0 Monate".
    if (count < 2)
        return Tr(texts.Every);
    // The special words exist for months only: 3 months is "vierteljährlich", but 3 weeks stays
    // "alle 3 Wochen" and 12 months stays "alle 12 Monate".
    if (unit == iuMonth && count == 3)
        return Tr("vierteljährlich");
    if (unit == iuMonth && count == 6)
        return Tr("halbjährlich");
    return Tr(texts.Plural).arg(count);
}

QString SeriesUnitText(TKXIntervalUnit unit) {
    return Tr(UnitTexts(unit).Name);
}

// Independent of the UI language, and turned back into the unit by SeriesUnitOfKey.
QString SeriesUnitKey(TKXIntervalUnit unit) {
    return QString::fromLatin1(UnitTexts(unit).Key);
}

// The match is case-sensitive. On an unknown key unit keeps the value the caller gave it, so check
// the result or preset a default.
bool SeriesUnitOfKey(const QString& key, TKXIntervalUnit& unit) {
    for (int i = 0; i < 4; ++i) {
        if (key == QLatin1String(KUnits[i].Key)) {
            // The table position becomes the enum value, so KUnits must keep the order of
            // TKXIntervalUnit. A new unit also means raising the 4 here and in UnitTexts.
            unit = static_cast<TKXIntervalUnit>(i);
            return true;
        }
    }
    return false;
}

QString SeriesCategoryText(const QString& categoryKey) {
    if (categoryKey.isEmpty())
        return Tr("Ohne Kostenart");
    return TKXApp::Current().Catalog().ItemName(categoryKey, IsEnglish());
}

// Uses a point as decimal sign whatever the language, and drops trailing zeros: 19.0 gives "19"
// and 5.5 gives "5.5". Twelve significant digits hide binary rounding noise, so rates that differ
// only by it share one key.
QString VatRateKey(double rate) {
    return QString::number(rate, 'g', 12);
}

// A whole rate such as 19 is passed with 0, one with a fraction such as 5.5 with 1.
QString VatRateText(double rate) {
    return FormatPercent(rate != std::trunc(rate) ? 1 : 0, rate);
}

// Gives two or three lines: rhythm with yearly cost, the next due date, and the bookings up to
// today if there are any. It only describes; nothing is booked here.
QString SeriesPreviewText(const TKXCostSeries& series, const QString& currency, TDate today) {
    // Must come first: an interval below 1 or a missing start gives no schedule, so the yearly
    // cost and due dates below are not asked for.
    if (series.IntervalCount < 1 || series.StartDate <= 0)
        return Tr("Bitte Intervall und Start angeben.");
    QStringList lines;
    lines << SeriesRhythmText(series.IntervalCount, series.IntervalUnit) + KSep +
                 Tr("%1 pro Jahr").arg(FormatMoney(SeriesYearlyCost(&series), currency));
    const TDate next = NextSeriesDue(&series, today);
    lines << (next > 0 ? Tr("Nächste Fälligkeit: %1").arg(FormatDateOrDash(next))
                       : Tr("Keine weiteren Termine (Ende erreicht)."));
    // A start in the future yields no dates and the line is left out. The front date is shown as
    // the first one, which relies on the dates being in ascending order.
    const std::vector<TDate> dates = SeriesDueDates(SeriesDefOf(series), today);
    if (dates.size() == 1) {
        lines << Tr("Beim Speichern wird 1 Termin bis heute gebucht (%1).")
                     .arg(FormatDateOrDash(dates.front()));
    } else if (dates.size() > 1) {
        lines << Tr("Beim Speichern werden %1 Termine bis heute gebucht (ab %2).")
                     .arg(dates.size())
                     .arg(FormatDateOrDash(dates.front()));
    }
    return lines.join(QLatin1Char('\n'));
}

// booked is the number of entries the save created; 0 gives the plain text without a count.
QString SeriesSavedText(int booked) {
    if (booked == 1)
        return Tr("Gespeichert – 1 Eintrag gebucht");
    if (booked > 1)
        return Tr("Gespeichert – %1 Einträge gebucht").arg(booked);
    return Tr("Gespeichert");
}

// ---- the list ----

TKXSeriesPage::TKXSeriesPage(QWidget* parent) : TKXPage(parent) {}

QString TKXSeriesPage::Title() const {
    return Tr("Wiederkehrende Kosten");
}

QString TKXSeriesPage::Subtitle() const {
    return Tr("Fristen");
}

double TKXSeriesPage::ContentMaxWidth() const {
    return Look::ListMaxWidth;
}

// "new" stands where a row's click passes the series id; both use the same route.
void TKXSeriesPage::NewSeriesClick() {
    FShell->Push(QStringLiteral("series_edit"), QStringLiteral("new"));
}

void TKXSeriesPage::BuildContent() {
    // Comes before the early returns, so a rebuild neither doubles the button nor keeps it once
    // there is no current vehicle.
    ClearHeaderActions();
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty()) {
        AddNoVehicleState(FBody, QStringLiteral("calendar"), nullptr);
        return;
    }
    // Added before the series are read, so the button is there for an empty list too.
    AddHeaderAction(
        QStringLiteral("plus"), Tr("Neue Serie"), [this](QObject*) { NewSeriesClick(); },
        TKXTheme::PrimaryButton);
    const std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(vehicleId);
    const QString currency = VehicleCurrency(vehicleId);
    const std::vector<TKXCostSeries> all = app.Repo().SeriesForVehicle(vehicleId);
    if (all.empty()) {
        TKXKit::Empty(FBody, QStringLiteral("calendar"), Tr("Noch keine wiederkehrenden Kosten"),
                      Tr("Lege Versicherung, Kfz-Steuer, Leasingrate oder Stellplatzmiete einmal an – Karvex "
                         "bucht sie dann an jedem Fälligkeitstag automatisch als Kosteneintrag."),
                      Tr("Serie anlegen"), [this](QObject*) { NewSeriesClick(); });
        return;
    }
    // One date serves both the split and the row texts. Asking the clock again could, around
    // midnight, put a series under active whose row finds no next date.
    const TDate today = TKXClock::Today();
    // Both lists point into all, so they are good only until BuildContent returns and must not be
    // captured by the lazy rows.
    std::vector<const TKXCostSeries*> active, ended;
    for (const TKXCostSeries& series : all)
        (IsSeriesActive(series, today) ? active : ended).push_back(&series);
    const Currency total = YearlyTotal(active);

    TKXKit::Text(FBody,
                 Tr("Für %1 werden diese Kosten am Fälligkeitstag automatisch gebucht.")
                     .arg(vehicle ? vehicle->Name : QString()),
                 Look::Intro);
    const bool phone = IsMobile();
    TKXGrid* grid = phone ? TKXKit::Grid(FBody, Look::KpiMinPhone, TKXMaxColumns(Look::KpiColumnsPhone),
                                         Look::KpiGapPhone)
                          : TKXKit::Grid(FBody, Look::KpiMinDesktop, TKXMaxColumns(Look::KpiColumnsDesktop),
                                         Look::KpiGapDesktop);
    TKXKit::Kpi(grid, Tr("Pro Jahr"), FormatMoneyWhole(total, currency), {}, Tr("alle aktiven Serien"), 0,
                true);
    TKXKit::Kpi(grid, Tr("Aktive Serien"), QString::number(active.size()), {}, {}, 0, false);
    if (!phone) {
        // The yearly total spread evenly: 1200 a year shows as 100 a month, even if it is due in a
        // single payment.
        TKXKit::Kpi(grid, Tr("Pro Monat"), FormatMoney(MulCurrency(total, 1.0 / 12), currency), {},
                    Tr("Durchschnitt"), 0, false);
    }
    std::map<QString, QString> categoryNames; // one catalog read per category, not per row
    // Captures the locals by reference, so it may only be called while BuildContent runs. Both
    // calls share categoryNames.
    const auto section = [&](const QString& title, const std::vector<const TKXCostSeries*>& members,
                             bool isActive) {
        // A section without members gets neither heading nor card.
        if (members.empty())
            return;
        TKXKit::Section(FBody, title.arg(members.size()), QString(), nullptr);
        // Rows are made as they come into view; each keeps a copy of its series for a row made later.
        auto rows = std::make_shared<std::vector<TSeriesRow>>();
        std::vector<double> heights;
        for (const TKXCostSeries* series : members) {
            // try_emplace inserts an empty name only if the category is new, and added tells
            // which. Ten series in two categories look up two names.
            auto [name, added] = categoryNames.try_emplace(series->CategoryId);
            if (added)
                name->second = SeriesCategoryText(series->CategoryId);
            rows->push_back(SeriesRow(*series, isActive, name->second, currency, today, phone));
            // Measured from the very Sub the row will show later. heights and rows must stay in
            // step, since the callback finds its row by index.
            heights.push_back(TKXListRow::HeightFor(rows->back().Sub));
        }
        // The callback can run after BuildContent has returned, so it captures by value; the
        // shared pointer keeps the row texts alive without copying them for each copy of the
        // callback.
        new TKXLazyRows(TKXKit::ListCard(FBody), Scroll(), heights,
                        [this, rows, isActive, currency](int index, TKXStack* list) {
                            RunGuarded(this, "series row", [&] {
                                const TSeriesRow& row = (*rows)[static_cast<size_t>(index)];
                                AddSeriesRow(list, row.Series, row.Sub, row.ValueSub, isActive, currency);
                            });
                        });
    };
    section(Tr("Aktiv (%1)"), active, true);
    section(Tr("Beendet (%1)"), ended, false);
}

void TKXSeriesPage::AddSeriesRow(QWidget* list, const TKXCostSeries& series, const QString& sub,
                                 const QString& valueSub, bool active, const QString& currency) {
    // The click handler outlives this call, so it takes its own copy of the id rather than the
    // reference to the series.
    const QString id = series.Id;
    TKXKit::ListRow(
        list, active ? QStringLiteral("calendar") : QStringLiteral("check"), Look::ActiveBack,
        active ? Look::ActiveFore : Look::EndedFore, series.Title, sub, FormatMoney(series.Amount, currency),
        valueSub, [this, id](QObject*) { FShell->Push(QStringLiteral("series_edit"), id); }, true);
}

// ---- registration ----

void RegisterSeriesPages() {
    // The route names must match the ones passed to Push, or the new button and the rows lead
    // nowhere.
    RegisterPage(QStringLiteral("series"), [](QWidget* parent) { return new TKXSeriesPage(parent); });
    RegisterPage(QStringLiteral("series_edit"),
                 [](QWidget* parent) { return new TKXSeriesEditPage(parent); });
}

// German source text and English text alternate, and adjacent literals without a comma form one
// entry, as in the long insurance text. A lost comma would therefore shift every pair after it.
// The German side must equal the text given to Tr character for character, including "·" and "–".
// Captions and messages for editing and deleting a series are listed here too.
void RegisterSeriesTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "%1 aktiv · %2 pro Jahr", "%1 active · %2 per year",
        "täglich", "daily",
        "wöchentlich", "weekly",
        "monatlich", "monthly",
        "jährlich", "yearly",
        "vierteljährlich", "quarterly",
        "halbjährlich", "half-yearly",
        "alle %1 Tage", "every %1 days",
        "alle %1 Wochen", "every %1 weeks",
        "alle %1 Monate", "every %1 months",
        "alle %1 Jahre", "every %1 years",
        "Tage", "days",
        "Wochen", "weeks",
        "Monate", "months",
        "Jahre", "years",
        "Ohne Kostenart", "No category",
        "Wiederkehrende Kosten", "Recurring costs",
        "Fristen", "Deadlines",
        "Neue Serie", "New series",
        "Noch keine wiederkehrenden Kosten", "No recurring costs yet",
        "Lege Versicherung, Kfz-Steuer, Leasingrate oder Stellplatzmiete einmal an – Karvex bucht sie dann an "
        "jedem Fälligkeitstag automatisch als Kosteneintrag.",
        "Add insurance, vehicle tax, leasing rate or parking rent once – Karvex then books them automatically as "
        "a cost entry on every due date.",
        "Serie anlegen", "Add series",
        "Für %1 werden diese Kosten am Fälligkeitstag automatisch gebucht.",
        "These costs are booked automatically for %1 on their due date.",
        "Pro Jahr", "Per year",
        "alle aktiven Serien", "all active series",
        "Aktive Serien", "Active series",
        "Pro Monat", "Per month",
        "Durchschnitt", "average",
        "Aktiv (%1)", "Active (%1)",
        "Beendet (%1)", "Ended (%1)",
        "nächste: %1", "next: %1",
        "endete am %1", "ended on %1",
        "%1 / Jahr", "%1 / year",
        "Serie bearbeiten", "Edit series",
        "Löschen", "Delete",
        "Speichern", "Save",
        "Kosten", "Costs",
        "Titel", "Title",
        "z. B. Kfz-Versicherung, Leasingrate", "e.g. car insurance, leasing rate",
        "Kostenart", "Cost category",
        "Zahlungsart", "Payment method",
        "Betrag (brutto)", "Amount (gross)",
        "MwSt-Satz", "VAT rate",
        "Rhythmus", "Schedule",
        "Wiederholen alle", "Repeat every",
        "Einheit", "Unit",
        "Erste Fälligkeit", "First due date",
        "Ende (optional)", "End (optional)",
        "Bereits gebucht", "Already booked",
        "Noch keine Einträge aus dieser Serie.", "No entries from this series yet.",
        "%1 Einträge im Logbuch, zusammen %2, zuletzt am %3. Änderungen gelten für künftige Buchungen.",
        "%1 entries in the logbook, %2 in total, last on %3. Changes apply to future bookings.",
        "Notiz", "Note",
        "Die Notiz wird in jeden gebuchten Eintrag übernommen (z. B. Vertragsnummer).",
        "The note is copied into every booked entry (e.g. contract number).",
        "Bitte Intervall und Start angeben.", "Please enter interval and start.",
        "%1 pro Jahr", "%1 per year",
        "Nächste Fälligkeit: %1", "Next due date: %1",
        "Keine weiteren Termine (Ende erreicht).", "No further dates (end reached).",
        "Beim Speichern wird 1 Termin bis heute gebucht (%1).", "Saving books 1 date up to today (%1).",
        "Beim Speichern werden %1 Termine bis heute gebucht (ab %2).", "Saving books %1 dates up to today (from %2).",
        "Bitte einen Titel eingeben", "Please enter a title",
        "Bitte einen Betrag eingeben", "Please enter an amount",
        "Mindestens 1", "At least 1",
        "Bitte ein Datum wählen", "Please choose a date",
        "Ende liegt vor dem Start", "End is before start",
        "Gespeichert – 1 Eintrag gebucht", "Saved – 1 entry booked",
        "Gespeichert – %1 Einträge gebucht", "Saved – %1 entries booked",
        "Gespeichert", "Saved",
        "Serie löschen", "Delete series",
        "Serie löschen, %1 gebuchte Einträge behalten", "Delete series, keep %1 booked entries",
        "Serie und %1 gebuchte Einträge löschen", "Delete series and %1 booked entries",
        "Serie „%1“ löschen? Die bereits gebuchten Einträge bleiben im Logbuch.",
        "Delete series \"%1\"? Entries already booked stay in the logbook.",
        "Serie „%1“ und alle daraus gebuchten Einträge löschen?",
        "Delete series \"%1\" and all entries booked from it?",
        "Gelöscht", "Deleted",
    };
    // clang-format on
    RegisterTranslations(pairs);
    // Brings in the overview layout's texts as well, so a caller of this function gets both sets.
    RegisterOverviewLayoutTexts();
}

} // namespace kx
