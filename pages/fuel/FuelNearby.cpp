// The nearby fuel prices page: filters, market summary, map and station list, favourites on top.
#include "pages/fuel/FuelNearby.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "online/FuelFavorites.h"
#include "pages/fuel/FuelPricesLook.h"
#include "pages/fuel/FuelSettings.h"
#include "ui/MapView.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kx {

namespace {

using L = TFuelLook;

// Loads the stations around the saved position and the favourites' prices in one background task
// and shows them as figures, map and rows. BuildContent takes the filters from the settings on its
// first run, which also starts the first Load; ApplyData then stores the answer, feeds the shared
// station cache and rebuilds the page. Filter changes and refreshes go the same way through a
// queued Load and Rebuild. The last answer stays in FData and on screen while a new one loads,
// unless the price source has changed.
constexpr TKXFuelType KNearbyTypeOrder[] = {ftE5, ftE10, ftDiesel};
// Kilometres, used both for the filter buttons and to check the saved setting. The fallback of 5
// in FuelRadiusFromSetting must stay in this list, or no button would match it.
constexpr int KRadii[] = {2, 5, 10, 25};

// A single-line label of that height docked to the top of parent, cut with an ellipsis.
TKXLabel* LineLabel(QWidget* parent, const QString& text, const TKXTextStyle& style, double height) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetTrimming(ttCharacter);
    label->SetText(text);
    label->SetHeight(height);
    label->SetPosition(0, 100000); // after the lines placed before it
    label->SetAlign(alTop);
    return label;
}

// A text shorter than start cannot match, since left() then returns all of it. An empty start
// matches any text, so the caller rules out an empty brand first. Qt folds the case of letters
// beyond ASCII too.
bool StartsWithIgnoringAsciiCase(const QString& text, const QString& start) {
    return text.left(start.size()).compare(start, Qt::CaseInsensitive) == 0;
}

TKXMapView* MakeMap(QWidget* parent, double height) {
    auto* view = new TKXMapView(parent);
    view->SetHeight(height);
    return view;
}

} // namespace

// Accepts just the radii offered as buttons: " 25 " gives 25, while "7", "abc" and an empty text
// give 5.
int FuelRadiusFromSetting(const QString& value) {
    bool ok = false;
    const int radius = value.trimmed().toInt(&ok);
    for (int allowed : KRadii)
        if (ok && radius == allowed)
            return radius;
    return 5;
}

TKXFuelPricesPage::TKXFuelPricesPage(QWidget* parent) : TKXPage(parent) {}

double TKXFuelPricesPage::ContentMaxWidth() const {
    return L::NearbyMaxWidth;
}

QString TKXFuelPricesPage::Title() const {
    return Tr("Spritpreise");
}

// The fuel type from VehicleFuelType goes before the saved one, and FTypeNote holds the text shown
// for it under the filters. The saved type counts only when there is none, with E10 as the last
// resort.
void TKXFuelPricesPage::InitFromSettings() {
    FInit = true;
    TKXApp& app = TKXApp::Current();
    TKXFuelType type = ftE10;
    if (VehicleFuelType(type, FTypeNote))
        FType = type;
    else
        FType = FuelTypeFromKey(app.Setting(QStringLiteral("fuel_type"), QStringLiteral("e10")), ftE10);
    FRadius = FuelRadiusFromSetting(app.Setting(QStringLiteral("fuel_radius"), QStringLiteral("5")));
    // The result of FuelSortFromKey is used as a truth value here: true means by distance.
    FSort = FuelSortFromKey(app.Setting(QStringLiteral("fuel_sort"), QStringLiteral("price"))) ? fsByDistance
                                                                                               : fsByPrice;
    Load(false); // reads the position: nothing loads without one
}

// Starts a load and returns at once; the callers rebuild afterwards to show the loading state.
// Position and source are stored before the check for a valid position, because FollowSettings
// compares against them even when nothing was loaded.
void TKXFuelPricesPage::Load(bool force) {
    FPos = FuelPosFromSettings();
    std::shared_ptr<IKXFuelPriceProvider> provider = PageFuelProvider();
    FSource = provider;
    if (!FPos.Valid)
        return;
    // Time stamps count in days, so 1.0 / 1440 is one minute. A forced refresh 30 seconds after
    // the last answer (about 0.00035 days against 0.00069) keeps the provider's cache; after two
    // minutes it is cleared.
    if (force && FHasData && TKXClock::Now() - FData.Nearby.Stamp > 1.0 / 1440)
        provider->ClearCache();
    TKXFuelQuery query;
    query.Lat = FPos.Lat;
    query.Lng = FPos.Lng;
    query.RadiusKm = FRadius;
    query.FuelType = FType;
    query.Sort = FSort;
    // Favourites are asked for by id in a second request, because they may lie outside the search
    // radius. The ids are collected here so that the background task need not read the repository.
    QStringList ids;
    for (const TKXFavoriteStation& favorite : TKXFuelFavorites(TKXApp::Current().Repo()).All())
        ids << favorite.StationId;
    FLoading = true;
    // The first function works on its copies alone, and its shared pointer keeps the provider
    // alive even if the page moves on to another source. The page's members are touched in the
    // second one, which receives the result.
    TKXFuelAsync::Run<TKXFuelPageData>(
        this,
        [provider, query, ids] {
            TKXFuelPageData data;
            // The two fetches have separate results, so a failure with the favourites does not
            // spoil the nearby list, nor the other way round.
            data.Nearby = FetchSafely([&] { return provider->Nearby(query); });
            if (!ids.isEmpty())
                data.Favs = FetchSafely([&] { return provider->Prices(ids); });
            return data;
        },
        [this](const TKXFuelPageData& data) { ApplyData(data); });
}

// Starts a load when the position or the price source differs from what the last Load used, and
// tells whether it did. Before the first build it does nothing, as InitFromSettings will load
// anyway.
bool TKXFuelPricesPage::FollowSettings() {
    if (!FInit)
        return false;
    const TKXFuelPos pos = FuelPosFromSettings();
    // Two missing positions count as equal; coordinates are compared only when both are valid.
    const bool moved = pos.Valid != FPos.Valid || (pos.Valid && (pos.Lat != FPos.Lat || pos.Lng != FPos.Lng));
    const bool newSource = PageFuelProvider() != FSource;
    if (!moved && !newSource)
        return false;
    // The last answer came from the source before (without a key, say): it must not stand for the new
    // one while that loads.
    if (newSource) {
        FHasData = false;
        FData = TKXFuelPageData();
    }
    Load(false);
    return true;
}

// The rebuild happens even without a new load, since the change may concern something else on the
// page, such as the favourites.
void TKXFuelPricesPage::DataChanged() {
    FollowSettings();
    Rebuild();
}

// FHasData is set for a failed answer as well: it ends the loading text, and BuildContent then
// chooses between the list and the error card.
void TKXFuelPricesPage::ApplyData(const TKXFuelPageData& data) {
    FLoading = false;
    FData = data;
    FHasData = true;
    TKXApp& app = TKXApp::Current();
    if (data.Nearby.Ok()) {
        // The cache lets FindFavoriteStation and StarClick find stations that are not in the
        // current answer.
        MergeStationCache(data.Nearby.Stations);
        TKXFuelFavorites(app.Repo()).UpdatePositions(data.Nearby.Stations);
        for (TKXFuelType type : KNearbyTypeOrder) {
            const TKXMarketStats stats = MarketStatsOf(data.Nearby.Stations, type);
            // The chosen fuel type is stored in any case, the others only with at least two
            // prices. With E10 chosen and a single station reporting diesel, the earlier diesel
            // figures stay as they were.
            if (type == FType || stats.Count >= 2)
                StoreMarketStats(type, stats, TKXClock::Now());
        }
    }
    if (data.Favs.Ok())
        MergeStationCache(data.Favs.Stations);
    // Comes after both merges because the alarm check looks stations up in the answer and in the
    // cache.
    CheckAlarms();
    Rebuild();
}

// Reports reached alarm prices once in the life of the page, so refreshing does not repeat the
// toast. A failed favourites answer does not use up this one check; the next load tries again.
void TKXFuelPricesPage::CheckAlarms() {
    if (FAlarmChecked || !FData.Favs.Ok())
        return;
    FAlarmChecked = true;
    QStringList lines;
    for (const TKXFavoriteStation& favorite : TKXFuelFavorites(TKXApp::Current().Repo()).All()) {
        const TKXFuelType type = favorite.FuelType(FType);
        TKXFuelStation station;
        // A closed station raises no alarm, since nobody can fill up at that price now.
        if (!FindFavoriteStation(favorite.StationId, station) || !station.IsOpen)
            continue;
        const Currency price = station.Price(type);
        if (AlarmPriceReached(favorite, price))
            lines << station.DisplayName() + QLatin1Char(' ') + FuelTypeShortText(type) + QLatin1Char(' ') +
                         PriceText(price) + QStringLiteral("\u00A0€");
    }
    if (!lines.isEmpty() && Shell())
        Shell()->Toast(
            FuelFormat(Tr("Preisalarm: %s – unter deinem Alarmpreis"), {lines.join(QStringLiteral(", "))}),
            false);
}

// Queued because the filter handlers call this, and Rebuild replaces the very control that is
// reporting its change. Load goes first so that the rebuilt page already shows the update in the
// status line.
void TKXFuelPricesPage::QueueLoad() {
    QueueToMain(this, [this] {
        Load(false);
        Rebuild();
    });
}

// Looks in the latest favourites answer first, as it has the fresh prices, and falls back to the
// cache. Returns false when neither knows the id.
bool TKXFuelPricesPage::FindFavoriteStation(const QString& stationId, TKXFuelStation& station) const {
    const QHash<QString, TKXFuelStation>& cache = FuelStationCache();
    const auto cached = cache.constFind(stationId);
    bool found = FData.Favs.Ok() && FindStation(FData.Favs.Stations, stationId, station);
    if (!found && cached != cache.constEnd()) {
        station = *cached;
        found = true;
    }
    if (found && cached != cache.constEnd()) {
        // A prices answer may come without names and addresses. An empty name is taken as the sign
        // for that, and all the descriptive fields are then filled from the cache together; the
        // prices stay those of the answer.
        if (station.Name.isEmpty()) {
            station.Name = cached->Name;
            station.Brand = cached->Brand;
            station.Street = cached->Street;
            station.HouseNumber = cached->HouseNumber;
            station.PostCode = cached->PostCode;
            station.Place = cached->Place;
        }
        // A negative distance means unknown.
        if (station.Dist < 0)
            station.Dist = cached->Dist;
    }
    return found;
}

void TKXFuelPricesPage::BuildContent() {
    // The map of the previous build no longer exists. The header actions are cleared for a similar
    // reason: otherwise each rebuild would add another refresh button.
    FMap = nullptr;
    ClearHeaderActions();
    AddHeaderAction(
        QStringLiteral("refresh"), Tr("Aktualisieren"), [this](QObject*) { RefreshClick(); },
        TKXTheme::OutlineButton);
    if (!FInit)
        InitFromSettings();
    const std::shared_ptr<IKXFuelPriceProvider> provider = PageFuelProvider();
    const std::vector<TKXFavoriteStation> favorites = TKXFuelFavorites(TKXApp::Current().Repo()).All();
    // The favourites come before the checks for position and data, so they show up even when there
    // is no nearby list. Their price levels are judged by the last stored market figures, not by
    // the current answer.
    BuildFavorites(favorites, LastMarketStats(FType));
    TKXKit::Section(Body(), Tr("Tankstellen in der Nähe"), QString(), nullptr);
    BuildFilters();
    if (!FPos.Valid) {
        BuildNoLocation();
        return;
    }
    if (!FHasData) {
        TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGapSmall);
        TKXKit::Text(card, Tr("Preise werden geladen …"), L::Body15Grey);
        return;
    }
    if (FData.Nearby.Ok()) {
        AddSampleNotice(Body(), *provider);
        BuildNearby(*provider, favorites);
    } else
        BuildError();
    AddPriceAttribution(Body(), *provider);
    // The hint is for users whose country is not Germany; sample data does not need it.
    if (TKXApp::Current().Country() != cDE && !provider->IsDemo())
        TKXKit::Text(Body(), Tr("Die Markttransparenzstelle meldet nur Preise deutscher Tankstellen."),
                     L::Note12);
}

void TKXFuelPricesPage::BuildFavorites(const std::vector<TKXFavoriteStation>& favorites,
                                       const TKXMarketStats& market) {
    if (favorites.empty())
        return;
    TKXKit::Section(Body(), Tr("Favoriten"), QString(), nullptr);
    TKXCard* card = TKXKit::ListCard(Body());
    for (const TKXFavoriteStation& favorite : favorites) {
        TKXFuelStation station;
        // A favourite unknown to both the answer and the cache still gets a row from its stored
        // name and place. Distance -1 marks it as unknown, and IsOpen is set so that the row does
        // not call the station closed without evidence.
        if (!FindFavoriteStation(favorite.StationId, station)) {
            station.Id = favorite.StationId;
            station.Name = favorite.Name;
            station.Place = favorite.Place;
            station.Dist = -1;
            station.IsOpen = true;
        }
        if (station.Name.isEmpty())
            station.Name = favorite.Name;
        QString note;
        QRgb noteColor = L::Grey;
        // An alarm price of zero means that no alarm is set. With one set, the note turns green
        // once an open station has reached it; otherwise it recalls the alarm price in grey.
        if (favorite.AlarmPrice > Currency()) {
            const TKXFuelType type = favorite.FuelType(FType);
            if (station.IsOpen && AlarmPriceReached(favorite, station.Price(type))) {
                note = FuelFormat(Tr("✓ %s unter deinem Alarmpreis"), {FuelTypeShortText(type)});
                noteColor = L::Green;
            } else {
                note = FuelFormat(Tr("Preisalarm %s: %s €"),
                                  {FuelTypeShortText(type), PriceText(favorite.AlarmPrice)});
            }
        }
        AddStationRow(card, station, market, true, note, noteColor);
    }
}

void TKXFuelPricesPage::BuildFilters() {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPadding, TKXTheme::CardGap);
    TKXGrid* grid = TKXKit::Grid(card, L::FilterColumn, TKXMaxColumns(3), L::FilterGap);
    // Adds one captioned column to the grid and returns its empty switch. Each of the three
    // filters then follows one pattern: fill, select the current value, and only then listen, so
    // that the preselection does not start a load. The handler updates the member, saves the
    // setting and queues a load.
    auto addFilter = [&](const QString& caption) {
        TKXStack* stack = TKXKit::Stack(grid, L::FilterStackGap);
        LineLabel(stack, caption, L::Caption13, TKXTheme::CaptionLineHeight)->SetAlign(alNone);
        return new TKXSegmented(stack);
    };
    TKXSegmented* types = addFilter(Tr("Sorte"));
    for (TKXFuelType type : KNearbyTypeOrder)
        types->Add(FuelTypeKey(type), FuelTypeText(type));
    types->SetSelected(FuelTypeKey(FType));
    Listen(types, &TKXSegmented::Changed, this, [this, types](QObject*) {
        FType = FuelTypeFromKey(types->Selected(), FType);
        // The note belonged to the type taken from VehicleFuelType and no longer fits once the
        // user picks one.
        FTypeNote.clear();
        TKXApp::Current().SetSetting(QStringLiteral("fuel_type"), FuelTypeKey(FType));
        QueueLoad();
    });
    TKXSegmented* radii = addFilter(Tr("Umkreis"));
    for (int radius : KRadii)
        radii->Add(QString::number(radius), QString::number(radius) + QStringLiteral(" km"));
    radii->SetSelected(QString::number(FRadius));
    Listen(radii, &TKXSegmented::Changed, this, [this, radii](QObject*) {
        bool ok = false;
        const int radius = radii->Selected().toInt(&ok);
        // A key that is not a number leaves the radius as it was.
        if (ok)
            FRadius = radius;
        TKXApp::Current().SetSetting(QStringLiteral("fuel_radius"), QString::number(FRadius));
        QueueLoad();
    });
    TKXSegmented* sorts = addFilter(Tr("Sortierung"));
    sorts->Add(QStringLiteral("price"), Tr("Preis"), QStringLiteral("euro"));
    sorts->Add(QStringLiteral("dist"), Tr("Entfernung"), QStringLiteral("route"));
    sorts->SetSelected(FuelSortKey(FSort));
    Listen(sorts, &TKXSegmented::Changed, this, [this, sorts](QObject*) {
        FSort = FuelSortFromKey(sorts->Selected()) ? fsByDistance : fsByPrice;
        TKXApp::Current().SetSetting(QStringLiteral("fuel_sort"), FuelSortKey(FSort));
        QueueLoad();
    });
    if (!FTypeNote.isEmpty())
        TKXKit::Text(card, FTypeNote, L::Note13);
}

// Shown while no valid position is set, and offers two ways out: the place setting or a ready
// example place.
void TKXFuelPricesPage::BuildNoLocation() {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::Empty.Padding, TKXTheme::CardGap);
    TKXControl* row = TKXKit::Row(card, TKXTheme::Empty.Circle);
    auto* circle = new TKXRectangle(row);
    circle->SetSize(TKXTheme::Empty.Circle, TKXTheme::Empty.Circle);
    circle->SetFill(L::PaleBlue);
    circle->SetStroke(0);
    circle->SetRadius(TKXTheme::Empty.Circle / 2);
    circle->SetHitTest(false);
    TKXIcon* pin = CreateIcon(circle, QStringLiteral("pin"), L::Pin, TKXTheme::Empty.Glyph);
    // Half of the space left over on each side puts the glyph in the middle of the circle.
    const double pinInset = (TKXTheme::Empty.Circle - TKXTheme::Empty.Glyph) / 2;
    pin->SetPosition(pinInset, pinInset);
    TKXKit::Text(card, Tr("Wo soll gesucht werden?"), L::Heading19);
    TKXKit::Text(
        card,
        Tr("Lege mit „Standort festlegen“ fest, wo gesucht wird: wähle die Stelle auf der Karte oder gib "
           "Breiten- und Längengrad von Hand ein."),
        L::Body15Grey);
    TKXKit::Button(
        TKXKit::Row(card, L::RowHeight44), Tr("Standort festlegen"), TKXTheme::PrimaryButton,
        [this](QObject*) {
            if (Shell())
                Shell()->Push(QStringLiteral("settings"), QString::fromLatin1(KFuelPlaceParam));
        },
        QStringLiteral("settings"));
    const QString example =
        FuelFormat(Tr("Beispielort %s verwenden"), {QString::fromUtf8(KExamplePlace.Name)});
    TKXKit::Button(
        TKXKit::Row(card, L::RowHeight44), example, TKXTheme::OutlineButton,
        [this](QObject*) { ExampleClick(); }, QStringLiteral("pin"));
}

void TKXFuelPricesPage::BuildNearby(const IKXFuelPriceProvider& provider,
                                    const std::vector<TKXFavoriteStation>& favorites) {
    const std::vector<TKXFuelStation>& stations = FData.Nearby.Stations;
    const TKXMarketStats market = MarketStatsOf(stations, FType);
    if (market.Valid()) {
        // Several stations can share the lowest price; the first open one in list order is named.
        // The open check matters because a closed station may carry the same price.
        QString cheapest;
        for (const TKXFuelStation& station : stations)
            if (station.IsOpen && station.Price(FType) == market.MinPrice) {
                cheapest = station.DisplayName();
                break;
            }
        TKXGrid* grid = TKXKit::Grid(Body(), 108, TKXMaxColumns(3), 10);
        const QString euro = QStringLiteral("€");
        TKXKit::Kpi(grid, Tr("Günstigste"), PriceText(market.MinPrice), euro, cheapest, L::Green, false);
        TKXKit::Kpi(grid, Tr("Ø Preis"), PriceText(market.AvgPrice), euro,
                    FuelFormat(Tr("%d geöffnet"), {QString::number(market.Count)}), 0, false);
        // Prices are in euros, so the spread times 100 gives cents: 1.799 - 1.659 = 0.14 becomes
        // 14.
        const double cents = (market.MaxPrice - market.MinPrice).ToDouble() * 100;
        TKXKit::Kpi(grid, Tr("Teuerste"), PriceText(market.MaxPrice), euro,
                    FuelFormat(Tr("+%s ct"), {FormatDecimal(0, cents)}), L::Red, false);
    }
    TKXControl* row = TKXKit::Row(Body(), L::SourceLine);
    if (!provider.IsDemo()) {
        TKXControl* logo = SourceLogoImage(row, L::SourceLogoSmall);
        logo->SetAlign(alLeft);
        const double inset = (L::SourceLine - L::SourceLogoSmall) / 2;
        logo->SetMargins(TKXMargins(0, inset, L::SourceLogoGapSmall, inset));
        auto* source = new TKXLabel(row);
        source->SetHitTest(false);
        source->SetStyle(L::Note12);
        source->SetText(Tr("Preise: MTS-K"));
        source->SetWidth(90);
        // The large x puts the label after the logo in the order of the left-docked controls.
        source->SetPosition(1000, 0);
        source->SetAlign(alLeft);
    }
    QString status = FuelFormat(Tr("Stand %s"), {HourMinuteText(FData.Nearby.Stamp)}) +
                     QStringLiteral(" · ") +
                     FuelFormat(Tr("%d Tankstellen im Umkreis von %d km"),
                                {QString::number(stations.size()), QString::number(FRadius)});
    // Tells the reader that the list below is still the previous answer.
    if (FLoading)
        status += QStringLiteral(" · ") + Tr("wird aktualisiert …");
    auto* statusLabel = new TKXLabel(row);
    statusLabel->SetHitTest(false);
    statusLabel->SetStyle(L::StatusLine);
    statusLabel->SetTrimming(ttCharacter);
    statusLabel->SetText(status);
    statusLabel->SetAlign(alClient);
    // Placed after the status line, so time and radius remain visible even for an empty result;
    // map and list are left out.
    if (stations.empty()) {
        TKXKit::Empty(
            Body(), QStringLiteral("fuel"), Tr("Keine Tankstelle gefunden"),
            FuelFormat(Tr("Im Umkreis von %d km meldet der Preisdienst keine Tankstelle. Vergrößere den "
                          "Umkreis."),
                       {QString::number(FRadius)}),
            QString(), nullptr);
        return;
    }
    BuildMap(stations, market);
    // A search around a large town answers hundreds of stations: rows are made as they come into view,
    // each from a copy of its station, with the favourites read once for the whole list.
    QSet<QString> starred;
    for (const TKXFavoriteStation& favorite : favorites)
        starred.insert(favorite.StationId);
    // The rows are made later, when FData may already hold another answer. The shared pointer lets
    // the row function be copied without copying the whole list.
    auto rows = std::make_shared<std::vector<TKXFuelStation>>(stations);
    std::vector<double> heights;
    heights.reserve(stations.size());
    // The list needs all heights before any row exists. They come from the same function that
    // AddStationRow uses, with the same empty note; a difference would make rows overlap or leave
    // gaps.
    for (const TKXFuelStation& station : stations)
        heights.push_back(StationRowHeight(station, QString()));
    new TKXLazyRows(TKXKit::ListCard(Body()), Scroll(), heights,
                    [this, rows, market, starred](int index, TKXStack* list) {
                        RunGuarded(this, "station row", [&] {
                            const TKXFuelStation& station = (*rows)[static_cast<size_t>(index)];
                            AddStationRow(list, station, market, starred.contains(station.Id), QString(),
                                          L::Grey);
                        });
                    });
}

void TKXFuelPricesPage::BuildError() {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    card->SetFillColor(L::ErrorFill);
    card->SetStrokeColor(0);
    TKXControl* row = TKXKit::Row(card, L::ErrorHead);
    TKXIcon* icon = CreateIcon(row, QStringLiteral("alert"), L::AlertIcon, L::ErrorIcon);
    icon->SetAlign(alLeft);
    const double inset = (L::ErrorHead - L::ErrorIcon) / 2;
    icon->SetMargins(TKXMargins(0, inset, L::ErrorIconGap, inset));
    auto* title = new TKXLabel(row);
    title->SetHitTest(false);
    title->SetStyle(L::ErrorTitle);
    title->SetText(Tr("Preise nicht verfügbar"));
    title->SetAlign(alClient);
    TKXKit::Text(card, FData.Nearby.Message, L::Body14);
    // Without a key no retry can help: the way to the field that takes it comes first.
    if (FData.Nearby.Status == fpNoKey)
        TKXKit::Button(
            TKXKit::Row(card, L::RowHeight44), Tr("API-Schlüssel eintragen"), TKXTheme::PrimaryButton,
            [this](QObject*) {
                if (Shell())
                    Shell()->Push(QStringLiteral("settings"), QString::fromLatin1(KFuelKeyParam));
            },
            QStringLiteral("key"));
    TKXKit::Button(
        TKXKit::Row(card, L::RowHeight44), Tr("Erneut versuchen"), TKXTheme::OutlineButton,
        [this](QObject*) { RefreshClick(); }, QStringLiteral("refresh"));
}

// The height must follow the lines that AddStationRow puts into the row. A note takes the taller
// base height, and the opening line adds the extra part when the station is closed with a known
// next opening or closes soon. Whoever changes when that line appears must change this condition
// too.
double StationRowHeight(const TKXFuelStation& station, const QString& note) {
    double height = note.isEmpty() ? L::StationRow : L::StationRowNote;
    if ((!station.IsOpen && station.NextOpening > 0) || station.ClosesSoon())
        height += L::StationRowExtra;
    return height;
}

void TKXFuelPricesPage::AddStationRow(TKXStack* card, const TKXFuelStation& station,
                                      const TKXMarketStats& market, bool favorite, const QString& note,
                                      QRgb noteColor) {
    const bool phone = IsMobile();
    QRgb openColor = L::Grey;
    const QString opening = OpeningStateText(station, openColor);
    // Asked before the new row is created, because that row would count itself. The first row of a
    // card therefore gets no divider, the later ones do.
    const bool hasRows = !card->findChildren<TKXPressable*>(QString(), Qt::FindDirectChildrenOnly).empty();
    auto* row = new TKXPressable(card);
    row->SetDivider(hasRows);
    row->SetHeight(StationRowHeight(station, note));
    row->SetPadding(L::StationRowPadding);
    // The handlers keep a copy of the id, since the station is a reference that need not live as
    // long as the row.
    const QString id = station.Id;
    OnClick(row, this, [this, id](QObject*) {
        if (Shell())
            Shell()->Push(QStringLiteral("fuelstation"), id);
    });

    TKXPressable* star = TKXKit::IconButton(
        row, favorite ? QStringLiteral("star_fill") : QStringLiteral("star"),
        [this, id](QObject*) { StarClick(id); }, favorite ? L::Orange : L::Grey, 0, L::StarButton);
    star->SetAlign(alLeft);
    star->SetMargins(TKXMargins(0, 0, L::StarGap, 0));

    // The star is docked left and the prices right; the text lines created last take up the width
    // that remains between them.
    auto* prices = new TKXControl(row);
    prices->SetHitTest(false);
    prices->SetWidth(phone ? L::PriceColumnPhone : L::PriceColumn);
    prices->SetAlign(alRight);
    const Currency price = station.OpenPrice(FType);
    auto* view = new TKXPriceView(prices);
    view->SetHeight(L::PriceViewHeight);
    view->SetAlign(alTop);
    view->Setup(price, station.IsOpen ? L::Blue : L::Grey, true, L::PriceSize);
    auto* strip = new TKXControl(prices);
    strip->SetHitTest(false);
    strip->SetHeight(L::BadgeStrip);
    strip->SetPosition(0, 1000);
    strip->SetAlign(alTop);
    // There may be no badge to show, in which case the strip stays as empty space and the layout
    // does not shift.
    if (TKXRectangle* badge = LevelBadge(strip, station.IsOpen, PriceLevelOf(price, market))) {
        badge->SetHeight(L::BadgeHeight);
        badge->SetAlign(alRight);
    }

    auto* lines = new TKXControl(row);
    lines->SetHitTest(false);
    lines->SetAlign(alClient);
    const QString name = station.DisplayName();
    LineLabel(lines, name, L::RowName, L::NameLine);
    // On a phone just street and place are shown, to save width. If either is missing, the full
    // address is used, so no stray comma appears.
    QString address = phone && !station.StreetLine().isEmpty() && !station.Place.isEmpty()
                          ? station.StreetLine() + QStringLiteral(", ") + station.Place
                          : station.Address();
    // The brand goes in front of the address unless the name already begins with it. With brand
    // "Nord", the name "NORD Tankhof" adds nothing, while "Tankhof Mitte" gives "Nord · " and the
    // address.
    if (!station.Brand.isEmpty() && !StartsWithIgnoringAsciiCase(name, station.Brand))
        address = station.Brand + QStringLiteral(" · ") + address;
    LineLabel(lines, address, L::Note13, L::AddressLine);
    QString info = DistanceText(station.Dist);
    // Puts the separator between parts only, so a row without a distance does not start with a
    // dot.
    const auto append = [&info](const QString& part) {
        if (!info.isEmpty())
            info += QStringLiteral(" · ");
        info += part;
    };
    const TKXFuelPrice& own = station.Prices[FType];
    // An open station shows the age of its price, or that it has none for the chosen fuel. For a
    // closed one neither is added.
    if (station.IsOpen && own.Available() && own.Stamp > 0)
        append(FuelFormat(Tr("Preis %s"), {PriceAgeText(own.Stamp)}));
    else if (station.IsOpen && !own.Available())
        append(FuelFormat(Tr("kein %s"), {FuelTypeShortText(FType)}));
    if (!info.isEmpty())
        LineLabel(lines, info, L::RowLine, L::InfoLine);
    if (!opening.isEmpty())
        LineLabel(lines, opening, L::RowStrong12.WithColor(openColor), L::InfoLine);
    if (!note.isEmpty())
        LineLabel(lines, note, L::RowStrong12.WithColor(noteColor), L::InfoLine);
}

void TKXFuelPricesPage::BuildMap(const std::vector<TKXFuelStation>& stations, const TKXMarketStats& market) {
    FMap = MakeMap(Body(), IsMobile() ? L::MapPhone : L::MapDesktop);
    SetupMap(FMap, stations, market);
    // The full-screen handler may run much later, so it holds its own copy; stations refers to
    // FData, which the next answer replaces. The overlay has its own map view, filled by SetupMap
    // just like the small one.
    const std::vector<TKXFuelStation> copy = stations;
    FMap->SetOnFullscreen([this, copy, market] {
        ShowMapOverlay(window(), Tr("Tankstellen in der Nähe"),
                       [this, copy, market](TKXMapView* view) { SetupMap(view, copy, market); });
    });
}

void TKXFuelPricesPage::SetupMap(TKXMapView* view, const std::vector<TKXFuelStation>& stations,
                                 const TKXMarketStats& market) {
    view->ClearMarkers();
    std::vector<TKXLatLng> points;
    if (FPos.Valid) {
        TKXMapMarker own;
        own.Kind = mkDot;
        own.Color = L::Orange;
        own.Lat = FPos.Lat;
        own.Lng = FPos.Lng;
        view->AddMarker(own);
        points.push_back({FPos.Lat, FPos.Lng});
    }
    // Dearest first: the map draws the pills of a colour in the order added, so the cheapest lie on top.
    std::vector<const TKXFuelStation*> dearestFirst;
    // Pointers are sorted instead of the stations, which keeps the caller's list in its order and
    // avoids copying. They are used within this call only, while that list is alive.
    for (const TKXFuelStation& station : stations)
        dearestFirst.push_back(&station);
    std::stable_sort(dearestFirst.begin(), dearestFirst.end(),
                     [type = FType](const TKXFuelStation* a, const TKXFuelStation* b) {
                         return a->OpenPrice(type) > b->OpenPrice(type);
                     });
    for (const TKXFuelStation* dearest : dearestFirst) {
        const TKXFuelStation& station = *dearest;
        if (!station.HasPosition())
            continue;
        const Currency price = station.OpenPrice(FType);
        TKXMapMarker pill;
        pill.Kind = mkPill;
        pill.Id = station.Id;
        pill.Lat = station.Lat;
        pill.Lng = station.Lng;
        // Three cases: a station with a price gets a pill coloured by its price level, an open one
        // without a price for this fuel is left out, and the remaining closed ones are labelled as
        // closed in the neutral colour.
        if (price > Currency()) {
            pill.Text = MarkerPriceText(PriceText(price), FData.Nearby.IsDemo);
            pill.Color = TKXMapView::MarkerColor(PriceLevelOf(price, market));
            // Marks each station at the lowest price, so several pills can be highlighted at once.
            pill.Selected = price == market.MinPrice;
        } else if (station.IsOpen) {
            continue;
        } else {
            pill.Text = Tr("geschl.");
            pill.Color = TKXMapView::MarkerColor(plUnknown);
        }
        view->AddMarker(pill);
        // Stations that were skipped add no point, so the visible section covers just the markers
        // shown and the user's own position.
        points.push_back({station.Lat, station.Lng});
    }
    view->FitTo(points, 15);
    QPointer<TKXMapView> viewRef(view);
    // Closing comes before the push, so that the station page does not open behind a full-screen
    // map. The guarded pointer covers a view that is already gone.
    view->OnMarkerClick = [this, viewRef](const QString& id) {
        if (viewRef)
            CloseMapOverlay(viewRef);
        if (Shell())
            Shell()->Push(QStringLiteral("fuelstation"), id);
    };
}

// Queued because the rebuild removes the button that was just clicked. Load(true) asks past the
// provider's cache, but only if the last answer is more than a minute old.
void TKXFuelPricesPage::RefreshClick() {
    QueueToMain(this, [this] {
        Load(true);
        Rebuild();
    });
}

void TKXFuelPricesPage::ExampleClick() {
    WriteExamplePosition(); // the window may already have followed its announcement
    QueueToMain(this, [this] {
        // If the announcement has already led to a load, FollowSettings finds nothing new and
        // returns false, which avoids a second load for the same place.
        if (FollowSettings())
            Rebuild();
    });
}

// Removing needs the id alone, while adding needs the station's data. These come from the nearby
// answer first and then from the cache, which covers stations no longer in the answer. If neither
// knows the station, nothing changes and no toast appears.
void TKXFuelPricesPage::StarClick(const QString& stationId) {
    const TKXFuelFavorites favorites(TKXApp::Current().Repo());
    if (favorites.IsFavorite(stationId)) {
        favorites.Remove(stationId);
        if (Shell())
            Shell()->Toast(Tr("Aus den Favoriten entfernt"), false);
    } else {
        TKXFuelStation station;
        bool known = FindStation(FData.Nearby.Stations, stationId, station);
        if (!known && FuelStationCache().contains(stationId)) {
            station = FuelStationCache().value(stationId);
            known = true;
        }
        if (!known)
            return;
        favorites.Add(station, FType);
        if (Shell())
            Shell()->Toast(Tr("Als Favorit gemerkt"), false);
    }
    // The star sits in a row that the rebuild replaces, so the rebuild waits until the click has
    // been handled.
    QueueToMain(this, [this] { Rebuild(); });
}

} // namespace kx
