#pragma once
// The sync stores of the three cloud drives: Google Drive (files in the application data folder),
// Dropbox (a folder tree under /Karvex-Sync) and OneDrive (a folder tree in the application's folder).
// Every request goes through the OAuth client of the kind; failures are members of the EKXSync family.

#include "sync/OAuth.h"
#include "sync/SyncStore.h"

#include <QHash>
#include <mutex>

namespace kx {

// Google Drive: flat files "Karvex-Sync/<space>/<name>" in "appDataFolder", tagged with the space and
// the area (the name's first level) so that listings filter on the server. Several files of one name
// are tolerated: the newest wins, Delete removes all. File ids learned from listings, searches and
// uploads are cached (guarded by a lock; requests run outside it).
class TKXGDriveStore : public IKXSyncStore {
public:
    // apiBase: the Drive API's address (tests: a fake on 127.0.0.1); empty is Google's.
    TKXGDriveStore(const QString& spaceId, IKXOAuthClientPtr auth, const QString& apiBase = {});
    QString Kind() const override { return QStringLiteral("gdrive"); }
    std::vector<TKXSyncObject> List(const QString& prefix) override;
    QByteArray Get(const QString& name) override;
    void Put(const QString& name, const QByteArray& data) override;
    void Delete(const QString& name) override;
    bool Quota(qint64& used, qint64& total) override;

    // Objects of this many bytes and more go through a resumable upload.
    static constexpr qint64 KResumableFrom = 5LL * 1024 * 1024;

private:
    TKXCloudResponse Send(TKXCloudRequest request);
    void Check(const TKXCloudResponse& response, const QString& hint) const;
    QString FileName(const QString& name) const;
    QString SpaceFilter() const;
    std::vector<QString> FindIds(const QString& name);
    QString ResolveId(const QString& name);
    void Remember(const QString& name, const QString& id);
    void Forget(const QString& name);
    // The new file's id, empty when the answer names none; nullopt when id was stale (404).
    std::optional<QString> Upload(const QString& name, const QByteArray& data, const QString& id);
    QString Metadata(const QString& name, bool create) const;

    QString FSpace;
    IKXOAuthClientPtr FAuth;
    QString FApi;
    std::mutex FLock;
    QHash<QString, QString> FIds;
};

// Dropbox: the object pk/d/1.kxp is the file /Karvex-Sync/<space>/pk/d/1.kxp. Objects above 32 MiB go
// through an upload session in 8 MiB pieces. No mutable state: any thread.
class TKXDropboxStore : public IKXSyncStore {
public:
    // apiBase and contentBase: the RPC and content hosts (tests: a fake); empty are Dropbox's.
    TKXDropboxStore(const QString& spaceId, IKXOAuthClientPtr auth, const QString& apiBase = {},
                    const QString& contentBase = {});
    QString Kind() const override { return QStringLiteral("dropbox"); }
    std::vector<TKXSyncObject> List(const QString& prefix) override;
    QByteArray Get(const QString& name) override;
    void Put(const QString& name, const QByteArray& data) override;
    void Delete(const QString& name) override;
    bool Quota(qint64& used, qint64& total) override;

    static constexpr qint64 KSingleUploadMax = 32LL * 1024 * 1024;
    static constexpr qint64 KSessionPiece = 8LL * 1024 * 1024;

private:
    TKXCloudResponse Rpc(const QString& endpoint, const QString& argument);
    TKXCloudResponse Content(const QString& endpoint, const QString& argument, const QByteArray& data,
                             bool upload);
    void Check(const TKXCloudResponse& response, const QString& context) const;
    QString Root() const;
    QString PathOf(const QString& name) const;
    QString CommitInfo(const QString& name) const;

    QString FSpace;
    IKXOAuthClientPtr FAuth;
    QString FApi;
    QString FContent;
};

// OneDrive: the object pk/d/1.kxp is the item Karvex-Sync/<space>/pk/d/1.kxp below the application's
// folder, addressed by path through Microsoft Graph. Objects above 4 MiB go through an upload session
// in 10 MiB pieces, sent without the bearer header. One thread at a time.
class TKXOneDriveStore : public IKXSyncStore {
public:
    // graphBase: the Graph API's address (tests: a fake); empty is Microsoft's.
    TKXOneDriveStore(const QString& spaceId, IKXOAuthClientPtr auth, const QString& graphBase = {});
    QString Kind() const override { return QStringLiteral("onedrive"); }
    std::vector<TKXSyncObject> List(const QString& prefix) override;
    QByteArray Get(const QString& name) override;
    void Put(const QString& name, const QByteArray& data) override;
    void Delete(const QString& name) override;
    bool Quota(qint64& used, qint64& total) override;

    static constexpr qint64 KSingleUploadMax = 4LL * 1024 * 1024;
    static constexpr qint64 KSessionPiece = 10LL * 1024 * 1024;

private:
    TKXCloudResponse Send(const QString& method, const QString& url, const QByteArray& body = {},
                          const QString& contentType = {}, int timeoutMs = 0);
    void Check(const TKXCloudResponse& response, const QString& context) const;
    QString ItemAddress(const QString& relative) const;
    void ListFolder(const QString& folder, const QString& prefix, std::vector<TKXSyncObject>& result);
    void UploadSession(const QString& name, const QByteArray& data);

    QString FSpace;
    IKXOAuthClientPtr FAuth;
    QString FGraph;
    bool FRootChecked = false;
};

// Registers the store factories of "gdrive", "dropbox" and "onedrive" with the process-wide OAuth
// clients; a kind that is not configured raises EKXSyncAuth. Called by RegisterCloudStores.
void RegisterCloudStoreFactories();

} // namespace kx
