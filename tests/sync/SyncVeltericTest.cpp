/*
 * Checks the client of the sync server in two ways. The first tests hand the store a scripted
 * executor that answers from a list and records requests and waits, so URLs, headers, retries,
 * status mapping and JSON reading are compared without a network. The later tests use a fixture
 * that runs a fake service on the loopback address and let the store make real transfers: a whole
 * space from creation to deletion, a wrong token, a redirect, a closed port and an abort from
 * another thread. Both record the retry waits instead of sleeping, so an expected backoff of seven
 * seconds costs no time.
 */
#include "sync/SyncVelteric.h"
#include "tests/support/FakeSyncService.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx {
namespace {

// The scripted tests expect this pair in the headers and the live fixture gives the same pair to
// the fake service, so a request is accepted there only with both.
const QString KSpace = QStringLiteral("space-4f2a");
const QString KToken = QStringLiteral("tok-SECRET-9b1c");

// An injected executor that answers from a list and records what it was asked.
struct TScriptedHttp {
    // Consumed from the front, one for each attempt, so a retried call uses up several. It may be
    // filled after Store() too, as the executor reads it at the time of the request.
    std::vector<TKXHttpResponse> Answers;
    std::vector<TKXHttpRequest> Requests;
    std::vector<int> Sleeps;

    // Both callbacks capture this object by pointer, so it has to outlive each store it hands out
    // and must not be moved or copied in between.
    TKXVeltericSyncStore Store(const QString& base = QStringLiteral("https://sync.example.test/sync/v1")) {
        return TKXVeltericSyncStore(
            base, KSpace, KToken, QStringLiteral("dev-1"), QStringLiteral("linux"),
            [this](const TKXHttpRequest& request) {
                Requests.push_back(request);
                // With nothing scripted the answer is an empty JSON object with status 200. Tests
                // that look only at the request need no script, and an unexpected extra attempt
                // shows up as a success.
                if (Answers.empty())
                    return TKXHttpResponse{200, "{}", {}};
                // Copied before the erase, which would leave a reference to the front element
                // invalid.
                TKXHttpResponse next = Answers.front();
                Answers.erase(Answers.begin());
                return next;
            },
            [this](int ms) { Sleeps.push_back(ms); });
    }
};

TKXHttpResponse Answer(int status, const char* body = "") {
    return {status, QByteArray(body), {}};
}

// Runs the call and returns a copy of the exception as an E, so the fields can be compared after
// the catch block. A class derived from E is caught as well and reduced to its E part; an
// unrelated exception passes through to the test framework. E has to be constructible from a
// QString for the path where nothing was thrown.
template <class E>
E Caught(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e;
    }
    // ADD_FAILURE instead of FAIL, because FAIL returns without a value and this function must
    // return an E.
    ADD_FAILURE() << "no exception of the expected class";
    return E(QString());
}

TEST(SyncVelteric, SendsTheFiveHeadersInOrderAndEncodesNames) {
    TScriptedHttp http;
    TKXVeltericSyncStore store = http.Store();
    // The base was given without a final slash; the store adds it, so that endpoint paths can be
    // appended directly.
    EXPECT_EQ(store.BaseUrl(), QStringLiteral("https://sync.example.test/sync/v1/"));
    store.Put(QStringLiteral("pk/dev-1/0000000001.kxp"), "data");
    const TKXHttpRequest& put = http.Requests.at(0);
    EXPECT_EQ(put.Method, QStringLiteral("PUT"));
    EXPECT_EQ(put.Url,
              QStringLiteral("https://sync.example.test/sync/v1/obj/put?name=pk%2Fdev-1%2F0000000001.kxp"));
    // The first five go with each request in this order; Content-Type comes last because a put
    // carries a body.
    const std::vector<std::pair<QString, QString>> expected{{"Authorization", "Bearer " + KToken},
                                                            {"X-KX-Space", KSpace},
                                                            {"X-KX-Device", "dev-1"},
                                                            {"X-KX-Platform", "linux"},
                                                            {"Accept", "application/json"},
                                                            {"Content-Type", "application/octet-stream"}};
    // Stops the test on a different count, as the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(put.Headers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(put.Headers[i].Name, expected[i].first);
        EXPECT_EQ(put.Headers[i].Value, expected[i].second);
    }
    // Encoding works on UTF-8 bytes: the umlaut becomes the two bytes C3 A4, the slash becomes
    // %2F, and ~ _ . - stay as they are.
    EXPECT_EQ(SyncPercentEncode(QStringLiteral("a b/ä~_.-Z")), QStringLiteral("a%20b%2F%C3%A4~_.-Z"));
    EXPECT_THROW(store.Get(QStringLiteral("Bad Name")), EKXSync);
    EXPECT_EQ(http.Requests.size(), 1u); // the invalid name never went out
}

TEST(SyncVelteric, RetriesOnlyConnectionFailures429And5xxWithDoublingWaits) {
    TScriptedHttp http;
    // One failure and one success: a single wait of 1000 ms lies between the two attempts.
    http.Answers = {Answer(503), Answer(200, "x")};
    EXPECT_EQ(http.Store().Get(QStringLiteral("a")), QByteArray("x"));
    EXPECT_EQ(http.Sleeps, std::vector<int>{1000});

    TScriptedHttp failing;
    // Four attempts use the first four answers: 503 waits 1000, 429 waits 2000, 500 waits 4000,
    // and 502 ends the call. The fifth answer is a success that must stay unused; a fourth retry
    // would reach it and no exception would come.
    failing.Answers = {Answer(503), Answer(429), Answer(500), Answer(502), Answer(200)};
    const EKXSyncNetwork e = Caught<EKXSyncNetwork>([&] { failing.Store().Get(QStringLiteral("a")); });
    EXPECT_EQ(failing.Sleeps, (std::vector<int>{1000, 2000, 4000}));
    // The error reported is that of the last attempt, not of the first.
    EXPECT_EQ(e.Message(), QStringLiteral("Server-Fehler 502"));
    EXPECT_EQ(e.HttpStatus(), 502);

    TScriptedHttp bad;
    // A 400 is final at once. The exception takes its text from the body's message and its code
    // from the body's error, and no wait is recorded.
    bad.Answers = {Answer(400, R"({"error":"bad_name","message":"Name passt nicht"})")};
    const EKXSync e400 = Caught<EKXSync>([&] { bad.Store().Get(QStringLiteral("a")); });
    EXPECT_EQ(e400.Message(), QStringLiteral("Name passt nicht"));
    EXPECT_EQ(e400.Code(), QStringLiteral("bad_name"));
    EXPECT_EQ(e400.HttpStatus(), 400);
    EXPECT_TRUE(bad.Sleeps.empty());
}

// Walks the statuses and checks class, text and status of the exception. The text is the body's
// message if there is one; otherwise it is built from the status, followed by the error code if
// the body has one, as in "Server-Fehler 404 not_found". A body that is not JSON counts as no
// body.
TEST(SyncVelteric, MapsStatusesToTheFamily) {
    struct Row {
        int Status;
        const char* Body;
        // The short name of the exception class as the chain of casts below yields it; "sync"
        // means the base class and none of the listed subclasses.
        const char* Class;
        const char* Message;
    } const rows[] = {
        {401, R"({"error":"auth","message":"Token ungültig"})", "auth", "Token ungültig"},
        {403, "", "forbidden", "Server-Fehler 403"},
        {404, R"({"error":"not_found"})", "notfound", "Server-Fehler 404 not_found"},
        {409, "", "conflict", "Server-Fehler 409"},
        {413, "", "quota", "Server-Fehler 413"},
        {507, "not json", "quota", "Server-Fehler 507"},
        {418, "", "sync", "Server-Fehler 418"},
        {302, "", "sync", "Server-Fehler 302"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Status);
        TScriptedHttp http;
        http.Answers = {Answer(row.Status, row.Body)};
        TKXVeltericSyncStore store = http.Store();
        // The list holds one answer, so a retry would be served the default 200 and the expected
        // exception would be lost.
        store.SetMaxRetries(0);
        try {
            store.Get(QStringLiteral("a"));
            FAIL();
        } catch (const EKXSync& e) {
            // The exception is caught by its base class and the casts find its real class. A
            // pointer cast gives null on a mismatch, where a reference cast would throw.
            const std::string cls = dynamic_cast<const EKXSyncAuth*>(&e)        ? "auth"
                                    : dynamic_cast<const EKXSyncForbidden*>(&e) ? "forbidden"
                                    : dynamic_cast<const EKXSyncNotFound*>(&e)  ? "notfound"
                                    : dynamic_cast<const EKXSyncConflict*>(&e)  ? "conflict"
                                    : dynamic_cast<const EKXSyncQuota*>(&e)     ? "quota"
                                    : dynamic_cast<const EKXSyncNetwork*>(&e)   ? "network"
                                                                                : "sync";
            EXPECT_EQ(cls, row.Class);
            EXPECT_EQ(e.Message(), QString::fromUtf8(row.Message));
            EXPECT_EQ(e.HttpStatus(), row.Status);
        }
    }
    TScriptedHttp missing;
    missing.Answers = {Answer(404)};
    missing.Store().Delete(QStringLiteral("a")); // a missing object is deleted already
}

TEST(SyncVelteric, ListPagesByCursorStopsAtThePageCapAndKeepsTheQuota) {
    TScriptedHttp http;
    TKXVeltericSyncStore store = http.Store();
    // Values no answer contains, to start from. Quota reports false until a listing has brought
    // figures.
    qint64 used = -1, total = -1;
    EXPECT_FALSE(store.Quota(used, total));
    // The first page holds one usable object, one without a name and one bare number; the last two
    // are dropped. Its cursor leads to the second page, whose null cursor ends the listing. There
    // the size that is text becomes 0 and the unreadable time becomes an invalid date, but the
    // object is kept.
    http.Answers = {
        Answer(200,
               R"({"objects":[{"name":"pk/a","size":12,"modified":"2026-12-01T10:00:00+01:00","etag":"e1"},
                                     {"size":3}, 7],"cursor":"c/2","quota":{"used":100,"total":5000}})"),
        Answer(200, R"({"objects":[{"name":"pk/b","size":"x","modified":"nonsense"}],"cursor":null})"),
    };
    const std::vector<TKXSyncObject> objects = store.List(QStringLiteral("pk/"));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].Size, 12);
    // The stamp 10:00 with offset +01:00 is compared as 09:00 UTC.
    EXPECT_EQ(objects[0].Modified, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(objects[0].Tag, QStringLiteral("e1"));
    EXPECT_EQ(objects[1].Size, 0);
    EXPECT_FALSE(objects[1].Modified.isValid());
    // The cursor is encoded like a name: "c/2" goes out as c%2F2, next to the unchanged prefix.
    EXPECT_EQ(http.Requests[1].Url,
              QStringLiteral("https://sync.example.test/sync/v1/obj/list?prefix=pk%2F&cursor=c%2F2"));
    // The second page had no quota, so the figures of the first remain.
    EXPECT_TRUE(store.Quota(used, total));
    EXPECT_EQ(used, 100);
    EXPECT_EQ(total, 5000);

    TScriptedHttp endless;
    TKXVeltericSyncStore looping = endless.Store();
    // Each page points to another, and there are five more than the cap allows. List has to stop
    // by itself after KMaxListPages requests and return without an exception.
    endless.Answers.assign(TKXVeltericSyncStore::KMaxListPages + 5,
                           Answer(200, R"({"objects":[],"cursor":"again"})"));
    looping.List(QString());
    EXPECT_EQ(endless.Requests.size(), static_cast<size_t>(TKXVeltericSyncStore::KMaxListPages));

    TScriptedHttp broken;
    // Valid JSON, but an array where an object is required; the error names the endpoint.
    broken.Answers = {Answer(200, "[]")};
    EXPECT_EQ(Caught<EKXSyncNetwork>([&] { broken.Store().List(QString()); }).Message(),
              QStringLiteral("Ungültige Antwort (obj/list)"));
}

TEST(SyncVelteric, RefusesPlainHttpExceptToThisMachine) {
    TScriptedHttp http;
    EXPECT_THROW(http.Store(QStringLiteral("http://sync.example.test/sync/v1/")), EKXSync);
    EXPECT_THROW(http.Store(QStringLiteral("ftp://127.0.0.1/sync/v1/")), EKXSync);
    EXPECT_NO_THROW(http.Store(QStringLiteral("http://127.0.0.1:9/sync/v1/")));
    EXPECT_NO_THROW(http.Store(QStringLiteral("http://[::1]:9/sync/v1/")));
    EXPECT_TRUE(DefaultSyncBaseUrl().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(DefaultSyncBaseUrl().endsWith(QStringLiteral("/sync/v1/")));
}

// Through libcurl against the fake service on 127.0.0.1.
// Sizes and quota figures outside a whole byte count are unknown (0), never converted out of range; a
// total of -1 is the service's "no limit".
TEST(SyncVelteric, NumbersOutOfRangeCountAsUnknown) {
    const struct {
        const char* Name;
        const char* Number;
        // The value for both the object's size and the used quota. ExpectedTotal stands apart
        // since -1 is kept only for the total.
        qint64 Expected;
        qint64 ExpectedTotal;
    } rows[] = {
        {"plain", "4096", 4096, 4096},
        {"largest exact", "9007199254740992", 9007199254740992LL, 9007199254740992LL},
        {"huge", "1e300", 0, 0},
        {"beyond 2^63", "1e19", 0, 0},
        {"no limit", "-1", 0, -1},
        {"negative", "-5", 0, 0},
        {"fraction", "12.5", 0, 0},
        {"text", "\"12\"", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TScriptedHttp http;
        TKXVeltericSyncStore store = http.Store();
        // The number is pasted into the JSON as raw text, so the row "text" yields a string in
        // quotes and 1e300 a number no qint64 can hold. The largest row is 2^53, up to which a
        // double holds each whole number exactly.
        const QByteArray body = QByteArray(R"({"objects":[{"name":"a","size":)") + row.Number +
                                R"(}],"quota":{"used":)" + row.Number + R"(,"total":)" + row.Number + "}}";
        http.Answers = {Answer(200, body.constData())};
        const std::vector<TKXSyncObject> objects = store.List(QString());
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].Size, row.Expected);
        qint64 used = -1, total = -1;
        // True even if both figures are unknown: what counts is that the answer had a quota.
        EXPECT_TRUE(store.Quota(used, total));
        EXPECT_EQ(used, row.Expected);
        EXPECT_EQ(total, row.ExpectedTotal);
    }
}

class SyncVeltericLive : public testing::Test {
protected:
    // Started with the same space and token as the stores below, so a test has to pass another
    // token to be refused.
    test::TFakeSyncService Service{KSpace, KToken};
    std::vector<int> Sleeps;

    TKXVeltericSyncStore Store(const QString& token = KToken,
                               const QString& device = QStringLiteral("dev-1")) {
        // The null executor makes the store use its own HTTP transport; only the waiting is still
        // replaced.
        return TKXVeltericSyncStore(Service.BaseUrl(), KSpace, token, device, SyncPlatformName(), nullptr,
                                    [this](int ms) { Sleeps.push_back(ms); });
    }
};

TEST_F(SyncVeltericLive, WholeLifeOfASpace) {
    TKXVeltericSyncStore store = Store();
    EXPECT_FALSE(store.CloudInfo().Known);
    EXPECT_TRUE(store.CreateSpace().Known);
    // The space exists by now, so creating it again is a conflict and not a silent success.
    EXPECT_THROW(store.CreateSpace(), EKXSyncConflict);

    // Filled by each Join with the whole device list. It is replaced, not extended: after both
    // calls it holds two entries.
    std::vector<TKXSyncDevice> devices;
    store.Join(QStringLiteral("Laptop"), devices);
    TKXVeltericSyncStore other = Store(KToken, QStringLiteral("dev-2"));
    other.Join(QStringLiteral("Büro-PC"), devices);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].Name, QStringLiteral("Büro-PC"));
    EXPECT_EQ(devices[1].Platform, QStringLiteral("linux"));

    const QByteArray blob(70000, '\x01');
    store.Put(QStringLiteral("pk/dev-1/0000000001.kxp"), blob);
    store.Put(QStringLiteral("space.json"), "{}");
    EXPECT_EQ(store.Get(QStringLiteral("pk/dev-1/0000000001.kxp")), blob);
    // One object per page forces List to follow the cursor for the two objects stored.
    Service.SetPageSize(1);
    EXPECT_EQ(store.List(QString()).size(), 2u);
    EXPECT_EQ(store.List(QStringLiteral("pk/")).size(), 1u);
    qint64 used = 0, total = 0;
    EXPECT_TRUE(store.Quota(used, total));
    // 70000 bytes of the blob and 2 of "{}".
    EXPECT_EQ(used, 70002);

    store.Delete(QStringLiteral("space.json"));
    // The second call meets a missing object and must pass without an exception, unlike the Get
    // after it.
    store.Delete(QStringLiteral("space.json"));
    EXPECT_THROW(store.Get(QStringLiteral("space.json")), EKXSyncNotFound);

    store.RemoveDevice(QStringLiteral("dev-2"));
    EXPECT_EQ(store.Devices().size(), 1u);
    store.DeleteSpace();
    EXPECT_THROW(store.List(QString()), EKXSyncNotFound);
    // The refusals above are answers, not connection failures, so none of them led to a wait.
    EXPECT_TRUE(Sleeps.empty());
}

TEST_F(SyncVeltericLive, WrongTokenIsAnAuthorisationFailureThatNeverShowsTheToken) {
    Service.CreateSpace();
    TKXVeltericSyncStore store = Store(QStringLiteral("wrong-token"));
    const EKXSyncAuth e = Caught<EKXSyncAuth>([&] { store.Get(QStringLiteral("a")); });
    EXPECT_EQ(e.HttpStatus(), 401);
    EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-token")));
}

TEST_F(SyncVeltericLive, ARedirectIsNotFollowed) {
    Service.CreateSpace();
    // The target is the fake service itself, so a followed redirect would be recorded as a second
    // request.
    Service.Script({302, {}, 0, {{"Location", Service.BaseUrl().toUtf8() + "obj/get?name=elsewhere"}}});
    EXPECT_EQ(Caught<EKXSync>([&] { Store().Get(QStringLiteral("a")); }).HttpStatus(), 302);
    EXPECT_EQ(Service.Requests().size(), 1u);
}

TEST_F(SyncVeltericLive, AClosedPortIsANetworkFailureAfterTheRetries) {
    // Finds a port without a listener: port 0 in the zeroed address lets the system choose one,
    // getsockname reads which, and closing the socket frees it again.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe); // nobody listens on this port now
    TKXVeltericSyncStore store(QStringLiteral("http://127.0.0.1:%1/sync/v1/").arg(ntohs(address.sin_port)),
                               KSpace, KToken, QStringLiteral("dev-1"), SyncPlatformName(), nullptr,
                               [this](int ms) { Sleeps.push_back(ms); });
    const EKXSyncNetwork e = Caught<EKXSyncNetwork>([&] { store.Get(QStringLiteral("a")); });
    // The text for the user names the host without port, path or token.
    EXPECT_EQ(e.UserMessage(),
              QStringLiteral("Keine Verbindung zum Sync-Server: Server „127.0.0.1“ nicht erreichbar"));
    EXPECT_FALSE(e.Message().contains(KToken));
    // One attempt and three retries, the same waits as for a 5xx answer.
    EXPECT_EQ(Sleeps, (std::vector<int>{1000, 2000, 4000}));
}

TEST_F(SyncVeltericLive, AnotherThreadCanAbortATransfer) {
    Service.CreateSpace();
    Service.Script({200, "late", 1500, {}});
    // Shared ownership, since the transport and the stopper thread both hold the flag.
    auto abort = std::make_shared<std::atomic<bool>>(false);
    TKXVeltericSyncStore store(Service.BaseUrl(), KSpace, KToken, QStringLiteral("dev-1"), SyncPlatformName(),
                               DefaultHttpFunc(abort), [this](int ms) { Sleeps.push_back(ms); });
    // The answer is scripted to come late, so the transfer is still open when the flag is set
    // after 100 ms.
    std::thread stopper([abort] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        *abort = true;
    });
    EXPECT_THROW(store.Get(QStringLiteral("a")), EKXSyncCancelled);
    // A thread still joinable at its destruction would end the program. EXPECT_THROW does not
    // return on failure, so this line is reached either way.
    stopper.join();
    // A cancelled transfer is not a network failure to retry.
    EXPECT_TRUE(Sleeps.empty());
}

} // namespace
} // namespace kx
