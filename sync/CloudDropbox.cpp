// The Dropbox store.
#include "sync/CloudDrives.h"

#include <QJsonArray>

namespace kx {

namespace {

const QString KContext = QStringLiteral("Dropbox");
constexpr int KContentTimeoutMs = 300000;

QString PathArgument(const QString& path) {
    return QStringLiteral("{\"path\":") + JsonQuote(path) + QLatin1Char('}');
}

// Both the cursor object and the object around it are left open, so the caller must close them:
// append adds },"close":false} and finish adds },"commit":...}.
QString Cursor(const QString& session, qint64 offset) {
    return QStringLiteral("{\"cursor\":{\"session_id\":") + JsonQuote(session) +
           QStringLiteral(",\"offset\":") + QString::number(offset);
}

// A piece of the caller's bytes without copying them.
QByteArray Piece(const QByteArray& data, qint64 offset, qint64 length) {
    // fromRawData refers to the caller's buffer, so data must outlive the returned array. In Put
    // it does, since each request is answered before Put goes on. The range is not tested here;
    // offset plus length must stay within data.
    return QByteArray::fromRawData(data.constData() + offset, static_cast<qsizetype>(length));
}

// Dropbox reports errors of an endpoint as status 409 and names the kind in error_summary, which
// CloudErrorText returns, so the text has to be searched.
bool IsNotFound(const TKXCloudResponse& response) {
    return response.Status == 409 && CloudErrorText(response).contains(QLatin1String("not_found"));
}

} // namespace

// An empty base selects the public host. A given base must end without a slash, since "/2" and the
// endpoint are appended as they stand.
TKXDropboxStore::TKXDropboxStore(const QString& spaceId, IKXOAuthClientPtr auth, const QString& apiBase,
                                 const QString& contentBase)
    : FSpace(spaceId.toLower()), FAuth(std::move(auth)),
      FApi(apiBase.isEmpty() ? QStringLiteral("https://api.dropboxapi.com") : apiBase),
      FContent(contentBase.isEmpty() ? QStringLiteral("https://content.dropboxapi.com") : contentBase) {}

QString TKXDropboxStore::Root() const {
    return QStringLiteral("/Karvex-Sync/") + FSpace;
}

QString TKXDropboxStore::PathOf(const QString& name) const {
    return Root() + QLatin1Char('/') + name;
}

// The same text serves as the whole argument of a single upload and as the commit member that ends
// an upload session. Overwrite mode lets Put replace an object under its name, and with autorename
// off Dropbox does not store it under a different one.
QString TKXDropboxStore::CommitInfo(const QString& name) const {
    return QStringLiteral("{\"path\":") + JsonQuote(PathOf(name)) +
           QStringLiteral(
               ",\"mode\":\"overwrite\",\"autorename\":false,\"mute\":true,\"strict_conflict\":false}");
}

// Calls an endpoint that takes its JSON argument in the body. Nothing is checked here: the
// response comes back as it is, so List and Delete can look for not_found before Check would
// throw.
TKXCloudResponse TKXDropboxStore::Rpc(const QString& endpoint, const QString& argument) {
    TKXCloudRequest request =
        TKXCloudRequest::Create(QStringLiteral("POST"), FApi + QStringLiteral("/2") + endpoint);
    request.AddHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.Body = argument.toUtf8();
    return FAuth->Send(request);
}

// Calls an endpoint on the content host, where the body is reserved for file bytes and the JSON
// argument moves into the Dropbox-API-Arg header. The argument must therefore be plain ASCII
// without line breaks, which JsonQuote ensures for the names in it.
TKXCloudResponse TKXDropboxStore::Content(const QString& endpoint, const QString& argument,
                                          const QByteArray& data, bool upload) {
    TKXCloudRequest request =
        TKXCloudRequest::Create(QStringLiteral("POST"), FContent + QStringLiteral("/2") + endpoint);
    request.AddHeader(QStringLiteral("Dropbox-API-Arg"), argument);
    if (upload)
        request.AddHeader(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.Body = data;
    request.TimeoutMs = KContentTimeoutMs;
    // A download answers with a whole object and needs the larger bound; upload endpoints answer
    // with a short JSON text.
    if (!upload)
        request.MaxAnswerBytes = KSyncObjectBound;
    return FAuth->Send(request);
}

// Status 409 must be sorted out here, because CheckCloudResponse would turn it into a plain
// EKXSync, and callers could no longer tell a missing object or a full account from other errors.
void TKXDropboxStore::Check(const TKXCloudResponse& response, const QString& context) const {
    if (response.IsSuccess())
        return;
    if (response.Status == 409) {
        const QString error = CloudErrorText(response);
        if (error.contains(QLatin1String("not_found")))
            throw EKXSyncNotFound(KContext + QStringLiteral(": ") + context);
        if (error.contains(QLatin1String("insufficient_space")))
            throw EKXSyncQuota(KContext + QStringLiteral(": ") + error);
        throw EKXSync(KContext + QStringLiteral(": ") + error + QStringLiteral(" (") + context +
                      QLatin1Char(')'));
    }
    CheckCloudResponse(response, KContext, context);
}

std::vector<TKXSyncObject> TKXDropboxStore::List(const QString& prefix) {
    QString folder = Root();
    const qsizetype lastSlash = prefix.lastIndexOf(QLatin1Char('/'));
    // Dropbox lists folders, not name prefixes, so the deepest whole folder is asked for and the
    // rest is filtered below. Prefix "a/b/c" lists a/b under the root; prefix "c" lists the root
    // itself.
    if (lastSlash >= 1)
        folder += QLatin1Char('/') + prefix.left(lastSlash);
    const QString context = QStringLiteral("list ") + prefix;
    TKXCloudResponse response =
        Rpc(QStringLiteral("/files/list_folder"),
            QStringLiteral("{\"path\":") + JsonQuote(folder) +
                QStringLiteral(",\"recursive\":true,\"include_deleted\":false,\"limit\":2000}"));
    // Just the first page is treated this way; a not_found on a later page goes through Check and
    // throws.
    if (IsNotFound(response))
        return {}; // the space has no folder yet
    const QString base = Root().toLower() + QLatin1Char('/');
    std::vector<TKXSyncObject> result;
    QString previousCursor;
    for (;;) {
        Check(response, context);
        const QJsonObject page = response.JsonObject().value_or(QJsonObject());
        for (const QJsonValue& item : page.value(QLatin1String("entries")).toArray()) {
            const QJsonObject entry = item.toObject();
            // Folders and other entries get an empty path and so fail the base test below.
            const QString lower = JsonMemberText(entry, QStringLiteral(".tag")) == QLatin1String("file")
                                      ? JsonMemberText(entry, QStringLiteral("path_lower"))
                                      : QString();
            if (!lower.startsWith(base))
                continue;
            const QString display = JsonMemberText(entry, QStringLiteral("path_display"));
            // The base length is counted in path_lower, so the display spelling is used only if
            // lower-casing left the length unchanged. With space "ab" the base has 16 characters,
            // and "/Karvex-Sync/ab/Snap/1" gives "Snap/1".
            const QString name = (display.size() == lower.size() ? display : lower).mid(base.size());
            // Dropbox paths ignore letter case, so an object stored as "Snap/1" must also be found
            // for the prefix "snap/".
            if (!name.startsWith(prefix) && !name.toLower().startsWith(prefix.toLower()))
                continue;
            result.push_back({name, std::max<qint64>(0, JsonInt64(entry, QStringLiteral("size"), 0)),
                              IsoToUtc(JsonMemberText(entry, QStringLiteral("server_modified"))),
                              JsonMemberText(entry, QStringLiteral("rev"))});
        }
        const QString cursor = JsonMemberText(page, QStringLiteral("cursor"));
        // JsonMemberText gives a JSON true as the text "true". An empty or repeated cursor also
        // ends the loop, which would otherwise fetch the same page without end.
        if (JsonMemberText(page, QStringLiteral("has_more"))
                    .compare(QLatin1String("true"), Qt::CaseInsensitive) != 0 ||
            cursor.isEmpty() || cursor == previousCursor)
            break;
        previousCursor = cursor;
        response = Rpc(QStringLiteral("/files/list_folder/continue"),
                       QStringLiteral("{\"cursor\":") + JsonQuote(cursor) + QLatin1Char('}'));
    }
    return result;
}

QByteArray TKXDropboxStore::Get(const QString& name) {
    CheckObjectName(name);
    TKXCloudResponse response =
        Content(QStringLiteral("/files/download"), PathArgument(PathOf(name)), {}, false);
    Check(response, name);
    return std::move(response.Body);
}

void TKXDropboxStore::Put(const QString& name, const QByteArray& data) {
    CheckObjectName(name);
    const qint64 size = data.size();
    if (size <= KSingleUploadMax) {
        Check(Content(QStringLiteral("/files/upload"), CommitInfo(name), data, true), name);
        return;
    }
    // The first piece is cut without a size test, which relies on KSingleUploadMax being no
    // smaller than KSessionPiece.
    const TKXCloudResponse start =
        Content(QStringLiteral("/files/upload_session/start"), QStringLiteral("{\"close\":false}"),
                Piece(data, 0, KSessionPiece), true);
    Check(start, name);
    const QString session =
        JsonMemberText(start.JsonObject().value_or(QJsonObject()), QStringLiteral("session_id"));
    qint64 offset = KSessionPiece;
    // The loop stops while up to one full piece is left, and finish carries that rest. With 2.5
    // pieces, start sends one, append one and finish half; with exactly 3, finish sends a full
    // piece.
    while (size - offset > KSessionPiece) {
        Check(Content(QStringLiteral("/files/upload_session/append_v2"),
                      Cursor(session, offset) + QStringLiteral("},\"close\":false}"),
                      Piece(data, offset, KSessionPiece), true),
              name);
        offset += KSessionPiece;
    }
    // The object gets its name only with this commit, so an upload that breaks off earlier leaves
    // an existing object as it was.
    Check(Content(QStringLiteral("/files/upload_session/finish"),
                  Cursor(session, offset) + QStringLiteral("},\"commit\":") + CommitInfo(name) +
                      QLatin1Char('}'),
                  Piece(data, offset, size - offset), true),
          name);
}

void TKXDropboxStore::Delete(const QString& name) {
    CheckObjectName(name);
    const TKXCloudResponse response = Rpc(QStringLiteral("/files/delete_v2"), PathArgument(PathOf(name)));
    // An object that is already gone counts as deleted, so a delete can be repeated.
    if (!IsNotFound(response))
        Check(response, name);
}

bool TKXDropboxStore::Quota(qint64& used, qint64& total) {
    // The results are set before the request, so they hold 0 and -1 if Check throws. A total of -1
    // means that no limit is known.
    used = 0;
    total = -1;
    // The endpoint takes no parameters, and for that Dropbox expects the JSON text null as the
    // body.
    const TKXCloudResponse response = Rpc(QStringLiteral("/users/get_space_usage"), QStringLiteral("null"));
    Check(response, QStringLiteral("space_usage"));
    const QJsonObject answer = response.JsonObject().value_or(QJsonObject());
    used = JsonInt64(answer, QStringLiteral("used"), 0);
    total = JsonInt64(answer.value(QLatin1String("allocation")).toObject(), QStringLiteral("allocated"), -1);
    return true;
}

} // namespace kx
