#pragma once
// Ties the cloud drives into the program: their OAuth tokens in the settings table, that store as the
// shared token store of every OAuth client, and the store factories of the three kinds.

#include "sync/OAuth.h"

#include <QHash>
#include <mutex>

namespace kx {

// Tokens in the settings "sync.oauth.<kind>" of the application context, with a cache in front. The
// settings are touched on the main thread only: a load from another thread hands the read over and waits
// (never under the cache lock); a save fills the cache at once and queues the write. Any thread.
class TKXAppTokenStore : public IKXOAuthTokenStore {
public:
    QString LoadToken(const QString& kind) override;
    void SaveToken(const QString& kind, const QString& json) override;

private:
    std::mutex FLock;
    QHash<QString, QString> FCache;
};

// A kind of the table whose client says it is signed in; false for every other kind without making a
// client.
bool OAuthSignedIn(const QString& kind);

// Makes a TKXAppTokenStore the shared token store and registers the store factories of "gdrive",
// "dropbox" and "onedrive" (a kind that is not configured raises EKXSyncAuth "%1 ist in dieser Version
// noch nicht verfügbar."). Main thread, at start.
void RegisterCloudStores();

} // namespace kx
