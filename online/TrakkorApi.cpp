/*
 * Talks to the Trakkor web API with GET requests and turns its JSON into the records for account,
 * devices, trips, fuelings, track and odometer. Each request method builds a path and passes it to
 * GetJson, which adds the key, repeats failed tries and raises an ETrakkor exception with a
 * translatable text. The readers then accept several shapes of answer, with or without a "data"
 * wrapper, and fill gaps with defaults. AllPages follows the cursors for the complete lists. One
 * cancel check, shared by the whole process, can end the waits between tries.
 */
#include "online/TrakkorApi.h"

#include "core/Lang.h"
#include "core/Text.h"
#include "sync/CurlTransfer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>

namespace kx {

namespace {

// These constants are both thrown and registered with their English counterpart in
// RegisterTrakkorApiTexts, so a wording changed here stays paired. %1 is left open in the text;
// its value travels separately in the exception's argument list.
const char* const KUnexpected = "Trakkor: unerwartete Antwort.";
const char* const KKeyInvalid = "Trakkor: Der Schlüssel ist ungültig, abgelaufen oder widerrufen.";
const char* const KPrivate = "Trakkor: Private Fahrt – keine Positionen.";
const char* const KScopeOf = "Trakkor: Dem Schlüssel fehlt ein Recht (%1).";
const char* const KScope = "Trakkor: Dem Schlüssel fehlt ein Recht.";
const char* const KNotFound = "Trakkor: Nicht gefunden.";
const char* const KRevoked = "Trakkor: Der Schlüssel wurde widerrufen.";
const char* const KExpired = "Trakkor: Der Schlüssel ist abgelaufen.";
const char* const KInactive = "Trakkor: Das Konto zu diesem Schlüssel ist gesperrt.";
const char* const KNotInKey = "Trakkor: Das Gerät gehört nicht (mehr) zu diesem Schlüssel.";
const char* const KRunning = "Trakkor: Die Fahrt läuft noch.";
const char* const KNotConfigured = "Trakkor: Die externe API ist auf diesem Server nicht eingerichtet.";
const char* const KTooManyIn = "Trakkor: Zu viele Anfragen – bitte in %1 Minute(n) erneut versuchen.";
const char* const KTooMany = "Trakkor: Zu viele Anfragen – bitte später erneut versuchen.";
const char* const KDown = "Trakkor antwortet gerade nicht (HTTP %1). Später erneut versuchen.";
const char* const KNoConnection = "Keine Verbindung zu Trakkor (%1).";
const char* const KInsecure = "Trakkor: Unsichere Adresse (nur HTTPS erlaubt): %1";
const char* const KCancelled = "Abruf abgebrochen";

const QString KDefaultBase = QStringLiteral("https://api.trakkor.de");
const QString KLivePrefix = QStringLiteral("trk_live_"); // 9 characters
const QString KDevPrefix = QStringLiteral("trk_dev_");   // 8 characters
constexpr int KMaxWaitMs = 65000;
constexpr int KWaitSliceMs = 250;

// Lock guards Check, because the check may be set on one thread while a request waits on another.
struct TCancelSlot {
    std::mutex Lock;
    std::function<bool()> Check;
};

// Built on first use and shared by all TTrakkorApi objects, so one check covers every request of
// the process.
TCancelSlot& CancelSlot() {
    static TCancelSlot slot;
    return slot;
}

bool CancelAsked() {
    std::function<bool()> check;
    {
        TCancelSlot& slot = CancelSlot();
        std::lock_guard guard(slot.Lock);
        // The function is copied under the lock and called after its release. A slow check then
        // does not block SetTrakkorCancelCheck, and a check may itself replace the check without a
        // deadlock. A replaced check can still be running for a moment, so what it captures must
        // live that long.
        check = slot.Check;
    }
    return check && check();
}

// Waits in slices, asking the cancel check before each, so a cancel is noticed within one slice.
void CancellableWait(int ms) {
    // 600 ms become sleeps of 250, 250 and 100. With 0 or less the loop is not entered and the
    // cancel check is not asked.
    for (int left = ms; left > 0; left -= KWaitSliceMs) {
        if (CancelAsked())
            throw ETrakkorCancelled(0, QStringLiteral("cancelled"), {}, QString::fromUtf8(KCancelled));
        CloudSleep(std::min(left, KWaitSliceMs));
    }
}

// ---- reading members ----

QString Text(const QJsonObject& o, const char* name, const QString& def = {}) {
    // Numbers and booleans are accepted as text too, so an id sent as a number still arrives. A
    // missing or null member, an array or an object gives def; an empty string stays empty.
    const QJsonValue v = o.value(QLatin1String(name));
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return JsonMemberText(o, QString::fromLatin1(name));
    default:
        return def;
    }
}

// A rounded double as a 64-bit integer; def when it is out of range.
qint64 RoundedInt(double d, qint64 def) {
    // A cast of a double outside the 64-bit range is undefined in C++, so the limit sits just
    // below 2^63, which is about 9.223e18. NaN and infinity are caught by the same test. Within
    // the range, 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return def;
    return static_cast<qint64>(std::nearbyint(d)); // the default rounding mode: halves to even
}

// Reads a whole number from a JSON number or from text. Anything else, such as null, a boolean or
// unreadable text, gives def.
qint64 Int(const QJsonObject& o, const char* name, qint64 def = 0) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isDouble())
        return RoundedInt(v.toDouble(), def);
    if (!v.isString())
        return def;
    const QString text = v.toString().trimmed();
    bool ok = false;
    // Whole text is tried first because a detour through double would lose digits above 2^53. Only
    // text such as "12.7" goes on to the double path and is rounded, here to 13.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = QLocale::c().toDouble(text, &ok);
    return ok ? RoundedInt(d, def) : def;
}

// A missing, unreadable or negative value becomes 0, so callers cannot tell these apart.
qint64 NonNegative(const QJsonObject& o, const char* name) {
    return std::max<qint64>(0, Int(o, name));
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647 and not a negative number.
int Int32(qint64 value) {
    return static_cast<int>(
        std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Returns whether a finite number was found. After false, value must not be used, as it may have
// been overwritten already.
bool Decimal(const QJsonObject& o, const char* name, double& value) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isDouble()) {
        value = v.toDouble();
        return std::isfinite(value);
    }
    if (!v.isString())
        return false;
    bool ok = false;
    // A decimal comma is taken as a point, so "52,5" reads as 52.5. Text with both signs, such as
    // "1.234,5", turns into "1.234.5" and is refused.
    value = QLocale::c().toDouble(v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok && std::isfinite(value);
}

// def applies only when the member is missing, null, an array or an object. Text other than
// "true", "1" or "yes" gives false, even where def is true; an empty text does so as well.
bool Bool(const QJsonObject& o, const char* name, bool def) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes");
    }
    return def;
}

// A position counts only when both coordinates can be read, as half a pair is of no use. The
// address is kept either way, and a value that is no object gives an empty place.
TTrakkorPlace Place(const QJsonValue& value) {
    TTrakkorPlace place;
    if (!value.isObject())
        return place;
    const QJsonObject o = value.toObject();
    double lat = 0, lng = 0;
    if (Decimal(o, "lat", lat) && Decimal(o, "lng", lng)) {
        place.HasPos = true;
        place.Lat = lat;
        place.Lng = lng;
    }
    place.Address = Text(o, "address").trimmed();
    return place;
}

TTrakkorDevice ReadDevice(const QJsonObject& o) {
    TTrakkorDevice d;
    d.Id = Text(o, "id");
    d.Name = Text(o, "name").trimmed();
    d.Plate = Text(o, "plate").trimmed();
    d.Vin = Text(o, "vin").trimmed();
    d.Model = Text(o, "model").trimmed();
    d.ModelYear = Int32(NonNegative(o, "model_year"));
    d.TrackerModel = Text(o, "tracker_model").trimmed();
    d.VehicleType = Text(o, "vehicle_type").trimmed().toLower();
    d.Drivetrain = Text(o, "drivetrain").trimmed().toLower();
    // -1 marks an unknown reading, because 0 is a possible one. The same convention holds for the
    // odometer and engine hours of trips, fuelings and TTrakkorOdometer.
    d.OdometerM = Int(o, "odometer_m", -1);
    d.EngineHoursS = Int(o, "engine_hours_s", -1);
    d.LastSeen = Int(o, "last_seen");
    d.PrivacyActive = Bool(o, "privacy_active", false);
    double lat = 0, lng = 0;
    if (Decimal(o, "last_lat", lat) && Decimal(o, "last_lng", lng)) {
        d.HasPos = true;
        d.LastLat = lat;
        d.LastLng = lng;
    }
    return d;
}

// Reads one trip. For a private trip the places and the driver are cleared at the end, while
// times, distance and odometer readings stay.
TTrakkorTrip ReadTrip(const QJsonObject& o) {
    TTrakkorTrip t;
    t.Id = Text(o, "id");
    t.StartAt = Int(o, "start_at");
    t.EndAt = Int(o, "end_at");
    t.Start = Place(o.value(QLatin1String("start")));
    t.Finish = Place(o.value(QLatin1String("end")));
    t.DistanceM = NonNegative(o, "distance_m");
    t.OdoStartM = Int(o, "odometer_start_m", -1);
    t.OdoEndM = Int(o, "odometer_end_m", -1);
    t.OdoSource = Text(o, "odometer_source").trimmed().toLower();
    t.HoursStartS = Int(o, "engine_hours_start_s", -1);
    t.HoursEndS = Int(o, "engine_hours_end_s", -1);
    t.DriveType = Text(o, "drive_type").toLower();
    t.IsPrivate = Bool(o, "private", false);
    // A missing "final" counts as finished; only an answer that says otherwise marks the trip as
    // still open.
    t.IsFinal = Bool(o, "final", true);
    t.AddressPending = Bool(o, "address_pending", false);
    t.Driver = Text(o, "driver").trimmed();
    t.UpdatedAt = Int(o, "updated_at");
    // Without a usable change time the end of the trip stands in for it, so the trip still has a
    // time to be ordered by.
    if (t.UpdatedAt < 1)
        t.UpdatedAt = t.EndAt;
    if (t.IsPrivate) { // nothing of where a private trip went is kept
        t.Start = {};
        t.Finish = {};
        t.AddressPending = false;
        t.Driver.clear();
    }
    return t;
}

TTrakkorFueling ReadFueling(const QJsonObject& o) {
    TTrakkorFueling f;
    f.Id = Text(o, "id");
    f.FueledAt = Int(o, "fueled_at");
    f.OdometerM = Int(o, "odometer_m", -1);
    // Decimal can return false and still leave infinity behind, for example from the text "inf",
    // so the amount is reset explicitly.
    if (!Decimal(o, "liters", f.Liters))
        f.Liters = 0;
    // A fueling without this member counts as a full tank.
    f.IsFull = Bool(o, "is_full_tank", true);
    f.FuelType = Text(o, "fuel_type").trimmed().toLower();
    f.CostCents = Int(o, "cost_cents");
    f.CurrencyCode = Text(o, "currency").trimmed().toUpper();
    if (f.CurrencyCode.isEmpty())
        f.CurrencyCode = QStringLiteral("EUR");
    f.StationName = Text(o, "station_name").trimmed();
    f.UpdatedAt = Int(o, "updated_at");
    if (f.UpdatedAt <= 0)
        f.UpdatedAt = f.FueledAt;
    f.Deleted = Bool(o, "deleted", false);
    return f;
}

// Raises the error for an answer whose shape does not fit. The status is only information for the
// exception and may be 0 when the caller knows none.
[[noreturn]] void RaiseFormat(int status) {
    throw ETrakkorFormat(status, QStringLiteral("format"), {}, QString::fromUtf8(KUnexpected));
}

// The list of an answer and the cursor found beside it; false when there is no list.
bool FindList(const QJsonObject& object, QJsonArray& list, QString& cursor) {
    bool found = false;
    // The first member that is an array wins, in this order, so "items" is preferred to "data"
    // when both are lists.
    for (const char* member : {"items", "data", "devices", "trips", "fuelings"}) {
        const QJsonValue v = object.value(QLatin1String(member));
        if (v.isArray()) {
            list = v.toArray();
            found = true;
            break;
        }
    }
    // Handles a wrapped list such as {"data": {"trips": [...], "next_cursor": "x"}}. The inner
    // call runs first, so a cursor inside the wrapper takes precedence over one beside it.
    if (!found && object.value(QLatin1String("data")).isObject())
        found = FindList(object.value(QLatin1String("data")).toObject(), list, cursor);
    if (cursor.isEmpty())
        cursor = Text(object, "next_cursor");
    if (cursor.isEmpty()) {
        // Last place to look for a cursor: the "paging" object, or "meta" when "paging" is no
        // object. If neither exists, toObject gives an empty object and the cursor stays empty.
        QJsonValue paging = object.value(QLatin1String("paging"));
        if (!paging.isObject())
            paging = object.value(QLatin1String("meta"));
        const QJsonObject p = paging.toObject();
        cursor = Text(p, "next_cursor");
        if (cursor.isEmpty())
            cursor = Text(p, "cursor");
    }
    return found;
}

// A bare array is a complete list without a cursor. An answer without any list raises instead of
// passing as an empty result, so a changed format is not mistaken for "no trips".
QJsonArray ListOf(const QJsonValue& answer, QString& cursor) {
    if (answer.isArray())
        return answer.toArray();
    QJsonArray list;
    if (!answer.isObject() || !FindList(answer.toObject(), list, cursor))
        RaiseFormat(200);
    return list;
}

template <class T, class Read>
TTrakkorPage<T> ReadPage(const QJsonValue& answer, Read read) {
    TTrakkorPage<T> page;
    // ListOf also fills page.NextCursor, so HasMore can be worked out only after this loop. List
    // entries that are no objects are skipped.
    for (const QJsonValue& item : ListOf(answer, page.NextCursor))
        if (item.isObject())
            page.Items.push_back(read(item.toObject()));
    // More pages need a cursor to fetch them with. "has_more" can therefore only end the paging:
    // true without a cursor still gives false.
    page.HasMore = !page.NextCursor.isEmpty();
    const QJsonObject object = answer.toObject();
    if (object.contains(QLatin1String("has_more")))
        page.HasMore = page.HasMore && Bool(object, "has_more", false);
    // For a bare array, object is empty and the server time stays 0, which callers must read as
    // unknown.
    page.ServerTime = NonNegative(object, "server_time");
    if (page.ServerTime == 0 && object.value(QLatin1String("data")).isObject())
        page.ServerTime = NonNegative(object.value(QLatin1String("data")).toObject(), "server_time");
    return page;
}

// Returns the object inside "data", or the answer itself when there is no such wrapper.
// formatStatus is the status carried by the error for an answer that is no object.
QJsonObject SingleObject(const QJsonValue& answer, int formatStatus) {
    if (!answer.isObject())
        RaiseFormat(formatStatus);
    const QJsonValue data = answer.toObject().value(QLatin1String("data"));
    return data.isObject() ? data.toObject() : answer.toObject();
}

// Gives the text between the first two single quotes: "needs 'abc' here" gives abc. With no quote,
// one quote or nothing between them the result is empty.
QString QuotedPart(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('\''));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('\''), open + 1);
    return close > open + 1 ? text.mid(open + 1, close - open - 1) : QString();
}

// The finished text of a failed answer: a German text with its values.
std::pair<QString, QStringList> MessageFor(int status, const QString& code, const QString& message,
                                           int retryAfterSec) {
    auto is = [&code](const char* c) { return code.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    // The server's message is preferred for display, with the error code as the substitute. Both
    // may be empty when the body is not a JSON object.
    const QString detail = message.isEmpty() ? code : message;
    const auto german = [](const char* text, QStringList args = {}) {
        return std::pair<QString, QStringList>{QString::fromUtf8(text), std::move(args)};
    };
    switch (status) {
    case 401:
        return german(is("key_revoked")        ? KRevoked
                      : is("key_expired")      ? KExpired
                      : is("account_inactive") ? KInactive
                                               : KKeyInvalid);
    case 403:
        if (is("private"))
            return german(KPrivate);
        if (is("device_not_in_key"))
            return german(KNotInKey);
        // A scope named in quotes is shown alone; otherwise the whole message or code fills the
        // placeholder, and without either the text goes without one.
        if (is("missing_scope") && !QuotedPart(message).isEmpty())
            return german(KScopeOf, {QuotedPart(message)});
        return detail.isEmpty() ? german(KScope) : german(KScopeOf, {detail});
    case 404:
        return german(KNotFound);
    case 409:
        return german(KRunning);
    case 429:
        // Seconds are rounded up to minutes so that the user is not told to come back too early:
        // 60 gives 1, 61 gives 2. Zero or the -1 for unknown leads to the text without a time.
        if (retryAfterSec > 0)
            return german(KTooManyIn, {QString::number(std::max(1, (retryAfterSec + 59) / 60))});
        return german(KTooMany);
    case 503:
        if (is("not_configured"))
            return german(KNotConfigured);
        return german(KDown, {QString::number(status)});
    default:
        if (status >= 500)
            return german(KDown, {QString::number(status)});
        if (!detail.isEmpty())
            return {QStringLiteral("Trakkor: HTTP %1 (%2)"), {QString::number(status), detail}};
        return {QStringLiteral("Trakkor: HTTP %1"), {QString::number(status)}};
    }
}

// Turns a failed answer into the exception type for its status. Callers can catch the kind of
// failure by type, and the server's own code and message go along with the display text.
[[noreturn]] void RaiseFor(const TKXCloudResponse& response) {
    const std::optional<QJsonObject> body = response.JsonObject();
    const QString code = body ? Text(*body, "error") : QString();
    const QString message = body ? Text(*body, "message") : QString();
    const QString header = response.Header(QStringLiteral("Retry-After")).trimmed();
    bool ok = false;
    int seconds = header.toInt(&ok);
    if (!ok)
        seconds = -1;
    // Retry-After may hold a number of seconds or a date. The plain number was tried above; for a
    // 429 the other form goes through RetryAfterMs, whose milliseconds are turned into seconds. -1
    // stays when neither can be read.
    if (seconds < 0 && response.Status == 429 && RetryAfterMs(header) >= 0)
        seconds = RetryAfterMs(header) / 1000;
    const int status = response.Status;
    auto [text, args] = MessageFor(status, code, message, seconds);
    switch (status) {
    case 401:
        throw ETrakkorAuth(status, code, message, text, args);
    case 403:
        throw ETrakkorForbidden(status, code, message, text, args);
    case 404:
    // 410 shares the exception type of 404, while its text is the general one with the HTTP
    // number.
    case 410:
        throw ETrakkorNotFound(status, code, message, text, args);
    case 409:
        throw ETrakkorConflict(status, code, message, text, args);
    case 429:
        throw ETrakkorRateLimit(status, code, message, text, args, seconds);
    default:
        if (status >= 500)
            throw ETrakkorServer(status, code, message, text, args);
        throw ETrakkor(status, code, message, text, args);
    }
}

// Tells a 503 that means a missing setup from one that means a passing outage. Repeating the
// request would not help with the first, so GetJson raises at once.
bool IsNotConfigured(const TKXCloudResponse& response) {
    const std::optional<QJsonObject> body = response.JsonObject();
    return response.Status == 503 && body &&
           Text(*body, "error").compare(QLatin1String("not_configured"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Each pair is the German text followed by its English one. The two "Trakkor: HTTP" texts in
// MessageFor are not listed, since they read the same in both languages.
void RegisterTrakkorApiTexts() {
    // clang-format off
    RegisterErrorTexts({
        KUnexpected, "Trakkor: unexpected response.",
        KKeyInvalid, "Trakkor: The key is invalid, expired or revoked.",
        KPrivate, "Trakkor: Private trip – no positions.",
        KScopeOf, "Trakkor: The key lacks a permission (%1).",
        KScope, "Trakkor: The key lacks a permission.",
        KNotFound, "Trakkor: Not found.",
        KRevoked, "Trakkor: The key has been revoked.",
        KExpired, "Trakkor: The key has expired.",
        KInactive, "Trakkor: The account of this key is locked.",
        KNotInKey, "Trakkor: The device is not (or no longer) covered by this key.",
        KRunning, "Trakkor: The trip is still running.",
        KNotConfigured, "Trakkor: The external API is not set up on this server.",
        KTooManyIn, "Trakkor: Too many requests – please try again in %1 minute(s).",
        KTooMany, "Trakkor: Too many requests – please try again later.",
        KDown, "Trakkor is not responding right now (HTTP %1). Try again later.",
        KNoConnection, "No connection to Trakkor (%1).",
        KInsecure, "Trakkor: Insecure address (only HTTPS allowed): %1",
        KCancelled, "Retrieval cancelled",
    });
    // clang-format on
}

bool TTrakkorMe::HasScope(const QString& scope) const {
    return std::any_of(Scopes.begin(), Scopes.end(), [&](const QString& s) { return SameAscii(s, scope); });
}

bool TTrakkorMe::IsDeviceKey() const {
    return SameAscii(KeyType, u"device");
}

// Both values are normalized here once, so GetJson can append its path to the base address and put
// the key into the header as it is.
TTrakkorApi::TTrakkorApi(const QString& baseUrl, const QString& key, TKXCloudHttp http)
    : FBaseUrl(NormalizeTrakkorBaseUrl(baseUrl)), FKey(NormalizeTrakkorKey(key)),
      FHttp(CloudHttpOrDefault(std::move(http))) {}

// Sends one GET and returns the parsed root, an object or an array. Network failures, 429 and 5xx
// are repeated up to FMaxTries; every other failure leaves as an exception of the ETrakkor family.
// It blocks the calling thread, including during the waits.
QJsonValue TTrakkorApi::GetJson(const QString& path) {
    // The key is a bearer token: never in the clear, whatever sender is used.
    const QUrl base(FBaseUrl);
    // Plain http is accepted only for this computer itself, which allows a local server. The check
    // comes before the request is built, and the error names just scheme and host.
    if (!(SameAscii(base.scheme(), u"https") ||
          (SameAscii(base.scheme(), u"http") && IsLoopbackHost(base.host()))))
        throw ETrakkor(0, QStringLiteral("insecure"), {}, QString::fromUtf8(KInsecure),
                       {base.scheme() + QStringLiteral("://") + base.host()});
    TKXCloudRequest request =
        TKXCloudRequest::Create(QStringLiteral("GET"), FBaseUrl + QStringLiteral("/api/ext/v1/") + path);
    request.AddHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FKey);
    request.AddHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    request.TimeoutMs = FTimeoutMs;
    // A setting of 0 or less still makes one try.
    const int tries = std::max(1, FMaxTries);
    for (int attempt = 1;; ++attempt) {
        // Counts every try, so one call of GetJson can add several.
        ++FRequestCount;
        TKXCloudResponse response;
        try {
            response = FHttp(request);
        } catch (const ETrakkor&) {
            // An ETrakkor raised inside the sender, a cancel for example, passes unchanged.
            // Without this handler a later one could take it for a network failure and try again.
            throw;
        } catch (const EKXSyncNetwork& e) {
            // An answer above the cap came whole: asking again would only download it again.
            throw ETrakkorFormat(0, QStringLiteral("too_large"), QString::fromUtf8(e.what()), e.Text(),
                                 e.Args());
        } catch (const std::exception& e) {
            const QString failure = CauseMessageOf(e);
            // After the last try the cause is raised as ETrakkorNetwork. Before that, BackoffMs
            // sets the pause by the number of the try, and a cancel during the pause ends the
            // call.
            if (attempt >= tries)
                throw ETrakkorNetwork(0, QStringLiteral("network"), failure, QString::fromUtf8(KNoConnection),
                                      {failure});
            CancellableWait(BackoffMs(attempt));
            continue;
        }
        if (response.IsSuccess()) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(response.Body, &error);
            if (error.error != QJsonParseError::NoError || doc.isNull())
                RaiseFormat(response.Status);
            const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
            const QJsonValue ok = doc.isObject() ? doc.object().value(QLatin1String("ok")) : QJsonValue();
            // A success status can still carry a refusal: "ok": false raises a plain ETrakkor and
            // is not repeated. A missing "ok", or one that is no boolean, counts as success.
            if (ok.isBool() && !ok.toBool()) {
                const QJsonObject o = doc.object();
                const QString code = Text(o, "error"), message = Text(o, "message");
                auto [text, args] = MessageFor(response.Status, code, message, -1);
                throw ETrakkor(response.Status, code, message, text, args);
            }
            return value;
        }
        // Other 4xx answers depend on the request itself, so sending the same one again would
        // bring the same refusal.
        const bool retryable = response.Status == 429 || response.Status >= 500;
        if (attempt >= tries || !retryable || IsNotConfigured(response))
            RaiseFor(response);
        const QString header = response.Header(QStringLiteral("Retry-After"));
        int wait = RetryAfterMs(header);
        if (response.Status == 429) {
            bool isNumber = false;
            const qint64 seconds = header.trimmed().toLongLong(&isNumber);
            // A 429 that asks for more than 65 seconds raises at once, so the caller can show the
            // waiting time instead of standing still. "Retry-After: 66" gives 66000, which is
            // above KMaxWaitMs.
            if ((isNumber ? seconds : 0) * 1000 > KMaxWaitMs || wait > KMaxWaitMs)
                RaiseFor(response);
        }
        // A negative wait means the header gave no usable time, so the pause grows by the number
        // of the try instead. A wait of 0 is kept and the request repeats immediately.
        if (wait < 0)
            wait = BackoffMs(attempt);
        CancellableWait(wait);
    }
}

TTrakkorMe TTrakkorApi::Me() {
    return ReadTrakkorMe(GetJson(QStringLiteral("me")));
}

TTrakkorMe ReadTrakkorMe(const QJsonValue& answer) {
    // No HTTP status is known at this point, so a wrong shape is reported with 0.
    const QJsonObject o = SingleObject(answer, 0);
    TTrakkorMe me;
    me.KeyType = Text(o, "type").toLower();
    me.CustomerName = Text(o, "customer_name").trimmed();
    const QJsonValue scopes = o.value(QLatin1String("scopes"));
    // Scopes may come as a list or as one text separated by commas or blanks: "a, b c" gives
    // three. They are stored in lower case; nested lists, objects and nulls are left out.
    if (scopes.isArray()) {
        for (const QJsonValue& s : scopes.toArray())
            if (!s.isNull() && !s.isObject() && !s.isArray())
                me.Scopes += (s.isString() ? s.toString() : QString::number(s.toDouble())).toLower();
    } else if (scopes.isString()) {
        for (const QString& part :
             scopes.toString().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
            me.Scopes += part.toLower();
    }
    me.ExpiresAt = NonNegative(o, "expires_at");
    me.DevicesCount = Int32(Int(o, "devices_count"));
    // toObject gives an empty object for a missing or null member, so the nested reads below need
    // no checks of their own and simply yield empty texts or 0.
    me.GroupName = Text(o.value(QLatin1String("group")).toObject(), "name").trimmed();
    const QJsonObject key = o.value(QLatin1String("key")).toObject();
    me.KeyName = Text(key, "name").trimmed();
    me.KeyPrefix = Text(key, "prefix").trimmed();
    const QJsonObject limits = o.value(QLatin1String("limits")).toObject();
    me.LimitPerMinute = Int32(NonNegative(limits, "per_minute"));
    me.LimitPerDay = Int32(NonNegative(limits, "per_day"));
    me.UsedToday = Int32(NonNegative(limits, "used_today"));
    me.ServerTime = NonNegative(o, "server_time");
    return me;
}

std::vector<TTrakkorDevice> TTrakkorApi::Devices() {
    return ReadTrakkorDevices(GetJson(QStringLiteral("devices")));
}

std::vector<TTrakkorDevice> ReadTrakkorDevices(const QJsonValue& answer) {
    return ReadPage<TTrakkorDevice>(answer, ReadDevice).Items;
}

TTrakkorTripPage TTrakkorApi::TripsPage(const QString& deviceId, qint64 since, qint64 until,
                                        const QString& cursor, int limit) {
    // The id is percent-encoded so that a slash or question mark in it cannot change the path. The
    // limit is held between 1 and 500.
    QString path = QStringLiteral("devices/") + PercentEncode(deviceId) + QStringLiteral("/trips?limit=") +
                   QString::number(std::clamp(limit, 1, 500));
    // A negative since means no lower bound, while 0 is sent as a real value. For until, 0 already
    // means no bound, which is what TripsSince passes.
    if (since >= 0)
        path += QStringLiteral("&since=") + QString::number(since);
    if (until > 0)
        path += QStringLiteral("&until=") + QString::number(until);
    if (!cursor.isEmpty())
        path += QStringLiteral("&cursor=") + PercentEncode(cursor);
    return ReadPage<TTrakkorTrip>(GetJson(path), ReadTrip);
}

TTrakkorFuelPage TTrakkorApi::FuelingsPage(const QString& deviceId, qint64 since, const QString& cursor) {
    QString path =
        QStringLiteral("devices/") + PercentEncode(deviceId) + QStringLiteral("/fuelings?limit=500");
    if (since >= 0)
        path += QStringLiteral("&since=") + QString::number(since);
    if (!cursor.isEmpty())
        path += QStringLiteral("&cursor=") + PercentEncode(cursor);
    return ReadPage<TTrakkorFueling>(GetJson(path), ReadFueling);
}

namespace {

// Fetches page after page into one list, starting with an empty cursor. An exception from any page
// leaves the function, so an error never yields a partly filled list.
template <class T, class Fetch>
TTrakkorList<T> AllPages(Fetch fetch) {
    TTrakkorList<T> list;
    QString cursor;
    // The page limit ends the loop even if the server keeps handing out new cursors.
    for (int page = 0; page < TTrakkorApi::KMaxPages; ++page) {
        TTrakkorPage<T> got = fetch(cursor);
        // The time of the first page is kept because it is the earliest: what changes while later
        // pages load is newer than this value.
        if (page == 0)
            list.ServerTime = got.ServerTime;
        std::move(got.Items.begin(), got.Items.end(), std::back_inserter(list.Items));
        // A cursor equal to the one just used would fetch the same page again, so it ends the list
        // too.
        if (!got.HasMore || got.NextCursor.isEmpty() || got.NextCursor == cursor)
            break;
        cursor = got.NextCursor;
    }
    return list;
}

} // namespace

TTrakkorTripList TTrakkorApi::TripsSince(const QString& deviceId, qint64 since) {
    return AllPages<TTrakkorTrip>(
        [&](const QString& cursor) { return TripsPage(deviceId, since, 0, cursor, 500); });
}

TTrakkorFuelList TTrakkorApi::FuelingsSince(const QString& deviceId, qint64 since) {
    return AllPages<TTrakkorFueling>(
        [&](const QString& cursor) { return FuelingsPage(deviceId, since, cursor); });
}

// A negative simplify is sent as 0. The polyline comes back still encoded; DecodePolyline turns it
// into points.
TTrakkorTrack TTrakkorApi::Track(const QString& tripId, int simplify) {
    const QJsonObject o =
        SingleObject(GetJson(QStringLiteral("trips/") + PercentEncode(tripId) +
                             QStringLiteral("/track?simplify=") + QString::number(std::max(0, simplify))),
                     200);
    return {Text(o, "polyline"), Int32(Int(o, "point_count")), Text(o, "source")};
}

TTrakkorOdometer TTrakkorApi::Odometer(const QString& deviceId, qint64 at) {
    const QJsonObject o = SingleObject(GetJson(QStringLiteral("devices/") + PercentEncode(deviceId) +
                                               QStringLiteral("/odometer?at=") + QString::number(at)),
                                       200);
    // If the answer does not repeat the time, the requested one is used. An odometer or
    // engine-hours value of -1 means that none was given.
    return {Int(o, "at", at), Int(o, "odometer_m", -1), Text(o, "source").toLower(), Int(o, "measured_at"),
            Int(o, "engine_hours_s", -1)};
}

QString TrakkorLiveKeyPrefix() {
    return KLivePrefix;
}

QString TrakkorLiveApiUrl() {
    return KDefaultBase;
}

QString TrakkorTestApiUrl() {
    return QStringLiteral("https://api.test.trakkor.de");
}

QString TrakkorLivePortalUrl() {
    return QStringLiteral("https://portal.trakkor.de");
}

QString NormalizeTrakkorKey(const QString& key) {
    QString text = key;
    // Line breaks and tabs from a pasted key go first, which also keeps them out of the
    // Authorization header. " Bearer trk_live_ab cd" ends as "trk_live_abcd".
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t'));
    text = text.trimmed();
    if (StartsWithAscii(text, u"Bearer "))
        text = text.mid(7).trimmed();
    return text.remove(QLatin1Char(' '));
}

// Checks the form only; whether the key works is known after a request. A known prefix in exact
// case must be followed by exactly 40 ASCII letters or digits, so a live key has 49 characters and
// a dev key 48.
bool IsPlausibleTrakkorKey(const QString& key) {
    const QString text = NormalizeTrakkorKey(key);
    QString rest;
    if (text.startsWith(KLivePrefix))
        rest = text.mid(KLivePrefix.size());
    else if (text.startsWith(KDevPrefix))
        rest = text.mid(KDevPrefix.size());
    else
        return false;
    return rest.size() == 40 && std::all_of(rest.begin(), rest.end(), [](QChar c) {
               // Compared by hand because QChar's own letter and digit tests also accept
               // characters beyond ASCII.
               const char16_t u = c.unicode();
               return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
           });
}

QString NormalizeTrakkorBaseUrl(const QString& url) {
    QString text = url.trimmed();
    if (text.isEmpty())
        return KDefaultBase;
    auto chopSlashes = [&text] {
        while (text.endsWith(QLatin1Char('/')))
            text.chop(1);
    };
    chopSlashes();
    if (EndsWithAscii(text, u"/api/ext/v1"))
        text.chop(11);
    chopSlashes();
    // An http address is kept as entered; GetJson decides later whether it may be used.
    if (!StartsWithAscii(text, u"https://") && !StartsWithAscii(text, u"http://"))
        text.prepend(QStringLiteral("https://"));
    return text;
}

QString TrakkorDomain(const QString& baseUrl) {
    QString text = NormalizeTrakkorBaseUrl(baseUrl).toLower();
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text.truncate(slash);
    if (text.startsWith(QLatin1String("api.")))
        text = text.mid(4);
    return text;
}

// Decodes pairs of numbers, latitude first, each being the difference to the previous point.
// Broken or cut-off text ends the decoding, and the points read so far are returned; an empty text
// gives an empty list.
std::vector<TGpsLatLng> DecodePolyline(const QString& polyline) {
    std::vector<TGpsLatLng> points;
    const QString& text = polyline;
    qsizetype i = 0;
    // Running sums in units of 0.00001 degrees. Adding whole numbers keeps rounding errors from
    // building up along a track.
    qint64 lat = 0, lng = 0;
    // One signed number; false at a broken character or the end of the text.
    auto next = [&](qint64& value) {
        quint64 collected = 0;
        // Seven groups of 5 bits hold 35 bits, more than any difference between two positions on
        // earth needs. The limit also keeps the shift at 30 or below, and a longer number counts
        // as broken.
        for (int group = 0; group < 7; ++group) {
            if (i >= text.size())
                return false;
            const int bits = static_cast<int>(text[i++].unicode()) - 63;
            if (bits < 0 || bits > 63)
                return false;
            // The lowest 5 bits are data, lowest group first, and a value of 32 or more announces
            // another group. "_@" gives 32 and 1, thus 0 + (1 << 5) = 32.
            collected |= static_cast<quint64>(bits & 31) << (5 * group);
            if (bits < 32) {
                // The lowest bit holds the sign and the rest the amount: 32 gives 16, or 0.00016
                // degrees, while 1 gives ~0 = -1.
                value = (collected & 1) ? ~static_cast<qint64>(collected >> 1)
                                        : static_cast<qint64>(collected >> 1);
                return true;
            }
        }
        return false;
    };
    while (i < text.size()) {
        qint64 dLat = 0, dLng = 0;
        // Both numbers must be complete before the sums change, so a latitude without its
        // longitude adds no point.
        if (!next(dLat) || !next(dLng))
            break;
        lat += dLat;
        lng += dLng;
        points.push_back({static_cast<double>(lat) / 100000.0, static_cast<double>(lng) / 100000.0});
    }
    return points;
}

// Replaces the check for all requests; a wait already running asks the new one at its next slice.
// An empty function turns cancelling off.
void SetTrakkorCancelCheck(std::function<bool()> check) {
    TCancelSlot& slot = CancelSlot();
    std::lock_guard guard(slot.Lock);
    slot.Check = std::move(check);
}

} // namespace kx
