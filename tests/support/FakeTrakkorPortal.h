#pragma once
// A fake of the GPS portal's REST interface on 127.0.0.1 for the import tests and benchmarks: keys with
// their scopes and devices, trips and refuels per device read by change time with cursor paging, routes,
// and failures a test plants. Any thread; its own server thread answers.

#include "tests/support/FakeWebServer.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kx::test {

class TFakeTrakkorPortal {
public:
    using TAnswer = TFakeWebServer::TAnswer;
    using TRequest = TFakeWebServer::TRequest;
    // May answer a request in place of the portal (a planted failure); none: the portal answers.
    using TOverride = std::function<std::optional<TAnswer>(const TRequest&)>;

    TFakeTrakkorPortal();

    // "http://127.0.0.1:<port>", the base address of the client.
    QString BaseUrl() const { return FServer.BaseUrl(); }

    // A key with its scopes (empty: every right) and the ids of its devices; a revoked key answers 401.
    void AddKey(const QString& key, const QStringList& deviceIds, const QStringList& scopes = {});
    void RevokeKey(const QString& key);
    // A device object as the portal lists it ("id" is required).
    void AddDevice(const QJsonObject& device);
    // Adds or replaces (by "id") a trip or a refuel of a device; "updated_at" decides what "since" returns.
    void PutTrip(const QString& deviceId, const QJsonObject& trip);
    void PutFueling(const QString& deviceId, const QJsonObject& fueling);
    // The route of every trip; empty: no polyline.
    void SetPolyline(const QString& polyline);
    // The server_time of list answers; 0 leaves it out.
    void SetServerTime(qint64 unix);
    // Items per page of the trip and refuel lists (at most the client's limit).
    void SetPageSize(int size);
    void SetOverride(TOverride over);

    std::vector<TRequest> Requests() const { return FServer.Requests(); }
    // Requests whose path contains part.
    int CountOf(const QString& part) const;
    void ClearRequests() { FServer.ClearRequests(); }

private:
    struct TKey {
        QStringList DeviceIds;
        QStringList Scopes;
        bool Revoked = false;
    };
    TAnswer Answer(const TRequest& request);
    TAnswer List(const std::vector<QJsonObject>& items, const TRequest& request, const char* member);

    mutable std::mutex FLock;
    std::map<QString, TKey> FKeys;
    std::map<QString, QJsonObject> FDevices;
    std::map<QString, std::vector<QJsonObject>> FTrips, FFuelings;
    QString FPolyline = QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    qint64 FServerTime = 0;
    int FPageSize = 100;
    TOverride FOverride;
    TFakeWebServer FServer; // last: its thread stops before the state above goes
};

// Portal JSON of a trip: start and end (Unix seconds), distance and odometer in metres, addresses.
QJsonObject FakeTrip(const QString& id, qint64 start, qint64 end, qint64 distanceM, qint64 odoStartM = -1,
                     const QString& fromAddr = {}, const QString& toAddr = {}, qint64 updatedAt = 0);
QJsonObject FakeFueling(const QString& id, qint64 fueledAt, double liters, qint64 costCents,
                        qint64 updatedAt = 0);

} // namespace kx::test
