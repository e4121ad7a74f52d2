/*
 * Fetches live prices over HTTP and keeps them for a few minutes. Nearby posts one probe at the
 * query's place; Prices and Detail look in the cache station by station and ask for the rest with
 * small probes at positions remembered from earlier answers or loaded favourites, so a station
 * must have been seen before it can be asked for by id. PostProbes is the one way to the service:
 * it sends, has BuildResult judge the answer, and learns the batch limit and new positions. Cache
 * and position memory each have their own lock.
 */
#include "online/FuelLive.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "online/FuelAnswer.h"
#include "online/Http.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <exception>

namespace kx {

namespace {

// The memory holds at most this many stations; past it, it starts again empty (positions come back
// with the next answers and the next load of the favourites).
constexpr int KMaxRememberedStations = 50000;

struct TPositionMemory {
    std::mutex Lock;
    QHash<QString, std::pair<double, double>> Items;
};

TPositionMemory& Positions() {
    static TPositionMemory memory;
    return memory;
}

// Moments compared to the millisecond, so that an entry put for 5 minutes is gone at exactly 5 minutes
// whatever the last bits of the day fractions say.
qint64 Ms(TDateTime moment) {
    return std::llround(moment * 86400000.0);
}

// Round half to even at the decimals, written without trailing zeros.
QByteArray JsonNumber(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the default rounding mode, so 0.125 at 2 decimals becomes 12.5, then 12,
    // then 0.12.
    const double rounded = std::nearbyint(value * scale) / scale;
    QByteArray text = QByteArray::number(rounded, 'f', decimals);
    // Only zeros after a point may be cut: 30.00 becomes 30, while 30 written without decimals
    // must not become 3. A tiny negative value ends as -0 and is sent as 0.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    if (text == "-0")
        text = "0";
    return text;
}

QByteArray JsonString(const QString& text) {
    // Borrows Qt's escaping: the text is written as an array of one string and the two brackets
    // are cut off.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString FromEnvOrSetting(const char* variable, const char* key, const TKXSettingGetter& setting) {
    const QByteArray env = qgetenv(variable);
    if (!env.trimmed().isEmpty())
        return QString::fromUtf8(env).trimmed();
    return setting ? setting(QString::fromLatin1(key), QString()).trimmed() : QString();
}

// The "allowed_limit" of an answer object (ASCII case ignored), truncated; 0 when there is none.
int AllowedLimit(const QByteArray& response) {
    const QJsonObject o = QJsonDocument::fromJson(response).object();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (!SameAscii(it.key(), u"allowed_limit"))
            continue;
        double n = 0;
        if (it->isDouble())
            n = it->toDouble();
        else if (!it->isString() || !TryParseDecimal(it->toString(), n))
            return 0;
        // The range is checked before the cast, which is undefined for a double too large for int.
        // 20.9 gives 20; 0.5 gives 0, no limit.
        return n >= 1 && n < 1e6 ? static_cast<int>(n) : 0;
    }
    return 0;
}

// A failure that escaped a request: reported as an unreadable answer, never as success.
TKXFuelResult Escaped(std::exception_ptr failure) {
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        detail = QString::fromUtf8(e.what());
    } catch (...) {
    }
    QString message = FuelStatusText(fpBadResponse, 0);
    if (!detail.isEmpty())
        message += QStringLiteral(" (") + detail + QLatin1Char(')');
    return TKXFuelResult::Error(fpBadResponse, 0, message);
}

// Nearby and Prices do all their work inside this, so an exception from transport, parsing or
// sorting reaches the caller as a failed result.
template <typename F>
TKXFuelResult Guarded(F&& work) {
    try {
        return work();
    } catch (...) {
        return Escaped(std::current_exception());
    }
}

} // namespace

std::atomic<bool>& FuelRequestsAbort() {
    static std::atomic<bool> abort{false};
    // Registered after the fuel pools' waits (a pool is made before its first request), so it runs
    // before them: the waits find their requests ended instead of 8 to 16 s at a silent service.
    static const bool abortsWithTheApplication = [] {
        // The routine calls back into this function only when the application ends; a call while
        // the static is still being initialised would re-enter its initialisation.
        qAddPostRoutine([] { FuelRequestsAbort() = true; });
        return true;
    }();
    Q_UNUSED(abortsWithTheApplication);
    return abort;
}

QString DefaultHttpPost(const QString& url, const QString& apiKey, const QByteArray& body, int timeoutMs,
                        int& status, QByteArray& response) {
    TKXWebRequest request;
    request.Method = "POST";
    request.Url = url;
    request.Body = body;
    request.TimeoutMs = timeoutMs;
    request.Headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (!apiKey.isEmpty())
        request.Headers.emplace_back("X-API-Key", apiKey.toUtf8());
    TKXWebResponse answer;
    // Requests sent through here share one abort flag. Status and body are handed on even when
    // there is an error text.
    const QString error = SendWebRequest(request, answer, &FuelRequestsAbort());
    status = answer.Status;
    response = answer.Body;
    return error;
}

TKXFuelCache::TKXFuelCache(TKXFuelClock clock) : FClock(std::move(clock)) {}

TDateTime TKXFuelCache::Now() const {
    return FClock ? FClock() : TKXClock::Now();
}

bool TKXFuelCache::TryGet(const QString& key, TKXFuelResult& result) const {
    std::lock_guard guard(FLock);
    const auto it = FItems.constFind(key);
    // An expired entry counts as a miss but is left in place for Put to replace or prune.
    // FromCache is set on the copy, not on the stored result.
    if (it == FItems.constEnd() || Ms(it->Expires) <= Ms(Now())) {
        result = TKXFuelResult();
        return false;
    }
    result = it->Data;
    result.FromCache = true;
    return true;
}

void TKXFuelCache::Put(const QString& key, const TKXFuelResult& result, int minutes) {
    std::lock_guard guard(FLock);
    const TDateTime now = Now();
    // Replacing a key does not grow the table, so only a new key prunes. With the eviction below,
    // the table never holds more than four times KPruneAbove entries.
    if (FItems.size() >= KPruneAbove && !FItems.contains(key)) {
        FItems.removeIf([now](const auto& item) { return Ms(item.value().Expires) <= Ms(now); });
        // Still full of live answers: the one that expires first makes room.
        if (FItems.size() >= KPruneAbove * 4) {
            auto soonest = FItems.begin();
            for (auto it = FItems.begin(); it != FItems.end(); ++it)
                if (it->Expires < soonest->Expires)
                    soonest = it;
            FItems.erase(soonest);
        }
    }
    FItems.insert(key, TEntry{now + minutes / (24.0 * 60.0), result});
}

void TKXFuelCache::Clear() {
    std::lock_guard guard(FLock);
    FItems.clear();
}

int TKXFuelCache::Size() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FItems.size());
}

void RememberStationPos(const QString& id, double lat, double lng) {
    // 0, 0 stands for no position and must not overwrite a known one.
    if (id.isEmpty() || (lat == 0 && lng == 0))
        return;
    TPositionMemory& memory = Positions();
    std::lock_guard guard(memory.Lock);
    if (memory.Items.size() >= KMaxRememberedStations)
        memory.Items.clear();
    memory.Items.insert(AsciiLower(id), {lat, lng});
}

bool RecallStationPos(const QString& id, double& lat, double& lng) {
    TPositionMemory& memory = Positions();
    std::lock_guard guard(memory.Lock);
    const auto it = memory.Items.constFind(AsciiLower(id));
    lat = it == memory.Items.constEnd() ? 0 : it->first;
    lng = it == memory.Items.constEnd() ? 0 : it->second;
    return it != memory.Items.constEnd();
}

void ForgetStationPositions() {
    TPositionMemory& memory = Positions();
    std::lock_guard guard(memory.Lock);
    memory.Items.clear();
}

QByteArray FuelRequestJson(const std::vector<TKXFuelProbe>& probes) {
    QByteArray body = "{\"positions\":[";
    for (size_t i = 0; i < probes.size(); ++i) {
        const TKXFuelProbe& p = probes[i];
        if (i > 0)
            body += ',';
        // A probe of 40 km around 52.606, 11.858 is sent as lat 52.606, lon 11.858, distance 30:
        // the radius is capped at 30 km here.
        body += "{\"id\":" + JsonString(p.Id) + ",\"lat\":" + JsonNumber(p.Lat, 6) +
                ",\"lon\":" + JsonNumber(p.Lng, 6) +
                ",\"distance\":" + JsonNumber(std::min(p.RadiusKm, 30.0), 2) + '}';
    }
    body += "],\"filter_type\":\"radius\"}";
    return body;
}

QString FuelServiceUrl(const TKXSettingGetter& setting) {
    const QString url = FromEnvOrSetting("KARVEX_FUEL_API_URL", "fuel_api_url", setting);
    return url.isEmpty() ? QString::fromLatin1(KFuelDefaultUrl) : url;
}

QString FuelServiceKey(const TKXSettingGetter& setting) {
    return FromEnvOrSetting("KARVEX_FUEL_API_KEY", "fuel_api_key", setting);
}

// A blank url means the default address and an empty http means DefaultHttpPost. A blank key is
// accepted; PostProbes then refuses each request without sending it.
TKXZapfoluxProvider::TKXZapfoluxProvider(QString url, QString apiKey, TKXHttpPost http, int timeoutMs,
                                         TKXFuelClock clock)
    : FUrl(url.trimmed().isEmpty() ? QString::fromLatin1(KFuelDefaultUrl) : url.trimmed()),
      FApiKey(apiKey.trimmed()), FTimeoutMs(timeoutMs), FHttp(http ? std::move(http) : DefaultHttpPost),
      FCache(std::move(clock)) {}

QString TKXZapfoluxProvider::SourceText() const {
    return Tr("Preise: %1 · Daten der Markttransparenzstelle für Kraftstoffe (MTS-K)")
        .arg(QStringLiteral("Zapfolux API"));
}

TKXFuelResult TKXZapfoluxProvider::PostProbes(const std::vector<TKXFuelProbe>& probes,
                                              TKXFuelType requested) {
    if (FApiKey.isEmpty())
        return TKXFuelResult::Error(fpNoKey, 0, QString());
    ++FRequests;
    int status = 0;
    QByteArray response;
    const QString error = FHttp(FUrl, FApiKey, FuelRequestJson(probes), FTimeoutMs, status, response);
    TKXFuelResult result = BuildResult(status, response, error, requested);
    // A 400 may name the number of positions allowed. The limit is only lowered here: with
    // FMaxPositions at 50, an answer of 10 sets 10 and one of 60 changes nothing. FetchByProbes
    // sizes its next batch by it.
    if (error.isEmpty() && status == 400) {
        const int limit = AllowedLimit(response);
        if (limit > 0 && limit < FMaxPositions)
            FMaxPositions = limit;
    }
    if (result.Ok())
        for (const TKXFuelStation& s : result.Stations)
            RememberStationPos(s.Id, s.Lat, s.Lng);
    return result;
}

TKXFuelResult TKXZapfoluxProvider::BuildResult(int status, const QByteArray& response, const QString& error,
                                               TKXFuelType requested) const {
    if (!error.isEmpty())
        return TKXFuelResult::Error(
            fpNoNetwork, 0, FuelStatusText(fpNoNetwork, 0) + QStringLiteral(" (") + error + QLatin1Char(')'));
    std::vector<TKXFuelStation> stations;
    TKXFuelStatus service = fpOk;
    QString message;
    // Parsed before the status is looked at, because a failed status can also carry the service's
    // own message, used below where the status has no meaning of its own. A 2xx status alone is no
    // success: the body must be readable and report no failure.
    const bool parsed = ParseFuelAnswer(response, requested, stations, service, message);
    if (status >= 200 && status <= 299) {
        if (!parsed)
            return TKXFuelResult::Error(fpBadResponse, status, QString());
        if (service != fpOk)
            return TKXFuelResult::Error(service, status, message);
        TKXFuelResult ok;
        ok.HttpStatus = status;
        ok.Stations = std::move(stations);
        ok.Stamp = FCache.Now();
        return ok;
    }
    if (status == 401 || status == 403)
        return TKXFuelResult::Error(fpInvalidKey, status, QString());
    if (status == 404)
        return TKXFuelResult::Error(fpNotFound, status, QString());
    if (status == 429)
        return TKXFuelResult::Error(fpQuota, status, QString());
    if (parsed && service != fpOk && !message.isEmpty())
        return TKXFuelResult::Error(service, status, message);
    return TKXFuelResult::Error(fpServer, status, QString());
}

TKXFuelResult TKXZapfoluxProvider::Nearby(const TKXFuelQuery& query) {
    return Guarded([&] {
        // Rounding lets close queries share an entry: latitudes 52.6061 and 52.6064 both become
        // 52.606. The sort order is part of the key because the stored list is already sorted.
        const QString key = QStringLiteral("n:") + FormatDecimals(3, query.Lat) + QLatin1Char(',') +
                            FormatDecimals(3, query.Lng) + QLatin1Char(',') +
                            FormatDecimals(1, query.RadiusKm) + QLatin1Char(',') +
                            FuelTypeKey(query.FuelType) + QLatin1Char(',') + FuelSortKey(query.Sort);
        TKXFuelResult result;
        if (FCache.TryGet(key, result))
            return result;
        result = PostProbes({TKXFuelProbe{QStringLiteral("search"), query.Lat, query.Lng, query.RadiusKm}},
                            query.FuelType);
        if (!result.Ok())
            return result;
        for (TKXFuelStation& s : result.Stations)
            if (s.Dist < 0 && s.HasPosition())
                s.Dist = CurrencyFromDouble(2, DistanceKm(query.Lat, query.Lng, s.Lat, s.Lng)).ToDouble();
        SortStations(result.Stations, query.FuelType, query.Sort);
        // Only a success gets here; a failure is not stored, so the next call asks again.
        FCache.Put(key, result, 5);
        return result;
    });
}

// Cached stations come first, then the fetched ones, so the result need not follow the order of
// stationIds. If the fetch fails, its error is returned in place of the cached stations.
TKXFuelResult TKXZapfoluxProvider::Prices(const QStringList& stationIds) {
    return Guarded([&] {
        TKXFuelResult result;
        result.Stamp = FCache.Now();
        QStringList missing;
        for (const QString& id : stationIds) {
            TKXFuelResult cached;
            if (FCache.TryGet(QStringLiteral("p:") + AsciiLower(id), cached)) {
                for (TKXFuelStation& s : cached.Stations)
                    result.Stations.push_back(std::move(s));
            } else if (!missing.contains(id)) {
                missing << id;
            }
        }
        if (missing.isEmpty())
            return result;
        TKXFuelResult fetched = FetchByProbes(missing);
        if (!fetched.Ok())
            return fetched;
        for (TKXFuelStation& s : fetched.Stations)
            result.Stations.push_back(std::move(s));
        return result;
    });
}

// Each id becomes a probe of 0.1 km at its remembered position. Ids without one are left out
// silently, so the result can be Ok with fewer stations than asked for, or none.
TKXFuelResult TKXZapfoluxProvider::FetchByProbes(const QStringList& ids) {
    std::vector<TKXFuelProbe> probes;
    QStringList asked; // lower-cased
    for (const QString& id : ids) {
        const QString lower = AsciiLower(id);
        double lat = 0, lng = 0;
        if (asked.contains(lower) || !RecallStationPos(id, lat, lng))
            continue;
        asked << lower;
        probes.push_back({id, lat, lng, 0.1});
    }
    TKXFuelResult result;
    result.Stamp = FCache.Now();
    QStringList delivered;
    bool secondChance = true;
    size_t pos = 0;
    while (pos < probes.size()) {
        // The limit is read anew for each batch, as PostProbes may have lowered it. At least 1, or
        // pos would never advance.
        const size_t size =
            std::min(probes.size() - pos, static_cast<size_t>(std::max(1, FMaxPositions.load())));
        const std::vector<TKXFuelProbe> batch(probes.begin() + static_cast<std::ptrdiff_t>(pos),
                                              probes.begin() + static_cast<std::ptrdiff_t>(pos + size));
        TKXFuelResult answer = PostProbes(batch, ftE10);
        if (!answer.Ok()) {
            // pos stays, so the same stations are asked for again in smaller batches: 25 probes
            // sent at once and refused with a limit of 10 go out as 10, 10 and 5. This happens
            // once per call; a second refusal is returned.
            if (answer.HttpStatus == 400 && secondChance &&
                static_cast<size_t>(FMaxPositions) < batch.size()) {
                secondChance = false;
                continue;
            }
            // Stations of earlier batches are already in the cache and can serve a repeated call
            // for a minute.
            return answer;
        }
        for (const TKXFuelStation& s : answer.Stations) {
            const QString lower = AsciiLower(s.Id);
            // A probe can return neighbours that were not asked for, and probes close together the
            // same station twice.
            if (!asked.contains(lower) || delivered.contains(lower))
                continue;
            delivered << lower;
            TKXFuelStation station = s;
            // The probe sits at the station, not at the user, so no distance is given.
            station.Dist = -1;
            TKXFuelResult alone = answer;
            alone.Stations = {station};
            alone.FromCache = false;
            FCache.Put(QStringLiteral("p:") + lower, alone, 1);
            result.Stations.push_back(std::move(station));
        }
        pos += size;
    }
    return result;
}

// An empty success becomes fpNotFound, also when no position was remembered and thus no request
// was sent.
TKXFuelResult TKXZapfoluxProvider::Detail(const QString& stationId) {
    TKXFuelResult result = Prices({stationId});
    if (result.Ok() && result.Stations.empty())
        return TKXFuelResult::Error(fpNotFound, result.HttpStatus, Tr("Tankstelle nicht gefunden."));
    return result;
}

// Address and key are read once here; FuelPriceProvider makes a new provider when they change. The
// empty post and clock select DefaultHttpPost and the program clock.
std::shared_ptr<IKXFuelPriceProvider> NewLiveFuelProvider(const TKXSettingGetter& setting) {
    return std::make_shared<TKXZapfoluxProvider>(FuelServiceUrl(setting), FuelServiceKey(setting),
                                                 TKXHttpPost(), 8000, TKXFuelClock());
}

} // namespace kx
