#pragma once
// KX.MapTiles: decoded vector tiles for the map view. A small memory cache, raw tile files in a disk
// cache in the user's cache folder, downloads in background tasks (four at a time, newest request
// first, a failed tile retried after a minute), and a call to the subscribers on the main thread when
// a tile has arrived. Also the Web Mercator helpers and the position record the map pages share.

#include "core/Dates.h"
#include "online/VectorTile.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kx {

struct TKXLatLng {
    double Lat = 0, Lng = 0;
};

// One HTTP GET of a tile: empty result when an HTTP answer arrived, else the transport's message.
using TKXTileFetch = std::function<QString(const QString& url, int& status, QByteArray& body)>;

// libcurl, HTTPS only (plain HTTP to loopback only), user agent "Karvex (Velteric)", 15 s time-out;
// abort, when given and set, cancels the transfer.
QString DefaultTileFetch(const QString& url, int& status, QByteArray& body,
                         const std::atomic<bool>* abort = nullptr);

// The tile server: the environment (KARVEX_TILE_URL) for a run, else the setting map_tile_url, else the
// default server. Tiles are fetched from "<server>/data/tiles/<z>/<x>/<y>.pbf".
QString TileServerUrl(const std::function<QString(const QString& key, const QString& def)>& setting);
inline constexpr const char* KDefaultTileServer = "https://maps.trakkor.de";

class TKXMapTileStore {
public:
    static constexpr int KMaxZoom = 14;
    static constexpr int KMemoryTiles = 64;
    static constexpr int KMaxDownloads = 4;
    static constexpr int KDiskDays = 30;
    static constexpr int KRetrySeconds = 60;
    static constexpr int KPruneAbove = 4000;
    static constexpr int KPruneTo = 3000;

    struct TPending {
        int Z = 0, X = 0, Y = 0;
    };

    // cacheDir: empty = the user's cache folder + "/Karvex/maptiles"; fetch: empty = DefaultTileFetch;
    // synchronous: downloads run in the caller's thread and no subscriber is called (tests, tools).
    TKXMapTileStore(QString cacheDir = QString(), TKXTileFetch fetch = {}, bool synchronous = false);
    // Waits for the downloads still running; their tiles are dropped.
    ~TKXMapTileStore();
    TKXMapTileStore(const TKXMapTileStore&) = delete;
    TKXMapTileStore& operator=(const TKXMapTileStore&) = delete;

    // The tile in memory, else none; with fetch a missing tile is queued (once; a failed one only 60 s
    // after its failure) and, in synchronous mode, loaded at once. Zoom outside 0..14 or y outside the
    // grid: none and nothing queued; x wraps around. Main thread (any thread in synchronous mode).
    std::shared_ptr<const TKXVectorTile> Get(int z, int x, int y, bool fetch);
    // The procedure of an owner, called on the main thread after each newly stored tile. Main thread.
    void Subscribe(const void* owner, std::function<void()> onTile);
    void Unsubscribe(const void* owner);
    // Trims the disk cache to the 3000 newest files when it holds more than 4000.
    void PruneDisk();
    // Empties the memory cache and the failure times; queued and running downloads go on.
    void ClearMemory();
    // Drops the queued downloads, cancels the running ones of the default fetch and waits for them all;
    // later misses are no longer fetched. For the end of the application. Main thread.
    void StopDownloads();
    // Where tiles are fetched from (see TileServerUrl); any thread.
    void SetServerUrl(const QString& url);
    QString ServerUrl() const;

    const QString& CacheDir() const { return FCacheDir; }
    int Requests() const { return FRequests; }
    int Running() const;
    std::vector<TPending> Queue() const;
    bool InMemory(int z, int x, int y) const;
    // The last download of the tile failed (no connection, no usable answer) and it has not arrived since.
    bool Failed(int z, int x, int y) const;

    static QString TileKey(int z, int x, int y);      // "12/2200/1343"
    static QString TileFileName(int z, int x, int y); // "12_2200_1343.pbf"

private:
    void StartNext();
    std::shared_ptr<const TKXVectorTile> Load(const TPending& p);
    void Finish(const TPending& p, std::shared_ptr<const TKXVectorTile> tile);

    mutable std::mutex FLock;
    QHash<QString, std::shared_ptr<const TKXVectorTile>> FTiles;
    std::vector<QString> FOrder; // least recently used first
    QHash<QString, bool> FLoading;
    QHash<QString, TDateTime> FFailed;
    std::vector<TPending> FQueue;
    int FRunning = 0;
    std::map<const void*, std::function<void()>> FSubs;
    TKXTileFetch FFetch;
    QString FCacheDir;
    QString FServerUrl;
    bool FSync;
    std::atomic<int> FRequests{0};
    std::atomic<bool> FStopping{false};
    QThreadPool FPool;
    std::unique_ptr<QObject> FContext; // receives the finished downloads on the main thread
};

// The process-wide store of the map views: default folder, default fetch, background downloads. Its
// downloads stop when the application object goes, before anything static they use is torn down.
// Main thread.
TKXMapTileStore& SharedTileStore();

// Web Mercator with 256-pixel tiles; zoom may be fractional.
double LngToPixelX(double lng, double zoom);
double LatToPixelY(double lat, double zoom);
double PixelXToLng(double x, double zoom);
double PixelYToLat(double y, double zoom);
// The zoom that shows both points in width x height pixels: at most maxZoom, never below 3;
// identical points give maxZoom.
double FitZoom(double lat1, double lng1, double lat2, double lng2, double width, double height,
               double maxZoom);

} // namespace kx
