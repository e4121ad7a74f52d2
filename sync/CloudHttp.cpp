/*
 * Sends requests to web services over HTTPS, repeats those that fail for a passing reason and
 * gives the stores helpers for URLs, JSON and dates. CloudSend drives a replaceable transport; the
 * default one checks each address and runs the transfer through libcurl. An HTTP error status
 * comes back as a response, and callers turn it into a typed exception with CheckCloudResponse,
 * while a lost connection throws from CloudSend itself. Waiting between attempts goes through one
 * process-wide sleep function, which is shared by all threads and guarded by a lock.
 */
#include "sync/CloudHttp.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "sync/CurlTransfer.h"
#include "sync/Texts.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <cmath>
#include <mutex>
#include <thread>

namespace kx {

namespace {

// The German text is also the key for the English one in RegisterCloudHttpTexts. The list passed
// along with the exception fills %1.
const char* const KNoConnection = "Keine Verbindung zum Speicher (%1).";
const char* const KInsecure = "Unsichere Adresse (nur HTTPS erlaubt): %1";

constexpr long KConnectTimeoutMs = 20000;
constexpr int KDefaultTimeoutMs = 60000;
constexpr int KMaxRetryAfterMs = 60000;
constexpr int KMaxRedirects = 5;

// An empty Sleep means that CloudSleep really puts the thread to sleep.
struct TSleepSlot {
    std::mutex Lock;
    TKXCloudSleep Sleep;
};

TSleepSlot& SleepSlot() {
    // A local static is created on first use, and C++ makes that thread-safe, so the slot also
    // works when it is called while other static objects are still being set up.
    static TSleepSlot slot;
    return slot;
}

// The first matching header wins. A missing header and an empty one both give an empty text.
QString FirstHeader(const std::vector<TKXNameValue>& headers, const QString& name) {
    for (const auto& [key, value] : headers)
        if (SameAscii(key, name))
            return value;
    return {};
}

// The token never travels in the clear: https, or plain http only to this machine.
void CheckAddress(const QString& address) {
    const QUrl url(address);
    const QString scheme = AsciiLower(url.scheme());
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host()))))
        return;
    // Only scheme and host go into the message: a query may hold a code or a token.
    throw EKXSync(QString::fromUtf8(KInsecure), {url.scheme() + QStringLiteral("://") + url.host()});
}

// Runs one transfer without following redirects. The address comes separately from the request
// because Perform calls this again for each redirect with the same request, and the check at the
// top then covers every hop.
TKXCloudResponse PerformOnce(const TKXCloudRequest& request, const QString& address,
                             const std::atomic<bool>* abort) {
    CheckAddress(address);
    TKXCurlCall call;
    call.Method = AsciiUpper(request.Method).toLatin1();
    call.Url = address.toUtf8();
    for (const auto& [name, value] : request.Headers)
        call.HeaderLines.push_back((name + QStringLiteral(": ") + value).toUtf8());
    call.Body = request.Body;
    // POST, PUT and PATCH send a body even if it is empty, so the server sees a request with an
    // empty body; other methods send one only if there is something in it.
    call.SendBody =
        !request.Body.isEmpty() || call.Method == "POST" || call.Method == "PUT" || call.Method == "PATCH";
    call.ConnectTimeoutMs = KConnectTimeoutMs;
    // Zero or a negative number selects the default, here one minute and in the next line
    // KCloudAnswerCap.
    call.TimeoutMs = request.TimeoutMs > 0 ? request.TimeoutMs : KDefaultTimeoutMs;
    call.MaxAnswerBytes = request.MaxAnswerBytes > 0 ? request.MaxAnswerBytes : KCloudAnswerCap;
    call.Abort = abort;
    TKXCurlAnswer answer = CurlPerform(call);
    TKXCloudResponse response;
    response.Status = answer.Status;
    response.Headers = std::move(answer.Headers);
    response.Body = std::move(answer.Body);
    return response;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Redirects are followed here, not by libcurl, so that every address on the way passes the same check
// as the first one: https, or plain http to this machine only.
TKXCloudResponse Perform(const TKXCloudRequest& request, const std::atomic<bool>* abort) {
    // Just a GET without credentials is followed, because each hop resends the same headers and
    // they could reach another host. Any other request gets the 3xx response back as its result.
    const bool follow = AsciiUpper(request.Method) == QLatin1String("GET") && !request.CarriesCredentials();
    QString address = request.Url;
    TKXCloudResponse response = PerformOnce(request, address, abort);
    // Five hops mean at most six requests. If the last answer is still a redirect, it is returned
    // as it is and then counts as a failure for the caller's check.
    for (int hop = 0; follow && hop < KMaxRedirects && IsRedirect(response.Status); ++hop) {
        const QString location = response.Header(QStringLiteral("Location")).trimmed();
        if (location.isEmpty())
            break;
        // A relative Location is completed from the address just used, not from the first one:
        // "/b" keeps the scheme and host of the last hop.
        address = QUrl(address).resolved(QUrl(location)).toString(QUrl::FullyEncoded);
        response = PerformOnce(request, address, abort);
    }
    return response;
}

// Adds 0 to 499 ms, so that clients that failed at the same moment do not all come back together.
int Jitter() {
    return static_cast<int>(QRandomGenerator::global()->bounded(500));
}

bool IsUnreserved(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~';
}

// Works on UTF-8 bytes, not characters, so a letter outside ASCII gives several escapes: "ä"
// becomes %C3%A4.
QString Encode(const QString& text, bool keepSlash) {
    static const char* const KHex = "0123456789ABCDEF";
    QString result;
    for (const char c : text.toUtf8()) {
        // Where char is signed, a byte above 0x7F would be negative, and the shift below would
        // index outside the table.
        const auto b = static_cast<unsigned char>(c);
        if (IsUnreserved(b) || (keepSlash && b == '/')) {
            result += QLatin1Char(static_cast<char>(b));
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(KHex[b >> 4]);
            result += QLatin1Char(KHex[b & 15]);
        }
    }
    return result;
}

int HexValue(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An HTTP date ("Wed, 21 Oct 2026 07:28:00 GMT") as UTC; invalid when it cannot be read.
QDateTime HttpDate(QString text) {
    // The weekday before the comma is dropped unread. The example then leaves four parts: day,
    // month, year and time.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text = text.mid(comma + 1);
    text = text.trimmed().remove(QStringLiteral(" GMT")).remove(QStringLiteral(" UTC"));
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() <= 3)
        return {};
    static const QString KMonths = QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec");
    const QString monthName = parts[1].left(3);
    // The position in the month list gives the number: "Oct" is found at 27, and 27 / 3 + 1 is 10.
    // A match that is not at a multiple of 3, such as "anF" at 1, straddles two months and is
    // refused below.
    const qsizetype month = monthName.size() == 3 ? KMonths.indexOf(monthName, 0, Qt::CaseInsensitive) : -1;
    const QStringList time = parts[3].split(QLatin1Char(':'));
    if (month < 0 || month % 3 != 0 || time.size() != 3)
        return {};
    bool ok[6] = {};
    const int day = parts[0].toInt(&ok[0]);
    const int year = parts[2].toInt(&ok[1]);
    const int hour = time[0].toInt(&ok[2]);
    const int minute = time[1].toInt(&ok[3]);
    const int second = time[2].toInt(&ok[4]);
    ok[5] = true;
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return {};
    const QDate date(year, static_cast<int>(month / 3) + 1, day);
    const QTime clock(hour, minute, second);
    // Numbers that parse but name no real day or time, such as 31 February or hour 25, are refused
    // here.
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock, Qt::UTC);
}

// Being noreturn, it lets the cases in CheckCloudResponse do without a break.
template <class E>
[[noreturn]] void Raise(const QString& message) {
    throw E(message);
}

} // namespace

void RegisterCloudHttpTexts() {
    // The texts of the transfer layer are registered along with these, so one call covers both.
    RegisterCurlTransferTexts();
    // clang-format off
    RegisterErrorTexts({
        KNoConnection, "No connection to the storage (%1).",
        KInsecure, "Insecure address (only HTTPS allowed): %1",
    });
    // clang-format on
}

TKXCloudRequest TKXCloudRequest::Create(const QString& method, const QString& url) {
    TKXCloudRequest request;
    request.Method = method;
    request.Url = url;
    return request;
}

// Appends without replacing: a name added twice is sent twice, while Header returns the first
// value.
void TKXCloudRequest::AddHeader(const QString& name, const QString& value) {
    Headers.emplace_back(name, value);
}

QString TKXCloudRequest::Header(const QString& name) const {
    return FirstHeader(Headers, name);
}

QString TKXCloudRequest::BodyText() const {
    return QString::fromUtf8(Body);
}

// Decides in Perform whether redirects may be followed. A new header that carries a secret must be
// recognised here, or it would be sent on to redirect targets.
bool TKXCloudRequest::CarriesCredentials() const {
    return std::any_of(Headers.begin(), Headers.end(), [](const TKXNameValue& header) {
        return SameAscii(header.first, u"Authorization") || StartsWithAscii(header.first, u"X-KX-");
    });
}

TKXCloudResponse TKXCloudResponse::Make(int status, const QString& body, std::vector<TKXNameValue> headers) {
    TKXCloudResponse response;
    response.Status = status;
    response.Body = body.toUtf8();
    response.Headers = std::move(headers);
    return response;
}

QString TKXCloudResponse::Header(const QString& name) const {
    return FirstHeader(Headers, name);
}

QString TKXCloudResponse::Text() const {
    return QString::fromUtf8(Body);
}

// An empty body, broken JSON and a JSON array all give no value. Callers that replace this with an
// empty object then read missing members as empty texts or defaults.
std::optional<QJsonObject> TKXCloudResponse::JsonObject() const {
    if (Body.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(Body);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

TKXCloudHttp DefaultCloudHttp(std::shared_ptr<const std::atomic<bool>> abort) {
    // The lambda holds the shared pointer, so the abort flag lives as long as the transport.
    // Without a flag a null pointer is passed down.
    return [abort](const TKXCloudRequest& request) { return Perform(request, abort.get()); };
}

TKXCloudHttp CloudHttpOrDefault(TKXCloudHttp http) {
    return http ? std::move(http) : DefaultCloudHttp();
}

// The count includes the first attempt, and at least one is made. After the last attempt a bad
// status is returned as a response, but a lost connection is thrown as EKXSyncNetwork, so callers
// have to handle both.
TKXCloudResponse CloudSend(const TKXCloudHttp& http, const TKXCloudRequest& request,
                           const TKXCloudRetryIf& retryIf, int maxAttempts) {
    const TKXCloudHttp send = http ? http : DefaultCloudHttp();
    const int attempts = std::max(1, maxAttempts);
    for (int attempt = 1;; ++attempt) {
        TKXCloudResponse response;
        try {
            response = send(request);
        } catch (const EKXSync&) {
            // Errors that already have a sync type, such as a refused address, would fail the same
            // way again and are passed on at once. This handler must stay ahead of the general
            // one, which takes what it catches for a lost connection.
            throw;
        } catch (const std::exception& e) {
            if (attempt >= attempts)
                throw EKXSyncNetwork(QString::fromUtf8(KNoConnection), {CauseMessageOf(e)});
            CloudSleep(BackoffMs(attempt) + Jitter());
            continue;
        }
        const bool retry = IsRetryStatus(response.Status) || (retryIf && retryIf(response));
        if (!retry || attempt >= attempts)
            return response;
        // A readable Retry-After takes precedence, and a value of 0 leads to a retry without a
        // pause. Only -1 falls back to the growing wait with jitter.
        int wait = RetryAfterMs(response.Header(QStringLiteral("Retry-After")));
        if (wait < 0)
            wait = BackoffMs(attempt) + Jitter();
        CloudSleep(wait);
    }
}

// Accepts both forms HTTP allows, seconds or a date, and returns -1 if there is nothing usable.
int RetryAfterMs(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty())
        return -1;
    bool isNumber = false;
    const qlonglong seconds = text.toLongLong(&isNumber);
    // The seconds are capped at 60 before they are multiplied, so even a huge number cannot
    // overflow: "5" gives 5000 and "120" gives 60000.
    if (isNumber)
        return seconds < 0 ? -1 : static_cast<int>(std::min<qlonglong>(seconds, 60) * 1000);
    const QDateTime when = HttpDate(text);
    if (!when.isValid())
        return -1;
    const qint64 ms = TKXClock::NowUtc().msecsTo(when);
    // A moment already past means no wait; one far ahead is cut to the same one minute.
    return ms <= 0 ? 0 : static_cast<int>(std::min<qint64>(ms, KMaxRetryAfterMs));
}

int BackoffMs(int attempt) {
    if (attempt <= 1)
        return 1000;
    // The wait doubles up to a ceiling: 1000, 2000, 4000, 8000, then 16000 ms from the fifth
    // attempt on. The cap on the shift also keeps large attempt numbers from overflowing.
    return 1000 << std::min(attempt - 1, 4);
}

// These statuses tend to pass by themselves. 501 is not among them, although CheckCloudResponse
// reports it as a network error as well.
bool IsRetryStatus(int status) {
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

void CloudSleep(int ms) {
    if (ms <= 0)
        return;
    TKXCloudSleep sleep;
    {
        TSleepSlot& slot = SleepSlot();
        std::lock_guard guard(slot.Lock);
        // The function is copied under the lock and called after it is released. Otherwise one
        // waiting thread would block all others, and a sleep function that calls SetCloudSleep
        // would lock itself out.
        sleep = slot.Sleep;
    }
    if (sleep)
        sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TKXCloudSleep SetCloudSleep(TKXCloudSleep sleep) {
    TSleepSlot& slot = SleepSlot();
    std::lock_guard guard(slot.Lock);
    // The swap hands back the previous function, so the caller can restore it later. Passing an
    // empty function brings back the real sleep.
    std::swap(slot.Sleep, sleep);
    return sleep;
}

// A slash is encoded too, so "a/b" becomes "a%2Fb" and stays a single path segment or query value.
// PercentEncodePath keeps it as a separator.
QString PercentEncode(const QString& text) {
    return Encode(text, false);
}

QString PercentEncodePath(const QString& text) {
    return Encode(text, true);
}

// Collects bytes first and decodes UTF-8 at the end, because one character may be spread over
// several escapes: %C3%A4 is a single "ä". A plus sign becomes a space, as in form data. An
// incomplete or broken escape such as "%4" or "%zz" is copied unchanged.
QString PercentDecode(const QString& text) {
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < utf8.size() && HexValue(utf8[i + 1]) >= 0 &&
                   HexValue(utf8[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(utf8[i + 1]) * 16 + HexValue(utf8[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

QString BuildQuery(std::initializer_list<TKXNameValue> pairs) {
    QStringList parts;
    for (const auto& [name, value] : pairs)
        if (!value.isEmpty())
            parts += PercentEncode(name) + QLatin1Char('=') + PercentEncode(value);
    return parts.join(QLatin1Char('&'));
}

QString QueryParam(const QString& url, const QString& name) {
    // Takes a whole URL or a bare query. The fragment is cut off, since it does not belong to the
    // query.
    const qsizetype question = url.indexOf(QLatin1Char('?'));
    QString query = question < 0 ? url : url.mid(question + 1);
    const qsizetype hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        query.truncate(hash);
    // Splitting comes before decoding, so an encoded & (%26) stays inside its value. The first
    // match wins, and a missing parameter looks the same as an empty one.
    for (const QString& part : query.split(QLatin1Char('&'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (PercentDecode(part.left(equals)) == name)
            return PercentDecode(part.mid(equals + 1));
    }
    return {};
}

QString Base64Url(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The result includes the quotes and is pure ASCII, so it can also stand in an HTTP header.
QString JsonQuote(const QString& text) {
    static const char* const KHex = "0123456789abcdef";
    QString result = QStringLiteral("\"");
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case '"':
            result += QStringLiteral("\\\"");
            break;
        case '\\':
            result += QStringLiteral("\\\\");
            break;
        case '\b':
            result += QStringLiteral("\\b");
            break;
        case '\t':
            result += QStringLiteral("\\t");
            break;
        case '\n':
            result += QStringLiteral("\\n");
            break;
        case '\f':
            result += QStringLiteral("\\f");
            break;
        case '\r':
            result += QStringLiteral("\\r");
            break;
        default:
            if (c < 0x20 || c > 0x7E) {
                result += QStringLiteral("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    result += QLatin1Char(KHex[(c >> shift) & 15]);
            } else {
                result += ch;
            }
        }
    }
    result += QLatin1Char('"');
    return result;
}

QDateTime IsoToUtc(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    // An offset in the text is applied: 10:00+02:00 becomes 08:00 UTC. Without a zone, Qt takes
    // the text as local time before the conversion. Empty or unreadable text gives an invalid
    // QDateTime.
    const QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    return moment.isValid() ? moment.toUTC() : QDateTime();
}

// Gives simple values as text, whatever their JSON type, so callers can compare a flag or number
// that some services send as a string. Null, missing members, arrays and objects give an empty
// text.
QString JsonMemberText(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers below 9.0e15, where a double is still exact, are written as integers, so
        // 12345678 does not turn into an exponent form. Others get 17 digits, enough to restore
        // the same double.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    default:
        return {};
    }
}

QString JsonValueStr(const QJsonValue& value, const QString& name) {
    return value.isObject() ? JsonMemberText(value.toObject(), name) : QString();
}

// Reads a number given either as a JSON number or as a string of digits. Fractions, values out of
// range and other types give def instead of a rounded or truncated result.
qint64 JsonInt64(const QJsonObject& object, const QString& name, qint64 def) {
    const QJsonValue value = object.value(name);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(number) || std::trunc(number) != number || number >= 9223372036854775808.0 ||
            number < -9223372036854775808.0)
            return def;
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : def;
    }
    return def;
}

// Tries the known error shapes in order. The long error_description goes before a plain "error"
// string, which in OAuth answers is just a short code. With none of them the status is used, so
// the result is not empty.
QString CloudErrorText(const TKXCloudResponse& response) {
    const std::optional<QJsonObject> body = response.JsonObject();
    if (body) {
        for (const char* member : {"error_description", "error_summary"}) {
            const QString text = JsonMemberText(*body, QString::fromLatin1(member));
            if (!text.isEmpty())
                return text;
        }
        const QJsonValue error = body->value(QLatin1String("error"));
        if (error.isObject()) {
            for (const char* member : {"message", "code"}) {
                const QString text = JsonValueStr(error, QString::fromLatin1(member));
                if (!text.isEmpty())
                    return text;
            }
        }
        if (error.isString() && !error.toString().isEmpty())
            return error.toString();
    }
    return QStringLiteral("HTTP ") + QString::number(response.Status);
}

void CheckCloudResponse(const TKXCloudResponse& response, const QString& context, const QString& hint) {
    if (response.IsSuccess())
        return;
    QString message = context + QStringLiteral(": ") + CloudErrorText(response);
    if (!hint.isEmpty())
        message += QStringLiteral(" (") + hint + QLatin1Char(')');
    // The exception type tells callers what to do, so the grouping matters: 410 counts as not
    // found, and 413 and 507 count as a full storage. Status 409 ends in the default, which is why
    // the Dropbox store sorts it out beforehand. A 500 without a body gives, for example,
    // "Dropbox: HTTP 500 (list snap)".
    switch (response.Status) {
    case 401:
        Raise<EKXSyncAuth>(message);
    case 403:
        Raise<EKXSyncForbidden>(message);
    case 404:
    case 410:
        Raise<EKXSyncNotFound>(message);
    case 408:
    case 429:
    case 500:
    case 501:
    case 502:
    case 503:
    case 504:
        Raise<EKXSyncNetwork>(message);
    case 413:
    case 507:
        Raise<EKXSyncQuota>(message);
    default:
        Raise<EKXSync>(message);
    }
}

} // namespace kx
