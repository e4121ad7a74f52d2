/*
 * Serves keys, devices, trips, refuels and a route from memory, as a test has filled them in.
 * Requests reach Answer on the server's thread: an override may reply first, then the key is
 * checked, then the path picks the content, with trips and refuels filtered and paged by List.
 * Setters called from the test's thread share the state with Answer through FLock. The free
 * functions at the end build the JSON that PutTrip and PutFueling take.
 */
#include "tests/support/FakeTrakkorPortal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace kx::test {

namespace {

const QString KApi = QStringLiteral("/api/ext/v1/");

TFakeWebServer::TAnswer Json(int status, const QJsonObject& o) {
    return TFakeWebServer::Json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

TFakeWebServer::TAnswer Error(int status, const char* code) {
    return Json(status, QJsonObject{{QStringLiteral("error"), QString::fromLatin1(code)}});
}

// Replacing keeps an item's place and new items go to the end, so lists stay in the order of first
// insertion, not of change time. Items without an "id" all count as the same item and replace one
// another.
void Put(std::vector<QJsonObject>& items, const QJsonObject& item) {
    const QString id = item.value(QStringLiteral("id")).toString();
    auto at = std::find_if(items.begin(), items.end(), [&](const QJsonObject& o) {
        return o.value(QStringLiteral("id")).toString() == id;
    });
    if (at == items.end())
        items.push_back(item);
    else
        *at = item;
}

} // namespace

TFakeTrakkorPortal::TFakeTrakkorPortal() {
    FServer.SetHandler([this](const TRequest& request) { return Answer(request); });
}

// Adding a key again replaces its devices and scopes and lifts an earlier revocation.
void TFakeTrakkorPortal::AddKey(const QString& key, const QStringList& deviceIds, const QStringList& scopes) {
    std::lock_guard guard(FLock);
    FKeys[key] = {deviceIds, scopes, false};
}

// A key that was never added is created here as revoked, so it then answers key_revoked instead of
// key_invalid.
void TFakeTrakkorPortal::RevokeKey(const QString& key) {
    std::lock_guard guard(FLock);
    FKeys[key].Revoked = true;
}

// This alone does not make the device visible: a key lists just the ids it was given in AddKey.
// The reverse also holds, as an id without a device object is listed as an empty object.
void TFakeTrakkorPortal::AddDevice(const QJsonObject& device) {
    std::lock_guard guard(FLock);
    FDevices[device.value(QStringLiteral("id")).toString()] = device;
}

void TFakeTrakkorPortal::PutTrip(const QString& deviceId, const QJsonObject& trip) {
    std::lock_guard guard(FLock);
    Put(FTrips[deviceId], trip);
}

void TFakeTrakkorPortal::PutFueling(const QString& deviceId, const QJsonObject& fueling) {
    std::lock_guard guard(FLock);
    Put(FFuelings[deviceId], fueling);
}

void TFakeTrakkorPortal::SetPolyline(const QString& polyline) {
    std::lock_guard guard(FLock);
    FPolyline = polyline;
}

void TFakeTrakkorPortal::SetServerTime(qint64 unix) {
    std::lock_guard guard(FLock);
    FServerTime = unix;
}

void TFakeTrakkorPortal::SetPageSize(int size) {
    std::lock_guard guard(FLock);
    FPageSize = size;
}

// An empty function removes the override.
void TFakeTrakkorPortal::SetOverride(TOverride over) {
    std::lock_guard guard(FLock);
    FOverride = std::move(over);
}

// Counts from the web server's own record, so requests an override answered are included. The
// query is not searched, just the path.
int TFakeTrakkorPortal::CountOf(const QString& part) const {
    int count = 0;
    for (const TRequest& r : FServer.Requests())
        count += r.Path().contains(part) ? 1 : 0;
    return count;
}

// Needs FLock held by Answer. First filters by change time, then cuts one page out of what is
// left, so a client has to send the same "since" with each cursor of a run.
TFakeTrakkorPortal::TAnswer TFakeTrakkorPortal::List(const std::vector<QJsonObject>& items,
                                                     const TRequest& request, const char* member) {
    // Without "since" the bound is -1, which lets through items that have no "updated_at" and so
    // read as 0.
    const qint64 since = request.Query(QStringLiteral("since")).isEmpty()
                             ? -1
                             : request.Query(QStringLiteral("since")).toLongLong();
    std::vector<QJsonObject> changed;
    // The bound is inclusive: an item changed exactly at "since" is sent again, and the client has
    // to cope with the repeat.
    for (const QJsonObject& o : items)
        if (o.value(QStringLiteral("updated_at")).toInteger() >= since)
            changed.push_back(o);
    const int offset = request.Query(QStringLiteral("cursor")).toInt();
    // The smaller of the two sizes wins, and a missing "limit" reads as 0 and becomes 1. With a
    // page size of 2, limit=50 and five changed items, cursor 0 gives items 0 and 1 and
    // next_cursor "2", while cursor 4 gives the last item and has_more false.
    const int limit = std::min(FPageSize, std::max(1, request.Query(QStringLiteral("limit")).toInt()));
    QJsonArray page;
    for (int i = offset; i < int(changed.size()) && i < offset + limit; ++i)
        page.append(changed[size_t(i)]);
    QJsonObject answer{{QString::fromLatin1(member), page}};
    const bool more = offset + limit < int(changed.size());
    answer.insert(QStringLiteral("has_more"), more);
    if (more)
        answer.insert(QStringLiteral("next_cursor"), QString::number(offset + limit));
    if (FServerTime > 0)
        answer.insert(QStringLiteral("server_time"), FServerTime);
    return Json(200, answer);
}

TFakeTrakkorPortal::TAnswer TFakeTrakkorPortal::Answer(const TRequest& request) {
    std::unique_lock guard(FLock);
    if (FOverride) {
        // The override runs on a copy with the lock released, so it may call the portal's setters,
        // or even SetOverride, without a deadlock. If it returns nothing, the lock is taken again
        // and the answer below uses whatever state it left.
        const TOverride over = FOverride;
        guard.unlock();
        if (std::optional<TAnswer> answer = over(request))
            return *answer;
        guard.lock();
    }
    QString key = request.Header(QStringLiteral("Authorization"));
    // Cuts the seven characters of the scheme. A missing header leaves an empty key, which ends as
    // key_invalid unless a test has added such a key.
    key.remove(0, 7); // "Bearer "
    const auto found = FKeys.find(key);
    if (found == FKeys.end())
        return Error(401, "key_invalid");
    // The reference stays valid because map entries do not move and the lock is held until the
    // return.
    const TKey& k = found->second;
    if (k.Revoked)
        return Error(401, "key_revoked");
    auto allowed = [&](const char* scope) {
        return k.Scopes.isEmpty() || k.Scopes.contains(QLatin1String(scope));
    };
    const QString path = request.Path();
    // The key was checked before the path, so a wrong key gets 401 even on an unknown address.
    if (!path.startsWith(KApi))
        return Error(404, "not_found");
    const QStringList parts = path.mid(KApi.size()).split(u'/');
    if (parts == QStringList{QStringLiteral("me")})
        return Json(200, QJsonObject{{QStringLiteral("type"), QStringLiteral("account")},
                                     {QStringLiteral("customer_name"), QStringLiteral("Fuhrpark Test")},
                                     {QStringLiteral("scopes"), QJsonArray::fromStringList(k.Scopes)},
                                     {QStringLiteral("devices_count"), int(k.DeviceIds.size())},
                                     {QStringLiteral("server_time"), FServerTime}});
    if (parts == QStringList{QStringLiteral("devices")}) {
        QJsonArray items;
        for (const QString& id : k.DeviceIds)
            items.append(FDevices[id]);
        return Json(200, QJsonObject{{QStringLiteral("items"), items}});
    }
    // Matches "devices/<id>/<list>". A foreign device is refused before the scope is looked at, so
    // a key lacking both gets device_not_in_key. Other list names fall through to the 404 at the
    // end.
    if (parts.size() == 3 && parts[0] == QLatin1String("devices")) {
        if (!k.DeviceIds.contains(parts[1]))
            return Error(403, "device_not_in_key");
        if (parts[2] == QLatin1String("trips"))
            return allowed("trips") ? List(FTrips[parts[1]], request, "items") : Error(403, "scope");
        // The scope is called "fuel" although the path says "fuelings".
        if (parts[2] == QLatin1String("fuelings"))
            return allowed("fuel") ? List(FFuelings[parts[1]], request, "items") : Error(403, "scope");
    }
    // The trip id in the middle is not looked up; the one stored polyline answers for any id.
    if (parts.size() == 3 && parts[0] == QLatin1String("trips") && parts[2] == QLatin1String("track")) {
        if (!allowed("track"))
            return Error(403, "scope");
        return Json(200,
                    QJsonObject{{QStringLiteral("polyline"), FPolyline}, {QStringLiteral("point_count"), 3}});
    }
    return Error(404, "not_found");
}

// Without updatedAt the trip counts as changed at its end, which is what "since" then compares. A
// negative odoStartM leaves both odometer fields out; otherwise the end reading is derived, so
// 100000 with a distance of 12500 gives 112500. An empty address drops that whole place, and
// coordinates go with the start alone.
QJsonObject FakeTrip(const QString& id, qint64 start, qint64 end, qint64 distanceM, qint64 odoStartM,
                     const QString& fromAddr, const QString& toAddr, qint64 updatedAt) {
    QJsonObject trip{
        {QStringLiteral("id"), id},      {QStringLiteral("start_at"), start},
        {QStringLiteral("end_at"), end}, {QStringLiteral("distance_m"), distanceM},
        {QStringLiteral("final"), true}, {QStringLiteral("updated_at"), updatedAt > 0 ? updatedAt : end}};
    if (odoStartM >= 0) {
        trip.insert(QStringLiteral("odometer_start_m"), odoStartM);
        trip.insert(QStringLiteral("odometer_end_m"), odoStartM + distanceM);
    }
    if (!fromAddr.isEmpty())
        trip.insert(QStringLiteral("start"), QJsonObject{{QStringLiteral("address"), fromAddr},
                                                         {QStringLiteral("lat"), 52.52},
                                                         {QStringLiteral("lng"), 13.405}});
    if (!toAddr.isEmpty())
        trip.insert(QStringLiteral("end"), QJsonObject{{QStringLiteral("address"), toAddr}});
    return trip;
}

// Without updatedAt, the time of refuelling serves as the change time.
QJsonObject FakeFueling(const QString& id, qint64 fueledAt, double liters, qint64 costCents,
                        qint64 updatedAt) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("fueled_at"), fueledAt},
            {QStringLiteral("liters"), liters},
            {QStringLiteral("cost_cents"), costCents},
            {QStringLiteral("is_full_tank"), true},
            {QStringLiteral("station_name"), QStringLiteral("Tankhof")},
            {QStringLiteral("updated_at"), updatedAt > 0 ? updatedAt : fueledAt}};
}

} // namespace kx::test
