/*
 * Checks the map tile store against a fake HTTP server while the program's clock stands still, so
 * that age and waiting rules can be stepped through exactly. One group of tests uses a store that
 * answers within the call and follows tiles from the server to the disk file and into memory. Two
 * tests pass in their own fetch function, block it on a condition variable and pump the Qt event
 * loop to watch the download queue. The rest covers pruning, the map projection and the choice of
 * server address.
 */
#include "online/MapTiles.h"

#include "core/Clock.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <QTimeZone>
#include <condition_variable>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

const QDateTime KStart(QDate(2027, 3, 1), QTime(9, 0, 0), Qt::UTC);

QByteArray SomeTile() {
    return TTileWriter()
        .Layer("water")
        .Polygon({{"class", QString("lake")}}, {{0, 0}, {9, 0}, {9, 9}})
        .Bytes();
}

// A fake tile server: 200 with a gzip tile, 204 for row 9, 500 for row 13.
TFakeHttpServer::TAnswer TileServer(const TFakeHttpServer::TRequest& request) {
    // The pattern is anchored and takes digits only, so a negative column or any other path gets
    // 404 instead of a tile.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^/data/tiles/(\\d+)/(\\d+)/(\\d+)\\.pbf$")).match(request.Path);
    if (!m.hasMatch())
        return {404, {}, {}};
    const int y = m.captured(3).toInt();
    if (y == 9)
        return {204, {}, {}};
    if (y == 13)
        return {500, "kaputt", {}};
    return {200, CompressTile(SomeTile(), true), {}};
}

class MapTiles : public ::testing::Test {
protected:
    MapTiles() : FClock(KStart) {}
    // Each call gives a store with empty memory over the same directory, which is how a test
    // imitates a restart. The empty fetch function leaves downloading to the store, and the last
    // argument makes Get deliver the tile in the same call.
    std::unique_ptr<TKXMapTileStore> SyncStore() {
        auto store = std::make_unique<TKXMapTileStore>(FDir.Path(), TKXTileFetch(), true);
        store->SetServerUrl(FServer.BaseUrl());
        return store;
    }
    TFixedClock FClock;
    TTempDir FDir;
    TFakeHttpServer FServer{TileServer};
};

TEST_F(MapTiles, AddressesOutsideTheGridGiveNothingAndXWraps) {
    auto store = SyncStore();
    // Zoom 15 and -1 are refused. Zoom 2 has 4 rows, 0 to 3, so y 4 and -1 are refused too,
    // without a request.
    EXPECT_EQ(store->Get(15, 0, 0, true), nullptr);
    EXPECT_EQ(store->Get(-1, 0, 0, true), nullptr);
    EXPECT_EQ(store->Get(2, 0, 4, true), nullptr);
    EXPECT_EQ(store->Get(2, 0, -1, true), nullptr);
    EXPECT_EQ(FServer.RequestCount(), 0);
    // Zoom 2 has 4 columns, so x -1 becomes 3; x 7 below becomes 7 - 4 = 3 and must give the same
    // object.
    const auto tile = store->Get(2, -1, 1, true);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->X, 3);
    EXPECT_EQ(FServer.Requests().at(0).Path, "/data/tiles/2/3/1.pbf");
    EXPECT_EQ(FServer.Requests().at(0).Header("User-Agent"), "Karvex (Velteric)");
    EXPECT_EQ(store->Get(2, 7, 1, false), tile); // from memory
    EXPECT_EQ(FServer.RequestCount(), 1);
    EXPECT_EQ(TKXMapTileStore::TileKey(12, 2200, 1343), "12/2200/1343");
}

TEST_F(MapTiles, DiskCacheIsReusedForThirtyDaysAndEmptyTilesAreNotWritten) {
    auto store = SyncStore();
    ASSERT_NE(store->Get(10, 5, 6, true), nullptr);
    const QString file = FDir.File(QStringLiteral("10_5_6.pbf"));
    ASSERT_TRUE(QFile::exists(file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), SomeTile()); // stored inflated

    const auto empty = store->Get(10, 5, 9, true); // 204
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->FeatureCount(), 0);
    EXPECT_FALSE(QFile::exists(FDir.File(QStringLiteral("10_5_9.pbf"))));
    EXPECT_TRUE(store->InMemory(10, 5, 9));

    // Written now by the program's clock; a new store reads it a day later without asking the server ...
    auto setAge = [](const QString& path, const QDateTime& when) {
        // ReadWrite keeps the content, where WriteOnly would truncate it; setFileTime needs the
        // file open.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    setAge(file, KStart);
    TKXClock::Fix(KStart.addDays(1));
    FServer.ClearRequests();
    ASSERT_NE(SyncStore()->Get(10, 5, 6, true), nullptr);
    EXPECT_EQ(FServer.RequestCount(), 0);
    // ... and downloads again a file 30 days old; when the server fails, the old file is used.
    TKXClock::Fix(KStart.addDays(30));
    ASSERT_NE(SyncStore()->Get(10, 5, 6, true), nullptr);
    EXPECT_EQ(FServer.RequestCount(), 1);
    // Row 13 makes the server fail. The copy is 30 + 40 = 70 days old by the fixed clock, so it is
    // due for a download and must still serve as the fallback.
    const QString old = FDir.File(QStringLiteral("10_5_13.pbf"));
    ASSERT_TRUE(QFile::copy(file, old));
    setAge(old, KStart.addDays(-40));
    EXPECT_NE(SyncStore()->Get(10, 5, 13, true), nullptr); // 500: the old file instead
}

TEST_F(MapTiles, AFailedTileWaitsSixtySeconds) {
    auto store = SyncStore();
    EXPECT_FALSE(store->Failed(10, 1, 13));
    EXPECT_EQ(store->Get(10, 1, 13, true), nullptr);
    EXPECT_TRUE(store->Failed(10, 1, 13)); // the map view tells the user so
    EXPECT_FALSE(store->Failed(10, 1, 12));
    EXPECT_EQ(store->Get(10, 1, 13, true), nullptr);
    EXPECT_EQ(FServer.RequestCount(), 1);
    // After 59 seconds the tile is still held back; the wait ends at exactly 60.
    TKXClock::Fix(KStart.addSecs(59));
    store->Get(10, 1, 13, true);
    EXPECT_EQ(FServer.RequestCount(), 1);
    TKXClock::Fix(KStart.addSecs(60));
    store->Get(10, 1, 13, true);
    EXPECT_EQ(FServer.RequestCount(), 2);
}

TEST_F(MapTiles, MemoryKeepsTheSixtyFourLastUsed) {
    auto store = SyncStore();
    // Columns 0 to 64 are 65 tiles, one more than memory keeps, so column 0, unused for longest,
    // drops out.
    for (int i = 0; i < 65; ++i)
        store->Get(8, i, 1, true);
    EXPECT_FALSE(store->InMemory(8, 0, 1));
    EXPECT_TRUE(store->InMemory(8, 1, 1));
    store->Get(8, 1, 1, false); // used again: now the newest
    // Column 70 needs a place. Column 1 was just used, so column 2 is now the oldest and goes.
    store->Get(8, 70, 1, true);
    EXPECT_TRUE(store->InMemory(8, 1, 1));
    EXPECT_FALSE(store->InMemory(8, 2, 1));
    store->ClearMemory();
    EXPECT_FALSE(store->InMemory(8, 1, 1));
}

TEST_F(MapTiles, FourDownloadsAtOnceNewestFirstAndSubscribersHearOfArrivals) {
    // Declared before the store and therefore destroyed after it: the fetch function running on
    // its worker threads holds references to all four.
    std::mutex lock;
    std::condition_variable changed;
    int released = 0;
    std::vector<QString> started;
    TKXMapTileStore store(FDir.Path(), [&](const QString& url, int& status, QByteArray& body) {
        std::unique_lock guard(lock);
        started.push_back(url.section(QLatin1Char('/'), -3));
        // The ticket is the 1-based place in the order of starts. With released at 1 only the
        // first fetch goes on, while a negative value frees them all.
        const int ticket = static_cast<int>(started.size());
        changed.notify_all();
        changed.wait(guard, [&] { return released >= ticket || released < 0; });
        status = 200;
        body = SomeTile();
        return QString();
    });
    int heard = 0;
    store.Subscribe(this, [&heard] { ++heard; });
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(store.Get(9, i, 1, true), nullptr);
    store.Get(9, 1, 1, true); // queued once
    auto waitStarted = [&](size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return started.size() >= count; });
    };
    ASSERT_TRUE(waitStarted(4));
    EXPECT_EQ(store.Running(), 4);
    EXPECT_EQ(store.Queue().size(), 6u);
    {
        std::lock_guard guard(lock);
        released = 1;
        changed.notify_all();
    }
    // A finished download is counted off on the main thread, so events must be processed here
    // before the fifth can start.
    for (int i = 0; i < 1000 && !store.InMemory(9, 1, 1); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(waitStarted(5));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(started[4], "9/10/1.pbf"); // the most recent request
        released = -1;
        changed.notify_all();
    }
    for (int i = 0; i < 2000 && heard < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_EQ(heard, 10);
    EXPECT_EQ(store.Requests(), 10);
    // The counter heard is declared after the store and dies before it, so the callback holding a
    // reference to it is removed first.
    store.Unsubscribe(this);
}

TEST_F(MapTiles, StoppingDropsTheQueueWaitsForTheRunningAndFetchesNothingLater) {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int started = 0;
    TKXMapTileStore store(FDir.Path(), [&](const QString&, int& status, QByteArray& body) {
        std::unique_lock guard(lock);
        ++started;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        status = 200;
        body = SomeTile();
        return QString();
    });
    for (int i = 1; i <= 10; ++i)
        store.Get(9, i, 1, true);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return started == 4; }));
        released = true;
        changed.notify_all();
    }
    // This call waits for the running fetches, so they had to be released above or it would block.
    // Running stays at 4 afterwards because no events have been processed yet.
    store.StopDownloads();
    EXPECT_EQ(store.Running(), 4) << "the finished ones are only counted off on the main thread";
    EXPECT_TRUE(store.Queue().empty());
    EXPECT_EQ(store.Get(9, 20, 1, true), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.Queue().empty());
    EXPECT_EQ(store.Requests(), 4);
}

TEST_F(MapTiles, PruningKeepsTheNewestThreeThousand) {
    auto store = SyncStore();
    QDir().mkpath(FDir.Path());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    // The files are one second apart, file 0 the oldest. Of 4001, the newest 3000 are 1001 to
    // 4000, which fixes the two names checked below.
    for (int i = 0; i < 4001; ++i) {
        QFile f(FDir.File(TKXMapTileStore::TileFileName(14, i, 0)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
    }
    store->PruneDisk();
    const QStringList left = QDir(FDir.Path()).entryList({QStringLiteral("*.pbf")}, QDir::Files);
    EXPECT_EQ(left.size(), 3000);
    EXPECT_FALSE(left.contains(QStringLiteral("14_1000_0.pbf")));
    EXPECT_TRUE(left.contains(QStringLiteral("14_1001_0.pbf")));
}

TEST(MapProjection, RoundTripsAndFitZoom) {
    for (double lat : {-80.0, 0.0, 52.52}) {
        EXPECT_NEAR(PixelYToLat(LatToPixelY(lat, 7.5), 7.5), lat, 1e-9);
        EXPECT_NEAR(PixelXToLng(LngToPixelX(13.4, 7.5), 7.5), 13.4, 1e-9);
    }
    // The world is 256 pixels wide at zoom 0 and doubles per level: longitude 0 lies at 256 / 2 =
    // 128, and the equator at zoom 1 at 512 / 2 = 256. Latitudes beyond 85.05112878 are clamped to
    // it.
    EXPECT_DOUBLE_EQ(LngToPixelX(0, 0), 128);
    EXPECT_DOUBLE_EQ(LatToPixelY(0, 1), 256);
    EXPECT_DOUBLE_EQ(LatToPixelY(90, 0), LatToPixelY(85.05112878, 0));
    // A single point has no extent and gets the upper limit, 16. One degree of longitude is 256 /
    // 360 pixels at zoom 0, so 300 pixels fit at log2(421.875), about 8.72. The last box spans 340
    // degrees and would need about 0.31, which is raised to 3.
    EXPECT_DOUBLE_EQ(FitZoom(50, 8, 50, 8, 300, 300, 16), 16);
    EXPECT_NEAR(FitZoom(50, 8, 50, 9, 300, 300, 16), std::log2(300 / (256.0 / 360)), 1e-9);
    EXPECT_DOUBLE_EQ(FitZoom(-60, -170, 70, 170, 300, 300, 16), 3);
}

TEST(MapTileServer, AddressFromEnvironmentSettingOrDefault) {
    TEnvGuard env("KARVEX_TILE_URL", nullptr);
    EXPECT_EQ(TileServerUrl({}), KDefaultTileServer);
    EXPECT_EQ(
        TileServerUrl([](const QString&, const QString&) { return QStringLiteral("https://tiles.example"); }),
        "https://tiles.example");
    // Without a setting the environment value replaces the default; a setting and the variable
    // together are not tried here.
    TEnvGuard set("KARVEX_TILE_URL", "http://127.0.0.1:1");
    EXPECT_EQ(TileServerUrl({}), "http://127.0.0.1:1");
}

} // namespace
