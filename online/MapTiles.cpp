/*
 * Supplies decoded map tiles from memory, disk or the tile server, and converts between
 * coordinates and map pixels. A miss in Get queues the tile; StartNext hands it to a pool thread,
 * where Load reads the disk cache or downloads, and the result is posted back to the main thread
 * for Finish to store and announce. Finish then starts the next queued tile. FLock guards the tile
 * tables, the queue, the running count and the server address, but not the subscribers, which
 * belong to the main thread. In synchronous mode the same steps run inside Get.
 */
#include "online/MapTiles.h"

#include "core/Clock.h"
#include "online/Http.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr double KMaxLat = 85.05112878;

QString DefaultCacheDir() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Karvex/maptiles");
}

// A tile file's age in days by the program's clock; negative ages (a clock set back) count as new.
double AgeInDays(const QFileInfo& file) {
    const qint64 ms = TKXClock::NowUnixMs() - file.lastModified().toMSecsSinceEpoch();
    return ms / 86400000.0;
}

std::shared_ptr<const TKXVectorTile> DecodeFile(const QString& path, const TKXMapTileStore::TPending& p) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    auto tile = std::make_shared<TKXVectorTile>();
    if (!DecodeTile(file.read(KMaxTileBytes + 1), p.Z, p.X, p.Y, *tile))
        return nullptr;
    return tile;
}

} // namespace

QString DefaultTileFetch(const QString& url, int& status, QByteArray& body, const std::atomic<bool>* abort) {
    TKXWebRequest request;
    request.Url = url;
    request.TimeoutMs = 15000;
    request.MaxBodyBytes = KMaxTileBytes;
    TKXWebResponse answer;
    const QString error = SendWebRequest(request, answer, abort);
    status = answer.Status;
    body = answer.Body;
    return error;
}

QString TileServerUrl(const std::function<QString(const QString& key, const QString& def)>& setting) {
    const QString env = qEnvironmentVariable("KARVEX_TILE_URL").trimmed();
    if (!env.isEmpty())
        return env;
    const QString set = setting ? setting(QStringLiteral("map_tile_url"), QString()).trimmed() : QString();
    return set.isEmpty() ? QString::fromLatin1(KDefaultTileServer) : set;
}

// The default fetch holds this and the address of FStopping, so StopDownloads can cancel it; a
// fetch passed in gets no such flag. With no setting function given, the server address is the
// environment's or the default until SetServerUrl is called.
TKXMapTileStore::TKXMapTileStore(QString cacheDir, TKXTileFetch fetch, bool synchronous)
    : FFetch(fetch ? std::move(fetch)
                   : [this](const QString& url, int& status,
                            QByteArray& body) { return DefaultTileFetch(url, status, body, &FStopping); }),
      FCacheDir(cacheDir.isEmpty() ? DefaultCacheDir() : std::move(cacheDir)), FServerUrl(TileServerUrl({})),
      FSync(synchronous), FContext(std::make_unique<QObject>()) {
    FPool.setMaxThreadCount(KMaxDownloads);
}

TKXMapTileStore::~TKXMapTileStore() {
    FPool.waitForDone();
    // Finishes still queued to the main thread die with their receiver.
    FContext.reset();
}

void TKXMapTileStore::StopDownloads() {
    // Set before the queue is cleared: Get checks it under FLock, so a request either sees the
    // flag or has its queue entry removed here.
    FStopping = true;
    {
        std::lock_guard guard(FLock);
        FQueue.clear();
    }
    FPool.waitForDone();
}

QString TKXMapTileStore::TileKey(int z, int x, int y) {
    return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
}

QString TKXMapTileStore::TileFileName(int z, int x, int y) {
    return QStringLiteral("%1_%2_%3.pbf").arg(z).arg(x).arg(y);
}

void TKXMapTileStore::SetServerUrl(const QString& url) {
    std::lock_guard guard(FLock);
    FServerUrl = url.trimmed();
}

QString TKXMapTileStore::ServerUrl() const {
    std::lock_guard guard(FLock);
    return FServerUrl;
}

int TKXMapTileStore::Running() const {
    std::lock_guard guard(FLock);
    return FRunning;
}

std::vector<TKXMapTileStore::TPending> TKXMapTileStore::Queue() const {
    std::lock_guard guard(FLock);
    return FQueue;
}

bool TKXMapTileStore::InMemory(int z, int x, int y) const {
    std::lock_guard guard(FLock);
    return FTiles.contains(TileKey(z, x, y));
}

bool TKXMapTileStore::Failed(int z, int x, int y) const {
    std::lock_guard guard(FLock);
    return FFailed.contains(TileKey(z, x, y));
}

std::shared_ptr<const TKXVectorTile> TKXMapTileStore::Get(int z, int x, int y, bool fetch) {
    if (z < 0 || z > KMaxZoom)
        return nullptr;
    const int n = 1 << z;
    if (y < 0 || y >= n)
        return nullptr;
    // C++ gives a negative remainder for a negative x, hence the added n: at zoom 2, n is 4, so x
    // = -1 becomes 3 and x = 5 becomes 1.
    x = ((x % n) + n) % n;
    const QString key = TileKey(z, x, y);
    {
        std::lock_guard guard(FLock);
        const auto it = FTiles.constFind(key);
        if (it != FTiles.constEnd()) {
            FOrder.erase(std::find(FOrder.begin(), FOrder.end(), key));
            FOrder.push_back(key);
            return *it;
        }
        if (!fetch || FStopping || FLoading.contains(key))
            return nullptr;
        const auto failed = FFailed.constFind(key);
        // The difference is in days and is turned into seconds. The small tolerance lets a retry
        // at exactly 60 seconds through despite rounding.
        if (failed != FFailed.constEnd() && (TKXClock::Now() - *failed) * 86400.0 < KRetrySeconds - 1e-6)
            return nullptr;
        FLoading.insert(key, true);
        FQueue.push_back({z, x, y});
    }
    // Called without FLock, because StartNext and, in synchronous mode, Finish take it themselves;
    // one thread must not lock a std::mutex twice.
    StartNext();
    if (!FSync)
        return nullptr;
    std::lock_guard guard(FLock);
    return FTiles.value(key);
}

void TKXMapTileStore::StartNext() {
    TPending next;
    {
        std::lock_guard guard(FLock);
        if (FQueue.empty() || FRunning >= KMaxDownloads)
            return;
        next = FQueue.back();
        FQueue.pop_back();
        ++FRunning;
    }
    if (FSync) {
        Finish(next, Load(next));
        return;
    }
    QPointer<QObject> context(FContext.get());
    FPool.start([this, next, context] {
        std::shared_ptr<const TKXVectorTile> tile;
        // Finish has to run after a throw as well: otherwise FRunning would keep the slot taken
        // and FLoading would block the tile for good.
        try {
            tile = Load(next);
        } catch (...) { // no memory: the tile is missing, as any failed one
        }
        QMetaObject::invokeMethod(
            context.data(), [this, next, tile] { Finish(next, tile); }, Qt::QueuedConnection);
    });
}

// Tries a disk file under 30 days old, then the server, and last the disk file again whatever its
// age, so old tiles still show without a connection. A recent file that cannot be decoded also
// leads to a download. Null makes Finish record a failure.
std::shared_ptr<const TKXVectorTile> TKXMapTileStore::Load(const TPending& p) {
    const QString path =
        FCacheDir.isEmpty() ? QString() : FCacheDir + QLatin1Char('/') + TileFileName(p.Z, p.X, p.Y);
    const QFileInfo file(path);
    const bool onDisk = !path.isEmpty() && file.isFile();
    if (onDisk && AgeInDays(file) < KDiskDays) {
        if (auto tile = DecodeFile(path, p))
            return tile;
    }
    ++FRequests;
    const QString url = ServerUrl() + QStringLiteral("/data/tiles/%1/%2/%3.pbf").arg(p.Z).arg(p.X).arg(p.Y);
    int status = 0;
    QByteArray body;
    const QString error = FFetch(url, status, body);
    // 204 means the server has no content for this tile. The empty tile counts as arrived, so it
    // is not recorded as a failure, but it is not written to disk.
    if (error.isEmpty() && status == 204) {
        auto empty = std::make_shared<TKXVectorTile>();
        empty->Z = p.Z;
        empty->X = p.X;
        empty->Y = p.Y;
        return empty;
    }
    if (error.isEmpty() && status == 200) {
        try {
            // Decoding comes before saving, so an unusable download leaves the old file alone. The
            // decompressed bytes are what gets saved, and DecodeFile passes them to the decoder as
            // they are.
            const QByteArray plain = DecompressTile(body);
            auto tile = std::make_shared<TKXVectorTile>(DecodeTileOrThrow(plain, p.Z, p.X, p.Y));
            if (!path.isEmpty() && QDir().mkpath(FCacheDir)) {
                // QSaveFile writes to a temporary file and replaces the target on commit, so a
                // short write leaves no broken tile behind. The tile is returned even when saving
                // fails.
                QSaveFile out(path);
                if (out.open(QIODevice::WriteOnly) && out.write(plain) == plain.size())
                    out.commit();
            }
            return tile;
        } catch (const EMvt&) { // unusable download: the old file below, when there is one
        }
    }
    return onDisk ? DecodeFile(path, p) : nullptr;
}

void TKXMapTileStore::Finish(const TPending& p, std::shared_ptr<const TKXVectorTile> tile) {
    const QString key = TileKey(p.Z, p.X, p.Y);
    const bool arrived = tile != nullptr;
    {
        std::lock_guard guard(FLock);
        --FRunning;
        FLoading.remove(key);
        if (tile) {
            FFailed.remove(key);
            FTiles.insert(key, std::move(tile));
            const auto old = std::find(FOrder.begin(), FOrder.end(), key);
            if (old != FOrder.end())
                FOrder.erase(old);
            FOrder.push_back(key);
            // FOrder and FTiles hold the same keys, so an evicted tile has to leave both.
            while (FOrder.size() > static_cast<size_t>(KMemoryTiles)) {
                FTiles.remove(FOrder.front());
                FOrder.erase(FOrder.begin());
            }
        } else {
            FFailed.insert(key, TKXClock::Now());
        }
    }
    if (FSync)
        return;
    // A failed tile calls nobody. Subscribers run after FLock is released, because a Get from one
    // of them takes it again.
    if (arrived) {
        const auto subscribers = FSubs; // a subscriber may unsubscribe while it runs
        for (const auto& [owner, onTile] : subscribers)
            if (onTile)
                onTile();
    }
    // Each call starts at most one download, and does nothing when the queue is empty or four are
    // running.
    StartNext();
    StartNext();
}

void TKXMapTileStore::Subscribe(const void* owner, std::function<void()> onTile) {
    FSubs[owner] = std::move(onTile);
}

void TKXMapTileStore::Unsubscribe(const void* owner) {
    FSubs.erase(owner);
}

void TKXMapTileStore::ClearMemory() {
    std::lock_guard guard(FLock);
    FTiles.clear();
    FOrder.clear();
    FFailed.clear();
}

void TKXMapTileStore::PruneDisk() {
    QDir dir(FCacheDir);
    if (FCacheDir.isEmpty() || !dir.exists())
        return;
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.pbf")}, QDir::Files | QDir::NoSymLinks);
    if (files.size() <= KPruneAbove)
        return;
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    // The oldest files go first: 4001 files lose 1001, and the next trim waits until the count
    // passes 4000 again.
    for (qsizetype i = 0; i < files.size() - KPruneTo; ++i)
        QFile::remove(files[i].filePath());
}

namespace {

void StopSharedDownloads() {
    SharedTileStore().StopDownloads();
}

} // namespace

TKXMapTileStore& SharedTileStore() {
    static TKXMapTileStore store;
    // A download still running when the process ends would use libcurl and its TLS library while their
    // own exit handlers, registered later than this store, tear them down.
    static const bool stopsWithTheApplication = [] {
        qAddPostRoutine(StopSharedDownloads);
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    return store;
}

double LngToPixelX(double lng, double zoom) {
    return (lng + 180.0) / 360.0 * 256.0 * std::exp2(zoom);
}

// Pixel y grows southwards: at zoom 0 the equator lies at 128 and KMaxLat at about 0. The clamp
// keeps out the poles, where the formula has no finite result.
double LatToPixelY(double lat, double zoom) {
    const double s = std::sin(std::clamp(lat, -KMaxLat, KMaxLat) * M_PI / 180.0);
    return (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)) * 256.0 * std::exp2(zoom);
}

double PixelXToLng(double x, double zoom) {
    return x / (256.0 * std::exp2(zoom)) * 360.0 - 180.0;
}

double PixelYToLat(double y, double zoom) {
    const double n = M_PI - 2 * M_PI * y / (256.0 * std::exp2(zoom));
    return std::atan(std::sinh(n)) * 180.0 / M_PI;
}

double FitZoom(double lat1, double lng1, double lat2, double lng2, double width, double height,
               double maxZoom) {
    // Distances are measured at zoom 0 and double with each level, so the logarithm gives the zoom
    // at which they fill the view: points 2 pixels apart in a width of 512 give log2(256) = 8. The
    // smaller zoom of the two axes wins, so both fit.
    const double dx = std::fabs(LngToPixelX(lng2, 0) - LngToPixelX(lng1, 0));
    const double dy = std::fabs(LatToPixelY(lat1, 0) - LatToPixelY(lat2, 0));
    if (dx < 1e-9 && dy < 1e-9)
        return maxZoom;
    double z = maxZoom;
    if (dx > 1e-9)
        z = std::min(z, std::log2(std::max(width, 1.0) / dx));
    if (dy > 1e-9)
        z = std::min(z, std::log2(std::max(height, 1.0) / dy));
    // The inner max keeps the upper bound from falling below 3, which std::clamp does not allow.
    return std::clamp(z, 3.0, std::max(3.0, maxZoom));
}

} // namespace kx
