#pragma once
// The HTTP toolkit of the cloud-drive stores, the OAuth sign-in and the GPS portal client: request and
// answer records, the replaceable sender, the retry loop with Retry-After and back-off, the mapping of
// failed answers to the sync error family, and the encoders REST calls need. Knows no service.

#include "sync/SyncStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kx {

using TKXNameValue = std::pair<QString, QString>;

// The default answer cap: far above any listing or JSON answer of the services.
constexpr qint64 KCloudAnswerCap = 32LL * 1024 * 1024;

struct TKXCloudRequest {
    QString Method;                    // GET, POST, PUT, PATCH, DELETE
    QString Url;                       // absolute, with the query
    std::vector<TKXNameValue> Headers; // in the order added; duplicates allowed
    QByteArray Body;                   // empty: no body
    int TimeoutMs = 0;                 // answer time-out; 0 or less: 60000
    qint64 MaxAnswerBytes = 0;         // 0 or less: KCloudAnswerCap

    static TKXCloudRequest Create(const QString& method, const QString& url);
    void AddHeader(const QString& name, const QString& value);
    // The first header of that name (ASCII case ignored); empty when none.
    QString Header(const QString& name) const;
    QString BodyText() const;
    // An Authorization header or one of the maker's X-KX- headers: such a request never follows a
    // redirect, so its credentials cannot travel to another address.
    bool CarriesCredentials() const;
};

struct TKXCloudResponse {
    int Status = 0;
    std::vector<TKXNameValue> Headers;
    QByteArray Body;

    // A response whose body is the UTF-8 encoding of body.
    static TKXCloudResponse Make(int status, const QString& body, std::vector<TKXNameValue> headers = {});
    QString Header(const QString& name) const;
    QString Text() const;
    // The body as a JSON object; nullopt when it is empty or no JSON object.
    std::optional<QJsonObject> JsonObject() const;
    bool IsSuccess() const { return Status >= 200 && Status <= 299; }
};

// Sends one request; every HTTP status comes back in the response; raises only when no answer could be
// had (EKXHttpTransport, or a member of the EKXSync family, which the retry loop passes on unchanged).
using TKXCloudHttp = std::function<TKXCloudResponse(const TKXCloudRequest&)>;
// True asks for a retry of an answer the standard rule would not retry.
using TKXCloudRetryIf = std::function<bool(const TKXCloudResponse&)>;
using TKXCloudSleep = std::function<void(int ms)>;

// libcurl: connect time-out 20 s, the request's answer time-out, TLS verification on. Only https, or
// plain http to a loopback address (127.0.0.1, localhost, [::1]); any other address raises EKXSync
// "Unsichere Adresse (nur HTTPS erlaubt): %1" before a connection is made. Redirects (at most 5) are
// followed only for a GET that carries no credentials, and every address on the way passes the same
// check (a redirect to plain http elsewhere raises that EKXSync); otherwise a 3xx is returned as the
// answer, which the callers judge as a failure. An answer above the request's cap raises EKXSyncNetwork.
// Setting *abort from another thread ends a transfer with EKXSyncCancelled. Any thread.
TKXCloudHttp DefaultCloudHttp(std::shared_ptr<const std::atomic<bool>> abort = nullptr);
TKXCloudHttp CloudHttpOrDefault(TKXCloudHttp http);

// The retry loop. A null http is the default sender; maxAttempts below 1 counts as 1. An EKXSync from
// the sender passes through; any other failure is retried and raises EKXSyncNetwork "Keine Verbindung
// zum Speicher (%s)." on the last attempt. 429, 500, 502, 503, 504 (and what retryIf asks for) are
// retried after Retry-After or the back-off plus up to 499 ms; the last attempt's answer is returned
// as it is, whatever its status.
TKXCloudResponse CloudSend(const TKXCloudHttp& http, const TKXCloudRequest& request,
                           const TKXCloudRetryIf& retryIf, int maxAttempts);

// The wait in ms a Retry-After value asks for: seconds (at most 60) or an HTTP date (at most 60 s ahead,
// 0 when past, read against the program's clock); -1 for an empty, negative or unreadable value.
int RetryAfterMs(const QString& value);
// 1000 for attempts up to 1, then doubling to at most 16000.
int BackoffMs(int attempt);
// 429, 500, 502, 503 and 504.
bool IsRetryStatus(int status);
// Waits through the replaceable wait (SetCloudSleep) or the thread's sleep; nothing for 0 or less.
void CloudSleep(int ms);
// Replaces the process-wide wait (null: the thread's sleep); returns the previous. Set before any
// sending starts (tests: no real waiting).
TKXCloudSleep SetCloudSleep(TKXCloudSleep sleep);

// RFC 3986 encoding of the UTF-8 bytes: A-Z a-z 0-9 - . _ ~ kept, others %XX (upper-case hex).
QString PercentEncode(const QString& text);
// The same with "/" kept.
QString PercentEncodePath(const QString& text);
// %XX gives the byte, "+" a blank; a "%" without two hex digits is kept; the bytes are read as UTF-8.
QString PercentDecode(const QString& text);
// name=value pairs joined by "&", both encoded; a pair with an empty value is left out.
QString BuildQuery(std::initializer_list<TKXNameValue> pairs);
// The decoded value of the first query key equal to name (case-sensitive) in url; empty when none.
QString QueryParam(const QString& url, const QString& name);
// Base64 without line breaks, "+" to "-", "/" to "_", no "=".
QString Base64Url(const QByteArray& data);
// text in double quotes, \" \\ \b \t \n \f \r escaped, other characters outside U+0020..U+007E as \uXXXX.
QString JsonQuote(const QString& text);
// ISO 8601 text in UTC; an invalid date-time for empty or unreadable text.
QDateTime IsoToUtc(const QString& text);

// The most specific error text of a JSON error body: error_description, error_summary, error.message,
// error.code, error (a string); else "HTTP <status>".
QString CloudErrorText(const TKXCloudResponse& response);
// The member as text (numbers and booleans too); empty when missing, null, an object or an array.
QString JsonMemberText(const QJsonObject& object, const QString& name);
// The same after checking that value is an object (empty otherwise).
QString JsonValueStr(const QJsonValue& value, const QString& name);
// The member read as a 64-bit integer (a number or a decimal text); def when missing, fractional or out
// of range.
qint64 JsonInt64(const QJsonObject& object, const QString& name, qint64 def);

// Returns for a 2xx answer; raises otherwise with context + ": " + CloudErrorText (+ " (" + hint + ")"):
// 401 EKXSyncAuth, 403 EKXSyncForbidden, 404/410 EKXSyncNotFound, 408/429/5xx EKXSyncNetwork, 413/507
// EKXSyncQuota, any other status EKXSync.
void CheckCloudResponse(const TKXCloudResponse& response, const QString& context, const QString& hint = {});

} // namespace kx
