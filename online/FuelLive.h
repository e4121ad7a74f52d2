#pragma once
// The live fuel price provider: JSON over HTTP POST to the Zapfolux price service, with a short-lived
// answer cache, batches of search positions, the mapping of HTTP and service errors, and the memory
// of every station position seen (the service answers positions only, so a known station's prices
// are asked for with a small circle around where it was seen).

#include "online/FuelPrices.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace kx {

// One HTTP POST: URL, API key ("X-API-Key", only when not empty), JSON body, time-out. The result is
// empty when an HTTP answer of any status arrived, else the transport's message. Any thread.
using TKXHttpPost = std::function<QString(const QString& url, const QString& apiKey, const QByteArray& body,
                                          int timeoutMs, int& status, QByteArray& response)>;

// The default sender: libcurl, HTTPS only (plain HTTP to loopback only), user agent "Karvex (Velteric)".
QString DefaultHttpPost(const QString& url, const QString& apiKey, const QByteArray& body, int timeoutMs,
                        int& status, QByteArray& response);

// Set at the program's end: every fuel price and complaint request in flight ends at once and a new one
// ends at its start, so the end does not wait for a service that does not answer. Tests set it back.
std::atomic<bool>& FuelRequestsAbort();

// Answers by key for some minutes. Thread-safe: every operation holds the cache's lock.
class TKXFuelCache {
public:
    // Past this many entries a Put first drops the expired ones.
    static constexpr int KPruneAbove = 256;

    explicit TKXFuelCache(TKXFuelClock clock = {});
    // A copy marked FromCache when an entry exists whose expiry lies strictly after now.
    bool TryGet(const QString& key, TKXFuelResult& result) const;
    void Put(const QString& key, const TKXFuelResult& result, int minutes);
    void Clear();
    int Size() const;
    TDateTime Now() const;

private:
    struct TEntry {
        TDateTime Expires = 0;
        TKXFuelResult Data;
    };
    mutable std::mutex FLock;
    QHash<QString, TEntry> FItems;
    TKXFuelClock FClock;
};

// The position memory shared by all providers (station id, ASCII case ignored). Any thread.
// Nothing is remembered for an empty id or the position 0, 0; the last write wins.
void RememberStationPos(const QString& id, double lat, double lng);
bool RecallStationPos(const QString& id, double& lat, double& lng);
// Forgets every position (tests).
void ForgetStationPositions();

// The request body of some probes: {"positions":[{"id","lat","lon","distance"}...],"filter_type":"radius"}.
QByteArray FuelRequestJson(const std::vector<TKXFuelProbe>& probes);

// Where the live provider sends and with which key: the environment (KARVEX_FUEL_API_URL,
// KARVEX_FUEL_API_KEY) for a run, else the settings fuel_api_url and fuel_api_key. The address falls
// back to the default endpoint, so FuelServiceUrl is the address in use, which the about page names
// too. No key is built in: without one every request answers fpNoKey.
QString FuelServiceUrl(const TKXSettingGetter& setting);
QString FuelServiceKey(const TKXSettingGetter& setting);

class TKXZapfoluxProvider : public IKXFuelPriceProvider {
public:
    // url: empty = the default endpoint; http: empty = DefaultHttpPost; clock: empty = program clock.
    TKXZapfoluxProvider(QString url, QString apiKey, TKXHttpPost http = {}, int timeoutMs = 8000,
                        TKXFuelClock clock = {});

    TKXFuelResult Nearby(const TKXFuelQuery& query) override;
    TKXFuelResult Prices(const QStringList& stationIds) override;
    TKXFuelResult Detail(const QString& stationId) override;
    bool IsDemo() const override { return false; }
    QString SourceText() const override;
    void ClearCache() override { FCache.Clear(); }

    const TKXFuelCache& Cache() const { return FCache; }
    int MaxPositions() const { return FMaxPositions; }
    void SetMaxPositions(int count) { FMaxPositions = count; }
    int Requests() const { return FRequests; }
    const QString& Url() const { return FUrl; }

private:
    TKXFuelResult PostProbes(const std::vector<TKXFuelProbe>& probes, TKXFuelType requested);
    TKXFuelResult BuildResult(int status, const QByteArray& response, const QString& error,
                              TKXFuelType requested) const;
    TKXFuelResult FetchByProbes(const QStringList& ids);

    QString FUrl;
    QString FApiKey;
    int FTimeoutMs;
    TKXHttpPost FHttp;
    TKXFuelCache FCache;
    std::atomic<int> FMaxPositions{3};
    std::atomic<int> FRequests{0};
};

// The default endpoint of the price service.
inline constexpr const char* KFuelDefaultUrl = "https://api.zapfolux.de/v1/api.php";

// A live provider with the address and key of FuelServiceUrl and FuelServiceKey, the default sender,
// a time-out of 8000 ms and the program clock.
std::shared_ptr<IKXFuelPriceProvider> NewLiveFuelProvider(const TKXSettingGetter& setting);

} // namespace kx
