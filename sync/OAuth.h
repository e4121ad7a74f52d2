#pragma once
// OAuth 2.0 with PKCE for the cloud drives: the token record, the pluggable token stores, the client that
// keeps, refreshes, revokes and uses the tokens of one provider, and the process-wide clients by kind.

#include "sync/CloudConfig.h"
#include "sync/CloudHttp.h"

#include <QHash>
#include <functional>
#include <memory>
#include <mutex>

namespace kx {

// Expiry in Unix seconds (UTC); 0: no known expiry.
struct TKXOAuthToken {
    QString AccessToken;
    QString RefreshToken;
    QString Scope;
    qint64 ExpiresAt = 0;

    bool IsEmpty() const { return AccessToken.isEmpty() && RefreshToken.isEmpty(); }
    // The access token is empty, or it expires within marginSec of now.
    bool NeedsRefresh(qint64 nowSec, qint64 marginSec) const;
    // {"access_token","refresh_token","scope","expires_at"}; an empty token is the empty text.
    QString ToJson() const;
    // Missing members are empty or 0; empty text or no JSON object gives the empty token.
    static TKXOAuthToken FromJson(const QString& json);
};

// Where the tokens of the providers live. An empty JSON means signed out. Any thread.
class IKXOAuthTokenStore {
public:
    virtual ~IKXOAuthTokenStore() = default;
    virtual QString LoadToken(const QString& kind) = 0;
    virtual void SaveToken(const QString& kind, const QString& json) = 0;
};
using IKXOAuthTokenStorePtr = std::shared_ptr<IKXOAuthTokenStore>;

// Tokens in memory only: the store of a client made without one.
class TKXOAuthMemoryTokenStore : public IKXOAuthTokenStore {
public:
    QString LoadToken(const QString& kind) override;
    void SaveToken(const QString& kind, const QString& json) override;

private:
    std::mutex FLock;
    QHash<QString, QString> FItems;
};

// Tokens through two functions; a null load loads nothing, a null save drops the save.
class TKXOAuthCallbackTokenStore : public IKXOAuthTokenStore {
public:
    TKXOAuthCallbackTokenStore(std::function<QString(const QString&)> load,
                               std::function<void(const QString&, const QString&)> save)
        : FLoad(std::move(load)), FSave(std::move(save)) {}
    QString LoadToken(const QString& kind) override { return FLoad ? FLoad(kind) : QString(); }
    void SaveToken(const QString& kind, const QString& json) override {
        if (FSave)
            FSave(kind, json);
    }

private:
    std::function<QString(const QString&)> FLoad;
    std::function<void(const QString&, const QString&)> FSave;
};

// The verifier (43 characters), its S256 challenge and the state (22 characters) of one sign-in.
struct TKXPkce {
    QString Verifier;
    QString Challenge;
    QString State;
    static TKXPkce New();
    // Base64Url(SHA-256 of the verifier's characters).
    static QString ChallengeOf(const QString& verifier);
    void Wipe();
};

// The provider's authorisation address for a sign-in with PKCE.
QString BuildAuthorizeUrl(const TKXOAuthProviderInfo& info, const QString& redirect, const QString& state,
                          const QString& challenge);

// The tokens of one provider and the requests authorised by them. Failures: EKXSyncAuth "Anmeldung bei %1
// nötig: %2" (provider, detail) when no usable sign-in is there, EKXSyncNetwork when the provider cannot
// be reached. Any thread: token handling is serialised by the client's lock, also across a refresh.
class IKXOAuthClient {
public:
    virtual ~IKXOAuthClient() = default;
    virtual QString Kind() const = 0;
    virtual TKXOAuthProviderInfo Info() const = 0;
    // An access or a refresh token is stored.
    virtual bool SignedIn() = 0;
    // A usable access token, refreshed first when it expires within 120 s.
    virtual QString AccessToken() = 0;
    virtual QString RefreshNow() = 0;
    // Completes a sign-in: the code for tokens, which are stored.
    virtual void ExchangeCode(const QString& code, const QString& verifier, const QString& redirect) = 0;
    // Forgets the tokens; with revoke, also tells the provider (its failures are ignored).
    virtual void SignOut(bool revoke) = 0;
    // The request with the bearer header through CloudSend (5 attempts); a 401 refreshes and sends once
    // more. Every other answer, failures too, is returned for the caller to judge.
    virtual TKXCloudResponse Send(const TKXCloudRequest& request,
                                  const TKXCloudRetryIf& retryIf = nullptr) = 0;
    // The plain sender, for requests that must not carry the bearer header.
    virtual TKXCloudHttp Http() const = 0;
};
using IKXOAuthClientPtr = std::shared_ptr<IKXOAuthClient>;

class TKXOAuthClient : public IKXOAuthClient {
public:
    // A null store is a new memory store, a null http the default sender.
    TKXOAuthClient(TKXOAuthProviderInfo info, IKXOAuthTokenStorePtr store, TKXCloudHttp http = nullptr);

    QString Kind() const override { return FInfo.Kind; }
    TKXOAuthProviderInfo Info() const override { return FInfo; }
    bool SignedIn() override;
    QString AccessToken() override;
    QString RefreshNow() override;
    void ExchangeCode(const QString& code, const QString& verifier, const QString& redirect) override;
    void SignOut(bool revoke) override;
    TKXCloudResponse Send(const TKXCloudRequest& request, const TKXCloudRetryIf& retryIf = nullptr) override;
    TKXCloudHttp Http() const override { return FHttp; }

private:
    void EnsureLoaded();
    void Save(const TKXOAuthToken& token);
    QString RefreshLocked();
    TKXCloudRequest TokenRequest(const QString& form) const;
    TKXOAuthToken Merged(const TKXCloudResponse& response, TKXOAuthToken token) const;
    void Revoke(const TKXOAuthToken& token);
    [[noreturn]] void RaiseAuth(const QString& detail) const;

    TKXOAuthProviderInfo FInfo;
    IKXOAuthTokenStorePtr FStore;
    TKXCloudHttp FHttp;
    std::mutex FLock;
    TKXOAuthToken FToken;
    bool FLoaded = false;
};

// The process-wide client of the kind (ASCII lower-cased), made on first use with the shared token store
// and the default sender. Unknown kinds raise EKXSync (see OAuthProviderInfo).
IKXOAuthClientPtr OAuthClient(const QString& kind);
// Sets the shared token store (null: a new memory store) and drops every cached client.
void SetOAuthTokenStore(IKXOAuthTokenStorePtr store);
// Drops the cached client of the kind, so the next OAuthClient builds it again.
void ForgetOAuthClient(const QString& kind);
// Puts a row in place of the table's row of its kind (SetOAuthProviderRow; tests point a kind at a fake
// server), nullopt takes the table's row back, and drops the cached client of the kind. Not for use
// while syncing.
void OverrideOAuthProvider(const QString& kind, std::optional<TKXOAuthProviderInfo> info);

} // namespace kx
