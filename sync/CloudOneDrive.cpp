// The OneDrive store.
#include "sync/CloudDrives.h"

#include "core/Lang.h"
#include "sync/Texts.h"

#include <QJsonArray>
#include <QUrl>

namespace kx {

namespace {

const char* const KOneDriveNoSession = "OneDrive: Upload-Sitzung ohne Adresse";
const char* const KForeignPage = "OneDrive: Folgeseite mit fremder Adresse";

// Passed to CheckCloudResponse as the context, so error texts begin with "OneDrive: ".
const QString KOneDriveContext = QStringLiteral("OneDrive");
constexpr int KAttempts = 5;
// Also a marker: Send gives a GET with exactly this time-out the answer cap KSyncObjectBound.
// KPieceTimeoutMs has the same value without that effect, since pieces don't go through Send.
constexpr int KGetTimeoutMs = 300000;
constexpr int KPutTimeoutMs = 180000;
constexpr int KPieceTimeoutMs = 300000;

bool SameOneDriveOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace

void RegisterOneDriveTexts() {
    // clang-format off
    RegisterErrorTexts({
        KOneDriveNoSession, "OneDrive: upload session without address",
        KForeignPage, "OneDrive: next page at a foreign address",
    });
    // clang-format on
}

// The space id is lower-cased, so ids differing only in case share one folder. An empty graphBase
// selects the public Graph host.
TKXOneDriveStore::TKXOneDriveStore(const QString& spaceId, IKXOAuthClientPtr auth, const QString& graphBase)
    : FSpace(spaceId.toLower()), FAuth(std::move(auth)),
      FGraph(graphBase.isEmpty() ? QStringLiteral("https://graph.microsoft.com") : graphBase) {
    while (FGraph.endsWith(QLatin1Char('/')))
        FGraph.chop(1);
}

// Returns the answer unjudged, whatever its status: List and Delete must see a 404 before Check
// would raise for it.
TKXCloudResponse TKXOneDriveStore::Send(const QString& method, const QString& url, const QByteArray& body,
                                        const QString& contentType, int timeoutMs) {
    TKXCloudRequest request = TKXCloudRequest::Create(method, url);
    if (!contentType.isEmpty())
        request.AddHeader(QStringLiteral("Content-Type"), contentType);
    request.Body = body;
    request.TimeoutMs = timeoutMs;
    if (method == QLatin1String("GET") && timeoutMs == KGetTimeoutMs)
        request.MaxAnswerBytes = KSyncObjectBound;
    return FAuth->Send(request);
}

// Quota failures are picked out by error code first, because CheckCloudResponse goes by status
// alone and would report a 403 with quotaLimitReached as EKXSyncForbidden. A body that is no JSON
// gives an empty code and falls through to the status rule.
void TKXOneDriveStore::Check(const TKXCloudResponse& response, const QString& context) const {
    if (response.IsSuccess())
        return;
    const QJsonValue error = response.JsonObject().value_or(QJsonObject()).value(QLatin1String("error"));
    const QString code = JsonValueStr(error, QStringLiteral("code"));
    if (response.Status == 507 ||
        code.compare(QLatin1String("quotaLimitReached"), Qt::CaseInsensitive) == 0 ||
        code.compare(QLatin1String("insufficientStorage"), Qt::CaseInsensitive) == 0)
        throw EKXSyncQuota(KOneDriveContext + QStringLiteral(": ") + CloudErrorText(response));
    // The caller's context becomes the hint: a 404 without a body for "a/b" reads "OneDrive: HTTP
    // 404 (a/b)".
    CheckCloudResponse(response, KOneDriveContext, context);
}

// The closing colon ends the path, so callers can append "/content" or "/children". It is added
// after the encoding, which would turn it into %3A. Space "s1" and "x/y z" give
// "approot:/Karvex-Sync/s1/x/y%20z:".
QString TKXOneDriveStore::ItemAddress(const QString& relative) const {
    QString path = QStringLiteral("Karvex-Sync/") + FSpace;
    if (!relative.isEmpty())
        path += QLatin1Char('/') + relative;
    return FGraph + QStringLiteral("/v1.0/me/drive/special/approot:/") + PercentEncodePath(path) +
           QLatin1Char(':');
}

// Starts at the deepest folder the prefix names in full: "a/b/c" starts in "a/b", while "a" starts
// at the space's root.
std::vector<TKXSyncObject> TKXOneDriveStore::List(const QString& prefix) {
    const qsizetype lastSlash = prefix.lastIndexOf(QLatin1Char('/'));
    std::vector<TKXSyncObject> result;
    ListFolder(lastSlash >= 1 ? prefix.left(lastSlash) : QString(), prefix, result);
    return result;
}

// Appends to result page by page, going down into matching subfolders. A missing folder adds
// nothing and is no error, so a space never written to lists as empty.
void TKXOneDriveStore::ListFolder(const QString& folder, const QString& prefix,
                                  std::vector<TKXSyncObject>& result) {
    QString url =
        ItemAddress(folder) +
        QStringLiteral("/children?$top=200&$select=name,size,lastModifiedDateTime,eTag,file,folder");
    while (!url.isEmpty()) {
        const TKXCloudResponse response = Send(QStringLiteral("GET"), url);
        if (response.Status == 404)
            return; // the folder does not exist (yet)
        Check(response, QStringLiteral("list ") + prefix);
        const QJsonObject page = response.JsonObject().value_or(QJsonObject());
        QStringList subfolders;
        for (const QJsonValue& item : page.value(QLatin1String("value")).toArray()) {
            const QJsonObject child = item.toObject();
            const QString name = JsonMemberText(child, QStringLiteral("name"));
            if (name.isEmpty())
                continue;
            const QString relative = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
            if (child.contains(QLatin1String("folder"))) {
                const QString below = relative + QLatin1Char('/');
                // Goes down only where matches can lie: for prefix "a/b", "a/bc/" starts with it
                // and is read, "a/c/" is skipped. The second test admits folders on the way to the
                // prefix.
                if (below.startsWith(prefix) || prefix.startsWith(below))
                    subfolders += relative;
            } else if (relative.startsWith(prefix)) {
                result.push_back({relative, std::max<qint64>(0, JsonInt64(child, QStringLiteral("size"), 0)),
                                  IsoToUtc(JsonMemberText(child, QStringLiteral("lastModifiedDateTime"))),
                                  JsonMemberText(child, QStringLiteral("eTag"))});
            }
        }
        for (const QString& subfolder : subfolders)
            ListFolder(subfolder, prefix, result);
        const QString next = JsonMemberText(page, QStringLiteral("@odata.nextLink"));
        // The next page is asked for with the bearer token: only from the Graph host itself.
        if (!next.isEmpty() && !SameOneDriveOrigin(QUrl(next), QUrl(FGraph)))
            throw EKXSync(QString::fromUtf8(KForeignPage));
        // A next link equal to the address just read ends the loop, which would otherwise fetch
        // that page again and again.
        url = next == url ? QString() : next;
    }
}

QByteArray TKXOneDriveStore::Get(const QString& name) {
    CheckObjectName(name);
    // Not const, so that the body can be moved out below instead of copied.
    TKXCloudResponse response =
        Send(QStringLiteral("GET"), ItemAddress(name) + QStringLiteral("/content"), {}, {}, KGetTimeoutMs);
    Check(response, name);
    return std::move(response.Body);
}

void TKXOneDriveStore::Put(const QString& name, const QByteArray& data) {
    CheckObjectName(name);
    // Asked before the store's first upload. The flag is set only after Check passes, so a failed
    // request is repeated by the next Put.
    if (!FRootChecked) {
        Check(
            Send(QStringLiteral("GET"), FGraph + QStringLiteral("/v1.0/me/drive/special/approot?$select=id")),
            QStringLiteral("approot"));
        FRootChecked = true;
    }
    // Data of exactly KSingleUploadMax bytes, and empty data, still go in one PUT; the piece loop
    // would send nothing for empty data.
    if (data.size() <= KSingleUploadMax) {
        Check(Send(QStringLiteral("PUT"), ItemAddress(name) + QStringLiteral("/content"), data,
                   QStringLiteral("application/octet-stream"), KPutTimeoutMs),
              name);
        return;
    }
    UploadSession(name, data);
}

// Opens a session that replaces an existing object, then sends the pieces one after another in
// ascending order. A failed piece raises and ends the upload.
void TKXOneDriveStore::UploadSession(const QString& name, const QByteArray& data) {
    const TKXCloudResponse session = Send(
        QStringLiteral("POST"), ItemAddress(name) + QStringLiteral("/createUploadSession"),
        R"({"item":{"@microsoft.graph.conflictBehavior":"replace"}})", QStringLiteral("application/json"));
    Check(session, name);
    const QString address =
        JsonMemberText(session.JsonObject().value_or(QJsonObject()), QStringLiteral("uploadUrl"));
    if (address.isEmpty())
        throw EKXSync(QString::fromUtf8(KOneDriveNoSession));
    const qint64 total = data.size();
    for (qint64 first = 0; first < total; first += KSessionPiece) {
        const qint64 length = std::min(KSessionPiece, total - first);
        // The session address carries its own authorisation: no bearer header goes there.
        TKXCloudRequest piece = TKXCloudRequest::Create(QStringLiteral("PUT"), address);
        // The range's end is inclusive: 25 bytes in pieces of 10 would give 0-9/25, 10-19/25 and
        // 20-24/25.
        piece.AddHeader(QStringLiteral("Content-Range"),
                        QStringLiteral("bytes %1-%2/%3").arg(first).arg(first + length - 1).arg(total));
        // Refers to the caller's bytes without copying them; data must stay alive and unchanged
        // until CloudSend returns.
        piece.Body = QByteArray::fromRawData(data.constData() + first, static_cast<qsizetype>(length));
        piece.TimeoutMs = KPieceTimeoutMs;
        Check(CloudSend(FAuth->Http(), piece, nullptr, KAttempts), name);
    }
}

// A 404 counts as done, so deleting an object twice raises nothing.
void TKXOneDriveStore::Delete(const QString& name) {
    CheckObjectName(name);
    const TKXCloudResponse response = Send(QStringLiteral("DELETE"), ItemAddress(name));
    if (response.Status != 404)
        Check(response, name);
}

bool TKXOneDriveStore::Quota(qint64& used, qint64& total) {
    // Set before the request, so both values are defined even when Check raises; a total of -1
    // means unknown.
    used = 0;
    total = -1;
    const TKXCloudResponse response =
        Send(QStringLiteral("GET"), FGraph + QStringLiteral("/v1.0/me/drive?$select=quota"));
    Check(response, QStringLiteral("quota"));
    const QJsonObject quota =
        response.JsonObject().value_or(QJsonObject()).value(QLatin1String("quota")).toObject();
    used = JsonInt64(quota, QStringLiteral("used"), 0);
    total = JsonInt64(quota, QStringLiteral("total"), -1);
    return true;
}

} // namespace kx
