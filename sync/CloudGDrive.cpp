// The Google Drive store.
#include "sync/CloudDrives.h"

#include "core/Lang.h"
#include "sync/Texts.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>

namespace kx {

namespace {

// These texts are both the thrown message and the key under which RegisterGDriveTexts files the
// English wording, so both places must use the same constant.
const char* const KNoSession = "Google Drive: Upload-Sitzung ohne Adresse";
const char* const KForeignSession = "Google Drive: Upload-Sitzung mit fremder Adresse";

const QString KGDriveContext = QStringLiteral("Google Drive");
const QString KJsonUtf8 = QStringLiteral("application/json; charset=UTF-8");
const QString KOctets = QStringLiteral("application/octet-stream");
// Three minutes for a download or a multipart upload, ten minutes for the single PUT that carries
// a large object.
constexpr int KTransferTimeoutMs = 180000;
constexpr int KSessionTimeoutMs = 600000;

// The search text lacks its first letter on purpose: it matches both "rateLimitExceeded" and
// "userRateLimitExceeded", and the search is case-sensitive.
bool IsRateLimit(const TKXCloudResponse& response) {
    return response.Status == 403 && response.Body.contains("ateLimitExceeded");
}

// Both spellings are needed. "storageQuotaExceeded" has a capital Q and so does not contain
// "quotaExceeded".
bool IsQuotaFull(const TKXCloudResponse& response) {
    return response.Status == 403 &&
           (response.Body.contains("storageQuotaExceeded") || response.Body.contains("quotaExceeded"));
}

// A value inside a Drive search expression: backslashes doubled first, then quotes escaped.
QString SearchValue(QString value) {
    // In the other order the backslash put before a quote would be doubled as well, and the quote
    // would then end the value. As written, a'b\c becomes a\'b\\c.
    return value.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("'"), QLatin1String("\\'"));
}

// The area is the part before the first slash: "snap/1" gives "snap", a name without a slash gives
// an empty text. Metadata stores it and List searches by it, so both must cut it the same way.
QString AreaOf(const QString& name) {
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash);
}

// Twelve random bytes, filled as three 32-bit numbers, give 16 Base64 characters without padding.
// Upload does not search the data for the boundary; it relies on 96 random bits not turning up
// there by chance. The two replacements leave letters and digits after the prefix.
QString Boundary() {
    QByteArray random(12, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(random.data()), 3);
    return QStringLiteral("kx_") + Base64Url(random)
                                       .replace(QLatin1Char('-'), QLatin1Char('x'))
                                       .replace(QLatin1Char('_'), QLatin1Char('y'));
}

// QUrl reports a missing port as -1, so an address that spells out the default port does not match
// one that leaves it out. The comparison then refuses rather than accepts.
bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace

void RegisterGDriveTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNoSession, "Google Drive: upload session without address",
        KForeignSession, "Google Drive: upload session at a foreign address",
    });
    // clang-format on
}

TKXGDriveStore::TKXGDriveStore(const QString& spaceId, IKXOAuthClientPtr auth, const QString& apiBase)
    : FSpace(spaceId.toLower()), FAuth(std::move(auth)),
      FApi(apiBase.isEmpty() ? QStringLiteral("https://www.googleapis.com") : apiBase) {
    // The paths appended later begin with a slash, so one left at the end of the base would be
    // doubled.
    while (FApi.endsWith(QLatin1Char('/')))
        FApi.chop(1);
}

// Drive reports rate limits as 403, which IsRetryStatus does not include, so IsRateLimit is handed
// along as an extra reason to retry.
TKXCloudResponse TKXGDriveStore::Send(TKXCloudRequest request) {
    return FAuth->Send(request, IsRateLimit);
}

// A 403 from Drive can mean a full storage, too many requests or a real refusal. The first two are
// picked out by the body before CheckCloudResponse, which would make each of them
// EKXSyncForbidden. A rate limit becomes a network error, the same type that status 429 gets.
void TKXGDriveStore::Check(const TKXCloudResponse& response, const QString& hint) const {
    if (response.IsSuccess())
        return;
    if (IsQuotaFull(response))
        throw EKXSyncQuota(KGDriveContext + QStringLiteral(": ") + CloudErrorText(response));
    if (IsRateLimit(response))
        throw EKXSyncNetwork(KGDriveContext + QStringLiteral(": ") + CloudErrorText(response));
    CheckCloudResponse(response, KGDriveContext, hint);
}

// Drive has no paths here: each object is created directly in appDataFolder, and its whole path,
// slashes included, is the file name. In space "ab" the object "snap/1" is named
// "Karvex-Sync/ab/snap/1".
QString TKXGDriveStore::FileName(const QString& name) const {
    return QStringLiteral("Karvex-Sync/") + FSpace + QLatin1Char('/') + name;
}

// Finds files by the kxspace property that Metadata writes on creation; a file without that
// property stays invisible to List and FindIds. Trashed files are left out because Drive would
// otherwise return them too.
QString TKXGDriveStore::SpaceFilter() const {
    return QStringLiteral("'appDataFolder' in parents and trashed = false and appProperties has { "
                          "key='kxspace' and value='") +
           SearchValue(FSpace) + QStringLiteral("' }");
}

// FLock guards the FIds cache and is held for the map access alone, not during a request.
void TKXGDriveStore::Remember(const QString& name, const QString& id) {
    std::lock_guard guard(FLock);
    FIds.insert(name, id);
}

void TKXGDriveStore::Forget(const QString& name) {
    std::lock_guard guard(FLock);
    FIds.remove(name);
}

// Collects all pages first, keeps one entry for each name and only then fills the id cache. Drive
// allows several files with the same name, so duplicates are expected here and the newest one
// wins.
std::vector<TKXSyncObject> TKXGDriveStore::List(const QString& prefix) {
    QString expression = SpaceFilter();
    const QString area = AreaOf(prefix);
    // The area narrows the search on the server; the exact prefix test follows below. A prefix
    // without a slash, such as "sn", could match several areas, so no area is asked for.
    if (!area.isEmpty())
        expression += QStringLiteral(" and appProperties has { key='kxarea' and value='") +
                      SearchValue(area) + QStringLiteral("' }");
    // An empty name gives just the common beginning, "Karvex-Sync/" plus the space and a slash,
    // which is cut off the file names below.
    const QString stem = FileName(QString());
    std::map<QString, std::pair<TKXSyncObject, QString>> newest; // name -> object, file id
    QString pageToken;
    do {
        // BuildQuery drops pairs with an empty value, so the first request carries no pageToken.
        const QString url =
            FApi + QStringLiteral("/drive/v3/files?") +
            BuildQuery(
                {{QStringLiteral("spaces"), QStringLiteral("appDataFolder")},
                 {QStringLiteral("q"), expression},
                 {QStringLiteral("fields"),
                  QStringLiteral("nextPageToken,files(id,name,size,modifiedTime,md5Checksum,version)")},
                 {QStringLiteral("pageSize"), QStringLiteral("1000")},
                 {QStringLiteral("pageToken"), pageToken}});
        const TKXCloudResponse response = Send(TKXCloudRequest::Create(QStringLiteral("GET"), url));
        Check(response, QStringLiteral("list"));
        const QJsonObject page = response.JsonObject().value_or(QJsonObject());
        for (const QJsonValue& item : page.value(QLatin1String("files")).toArray()) {
            const QJsonObject file = item.toObject();
            const QString fileName = JsonMemberText(file, QStringLiteral("name"));
            // A file name that equals the stem would leave an empty object name.
            if (!fileName.startsWith(stem) || fileName.size() == stem.size())
                continue;
            TKXSyncObject object;
            object.Name = fileName.mid(stem.size());
            if (!object.Name.startsWith(prefix))
                continue;
            object.Size = std::max<qint64>(0, JsonInt64(file, QStringLiteral("size"), 0));
            object.Modified = IsoToUtc(JsonMemberText(file, QStringLiteral("modifiedTime")));
            object.Tag = JsonMemberText(file, QStringLiteral("md5Checksum"));
            // The version number stands in where Drive gives no MD5 checksum, so the tag still
            // changes with the file.
            if (object.Tag.isEmpty())
                object.Tag = JsonMemberText(file, QStringLiteral("version"));
            const QString id = JsonMemberText(file, QStringLiteral("id"));
            const auto it = newest.find(object.Name);
            // The comparison is strict, so of two files with the same time the one listed first
            // stays.
            if (it == newest.end() || object.Modified > it->second.first.Modified)
                newest[object.Name] = {object, id};
        }
        const QString next = JsonMemberText(page, QStringLiteral("nextPageToken"));
        // A token that repeats would list the same page for ever.
        pageToken = next == pageToken ? QString() : next;
    } while (!pageToken.isEmpty());

    std::vector<TKXSyncObject> result;
    // The lock is taken after the last request, so slow pages do not hold up other threads. Names
    // that were not listed keep their cached ids; Get and Put deal with such stale ids when Drive
    // answers 404.
    std::lock_guard guard(FLock);
    for (auto& [name, found] : newest) { // the map is sorted by name
        FIds.insert(name, found.second);
        result.push_back(std::move(found.first));
    }
    return result;
}

// Asks Drive without looking at the cache and returns up to 100 ids, newest first. ResolveId uses
// the first one, which agrees with the choice List makes among duplicates; Delete uses them all.
std::vector<QString> TKXGDriveStore::FindIds(const QString& name) {
    const QString url =
        FApi + QStringLiteral("/drive/v3/files?") +
        BuildQuery({{QStringLiteral("spaces"), QStringLiteral("appDataFolder")},
                    {QStringLiteral("q"), SpaceFilter() + QStringLiteral(" and name = '") +
                                              SearchValue(FileName(name)) + QLatin1Char('\'')},
                    {QStringLiteral("fields"), QStringLiteral("files(id,modifiedTime)")},
                    {QStringLiteral("orderBy"), QStringLiteral("modifiedTime desc")},
                    {QStringLiteral("pageSize"), QStringLiteral("100")}});
    const TKXCloudResponse response = Send(TKXCloudRequest::Create(QStringLiteral("GET"), url));
    Check(response, name);
    std::vector<QString> ids;
    for (const QJsonValue& item :
         response.JsonObject().value_or(QJsonObject()).value(QLatin1String("files")).toArray()) {
        const QString id = JsonValueStr(item, QStringLiteral("id"));
        if (!id.isEmpty())
            ids.push_back(id);
    }
    return ids;
}

// Looks in the cache first and searches Drive only on a miss. An empty result means that there is
// no such file; this is not cached, so the next call searches again.
QString TKXGDriveStore::ResolveId(const QString& name) {
    {
        // The inner block ends the lock before the search, so no request runs under it, and
        // Remember can take the lock itself.
        std::lock_guard guard(FLock);
        const auto it = FIds.constFind(name);
        if (it != FIds.constEnd())
            return *it;
    }
    const std::vector<QString> ids = FindIds(name);
    if (ids.empty())
        return {};
    Remember(name, ids.front());
    return ids.front();
}

// A cached id may point to a file that has since been replaced elsewhere. The first 404 therefore
// drops the id and searches once more; a second 404 reaches Check and becomes EKXSyncNotFound.
QByteArray TKXGDriveStore::Get(const QString& name) {
    CheckObjectName(name);
    const QString notFound = KGDriveContext + QStringLiteral(": ") + name;
    QString id = ResolveId(name);
    if (id.isEmpty())
        throw EKXSyncNotFound(notFound);
    TKXCloudRequest request =
        TKXCloudRequest::Create(QStringLiteral("GET"), FApi + QStringLiteral("/drive/v3/files/") +
                                                           PercentEncode(id) + QStringLiteral("?alt=media"));
    request.TimeoutMs = KTransferTimeoutMs;
    request.MaxAnswerBytes = KSyncObjectBound;
    TKXCloudResponse response = Send(request);
    if (response.Status == 404) { // the cached id is stale: the file went elsewhere
        Forget(name);
        id = ResolveId(name);
        if (id.isEmpty())
            throw EKXSyncNotFound(notFound);
        request.Url =
            FApi + QStringLiteral("/drive/v3/files/") + PercentEncode(id) + QStringLiteral("?alt=media");
        response = Send(request);
    }
    Check(response, name);
    return std::move(response.Body);
}

QString TKXGDriveStore::Metadata(const QString& name, bool create) const {
    // An update sends an empty object, so the name, the parent and the properties set on creation
    // stay as they are.
    if (!create)
        return QStringLiteral("{}");
    // A name without a slash is filed under "root". List sets no area filter for prefixes without
    // a slash, so these files are found through the space alone.
    const QString area = AreaOf(name).isEmpty() ? QStringLiteral("root") : AreaOf(name);
    return QStringLiteral("{\"name\":") + JsonQuote(FileName(name)) +
           QStringLiteral(",\"parents\":[\"appDataFolder\"]") +
           QStringLiteral(",\"mimeType\":\"application/octet-stream\",\"appProperties\":{\"kxspace\":") +
           JsonQuote(FSpace) + QStringLiteral(",\"kxarea\":") + JsonQuote(area) + QStringLiteral("}}");
}

// Creates a file if id is empty, otherwise replaces the content of that file. Returns no value if
// the file to update is gone (404), so that Put can create a new one; other failures throw. The
// returned id can be empty if the answer holds none.
std::optional<QString> TKXGDriveStore::Upload(const QString& name, const QByteArray& data,
                                              const QString& id) {
    const bool create = id.isEmpty();
    const QString method = create ? QStringLiteral("POST") : QStringLiteral("PATCH");
    const QString target = FApi + QStringLiteral("/upload/drive/v3/files") +
                           (create ? QString() : QLatin1Char('/') + PercentEncode(id));
    TKXCloudResponse response;
    if (data.size() < KResumableFrom) {
        const QString boundary = Boundary();
        TKXCloudRequest request =
            TKXCloudRequest::Create(method, target + QStringLiteral("?uploadType=multipart&fields=id"));
        request.AddHeader(QStringLiteral("Content-Type"),
                          QStringLiteral("multipart/related; boundary=") + boundary);
        // The text parts are converted to UTF-8 before the data is added, so the object's bytes
        // are appended raw and do not pass through a QString.
        request.Body = ("--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                        Metadata(name, create) + "\r\n--" + boundary +
                        "\r\nContent-Type: application/octet-stream\r\n\r\n")
                           .toUtf8();
        // The closing line is the boundary plus 8 bytes: a line break and two dashes before it,
        // two dashes and a line break after it. Reserving all of it at once avoids growing the
        // buffer while a large object is appended.
        request.Body.reserve(request.Body.size() + data.size() + boundary.size() + 8);
        request.Body += data;
        request.Body += ("\r\n--" + boundary + "--\r\n").toUtf8();
        request.TimeoutMs = KTransferTimeoutMs;
        response = Send(request);
        if (!create && response.Status == 404)
            return std::nullopt;
    } else {
        // A large object takes two steps. The first request sends the metadata and announces type
        // and length; its answer names in Location the session address to which the data goes.
        TKXCloudRequest start =
            TKXCloudRequest::Create(method, target + QStringLiteral("?uploadType=resumable&fields=id"));
        start.AddHeader(QStringLiteral("Content-Type"), KJsonUtf8);
        start.AddHeader(QStringLiteral("X-Upload-Content-Type"), KOctets);
        start.AddHeader(QStringLiteral("X-Upload-Content-Length"), QString::number(data.size()));
        start.Body = Metadata(name, create).toUtf8();
        const TKXCloudResponse session = Send(start);
        // This must come before Check, which would turn the 404 into an exception and keep Put
        // from creating the file anew.
        if (!create && session.Status == 404)
            return std::nullopt;
        Check(session, name);
        const QString location = session.Header(QStringLiteral("Location"));
        if (location.isEmpty())
            throw EKXSync(QString::fromUtf8(KNoSession));
        // A relative Location is completed from the API base, while a full one is taken as it is
        // and then compared.
        const QUrl address = QUrl(FApi).resolved(QUrl(location));
        // The data goes with the bearer token: only to the API's own host.
        if (!SameOrigin(address, QUrl(FApi)))
            throw EKXSync(QString::fromUtf8(KForeignSession));
        TKXCloudRequest put =
            TKXCloudRequest::Create(QStringLiteral("PUT"), address.toString(QUrl::FullyEncoded));
        put.AddHeader(QStringLiteral("Content-Type"), KOctets);
        put.Body = data; // shared, not copied
        put.TimeoutMs = KSessionTimeoutMs;
        response = Send(put);
    }
    Check(response, name);
    return JsonMemberText(response.JsonObject().value_or(QJsonObject()), QStringLiteral("id"));
}

void TKXGDriveStore::Put(const QString& name, const QByteArray& data) {
    CheckObjectName(name);
    const QString id = ResolveId(name);
    std::optional<QString> uploaded = Upload(name, data, id);
    if (!uploaded) { // the cached or found file is gone: make a new one
        Forget(name);
        // An empty id means create, and on that path Upload returns an id or throws, so uploaded
        // holds a value from here on.
        uploaded = Upload(name, data, QString());
    }
    // If the answer names no id, the one used for the update is still right. After a creation
    // without an id it may be empty, and then nothing is cached and the next call searches.
    const QString kept = uploaded->isEmpty() ? id : *uploaded;
    if (!kept.isEmpty())
        Remember(name, kept);
}

void TKXGDriveStore::Delete(const QString& name) {
    CheckObjectName(name);
    // Dropped before any request, so no cached id remains even if a deletion fails halfway.
    Forget(name);
    // Every file found under the name has to go. If just the newest were deleted, an older
    // duplicate would come back in the next List. A 404 means the file is already gone and counts
    // as done.
    for (const QString& id : FindIds(name)) {
        const TKXCloudResponse response = Send(TKXCloudRequest::Create(
            QStringLiteral("DELETE"), FApi + QStringLiteral("/drive/v3/files/") + PercentEncode(id)));
        if (response.Status != 404)
            Check(response, name);
    }
}

bool TKXGDriveStore::Quota(qint64& used, qint64& total) {
    used = 0;
    total = -1;
    const TKXCloudResponse response = Send(TKXCloudRequest::Create(
        QStringLiteral("GET"), FApi + QStringLiteral("/drive/v3/about?fields=storageQuota")));
    Check(response, QStringLiteral("about"));
    const QJsonObject quota =
        response.JsonObject().value_or(QJsonObject()).value(QLatin1String("storageQuota")).toObject();
    // Drive writes these numbers as JSON strings, which JsonInt64 also reads. An account without a
    // limit has no "limit" member, so the total stays -1.
    used = JsonInt64(quota, QStringLiteral("usage"), 0);
    total = JsonInt64(quota, QStringLiteral("limit"), -1);
    return true;
}

} // namespace kx
