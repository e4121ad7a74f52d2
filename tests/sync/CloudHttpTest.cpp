#include "sync/CloudHttp.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "tests/support/FakeWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx {
namespace {

using test::CaughtCloud;
using test::TFakeWebServer;
using test::TRecordedSleeps;

TEST(CloudHttp, BackoffDoublesUpToSixteenSeconds) {
    const struct {
        int Attempt;
        int Ms;
    } rows[] = {{-3, 1000}, {0, 1000}, {1, 1000}, {2, 2000}, {3, 4000}, {4, 8000}, {5, 16000}, {50, 16000}};
    for (const auto& row : rows)
        EXPECT_EQ(BackoffMs(row.Attempt), row.Ms) << row.Attempt;
}

TEST(CloudHttp, RetryAfterReadsSecondsAndHttpDatesCapped) {
    const test::TFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0), Qt::UTC));
    const struct {
        const char* Value;
        int Ms;
    } rows[] = {
        {"0", 0},
        {" 7 ", 7000},
        {"120", 60000},
        {"-5", -1},
        {"soon", -1},
        {"", -1},
        {"Mon, 14 Dec 2026 10:00:30 GMT", 30000},
        {"Mon, 14 Dec 2026 11:00:00 GMT", 60000}, // an hour ahead: capped
        {"Mon, 14 Dec 2026 09:00:00 GMT", 0},     // past
        {"Mon, 14 Foo 2026 10:00:30 GMT", -1},    // unknown month
        {"Mon, 14 Dec 2026 10:00 GMT", -1},       // time without seconds
    };
    for (const auto& row : rows)
        EXPECT_EQ(RetryAfterMs(QString::fromLatin1(row.Value)), row.Ms) << row.Value;
}

TEST(CloudHttp, EncodersFollowTheirRules) {
    EXPECT_EQ(BuildQuery({{"a", "1"}, {"b", ""}, {"c", "x y"}}), QStringLiteral("a=1&c=x%20y"));
    const QString redirect = QStringLiteral("/?code=abc%2Bd&state=s1#frag");
    EXPECT_EQ(QueryParam(redirect, QStringLiteral("code")), QStringLiteral("abc+d"));
    EXPECT_EQ(QueryParam(redirect, QStringLiteral("state")), QStringLiteral("s1"));
    EXPECT_EQ(QueryParam(redirect, QStringLiteral("Code")), QString());
    EXPECT_EQ(QueryParam(QStringLiteral("a&b=x+y"), QStringLiteral("b")), QStringLiteral("x y"));
    EXPECT_EQ(Base64Url(QByteArray::fromHex("fbff")), QStringLiteral("-_8"));
    EXPECT_EQ(JsonQuote(QStringLiteral("a\t\"\\ü\x01")), QStringLiteral("\"a\\t\\\"\\\\\\u00fc\\u0001\""));
    EXPECT_EQ(PercentEncode(QStringLiteral("pk/ä~")), QStringLiteral("pk%2F%C3%A4~"));
    EXPECT_EQ(PercentEncodePath(QStringLiteral("pk/a b")), QStringLiteral("pk/a%20b"));
    EXPECT_EQ(PercentDecode(QStringLiteral("%C3%A4%2x%")), QStringLiteral("ä%2x%"));
}

TEST(CloudHttp, JsonNumbersAreRangeCheckedBeforeConversion) {
    const QJsonObject object{{"n", 42.0},   {"t", "12345678901"}, {"big", 1e30},        {"frac", 1.5},
                             {"neg", -7.0}, {"word", "x"},        {"nul", QJsonValue()}};
    EXPECT_EQ(JsonInt64(object, "n", -1), 42);
    EXPECT_EQ(JsonInt64(object, "t", -1), 12345678901LL);
    EXPECT_EQ(JsonInt64(object, "big", -1), -1);
    EXPECT_EQ(JsonInt64(object, "frac", -1), -1);
    EXPECT_EQ(JsonInt64(object, "neg", 0), -7);
    EXPECT_EQ(JsonInt64(object, "word", -1), -1);
    EXPECT_EQ(JsonInt64(object, "missing", 9), 9);
    EXPECT_EQ(JsonMemberText(object, "nul"), QString());
    EXPECT_EQ(JsonMemberText(object, "n"), QStringLiteral("42"));
    EXPECT_FALSE(IsoToUtc(QStringLiteral("gestern")).isValid());
    EXPECT_EQ(IsoToUtc(QStringLiteral("2026-12-01T10:00:00+01:00")),
              QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
}

TEST(CloudHttp, ErrorTextTakesTheMostSpecificMember) {
    const struct {
        int Status;
        const char* Body;
        const char* Text;
    } rows[] = {
        {400, R"({"error":"invalid_grant","error_description":"Token expired"})", "Token expired"},
        {409, R"({"error_summary":"path/not_found/..","error":{".tag":"path"}})", "path/not_found/.."},
        {403, R"({"error":{"code":"quotaLimitReached","message":"Quota full"}})", "Quota full"},
        {403, R"({"error":{"code":"quotaLimitReached"}})", "quotaLimitReached"},
        {400, R"({"error":"invalid_client"})", "invalid_client"},
        {502, "<html>bad gateway</html>", "HTTP 502"},
        {500, "", "HTTP 500"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CloudErrorText(TKXCloudResponse::Make(row.Status, QString::fromUtf8(row.Body))),
                  QString::fromUtf8(row.Text))
            << row.Body;
}

TEST(CloudHttp, CheckMapsStatusesToTheSyncFamily) {
    auto classOf = [](int status) -> std::string {
        try {
            CheckCloudResponse(TKXCloudResponse::Make(status, {}), QStringLiteral("Ctx"),
                               QStringLiteral("hint"));
            return "none";
        } catch (const EKXSyncAuth&) {
            return "auth";
        } catch (const EKXSyncForbidden&) {
            return "forbidden";
        } catch (const EKXSyncNotFound&) {
            return "notfound";
        } catch (const EKXSyncNetwork&) {
            return "network";
        } catch (const EKXSyncQuota&) {
            return "quota";
        } catch (const EKXSync&) {
            return "sync";
        }
    };
    const struct {
        int Status;
        const char* Class;
    } rows[] = {{200, "none"},     {204, "none"},    {401, "auth"},    {403, "forbidden"}, {404, "notfound"},
                {410, "notfound"}, {408, "network"}, {429, "network"}, {501, "network"},   {504, "network"},
                {413, "quota"},    {507, "quota"},   {418, "sync"},    {302, "sync"},      {505, "sync"}};
    for (const auto& row : rows)
        EXPECT_EQ(classOf(row.Status), row.Class) << row.Status;
    const auto e = CaughtCloud<EKXSync>([] {
        CheckCloudResponse(TKXCloudResponse::Make(400, R"({"error":"bad"})"), QStringLiteral("Dropbox"),
                           QStringLiteral("pk/a"));
    });
    EXPECT_EQ(e.Message(), QStringLiteral("Dropbox: bad (pk/a)"));
    EXPECT_EQ(e.HttpStatus(), 0);
}

TEST(CloudHttp, RetriesUntilTheLastAttemptAndReturnsItsAnswer) {
    TRecordedSleeps sleeps;
    TFakeWebServer server;
    for (int i = 0; i < 3; ++i)
        server.Script({503, "busy", {}, 0});
    const TKXCloudResponse response =
        CloudSend(nullptr, TKXCloudRequest::Create("GET", server.BaseUrl() + "/x"), nullptr, 3);
    EXPECT_EQ(response.Status, 503);
    EXPECT_EQ(response.Text(), QStringLiteral("busy"));
    EXPECT_EQ(server.RequestCount(), 3);
    ASSERT_EQ(sleeps.Waits().size(), 2u);
    EXPECT_GE(sleeps.Waits()[0], 1000);
    EXPECT_LT(sleeps.Waits()[0], 1500);
    EXPECT_GE(sleeps.Waits()[1], 2000);
    EXPECT_LT(sleeps.Waits()[1], 2500);
}

TEST(CloudHttp, RetryAfterDecidesTheWaitAndSuccessEndsTheLoop) {
    TRecordedSleeps sleeps;
    TFakeWebServer server([](const TFakeWebServer::TRequest&) { return TFakeWebServer::TAnswer{200, "ok"}; });
    server.Script({429, {}, {{"Retry-After", "7"}}, 0});
    const TKXCloudResponse response =
        CloudSend(nullptr, TKXCloudRequest::Create("GET", server.BaseUrl() + "/x"), nullptr, 5);
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(sleeps.Waits(), std::vector<int>{7000});
}

TEST(CloudHttp, NotImplementedIsRetriedOnlyWhenAsked) {
    TRecordedSleeps sleeps;
    TFakeWebServer server([](const TFakeWebServer::TRequest&) { return TFakeWebServer::TAnswer{501, {}}; });
    const TKXCloudRequest request = TKXCloudRequest::Create("GET", server.BaseUrl() + "/x");
    EXPECT_EQ(CloudSend(nullptr, request, nullptr, 5).Status, 501);
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(CloudSend(
                  nullptr, request, [](const TKXCloudResponse& r) { return r.Status == 501; }, 2)
                  .Status,
              501);
    EXPECT_EQ(server.RequestCount(), 3);
}

// A port nothing listens on: bound, never listened, then closed.
int DeadPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(CloudHttp, UnreachableHostRaisesNetworkAfterTheAttempts) {
    TRecordedSleeps sleeps;
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(DeadPort());
    const auto e = CaughtCloud<EKXSyncNetwork>(
        [&] { CloudSend(nullptr, TKXCloudRequest::Create("GET", url), nullptr, 3); });
    EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Keine Verbindung zum Speicher")))
        << e.Message().toStdString();
    EXPECT_EQ(sleeps.Waits().size(), 2u);
    // The transfer's failure reads in the program's words, naming the host, in the language of the run.
    EXPECT_EQ(e.UserMessage(),
              QStringLiteral("Keine Verbindung zum Speicher (Server „127.0.0.1“ nicht erreichbar)."));
    SetLanguage(QStringLiteral("en"));
    const auto english = CaughtCloud<EKXSyncNetwork>(
        [&] { CloudSend(nullptr, TKXCloudRequest::Create("GET", url), nullptr, 1); });
    const QString englishMessage = english.UserMessage();
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(englishMessage,
              QStringLiteral("No connection to the storage (Server “127.0.0.1” cannot be reached)."));
}

TEST(CloudHttp, PlainHttpElsewhereIsRefusedBeforeAnyConnection) {
    TRecordedSleeps sleeps;
    for (const char* url :
         {"http://example.test/x", "http://10.0.0.1:8080/x", "ftp://127.0.0.1/x", "nonsense"}) {
        const auto e = CaughtCloud<EKXSync>([&] {
            CloudSend(nullptr, TKXCloudRequest::Create("GET", QString::fromLatin1(url)), nullptr, 3);
        });
        EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Unsichere Adresse"))) << url;
    }
    EXPECT_TRUE(sleeps.Waits().empty()); // refused at once, never retried
    EXPECT_THROW(CloudSend(nullptr, TKXCloudRequest::Create("GET", "http://example.test/"), nullptr, 3),
                 EKXSync);
    try {
        CloudSend(nullptr, TKXCloudRequest::Create("GET", "http://example.test/"), nullptr, 1);
    } catch (const EKXSyncNetwork&) {
        ADD_FAILURE() << "an insecure address is no network failure";
    } catch (const EKXSync&) {
    }
}

TEST(CloudHttp, RedirectsAreFollowedOnlyWithoutCredentials) {
    TRecordedSleeps sleeps;
    TFakeWebServer server([](const TFakeWebServer::TRequest& request) {
        if (request.Path() == QLatin1String("/moved"))
            return TFakeWebServer::TAnswer{302, {}, {{"Location", "/target"}}, 0};
        return TFakeWebServer::TAnswer{200, "arrived"};
    });
    TKXCloudRequest plain = TKXCloudRequest::Create("GET", server.BaseUrl() + "/moved");
    EXPECT_EQ(CloudSend(nullptr, plain, nullptr, 1).Text(), QStringLiteral("arrived"));
    EXPECT_EQ(server.RequestCount(), 2);

    server.ClearRequests();
    TKXCloudRequest bearer = plain;
    bearer.AddHeader("Authorization", "Bearer secret");
    const TKXCloudResponse answer = CloudSend(nullptr, bearer, nullptr, 1);
    EXPECT_EQ(answer.Status, 302);
    EXPECT_EQ(server.RequestCount(), 1); // the token went nowhere else
    EXPECT_THROW(CheckCloudResponse(answer, QStringLiteral("Test")), EKXSync);
}

// Every address a redirect leads to passes the check of the first: plain http only to this machine.
TEST(CloudHttp, RedirectsNeverLeaveHttpsExceptToLoopback) {
    TRecordedSleeps sleeps;
    struct TCase {
        const char* Name;
        QString Location;
        bool Refused;
        int Requests;
    };
    TFakeWebServer server;
    const TCase cases[] = {
        {"relative path", "/target", false, 2},
        {"loopback by name", QStringLiteral("http://localhost:%1/target").arg(server.Port()), false, 2},
        {"plain http elsewhere", "http://example.test/target", true, 1},
        {"another scheme", "ftp://example.test/target", true, 1},
        {"endless loop", "/moved", false, 6},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        server.ClearRequests();
        server.SetHandler([&row](const TFakeWebServer::TRequest& request) {
            if (request.Path() == QLatin1String("/moved"))
                return TFakeWebServer::TAnswer{302, {}, {{"Location", row.Location.toUtf8()}}, 0};
            return TFakeWebServer::TAnswer{200, "arrived"};
        });
        const TKXCloudRequest plain = TKXCloudRequest::Create("GET", server.BaseUrl() + "/moved");
        if (row.Refused) {
            const auto e = CaughtCloud<EKXSync>([&] { CloudSend(nullptr, plain, nullptr, 1); });
            EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Unsichere Adresse")))
                << e.Message().toStdString();
        } else {
            const TKXCloudResponse answer = CloudSend(nullptr, plain, nullptr, 1);
            EXPECT_EQ(answer.Status, row.Requests == 6 ? 302 : 200);
        }
        EXPECT_EQ(server.RequestCount(), row.Requests);
    }
}

TEST(CloudHttp, AnswersAboveTheirCapFailAsInvalid) {
    TRecordedSleeps sleeps;
    TFakeWebServer server([](const TFakeWebServer::TRequest&) {
        return TFakeWebServer::TAnswer{200, QByteArray(5000, 'x')};
    });
    TKXCloudRequest request = TKXCloudRequest::Create("GET", server.BaseUrl() + "/big");
    request.MaxAnswerBytes = 4096;
    const auto e = CaughtCloud<EKXSyncNetwork>([&] { CloudSend(nullptr, request, nullptr, 3); });
    EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Ungültige Antwort"))) << e.Message().toStdString();
    EXPECT_EQ(server.RequestCount(), 1);
    request.MaxAnswerBytes = 5000;
    EXPECT_EQ(CloudSend(nullptr, request, nullptr, 1).Body.size(), 5000);
}

TEST(CloudHttp, SenderCarriesMethodHeadersBodyAndReturnsHeaders) {
    TFakeWebServer server([](const TFakeWebServer::TRequest& request) {
        return TFakeWebServer::TAnswer{
            201, request.Method.toUtf8() + " " + request.Body, {{"X-Echo", "yes"}}, 0};
    });
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        TKXCloudRequest request = TKXCloudRequest::Create(method, server.BaseUrl() + "/m");
        request.AddHeader("X-One", "1");
        request.Body = "payload";
        const TKXCloudResponse response = CloudSend(nullptr, request, nullptr, 1);
        EXPECT_EQ(response.Status, 201);
        EXPECT_EQ(response.Text(), QString::fromLatin1(method) + QStringLiteral(" payload"));
        EXPECT_EQ(response.Header("x-echo"), QStringLiteral("yes"));
    }
    EXPECT_EQ(server.Requests().back().Header("x-one"), QStringLiteral("1"));
}

} // namespace
} // namespace kx
