/*
 * Answers the HTTP calls of Google Drive, Dropbox and OneDrive clients in tests from files held in
 * memory. Each constructor gives the web server its class's Handle, which takes the lock, checks
 * the token (OneDrive's upload addresses excepted) and picks the answer by path and method.
 * Helpers such as Store, Commit, Children and Piece run under that lock and take none themselves,
 * while the calls meant for the test lock on their own. Session uploads take several requests: the
 * first opens a session under an id, and the file appears only once the last one has delivered its
 * data.
 */
#include "tests/support/FakeCloudDrives.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <set>

namespace kx::test {

namespace {

using TAnswer = TFakeWebServer::TAnswer;
using TRequest = TFakeWebServer::TRequest;

TAnswer JsonAnswer(int status, const QJsonObject& object) {
    return TFakeWebServer::Json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that is no JSON object yields an empty object, so callers see missing values instead of an
// error.
QJsonObject ParseJson(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

// Counts seconds from a fixed moment, which keeps runs repeatable: tick 90 gives
// 2026-12-01T08:01:30Z. Times in this form sort as text in the order of time.
QString Stamp(int tick) {
    return QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(tick).toString(Qt::ISODate);
}

} // namespace

// Handle holds the same lock, so the token changes between two requests and not in the middle of
// one. Requests with the former token get a 401 from then on.
void TFakeDrive::SetToken(const QString& token) {
    std::lock_guard guard(FLock);
    FToken = token;
}

// A negative total means no limit. Zero is a limit too: it leaves no room for a single byte.
void TFakeDrive::SetQuotaTotal(qint64 total) {
    std::lock_guard guard(FLock);
    FQuotaTotal = total;
}

// Reads the token without locking, so the caller has to hold FLock. The header must match exactly,
// "Bearer " included.
bool TFakeDrive::Authorised(const TRequest& request) const {
    return request.Header(QStringLiteral("Authorization")) == QStringLiteral("Bearer ") + FToken;
}

// Moves the clock on by a second per call, so files stored one after the other never share a time.
// The caller holds FLock.
QString TFakeDrive::NextModified() {
    return Stamp(++FTicks);
}

// ---- Google Drive ----

TFakeGDrive::TFakeGDrive(QString token) : TFakeDrive(std::move(token)) {
    // The handler keeps a pointer to this object, which therefore must not move or go away while
    // the server can still call it.
    Server.SetHandler([this](const TRequest& request) { return Handle(request); });
}

// Puts a file in place past the quota and with a time of the test's choosing. Ids come from the
// counter that Store uses too, so they stay unique.
QString TFakeGDrive::AddFile(const QString& name, const QString& space, const QString& area,
                             const QByteArray& data, const QString& modified) {
    std::lock_guard guard(FLock);
    const QString id = QStringLiteral("f%1").arg(++FNextId);
    FFiles.push_back({id, name, {{"kxspace", space}, {"kxarea", area}}, data, modified, 1});
    return id;
}

// An unknown id changes nothing.
void TFakeGDrive::RemoveFile(const QString& id) {
    std::lock_guard guard(FLock);
    std::erase_if(FFiles, [&](const TFile& f) { return f.Id == id; });
}

// Returns a copy made under the lock, so the test can walk it while requests go on changing the
// list.
std::vector<TFakeGDrive::TFile> TFakeGDrive::Files() const {
    std::lock_guard guard(FLock);
    return FFiles;
}

void TFakeGDrive::SetPageSize(int size) {
    std::lock_guard guard(FLock);
    FPageSize = size;
}

// Holds for one upload: the next resumable start answers without its Location header and clears
// the flag.
void TFakeGDrive::OmitNextLocation() {
    std::lock_guard guard(FLock);
    FOmitLocation = true;
}

qint64 TFakeGDrive::Used() const {
    qint64 used = 0;
    for (const TFile& file : FFiles)
        used += file.Data.size();
    return used;
}

// Understands three conditions of the search text: space, area and name. One that is not there
// does not filter, and anything else in the text is ignored.
TAnswer TFakeGDrive::ListFiles(const TRequest& request) {
    const QString q = request.Query(QStringLiteral("q"));
    auto valueOf = [&q](const QString& pattern) -> std::optional<QString> {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(q);
        if (!m.hasMatch())
            return std::nullopt;
        // Undoes the escaping of the query, so it\'s becomes it's before it is compared with a
        // stored name.
        return m.captured(1)
            .replace(QLatin1String("\\'"), QLatin1String("'"))
            .replace(QLatin1String("\\\\"), QLatin1String("\\"));
    };
    // The group takes a backslash together with the character behind it, so an escaped quote does
    // not end the value.
    const auto space = valueOf(QStringLiteral(R"(key='kxspace' and value='((?:[^'\\]|\\.)*)')"));
    const auto area = valueOf(QStringLiteral(R"(key='kxarea' and value='((?:[^'\\]|\\.)*)')"));
    const auto name = valueOf(QStringLiteral(R"(name = '((?:[^'\\]|\\.)*)')"));
    std::vector<TFile> matching;
    for (const TFile& file : FFiles) {
        // at() needs the key to exist. AddFile and Store both write kxspace and kxarea, the latter
        // with an empty text when the metadata lacks them.
        if (space && file.Properties.at("kxspace") != *space)
            continue;
        if (area && file.Properties.at("kxarea") != *area)
            continue;
        if (name && file.Name != *name)
            continue;
        matching.push_back(file);
    }
    // Compares the times as text, which needs one common format; files with equal times keep the
    // order in which they were added.
    if (request.Query(QStringLiteral("orderBy")) == QLatin1String("modifiedTime desc"))
        std::stable_sort(matching.begin(), matching.end(),
                         [](const TFile& a, const TFile& b) { return a.Modified > b.Modified; });
    const int asked = request.Query(QStringLiteral("pageSize")).toInt();
    // Without a pageSize the client gets 100, and FPageSize caps either: a request for 50 with a
    // cap of 2 gets 2.
    const int size = std::min(asked > 0 ? asked : 100, FPageSize);
    // The page token is the index of the page's first match. Five matches in pages of 2 start at
    // 0, 2 and 4; the last page names no next token, and that ends the client's loop.
    const int start = request.Query(QStringLiteral("pageToken")).toInt();
    QJsonArray files;
    for (int i = start; i < static_cast<int>(matching.size()) && i < start + size; ++i) {
        const TFile& f = matching[static_cast<size_t>(i)];
        // Size and version go out as text, the way Drive's JSON writes 64-bit numbers.
        files.append(QJsonObject{
            {"id", f.Id},
            {"name", f.Name},
            {"size", QString::number(f.Data.size())},
            {"modifiedTime", f.Modified},
            {"md5Checksum",
             QString::fromLatin1(QCryptographicHash::hash(f.Data, QCryptographicHash::Md5).toHex())},
            {"version", QString::number(f.Version)}});
    }
    QJsonObject answer{{"files", files}};
    if (start + size < static_cast<int>(matching.size()))
        answer.insert("nextPageToken", QString::number(start + size));
    return JsonAnswer(200, answer);
}

// Replaces the content of the file with this id, or creates a file when there is none, as with the
// empty id of a new upload. Returns the id in either case.
TAnswer TFakeGDrive::Store(const QString& id, const QByteArray& metadata, const QByteArray& data) {
    auto it = std::find_if(FFiles.begin(), FFiles.end(), [&](const TFile& f) { return f.Id == id; });
    const qint64 previous = it == FFiles.end() ? 0 : it->Data.size();
    // The old content is given back before the new one is counted: with a total of 100 and 90 in
    // use, replacing 30 bytes by 35 makes 95 and fits. The refusal comes before anything is
    // changed.
    if (FQuotaTotal >= 0 && Used() - previous + data.size() > FQuotaTotal)
        return JsonAnswer(
            403, QJsonObject{
                     {"error",
                      QJsonObject{{"code", 403},
                                  {"message", "The user's Drive storage quota has been exceeded."},
                                  {"errors", QJsonArray{QJsonObject{{"reason", "storageQuotaExceeded"}}}}}}});
    if (it == FFiles.end()) {
        // The metadata matters only for a new file; an update keeps name, space and area.
        const QJsonObject meta = ParseJson(metadata);
        const QJsonObject props = meta.value("appProperties").toObject();
        FFiles.push_back(
            {QStringLiteral("f%1").arg(++FNextId),
             meta.value("name").toString(),
             {{"kxspace", props.value("kxspace").toString()}, {"kxarea", props.value("kxarea").toString()}},
             data,
             NextModified(),
             1});
        return JsonAnswer(200, QJsonObject{{"id", FFiles.back().Id}});
    }
    it->Data = data;
    it->Modified = NextModified();
    ++it->Version;
    return JsonAnswer(200, QJsonObject{{"id", it->Id}});
}

TAnswer TFakeGDrive::Handle(const TRequest& request) {
    std::lock_guard guard(FLock);
    // Comes before the path is looked at, so a wrong token gets 401 even for an unknown address.
    if (!Authorised(request))
        return JsonAnswer(
            401, QJsonObject{{"error", QJsonObject{{"code", 401}, {"message", "Invalid Credentials"}}}});
    const QString path = request.Path();
    const auto exists = [this](const QString& id) {
        return std::any_of(FFiles.begin(), FFiles.end(), [&](const TFile& f) { return f.Id == id; });
    };
    const TAnswer missing =
        JsonAnswer(404, QJsonObject{{"error", QJsonObject{{"code", 404}, {"message", "File not found."}}}});

    if (path == QLatin1String("/drive/v3/about")) {
        QJsonObject quota{{"usage", QString::number(Used())}};
        // An account without a limit has no "limit" key at all, rather than a zero.
        if (FQuotaTotal >= 0)
            quota.insert("limit", QString::number(FQuotaTotal));
        return JsonAnswer(200, QJsonObject{{"storageQuota", quota}});
    }
    if (path == QLatin1String("/drive/v3/files") && request.Method == QLatin1String("GET"))
        return ListFiles(request);
    if (path.startsWith(QLatin1String("/drive/v3/files/"))) {
        // 16 is the length of "/drive/v3/files/".
        const QString id = path.mid(16);
        const auto it =
            std::find_if(FFiles.begin(), FFiles.end(), [&](const TFile& f) { return f.Id == id; });
        if (it == FFiles.end())
            return missing;
        if (request.Method == QLatin1String("DELETE")) {
            FFiles.erase(it);
            return {204, {}};
        }
        // A method other than DELETE gets the file's bytes, not its metadata.
        return {200, it->Data};
    }
    if (!path.startsWith(QLatin1String("/upload/drive/v3/files")))
        return {404, {}};
    const QString type = request.Query(QStringLiteral("uploadType"));
    // Empty for a new upload, whose path ends before the id would start.
    const QString target = path.mid(QStringLiteral("/upload/drive/v3/files/").size());
    if (request.Method == QLatin1String("PUT")) {
        const auto session = FSessions.find(request.Query(QStringLiteral("upload_id")));
        if (session == FSessions.end())
            return missing;
        // Copies both values, because the erase below destroys the session they come from. The
        // session is used up even if Store then refuses for lack of space.
        const auto [id, metadata] = session->second;
        FSessions.erase(session);
        return Store(id, metadata, request.Body);
    }
    // Ruled out here because Store would create a file for an unknown id.
    if (request.Method == QLatin1String("PATCH") && !exists(target))
        return missing;
    const QString id = request.Method == QLatin1String("PATCH") ? target : QString();
    if (type == QLatin1String("resumable")) {
        // Opens a session that remembers the target id and the metadata; the PUT to the address in
        // Location brings the data.
        const QString upload = QStringLiteral("u%1").arg(FSessions.size() + FNextId + 1);
        FSessions[upload] = {id, request.Body};
        // The session exists all the same; only its address is kept from the client.
        if (FOmitLocation) {
            FOmitLocation = false;
            return {200, {}};
        }
        return {200,
                {},
                {{"Location",
                  (Server.BaseUrl() + "/upload/drive/v3/files?uploadType=resumable&upload_id=" + upload)
                      .toUtf8()}},
                0};
    }
    // multipart/related: the metadata part, then the data part.
    const QString contentType = request.Header(QStringLiteral("Content-Type"));
    // Takes everything behind "boundary=", so the boundary has to be the header's last parameter
    // and without quotes. In the body it is preceded by two dashes.
    const QByteArray boundary = "--" + contentType.section(QStringLiteral("boundary="), 1).toUtf8();
    const QByteArray& body = request.Body;
    // The content of a part starts behind the blank line that ends its headers. When that is
    // missing, -1 + 4 gives 3, which the check for less than 4 below catches.
    const qsizetype metaStart = body.indexOf("\r\n\r\n") + 4;
    const qsizetype metaEnd = body.indexOf("\r\n" + boundary + "\r\n", metaStart);
    const qsizetype dataStart = body.indexOf("\r\n\r\n", metaEnd + 2) + 4;
    // Searched from the end, so bytes in the file that look like the closing boundary do not cut
    // the data short.
    const qsizetype dataEnd = body.lastIndexOf("\r\n" + boundary + "--");
    if (!body.startsWith(boundary) || metaStart < 4 || metaEnd < 0 || dataStart < 4 || dataEnd < dataStart)
        return JsonAnswer(
            400, QJsonObject{{"error", QJsonObject{{"code", 400}, {"message", "Bad multipart body"}}}});
    return Store(id, body.mid(metaStart, metaEnd - metaStart), body.mid(dataStart, dataEnd - dataStart));
}

// ---- Dropbox ----

TFakeDropbox::TFakeDropbox(QString token) : TFakeDrive(std::move(token)) {
    Server.SetHandler([this](const TRequest& request) { return Handle(request); });
}

// Dropbox ignores case in paths, so the lower-case path is the key and the path as written is kept
// for display: "/Backup/A.db" and "/backup/a.db" are one file.
void TFakeDropbox::SetFile(const QString& path, const QByteArray& data) {
    std::lock_guard guard(FLock);
    FFiles[path.toLower()] = {path, data};
}

bool TFakeDropbox::HasFile(const QString& path) const {
    std::lock_guard guard(FLock);
    return FFiles.count(path.toLower()) > 0;
}

// Empty for a missing file as well as for an empty one; HasFile tells them apart.
QByteArray TFakeDropbox::File(const QString& path) const {
    std::lock_guard guard(FLock);
    const auto it = FFiles.find(path.toLower());
    return it == FFiles.end() ? QByteArray() : it->second.second;
}

void TFakeDropbox::SetPageSize(int size) {
    std::lock_guard guard(FLock);
    FPageSize = size;
}

// Stores the file for both ways of uploading. What the path held before does not count as used, so
// replacing a file needs room only for the difference.
TAnswer TFakeDropbox::Commit(const QJsonObject& commit, const QByteArray& data) {
    const QString path = commit.value("path").toString();
    qint64 used = 0;
    for (const auto& [lower, file] : FFiles)
        if (lower != path.toLower())
            used += file.second.size();
    if (FQuotaTotal >= 0 && used + data.size() > FQuotaTotal)
        return JsonAnswer(409, QJsonObject{{"error_summary", "path/insufficient_space/.."},
                                           {"error", QJsonObject{{".tag", "path"}}}});
    FFiles[path.toLower()] = {path, data};
    return JsonAnswer(200, QJsonObject{{"name", path.section('/', -1)},
                                       {"path_lower", path.toLower()},
                                       {"path_display", path},
                                       {"size", static_cast<double>(data.size())},
                                       {"rev", QStringLiteral("r%1").arg(++FTicks)}});
}

TAnswer TFakeDropbox::Handle(const TRequest& request) {
    std::lock_guard guard(FLock);
    if (!Authorised(request))
        return JsonAnswer(401, QJsonObject{{"error_summary", "invalid_access_token/.."},
                                           {"error", QJsonObject{{".tag", "invalid_access_token"}}}});
    // The calls of both Dropbox hosts share the "/2" prefix, so cutting it leaves the endpoint's
    // name.
    const QString endpoint = request.Path().mid(2); // below "/2"
    // Calls that carry file content in the body put their JSON argument into this header; the
    // other calls send it as the body.
    const QJsonObject argument = ParseJson(request.Header(QStringLiteral("Dropbox-API-Arg")).isEmpty()
                                               ? request.Body
                                               : request.Header(QStringLiteral("Dropbox-API-Arg")).toUtf8());
    const TAnswer notFound = JsonAnswer(
        409, QJsonObject{{"error_summary", "path/not_found/.."}, {"error", QJsonObject{{".tag", "path"}}}});
    const QString path = argument.value("path").toString();

    if (endpoint == QLatin1String("/users/get_space_usage")) {
        qint64 used = 0;
        for (const auto& [lower, file] : FFiles)
            used += file.second.size();
        QJsonObject allocation{{".tag", "individual"}};
        if (FQuotaTotal >= 0)
            allocation.insert("allocated", static_cast<double>(FQuotaTotal));
        return JsonAnswer(200, QJsonObject{{"used", static_cast<double>(used)}, {"allocation", allocation}});
    }
    if (endpoint == QLatin1String("/files/list_folder") ||
        endpoint == QLatin1String("/files/list_folder/continue")) {
        std::vector<QString> entries;
        if (endpoint == QLatin1String("/files/list_folder")) {
            // The slash at the end keeps "/backup" from matching "/backup2/a.db". For the root,
            // whose path is empty, it leaves "/".
            const QString base = path.toLower() + QLatin1Char('/');
            std::set<QString> folders;
            for (const auto& [lower, file] : FFiles) {
                if (!lower.startsWith(base))
                    continue;
                QJsonObject entry{{".tag", "file"},
                                  {"name", file.first.section('/', -1)},
                                  {"path_lower", lower},
                                  {"path_display", file.first},
                                  {"size", static_cast<double>(file.second.size())},
                                  {"server_modified", Stamp(0)},
                                  {"rev", QStringLiteral("r-") + lower.section('/', -1)}};
                entries.push_back(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
                // Lists files at any depth, and the set names each folder once. Only folders that
                // directly hold a file appear: "/a/b/c.db" yields "/a/b" but not "/a".
                folders.insert(lower.left(lower.lastIndexOf('/')));
            }
            // Folders exist only through their files, so one without files is as good as missing.
            if (entries.empty())
                return notFound;
            for (const QString& folder : folders)
                entries.push_back(
                    QString::fromUtf8(QJsonDocument(QJsonObject{{".tag", "folder"}, {"path_lower", folder}})
                                          .toJson(QJsonDocument::Compact)));
        } else {
            // A cursor works once. It is removed when used, and the answer brings a new one for
            // the rest.
            const auto it = FCursors.find(argument.value("cursor").toString());
            if (it == FCursors.end())
                return JsonAnswer(409, QJsonObject{{"error_summary", "reset/.."}});
            entries = it->second;
            FCursors.erase(it);
        }
        QJsonArray page;
        const size_t count = std::min(entries.size(), static_cast<size_t>(FPageSize));
        for (size_t i = 0; i < count; ++i)
            page.append(QJsonDocument::fromJson(entries[i].toUtf8()).object());
        const QString cursor = QStringLiteral("c%1").arg(++FTicks);
        // The rest is kept as finished entries, so files changed between two pages do not show up
        // in a listing under way. Five entries in pages of 2 arrive as 2, 2 and 1, with has_more
        // true, true and false.
        FCursors[cursor] = std::vector<QString>(entries.begin() + static_cast<long>(count), entries.end());
        return JsonAnswer(
            200, QJsonObject{{"entries", page}, {"cursor", cursor}, {"has_more", count < entries.size()}});
    }
    if (endpoint == QLatin1String("/files/download")) {
        const auto it = FFiles.find(path.toLower());
        if (it == FFiles.end())
            return notFound;
        return {200, it->second.second, {{"Dropbox-API-Result", "{}"}}, 0};
    }
    if (endpoint == QLatin1String("/files/delete_v2")) {
        // erase returns how many files went, so 0 means the path was unknown. Folders have no key
        // of their own and cannot be deleted this way.
        if (FFiles.erase(path.toLower()) == 0)
            return JsonAnswer(409, QJsonObject{{"error_summary", "path_lookup/not_found/.."}});
        return JsonAnswer(200, QJsonObject{{"metadata", QJsonObject{{"path_display", path}}}});
    }
    if (endpoint == QLatin1String("/files/upload"))
        return Commit(argument, request.Body);
    if (endpoint == QLatin1String("/files/upload_session/start")) {
        const QString session = QStringLiteral("s%1").arg(++FNextSession);
        // The request that opens the session may already bring the first bytes, which count
        // towards the offset of the next one.
        FSessions[session] = request.Body;
        return JsonAnswer(200, QJsonObject{{"session_id", session}});
    }
    if (endpoint.startsWith(QLatin1String("/files/upload_session/"))) {
        const QJsonObject cursor = argument.value("cursor").toObject();
        const auto it = FSessions.find(cursor.value("session_id").toString());
        if (it == FSessions.end())
            return JsonAnswer(409, QJsonObject{{"error_summary", "not_found/.."}});
        // The client's offset has to equal the bytes received so far: after 100 bytes the next
        // piece must say 100. A repeated or skipped piece is refused and leaves the session as it
        // was.
        if (static_cast<qint64>(cursor.value("offset").toDouble()) != it->second.size())
            return JsonAnswer(409, QJsonObject{{"error_summary", "incorrect_offset/.."}});
        // The closing request may carry data too, so its body is appended before the endpoints
        // part ways. Anything other than append_v2 commits the file.
        it->second += request.Body;
        if (endpoint == QLatin1String("/files/upload_session/append_v2"))
            return JsonAnswer(200, QJsonObject{});
        // Copied before the session goes. The session is over even when Commit then refuses for
        // lack of space.
        const QByteArray data = it->second;
        FSessions.erase(it);
        return Commit(argument.value("commit").toObject(), data);
    }
    return JsonAnswer(400, QJsonObject{{"error_summary", "unknown endpoint"}});
}

// ---- OneDrive ----

TFakeOneDrive::TFakeOneDrive(QString token) : TFakeDrive(std::move(token)) {
    Server.SetHandler([this](const TRequest& request) { return Handle(request); });
}

// The key is the path as Handle cuts it out of an address: below the app folder, without a leading
// slash and with its case kept, for example "backup/a.db".
void TFakeOneDrive::SetFile(const QString& path, const QByteArray& data) {
    std::lock_guard guard(FLock);
    FFiles[path] = data;
}

bool TFakeOneDrive::HasFile(const QString& path) const {
    std::lock_guard guard(FLock);
    return FFiles.count(path) > 0;
}

// A missing file and an empty one both give an empty array.
QByteArray TFakeOneDrive::File(const QString& path) const {
    std::lock_guard guard(FLock);
    const auto it = FFiles.find(path);
    return it == FFiles.end() ? QByteArray() : it->second;
}

void TFakeOneDrive::SetPageSize(int size) {
    std::lock_guard guard(FLock);
    FPageSize = size;
}

TAnswer TFakeOneDrive::Children(const QString& folder, const TRequest& request) {
    const QString base = folder + QLatin1Char('/');
    std::vector<QJsonObject> children;
    std::set<QString> subfolders;
    for (const auto& [path, data] : FFiles) {
        if (!path.startsWith(base))
            continue;
        const QString rest = path.mid(base.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        // Only direct children are listed. For the folder "backup", "backup/a.db" is a file of it,
        // while "backup/2026/b.db" just adds the subfolder "2026", once however many files it
        // holds.
        if (slash >= 0) {
            subfolders.insert(rest.left(slash));
            continue;
        }
        // The eTag is derived from the content, so it stays the same until the data changes.
        children.push_back(QJsonObject{{"name", rest},
                                       {"size", static_cast<double>(data.size())},
                                       {"lastModifiedDateTime", Stamp(0)},
                                       {"eTag", QStringLiteral("\"e-%1\"").arg(qHash(data))},
                                       {"file", QJsonObject{}}});
    }
    if (children.empty() && subfolders.empty())
        return JsonAnswer(404, QJsonObject{{"error", QJsonObject{{"code", "itemNotFound"},
                                                                 {"message", "Item does not exist"}}}});
    // Subfolders follow the files, and the paging below counts through both.
    for (const QString& sub : subfolders)
        children.push_back(QJsonObject{{"name", sub}, {"folder", QJsonObject{{"childCount", 1}}}});
    // Index of the page's first child, 0 when the parameter is missing. The link to the next page
    // is left out on the last one, which is how the client knows it is done.
    const int start = request.Query(QStringLiteral("$skiptoken")).toInt();
    QJsonArray page;
    for (int i = start; i < static_cast<int>(children.size()) && i < start + FPageSize; ++i)
        page.append(children[static_cast<size_t>(i)]);
    QJsonObject answer{{"value", page}};
    if (start + FPageSize < static_cast<int>(children.size()))
        answer.insert("@odata.nextLink", Server.BaseUrl() + request.Path() + QStringLiteral("?$skiptoken=") +
                                             QString::number(start + FPageSize));
    return JsonAnswer(200, answer);
}

TAnswer TFakeOneDrive::Piece(const QString& session, const TRequest& request) {
    const auto it = FSessions.find(session);
    if (it == FSessions.end())
        return JsonAnswer(404, QJsonObject{{"error", QJsonObject{{"code", "itemNotFound"}}}});
    // The upload address already names its session. A token sent along is answered with 401, so a
    // client that adds one to these requests fails its test.
    if (!request.Header(QStringLiteral("Authorization")).isEmpty())
        return JsonAnswer(
            401, QJsonObject{{"error", QJsonObject{{"code", "unauthenticated"},
                                                   {"message", "The upload address takes no token"}}}});
    const QRegularExpressionMatch range = QRegularExpression(QStringLiteral(R"(^bytes (\d+)-(\d+)/(\d+)$)"))
                                              .match(request.Header(QStringLiteral("Content-Range")));
    // The piece must start where the received bytes end, and since both ends of the range are
    // inclusive, "bytes 0-9/25" must bring 10 bytes.
    if (!range.hasMatch() || range.captured(1).toLongLong() != it->second.second.size() ||
        range.captured(2).toLongLong() - range.captured(1).toLongLong() + 1 != request.Body.size())
        return JsonAnswer(416, QJsonObject{{"error", QJsonObject{{"code", "invalidRange"}}}});
    it->second.second += request.Body;
    // A file of 25 bytes in pieces of 10 gets 202 with "10-" and "20-" as the next range, then 201
    // for the last 5 bytes.
    if (it->second.second.size() < range.captured(3).toLongLong())
        return JsonAnswer(202, QJsonObject{{"nextExpectedRanges",
                                            QJsonArray{QString::number(it->second.second.size()) + "-"}}});
    // Until this point the path keeps its former content, or stays missing, however many pieces
    // have arrived.
    FFiles[it->second.first] = it->second.second;
    FSessions.erase(it);
    return JsonAnswer(201, QJsonObject{{"id", "item"}});
}

TAnswer TFakeOneDrive::Handle(const TRequest& request) {
    std::lock_guard guard(FLock);
    const QString target = request.Path();
    // Has to come before the token check, because requests to an upload address carry no token. 8
    // is the length of "/upload/".
    if (target.startsWith(QLatin1String("/upload/")))
        return Piece(target.mid(8), request);
    if (!Authorised(request))
        return JsonAnswer(401, QJsonObject{{"error", QJsonObject{{"code", "InvalidAuthenticationToken"},
                                                                 {"message", "Access token has expired."}}}});
    if (target == QLatin1String("/v1.0/me/drive")) {
        qint64 used = 0;
        for (const auto& [path, data] : FFiles)
            used += data.size();
        QJsonObject quota{{"used", static_cast<double>(used)}};
        if (FQuotaTotal >= 0)
            quota.insert("total", static_cast<double>(FQuotaTotal));
        return JsonAnswer(200, QJsonObject{{"quota", quota}});
    }
    if (target == QLatin1String("/v1.0/me/drive/special/approot"))
        return JsonAnswer(200, QJsonObject{{"id", "approot"}});
    const QString prefix = QStringLiteral("/v1.0/me/drive/special/approot:/");
    // An address reads prefix, path, colon, action: "approot:/backup/a.db:/content" means the path
    // "backup/a.db" and the suffix "/content". The search starts behind the prefix to skip its own
    // colon.
    const qsizetype close = target.indexOf(QLatin1Char(':'), prefix.size());
    if (!target.startsWith(prefix) || close < 0)
        return JsonAnswer(400, QJsonObject{{"error", QJsonObject{{"code", "invalidRequest"}}}});
    // Decoding comes after the cut, so a colon still encoded as %3A in the address belongs to the
    // path and does not end it.
    const QString path = QUrl::fromPercentEncoding(target.mid(prefix.size(), close - prefix.size()).toUtf8());
    const QString suffix = target.mid(close + 1);
    const TAnswer missing = JsonAnswer(
        404,
        QJsonObject{{"error", QJsonObject{{"code", "itemNotFound"}, {"message", "Item does not exist"}}}});
    if (suffix == QLatin1String("/children"))
        return Children(path, request);
    if (suffix == QLatin1String("/createUploadSession")) {
        const QString session = QStringLiteral("s%1").arg(++FNextSession);
        // Starts with no bytes received; the address in the answer leads back to Piece with this
        // session's id.
        FSessions[session] = {path, {}};
        return JsonAnswer(
            200, QJsonObject{{"uploadUrl", Server.BaseUrl() + QStringLiteral("/upload/") + session}});
    }
    if (suffix == QLatin1String("/content") && request.Method == QLatin1String("GET")) {
        const auto it = FFiles.find(path);
        return it == FFiles.end() ? missing : TAnswer{200, it->second};
    }
    if (suffix == QLatin1String("/content") && request.Method == QLatin1String("PUT")) {
        // The file about to be replaced is not counted, so only the others and the new content
        // have to fit.
        qint64 used = 0;
        for (const auto& [other, data] : FFiles)
            if (other != path)
                used += data.size();
        if (FQuotaTotal >= 0 && used + request.Body.size() > FQuotaTotal)
            return JsonAnswer(
                507, QJsonObject{{"error", QJsonObject{{"code", "quotaLimitReached"},
                                                       {"message", "Insufficient Space Available"}}}});
        FFiles[path] = request.Body;
        return JsonAnswer(201, QJsonObject{{"name", path.section('/', -1)}});
    }
    // DELETE addresses the item itself, so nothing may follow the closing colon.
    if (suffix.isEmpty() && request.Method == QLatin1String("DELETE"))
        return FFiles.erase(path) == 0 ? missing : TAnswer{204, {}};
    return JsonAnswer(400, QJsonObject{{"error", QJsonObject{{"code", "invalidRequest"}}}});
}

} // namespace kx::test
