#pragma once
// The provider table of the three cloud drives: display names, the application's client ids (build
// configuration), the OAuth endpoints and the loopback host each provider expects.

#include <QString>
#include <optional>

namespace kx {

struct TKXOAuthProviderInfo {
    QString Kind;
    QString DisplayName;
    QString ClientId;
    QString ClientSecret;
    QString AuthUrl;
    QString TokenUrl;
    QString RevokeUrl;
    QString Scope;
    QString LoopbackHost;
    QString ExtraAuthParams;
    QString MobileScheme;
    QString MobileRedirect;
};

// "gdrive", "dropbox", "onedrive" (ASCII case ignored).
bool IsOAuthKind(const QString& kind);
// "desktop": the platform this program asks the table for.
QString OAuthPlatform();
// "Google Drive", "Dropbox", "OneDrive"; any other kind as it is.
QString OAuthDisplayName(const QString& kind);
// The table row of the kind for the platform ("desktop", "android", "ios"). Raises EKXSync
// "Unbekannter Cloud-Anbieter: %1" (the kind) for any other kind. Client ids and the Google client secret
// come from the build configuration; unset ones are placeholders starting with "TODO-".
TKXOAuthProviderInfo OAuthProviderInfo(const QString& kind, const QString& platform = OAuthPlatform());
// A kind of the table whose client id is set and neither it nor the client secret is a placeholder.
bool OAuthConfigured(const QString& kind);
// "http://" + host + ":" + port, no path.
QString LoopbackRedirectUri(const QString& host, int port);

// Puts a row in place of the table's row of its kind (tests point a kind at a fake server); nullopt
// takes the table's row back. The table only: OverrideOAuthProvider (sync/OAuth.h) also drops the
// cached client. Not for use while syncing.
void SetOAuthProviderRow(const QString& kind, std::optional<TKXOAuthProviderInfo> info);

} // namespace kx
