/*
 * Builds the pieces of the portal import that other pages embed: the trip card with its map, the
 * vehicle page's portal row and the texts for distances and times. Whatever concerns a single
 * entry goes through ImportedExtData, which turns an entry id into decoded trips or refuses, so
 * that the distance and the card rest on the same decoding. FillTripRoute draws those trips both
 * on the card's map and on its fullscreen copy. InstallGpsCards hands the routines to the other
 * pages, and RegisterGpsCardTexts supplies the English for the German texts, which serve as lookup
 * keys.
 */
#include "pages/gps/GpsCards.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "online/TrakkorPortal.h"
#include "pages/gps/GpsTrips.h"
#include "pages/gps/TrakkorLook.h"
#include "pages/gps/TrakkorParts.h"
#include "pages/vehicles/VehiclesSheet.h"
#include "ui/GpsHost.h"
#include "ui/MapView.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

namespace kx {

namespace {

using L = TTrakkorLook;

// Hit testing is off so that the label does not take taps meant for the control beneath it.
TKXLabel* AddCardLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetHitTest(false);
    label->SetStyle(style);
    label->SetText(text);
    return label;
}

// Reaches for the repository of the running application. ImportedExtData and GpsImportedTripsOf
// therefore ask Started() before they come here.
TKXTrakkorPortal CardsPortal() {
    return TKXTrakkorPortal(TKXApp::Current().Repo());
}

// The decoded portal data of an imported entry; false for any other entry.
bool ImportedExtData(const QString& entryId, TGpsEntryState& state, TGpsExtData& data) {
    if (entryId.isEmpty() || !TKXApp::Current().Started())
        return false;
    const std::optional<TGpsEntryState> imported = CardsPortal().ImportedEntry(entryId);
    if (!imported)
        return false;
    // Both outputs are written only on this path, so callers must not read them after a false.
    // True does not promise trips: a caller that needs one has to test data.Trips itself.
    state = *imported;
    data = ParseExtData(state.ExtData);
    return true;
}

// Day and clock are both taken in Central European time, otherwise they could disagree near
// midnight: a trip that starts on 30 June at 23:30 UTC falls on 1 July, 01:30.
QString DayAndClock(qint64 unix) {
    return FormatDateOrDash(FromQDate(UnixToCentralEuropean(unix).date())) + QLatin1Char(' ') +
           TripClockText(unix);
}

// An empty value drops the whole row, caption included. A phone gets caption and value as two
// texts below each other, wider windows get them side by side.
void AddTripRow(QWidget* card, const QString& caption, const QString& value, bool phone) {
    if (value.isEmpty())
        return;
    if (phone) {
        TKXKit::Text(card, caption, L::TripCaptionPhone);
        TKXKit::Text(card, value, L::TripValuePhone);
        return;
    }
    TKXControl* row = TKXKit::Row(card, L::TripRow);
    TKXLabel* head = AddCardLabel(row, caption, L::InfoCaption);
    // The fixed caption width makes the values of successive rows line up in one column.
    head->SetWidth(L::TripCaption);
    head->SetAlign(alLeft);
    TKXLabel* text = AddCardLabel(row, value, L::InfoValue);
    text->SetAlign(alClient);
}

// Keeps the order of the decoded points: FillTripRoute takes the first one as the start and the
// last one as the end of the way.
std::vector<TKXLatLng> Points(const std::vector<TGpsLatLng>& decoded) {
    std::vector<TKXLatLng> points;
    points.reserve(decoded.size());
    for (const TGpsLatLng& p : decoded)
        points.push_back({p.Lat, p.Lng});
    return points;
}

void AddDot(TKXMapView* map, const TKXLatLng& at, QRgb color) {
    TKXMapMarker dot;
    dot.Kind = mkDot;
    dot.Lat = at.Lat;
    dot.Lng = at.Lng;
    dot.Color = color;
    map->AddMarker(dot);
}

// An address that is refused and one that could not be opened both end in the toast, where the
// user can at least read it. A refused address never reaches OpenExternal. When the page is gone,
// page is null: the address is still opened, only the toast falls away.
void OpenPortal(TKXPage* page) {
    const QString address = CardsPortal().PortalTripsAddress();
    // The portal's address is a setting anyone may type: only a secure address leaves the program.
    if (IsSafeTrakkorAddress(address) && OpenExternal(address))
        return;
    if (page && page->Shell())
        page->Shell()->Toast(address, true);
}

} // namespace

// ---- texts --------------------------------------------------------------------------------------------

QString TripKmText(qint64 metres) {
    const double km = static_cast<double>(metres) / 1000.0;
    // The number of decimals depends on the metres, not on the rounded kilometres: 9,400 m is
    // shown as 9.4 and 12,400 m as 12.
    return FormatDecimal(metres <= 9999 ? 1 : 0, km) + QStringLiteral(" km");
}

QString TripClockText(qint64 unix) {
    const QDateTime local = UnixToCentralEuropean(unix);
    // The explicit English locale keeps the AM/PM marker independent of the system's language.
    if (IsEnglish())
        return QLocale(QLocale::English).toString(local.time(), QStringLiteral("h:mm AP"));
    return local.time().toString(QStringLiteral("HH:mm"));
}

// Cuts off started minutes instead of rounding: 3,599 s gives "59 min" and 5,400 s gives "1 h 30
// min". The lower limit of 1 also catches 30 s, zero and negative values.
QString DriveTimeText(qint64 seconds) {
    if (seconds < 3600)
        return QStringLiteral("%1 min").arg(std::max<qint64>(1, seconds / 60));
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

qint64 TripsDriveSeconds(const std::vector<TGpsTripData>& trips) {
    qint64 total = 0;
    // Each trip is measured by its own start and end, so the pauses between trips do not count:
    // 08:00 to 08:30 and 17:00 to 17:20 give 3,000 s. The clamp per trip keeps one with swapped
    // times from eating into the others.
    for (const TGpsTripData& trip : trips)
        total += std::max<qint64>(0, trip.EndAt - trip.StartAt);
    return total;
}

// ---- entry editor -------------------------------------------------------------------------------------

int64_t GpsTripDistanceOf(const QString& entryId) {
    // An imported entry whose distance comes out as 0 cannot be told from one that was not
    // imported; callers see the same answer.
    TGpsEntryState state;
    TGpsExtData data;
    if (!ImportedExtData(entryId, state, data))
        return 0;
    return data.DistanceM();
}

// Only adds paths and dots and clears nothing, so it is meant for a fresh view. Without anything
// to draw the map stays untouched, and the caller decides what to show instead.
bool FillTripRoute(TKXMapView* map, const std::vector<TGpsTripData>& trips) {
    std::vector<TKXLatLng> all;
    bool drawn = false;
    // The start is set once, by the first trip that can be drawn, while the end moves on with each
    // further one. With a trip without places, then A to B and B to C, the dots stand at A and C.
    TKXLatLng start, end;
    for (const TGpsTripData& trip : trips) {
        TKXMapPath path;
        path.Color = L::Route;
        const std::vector<TKXLatLng> route = Points(DecodePolyline(trip.Polyline));
        // A line needs two points, so a route that decodes to none or one falls back to the
        // straight line.
        if (route.size() >= 2) {
            path.Points = route;
            path.Width = L::RouteWidth;
        } else if (trip.HasFrom && trip.HasTo) {
            // The trip holds its coordinates in millionths of a degree: 52520000 becomes 52.52.
            // Dividing by a floating-point number keeps the fraction.
            path.Points = {{trip.FromLat / 1e6, trip.FromLng / 1e6}, {trip.ToLat / 1e6, trip.ToLng / 1e6}};
            path.Width = L::LineWidth;
            path.Dashed = true;
        } else {
            // A trip with neither a route nor both end points is left out; the others are still
            // drawn.
            continue;
        }
        if (!drawn)
            start = path.Points.front();
        end = path.Points.back();
        drawn = true;
        // Collects the points of all drawn trips, so that the view is fitted to the whole journey
        // and not to its last part.
        all.insert(all.end(), path.Points.begin(), path.Points.end());
        map->AddPath(path);
    }
    if (!drawn)
        return false;
    AddDot(map, end, L::RouteEnd);
    AddDot(map, start, L::RouteStart);
    map->FitTo(all, 16);
    return true;
}

void BuildGpsTripCardOf(TKXPage* page, QWidget* parent, const QString& entryId) {
    TGpsEntryState state;
    TGpsExtData data;
    // Without the test for trips, front() and back() below would read from an empty list.
    if (!ImportedExtData(entryId, state, data) || data.Trips.empty())
        return;
    const bool phone = page && page->IsMobile();
    // The trips are used in their stored order: the first gives the departure, the last the
    // arrival. Both references point into this local copy and end with the call, which is why the
    // fullscreen routine further down captures the list by value.
    const std::vector<TGpsTripData> trips = data.Trips;
    const TGpsTripData& first = trips.front();
    const TGpsTripData& last = trips.back();

    TKXCard* card = TKXKit::Card(parent, TKXTheme::CardPadding, TKXTheme::StackGap);
    card->setObjectName(QStringLiteral("gps_trip_card"));
    TKXControl* head = TKXKit::Row(card, L::TripTile);
    auto* tile = new TKXRectangle(head);
    tile->SetSize(L::TripTile, L::TripTile);
    tile->SetRadius(L::TripTileRadius);
    tile->SetFill(TKXTheme::AccentPale);
    tile->SetStroke(0);
    tile->SetHitTest(false);
    tile->SetAlign(alLeft);
    tile->SetMargins(TKXMargins(0, 0, L::TripTileGap, 0));
    CreateIcon(tile, QStringLiteral("pin"), TKXTheme::Accent, L::TripIcon)->SetAlign(alCenter);
    TKXRectangle* badge = TKXKit::Badge(head, QStringLiteral("Trakkor"), dsNone);
    badge->SetAlign(alRight);
    badge->SetMargins(L::TripBadgeMargins);
    const QString title = trips.size() == 1
                              ? Tr("Aus Trakkor übernommen")
                              : TrakkorCounted("Aus Trakkor · %d Fahrten", static_cast<int>(trips.size()));
    AddCardLabel(head, title, L::Heading18)->SetAlign(alClient);

    // The two notes exclude each other, and the local change wins: once the user has edited the
    // entry, the hint that addresses will still arrive is not shown.
    if (state.LocallyChanged())
        TKXKit::Text(
            card,
            Tr("Du hast diesen Eintrag geändert – Korrekturen aus Trakkor überschreiben ihn nicht mehr."),
            L::Edited13);
    else if (data.AddressPending())
        TKXKit::Text(card, Tr("Trakkor ermittelt die Adressen noch – sie kommen beim nächsten Abruf dazu."),
                     L::NoteStrong13);

    // Each end is judged by its own trip. When a private trip comes first and a business trip
    // last, the departure hides its place and the arrival shows it.
    const QString from = first.IsPrivate ? Tr("privat (ohne Orte)") : first.FromAddr;
    const QString to = last.IsPrivate ? Tr("privat (ohne Orte)") : last.ToAddr;
    // Without a place the time stands alone, with no separator left dangling behind it.
    const auto placed = [](const QString& when, const QString& place) {
        return place.isEmpty() ? when : when + QStringLiteral(" · ") + place;
    };
    AddTripRow(card, Tr("Abfahrt"), placed(DayAndClock(first.StartAt), from), phone);
    AddTripRow(card, Tr("Ankunft"), placed(DayAndClock(last.EndAt), to), phone);
    AddTripRow(card, Tr("Strecke"),
               TripKmText(data.DistanceM()) + QStringLiteral(" · ") +
                   TrakkorFilled("Fahrzeit %s", DriveTimeText(TripsDriveSeconds(trips))),
               phone);
    // With a single trip these rows would only repeat the departure, arrival and distance above.
    if (trips.size() > 1) {
        for (const TGpsTripData& trip : trips) {
            const QString caption =
                TripClockText(trip.StartAt) + QStringLiteral("–") + TripClockText(trip.EndAt);
            const QString way = trip.IsPrivate ? Tr("privat")
                                               : ShortAddress(trip.FromAddr) + QStringLiteral(" → ") +
                                                     ShortAddress(trip.ToAddr);
            AddTripRow(card, caption, way + QStringLiteral(" · ") + TripKmText(trip.DistanceM), phone);
        }
    }

    // The view has to exist before it is known whether anything can be drawn, because
    // FillTripRoute draws straight onto it. If that fails, the view is discarded and a text takes
    // its place.
    auto* map = new TKXMapView(card);
    map->setObjectName(QStringLiteral("gps_trip_map"));
    map->SetHeight(phone ? L::TripMapPhone : L::TripMap);
    if (FillTripRoute(map, trips)) {
        // The fullscreen routine may run long after this call, so it checks the page through a
        // guarded pointer and fills the large map from its own copy of the trips.
        const QPointer<TKXPage> pageRef(page);
        map->SetOnFullscreen([pageRef, trips] {
            if (pageRef)
                ShowMapOverlay(pageRef->window(), Tr("Route"),
                               [trips](TKXMapView* view) { FillTripRoute(view, trips); });
        });
        TKXKit::Text(card,
                     Tr("Grün = Start, orange = Ziel · gestrichelt = Luftlinie (ohne gespeicherte Route)"),
                     L::Note12);
    } else {
        FreeControlLater(map);
        TKXKit::Text(card, Tr("Keine Route gespeichert (private Fahrt oder ohne Recht „Positionen“)."),
                     L::Note13);
    }

    TKXControl* row = TKXKit::Row(card, L::ButtonRow);
    // The guarded pointer turns null when the page is destroyed, a case OpenPortal accepts.
    const QPointer<TKXPage> pageRef(page);
    TKXButton* open = TKXKit::Button(
        row, Tr("Fahrten in Trakkor öffnen"), TKXTheme::OutlineButton,
        [pageRef](QObject*) { OpenPortal(pageRef); }, QStringLiteral("globe"));
    open->setObjectName(QStringLiteral("gps_portal"));
    open->SetAlign(phone ? alClient : alLeft);
}

// ---- vehicle page and logbook -------------------------------------------------------------------------

void BuildVehicleGpsCard(IKXShell* shell, QWidget* parent, const QString& vehicleId) {
    // A vehicle counts as connected when at least one portal device belongs to it; a key on its
    // own does not change the title.
    const TKXTrakkorPortal portal = CardsPortal();
    const std::vector<TTrakkorDevice> devices = portal.VehicleDevices(vehicleId);
    TKXStack* stack = TKXKit::Stack(parent, L::VehicleCardGap);
    stack->setObjectName(QStringLiteral("gps_vehicle_card"));
    TKXKit::Section(stack, QStringLiteral("Trakkor"), QString(), nullptr);
    TKXCard* list = TKXKit::ListCard(stack);
    QStringList names;
    // A device without a name is listed by its id, so the joined text has no blank entries.
    for (const TTrakkorDevice& device : devices)
        names << (device.Name.isEmpty() ? device.Id : device.Name);
    QString title;
    QString sub;
    if (!names.isEmpty()) {
        title = TrakkorFilled("Trakkor: verbunden mit %s", names.join(QStringLiteral(", ")));
        sub =
            portal.HasVehicleKey(vehicleId) ? Tr("Eigener Geräte-Schlüssel") : Tr("Über den Konto-Schlüssel");
        const QString lastRun = portal.LastRun();
        // Before the first fetch there is no time to show, and the sub-line names only the kind of
        // key.
        if (!lastRun.isEmpty())
            sub += QStringLiteral(" · ") + TrakkorFilled("zuletzt %s", TrakkorFetchTimeText(lastRun));
    } else {
        title = Tr("Trakkor: nicht verbunden");
        sub = Tr("Fahrten und Kilometer aus Trakkor übernehmen");
    }
    TKXKit::ListRow(
        list, QStringLiteral("pin"), TKXTheme::AccentPale, TKXTheme::Accent, title, sub, QString(), QString(),
        [shell, vehicleId](QObject* sender) {
            // The page change is queued so that it runs after the tap has been handled, not in the
            // middle of the row's own click. The prefix "vehicle:" has to match the one
            // TKXTrakkorPage cuts off its parameter.
            QueueToMain(sender, [shell, vehicleId] {
                if (shell)
                    shell->Push(QStringLiteral("trakkor"), QStringLiteral("vehicle:") + vehicleId);
            });
        },
        true);
}

// An empty id or an application that has not started yields an empty list instead of a query.
QHash<QString, QString> GpsImportedTripsOf(const QString& vehicleId) {
    if (vehicleId.isEmpty() || !TKXApp::Current().Started())
        return {};
    return CardsPortal().TripTitles(vehicleId);
}

void InstallGpsCards() {
    // The braces fill TKXGpsTripHooks by position, so the order must follow its fields: distance,
    // card, imported trips.
    SetGpsTripHooks({GpsTripDistanceOf, BuildGpsTripCardOf, GpsImportedTripsOf});
    SetVehicleGpsCard(BuildVehicleGpsCard);
}

// The list alternates German key and English text. A key has to match the text in the code
// character for character, dashes and quotes included, and both sides need the same placeholders.
void RegisterGpsCardTexts() {
    // clang-format off
    RegisterTranslations({
        "Aus Trakkor übernommen", "Imported from Trakkor",
        "Aus Trakkor · %d Fahrten", "From Trakkor · %d trips",
        "Du hast diesen Eintrag geändert – Korrekturen aus Trakkor überschreiben ihn nicht mehr.",
        "You edited this entry – corrections from Trakkor no longer overwrite it.",
        "Trakkor ermittelt die Adressen noch – sie kommen beim nächsten Abruf dazu.",
        "Trakkor is still resolving the addresses – they will be added on the next fetch.",
        "privat (ohne Orte)", "private (no places)",
        "Abfahrt", "Departure",
        "Ankunft", "Arrival",
        "Strecke", "Distance",
        "Fahrzeit %s", "driving time %s",
        "privat", "private",
        "Route", "Route",
        "Grün = Start, orange = Ziel · gestrichelt = Luftlinie (ohne gespeicherte Route)",
        "Green = start, orange = destination · dashed = straight line (no stored route)",
        "Keine Route gespeichert (private Fahrt oder ohne Recht „Positionen“).",
        "No route stored (private trip or no “positions” permission).",
        "Fahrten in Trakkor öffnen", "Open trips in Trakkor",
        "Trakkor: verbunden mit %s", "Trakkor: connected to %s",
        "Eigener Geräte-Schlüssel", "Own device key",
        "Über den Konto-Schlüssel", "Via the account key",
        "zuletzt %s", "last %s",
        "Trakkor: nicht verbunden", "Trakkor: not connected",
        "Fahrten und Kilometer aus Trakkor übernehmen", "Import trips and mileage from Trakkor",
    });
    // clang-format on
}

} // namespace kx
