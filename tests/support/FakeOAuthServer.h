#pragma once
// A fake OAuth 2.0 provider for tests, on the fake HTTP server: the token endpoint (authorisation code
// with PKCE S256, refresh), the revocation endpoint and one protected resource that checks the bearer
// token. Tokens it issues are "at-<n>" and "rt-<n>".

#include "tests/support/FakeWebServer.h"

#include <QString>
#include <mutex>

namespace kx::test {

class TFakeOAuthServer {
public:
    TFakeOAuthServer();

    QString TokenUrl() const { return Server.BaseUrl() + QStringLiteral("/token"); }
    QString RevokeUrl() const { return Server.BaseUrl() + QStringLiteral("/revoke"); }
    QString AuthUrl() const { return Server.BaseUrl() + QStringLiteral("/auth"); }
    // GET answers 200 "resource" to the current access token, 401 otherwise.
    QString ResourceUrl() const { return Server.BaseUrl() + QStringLiteral("/resource"); }

    // The code the next exchange accepts and the challenge its verifier must match.
    void ExpectCode(const QString& code, const QString& challenge);
    // Makes a refresh token valid (as if issued earlier) and the access token that goes with it.
    void Grant(const QString& accessToken, const QString& refreshToken);
    // Whether refresh answers carry a new refresh token (default: no, as the providers mostly do).
    void SetRotateRefresh(bool rotate);
    // Lifetime sent as expires_in (0: none).
    void SetExpiresIn(int seconds);
    QString AccessToken() const;
    int Refreshes() const;

    TFakeWebServer Server;

private:
    TFakeWebServer::TAnswer Handle(const TFakeWebServer::TRequest& request);
    QByteArray Issue(bool withRefresh);

    mutable std::mutex FLock;
    QString FCode;
    QString FChallenge;
    QString FAccess;
    QString FRefresh;
    bool FRotate = false;
    int FExpiresIn = 3600;
    int FCounter = 0;
    int FRefreshes = 0;
};

} // namespace kx::test
