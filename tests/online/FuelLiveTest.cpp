/*
 * Checks the live price provider from the HTTP request to the result a caller sees, using a fake
 * server on the local machine. By default the server computes its answer from the posted
 * positions; scripted answers take precedence and are used up one per request, so a test scripts
 * them before it calls the provider. Request counts show what was batched, resent, cached or never
 * sent. The fixed clock drives cache ages, and the process-wide station positions, language and
 * abort flag are put back after use. Further tests cover the cache alone, the choice of address
 * and key, the abort of waiting requests and the sender's error texts.
 */
#include "online/FuelLive.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "online/FuelComplaint.h"
#include "online/Http.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QTimeZone>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kx;
using namespace kx::test;

namespace {

using TAnswer = TFakeHttpServer::TAnswer;

// Cache ages below are measured from this instant; tests move the clock to absolute times after
// it.
const QDateTime KLiveStart(QDate(2027, 3, 1), QTime(9, 0, 0), Qt::UTC);

TAnswer LiveJson(int status, const QByteArray& body) {
    return {status, body, {{"Content-Type", "application/json"}}};
}

// The fake price service: one station per position, at the position, with E10 at 1.7 plus the index.
TAnswer PriceService(const TFakeHttpServer::TRequest& request) {
    // A body without positions gives an empty array, and so an answer with no stations.
    const QJsonArray positions = QJsonDocument::fromJson(request.Body).object().value("positions").toArray();
    QJsonArray stations;
    for (const QJsonValue& p : positions) {
        const QJsonObject o = p.toObject();
        const QString id = o.value("id").toString();
        const bool search = id == QLatin1String("search");
        // Requests call the longitude "lon", answers call it "lng". For a search the station lies
        // 0.01 degrees north, about 1.11 km, so distances can be predicted. Other ids are echoed
        // in the spelling they were sent in.
        stations.append(QJsonObject{{"id", search ? QStringLiteral("near") : id},
                                    {"lat", o.value("lat").toDouble() + (search ? 0.01 : 0)},
                                    {"lng", o.value("lon").toDouble()},
                                    {"e10", 1700 + stations.size()}});
        // A search yields a second station, farther away but cheaper (1650 against 1700), so
        // ordering by price and ordering by distance give different results.
        if (search)
            stations.append(QJsonObject{{"id", "far"},
                                        {"lat", o.value("lat").toDouble() + 0.02},
                                        {"lng", o.value("lon").toDouble()},
                                        {"e10", 1650}});
    }
    return LiveJson(200, QJsonDocument(QJsonObject{{"ok", true}, {"stations", stations}}).toJson());
}

// Each test gets its own clock and server, so request counts start at zero.
class FuelLive : public ::testing::Test {
protected:
    // Remembered positions outlive a provider. Without clearing them, a station seen in one test
    // would be known in the next and would cause requests where none are expected.
    FuelLive() : FClock(KLiveStart) { ForgetStationPositions(); }
    ~FuelLive() override { ForgetStationPositions(); }

    // Each provider made here starts with an empty cache and its own batch size and request count,
    // while they all share the one server and its request list.
    TKXZapfoluxProvider Provider(const QString& key = QStringLiteral("k-123")) {
        return TKXZapfoluxProvider(FServer.BaseUrl() + QStringLiteral("/v1/api.php"), key);
    }
    // Comparing parsed objects makes the checks independent of key order and white space.
    QJsonObject Body(size_t index) const {
        return QJsonDocument::fromJson(FServer.Requests().at(index).Body).object();
    }

    TFixedClock FClock;
    TFakeHttpServer FServer{PriceService};
};

TEST_F(FuelLive, HttpAndServiceStatusesBecomeStatusesAndTexts) {
    // Http and Body are what the server sends; the rest is what the caller must get. An error
    // object inside a 200 keeps HTTP 200 but gets an error status taken from its text. That text
    // is added in brackets for the 500, but not for the 401. The 400 row carries an allowed limit
    // of 1, which a search with its single position already meets, so nothing is resent.
    struct Row {
        const char* Name;
        int Http;
        const char* Body;
        TKXFuelStatus Status;
        int ResultHttp;
        const char* Message;
    } const rows[] = {
        {"empty object", 200, "{}", fpOk, 200, ""},
        {"null", 200, "null", fpBadResponse, 200, "Antwort des Preisdienstes nicht lesbar."},
        {"error object in 200", 200, R"({"ok":false,"message":"API key invalid"})", fpInvalidKey, 200,
         "Der Preisdienst hat den Zugriff abgelehnt. (API key invalid)"},
        {"quota object in 200", 200, R"({"success":false,"message":"Daily limit"})", fpQuota, 200,
         "Abrufkontingent des Preisdienstes erschöpft – bitte später erneut versuchen. (Daily limit)"},
        {"error only with 500", 500, R"({"error":"database down"})", fpServer, 500,
         "Der Preisdienst meldet einen Fehler. (database down)"},
        {"500 without text", 500, "<html>", fpServer, 500, "Der Preisdienst meldet einen Fehler (HTTP 500)."},
        {"400 without text", 400, R"({"allowed_limit":1})", fpServer, 400,
         "Der Preisdienst meldet einen Fehler (HTTP 400)."},
        {"401", 401, R"({"error":"x"})", fpInvalidKey, 401,
         "Der Preisdienst hat den Zugriff abgelehnt (HTTP 401)."},
        {"403", 403, "", fpInvalidKey, 403, "Der Preisdienst hat den Zugriff abgelehnt (HTTP 403)."},
        {"404", 404, "", fpNotFound, 404, "Der Preisdienst ist gerade nicht erreichbar (HTTP 404)."},
        {"429", 429, "", fpQuota, 429,
         "Abrufkontingent des Preisdienstes erschöpft – bitte später erneut versuchen."},
    };
    TKXZapfoluxProvider provider = Provider();
    double lat = 50;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        FServer.Script(LiveJson(row.Http, row.Body));
        // The latitude moves by 0.1 for each row, from 50.1 on, because a repeated search could be
        // answered from the cache and never reach the scripted answer.
        const TKXFuelResult r = provider.Nearby({lat += 0.1, 8, 5, ftE10, fsByPrice});
        EXPECT_EQ(r.Status, row.Status);
        EXPECT_EQ(r.HttpStatus, row.ResultHttp);
        EXPECT_EQ(r.Message, QString::fromUtf8(row.Message));
        EXPECT_TRUE(r.Stations.empty());
        EXPECT_FALSE(r.FromCache);
    }
    // One request per row: no failure was retried and none was answered from the cache.
    EXPECT_EQ(provider.Requests(), static_cast<int>(std::size(rows)));
}

TEST_F(FuelLive, TransportFailuresKeysAndAddressesSendNothingOrReportNoNetwork) {
    // Starting a server and letting it go yields a port number on which nothing listens any more,
    // so the connection is refused quickly.
    int closedPort = 0;
    {
        TFakeHttpServer gone;
        closedPort = gone.Port();
    }
    TKXZapfoluxProvider offline(QStringLiteral("http://127.0.0.1:%1/v1/api.php").arg(closedPort), "k");
    const TKXFuelResult none = offline.Nearby({50, 8, 5, ftE10, fsByPrice});
    EXPECT_EQ(none.Status, fpNoNetwork);
    EXPECT_EQ(none.HttpStatus, 0);
    // The transfer's failure in the program's words, naming the host; libcurl's English stays out.
    EXPECT_EQ(none.Message,
              QStringLiteral("Keine Verbindung zum Preisdienst – bitte Internetverbindung prüfen. "
                             "(Server „127.0.0.1“ nicht erreichbar)"));

    // Plain HTTP is accepted for this machine, as the fake server shows, but not for other hosts.
    // The message is cut after the host name, so the key in the query string does not show up in
    // it.
    TKXZapfoluxProvider plain(QStringLiteral("http://example.org/v1/api.php?key=k1"), "k");
    const TKXFuelResult refused = plain.Nearby({50, 8, 5, ftE10, fsByPrice});
    EXPECT_EQ(refused.Status, fpNoNetwork);
    EXPECT_TRUE(refused.Message.endsWith(
        QStringLiteral("(Unsichere Adresse (nur HTTPS erlaubt): http://example.org)")))
        << refused.Message.toStdString();

    // The missing key is noticed before anything is sent, hence its own status and a request count
    // of 0 below.
    TKXZapfoluxProvider keyless = Provider(QString());
    const TKXFuelResult noKey = keyless.Nearby({50, 8, 5, ftE10, fsByPrice});
    EXPECT_EQ(noKey.Status, fpNoKey);
    EXPECT_EQ(noKey.Message, "Kein API-Schlüssel hinterlegt.");
    EXPECT_EQ(FServer.RequestCount(), 0);

    // An exception inside a fetch is a failed result, never a success.
    TKXZapfoluxProvider raising(QString(), "k",
                                [](auto&&...) -> QString { throw std::runtime_error("kaputt"); });
    // The third constructor argument replaces the HTTP sender, so the exception is thrown where a
    // transfer would run. Its text ends up in brackets behind the message.
    const TKXFuelResult raised = raising.Nearby({50, 8, 5, ftE10, fsByPrice});
    EXPECT_EQ(raised.Status, fpBadResponse);
    EXPECT_EQ(raised.Message, "Antwort des Preisdienstes nicht lesbar. (kaputt)");
}

TEST_F(FuelLive, NearbySendsOneProbeAndAnswersFromTheCacheForFiveMinutes) {
    TKXZapfoluxProvider provider = Provider();
    // The radius of 50 km is above what is sent: the request below says 30. The cache key still
    // carries the 50 that was asked for.
    const TKXFuelQuery query{52.52, 13.405, 50, ftE10, fsByPrice};
    const TKXFuelResult first = provider.Nearby(query);
    ASSERT_TRUE(first.Ok()) << first.Message.toStdString();
    ASSERT_EQ(FServer.RequestCount(), 1);
    const TFakeHttpServer::TRequest sent = FServer.Requests()[0];
    EXPECT_EQ(sent.Method, "POST");
    EXPECT_EQ(sent.Path, "/v1/api.php");
    EXPECT_EQ(sent.Header("X-API-Key"), "k-123");
    EXPECT_EQ(sent.Header("User-Agent"), "Karvex (Velteric)");
    EXPECT_EQ(sent.Header("Content-Type"), "application/json");
    const QJsonObject expected =
        QJsonDocument::fromJson(
            R"({"positions":[{"id":"search","lat":52.52,"lon":13.405,"distance":30}],"filter_type":"radius"})")
            .object();
    EXPECT_EQ(Body(0), expected);

    // Distances from the query position, then by price: "far" is cheaper.
    ASSERT_EQ(first.Stations.size(), 2u);
    EXPECT_EQ(first.Stations[0].Id, "far");
    // 0.02 degrees of latitude are about 2.224 km, kept with two decimals as 2.22. The distance is
    // worked out by the provider, since the service sends none.
    EXPECT_DOUBLE_EQ(first.Stations[0].Dist, 2.22);
    EXPECT_DOUBLE_EQ(first.Stations[1].Dist, 1.11);

    TKXFuelResult cached;
    // The key joins latitude and longitude with three decimals, radius with one, fuel type and
    // sort order. A search that differs in any of these is a separate entry.
    EXPECT_TRUE(provider.Cache().TryGet(QStringLiteral("n:52.520,13.405,50.0,e10,price"), cached));

    // One second before the limit the entry still counts; at exactly five minutes it has expired
    // and a second request goes out.
    TKXClock::Fix(KLiveStart.addSecs(4 * 60 + 59));
    const TKXFuelResult again = provider.Nearby(query);
    EXPECT_TRUE(again.FromCache);
    EXPECT_EQ(again.Stations.size(), 2u);
    EXPECT_EQ(FServer.RequestCount(), 1);

    TKXClock::Fix(KLiveStart.addSecs(5 * 60));
    EXPECT_FALSE(provider.Nearby(query).FromCache);
    EXPECT_EQ(FServer.RequestCount(), 2);
}

TEST_F(FuelLive, PricesAsksKnownStationsInBatchesOfThree) {
    TKXZapfoluxProvider provider = Provider();
    for (int i = 1; i <= 4; ++i)
        RememberStationPos(QStringLiteral("S%1").arg(i), 50 + i, 8);
    // Six ids become four positions: "unknown" has no remembered position, and "S1" repeats "s1"
    // because ids are compared without regard to case. With three per request that makes batches
    // of 3 and 1.
    const TKXFuelResult r = provider.Prices({"s1", "s2", "unknown", "s3", "s4", "S1"});
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(FServer.RequestCount(), 2);
    const QJsonArray batch1 = Body(0).value("positions").toArray();
    const QJsonArray batch2 = Body(1).value("positions").toArray();
    ASSERT_EQ(batch1.size(), 3);
    ASSERT_EQ(batch2.size(), 1);
    // The request uses the caller's spelling "s1", although the position was remembered as "S1".
    // The distance of 0.1 keeps the search to the spot itself.
    EXPECT_EQ(batch1[0].toObject(), (QJsonObject{{"id", "s1"}, {"lat", 51}, {"lon", 8}, {"distance", 0.1}}));
    EXPECT_EQ(batch2[0].toObject().value("id"), "s4");
    ASSERT_EQ(r.Stations.size(), 4u);
    EXPECT_EQ(r.Stations[3].Id, "s4");
    // Without a query position there is nothing to measure from; -1 marks the distance as unknown.
    EXPECT_EQ(r.Stations[0].Dist, -1);

    // Each station is kept for a minute.
    EXPECT_EQ(provider.Prices({"S2"}).Stations.size(), 1u);
    // "S2" was answered from the entry stored for "s2", so the count has not moved. At exactly 60
    // seconds that entry is too old and the third request follows.
    EXPECT_EQ(FServer.RequestCount(), 2);
    TKXClock::Fix(KLiveStart.addSecs(60));
    provider.Prices({"S2"});
    EXPECT_EQ(FServer.RequestCount(), 3);
}

TEST_F(FuelLive, AllowedLimitShrinksTheBatchAndResendsOnce) {
    TKXZapfoluxProvider provider = Provider();
    for (int i = 1; i <= 4; ++i)
        RememberStationPos(QStringLiteral("s%1").arg(i), 50 + i, 8);
    // The refusal names a limit of 2. Three positions are sent and refused, the first two are sent
    // again, then the remaining two: requests of 3, 2 and 2, with all four stations in the result.
    FServer.Script(LiveJson(400, R"({"error":"too many positions","allowed_limit":2})"));
    const TKXFuelResult r = provider.Prices({"s1", "s2", "s3", "s4"});
    ASSERT_TRUE(r.Ok()) << r.Message.toStdString();
    // The lower limit stays with the provider, so later calls start with the smaller batch.
    EXPECT_EQ(provider.MaxPositions(), 2);
    ASSERT_EQ(FServer.RequestCount(), 3);
    EXPECT_EQ(Body(0).value("positions").toArray().size(), 3);
    EXPECT_EQ(Body(1).value("positions").toArray().size(), 2);
    EXPECT_EQ(Body(2).value("positions").toArray().size(), 2);
    EXPECT_EQ(r.Stations.size(), 4u);

    // A second 400 in the same call is not resent.
    TKXZapfoluxProvider strict = Provider();
    FServer.Script(LiveJson(400, R"({"allowed_limit":2})"));
    FServer.Script(LiveJson(400, R"({"allowed_limit":1})"));
    // Three positions are refused, two are resent and refused again, and the call gives up with
    // the server's 400. Together with the three requests above that makes 5. The single resend
    // keeps a service that lowers its limit each time from being asked over and over.
    const TKXFuelResult failed = strict.Prices({"s1", "s2", "s3"});
    EXPECT_EQ(failed.Status, fpServer);
    EXPECT_EQ(failed.HttpStatus, 400);
    EXPECT_EQ(FServer.RequestCount(), 5);
}

TEST_F(FuelLive, UnknownStationsSendNothingAndDetailSaysNotFound) {
    TKXZapfoluxProvider provider = Provider();
    // A list of prices may be empty and still count as a success, while a question about one
    // station has to say that it was not found. Neither can be sent, as the service is asked by
    // position.
    const TKXFuelResult r = provider.Prices({"never-seen"});
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.Stations.empty());
    const TKXFuelResult detail = provider.Detail("never-seen");
    EXPECT_EQ(detail.Status, fpNotFound);
    EXPECT_EQ(detail.Message, "Tankstelle nicht gefunden.");
    EXPECT_EQ(FServer.RequestCount(), 0);

    // A station seen in a search is known afterwards.
    provider.Nearby({50, 8, 5, ftE10, fsByPrice});
    // The search stored the position of "near", and the lookup ignores case. The result carries
    // the spelling that was asked for.
    const TKXFuelResult near = provider.Detail("NEAR");
    ASSERT_TRUE(near.Ok());
    EXPECT_EQ(near.Stations.at(0).Id, "NEAR");
}

TEST(FuelCache, DropsExpiredEntriesWhenItGrowsPastItsBound) {
    // The cache reads the time through this function, so changing the variable ages the entries
    // without the global clock.
    TDateTime now = 46000;
    TKXFuelCache cache([&now] { return now; });
    for (int i = 0; i < TKXFuelCache::KPruneAbove; ++i)
        cache.Put(QStringLiteral("old%1").arg(i), TKXFuelResult(), 1);
    // The third argument of Put is a lifetime in minutes and the clock counts days: 2 / (24 * 60)
    // is two minutes, enough to outlive entries stored for one.
    now += 2.0 / (24 * 60);
    // This Put takes the cache past its bound and triggers the clean-up. The expired entries go
    // and only the new one is left.
    cache.Put(QStringLiteral("live"), TKXFuelResult(), 5);
    EXPECT_EQ(cache.Size(), 1);
    // Here nothing has expired, so removing old entries cannot help; the size must still stay
    // within four times the bound.
    for (int i = 0; i < TKXFuelCache::KPruneAbove * 5; ++i)
        cache.Put(QStringLiteral("new%1").arg(i), TKXFuelResult(), 5);
    EXPECT_LE(cache.Size(), TKXFuelCache::KPruneAbove * 4);
    TKXFuelResult hit;
    // The entry put last must survive. With KPruneAbove at 256 the loop ends at 5 * 256 - 1 =
    // 1279; if the bound changes, this name has to change too.
    EXPECT_TRUE(cache.TryGet(QStringLiteral("new1279"), hit));
}

TEST(FuelService, AddressAndKeyFromTheEnvironmentBeforeTheSettings) {
    // Any key other than the API key gets the address. The blanks around the key show that it is
    // trimmed.
    const TKXSettingGetter settings = [](const QString& key, const QString&) {
        return key == QLatin1String("fuel_api_key") ? QStringLiteral(" from-settings ")
                                                    : QStringLiteral("https://settings.example/v1/api.php");
    };
    {
        // The inner block limits these guards, so that the variables can be set to other values
        // further down.
        TEnvGuard key("KARVEX_FUEL_API_KEY", nullptr);
        TEnvGuard url("KARVEX_FUEL_API_URL", nullptr);
        EXPECT_EQ(FuelServiceKey(settings), "from-settings");
        EXPECT_EQ(FuelServiceUrl(settings), "https://settings.example/v1/api.php");
        EXPECT_EQ(FuelServiceKey({}), "");
        // Without both the address in use is the service's default.
        EXPECT_EQ(FuelServiceUrl({}), QString::fromLatin1(KFuelDefaultUrl));
        // An address of blanks counts as none and falls back to the default, just like an empty
        // getter.
        EXPECT_EQ(FuelServiceUrl([](const QString&, const QString&) { return QStringLiteral("  "); }),
                  QString::fromLatin1(KFuelDefaultUrl));
    }
    TEnvGuard key("KARVEX_FUEL_API_KEY", "from-env");
    TEnvGuard url("KARVEX_FUEL_API_URL", "http://127.0.0.1:9/v1/api.php");
    EXPECT_EQ(FuelServiceKey(settings), "from-env");
    EXPECT_EQ(FuelServiceUrl(settings), "http://127.0.0.1:9/v1/api.php");
}

} // namespace

namespace {

// A service on 127.0.0.1 that takes connections and never answers: a listening socket nobody accepts on.
class TSilentService {
public:
    // The zeroed address leaves the port at 0, which lets the system pick a free one; getsockname
    // then reads it back. If any step fails, FPort stays 0, and the test checks that before using
    // the address.
    TSilentService() {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        // The system completes connections for a listening socket by itself, up to the queue
        // length. A client therefore connects, sends and then waits for an answer that does not
        // come.
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(FSocket, 8) == 0 &&
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TSilentService() { ::close(FSocket); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// The program's end sets the abort flag: a price request and a complaint waiting for a silent service
// end at once with the transport's abort, not at their time-out (a minute here).
TEST(FuelRequests, AbortFlagEndsRequestsToASilentService) {
    TSilentService silent;
    ASSERT_NE(silent.Port(), 0);
    struct TCase {
        const char* Name;
        std::function<QString(const QString& url)> Send;
    };
    // Prices and complaints go through different senders, and both have to obey the same flag.
    const TCase cases[] = {
        {"price request",
         [](const QString& url) {
             int status = 0;
             QByteArray body;
             return DefaultHttpPost(url, QString(), "{}", 60000, status, body);
         }},
        {"complaint",
         [](const QString& url) {
             int status = 0;
             QByteArray body;
             return DefaultFormPost(url, "a=b", 60000, status, body);
         }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        // The flag is shared by the whole process and still set from the previous case; left on,
        // it would end the next request before it had begun.
        FuelRequestsAbort() = false;
        // The flag is atomic because this thread reads it while the other runs. The error text
        // needs no such protection, as it is read only after join().
        std::atomic<bool> ended{false};
        QString error;
        std::thread request([&] {
            error = row.Send(silent.Url());
            ended = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the request is on its way
        // Still waiting after 200 ms shows that the abort ends the request, not an early failure
        // such as a refused connection.
        EXPECT_FALSE(ended);
        FuelRequestsAbort() = true;
        // If the abort were ignored, this would wait for the full time-out and the text below
        // would be a different one.
        request.join();
        EXPECT_EQ(error, QStringLiteral("Übertragung abgebrochen"));
    }
    // Requests made by later tests in this process would otherwise be aborted.
    FuelRequestsAbort() = false;
}

// The sender's own refusals, before or during a transfer, in the words the sync's transfers use.
TEST(FuelLiveSender, RefusalsSpeakTheProgramsWordsInBothLanguages) {
    // Each answer has 4096 bytes, well over the limit of 1000 set below.
    TFakeHttpServer server([](const TFakeHttpServer::TRequest&) {
        return TFakeHttpServer::TAnswer{200, QByteArray(4096, 'x'), {}};
    });
    const struct {
        const char* Name;
        const char* Lang;
        QString Url;
        const char* Message;
    } rows[] = {
        {"plain HTTP elsewhere", "de", QStringLiteral("http://example.org/v1/api.php?key=k1"),
         "Unsichere Adresse (nur HTTPS erlaubt): http://example.org"},
        {"plain HTTP elsewhere", "en", QStringLiteral("http://example.org/v1/api.php?key=k1"),
         "Insecure address (only HTTPS allowed): http://example.org"},
        {"answer too long", "de", server.BaseUrl() + QStringLiteral("/big"),
         "Ungültige Antwort: mehr als 1000 Bytes"},
        {"answer too long", "en", server.BaseUrl() + QStringLiteral("/big"),
         "Invalid answer: more than 1000 bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Name) + " " + row.Lang);
        SetLanguage(QString::fromLatin1(row.Lang));
        TKXWebRequest request;
        request.Url = row.Url;
        request.MaxBodyBytes = 1000;
        TKXWebResponse response;
        // The return value is the error text. The response stays untouched on failure: status 0
        // and an empty body, although the server did answer the long transfers with 200.
        EXPECT_EQ(SendWebRequest(request, response), QString::fromUtf8(row.Message));
        EXPECT_EQ(response.Status, 0);
        EXPECT_TRUE(response.Body.isEmpty());
    }
    // The language is global, and other tests compare German texts.
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(server.RequestCount(), 2); // a refused address is never asked
}

} // namespace
