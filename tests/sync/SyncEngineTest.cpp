#include "sync/SyncEngine.h"

#include "core/ImportRows.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncView.h"
#include "tests/support/FakeSyncService.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncEngineFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace kx;
using namespace kx::synctest;

namespace {

// Both devices send a package a row and compact as soon as every device has read it, with a snapshot
// above packThreshold packages; after a first run of each, A writes four contacts.
void CompactAtOnce(TPair& pair, int packThreshold) {
    for (TDevice* device : {&pair.A, &pair.B}) {
        device->Engine->PackThreshold = packThreshold;
        device->Engine->CompactMinAgeDays = 0;
        device->Engine->SetMaxRowsPerPackage(1);
    }
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    for (int i = 0; i < 4; ++i)
        PutContact(pair.A.Store, QString("c%1").arg(i), "Kontakt");
}

// A run of A started on a thread of its engine, held in its first package upload (c1 it sends) until
// the store's Hold is cleared.
std::shared_ptr<TFaultyStore> HoldARunOfA(TPair& pair) {
    auto faulty = std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
    pair.A.Engine->SetStoreFactory([faulty](const QString&, const QString&) { return faulty; });
    PutContact(pair.A.Store, "c1", "Kontakt");
    faulty->Hold = true;
    pair.A.Engine->SyncAsync();
    for (int i = 0; i < 5000 && !faulty->Entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return faulty;
}

} // namespace

TEST(SyncEngine, ChangeReachesTheOtherDeviceAndIsNotSentBack) {
    TPair pair;
    PutContact(pair.A.Store, "c1", "Werkstatt Huber");
    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.Sent, 1);

    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectOk(got);
    EXPECT_EQ(got.Received, 1);
    EXPECT_EQ(got.ChangedTables, QStringList{"contact"});
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("Werkstatt Huber"));
    EXPECT_EQ(pair.B.Get("sync.read." + pair.A.Id()), pair.A.Get("sync.seq"));
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM sync_outbox"), 0);

    const TKXSyncResult again = pair.B.Engine->SyncNow();
    ExpectOk(again);
    EXPECT_EQ(again.Sent, 0);
    EXPECT_TRUE(pair.Space().List("pk/" + pair.B.Id() + "/").empty());
    EXPECT_EQ(pair.B.Engine->Status().State, TKXSyncState::ssOk);
    EXPECT_FALSE(pair.B.Engine->Status().LastOk.isEmpty());
}

TEST(SyncEngine, BothChangeOneRowAndTheGreaterStampWinsOnBoth) {
    struct Row {
        const char* Name;
        int SecondA;
        int SecondB;
    } const rows[] = {{"A later", 20, 10}, {"B later", 10, 20}, {"same millisecond", 15, 15}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        PutContact(pair.A.Store, "c1", "original", Stamp(1));
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        PutContact(pair.A.Store, "c1", "from A", Stamp(row.SecondA));
        PutContact(pair.B.Store, "c1", "from B", Stamp(row.SecondB));
        for (int round = 0; round < 2; ++round) {
            ExpectOk(pair.A.Engine->SyncNow());
            ExpectOk(pair.B.Engine->SyncNow());
        }
        // Equal milliseconds and counters: the device id decides.
        const bool aWins = row.SecondA != row.SecondB ? row.SecondA > row.SecondB : pair.A.Id() > pair.B.Id();
        const QString expected = aWins ? "from A" : "from B";
        EXPECT_EQ(ContactName(pair.A.Store, "c1"), expected);
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), expected);
        EXPECT_EQ(pair.A.Store.ScalarStr("SELECT hlc FROM sync_row WHERE id = 'c1'", {}, {}),
                  pair.B.Store.ScalarStr("SELECT hlc FROM sync_row WHERE id = 'c1'", {}, {}));
    }
}

TEST(SyncEngine, DeletesTravelAndRowsThatCameAndWentAreNeverSent) {
    TPair pair;
    PutContact(pair.A.Store, "hard", "hart");
    PutContact(pair.A.Store, "soft", "weich");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 2);

    pair.A.Store.Exec("DELETE FROM contact WHERE id = 'hard'");
    pair.A.Store.Exec("UPDATE contact SET deleted = 1, updated_at = :u WHERE id = 'soft'", {Stamp(5)});
    PutContact(pair.A.Store, "brief", "kurz");
    pair.A.Store.Exec("DELETE FROM contact WHERE id = 'brief'");
    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.Sent, 2);
    const TKXSyncContainer package =
        DecodeContainer(EncKeyOf(pair.Code), pair.Space().Get(TKXSyncEngine::PackageName(pair.A.Id(), 2)));
    ASSERT_EQ(package.Rows.size(), 2u);
    EXPECT_EQ(package.Rows[0].Id, QStringLiteral("hard"));
    EXPECT_TRUE(package.Rows[0].Json.isEmpty());
    EXPECT_TRUE(package.Rows[1].Json.contains("\"deleted\":1"));

    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact WHERE id = 'hard'"), 0);
    EXPECT_EQ(pair.B.Count("SELECT deleted FROM contact WHERE id = 'soft'"), 1);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact WHERE id = 'brief'"), 0);
}

TEST(SyncEngine, SampleDataAndBuiltInItemsStayHomeButLeaveTheOutbox) {
    TPair pair;
    TKXStore& a = pair.A.Store;
    ExpectOk(pair.A.Engine->SyncNow()); // the space exists, sync is on for the triggers
    a.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
           "VALUES ('demo-v', 'vt.car', 'Demo', :u, :u)",
           {Stamp(0)});
    a.Exec("INSERT INTO counter (id, vehicle_id, kind, created_at, updated_at) "
           "VALUES ('demo-counter', 'demo-v', 0, :u, :u)",
           {Stamp(0)});
    PutContact(a, "demo-c", "Beispiel");
    PutContact(a, "mine", "Eigene");
    SetSyncSetting(a, "demo_ids", "demo-v, contact:demo-c");
    a.Exec("INSERT INTO catalog_item (id, catalog, name_de, is_system, created_at, updated_at) "
           "VALUES ('energy.test', 'energy', 'Test', 1, :u, :u)",
           {Stamp(0)});
    a.Exec("INSERT INTO sync_outbox (tbl, id) VALUES ('catalog_item', 'energy.test')");
    ASSERT_GE(pair.A.Count("SELECT COUNT(*) FROM sync_outbox"), 5);

    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.Sent, 1);
    EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM sync_outbox"), 0);
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 1);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM vehicle"), 0);
}

TEST(SyncEngine, ManyChangesTravelInPackagesOf2000WithConsecutiveNumbers) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    RunInTransaction(pair.A.Store, [&] {
        for (int i = 0; i < 4500; ++i)
            PutContact(pair.A.Store, QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0')), "Kontakt");
    });
    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.Sent, 4500);
    const QByteArray key = EncKeyOf(pair.Code);
    const size_t sizes[] = {2000, 2000, 500};
    for (int seq = 1; seq <= 3; ++seq) {
        const TKXSyncContainer package =
            DecodeContainer(key, pair.Space().Get(TKXSyncEngine::PackageName(pair.A.Id(), seq)));
        EXPECT_EQ(package.Rows.size(), sizes[seq - 1]);
        EXPECT_EQ(package.MetaValue("seq"), QString::number(seq));
        EXPECT_EQ(package.MetaValue("type"), QStringLiteral("package"));
        EXPECT_EQ(package.MetaValue("device"), pair.A.Id());
    }
    EXPECT_EQ(pair.Space().List("pk/").size(), 3u);
    const TKXSyncResult got = pair.B.Engine->SyncNow();
    EXPECT_EQ(got.Received, 4500);
    EXPECT_EQ(pair.B.Get("sync.read." + pair.A.Id()), QStringLiteral("3"));
}

TEST(SyncEngine, FailedUploadKeepsTheOutboxAndTheNextRunSendsAgain) {
    TPair pair;
    std::shared_ptr<TFaultyStore> faulty;
    pair.A.Engine->SetStoreFactory([&](const QString&, const QString&) -> IKXSyncStorePtr {
        if (!faulty)
            faulty = std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
        return faulty;
    });
    pair.A.Engine->SetMaxRowsPerPackage(2);
    ExpectOk(pair.A.Engine->SyncNow());
    for (int i = 0; i < 5; ++i)
        PutContact(pair.A.Store, QString("c%1").arg(i), "Kontakt");
    const int64_t queued = pair.A.Count("SELECT COUNT(*) FROM sync_outbox");
    faulty->FailPackages = true;
    faulty->PutsBeforeFailure = 1; // the second package fails

    const TKXSyncResult failed = pair.A.Engine->SyncNow();
    EXPECT_EQ(failed.Status, TKXSyncState::ssError);
    EXPECT_EQ(failed.Message, QStringLiteral("Schreiben fehlgeschlagen"));
    EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM sync_outbox"), queued);
    // The rows of both packages that were put may be on other devices now: their stamps are kept.
    EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM sync_row"), 4);
    EXPECT_EQ(pair.A.Get("sync.last_error"), QStringLiteral("Schreiben fehlgeschlagen"));
    EXPECT_EQ(pair.A.Engine->Status().State, TKXSyncState::ssError);

    faulty->FailPackages = false;
    const TKXSyncResult resent = pair.A.Engine->SyncNow();
    ExpectOk(resent);
    EXPECT_EQ(resent.Sent, 5);
    EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM sync_outbox"), 0);
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 5);
}

TEST(SyncEngine, GateAndBusyLock) {
    TDevice off;
    const TKXSyncResult blocked = off.Engine->SyncNow();
    EXPECT_EQ(blocked.Status, TKXSyncState::ssBlocked);
    EXPECT_EQ(blocked.Message, QStringLiteral("no_code"));
    EXPECT_EQ(off.Count("SELECT COUNT(*) FROM sync_log"), 0);
    EXPECT_EQ(off.Engine->Status().State, TKXSyncState::ssOff);
    EXPECT_EQ(off.Get("sync.status"), QString());

    TPair pair;
    const std::shared_ptr<TFaultyStore> faulty = HoldARunOfA(pair);
    ASSERT_TRUE(faulty->Entered.load());
    EXPECT_TRUE(pair.A.Engine->IsRunning());
    EXPECT_EQ(pair.A.Engine->Status().State, TKXSyncState::ssRunning);
    EXPECT_EQ(pair.A.Engine->SyncNow().Status, TKXSyncState::ssRunning);
    faulty->Hold = false;
    EXPECT_TRUE(pair.A.Engine->WaitIdle(10000));
    EXPECT_EQ(pair.A.Get("sync.status"), QStringLiteral("ok"));
}

// "Sync now" right after a run ended: the request is let in at once, even while the last run's
// thread still winds down, and an ended run never shows "running" beside its end.
TEST(SyncEngine, ARequestRightAfterARunIsNeverLost) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    const size_t before = pair.A.Engine->History().size();
    constexpr int runs = 10;
    for (int i = 0; i < runs; ++i) {
        PutContact(pair.A.Store, QString("c%1").arg(i), "Kontakt");
        pair.A.Engine->SyncAsync();
        EXPECT_TRUE(pair.A.Engine->IsRunning()) << i;
        ASSERT_TRUE(pair.A.Engine->WaitIdle(10000));
        const TKXSyncStatus status = pair.A.Engine->Status();
        EXPECT_FALSE(status.Running);
        EXPECT_EQ(status.State, TKXSyncState::ssOk) << i;
    }
    EXPECT_EQ(pair.A.Engine->History().size(), before + runs);
}

TEST(SyncEngine, HistoryKeepsTheNewest50Runs) {
    TPair pair;
    for (int i = 0; i < 50; ++i)
        pair.A.Store.Exec("INSERT INTO sync_log (started, status) VALUES ('2026-01-01T00:00:00Z', 'older')");
    ExpectOk(pair.A.Engine->SyncNow());
    EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM sync_log"), 50);
    const std::vector<TKXSyncRun> history = pair.A.Engine->History();
    ASSERT_EQ(history.size(), 50u);
    EXPECT_TRUE(history.front().Ok);
    EXPECT_EQ(history.front().Status, QStringLiteral("ok"));
    EXPECT_FALSE(history.front().Finished.isEmpty());
    EXPECT_EQ(history.back().Status, QStringLiteral("older"));
}

TEST(SyncEngine, SpaceChecks) {
    // A space.json of another code.
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    pair.Space().Put("space.json", BuildSpaceJson(EncKeyOf(NewSyncCode()), NowUtcIso()));
    const TKXSyncResult wrong = pair.B.Engine->SyncNow();
    EXPECT_EQ(wrong.Status, TKXSyncState::ssWrongCode);
    EXPECT_EQ(wrong.Message, QStringLiteral("Der Sync-Code passt nicht zu diesem Speicher"));
    EXPECT_EQ(pair.B.Engine->Status().LastError, wrong.Message);

    // A code whose space nobody created.
    test::TTempDir folder;
    TDevice lone(folder.Path());
    lone.Engine->JoinWithCode(NewSyncCode(), "folder");
    const TKXSyncResult missing = lone.Engine->SyncNow();
    EXPECT_EQ(missing.Status, TKXSyncState::ssSpaceMissing);
    EXPECT_EQ(lone.Engine->History().front().Status, QStringLiteral("space_missing"));
}

TEST(SyncEngine, SetUpOperationsKeepTheirSettings) {
    TPair pair;
    TDevice& a = pair.A;
    try {
        a.Engine->JoinWithCode("KXS-1234-5678", "folder");
        FAIL();
    } catch (const EKXSync& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Der Sync-Code ist zu kurz oder zu lang."));
    }
    EXPECT_EQ(a.Get("sync.code"), pair.Code);

    PutContact(a.Store, "c1", "Kontakt");
    ExpectOk(a.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    const QString oldSpace = pair.SpaceFolder();
    ASSERT_FALSE(TKXFolderSyncStore(oldSpace).List({}).empty());

    const QString fresh = pair.B.Engine->ChangeCode();
    EXPECT_NE(fresh, pair.Code);
    EXPECT_EQ(pair.B.Get("sync.provider"), QStringLiteral("folder"));
    EXPECT_EQ(pair.B.Get("sync.old_code"), pair.Code);
    EXPECT_EQ(pair.B.Get("sync.old_provider"), QStringLiteral("folder"));
    EXPECT_EQ(pair.B.Get("sync.create_pending"), QStringLiteral("1"));
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM settings WHERE key LIKE 'sync.read.%'"), 0);
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_TRUE(TKXFolderSyncStore(oldSpace).List({}).empty());
    EXPECT_EQ(pair.B.Get("sync.old_code"), QString());

    a.Engine->Disable();
    EXPECT_EQ(a.Engine->Status().State, TKXSyncState::ssOff);
    EXPECT_EQ(a.Get("sync.code"), QString());
    EXPECT_EQ(a.Engine->SyncNow().Status, TKXSyncState::ssBlocked);
}

TEST(SyncEngine, RequestSyncOnlyBringsTheNextRunForward) {
    TDevice device;
    std::atomic<int64_t> now{1'800'000'000'000};
    device.Engine->SetClock([&] { return now.load(); });
    device.Engine->StartAuto(15);
    const int64_t due = now + 15 * 60000;
    for (int i = 0; i < 5000 && device.Engine->NextAutoRunMs() != due; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(device.Engine->NextAutoRunMs(), due);
    device.Engine->RequestSync(3600);
    EXPECT_EQ(device.Engine->NextAutoRunMs(), due);
    device.Engine->RequestSync(30);
    EXPECT_EQ(device.Engine->NextAutoRunMs(), now + 30000);
    device.Engine->StopAuto();
    EXPECT_EQ(device.Engine->NextAutoRunMs(), 0);
}

// An edit made while a run asked for by hand is active brings the worker's run forward; that run is
// refused while the other goes on, and starts right after it ends instead of an interval later.
TEST(SyncEngine, RequestDuringAnotherRunRunsRightAfterIt) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    const std::shared_ptr<TFaultyStore> faulty = HoldARunOfA(pair);
    ASSERT_TRUE(faulty->Entered.load());

    pair.A.Engine->StartAuto(15); // its first run falls due at once and is refused
    PutContact(pair.A.Store, "c2", "Kontakt");
    pair.A.Engine->RequestSync(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const size_t before = pair.A.Engine->History().size();
    faulty->Hold = false;
    bool followed = false;
    for (int i = 0; i < 1000 && !followed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        followed = pair.A.Engine->History().size() >= before + 2;
    }
    EXPECT_TRUE(followed);
    pair.A.Engine->StopAuto();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), QStringLiteral("Kontakt"));
}

TEST(SyncEngine, StatusTextsInBothLanguages) {
    struct Row {
        const char* State;
        const char* German;
        const char* English;
    } const rows[] = {
        {"off", "Synchronisation aus", "Sync off"},
        {"idle", "Bereit", "Ready"},
        {"running", "Synchronisiere …", "Syncing …"},
        {"ok", "Synchronisiert", "Synced"},
        {"auth", "Bitte beim Speicheranbieter anmelden", "Please sign in to the storage provider"},
        {"wrong_code", "Der Sync-Code passt nicht zu diesem Speicher",
         "The sync code does not match this storage"},
        {"space_missing", "Zu diesem Code gibt es keine Daten – Code und Speicherort prüfen",
         "No data for this code – check code and storage location"},
        {"provider_moved", "Speicherort wurde umgestellt – bitte dort anmelden",
         "Storage location was changed – please sign in there"},
        {"quota", "Speicher voll", "Storage full"},
        {"cancelled", "Abgebrochen", "Canceled"},
        {"error", "Synchronisation fehlgeschlagen", "Sync failed"},
        {"blocked", "Synchronisation fehlgeschlagen", "Sync failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.State);
        SetLanguage("de");
        EXPECT_EQ(SyncStatusText(row.State), QString::fromUtf8(row.German));
        SetLanguage("en");
        EXPECT_EQ(SyncStatusText(row.State), QString::fromUtf8(row.English));
    }
    EXPECT_EQ(ProviderDisplayName("folder"), QStringLiteral("Folder"));
    SetLanguage("de");
    EXPECT_EQ(ProviderDisplayName("folder"), QStringLiteral("Ordner"));
    EXPECT_EQ(ProviderDisplayName("velteric"), QStringLiteral("Velteric Cloud"));
    EXPECT_EQ(ProviderDisplayName("gdrive"), QStringLiteral("Google Drive"));
    EXPECT_EQ(ProviderDisplayName("other"), QStringLiteral("other"));
    test::ExpectEveryErrorTextHasItsPair();
}

TEST(SyncEngine, CallbacksComeOnTheMainThreadAndStopWithTheEngine) {
    TPair pair;
    std::vector<TKXSyncState> states;
    QStringList changed;
    bool onMain = true;
    auto mainThread = QCoreApplication::instance()->thread();
    pair.B.Engine->SetEventsInMainThread(true);
    pair.B.Engine->SetOnStatus([&](const TKXSyncStatus& s) {
        states.push_back(s.State);
        onMain = onMain && QThread::currentThread() == mainThread;
    });
    pair.B.Engine->SetOnRemoteChanges([&](const QStringList& tables) { changed = tables; });
    PutContact(pair.A.Store, "c1", "Kontakt");
    ExpectOk(pair.A.Engine->SyncNow());
    std::thread([&] { pair.B.Engine->SyncNow(); }).join();
    EXPECT_TRUE(states.empty()); // queued, not called on the run's thread
    QCoreApplication::processEvents();
    EXPECT_EQ(states, (std::vector<TKXSyncState>{TKXSyncState::ssRunning, TKXSyncState::ssOk}));
    EXPECT_EQ(changed, QStringList{"contact"});
    EXPECT_TRUE(onMain);

    states.clear();
    std::thread([&] { pair.B.Engine->SyncNow(); }).join();
    pair.B.Engine.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(states.empty());
}

// ---- the maker's cloud -----------------------------------------------------------------------------

namespace {

struct TCloudPair {
    TCloudPair() {
        Code = A.Engine->SetupNew("velteric");
        QString payload;
        ParseSyncCode(Code, payload);
        const TKXSyncKeys keys = DeriveSyncKeys(payload);
        Service = std::make_unique<test::TFakeSyncService>(keys.SpaceId, keys.AuthToken);
        SetSyncSetting(A.Store, "sync.base_url", Service->BaseUrl());
        B.Engine->JoinWithCode(Code, "velteric");
        SetSyncSetting(B.Store, "sync.base_url", Service->BaseUrl());
    }
    TDevice A;
    TDevice B;
    QString Code;
    std::unique_ptr<test::TFakeSyncService> Service;
};

} // namespace

TEST(SyncEngine, TwoDevicesThroughTheMakersCloud) {
    TCloudPair pair;
    PutContact(pair.A.Store, "c1", "Werkstatt");
    ExpectOk(pair.A.Engine->SyncNow());
    EXPECT_TRUE(pair.Service->HasObject("space.json"));
    EXPECT_TRUE(pair.Service->HasObject(TKXSyncEngine::PackageName(pair.A.Id(), 1)));
    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectOk(got);
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("Werkstatt"));
    int joins = 0;
    for (const auto& request : pair.Service->Requests())
        joins += request.Path.startsWith("space/join") ? 1 : 0;
    EXPECT_EQ(joins, 2);
}

TEST(SyncEngine, EngineFreedDuringASlowTransferReturnsQuickly) {
    TCloudPair pair;
    pair.Service->Script({200, "{}", 3000, {}}); // the space's creation hangs
    pair.A.Engine->SyncAsync();
    for (int i = 0; i < 5000 && pair.Service->Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(pair.Service->Requests().empty());
    QElapsedTimer timer;
    timer.start();
    pair.A.Engine.reset();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(GetSyncSetting(pair.A.Store, "sync.status"), QStringLiteral("cancelled"));
}

// ---- a run killed while it applies -----------------------------------------------------------------

namespace {

const char* const KChildDb = "KX_SYNC_CHILD_DB";
const char* const KChildFolder = "KX_SYNC_CHILD_FOLDER";
constexpr int KKillPackages = 8;
constexpr int KKillRows = 1000;

// Starts this test program as the child below on the database and sync folder.
bool StartSyncChild(QProcess& child, const QString& dbFile, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(KChildDb, dbFile);
    env.insert(KChildFolder, folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SyncEngineChild.*"});
    return child.waitForStarted(10000);
}

} // namespace

// Runs only as the child of the tests below: syncs the given database and says "applied" after each
// package it applied and "receipt" before each receipt, until the parent kills it.
TEST(SyncEngineChild, SyncsUntilKilled) {
    if (qEnvironmentVariableIsEmpty(KChildDb))
        GTEST_SKIP() << "runs only as a child process";
    TKXStore store(qEnvironmentVariable(KChildDb));
    ASSERT_TRUE(store.Open());
    TKXSyncEngine engine(store);
    engine.SetEventsInMainThread(false);
    engine.SetFolderRoot(qEnvironmentVariable(KChildFolder));
    engine.SetOnProgress([](const TKXSyncProgress& progress) {
        if (progress.Phase == TKXSyncPhase::spPull && progress.Done > 0) {
            fputs("applied\n", stdout);
            fflush(stdout);
        }
        if (progress.Phase == TKXSyncPhase::spAttachments) {
            fputs("receipt\n", stdout);
            fflush(stdout);
        }
    });
    engine.SyncNow();
}

TEST(SyncEngine, RunKilledWhileApplyingLeavesAConsistentDatabase) {
    TPair pair;
    pair.A.Engine->SetMaxRowsPerPackage(KKillRows);
    RunInTransaction(pair.A.Store, [&] {
        for (int i = 0; i < KKillPackages * KKillRows; ++i)
            PutContact(pair.A.Store, QString("c%1").arg(i), QString("Kontakt %1").arg(i));
    });
    ExpectOk(pair.A.Engine->SyncNow());
    const QString dbFile = pair.B.Store.FileName();
    pair.B.Engine.reset();
    pair.B.Store.Close();

    QProcess child;
    ASSERT_TRUE(StartSyncChild(child, dbFile, pair.Shared.Path()));
    QByteArray output;
    while (!output.contains("applied") && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("applied")) << output.toStdString();
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));

    ASSERT_TRUE(pair.B.Store.Open()) << pair.B.Store.LastError().toStdString();
    const int64_t mark = pair.B.Get("sync.read." + pair.A.Id()).toLongLong();
    EXPECT_GE(mark, 1);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), mark * KKillRows);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM sync_row"), mark * KKillRows);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM sync_flag"), 0);

    pair.B.Engine = std::make_unique<TKXSyncEngine>(pair.B.Store);
    pair.B.Engine->SetEventsInMainThread(false);
    pair.B.Engine->SetFolderRoot(pair.Shared.Path());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), KKillPackages * KKillRows);
    EXPECT_EQ(pair.B.Get("sync.read." + pair.A.Id()), QString::number(KKillPackages));
}

// ---- device records, snapshots, compaction, moving the space ---------------------------------------

TEST(SyncEngine, DeviceRecordsListAndRemoveDevices) {
    TPair pair;
    pair.B.Engine->SetDeviceName("  Werkstatt-PC ");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    std::vector<TKXSyncDevice> devices = pair.A.Engine->Devices();
    ASSERT_EQ(devices.size(), 2u);
    std::map<QString, TKXSyncDevice> byId;
    for (const TKXSyncDevice& device : devices)
        byId[device.Id] = device;
    EXPECT_EQ(byId[pair.B.Id()].Name, QStringLiteral("Werkstatt-PC"));
    EXPECT_EQ(byId[pair.A.Id()].Name, QStringLiteral("Linux"));
    EXPECT_EQ(byId[pair.A.Id()].Platform, SyncPlatformName());
    EXPECT_FALSE(byId[pair.A.Id()].LastSeen.isEmpty());
    const QJsonObject record =
        QJsonDocument::fromJson(
            DecodeJsonContainer(EncKeyOf(pair.Code), pair.Space().Get("dev/" + pair.B.Id() + ".json"))
                .toUtf8())
            .object();
    EXPECT_EQ(record.keys(), (QStringList{"awaited", "elsewhere", "from", "given_up", "id", "last_seen",
                                          "name", "platform", "read", "seq"}));
    EXPECT_TRUE(record.value("read").isObject());
    EXPECT_TRUE(record.value("awaited").isObject());
    EXPECT_TRUE(record.value("given_up").isArray());

    pair.A.Engine->RemoveDevice(pair.B.Id());
    ASSERT_EQ(pair.A.Engine->Devices().size(), 1u);
    EXPECT_EQ(pair.A.Engine->Devices().front().Id, pair.A.Id());
}

TEST(SyncEngine, CompactionDeletesPackagesEveryoneHasAndKeepsTwoSnapshots) {
    TPair pair;
    CompactAtOnce(pair, 4);
    ExpectOk(pair.A.Engine->SyncNow()); // four packages: not above the threshold
    EXPECT_TRUE(pair.Space().List("snap/").empty());
    const QByteArray empty = EncodeContainer(EncKeyOf(pair.Code), {});
    pair.Space().Put("snap/00000000000000001-old.kxs", empty);
    pair.Space().Put("snap/00000000000000002-old.kxs", empty);

    PutContact(pair.A.Store, "c4", "Kontakt");
    ExpectOk(pair.A.Engine->SyncNow()); // five: a snapshot, but B has read nothing yet
    EXPECT_EQ(pair.Space().List("pk/" + pair.A.Id() + "/").size(), 5u);
    std::vector<TKXSyncObject> snapshots = pair.Space().List("snap/");
    ASSERT_EQ(snapshots.size(), 2u); // the newest two of three
    QString newest;
    for (const auto& object : snapshots)
        newest = std::max(newest, object.Name);
    EXPECT_TRUE(QRegularExpression("^snap/\\d{17}-" + pair.A.Id() + "\\.kxs$").match(newest).hasMatch())
        << newest.toStdString();

    ExpectOk(pair.B.Engine->SyncNow()); // B reads all, writes its record and snapshot, then compacts
    EXPECT_TRUE(pair.Space().List("pk/" + pair.A.Id() + "/").empty());
    EXPECT_EQ(pair.Space().List("snap/").size(), 2u);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 5);

    // A newcomer finds the packages gone and starts from the newest snapshot.
    TDevice c(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    PutContact(pair.A.Store, "c5", "Kontakt");
    ExpectOk(pair.A.Engine->SyncNow());
    const TKXSyncResult joined = c.Engine->SyncNow();
    ExpectOk(joined);
    EXPECT_EQ(c.Count("SELECT COUNT(*) FROM contact"), 6);
    EXPECT_EQ(c.Get("sync.read." + pair.A.Id()), pair.A.Get("sync.seq"));
    const TKXSyncResult again = c.Engine->SyncNow();
    EXPECT_EQ(again.Received, 0); // the snapshot is not loaded a second time
}

// A folder put at the name of a package every device has read is no package: compaction leaves it
// and removes the others, and the runs of both devices go on.
TEST(SyncEngine, CompactionLeavesAFolderAtAPackagesNameAndGoesOn) {
    TPair pair;
    CompactAtOnce(pair, 1000);
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow()); // B has read every package
    const QString folder = TKXSyncEngine::PackageName(pair.A.Id(), 1);
    ASSERT_TRUE(QFile::remove(pair.SpaceFolder() + "/" + folder));
    ASSERT_TRUE(QDir().mkpath(pair.SpaceFolder() + "/" + folder));

    pair.A.Engine->PackThreshold = 3;
    PutContact(pair.A.Store, "c4", "Kontakt");
    const TKXSyncResult compacted = pair.A.Engine->SyncNow();
    ExpectOk(compacted);
    EXPECT_EQ(compacted.SwallowedFailures, 0);
    std::vector<QString> left;
    for (const TKXSyncObject& object : pair.Space().List("pk/" + pair.A.Id() + "/"))
        left.push_back(object.Name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<QString>{folder, TKXSyncEngine::PackageName(pair.A.Id(), 5)}));
    EXPECT_TRUE(QFileInfo(pair.SpaceFolder() + "/" + folder).isDir());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 5);
}

namespace {

// Another storage kind over a folder of its own.
class TKindStore : public TKXFolderSyncStore {
public:
    TKindStore(const QString& kind, const QString& root) : TKXFolderSyncStore(root), FKind(kind) {}
    QString Kind() const override { return FKind; }

private:
    QString FKind;
};

} // namespace

TEST(SyncEngine, MovingTheSpaceToAnotherStorageKind) {
    TPair pair;
    test::TTempDir drive;
    const auto factory = [&](const QString& kind, const QString& space) -> IKXSyncStorePtr {
        if (kind == "drive")
            return std::make_shared<TKindStore>("drive", drive.Path() + "/" + space);
        return nullptr;
    };
    pair.A.Engine->SetStoreFactory(factory);
    pair.B.Engine->SetStoreFactory(factory);
    PutContact(pair.A.Store, "c1", "vorher");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());

    const TKXSyncResult same = pair.A.Engine->SwitchProvider("folder");
    EXPECT_FALSE(same.Ok);
    EXPECT_EQ(same.Status, TKXSyncState::ssIdle);

    PutContact(pair.A.Store, "c2", "beim Umzug");
    const TKXSyncResult moved = pair.A.Engine->SwitchProvider("drive");
    ExpectOk(moved);
    EXPECT_EQ(pair.A.Get("sync.provider"), QStringLiteral("drive"));
    const QString notice = DecodeJsonContainer(EncKeyOf(pair.Code), pair.Space().Get("moved.json"));
    EXPECT_TRUE(notice.contains("\"provider\":\"drive\"")) << notice.toStdString();

    PutContact(pair.B.Store, "c3", "auf B");
    const TKXSyncResult follow = pair.B.Engine->SyncNow();
    EXPECT_EQ(follow.Status, TKXSyncState::ssProviderMoved);
    EXPECT_EQ(follow.Sent, 0);
    EXPECT_EQ(pair.B.Engine->Status().MovedTo, QStringLiteral("drive"));
    pair.B.Engine->AcceptMove();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 3);
    ExpectOk(pair.A.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.A.Store, "c3"), QStringLiteral("auf B"));
}

TEST(SyncEngine, MovingFailsWithoutSyncOrOntoAnotherCodesSpace) {
    TDevice off;
    const TKXSyncResult disabled = off.Engine->SwitchProvider("folder");
    EXPECT_EQ(disabled.Status, TKXSyncState::ssError);
    EXPECT_EQ(disabled.Message, QStringLiteral("Synchronisation aus"));

    TPair pair;
    test::TTempDir drive;
    pair.A.Engine->SetStoreFactory([&](const QString& kind, const QString&) -> IKXSyncStorePtr {
        if (kind == "drive")
            return std::make_shared<TKindStore>("drive", drive.Path());
        return nullptr;
    });
    ExpectOk(pair.A.Engine->SyncNow());
    TKindStore("drive", drive.Path()).Put("space.json", BuildSpaceJson(EncKeyOf(NewSyncCode()), NowUtcIso()));
    const TKXSyncResult wrong = pair.A.Engine->SwitchProvider("drive");
    EXPECT_EQ(wrong.Status, TKXSyncState::ssWrongCode);
    EXPECT_EQ(pair.A.Get("sync.provider"), QStringLiteral("folder"));
    EXPECT_FALSE(pair.Space().List({}).empty());
    ExpectOk(pair.A.Engine->SyncNow());
}

// ---- attachment files ------------------------------------------------------------------------------

namespace {

// Forwards to a store, but listing or writing one name fails with a message that echoes the space's
// code, id, access token and key, as a careless service answer might.
class TLeakyStore : public IKXSyncStore {
public:
    TLeakyStore(std::shared_ptr<IKXSyncStore> inner, QString failing, const TKXSyncKeys& keys)
        : FInner(std::move(inner)), FFailing(std::move(failing)), FKeys(keys) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        Fail(prefix);
        return FInner->List(prefix);
    }
    QByteArray Get(const QString& name) override { return FInner->Get(name); }
    void Put(const QString& name, const QByteArray& data) override {
        Fail(name);
        FInner->Put(name, data);
    }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    void Fail(const QString& name) const {
        if (name == FFailing)
            throw EKXSyncNetwork("Dienst lehnt ab: " + FormatSyncCode(FKeys.Code20) + " " +
                                 FKeys.Code20.toLower() + " " + FKeys.SpaceId + " " + FKeys.AuthToken + " " +
                                 FKeys.EncKeyHex().toUpper());
    }

    std::shared_ptr<IKXSyncStore> FInner;
    QString FFailing;
    TKXSyncKeys FKeys;
};

} // namespace

// A failure a run goes on without is counted in its result and its history row, and logged with its
// message but never with the code, id, token or key of a space (the old space's neither).
TEST(SyncEngine, SwallowedFailuresAreCountedAndLoggedWithoutSecrets) {
    const struct {
        const char* Name;
        bool Move;
        const char* Logged;
    } rows[] = {
        {"old space not deleted", false, "Löschen des alten Speicherbereichs übergangen: Dienst lehnt ab"},
        {"move notice not written", true, "Umzugshinweis im alten Speicherort übergangen: Dienst lehnt ab"},
    };
    static QStringList* sink = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        test::TTempDir drive;
        QString payload;
        ParseSyncCode(pair.Code, payload);
        const TKXSyncKeys keys = DeriveSyncKeys(payload);
        const QString space = pair.SpaceFolder();
        const QString failing = row.Move ? QStringLiteral("moved.json") : QString();
        pair.A.Engine->SetStoreFactory([&](const QString& kind, const QString& id) -> IKXSyncStorePtr {
            if (kind == "drive")
                return std::make_shared<TKindStore>("drive", drive.Path() + "/" + id);
            if (id != keys.SpaceId)
                return nullptr;
            return std::make_shared<TLeakyStore>(std::make_shared<TKXFolderSyncStore>(space), failing, keys);
        });
        ExpectOk(pair.A.Engine->SyncNow());

        QStringList log;
        sink = &log;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
        TKXSyncResult result;
        if (row.Move) {
            result = pair.A.Engine->SwitchProvider("drive");
        } else {
            pair.A.Engine->ChangeCode();
            result = pair.A.Engine->SyncNow();
        }
        qInstallMessageHandler(previous);

        ExpectOk(result);
        EXPECT_EQ(result.SwallowedFailures, 1);
        EXPECT_EQ(pair.A.Engine->History().front().Message,
                  QStringLiteral("1 Fehler übergangen (Einzelheiten im Protokoll)"));
        const QString text = log.join('\n');
        EXPECT_TRUE(text.contains(row.Logged)) << text.toStdString();
        for (const QString& secret :
             {FormatSyncCode(keys.Code20), keys.Code20, keys.SpaceId, keys.AuthToken, keys.EncKeyHex()})
            EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
    }
}

namespace {

void PutAttachment(TKXStore& store, const QString& id, const QString& fileName) {
    store.Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
               "VALUES (:i, 0, 'v1', :f, :u, :u)",
               {id, fileName, Stamp(0)});
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(SyncEngine, AttachmentFilesTravelOnceTheirRowIsKnown) {
    TPair pair;
    pair.A.Engine->MaxAttachmentBytes = 1000;
    ExpectOk(pair.A.Engine->SyncNow());
    const QString rootA = pair.A.Engine->AttachmentRoot();
    WriteFile(rootA + "/2026/fits.pdf", QByteArray(1000, 'a'));
    WriteFile(rootA + "/2026/large.pdf", QByteArray(1001, 'b'));
    WriteFile(rootA + "/2026/quiet.pdf", "still");
    PutAttachment(pair.A.Store, "att-fits", "2026/fits.pdf");
    PutAttachment(pair.A.Store, "att-large", "2026/large.pdf");
    // A row written while the triggers are silent was never sent: its file stays home.
    pair.A.Store.Exec("INSERT INTO sync_flag (key, value) VALUES ('applying', '1')");
    PutAttachment(pair.A.Store, "att-quiet", "2026/quiet.pdf");
    pair.A.Store.Exec("DELETE FROM sync_flag");

    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.AttUp, 1);
    EXPECT_NO_THROW(pair.Space().Get("att/att-fits.kxb"));
    EXPECT_TRUE(pair.Space().List("att/att-large").empty());
    EXPECT_TRUE(pair.Space().List("att/att-quiet").empty());

    pair.A.Store.Exec("UPDATE attachment SET title = 'jetzt' WHERE id = 'att-quiet'");
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 0); // uploaded once, never again

    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectOk(got);
    EXPECT_EQ(got.AttDown, 2);
    const QString rootB = pair.B.Engine->AttachmentRoot();
    EXPECT_EQ(ReadFile(rootB + "/2026/fits.pdf"), QByteArray(1000, 'a'));
    EXPECT_EQ(ReadFile(rootB + "/2026/quiet.pdf"), QByteArray("still"));
    EXPECT_FALSE(QFile::exists(rootB + "/2026/large.pdf"));

    // A device that lost its receipts folder gets the files back.
    QDir(rootB).removeRecursively();
    EXPECT_EQ(pair.B.Engine->SyncNow().AttDown, 2);
    EXPECT_EQ(ReadFile(rootB + "/2026/quiet.pdf"), QByteArray("still"));
}

namespace {

// A file of that size that takes no disk space (its bytes read as zeros).
void WriteSparseFile(const QString& path, qint64 size) {
    WriteFile(path, QByteArray());
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
}

} // namespace

// The upload limit is the real one: a receipt of exactly 24 MiB travels, one above it stays home, is
// counted by the run and named in the status until it is gone; the run stays ok on both devices.
TEST(SyncEngine, ReceiptsAboveTheUploadLimitAreCountedAndNamed) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    const QString rootA = pair.A.Engine->AttachmentRoot();
    WriteSparseFile(rootA + "/2026/big.pdf", 30LL * 1024 * 1024);
    WriteSparseFile(rootA + "/2026/edge.pdf", KSyncAttachmentLimit);
    QDir().mkpath(rootA + "/2026/folder.pdf"); // unreadable as a receipt, but not too large
    PutAttachment(pair.A.Store, "att-big", "2026/big.pdf");
    pair.A.Store.Exec("UPDATE attachment SET title = 'Werkstattrechnung' WHERE id = 'att-big'");
    PutAttachment(pair.A.Store, "att-edge", "2026/edge.pdf");
    PutAttachment(pair.A.Store, "att-folder", "2026/folder.pdf");

    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.AttUp, 1);
    const QStringList named{"Werkstattrechnung (2026/big.pdf)"};
    EXPECT_EQ(sent.AttTooLarge, named);
    const TKXSyncStatus status = pair.A.Engine->Status();
    EXPECT_EQ(status.TooLarge, named);
    SetLanguage("en");
    EXPECT_EQ(SyncTooLargeText(status), "1 receipt over 24 MB is not synchronised");
    SetLanguage("de");
    EXPECT_EQ(SyncTooLargeText(status), "1 Beleg über 24 MB wird nicht synchronisiert");
    EXPECT_TRUE(pair.Space().List("att/att-big").empty());

    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectOk(got);
    EXPECT_EQ(got.AttDown, 1);
    EXPECT_EQ(QFileInfo(pair.B.Engine->AttachmentRoot() + "/2026/edge.pdf").size(), KSyncAttachmentLimit);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM attachment WHERE id = 'att-big'"), 1);
    EXPECT_FALSE(QFile::exists(pair.B.Engine->AttachmentRoot() + "/2026/big.pdf"));
    EXPECT_TRUE(pair.B.Engine->Status().TooLarge.isEmpty());
    ExpectOk(pair.B.Engine->SyncNow()); // the missing file is no failure

    pair.A.Store.Exec("UPDATE attachment SET deleted = 1 WHERE id = 'att-big'");
    EXPECT_TRUE(pair.A.Engine->SyncNow().AttTooLarge.isEmpty());
    EXPECT_TRUE(pair.A.Engine->Status().TooLarge.isEmpty());
}

// A received receipt whose bytes are not as long as its row says stays out of the receipts folder, and
// the next run fetches it again.
TEST(SyncEngine, ReceiptOfAnotherSizeThanItsRowIsNotPlaced) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    const QByteArray receipt(1000, 'r');
    WriteFile(pair.A.Engine->AttachmentRoot() + "/2026/sized.pdf", receipt);
    PutAttachment(pair.A.Store, "att-sized", "2026/sized.pdf");
    pair.A.Store.Exec("UPDATE attachment SET size = 1000 WHERE id = 'att-sized'");
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
    const QString object = "att/att-sized.kxb";
    const QByteArray whole = pair.Space().Get(object);
    TKXSyncContainer cut = DecodeContainer(EncKeyOf(pair.Code), whole);
    cut.Blob.chop(1);
    pair.Space().Put(object, EncodeContainer(EncKeyOf(pair.Code), cut));

    const QString path = pair.B.Engine->AttachmentRoot() + "/2026/sized.pdf";
    const TKXSyncResult first = pair.B.Engine->SyncNow();
    ExpectOk(first);
    EXPECT_EQ(first.AttDown, 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".kxpart"));

    pair.Space().Put(object, whole);
    EXPECT_EQ(pair.B.Engine->SyncNow().AttDown, 1);
    EXPECT_EQ(ReadFile(path), receipt);
}

// A folder store set up with a relative folder keeps it absolute and syncs like any other.
TEST(SyncEngine, RelativeFolderIsKeptAbsolute) {
    test::TTempDir shared;
    const QString relative = QDir::current().relativeFilePath(shared.Path());
    ASSERT_TRUE(QDir::isRelativePath(relative));
    TDevice a(relative);
    TDevice b(shared.Path());
    EXPECT_EQ(a.Get("sync.folder"), QDir::cleanPath(shared.Path()));
    const QString code = a.Engine->SetupNew(QStringLiteral("folder"));
    b.Engine->JoinWithCode(code, QStringLiteral("folder"));
    PutContact(a.Store, "c1", "Werkstatt");
    ExpectOk(a.Engine->SyncNow());
    ExpectOk(b.Engine->SyncNow());
    EXPECT_EQ(ContactName(b.Store, "c1"), QStringLiteral("Werkstatt"));
}

TEST(SyncEngine, HostileAttachmentNamesReachNothingOutsideTheReceipts) {
    TPair pair;
    test::TTempDir outside;
    WriteFile(outside.File("secret.txt"), "geheim");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    const QString rootA = pair.A.Engine->AttachmentRoot();
    const QString rootB = pair.B.Engine->AttachmentRoot();
    QDir().mkpath(rootA);
    QDir().mkpath(rootB);
    ASSERT_TRUE(QFile::link(outside.Path(), rootA + "/link"));
    ASSERT_TRUE(QFile::link(outside.Path(), rootB + "/link"));

    const QString names[] = {outside.File("secret.txt"),
                             "../" + QFileInfo(outside.Path()).fileName() + "/secret.txt",
                             "2026\\secret.txt",
                             "C:secret.txt",
                             "link/secret.txt",
                             "2026/./x.pdf",
                             ""};
    int n = 0;
    for (const QString& name : names)
        PutAttachment(pair.A.Store, QString("hostile-%1").arg(n++), name);
    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_EQ(sent.AttUp, 0);
    EXPECT_TRUE(pair.Space().List("att/").empty());

    // The same names arriving with stored files: nothing is written through them.
    const QByteArray key = EncKeyOf(pair.Code);
    for (int i = 0; i < n; ++i) {
        TKXSyncContainer content;
        content.Blob = "fremd";
        pair.Space().Put(QString("att/hostile-%1.kxb").arg(i), EncodeContainer(key, content));
    }
    pair.B.Store.Exec("DELETE FROM attachment"); // B receives the rows anew with the files present
    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectOk(got);
    EXPECT_EQ(got.AttDown, 0);
    EXPECT_EQ(QDir(outside.Path()).entryList(QDir::Files), QStringList{"secret.txt"});
    EXPECT_EQ(ReadFile(outside.File("secret.txt")), QByteArray("geheim"));
}

namespace {

bool HasPartFiles(const QString& root) {
    QDirIterator it(root, {"*.kxpart"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext();
}

} // namespace

TEST(SyncEngine, ReceiptFoldersArePrivateWhateverTheUmask) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    WriteFile(pair.A.Engine->AttachmentRoot() + "/2026/11/r.pdf", "Beleg");
    PutAttachment(pair.A.Store, "r", "2026/11/r.pdf");
    ExpectOk(pair.A.Engine->SyncNow());

    const mode_t previous = ::umask(022);
    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ::umask(previous);
    ExpectOk(got);
    EXPECT_EQ(got.AttDown, 1);
    const QString root = pair.B.Engine->AttachmentRoot();
    for (const QString& folder : {root, root + "/2026", root + "/2026/11"}) {
        SCOPED_TRACE(folder.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_EQ(ReadFile(root + "/2026/11/r.pdf"), QByteArray("Beleg"));
    EXPECT_FALSE(HasPartFiles(root));
}

// SIGKILL at random moments of B's sync while it fetches large receipts: every receipt is whole or
// absent afterwards, and a run to the end completes the set.
TEST(SyncEngine, ReceiptsOfAKilledSyncAreWholeOrAbsent) {
    constexpr int KReceipts = 4;
    constexpr int KKills = 30;
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    std::vector<QByteArray> receipts;
    for (int i = 0; i < KReceipts; ++i) {
        QByteArray bytes(8 << 20, char('a' + i));
        bytes[i * 4096] = 'z';
        receipts.push_back(bytes);
        const QString name = QString("big/r%1.pdf").arg(i);
        WriteFile(pair.A.Engine->AttachmentRoot() + "/" + name, bytes);
        PutAttachment(pair.A.Store, QString("r%1").arg(i), name);
        pair.A.Store.Exec("UPDATE attachment SET size = :s WHERE id = :i",
                          {static_cast<long long>(bytes.size()), QString("r%1").arg(i)});
    }
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, KReceipts);
    const QString root = pair.B.Engine->AttachmentRoot();
    const QString dbFile = pair.B.Store.FileName();
    pair.B.Engine.reset();
    pair.B.Store.Close();
    const auto expectWholeOrAbsent = [&] {
        for (int i = 0; i < KReceipts; ++i) {
            const QString path = root + QString("/big/r%1.pdf").arg(i);
            const bool wholeOrAbsent = !QFile::exists(path) || ReadFile(path) == receipts[i];
            EXPECT_TRUE(wholeOrAbsent) << "receipt " << i << " is not whole";
        }
    };

    // One child runs to its end first: the time from the first "receipt" line to the next is what
    // fetching the first receipt takes; it is written at the end of that, where the kills are aimed.
    const auto finish = [](QProcess& child) {
        return child.state() == QProcess::NotRunning || child.waitForFinished(30000);
    };
    const auto removeReceipts = [&] {
        for (int i = 0; i < KReceipts; ++i)
            QFile::remove(root + QString("/big/r%1.pdf").arg(i));
    };
    int64_t fetchMs = 0;
    {
        QProcess child;
        ASSERT_TRUE(StartSyncChild(child, dbFile, pair.Shared.Path()));
        QElapsedTimer clock;
        std::vector<int64_t> lines;
        while (child.waitForReadyRead(30000))
            for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
                if (line == "receipt")
                    lines.push_back(clock.isValid() ? clock.elapsed() : (clock.start(), 0));
        ASSERT_TRUE(finish(child));
        ASSERT_EQ(lines.size(), size_t{KReceipts});
        fetchMs = std::max<int64_t>(lines[1] - lines[0], 1);
        expectWholeOrAbsent();
        removeReceipts();
    }

    std::mt19937 random(815);
    int kills = 0;
    for (int attempt = 0; attempt < 4 * KKills && kills < KKills; ++attempt) {
        QProcess child;
        ASSERT_TRUE(StartSyncChild(child, dbFile, pair.Shared.Path()));
        QByteArray output;
        while (!output.contains("receipt") && child.waitForReadyRead(30000))
            output += child.readAllStandardOutput();
        if (output.contains("receipt")) {
            // Around the end of the first receipt's fetch, where it is written.
            const int64_t into = fetchMs * int64_t(80 + random() % 30) / 100;
            std::this_thread::sleep_for(std::chrono::milliseconds(into));
            if (child.state() == QProcess::Running) {
                child.kill(); // SIGKILL
                ++kills;
            }
        }
        ASSERT_TRUE(finish(child));
        expectWholeOrAbsent();
        // The whole ones go again, so that every run fetches all of them; left temporary files stay.
        removeReceipts();
    }
    EXPECT_GE(kills, KKills);

    ASSERT_TRUE(pair.B.Store.Open()) << pair.B.Store.LastError().toStdString();
    pair.B.Engine = std::make_unique<TKXSyncEngine>(pair.B.Store);
    pair.B.Engine->SetEventsInMainThread(false);
    pair.B.Engine->SetFolderRoot(pair.Shared.Path());
    ExpectOk(pair.B.Engine->SyncNow());
    for (int i = 0; i < KReceipts; ++i)
        EXPECT_TRUE(ReadFile(root + QString("/big/r%1.pdf").arg(i)) == receipts[i]) << "receipt " << i;
    EXPECT_FALSE(HasPartFiles(root));
}

// ---- rows that were never sent ---------------------------------------------------------------------

namespace {

// Every row of the tables that parents and their children live in, with its deleted flag.
QStringList LinkedRows(TKXStore& store, bool liveOnly) {
    QStringList rows;
    for (const char* table : {"contact", "farm_tank", "vehicle", "entry", "entry_fuel", "tire_set",
                              "tire_event", "farm_tank_move", "attachment"}) {
        const bool fuel = QLatin1String(table) == QLatin1String("entry_fuel");
        const QString select = fuel ? QStringLiteral("SELECT entry_id, 0 FROM entry_fuel")
                                    : QStringLiteral("SELECT id, deleted FROM %1").arg(table);
        auto query = store.NewQuery(select + " ORDER BY 1");
        for (query->Open(); !query->Eof(); query->Next())
            if (!liveOnly || query->Int(1) == 0)
                rows << QString(table) + "|" + query->Str(0) + "|" + query->Str(1);
    }
    return rows;
}

const char* const KPutVehicle = "INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
                                "VALUES ('v1', 'vt.car', 'Wagen', :u, :u)";
const char* const KPutEntry = "INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                              "VALUES ('e1', 'v1', 1, '2026-11-02', :u, :u)";

} // namespace

// A parent deleted before it was ever sent goes out, as deleted, when a row that goes out names it;
// deleted together with its children, nothing of it leaves the device.
TEST(SyncEngine, NeverSentDeletedParentsLeaveNoOrphansBehind) {
    const struct {
        const char* Name;
        std::vector<const char*> OnB;
        bool Travels;
    } cases[] = {
        {"vehicle with a cost entry",
         {KPutVehicle, KPutEntry, "UPDATE vehicle SET deleted = 1, updated_at = :u WHERE id = 'v1'"},
         true},
        {"fuel line of a deleted entry of a deleted vehicle",
         {KPutVehicle, KPutEntry, "INSERT INTO entry_fuel (entry_id, quantity) VALUES ('e1', 40)",
          "UPDATE entry SET deleted = 1, updated_at = :u", "UPDATE vehicle SET deleted = 1, updated_at = :u"},
         true},
        {"tyre set with an event",
         {KPutVehicle,
          "INSERT INTO tire_set (id, vehicle_id, created_at, updated_at) VALUES ('t1', 'v1', :u, :u)",
          "INSERT INTO tire_event (id, tire_set_id, date, created_at, updated_at) "
          "VALUES ('te1', 't1', '2026-11-02', :u, :u)",
          "UPDATE tire_set SET deleted = 1, updated_at = :u WHERE id = 't1'"},
         true},
        {"contact named by an entry and a receipt",
         {KPutVehicle,
          "INSERT INTO contact (id, name, created_at, updated_at) VALUES ('c1', 'Huber', :u, :u)",
          "INSERT INTO entry (id, vehicle_id, kind, date, contact_id, created_at, updated_at) "
          "VALUES ('e1', 'v1', 1, '2026-11-02', 'c1', :u, :u)",
          "INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
          "VALUES ('a1', 4, 'c1', 'c1.pdf', :u, :u)",
          "UPDATE contact SET deleted = 1, updated_at = :u WHERE id = 'c1'"},
         true},
        {"farm tank with a delivery",
         {"INSERT INTO farm_tank (id, name, created_at, updated_at) VALUES ('f1', 'Hoftank', :u, :u)",
          "INSERT INTO farm_tank_move (id, farm_tank_id, date, kind, quantity, created_at, updated_at) "
          "VALUES ('m1', 'f1', '2026-11-02', 0, 500, :u, :u)",
          "UPDATE farm_tank SET deleted = 1, updated_at = :u WHERE id = 'f1'"},
         true},
        {"vehicle deleted with its entry",
         {KPutVehicle, KPutEntry, "UPDATE entry SET deleted = 1, updated_at = :u",
          "UPDATE vehicle SET deleted = 1, updated_at = :u"},
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        for (const char* statement : row.OnB)
            pair.B.Store.Exec(statement, {Stamp(0)});
        ExpectOk(pair.B.Engine->SyncNow());
        ExpectOk(pair.A.Engine->SyncNow());
        EXPECT_EQ(LinkedRows(pair.A.Store, true), LinkedRows(pair.B.Store, true));
        if (row.Travels)
            EXPECT_EQ(LinkedRows(pair.A.Store, false), LinkedRows(pair.B.Store, false));
        else
            EXPECT_TRUE(LinkedRows(pair.A.Store, false).isEmpty());
    }
}

// ---- packages listed late, edits during a pull, damaged packages ----------------------------------

TEST(SyncEngine, PackageListedAfterALaterOneIsStillApplied) {
    TLatePair pair;
    pair.Listing->Hidden = {pair.Second()};
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.ContactsOfB(), (QStringList{"c1", "<none>", "c3"}));
    EXPECT_EQ(pair.B.Get("sync.read." + pair.A.Id()), QStringLiteral("3"));

    pair.Listing->Hidden.clear();
    pair.Now += int64_t{3600} * 1000;
    const TKXSyncResult late = pair.B.Engine->SyncNow();
    ExpectOk(late);
    EXPECT_EQ(late.Received, 1);
    EXPECT_EQ(pair.ContactsOfB(), KAllThree);
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.Listing->Fetches[pair.Second()], 1); // applied once, then no longer awaited
}

// A package listed late is awaited whatever the clock does meanwhile: no time gives it up, and waiting
// for it costs no fetch and no warning.
TEST(SyncEngine, PackageListedLateIsAwaitedWhateverTheClock) {
    TLatePair pair;
    pair.Listing->Hidden = {pair.Second()};
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type >= QtWarningMsg)
                *sink << text;
        });
    const int64_t start = pair.Now;
    for (const int days : {0, 13, 15, 46, 400}) {
        SCOPED_TRACE(days);
        pair.Now = start + int64_t{days} * 24 * 3600 * 1000;
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QStringLiteral("2"));
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(pair.Listing->Fetches[pair.Second()], 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(pair.ContactsOfB(), (QStringList{"c1", "<none>", "c3"}));

    pair.Listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.ContactsOfB(), KAllThree);
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
}

// A package B awaits is not B's yet: B's compaction keeps it although B's read mark passed it, and the
// snapshot B writes says it lacks it, so a device that joins and takes the snapshot awaits it too. Both
// end with it.
TEST(SyncEngine, PackageAwaitedByADeviceIsNeitherCompactedNorTakenAsCovered) {
    TLatePair pair;
    pair.Listing->Hidden = {pair.Second()};
    pair.B.Engine->PackThreshold = 1;
    pair.B.Engine->CompactMinAgeDays = 0;
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_FALSE(pair.Space().List("snap/").empty());
    EXPECT_TRUE(QFileInfo::exists(pair.SpaceFolder() + "/" + pair.Second()));
    EXPECT_FALSE(QFileInfo::exists(pair.SpaceFolder() + "/" + TKXSyncEngine::PackageName(pair.A.Id(), 3)));

    TDevice c(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, QStringLiteral("folder"));
    ExpectOk(c.Engine->SyncNow());
    EXPECT_EQ(c.Get("sync.read." + pair.A.Id()), QStringLiteral("3"));
    pair.Listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    for (TDevice* device : {&pair.B, &c}) {
        EXPECT_EQ(ContactsOf(device->Store), KAllThree);
        EXPECT_EQ(device->Get("sync.missing." + pair.A.Id()), QString());
    }
}

// A number whose upload failed after it was taken never shows. The maker's next run sends the rows
// again under a new number and says in its record that it gave the old one up; a reader that saw a
// later package stops awaiting it once it reads that record, also when the record came a run late.
TEST(SyncEngine, NumberOfAFailedUploadIsGivenUpAndNoLongerAwaited) {
    for (const bool recordLate : {false, true}) {
        SCOPED_TRACE(recordLate ? "record a run late" : "record in the same run");
        TPair pair;
        auto faulty =
            std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
        pair.A.Engine->SetStoreFactory([&](const QString&, const QString&) { return faulty; });
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const int64_t lost = pair.A.Get("sync.seq").toLongLong() + 1;
        PutContact(pair.A.Store, "c1", "Kontakt");
        faulty->FailPackages = true;
        EXPECT_EQ(pair.A.Engine->SyncNow().Status, TKXSyncState::ssError);
        EXPECT_EQ(pair.A.Get("sync.seq_open"), QString::number(lost));

        faulty->FailPackages = false;
        faulty->FailRecords = recordLate;
        EXPECT_EQ(pair.A.Engine->SyncNow().Ok, !recordLate);
        EXPECT_EQ(pair.A.Get("sync.seq_open"), QString());
        EXPECT_EQ(pair.A.Get("sync.seq_given_up"), QString::number(lost));
        EXPECT_FALSE(
            QFileInfo::exists(pair.SpaceFolder() + "/" + TKXSyncEngine::PackageName(pair.A.Id(), lost)));

        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("Kontakt"));
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()) == QString::number(lost), recordLate);
        if (recordLate) {
            faulty->FailRecords = false;
            ExpectOk(pair.A.Engine->SyncNow());
            ExpectOk(pair.B.Engine->SyncNow());
        }
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
    }
}

// The numbers a device used before it came into a space (its counter goes on from an earlier space)
// are none it could send here: its record says where its packages begin, and nothing below is awaited.
TEST(SyncEngine, NumbersFromBeforeTheSpaceAreNotAwaited) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    for (const char* id : {"c1", "c2"}) {
        PutContact(pair.A.Store, id, id);
        ExpectOk(pair.A.Engine->SyncNow());
    }
    const QString code = pair.A.Engine->ChangeCode();
    pair.B.Engine->JoinWithCode(code, QStringLiteral("folder"));
    PutContact(pair.A.Store, "c3", "c3");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c3"), QStringLiteral("c3"));
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
}

// ---- nothing removed or forgotten on a guess --------------------------------------------------------

namespace {} // namespace

// A row whose package landed although its upload failed (the answer got lost, or the program was
// killed during the upload) may be on other devices: a later deletion of it, in the program or by a
// hard delete, reaches them like any other.
TEST(SyncEngine, DeletionAfterAnUploadWhoseAnswerWasLostReachesTheOtherDevice) {
    const struct {
        const char* Name;
        bool Killed;
        bool Hard;
    } cases[] = {
        {"answer lost, deleted in the program", false, false},
        {"answer lost, deleted for good", false, true},
        {"killed during the upload, deleted in the program", true, false},
        {"killed during the upload, deleted for good", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        PutContact(pair.A.Store, "c1", "Irrtum");
        LandUnheard(pair, row.Killed);
        ASSERT_EQ(PackagesOf(pair, pair.A.Id()).size(), 1u);
        ExpectOk(pair.B.Engine->SyncNow());
        ASSERT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("Irrtum"));

        if (row.Hard)
            pair.A.Store.Exec("DELETE FROM contact WHERE id = 'c1'");
        else
            pair.A.Store.Exec("UPDATE contact SET deleted = 1, updated_at = :u WHERE id = 'c1'", {Stamp(5)});
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact WHERE id = 'c1' AND deleted = 0"), 0);
        EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact WHERE id = 'c1'"), row.Hard ? 0 : 1);
    }
}

// B wrote a snapshot while it awaited A's package 2, so the snapshot lacks it. Package 2 then came and
// every device applied it; B compacts again while that snapshot is still its newest. A device that
// joins, and one restored from a backup made before package 2, start from that snapshot: both get
// package 2's rows, since no package a kept snapshot lacks is compacted.
TEST(SyncEngine, PackageASnapshotLacksStaysForDevicesThatStartFromIt) {
    TLatePair pair;
    TDevice restored(pair.Shared.Path());
    restored.Engine->JoinWithCode(pair.Code, QStringLiteral("folder"));
    const QString backup = restored.Db.Dir().Path() + "/backup.db";
    restored.Close();
    ASSERT_TRUE(QFile::copy(restored.Store.FileName(), backup));
    restored.Reopen();

    pair.B.Engine->PackThreshold = 0;
    pair.B.Engine->CompactMinAgeDays = 0;
    pair.Listing->Hidden = {pair.Second()};
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_EQ(pair.Space().List("snap/").size(), 1u);
    pair.Listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    ExpectOk(restored.Engine->SyncNow());
    ExpectOk(pair.A.Engine->SyncNow());
    ASSERT_EQ(ContactName(restored.Store, "c2"), QStringLiteral("c2"));
    ExpectOk(pair.B.Engine->SyncNow()); // compacts while the snapshot lacking package 2 is the newest
    ASSERT_EQ(pair.Space().List("snap/").size(), 1u);
    EXPECT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{2}));

    TDevice joined(pair.Shared.Path());
    joined.Engine->JoinWithCode(pair.Code, QStringLiteral("folder"));
    const TKXSyncSettings kept = ExportSyncSettings(restored.Store);
    restored.Close();
    ASSERT_TRUE(QFile::remove(restored.Store.FileName()));
    ASSERT_TRUE(QFile::copy(backup, restored.Store.FileName()));
    restored.Reopen();
    ResetSyncAfterRestore(restored.Store, kept);
    for (TDevice* device : {&joined, &restored}) {
        SCOPED_TRACE(device == &joined ? "joined" : "restored");
        ExpectOk(device->Engine->SyncNow());
        EXPECT_EQ(ContactsOf(device->Store), KAllThree);
        EXPECT_EQ(device->Get("sync.missing." + pair.A.Id()), QString());
    }
}

// Where a device began in a space is known from when it began there, never from a listing of its own
// packages, which may lag: after an update from a version that never recorded it, the device claims
// nothing and proves what it holds with a snapshot instead; after a restore it keeps what it recorded.
// Either way B, which saw A's packages from the second on, never drops the first: it takes it from the
// snapshot or applies it when it shows.
TEST(SyncEngine, WhereADeviceBeganIsNeverDrawnFromALaggingListing) {
    for (const bool update : {true, false}) {
        SCOPED_TRACE(update ? "after an update" : "after a restore");
        TPair pair;
        pair.A.Engine->SetMaxRowsPerPackage(1);
        for (const char* id : {"c1", "c2"})
            PutContact(pair.A.Store, id, id);
        ExpectOk(pair.A.Engine->SyncNow());
        const std::set<int64_t> packages = PackagesOf(pair, pair.A.Id());
        ASSERT_EQ(packages.size(), 2u);
        const QString first = TKXSyncEngine::PackageName(pair.A.Id(), *packages.begin());
        auto listingOfA = std::make_shared<TLateListingStore>(pair.SpaceFolder());
        auto listingOfB = std::make_shared<TLateListingStore>(pair.SpaceFolder());
        pair.A.Engine->SetStoreFactory([listingOfA](const QString&, const QString&) { return listingOfA; });
        pair.B.Engine->SetStoreFactory([listingOfB](const QString&, const QString&) { return listingOfB; });
        listingOfA->Hidden = listingOfB->Hidden = {first};
        ExpectOk(pair.B.Engine->SyncNow());
        const QString awaited = pair.B.Get("sync.missing." + pair.A.Id());
        ASSERT_FALSE(awaited.isEmpty());

        if (update) {
            // What the version before kept: a start worked out from a listing.
            pair.A.Store.Exec("DELETE FROM settings WHERE key = 'sync.seq_start'");
            SetSyncSetting(pair.A.Store, "sync.seq_from", QString::number(*packages.rbegin()));
            SetSyncSetting(pair.A.Store, "sync.seq_checked", {});
        } else {
            ResetSyncAfterRestore(pair.A.Store, ExportSyncSettings(pair.A.Store));
        }
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        // After the update A cannot say where it began, so it proves what it holds with a snapshot of
        // its own, which B takes; after the restore A says where it began and puts its rows back out
        // as the versions they are, and B keeps awaiting the package all the same.
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), update ? QString() : awaited);
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("c1"));

        listingOfB->Hidden.clear();
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("c1"));
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
    }
}

// A package B awaits survives the compaction of C, another device, whether B's record says it awaits
// it or cannot be read at all (then nothing says what B awaits); B gets its rows once its record is
// whole.
TEST(SyncEngine, PackageAwaitedSurvivesTheCompactionOfEveryOtherDevice) {
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "record unreadable" : "record readable");
        TLatePair pair;
        TDevice c(pair.Shared.Path());
        c.Engine->JoinWithCode(pair.Code, QStringLiteral("folder"));
        c.Engine->PackThreshold = 0;
        c.Engine->CompactMinAgeDays = 0;
        pair.Listing->Hidden = {pair.Second()};
        ExpectOk(pair.B.Engine->SyncNow());
        if (unreadable)
            pair.Space().Put("dev/" + pair.B.Id() + ".json", "kein Datensatz");
        const TKXSyncResult compacted = c.Engine->SyncNow();
        ExpectOk(compacted);
        EXPECT_EQ(compacted.SwallowedFailures, unreadable ? 1 : 0);
        EXPECT_TRUE(PackagesOf(pair, pair.A.Id()).count(2) > 0);

        pair.Listing->Hidden.clear();
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(pair.ContactsOfB(), KAllThree);
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
    }
}

// The maker's record missing or unreadable says nothing: B keeps awaiting the number and applies its
// package when it shows.
TEST(SyncEngine, WithoutItsMakersWordANumberStaysAwaited) {
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "record missing" : "record unreadable");
        TLatePair pair;
        const QString record = "dev/" + pair.A.Id() + ".json";
        if (missing)
            pair.Space().Delete(record);
        else
            pair.Space().Put(record, "kein Datensatz");
        pair.Listing->Hidden = {pair.Second()};
        for (int run = 0; run < 2; ++run) {
            ExpectOk(pair.B.Engine->SyncNow());
            EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QStringLiteral("2"));
        }
        pair.Listing->Hidden.clear();
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(pair.ContactsOfB(), KAllThree);
    }
}

// A store that was full for weeks: every run took a number for a package it could not write. The
// package before them, listed late, is awaited behind all of them and applied when it shows.
TEST(SyncEngine, PackageLateBehindAThousandFailedUploadsIsApplied) {
    constexpr int KFailedUploads = 1001;
    TPair pair;
    auto faulty = std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
    pair.A.Engine->SetStoreFactory([faulty](const QString&, const QString&) { return faulty; });
    PutContact(pair.A.Store, "c1", "vorher");
    ExpectOk(pair.A.Engine->SyncNow());
    const int64_t late = pair.A.Get("sync.seq").toLongLong();
    PutContact(pair.A.Store, "c2", "nachher");
    faulty->FailPackages = true;
    for (int i = 0; i < KFailedUploads; ++i)
        ASSERT_EQ(pair.A.Engine->SyncNow().Status, TKXSyncState::ssError);
    faulty->FailPackages = false;
    ExpectOk(pair.A.Engine->SyncNow());
    ASSERT_EQ(pair.A.Get("sync.seq").toLongLong(), late + KFailedUploads + 1);

    auto listing = std::make_shared<TLateListingStore>(pair.SpaceFolder());
    listing->Hidden = {TKXSyncEngine::PackageName(pair.A.Id(), late)};
    pair.B.Engine->SetStoreFactory([listing](const QString&, const QString&) { return listing; });
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), QStringLiteral("nachher"));
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString::number(late));
    listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("vorher"));
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
}

// What B still awaits is in its status, by the name A's record gives, until it comes: as its package,
// from a snapshot that holds it once the package is gone, or not at all once A left the space and the
// store holds nothing more of it.
TEST(SyncEngine, StatusNamesWhatIsAwaitedUntilItComesOrItsDeviceLeft) {
    const struct {
        const char* Name;
        std::function<void(TLatePair&)> Then;
        const char* C2OnB;
    } cases[] = {
        {"the package shows", [](TLatePair& pair) { pair.Listing->Hidden.clear(); }, "c2"},
        {"a snapshot holds it",
         [](TLatePair& pair) {
             TDevice c(pair.Shared.Path());
             c.Engine->JoinWithCode(pair.Code, QStringLiteral("folder"));
             c.Engine->PackThreshold = 0;
             c.Engine->CompactMinAgeDays = 0;
             ExpectOk(c.Engine->SyncNow());
             ASSERT_EQ(pair.Space().List("snap/").size(), 1u);
             pair.Space().Delete(pair.Second()); // as a device of a version that did not keep it would
         },
         "c2"},
        {"A left the space",
         [](TLatePair& pair) {
             pair.B.Engine->RemoveDevice(pair.A.Id());
             for (const TKXSyncObject& object : pair.Space().List("pk/"))
                 pair.Space().Delete(object.Name);
         },
         "<none>"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TLatePair pair;
        pair.A.Engine->SetDeviceName("Werkstatt-PC");
        ExpectOk(pair.A.Engine->SyncNow());
        pair.Listing->Hidden = {pair.Second()};
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(pair.B.Engine->Status().Awaited,
                  (std::vector<TKXAwaitedPackages>{{QStringLiteral("Werkstatt-PC"), 1, 0, {}}}));

        row.Then(pair);
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QString());
        EXPECT_EQ(ContactName(pair.B.Store, "c2"), QString::fromUtf8(row.C2OnB));
    }
}

// A change saved on B while B pulls is pending when an older or newer version from A arrives: the newer
// of the two ends on both devices.
TEST(SyncEngine, EditMadeWhileThePullRunsMeetsTheRemoteVersion) {
    const struct {
        const char* Name;
        int LocalSecond;
        const char* Survivor;
    } cases[] = {
        {"local edit newer than the remote one", 30, "B neu"},
        {"local edit older than the remote one", 5, "A neu"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        PutContact(pair.A.Store, "c1", "alt", Stamp(0));
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        PutContact(pair.A.Store, "c1", "A neu", Stamp(10));
        ExpectOk(pair.A.Engine->SyncNow());

        bool edited = false;
        pair.B.Engine->SetOnProgress([&](const TKXSyncProgress& progress) {
            if (progress.Phase == TKXSyncPhase::spPull && progress.Done == 0 && !edited) {
                edited = true;
                PutContact(pair.B.Store, "c1", "B neu", Stamp(row.LocalSecond));
            }
        });
        ExpectOk(pair.B.Engine->SyncNow());
        ASSERT_TRUE(edited);
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QString(row.Survivor));
        ExpectOk(pair.B.Engine->SyncNow());
        ExpectOk(pair.A.Engine->SyncNow());
        EXPECT_EQ(ContactName(pair.A.Store, "c1"), QString(row.Survivor));
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QString(row.Survivor));
    }
}

// The stop stays, and the run's message names the object and the way out, in the user's language.
TEST(SyncEngine, DamagedPackageIsNamedAndTheRunGoesOn) {
    TPair pair;
    PutContact(pair.A.Store, "c1", "Huber");
    ExpectOk(pair.A.Engine->SyncNow());
    PutContact(pair.A.Store, "c2", "Maier");
    ExpectOk(pair.A.Engine->SyncNow());
    const QString name = TKXSyncEngine::PackageName(pair.A.Id(), 1);
    const QByteArray whole = pair.Space().Get(name);
    QByteArray bytes = whole;
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    pair.Space().Put(name, bytes);
    for (int run = 0; run < 2; ++run) {
        const TKXSyncResult result = pair.B.Engine->SyncNow();
        ExpectOk(result);
        EXPECT_EQ(result.Damaged, QStringList{name});
        EXPECT_EQ(pair.B.Engine->Status().Damaged, QStringList{name});
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("<none>"));
        EXPECT_EQ(ContactName(pair.B.Store, "c2"), QStringLiteral("Maier"));
        EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), QStringLiteral("1"));
    }
    pair.Space().Put(name, whole);
    const TKXSyncResult mended = pair.B.Engine->SyncNow();
    ExpectOk(mended);
    EXPECT_TRUE(mended.Damaged.isEmpty());
    EXPECT_TRUE(pair.B.Engine->Status().Damaged.isEmpty());
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("Huber"));
}

// A package's name is "pk/<device>/<ten digits>.kxp" and nothing else: no sign, space, other digits
// or eleventh digit, and no number 0; whatever else stands under "pk/" is no package.
TEST(SyncEngine, OnlyTenPlainDigitsNameAPackage) {
    const struct {
        const char* Name;
        const char* Object;
        int64_t Number; // 0: no package
    } cases[] = {
        {"the first", "pk/d1/0000000001.kxp", 1},
        {"the last", "pk/d1/9999999999.kxp", 9999999999},
        {"number 0", "pk/d1/0000000000.kxp", 0},
        {"a leading plus", "pk/d1/+000000001.kxp", 0},
        {"a leading minus", "pk/d1/-000000001.kxp", 0},
        {"a leading space", "pk/d1/ 000000001.kxp", 0},
        {"a trailing space", "pk/d1/000000001 .kxp", 0},
        {"eleven digits", "pk/d1/00000000001.kxp", 0},
        {"eleven digits above the last", "pk/d1/10000000000.kxp", 0},
        {"nine digits", "pk/d1/000000001.kxp", 0},
        {"the largest 64-bit number", "pk/d1/9223372036854775807.kxp", 0},
        {"hexadecimal", "pk/d1/0x00000001.kxp", 0},
        {"digits of another script", "pk/d1/\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0661.kxp",
         0},
        {"another ending", "pk/d1/0000000001.kxs", 0},
        {"no device", "pk//0000000001.kxp", 0},
        {"a folder deeper", "pk/d1/x/0000000001.kxp", 0},
        {"outside the packages", "snap/d1/0000000001.kxp", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        QString device;
        int64_t number = 0;
        const bool parsed = TKXSyncEngine::ParsePackageName(QString::fromUtf8(row.Object), device, number);
        EXPECT_EQ(parsed, row.Number != 0);
        if (parsed) {
            EXPECT_EQ(device, QStringLiteral("d1"));
            EXPECT_EQ(number, row.Number);
            EXPECT_EQ(TKXSyncEngine::PackageName(device, number), QString::fromUtf8(row.Object));
        }
    }
}

// ---- hostile files, a stuck store, a large space ---------------------------------------------------

namespace {

// The result of a run of engine made on a thread of its own; inTime says whether it ended within a
// second. A run still waiting then (for a writer of a FIFO) is set free by opening fifo for writing,
// so the test ends either way.
TKXSyncResult RunWithinASecond(TKXSyncEngine& engine, const QString& fifo, bool& inTime) {
    std::promise<TKXSyncResult> ended;
    std::future<TKXSyncResult> result = ended.get_future();
    std::thread run([&] { ended.set_value(engine.SyncNow()); });
    inTime = result.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    run.join();
    return result.get();
}

// Calls that hang, as calls to a network mount or a service that stopped answering do, until released
// (or 3 s passed, so that a run that cannot leave them ends too). Counts the calls entered and those
// still inside, until each has ended.
class THang {
public:
    class TInside {
    public:
        explicit TInside(THang* hang) : FHang(hang) {}
        ~TInside() {
            if (FHang)
                FHang->Leave();
        }
        TInside(const TInside&) = delete;
        TInside& operator=(const TInside&) = delete;

    private:
        THang* FHang;
    };

    // Hangs when hang is true; the guard counts the call inside until it goes.
    TInside Enter(bool hang) {
        if (!hang)
            return TInside(nullptr);
        std::unique_lock lock(FLock);
        ++FEntered;
        ++FInside;
        FChanged.notify_all();
        FChanged.wait_for(lock, std::chrono::seconds(3), [this] { return FReleased; });
        return TInside(this);
    }
    // Waits up to timeout until calls hung that many times.
    bool WaitEntered(int times, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, timeout, [&] { return FEntered >= times; });
    }
    // Lets every call go on and waits up to 5 s until those still inside have ended.
    bool ReleaseAndWaitLeft() {
        std::unique_lock lock(FLock);
        FReleased = true;
        FChanged.notify_all();
        return FChanged.wait_for(lock, std::chrono::seconds(5), [this] { return FInside == 0; });
    }

private:
    void Leave() {
        const std::lock_guard lock(FLock);
        --FInside;
        FChanged.notify_all();
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    int FEntered = 0;
    int FInside = 0;
    bool FReleased = false;
};

enum class TStoreCall { scMake, scList, scGet, scPut, scDelete };

// A folder store whose calls of one kind on names with one prefix hang (THang).
class TStuckStore : public TKXFolderSyncStore {
public:
    TStuckStore(const QString& root, std::shared_ptr<THang> hang, TStoreCall call, const QString& prefix)
        : TKXFolderSyncStore(root), FHang(std::move(hang)), FCall(call), FPrefix(prefix) {}
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        const auto inside = Enter(TStoreCall::scList, prefix);
        return TKXFolderSyncStore::List(prefix);
    }
    QByteArray Get(const QString& name) override {
        const auto inside = Enter(TStoreCall::scGet, name);
        return TKXFolderSyncStore::Get(name);
    }
    void Put(const QString& name, const QByteArray& data) override {
        const auto inside = Enter(TStoreCall::scPut, name);
        TKXFolderSyncStore::Put(name, data);
    }
    void Delete(const QString& name) override {
        const auto inside = Enter(TStoreCall::scDelete, name);
        TKXFolderSyncStore::Delete(name);
    }

private:
    THang::TInside Enter(TStoreCall call, const QString& name) {
        return FHang->Enter(call == FCall && name.startsWith(FPrefix));
    }

    const std::shared_ptr<THang> FHang;
    const TStoreCall FCall;
    const QString FPrefix;
};

} // namespace

// A FIFO at a name a run reads, by name or from a listing, is refused at once with the object's name:
// moved.json on every run, space.json on joining. At a package's name it is passed over and named, and
// at a receipt's object it leaves only that receipt out, named; those runs end well.
TEST(SyncEngine, FifoInTheSyncFolderIsRefusedWithinASecond) {
    const struct {
        const char* Name;
        const char* Object; // %1: the device id of A
        bool Newcomer;      // the run is the first of a device that just joined
    } rows[] = {
        {"moved.json on a run of A", "moved.json", false},
        {"space.json on joining", "space.json", true},
        {"a package of A on joining", "pk/%1/0000000001.kxp", true},
        {"a receipt on joining", "att/att-r.kxb", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        PutContact(pair.A.Store, "c1", "Kontakt");
        WriteFile(pair.A.Engine->AttachmentRoot() + "/2026/r.pdf", "Beleg");
        PutAttachment(pair.A.Store, "att-r", "2026/r.pdf");
        ExpectOk(pair.A.Engine->SyncNow());
        TDevice newcomer(pair.Shared.Path());
        newcomer.Engine->JoinWithCode(pair.Code, "folder");
        const QString object = QString::fromUtf8(row.Object).arg(pair.A.Id());
        const QString path = pair.SpaceFolder() + "/" + object;
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        bool inTime = false;
        const TKXSyncResult result =
            RunWithinASecond(row.Newcomer ? *newcomer.Engine : *pair.A.Engine, path, inTime);
        EXPECT_TRUE(inTime);
        if (object.startsWith("att/")) {
            ExpectOk(result);
            EXPECT_EQ(result.AttSkipped, QStringList{"2026/r.pdf: im Speicher keine Datei"});
            EXPECT_EQ(ContactName(newcomer.Store, "c1"), QStringLiteral("Kontakt"));
            continue;
        }
        if (object.startsWith("pk/")) {
            ExpectOk(result);
            EXPECT_EQ(result.Damaged, QStringList{object});
            continue;
        }
        EXPECT_EQ(result.Status, TKXSyncState::ssError);
        EXPECT_EQ(result.Message.toStdString(), "Sync-Objekt ist keine Datei: " + object.toStdString());
    }
}

// A folder at a package's name is passed over and named, and its number awaited: the status says the
// package is missing, held up by a damaged object, and who replaces it. The device that wrote it reads
// that in the reader's record and writes a snapshot of its own, which brings the rows without anyone
// touching the storage; the folder stays.
TEST(SyncEngine, FolderAtAPackageIsAwaitedUntilItsWriterReplacesIt) {
    TPair pair;
    PutContact(pair.A.Store, "c1", "erste");
    ExpectOk(pair.A.Engine->SyncNow());
    PutContact(pair.A.Store, "c2", "zweite");
    ExpectOk(pair.A.Engine->SyncNow());
    const QString first = TKXSyncEngine::PackageName(pair.A.Id(), 1);
    pair.Space().Delete(first);
    ASSERT_TRUE(QDir().mkpath(pair.SpaceFolder() + "/" + first));

    const TKXSyncResult result = pair.B.Engine->SyncNow();
    ExpectOk(result);
    EXPECT_EQ(result.Damaged, QStringList{first});
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), QStringLiteral("zweite"));
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact WHERE id = 'c1'"), 0);
    const std::vector<TKXAwaitedPackages> awaited = pair.B.Engine->Status().Awaited;
    ASSERT_EQ(awaited.size(), 1u);
    EXPECT_EQ(awaited.front().Count, 1);
    EXPECT_EQ(awaited.front().Damaged, 1);
    EXPECT_EQ(awaited.front().Healer, QStringLiteral("Linux"));

    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("erste"));
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
    EXPECT_TRUE(QFileInfo(pair.SpaceFolder() + "/" + first).isDir());
}

// A folder at a receipt's object: the run that fetches it names the receipt and ends well; the rows
// still arrive, and the receipt does once the folder is gone.
TEST(SyncEngine, FolderAtAReceiptObjectIsNamedByTheRunThatFetchesIt) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    WriteFile(pair.A.Engine->AttachmentRoot() + "/2026/r.pdf", "Beleg");
    PutAttachment(pair.A.Store, "att-r", "2026/r.pdf");
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
    const QString object = "att/att-r.kxb";
    const QByteArray bytes = pair.Space().Get(object);
    pair.Space().Delete(object);
    ASSERT_TRUE(QDir().mkpath(pair.SpaceFolder() + "/" + object));

    const TKXSyncResult result = pair.B.Engine->SyncNow();
    ExpectOk(result);
    EXPECT_EQ(result.AttSkipped, QStringList{"2026/r.pdf: im Speicher keine Datei"});
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM attachment WHERE id = 'att-r'"), 1);
    const QString path = pair.B.Engine->AttachmentRoot() + "/2026/r.pdf";
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(QDir(pair.SpaceFolder() + "/" + object).removeRecursively());
    pair.Space().Put(object, bytes);
    EXPECT_EQ(pair.B.Engine->SyncNow().AttDown, 1);
    EXPECT_EQ(ReadFile(path), QByteArray("Beleg"));
}

// A folder where a device writes (its next package, its device record) ends its run with the object's
// name. The rows of a package not written stay in the outbox and go out under the next number, once the
// device has looked for the package and found none there; a reader passes the folder over, names it and
// applies the later package.
TEST(SyncEngine, FolderWhereADeviceWritesIsNamed) {
    const struct {
        const char* Name;
        bool Package;
    } rows[] = {{"the next package", true}, {"the device record", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        const QString object =
            row.Package ? TKXSyncEngine::PackageName(pair.A.Id(), pair.A.Get("sync.seq").toLongLong() + 1)
                        : "dev/" + pair.A.Id() + ".json";
        const QString folder = pair.SpaceFolder() + "/" + object;
        QFile::remove(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        PutContact(pair.A.Store, "c1", "Kontakt");
        const TKXSyncResult result = pair.A.Engine->SyncNow();
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Message.toStdString(), "Sync-Objekt ist keine Datei: " + object.toStdString());
        EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM sync_outbox"), row.Package ? 1 : 0);
        if (!row.Package)
            continue;
        PutContact(pair.A.Store, "c2", "später"); // goes out under the number above the folder's
        ExpectOk(pair.A.Engine->SyncNow());
        const TKXSyncResult got = pair.B.Engine->SyncNow();
        ExpectOk(got);
        EXPECT_EQ(got.Damaged, QStringList{object});
        EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());

        ASSERT_TRUE(QDir(folder).removeRecursively());
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("Kontakt"));
        EXPECT_EQ(ContactName(pair.B.Store, "c2"), QStringLiteral("später"));
    }
}

// Another device's record that cannot be read (a folder at its name, bytes that do not decode) is
// left out of the device list and of compaction, and the log names it; the run still ends well.
TEST(SyncEngine, UnreadableDeviceRecordIsLeftOutAndNamedInTheLog) {
    const struct {
        const char* Name;
        bool Folder;
    } rows[] = {{"a folder at the record's name", true}, {"a record that does not decode", false}};
    static QStringList* sink = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const QString record = "dev/" + pair.B.Id() + ".json";
        pair.Space().Delete(record);
        if (row.Folder)
            ASSERT_TRUE(QDir().mkpath(pair.SpaceFolder() + "/" + record));
        else
            pair.Space().Put(record, "kein Datensatz");
        // The run compacts: every package above none.
        pair.A.Engine->PackThreshold = 0;
        pair.A.Engine->CompactMinAgeDays = 0;
        PutContact(pair.A.Store, "c1", "Kontakt");

        QStringList log;
        sink = &log;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
        const TKXSyncResult result = pair.A.Engine->SyncNow();
        const std::vector<TKXSyncDevice> devices = pair.A.Engine->Devices();
        qInstallMessageHandler(previous);

        ExpectOk(result);
        EXPECT_EQ(result.SwallowedFailures, 1);
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices.front().Id, pair.A.Id());
        const QString named = "Gerätedatensatz " + record + " übergangen";
        EXPECT_EQ(log.filter(named).size(), 2) << log.join('\n').toStdString();
    }
}

// Cancel ends a run stuck in any store call within a second, and freeing the engine takes no longer;
// the calls left behind end on their own later, when the store answers.
TEST(SyncEngine, CancelEndsARunStuckInAnyStoreCallAndTheEngineGoesAtOnce) {
    const struct {
        const char* Name;
        TStoreCall Call;
        const char* Prefix;
    } rows[] = {
        {"making the store", TStoreCall::scMake, ""},
        {"listing the packages", TStoreCall::scList, "pk/"},
        {"reading the move notice", TStoreCall::scGet, "moved.json"},
        {"uploading a package", TStoreCall::scPut, "pk/"},
        {"writing the device record", TStoreCall::scPut, "dev/"},
        {"removing a package read by all", TStoreCall::scDelete, "pk/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        // Every package goes once a snapshot has it: the run removes one.
        pair.A.Engine->PackThreshold = 0;
        pair.A.Engine->CompactMinAgeDays = 0;
        const auto hang = std::make_shared<THang>();
        const auto stuck = std::make_shared<TStuckStore>(pair.SpaceFolder(), hang, row.Call, row.Prefix);
        pair.A.Engine->SetStoreFactory(
            [hang, stuck, make = row.Call == TStoreCall::scMake](const QString&, const QString&) {
                const auto inside = hang->Enter(make);
                return stuck;
            });
        PutContact(pair.A.Store, "c1", "erste");
        pair.A.Engine->SyncAsync();
        ASSERT_TRUE(hang->WaitEntered(1));
        QElapsedTimer timer;
        timer.start();
        pair.A.Engine->Cancel();
        EXPECT_TRUE(pair.A.Engine->WaitIdle(1000));
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(pair.A.Get("sync.status"), QStringLiteral("cancelled"));

        // The next run is stuck in the same call when the engine goes.
        PutContact(pair.A.Store, "c2", "zweite");
        for (int i = 0; i < 1000 && !hang->WaitEntered(2, std::chrono::milliseconds(5)); ++i)
            pair.A.Engine->SyncAsync();
        ASSERT_TRUE(hang->WaitEntered(2));
        timer.restart();
        pair.A.Engine.reset();
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(GetSyncSetting(pair.A.Store, "sync.status"), QStringLiteral("cancelled"));
        EXPECT_TRUE(hang->ReleaseAndWaitLeft());
    }
}

// A space of 30,000 refuels: its snapshot (above the bound the folder store once set for every
// object) goes through the folder store, and a new device joins the space from it.
TEST(SyncEngine, LargeSpaceSyncsThroughTheFolderAndANewDeviceJoinsFromItsSnapshot) {
    constexpr int KRefuels = 30000;
    TPair pair;
    // The test's own databases need not wait for the disk.
    for (TDevice* device : {&pair.A, &pair.B})
        device->Store.Exec("PRAGMA synchronous = OFF");
    TKXRepo repo(pair.A.Store);
    TKXVehicle vehicle;
    vehicle.Name = QStringLiteral("Schlepper");
    vehicle.VehicleTypeId = QStringLiteral("vt.car");
    repo.Save(vehicle);
    {
        const TKXStoreLock lock(pair.A.Store);
        RunInTransaction(pair.A.Store, [&] {
            TKXImportWriter writer(pair.A.Store);
            const QString importId = NewId();
            for (int i = 0; i < KRefuels; ++i) {
                TKXEntry refuel;
                refuel.VehicleId = vehicle.Id;
                refuel.Kind = ekFuel;
                refuel.Date = EncodeDate(1990, 1, 1) + i / 2;
                refuel.CounterValue = 10000 + 45.5 * i;
                refuel.Amount = Currency::FromRaw(600000 + 37 * i);
                refuel.Note = QStringLiteral("Tankung %1").arg(i);
                refuel.HasFuel = true;
                refuel.Fuel.Quantity = 30 + (i % 200) / 10.0;
                refuel.Fuel.StationName = QStringLiteral("Tankstelle am Ring");
                writer.Insert(refuel, importId);
            }
        });
    }
    // The push's packages are compacted into a snapshot at once, so a newcomer has only the snapshot.
    pair.A.Engine->PackThreshold = 10;
    pair.A.Engine->CompactMinAgeDays = 0;
    const TKXSyncResult sent = pair.A.Engine->SyncNow();
    ExpectOk(sent);
    EXPECT_GT(sent.Sent, 2 * KRefuels);
    const std::vector<TKXSyncObject> snapshots = pair.Space().List("snap/");
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_GT(snapshots.front().Size, SyncContainerBound(KSyncAttachmentLimit));
    EXPECT_TRUE(pair.Space().List("pk/").empty());

    const TKXSyncResult joined = pair.B.Engine->SyncNow();
    ExpectOk(joined);
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM entry_fuel"), KRefuels);
    EXPECT_EQ(pair.B.Store.ScalarStr("SELECT note FROM entry ORDER BY counter_value DESC LIMIT 1", {}, {}),
              QStringLiteral("Tankung %1").arg(KRefuels - 1));
    EXPECT_EQ(pair.B.Get("sync.read." + pair.A.Id()), pair.A.Get("sync.seq"));
}

// ---- three devices, random work ----------------------------------------------------------------------

TEST(SyncEngine, ThreeDevicesWithRandomEditsConverge) {
    test::TTempDir shared;
    TDevice devices[3] = {TDevice(shared.Path()), TDevice(shared.Path()), TDevice(shared.Path())};
    // Hundreds of runs: the test's own databases need not wait for the disk.
    for (TDevice& device : devices)
        device.Store.Exec("PRAGMA synchronous = OFF");
    const QString code = devices[0].Engine->SetupNew("folder");
    ExpectOk(devices[0].Engine->SyncNow());
    for (int d = 1; d < 3; ++d)
        devices[d].Engine->JoinWithCode(code, "folder");
    std::mt19937 random(4711);
    const QDateTime base(QDate(2026, 11, 2), QTime(10, 0), QTimeZone::utc());
    for (int round = 0; round < 200; ++round) {
        TDevice& device = devices[random() % 3];
        const QString updated = base.addSecs(round).toString("yyyy-MM-ddTHH:mm:ssZ");
        for (int op = 0, ops = 1 + int(random() % 3); op < ops; ++op) {
            const QString id = QString("c%1").arg(random() % 12);
            switch (random() % 6) {
            case 0:
                device.Store.Exec("DELETE FROM contact WHERE id = :i", {id});
                break;
            case 1:
                device.Store.Exec("UPDATE contact SET deleted = 1, updated_at = :u WHERE id = :i",
                                  {updated, id});
                break;
            case 2: {
                const QString file = QString("r/%1-%2.bin").arg(round).arg(op);
                WriteFile(device.Engine->AttachmentRoot() + "/" + file, QByteArray::number(round));
                PutAttachment(device.Store, QString("a%1-%2").arg(round).arg(op), file);
                break;
            }
            case 5: { // a vehicle with an entry, deleted before it was ever sent
                const QString vehicle = QString("v%1-%2").arg(round).arg(op);
                device.Store.Exec("INSERT INTO vehicle (id, vehicle_type_id, name, created_at, updated_at) "
                                  "VALUES (:i, 'vt.car', 'Wagen', :u, :u)",
                                  {vehicle, updated});
                device.Store.Exec("INSERT INTO entry (id, vehicle_id, kind, date, created_at, updated_at) "
                                  "VALUES (:e, :i, 1, '2026-11-02', :u, :u)",
                                  {"e" + vehicle, vehicle, updated});
                device.Store.Exec("UPDATE vehicle SET deleted = 1 WHERE id = :i", {vehicle});
                break;
            }
            default:
                PutContact(device.Store, id, QString("Name %1").arg(round), updated);
            }
        }
        const TKXSyncResult result = device.Engine->SyncNow();
        ASSERT_TRUE(result.Ok) << round << " " << result.Message.toStdString();
    }
    for (int pass = 0; pass < 2; ++pass)
        for (TDevice& device : devices)
            ExpectOk(device.Engine->SyncNow());

    const auto rowsOf = [](TDevice& device) {
        QStringList rows;
        auto query = device.Store.NewQuery("SELECT id, name, deleted FROM contact ORDER BY id");
        for (query->Open(); !query->Eof(); query->Next())
            rows << query->Str(0) + "|" + query->Str(1) + "|" + query->Str(2);
        rows << LinkedRows(device.Store, false);
        auto files = device.Store.NewQuery("SELECT id, file_name FROM attachment ORDER BY id");
        for (files->Open(); !files->Eof(); files->Next())
            rows << files->Str(0) + "|" + ReadFile(device.Engine->AttachmentRoot() + "/" + files->Str(1));
        return rows;
    };
    const QStringList first = rowsOf(devices[0]);
    EXPECT_FALSE(first.isEmpty());
    for (int d = 1; d < 3; ++d)
        EXPECT_EQ(rowsOf(devices[d]), first) << "device " << d;
}
