/*
 * Checks the client for an external vehicle API: cleaning of keys and addresses, route decoding,
 * and requests against a fake web server. Answers queued with Script are used up first, then the
 * handler set with SetHandler takes over, which lets a test place a failure before a success.
 * Waiting goes through a replaceable sleep function, so back-off and rate limits are measured by
 * adding up recorded slices instead of real time. The remaining tests cover how errors become
 * exception classes, paging, and how malformed fields are read.
 */
#include "online/TrakkorApi.h"

#include "tests/support/FakeWebServer.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kx {
namespace {

using test::TFakeWebServer;
using test::TRecordedSleeps;

const QString KKey = QStringLiteral("trk_live_0123456789abcdefghijABCDEFGHIJ0123456789");

TFakeWebServer::TAnswer Json(int status, const QByteArray& body,
                             std::vector<std::pair<QByteArray, QByteArray>> headers = {}) {
    TFakeWebServer::TAnswer answer = TFakeWebServer::Json(status, body);
    for (auto& header : headers)
        answer.Headers.push_back(std::move(header));
    return answer;
}

// Returns the caught exception by value so that a test can look at its fields. With a base class
// as E, derived exceptions match too, but the copy has only the base part. After a failure a dummy
// E is returned, since gtest's ASSERT macros cannot be used in a function with a return value.
template <class E>
E Raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception: " << e.what();
    }
    ADD_FAILURE() << "no exception";
    return E(0, {}, {}, {});
}

class TrakkorApiTest : public ::testing::Test {
protected:
    // The address already carries the API path, which the client must cut off; otherwise the path
    // would appear twice in the request target checked further down.
    TTrakkorApi Api() { return TTrakkorApi(Portal.BaseUrl() + "/api/ext/v1/", KKey); }
    TRecordedSleeps Sleeps;
    TFakeWebServer Portal;
};

TEST(TrakkorKeys, KeyAndAddressNormalisation) {
    EXPECT_EQ(NormalizeTrakkorKey(QStringLiteral("  bearer trk_live_0123 4567\n")),
              QStringLiteral("trk_live_01234567"));
    EXPECT_TRUE(IsPlausibleTrakkorKey(KKey));
    // The first 9 characters are the live prefix, followed by 40 letters or digits. The lines
    // below try 39, 41, a hyphen in the middle at unchanged length, and a prefix in capitals.
    EXPECT_TRUE(IsPlausibleTrakkorKey(QStringLiteral("trk_dev_") + KKey.mid(9)));
    EXPECT_FALSE(IsPlausibleTrakkorKey(KKey.chopped(1)));
    EXPECT_FALSE(IsPlausibleTrakkorKey(KKey + QLatin1Char('x')));
    EXPECT_FALSE(IsPlausibleTrakkorKey(KKey.left(20) + QLatin1Char('-') + KKey.mid(21)));
    EXPECT_FALSE(IsPlausibleTrakkorKey(QStringLiteral("TRK_LIVE_") + KKey.mid(9)));

    // A missing scheme becomes https and the API path is removed in any case, while a scheme
    // already given stays as written, capitals included.
    EXPECT_EQ(NormalizeTrakkorBaseUrl(QStringLiteral(" portal.example.com/API/EXT/V1/ ")),
              QStringLiteral("https://portal.example.com"));
    EXPECT_EQ(NormalizeTrakkorBaseUrl(QStringLiteral("HTTP://127.0.0.1:99")),
              QStringLiteral("HTTP://127.0.0.1:99"));
    EXPECT_TRUE(NormalizeTrakkorBaseUrl(QString()).startsWith(QStringLiteral("https://")));
    EXPECT_EQ(TrakkorDomain(QStringLiteral("https://API.Portal.Example/x/y")),
              QStringLiteral("portal.example"));
}

TEST(TrakkorPolyline, DecodesThePublishedExampleAndStopsAtACut) {
    const QString text = QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    // Values are steps of 0.00001 degrees, and each point after the first is a difference: 38.5 +
    // 2.2 = 40.7 and -120.2 - 0.75 = -120.95.
    const std::vector<TGpsLatLng> points = DecodePolyline(text);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0].Lat, 38.5);
    EXPECT_DOUBLE_EQ(points[0].Lng, -120.2);
    EXPECT_DOUBLE_EQ(points[1].Lat, 40.7);
    EXPECT_DOUBLE_EQ(points[1].Lng, -120.95);
    EXPECT_DOUBLE_EQ(points[2].Lat, 43.252);
    EXPECT_DOUBLE_EQ(points[2].Lng, -126.453);
    // The cut falls within the third longitude. Its latitude is complete, but a point needs both,
    // so two remain. A character outside the alphabet ends decoding in the same way and keeps the
    // points before it.
    EXPECT_EQ(DecodePolyline(text.left(text.size() - 3)).size(), 2u);
    EXPECT_EQ(DecodePolyline(QStringLiteral("_p~iF~ps|U\x01")).size(), 1u);
    EXPECT_TRUE(DecodePolyline(QStringLiteral("ü")).empty());
}

TEST_F(TrakkorApiTest, StatusesMapToClassesAndTexts) {
    const struct {
        int Status;
        const char* Body;
        const char* Message;
    } rows[] = {
        {401, R"({"error":"key_revoked"})", "Trakkor: Der Schlüssel wurde widerrufen."},
        {401, R"({"error":"key_expired"})", "Trakkor: Der Schlüssel ist abgelaufen."},
        {401, R"({"error":"ACCOUNT_INACTIVE"})", "Trakkor: Das Konto zu diesem Schlüssel ist gesperrt."},
        {401, "", "Trakkor: Der Schlüssel ist ungültig, abgelaufen oder widerrufen."},
        {403, R"({"error":"private"})", "Trakkor: Private Fahrt – keine Positionen."},
        {403, R"({"error":"device_not_in_key"})",
         "Trakkor: Das Gerät gehört nicht (mehr) zu diesem Schlüssel."},
        {403, R"({"error":"missing_scope","message":"scope 'track' needed"})",
         "Trakkor: Dem Schlüssel fehlt ein Recht (track)."},
        {403, R"({"error":"other"})", "Trakkor: Dem Schlüssel fehlt ein Recht (other)."},
        {403, "", "Trakkor: Dem Schlüssel fehlt ein Recht."},
        {404, "", "Trakkor: Nicht gefunden."},
        {410, R"({"message":"gone"})", "Trakkor: HTTP 410 (gone)"},
        {409, "", "Trakkor: Die Fahrt läuft noch."},
        {400, "", "Trakkor: HTTP 400"},
        {503, R"({"error":"not_configured"})",
         "Trakkor: Die externe API ist auf diesem Server nicht eingerichtet."},
    };
    // Codes are compared without regard to case, and an unknown code is shown as it came. For a
    // missing scope the quoted word is taken from the message. A 503 is normally retried, but
    // not_configured is final, so it also costs one request.
    for (const auto& row : rows) {
        Portal.Script(Json(row.Status, row.Body));
        TTrakkorApi api = Api();
        const ETrakkor e = Raised<ETrakkor>([&] { api.Me(); });
        EXPECT_EQ(e.Message(), QString::fromUtf8(row.Message)) << row.Status << row.Body;
        EXPECT_EQ(e.Status(), row.Status);
        EXPECT_EQ(api.RequestCount(), 1) << row.Status; // none of these is tried again
    }
    Portal.Script(Json(401, "{}"));
    EXPECT_THROW(Api().Me(), ETrakkorAuth);
    Portal.Script(Json(410, "{}"));
    EXPECT_THROW(Api().Me(), ETrakkorNotFound);
    Portal.Script(Json(503, R"({"error":"not_configured"})"));
    EXPECT_THROW(Api().Me(), ETrakkorServer);
    // Status 200 is not enough: ok set to false raises as well, and the message is preferred to
    // the error code.
    Portal.Script(Json(200, R"({"ok":false,"error":"e1","message":"m"})"));
    EXPECT_EQ(Raised<ETrakkor>([&] { Api().Me(); }).Message(), QStringLiteral("Trakkor: HTTP 200 (m)"));
    Portal.Script(Json(200, "not json"));
    EXPECT_THROW(Api().Me(), ETrakkorFormat);
}

TEST_F(TrakkorApiTest, ServerErrorsAreTriedThreeTimes) {
    for (int i = 0; i < 3; ++i)
        Portal.Script(Json(503, "{}"));
    TTrakkorApi api = Api();
    const ETrakkor e = Raised<ETrakkorServer>([&] { api.Me(); });
    EXPECT_EQ(e.Message(),
              QStringLiteral("Trakkor antwortet gerade nicht (HTTP 503). Später erneut versuchen."));
    EXPECT_EQ(api.RequestCount(), 3);
    // Waits arrive in slices, so only their sum counts: 1000 ms after the first failure, 2000 ms
    // after the second, none after the last.
    int slept = 0;
    for (const int ms : Sleeps.Waits())
        slept += ms;
    EXPECT_EQ(slept, 1000 + 2000);
}

// An answer above the cap came whole: it is a bad answer, asked for once, not a lost connection.
TEST_F(TrakkorApiTest, AnswerAboveTheCapIsNotAskedForAgain) {
    Portal.SetHandler([](const TFakeWebServer::TRequest&) {
        // One byte above the cap is enough. A handler is used so that a repeated request would get
        // the same answer and show in the count.
        return TFakeWebServer::TAnswer{200, QByteArray(KCloudAnswerCap + 1, ' ')};
    });
    TTrakkorApi api = Api();
    const ETrakkor e = Raised<ETrakkorFormat>([&] { api.Me(); });
    EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Ungültige Antwort"))) << e.Message().toStdString();
    EXPECT_EQ(Portal.RequestCount(), 1);
    EXPECT_TRUE(Sleeps.Waits().empty());
}

TEST_F(TrakkorApiTest, RateLimitWaitsWhatItAsksUnlessTooLong) {
    Portal.SetHandler([](const TFakeWebServer::TRequest&) { return Json(200, R"({"type":"account"})"); });
    // The queued 429 is answered first; after 30 seconds in slices of at most 250 ms, the second
    // request reaches the handler and succeeds.
    Portal.Script(Json(429, "{}", {{"Retry-After", "30"}}));
    TTrakkorApi api = Api();
    EXPECT_EQ(api.Me().KeyType, QStringLiteral("account"));
    int slept = 0;
    for (const int ms : Sleeps.Waits()) {
        EXPECT_LE(ms, 250);
        slept += ms;
    }
    EXPECT_EQ(slept, 30000);

    // 120 seconds is too long to wait, so the call fails at once, and the text gives 120 / 60 = 2
    // minutes.
    Portal.Script(Json(429, "{}", {{"Retry-After", "120"}}));
    TTrakkorApi again = Api();
    const ETrakkorRateLimit e = Raised<ETrakkorRateLimit>([&] { again.Me(); });
    EXPECT_EQ(e.RetryAfterSec, 120);
    EXPECT_EQ(e.Message(),
              QStringLiteral("Trakkor: Zu viele Anfragen – bitte in 2 Minute(n) erneut versuchen."));
    EXPECT_EQ(again.RequestCount(), 1);
}

TEST_F(TrakkorApiTest, CancelIsNoticedWithinASlice) {
    for (int i = 0; i < 3; ++i)
        Portal.Script(Json(503, "{}"));
    std::atomic<int> slices{0};
    // The sleep function and the cancel check outlive this test, and both lambdas refer to the
    // local counter, so they are put back at the end. Slices are 250 ms, and the check turns true
    // after two.
    TKXCloudSleep previous = SetCloudSleep([&](int) { ++slices; });
    SetTrakkorCancelCheck([&] { return slices.load() >= 2; });
    TTrakkorApi api = Api();
    const ETrakkor e = Raised<ETrakkorCancelled>([&] { api.Me(); });
    EXPECT_EQ(e.Code(), QStringLiteral("cancelled"));
    EXPECT_EQ(slices.load(), 2); // 500 ms of the 1000 ms back-off
    SetTrakkorCancelCheck(nullptr);
    SetCloudSleep(previous);
}

TEST_F(TrakkorApiTest, PagesAndPrivateTrips) {
    // The first page wraps its items in data and the second has them at the top level; both must
    // be read. The second page names itself as the next one.
    Portal.SetHandler([](const TFakeWebServer::TRequest& request) {
        const QString cursor = request.Query("cursor");
        if (cursor.isEmpty())
            return Json(200, R"({"has_more":true,"server_time":99,"data":{"items":[
                {"id":"t1","start_at":1,"end_at":50,"private":true,"driver":"Anna",
                 "start":{"lat":48.1,"lng":11.5,"address":"Home"},"end":{"lat":"48.2","lng":11.6}}],
                "next_cursor":"c2"}})");
        if (cursor == QLatin1String("c2"))
            return Json(
                200,
                R"({"items":[{"id":"t2","end_at":70,"start":{"lat":1,"lng":"x"},"distance_m":-4}],"next_cursor":"c2","has_more":true})");
        return Json(500, "{}");
    });
    TTrakkorApi api = Api();
    // The limit 9999 is cut to 500, the space in the device id is escaped, and the 0 and the empty
    // cursor add nothing to the query.
    const TTrakkorTripPage first = api.TripsPage("dev 1", 10, 0, {}, 9999);
    EXPECT_EQ(first.NextCursor, QStringLiteral("c2"));
    EXPECT_TRUE(first.HasMore);
    EXPECT_EQ(first.ServerTime, 99);
    ASSERT_EQ(first.Items.size(), 1u);
    const TTrakkorTrip& secret = first.Items[0];
    // The server did send positions, an address and a driver, but for a private trip the client
    // discards them. Without an update time, the end time 50 is used.
    EXPECT_TRUE(secret.IsPrivate);
    EXPECT_FALSE(secret.Start.HasPos);
    EXPECT_TRUE(secret.Start.Address.isEmpty());
    EXPECT_FALSE(secret.Finish.HasPos);
    EXPECT_TRUE(secret.Driver.isEmpty());
    EXPECT_EQ(secret.UpdatedAt, 50);
    EXPECT_EQ(Portal.Requests().back().Target,
              QStringLiteral("/api/ext/v1/devices/dev%201/trips?limit=500&since=10"));
    EXPECT_EQ(Portal.Requests().back().Header("Authorization"), QStringLiteral("Bearer ") + KKey);

    // Following c2 gives the second trip. That page again says c2 and has_more, so without the
    // check for a repeated cursor the listing would not end.
    const TTrakkorTripList all = api.TripsSince("dev 1", 0);
    EXPECT_EQ(all.Items.size(), 2u); // the repeated cursor ends the listing
    EXPECT_EQ(all.ServerTime, 99);
    EXPECT_FALSE(all.Items[1].Start.HasPos);
    EXPECT_EQ(all.Items[1].DistanceM, 0);
}

TEST_F(TrakkorApiTest, ReadsRecordsTolerantly) {
    Portal.SetHandler([](const TFakeWebServer::TRequest& request) {
        if (request.Path().endsWith(QLatin1String("/fuelings")))
            return Json(
                200,
                R"([{"id":"f1","fueled_at":"100","liters":"41,5","is_full_tank":"no","cost_cents":2.5},{"x":1},7])");
        if (request.Path().endsWith(QLatin1String("/devices")))
            return Json(
                200,
                R"({"devices":[{"id":"d","name":" Car ","vehicle_type":" Car","last_lat":1,"odometer_m":"12.5"}]})");
        return Json(200,
                    R"({"data":{"type":"DEVICE","scopes":"Trips, fuel  track","limits":{"per_minute":-3}}})");
    });
    TTrakkorApi api = Api();
    // The number 7 is no object and is skipped, while the record without known fields is kept,
    // hence two items. Numbers may come as text, with a decimal comma too, and the missing update
    // time is taken from fueled_at.
    const TTrakkorFuelList fuel = api.FuelingsSince("d", -1);
    ASSERT_EQ(fuel.Items.size(), 2u);
    EXPECT_DOUBLE_EQ(fuel.Items[0].Liters, 41.5);
    EXPECT_FALSE(fuel.Items[0].IsFull);
    EXPECT_EQ(fuel.Items[0].CostCents, 2); // halves to even
    EXPECT_EQ(fuel.Items[0].CurrencyCode, QStringLiteral("EUR"));
    EXPECT_EQ(fuel.Items[0].UpdatedAt, 100);
    const std::vector<TTrakkorDevice> devices = api.Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Name, QStringLiteral("Car"));
    EXPECT_EQ(devices[0].VehicleType, QStringLiteral("car"));
    // A latitude without a longitude is no position.
    EXPECT_FALSE(devices[0].HasPos);
    EXPECT_EQ(devices[0].OdometerM, 12);
    const TTrakkorMe me = api.Me();
    EXPECT_TRUE(me.IsDeviceKey());
    // The scope text is split at commas and spaces into three and compared regardless of case; the
    // negative limit becomes 0.
    EXPECT_TRUE(me.HasScope("TRACK"));
    EXPECT_EQ(me.Scopes.size(), 3);
    EXPECT_EQ(me.LimitPerMinute, 0);
}

// Every request carries the key in a header, which plain http would send readable over the
// network. The transport passed in would answer 200, so a count of 0 shows that the address alone
// caused the refusal.
TEST(TrakkorApiSafety, PlainHttpElsewhereIsRefusedBeforeAnyRequest) {
    int calls = 0;
    TTrakkorApi api(QStringLiteral("http://portal.example"), KKey, [&calls](const TKXCloudRequest&) {
        ++calls;
        return TKXCloudResponse::Make(200, "{}");
    });
    EXPECT_THROW(api.Me(), ETrakkor);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace kx
