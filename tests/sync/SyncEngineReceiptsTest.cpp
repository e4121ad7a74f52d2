// Receipts changed in place, on two or three devices over the folder store: a file the user changed
// travels as the receipt's new version, one changed elsewhere replaces the unchanged copy, and when
// both changed the later change stays everywhere and the other is kept as a conflict copy by the device
// that made it, whatever the order of the runs, a failed or cancelled upload, a restore or a kill; old
// versions leave the store; odd names and damaged objects are named and skipped.
#include "sync/SyncEngine.h"

#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncReceiptStep.h"
#include "tests/support/KilledChild.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kx;

namespace {

// One device: its own data folder with a migrated database and an engine on it over the shared folder.
struct TReceiptDevice {
    explicit TReceiptDevice(const QString& folderRoot) : Folder(folderRoot) {
        MigrateSchema(Store);
        NewEngine();
    }
    void NewEngine() {
        Engine = std::make_unique<TKXSyncEngine>(Store);
        Engine->SetEventsInMainThread(false);
        Engine->SetFolderRoot(Folder);
    }
    void Close() {
        Engine.reset();
        Store.Close();
    }
    void Reopen() {
        EXPECT_TRUE(Store.Open()) << Store.LastError().toStdString();
        NewEngine();
    }
    QString Receipt() const { return Engine->AttachmentRoot() + "/2026/r.pdf"; }
    int64_t RowSize() { return Store.ScalarInt("SELECT size FROM attachment WHERE id = 'att-r'", {}, -1); }
    QString Id() const { return Engine->Status().DeviceId; }

    QString Folder;
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
    std::unique_ptr<TKXSyncEngine> Engine;
};

// Two devices sharing one folder store: A set up the space, B joined it.
struct TReceiptPair {
    TReceiptPair() {
        Code = A.Engine->SetupNew(QStringLiteral("folder"));
        B.Engine->JoinWithCode(Code, QStringLiteral("folder"));
    }
    TReceiptDevice& Of(char device) { return device == 'A' ? A : B; }
    // The shared store as the devices see it.
    TKXFolderSyncStore Space() const {
        QString payload;
        ParseSyncCode(Code, payload);
        return TKXFolderSyncStore(Shared.Path() + "/Karvex-Sync/" + DeriveSyncKeys(payload).SpaceId);
    }
    QByteArray EncKey() const {
        QString payload;
        ParseSyncCode(Code, payload);
        return DeriveSyncKeys(payload).EncKey;
    }

    test::TTempDir Shared;
    TReceiptDevice A{Shared.Path()};
    TReceiptDevice B{Shared.Path()};
    QString Code;
};

void ExpectReceiptOk(const TKXSyncResult& result) {
    EXPECT_EQ(result.Status, TKXSyncState::ssOk) << result.Message.toStdString();
}

// An hour ago, so that every time the tests give a file lies in the past.
const int64_t KBaseSec = QDateTime::currentSecsSinceEpoch() - 3600;

void SetModifiedMs(const QString& path, int64_t ms) {
    const struct timespec time { static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000 };
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void SetModified(const QString& path, int64_t sec) {
    SetModifiedMs(path, sec * 1000);
}

// Writes the file in place, as a viewer saving into it does, and gives it the modification time.
void ChangeFileMs(const QString& path, const QByteArray& bytes, int64_t ms) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    SetModifiedMs(path, ms);
}

void ChangeFile(const QString& path, const QByteArray& bytes, int64_t sec) {
    ChangeFileMs(path, bytes, sec * 1000);
}

// A file of that size that takes no disk space (its bytes read as zeros).
void ChangeToSparse(const QString& path, qint64 size, int64_t sec) {
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
    SetModified(path, sec);
}

QByteArray ReadReceiptFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file in a receipts folder by its stored name, with its bytes; files of receipts still arriving
// only when asked for.
std::map<QString, QByteArray> FilesIn(const QString& root, bool withParts = true) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (withParts || !path.endsWith(".kxpart"))
            files[QDir(root).relativeFilePath(path)] = ReadReceiptFile(path);
    }
    return files;
}

std::map<QString, QByteArray> Receipts(const TReceiptDevice& device) {
    return FilesIn(device.Engine->AttachmentRoot());
}

const QByteArray KOriginal(1000, 'o');
const QString KCopyName = "2026/r (Konfliktkopie).pdf";
const QString KCopyLabel = "Rechnung (" + KCopyName + ")";

// The receipt "2026/r.pdf" with its row on A, sent.
void OfferReceipt(TReceiptPair& pair) {
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    ChangeFile(pair.A.Receipt(), KOriginal, KBaseSec);
    pair.A.Store.Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, created_at, "
                      "updated_at) VALUES ('att-r', 0, 'v1', '2026/r.pdf', 1000, 'Rechnung', :u, :u)",
                      {QStringLiteral("2026-11-02T10:00:00Z")});
    ASSERT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
}

// The receipt "2026/r.pdf" with its row on A, sent, and placed on B.
void ShareReceipt(TReceiptPair& pair) {
    OfferReceipt(pair);
    ASSERT_EQ(pair.B.Engine->SyncNow().AttDown, 1);
    ASSERT_EQ(ReadReceiptFile(pair.B.Receipt()), KOriginal);
}

QStringList* GLog = nullptr;

// Another round on both devices moves nothing: no device sends or places a version again, and none
// logs a receipt it skipped (as one whose object does not fit its row, on every run).
void ExpectSettled(TReceiptPair& pair) {
    QStringList log;
    GLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *GLog << text; });
    for (TReceiptDevice* device : {&pair.A, &pair.B}) {
        const TKXSyncResult again = device->Engine->SyncNow();
        ExpectReceiptOk(again);
        EXPECT_EQ(again.AttUp, 0);
        EXPECT_EQ(again.AttDown, 0);
        EXPECT_TRUE(again.AttConflictCopies.isEmpty());
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

} // namespace

// The receipt changed on one device only: the other device's unchanged copy takes the new version.
// Above the upload limit it stays where it was changed and is named there.
TEST(SyncEngineReceipts, ChangeOnOneDeviceTravelsToTheOther) {
    const struct {
        const char* Name;
        char Changer;
        qint64 Size;
        bool TooLarge;
    } cases[] = {
        {"same size on A", 'A', 1000, false},
        {"other size on A", 'A', 30000, false},
        {"on B while A's copy is unchanged", 'B', 700, false},
        {"above the upload limit on A", 'A', 30LL * 1024 * 1024, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        TReceiptDevice& changer = pair.Of(row.Changer);
        TReceiptDevice& other = pair.Of(row.Changer == 'A' ? 'B' : 'A');
        const QByteArray changed = row.TooLarge ? QByteArray() : QByteArray(row.Size, 'n');
        if (row.TooLarge)
            ChangeToSparse(changer.Receipt(), row.Size, KBaseSec + 60);
        else
            ChangeFile(changer.Receipt(), changed, KBaseSec + 60);

        const TKXSyncResult sent = changer.Engine->SyncNow();
        ExpectReceiptOk(sent);
        EXPECT_EQ(sent.AttUp, row.TooLarge ? 0 : 1);
        EXPECT_EQ(sent.AttTooLarge, row.TooLarge ? QStringList{"Rechnung (2026/r.pdf)"} : QStringList{});
        const TKXSyncResult got = other.Engine->SyncNow();
        ExpectReceiptOk(got);
        EXPECT_EQ(got.AttDown, row.TooLarge ? 0 : 1);

        EXPECT_EQ(QFileInfo(changer.Receipt()).size(), row.Size);
        EXPECT_EQ(ReadReceiptFile(other.Receipt()), row.TooLarge ? KOriginal : changed);
        EXPECT_EQ(other.RowSize(), row.TooLarge ? 1000 : row.Size);
        EXPECT_EQ(Receipts(other).size(), 1u);
        ExpectSettled(pair);
        EXPECT_EQ(QFileInfo(changer.Receipt()).size(), row.Size);
    }
}

// Changed on both devices, one run after the other: the later change is the receipt on both, the other
// version is kept by the device that made it, beside it under a name that says so (in the program's
// language); that device's run names the copy, and its status does until the copy is gone.
TEST(SyncEngineReceipts, ChangeOnBothKeepsTheLaterOneAndACopyOfTheOther) {
    const struct {
        const char* Name;
        char Later;
        const char* Language;
        QString CopyName;
    } cases[] = {
        {"later on A", 'A', "de", KCopyName},
        {"later on B", 'B', "de", KCopyName},
        {"later on B, in English", 'B', "en", "2026/r (conflict copy).pdf"},
    };
    const QByteArray onA(1200, 'a');
    const QByteArray onB(800, 'b');
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        ChangeFile(pair.A.Receipt(), onA, KBaseSec + (row.Later == 'A' ? 120 : 60));
        ChangeFile(pair.B.Receipt(), onB, KBaseSec + (row.Later == 'B' ? 120 : 60));
        SetLanguage(row.Language);

        std::map<char, QStringList> named;
        for (const char device : {'A', 'B', 'A'}) {
            const TKXSyncResult result = pair.Of(device).Engine->SyncNow();
            ExpectReceiptOk(result);
            named[device] << result.AttConflictCopies;
        }
        SetLanguage("de");

        const char loser = row.Later == 'A' ? 'B' : 'A';
        TReceiptDevice& kept = pair.Of(loser);
        TReceiptDevice& winner = pair.Of(row.Later);
        const QByteArray& later = row.Later == 'A' ? onA : onB;
        const QByteArray& earlier = row.Later == 'A' ? onB : onA;
        const QStringList copy{"Rechnung (" + row.CopyName + ")"};
        EXPECT_EQ(named[loser], copy);
        EXPECT_TRUE(named[row.Later].isEmpty());
        EXPECT_EQ(kept.Engine->Status().ConflictCopies, copy);
        EXPECT_TRUE(winner.Engine->Status().ConflictCopies.isEmpty());
        EXPECT_EQ(Receipts(winner), (std::map<QString, QByteArray>{{"2026/r.pdf", later}}));
        EXPECT_EQ(Receipts(kept),
                  (std::map<QString, QByteArray>{{"2026/r.pdf", later}, {row.CopyName, earlier}}));
        EXPECT_EQ(pair.A.RowSize(), later.size());
        EXPECT_EQ(pair.B.RowSize(), later.size());
        ExpectSettled(pair);
        EXPECT_EQ(kept.Engine->Status().ConflictCopies, copy);

        ASSERT_TRUE(QFile::remove(kept.Engine->AttachmentRoot() + "/" + row.CopyName));
        ExpectReceiptOk(kept.Engine->SyncNow());
        EXPECT_TRUE(kept.Engine->Status().ConflictCopies.isEmpty());
    }
}

namespace {

// The folder store of the space with faults on demand: package uploads that fail, and a receipt
// upload that waits until it is released (a transfer still on its way after the run gave up on it).
class TReceiptFaultyStore : public IKXSyncStore {
public:
    struct TFaults {
        std::atomic<int> FailPackages{0}; // package uploads still to fail
        std::atomic<bool> HoldReceipt{false};
        std::mutex Lock;
        std::condition_variable Changed;
        bool Held = false;
        bool Released = false;
        bool Landed = false;

        bool WaitFor(const bool& flag) {
            std::unique_lock lock(Lock);
            return Changed.wait_for(lock, std::chrono::seconds(20), [&] { return flag; });
        }
        void Set(bool& flag) {
            const std::lock_guard lock(Lock);
            flag = true;
            Changed.notify_all();
        }
    };

    TReceiptFaultyStore(IKXSyncStorePtr inner, std::shared_ptr<TFaults> faults)
        : FInner(std::move(inner)), FFaults(std::move(faults)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override { return FInner->List(prefix); }
    QByteArray Get(const QString& name) override { return FInner->Get(name); }
    void Put(const QString& name, const QByteArray& data) override {
        if (name.startsWith("pk/") && FFaults->FailPackages.fetch_sub(1) > 0)
            throw EKXSyncNetwork(QStringLiteral("Schreiben fehlgeschlagen"));
        const bool hold = name.startsWith("att/") && FFaults->HoldReceipt.exchange(false);
        if (hold) {
            FFaults->Set(FFaults->Held);
            FFaults->WaitFor(FFaults->Released);
        }
        FInner->Put(name, data);
        if (hold)
            FFaults->Set(FFaults->Landed);
    }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    IKXSyncStorePtr FInner;
    std::shared_ptr<TFaults> FFaults;
};

std::shared_ptr<TReceiptFaultyStore::TFaults> UseFaultyStore(TReceiptDevice& device) {
    auto faults = std::make_shared<TReceiptFaultyStore::TFaults>();
    device.Engine->SetStoreFactory([folder = device.Folder, faults](const QString&, const QString& spaceId) {
        return std::make_shared<TReceiptFaultyStore>(
            std::make_shared<TKXFolderSyncStore>(folder + "/Karvex-Sync/" + spaceId), faults);
    });
    return faults;
}

// The changes of the two devices: the receipt's bytes on A and on B and when each was changed, in
// milliseconds after the shared version.
struct TTwoChanges {
    QByteArray OnA;
    QByteArray OnB;
    int64_t MsA = 0;
    int64_t MsB = 0;

    void Make(TReceiptPair& pair) const {
        ChangeFileMs(pair.A.Receipt(), OnA, KBaseSec * 1000 + MsA);
        ChangeFileMs(pair.B.Receipt(), OnB, KBaseSec * 1000 + MsB);
    }
    // The device whose change is the later one: in the same millisecond, the greater device id.
    char Later(const TReceiptPair& pair) const {
        if (MsA != MsB)
            return MsA > MsB ? 'A' : 'B';
        return pair.A.Id() > pair.B.Id() ? 'A' : 'B';
    }
    // Both end with the later version; the device that made the other keeps it as a conflict copy and
    // a run there named it.
    void ExpectSettledOn(TReceiptPair& pair, std::map<char, QStringList>& named) const {
        const char later = Later(pair);
        const char loser = later == 'A' ? 'B' : 'A';
        const QByteArray& laterBytes = later == 'A' ? OnA : OnB;
        const QByteArray& earlierBytes = later == 'A' ? OnB : OnA;
        EXPECT_EQ(Receipts(pair.Of(later)), (std::map<QString, QByteArray>{{"2026/r.pdf", laterBytes}}));
        EXPECT_EQ(Receipts(pair.Of(loser)),
                  (std::map<QString, QByteArray>{{"2026/r.pdf", laterBytes}, {KCopyName, earlierBytes}}));
        EXPECT_EQ(named[loser], QStringList{KCopyLabel});
        EXPECT_TRUE(named[later].isEmpty());
    }
};

void RunInTurn(TReceiptPair& pair, const char* devices, std::map<char, QStringList>& named) {
    for (const char* device = devices; *device; ++device) {
        const TKXSyncResult result = pair.Of(*device).Engine->SyncNow();
        ExpectReceiptOk(result);
        named[*device] << result.AttConflictCopies;
    }
}

} // namespace

// Both devices changed the receipt, B's change the earlier, and B's receipt folder takes no new file:
// B can neither keep its change as a conflict copy nor place A's version. B's run names the receipt as
// left out (in the result and the status), keeps its file and marks, notes no copy, and says the same on
// the next run; once the folder takes files again, B keeps its change as a copy and places A's version.
TEST(SyncEngineReceipts, ConflictCopyThatCannotBeMadeLeavesTheReceiptOutNamed) {
    TReceiptPair pair;
    ShareReceipt(pair);
    const TTwoChanges changes{QByteArray(1100, 'a'), QByteArray(1200, 'b'), 61000, 60000};
    changes.Make(pair);
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    test::TLockedFolder locked(QFileInfo(pair.B.Receipt()).absolutePath());
    if (!locked.Locked())
        GTEST_SKIP() << "no way here to keep a folder from taking files";
    const QString leftOut = "Rechnung (2026/r.pdf): hier nicht speicherbar";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const TKXSyncResult result = pair.B.Engine->SyncNow();
        ExpectReceiptOk(result);
        EXPECT_EQ(result.AttSkipped, QStringList{leftOut});
        EXPECT_TRUE(result.AttConflictCopies.isEmpty());
        const TKXSyncStatus status = pair.B.Engine->Status();
        ASSERT_EQ(status.Skipped.size(), 1u);
        EXPECT_EQ(status.Skipped.front().Reason, QStringLiteral("hier nicht speicherbar"));
        EXPECT_TRUE(status.ConflictCopies.isEmpty());
        EXPECT_EQ(GetSyncSetting(pair.B.Store, "sync.conflict_copies_new"), QString());
        EXPECT_EQ(GetSyncSetting(pair.B.Store, "sync.conflict_copies"), QString());
        EXPECT_EQ(Receipts(pair.B), (std::map<QString, QByteArray>{{"2026/r.pdf", changes.OnB}}));
    }
    locked.Unlock();
    std::map<char, QStringList> named;
    RunInTurn(pair, "BA", named);
    EXPECT_TRUE(pair.B.Engine->Status().Skipped.empty());
    changes.ExpectSettledOn(pair, named);
    ExpectSettled(pair);
}

// A's run puts its version of the receipt, then its package upload fails; B changes the receipt too,
// and the runs alternate. Whichever change is the later one, by a second, within one second or in the
// same millisecond, both devices end with it, the other stays as a named conflict copy on the device
// that made it, a third device that joins gets the later version, and further rounds move nothing.
TEST(SyncEngineReceipts, PackageLostAfterTheReceiptWentUpKeepsTheLaterVersionEverywhere) {
    const struct {
        const char* Name;
        int64_t MsA;
        int64_t MsB;
    } cases[] = {
        {"a second apart, A's later", 61000, 60000}, {"a second apart, B's later", 60000, 61000},
        {"same second, A's later", 60700, 60200},    {"same second, B's later", 60200, 60700},
        {"same millisecond", 60500, 60500},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        const auto faults = UseFaultyStore(pair.A);
        ShareReceipt(pair);
        const TTwoChanges changes{QByteArray(1200, 'a'), QByteArray(800, 'b'), row.MsA, row.MsB};
        ChangeFileMs(pair.A.Receipt(), changes.OnA, KBaseSec * 1000 + row.MsA);
        faults->FailPackages = 1;
        const TKXSyncResult failed = pair.A.Engine->SyncNow();
        EXPECT_FALSE(failed.Ok);
        EXPECT_EQ(failed.AttUp, 1);
        ChangeFileMs(pair.B.Receipt(), changes.OnB, KBaseSec * 1000 + row.MsB);

        std::map<char, QStringList> named;
        RunInTurn(pair, "BABA", named);
        changes.ExpectSettledOn(pair, named);

        TReceiptDevice third(pair.Shared.Path());
        third.Engine->JoinWithCode(pair.Code, "folder");
        const TKXSyncResult joined = third.Engine->SyncNow();
        ExpectReceiptOk(joined);
        EXPECT_TRUE(joined.AttConflictCopies.isEmpty());
        EXPECT_EQ(Receipts(third), Receipts(pair.Of(changes.Later(pair))));
        ExpectSettled(pair);
        ExpectSettled(pair);
    }
}

namespace {

// The folder store of the space whose listings leave out the packages of one device while asked to: a
// package that reaches this device late, as a cloud folder's client may deliver it.
class TLatePackageStore : public IKXSyncStore {
public:
    TLatePackageStore(IKXSyncStorePtr inner, std::shared_ptr<QString> heldBack)
        : FInner(std::move(inner)), FHeldBack(std::move(heldBack)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        std::vector<TKXSyncObject> listed = FInner->List(prefix);
        std::erase_if(listed, [this](const TKXSyncObject& object) {
            QString device;
            int64_t seq = 0;
            return TKXSyncEngine::ParsePackageName(object.Name, device, seq) && device == *FHeldBack;
        });
        return listed;
    }
    QByteArray Get(const QString& name) override { return FInner->Get(name); }
    void Put(const QString& name, const QByteArray& data) override { FInner->Put(name, data); }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    IKXSyncStorePtr FInner;
    std::shared_ptr<QString> FHeldBack; // the device whose packages are left out; empty: none
};

std::shared_ptr<QString> HoldBackPackages(TReceiptDevice& device) {
    auto heldBack = std::make_shared<QString>();
    device.Engine->SetStoreFactory(
        [folder = device.Folder, heldBack](const QString&, const QString& spaceId) {
            return std::make_shared<TLatePackageStore>(
                std::make_shared<TKXFolderSyncStore>(folder + "/Karvex-Sync/" + spaceId), heldBack);
        });
    return heldBack;
}

} // namespace

// X made on A is the later change, Y made on B the earlier one, and C placed X. B runs while A's package
// has not reached it, so B's row, which names Y, carries the later row time. After runs of C and B in
// either order, with A not running again, B and C hold X, and B keeps Y as a named conflict copy.
TEST(SyncEngineReceipts, LaterVersionWinsOnEveryDeviceWhateverRowTimeCarriedTheEarlierOne) {
    const QByteArray onA(1200, 'x');
    const QByteArray onB(800, 'y');
    for (const char* order : {"CB", "BC"}) {
        SCOPED_TRACE(order);
        TReceiptPair pair;
        const auto heldBack = HoldBackPackages(pair.B);
        ShareReceipt(pair);
        TReceiptDevice third(pair.Shared.Path());
        third.Engine->JoinWithCode(pair.Code, "folder");
        ExpectReceiptOk(third.Engine->SyncNow());
        ASSERT_EQ(ReadReceiptFile(third.Receipt()), KOriginal);
        const auto of = [&](char device) -> TReceiptDevice& {
            return device == 'C' ? third : pair.Of(device);
        };

        ChangeFile(pair.B.Receipt(), onB, KBaseSec + 60);
        ChangeFile(pair.A.Receipt(), onA, KBaseSec + 120);
        EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
        EXPECT_EQ(third.Engine->SyncNow().AttDown, 1);
        ASSERT_EQ(ReadReceiptFile(third.Receipt()), onA);
        *heldBack = pair.A.Id();
        pair.B.Engine->SetClock([] { return NowUnixMs() + 10000; });
        EXPECT_EQ(pair.B.Engine->SyncNow().AttUp, 1);
        heldBack->clear();

        std::map<char, QStringList> named;
        for (const char* device = order; *device; ++device) {
            const TKXSyncResult result = of(*device).Engine->SyncNow();
            ExpectReceiptOk(result);
            named[*device] << result.AttConflictCopies;
        }
        EXPECT_EQ(Receipts(third), (std::map<QString, QByteArray>{{"2026/r.pdf", onA}}));
        EXPECT_EQ(Receipts(pair.B), (std::map<QString, QByteArray>{{"2026/r.pdf", onA}, {KCopyName, onB}}));
        EXPECT_EQ(named['B'], QStringList{KCopyLabel});
        EXPECT_TRUE(named['C'].isEmpty());
        EXPECT_EQ(third.RowSize(), onA.size());
        EXPECT_EQ(pair.B.RowSize(), onA.size());

        // Further runs move nothing, and A's own run finds every device where it left it.
        for (const char device : {'C', 'B', 'A'}) {
            const TKXSyncResult again = of(device).Engine->SyncNow();
            ExpectReceiptOk(again);
            EXPECT_EQ(again.AttUp + again.AttDown, 0) << device;
            EXPECT_TRUE(again.AttConflictCopies.isEmpty()) << device;
        }
        EXPECT_EQ(Receipts(pair.A), (std::map<QString, QByteArray>{{"2026/r.pdf", onA}}));
        EXPECT_EQ(Receipts(third), (std::map<QString, QByteArray>{{"2026/r.pdf", onA}}));

        // X's object gone from the store: C, which holds its bytes, puts it again.
        TKXReceiptVersion x;
        ASSERT_TRUE(TKXReceiptVersion::Parse(
            third.Store.ScalarStr("SELECT file_version FROM attachment WHERE id = 'att-r'", {}, {}), x));
        const QString object = ReceiptObjectName("att-r", x);
        pair.Space().Delete(object);
        EXPECT_EQ(third.Engine->SyncNow().AttUp, 1);
        EXPECT_EQ(DecodeContainer(pair.EncKey(), pair.Space().Get(object)).Blob, onA);
    }
}

// A version of the receipt B made is still waiting to be sent when A's row arrives with a later time and
// the earlier version: B takes A's title and keeps its version, whose change stays queued and reaches A.
TEST(SyncEngineReceipts, WaitingChangeWithTheLaterVersionStaysQueued) {
    TReceiptPair pair;
    ShareReceipt(pair);
    pair.A.Store.Exec("UPDATE attachment SET title = 'Neue Rechnung', updated_at = '2026-11-02T10:05:00Z'");
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    const TKXReceiptVersion first;
    const QString onB =
        TKXReceiptVersion::Next(&first, KBaseSec * 1000, QString(64, 'b'), QString(16, '2'), pair.B.Id())
            .Text();
    const auto queued = [&] {
        return pair.B.Store.ScalarInt("SELECT COUNT(*) FROM sync_outbox WHERE tbl = 'attachment'", {}, -1);
    };
    bool changed = false;
    pair.B.Engine->SetOnProgress([&](const TKXSyncProgress& progress) {
        if (progress.Phase == TKXSyncPhase::spPull && progress.Done == 0 && !changed) {
            changed = true;
            pair.B.Store.Exec("UPDATE attachment SET file_version = :v, size = 900, "
                              "updated_at = '2026-11-02T10:01:00Z'",
                              {onB});
        }
    });
    ExpectReceiptOk(pair.B.Engine->SyncNow());
    ASSERT_TRUE(changed);
    pair.B.Engine->SetOnProgress({});

    const auto row = [](TReceiptDevice& device) {
        return device.Store.ScalarStr("SELECT title || '|' || size || '|' || file_version FROM attachment",
                                      {}, {});
    };
    const QString merged = "Neue Rechnung|900|" + onB;
    EXPECT_EQ(row(pair.B), merged);
    EXPECT_EQ(queued(), 1);
    ExpectReceiptOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(queued(), 0);
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    EXPECT_EQ(row(pair.A), merged);
}

// Both devices change the receipt and sync at the same time, A starting 0 to 400 ms after B: every
// trial ends alike on both, twenty of small receipts and two of large ones. The trials of one pair of
// devices follow each other, each changing the version the one before left; the pairs go on side by
// side, so that the waits of their trials overlap.
TEST(SyncEngineReceipts, BothSyncingAtOnceEndWithTheLaterVersionAndACopyOfTheOther) {
    const struct {
        qint64 Size;
        int Trials;
        int Pairs;
    } kinds[] = {{1024, 20, 4}, {8 << 20, 2, 2}};
    const auto trials = [](qint64 size, int first, int count, int step) {
        TReceiptPair pair;
        ShareReceipt(pair);
        for (int trial = first; trial < count && !HasFailure(); trial += step) {
            SCOPED_TRACE(testing::Message() << size << " bytes, trial " << trial);
            const bool laterA = trial % 2 == 0;
            const int64_t ms = int64_t{trial + 1} * 10000;
            const TTwoChanges changes{QByteArray(size, char('a' + trial)),
                                      QByteArray(size, char('A' + trial)), ms + (laterA ? 1000 : 0),
                                      ms + (laterA ? 0 : 1000)};
            changes.Make(pair);
            const auto delay = std::chrono::milliseconds(trial * 400 / std::max(count - 1, 1));

            std::map<char, QStringList> named;
            TKXSyncResult onB;
            std::thread runB([&] { onB = pair.B.Engine->SyncNow(); });
            std::this_thread::sleep_for(delay);
            const TKXSyncResult onA = pair.A.Engine->SyncNow();
            runB.join();
            ExpectReceiptOk(onA);
            ExpectReceiptOk(onB);
            named['A'] << onA.AttConflictCopies;
            named['B'] << onB.AttConflictCopies;
            RunInTurn(pair, "BABA", named);
            changes.ExpectSettledOn(pair, named);
            QFile::remove(pair.Of(laterA ? 'B' : 'A').Engine->AttachmentRoot() + "/" + KCopyName);
        }
    };
    std::vector<std::thread> pairs;
    for (const auto& kind : kinds)
        for (int first = 0; first < kind.Pairs; ++first)
            pairs.emplace_back(trials, kind.Size, first, kind.Trials, kind.Pairs);
    for (std::thread& pair : pairs)
        pair.join();
}

// An edit that keeps the size and puts the old modification time back travels, also from a device that
// has no marks (a database from before them).
TEST(SyncEngineReceipts, SameSizeEditWithTheOldTimeTravels) {
    for (const bool marksLost : {false, true}) {
        SCOPED_TRACE(marksLost ? "marks lost" : "marks kept");
        TReceiptPair pair;
        ShareReceipt(pair);
        if (marksLost)
            pair.A.Store.Exec("DELETE FROM sync_flag WHERE key LIKE 'receipt.%'");
        const QByteArray edited(KOriginal.size(), 'e');
        ChangeFile(pair.A.Receipt(), edited, KBaseSec);

        EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
        EXPECT_EQ(pair.B.Engine->SyncNow().AttDown, 1);
        EXPECT_EQ(ReadReceiptFile(pair.B.Receipt()), edited);
        ExpectSettled(pair);
    }
}

// A receipt object cut in half is named as damaged, in the program's language; the rows and the other
// receipt arrive all the same, and the receipt's next version arrives as usual.
TEST(SyncEngineReceipts, DamagedReceiptObjectIsNamedWhileTheRestSyncs) {
    TReceiptPair pair;
    ShareReceipt(pair);
    const QString other = pair.A.Engine->AttachmentRoot() + "/2026/s.pdf";
    ChangeFile(other, "zweiter Beleg", KBaseSec);
    pair.A.Store.Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, created_at, updated_at) "
                      "VALUES ('att-s', 0, 'v1', '2026/s.pdf', :u, :u)",
                      {QStringLiteral("2026-11-02T10:00:00Z")});
    pair.A.Store.Exec(
        "INSERT INTO contact (id, name, created_at, updated_at) VALUES ('c1', 'Werkstatt', :u, :u)",
        {QStringLiteral("2026-11-02T10:00:00Z")});
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    const QString object = "att/att-r.kxb";
    const QByteArray whole = pair.Space().Get(object);
    pair.Space().Put(object, whole.left(whole.size() / 2));
    QFile::remove(pair.B.Receipt());

    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectReceiptOk(got);
    EXPECT_EQ(got.AttSkipped, QStringList{"Rechnung (2026/r.pdf): beschädigt"});
    EXPECT_EQ(Receipts(pair.B), (std::map<QString, QByteArray>{{"2026/s.pdf", "zweiter Beleg"}}));
    EXPECT_EQ(pair.B.Store.ScalarStr("SELECT name FROM contact WHERE id = 'c1'", {}, {}), "Werkstatt");
    SetLanguage("en");
    EXPECT_EQ(pair.B.Engine->SyncNow().AttSkipped, QStringList{"Rechnung (2026/r.pdf): damaged"});
    SetLanguage("de");

    const QByteArray next(900, 'n');
    ChangeFile(pair.A.Receipt(), next, KBaseSec + 60);
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    const TKXSyncResult again = pair.B.Engine->SyncNow();
    ExpectReceiptOk(again);
    EXPECT_TRUE(again.AttSkipped.isEmpty());
    EXPECT_EQ(ReadReceiptFile(pair.B.Receipt()), next);
}

// A receipt upload still on its way when the user cancels lands after a newer version went out: it
// lands under its own version's name, and every device ends with the newer version.
TEST(SyncEngineReceipts, UploadHeldPastCancelLandsWithoutHarm) {
    TReceiptPair pair;
    const auto faults = UseFaultyStore(pair.A);
    ShareReceipt(pair);
    ChangeFile(pair.A.Receipt(), QByteArray(1200, 'a'), KBaseSec + 60);
    faults->HoldReceipt = true;
    pair.A.Engine->SyncAsync();
    ASSERT_TRUE(faults->WaitFor(faults->Held));
    pair.A.Engine->Cancel();
    ASSERT_TRUE(pair.A.Engine->WaitIdle(5000));
    EXPECT_EQ(GetSyncSetting(pair.A.Store, "sync.status"), QStringLiteral("cancelled"));

    const QByteArray newer(900, 'c');
    ChangeFile(pair.A.Receipt(), newer, KBaseSec + 120);
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
    ExpectReceiptOk(pair.B.Engine->SyncNow());
    faults->Set(faults->Released);
    ASSERT_TRUE(faults->WaitFor(faults->Landed));

    ExpectReceiptOk(pair.B.Engine->SyncNow());
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    for (TReceiptDevice* device : {&pair.A, &pair.B})
        EXPECT_EQ(Receipts(*device), (std::map<QString, QByteArray>{{"2026/r.pdf", newer}}));
    ExpectSettled(pair);
}

// The user saves into the receipt on B right before B's run replaces it with A's version (or moves
// B's own change aside for it): the save stays under the name and B's run weighs it at once. A save
// later than A's change goes out as the receipt's version and A keeps its own as a named conflict
// copy; an earlier one is kept by B as a named conflict copy beside A's version. Saved in place or by
// a rename over the name, at 100 KB and 8 MiB, and in place with the size kept and the old modification
// time put back, as an editor that keeps times does: then only the bytes tell the save.
TEST(SyncEngineReceipts, SaveRightBeforeTheReplacementIsNeverLost) {
    const struct {
        const char* Name;
        qint64 Size;
        bool ByRename;
        int64_t SavedMs;    // after the shared version; A changed it at 60000
        int64_t ChangedBMs; // B's own earlier change before the run; 0: none
        bool KeepsSizeAndTime = false;
    } cases[] = {
        {"later save in place, 100 KB", 100 << 10, false, 120000, 0},
        {"later save in place, 8 MiB", 8 << 20, false, 120000, 0},
        {"later save by rename, 100 KB", 100 << 10, true, 120000, 0},
        {"later save by rename, 8 MiB", 8 << 20, true, 120000, 0},
        {"earlier save in place, 100 KB", 100 << 10, false, 30000, 0},
        {"earlier save by rename, 8 MiB", 8 << 20, true, 30000, 0},
        {"later save as B's change moves aside, 100 KB", 100 << 10, false, 120000, 40000},
        {"later save as B's change moves aside, 8 MiB", 8 << 20, true, 120000, 40000},
        {"save in place keeping size and time", 100 << 10, false, 0, 0, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        const QByteArray onA(row.Size, 'a');
        const QByteArray saved(row.KeepsSizeAndTime ? KOriginal.size() : row.Size + 1, 's');
        ChangeFileMs(pair.A.Receipt(), onA, KBaseSec * 1000 + 60000);
        ASSERT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
        if (row.ChangedBMs > 0)
            ChangeFileMs(pair.B.Receipt(), QByteArray(row.Size, 'b'), KBaseSec * 1000 + row.ChangedBMs);
        int hooked = 0;
        pair.B.Engine->SetBeforeReceiptReplace([&](const QString& path) {
            if (hooked++ > 0)
                return;
            const QString target = row.ByRename ? path + ".save" : path;
            if (row.KeepsSizeAndTime) {
                struct stat before {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
                ASSERT_EQ(before.st_size, saved.size());
                ChangeFileMs(target, saved, 0);
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
                return;
            }
            ChangeFileMs(target, saved, KBaseSec * 1000 + row.SavedMs);
            if (row.ByRename) {
                ASSERT_EQ(
                    ::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
            }
        });

        std::map<char, QStringList> named;
        RunInTurn(pair, "BA", named);
        pair.B.Engine->SetBeforeReceiptReplace({});
        EXPECT_GE(hooked, 1);

        // B placed the shared version when it received it, after A's change: a save that keeps that
        // time is the later change.
        const bool savedLater = row.KeepsSizeAndTime || row.SavedMs > 60000;
        const QByteArray& later = savedLater ? saved : onA;
        const QByteArray& earlier = savedLater ? onA : saved;
        const char keeper = savedLater ? 'A' : 'B';
        const char other = savedLater ? 'B' : 'A';
        EXPECT_EQ(Receipts(pair.Of(keeper)),
                  (std::map<QString, QByteArray>{{"2026/r.pdf", later}, {KCopyName, earlier}}));
        EXPECT_EQ(Receipts(pair.Of(other)), (std::map<QString, QByteArray>{{"2026/r.pdf", later}}));
        EXPECT_EQ(named[keeper], QStringList{KCopyLabel});
        EXPECT_TRUE(named[other].isEmpty());
        EXPECT_EQ(pair.A.RowSize(), later.size());
        EXPECT_EQ(pair.B.RowSize(), later.size());
        ExpectSettled(pair);
    }
}

namespace {

// Writes other bytes of the same size into the file in place and puts its modification time back to
// the nanosecond, as an editor that keeps times does: only the bytes and the change time tell the save.
void SaveKeepingSizeAndTime(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);
    ASSERT_EQ(before.st_size, bytes.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
}

} // namespace

// The user saves into the receipt right after B's run gave the version it placed there its name, before
// the run looks at it again: other bytes of the same size, with the modification time put back. The
// look cannot tell that save from the placed file (nor could one a moment later, within the same tick
// of the file's change time), yet the save is B's change and reaches A: where A's change replaced B's
// copy, and where B's copy was gone and the version was placed anew.
TEST(SyncEngineReceipts, SameSizeSaveRightAfterThePlacementTravels) {
    const struct {
        const char* Name;
        bool RemovedOnB;
    } cases[] = {
        {"A's change replacing B's copy", false},
        {"the version placed where B's copy was removed", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        if (row.RemovedOnB) {
            ASSERT_TRUE(QFile::remove(pair.B.Receipt()));
        } else {
            ChangeFile(pair.A.Receipt(), QByteArray(KOriginal.size(), 'a'), KBaseSec + 60);
            ASSERT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
        }
        const QByteArray saved(KOriginal.size(), 's');
        int hooked = 0;
        pair.B.Engine->SetAfterReceiptPlace([&](const QString& path) {
            ++hooked;
            SaveKeepingSizeAndTime(path, saved);
        });

        std::map<char, QStringList> named;
        RunInTurn(pair, "BBA", named);
        pair.B.Engine->SetAfterReceiptPlace({});
        EXPECT_EQ(hooked, 1);

        for (TReceiptDevice* device : {&pair.A, &pair.B})
            EXPECT_EQ(Receipts(*device), (std::map<QString, QByteArray>{{"2026/r.pdf", saved}}));
        EXPECT_TRUE(named['A'].isEmpty());
        EXPECT_TRUE(named['B'].isEmpty());
        ExpectSettled(pair);
    }
}

// What a run killed while it placed A's version on B leaves beside the receipt, made by hand: the part
// file it wrote (whole or cut short) before the exchange, or, after the exchange, what it moved out of
// the receipt's name. A part that holds a known version, or the start of the stored one, goes; one that
// holds bytes known nowhere (a save of the user that landed right before the exchange) stays as a named
// conflict copy on B, which keeps it like any other, also when the user saved into the receipt again
// or removed it since. Nothing else changes, and A ends as the sync rules say.
TEST(SyncEngineReceipts, LeftoverOfAKilledPlacementGoesOnlyWhenItsBytesAreKnown) {
    const QByteArray onA(1200, 'a');
    const QByteArray save(1300, 's');
    const QByteArray again(1400, 'n');
    const struct {
        const char* Name;
        bool Shared;         // false: B never had the receipt, whose row names its first version
        QByteArray Here;     // under the receipt's name on B; empty: as it was
        QByteArray Leftover; // in the part file
        QByteArray End;      // under the receipt's name on both at the end
        QByteArray CopyB;    // the conflict copy B keeps; empty: none
        QByteArray CopyA;
        bool RemovedHere = false; // the file under the receipt's name on B removed since
    } cases[] = {
        {"a save moved out by the exchange", true, onA, save, onA, save, {}},
        {"a save moved out, the receipt removed since", true, {}, save, onA, save, {}, true},
        {"a save moved out, the receipt saved again since", true, again, save, again, save, onA},
        {"the marked version moved out by the exchange", true, onA, KOriginal, onA, {}, {}},
        {"A's version written before the exchange", true, {}, onA, onA, {}, {}},
        {"A's version cut short while it was written", true, {}, onA.left(700), onA, {}, {}},
        {"the first version written before it was placed", false, {}, KOriginal, KOriginal, {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        if (row.Shared) {
            ShareReceipt(pair);
            ChangeFile(pair.A.Receipt(), onA, KBaseSec + 60);
            ASSERT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
        } else {
            OfferReceipt(pair);
        }
        if (!row.Here.isEmpty())
            ChangeFile(pair.B.Receipt(), row.Here, KBaseSec + 120);
        if (row.RemovedHere) {
            ASSERT_TRUE(QFile::remove(pair.B.Receipt()));
        }
        ChangeFile(pair.B.Receipt() + ".kxpart", row.Leftover, KBaseSec + 90);

        std::map<char, QStringList> named;
        RunInTurn(pair, "BA", named);
        for (const auto& [device, copy] : {std::pair{'A', row.CopyA}, std::pair{'B', row.CopyB}}) {
            SCOPED_TRACE(device);
            std::map<QString, QByteArray> files{{"2026/r.pdf", row.End}};
            if (!copy.isEmpty())
                files[KCopyName] = copy;
            EXPECT_EQ(Receipts(pair.Of(device)), files);
            EXPECT_EQ(named[device], copy.isEmpty() ? QStringList{} : QStringList{KCopyLabel});
        }
        ExpectSettled(pair);
    }
}

// B restores a backup from before A changed the receipt and its title: after B's and A's runs both hold
// A's version and title, no conflict copy is made and A's file is left as it was.
TEST(SyncEngineReceipts, RestoreFromBeforeTheOtherDevicesChangeTakesThatChange) {
    TReceiptPair pair;
    ShareReceipt(pair);
    const QString dbFile = pair.B.Store.FileName();
    const QString root = pair.B.Engine->AttachmentRoot();
    test::TTempDir backup;
    pair.B.Close();
    ASSERT_TRUE(QFile::copy(dbFile, backup.File("karvex.db")));
    const std::map<QString, QByteArray> archived = FilesIn(root);
    pair.B.Reopen();

    const QByteArray onA(1200, 'a');
    ChangeFile(pair.A.Receipt(), onA, KBaseSec + 60);
    pair.A.Store.Exec("UPDATE attachment SET title = 'Neue Rechnung', updated_at = '2026-11-02T10:05:00Z'");
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(pair.A.Receipt()).constData(), &before), 0);

    // The restore: the archived database and receipts in place (written now), this device's set-up kept.
    const TKXSyncSettings kept = ExportSyncSettings(pair.B.Store);
    pair.B.Close();
    for (const char* side : {"", "-wal", "-shm"})
        QFile::remove(dbFile + side);
    ASSERT_TRUE(QFile::copy(backup.File("karvex.db"), dbFile));
    ASSERT_TRUE(QDir(root).removeRecursively());
    for (const auto& [name, bytes] : archived) {
        QDir().mkpath(QFileInfo(root + "/" + name).absolutePath());
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ASSERT_TRUE(pair.B.Store.Open());
    ResetSyncAfterRestore(pair.B.Store, kept);
    pair.B.NewEngine();

    for (TReceiptDevice* device : {&pair.B, &pair.A}) {
        const TKXSyncResult result = device->Engine->SyncNow();
        ExpectReceiptOk(result);
        EXPECT_TRUE(result.AttConflictCopies.isEmpty());
    }
    for (TReceiptDevice* device : {&pair.A, &pair.B}) {
        EXPECT_EQ(Receipts(*device), (std::map<QString, QByteArray>{{"2026/r.pdf", onA}}));
        EXPECT_EQ(device->Store.ScalarStr("SELECT title FROM attachment WHERE id = 'att-r'", {}, {}),
                  "Neue Rechnung");
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(pair.A.Receipt()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    ExpectSettled(pair);
}

// A FIFO or a folder at a receipt's name in the receipts folder is named by the run, which ends at
// once: where the receipt would go up and where it would arrive.
TEST(SyncEngineReceipts, NoFileAtAReceiptsNameIsNamedWithoutWaiting) {
    const struct {
        const char* Name;
        char Device;
        bool Fifo;
    } cases[] = {
        {"a FIFO where the receipt goes up", 'A', true},
        {"a FIFO where the receipt arrives", 'B', true},
        {"a folder where the receipt arrives", 'B', false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        TReceiptDevice& device = pair.Of(row.Device);
        if (row.Device == 'B')
            ShareReceipt(pair);
        else
            pair.A.Store.Exec(
                "INSERT INTO attachment (id, owner_type, owner_id, file_name, title, created_at, updated_at) "
                "VALUES ('att-r', 0, 'v1', '2026/r.pdf', 'Rechnung', :u, :u)",
                {QStringLiteral("2026-11-02T10:00:00Z")});
        QFile::remove(device.Receipt());
        QDir().mkpath(QFileInfo(device.Receipt()).absolutePath());
        if (row.Fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(device.Receipt()).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(device.Receipt()));

        QElapsedTimer timer;
        timer.start();
        const TKXSyncResult result = device.Engine->SyncNow();
        EXPECT_LT(timer.elapsed(), 1000);
        ExpectReceiptOk(result);
        EXPECT_EQ(result.AttSkipped, QStringList{"Rechnung (2026/r.pdf): hier keine Datei"});
        EXPECT_EQ(result.AttUp + result.AttDown, 0);
    }
}

namespace {

// Receipt number n of A: "2026/r<n>.pdf", titled "Beleg <n>", with its row.
QString AddReceipt(TReceiptDevice& device, int n, const QByteArray& bytes, int64_t size = 0) {
    const QString name = QString("2026/r%1.pdf").arg(n);
    const QString path = device.Engine->AttachmentRoot() + "/" + name;
    if (size > 0) {
        ChangeFile(path, {}, KBaseSec);
        ChangeToSparse(path, size, KBaseSec);
    } else {
        ChangeFile(path, bytes, KBaseSec);
    }
    device.Store.Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, created_at, "
                      "updated_at) VALUES (:id, 0, 'v1', :f, :s, :t, :u, :u)",
                      {QString("att-%1").arg(n), name, static_cast<long long>(size > 0 ? size : bytes.size()),
                       QString("Beleg %1").arg(n), QStringLiteral("2026-11-02T10:00:00Z")});
    return name;
}

} // namespace

namespace kx {

void PrintTo(const TKXSkippedReceipt& receipt, std::ostream* os) {
    *os << '"' << receipt.Label.toStdString() << ": " << receipt.Reason.toStdString() << '"';
}

} // namespace kx

namespace {

std::vector<TKXSkippedReceipt> SkippedOf(TReceiptDevice& device) {
    return device.Engine->Status().Skipped;
}

} // namespace

// Odd names in the store and here: a folder at one receipt's object, a FIFO at another's, a folder at
// the name a third one's file is written under before it takes its name, and a stray folder named like
// an object (old enough to be compacted). Only those receipts stay out, each named in the run's result
// and in the status; the others arrive, every run and compaction go on, and once the names are
// cleared the receipts arrive and the status names none.
TEST(SyncEngineReceipts, OddNamesLeaveOnlyTheirReceiptOut) {
    TReceiptPair pair;
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    std::map<QString, QByteArray> sent;
    for (int n = 1; n <= 5; ++n)
        sent[AddReceipt(pair.A, n, QByteArray(500 + n, char('0' + n)))] = QByteArray(500 + n, char('0' + n));
    EXPECT_EQ(pair.A.Engine->SyncNow().AttUp, 5);
    TKXFolderSyncStore space = pair.Space();
    const QString folder = space.Root() + "/att/att-1.kxb";
    const QString fifo = space.Root() + "/att/att-2.kxb";
    const QString stray = space.Root() + "/att/stray.kxb";
    const QString part = pair.B.Engine->AttachmentRoot() + "/2026/r3.pdf.kxpart";
    const QByteArray object1 = space.Get("att/att-1.kxb");
    const QByteArray object2 = space.Get("att/att-2.kxb");
    space.Delete("att/att-1.kxb");
    space.Delete("att/att-2.kxb");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(stray));
    SetModified(stray, KBaseSec - 40 * 86400);
    ASSERT_TRUE(QDir().mkpath(part));

    const QStringList named{"Beleg 1 (2026/r1.pdf): im Speicher keine Datei",
                            "Beleg 2 (2026/r2.pdf): im Speicher keine Datei",
                            "Beleg 3 (2026/r3.pdf): hier nicht speicherbar"};
    const std::vector<TKXSkippedReceipt> status{{"Beleg 1 (2026/r1.pdf)", "im Speicher keine Datei"},
                                                {"Beleg 2 (2026/r2.pdf)", "im Speicher keine Datei"},
                                                {"Beleg 3 (2026/r3.pdf)", "hier nicht speicherbar"}};
    const std::map<QString, QByteArray> arrived{{"2026/r4.pdf", sent["2026/r4.pdf"]},
                                                {"2026/r5.pdf", sent["2026/r5.pdf"]}};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        // The last run: a month on, when compaction would take the stray folder.
        std::optional<test::TFixedClock> later;
        if (run == 2)
            later.emplace(QDateTime::currentDateTimeUtc().addDays(pair.B.Engine->CompactMinAgeDays + 1));
        QElapsedTimer timer;
        timer.start();
        const TKXSyncResult got = pair.B.Engine->SyncNow();
        EXPECT_LT(timer.elapsed(), 2000);
        ExpectReceiptOk(got);
        EXPECT_EQ(got.AttDown, run == 0 ? 2 : 0);
        QStringList skipped = got.AttSkipped;
        skipped.sort();
        EXPECT_EQ(skipped, named);
        std::vector<TKXSkippedReceipt> kept = SkippedOf(pair.B);
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.Label < b.Label; });
        EXPECT_EQ(kept, status);
        EXPECT_EQ(FilesIn(pair.B.Engine->AttachmentRoot(), false), arrived);
        EXPECT_EQ(pair.B.Store.ScalarInt("SELECT COUNT(*) FROM attachment", {}, -1), 5);
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        EXPECT_TRUE(SkippedOf(pair.A).empty());
    }
    EXPECT_TRUE(QFileInfo(stray).isDir());

    SetLanguage("en");
    QStringList english = pair.B.Engine->SyncNow().AttSkipped;
    SetLanguage("de");
    english.sort();
    EXPECT_EQ(english, (QStringList{"Beleg 1 (2026/r1.pdf): not a file in the storage",
                                    "Beleg 2 (2026/r2.pdf): not a file in the storage",
                                    "Beleg 3 (2026/r3.pdf): cannot be stored here"}));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::remove(fifo));
    ASSERT_TRUE(QDir(part).removeRecursively());
    space.Put("att/att-1.kxb", object1);
    space.Put("att/att-2.kxb", object2);
    const TKXSyncResult whole = pair.B.Engine->SyncNow();
    ExpectReceiptOk(whole);
    EXPECT_EQ(whole.AttDown, 3);
    EXPECT_TRUE(whole.AttSkipped.isEmpty());
    EXPECT_TRUE(SkippedOf(pair.B).empty());
    EXPECT_EQ(FilesIn(pair.B.Engine->AttachmentRoot()), sent);
}

// A row that names a version neither here nor in the store (its object held back or lost) is named as
// waiting until the object comes; a receipt above the upload limit, which only its device holds, is not.
TEST(SyncEngineReceipts, AVersionNoDeviceHasPutIsNamedAsWaiting) {
    TReceiptPair pair;
    ShareReceipt(pair);
    AddReceipt(pair.A, 7, {}, 30LL * 1024 * 1024);
    const QByteArray next(1300, 'n');
    ChangeFile(pair.A.Receipt(), next, KBaseSec + 60);
    ExpectReceiptOk(pair.A.Engine->SyncNow());
    TKXReceiptVersion version;
    ASSERT_TRUE(TKXReceiptVersion::Parse(
        pair.A.Store.ScalarStr("SELECT file_version FROM attachment WHERE id = 'att-r'", {}, {}), version));
    const QString object = ReceiptObjectName("att-r", version);
    const QByteArray bytes = pair.Space().Get(object);
    pair.Space().Delete(object);

    for (int run = 0; run < 2; ++run) {
        const TKXSyncResult got = pair.B.Engine->SyncNow();
        ExpectReceiptOk(got);
        EXPECT_EQ(got.AttSkipped,
                  QStringList{"Rechnung (2026/r.pdf): wartet auf die Datei eines anderen Geräts"});
        EXPECT_EQ(SkippedOf(pair.B),
                  (std::vector<TKXSkippedReceipt>{
                      {"Rechnung (2026/r.pdf)", "wartet auf die Datei eines anderen Geräts"}}));
        EXPECT_EQ(ReadReceiptFile(pair.B.Receipt()), KOriginal);
    }
    EXPECT_EQ(pair.A.Engine->Status().TooLarge, QStringList{"Beleg 7 (2026/r7.pdf)"});

    pair.Space().Put(object, bytes);
    const TKXSyncResult whole = pair.B.Engine->SyncNow();
    EXPECT_EQ(whole.AttDown, 1);
    EXPECT_TRUE(whole.AttSkipped.isEmpty());
    EXPECT_TRUE(SkippedOf(pair.B).empty());
    EXPECT_EQ(ReadReceiptFile(pair.B.Receipt()), next);
}

// A row that names its version in a form this program does not read (written by a newer one) leaves
// its receipt out, named with why, and the file here as it is.
TEST(SyncEngineReceipts, AVersionOfANewerProgramIsNamed) {
    TReceiptPair pair;
    ShareReceipt(pair);
    pair.B.Store.Exec("UPDATE attachment SET file_version = '2:neu' WHERE id = 'att-r'");
    const TKXSyncResult got = pair.B.Engine->SyncNow();
    ExpectReceiptOk(got);
    EXPECT_EQ(got.AttSkipped, QStringList{"Rechnung (2026/r.pdf): von einer neueren Programmversion"});
    EXPECT_EQ(SkippedOf(pair.B), (std::vector<TKXSkippedReceipt>{
                                     {"Rechnung (2026/r.pdf)", "von einer neueren Programmversion"}}));
    EXPECT_EQ(ReadReceiptFile(pair.B.Receipt()), KOriginal);
}

// A receipt deleted on A while B edited it: an edit A did not know (not sent yet, or sent while A did
// not have it) stays on B as a named conflict copy, and no file is left under the deleted receipt's
// name; a version A had when it deleted the receipt goes into B's trash, as A's file went into A's.
TEST(SyncEngineReceipts, AnEditTheDeletingDeviceDidNotKnowIsKeptAsACopy) {
    const struct {
        const char* Name;
        bool SentFirst; // B's edit went out before A deleted
        bool KnownToA;  // A had B's edit when it deleted
    } cases[] = {
        {"edited on B, not sent", false, false},
        {"edited on B and sent, A deletes without it", true, false},
        {"edited on B and sent, A had it", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        const QByteArray edit(1400, 'e');
        ChangeFile(pair.B.Receipt(), edit, KBaseSec + 60);
        if (row.SentFirst) {
            EXPECT_EQ(pair.B.Engine->SyncNow().AttUp, 1);
        }
        if (row.KnownToA) {
            EXPECT_EQ(pair.A.Engine->SyncNow().AttDown, 1);
        }
        // A deletes the receipt, its file going to the trash, after B's edit.
        const QString trash = pair.A.Engine->AttachmentRoot() + "/_geloescht/2026/r.pdf";
        QDir().mkpath(QFileInfo(trash).absolutePath());
        ASSERT_TRUE(QFile::rename(pair.A.Receipt(), trash));
        pair.A.Store.Exec("UPDATE attachment SET deleted = 1, updated_at = :u WHERE id = 'att-r'",
                          {QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODate)});
        ExpectReceiptOk(pair.A.Engine->SyncNow());

        const TKXSyncResult got = pair.B.Engine->SyncNow();
        ExpectReceiptOk(got);
        EXPECT_EQ(pair.B.Store.ScalarInt("SELECT deleted FROM attachment WHERE id = 'att-r'", {}, -1), 1);
        if (row.KnownToA) {
            EXPECT_TRUE(got.AttConflictCopies.isEmpty());
            EXPECT_EQ(Receipts(pair.B), (std::map<QString, QByteArray>{{"_geloescht/2026/r.pdf", edit}}));
        } else {
            EXPECT_EQ(got.AttConflictCopies, QStringList{KCopyLabel});
            EXPECT_EQ(pair.B.Engine->Status().ConflictCopies, QStringList{KCopyLabel});
            EXPECT_EQ(Receipts(pair.B), (std::map<QString, QByteArray>{{KCopyName, edit}}));
        }
        for (TReceiptDevice* device : {&pair.B, &pair.A}) {
            const TKXSyncResult again = device->Engine->SyncNow();
            ExpectReceiptOk(again);
            EXPECT_TRUE(again.AttConflictCopies.isEmpty());
            EXPECT_EQ(again.AttUp + again.AttDown, 0);
        }
        EXPECT_EQ(pair.A.Store.ScalarInt("SELECT deleted FROM attachment WHERE id = 'att-r'", {}, -1), 1);
        EXPECT_EQ(FilesIn(pair.A.Engine->AttachmentRoot() + "/2026").size(), 0u);
    }
}

// A receipt edited 20 times and synced each time: once the old versions are past the minimum age, the
// store holds only the object the row names; the receipt stays whole on both devices.
TEST(SyncEngineReceipts, CompactionLeavesOnlyTheVersionsRowsName) {
    TReceiptPair pair;
    ShareReceipt(pair);
    QByteArray last;
    for (int edit = 1; edit <= 20; ++edit) {
        last = QByteArray(1000 + edit, char('a' + edit));
        ChangeFile(pair.A.Receipt(), last, KBaseSec + 60 * edit);
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        ExpectReceiptOk(pair.B.Engine->SyncNow());
    }
    EXPECT_EQ(pair.Space().List("att/").size(), 21u);
    ExpectReceiptOk(pair.A.Engine->SyncNow()); // younger than the minimum age: all stay
    EXPECT_EQ(pair.Space().List("att/").size(), 21u);

    {
        const test::TFixedClock later(
            QDateTime::currentDateTimeUtc().addDays(pair.A.Engine->CompactMinAgeDays + 1));
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        ExpectReceiptOk(pair.B.Engine->SyncNow());
    }
    TKXReceiptVersion named;
    ASSERT_TRUE(TKXReceiptVersion::Parse(
        pair.A.Store.ScalarStr("SELECT file_version FROM attachment WHERE id = 'att-r'", {}, {}), named));
    const std::vector<TKXSyncObject> left = pair.Space().List("att/");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().Name, ReceiptObjectName("att-r", named));
    for (TReceiptDevice* device : {&pair.A, &pair.B})
        EXPECT_EQ(ReadReceiptFile(device->Receipt()), last);
}

namespace {

// How B's clock and the object's time stand while A's package is held back.
enum class TLateClock {
    ObjectMonthOld, // the object's time 31 days old, as a folder's client may carry it over
    ClockAhead,     // B's clock 31 days ahead on both of its runs
    ClockJumps,     // B's clock right on its first run, 31 days ahead on its second
};

// The shared folder's newest package of a device moves out of the space and back in, as a folder's
// client delivers it late.
class TLatePackage {
public:
    TLatePackage(const QString& spaceFolder, const QString& device, const QString& holdFolder) {
        QDir packages(spaceFolder + "/pk/" + device);
        const QStringList names = packages.entryList({"*.kxp"}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            return;
        FInSpace = packages.filePath(names.back());
        FHeld = holdFolder + "/" + names.back();
        FMoved = QFile::rename(FInSpace, FHeld);
    }
    bool Held() const { return FMoved; }
    bool Arrive() { return FMoved && QFile::rename(FHeld, FInSpace); }

private:
    QString FInSpace;
    QString FHeld;
    bool FMoved = false;
};

} // namespace

// A sends a version (of a new receipt, or a change of a shared one) whose package reaches B one run
// late: B lists the object with no row naming it over two runs, with the object's time a month old,
// with B's clock a month ahead, and with B's clock jumping a month between its runs. B keeps the
// object, and holds the receipt once the package arrives.
TEST(SyncEngineReceipts, VersionWhosePackageComesLateStaysUntilItArrives) {
    const struct {
        const char* Name;
        bool NewReceipt;
        TLateClock Clock;
    } cases[] = {
        {"changed, object a month old", false, TLateClock::ObjectMonthOld},
        {"changed, B's clock ahead", false, TLateClock::ClockAhead},
        {"changed, B's clock jumps", false, TLateClock::ClockJumps},
        {"new, object a month old", true, TLateClock::ObjectMonthOld},
        {"new, B's clock ahead", true, TLateClock::ClockAhead},
        {"new, B's clock jumps", true, TLateClock::ClockJumps},
    };
    const QByteArray sent(1500, 'n');
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        const QString id = row.NewReceipt ? "att-n" : "att-r";
        const QString fileName = row.NewReceipt ? "2026/n.pdf" : "2026/r.pdf";
        ChangeFile(pair.A.Engine->AttachmentRoot() + "/" + fileName, sent, KBaseSec + 60);
        if (row.NewReceipt)
            pair.A.Store.Exec("INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, "
                              "created_at, updated_at) VALUES ('att-n', 0, 'v1', '2026/n.pdf', 1500, 'Neu', "
                              ":u, :u)",
                              {QStringLiteral("2026-11-02T11:00:00Z")});
        const TKXSyncResult up = pair.A.Engine->SyncNow();
        ExpectReceiptOk(up);
        ASSERT_EQ(up.AttUp, 1);
        TKXReceiptVersion version;
        ASSERT_TRUE(TKXReceiptVersion::Parse(
            pair.A.Store.ScalarStr("SELECT file_version FROM attachment WHERE id = :p0", {id}, {}), version));
        const QString object = pair.Space().Root() + "/" + ReceiptObjectName(id, version);
        ASSERT_TRUE(QFileInfo(object).isFile());
        test::TTempDir hold;
        TLatePackage late(pair.Space().Root(), pair.A.Id(), hold.Path());
        ASSERT_TRUE(late.Held());

        const QDateTime monthAhead = QDateTime::currentDateTimeUtc().addDays(31);
        if (row.Clock == TLateClock::ObjectMonthOld)
            SetModifiedMs(object, monthAhead.addDays(-62).toMSecsSinceEpoch());
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const bool ahead =
                row.Clock == TLateClock::ClockAhead || (row.Clock == TLateClock::ClockJumps && run == 2);
            std::optional<test::TFixedClock> clock;
            if (ahead)
                clock.emplace(monthAhead);
            const TKXSyncResult result = pair.B.Engine->SyncNow();
            ExpectReceiptOk(result);
            EXPECT_EQ(result.AttDown, 0);
            EXPECT_TRUE(QFileInfo(object).isFile());
        }

        ASSERT_TRUE(late.Arrive());
        const TKXSyncResult arrived = pair.B.Engine->SyncNow();
        ExpectReceiptOk(arrived);
        EXPECT_EQ(arrived.AttDown, 1);
        EXPECT_EQ(ReadReceiptFile(pair.B.Engine->AttachmentRoot() + "/" + fileName), sent);
        ExpectSettled(pair);
    }
}

// A writes three packages, the second of which names a new receipt, and B sees the third without the
// second, as a folder's client delivers files in any order. Whether the second comes back before B's
// next run fifteen days on, or stays away while B runs at +15, +31 and +46 days, B keeps the version
// object the late package names and holds its row and its receipt once it comes. B holds a receipt of
// its own, so its receipt compaction weighs that object on every run: it stays because B still awaits a
// package of the object's maker, the very package that names it.
TEST(SyncEngineReceipts, PackageThatComesWeeksLateIsApplied) {
    const struct {
        const char* Name;
        std::vector<int> AwayDays; // B's runs while the package is away
        int ArriveDay;             // B's run once it is back
    } cases[] = {
        {"back before the next run", {0}, 15},
        {"away for 46 days", {15, 31, 46}, 46},
    };
    const QByteArray sent(1500, 'n');
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        ShareReceipt(pair);
        const auto putContact = [&pair](const char* id) {
            pair.A.Store.Exec(
                "INSERT INTO contact (id, name, created_at, updated_at) VALUES (:i, :i, :u, :u)",
                {QString::fromLatin1(id), QStringLiteral("2026-11-02T10:00:00Z")});
            ExpectReceiptOk(pair.A.Engine->SyncNow());
        };
        putContact("c1");
        ChangeFile(pair.A.Engine->AttachmentRoot() + "/2026/n.pdf", sent, KBaseSec);
        pair.A.Store.Exec(
            "INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, "
            "created_at, updated_at) VALUES ('att-n', 0, 'v1', '2026/n.pdf', 1500, 'Neu', :u, :u)",
            {QStringLiteral("2026-11-02T11:00:00Z")});
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        const QString second =
            pair.Space().Root() + "/" +
            TKXSyncEngine::PackageName(pair.A.Id(),
                                       pair.A.Store.ScalarInt("SELECT value FROM settings WHERE key = "
                                                              "'sync.seq'",
                                                              {}, 0));
        putContact("c3");
        const QString object = pair.Space().Root() + "/" + ReceiptObjectName("att-n", {});
        ASSERT_TRUE(QFileInfo(object).isFile());
        test::TTempDir hold;
        const QString held = hold.Path() + "/second.kxp";
        ASSERT_TRUE(QFile::rename(second, held));

        for (const int day : row.AwayDays) {
            SCOPED_TRACE(day);
            const test::TFixedClock clock(start.addDays(day));
            ExpectReceiptOk(pair.B.Engine->SyncNow());
            EXPECT_EQ(pair.B.Store.ScalarInt("SELECT COUNT(*) FROM contact WHERE id = 'c3'", {}, -1), 1);
            EXPECT_TRUE(QFileInfo(object).isFile());
        }
        ASSERT_TRUE(QFile::rename(held, second));
        const test::TFixedClock clock(start.addDays(row.ArriveDay));
        const TKXSyncResult arrived = pair.B.Engine->SyncNow();
        ExpectReceiptOk(arrived);
        EXPECT_EQ(arrived.AttDown, 1);
        EXPECT_EQ(pair.B.Store.ScalarStr("SELECT title FROM attachment WHERE id = 'att-n'", {}, {}), "Neu");
        EXPECT_EQ(ReadReceiptFile(pair.B.Engine->AttachmentRoot() + "/2026/n.pdf"), sent);
        EXPECT_EQ(GetSyncSetting(pair.B.Store, "sync.missing." + pair.A.Id()), QString());
    }
}

// A folder and a FIFO named like version objects under att/, and a file inside that folder: every run
// and every compaction goes on, the old version that no row names any more leaves the store past them,
// and they stay as they are.
TEST(SyncEngineReceipts, StrayNamesUnderAttLeaveRunsAndCompactionGoingOn) {
    TReceiptPair pair;
    ShareReceipt(pair);
    const QString att = pair.Space().Root() + "/att";
    ASSERT_TRUE(QDir().mkpath(att + "/stray.kxb"));
    ChangeFile(att + "/stray.kxb/inner.kxb", "nicht von uns", KBaseSec);
    ASSERT_EQ(::mkfifo(QFile::encodeName(att + "/fifo.kxb").constData(), 0600), 0);
    const QByteArray later(1200, 'l');
    ChangeFile(pair.A.Receipt(), later, KBaseSec + 60);
    for (TReceiptDevice* device : {&pair.A, &pair.B, &pair.A, &pair.B})
        ExpectReceiptOk(device->Engine->SyncNow());
    EXPECT_EQ(pair.Space().List("att/").size(), 5u); // two versions, the folder, its file, the FIFO
    for (const int days : {31, 62}) {
        SCOPED_TRACE(days);
        const test::TFixedClock ahead(QDateTime::currentDateTimeUtc().addDays(days));
        for (TReceiptDevice* device : {&pair.A, &pair.B})
            ExpectReceiptOk(device->Engine->SyncNow());
    }

    TKXReceiptVersion named;
    ASSERT_TRUE(TKXReceiptVersion::Parse(
        pair.A.Store.ScalarStr("SELECT file_version FROM attachment WHERE id = 'att-r'", {}, {}), named));
    std::set<QString> left;
    for (const TKXSyncObject& object : pair.Space().List("att/"))
        left.insert(object.Name);
    EXPECT_EQ(left, (std::set<QString>{ReceiptObjectName("att-r", named), "att/stray.kxb",
                                       "att/stray.kxb/inner.kxb", "att/fifo.kxb"}));
    EXPECT_EQ(ReadReceiptFile(att + "/stray.kxb/inner.kxb"), "nicht von uns");
    for (TReceiptDevice* device : {&pair.A, &pair.B})
        EXPECT_EQ(ReadReceiptFile(device->Receipt()), later);
}

namespace {

// The folder store of the space, reporting to a kill test before and after every call that moves a
// receipt or a package: the kills land around them and in the work between them.
class TReportingStore : public IKXSyncStore {
public:
    TReportingStore(IKXSyncStorePtr inner, test::TKilledChild::TReport report)
        : FInner(std::move(inner)), FReport(std::move(report)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override { return FInner->List(prefix); }
    QByteArray Get(const QString& name) override {
        Report(name);
        QByteArray bytes = FInner->Get(name);
        Report(name);
        return bytes;
    }
    void Put(const QString& name, const QByteArray& data) override {
        Report(name);
        FInner->Put(name, data);
        Report(name);
    }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

private:
    void Report(const QString& name) {
        if (name.startsWith("att/") || name.startsWith("pk/"))
            FReport();
    }

    IKXSyncStorePtr FInner;
    test::TKilledChild::TReport FReport;
};

// What the kills of one run did: how many of its processes were killed before they finished, the
// steps a process that finished reported (-1: none finished) and whether one got as far as writing its
// history row.
struct TKills {
    int Killed = 0;
    int FinishedSteps = -1;
    bool RunEnded = false;
};

// One process running the device's sync, killed after a number of store calls' reports and a spin,
// or (WatchFile given) as soon as that file appears.
struct TKillPoint {
    int Steps = 0;
    int SpinMicros = 0;
    QString WatchFile;
};

// A thread of the child that kills it as soon as the file appears, after reporting that: the parent's
// kill would land too late to tell what the child does right after the file appeared.
std::thread KillWhenThere(const QString& path, const test::TKilledChild::TReport& report) {
    return std::thread([native = QFile::encodeName(path), report] {
        struct stat info {};
        while (::lstat(native.constData(), &info) != 0) {
        }
        report();
        ::kill(::getpid(), SIGKILL);
    });
}

// Runs the device's sync in child processes, each killed at its point, one after the other until one
// finishes; the device's database is closed meanwhile.
TKills KilledRuns(TReceiptDevice& device, const std::vector<TKillPoint>& points) {
    const auto history = [&] { return device.Store.ScalarInt("SELECT COUNT(*) FROM sync_log", {}, 0); };
    const int64_t before = history();
    const QString file = device.Store.FileName();
    device.Close();
    TKills kills;
    for (const TKillPoint& point : points) {
        const int reported = test::TKilledChild::Run(
            [&](const test::TKilledChild::TReport& report) {
                TKXStore store(file);
                if (!store.Open())
                    throw std::runtime_error("database");
                TKXSyncEngine engine(store);
                engine.SetEventsInMainThread(false);
                engine.SetFolderRoot(device.Folder);
                const bool watch = !point.WatchFile.isEmpty();
                engine.SetStoreFactory([&](const QString&, const QString& spaceId) -> IKXSyncStorePtr {
                    return std::make_shared<TReportingStore>(
                        std::make_shared<TKXFolderSyncStore>(device.Folder + "/Karvex-Sync/" + spaceId),
                        watch ? [] {} : report);
                });
                if (watch)
                    KillWhenThere(point.WatchFile, report).detach();
                engine.SyncNow();
            },
            point.Steps, point.SpinMicros);
        if (reported < point.Steps) {
            kills.FinishedSteps = reported;
            break;
        }
        ++kills.Killed;
    }
    device.Reopen();
    kills.RunEnded = history() > before;
    return kills;
}

// Where the kills of one kind of run land: its store calls in turn, once their number is known from a
// child that finished; 0 for a kind of run that makes none.
class TKillPoints {
public:
    int Next(int kind) {
        TKind& known = FKinds[kind];
        return known.Steps == 0 ? 0 : 1 + known.Turn++ % known.Steps;
    }
    void Finished(int kind, int steps) { FKinds[kind].Steps = steps; }

private:
    struct TKind {
        int Steps = 8; // a guess until a child finished
        int Turn = 0;
    };
    std::map<int, TKind> FKinds;
};

} // namespace

// Rounds of the scenarios on one pair of devices, each round changing the version the one before left:
// one of the round's runs is killed around a receipt or a package it moves (or shortly after), the
// run that takes its place is killed again around its first one, and then the runs go to their end. The
// end state is the one an unbroken sequence reaches, no file ever lies under a receipt's name or a
// copy's at a size of no version, and a conflict copy is named by a run that completes after it was
// made.
TEST(SyncEngineReceipts, RunKilledAnywhereLosesNoVersion) {
    const QString name = "2026/r.pdf";
    const struct {
        const char* Name;
        int64_t ChangedA; // milliseconds after the round's start the file changed on A; 0: unchanged
        int64_t ChangedB;
    } cases[] = {
        {"changed on A", 60000, 0},
        {"changed on both, later on A", 120000, 60000},
        {"changed on both, later on B", 60000, 120000},
        {"changed on both in the same millisecond", 60000, 60000},
    };
    const char runs[] = {'A', 'B', 'A'};
    // The rounds follow each other three minutes apart and end before the shared version was made.
    const int64_t firstRoundMs = (KBaseSec - 3 * 3600) * 1000;
    TReceiptPair pair;
    ShareReceipt(pair);
    QByteArray before = KOriginal;
    TKillPoints points;
    int kills = 0;
    // At least one round of each scenario with each of its runs killed.
    const int kinds = static_cast<int>(std::size(cases) * std::size(runs));
    for (int round = 0; (kills < 32 || round < kinds) && round < 60 && !HasFailure(); ++round) {
        const size_t kase = static_cast<size_t>(round) % std::size(cases);
        const size_t killed = static_cast<size_t>(round) / std::size(cases) % std::size(runs);
        const auto& row = cases[kase];
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << row.Name << ", run " << killed);
        const QByteArray onA(1200 + round, char('a' + round % 26));
        const QByteArray onB(800 + round, char('A' + round % 26));
        const int64_t startMs = firstRoundMs + int64_t{round} * 180000;
        ChangeFileMs(pair.A.Receipt(), onA, startMs + row.ChangedA);
        if (row.ChangedB > 0)
            ChangeFileMs(pair.B.Receipt(), onB, startMs + row.ChangedB);
        std::map<QString, QByteArray> onEndA{{name, onA}};
        std::map<QString, QByteArray> onEndB{{name, onA}};
        char loser = 0;
        if (row.ChangedB > 0) {
            const bool laterA = TTwoChanges{onA, onB, row.ChangedA, row.ChangedB}.Later(pair) == 'A';
            loser = laterA ? 'B' : 'A';
            onEndA = {{name, laterA ? onA : onB}};
            onEndB = onEndA;
            (laterA ? onEndB : onEndA)[KCopyName] = laterA ? onB : onA;
        }

        QStringList named;
        const auto runFrom = [&](size_t first, size_t end) {
            for (size_t run = first; run < end; ++run) {
                const TKXSyncResult result = pair.Of(runs[run]).Engine->SyncNow();
                ExpectReceiptOk(result);
                named << result.AttConflictCopies;
            }
        };
        runFrom(0, killed);
        // The run that keeps its device's version as a conflict copy is killed, every other time, as
        // soon as the copy is there; the others, and the runs that take their places, around their
        // store calls.
        const int kind = static_cast<int>(kase * std::size(runs) + killed);
        const size_t copyRun = loser == 'B' ? 1 : 2; // the loser's first run after the winner's
        const bool watchCopy = loser && killed == copyRun && round / kinds % 2 == 0;
        const int first = watchCopy ? 1 : points.Next(kind);
        TKills killedRuns;
        if (first > 0) {
            const int spin = kills % 2 == 0 ? 0 : 400;
            const QString copy =
                watchCopy ? pair.Of(loser).Engine->AttachmentRoot() + "/" + KCopyName : QString();
            killedRuns = KilledRuns(pair.Of(runs[killed]), {{first, spin, copy}, {1, 400 - spin, {}}});
            if (killedRuns.Killed == 0 && !watchCopy)
                points.Finished(kind, killedRuns.FinishedSteps);
            kills += killedRuns.Killed;
        }
        for (TReceiptDevice* device : {&pair.A, &pair.B})
            for (const auto& [file, bytes] : FilesIn(device->Engine->AttachmentRoot(), false))
                EXPECT_TRUE(bytes == before || bytes == onA || bytes == onB)
                    << file.toStdString() << " holds " << bytes.size() << " bytes of no version";

        runFrom(killed, std::size(runs));
        EXPECT_EQ(Receipts(pair.A), onEndA);
        EXPECT_EQ(Receipts(pair.B), onEndB);
        if (loser && !killedRuns.RunEnded) {
            EXPECT_EQ(named, QStringList{KCopyLabel});
        }
        if (loser)
            QFile::remove(pair.Of(loser).Engine->AttachmentRoot() + "/" + KCopyName);
        before = onEndA.at(name);
    }
    EXPECT_GE(kills, 30);
}

namespace {

// The folder store of a space whose listing of att/ fails while Failing is set, as a connection that
// breaks right after a run sent its rows, before its receipts.
class TReceiptListingFails final : public IKXSyncStore {
public:
    explicit TReceiptListingFails(const QString& root) : FInner(root) {}
    QString Kind() const override { return FInner.Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        if (Failing && prefix.startsWith("att/"))
            throw EKXSyncNetwork(QStringLiteral("Verbindung unterbrochen"));
        return FInner.List(prefix);
    }
    QByteArray Get(const QString& name) override { return FInner.Get(name); }
    void Put(const QString& name, const QByteArray& data) override { FInner.Put(name, data); }
    void Delete(const QString& name) override { FInner.Delete(name); }
    bool Exists(const QString& name) override { return FInner.Exists(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner.Quota(used, total); }

    static inline bool Failing = false;

private:
    TKXFolderSyncStore FInner;
};

} // namespace

// A new receipt's row went out but its file did not, and the user saved into the file before the next
// run: the first version is known by its row's size only, so a file of another size is the user's
// change and travels as a new version; one of the row's size still goes up as the first version.
TEST(SyncEngineReceipts, ReceiptChangedBeforeItsFirstUploadTravelsAsTheChange) {
    const struct {
        const char* Name;
        qint64 Size;
    } cases[] = {
        {"saved with another size", 1300},
        {"saved with the row's size", 1000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TReceiptPair pair;
        const QString spaceRoot = pair.Shared.Path() + "/Karvex-Sync/";
        pair.A.Engine->SetStoreFactory([spaceRoot](const QString&, const QString& space) -> IKXSyncStorePtr {
            return std::make_shared<TReceiptListingFails>(spaceRoot + space);
        });
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        ChangeFile(pair.A.Receipt(), KOriginal, KBaseSec);
        pair.A.Store.Exec(
            "INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, created_at, "
            "updated_at) VALUES ('att-r', 0, 'v1', '2026/r.pdf', 1000, 'Rechnung', :u, :u)",
            {QStringLiteral("2026-11-02T10:00:00Z")});
        TReceiptListingFails::Failing = true;
        const TKXSyncResult broken = pair.A.Engine->SyncNow();
        TReceiptListingFails::Failing = false;
        ASSERT_EQ(broken.Sent, 1);
        ASSERT_FALSE(broken.Ok);
        ASSERT_TRUE(pair.Space().List("att/").empty());

        const QByteArray saved(row.Size, 's');
        ChangeFile(pair.A.Receipt(), saved, KBaseSec + 60);
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        const TKXSyncResult got = pair.B.Engine->SyncNow();
        ExpectReceiptOk(got);
        EXPECT_EQ(got.AttDown, 1);
        for (TReceiptDevice* device : {&pair.A, &pair.B}) {
            EXPECT_EQ(Receipts(*device), (std::map<QString, QByteArray>{{"2026/r.pdf", saved}}));
            EXPECT_EQ(device->RowSize(), row.Size);
        }
        ExpectSettled(pair);
    }
}

// A restores a backup from before it attached a second receipt, whose package then lies out of its
// sight (a folder's client delivers it late). A awaits its own package again, and so the receipt's
// object, which no row on A names meanwhile, stays through A's runs, also one a month later (the first
// receipt makes each run weigh it): once the package comes, A takes its row back and the file with it.
TEST(SyncEngineReceipts, RestoredDeviceKeepsItsVersionUntilItsOwnPackageComesBack) {
    TReceiptPair pair;
    OfferReceipt(pair);
    const QString dbFile = pair.A.Store.FileName();
    test::TTempDir backup;
    pair.A.Close();
    ASSERT_TRUE(QFile::copy(dbFile, backup.File("karvex.db")));
    pair.A.Reopen();
    const QByteArray second(1300, 's');
    const QString file = pair.A.Engine->AttachmentRoot() + "/" + AddReceipt(pair.A, 2, second);
    ASSERT_EQ(pair.A.Engine->SyncNow().AttUp, 1);
    const QString object = pair.Space().Root() + "/" + ReceiptObjectName("att-2", {});
    ASSERT_TRUE(QFileInfo(object).isFile());
    test::TTempDir hold;
    TLatePackage late(pair.Space().Root(), pair.A.Id(), hold.Path());
    ASSERT_TRUE(late.Held());

    // The restore: the backup's database and receipts folder (without the second), the set-up kept.
    ASSERT_TRUE(QFile::remove(file));
    const TKXSyncSettings kept = ExportSyncSettings(pair.A.Store);
    pair.A.Close();
    for (const char* side : {"", "-wal", "-shm"})
        QFile::remove(dbFile + side);
    ASSERT_TRUE(QFile::copy(backup.File("karvex.db"), dbFile));
    ASSERT_TRUE(pair.A.Store.Open());
    ResetSyncAfterRestore(pair.A.Store, kept);
    pair.A.NewEngine();

    for (const bool monthLater : {false, true}) {
        SCOPED_TRACE(monthLater ? "a month later" : "right after the restore");
        std::optional<test::TFixedClock> clock;
        if (monthLater)
            clock.emplace(QDateTime::currentDateTimeUtc().addDays(pair.A.Engine->CompactMinAgeDays + 1));
        ExpectReceiptOk(pair.A.Engine->SyncNow());
        EXPECT_TRUE(QFileInfo(object).isFile());
    }

    ASSERT_TRUE(late.Arrive());
    const TKXSyncResult arrived = pair.A.Engine->SyncNow();
    ExpectReceiptOk(arrived);
    EXPECT_EQ(arrived.AttDown, 1);
    EXPECT_EQ(ReadReceiptFile(file), second);
    ExpectReceiptOk(pair.B.Engine->SyncNow());
    EXPECT_EQ(ReadReceiptFile(pair.B.Engine->AttachmentRoot() + "/2026/r2.pdf"), second);
    ExpectSettled(pair);
}
