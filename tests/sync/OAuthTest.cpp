/*
 * Checks the OAuth building blocks (PKCE values, provider table, token JSON) and then the client
 * that refreshes, exchanges, uses and revokes tokens. The client tests follow one path: Client()
 * puts a token into a memory store, a call on the client talks to the fake server, and Stored()
 * and LastForm() show what was kept and what was sent. The clock is fixed at KNow, so an expiry
 * can be given as an exact distance from now. Answers scripted on the fake server are used up in
 * order and stand in for its normal ones. Overrides and the shared token store are global and are
 * taken back by the tests that set them.
 */
#include "sync/OAuth.h"

#include "tests/support/FakeOAuthServer.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUrlQuery>

namespace kx {
namespace {

using test::CaughtCloud;
using test::TFakeOAuthServer;
using test::TFakeWebServer;

const QDateTime KNow(QDate(2026, 12, 14), QTime(12, 0, 0), Qt::UTC);

// Token expiries are seconds since the epoch. Taken from the instant the fixture's clock is fixed
// at, NowSec() - 1 is a token that ran out one second ago.
qint64 NowSec() {
    return KNow.toSecsSinceEpoch();
}

// Gives each test its own fake server, token store and fixed clock, so no token or request carries
// over from one test to the next.
class OAuthClientTest : public ::testing::Test {
protected:
    // Takes the built-in entry and swaps in test credentials and the fake server's addresses; what
    // differs between the providers otherwise, such as the scope, stays. Only gdrive gets a client
    // secret and only onedrive lacks a revocation address, and the tests below rely on both.
    TKXOAuthProviderInfo Info(const QString& kind = QStringLiteral("dropbox")) const {
        TKXOAuthProviderInfo info = OAuthProviderInfo(kind);
        info.ClientId = QStringLiteral("client-1");
        info.ClientSecret = kind == QLatin1String("gdrive") ? QStringLiteral("secret-1") : QString();
        info.AuthUrl = Fake.AuthUrl();
        info.TokenUrl = Fake.TokenUrl();
        info.RevokeUrl = kind == QLatin1String("onedrive") ? QString() : Fake.RevokeUrl();
        return info;
    }
    // A client whose store holds the token.
    std::shared_ptr<TKXOAuthClient> Client(const TKXOAuthToken& token,
                                           const QString& kind = QStringLiteral("dropbox")) {
        // An empty token becomes an empty text here, so Client({}) gives a client that is not
        // signed in.
        Store->SaveToken(kind, token.ToJson());
        return std::make_shared<TKXOAuthClient>(Info(kind), Store);
    }
    TKXOAuthToken Stored(const QString& kind = QStringLiteral("dropbox")) {
        return TKXOAuthToken::FromJson(Store->LoadToken(kind));
    }
    // The body of the latest request read as form fields. At least one request must have been
    // made, as back() of an empty list is undefined.
    QUrlQuery LastForm() const { return QUrlQuery(QString::fromUtf8(Fake.Server.Requests().back().Body)); }

    test::TFixedClock Clock{KNow};
    test::TRecordedSleeps Sleeps;
    TFakeOAuthServer Fake;
    std::shared_ptr<TKXOAuthMemoryTokenStore> Store = std::make_shared<TKXOAuthMemoryTokenStore>();
};

TEST(OAuthPkce, ChallengeIsTheSha256OfTheVerifierAsBase64Url) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(TKXPkce::ChallengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const TKXPkce a = TKXPkce::New();
    const TKXPkce b = TKXPkce::New();
    // Unpadded base64url puts 6 bits into a character: 43 characters are what 32 bytes need and 22
    // what 16 bytes need. 43 is also the shortest verifier the standard allows.
    EXPECT_EQ(a.Verifier.size(), 43);
    EXPECT_EQ(a.State.size(), 22);
    EXPECT_EQ(a.Challenge, TKXPkce::ChallengeOf(a.Verifier));
    // Verifier and state must be new for each sign-in; a constant would pass the length checks
    // above.
    EXPECT_NE(a.Verifier, b.Verifier);
    EXPECT_NE(a.State, b.State);
}

TEST(OAuthConfig, ProviderTableAndAuthorizeAddress) {
    // Kinds are recognised whatever their letter case.
    EXPECT_TRUE(IsOAuthKind(QStringLiteral("GDrive")));
    EXPECT_FALSE(IsOAuthKind(QStringLiteral("folder")));
    EXPECT_EQ(OAuthDisplayName(QStringLiteral("onedrive")), QStringLiteral("OneDrive"));
    // An unknown kind is shown under its own name, whereas asking for its provider entry throws.
    EXPECT_EQ(OAuthDisplayName(QStringLiteral("folder")), QStringLiteral("folder"));
    EXPECT_THROW(OAuthProviderInfo(QStringLiteral("box")), EKXSync);
    EXPECT_EQ(OAuthProviderInfo(QStringLiteral("onedrive")).LoopbackHost, QStringLiteral("localhost"));
    EXPECT_EQ(OAuthProviderInfo(QStringLiteral("gdrive")).MobileRedirect,
              QStringLiteral("com.velteric.karvex:/oauth2redirect"));
    EXPECT_EQ(LoopbackRedirectUri(QStringLiteral("127.0.0.1"), 53682),
              QStringLiteral("http://127.0.0.1:53682"));

    TKXOAuthProviderInfo dropbox = OAuthProviderInfo(QStringLiteral("dropbox"));
    // The space in the id shows the escaping: it must become %20 and not a plus sign.
    dropbox.ClientId = QStringLiteral("key 1");
    const QString url = BuildAuthorizeUrl(dropbox, QStringLiteral("http://127.0.0.1:53682"),
                                          QStringLiteral("st"), QStringLiteral("ch"));
    // Compares the whole address, so the order of the parameters is fixed too; the sign-in test
    // relies on how it begins.
    EXPECT_EQ(url,
              QStringLiteral("https://www.dropbox.com/oauth2/authorize?client_id=key%201&response_type=code"
                             "&redirect_uri=http%3A%2F%2F127.0.0.1%3A53682&state=st&code_challenge=ch"
                             "&code_challenge_method=S256&token_access_type=offline"));
    EXPECT_TRUE(
        BuildAuthorizeUrl(OAuthProviderInfo(QStringLiteral("gdrive")), "r", "s", "c")
            .contains(QStringLiteral("&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.appdata&")));
}

TEST(OAuthConfig, PlaceholdersLeaveAKindUnconfigured) {
    TKXOAuthProviderInfo info = OAuthProviderInfo(QStringLiteral("gdrive"));
    const struct {
        const char* Id;
        const char* Secret;
        bool Configured;
    } rows[] = {
        {"id-1", "s-1", true}, {"TODO-x", "s-1", false}, {"id-1", "TODO-y", false}, {"  ", "", false}};
    for (const auto& row : rows) {
        info.ClientId = QString::fromLatin1(row.Id);
        info.ClientSecret = QString::fromLatin1(row.Secret);
        OverrideOAuthProvider(QStringLiteral("gdrive"), info);
        EXPECT_EQ(OAuthConfigured(QStringLiteral("gdrive")), row.Configured) << row.Id << " " << row.Secret;
    }
    // Takes the override away again, since later tests in this process read the same table.
    OverrideOAuthProvider(QStringLiteral("gdrive"), std::nullopt);
    EXPECT_FALSE(OAuthConfigured(QStringLiteral("folder")));
}

TEST(OAuthToken, JsonRoundTripAndTolerantReading) {
    // The fields in order are access token, refresh token, scope and expiry.
    const TKXOAuthToken token{"a", "r", "s", 1765000000};
    const TKXOAuthToken back = TKXOAuthToken::FromJson(token.ToJson());
    EXPECT_EQ(back.AccessToken, "a");
    EXPECT_EQ(back.RefreshToken, "r");
    EXPECT_EQ(back.Scope, "s");
    EXPECT_EQ(back.ExpiresAt, 1765000000);
    // Text that is no JSON, or JSON that is no object, reads as an empty token instead of
    // throwing.
    EXPECT_TRUE(TKXOAuthToken::FromJson(QStringLiteral("not json")).IsEmpty());
    EXPECT_TRUE(TKXOAuthToken::FromJson(QStringLiteral("[1]")).IsEmpty());
    // 1e40 does not fit into 64 bits. It reads as 0, which the client takes as an unknown expiry,
    // and the rest of the token is still used.
    EXPECT_EQ(TKXOAuthToken::FromJson(QStringLiteral(R"({"refresh_token":"r","expires_at":1e40})")).ExpiresAt,
              0);
    // An empty token is written as an empty text and not as an empty JSON object.
    EXPECT_EQ(TKXOAuthToken().ToJson(), QString());
}

TEST_F(OAuthClientTest, AccessTokenRefreshesWithinTheMargin) {
    // The rows bracket the margin: with 120 seconds left the token is already refreshed, with 200
    // it is not. The row with -10 is a token past its expiry.
    const struct {
        qint64 ExpiresIn;
        bool Refreshed;
    } rows[] = {{100, true}, {120, true}, {200, false}, {-10, true}};
    for (const auto& row : rows) {
        // Puts both sides back to at-old, because a refresh in the row before has replaced the
        // access token.
        Fake.Grant("at-old", "rt-old");
        auto client = Client({"at-old", "rt-old", "", NowSec() + row.ExpiresIn});
        const QString token = client->AccessToken();
        // A refresh is recognised by its result: any token other than at-old must have come from
        // the server.
        EXPECT_EQ(token != QLatin1String("at-old"), row.Refreshed) << row.ExpiresIn;
    }
    // Without a known expiry an access token is used as it is.
    auto client = Client({"at-x", "rt-x", "", 0});
    EXPECT_EQ(client->AccessToken(), QStringLiteral("at-x"));
}

TEST_F(OAuthClientTest, RefreshKeepsTheRefreshTokenWhenTheAnswerHasNone) {
    Fake.Grant("at-old", "rt-keep");
    // The old scope differs from the one the server sends, so the checks below can tell what was
    // kept from what was replaced.
    auto client = Client({"at-old", "rt-keep", "old.scope", NowSec() - 1});
    const QString fresh = client->AccessToken();
    EXPECT_EQ(fresh, Fake.AccessToken());
    const TKXOAuthToken stored = Stored();
    EXPECT_EQ(stored.AccessToken, fresh);
    // The refresh token is carried over from the stored one, while access token, scope and expiry
    // come from the answer. The lifetime of 3600 seconds is turned into a point in time by adding
    // the fixed now.
    EXPECT_EQ(stored.RefreshToken, QStringLiteral("rt-keep"));
    EXPECT_EQ(stored.Scope, QStringLiteral("fake.scope"));
    EXPECT_EQ(stored.ExpiresAt, NowSec() + 3600);
    const QUrlQuery form = LastForm();
    EXPECT_EQ(form.queryItemValue("grant_type"), QStringLiteral("refresh_token"));
    EXPECT_EQ(form.queryItemValue("client_id"), QStringLiteral("client-1"));
    // Info() gives dropbox no secret, and a missing secret must leave the field out instead of
    // sending it empty.
    EXPECT_FALSE(form.hasQueryItem("client_secret"));
    EXPECT_FALSE(form.hasQueryItem("scope")); // sent only for OneDrive
}

TEST_F(OAuthClientTest, OneDriveRefreshSendsItsScope) {
    Fake.Grant("a", "r");
    auto client = Client({"a", "r", "", NowSec() - 1}, QStringLiteral("onedrive"));
    client->RefreshNow();
    // FullyDecoded turns the escapes of the form back, so the scope can be compared as plain text.
    EXPECT_EQ(LastForm().queryItemValue("scope", QUrl::FullyDecoded),
              QStringLiteral("Files.ReadWrite.AppFolder offline_access"));
}

TEST_F(OAuthClientTest, InvalidGrantSignsOut) {
    Fake.Grant("a", "rt-valid");
    // The store holds another refresh token than the one granted on the server, as if the session
    // had been ended from another place.
    auto client = Client({"a", "rt-revoked-elsewhere", "", NowSec() - 1});
    const auto e = CaughtCloud<EKXSyncAuth>([&] { client->AccessToken(); });
    EXPECT_EQ(e.Message(), QStringLiteral("Anmeldung bei Dropbox nötig: Sitzung abgelaufen"));
    // The refused token is removed from the store, so the next call finds the client signed out
    // and does not try the same token again.
    EXPECT_TRUE(Stored().IsEmpty());
    EXPECT_FALSE(client->SignedIn());
}

TEST_F(OAuthClientTest, RateLimitsAndTimeOutsKeepTheToken) {
    // The number of scripted answers must match the attempts: one for 408, five each for 429 and
    // 503. An answer left over would be served to the next status.
    for (const int status : {408, 429, 503}) {
        // 408 is answered once (not retried by the sender), the others on each of the five attempts.
        for (int i = 0; i < (status == 408 ? 1 : 5); ++i)
            Fake.Server.Script({status, R"({"error":"slow_down"})", {}, 0});
        auto client = Client({"a", "r", "", NowSec() - 1});
        // These states pass by themselves, so they raise the network error and not the one that
        // asks for a new sign-in.
        EXPECT_THROW(client->AccessToken(), EKXSyncNetwork) << status;
        EXPECT_EQ(Stored().RefreshToken, QStringLiteral("r")) << status;
        EXPECT_TRUE(client->SignedIn());
        Fake.Server.ClearRequests();
    }
}

TEST_F(OAuthClientTest, OtherRefusalsKeepTheTokenButInvalidClientSignsOut) {
    // The description in the answer, "odd", becomes the detail of the message. This refusal speaks
    // of the request and not of the token, so the token stays.
    Fake.Server.Script(TFakeWebServer::Json(400, R"({"error":"invalid_request","error_description":"odd"})"));
    auto client = Client({"a", "r", "", NowSec() - 1});
    const auto e = CaughtCloud<EKXSyncAuth>([&] { client->AccessToken(); });
    EXPECT_EQ(e.Message(), QStringLiteral("Anmeldung bei Dropbox nötig: odd"));
    EXPECT_FALSE(Stored().IsEmpty());
    // The same client tries again with the token it kept. This time the refusal concerns the
    // client itself, and the stored token is removed.
    Fake.Server.Script(TFakeWebServer::Json(401, R"({"error":"invalid_client"})"));
    EXPECT_THROW(client->AccessToken(), EKXSyncAuth);
    EXPECT_TRUE(Stored().IsEmpty());
}

TEST_F(OAuthClientTest, NoTokenOrOnlyAnExpiredAccessTokenRaisesAuth) {
    // The two cases differ in their detail: with no token at all the user was never signed in,
    // with an expired access token and no refresh token the session has ended.
    auto none = Client({});
    EXPECT_EQ(CaughtCloud<EKXSyncAuth>([&] { none->AccessToken(); }).Detail(),
              QStringLiteral("nicht angemeldet"));
    auto accessOnly = Client({"a", "", "", NowSec() - 1});
    EXPECT_EQ(CaughtCloud<EKXSyncAuth>([&] { accessOnly->AccessToken(); }).Detail(),
              QStringLiteral("Sitzung abgelaufen"));
    EXPECT_TRUE(Stored().IsEmpty());
    // Neither case can be helped by asking the server, so no request may have been sent.
    EXPECT_EQ(Fake.Server.RequestCount(), 0);
}

TEST_F(OAuthClientTest, AnswerWithoutAccessTokenSavesNothing) {
    // A successful status with a refresh token but no access token. Saving it in part would
    // replace the working "r" by "x", so the stored token must come through untouched.
    Fake.Server.Script(TFakeWebServer::Json(200, R"({"refresh_token":"x"})"));
    auto client = Client({"a", "r", "", NowSec() - 1});
    EXPECT_EQ(CaughtCloud<EKXSyncAuth>([&] { client->AccessToken(); }).Detail(),
              QStringLiteral("Ungültige Antwort des Anbieters"));
    EXPECT_EQ(Stored().RefreshToken, QStringLiteral("r"));
}

TEST_F(OAuthClientTest, SendRefreshesOnceAfter401AndRetries) {
    Fake.Grant("at-server", "rt-1");
    // Expiry 0 means unknown, so the client sends at-stale without refreshing first. The 401 it
    // gets then sets off the refresh, and the request goes out again with the new token.
    auto client = Client({"at-stale", "rt-1", "", 0});
    TKXCloudRequest request = TKXCloudRequest::Create("GET", Fake.ResourceUrl());
    const TKXCloudResponse response = client->Send(request);
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Text(), QStringLiteral("resource"));
    EXPECT_EQ(Fake.Refreshes(), 1);
    EXPECT_EQ(request.Header("Authorization"), QString()); // the caller's request stays without the token

    // A second 401 after the refresh raises; the refreshed token stays stored.
    Fake.Server.Script(TFakeWebServer::Json(401, R"({"error":{"message":"nope"}})"));
    // The second of three answers belongs to the refresh between the two refused attempts. It is a
    // success, which is why at-new2 is stored although the call as a whole raises.
    Fake.Server.Script(TFakeWebServer::Json(200, R"({"access_token":"at-new2"})"));
    Fake.Server.Script(TFakeWebServer::Json(401, R"({"error":{"message":"still nope"}})"));
    const auto e = CaughtCloud<EKXSyncAuth>([&] { client->Send(request); });
    EXPECT_EQ(e.Detail(), QStringLiteral("still nope"));
    EXPECT_EQ(Stored().AccessToken, QStringLiteral("at-new2"));
}

TEST_F(OAuthClientTest, ExchangeCodeStoresTheTokensAndSendsTheVerifier) {
    const TKXPkce pkce = TKXPkce::New();
    // The server is told the challenge and the client sends the verifier, so the exchange succeeds
    // only if the two belong together.
    Fake.ExpectCode("code-1", pkce.Challenge);
    auto client = std::make_shared<TKXOAuthClient>(Info(QStringLiteral("gdrive")), Store);
    EXPECT_FALSE(client->SignedIn());
    client->ExchangeCode("code-1", pkce.Verifier, "http://127.0.0.1:4000");
    EXPECT_TRUE(client->SignedIn());
    EXPECT_EQ(Stored("gdrive").AccessToken, Fake.AccessToken());
    const QUrlQuery form = LastForm();
    // Here the kind is gdrive, which has a secret in Info(), so the field must be sent.
    EXPECT_EQ(form.queryItemValue("client_secret"), QStringLiteral("secret-1"));
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:4000"));

    Fake.ExpectCode("code-2", pkce.Challenge);
    // The code is the expected one and the verifier is not, so the refusal comes from the PKCE
    // comparison.
    const auto e = CaughtCloud<EKXSyncAuth>([&] { client->ExchangeCode("code-2", "wrong-verifier", "r"); });
    EXPECT_EQ(e.Detail(), QStringLiteral("invalid_grant (fake)"));
    EXPECT_TRUE(client->SignedIn()); // a failed exchange leaves the stored tokens alone
}

TEST_F(OAuthClientTest, SignOutRevokesAsEachProviderWants) {
    auto gdrive = Client({"at-g", "rt-g", "", 0}, QStringLiteral("gdrive"));
    gdrive->SignOut(true);
    EXPECT_FALSE(gdrive->SignedIn());
    // Google gets the refresh token as a form field, Dropbox below gets the access token in the
    // Authorization header.
    EXPECT_EQ(LastForm().queryItemValue("token"), QStringLiteral("rt-g"));

    auto dropbox = Client({"at-d", "rt-d", "", 0});
    dropbox->SignOut(true);
    EXPECT_EQ(Fake.Server.Requests().back().Header("Authorization"), QStringLiteral("Bearer at-d"));

    // Neither of the next two sign-outs may reach the server: onedrive has no revocation address,
    // and SignOut(false) does not ask for a revocation.
    const int before = Fake.Server.RequestCount();
    Client({"at-o", "rt-o", "", 0}, QStringLiteral("onedrive"))->SignOut(true);
    Client({"at-x", "rt-x", "", 0})->SignOut(false);
    EXPECT_EQ(Fake.Server.RequestCount(), before);

    // A revocation that fails is ignored: the local sign-out has happened.
    Fake.Server.Script({500, {}, {}, 0});
    Fake.Server.Script({500, {}, {}, 0});
    auto failing = Client({"a", "r", "", 0}, QStringLiteral("gdrive"));
    // The server's error must not reach the caller, and the token must be gone from the store all
    // the same.
    EXPECT_NO_THROW(failing->SignOut(true));
    EXPECT_TRUE(Stored("gdrive").IsEmpty());
}

TEST(OAuthClients, OneClientPerKindOnTheSharedStore) {
    auto store = std::make_shared<TKXOAuthMemoryTokenStore>();
    store->SaveToken("onedrive", TKXOAuthToken{"a", "r", "", 0}.ToJson());
    // Set for the whole process; the clients that OAuthClient() hands out read their tokens from
    // it.
    SetOAuthTokenStore(store);
    // The kind is brought to one letter case before the lookup, so both spellings give the same
    // client object.
    EXPECT_EQ(OAuthClient("OneDrive"), OAuthClient("onedrive"));
    EXPECT_TRUE(OAuthClient("onedrive")->SignedIn());
    EXPECT_FALSE(OAuthClient("gdrive")->SignedIn());
    EXPECT_THROW(OAuthClient("box"), EKXSync);
    // Takes the shared store away, so the token saved above can no longer be seen, here or in
    // later tests.
    SetOAuthTokenStore(nullptr);
    EXPECT_FALSE(OAuthClient("onedrive")->SignedIn());
}

} // namespace
} // namespace kx
