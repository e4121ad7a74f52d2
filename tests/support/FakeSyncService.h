#pragma once
// A fake of the maker's sync service for tests, on the fake HTTP server (127.0.0.1, a port the system
// picks, its own thread). It keeps spaces, objects and devices in memory, checks the bearer token, pages
// listings by cursor and reports a quota; tests can script the next answers and read every request it got.

#include "tests/support/FakeWebServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace kx::test {

class TFakeSyncService {
public:
    struct TRequest {
        QString Method;
        QString Path;                       // below the base address, with the query
        std::map<QString, QString> Headers; // names lower-cased
        QByteArray Body;
        QString Header(const char* name) const;
    };
    // An answer given instead of the service's own, for the next request.
    struct TScripted {
        int Status = 200;
        QByteArray Body;
        int DelayMs = 0;
        std::vector<std::pair<QByteArray, QByteArray>> Headers;
    };

    // token: the bearer token every request of spaceId must carry. Both empty: the space and token of
    // the first creation request are taken (for a device that makes its code itself).
    TFakeSyncService(QString spaceId, QString token);
    ~TFakeSyncService();

    // "http://127.0.0.1:<port>/sync/v1/"
    QString BaseUrl() const;
    int Port() const { return FServer.Port(); }

    void Script(TScripted answer);
    std::vector<TRequest> Requests() const;
    void SetPageSize(int size);
    void SetQuotaTotal(qint64 total);
    // Objects as stored, for checks and to seed a space without requests.
    void CreateSpace();
    void SetObject(const QString& name, const QByteArray& data);
    bool HasObject(const QString& name) const;

private:
    struct TAnswer {
        int Status = 200;
        QByteArray Body;
        std::vector<std::pair<QByteArray, QByteArray>> Headers;
    };
    TFakeWebServer::TAnswer Handle(const TFakeWebServer::TRequest& request);
    TAnswer Answer(const TRequest& request);
    TAnswer Json(int status, QJsonObject body);
    TAnswer Error(int status, const char* code, const char* message);
    QJsonObject Quota() const;
    QJsonObject DeviceList() const;

    QString FSpaceId;
    QString FToken;
    mutable std::mutex FLock;
    bool FSpaceExists = false;
    std::map<QString, QByteArray> FObjects;
    std::vector<std::array<QString, 4>> FDevices; // id, name, platform, last seen
    std::deque<TScripted> FScript;
    std::vector<TRequest> FRequests;
    int FPageSize = 100;
    qint64 FQuotaTotal = 1LL << 30;
    TFakeWebServer FServer; // last: it stops before the state its handler uses goes
};

} // namespace kx::test
