#pragma once
// The maker's sync service as a sync store, with the administration of its spaces and devices.

#include "sync/SyncStore.h"

#include <QJsonObject>

namespace kx {

// What the service last reported about the space.
struct TKXCloudInfo {
    bool Known = false;
};

// One device of a space, as the service reports it.
struct TKXSyncDevice {
    QString Id;
    QString Name;
    QString Platform;
    QString LastSeen;
};

// Creating, joining and deleting a space and managing its devices. Failures are EKXSync members.
class IKXSyncSpaceAdmin {
public:
    virtual ~IKXSyncSpaceAdmin() = default;
    virtual TKXCloudInfo CreateSpace() = 0;
    virtual TKXCloudInfo Join(const QString& deviceName, std::vector<TKXSyncDevice>& devices) = 0;
    virtual std::vector<TKXSyncDevice> Devices() = 0;
    virtual void RemoveDevice(const QString& deviceId) = 0;
    virtual void DeleteSpace() = 0;
    virtual TKXCloudInfo CloudInfo() const = 0;
};

// The address of the maker's sync service this build talks to by default.
QString DefaultSyncBaseUrl();

// Store of kind "velteric": one space of the maker's REST service, addressed by space id and bearer token
// (never the sync code). Retries connection failures, 429 and 5xx three times (1, 2, 4 s through the
// injected sleep). Used by one thread at a time.
class TKXVeltericSyncStore : public IKXSyncStore, public IKXSyncSpaceAdmin {
public:
    using TSleep = std::function<void(int ms)>;

    // An empty base address means the default; a missing trailing "/" is added. The address must be https,
    // or http to a loopback address, so the token never travels in the clear: otherwise EKXSync.
    // A null http means DefaultHttpFunc(), a null sleep the plain thread sleep.
    TKXVeltericSyncStore(const QString& baseUrl, const QString& spaceId, const QString& authToken,
                         const QString& deviceId, const QString& platform, TKXHttpFunc http = nullptr,
                         TSleep sleep = nullptr);

    QString Kind() const override { return QStringLiteral("velteric"); }
    std::vector<TKXSyncObject> List(const QString& prefix) override;
    QByteArray Get(const QString& name) override;
    void Put(const QString& name, const QByteArray& data) override;
    void Delete(const QString& name) override;
    // What the last answer reported; no request of its own.
    bool Quota(qint64& used, qint64& total) override;

    TKXCloudInfo CreateSpace() override;
    TKXCloudInfo Join(const QString& deviceName, std::vector<TKXSyncDevice>& devices) override;
    std::vector<TKXSyncDevice> Devices() override;
    void RemoveDevice(const QString& deviceId) override;
    void DeleteSpace() override;
    TKXCloudInfo CloudInfo() const override { return FCloud; }

    const QString& BaseUrl() const { return FBaseUrl; }
    int MaxRetries() const { return FMaxRetries; }
    void SetMaxRetries(int retries) { FMaxRetries = retries; }

    // The most pages one listing reads.
    static constexpr int KMaxListPages = 10001;

private:
    enum class TMissing { Error, Accepted };
    TKXHttpResponse Send(const QString& method, const QString& path, const QByteArray& body,
                         const QString& contentType, TMissing missing = TMissing::Error);
    QJsonObject SendJson(const QString& path, const QJsonObject& body);
    [[noreturn]] void RaiseFor(const TKXHttpResponse& response);
    void TakeOverQuota(const QJsonObject& answer);
    std::vector<TKXSyncDevice> JoinRequest(const QString& deviceName);

    QString FBaseUrl;
    QString FSpaceId;
    QString FAuthToken;
    QString FDeviceId;
    QString FPlatform;
    TKXHttpFunc FHttp;
    TSleep FSleep;
    TKXCloudInfo FCloud;
    int FMaxRetries = 3;
    qint64 FQuotaUsed = 0;
    qint64 FQuotaTotal = 0;
    bool FQuotaKnown = false;
};

// Percent-encoding of a query value: UTF-8 bytes, A-Z a-z 0-9 - . _ ~ kept, others as %XX (upper case).
QString SyncPercentEncode(const QString& value);

} // namespace kx
