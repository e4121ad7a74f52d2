// The station page: head, map, prices against the market, favourite and price alarm, report link.
#include "pages/fuel/FuelStation.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "online/FuelFavorites.h"
#include "pages/fuel/FuelPricesLook.h"
#include "ui/MapView.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

namespace kx {

namespace {

using L = TFuelLook;

// The one order for the price rows, the alarm chips and the search for a substitute price on the
// map marker.
constexpr TKXFuelType KTypeOrder[] = {ftE5, ftE10, ftDiesel};

// Makes a one-line label that cuts overlong text instead of wrapping it. A height of 0 keeps the
// label's own height, as for labels that fill their parent.
TKXLabel* DockedLabel(QWidget* parent, const QString& text, const TKXTextStyle& style, TKXAlign align,
                      double height = 0) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetTrimming(ttCharacter);
    label->SetText(text);
    if (height > 0)
        label->SetHeight(height);
    // The large y, set before the alignment, ranks the label below siblings already docked at the
    // top, so labels stack in the order they are created.
    label->SetPosition(0, 100000);
    label->SetAlign(align);
    return label;
}

// "1,5 ct unter Markt" and its kin; empty when the market or the price is missing.
QString MarketText(const TKXFuelStation& station, TKXFuelType type, const TKXMarketStats& market) {
    const Currency price = station.Price(type);
    if (!station.IsOpen || !market.Valid() || price <= Currency())
        return QString();
    // Positive means cheaper than the market. An average of 1.729 and a price of 1.714 give 0.015,
    // so 1.5 cents below; a price of 1.744 gives -1.5, which is negated for the text so that no
    // minus sign shows.
    const double cents = (market.AvgPrice - price).ToDouble() * 100;
    if (cents > 0)
        return FuelFormat(Tr("%s ct unter Markt"), {FormatDecimal(1, cents)});
    if (cents < 0)
        return FuelFormat(Tr("%s ct über Markt"), {FormatDecimal(1, -cents)});
    return Tr("wie der Markt");
}

} // namespace

// Fills a map view for one station. The small map on the page and the full-size overlay both use
// it, so they show the same markers. The marker text is chosen by rank: closed, the chosen fuel's
// price, the first other price, and finally the station's name.
void SetupStationMap(TKXMapView* view, const TKXFuelStation& station) {
    const TKXFuelType chosen =
        FuelTypeFromKey(TKXApp::Current().Setting(QStringLiteral("fuel_type"), QStringLiteral("e10")), ftE10);
    QString text;
    // If the chosen fuel has no price, the first one in KTypeOrder that has a price stands in.
    // With E10 chosen but only E5 and diesel priced, the marker shows E5, and its text names the
    // fuel so the two cannot be confused.
    if (station.OpenPrice(chosen) > Currency())
        text = FuelTypeShortText(chosen) + QLatin1Char(' ') + PriceText(station.OpenPrice(chosen));
    else
        for (TKXFuelType type : KTypeOrder)
            if (station.OpenPrice(type) > Currency()) {
                text = FuelTypeShortText(type) + QLatin1Char(' ') + PriceText(station.OpenPrice(type));
                break;
            }
    // Must follow the price search, because it replaces whatever text that found.
    if (!station.IsOpen)
        text = Tr("geschlossen");
    // Reached with empty text only when the station is open but has no price for any of the fuels.
    if (text.isEmpty())
        text = station.DisplayName();
    view->ClearMarkers();
    const TKXFuelPos own = FuelPosFromSettings();
    // The user's own position is optional; without a valid one the map shows the station alone.
    if (own.Valid) {
        TKXMapMarker dot;
        dot.Kind = mkDot;
        dot.Color = L::Orange;
        dot.Lat = own.Lat;
        dot.Lng = own.Lng;
        view->AddMarker(dot);
    }
    TKXMapMarker pill;
    pill.Kind = mkPill;
    pill.Text = MarkerPriceText(text, PageFuelProvider()->IsDemo());
    // A closed station takes the colour of the unknown price level, the same level its badge in
    // the page head is given.
    pill.Color = station.IsOpen ? L::Blue : TKXMapView::MarkerColor(plUnknown);
    pill.Selected = true;
    pill.Lat = station.Lat;
    pill.Lng = station.Lng;
    view->AddMarker(pill);
    // Centres on the station at a fixed zoom. The view is not widened to include the user's own
    // dot, which may lie outside it.
    view->SetView(station.Lat, station.Lng, 15);
    // The page already shows this station, so a click on its marker has nothing to open.
    view->OnMarkerClick = nullptr;
}

TKXFuelStationPage::TKXFuelStationPage(QWidget* parent) : TKXPage(parent) {}

double TKXFuelStationPage::ContentMaxWidth() const {
    return L::StationMaxWidth;
}

// Falls back to the generic word until a station is known. One that is already cached gives its
// name before the detail request has answered.
QString TKXFuelStationPage::Title() const {
    TKXFuelStation station;
    return CurrentStation(station) ? station.DisplayName() : Tr("Tankstelle");
}

// The single source of the station for the title, the content and the click handlers. The loaded
// detail comes first, then the cache entry for the page's parameter, so a station found earlier
// shows at once and survives a failed request. When neither exists, the output is reset to an
// empty station and the result is false.
bool TKXFuelStationPage::CurrentStation(TKXFuelStation& station) const {
    if (FResult.Ok() && !FResult.Stations.empty()) {
        station = FResult.Stations.front();
        return true;
    }
    const QHash<QString, TKXFuelStation>& cache = FuelStationCache();
    const auto cached = cache.constFind(Param());
    if (cached != cache.constEnd()) {
        station = *cached;
        return true;
    }
    station = TKXFuelStation();
    return false;
}

// Requests the station's details in the background and rebuilds the page when they arrive. FLoaded
// is set before the request starts, so the rebuild that follows does not send another one, not
// even after a failure.
void TKXFuelStationPage::Load() {
    FLoaded = true;
    FLoading = true;
    const std::shared_ptr<IKXFuelPriceProvider> provider = PageFuelProvider();
    const QString id = Param();
    // The work holds copies of the provider and the id and does not touch the page; only the
    // callback uses the page's fields.
    TKXFuelAsync::Run<TKXFuelResult>(
        this, [provider, id] { return FetchSafely([&] { return provider->Detail(id); }); },
        [this](const TKXFuelResult& result) {
            // Cleared before Rebuild, otherwise a failed request would keep showing the loading
            // text instead of its message.
            FLoading = false;
            FResult = result;
            if (result.Ok()) {
                // The detail is merged into the shared cache and then read back from it, so the
                // page shows the merged record rather than the bare answer. The contains check
                // keeps the answer itself when the cache has no entry under that id.
                MergeStationCache(result.Stations);
                if (!FResult.Stations.empty() && FuelStationCache().contains(FResult.Stations.front().Id))
                    FResult.Stations.front() = FuelStationCache().value(FResult.Stations.front().Id);
            }
            // Runs after failures too, since the rebuild is what brings the error message onto the
            // page.
            Rebuild();
        });
}

// Postpones the rebuild until the current handler has returned. Its callers react to clicks on
// controls that the rebuild replaces, and a control must not be destroyed while its own signal is
// still running.
void TKXFuelStationPage::QueueRebuild() {
    QueueToMain(this, [this] { Rebuild(); });
}

// Runs at every rebuild and derives the page from the current state: loading, not found, or the
// full station. The click handlers therefore only change the stored data and queue a rebuild; they
// do not patch single controls.
void TKXFuelStationPage::BuildContent() {
    FTrackChanges = true;
    // Header actions would otherwise pile up, as each build adds its own set.
    ClearHeaderActions();
    // The field of the previous build is no longer valid. It stays null unless BuildFavorite
    // creates a new one, and AlarmSaveClick relies on that.
    FAlarmField = nullptr;
    // Comes before the station lookup because Load sets FLoading, which makes the first build show
    // the loading text rather than "not found".
    if (!FLoaded)
        Load();
    const std::shared_ptr<IKXFuelPriceProvider> provider = PageFuelProvider();
    TKXFuelStation station;
    if (!CurrentStation(station)) {
        if (FLoading) {
            TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGapSmall);
            TKXKit::Text(card, Tr("Tankstelle wird geladen …"), L::Body15Grey);
        } else {
            // The service's own "not found" would only repeat the title; say what the user can do.
            const QString text = FResult.Status == fpNotFound
                                     ? Tr("Diese Tankstelle ist in den Preisdaten nicht (mehr) enthalten. "
                                          "Öffne sie erneut über die Spritpreise.")
                                     : FResult.Message;
            TKXKit::Empty(Body(), QStringLiteral("alert"), Tr("Tankstelle nicht gefunden"), text, QString(),
                          nullptr);
        }
        return;
    }
    // Read afresh from the repository at each build, so star, alarm price and badges follow the
    // last change.
    TKXFavoriteStation favorite;
    const bool isFavorite = TKXFuelFavorites(TKXApp::Current().Repo()).Find(station.Id, favorite);
    if (isFavorite)
        AddHeaderAction(
            QStringLiteral("star_fill"), Tr("Favorit entfernen"), [this](QObject*) { FavClick(); },
            TKXTheme::OutlineButton);
    else
        AddHeaderAction(
            QStringLiteral("star"), Tr("Als Favorit merken"), [this](QObject*) { FavClick(); },
            TKXTheme::OutlineButton);
    if (station.HasPosition())
        AddHeaderAction(
            QStringLiteral("pin"), Tr("Karte"), [this](QObject*) { MapClick(); }, TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("fuel"), Tr("Hier tanken"), [this](QObject*) { RefuelClick(); },
        TKXTheme::PrimaryButton);
    BuildHead(station);
    AddSampleNotice(Body(), *provider);
    if (station.HasPosition()) {
        auto* map = new TKXMapView(Body());
        map->SetHeight(IsMobile() ? L::StationMapPhone : L::StationMapDesktop);
        SetupStationMap(map, station);
        // Fullscreen opens the same overlay as the map button instead of enlarging this view.
        map->SetOnFullscreen([this] { MapClick(); });
    }
    BuildPrices(station);
    BuildFavorite(station, isFavorite, favorite);
    BuildButtons(station);
    // Reports go to the authority behind the real prices, so sample prices get no report block.
    if (!provider->IsDemo())
        BuildReport(station);
    AddPriceAttribution(Body(), *provider);
}

void TKXFuelStationPage::BuildHead(const TKXFuelStation& station) {
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGapTight);
    TKXControl* row = TKXKit::Row(card, L::FuelSquare);
    auto* square = new TKXRectangle(row);
    square->SetSize(L::FuelSquare, L::FuelSquare);
    square->SetRadius(L::FuelSquareRadius);
    square->SetFill(L::PaleAmber);
    square->SetStroke(0);
    square->SetHitTest(false);
    square->SetAlign(alLeft);
    square->SetMargins(TKXMargins(0, 0, L::FuelSquareGap, 0));
    TKXIcon* glyph = CreateIcon(square, QStringLiteral("fuel"), L::FuelIcon, L::FuelGlyph);
    glyph->SetPosition((L::FuelSquare - L::FuelGlyph) / 2, (L::FuelSquare - L::FuelGlyph) / 2);
    auto* column = new TKXControl(row);
    column->SetHitTest(false);
    // Docked to the right before the name is added, so the name label, which fills the remainder,
    // ends where the badge begins.
    column->SetPosition(100000, 0);
    column->SetAlign(alRight);
    TKXRectangle* badge =
        station.IsOpen ? TKXKit::Badge(column, Tr("geöffnet"), dsGood) : LevelBadge(column, false, plUnknown);
    // The badge's natural width has to be read before it is set to fill the column, because from
    // then on the column dictates its width. The extra 8 is the badge's right margin.
    column->SetWidth(badge->Width() + 8);
    badge->SetAlign(alClient);
    badge->SetMargins(TKXMargins(0, 13, 8, 13));
    DockedLabel(row, station.DisplayName(), IsMobile() ? L::Heading18 : L::Heading20, alClient);
    QString address = station.Address();
    if (!station.Brand.isEmpty())
        address = station.Brand + QStringLiteral(" · ") + address;
    TKXKit::Text(card, address, TKXTheme::Body);
    if (const QString distance = DistanceText(station.Dist); !distance.isEmpty())
        TKXKit::Text(card, FuelFormat(Tr("%s entfernt"), {distance}), L::Note13);
    // OpeningStateText also sets the colour. It runs in the initialiser of the if, so the colour
    // is ready when the text is created; grey is only the starting value.
    QRgb color = L::Grey;
    if (const QString opening = OpeningStateText(station, color); !opening.isEmpty())
        TKXKit::Text(card, opening, L::OpenState14.WithColor(color));
    // The hours may span several lines; they are joined with dots into one running paragraph.
    if (!station.OpeningHours.isEmpty()) {
        QString hours = station.OpeningHours;
        hours.replace(QLatin1Char('\n'), QStringLiteral(" · "));
        TKXKit::Text(card, Tr("Öffnungszeiten") + QStringLiteral(": ") + hours, L::Note13);
    }
}

// Builds one row per fuel in KTypeOrder, including fuels without a price, whose second line can
// then say that they are not sold here. The right side is docked first and the text takes the
// width left over.
void TKXFuelStationPage::BuildPrices(const TKXFuelStation& station) {
    const bool phone = IsMobile();
    TKXKit::Section(Body(), Tr("Preise"), QString(), nullptr);
    TKXCard* card = TKXKit::ListCard(Body());
    bool first = true;
    for (TKXFuelType type : KTypeOrder) {
        // Dividers stand between rows only: three fuels give two lines.
        if (!first) {
            auto* divider = new TKXRectangle(card);
            divider->SetHeight(1);
            divider->SetFill(L::Divider);
            divider->SetStroke(0);
            divider->SetHitTest(false);
        }
        first = false;
        // Market figures are kept per fuel and stem from the last search, so opening a station
        // does not compute them anew.
        const TKXMarketStats market = LastMarketStats(type);
        const Currency price = station.OpenPrice(type);
        auto* row = new TKXControl(card);
        row->SetHitTest(false);
        row->SetHeight(phone ? L::PriceRowPhone : L::PriceRow);
        row->SetPadding(L::PriceRowPadding);
        const TKXPriceLevel level = PriceLevelOf(price, market);
        // The phone layout puts the badge under the price in one narrow column; the wide layout
        // puts them side by side.
        if (phone) {
            auto* column = new TKXControl(row);
            column->SetHitTest(false);
            column->SetWidth(104);
            column->SetPosition(100000, 0);
            column->SetAlign(alRight);
            auto* view = new TKXPriceView(column);
            view->Setup(price, L::Blue, true, L::StationPriceSize);
            view->SetHeight(34);
            view->SetAlign(alTop);
            auto* strip = new TKXControl(column);
            strip->SetHitTest(false);
            strip->SetHeight(L::BadgeHeight);
            // Ranks the strip below the price view, as both are docked to the top of the column.
            strip->SetPosition(0, 1000);
            strip->SetAlign(alTop);
            // LevelBadge may return null; the strip then stays empty but keeps its height.
            if (TKXRectangle* badge = LevelBadge(strip, station.IsOpen, level)) {
                badge->SetHeight(L::BadgeHeight);
                badge->SetAlign(alRight);
            }
        } else {
            auto* view = new TKXPriceView(row);
            view->Setup(price, L::Blue, true, L::StationPriceSize);
            view->SetWidth(120);
            view->SetPosition(100000, 0);
            view->SetAlign(alRight);
            auto* column = new TKXControl(row);
            column->SetHitTest(false);
            column->SetWidth(92);
            // Smaller than the price view's 100000, which places the badge column to the left of
            // the price among the right-aligned controls.
            column->SetPosition(90000, 0);
            column->SetAlign(alRight);
            if (TKXRectangle* badge = LevelBadge(column, station.IsOpen, level)) {
                badge->SetPosition(100000, 0);
                badge->SetAlign(alRight);
                badge->SetMargins(TKXMargins(0, 12, 0, 12));
            }
        }
        auto* lines = new TKXControl(row);
        lines->SetHitTest(false);
        lines->SetAlign(alClient);
        DockedLabel(lines, FuelTypeText(type), L::TypeName, alTop, 26);
        // An open station shows either that the fuel is not sold or how old the price is; a closed
        // one shows neither. The market comparison follows, with a separating dot only if
        // something stands before it.
        QString info;
        if (station.IsOpen && !station.HasPrice(type))
            info = Tr("hier nicht erhältlich");
        else if (station.IsOpen && station.Prices[type].Stamp > 0)
            info = FuelFormat(Tr("Preis %s"), {PriceAgeText(station.Prices[type].Stamp)});
        if (const QString versus = MarketText(station, type, market); !versus.isEmpty())
            info += (info.isEmpty() ? QString() : QStringLiteral(" · ")) + versus;
        DockedLabel(lines, info, L::TypeInfo, alTop, 20);
    }
    // Sample prices come from no price service: the note names their own source instead.
    const std::shared_ptr<IKXFuelPriceProvider> provider = PageFuelProvider();
    TKXKit::Text(Body(),
                 provider->IsDemo()
                     ? Tr("Markt = Durchschnitt der geöffneten Tankstellen der letzten Suche.") +
                           QLatin1Char(' ') + provider->SourceText() + QLatin1Char('.')
                     : Tr("Markt = Durchschnitt der geöffneten Tankstellen der letzten Suche. Preisdaten: "
                          "Markttransparenzstelle für Kraftstoffe (MTS-K)."),
                 L::Note12);
}

// A station that is no favourite gets only an explanation and the button to add it. The early
// return leaves FAlarmField null, since an alarm belongs to a favourite.
void TKXFuelStationPage::BuildFavorite(const TKXFuelStation& station, bool isFavorite,
                                       const TKXFavoriteStation& favorite) {
    TKXKit::Section(Body(), Tr("Favorit & Preisalarm"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    if (!isFavorite) {
        TKXKit::Text(
            card,
            Tr("Favoriten stehen mit aktuellem Preis oben in den Spritpreisen. Für Favoriten kannst du "
               "einen Preisalarm setzen."),
            L::Body14);
        TKXKit::Button(
            TKXKit::Row(card, L::RowHeight44), Tr("Als Favorit merken"), TKXTheme::DarkButton,
            [this](QObject*) { FavClick(); }, QStringLiteral("star"));
        return;
    }
    const TKXFuelType favoriteType = favorite.FuelType(ftE10);
    // Only the first build takes the fuel from the stored favourite. Later rebuilds keep the chip
    // the user picked, which would otherwise jump back at once, because picking a chip itself
    // causes a rebuild.
    if (!FAlarmTypeSet) {
        FAlarmType = favoriteType;
        FAlarmTypeSet = true;
    }
    DockedLabel(card, Tr("Sorte für den Preisalarm"), L::Caption13, alNone, 18);
    auto* chips = new TKXSegmented(card);
    for (TKXFuelType type : KTypeOrder)
        chips->Add(FuelTypeKey(type), FuelTypeText(type));
    chips->SetSelected(FuelTypeKey(FAlarmType));
    Listen(chips, &TKXSegmented::Changed, this,
           [this, chips](QObject*) { AlarmTypeChange(chips->Selected()); });
    FAlarmField =
        TKXKit::MoneyField(card, FuelFormat(Tr("Alarm bei höchstens (%s)"), {FuelTypeText(FAlarmType)}), 3);
    FAlarmField->SetSuffix(QStringLiteral("€/l"));
    // The stored price belongs to one fuel. With an alarm of 1.699 for E10 and the diesel chip
    // selected, the field stays empty rather than offering the E10 price for diesel.
    if (favorite.AlarmPrice > Currency() && favoriteType == FAlarmType)
        FAlarmField->SetValue(favorite.AlarmPrice);
    // Judged by the fuel stored with the alarm, not by the selected chip, so the badge does not
    // change while the user looks through the chips.
    if (favorite.AlarmPrice > Currency() && station.IsOpen &&
        AlarmPriceReached(favorite, station.Price(favoriteType))) {
        TKXControl* row = TKXKit::Row(card, L::BadgeRow);
        TKXKit::Badge(row, Tr("unter deinem Alarmpreis"), dsGood);
    }
    TKXKit::Text(
        card,
        Tr("Geprüft wird beim Öffnen der Spritpreise und – solange die App offen ist – alle 30 Minuten "
           "(Mitteilung, höchstens eine je Tag)."),
        L::Note13);
    const bool phone = IsMobile();
    // On a phone the button that removes the alarm goes below the first one: it starts at 54, and
    // with a button height of 44 the row needs 98. Without an alarm there is one button and one
    // line.
    TKXControl* row = TKXKit::Row(card, phone && favorite.AlarmPrice > Currency() ? 98 : L::RowHeight44);
    TKXButton* save = TKXKit::Button(
        row, Tr("Alarm speichern"), TKXTheme::DarkButton, [this](QObject*) { AlarmSaveClick(); },
        QStringLiteral("bell"));
    if (favorite.AlarmPrice > Currency()) {
        TKXButton* clear = TKXKit::Button(
            row, Tr("Alarm entfernen"), TKXTheme::OutlineButton, [this](QObject*) { AlarmClearClick(); },
            QStringLiteral("close"));
        if (phone)
            clear->SetPosition(0, 54);
        else
            clear->SetPosition(save->Width() + 10, 0);
    }
}

void TKXFuelStationPage::BuildButtons(const TKXFuelStation& station) {
    TKXControl* row = TKXKit::Row(Body(), L::RowHeight44);
    TKXButton* refuel = TKXKit::Button(
        row, Tr("Hier tanken"), TKXTheme::PrimaryButton, [this](QObject*) { RefuelClick(); },
        QStringLiteral("fuel"));
    // A phone has room for one button here; its map stays reachable through the header action.
    if (station.HasPosition() && !IsMobile()) {
        TKXButton* map = TKXKit::Button(
            row, Tr("Große Karte"), TKXTheme::OutlineButton, [this](QObject*) { MapClick(); },
            QStringLiteral("pin"));
        map->SetPosition(refuel->Width() + 10, 0);
    }
}

void TKXFuelStationPage::BuildReport(const TKXFuelStation& station) {
    TKXKit::Section(Body(), Tr("Stimmt etwas nicht?"), QString(), nullptr);
    TKXCard* card = TKXKit::Card(Body(), TKXTheme::CardPaddingLarge, TKXTheme::CardGap);
    TKXKit::Text(
        card,
        Tr("Falscher Preis, falscher Öffnungsstatus, Name, Adresse oder Standort? Melde es – die Meldung "
           "geht an die Markttransparenzstelle für Kraftstoffe (MTS-K)."),
        L::Body14);
    // Copied because the handler runs long after this call, when the station passed by reference
    // no longer exists.
    const QString id = station.Id;
    TKXKit::Button(
        TKXKit::Row(card, L::RowHeight44), Tr("Fehler melden"), TKXTheme::OutlineButton,
        [this, id](QObject*) {
            if (Shell())
                Shell()->Push(QStringLiteral("fuelcomplaint"), id);
        },
        QStringLiteral("alert"));
}

// Toggles by what the repository says at the moment of the click, not by which star was drawn,
// then queues a rebuild that redraws the star and the alarm block.
void TKXFuelStationPage::FavClick() {
    TKXFuelStation station;
    if (!CurrentStation(station))
        return;
    TKXApp& app = TKXApp::Current();
    const TKXFuelFavorites favorites(app.Repo());
    if (favorites.IsFavorite(station.Id)) {
        favorites.Remove(station.Id);
        if (Shell())
            Shell()->Toast(Tr("Aus den Favoriten entfernt"), false);
    } else {
        TKXFuelType type = ftE10;
        QString note;
        // The current vehicle's fuel has priority. Only if none can be determined does the fuel
        // type of the price search apply, with E10 as the last resort.
        if (!VehicleFuelType(type, note))
            type = FuelTypeFromKey(app.Setting(QStringLiteral("fuel_type"), QStringLiteral("e10")), ftE10);
        favorites.Add(station, type);
        // Makes the next build preselect the fuel just stored instead of a chip left over from
        // before.
        FAlarmTypeSet = false;
        if (Shell())
            Shell()->Toast(Tr("Als Favorit gemerkt"), false);
    }
    QueueRebuild();
}

void TKXFuelStationPage::RefuelClick() {
    TKXFuelStation station;
    if (!CurrentStation(station) || !Shell())
        return;
    // A fuel entry needs a vehicle, so the user is told to create one before the editor opens.
    if (TKXApp::Current().CurrentVehicleId().isEmpty()) {
        Shell()->Toast(Tr("Bitte zuerst ein Fahrzeug anlegen."), true);
        return;
    }
    // The parameter carries the station's id to the entry editor after the "station=" part.
    Shell()->Push(QStringLiteral("entry_edit"), QStringLiteral("new:fuel:station=") + station.Id);
}

void TKXFuelStationPage::MapClick() {
    TKXFuelStation station;
    if (!CurrentStation(station) || !station.HasPosition())
        return;
    // The overlay's callback holds its own copy of the station, as the local one ends with this
    // method.
    ShowMapOverlay(window(), station.DisplayName(),
                   [station](TKXMapView* view) { SetupStationMap(view, station); });
}

// An unknown key keeps the present fuel. The choice is held in the page only and reaches the
// favourite with AlarmSaveClick; the rebuild is needed because the field's caption and its initial
// price depend on the fuel.
void TKXFuelStationPage::AlarmTypeChange(const QString& key) {
    FAlarmType = FuelTypeFromKey(key, FAlarmType);
    QueueRebuild();
}

void TKXFuelStationPage::AlarmSaveClick() {
    TKXFuelStation station;
    if (!FAlarmField || !CurrentStation(station))
        return;
    // Raw values count ten-thousandths: 50000 is 5.000 and 1.699 is 16990. The bound itself is
    // still accepted.
    const Currency most = Currency::FromRaw(50000); // 5.000 per litre
    // Emptiness and validity are tested before the value is used. A rejected input marks the field
    // and returns without a rebuild, so the typed text stays there to be corrected.
    if (FAlarmField->IsEmpty() || !FAlarmField->IsValid() || FAlarmField->Value() <= Currency() ||
        FAlarmField->Value() > most) {
        FAlarmField->SetError(Tr("Bitte einen Literpreis eingeben, z. B. 1,699."));
        return;
    }
    TKXFuelFavorites(TKXApp::Current().Repo()).SetAlarm(station.Id, FAlarmType, FAlarmField->Value());
    // The typed price is stored at this point, so the page no longer counts as having unsaved
    // changes when it is rebuilt.
    ClearDirty();
    if (Shell())
        Shell()->Toast(Tr("Preisalarm gespeichert"), false);
    QueueRebuild();
}

void TKXFuelStationPage::AlarmClearClick() {
    TKXFuelStation station;
    if (!CurrentStation(station))
        return;
    // A price of zero stands for no alarm; BuildFavorite tests for a price above zero before it
    // shows the badge or the remove button. The station remains a favourite.
    TKXFuelFavorites(TKXApp::Current().Repo()).SetAlarm(station.Id, FAlarmType, Currency());
    ClearDirty();
    if (Shell())
        Shell()->Toast(Tr("Preisalarm entfernt"), false);
    QueueRebuild();
}

} // namespace kx
