/*
 * Signs the program in to cloud providers with OAuth 2 and keeps their access tokens usable.
 * BuildAuthorizeUrl starts a sign-in with the values of a TKXPkce, ExchangeCode turns the returned
 * code into a token, and Send then puts that token on each request and renews it when needed. A
 * TKXOAuthClient holds its token in FToken under FLock and writes each change to its token store;
 * an empty token means signed out. OAuthClient hands out one shared client per kind from a table
 * with its own lock, and replacing the store empties that table.
 */
#include "sync/OAuth.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "sync/Texts.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <openssl/rand.h>

namespace kx {

namespace {

// %1 is the provider's display name, %2 the reason: one of the short texts below or the provider's
// own error.
const char* const KSignInNeeded = "Anmeldung bei %1 nötig: %2";
const char* const KBadAnswer = "Ungültige Antwort des Anbieters";
const char* const KNotSignedIn = "nicht angemeldet";
const char* const KExpired = "Sitzung abgelaufen";
const char* const KNoConnection = "Keine Verbindung zum Speicher (%1).";
const char* const KNoRandom = "Zufallszahlen nicht verfügbar";

constexpr int KTokenAttempts = 5;
constexpr int KSendAttempts = 5;
constexpr int KRevokeAttempts = 2;
// Seconds before the expiry at which a token already counts as used up, so that it does not run
// out during a request.
constexpr qint64 KRefreshMarginSec = 120;

const QString KForm = QStringLiteral("application/x-www-form-urlencoded");

qint64 NowSec() {
    return TKXClock::NowUnixMs() / 1000;
}

// RAND_bytes reports success with exactly 1. Anything else raises, since verifier and state must
// not be built from bytes that were never filled.
QByteArray RandomBytes(int count) {
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw EKXSync(QString::fromUtf8(KNoRandom));
    return bytes;
}

// The table of clients and the store given to new ones; Lock guards both.
struct TClients {
    std::mutex Lock;
    IKXOAuthTokenStorePtr Store;
    QHash<QString, IKXOAuthClientPtr> Items;
};

TClients& Clients() {
    // Made on first use, which the language guarantees to happen once even with several threads.
    static TClients clients;
    return clients;
}

} // namespace

void RegisterOAuthTexts() {
    // clang-format off
    RegisterErrorTexts({
        KSignInNeeded, "Sign-in to %1 required: %2",
        KBadAnswer, "Invalid response from the provider",
        KNotSignedIn, "not signed in",
        KExpired, "session expired",
        KNoRandom, "Random numbers not available",
    });
    // clang-format on
}

// ExpiresAt 0 means the lifetime is unknown: such a token is used until the provider answers 401.
// With ExpiresAt 10000 and a margin of 120 the result is true from 9880 on.
bool TKXOAuthToken::NeedsRefresh(qint64 nowSec, qint64 marginSec) const {
    return AccessToken.isEmpty() || (ExpiresAt > 0 && nowSec >= ExpiresAt - marginSec);
}

// An empty token becomes an empty text, which FromJson reads back as an empty token; this is how a
// sign-out is stored.
QString TKXOAuthToken::ToJson() const {
    if (IsEmpty())
        return {};
    const QJsonObject object{{QStringLiteral("access_token"), AccessToken},
                             {QStringLiteral("refresh_token"), RefreshToken},
                             {QStringLiteral("scope"), Scope},
                             {QStringLiteral("expires_at"), static_cast<double>(ExpiresAt)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Never fails on damaged text: what is no JSON object gives an empty token, so the user has to
// sign in again. A negative expiry becomes 0, that is unknown.
TKXOAuthToken TKXOAuthToken::FromJson(const QString& json) {
    TKXOAuthToken token;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return token;
    const QJsonObject object = doc.object();
    token.AccessToken = JsonMemberText(object, QStringLiteral("access_token"));
    token.RefreshToken = JsonMemberText(object, QStringLiteral("refresh_token"));
    token.Scope = JsonMemberText(object, QStringLiteral("scope"));
    token.ExpiresAt = std::max<qint64>(0, JsonInt64(object, QStringLiteral("expires_at"), 0));
    return token;
}

QString TKXOAuthMemoryTokenStore::LoadToken(const QString& kind) {
    std::lock_guard guard(FLock);
    return FItems.value(kind);
}

void TKXOAuthMemoryTokenStore::SaveToken(const QString& kind, const QString& json) {
    std::lock_guard guard(FLock);
    FItems.insert(kind, json);
}

// The verifier stays here until ExchangeCode sends it; just its hash, the challenge, goes into the
// authorize address. Each sign-in needs a new set.
TKXPkce TKXPkce::New() {
    TKXPkce pkce;
    pkce.Verifier = Base64Url(RandomBytes(32));
    pkce.Challenge = ChallengeOf(pkce.Verifier);
    pkce.State = Base64Url(RandomBytes(16));
    return pkce;
}

QString TKXPkce::ChallengeOf(const QString& verifier) {
    return Base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

void TKXPkce::Wipe() {
    for (QString* value : {&Verifier, &Challenge, &State}) {
        value->fill(QLatin1Char('0'));
        value->clear();
    }
}

// redirect has to be the same text that ExchangeCode sends later, because the provider compares
// the two.
QString BuildAuthorizeUrl(const TKXOAuthProviderInfo& info, const QString& redirect, const QString& state,
                          const QString& challenge) {
    QString url = info.AuthUrl + QLatin1Char('?') +
                  BuildQuery({{QStringLiteral("client_id"), info.ClientId},
                              {QStringLiteral("response_type"), QStringLiteral("code")},
                              {QStringLiteral("redirect_uri"), redirect},
                              {QStringLiteral("scope"), info.Scope},
                              {QStringLiteral("state"), state},
                              {QStringLiteral("code_challenge"), challenge},
                              {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}});
    // Appended as it stands, so it must already be encoded as a query.
    if (!info.ExtraAuthParams.isEmpty())
        url += QLatin1Char('&') + info.ExtraAuthParams;
    return url;
}

// Without a store the tokens live in memory and are gone with the client.
TKXOAuthClient::TKXOAuthClient(TKXOAuthProviderInfo info, IKXOAuthTokenStorePtr store, TKXCloudHttp http)
    : FInfo(std::move(info)), FStore(store ? std::move(store) : std::make_shared<TKXOAuthMemoryTokenStore>()),
      FHttp(CloudHttpOrDefault(std::move(http))) {}

// Does not return. Callers that must clear the token do so before they call it.
void TKXOAuthClient::RaiseAuth(const QString& detail) const {
    throw EKXSyncAuth(QString::fromUtf8(KSignInNeeded), {FInfo.DisplayName, detail});
}

// The caller holds FLock. The store is read once, and an empty result counts as loaded too, so a
// later change made directly in the store goes unnoticed by this client.
void TKXOAuthClient::EnsureLoaded() {
    if (FLoaded)
        return;
    FToken = TKXOAuthToken::FromJson(FStore->LoadToken(FInfo.Kind));
    FLoaded = true;
}

// The caller holds FLock. An empty token signs out, in memory and in the store.
void TKXOAuthClient::Save(const TKXOAuthToken& token) {
    FToken = token;
    FLoaded = true;
    FStore->SaveToken(FInfo.Kind, token.ToJson());
}

bool TKXOAuthClient::SignedIn() {
    std::lock_guard guard(FLock);
    EnsureLoaded();
    return !FToken.IsEmpty();
}

// The lock is held during the refresh as well. Threads that come meanwhile wait, then find the new
// token and do not refresh again.
QString TKXOAuthClient::AccessToken() {
    std::lock_guard guard(FLock);
    EnsureLoaded();
    if (FToken.IsEmpty())
        RaiseAuth(QString::fromUtf8(KNotSignedIn));
    if (FToken.NeedsRefresh(NowSec(), KRefreshMarginSec))
        return RefreshLocked();
    return FToken.AccessToken;
}

// Refreshes whatever ExpiresAt says: Send calls it after a 401, when the provider has refused a
// token that still looked valid.
QString TKXOAuthClient::RefreshNow() {
    std::lock_guard guard(FLock);
    EnsureLoaded();
    return RefreshLocked();
}

TKXCloudRequest TKXOAuthClient::TokenRequest(const QString& form) const {
    TKXCloudRequest request = TKXCloudRequest::Create(QStringLiteral("POST"), FInfo.TokenUrl);
    request.AddHeader(QStringLiteral("Content-Type"), KForm);
    request.AddHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    request.Body = form.toUtf8();
    return request;
}

// token is what to build on: the current one for a refresh, an empty one for a new sign-in. An
// answer may leave out refresh token and scope, and the old ones are then kept; losing the refresh
// token would end the session at the next expiry.
TKXOAuthToken TKXOAuthClient::Merged(const TKXCloudResponse& response, TKXOAuthToken token) const {
    const std::optional<QJsonObject> answer = response.JsonObject();
    const QString access = answer ? JsonMemberText(*answer, QStringLiteral("access_token")) : QString();
    if (access.isEmpty())
        RaiseAuth(QString::fromUtf8(KBadAnswer));
    token.AccessToken = access;
    const QString refresh = JsonMemberText(*answer, QStringLiteral("refresh_token"));
    if (!refresh.isEmpty())
        token.RefreshToken = refresh;
    const QString scope = JsonMemberText(*answer, QStringLiteral("scope"));
    if (!scope.isEmpty())
        token.Scope = scope;
    // A lifetime beyond ten years is no real answer; it would only overflow the sum.
    const qint64 expiresIn = JsonInt64(*answer, QStringLiteral("expires_in"), 0);
    // With expires_in 3600 at second 1000000 the token expires at 1003600. A missing, negative or
    // excessive lifetime gives 0, unknown.
    token.ExpiresAt = expiresIn > 0 && expiresIn < 315360000 ? NowSec() + expiresIn : 0;
    return token;
}

// The caller holds FLock, so nothing called from here may take it again. It returns the new access
// token or raises; whether the stored sign-in survives depends on the kind of failure.
QString TKXOAuthClient::RefreshLocked() {
    if (FToken.RefreshToken.isEmpty()) {
        if (FToken.IsEmpty())
            RaiseAuth(QString::fromUtf8(KNotSignedIn));
        // An access token that cannot be renewed is finished. It is cleared first, so that
        // SignedIn turns false before the error reaches the user.
        Save({});
        RaiseAuth(QString::fromUtf8(KExpired));
    }
    const bool sendScope = FInfo.Kind == QLatin1String("onedrive");
    const QString form = BuildQuery({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                     {QStringLiteral("refresh_token"), FToken.RefreshToken},
                                     {QStringLiteral("client_id"), FInfo.ClientId},
                                     {QStringLiteral("client_secret"), FInfo.ClientSecret},
                                     {QStringLiteral("scope"), sendScope ? FInfo.Scope : QString()}});
    const TKXCloudResponse response = CloudSend(FHttp, TokenRequest(form), nullptr, KTokenAttempts);
    if (response.IsSuccess()) {
        // Merged runs before Save: an unusable answer raises and leaves the old token in place.
        Save(Merged(response, FToken));
        return FToken.AccessToken;
    }
    // A time-out or a rate limit says nothing about the grant: the sign-in stays.
    const bool refused =
        response.Status >= 400 && response.Status <= 499 && response.Status != 408 && response.Status != 429;
    // Server errors, 408 and 429 land here as a network failure, so the user can try again without
    // a new sign-in. A 400 goes on to the checks below.
    if (!refused)
        throw EKXSyncNetwork(QString::fromUtf8(KNoConnection), {CloudErrorText(response)});
    const std::optional<QJsonObject> answer = response.JsonObject();
    const QString error = answer ? JsonMemberText(*answer, QStringLiteral("error")) : QString();
    if (error == QLatin1String("invalid_grant")) {
        Save({});
        RaiseAuth(QString::fromUtf8(KExpired));
    }
    // Only a refused grant or client ends the sign-in; other refusals may pass.
    if (error == QLatin1String("invalid_client"))
        Save({});
    RaiseAuth(CloudErrorText(response));
}

// verifier must be the one whose challenge went into the authorize address. The exchange runs
// without the lock, so other threads can work with the old token meanwhile; a failure leaves that
// token untouched.
void TKXOAuthClient::ExchangeCode(const QString& code, const QString& verifier, const QString& redirect) {
    const QString form = BuildQuery({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                     {QStringLiteral("code"), code},
                                     {QStringLiteral("redirect_uri"), redirect},
                                     {QStringLiteral("client_id"), FInfo.ClientId},
                                     {QStringLiteral("client_secret"), FInfo.ClientSecret},
                                     {QStringLiteral("code_verifier"), verifier}});
    const TKXCloudResponse response = CloudSend(FHttp, TokenRequest(form), nullptr, KTokenAttempts);
    if (!response.IsSuccess())
        RaiseAuth(CloudErrorText(response));
    const TKXOAuthToken token = Merged(response, {});
    std::lock_guard guard(FLock);
    Save(token);
}

// Signs out locally first and tells the provider afterwards, outside the lock: a slow or dead
// connection neither blocks other threads nor keeps the user signed in. The copy is needed because
// Save clears FToken.
void TKXOAuthClient::SignOut(bool revoke) {
    TKXOAuthToken previous;
    {
        std::lock_guard guard(FLock);
        EnsureLoaded();
        previous = FToken;
        Save({});
    }
    if (revoke && !previous.IsEmpty() && !FInfo.RevokeUrl.isEmpty())
        Revoke(previous);
}

void TKXOAuthClient::Revoke(const TKXOAuthToken& token) {
    TKXCloudRequest request = TKXCloudRequest::Create(QStringLiteral("POST"), FInfo.RevokeUrl);
    if (FInfo.Kind == QLatin1String("gdrive")) {
        request.AddHeader(QStringLiteral("Content-Type"), KForm);
        // The refresh token is preferred, as it stands for the whole grant; the access token is
        // the fallback.
        const QString which = token.RefreshToken.isEmpty() ? token.AccessToken : token.RefreshToken;
        request.Body = BuildQuery({{QStringLiteral("token"), which}}).toUtf8();
    } else if (FInfo.Kind == QLatin1String("dropbox") && !token.AccessToken.isEmpty()) {
        request.AddHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.AccessToken);
    } else {
        // For other kinds, or a dropbox token without an access token, nothing is sent.
        return;
    }
    try {
        CloudSend(FHttp, request, nullptr, KRevokeAttempts);
    } catch (const std::exception&) {
        // The local sign-out has happened; the provider forgets the grant by itself in time.
    }
}

// Callers get every status but a lasting 401 back, error statuses included, and must check it
// themselves.
TKXCloudResponse TKXOAuthClient::Send(const TKXCloudRequest& request, const TKXCloudRetryIf& retryIf) {
    // Works on a copy, so the second try starts without the old Authorization header and the
    // caller's request stays unchanged.
    auto authorised = [&request](const QString& token) {
        TKXCloudRequest copy = request;
        copy.AddHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        return copy;
    };
    TKXCloudResponse response = CloudSend(FHttp, authorised(AccessToken()), retryIf, KSendAttempts);
    if (response.Status != 401)
        return response;
    // One refresh and one more round. A second 401 with a new token will not be cured by another
    // refresh, so it becomes a sign-in error.
    response = CloudSend(FHttp, authorised(RefreshNow()), retryIf, KSendAttempts);
    if (response.Status == 401)
        RaiseAuth(CloudErrorText(response));
    return response;
}

IKXOAuthClientPtr OAuthClient(const QString& kind) {
    const TKXOAuthProviderInfo info = OAuthProviderInfo(kind); // raises for an unknown kind
    TClients& clients = Clients();
    std::lock_guard guard(clients.Lock);
    // A reference into the table: the assignment below fills the entry, which stays null until
    // then. The lock must cover its whole use, as another insert could move it.
    IKXOAuthClientPtr& client = clients.Items[info.Kind];
    if (!client) {
        if (!clients.Store)
            clients.Store = std::make_shared<TKXOAuthMemoryTokenStore>();
        client = std::make_shared<TKXOAuthClient>(info, clients.Store);
    }
    return client;
}

void SetOAuthTokenStore(IKXOAuthTokenStorePtr store) {
    TClients& clients = Clients();
    std::lock_guard guard(clients.Lock);
    clients.Store = store ? std::move(store) : std::make_shared<TKXOAuthMemoryTokenStore>();
    // Existing clients hold the store they were made with, so they are dropped and made anew on
    // demand. Whoever still keeps a pointer to one goes on with the old store.
    clients.Items.clear();
}

void ForgetOAuthClient(const QString& kind) {
    TClients& clients = Clients();
    std::lock_guard guard(clients.Lock);
    // Relies on the kinds in the provider rows, the keys used by OAuthClient, being lower case.
    clients.Items.remove(AsciiLower(kind));
}

void OverrideOAuthProvider(const QString& kind, std::optional<TKXOAuthProviderInfo> info) {
    // The row changes before the client is dropped; in the other order a call in between could
    // make a new client from the old row and keep it.
    SetOAuthProviderRow(kind, std::move(info));
    ForgetOAuthClient(kind);
}

} // namespace kx
