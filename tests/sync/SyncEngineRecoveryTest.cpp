// The paths into and out of a space that no single run sees whole: a join broken off, a restore, a
// device returning to a space or removed from it, damaged or planted objects, old snapshots.
#include "sync/SyncEngine.h"

#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "tests/sync/SyncEngineFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::synctest;

namespace {

// Every contact with its name and whether it is deleted, in key order.
QStringList Contacts(TDevice& device) {
    QStringList rows;
    auto query = device.Store.NewQuery("SELECT id, name, deleted FROM contact ORDER BY id");
    for (query->Open(); !query->Eof(); query->Next())
        rows << query->Str(0) + "=" + query->Str(1) + (query->Int(2) != 0 ? " (gelöscht)" : "");
    return rows;
}

QStringList ContactIds(int count) {
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids << QString("e%1").arg(i);
    return ids;
}

// Hands out a store whose Get runs a hook once before it fetches the package named, or fails with a
// network error from then on.
class THookedStore : public TKXFolderSyncStore {
public:
    using TKXFolderSyncStore::TKXFolderSyncStore;
    QByteArray Get(const QString& name) override {
        if (name == At && Before) {
            const auto hook = std::move(Before);
            Before = nullptr;
            hook();
        }
        if (name == At && Fail)
            throw EKXSyncNetwork(QStringLiteral("Verbindung getrennt"));
        return TKXFolderSyncStore::Get(name);
    }
    QString At;
    std::function<void()> Before;
    bool Fail = false;
};

// A wrote three contacts in three packages; B read them and compacts as soon as it may.
struct TThreeOfA : TPair {
    TThreeOfA() {
        A.Engine->SetMaxRowsPerPackage(1);
        for (const char* id : {"c1", "c2", "c3"})
            PutContact(A.Store, id, id);
        ExpectOk(A.Engine->SyncNow());
        CompactEagerly(B);
    }
};

// B's listing of the space leaves out hidden until the test clears it; B compacts nothing meanwhile.
std::shared_ptr<TLateListingStore> ListLateAtB(TPair& pair, std::set<QString> hidden) {
    auto listing = std::make_shared<TLateListingStore>(pair.SpaceFolder());
    listing->Hidden = std::move(hidden);
    pair.B.Engine->SetStoreFactory([listing](const QString&, const QString&) { return listing; });
    pair.B.Engine->PackThreshold = 200;
    return listing;
}

// A folder store in which another snapshot lands right after this device put its own, as when another
// device writes one meanwhile: made by Plant from this device's snapshot. Fetching it fails with a
// network error while Unreachable is set.
class TSnapshotOutOfReachStore : public TKXFolderSyncStore {
public:
    using TKXFolderSyncStore::TKXFolderSyncStore;
    void Put(const QString& name, const QByteArray& data) override {
        TKXFolderSyncStore::Put(name, data);
        if (name.startsWith("snap/") && Planted.isEmpty()) {
            // One millisecond after this device's: the newer of the two.
            Planted = QString("snap/%1-x.kxs").arg(name.mid(5, 17).toLongLong() + 1);
            TKXFolderSyncStore::Put(Planted, Plant(data));
        }
    }
    QByteArray Get(const QString& name) override {
        if (name == Planted && Unreachable)
            throw EKXSyncNetwork(QStringLiteral("Verbindung getrennt"));
        return TKXFolderSyncStore::Get(name);
    }
    std::function<QByteArray(const QByteArray&)> Plant;
    QString Planted;
    bool Unreachable = true;
};

// The device record of device in the space, as JSON, and the same written back.
QJsonObject RecordOf(TPair& pair, const QString& device) {
    const QByteArray bytes = pair.Space().Get("dev/" + device + ".json");
    return QJsonDocument::fromJson(DecodeJsonContainer(EncKeyOf(pair.Code), bytes).toUtf8()).object();
}

void PutRecord(TPair& pair, const QString& device, const QJsonObject& record) {
    pair.Space().Put(
        "dev/" + device + ".json",
        EncodeJsonContainer(EncKeyOf(pair.Code), QString::fromUtf8(QJsonDocument(record).toJson())));
}

} // namespace

// C joins while B compacts: its first run breaks off after A's first package, or B compacts while C
// fetches. C has no record yet, so B's compaction moves A's packages into a snapshot; C's next run finds
// the snapshot covering A beyond its mark and takes the rows from there.
TEST(SyncEngineRecovery, AJoinBrokenOffOrCompactedUnderItEndsWithEveryRow) {
    for (const bool brokenOff : {true, false}) {
        SCOPED_TRACE(brokenOff ? "the first run breaks off" : "B compacts while C fetches");
        TThreeOfA pair;
        TDevice c(pair.Shared.Path());
        c.Engine->JoinWithCode(pair.Code, "folder");
        auto store = std::make_shared<THookedStore>(pair.SpaceFolder());
        store->At = TKXSyncEngine::PackageName(pair.A.Id(), 2);
        c.Engine->SetStoreFactory([store](const QString&, const QString&) { return store; });
        if (brokenOff) {
            store->Fail = true;
            EXPECT_FALSE(c.Engine->SyncNow().Ok);
            store->Fail = false;
            ExpectOk(pair.B.Engine->SyncNow());
        } else {
            store->Before = [&pair] { ExpectOk(pair.B.Engine->SyncNow()); };
            ExpectOk(c.Engine->SyncNow());
        }
        ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty()) << "B compacted";
        RunUntilQuiet({&c});
        EXPECT_EQ(ContactsOf(c.Store), KAllThree);
        EXPECT_TRUE(c.Engine->Status().Awaited.empty());
    }
}

// B removed from the space while A goes on writing and compacting without it: B's marks are stale, and
// its next run takes what only the snapshot still holds, without anyone writing again.
TEST(SyncEngineRecovery, ARemovedDeviceThatRunsAgainGetsEveryRow) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    pair.A.Engine->RemoveDevice(pair.B.Id());
    CompactEagerly(pair.A);
    pair.A.Engine->SetMaxRowsPerPackage(1);
    for (const QString& id : ContactIds(12))
        PutContact(pair.A.Store, id, id);
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.A.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Count("SELECT COUNT(*) FROM contact"), 12);
}

// C started from the newest snapshot; restored from a backup made before that, it holds every row
// again after its next run (the snapshot is judged against the restored marks, not remembered).
TEST(SyncEngineRecovery, ARestoreBeforeTheSnapshotTakesItAgain) {
    TThreeOfA pair;
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
    TDevice c(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    const QString backup = BackUp(c, "before.db");
    ExpectOk(c.Engine->SyncNow());
    ASSERT_EQ(ContactsOf(c.Store), KAllThree);
    Restore(c, backup);
    RunUntilQuiet({&c, &pair.A, &pair.B});
    EXPECT_EQ(ContactsOf(c.Store), KAllThree);
}

// A restores a backup while the packages it wrote after it are not listed yet (a lagging listing, a new
// computer whose synced folder is still downloading): A awaits its own numbers like any other device's
// and holds every row it wrote once they show.
TEST(SyncEngineRecovery, ARestoredDeviceGetsBackEveryRowItWrote) {
    for (const bool allLate : {false, true}) {
        SCOPED_TRACE(allLate ? "every later package late" : "one later package late");
        TPair pair;
        pair.A.Engine->SetMaxRowsPerPackage(1);
        const QStringList ids = ContactIds(7);
        for (int i = 0; i < 3; ++i)
            PutContact(pair.A.Store, ids[i], ids[i]);
        ExpectOk(pair.A.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        pair.A.Engine->SetMaxRowsPerPackage(1);
        for (int i = 3; i < 7; ++i)
            PutContact(pair.A.Store, ids[i], ids[i]);
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());

        Restore(pair.A, backup);
        auto listing = std::make_shared<TLateListingStore>(pair.SpaceFolder());
        for (const int64_t seq : PackagesOf(pair, pair.A.Id()))
            if (seq > 3 && (allLate || seq == 5))
                listing->Hidden.insert(TKXSyncEngine::PackageName(pair.A.Id(), seq));
        pair.A.Engine->SetStoreFactory([listing](const QString&, const QString&) { return listing; });
        ExpectOk(pair.A.Engine->SyncNow());
        EXPECT_FALSE(pair.A.Engine->Status().Awaited.empty()) << "its own packages are on their way";
        listing->Hidden.clear();
        RunUntilQuiet({&pair.A, &pair.B});
        EXPECT_EQ(pair.A.Count("SELECT COUNT(*) FROM contact"), 7);
        EXPECT_EQ(Contacts(pair.A), Contacts(pair.B));
        EXPECT_TRUE(pair.A.Engine->Status().Awaited.empty());
    }
}

// "Code ändern" and the old code typed again before a run: the space everyone is in is not deleted.
TEST(SyncEngineRecovery, BackToTheOldCodeBeforeARunDeletesNothing) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    PutContact(pair.B.Store, "c1", "von B");
    ExpectOk(pair.B.Engine->SyncNow());
    pair.A.Engine->ChangeCode();
    pair.A.Engine->JoinWithCode(pair.Code, "folder");
    PutContact(pair.A.Store, "c2", "von A");
    RunUntilQuiet({&pair.A, &pair.B});
    EXPECT_TRUE(QFile::exists(pair.SpaceFolder() + "/space.json"));
    EXPECT_EQ(Contacts(pair.A), (QStringList{"c1=von B", "c2=von A"}));
    EXPECT_EQ(Contacts(pair.B), Contacts(pair.A));
}

// "Code ändern" with a run in the new space deletes the old one: whoever is still there, or comes back
// to it, hears that its code has no data, never ok.
TEST(SyncEngineRecovery, DevicesLeftInADeletedSpaceSaySo) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    pair.A.Engine->ChangeCode();
    ExpectOk(pair.A.Engine->SyncNow());
    ASSERT_FALSE(QFile::exists(pair.SpaceFolder() + "/space.json"));
    pair.A.Engine->JoinWithCode(pair.Code, "folder");
    for (TDevice* device : {&pair.B, &pair.A}) {
        const TKXSyncResult result = device->Engine->SyncNow();
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Status, TKXSyncState::ssSpaceMissing);
    }
}

// A goes from space S to T (another device's) and back to S. Its record in S says where it first began
// there and which numbers it used in T, so B, which awaits A's late package from before, applies it when
// it shows and awaits none of the numbers A used in T.
TEST(SyncEngineRecovery, AReturnToASpaceKeepsWhereTheDeviceBeganThere) {
    TThreeOfA pair;
    const auto listing = ListLateAtB(pair, {TKXSyncEngine::PackageName(pair.A.Id(), 2)});
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), "2");

    test::TTempDir other;
    TDevice c(other.Path());
    const QString elsewhere = c.Engine->SetupNew("folder");
    ExpectOk(c.Engine->SyncNow());
    pair.A.Engine->SetFolderRoot(other.Path());
    pair.A.Engine->JoinWithCode(elsewhere, "folder");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.A.Engine->SyncNow());
    pair.A.Engine->SetFolderRoot(pair.Shared.Path());
    pair.A.Engine->JoinWithCode(pair.Code, "folder");
    PutContact(pair.A.Store, "c4", "c4");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), "2");

    listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), "c2");
    EXPECT_EQ(ContactName(pair.B.Store, "c4"), "c4");
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
}

// Typing the code of the space it is in again keeps where A began there: B, which has seen none of A's
// packages below 3, still awaits 1 and 2 rather than taking A's record for a start above them.
TEST(SyncEngineRecovery, JoiningTheSameSpaceAgainKeepsWhereTheDeviceBegan) {
    TThreeOfA pair;
    const auto listing = ListLateAtB(
        pair, {TKXSyncEngine::PackageName(pair.A.Id(), 1), TKXSyncEngine::PackageName(pair.A.Id(), 2)});
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), "1-2");

    pair.A.Engine->JoinWithCode(pair.Code, "folder");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Get("sync.missing." + pair.A.Id()), "1-2");

    listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), "c1");
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), "c2");
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
}

// C began in another space, so its first package here is number 2. Listed at B only after its second,
// it is awaited: C's record says it began here at 2, not above it.
TEST(SyncEngineRecovery, TheFirstPackageOfADeviceThatBeganAboveOneIsAwaitedWhenLate) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    test::TTempDir other;
    TDevice c(other.Path());
    c.Engine->SetMaxRowsPerPackage(1);
    c.Engine->SetupNew("folder");
    PutContact(c.Store, "c1", "c1");
    ExpectOk(c.Engine->SyncNow());
    c.Engine->SetFolderRoot(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    PutContact(c.Store, "c2", "c2");
    ExpectOk(c.Engine->SyncNow());
    const auto listing = ListLateAtB(pair, {TKXSyncEngine::PackageName(c.Id(), 2)});
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Get("sync.missing." + c.Id()), "2");

    listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactName(pair.B.Store, "c1"), "c1");
    EXPECT_EQ(ContactName(pair.B.Store, "c2"), "c2");
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
}

// C began in another space, so its packages here start above 1. B saw C's first and last package here
// and awaits the one between; C's record then claims C began at its last (a record can say anything).
// A gap between two packages C was seen to write is no number from before its start: B keeps awaiting
// it and applies it when it shows.
TEST(SyncEngineRecovery, AGapBetweenPackagesSeenIsAwaitedWhateverTheRecordSaysOfTheStart) {
    TPair pair;
    ExpectOk(pair.A.Engine->SyncNow());
    test::TTempDir other;
    TDevice c(other.Path());
    c.Engine->SetMaxRowsPerPackage(1);
    c.Engine->SetupNew("folder");
    PutContact(c.Store, "c1", "c1");
    ExpectOk(c.Engine->SyncNow());
    c.Engine->SetFolderRoot(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    PutContact(c.Store, "c2", "c2");
    PutContact(c.Store, "c3", "c3");
    ExpectOk(c.Engine->SyncNow());
    const std::set<int64_t> numbers = PackagesOf(pair, c.Id());
    ASSERT_GE(numbers.size(), 3u);
    ASSERT_GT(*numbers.begin(), 1);
    const int64_t gap = *std::next(numbers.begin());
    const auto listing = ListLateAtB(pair, {TKXSyncEngine::PackageName(c.Id(), gap)});
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_EQ(pair.B.Get("sync.missing." + c.Id()), QString::number(gap));

    QJsonObject record = RecordOf(pair, c.Id());
    record.insert("from", static_cast<qint64>(*numbers.rbegin()));
    PutRecord(pair, c.Id(), record);
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(pair.B.Get("sync.missing." + c.Id()), QString::number(gap));

    listing->Hidden.clear();
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(Contacts(pair.B), Contacts(c));
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
}

// A is removed from the space while one of its packages is late and nothing else of it is listed: B
// forgets A whole. When A runs again and the package shows, B reads A afresh and gets its rows.
TEST(SyncEngineRecovery, ARemovedDeviceWithALatePackageThatRunsAgainIsReadAfresh) {
    TThreeOfA pair;
    pair.B.Engine->PackThreshold = 200;
    auto listing = std::make_shared<TLateListingStore>(pair.SpaceFolder());
    listing->Hidden = {TKXSyncEngine::PackageName(pair.A.Id(), 2)};
    pair.B.Engine->SetStoreFactory([listing](const QString&, const QString&) { return listing; });
    ExpectOk(pair.B.Engine->SyncNow());
    pair.B.Engine->RemoveDevice(pair.A.Id());
    for (const int64_t seq : PackagesOf(pair, pair.A.Id()))
        listing->Hidden.insert(TKXSyncEngine::PackageName(pair.A.Id(), seq));
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty()) << "A left the space";

    listing->Hidden.clear();
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ContactsOf(pair.B.Store), KAllThree);
    EXPECT_TRUE(pair.B.Engine->Status().Awaited.empty());
}

// Compaction says which devices keep packages in the store: one that has not read them, and one whose
// record cannot be read.
TEST(SyncEngineRecovery, DevicesThatKeepPackagesFromRemovalAreNamed) {
    TThreeOfA pair;
    TDevice c(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    c.Engine->SetDeviceName("Tablet");
    ExpectOk(c.Engine->SyncNow());
    PutContact(pair.A.Store, "c9", "später");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    std::vector<TKXStoreHold> holds = pair.B.Engine->Status().Holds;
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].Device, "Tablet");
    EXPECT_EQ(holds[0].DeviceId, c.Id());
    EXPECT_FALSE(holds[0].LastSeen.isEmpty());
    EXPECT_FALSE(holds[0].Unreadable);

    pair.Space().Put("dev/" + c.Id() + ".json", "kein Datensatz");
    ExpectOk(pair.B.Engine->SyncNow());
    holds = pair.B.Engine->Status().Holds;
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_TRUE(holds[0].Unreadable);
    EXPECT_EQ(holds[0].DeviceId, c.Id());

    pair.B.Engine->RemoveDevice(c.Id());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_TRUE(pair.B.Engine->Status().Holds.empty());
}

// ---- damaged and planted objects ------------------------------------------------------------------

// Objects planted under A's packages: garbage or a copy of A's first package at the last ten-digit
// number, at the largest 64-bit number, under another number, in another device's folder. None is
// applied, none moves a counter or a mark, each is named, and A, also after a restore, goes on writing
// packages every reader applies.
TEST(SyncEngineRecovery, PlantedPackagesMoveNoCounterAndNoMark) {
    const struct {
        const char* Name;
        const char* Number; // in A's folder; empty: in B's folder under 0000000009
        bool Copy;
    } cases[] = {
        {"garbage at the last ten-digit number", "9999999999", false},
        {"a copy at the last ten-digit number", "9999999999", true},
        {"garbage at the largest 64-bit number", "9223372036854775807", false},
        {"a copy under another number", "0000000007", true},
        {"a copy in another device's folder", "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        PutContact(pair.A.Store, "c1", "c1");
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        const QString planted = *row.Number ? "pk/" + pair.A.Id() + "/" + row.Number + ".kxp"
                                            : "pk/" + pair.B.Id() + "/0000000009.kxp";
        pair.Space().Put(planted, row.Copy ? pair.Space().Get(TKXSyncEngine::PackageName(pair.A.Id(), 1))
                                           : QByteArray("kein Paket"));
        Restore(pair.A, backup);
        PutContact(pair.A.Store, "c2", "c2");
        for (TDevice* device : {&pair.A, &pair.B}) {
            const TKXSyncResult result = device->Engine->SyncNow();
            ExpectOk(result);
            EXPECT_TRUE(result.Damaged.contains(planted)) << result.Damaged.join(", ").toStdString();
        }
        PutContact(pair.A.Store, "c3", "c3");
        RunUntilQuiet({&pair.A, &pair.B});
        EXPECT_LT(pair.A.Get("sync.seq").toLongLong(), 10);
        EXPECT_LT(pair.B.Get("sync.seq").toLongLong(), 10);
        EXPECT_EQ(ContactsOf(pair.B.Store), KAllThree);
        EXPECT_EQ(Contacts(pair.A), Contacts(pair.B));
        for (TDevice* device : {&pair.A, &pair.B}) {
            EXPECT_TRUE(device->Engine->Status().Awaited.empty());
            EXPECT_LT(device->Get("sync.read." + pair.A.Id()).toLongLong(), 10);
        }
    }
}

// A damaged snapshot is no wrong code: a joining device syncs what it can and names the object, a
// healthy device writes a new snapshot at once, and the joining device then holds every row. The same
// when the damaged one is an older snapshot that is kept.
TEST(SyncEngineRecovery, ADamagedSnapshotIsNamedAndReplaced) {
    for (const bool newest : {true, false}) {
        SCOPED_TRACE(newest ? "the newest snapshot damaged" : "an older kept snapshot damaged");
        TThreeOfA pair;
        ExpectOk(pair.B.Engine->SyncNow());
        if (!newest) {
            CompactEagerly(pair.A);
            PutContact(pair.A.Store, "c4", "c4");
            ExpectOk(pair.A.Engine->SyncNow());
            ExpectOk(pair.B.Engine->SyncNow());
            ExpectOk(pair.A.Engine->SyncNow());
        }
        const std::vector<TKXSyncObject> snapshots = pair.Space().List("snap/");
        ASSERT_FALSE(snapshots.empty());
        QString damaged = snapshots.front().Name;
        for (const TKXSyncObject& object : snapshots)
            damaged = newest ? std::max(damaged, object.Name) : std::min(damaged, object.Name);
        QByteArray bytes = pair.Space().Get(damaged);
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
        pair.Space().Put(damaged, bytes);

        TDevice c(pair.Shared.Path());
        c.Engine->JoinWithCode(pair.Code, "folder");
        const TKXSyncResult joined = c.Engine->SyncNow();
        ExpectOk(joined);
        EXPECT_TRUE(joined.Damaged.contains(damaged));
        const TKXSyncResult healthy = pair.B.Engine->SyncNow();
        ExpectOk(healthy);
        EXPECT_TRUE(healthy.Damaged.contains(damaged));
        RunUntilQuiet({&c, &pair.A, &pair.B});
        EXPECT_EQ(ContactsOf(c.Store), KAllThree);
        EXPECT_EQ(Contacts(c), Contacts(pair.A));
        EXPECT_TRUE(c.Engine->Status().Awaited.empty());
    }
}

// ---- a restore never gives a stamp twice ----------------------------------------------------------

// B's row time lies ahead of A's (B's clock runs two minutes ahead), or both changes fall in the same
// second. A applies B's contact, is backed up, then edits or deletes it and sends that; B applies it.
// After A's restore both hold A's change: the backup's rows go out as the versions they were, which the
// newer change outranks on every device.
TEST(SyncEngineRecovery, ARestoredDeviceAndTheOthersAgreeOnEveryRow) {
    const struct {
        const char* Name;
        const char* BTime;
        bool Delete;
    } cases[] = {
        {"B's clock ahead, A edits", "2026-11-02T10:02:00Z", false},
        {"B's clock ahead, A deletes", "2026-11-02T10:02:00Z", true},
        {"the same second, A edits", "2026-11-02T10:00:05Z", false},
        {"the same second, A deletes", "2026-11-02T10:00:05Z", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        ExpectOk(pair.A.Engine->SyncNow());
        PutContact(pair.B.Store, "k", "von B", row.BTime);
        ExpectOk(pair.B.Engine->SyncNow());
        ExpectOk(pair.A.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        if (row.Delete)
            pair.A.Store.Exec("UPDATE contact SET deleted = 1, updated_at = :u WHERE id = 'k'", {Stamp(5)});
        else
            PutContact(pair.A.Store, "k", "von A", Stamp(5));
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());
        const QStringList changed = Contacts(pair.B);

        Restore(pair.A, backup);
        RunUntilQuiet({&pair.A, &pair.B});
        EXPECT_EQ(Contacts(pair.B), changed);
        EXPECT_EQ(Contacts(pair.A), changed);
    }
}

// Restored twice, to two different backups, with edits in between on it and on the other device: both
// end with the same rows, and a change the first backup held unsent is not lost.
TEST(SyncEngineRecovery, RestoredTwiceEveryDeviceEndsWithTheSameRows) {
    TPair pair;
    PutContact(pair.A.Store, "k1", "eins");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    PutContact(pair.A.Store, "k2", "ungesendet", Stamp(2));
    const QString first = BackUp(pair.A, "first.db");
    ExpectOk(pair.A.Engine->SyncNow());
    PutContact(pair.A.Store, "k1", "A zwei", Stamp(10));
    PutContact(pair.B.Store, "k3", "B drei", Stamp(11));
    RunUntilQuiet({&pair.A, &pair.B});
    const QString second = BackUp(pair.A, "second.db");
    PutContact(pair.A.Store, "k1", "A vier", Stamp(20));
    PutContact(pair.B.Store, "k3", "B fünf", Stamp(21));
    RunUntilQuiet({&pair.A, &pair.B});

    Restore(pair.A, first);
    PutContact(pair.A.Store, "k4", "nach der Rücksicherung", Stamp(30));
    RunUntilQuiet({&pair.A, &pair.B});
    EXPECT_EQ(Contacts(pair.A), Contacts(pair.B));
    Restore(pair.A, second);
    RunUntilQuiet({&pair.A, &pair.B});
    EXPECT_EQ(Contacts(pair.A), Contacts(pair.B));
    EXPECT_EQ(Contacts(pair.A),
              (QStringList{"k1=A vier", "k2=ungesendet", "k3=B fünf", "k4=nach der Rücksicherung"}));
}

// A sent "zwei" after its backup. Restored, A changes the row again with a row time in the same second
// as "zwei" or before it (its clock went back): the change is stamped above every stamp A gave before
// the restore, so it outranks "zwei" on B and on A, which reads "zwei" back from its own package.
TEST(SyncEngineRecovery, AChangeAfterARestoreOutranksEveryVersionSentBeforeIt) {
    const struct {
        const char* Name;
        int Second;
    } cases[] = {
        {"the same second as the version sent before", 20},
        {"an earlier second", 15},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TPair pair;
        PutContact(pair.A.Store, "k", "eins", Stamp(10));
        ExpectOk(pair.A.Engine->SyncNow());
        const QString backup = BackUp(pair.A, "a.db");
        PutContact(pair.A.Store, "k", "zwei", Stamp(20));
        ExpectOk(pair.A.Engine->SyncNow());
        ExpectOk(pair.B.Engine->SyncNow());

        Restore(pair.A, backup);
        PutContact(pair.A.Store, "k", "drei", Stamp(row.Second));
        RunUntilQuiet({&pair.A, &pair.B});
        EXPECT_EQ(Contacts(pair.A), QStringList{"k=drei"});
        EXPECT_EQ(Contacts(pair.B), QStringList{"k=drei"});
    }
}

// ---- old snapshots ---------------------------------------------------------------------------------

// A's package 2 lives only in the oldest snapshot: the two newer ones were written by devices that still
// awaited it. Compaction keeps the oldest; a device that joins takes package 2's rows from it; once a
// device that holds everything writes a snapshot, the old ones go.
TEST(SyncEngineRecovery, AnOldSnapshotStaysWhileItAloneHoldsAPackage) {
    TThreeOfA pair;
    ExpectOk(pair.B.Engine->SyncNow());
    ASSERT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
    const std::vector<TKXSyncObject> written = pair.Space().List("snap/");
    ASSERT_EQ(written.size(), 1u);
    const QString oldest = written.front().Name;
    const QByteArray key = EncKeyOf(pair.Code);
    TKXSyncContainer lacking = DecodeContainer(key, pair.Space().Get(oldest));
    std::erase_if(lacking.Rows, [](const TKXSyncRow& row) { return row.Id == "c2"; });
    lacking.SetMeta("awaited", "{\"" + pair.A.Id() + "\":[2]}");
    // Written right after the oldest, by two devices that awaited package 2.
    const qint64 time = oldest.mid(5, 17).toLongLong();
    for (const qint64 later : {time + 1, time + 2})
        pair.Space().Put(QString("snap/%1-x.kxs").arg(later), EncodeContainer(key, lacking));

    pair.B.Engine->SnapshotMinHours = 100000;
    PutContact(pair.A.Store, "c4", "c4");
    ExpectOk(pair.A.Engine->SyncNow());
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_TRUE(QFile::exists(pair.SpaceFolder() + "/" + oldest));

    TDevice c(pair.Shared.Path());
    c.Engine->JoinWithCode(pair.Code, "folder");
    ExpectOk(c.Engine->SyncNow());
    EXPECT_EQ(ContactsOf(c.Store), KAllThree);
    EXPECT_TRUE(c.Engine->Status().Awaited.empty());

    // Ranked by what they hold, the two that lack package 2 go once a snapshot of C's holds it; the
    // oldest, which holds more than they do, stays beside it.
    CompactEagerly(c);
    ExpectOk(c.Engine->SyncNow());
    ExpectOk(c.Engine->SyncNow());
    EXPECT_TRUE(QFile::exists(pair.SpaceFolder() + "/" + oldest));
    for (const qint64 later : {time + 1, time + 2})
        EXPECT_FALSE(QFile::exists(pair.SpaceFolder() + QString("/snap/%1-x.kxs").arg(later)));
    EXPECT_EQ(pair.Space().List("snap/").size(), 2u);
}

// A kept snapshot of an older program does not say what it lacks, so it may lack any package it covers:
// none of them goes while it is kept. Once two newer snapshots hold all it may hold, it goes, and the
// packages with it.
TEST(SyncEngineRecovery, ASnapshotThatDoesNotSayWhatItLacksKeepsThePackagesItCovers) {
    TThreeOfA pair;
    pair.B.Engine->PackThreshold = 200;
    ExpectOk(pair.B.Engine->SyncNow());
    TKXSyncContainer older;
    older.SetMeta("type", "snapshot");
    older.SetMeta("covers", "{\"" + pair.A.Id() + "\":3}");
    const QString name = "snap/00000000000000001-old.kxs";
    pair.Space().Put(name, EncodeContainer(EncKeyOf(pair.Code), older));

    pair.B.Engine->PackThreshold = 0;
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(PackagesOf(pair, pair.A.Id()), (std::set<int64_t>{1, 2, 3}));
    ExpectOk(pair.B.Engine->SyncNow());
    EXPECT_FALSE(QFile::exists(pair.SpaceFolder() + "/" + name));
    EXPECT_TRUE(PackagesOf(pair, pair.A.Id()).empty());
}

// A snapshot another device wrote while B compacted, lacking A's package 2, cannot be fetched (the
// connection dropped): it may lack any package, so none goes in that run. Once it can be read, the
// others go, and the package it lacks stays as long as it does.
TEST(SyncEngineRecovery, ASnapshotThatCannotBeFetchedKeepsEveryPackage) {
    TThreeOfA pair;
    auto store = std::make_shared<TSnapshotOutOfReachStore>(pair.SpaceFolder());
    const QByteArray key = EncKeyOf(pair.Code);
    const QString a = pair.A.Id();
    store->Plant = [key, a](const QByteArray& own) {
        TKXSyncContainer lacking = DecodeContainer(key, own);
        std::erase_if(lacking.Rows, [](const TKXSyncRow& row) { return row.Id == "c2"; });
        lacking.SetMeta("awaited", "{\"" + a + "\":[2]}");
        return EncodeContainer(key, lacking);
    };
    pair.B.Engine->SetStoreFactory([store](const QString&, const QString&) { return store; });
    const TKXSyncResult cut = pair.B.Engine->SyncNow();
    ExpectOk(cut);
    ASSERT_FALSE(store->Planted.isEmpty());
    EXPECT_EQ(cut.SwallowedFailures, 1);
    EXPECT_EQ(PackagesOf(pair, a), (std::set<int64_t>{1, 2, 3}));

    store->Unreachable = false;
    ExpectOk(pair.B.Engine->SyncNow());
    const std::set<int64_t> left = PackagesOf(pair, a);
    EXPECT_EQ(left.count(1) + left.count(3), 0u);
    // Package 2 goes only with the snapshot that lacks it.
    EXPECT_EQ(left.count(2) > 0, QFile::exists(pair.SpaceFolder() + "/" + store->Planted));
}

// B deleted a contact for good that A still holds, then both move to a new space ("Code ändern"): B's
// deletion goes out there too, so A's copy does not come back.
TEST(SyncEngineRecovery, ADeletionForGoodReachesANewSpace) {
    TPair pair;
    PutContact(pair.A.Store, "c1", "c1");
    RunUntilQuiet({&pair.A, &pair.B});
    pair.B.Store.Exec("DELETE FROM contact WHERE id = 'c1'");
    const QString code = pair.B.Engine->ChangeCode();
    ExpectOk(pair.B.Engine->SyncNow());
    pair.A.Engine->JoinWithCode(code, "folder");
    RunUntilQuiet({&pair.A, &pair.B});
    EXPECT_TRUE(Contacts(pair.A).isEmpty());
    EXPECT_TRUE(Contacts(pair.B).isEmpty());
}
