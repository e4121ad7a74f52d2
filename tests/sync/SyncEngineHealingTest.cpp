// Damage that no device made and no one repairs by hand: a package or snapshot that no longer opens, an
// upload whose answer never came, a listing that still shows a snapshot removed since. The devices that
// hold the rows replace what is damaged with snapshots of their own, and every device ends with every row.
#include "sync/SyncEngine.h"

#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncDeviceRecord.h"
#include "sync/SyncView.h"
#include "tests/support/KilledChild.h"
#include "tests/sync/SyncEngineFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace kx;
using namespace kx::synctest;

namespace {

const QString KAllInSync = QStringLiteral("Alles synchronisiert");

// Cuts an object in the space's folder down to its first bytes, as a copy broken off does.
void TruncateHealingObject(TPair& pair, const QString& name) {
    QFile file(pair.SpaceFolder() + "/" + name);
    ASSERT_TRUE(file.exists()) << name.toStdString();
    ASSERT_TRUE(file.resize(5)) << name.toStdString();
}

// A sends the three rows, one package each.
void WriteOneRowPackages(TPair& pair) {
    pair.A.Engine->SetMaxRowsPerPackage(1);
    for (const QString& id : KAllThree)
        PutContact(pair.A.Store, id, id);
    ExpectOk(pair.A.Engine->SyncNow());
}

bool HealingObjectExists(TPair& pair, const QString& name) {
    return QFile::exists(pair.SpaceFolder() + "/" + name);
}

// The packages of awaited that a damaged object holds up, summed over the devices.
int64_t DamagedAwaited(const TKXSyncStatus& status) {
    int64_t damaged = 0;
    for (const TKXAwaitedPackages& entry : status.Awaited)
        damaged += entry.Damaged;
    return damaged;
}

// A folder store whose listing of the snapshots still shows one removed since (with the tag it had
// while it lay there) and does not show others yet, as a lagging cloud listing does.
class THealingGhostListing : public TKXFolderSyncStore {
public:
    using TKXFolderSyncStore::TKXFolderSyncStore;
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        std::vector<TKXSyncObject> listed = TKXFolderSyncStore::List(prefix);
        std::erase_if(listed, [this](const TKXSyncObject& object) { return Hidden.count(object.Name) > 0; });
        for (const TKXSyncObject& ghost : Ghosts)
            if (ghost.Name.startsWith(prefix))
                listed.push_back(ghost);
        return listed;
    }
    std::vector<TKXSyncObject> Ghosts;
    std::set<QString> Hidden;
};

} // namespace

// ---- uploads whose answer never came --------------------------------------------------------------

// After a backup A changes c1 and adds c2; the upload lands but A never hears so (the answer is lost,
// or the program is killed right after the package landed), and B applies it. A then restores the
// backup. The package A could not confirm is found in the store and read back like any other A wrote
// after the backup; one damaged or replaced since B applied it still counts as written, and comes back
// from B's snapshot. Both devices end with A's newer rows and await nothing.
TEST(SyncEngineHealing, ARestoreReadsBackAnUploadWhoseAnswerNeverCame) {
    enum TDamage { None, CutShort, FolderInItsPlace };
    const struct {
        const char* Name;
        bool Killed;
        TDamage Damage;
    } cases[] = {{"the answer lost", false, None},
                 {"killed right after the package landed", true, None},
                 {"the answer lost, the package cut short later", false, CutShort},
                 {"the answer lost, a folder put in the package's place later", false, FolderInItsPlace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool killed = c.Killed;
        TPair pair;
        PutContact(pair.A.Store, "c1", "alt");
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        PutContact(pair.A.Store, "c1", "neu", Stamp(5));
        PutContact(pair.A.Store, "c2", "c2", Stamp(5));
        LandUnheard(pair, killed);
        ASSERT_EQ(PackagesOf(pair, pair.A.Id()).size(), 2u) << "the second package landed";
        ASSERT_FALSE(pair.A.Get("sync.seq_open").isEmpty()) << "A never heard that it landed";
        ExpectOk(pair.B.Engine->SyncNow());
        ASSERT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("neu"));
        const QString landed = TKXSyncEngine::PackageName(pair.A.Id(), 2);
        if (c.Damage == CutShort)
            TruncateHealingObject(pair, landed);
        if (c.Damage == FolderInItsPlace)
            ASSERT_TRUE(QFile::remove(pair.SpaceFolder() + "/" + landed) &&
                        QDir().mkpath(pair.SpaceFolder() + "/" + landed));

        Restore(pair.A, backup);
        RunUntilQuiet({&pair.A, &pair.B});
        RunUntilQuiet({&pair.A, &pair.B});
        for (TDevice* device : {&pair.A, &pair.B}) {
            SCOPED_TRACE(device == &pair.A ? "A" : "B");
            EXPECT_EQ(ContactName(device->Store, "c1"), QStringLiteral("neu"));
            EXPECT_EQ(ContactName(device->Store, "c2"), QStringLiteral("c2"));
            EXPECT_TRUE(device->Engine->Status().Awaited.empty());
        }
    }
}

// As above, but B compacts before A runs again, and A's listing does not show B's snapshot yet. The
// package A never heard of stays in the store until A's record says A read it: A finds it by name
// after the restore, reads it back and ends with its own newer row, as B does.
TEST(SyncEngineHealing, AnUploadItsWriterNeverHeardOfOutlivesCompactionUntilItIsReadBack) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed right after the package landed" : "the answer lost");
        TPair pair;
        PutContact(pair.A.Store, "c1", "alt");
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        PutContact(pair.A.Store, "c1", "neu", Stamp(5));
        LandUnheard(pair, killed);
        ASSERT_EQ(PackagesOf(pair, pair.A.Id()).count(2), 1u) << "the second package landed";

        CompactEagerly(pair.B);
        ExpectOk(pair.B.Engine->SyncNow());
        ASSERT_EQ(ContactName(pair.B.Store, "c1"), QStringLiteral("neu"));
        ASSERT_FALSE(pair.Space().List("snap/").empty()) << "B wrote a snapshot";
        EXPECT_EQ(PackagesOf(pair, pair.A.Id()).count(2), 1u) << "A has not read it yet";

        Restore(pair.A, backup);
        auto listing = std::make_shared<TLateListingStore>(pair.SpaceFolder());
        for (const TKXSyncObject& object : pair.Space().List("snap/"))
            listing->Hidden.insert(object.Name);
        pair.A.Engine->SetStoreFactory([listing](const QString&, const QString&) { return listing; });
        ExpectOk(pair.A.Engine->SyncNow());
        EXPECT_EQ(ContactName(pair.A.Store, "c1"), QStringLiteral("neu"));

        listing->Hidden.clear();
        RunUntilQuiet({&pair.A, &pair.B});
        for (TDevice* device : {&pair.A, &pair.B}) {
            SCOPED_TRACE(device == &pair.A ? "A" : "B");
            EXPECT_EQ(ContactName(device->Store, "c1"), QStringLiteral("neu"));
            EXPECT_TRUE(device->Engine->Status().Awaited.empty());
        }
    }
}

// ---- damaged packages ------------------------------------------------------------------------------

// One of A's three packages no longer opens: the newest, or one with a later one after it. B's run is
// ok, names it, holds the other rows and says which device replaces it, never "Alles synchronisiert".
// A reads B's record at its next run and writes a snapshot of its own, which B takes at its next: B
// holds the row and awaits nothing, and the damaged object is left where it is.
TEST(SyncEngineHealing, ADamagedPackageIsReplacedByItsMakersSnapshot) {
    const struct {
        const char* Name;
        int64_t Damaged;
    } cases[] = {
        {"the newest package damaged", 3},
        {"a package in the middle damaged", 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        WriteOneRowPackages(pair);
        ASSERT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{1, 2, 3}));
        const QString damaged = TKXSyncEngine::PackageName(pair.A.Id(), row.Damaged);
        const QString lost = QString("c%1").arg(row.Damaged);
        TruncateHealingObject(pair, damaged);

        const TKXSyncResult result = pair.B.Engine->SyncNow();
        ExpectOk(result);
        EXPECT_TRUE(result.Damaged.contains(damaged)) << result.Damaged.join(", ").toStdString();
        const TKXSyncStatus status = pair.B.Engine->Status();
        EXPECT_TRUE(status.Damaged.contains(damaged));
        for (const QString& id : KAllThree)
            EXPECT_EQ(ContactName(pair.B.Store, id), id == lost ? QStringLiteral("<none>") : id)
                << id.toStdString();
        ASSERT_EQ(status.Awaited.size(), 1u);
        EXPECT_EQ(status.Awaited[0].Count, 1);
        EXPECT_EQ(status.Awaited[0].Damaged, 1);
        EXPECT_FALSE(status.Awaited[0].Healer.isEmpty());
        EXPECT_NE(SyncViewOf(status, true).Headline, KAllInSync);

        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        EXPECT_EQ(ContactsOf(pair.B.Store), KAllThree);
        EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
        EXPECT_TRUE(HealingObjectExists(pair, damaged));
    }
}

// C read A's packages 1 to 3 and wrote a snapshot that holds them; they stay, since B has not read
// them. Then package 2 or 3 is damaged. B, which has read of the space before, fetches it, names it
// and takes C's snapshot for it in that same run: B holds every row and awaits nothing.
TEST(SyncEngineHealing, ADamagedPackageIsTakenFromAnotherDevicesSnapshot) {
    const struct {
        const char* Name;
        int64_t Damaged;
    } cases[] = {
        {"the middle package damaged", 2},
        {"the last package damaged", 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        TDevice c(pair.Shared.Path());
        c.Engine->JoinWithCode(pair.Code, "folder");
        PutContact(c.Store, "k", "von C");
        ExpectOk(c.Engine->SyncNow());
        // B has read C's package, so it reads A's packages rather than starting from a snapshot.
        ExpectOk(pair.B.Engine->SyncNow());
        ASSERT_EQ(ContactName(pair.B.Store, "k"), QStringLiteral("von C"));

        WriteOneRowPackages(pair);
        ASSERT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{1, 2, 3}));
        CompactEagerly(c);
        ExpectOk(c.Engine->SyncNow());
        ASSERT_EQ(pair.Space().List("snap/").size(), 1u);
        ASSERT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{1, 2, 3})) << "B has not read them";

        const QString damaged = TKXSyncEngine::PackageName(pair.A.Id(), row.Damaged);
        TruncateHealingObject(pair, damaged);
        const TKXSyncResult result = pair.B.Engine->SyncNow();
        ExpectOk(result);
        EXPECT_TRUE(result.Damaged.contains(damaged)) << result.Damaged.join(", ").toStdString();
        EXPECT_EQ(ContactsOf(pair.B.Store), KAllThree);
        EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
    }
}

// ---- damaged snapshots -----------------------------------------------------------------------------

// B compacted A's packages into the only snapshot, which is then damaged. C joins: its run is ok, names
// the snapshot and awaits what the records say A wrote, with a headline that says rows are missing. A
// and B, with their usual limits, each write a snapshot of their own at their next run, and C's next
// run holds every row and awaits nothing.
TEST(SyncEngineHealing, AJoinWhileTheOnlySnapshotIsDamagedEndsWithEveryRow) {
    TPair pair;
    WriteOneRowPackages(pair);
    CompactEagerly(pair.B);
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
    const std::vector<TKXSyncObject> snapshots = pair.Space().List("snap/");
    ASSERT_EQ(snapshots.size(), 1u);
    const QString damaged = snapshots.front().Name;
    TruncateHealingObject(pair, damaged);
    pair.B.NewEngine(); // B's usual limits again

    TDevice c(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    const TKXSyncResult joined = c.Engine->SyncNow();
    ExpectOk(joined);
    EXPECT_TRUE(joined.Damaged.contains(damaged)) << joined.Damaged.join(", ").toStdString();
    const TKXSyncStatus status = c.Engine->Status();
    EXPECT_FALSE(status.Awaited.empty());
    EXPECT_GT(DamagedAwaited(status), 0);
    EXPECT_NE(SyncViewOf(status, true).Headline, KAllInSync);

    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    ExpectOk(c.Engine->SyncNow());
    EXPECT_EQ(ContactsOf(c.Store), KAllThree);
    EXPECT_TRUE(c.Engine->Status().Awaited.empty());
}

// ---- a listing that still shows a removed snapshot -------------------------------------------------

// A's package 2 is held by the oldest of three snapshots only: the two newer ones lack it. The oldest is
// removed, but B's listing still shows it as it lay there and does not show the two newer ones yet. B
// knows what the oldest held from an earlier run; that proves nothing now, so B's compaction removes no
// package. A device that joins then starts from a newer snapshot and still finds package 2.
TEST(SyncEngineHealing, ASnapshotRemovedSinceItWasListedRemovesNoPackage) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    WriteOneRowPackages(pair);
    ASSERT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{1, 2, 3}));
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_EQ(ContactsOf(pair.B.Store), KAllThree);

    // Snapshots made of A's packages: the oldest holds all three, the two newer ones lack package 2.
    const QString a = pair.A.Id();
    const QByteArray key = EncKeyOf(pair.Code);
    TKXSyncContainer whole;
    whole.SetMeta("type", "snapshot");
    whole.SetMeta("covers", MarksJson({{a, 3}}));
    whole.SetMeta("awaited", RangesJson({}));
    for (int64_t seq = 1; seq <= 3; ++seq)
        for (const TKXSyncRow& row :
             DecodeContainer(key, pair.Space().Get(TKXSyncEngine::PackageName(a, seq))).Rows)
            whole.Rows.push_back(row);
    ASSERT_EQ(whole.Rows.size(), 3u);
    TKXSyncContainer lacking = whole;
    std::erase_if(lacking.Rows, [](const TKXSyncRow& row) { return row.Id == "c2"; });
    TKXNumberRanges second;
    second.Add(2);
    lacking.SetMeta("awaited", RangesJson({{a, second}}));
    const QString oldest = "snap/20261102090000000-" + a + ".kxs";
    const QStringList newer{"snap/20261102090000001-" + a + ".kxs", "snap/20261102090000002-" + a + ".kxs"};
    pair.Space().Put(oldest, EncodeContainer(key, whole));
    for (const QString& name : newer)
        pair.Space().Put(name, EncodeContainer(key, lacking));

    auto listing = std::make_shared<THealingGhostListing>(pair.SpaceFolder());
    pair.B.Engine->SetStoreFactory([listing](const QString&, const QString&) { return listing; });
    ExpectOk(pair.B.Engine->SyncNow()); // B learns what each snapshot holds

    // A's compaction removes the oldest; B's listing lags behind.
    for (const TKXSyncObject& object : pair.Space().List("snap/"))
        if (object.Name == oldest)
            listing->Ghosts.push_back(object);
    ASSERT_EQ(listing->Ghosts.size(), 1u);
    pair.Space().Delete(oldest);
    listing->Hidden = {newer[0], newer[1]};

    // B compacts whatever the count, but writes no snapshot of its own.
    const int64_t now = QDateTime(QDate(2026, 11, 2), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    pair.B.Engine->SetClock([now] { return now; });
    pair.B.Engine->PackThreshold = 0;
    pair.B.Engine->CompactMinAgeDays = 0;
    pair.B.Engine->SnapshotMinHours = 100000;
    SetSyncSetting(pair.B.Store, "sync.last_snapshot",
                   QDateTime::fromMSecsSinceEpoch(now, QTimeZone::utc()).toString(Qt::ISODate));
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.Space().List("snap/").size(), 2u) << "B wrote no snapshot";
    EXPECT_TRUE(PackagesOf(pair, a).count(2) > 0) << "only the removed snapshot held package 2";

    TDevice d(pair.Shared.Path());
    d.Engine->JoinWithCode(pair.Code, "folder");
    RunUntilQuiet({&d});
    EXPECT_EQ(ContactsOf(d.Store), KAllThree);
    EXPECT_TRUE(d.Engine->Status().Awaited.empty());
}

// A's changes after its backup land, the last one unheard (its answer lost); A's user restores the
// backup and A moves to a space of its own for a while, before or after the restore, running there.
// What A sent after the backup lies only in the first space: A reads it back when it returns, the
// unheard package too, which its run elsewhere could not find.
TEST(SyncEngineHealing, ARestoredDeviceThatStayedInAnotherSpaceReadsItsOwnPackagesBackOnReturn) {
    for (const bool restoredFirst : {true, false}) {
        SCOPED_TRACE(restoredFirst ? "restored, then away" : "away, then restored");
        TPair pair;
        PutContact(pair.A.Store, "c1", "c1");
        ExpectOk(pair.A.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        PutContact(pair.A.Store, "c2", "c2");
        ExpectOk(pair.A.Engine->SyncNow());
        PutContact(pair.A.Store, "c3", "c3");
        LandUnheard(pair, false);
        ExpectOk(pair.B.Engine->SyncNow());
        ASSERT_EQ(ContactsOf(pair.B.Store), KAllThree);

        if (restoredFirst)
            Restore(pair.A, backup);
        pair.A.Engine->SetupNew("folder");
        ExpectOk(pair.A.Engine->SyncNow());
        if (!restoredFirst)
            Restore(pair.A, backup);
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.A.Engine->SyncNow());

        pair.A.Engine->JoinWithCode(pair.Code, "folder");
        RunUntilQuiet({&pair.A, &pair.B});
        for (TDevice* device : {&pair.A, &pair.B}) {
            SCOPED_TRACE(device == &pair.A ? "A" : "B");
            EXPECT_EQ(ContactsOf(device->Store), KAllThree);
            EXPECT_TRUE(device->Engine->Status().Awaited.empty());
        }
    }
}
