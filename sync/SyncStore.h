#pragma once
// Sync storage: the contract every back end honours, object names, the sync error family, the HTTP
// records of the maker's cloud store, the registry of back ends and the folder store.

#include "core/Errors.h"
#include "core/SyncLocal.h"
#include "sync/SyncContainerBound.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

// A storage failure. Code is the service's short error code and HttpStatus its status (empty and 0 when
// the failure did not come from a service answer). Messages are the service's or the store's own text.
class EKXSync : public EKXError {
public:
    explicit EKXSync(QString message, QString code = {}, int httpStatus = 0)
        : EKXError(std::move(message)), FCode(std::move(code)), FHttpStatus(httpStatus) {}
    // A text with placeholders and their values (see EKXError).
    EKXSync(QString text, QStringList args, QString code = {}, int httpStatus = 0)
        : EKXError(std::move(text), std::move(args)), FCode(std::move(code)), FHttpStatus(httpStatus) {}
    // Without it, EKXSync(text, {value}) would take the one value for the code and leave the text's
    // placeholder empty: a braced list always means the values.
    EKXSync(QString text, std::initializer_list<QString> args, QString code = {}, int httpStatus = 0)
        : EKXSync(std::move(text), QStringList(args), std::move(code), httpStatus) {}
    const QString& Code() const noexcept { return FCode; }
    int HttpStatus() const noexcept { return FHttpStatus; }

private:
    QString FCode;
    int FHttpStatus;
};

#define KX_SYNC_ERROR(Name)                                                                                  \
    class Name : public EKXSync {                                                                            \
    public:                                                                                                  \
        using EKXSync::EKXSync;                                                                              \
    };
KX_SYNC_ERROR(EKXSyncAuth)  // 401; a missing or unusable sign-in
KX_SYNC_ERROR(EKXSyncQuota) // 413, 507: storage full
KX_SYNC_ERROR(
    EKXSyncNetwork) // no connection, time-outs, 429 and 5xx after retries, unreadable answers, files
KX_SYNC_ERROR(EKXSyncNotFound)  // object or space missing
KX_SYNC_ERROR(EKXSyncForbidden) // 403
KX_SYNC_ERROR(EKXSyncConflict)  // 409
KX_SYNC_ERROR(EKXSyncWrongCode) // the data does not open with the sync code
KX_SYNC_ERROR(EKXSyncCancelled) // a run was cancelled
// Something that no object can be stands at an object's name (a folder, a FIFO, a socket, a device):
// only that object is unusable, the rest of the space is not.
KX_SYNC_ERROR(EKXSyncNotAFile)
// An object of the space that does not decode with the space's key, or is not what its name says (a
// package whose maker or number differ from its name): only that object is unusable. Whether the code
// is wrong is the space's own key check's to say (EKXSyncWrongCode).
KX_SYNC_ERROR(EKXSyncDamaged)
#undef KX_SYNC_ERROR
// An object larger than any object of its kind may be (ObjectBoundOf), by its size or by an answer that
// grew past the bound: only that object is unusable. Of the network family, as a transfer that grew too
// long is one for every other call.
class EKXSyncTooLarge : public EKXSyncNetwork {
public:
    using EKXSyncNetwork::EKXSyncNetwork;
};
// Whether a failure to read one object leaves only that object unusable: it is damaged, too large, no
// regular file, a link, or refused by the store for itself (EKXSyncForbidden, or a failure of the
// family that names no cause); not a lost connection, a sign-in, a full store, a wrong code, a missing
// object or a cancelled run, which say nothing of the object.
bool IsObjectUnusable(const std::exception& error);

// One entry of a listing. Size 0 and an invalid Modified where the back end does not report them.
// Regular is false where something other than a regular file stands at the name (a folder, FIFO,
// socket, device or link), which only a store on a file system lists.
struct TKXSyncObject {
    QString Name;
    qint64 Size = 0;
    QDateTime Modified;
    QString Tag;
    bool Regular = true;
};

// Non-empty, no leading "/", no ".." or "//", only a-z, 0-9, "-", ".", "_" and "/".
bool IsValidObjectName(const QString& name);
// Raises EKXSync "Ungültiger Objektname: %s" for an invalid name.
void CheckObjectName(const QString& name);

// The flat namespace of named objects the sync engine sees. Every failure is a member of the EKXSync
// family. An instance is used by one thread at a time.
class IKXSyncStore {
public:
    virtual ~IKXSyncStore() = default;
    virtual QString Kind() const = 0;
    // Every object whose name starts with prefix (case-sensitive; empty lists all), in no set order.
    virtual std::vector<TKXSyncObject> List(const QString& prefix) = 0;
    // Raises EKXSyncNotFound for a missing object.
    virtual QByteArray Get(const QString& name) = 0;
    // Whether something stands at the name now, asked of the store by that name (not from a listing,
    // which may lag). By default a Get; a store that can answer without the bytes does.
    virtual bool Exists(const QString& name);
    // Creates or replaces the object as a whole; a reader never sees a half-written object.
    virtual void Put(const QString& name, const QByteArray& data) = 0;
    // A missing object is not an error.
    virtual void Delete(const QString& name) = 0;
    // Used and total bytes (total -1 without limit); false and both 0 when unknown.
    virtual bool Quota(qint64& used, qint64& total) = 0;
};
using IKXSyncStorePtr = std::shared_ptr<IKXSyncStore>;

struct TKXHeader {
    QString Name;
    QString Value;
};

struct TKXHttpRequest {
    QString Method;
    QString Url;
    std::vector<TKXHeader> Headers;
    QByteArray Body;
    QString ContentType; // empty: no body type
};

struct TKXHttpResponse {
    int Status = 0;
    QByteArray Body;
    QString ETag;
    QString Text() const { return QString::fromUtf8(Body); }
};

// Sends one request and returns every status as an answer; raises only when no answer could be had.
using TKXHttpFunc = std::function<TKXHttpResponse(const TKXHttpRequest&)>;

// No answer could be had (no connection, a time-out, a broken transfer). Deliberately outside the EKXSync
// family: the stores retry it and then report it as EKXSyncNetwork with this text as the detail.
class EKXHttpTransport : public EKXError {
public:
    using EKXError::EKXError;
};

// libcurl: connect time-out 15 s, answer time-out 120 s, TLS verification on, redirects never followed
// (a 3xx is an answer like any other, so a token never travels to another host). Setting *abort from
// another thread ends a transfer in progress with EKXSyncCancelled. Raises EKXHttpTransport when no answer
// could be had. The method is compared ignoring case: GET sends no body, PUT and every other method
// (sent as POST) send the body.
TKXHttpFunc DefaultHttpFunc(std::shared_ptr<const std::atomic<bool>> abort = nullptr);

// Store factories by kind, for back ends the engine does not know. Thread-safe.
using TKXSyncStoreFactory = std::function<IKXSyncStorePtr(const QString& spaceId)>;
// Kinds are ASCII lower-cased; a later registration of a kind replaces the earlier one.
void RegisterSyncStore(const QString& kind, TKXSyncStoreFactory factory);
// Null when no factory is registered for the kind.
IKXSyncStorePtr CreateSyncStore(const QString& kind, const QString& spaceId);

// The platform name sent to services and written into device records.
QString SyncPlatformName();

// The most bytes the object of that name may have, by its kind: a receipt ("att/...") the bound of its
// container at the upload limit, every other object KSyncObjectBound. A larger one is no object of a
// space.
qint64 ObjectBoundOf(const QString& name);

// A folder on a local or mounted disk; object levels are subfolders. Writes go to a temporary file beside
// the target, which is then renamed over it, so readers see the old or the new object, never a part.
// Every other failure of an object is EKXSyncNetwork "Sync-Objekt nicht zugänglich: <name> (<the file
// system's message>)".
class TKXFolderSyncStore : public IKXSyncStore {
public:
    // Creates the folder with all missing parents; a relative root is taken from the working folder.
    explicit TKXFolderSyncStore(const QString& root);
    QString Kind() const override { return QStringLiteral("folder"); }
    // Lists every regular file and whatever else stands at an object's name: a FIFO, socket or device,
    // and a folder or link whose last level has an extension, as every object's name has and no folder
    // of objects has; those are not Regular, and Get refuses them by name. Links are never followed.
    // On its way through the whole folder (whatever the prefix) it removes the temporary files of puts
    // a killed process left: regular files named "<object name>.<digits>.tmp" that lay unchanged for an
    // hour by the program clock (TKXClock).
    std::vector<TKXSyncObject> List(const QString& prefix) override;
    // Raises EKXSync "Sync-Objekt zu groß" for a file above ObjectBoundOf(name) before reading any of it,
    // and EKXSyncNotAFile "Sync-Objekt ist keine Datei" at once for anything but a regular file at the
    // name (a FIFO, a socket, a device, a folder), without waiting for it; EKXSync "Verknüpfung im
    // Sync-Ordner nicht erlaubt" for a link.
    QByteArray Get(const QString& name) override;
    // True for whatever stands at the name, a link itself; never follows it.
    bool Exists(const QString& name) override;
    // Replaces a file, FIFO or link at the name (never what a link leads to); raises EKXSyncNotAFile
    // "Sync-Objekt ist keine Datei" for a folder there.
    void Put(const QString& name, const QByteArray& data) override;
    // Removes what is at the name, a link itself; raises EKXSyncNotAFile "Sync-Objekt ist keine Datei"
    // for a folder there.
    void Delete(const QString& name) override;
    bool Quota(qint64& used, qint64& total) override;
    const QString& Root() const { return FRoot; }

private:
    QString PathOf(const QString& name) const;
    QString FRoot;
};

} // namespace kx
