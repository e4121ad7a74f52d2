/*
 * Implements the sync store over an HTTP service that answers in JSON, together with the calls
 * that manage a space and its devices. Each operation builds a path below the base address and
 * hands it to Send, which adds the sign-in headers, repeats passing failures with growing waits
 * and turns a final failure into a member of the EKXSync family. SendJson wraps Send for the space
 * and device calls. Quota figures and the cloud state are picked up from answers as they pass and
 * kept in the instance, so Quota reports what earlier calls left there.
 */
#include "sync/SyncVelteric.h"

#include "core/Lang.h"
#include "core/Text.h"
#include "sync/CurlTransfer.h"
#include "sync/Texts.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <cmath>
#include <thread>

#ifndef KX_SYNC_BASE_URL
// A build may define its own address; it passes the same check in the constructor as one given by
// the caller.
#define KX_SYNC_BASE_URL "https://sync.velteric.com/sync/v1/"
#endif

namespace kx {

namespace {

const QString KJson = QStringLiteral("application/json");
constexpr const char* KInsecureAddress = "Unsichere Adresse des Sync-Servers: %1";
constexpr const char* KNoConnection = "Keine Verbindung zum Sync-Server: %1";
constexpr const char* KBadAnswer = "Ungültige Antwort (obj/list)";

} // namespace

// The constants registered here are the ones thrown below, so a change of wording keeps each text
// paired with its translation.
void RegisterVeltericTexts() {
    // clang-format off
    RegisterErrorTexts({
        KInsecureAddress, "Insecure address of the sync server: %1",
        KNoConnection, "No connection to the sync server: %1",
        KBadAnswer, "Invalid answer (obj/list)",
    });
    // clang-format on
}

namespace {

bool IsLoopbackHost(const QString& host) {
    if (SameAscii(host, u"localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The bearer token must never travel in the clear: https, or plain http only to this machine.
void CheckBaseUrl(const QString& baseUrl) {
    const QUrl url(baseUrl);
    const QString scheme = AsciiLower(url.scheme());
    if (url.isValid() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host()))))
        return;
    throw EKXSync(QString::fromUtf8(KInsecureAddress), QStringList{baseUrl});
}

// Status 0 is what Send sets when the sender raised instead of answering. 507 falls in the range
// too, so a full store is reported as EKXSyncQuota only after the retries are used up.
bool IsRetryable(int status) {
    return status == 0 || status == 429 || status >= 500;
}

template <class E>
[[noreturn]] void Raise(const QString& message, const QString& code, int status) {
    throw E(message, code, status);
}

// Raise never returns, which is why the cases need no break. Status 0 does not get here, since
// Send reports it itself. A status without a class of its own, such as 302 or 400, ends as a plain
// EKXSync.
[[noreturn]] void RaiseByStatus(int status, const QString& message, const QString& code) {
    switch (status) {
    case 401:
        Raise<EKXSyncAuth>(message, code, status);
    case 403:
        Raise<EKXSyncForbidden>(message, code, status);
    case 404:
        Raise<EKXSyncNotFound>(message, code, status);
    case 409:
        Raise<EKXSyncConflict>(message, code, status);
    case 413:
    case 507:
        Raise<EKXSyncQuota>(message, code, status);
    default:
        if (status == 429 || status >= 500)
            Raise<EKXSyncNetwork>(message, code, status);
        Raise<EKXSync>(message, code, status);
    }
}

// A body that is not a JSON object gives an empty one, so later lookups find nothing and fall back
// to empty strings and unknown counts instead of failing.
QJsonObject ObjectOf(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

QString StringOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// A byte count from an answer: a whole number from 0 to 2^53 (the largest a JSON number holds
// exactly); anything else (negative, fractional, 1e300, not a number) counts as unknown, 0. Checked
// before the conversion, which is undefined for a double outside the integer's range.
qint64 ByteCountOf(const QJsonValue& value) {
    constexpr double KLargest = 9007199254740992.0; // 2^53
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range test is written as a negation so that a NaN, for which both comparisons are false,
    // is refused as well. 1.5 is in range but differs from its floor of 1 and also gives 0.
    if (!(number >= 0 && number <= KLargest) || number != std::floor(number))
        return 0;
    return static_cast<qint64>(number);
}

// A quota's total: -1 is the service's "no limit" and stays so; anything else as ByteCountOf.
qint64 QuotaTotalOf(const QJsonValue& value) {
    return value.isDouble() && value.toDouble() == -1.0 ? -1 : ByteCountOf(value);
}

TKXSyncObject ListedObject(const QJsonObject& item) {
    TKXSyncObject object;
    object.Name = StringOf(item.value(QLatin1String("name")));
    object.Size = ByteCountOf(item.value(QLatin1String("size")));
    const QDateTime modified =
        QDateTime::fromString(StringOf(item.value(QLatin1String("modified"))), Qt::ISODateWithMs);
    // Times are kept in UTC so that entries compare alike: 12:00 with offset +02:00 becomes 10:00
    // UTC. Text that does not parse leaves the time invalid, which the listing contract reads as
    // not reported.
    object.Modified = modified.isValid() ? modified.toUTC() : QDateTime();
    object.Tag = StringOf(item.value(QLatin1String("etag")));
    return object;
}

} // namespace

QString DefaultSyncBaseUrl() {
    return QStringLiteral(KX_SYNC_BASE_URL);
}

// Works on the UTF-8 bytes, not on characters, and also encodes the slash, so a name stays one
// query value: "att/x" becomes "att%2Fx" and "ä" becomes "%C3%A4".
QString SyncPercentEncode(const QString& value) {
    static const char* const KHex = "0123456789ABCDEF";
    QString result;
    for (const char c : value.toUtf8()) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and its
        // shift would index before the table. As unsigned it gives 12 and 3, hence "C3".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            result += QLatin1Char(static_cast<char>(b));
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(KHex[b >> 4]);
            result += QLatin1Char(KHex[b & 15]);
        }
    }
    return result;
}

TKXVeltericSyncStore::TKXVeltericSyncStore(const QString& baseUrl, const QString& spaceId,
                                           const QString& authToken, const QString& deviceId,
                                           const QString& platform, TKXHttpFunc http, TSleep sleep)
    : FBaseUrl(baseUrl.isEmpty() ? DefaultSyncBaseUrl() : baseUrl), FSpaceId(spaceId), FAuthToken(authToken),
      FDeviceId(deviceId), FPlatform(platform), FHttp(http ? std::move(http) : DefaultHttpFunc()),
      FSleep(sleep ? std::move(sleep)
                   : TSleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })) {
    if (!FBaseUrl.endsWith(QLatin1Char('/')))
        FBaseUrl += QLatin1Char('/');
    // Checked here, before any request can carry the token; an unsuitable address makes the
    // constructor raise, so no store exists with one.
    CheckBaseUrl(FBaseUrl);
}

TKXHttpResponse TKXVeltericSyncStore::Send(const QString& method, const QString& path, const QByteArray& body,
                                           const QString& contentType, TMissing missing) {
    TKXHttpRequest request{method,
                           FBaseUrl + path,
                           {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FAuthToken},
                            {QStringLiteral("X-KX-Space"), FSpaceId},
                            {QStringLiteral("X-KX-Device"), FDeviceId},
                            {QStringLiteral("X-KX-Platform"), FPlatform},
                            {QStringLiteral("Accept"), KJson}},
                           body,
                           contentType};
    // DefaultHttpFunc skips this header and writes its own from ContentType, so the line is not
    // sent twice.
    if (!contentType.isEmpty())
        request.Headers.push_back({QStringLiteral("Content-Type"), contentType});

    // Milliseconds, doubled after each wait. With FMaxRetries at 3 the waits would be 1, 2 and 4
    // seconds, and the fourth failed attempt is reported.
    int delay = 1000;
    for (int attempt = 0;; ++attempt) {
        TKXHttpResponse response;
        QString failure;
        try {
            // An EKXSync from the sender, such as the EKXSyncCancelled of an aborted transfer, is
            // final and must pass through unchanged; caught below, it would be retried and then
            // reported as a lost connection. EKXHttpTransport lies outside that family and so does
            // reach the retry.
            response = FHttp(request);
        } catch (const EKXSync&) {
            throw;
        } catch (const std::exception& e) {
            response.Status = 0;
            failure = CauseMessageOf(e);
        }
        if ((response.Status >= 200 && response.Status <= 299) ||
            (response.Status == 404 && missing == TMissing::Accepted))
            return response;
        if (IsRetryable(response.Status) && attempt < FMaxRetries) {
            FSleep(delay);
            delay *= 2;
            continue;
        }
        if (response.Status == 0)
            throw EKXSyncNetwork(QString::fromUtf8(KNoConnection), {failure});
        RaiseFor(response);
    }
}

void TKXVeltericSyncStore::RaiseFor(const TKXHttpResponse& response) {
    const QJsonObject answer = ObjectOf(response.Body);
    // Failure answers may carry quota figures too, so they are taken over before the exception
    // leaves.
    TakeOverQuota(answer);
    const QString code = StringOf(answer.value(QLatin1String("error")));
    QString message = StringOf(answer.value(QLatin1String("message")));
    // Without a message from the service the text is built from status and code; a 503 with an
    // unreadable body gives "Server-Fehler 503", the trim removing the space before the empty
    // code.
    if (message.isEmpty())
        message = QStringLiteral("Server-Fehler %1 %2").arg(response.Status).arg(code).trimmed();
    RaiseByStatus(response.Status, message, code);
}

// An answer without a quota object leaves the earlier figures standing. Successful Get, Put and
// Delete calls do not come through here, so the figures do not move with them.
void TKXVeltericSyncStore::TakeOverQuota(const QJsonObject& answer) {
    const QJsonValue quota = answer.value(QLatin1String("quota"));
    if (!quota.isObject())
        return;
    FQuotaUsed = ByteCountOf(quota.toObject().value(QLatin1String("used")));
    FQuotaTotal = QuotaTotalOf(quota.toObject().value(QLatin1String("total")));
    FQuotaKnown = true;
}

QJsonObject TKXVeltericSyncStore::SendJson(const QString& path, const QJsonObject& body) {
    const TKXHttpResponse response =
        Send(QStringLiteral("POST"), path, QJsonDocument(body).toJson(QJsonDocument::Compact), KJson);
    const QJsonObject answer = ObjectOf(response.Body);
    TakeOverQuota(answer);
    // Reached only after a successful status, as Send raises otherwise. CreateSpace and Join
    // return the state that is set here.
    if (answer.value(QLatin1String("space")).isObject())
        FCloud.Known = true;
    return answer;
}

std::vector<TKXSyncObject> TKXVeltericSyncStore::List(const QString& prefix) {
    std::vector<TKXSyncObject> result;
    QString cursor;
    for (int page = 0; page < KMaxListPages; ++page) {
        QString path = QStringLiteral("obj/list?prefix=") + SyncPercentEncode(prefix);
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + SyncPercentEncode(cursor);
        const QJsonDocument doc = QJsonDocument::fromJson(Send(QStringLiteral("GET"), path, {}, {}).Body);
        // Unlike SendJson, a body that is no object must raise here: read as an empty answer, it
        // would make the space look empty to the caller.
        if (!doc.isObject())
            throw EKXSyncNetwork(QString::fromUtf8(KBadAnswer));
        const QJsonObject answer = doc.object();
        TakeOverQuota(answer);
        cursor = StringOf(answer.value(QLatin1String("cursor")));
        for (const QJsonValue& item : answer.value(QLatin1String("objects")).toArray()) {
            if (!item.isObject())
                continue;
            TKXSyncObject object = ListedObject(item.toObject());
            // A missing name or one that is no string arrives empty; such an entry could not be
            // fetched or deleted, so it is dropped and the rest of the page kept.
            if (!object.Name.isEmpty())
                result.push_back(std::move(object));
        }
        // The service marks the last page by sending no cursor; otherwise the next request passes
        // the cursor back to continue.
        if (cursor.isEmpty())
            break;
    }
    return result;
}

QByteArray TKXVeltericSyncStore::Get(const QString& name) {
    CheckObjectName(name);
    return Send(QStringLiteral("GET"), QStringLiteral("obj/get?name=") + SyncPercentEncode(name), {}, {})
        .Body;
}

void TKXVeltericSyncStore::Put(const QString& name, const QByteArray& data) {
    CheckObjectName(name);
    Send(QStringLiteral("PUT"), QStringLiteral("obj/put?name=") + SyncPercentEncode(name), data,
         QStringLiteral("application/octet-stream"));
}

void TKXVeltericSyncStore::Delete(const QString& name) {
    CheckObjectName(name);
    // Sent as POST because DefaultHttpFunc knows only GET, PUT and POST. Accepting 404 also makes
    // a retry harmless: if the first attempt removed the object but its answer was lost, the
    // second still succeeds.
    Send(QStringLiteral("POST"), QStringLiteral("obj/delete?name=") + SyncPercentEncode(name), "{}", KJson,
         TMissing::Accepted);
}

bool TKXVeltericSyncStore::Quota(qint64& used, qint64& total) {
    used = FQuotaUsed;
    total = FQuotaTotal;
    return FQuotaKnown;
}

TKXCloudInfo TKXVeltericSyncStore::CreateSpace() {
    SendJson(QStringLiteral("space/create"), {});
    return FCloud;
}

// Shared by Join and Devices: both send the same join request, Devices with an empty name, and
// read the device list from its answer.
std::vector<TKXSyncDevice> TKXVeltericSyncStore::JoinRequest(const QString& deviceName) {
    const QJsonObject answer =
        SendJson(QStringLiteral("space/join"),
                 {{QStringLiteral("device_name"), deviceName}, {QStringLiteral("platform"), FPlatform}});
    std::vector<TKXSyncDevice> devices;
    for (const QJsonValue& item : answer.value(QLatin1String("devices")).toArray()) {
        if (!item.isObject())
            continue;
        const QJsonObject d = item.toObject();
        devices.push_back({StringOf(d.value(QLatin1String("id"))), StringOf(d.value(QLatin1String("name"))),
                           StringOf(d.value(QLatin1String("platform"))),
                           StringOf(d.value(QLatin1String("last_seen")))});
    }
    return devices;
}

TKXCloudInfo TKXVeltericSyncStore::Join(const QString& deviceName, std::vector<TKXSyncDevice>& devices) {
    // Assigned only once the request has succeeded, so a failure leaves the caller's list as it
    // was.
    devices = JoinRequest(deviceName);
    return FCloud;
}

std::vector<TKXSyncDevice> TKXVeltericSyncStore::Devices() {
    return JoinRequest(QString());
}

void TKXVeltericSyncStore::RemoveDevice(const QString& deviceId) {
    SendJson(QStringLiteral("device/remove"), {{QStringLiteral("device_id"), deviceId}});
}

void TKXVeltericSyncStore::DeleteSpace() {
    SendJson(QStringLiteral("space/delete"), {});
}

} // namespace kx
