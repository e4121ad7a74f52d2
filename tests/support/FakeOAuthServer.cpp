/*
 * Answers token, revocation and resource requests from a few values a test sets beforehand. The
 * constructor hooks Handle into the web server, whose thread then calls it, while the test's own
 * thread uses the setters; FLock guards the state they share. A test calls ExpectCode or Grant
 * first, since both grant types are refused while no code or refresh token is set. Successful
 * exchanges and refreshes go through Issue, which replaces the current access token.
 */
#include "tests/support/FakeOAuthServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace kx::test {

namespace {

TFakeWebServer::TAnswer Refuse(const char* error) {
    return TFakeWebServer::Json(
        400, QJsonDocument(
                 QJsonObject{{"error", error}, {"error_description", QString::fromLatin1(error) + " (fake)"}})
                 .toJson(QJsonDocument::Compact));
}

QString Form(const QUrlQuery& form, const char* name) {
    return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

} // namespace

TFakeOAuthServer::TFakeOAuthServer() {
    Server.SetHandler([this](const TFakeWebServer::TRequest& request) { return Handle(request); });
}

void TFakeOAuthServer::ExpectCode(const QString& code, const QString& challenge) {
    std::lock_guard guard(FLock);
    FCode = code;
    FChallenge = challenge;
}

void TFakeOAuthServer::Grant(const QString& accessToken, const QString& refreshToken) {
    std::lock_guard guard(FLock);
    FAccess = accessToken;
    FRefresh = refreshToken;
}

void TFakeOAuthServer::SetRotateRefresh(bool rotate) {
    std::lock_guard guard(FLock);
    FRotate = rotate;
}

void TFakeOAuthServer::SetExpiresIn(int seconds) {
    std::lock_guard guard(FLock);
    FExpiresIn = seconds;
}

QString TFakeOAuthServer::AccessToken() const {
    std::lock_guard guard(FLock);
    return FAccess;
}

int TFakeOAuthServer::Refreshes() const {
    std::lock_guard guard(FLock);
    return FRefreshes;
}

// Runs with FLock already held by Handle and must not lock again, as std::mutex is not recursive.
// Both token kinds share one counter: a code exchange gives at-1 and rt-1, a refresh without
// rotation gives at-2 while rt-1 stays valid, and one with rotation then gives at-3 and rt-3.
QByteArray TFakeOAuthServer::Issue(bool withRefresh) {
    ++FCounter;
    FAccess = QStringLiteral("at-%1").arg(FCounter);
    QJsonObject answer{{"access_token", FAccess}, {"token_type", "Bearer"}, {"scope", "fake.scope"}};
    if (FExpiresIn > 0)
        answer.insert("expires_in", FExpiresIn);
    if (withRefresh) {
        FRefresh = QStringLiteral("rt-%1").arg(FCounter);
        answer.insert("refresh_token", FRefresh);
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

TFakeWebServer::TAnswer TFakeOAuthServer::Handle(const TFakeWebServer::TRequest& request) {
    std::lock_guard guard(FLock);
    const QString path = request.Path();
    if (path == QLatin1String("/resource")) {
        // Before a token is issued or granted, this is 401 whatever the header holds. Older access
        // tokens fail too, as just the latest is kept.
        if (!FAccess.isEmpty() && request.Header("Authorization") == QStringLiteral("Bearer ") + FAccess)
            return {200, "resource"};
        return TFakeWebServer::Json(401,
                                    R"({"error":{"code":"InvalidAuthenticationToken","message":"expired"}})");
    }
    if (path == QLatin1String("/revoke"))
        return {200, {}};
    if (path != QLatin1String("/token") || request.Method != QLatin1String("POST"))
        return {404, {}};
    const QUrlQuery form(QString::fromUtf8(request.Body));
    const QString grant = Form(form, "grant_type");
    if (grant == QLatin1String("authorization_code")) {
        // The verifier's SHA-256 as unpadded base64url, 43 characters for 32 bytes, has to equal
        // the stored challenge.
        const QString challenge = QString::fromLatin1(
            QCryptographicHash::hash(Form(form, "code_verifier").toUtf8(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (FCode.isEmpty() || Form(form, "code") != FCode || challenge != FChallenge)
            return Refuse("invalid_grant");
        // A code works once; a refused attempt returns earlier and leaves it usable.
        FCode.clear();
        return TFakeWebServer::Json(200, Issue(true));
    }
    if (grant == QLatin1String("refresh_token")) {
        if (FRefresh.isEmpty() || Form(form, "refresh_token") != FRefresh)
            return Refuse("invalid_grant");
        // Counted after the check, so refused refreshes do not show in Refreshes().
        ++FRefreshes;
        return TFakeWebServer::Json(200, Issue(FRotate));
    }
    return Refuse("unsupported_grant_type");
}

} // namespace kx::test
