#pragma once
// The client of the GPS portal's REST interface: key information, devices, trips with their routes,
// odometer readings and refuels, read with GET requests that carry the user's key as a bearer token. Also
// the portal's failure family, the normalisation of a pasted key and base address, and the route decoder.

#include "core/Errors.h"
#include "sync/CloudHttp.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kx {

// A portal failure. The text is the finished user message (translated where it is shown); Status is the
// HTTP status (0 without an answer), Code the portal's or the client's error code, ServerMessage the
// portal's message or the connection's own text.
class ETrakkor : public EKXError {
public:
    ETrakkor(int status, QString code, QString serverMessage, QString text, QStringList args = {})
        : EKXError(std::move(text), std::move(args)), FStatus(status), FCode(std::move(code)),
          FServerMessage(std::move(serverMessage)) {}
    int Status() const noexcept { return FStatus; }
    const QString& Code() const noexcept { return FCode; }
    const QString& ServerMessage() const noexcept { return FServerMessage; }

private:
    int FStatus;
    QString FCode;
    QString FServerMessage;
};

#define KX_TRAKKOR_ERROR(Name)                                                                               \
    class Name : public ETrakkor {                                                                           \
    public:                                                                                                  \
        using ETrakkor::ETrakkor;                                                                            \
    };
KX_TRAKKOR_ERROR(ETrakkorAuth)      // 401
KX_TRAKKOR_ERROR(ETrakkorForbidden) // 403
KX_TRAKKOR_ERROR(ETrakkorNotFound)  // 404, 410
KX_TRAKKOR_ERROR(ETrakkorServer)    // 500 and above
KX_TRAKKOR_ERROR(ETrakkorConflict)  // 409
KX_TRAKKOR_ERROR(ETrakkorCancelled) // a wait was cancelled
KX_TRAKKOR_ERROR(ETrakkorNetwork)   // no answer
KX_TRAKKOR_ERROR(ETrakkorFormat)    // no usable JSON
#undef KX_TRAKKOR_ERROR

// 429: RetryAfterSec is what the portal asked to wait (-1: nothing).
class ETrakkorRateLimit : public ETrakkor {
public:
    ETrakkorRateLimit(int status, QString code, QString serverMessage, QString text, QStringList args = {},
                      int retryAfterSec = -1)
        : ETrakkor(status, std::move(code), std::move(serverMessage), std::move(text), std::move(args)),
          RetryAfterSec(retryAfterSec) {}
    int RetryAfterSec;
};

struct TTrakkorMe {
    QString KeyType; // lower case; "device" marks a key of one device
    QString CustomerName;
    QStringList Scopes; // lower case
    qint64 ExpiresAt = 0;
    int DevicesCount = 0;
    QString GroupName;
    QString KeyName;
    QString KeyPrefix;
    int LimitPerMinute = 0;
    int LimitPerDay = 0;
    int UsedToday = 0;
    qint64 ServerTime = 0;
    bool HasScope(const QString& scope) const;
    bool IsDeviceKey() const;
};

struct TTrakkorDevice {
    QString Id;
    QString Name;
    QString Plate;
    QString Vin;
    QString Model;
    int ModelYear = 0;
    QString TrackerModel;
    QString VehicleType; // lower case
    QString Drivetrain;  // lower case
    qint64 OdometerM = -1;
    qint64 EngineHoursS = -1;
    qint64 LastSeen = 0;
    bool PrivacyActive = false;
    bool HasPos = false;
    double LastLat = 0;
    double LastLng = 0;
};

struct TTrakkorPlace {
    bool HasPos = false;
    double Lat = 0;
    double Lng = 0;
    QString Address;
};

struct TTrakkorTrip {
    QString Id;
    qint64 StartAt = 0;
    qint64 EndAt = 0;
    TTrakkorPlace Start;
    TTrakkorPlace Finish;
    qint64 DistanceM = 0;
    qint64 OdoStartM = -1;
    qint64 OdoEndM = -1;
    QString OdoSource;
    qint64 HoursStartS = -1;
    qint64 HoursEndS = -1;
    QString DriveType;
    bool IsPrivate = false; // a private trip keeps no place, address or driver
    bool IsFinal = true;
    bool AddressPending = false;
    QString Driver;
    qint64 UpdatedAt = 0;
};

struct TTrakkorTrack {
    QString Polyline;
    int PointCount = 0;
    QString Source;
};

struct TTrakkorOdometer {
    qint64 At = 0;
    qint64 OdometerM = -1;
    QString Source;
    qint64 MeasuredAt = 0;
    qint64 EngineHoursS = -1;
};

struct TTrakkorFueling {
    QString Id;
    qint64 FueledAt = 0;
    qint64 OdometerM = -1;
    double Liters = 0;
    bool IsFull = true;
    QString FuelType;
    qint64 CostCents = 0;
    QString CurrencyCode = QStringLiteral("EUR");
    QString StationName;
    qint64 UpdatedAt = 0;
    bool Deleted = false;
};

template <class T>
struct TTrakkorPage {
    std::vector<T> Items;
    QString NextCursor;
    bool HasMore = false;
    qint64 ServerTime = 0;
};
template <class T>
struct TTrakkorList {
    std::vector<T> Items;
    qint64 ServerTime = 0;
};
using TTrakkorTripPage = TTrakkorPage<TTrakkorTrip>;
using TTrakkorFuelPage = TTrakkorPage<TTrakkorFueling>;
using TTrakkorTripList = TTrakkorList<TTrakkorTrip>;
using TTrakkorFuelList = TTrakkorList<TTrakkorFueling>;

struct TGpsLatLng {
    double Lat = 0;
    double Lng = 0;
};

// One connection to the portal with one key. Every failure is an ETrakkor. A 429 or 5xx answer and a
// failed connection are tried again (at most MaxTries attempts in all) after Retry-After or the back-off;
// the waits go through CloudSleep in slices of 250 ms and ask the process-wide cancel check before each.
// One thread at a time.
class TTrakkorApi {
public:
    // The base address must be https (plain http only to a loopback address): otherwise ETrakkor
    // "Trakkor: Unsichere Adresse (nur HTTPS erlaubt): %1" before any request. A null http is the default.
    TTrakkorApi(const QString& baseUrl, const QString& key, TKXCloudHttp http = nullptr);

    TTrakkorMe Me();
    std::vector<TTrakkorDevice> Devices();
    // limit is clamped to 1..500; since < 0 and until <= 0 are left out.
    TTrakkorTripPage TripsPage(const QString& deviceId, qint64 since, qint64 until, const QString& cursor,
                               int limit);
    // All pages (at most 400), stopping at a missing or repeated cursor.
    TTrakkorTripList TripsSince(const QString& deviceId, qint64 since);
    TTrakkorTrack Track(const QString& tripId, int simplify);
    TTrakkorOdometer Odometer(const QString& deviceId, qint64 at);
    TTrakkorFuelPage FuelingsPage(const QString& deviceId, qint64 since, const QString& cursor);
    TTrakkorFuelList FuelingsSince(const QString& deviceId, qint64 since);

    const QString& BaseUrl() const { return FBaseUrl; }
    int MaxTries() const { return FMaxTries; }
    void SetMaxTries(int tries) { FMaxTries = tries; }
    int TimeoutMs() const { return FTimeoutMs; }
    void SetTimeoutMs(int ms) { FTimeoutMs = ms; }
    // HTTP attempts made, retries included.
    int RequestCount() const { return FRequestCount; }

    static constexpr int KMaxPages = 400;

private:
    QJsonValue GetJson(const QString& path);

    QString FBaseUrl;
    QString FKey;
    TKXCloudHttp FHttp;
    int FMaxTries = 3;
    int FTimeoutMs = 30000;
    int FRequestCount = 0;
};

// The readers of the portal's answers, also for cached copies of them: the key information of an
// answer object and the items of a device list answer. Missing members take their defaults.
TTrakkorMe ReadTrakkorMe(const QJsonValue& answer);
std::vector<TTrakkorDevice> ReadTrakkorDevices(const QJsonValue& answer);

// The portal's own addresses and the prefix of its live keys (shown on the GPS page).
QString TrakkorLiveKeyPrefix(); // "trk_live_"
QString TrakkorLiveApiUrl();    // the default base address
QString TrakkorTestApiUrl();    // the API address of the portal's test system
QString TrakkorLivePortalUrl(); // the portal's web address, the default of PortalTripsUrl

// Removes CR, LF and tab, trims, drops a leading "Bearer " (any case), removes every blank.
QString NormalizeTrakkorKey(const QString& key);
// The live or development prefix followed by exactly 40 ASCII letters and digits.
bool IsPlausibleTrakkorKey(const QString& key);
// Trimmed, the default when empty, without trailing "/" and "/api/ext/v1", "https://" added when no
// scheme is given.
QString NormalizeTrakkorBaseUrl(const QString& url);
// The portal's domain of a base address: host in lower case without a leading "api.".
QString TrakkorDomain(const QString& baseUrl);
// The portal's encoded route (precision 5); stops at the first broken character or a cut pair.
std::vector<TGpsLatLng> DecodePolyline(const QString& polyline);

// The cancel check the waits between retries ask (null: never cancelled). Guarded; any thread.
void SetTrakkorCancelCheck(std::function<bool()> check);

} // namespace kx
