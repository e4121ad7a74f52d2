#pragma once
// Fakes of the three cloud drives for tests, each on its own fake HTTP server (127.0.0.1): the requests
// the stores make (listing with paging, download, the upload forms, delete, quota) and the error shapes
// of each service. They check the bearer token and keep their files in memory.

#include "tests/support/FakeWebServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <mutex>
#include <vector>

namespace kx::test {

// What the three fakes share: the bearer token they accept, a quota and a clock for modification times.
class TFakeDrive {
public:
    explicit TFakeDrive(QString token) : FToken(std::move(token)) {}
    virtual ~TFakeDrive() = default;
    void SetToken(const QString& token);
    // Total bytes (-1: no limit); an upload that would go beyond it is refused the service's way.
    void SetQuotaTotal(qint64 total);
    QString BaseUrl() const { return Server.BaseUrl(); }

    TFakeWebServer Server;

protected:
    bool Authorised(const TFakeWebServer::TRequest& request) const;
    // Modification times that grow by a second with every write.
    QString NextModified();
    mutable std::mutex FLock;
    QString FToken;
    qint64 FQuotaTotal = -1;
    int FTicks = 0;
};

// Google Drive: flat files with ids, names and application properties in "appDataFolder".
class TFakeGDrive : public TFakeDrive {
public:
    struct TFile {
        QString Id;
        QString Name;
        std::map<QString, QString> Properties;
        QByteArray Data;
        QString Modified;
        int Version = 1;
    };
    explicit TFakeGDrive(QString token);
    // Adds a file directly (a duplicate name is allowed, as on Drive); returns its id.
    QString AddFile(const QString& name, const QString& space, const QString& area, const QByteArray& data,
                    const QString& modified);
    void RemoveFile(const QString& id);
    std::vector<TFile> Files() const;
    void SetPageSize(int size);
    // The next resumable start answers without a Location header.
    void OmitNextLocation();

private:
    TFakeWebServer::TAnswer Handle(const TFakeWebServer::TRequest& request);
    TFakeWebServer::TAnswer ListFiles(const TFakeWebServer::TRequest& request);
    TFakeWebServer::TAnswer Store(const QString& id, const QByteArray& metadata, const QByteArray& data);
    qint64 Used() const;

    std::vector<TFile> FFiles;
    std::map<QString, std::pair<QString, QByteArray>> FSessions; // upload id -> file id, metadata
    int FNextId = 0;
    int FPageSize = 1000;
    bool FOmitLocation = false;
};

// Dropbox: paths (case-insensitive, the display spelling kept), RPC and content endpoints, sessions.
class TFakeDropbox : public TFakeDrive {
public:
    explicit TFakeDropbox(QString token);
    void SetFile(const QString& path, const QByteArray& data);
    bool HasFile(const QString& path) const;
    QByteArray File(const QString& path) const;
    void SetPageSize(int size);

private:
    TFakeWebServer::TAnswer Handle(const TFakeWebServer::TRequest& request);
    TFakeWebServer::TAnswer Commit(const QJsonObject& commit, const QByteArray& data);
    std::map<QString, std::pair<QString, QByteArray>> FFiles; // lower path -> display path, data
    std::map<QString, QByteArray> FSessions;
    std::map<QString, std::vector<QString>> FCursors; // cursor -> remaining entries as JSON
    int FNextSession = 0;
    int FPageSize = 2000;
};

// OneDrive: items below the application folder addressed by path, children with paging, sessions.
class TFakeOneDrive : public TFakeDrive {
public:
    explicit TFakeOneDrive(QString token);
    void SetFile(const QString& path, const QByteArray& data);
    bool HasFile(const QString& path) const;
    QByteArray File(const QString& path) const;
    void SetPageSize(int size);

private:
    TFakeWebServer::TAnswer Handle(const TFakeWebServer::TRequest& request);
    TFakeWebServer::TAnswer Children(const QString& folder, const TFakeWebServer::TRequest& request);
    TFakeWebServer::TAnswer Piece(const QString& session, const TFakeWebServer::TRequest& request);
    std::map<QString, QByteArray> FFiles;                        // path below the application folder
    std::map<QString, std::pair<QString, QByteArray>> FSessions; // id -> path, bytes so far
    int FNextSession = 0;
    int FPageSize = 200;
};

} // namespace kx::test
