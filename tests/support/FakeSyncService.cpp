/*
 * Plays a sync service whose single space, with its objects and devices, lives in memory. The web
 * server's thread enters at Handle, which records the request and then returns either the next
 * scripted answer or the one Answer works out from the state. Answer checks token and space id
 * first, then whether the space exists, and then picks the endpoint. FLock is held from the
 * recording to the end of Answer, so the helpers below Handle rely on it and do not lock, while
 * the public methods lock for themselves.
 */
#include "tests/support/FakeSyncService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace kx::test {

// Finds a header in any spelling, because Handle stores the names lower-cased and the name asked
// for is lower-cased here. A missing header gives an empty string.
QString TFakeSyncService::TRequest::Header(const char* name) const {
    const auto it = Headers.find(QString::fromLatin1(name).toLower());
    return it == Headers.end() ? QString() : it->second;
}

// FServer starts its thread while it is constructed, and that thread may call Handle. The lock and
// the containers are declared before it and so exist by then.
TFakeSyncService::TFakeSyncService(QString spaceId, QString token)
    : FSpaceId(std::move(spaceId)), FToken(std::move(token)),
      FServer([this](const TFakeWebServer::TRequest& request) { return Handle(request); }) {}

TFakeSyncService::~TFakeSyncService() = default;

QString TFakeSyncService::BaseUrl() const {
    return FServer.BaseUrl() + QStringLiteral("/sync/v1/");
}

// Answers queue up and are used in order, one per request; once the queue is empty, the service
// answers for itself again.
void TFakeSyncService::Script(TScripted answer) {
    std::lock_guard guard(FLock);
    FScript.push_back(std::move(answer));
}

std::vector<TFakeSyncService::TRequest> TFakeSyncService::Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
}

// Sizes below 1 must not be set: the cursor of a listing with matches would then stay at its
// start, and a client following it would never finish.
void TFakeSyncService::SetPageSize(int size) {
    std::lock_guard guard(FLock);
    FPageSize = size;
}

void TFakeSyncService::SetQuotaTotal(qint64 total) {
    std::lock_guard guard(FLock);
    FQuotaTotal = total;
}

void TFakeSyncService::CreateSpace() {
    std::lock_guard guard(FLock);
    FSpaceExists = true;
}

// This does not create the space. Until CreateSpace or a space/create request, obj/get still
// answers 404 space_missing, though HasObject already finds the object.
void TFakeSyncService::SetObject(const QString& name, const QByteArray& data) {
    std::lock_guard guard(FLock);
    FObjects[name] = data;
}

bool TFakeSyncService::HasObject(const QString& name) const {
    std::lock_guard guard(FLock);
    return FObjects.count(name) > 0;
}

TFakeWebServer::TAnswer TFakeSyncService::Handle(const TFakeWebServer::TRequest& received) {
    TRequest request;
    request.Method = received.Method;
    // Drops the nine characters of the base path, so "/sync/v1/obj/list?prefix=a" becomes
    // "obj/list?prefix=a".
    request.Path = received.Target.mid(QStringLiteral("/sync/v1/").size());
    for (const auto& [name, value] : received.Headers)
        request.Headers[name.toLower()] = value;
    request.Body = received.Body;

    std::lock_guard guard(FLock);
    FRequests.push_back(request);
    // A scripted answer skips the token check and leaves the state alone: a scripted obj/put
    // stores nothing, yet the request is recorded. The web server waits out DelayMs after Handle
    // has returned, so FLock is free during the delay.
    if (!FScript.empty()) {
        const TScripted scripted = FScript.front();
        FScript.pop_front();
        return {scripted.Status, scripted.Body, scripted.Headers, scripted.DelayMs};
    }
    const TAnswer answer = Answer(request);
    return {answer.Status, answer.Body, answer.Headers, 0};
}

// Adds the quota to the body, for errors too. Stored objects are sent raw by obj/get and carry
// none.
TFakeSyncService::TAnswer TFakeSyncService::Json(int status, QJsonObject body) {
    body.insert(QStringLiteral("quota"), Quota());
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

TFakeSyncService::TAnswer TFakeSyncService::Error(int status, const char* code, const char* message) {
    return Json(status, {{QStringLiteral("error"), QString::fromLatin1(code)},
                         {QStringLiteral("message"), QString::fromUtf8(message)}});
}

// Sums the objects afresh for each answer, so the figure after a put or delete already includes
// that change. The total is just reported; obj/put does not compare against it.
QJsonObject TFakeSyncService::Quota() const {
    qint64 used = 0;
    for (const auto& [name, data] : FObjects)
        used += data.size();
    return {{QStringLiteral("used"), static_cast<double>(used)},
            {QStringLiteral("total"), static_cast<double>(FQuotaTotal)}};
}

QJsonObject TFakeSyncService::DeviceList() const {
    QJsonArray devices;
    for (const auto& d : FDevices)
        devices.append(QJsonObject{{QStringLiteral("id"), d[0]},
                                   {QStringLiteral("name"), d[1]},
                                   {QStringLiteral("platform"), d[2]},
                                   {QStringLiteral("last_seen"), d[3]}});
    return {{QStringLiteral("devices"), devices}, {QStringLiteral("space"), QJsonObject{{"id", FSpaceId}}}};
}

TFakeSyncService::TAnswer TFakeSyncService::Answer(const TRequest& request) {
    // With neither id nor token given, the first creation request sets both, and the check below
    // then holds later requests to them. The path still has its query here, hence startsWith.
    if (FSpaceId.isEmpty() && FToken.isEmpty() && request.Path.startsWith(QLatin1String("space/create"))) {
        FSpaceId = request.Header("x-kx-space");
        FToken = request.Header("authorization").mid(QStringLiteral("Bearer ").size());
    }
    if (request.Header("authorization") != QStringLiteral("Bearer ") + FToken ||
        request.Header("x-kx-space") != FSpaceId)
        return Error(401, "auth", "Nicht berechtigt");
    const qsizetype question = request.Path.indexOf(QLatin1Char('?'));
    const QString endpoint = request.Path.left(question < 0 ? request.Path.size() : question);
    const QUrlQuery query(question < 0 ? QString() : request.Path.mid(question + 1));
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    // An object upload need not be JSON; a body that does not parse just gives an empty object
    // here.
    const QJsonObject json = QJsonDocument::fromJson(request.Body).object();

    if (endpoint == QLatin1String("space/create")) {
        if (FSpaceExists)
            return Error(409, "exists", "Der Sync-Bereich existiert bereits.");
        FSpaceExists = true;
        return Json(200, {{QStringLiteral("space"), QJsonObject{{"id", FSpaceId}}}});
    }
    // Creation is handled above this check, as it is the one endpoint that must work without a
    // space.
    if (!FSpaceExists)
        return Error(404, "space_missing", "Der Sync-Bereich existiert nicht.");
    if (endpoint == QLatin1String("space/delete")) {
        // The space id and token stay, so the same client can create the space again with its old
        // credentials.
        FSpaceExists = false;
        FObjects.clear();
        FDevices.clear();
        return Json(200, {});
    }
    if (endpoint == QLatin1String("space/join")) {
        const QString id = request.Header("x-kx-device");
        auto it = std::find_if(FDevices.begin(), FDevices.end(), [&](const auto& d) { return d[0] == id; });
        // Joining again updates the existing entry. For a new device the iterator is taken from
        // insert, since growing the vector may invalidate the old one.
        if (it == FDevices.end())
            it = FDevices.insert(FDevices.end(), {id, QString(), QString(), QString()});
        // An empty or missing name keeps the earlier one, while platform and last seen are
        // overwritten on each join.
        if (!json.value(QLatin1String("device_name")).toString().isEmpty())
            (*it)[1] = json.value(QLatin1String("device_name")).toString();
        (*it)[2] = json.value(QLatin1String("platform")).toString();
        (*it)[3] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        return Json(200, DeviceList());
    }
    if (endpoint == QLatin1String("device/remove")) {
        const QString id = json.value(QLatin1String("device_id")).toString();
        // Removing an unknown device also succeeds, unlike obj/delete, which answers 404 for an
        // unknown name.
        std::erase_if(FDevices, [&](const auto& d) { return d[0] == id; });
        return Json(200, {});
    }
    if (endpoint == QLatin1String("obj/put")) {
        FObjects[name] = request.Body;
        return Json(200, {});
    }
    if (endpoint == QLatin1String("obj/get")) {
        const auto it = FObjects.find(name);
        if (it == FObjects.end())
            return Error(404, "not_found", "Objekt nicht gefunden");
        // The ETag is the same hash that obj/list gives as "etag", here in quotes as HTTP writes
        // it.
        return {200, it->second, {{"ETag", "\"" + QByteArray::number(qHash(it->second)) + "\""}}};
    }
    if (endpoint == QLatin1String("obj/delete")) {
        if (FObjects.erase(name) == 0)
            return Error(404, "not_found", "Objekt nicht gefunden");
        return Json(200, {});
    }
    if (endpoint == QLatin1String("obj/list")) {
        const QString prefix = query.queryItemValue(QStringLiteral("prefix"), QUrl::FullyDecoded);
        // The cursor is a position among the objects that match the prefix, in the map's name
        // order; a missing one reads as 0. With a page size of 2 and five matches, the first page
        // holds positions 0 and 1 and returns "2", and cursor "4" returns the last object and a
        // null cursor. Adding or deleting objects between pages shifts the positions.
        const int start = query.queryItemValue(QStringLiteral("cursor")).toInt();
        QJsonArray objects;
        int index = 0;
        int next = -1;
        for (const auto& [objectName, data] : FObjects) {
            if (!objectName.startsWith(prefix))
                continue;
            if (index >= start && index < start + FPageSize)
                objects.append(
                    QJsonObject{{QStringLiteral("name"), objectName},
                                {QStringLiteral("size"), static_cast<double>(data.size())},
                                {QStringLiteral("modified"), QStringLiteral("2026-12-01T10:00:00+01:00")},
                                {QStringLiteral("etag"), QString::number(qHash(data))}});
            else if (index >= start + FPageSize && next < 0)
                next = index;
            ++index;
        }
        QJsonObject answer{{QStringLiteral("objects"), objects}};
        answer.insert(QStringLiteral("cursor"), next < 0 ? QJsonValue() : QJsonValue(QString::number(next)));
        return Json(200, answer);
    }
    return Error(404, "unknown", "Unbekannter Endpunkt");
}

} // namespace kx::test
