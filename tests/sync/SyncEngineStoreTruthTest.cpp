// What a run takes from the store, whatever a device's clock says or what stands at an object's name:
// a snapshot written with a clock far ahead, runs with nothing new, objects at a snapshot's name that
// are no snapshot.
#include "sync/SyncEngine.h"

#include "core/SyncLocal.h"
#include "sync/SyncContainerBound.h"
#include "tests/sync/SyncEngineFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::synctest;

namespace {

void CompactEagerlyAt(TDevice& device) {
    device.Engine->PackThreshold = 0;
    device.Engine->CompactMinAgeDays = 0;
    device.Engine->SnapshotMinHours = 0;
}

// Each device runs in turn, rounds times; every run must be ok.
void RunRounds(const std::vector<TDevice*>& devices, int rounds) {
    for (int round = 0; round < rounds; ++round)
        for (TDevice* device : devices)
            ExpectOk(device->Engine->SyncNow());
}

// How many times the store was asked for a snapshot's bytes.
int SnapshotFetches(const TLateListingStore& store) {
    int fetches = 0;
    for (const auto& fetched : store.Fetches)
        if (fetched.first.startsWith("snap/"))
            fetches += fetched.second;
    return fetches;
}

// A store that counts fetches, and answers the get of a device record with an earlier version of it
// while one is set, as a cloud store that has not caught up does.
class TStaleRecordStore : public TLateListingStore {
public:
    using TLateListingStore::TLateListingStore;
    QByteArray Get(const QString& name) override {
        const auto stale = StaleRecords.find(name);
        return stale != StaleRecords.end() ? stale->second : TLateListingStore::Get(name);
    }
    std::map<QString, QByteArray> StaleRecords;
};

// A writes c1 and c2 in packages 1 and 3: the upload that took number 2 failed, so its record gives 2
// up from then on. Runs its records in the store first.
void WriteWithAGap(TPair& pair) {
    pair.A.Engine->SetMaxRowsPerPackage(1);
    RunRounds({&pair.A, &pair.B}, 1);
    PutContact(pair.A.Store, "c1", "c1");
    ExpectOk(pair.A.Engine->SyncNow());
    auto faulty = std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
    faulty->FailPackages = true;
    pair.A.Engine->SetStoreFactory([faulty](const QString&, const QString&) { return faulty; });
    PutContact(pair.A.Store, "c2", "c2");
    EXPECT_EQ(pair.A.Engine->SyncNow().Status, TKXSyncState::ssError);
    pair.A.Engine->SetStoreFactory(nullptr);
    ExpectOk(pair.A.Engine->SyncNow());
    ASSERT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{1, 3}));
}

QString RecordName(TDevice& device) {
    return "dev/" + device.Id() + ".json";
}

} // namespace

// B's clock runs a year ahead during one compaction, so its snapshot's name and time lie a year ahead.
// With the clock right again, A writes more and both compact eagerly: the store shrinks as it does with
// right clocks, and nothing is awaited.
TEST(SyncEngineStoreTruth, ASnapshotWrittenAYearAheadHoldsNoPackageInTheStore) {
    // Before the pair: the engines' clocks read them until the engines are gone.
    int64_t now = QDateTime::currentMSecsSinceEpoch();
    int64_t aheadOfB = int64_t{365} * 24 * 3600 * 1000;
    TPair pair;
    for (TDevice* device : {&pair.A, &pair.B}) {
        CompactEagerlyAt(*device);
        device->Engine->SetMaxRowsPerPackage(1);
    }
    pair.A.Engine->SetClock([&now] { return now; });
    pair.B.Engine->SetClock([&now, &aheadOfB] { return now + aheadOfB; });
    // Both records in the store first: A's packages then wait for B to read them.
    RunRounds({&pair.A, &pair.B}, 1);
    for (const char* id : {"c1", "c2", "c3"})
        PutContact(pair.A.Store, id, id);
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty()) << "B compacted a year ahead";

    aheadOfB = 0;
    for (const char* id : {"c4", "c5", "c6"})
        PutContact(pair.A.Store, id, id);
    for (int minute = 1; minute <= 4; ++minute) {
        now += 60000;
        RunRounds({&pair.A, &pair.B}, 1);
    }
    EXPECT_LE(PackagesOf(pair, pair.A.Id()).size(), 1u);
    EXPECT_EQ(ContactsOf(pair.B.Store), KAllThree);
    EXPECT_EQ(ContactName(pair.B.Store, "c6"), "c6");
    for (TDevice* device : {&pair.A, &pair.B})
        EXPECT_TRUE(device->Engine->Status().Awaited.empty());
}

// A run with nothing new fetches no snapshot: not by a device alone in its space, nor by one whose
// partner wrote nothing, though neither has read a package of another device.
TEST(SyncEngineStoreTruth, RunsWithNothingNewFetchNoSnapshot) {
    for (const bool partner : {false, true}) {
        SCOPED_TRACE(partner ? "a partner that wrote nothing" : "alone in its space");
        test::TTempDir shared;
        TDevice a(shared.Path());
        const QString code = a.Engine->SetupNew("folder");
        CompactEagerlyAt(a);
        PutContact(a.Store, "c1", "c1");
        ExpectOk(a.Engine->SyncNow());
        TDevice b(shared.Path());
        if (partner) {
            b.Engine->JoinWithCode(code, "folder");
            ExpectOk(b.Engine->SyncNow());
            ASSERT_EQ(ContactName(b.Store, "c1"), "c1");
        }
        QString payload;
        ParseSyncCode(code, payload);
        auto store = std::make_shared<TLateListingStore>(shared.Path() + "/Karvex-Sync/" +
                                                         DeriveSyncKeys(payload).SpaceId);
        ASSERT_FALSE(store->List("snap/").empty());
        a.Engine->SetStoreFactory([store](const QString&, const QString&) { return store; });
        for (int run = 0; run < 3; ++run) {
            const TKXSyncResult result = a.Engine->SyncNow();
            ExpectOk(result);
            EXPECT_EQ(result.Received, 0);
        }
        EXPECT_EQ(SnapshotFetches(*store), 0);
    }
}

// Something at the name of the newest snapshot that is no snapshot (a folder, a link, a file above the
// bound of every object the engine writes): every run stays ok and names it, rows keep flowing both
// ways, and a device that joins gets every row.
TEST(SyncEngineStoreTruth, NoSnapshotAtASnapshotsNameStopsNoDevice) {
    enum class TPlanted { Folder, Link, TooLarge };
    const struct {
        const char* Name;
        TPlanted Planted;
    } cases[] = {
        {"a folder", TPlanted::Folder},
        {"a link to a snapshot", TPlanted::Link},
        {"a file above the bound", TPlanted::TooLarge},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        CompactEagerlyAt(pair.A);
        PutContact(pair.A.Store, "c1", "c1");
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const std::vector<TKXSyncObject> written = pair.Space().List("snap/");
        ASSERT_FALSE(written.empty());
        const QString planted = "snap/99999999999999999-" + pair.A.Id() + ".kxs";
        const QString path = pair.SpaceFolder() + "/" + planted;
        switch (row.Planted) {
        case TPlanted::Folder:
            ASSERT_TRUE(QDir().mkpath(path));
            break;
        case TPlanted::Link:
            ASSERT_TRUE(QFile::link(pair.SpaceFolder() + "/" + written.back().Name, path));
            break;
        case TPlanted::TooLarge: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(KSyncObjectBound + 1));
            break;
        }
        }

        PutContact(pair.A.Store, "c2", "c2");
        PutContact(pair.B.Store, "c3", "c3");
        TDevice c(pair.Shared.Path());
        c.Engine->JoinWithCode(pair.Code, "folder");
        for (int round = 0; round < 3; ++round) {
            for (TDevice* device : {&pair.A, &pair.B, &c}) {
                ExpectOk(device->Engine->SyncNow());
                EXPECT_TRUE(device->Engine->Status().Damaged.contains(planted))
                    << device->Engine->Status().Damaged.join(", ").toStdString();
            }
        }
        for (TDevice* device : {&pair.A, &pair.B, &c})
            EXPECT_EQ(ContactsOf(device->Store), KAllThree);
    }
}

// B sends c2, then after a backup adds c1; that upload lands but its answer is lost. A reads it and
// compacts at once, and B restores the backup and runs while its listing does not show A's snapshot
// yet. The package stays in the store until B's record counts it, so B finds it by its name and reads
// it back, also when the upload of c2 had lost its answer too (B had no record then). Both end with c1
// and await nothing.
TEST(SyncEngineStoreTruth, AnUnheardUploadStaysUntilItsRestoredMakerReadsItBack) {
    for (const bool firstRunEnded : {true, false}) {
        SCOPED_TRACE(firstRunEnded ? "B's first run ended" : "B's first upload lost its answer too");
        TPair pair;
        CompactEagerlyAt(pair.A);
        ExpectOk(pair.A.Engine->SyncNow());
        auto faulty =
            std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
        faulty->LoseAnswers = true;
        const auto runUnheard = [&pair, &faulty] {
            pair.B.Engine->SetStoreFactory([faulty](const QString&, const QString&) { return faulty; });
            EXPECT_EQ(pair.B.Engine->SyncNow().Status, TKXSyncState::ssError);
            pair.B.Engine->SetStoreFactory(nullptr);
        };
        PutContact(pair.B.Store, "c2", "c2");
        if (firstRunEnded)
            ExpectOk(pair.B.Engine->SyncNow());
        else
            runUnheard();
        ExpectOk(pair.A.Engine->SyncNow());
        const QString backup = BackUp(pair.B, "b.db");
        PutContact(pair.B.Store, "c1", "c1");
        runUnheard();
        ExpectOk(pair.A.Engine->SyncNow());
        ASSERT_EQ(ContactName(pair.A.Store, "c1"), QStringLiteral("c1"));

        Restore(pair.B, backup);
        auto lagging = std::make_shared<TLateListingStore>(pair.SpaceFolder());
        for (const TKXSyncObject& snapshot : lagging->List("snap/"))
            lagging->Hidden.insert(snapshot.Name);
        pair.B.Engine->SetStoreFactory([lagging](const QString&, const QString&) { return lagging; });
        ExpectOk(pair.B.Engine->SyncNow());
        pair.B.Engine->SetStoreFactory(nullptr);
        RunUntilQuiet({&pair.A, &pair.B});
        for (TDevice* device : {&pair.A, &pair.B}) {
            SCOPED_TRACE(device == &pair.A ? "A" : "B");
            EXPECT_EQ(ContactsOf(device->Store), (QStringList{"c1", "c2", "<none>"}));
            EXPECT_TRUE(device->Engine->Status().Awaited.empty());
        }
    }
}

// B awaits A's number 2 (A's record, which gives it up, is gone before B reads A's packages), compacts
// A's packages away into a snapshot that lacks number 2, and forgets A, which is no longer in the
// space. Its snapshot holds nothing B did not have of A: no later run fetches it.
TEST(SyncEngineStoreTruth, ASnapshotOfADeviceForgottenIsNotFetchedAtEveryRun) {
    TPair pair;
    WriteWithAGap(pair);
    pair.B.Engine->RemoveDevice(pair.A.Id());
    CompactEagerly(pair.B);
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
    ASSERT_FALSE(pair.B.Engine->Status().Awaited.empty());
    pair.B.Engine->PackThreshold = 1000;
    pair.B.Engine->SnapshotMinHours = 1000;

    auto store = std::make_shared<TLateListingStore>(pair.SpaceFolder());
    pair.B.Engine->SetStoreFactory([store](const QString&, const QString&) { return store; });
    for (int run = 0; run < 3; ++run)
        ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(SnapshotFetches(*store), 0);
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), "c2");
}

// B awaits A's number 2 (its get of A's record answers the version from before A gave 2 up). A
// compacts its packages into a snapshot that holds everything A wrote, and then leaves the space. The
// run of B that finds A gone takes that snapshot before it forgets A; the runs after it fetch nothing.
TEST(SyncEngineStoreTruth, ASnapshotHoldingWhatAGoneDeviceWasAwaitedForIsTakenBeforeItIsForgotten) {
    TPair pair;
    QFile record(pair.SpaceFolder() + "/" + RecordName(pair.A));
    RunRounds({&pair.A, &pair.B}, 1);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray before = record.readAll();
    record.close();
    WriteWithAGap(pair);
    auto store = std::make_shared<TStaleRecordStore>(pair.SpaceFolder());
    store->StaleRecords[RecordName(pair.A)] = before;
    pair.B.Engine->SetStoreFactory([store](const QString&, const QString&) { return store; });
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_FALSE(pair.B.Engine->Status().Awaited.empty());
    store->StaleRecords.clear();
    CompactEagerly(pair.A);
    ExpectOk(pair.A.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
    pair.B.Engine->RemoveDevice(pair.A.Id());

    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
    store->Fetches.clear();
    for (int run = 0; run < 2; ++run)
        ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(SnapshotFetches(*store), 0);
    EXPECT_EQ(ContactsOf(pair.B.Store), (QStringList{"c1", "c2", "<none>"}));
}
