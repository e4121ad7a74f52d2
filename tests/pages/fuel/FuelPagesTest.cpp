// The fuel price pages: background runs and their guard, the shared state, the nearby, station and
// complaint pages, the settings block and the entry editor's quotes, against the sample provider or a
// fake price and complaint service on 127.0.0.1.
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "online/FuelDemo.h"
#include "online/FuelFavorites.h"
#include "online/FuelLive.h"
#include "pages/entries/EntryEdit.h"
#include "pages/fuel/FuelComplaintPage.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "pages/fuel/FuelQuotes.h"
#include "pages/fuel/FuelSettings.h"
#include "pages/fuel/FuelStation.h"
#include "pages/settings/Settings.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pages/entries/EntryEditFixture.h"
#include "tests/pages/fuel/FakePriceService.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/FormCheck.h"
#include "ui/MapView.h"
#include "ui/kit/Fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

using TAnswer = TFakeHttpServer::TAnswer;

// Tests the fuel code from the background task to the text on the page, against sample prices or a
// fake HTTP service. A typical test writes settings or fills the shared station cache, shows a
// page, lets SettleFuel deliver the results, and then reads the page's texts, the toasts and calls
// the shell recorded, or the requests the service received. Checks placed before SettleFuel see a
// page that is still loading or sending. The cache, the market figures and the remembered
// positions outlive a page, so the fixture clears them around each test.
TAnswer Json(int status, const QByteArray& body) {
    return {status, body, {{"Content-Type", "application/json"}}};
}

// Prices are raw Currency values with four decimals: 17000 is 1.700. Only E10 gets a price, so the
// other types keep the empty price, and the distance is 2.4 for each station, which the merge test
// relies on.
TKXFuelStation CachedStation(const QString& id, double lat, double lng, int64_t e10Raw) {
    TKXFuelStation station;
    station.Id = id;
    station.Name = "Aral " + id;
    station.Street = "Hauptstraße";
    station.Place = "Kassel";
    station.Lat = lat;
    station.Lng = lng;
    station.Dist = 2.4;
    station.IsOpen = true;
    station.Prices[ftE10].Price = Currency::FromRaw(e10Raw);
    return station;
}

// Runs background tasks to their end and the main thread's queue until nothing is left.
void SettleFuel() {
    // A result delivered in one round may start another task, which the wait of that round no
    // longer covers; the further rounds follow such a chain. Each round waits first and then runs
    // the queue, since a finished task's result reaches its page only through the main thread.
    for (int round = 0; round < 4; ++round) {
        WaitForFuelTasks(10000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class FuelPagesTest : public PageTest {
protected:
    // The language is set here as well as in the destructor, because the expected texts in most
    // tests are German and some tests end in English.
    FuelPagesTest() {
        ResetFuelPageState();
        ForgetStationPositions();
        SetLanguage("de");
    }
    // The page is closed first so that results still on their way find no owner. The tasks then
    // run out before the reset, which would otherwise clear a state that a late task could fill
    // again.
    ~FuelPagesTest() override {
        ClosePage();
        SettleFuel();
        ResetFuelPageState();
        SetLanguage("de");
    }
    static void Set(const char* key, const QString& value) {
        TKXApp::Current().SetSetting(QString::fromUtf8(key), value);
    }
    static QString Setting(const char* key) { return TKXApp::Current().Setting(QString::fromUtf8(key)); }
    void UseSamplePrices() { Set("fuel_demo", "1"); }
    // The demo setting has to be off, or the pages would take sample prices and never ask the
    // server. An empty key leaves the service in place but unusable, as the test that types the
    // key needs it.
    void UseService(const TFakeHttpServer& server, const QString& key = QStringLiteral("k-1")) {
        Set("fuel_demo", "0");
        Set("fuel_api_url", server.BaseUrl() + "/v1/api.php");
        Set("fuel_api_key", key);
    }
    // The first sample station near the example place.
    static TKXFuelStation SampleStation() {
        TKXDemoFuelProvider demo;
        const TKXFuelResult near = demo.Nearby({KExamplePlace.Lat, KExamplePlace.Lng, 5, ftE10, fsByPrice});
        EXPECT_FALSE(near.Stations.empty());
        // front() on an empty list is undefined, so an empty station is returned after the failed
        // check. EXPECT is used above because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        return near.Stations.empty() ? TKXFuelStation() : near.Stations.front();
    }
};

// ---- background runs ----

TEST(FuelAsync, ResultsReachOnlyLiveOwnersAndRaisedWorkIsAFailure) {
    int delivered = 0;
    {
        auto owner = std::make_unique<QObject>();
        // Run takes the owner, the work and the delivery. The owner goes before the main thread's
        // queue has run, so the count must stay 0 whether or not the work has already ended by
        // then.
        TKXFuelAsync::Run<TKXFuelResult>(
            owner.get(), [] { return TKXFuelResult(); }, [&delivered](const TKXFuelResult&) { ++delivered; });
        owner.reset(); // the page is closed while its load runs
        SettleFuel();
        EXPECT_EQ(delivered, 0);
    }
    QObject owner;
    std::vector<TKXFuelResult> results;
    // Two result types are tried because each reports a failure in its own way: a TKXFuelResult by
    // its status and message, a TKXFuelQuote by Ok being false and its message.
    TKXFuelAsync::Run<TKXFuelResult>(
        &owner, []() -> TKXFuelResult { throw std::runtime_error("kaputt"); },
        [&results](const TKXFuelResult& r) { results.push_back(r); });
    TKXFuelQuote quote;
    TKXFuelAsync::Run<TKXFuelQuote>(
        &owner, []() -> TKXFuelQuote { throw std::runtime_error("weg"); },
        [&quote](const TKXFuelQuote& q) { quote = q; });
    SettleFuel();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Status, fpBadResponse); // never an ok result without stations
    EXPECT_TRUE(results[0].Message.startsWith("Antwort des Preisdienstes nicht lesbar. ("));
    EXPECT_TRUE(results[0].Message.contains("kaputt"));
    EXPECT_FALSE(quote.Ok);
    EXPECT_TRUE(quote.Message.contains("weg"));
    EXPECT_TRUE(owner.findChildren<TKXAsyncGuard*>().isEmpty()); // guards go once they have delivered

    // A guard's serial tells it apart from a later guard at the same address.
    auto* first = new TKXAsyncGuard(&owner);
    // Copied now because the guard may not be read once it is deleted. The check after the delete
    // passes a dangling pointer, so GuardIsCurrent has to decide without touching the object
    // behind it.
    const qint64 serial = first->Serial();
    EXPECT_TRUE(GuardIsCurrent(first, serial));
    delete first;
    EXPECT_FALSE(GuardIsCurrent(first, serial));
    auto* second = new TKXAsyncGuard(&owner);
    // The new guard may get the address of the deleted one, which makes the pointers equal; the
    // old serial must be refused all the same.
    EXPECT_FALSE(GuardIsCurrent(second, serial));
    EXPECT_TRUE(GuardIsCurrent(second, second->Serial()));
}

TEST(FuelAsync, FetchSafelyTurnsExceptionsIntoUnreadableAnswers) {
    // The service's text, then the exception's own message in brackets, and no second heading.
    struct Row {
        const char* Name;
        std::function<void()> Raise;
        const char* Message;
    };
    const Row rows[] = {
        {"foreign", [] { throw std::runtime_error("Socket"); },
         "Antwort des Preisdienstes nicht lesbar. (Socket)"},
        {"own", [] { throw EKXStore(QStringLiteral("Datenbank gesperrt")); },
         "Antwort des Preisdienstes nicht lesbar. (Datenbank gesperrt)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Runs on the calling thread, so no SettleFuel is needed. Both rows throw, and the empty
        // return only gives the lambda a value to return.
        const TKXFuelResult r = FetchSafely([&row]() -> TKXFuelResult {
            row.Raise();
            return {};
        });
        EXPECT_EQ(r.Status, fpBadResponse);
        // 0 stands for no HTTP status: the failure arose in the program and not in an answer such
        // as a 401.
        EXPECT_EQ(r.HttpStatus, 0);
        EXPECT_EQ(r.Message, QString::fromUtf8(row.Message));
    }
}

// ---- shared state ----

TEST_F(FuelPagesTest, MergeStationCacheKeepsWhatAPartialRecordLacks) {
    MergeStationCache({CachedStation("a", 51.3, 9.5, 17000)});
    // This record has an id, a closed state and a diesel price, but no name and no E10 price.
    // Merged into "a" it keeps the name and E10 at 1.700, adds diesel at 1.600 and takes over
    // IsOpen, where false counts as news and not as a gap.
    TKXFuelStation priceOnly;
    priceOnly.Id = "a";
    priceOnly.IsOpen = false;
    priceOnly.Prices[ftDiesel].Price = Currency::FromRaw(16000);
    MergeStationCache({priceOnly});
    TKXFuelStation merged = FuelStationCache().value("a");
    EXPECT_EQ(merged.Name, "Aral a");
    EXPECT_FALSE(merged.IsOpen);
    EXPECT_EQ(merged.Price(ftE10), Currency::FromRaw(17000)); // no E10 in the record: kept
    EXPECT_EQ(merged.Price(ftDiesel), Currency::FromRaw(16000));

    TKXFuelStation noDistance = CachedStation("a", 51.3, 9.5, 17100);
    // A negative distance means that it is not known. The merge keeps the 2.4 of the first record
    // while the newer price, 1.710, still replaces the older one.
    noDistance.Dist = -1;
    MergeStationCache({noDistance});
    EXPECT_DOUBLE_EQ(FuelStationCache().value("a").Dist, 2.4);
    EXPECT_EQ(FuelStationCache().value("a").Price(ftE10), Currency::FromRaw(17100));

    TKXFuelStation unknownPriceOnly;
    unknownPriceOnly.Id = "b";
    MergeStationCache({unknownPriceOnly});
    ASSERT_TRUE(FuelStationCache().contains("b")); // stored as it came, without a name
    EXPECT_TRUE(FuelStationCache().value("b").Name.isEmpty());
}

TEST_F(FuelPagesTest, SearchPositionFromTheSettings) {
    struct TRow {
        const char* Name;
        const char* Lat;
        const char* Lng;
        bool Valid;
    };
    // A decimal comma and a point are both read. The pair 0 and 0 lies within both ranges and is
    // refused all the same, while 91 and -181 lie just outside the limits of 90 and 180 degrees.
    const TRow rows[] = {
        {"comma and point", "52,5", "13.4", true},
        {"both zero", "0", "0", false},
        {"latitude 91", "91", "13.4", false},
        {"longitude -181", "52", "-181", false},
        {"empty", "", "13.4", false},
        {"text", "Nord", "13.4", false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Set("fuel_lat", row.Lat);
        Set("fuel_lng", row.Lng);
        TKXFuelPos pos;
        EXPECT_EQ(ReadFuelPos("fuel_lat", "fuel_lng", pos), row.Valid);
        EXPECT_EQ(pos.Valid, row.Valid);
    }
    // Only the latitude is written: the longitude still holds 13.4 from the loop's last row, and
    // the values checked below depend on that.
    Set("fuel_lat", "52,5");
    TKXFuelPos pos;
    ASSERT_TRUE(ReadFuelPos("fuel_lat", "fuel_lng", pos));
    EXPECT_DOUBLE_EQ(pos.Lat, 52.5);
    EXPECT_DOUBLE_EQ(pos.Lng, 13.4);
    // An invalid pair falls back to the last pair.
    Set("fuel_lat", "91");
    // With latitude 91 the stored pair is unusable although its longitude, 13.4, is fine; the
    // position then comes from these two settings.
    Set("fuel_last_lat", "48.1");
    Set("fuel_last_lng", "11.6");
    pos = FuelPosFromSettings();
    EXPECT_TRUE(pos.Valid);
    EXPECT_DOUBLE_EQ(pos.Lat, 48.1);
}

TEST_F(FuelPagesTest, PriceAgeTextBoundaries) {
    const TDateTime now = TKXClock::Now();
    // A TDateTime counts days, so a minute is 1/1440 of one.
    const auto ago = [now](int minutes) { return now - minutes / 1440.0; };
    // 0 means that no time is known and gives no text. A time in the future, here 0.01 days or
    // about 14 minutes ahead, counts as just now instead of giving a negative age.
    EXPECT_EQ(PriceAgeText(0), "");
    EXPECT_EQ(PriceAgeText(now + 0.01), "gerade eben");
    EXPECT_EQ(PriceAgeText(ago(0)), "gerade eben");
    EXPECT_EQ(PriceAgeText(ago(59)), "vor 59 Min.");
    EXPECT_EQ(PriceAgeText(ago(60)), "vor 1 Std.");
    // Hours are cut off and not rounded: 1439 minutes are 23.98 hours and show as 23. One minute
    // more is a full day and shows the date, which matches only because the tests' clock stands on
    // the day after it.
    EXPECT_EQ(PriceAgeText(ago(1439)), "vor 23 Std.");
    EXPECT_EQ(PriceAgeText(ago(1440)), "13.10.2026");
    // 17890 is 1.7890 and shows with three decimals. The empty price shows as a dash and not as
    // 0,000.
    EXPECT_EQ(PriceText(Currency::FromRaw(17890)), "1,789");
    EXPECT_EQ(PriceText(Currency()), QString::fromUtf8("–"));
}

TEST_F(FuelPagesTest, VehicleFuelTypeNamesEnergiesWithoutPrices) {
    // Starts at a type that is not expected, so that the check below proves that E10 was written
    // even though the call returns false.
    TKXFuelType type = ftE5;
    QString note;
    EXPECT_FALSE(VehicleFuelType(type, note)); // no vehicle
    EXPECT_EQ(type, ftE10);
    AddVehicle("vt.car", ckKm, {{"energy.lpg", euLiter, 40}});
    EXPECT_FALSE(VehicleFuelType(type, note));
    EXPECT_TRUE(note.startsWith(QString::fromUtf8("Für ")));
    EXPECT_TRUE(note.endsWith(QString::fromUtf8(" gibt es keine Preisdaten – Sorte bitte selbst wählen.")));
    EXPECT_FALSE(note.contains("%s"));
    // The energy without prices comes first in the list and must be passed over for diesel. The
    // note still holds the text of the vehicle before, so it has to be emptied on success.
    AddVehicle("vt.car", ckKm, {{"energy.lpg", euLiter, 40}, {"energy.diesel", euLiter, 60}});
    EXPECT_TRUE(VehicleFuelType(type, note));
    EXPECT_EQ(type, ftDiesel);
    EXPECT_TRUE(note.isEmpty());
}

// ---- nearby page ----

TEST_F(FuelPagesTest, NearbyPageWithSamplePricesShowsMarketMapAndStations) {
    UseSamplePrices();
    // 7 is not a radius the page offers, so it works with 5 and leaves the setting as it is.
    Set("fuel_radius", "7");
    WriteExamplePosition();
    auto& page = Show<TKXFuelPricesPage>(ffDesktop, 1100);
    EXPECT_EQ(page.Radius(), 5);
    // Read before SettleFuel, while the load has not been delivered yet.
    EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8("Preise werden geladen …")));
    SettleFuel();
    ASSERT_TRUE(page.HasData());
    ASSERT_TRUE(page.Data().Nearby.Ok());
    const std::vector<TKXFuelStation>& stations = page.Data().Nearby.Stations;
    ASSERT_FALSE(stations.empty());
    EXPECT_EQ(Setting("fuel_radius"), "7"); // not rewritten until a chip is chosen
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Tankstellen in der Nähe")));
    EXPECT_TRUE(texts.contains(stations.front().DisplayName()));
    // The fixture emptied the cache, so it holds exactly the stations of this one answer.
    EXPECT_EQ(FuelStationCache().size(), static_cast<qsizetype>(stations.size()));
    EXPECT_TRUE(LastMarketStats(ftE10).Valid());
    ASSERT_NE(page.Map(), nullptr);
    // A station gets a pill when it has a position and either is open with an E10 price or is
    // closed. An open station without an E10 price gets none. Five stations with a pill would thus
    // make six markers, the own position included.
    int pills = 0;
    for (const TKXFuelStation& s : stations)
        pills += s.HasPosition() && (s.OpenPrice(ftE10) > Currency() || !s.IsOpen) ? 1 : 0;
    EXPECT_EQ(page.Map()->Markers().size(), static_cast<size_t>(pills + 1)); // and the own position

    // A click on a row opens its station.
    page.StarClick(stations.front().Id);
    ProcessQueued();
    EXPECT_TRUE(TKXFuelFavorites::IsFavorite(TKXApp::Current().Store(), stations.front().Id));
    EXPECT_EQ(FShell.Toasts.last(), "Als Favorit gemerkt");
}

TEST_F(FuelPagesTest, NearbyPageScreenshots) {
    UseSamplePrices();
    WriteExamplePosition();
    TKXFuelStation favorite = SampleStation();
    // The alarm belongs to a favourite, so the station is added before its alarm price is set. The
    // limit, 2.500, lies far above the sample price and the alarm is due at once.
    TKXFuelFavorites::Add(TKXApp::Current().Store(), favorite, ftE10);
    TKXFuelFavorites::SetAlarm(TKXApp::Current().Store(), favorite.Id, ftE10, Currency::FromRaw(25000));
    struct TShot {
        const char* Name;
        const char* Language;
        TKXFormFactor Factor;
        double Width;
    };
    const TShot shots[] = {{"fuel_nearby_desktop_de", "de", ffDesktop, 1100},
                           {"fuel_nearby_phone_de", "de", ffMobile, 390},
                           {"fuel_nearby_desktop_en", "en", ffDesktop, 1100},
                           {"fuel_nearby_phone_en", "en", ffMobile, 390}};
    for (const TShot& shot : shots) {
        SCOPED_TRACE(shot.Name);
        SetLanguage(shot.Language);
        FShell.Factor = shot.Factor;
        // Cleared for each shot, so that the first toast is the one this page's load raised and
        // not one left by the shot before.
        FShell.Toasts.clear();
        auto& page = Show<TKXFuelPricesPage>(shot.Factor, shot.Width);
        SettleFuel();
        ASSERT_TRUE(page.HasData());
        // The favourite's alarm price is above its price: the one-time alarm toast.
        ASSERT_FALSE(FShell.Toasts.isEmpty());
        EXPECT_TRUE(FShell.Toasts.first().contains(favorite.DisplayName()));
        Screenshot(shot.Name);
        EXPECT_EQ(CutPageTexts(), ""); // the cheapest station's name under its price among them
    }
}

TEST_F(FuelPagesTest, NearbyPageWithoutPositionOrKey) {
    // No position is stored and the key is empty. The page has to name the missing position first
    // and, once there is one, the missing key.
    Set("fuel_demo", "0");
    Set("fuel_api_key", "");
    Set("fuel_api_url", "http://127.0.0.1:9/v1/api.php");
    auto& page = Show<TKXFuelPricesPage>(ffDesktop, 1000);
    SettleFuel();
    EXPECT_FALSE(page.HasData()); // no position: nothing loads
    EXPECT_TRUE(VisibleTexts().contains("Wo soll gesucht werden?"));
    Screenshot("fuel_nearby_no_location");
    page.ExampleClick();
    SettleFuel();
    EXPECT_EQ(Setting("fuel_lat"), "51.320000");
    // HasData means that an answer has arrived, not that it holds prices: the load ended with
    // fpNoKey and still counts.
    ASSERT_TRUE(page.HasData());
    EXPECT_EQ(page.Data().Nearby.Status, fpNoKey);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Preise nicht verfügbar")));
    EXPECT_TRUE(texts.contains(FuelStatusText(fpNoKey, 0)));

    // The error leads to the key field: the settings open there, with the field at the top of the view.
    TKXButton* enter = nullptr;
    for (TKXButton* button : Visible<TKXButton>())
        if (VisibleTexts(button).contains(QString::fromUtf8("API-Schlüssel eintragen")))
            enter = button;
    ASSERT_NE(enter, nullptr);
    enter->Click();
    ProcessQueued();
    // The test's shell only records where a page wants to go, as "push", the route and the
    // parameter. That is why the settings page is opened by hand below with the same parameter.
    ASSERT_EQ(FShell.Calls.last(), "push settings fuel_key");
    TKXPage& settings = ShowNew([](QWidget* parent) { return new TKXSettingsPage(parent); }, ffMobile, 390,
                                QStringLiteral("fuel_key"), 800);
    ProcessQueued();
    TKXTextField* key = nullptr;
    for (TKXTextField* field : Visible<TKXTextField>())
        if (field->Caption() == QString::fromUtf8("API-Schlüssel"))
            key = field;
    ASSERT_NE(key, nullptr);
    // The field's place in the content less the scrolled distance is its place in the view: a
    // field at 900 in a view scrolled by 880 stands 20 below the top edge.
    const double top =
        key->mapTo(settings.Body(), QPoint(0, 0)).y() - settings.Scroll()->ViewportPosition().y();
    EXPECT_GT(settings.Scroll()->ViewportPosition().y(), 0);
    EXPECT_DOUBLE_EQ(top, KMarkedFieldGap);
}

// On the phone too the page says how a location is set, by hand or on the map, as its button does: the
// program never finds the position itself.
TEST_F(FuelPagesTest, WithoutALocationThePhoneSaysHowToSetOne) {
    Set("fuel_demo", "0");
    const struct {
        const char* Lang;
        const char* Hint;
        const char* Button;
    } rows[] = {
        {"de",
         "Lege mit „Standort festlegen“ fest, wo gesucht wird: wähle die Stelle auf der Karte oder gib "
         "Breiten- "
         "und Längengrad von Hand ein.",
         "Standort festlegen"},
        {"en",
         "Use “Set location” to choose where to search: pick the spot on the map or enter latitude and "
         "longitude by hand.",
         "Set location"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Lang);
        SetLanguage(row.Lang);
        FShell.Factor = ffMobile;
        Show<TKXFuelPricesPage>(ffMobile, 390);
        SettleFuel();
        const QStringList texts = VisibleTexts();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.Hint))) << texts.join('\n').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.Button)));
        // An empty result means that no text on the page is cut off, which the long hint could be
        // at a width of 390.
        EXPECT_EQ(CutPageTexts(), "");
        Screenshot(QStringLiteral("fuel_nearby_no_location_phone_%1").arg(QLatin1String(row.Lang)));
    }
}

// A link to a setting opens the settings with that setting's field in the view and marked for a
// moment: the search position from the page's "Standort festlegen", the key from its error.
TEST_F(FuelPagesTest, SettingLinksOpenTheSettingsAtTheirField) {
    Set("fuel_demo", "0");
    Show<TKXFuelPricesPage>(ffMobile, 390);
    TKXButton* place = nullptr;
    for (TKXButton* button : Visible<TKXButton>())
        if (VisibleTexts(button).contains("Standort festlegen"))
            place = button;
    ASSERT_NE(place, nullptr);
    place->Click();
    ProcessQueued();
    ASSERT_EQ(FShell.Calls.last(), QStringLiteral("push settings ") + KFuelPlaceParam);
    for (const char* language : {"de", "en"})
        for (const char* link : {KFuelPlaceParam, KFuelKeyParam})
            for (TKXFormFactor factor : {ffMobile, ffDesktop}) {
                // The three parts go into one call of arg, which fills all placeholders in one
                // pass, so that a part's own text can never be taken for a placeholder.
                const QString name = QStringLiteral("settings_link_%1_%2_%3")
                                         .arg(link, factor == ffMobile ? "phone" : "desktop", language);
                SCOPED_TRACE(name.toStdString());
                SetLanguage(language);
                TKXPage& settings =
                    ShowNew([](QWidget* parent) { return new TKXSettingsPage(parent); }, factor,
                            factor == ffMobile ? 390 : 1000, QString::fromLatin1(link), 800);
                ProcessQueued();
                // The link's parameter is also the object name of the field or block it leads to,
                // so the same constant finds it here.
                auto* field = settings.Body()->findChild<TKXControl*>(QString::fromLatin1(link));
                ASSERT_NE(field, nullptr);
                const double top = field->mapTo(settings.Body(), QPoint(0, 0)).y() -
                                   settings.Scroll()->ViewportPosition().y();
                // The top edge may not lie above the view and the bottom edge not below it, so the
                // field shows as a whole. The exact gap at the top is checked in
                // NearbyPageWithoutPositionOrKey.
                EXPECT_GE(top, 0);
                EXPECT_LE(top + field->Height(), settings.Scroll()->Height());
                auto* mark = field->findChild<TKXRectangle*>(KFieldMarkName);
                ASSERT_NE(mark, nullptr);
                // The position's fields keep their room inside the frame.
                for (TKXField* inside : field->findChildren<TKXField*>()) {
                    // The mark is a child of the field, so mapping the inner field to the same
                    // parent puts both rectangles into one coordinate system. The mark is then
                    // narrowed by the inset on each side and must still contain the inner field.
                    const QRectF at(inside->mapTo(field, QPoint(0, 0)), QSizeF(inside->size()));
                    const double room = KFieldMarkInset;
                    EXPECT_TRUE(QRectF(mark->geometry()).adjusted(room, room, -room, -room).contains(at))
                        << inside->Name().toStdString();
                }
                SaveScreenshot(&settings, QStringLiteral(KX_SCREENSHOT_DIR), name);
            }
}

// ---- station page ----

TEST_F(FuelPagesTest, StationPageOfAnUnknownStationSaysWhatToDo) {
    UseSamplePrices();
    WriteExamplePosition();
    Show<TKXFuelStationPage>(ffDesktop, 1000, QStringLiteral("unknown"));
    SettleFuel();
    const QStringList texts = VisibleTexts();
    // Comparing the whole filtered list checks that "nicht gefunden" shows exactly once, so the
    // advice below the heading may not repeat it.
    EXPECT_EQ(texts.filter(QStringLiteral("nicht gefunden")), QStringList{"Tankstelle nicht gefunden"});
    EXPECT_TRUE(texts.contains("Diese Tankstelle ist in den Preisdaten nicht (mehr) enthalten. Öffne sie "
                               "erneut über die Spritpreise."));
}

TEST_F(FuelPagesTest, StationPageFavouriteAndAlarmPerFuelType) {
    UseSamplePrices();
    WriteExamplePosition();
    const TKXFuelStation sample = SampleStation();
    TKXStore& store = TKXApp::Current().Store();
    auto& page = Show<TKXFuelStationPage>(ffDesktop, 1000, sample.Id);
    SettleFuel();
    TKXFuelStation shown;
    ASSERT_TRUE(page.CurrentStation(shown));
    EXPECT_EQ(shown.Id, sample.Id);
    // The alarm field exists only while the station is a favourite; it is null before the first
    // FavClick and again after the last one.
    EXPECT_EQ(page.AlarmField(), nullptr);
    page.FavClick();
    ProcessQueued();
    ASSERT_TRUE(TKXFuelFavorites::IsFavorite(store, sample.Id));
    ASSERT_NE(page.AlarmField(), nullptr);

    struct TRow {
        const char* Typed;
        bool Stored;
    };
    // The refused inputs come first: once an alarm is stored its price stays above 0, and a
    // refused row after it would fail the check for no stored alarm. 5,000 is the highest price
    // taken and 5,001 the first one refused.
    const TRow rows[] = {{"", false}, {"0", false}, {"5,001", false}, {"abc", false}, {"5,000", true}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Typed);
        Type(page.AlarmField(), row.Typed);
        page.AlarmSaveClick();
        ProcessQueued();
        TKXFavoriteStation favorite;
        ASSERT_TRUE(TKXFuelFavorites::Find(store, sample.Id, favorite));
        EXPECT_EQ(favorite.AlarmPrice > Currency(), row.Stored);
        if (!row.Stored) {
            EXPECT_EQ(page.AlarmField()->Error(), "Bitte einen Literpreis eingeben, z. B. 1,699.");
        }
    }
    EXPECT_EQ(FShell.Toasts.last(), "Preisalarm gespeichert");
    // Another type: the field starts empty; saving replaces the E10 alarm.
    page.AlarmTypeChange("diesel");
    ProcessQueued();
    EXPECT_EQ(page.AlarmField()->Caption(), "Alarm bei höchstens (Diesel)");
    EXPECT_TRUE(page.AlarmField()->IsEmpty());
    Type(page.AlarmField(), "1,599");
    page.AlarmSaveClick();
    ProcessQueued();
    TKXFavoriteStation favorite;
    ASSERT_TRUE(TKXFuelFavorites::Find(store, sample.Id, favorite));
    EXPECT_EQ(favorite.FuelType(ftE10), ftDiesel);
    EXPECT_EQ(favorite.AlarmPrice, Currency::FromRaw(15990));
    Screenshot("fuel_station_alarm_desktop_de");

    // Asked before a vehicle is added, because without one there is nothing to refuel. The shell
    // records an error as a toast that begins with "error: ".
    page.RefuelClick(); // no vehicle yet
    EXPECT_EQ(FShell.Toasts.last(), "error: Bitte zuerst ein Fahrzeug anlegen.");
    AddVehicle("vt.car", ckKm, {{"energy.e10", euLiter, 50}});
    page.RefuelClick();
    // The parameter carries the station's id to the entry editor; RefuelFromAStationShowsItsQuote
    // opens the editor with a parameter of the same form.
    EXPECT_EQ(FShell.Calls.last(), "push entry_edit new:fuel:station=" + sample.Id);
    page.FavClick();
    ProcessQueued();
    EXPECT_FALSE(TKXFuelFavorites::IsFavorite(store, sample.Id));
    EXPECT_EQ(page.AlarmField(), nullptr);
}

TEST_F(FuelPagesTest, StationPageScreenshots) {
    Set("fuel_demo", "0");
    MergeStationCache({CachedStation("abc-123", 51.31, 9.49, 17490)});
    // The two stations only feed the market figures and do not enter the cache. Their average is
    // (1.769 + 1.729) / 2 = 1.749, exactly the cached station's E10 price. The time is now, so the
    // figures are fresh.
    StoreMarketStats(ftE10,
                     MarketStatsOf({CachedStation("x", 1, 1, 17690), CachedStation("y", 1, 1, 17290)}, ftE10),
                     TKXClock::Now());
    // The detail cannot be fetched (no key): the page shows the cached station.
    for (const char* language : {"de", "en"}) {
        for (TKXFormFactor factor : {ffDesktop, ffMobile}) {
            SetLanguage(language);
            FShell.Factor = factor;
            auto& page = Show<TKXFuelStationPage>(factor, factor == ffMobile ? 390 : 1000, "abc-123");
            SettleFuel();
            TKXFuelStation shown;
            ASSERT_TRUE(page.CurrentStation(shown));
            EXPECT_EQ(shown.Name, "Aral abc-123");
            Screenshot(QStringLiteral("fuel_station_%1_%2")
                           .arg(factor == ffMobile ? "phone" : "desktop", QString::fromUtf8(language)));
            EXPECT_EQ(CutTexts(FPage.get()).join(" | ").toStdString(), "") << language;
        }
    }
}

// ---- complaint page ----

TEST_F(FuelPagesTest, ComplaintIsSentOnceADayAndShowsTheAnswer) {
    // Accepts each report with the same answer, so the number of requests shows whether the page
    // let a report out or held it back.
    TFakeHttpServer service([](const TFakeHttpServer::TRequest&) {
        return Json(201, R"({"success":true,"id":17,"message":"Danke, wir prüfen das."})");
    });
    Set("fuel_complaint_url", service.BaseUrl() + "/complaint/api.php");
    MergeStationCache({CachedStation("abc-123", 51.31, 9.49, 17490)});
    auto& page = Show<TKXFuelComplaintPage>(ffDesktop, 900, "abc-123");
    page.SendClick();
    EXPECT_EQ(FShell.Toasts.last(), "error: Bitte wählen, was nicht stimmt.");
    // The page builds the fields for a kind from the queue, so each SetKind is followed by
    // ProcessQueued before the fields are looked up or the report is sent.
    page.SetKind(ComplaintKindKey(ckLocation));
    ProcessQueued();
    page.SendClick(); // the position is still the station's
    EXPECT_EQ(FShell.Toasts.last(),
              "error: Bitte den richtigen Standort wählen – er ist noch derselbe wie bisher.");
    EXPECT_EQ(service.RequestCount(), 0);
    page.SetKind(ComplaintKindKey(ckPriceE10));
    ProcessQueued();
    Screenshot("fuel_complaint_form_de");
    const std::vector<TKXMoneyField*> fields = Visible<TKXMoneyField>();
    ASSERT_EQ(fields.size(), 1u);
    Type(fields[0], "1,659");
    page.SendClick();
    // Checked before SettleFuel: the request runs in the background, and the page shows its Done
    // state only once the answer has been delivered.
    EXPECT_TRUE(page.Sending());
    SettleFuel();
    EXPECT_TRUE(page.Done());
    ASSERT_EQ(service.RequestCount(), 1);
    EXPECT_EQ(service.Requests()[0].Path, "/complaint/api.php");
    EXPECT_TRUE(service.Requests()[0].Body.contains("abc-123"));
    EXPECT_TRUE(VisibleTexts().contains("Gesendet"));
    Screenshot("fuel_complaint_sent_de");

    // The same report again today: refused before any request; another kind may go.
    auto& again = Show<TKXFuelComplaintPage>(ffDesktop, 900, "abc-123");
    again.SetKind(ComplaintKindKey(ckPriceE10));
    ProcessQueued();
    Type(Visible<TKXMoneyField>().at(0), "1,659");
    again.SendClick();
    EXPECT_EQ(FShell.Toasts.last(), "error: Diesen Fehler hast du heute schon gemeldet – danke!");
    EXPECT_EQ(service.RequestCount(), 1);
    again.SetKind(ComplaintKindKey(ckLocation));
    ProcessQueued();
    // The latitude differs from the cached 51.31 by 0.000002 degrees, about 20 centimetres on the
    // ground, and that already counts as another position.
    again.SetPosition(51.310002, 9.49);
    again.SendClick();
    SettleFuel();
    EXPECT_TRUE(again.Done());
    EXPECT_EQ(service.RequestCount(), 2);

    // A station this run has not seen.
    Show<TKXFuelComplaintPage>(ffDesktop, 900, "unknown");
    EXPECT_TRUE(VisibleTexts().contains("Tankstelle nicht gefunden"));
}

TEST_F(FuelPagesTest, ComplaintRefusesTextOrANegativePriceInItsNumberFields) {
    TFakeHttpServer service([](const TFakeHttpServer::TRequest&) {
        return Json(201, R"({"success":true,"id":17,"message":"Danke"})");
    });
    Set("fuel_complaint_url", service.BaseUrl() + "/complaint/api.php");
    MergeStationCache({CachedStation("abc-123", 51.31, 9.49, 17490)});
    auto& page = Show<TKXFuelComplaintPage>(ffDesktop, 900, "abc-123");
    // Counts the requests that have arrived and adds one while the page is sending or done. A
    // report let through by mistake is thus seen at once, before its request has reached the
    // service.
    const auto sent = [&service, &page] {
        return service.RequestCount() + (page.Sending() || page.Done() ? 1 : 0);
    };
    // Each form is complete apart from the bad field, so only the field's check holds the report back.
    page.SetKind(ComplaintKindKey(ckPriceE10));
    ProcessQueued();
    Type(Visible<TKXMoneyField>().at(0), "1,659");
    ExpectBadNumbersRefused([&page] { page.SendClick(); }, sent);
    page.SetKind(ComplaintKindKey(ckLocation));
    ProcessQueued();
    // The position has to differ from the station's, 51.31 and 9.49, or the page would refuse the
    // report for that reason and the number fields would not be tested.
    page.SetPosition(51.32, 9.5);
    ProcessQueued();
    ExpectBadNumbersRefused([&page] { page.SendClick(); }, sent); // text only: west and south are negative
    EXPECT_EQ(service.RequestCount(), 0);
}

TEST_F(FuelPagesTest, ComplaintPageScreenshots) {
    MergeStationCache({CachedStation("abc-123", 51.31, 9.49, 17490)});
    for (const char* language : {"de", "en"}) {
        for (TKXFormFactor factor : {ffDesktop, ffMobile}) {
            SetLanguage(language);
            FShell.Factor = factor;
            auto& page = Show<TKXFuelComplaintPage>(factor, factor == ffMobile ? 390 : 900, "abc-123");
            page.SetKind(ComplaintKindKey(ckLocation));
            ProcessQueued();
            Screenshot(QStringLiteral("fuel_complaint_%1_%2")
                           .arg(factor == ffMobile ? "phone" : "desktop", QString::fromUtf8(language)));
        }
    }
}

// ---- settings block ----

// A page that holds only the fuel block, as the settings page embeds it.
class TFuelSettingsHost : public TKXPage {
public:
    using TKXPage::TKXPage;
    void BuildContent() override { BuildFuelSettingsSection(*this); }
};

TEST_F(FuelPagesTest, SettingsPositionFieldsWriteOnlyValidPositions) {
    Show<TFuelSettingsHost>(ffDesktop, 1000);
    // The block shows the latitude first and the longitude second; the count is checked before the
    // two are used by index.
    const std::vector<TKXNumberField*> fields = Visible<TKXNumberField>();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->Edit()->placeholderText(), "z. B. 51,32");
    // A valid value is stored with a point and six decimals. 95 is no latitude and leaves the last
    // good value in place; -181 is no longitude and stores nothing, as there was no value before.
    // Only an emptied field clears its setting.
    Type(fields[0], "52,5");
    EXPECT_EQ(Setting("fuel_lat"), "52.500000");
    Type(fields[0], "95");
    EXPECT_EQ(Setting("fuel_lat"), "52.500000");
    Type(fields[1], "-181");
    EXPECT_EQ(Setting("fuel_lng"), "");
    Type(fields[1], "9.5");
    EXPECT_EQ(Setting("fuel_lng"), "9.500000");
    Type(fields[0], "");
    EXPECT_EQ(Setting("fuel_lat"), "");
    // The longitude is still stored, but half a pair is no position, and this test stores no last
    // pair to fall back to.
    EXPECT_FALSE(FuelPosFromSettings().Valid);
    Screenshot("fuel_settings_desktop_de");
}

TEST_F(FuelPagesTest, SettingsConnectionTestReachesTheLiveService) {
    TFakeHttpServer service([](const TFakeHttpServer::TRequest& request) {
        if (request.Header("X-API-Key") != "k-1")
            return Json(401, R"({"error":"invalid key"})");
        return FakePriceService(request);
    });
    int closedPort = 0;
    {
        // The server takes a port and gives it up at the end of the block. That leaves a port
        // number on which nothing listens any more, for the row without a network.
        TFakeHttpServer gone;
        closedPort = gone.Port();
    }
    struct TRow {
        const char* Name;
        bool Reachable;
        const char* Key;
        QString Toast;
    };
    const TRow rows[] = {
        {"success", true, "k-1", QString::fromUtf8("Verbindung erfolgreich – 2 Tankstellen gefunden")},
        {"wrong key", true, "k-2", "error: " + FuelStatusText(fpInvalidKey, 401)},
        {"no network", false, "k-1", "error: " + FuelStatusText(fpNoNetwork, 0)},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // UseService comes first because it turns the demo setting off and writes the address; the
        // two lines after it override just these values for the row.
        UseService(service, row.Key);
        Set("fuel_demo", "1"); // the test still asks the live service
        if (!row.Reachable)
            Set("fuel_api_url", QStringLiteral("http://127.0.0.1:%1/v1/api.php").arg(closedPort));
        FShell.Toasts.clear();
        Show<TFuelSettingsHost>(ffDesktop, 1000);
        TKXButton* test = nullptr;
        for (TKXButton* button : Visible<TKXButton>())
            if (VisibleTexts(button).contains("Verbindung testen"))
                test = button;
        ASSERT_NE(test, nullptr);
        test->Click();
        SettleFuel();
        // Exactly two toasts: one when the test starts and one with its outcome. The list was
        // cleared for this row, so an extra or missing message shows.
        ASSERT_EQ(FShell.Toasts.size(), 2);
        EXPECT_EQ(FShell.Toasts[0], QString::fromUtf8("Verbindung wird geprüft …"));
        EXPECT_TRUE(FShell.Toasts[1].startsWith(row.Toast)) << FShell.Toasts[1].toStdString();
    }
    // Without a position the test searches around the example place.
    const QJsonObject sent = QJsonDocument::fromJson(service.Requests().front().Body).object();
    EXPECT_DOUBLE_EQ(sent.value("positions").toArray().at(0).toObject().value("lat").toDouble(), 51.32);
}

TEST_F(FuelPagesTest, TheKeyEnteredInTheSettingsReachesTheLiveService) {
    TFakeHttpServer service([](const TFakeHttpServer::TRequest& request) {
        if (request.Header("X-API-Key") != "k-typed")
            return Json(401, R"({"error":"invalid key"})");
        return FakePriceService(request);
    });
    UseService(service, QString());
    Show<TFuelSettingsHost>(ffDesktop, 1000);
    // While no key is stored the block says that one is needed.
    EXPECT_TRUE(VisibleTexts().contains(QString::fromUtf8(
        "Aktuelle Preise der Tankstellen in der Nähe – mit Ampel, Öffnungszeiten, Karte, Favoriten und "
        "Preisalarm. Dafür ist ein API-Schlüssel des Preisdienstes nötig: bitte unten eintragen.")));
    TKXTextField* key = nullptr;
    for (TKXTextField* field : Visible<TKXTextField>())
        if (field->Caption() == QString::fromUtf8("API-Schlüssel"))
            key = field;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Edit()->echoMode(), QLineEdit::Password);
    Type(key, "  k-typed ");
    // The spaces around the key are dropped when it is stored; the service compares the header
    // with the bare key and would answer 401 otherwise.
    EXPECT_EQ(Setting("fuel_api_key"), "k-typed");

    WriteExamplePosition();
    auto& page = Show<TKXFuelPricesPage>(ffDesktop, 1100);
    SettleFuel();
    ASSERT_TRUE(page.HasData());
    EXPECT_TRUE(page.Data().Nearby.Ok()) << page.Data().Nearby.Message.toStdString();
    ASSERT_FALSE(service.Requests().empty());
    // The header shows that the key took the whole way, from the field through the setting to the
    // request of a page opened afterwards.
    EXPECT_EQ(service.Requests().back().Header("X-API-Key"), "k-typed");
}

TEST_F(FuelPagesTest, SamplePricesSaySoInTheListTheStationAndOnTheMap) {
    UseSamplePrices();
    WriteExamplePosition();
    auto& nearby = Show<TKXFuelPricesPage>(ffDesktop, 1100);
    SettleFuel();
    ASSERT_TRUE(nearby.HasData());
    const QString mark = TKXDemoFuelProvider().SourceText();
    EXPECT_TRUE(VisibleTexts().contains(mark));
    ASSERT_NE(nearby.Map(), nullptr);
    for (const TKXMapMarker& marker : nearby.Map()->Markers()) {
        // The pill of a closed station begins with "geschl" and has no price, so it needs no mark
        // as sample data.
        if (marker.Kind == mkPill && !marker.Text.startsWith("geschl")) {
            EXPECT_TRUE(marker.Text.endsWith(QString::fromUtf8(" · Beispieldaten")))
                << marker.Text.toStdString();
        }
    }

    Show<TKXFuelStationPage>(ffDesktop, 1100, SampleStation().Id);
    SettleFuel();
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains(mark));
    // The sample prices do not come from the MTS-K, so the station page may not name it as their
    // source.
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains("MTS-K")) << text.toStdString();
}

// The map picker's title shows whole (smaller, or on two lines) over the phone's narrow map.
TEST_F(FuelPagesTest, MapPickerTitleShowsWhole) {
    for (const char* language : {"de", "en"})
        for (TKXFormFactor factor : {ffMobile, ffDesktop}) {
            const QString name = QStringLiteral("fuel_map_picker_%1_%2")
                                     .arg(factor == ffMobile ? "phone" : "desktop", language);
            SCOPED_TRACE(name.toStdString());
            SetLanguage(language);
            Show<TFuelSettingsHost>(factor, factor == ffMobile ? 360 : 1000, QString(), 700);
            for (TKXButton* button : Visible<TKXButton>())
                if (VisibleTexts(button).contains(Tr("Auf der Karte wählen")))
                    button->Click();
            const QList<TKXMapView*> views = FPage->findChildren<TKXMapView*>();
            ASSERT_FALSE(views.isEmpty());
            // The picker lies over the page as a child of it, and its map is the last map found.
            // The title belongs to the map's parent, so that is the widget to measure and to save.
            QWidget* overlay = views.back()->parentWidget();
            // Lets the overlay finish its layout before its texts are measured.
            ProcessQueued();
            EXPECT_EQ(CutTexts(overlay).join(" | ").toStdString(), "");
            SaveScreenshot(overlay, QStringLiteral(KX_SCREENSHOT_DIR), name);
        }
}

TEST_F(FuelPagesTest, MapPicksTakeTheClickedPosition) {
    // Looked up anew for each picker: Show replaces the page, and the map of the page before goes
    // with it.
    const auto overlayView = [this] {
        const QList<TKXMapView*> views = FPage->findChildren<TKXMapView*>();
        return views.isEmpty() ? nullptr : views.back();
    };
    Show<TFuelSettingsHost>(ffDesktop, 1000);
    for (TKXButton* button : Visible<TKXButton>())
        if (VisibleTexts(button).contains(QString::fromUtf8("Auf der Karte wählen")))
            button->Click();
    TKXMapView* view = overlayView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->OnMapClick);
    EXPECT_TRUE(view->Markers().empty()); // no position yet
    // Calls the map's handler directly, so no pixel has to be turned into a position. Seven
    // decimals go in and six are stored: 52.1234567 becomes 52.123457 and 9.7654321 becomes
    // 9.765432.
    view->OnMapClick({52.1234567, 9.7654321});
    EXPECT_EQ(Setting("fuel_lat"), "52.123457");
    EXPECT_EQ(Setting("fuel_lng"), "9.765432");
    EXPECT_NEAR(Visible<TKXNumberField>().at(0)->Value(), 52.123457, 1e-5); // the field shows 5 decimals
    ASSERT_EQ(view->Markers().size(), 1u);
    EXPECT_EQ(view->Markers()[0].Kind, mkDot);
    EXPECT_EQ(FShell.Toasts.last(), QString::fromUtf8("Standort übernommen"));

    MergeStationCache({CachedStation("abc-123", 51.31, 9.49, 17490)});
    auto& page = Show<TKXFuelComplaintPage>(ffDesktop, 900, "abc-123");
    page.SetKind(ComplaintKindKey(ckLocation));
    ProcessQueued();
    page.MapPickClick();
    view = overlayView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Markers().size(), 1u); // only where the station stands so far
    EXPECT_EQ(view->Markers()[0].Text, "bisher");
    view->OnMapClick({51.3205, 9.4912});
    EXPECT_DOUBLE_EQ(page.Lat(), 51.3205);
    EXPECT_DOUBLE_EQ(page.Lng(), 9.4912);
    // The station's present place keeps its marker beside the new one, so both can be compared on
    // the map.
    EXPECT_EQ(view->Markers().size(), 2u);
}

// ---- quotes ----

TEST_F(FuelPagesTest, QuoteTakesARecentMarketOrSearchesAroundTheStation) {
    TFakeHttpServer service(FakePriceService);
    UseService(service);
    // The station is not in the cache yet, so its remembered position is what the quote has to go
    // by.
    RememberStationPos("st1", 51.3, 9.5);
    QObject owner;
    const auto fetch = [&owner] {
        // Without this the provider could answer from its own cache, and the request counts below
        // would say nothing.
        PageFuelProvider()->ClearCache();
        TKXFuelQuote quote;
        // The delivery writes to a local variable by reference, so SettleFuel has to run before
        // the lambda returns.
        FetchStationQuote(&owner, "st1", "energy.e10", [&quote](const TKXFuelQuote& q) { quote = q; });
        SettleFuel();
        return quote;
    };
    // No search yet: the market comes from a search around the station (1.650 and 1.750).
    TKXFuelQuote quote = fetch();
    EXPECT_TRUE(quote.Ok) << quote.Message.toStdString();
    EXPECT_EQ(quote.StationName, "Aral st1");
    EXPECT_EQ(quote.Price, Currency::FromRaw(17000));
    EXPECT_EQ(quote.Market, Currency::FromRaw(17000));
    // One request for the station itself, at 1.700, and one for the search around it, whose
    // average is (1.650 + 1.750) / 2 = 1.700.
    EXPECT_EQ(service.RequestCount(), 2);

    // A search 10 minutes ago that held the station: its average, no second request.
    MergeStationCache({CachedStation("st1", 51.3, 9.5, 17000)});
    TKXMarketStats stats;
    stats.Count = 3;
    // 1.655 differs from the 1.700 that a search would give, so the market price tells which of
    // the two ways was taken.
    stats.AvgPrice = Currency::FromRaw(16550);
    StoreMarketStats(ftE10, stats, TKXClock::Now() - 10.0 / 1440);
    quote = fetch();
    EXPECT_EQ(quote.Market, Currency::FromRaw(16550));
    EXPECT_EQ(service.RequestCount(), 3);
    // 31 minutes ago: too old, searched again.
    StoreMarketStats(ftE10, stats, TKXClock::Now() - 31.0 / 1440);
    quote = fetch();
    EXPECT_EQ(quote.Market, Currency::FromRaw(17000));
    // Two more than before: the station's request and a new search, since the figures stored 31
    // minutes ago no longer count while those of 10 minutes did.
    EXPECT_EQ(service.RequestCount(), 5);

    // An energy without prices answers at once with the empty quote; the cache still names the station.
    bool answered = false;
    // Nothing settles between this call and the check, so the delivery has to come from within the
    // call itself.
    FetchStationQuote(&owner, "st1", "energy.lpg",
                      [&answered](const TKXFuelQuote& q) { answered = !q.Ok && q.Message.isEmpty(); });
    EXPECT_TRUE(answered);
    QString name;
    Currency price, market;
    EXPECT_TRUE(StationQuoteFromCache("st1", "energy.lpg", name, price, market));
    EXPECT_EQ(name, "Aral st1");
    EXPECT_EQ(price, Currency());

    // A station the service does not know: the service's message.
    quote = TKXFuelQuote();
    FetchStationQuote(&owner, "nowhere", "energy.e10", [&quote](const TKXFuelQuote& q) { quote = q; });
    SettleFuel();
    EXPECT_FALSE(quote.Ok);
    // The id is filled in even when the quote fails, so the receiver can tell which station the
    // failure belongs to.
    EXPECT_EQ(quote.StationId, "nowhere");
    EXPECT_FALSE(quote.Message.isEmpty());
}

TEST_F(FuelPagesTest, FavoriteStationChoicesNameThePlaceWhenKnown) {
    TKXStore& store = TKXApp::Current().Store();
    TKXFuelStation withPlace = CachedStation("a", 51, 9, 17000);
    TKXFuelStation withoutPlace = CachedStation("b", 51, 9, 17000);
    withoutPlace.Place.clear();
    TKXFuelFavorites::Add(store, withPlace, ftE10);
    TKXFuelFavorites::Add(store, withoutPlace, ftE10);
    const std::vector<TKXChoiceItem> items = FavoriteStationChoices();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Key, "a");
    // The place follows the name after a dot; the second station has no place and shows its name
    // alone, without a trailing separator.
    EXPECT_EQ(items[0].Text, QString::fromUtf8("Aral a · Kassel"));
    EXPECT_EQ(items[1].Text, "Aral b");
    EXPECT_EQ(items[1].Icon, "star");
}

// Builds on the entry editor's fixture and not on FuelPagesTest, so nothing here clears the fuel
// state by itself; the test does it at its start and its end.
class FuelQuoteEditorTest : public EntryEditTest {};

TEST_F(FuelQuoteEditorTest, RefuelFromAStationShowsItsQuote) {
    ResetFuelPageState();
    // The editor gets its quotes through these hooks, so they have to be in place before it is
    // opened.
    InstallFuelQuoteHooks();
    TKXApp::Current().SetSetting("fuel_demo", "1");
    AddVehicle(); // diesel
    TKXDemoFuelProvider demo;
    const TKXFuelResult near = demo.Nearby({KExamplePlace.Lat, KExamplePlace.Lng, 5, ftDiesel, fsByPrice});
    TKXFuelStation station;
    for (const TKXFuelStation& s : near.Stations)
        if (s.OpenPrice(ftDiesel) > Currency()) {
            station = s;
            break;
        }
    ASSERT_FALSE(station.Id.isEmpty());
    TKXEntryEditPage& page = Open("new:fuel:station=" + station.Id);
    // The quote's task has to end and be delivered first; Settle then lets the editor finish what
    // the quote set off before its fields are read.
    SettleFuel();
    Settle();
    EXPECT_EQ(C().Station->Text(), station.DisplayName());
    EXPECT_EQ(page.Entry()->Fuel.UnitPrice, station.OpenPrice(ftDiesel));
    EXPECT_EQ(page.Entry()->Fuel.StationId, station.Id);
    ResetFuelPageState();
}

} // namespace
} // namespace kx::test
