// The GPS portal's cards: the trip card of an imported entry with its map, the vehicle page's portal
// card, and what the entry editor and the logbook learn about imported trips.
#include "pages/gps/GpsCards.h"

#include "core/Lang.h"
#include "core/TrakkorRows.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorRun.h"
#include "pages/gps/GpsTrips.h"
#include "pages/gps/Trakkor.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/GpsHost.h"
#include "ui/kit/KitBuilders.h"
#include "ui/MapView.h"
#include "ui/Opener.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// A page that shows the trip card of one entry, as the entry editor does.
class TTripCardPage : public TKXPage {
public:
    using TKXPage::TKXPage;
    // Param() is the entry id that ShowCard hands to ShowNew.
    void BuildContent() override { BuildGpsTripCard(this, Body(), Param()); }
};

// A page that shows the portal card of one vehicle, as the vehicle page does.
class TVehicleCardPage : public TKXPage {
public:
    using TKXPage::TKXPage;
    // Param() is the vehicle's id here, and the card gets the shell rather than the page, since a
    // click on its row pushes another page.
    void BuildContent() override { BuildVehicleGpsCard(Shell(), Body(), Param()); }
};

// 14 October 2026, 06:00 UTC = 08:00 in Central European summer time.
constexpr qint64 KMorning = 1791957600;

// Builds a trip from its start and length in seconds; a negative length gives a trip that ends
// before it starts. Route, coordinates and the private flag are left for the test to set.
TGpsTripData Trip(const QString& id, qint64 start, qint64 seconds, qint64 metres, const QString& from,
                  const QString& to) {
    TGpsTripData trip;
    trip.Id = id;
    trip.StartAt = start;
    trip.EndAt = start + seconds;
    trip.DistanceM = metres;
    trip.FromAddr = from;
    trip.ToAddr = to;
    trip.UpdatedAt = trip.EndAt;
    return trip;
}

// Sets up one vehicle and the portal's texts and cards for each test. A test writes entries with
// AddImported and shows them with ShowCard, or builds the vehicle's card page itself.
class GpsCardsTest : public PageTest {
protected:
    GpsCardsTest() {
        RegisterTrakkorTexts();
        RegisterTrakkorContentTexts();
        InstallGpsCards();
        FCar = AddVehicle("vt.car", ckKm, {});
    }
    // Writes an imported (or, with another prefix, a foreign) trip entry holding the trips.
    QString AddImported(const std::vector<TGpsTripData>& trips, const QString& importId = "trakkor:7") {
        TGpsExtData data;
        data.Customer = "portal.example";
        data.Device = "7";
        data.Mode = "day";
        data.Day = "2026-10-14";
        data.Trips = trips;
        TGpsEntryContent content;
        // FCount moves the day that goes into the id, so a second entry in the same test asks for
        // an id of its own and does not repeat the first one's. The entry's Date and the Day in
        // its data stay on 14 October.
        content.Id = TrakkorDayEntryId(data.Customer, data.Device, FromQDate(QDate(2026, 10, 14)) + FCount++);
        content.VehicleId = FCar;
        content.Kind = ekTrip;
        content.Date = FromQDate(QDate(2026, 10, 14));
        content.Title = "Fahrt Berlin → Potsdam";
        content.HasTrip = true;
        content.ImportId = importId;
        content.ExtData = ExtDataToJson(data);
        UpsertTrakkorEntry(FStore.Store(), content);
        return content.Id;
    }
    TKXPage& ShowCard(const QString& entryId, TKXFormFactor factor = ffDesktop) {
        // The shell and the page must agree on the form factor, so it is set before the page is
        // built.
        FShell.Factor = factor;
        TKXPage& page = ShowNew([](QWidget* parent) { return new TTripCardPage(parent); }, factor,
                                factor == ffMobile ? 390 : 900, entryId, 900);
        ProcessQueued();
        return page;
    }
    // The vehicle that AddImported writes its entries for and that the vehicle card shows.
    QString FCar;
    int FCount = 0;
};

TEST(GpsCardTexts, DistanceClockAndDrivingTime) {
    SetLanguage("de");
    const struct {
        qint64 Metres;
        // One decimal is kept below 10000 m and dropped from there on: 9999 m still rounds to
        // "10,0 km", while 10000 m reads "10 km".
        const char* Text;
    } km[] = {{0, "0,0 km"}, {9999, "10,0 km"}, {10000, "10 km"}, {12345, "12 km"}, {8500, "8,5 km"}};
    for (const auto& row : km)
        EXPECT_EQ(TripKmText(row.Metres), row.Text) << row.Metres;
    const struct {
        qint64 Seconds;
        const char* Text;
    } drive[] = {{0, "1 min"}, {30, "1 min"}, {3599, "59 min"}, {3600, "1 h 0 min"}, {3660, "1 h 1 min"}};
    for (const auto& row : drive)
        EXPECT_EQ(DriveTimeText(row.Seconds), row.Text) << row.Seconds;
    // Trip b runs from 500 to 300. Counted as it stands it would pull the sum down to -140; it
    // counts as 0, which leaves the 60 s of trip a.
    EXPECT_EQ(TripsDriveSeconds({Trip("a", 100, 60, 0, {}, {}), Trip("b", 500, -200, 0, {}, {})}), 60)
        << "a trip that ends before it starts adds nothing";
    EXPECT_EQ(TripClockText(KMorning), "08:00");
    SetLanguage("en");
    // Five hours and five minutes after 08:00 is 13:05, which English shows on the 12-hour clock.
    EXPECT_EQ(TripClockText(KMorning + 5 * 3600 + 300), "1:05 PM");
    EXPECT_EQ(TripKmText(8500), "8.5 km");
    SetLanguage("de");
}

TEST_F(GpsCardsTest, OnlyEntriesOfThePortalCountAsImportedTrips) {
    const QString imported = AddImported({Trip("t1", KMorning, 1800, 12300, "A", "B")});
    const QString foreign = AddImported({Trip("t2", KMorning, 1800, 5000, "A", "B")}, "TRAKKOR:7");
    const QString empty = AddImported({Trip("t3", KMorning, 1800, 0, "A", "B")});
    // The answer is the entry's distance in metres, not a yes or no. Zero stands for a foreign
    // entry, an unknown or empty id, and also for an imported entry without distance.
    EXPECT_EQ(IsGpsTripEntry(imported), 12300);
    EXPECT_EQ(IsGpsTripEntry(foreign), 0) << "the prefix compares with its letter case";
    EXPECT_EQ(IsGpsTripEntry(empty), 0);
    EXPECT_EQ(IsGpsTripEntry(QString()), 0);
    EXPECT_EQ(IsGpsTripEntry("no-such-entry"), 0);
    const QHash<QString, QString> trips = GpsImportedTrips(FCar);
    // The entry with 0 m is listed here although IsGpsTripEntry gives 0 for it, so the two
    // functions do not agree on every entry.
    EXPECT_EQ(trips.size(), 2);
    EXPECT_EQ(trips.value(imported), "Fahrt Berlin → Potsdam");
    EXPECT_FALSE(trips.contains(foreign));
}

TEST_F(GpsCardsTest, TripCardOfTwoTripsWithARouteAndAStraightLine) {
    TGpsTripData first = Trip("t1", KMorning, 1800, 12300, "Unter den Linden 1, 10117 Berlin, Deutschland",
                              "Alter Markt 1, 14467 Potsdam");
    first.Polyline = "{ap_IsyspAzaFbcP~xF~iZf_GfkP"; // Berlin 52.5163,13.3777 … Potsdam 52.399,13.061
    // Starts at 10:00 local time and lasts 31 minutes, hence the arrival at 10:31 below.
    TGpsTripData second = Trip("t2", KMorning + 7200, 1860, 8000, "Alter Markt 1, 14467 Potsdam",
                               "Hauptstr. 5, 14532 Kleinmachnow");
    second.HasFrom = second.HasTo = true;
    // Coordinates are whole numbers in millionths of a degree: 52400000 is 52.4. With both ends
    // known but no polyline, this trip is the one drawn as a straight line.
    second.FromLat = 52400000;
    second.FromLng = 13060000;
    second.ToLat = 52410000;
    second.ToLng = 13220000;
    const QString id = AddImported({first, second});
    TKXPage& page = ShowCard(id);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Aus Trakkor · 2 Fahrten"));
    // The head takes the start of the first trip and, in the next line, the end of the last one,
    // with their full addresses.
    EXPECT_TRUE(texts.contains("14.10.2026 08:00 · Unter den Linden 1, 10117 Berlin, Deutschland"));
    EXPECT_TRUE(texts.contains("14.10.2026 10:31 · Hauptstr. 5, 14532 Kleinmachnow"));
    // The sums over both trips: 12300 + 8000 = 20300 m, shown as 20 km, and 1800 + 1860 = 3660 s.
    EXPECT_TRUE(texts.contains("20 km · Fahrzeit 1 h 1 min"));
    EXPECT_TRUE(texts.contains("08:00–08:30"));
    // The rows of the single trips cut each address down to its town, without street, postcode and
    // country.
    EXPECT_TRUE(texts.contains("Berlin → Potsdam · 12 km"));
    EXPECT_TRUE(texts.contains("Potsdam → Kleinmachnow · 8,0 km"));
    EXPECT_TRUE(
        texts.contains("Grün = Start, orange = Ziel · gestrichelt = Luftlinie (ohne gespeicherte Route)"));
    auto* map = page.findChild<TKXMapView*>("gps_trip_map");
    ASSERT_NE(map, nullptr);
    // Two trips have four ends, but only the first start and the last destination get a marker.
    // The destination comes first in the list.
    ASSERT_EQ(map->Markers().size(), 2u);
    EXPECT_DOUBLE_EQ(map->Markers()[0].Lat, 52.41) << "the orange destination: the straight line's end";
    EXPECT_DOUBLE_EQ(map->Markers()[1].Lat, 52.5163) << "the green start: the route's first point";
    Screenshot("gps-trip-card-desktop");
    ShowCard(id, ffMobile);
    Screenshot("gps-trip-card-phone");
    SetLanguage("en");
    ShowCard(id, ffMobile);
    EXPECT_TRUE(VisibleTexts().contains("From Trakkor · 2 trips"));
    Screenshot("gps-trip-card-phone-en");
    ShowCard(id);
    Screenshot("gps-trip-card-desktop-en");
}

TEST_F(GpsCardsTest, TripCardOfOnePrivateTripWithoutRouteAndTheEditedNote) {
    // Thirty seconds from 08:00 end within the same minute, so a row for this trip would read
    // "08:00–08:00", the text that must not appear below.
    TGpsTripData trip = Trip("t1", KMorning, 30, 9999, "Geheim 1, Berlin", "Geheim 2, Berlin");
    // The trip still carries both addresses; the flag makes the head say "privat (ohne Orte)" in
    // their place.
    trip.IsPrivate = true;
    const QString id = AddImported({trip});
    TKXPage& page = ShowCard(id);
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Aus Trakkor übernommen"));
    EXPECT_TRUE(texts.contains("14.10.2026 08:00 · privat (ohne Orte)"));
    EXPECT_TRUE(texts.contains("10,0 km · Fahrzeit 1 min"));
    EXPECT_FALSE(texts.contains("08:00–08:00")) << "no per-trip rows for one trip";
    EXPECT_TRUE(texts.contains("Keine Route gespeichert (private Fahrt oder ohne Recht „Positionen“)."));
    // Lets queued work finish first, so that a map added late would still be found.
    ProcessQueued();
    EXPECT_EQ(page.findChild<TKXMapView*>("gps_trip_map"), nullptr);

    // Changes the title directly in the table, past UpsertTrakkorEntry, so that it differs from
    // the imported one as after an edit by the user.
    FStore.Store().Exec("UPDATE entry SET title = 'Meine Fahrt' WHERE id = :p0", {id});
    ShowCard(id);
    EXPECT_TRUE(VisibleTexts().contains(
        "Du hast diesen Eintrag geändert – Korrekturen aus Trakkor überschreiben ihn nicht mehr."));

    // The portal link goes to the portal's trips page, and only to a secure address.
    std::vector<QStringList> opened;
    // Records the arguments and reports success without opening anything. The list is declared
    // before the override, so it outlives the lambda that refers to it.
    TKXLauncherOverride fake([&](const QString&, const QStringList& args) {
        opened.push_back(args);
        return true;
    });
    TKXPage& again = ShowCard(id);
    auto* portal = again.findChild<TKXButton*>("gps_portal");
    ASSERT_NE(portal, nullptr);
    // Set after the card was built, so the click must read the address afresh. Its closing slash
    // must not be doubled before "fahrten".
    SetSetting(FStore.Store(), "trakkor.portal_url", "https://portal.example/");
    ClickCentre(portal);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].last(), "https://portal.example/fahrten");
    SetSetting(FStore.Store(), "trakkor.portal_url", "http://portal.example");
    ClickCentre(portal);
    // Still the one call from before: the http address never reaches the launcher and ends in an
    // error toast instead.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(FShell.Toasts.last(), "error: http://portal.example/fahrten");
}

TEST_F(GpsCardsTest, VehicleCardSaysHowTheVehicleIsFed) {
    FShell.Factor = ffDesktop;
    ShowNew([](QWidget* parent) { return new TVehicleCardPage(parent); }, ffDesktop, 900, FCar, 600);
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Trakkor: nicht verbunden"));
    EXPECT_TRUE(texts.contains("Fahrten und Kilometer aus Trakkor übernehmen"));
    auto* row = FPage->findChild<TKXListRow*>();
    ASSERT_NE(row, nullptr);
    ClickCentre(row);
    ProcessQueued();
    EXPECT_EQ(FShell.Calls.last(), "push trakkor vehicle:" + FCar);

    TTrakkorDevice device;
    // Only the id is filled in, so the card has to name the device by it.
    device.Id = "21";
    SetSetting(FStore.Store(), "trakkor.vkey." + FCar, "trk_live_x");
    SetSetting(FStore.Store(), "trakkor.vdev." + FCar, DevicesToJson({device}));
    // The settings changed under a page already shown; the card's texts are made when its content
    // is built.
    FPage->Rebuild();
    ProcessQueued();
    texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Trakkor: verbunden mit 21"));
    EXPECT_TRUE(texts.contains("Eigener Geräte-Schlüssel"));
    SetSetting(FStore.Store(), "trakkor.last_run", "2026-10-14T07:05:00Z");
    FPage->Rebuild();
    ProcessQueued();
    // The expected time goes through the same formatting function, so this checks that the last
    // run is shown, not how its time is written.
    EXPECT_TRUE(VisibleTexts().contains("Eigener Geräte-Schlüssel · zuletzt " +
                                        TrakkorFetchTimeText("2026-10-14T07:05:00Z")));
}

} // namespace
} // namespace kx::test
