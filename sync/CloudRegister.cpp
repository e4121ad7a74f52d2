#include "sync/CloudRegister.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "sync/CloudDrives.h"
#include "sync/Texts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace kx {

namespace {

const char* const KNotAvailable = "%1 ist in dieser Version noch nicht verfügbar.";

QString SettingKey(const QString& kind) {
    return QStringLiteral("sync.oauth.") + kind;
}

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

QString ReadSetting(const QString& kind) {
    return TKXApp::Current().Setting(SettingKey(kind));
}

// Reads on the main thread; from another thread the caller waits for the main thread's answer.
QString ReadOnMainThread(const QString& kind) {
    if (OnMainThread())
        return ReadSetting(kind);
    QString value;
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                value = ReadSetting(kind);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return value;
}

void WriteSetting(const QString& kind, const QString& json) {
    try {
        TKXApp::Current().SetSetting(SettingKey(kind), json);
    } catch (const std::exception& e) {
        // The cache holds the token for this run; only the next start will ask for a sign-in again.
        qWarning("KX Sync: Anmeldung nicht gespeichert: %s", e.what());
    }
}

} // namespace

void RegisterCloudRegisterTexts() {
    RegisterErrorTexts({KNotAvailable, "%1 is not available in this version yet."});
}

QString TKXAppTokenStore::LoadToken(const QString& kind) {
    {
        std::lock_guard guard(FLock);
        const auto it = FCache.constFind(kind);
        if (it != FCache.constEnd())
            return *it;
    }
    const QString value = ReadOnMainThread(kind);
    std::lock_guard guard(FLock);
    // A save that came in meanwhile is newer than what was read.
    return *FCache.insert(kind, FCache.value(kind, value));
}

void TKXAppTokenStore::SaveToken(const QString& kind, const QString& json) {
    {
        std::lock_guard guard(FLock);
        FCache.insert(kind, json);
    }
    if (OnMainThread())
        WriteSetting(kind, json);
    else
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [kind, json] { WriteSetting(kind, json); }, Qt::QueuedConnection);
}

bool OAuthSignedIn(const QString& kind) {
    return IsOAuthKind(kind) && OAuthClient(kind)->SignedIn();
}

void RegisterCloudStoreFactories() {
    // The store is made with the client of its kind; a kind this build has no registration for says so.
    auto factory = [](const QString& kind, auto make) {
        RegisterSyncStore(kind, [kind, make](const QString& spaceId) -> IKXSyncStorePtr {
            if (!OAuthConfigured(kind))
                throw EKXSyncAuth(QString::fromUtf8(KNotAvailable), {OAuthDisplayName(kind)});
            return make(spaceId, OAuthClient(kind));
        });
    };
    factory(QStringLiteral("gdrive"), [](const QString& space, IKXOAuthClientPtr auth) {
        return std::make_shared<TKXGDriveStore>(space, std::move(auth));
    });
    factory(QStringLiteral("dropbox"), [](const QString& space, IKXOAuthClientPtr auth) {
        return std::make_shared<TKXDropboxStore>(space, std::move(auth));
    });
    factory(QStringLiteral("onedrive"), [](const QString& space, IKXOAuthClientPtr auth) {
        return std::make_shared<TKXOneDriveStore>(space, std::move(auth));
    });
}

void RegisterCloudStores() {
    SetOAuthTokenStore(std::make_shared<TKXAppTokenStore>());
    RegisterCloudStoreFactories();
}

} // namespace kx
