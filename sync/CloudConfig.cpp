/*
 * Supplies the OAuth settings for signing in to Google Drive, Dropbox and OneDrive, put together
 * from build-time client ids and fixed endpoints. A lookup checks the kind, lowers its case and
 * takes a replacement row if one is set; otherwise it builds a fresh row for the platform. The
 * replacement rows are the only state that changes, and a mutex guards them. The test for a
 * configured kind uses the same lookup, so a replacement row decides that answer too.
 */
#include "sync/CloudConfig.h"

#include "core/Text.h"
#include "sync/SyncStore.h"
#include "sync/Texts.h"

#include <QHash>
#include <mutex>

// The application's registrations with the providers come from the build configuration
// (sync/CMakeLists.txt), never from the repository.
#ifndef KX_OAUTH_GDRIVE_CLIENT_ID
#define KX_OAUTH_GDRIVE_CLIENT_ID "TODO-gdrive-client-id"
#endif
#ifndef KX_OAUTH_GDRIVE_CLIENT_SECRET
#define KX_OAUTH_GDRIVE_CLIENT_SECRET "TODO-gdrive-client-secret"
#endif
#ifndef KX_OAUTH_GDRIVE_ANDROID_CLIENT_ID
#define KX_OAUTH_GDRIVE_ANDROID_CLIENT_ID "TODO-gdrive-android-client-id"
#endif
#ifndef KX_OAUTH_GDRIVE_IOS_CLIENT_ID
#define KX_OAUTH_GDRIVE_IOS_CLIENT_ID "TODO-gdrive-ios-client-id"
#endif
#ifndef KX_OAUTH_DROPBOX_CLIENT_ID
#define KX_OAUTH_DROPBOX_CLIENT_ID "TODO-dropbox-app-key"
#endif
#ifndef KX_OAUTH_ONEDRIVE_CLIENT_ID
#define KX_OAUTH_ONEDRIVE_CLIENT_ID "TODO-onedrive-client-id"
#endif

namespace kx {

namespace {

const QString KBundleId = QStringLiteral("com.velteric.karvex");
// Serves both as the key of the registered translation and as the text that is thrown, so the two
// cannot drift apart.
const char* const KUnknownProvider = "Unbekannter Cloud-Anbieter: %1";

// Rows is keyed by the lower-case kind and may only be touched while Lock is held. There is one
// row per kind, whatever the platform.
struct TOverrides {
    std::mutex Lock;
    QHash<QString, TKXOAuthProviderInfo> Rows;
};

// The static is created on first use, which C++ makes thread-safe, so callers do not depend on the
// order in which globals are set up.
TOverrides& Overrides() {
    static TOverrides overrides;
    return overrides;
}

// "123-abc.apps.googleusercontent.com" -> "com.googleusercontent.apps.123-abc"
QString IosScheme(const QString& clientId) {
    // An id without dots, such as the iOS placeholder, comes back unchanged.
    const QStringList parts = clientId.split(QLatin1Char('.'));
    QStringList reversed;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        reversed += *it;
    return reversed.join(QLatin1Char('.'));
}

// Expects a kind that is already checked and in lower case: anything other than "gdrive" and
// "dropbox" ends in the OneDrive branch.
TKXOAuthProviderInfo TableRow(const QString& kind, const QString& platform) {
    TKXOAuthProviderInfo info;
    info.Kind = kind;
    info.DisplayName = OAuthDisplayName(kind);
    info.MobileScheme = KBundleId;
    info.LoopbackHost = QStringLiteral("127.0.0.1");
    if (kind == QLatin1String("gdrive")) {
        info.ClientId = QStringLiteral(KX_OAUTH_GDRIVE_CLIENT_ID);
        info.ClientSecret = QStringLiteral(KX_OAUTH_GDRIVE_CLIENT_SECRET);
        if (platform == QLatin1String("android")) {
            info.ClientId = QStringLiteral(KX_OAUTH_GDRIVE_ANDROID_CLIENT_ID);
            // Drops the desktop secret set above, as Google's Android clients have none.
            info.ClientSecret.clear();
        } else if (platform == QLatin1String("ios")) {
            info.ClientId = QStringLiteral(KX_OAUTH_GDRIVE_IOS_CLIENT_ID);
            info.ClientSecret.clear();
            info.MobileScheme = IosScheme(info.ClientId);
        }
        info.AuthUrl = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
        info.TokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
        info.RevokeUrl = QStringLiteral("https://oauth2.googleapis.com/revoke");
        info.Scope = QStringLiteral("https://www.googleapis.com/auth/drive.appdata");
        // Offline access asks Google for a refresh token, and the forced consent makes it issue
        // one again on a repeated sign-in.
        info.ExtraAuthParams = QStringLiteral("access_type=offline&prompt=consent");
    } else if (kind == QLatin1String("dropbox")) {
        // No secret is set for Dropbox or OneDrive, so only the client id decides whether they
        // count as configured.
        info.ClientId = QStringLiteral(KX_OAUTH_DROPBOX_CLIENT_ID);
        info.AuthUrl = QStringLiteral("https://www.dropbox.com/oauth2/authorize");
        info.TokenUrl = QStringLiteral("https://api.dropboxapi.com/oauth2/token");
        info.RevokeUrl = QStringLiteral("https://api.dropboxapi.com/2/auth/token/revoke");
        info.ExtraAuthParams = QStringLiteral("token_access_type=offline");
    } else {
        info.ClientId = QStringLiteral(KX_OAUTH_ONEDRIVE_CLIENT_ID);
        info.AuthUrl = QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize");
        info.TokenUrl = QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/token");
        // The scope offline_access is what makes Microsoft return a refresh token. RevokeUrl stays
        // empty in this branch.
        info.Scope = QStringLiteral("Files.ReadWrite.AppFolder offline_access");
        info.LoopbackHost = QStringLiteral("localhost");
        info.ExtraAuthParams = QStringLiteral("prompt=select_account");
    }
    // Has to follow the branches, because Google on iOS replaces the scheme:
    // "com.googleusercontent.apps.123-abc" gives
    // "com.googleusercontent.apps.123-abc:/oauth2redirect".
    info.MobileRedirect = info.MobileScheme + QStringLiteral(":/oauth2redirect");
    return info;
}

} // namespace

void RegisterCloudConfigTexts() {
    RegisterErrorTexts({KUnknownProvider, "Unknown cloud provider: %1"});
}

bool IsOAuthKind(const QString& kind) {
    const QString lower = AsciiLower(kind);
    return lower == QLatin1String("gdrive") || lower == QLatin1String("dropbox") ||
           lower == QLatin1String("onedrive");
}

QString OAuthPlatform() {
    return QStringLiteral("desktop");
}

QString OAuthDisplayName(const QString& kind) {
    const QString lower = AsciiLower(kind);
    if (lower == QLatin1String("gdrive"))
        return QStringLiteral("Google Drive");
    if (lower == QLatin1String("dropbox"))
        return QStringLiteral("Dropbox");
    if (lower == QLatin1String("onedrive"))
        return QStringLiteral("OneDrive");
    return kind;
}

TKXOAuthProviderInfo OAuthProviderInfo(const QString& kind, const QString& platform) {
    // Runs before the replacement rows are consulted, so a row stored under an unknown kind is
    // never returned. The error names the kind as the caller wrote it.
    if (!IsOAuthKind(kind))
        throw EKXSync(QString::fromUtf8(KUnknownProvider), {kind});
    const QString lower = AsciiLower(kind);
    {
        TOverrides& overrides = Overrides();
        // Held until the row has been copied into the return value. A replacement row is returned
        // whatever platform was asked for.
        std::lock_guard guard(overrides.Lock);
        const auto it = overrides.Rows.constFind(lower);
        if (it != overrides.Rows.constEnd())
            return *it;
    }
    return TableRow(lower, platform);
}

bool OAuthConfigured(const QString& kind) {
    // Answers false for an unknown kind, where OAuthProviderInfo would throw.
    if (!IsOAuthKind(kind))
        return false;
    const TKXOAuthProviderInfo info = OAuthProviderInfo(kind);
    return !info.ClientId.trimmed().isEmpty() && !info.ClientId.startsWith(QLatin1String("TODO-")) &&
           !info.ClientSecret.startsWith(QLatin1String("TODO-"));
}

QString LoopbackRedirectUri(const QString& host, int port) {
    return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(port);
}

// The row is stored as given: fields left empty are not filled in from the table. A second call
// for the same kind replaces the first, and removing a row that is not there changes nothing.
void SetOAuthProviderRow(const QString& kind, std::optional<TKXOAuthProviderInfo> info) {
    const QString lower = AsciiLower(kind);
    TOverrides& overrides = Overrides();
    std::lock_guard guard(overrides.Lock);
    if (info)
        overrides.Rows.insert(lower, *info);
    else
        overrides.Rows.remove(lower);
}

} // namespace kx
