#pragma once
// What the sync engine's tests share: devices with their own databases over one folder store, rows to
// write and read, and stores that fail, hold or list late on demand.

#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncEngine.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace kx::synctest {

// One device: its own data folder with a migrated database and an engine on it. Callbacks come on the
// run's thread.
struct TDevice {
    explicit TDevice(const QString& folderRoot = {}) : Folder(folderRoot) {
        MigrateSchema(Store);
        NewEngine();
    }
    void NewEngine() {
        Engine = std::make_unique<TKXSyncEngine>(Store);
        Engine->SetEventsInMainThread(false);
        if (!Folder.isEmpty())
            Engine->SetFolderRoot(Folder);
    }
    // Closes the database for another process, or for its file to be replaced; Reopen takes it again.
    void Close() {
        Engine.reset();
        Store.Close();
    }
    void Reopen() {
        ASSERT_TRUE(Store.Open()) << Store.LastError().toStdString();
        NewEngine();
    }
    QString Get(const QString& key) { return GetSyncSetting(Store, key); }
    int64_t Count(const QString& sql, const TKXParams& params = {}) {
        return Store.ScalarInt(sql, params, -1);
    }
    QString Id() { return Get(QStringLiteral("sync.device_id")); }

    QString Folder;
    test::TTempStore Db;
    TKXStore& Store = Db.Store();
    std::unique_ptr<TKXSyncEngine> Engine;
};

inline QString Stamp(int second) {
    return QStringLiteral("2026-11-02T10:00:%1Z").arg(second, 2, 10, QLatin1Char('0'));
}

inline void PutContact(TKXStore& store, const QString& id, const QString& name,
                       const QString& updated = Stamp(0)) {
    store.Exec("INSERT INTO contact (id, name, created_at, updated_at) VALUES (:i, :n, :u, :u) "
               "ON CONFLICT(id) DO UPDATE SET name = excluded.name, updated_at = excluded.updated_at",
               {id, name, updated});
}

inline QString ContactName(TKXStore& store, const QString& id) {
    return store.ScalarStr("SELECT name FROM contact WHERE id = :i", {id}, QStringLiteral("<none>"));
}

inline QByteArray EncKeyOf(const QString& code) {
    QString payload;
    ParseSyncCode(code, payload);
    return DeriveSyncKeys(payload).EncKey;
}

// Two devices sharing one folder store: A set up the space, B joined it.
struct TPair {
    TPair() {
        Code = A.Engine->SetupNew(QStringLiteral("folder"));
        B.Engine->JoinWithCode(Code, QStringLiteral("folder"));
    }
    // The space folder of the shared store.
    QString SpaceFolder() {
        QString payload;
        ParseSyncCode(Code, payload);
        return Shared.Path() + "/Karvex-Sync/" + DeriveSyncKeys(payload).SpaceId;
    }
    TKXFolderSyncStore Space() { return TKXFolderSyncStore(SpaceFolder()); }

    test::TTempDir Shared;
    TDevice A{Shared.Path()};
    TDevice B{Shared.Path()};
    QString Code;
};

inline void ExpectOk(const TKXSyncResult& result) {
    EXPECT_EQ(result.Status, TKXSyncState::ssOk) << result.Message.toStdString();
    EXPECT_TRUE(result.Ok);
}

// A folder store that fails uploads or blocks in them on demand.
class TFaultyStore : public IKXSyncStore {
public:
    explicit TFaultyStore(std::shared_ptr<IKXSyncStore> inner) : FInner(std::move(inner)) {}
    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override { return FInner->List(prefix); }
    QByteArray Get(const QString& name) override { return FInner->Get(name); }
    void Put(const QString& name, const QByteArray& data) override {
        if (name.startsWith(QLatin1String("pk/"))) {
            Entered = true;
            while (Hold.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (FailPackages.load() && PutsBeforeFailure-- <= 0)
                throw EKXSyncNetwork(QStringLiteral("Schreiben fehlgeschlagen"));
        }
        if (name.startsWith(QLatin1String("dev/")) && FailRecords.load())
            throw EKXSyncNetwork(QStringLiteral("Schreiben fehlgeschlagen"));
        FInner->Put(name, data);
        if (name.startsWith(QLatin1String("pk/")) && Landed)
            Landed();
        // The object landed, but the answer never came back.
        if (name.startsWith(QLatin1String("pk/")) && LoseAnswers.load())
            throw EKXSyncNetwork(QStringLiteral("Zeitüberschreitung"));
    }
    void Delete(const QString& name) override { FInner->Delete(name); }
    bool Quota(qint64& used, qint64& total) override { return FInner->Quota(used, total); }

    std::atomic<bool> FailPackages{false};
    std::atomic<bool> FailRecords{false};
    std::atomic<bool> LoseAnswers{false};
    // Called right after a package landed in the inner store.
    std::function<void()> Landed;
    std::atomic<int> PutsBeforeFailure{0};
    std::atomic<bool> Hold{false};
    std::atomic<bool> Entered{false};

private:
    std::shared_ptr<IKXSyncStore> FInner;
};

// A folder store whose listing leaves out some objects, as an eventually consistent cloud listing does,
// and that counts the fetches of each object.
class TLateListingStore : public TKXFolderSyncStore {
public:
    using TKXFolderSyncStore::TKXFolderSyncStore;
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        std::vector<TKXSyncObject> listed = TKXFolderSyncStore::List(prefix);
        std::erase_if(listed, [this](const TKXSyncObject& object) { return Hidden.count(object.Name) > 0; });
        return listed;
    }
    QByteArray Get(const QString& name) override {
        ++Fetches[name];
        return TKXFolderSyncStore::Get(name);
    }
    std::set<QString> Hidden;
    std::map<QString, int> Fetches;
};

// The names of the contacts c1 to c3 in store, "<none>" for one it lacks.
inline QStringList ContactsOf(TKXStore& store) {
    QStringList names;
    for (const char* id : {"c1", "c2", "c3"})
        names << ContactName(store, id);
    return names;
}

// A sends three packages of one contact each; B reads the space through a late listing.
struct TLatePair : TPair {
    TLatePair() {
        ExpectOk(A.Engine->SyncNow());
        A.Engine->SetMaxRowsPerPackage(1);
        for (const char* id : {"c1", "c2", "c3"})
            PutContact(A.Store, id, id);
        ExpectOk(A.Engine->SyncNow());
        Listing = std::make_shared<TLateListingStore>(SpaceFolder());
        B.Engine->SetStoreFactory([this](const QString&, const QString&) { return Listing; });
        B.Engine->SetClock([this] { return Now; });
    }
    QString Second() { return TKXSyncEngine::PackageName(A.Id(), 2); }
    QStringList ContactsOfB() { return ContactsOf(B.Store); }

    std::shared_ptr<TLateListingStore> Listing;
    int64_t Now = QDateTime(QDate(2026, 11, 2), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
};

// Every package of device in the space's folder, by number.
inline std::set<int64_t> PackagesOf(TPair& pair, const QString& device) {
    std::set<int64_t> numbers;
    for (const TKXSyncObject& object : pair.Space().List("pk/" + device + "/")) {
        QString author;
        int64_t seq = 0;
        if (TKXSyncEngine::ParsePackageName(object.Name, author, seq))
            numbers.insert(seq);
    }
    return numbers;
}

// A copy of the device's database, taken while it is closed.
inline QString BackUp(TDevice& device, const QString& name) {
    const QString copy = device.Db.Dir().File(name);
    device.Close();
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(device.Store.FileName(), copy));
    device.Reopen();
    return copy;
}

// The program's restore: this device's sync set-up is kept, the database is the backup's.
inline void Restore(TDevice& device, const QString& backup) {
    const TKXSyncSettings kept = ExportSyncSettings(device.Store);
    device.Close();
    ASSERT_TRUE(QFile::remove(device.Store.FileName()));
    ASSERT_TRUE(QFile::copy(backup, device.Store.FileName()));
    device.Reopen();
    ResetSyncAfterRestore(device.Store, kept);
}

// Runs each device in turn until a round brings nothing new; every run must be ok.
inline void RunUntilQuiet(const std::vector<TDevice*>& devices) {
    for (int round = 0; round < 6; ++round) {
        int64_t moved = 0;
        for (TDevice* device : devices) {
            const TKXSyncResult result = device->Engine->SyncNow();
            ExpectOk(result);
            moved += result.Sent + result.Received;
        }
        if (moved == 0)
            return;
    }
}

// Compaction at every run, with a snapshot at once.
inline void CompactEagerly(TDevice& device) {
    device.Engine->PackThreshold = 0;
    device.Engine->CompactMinAgeDays = 0;
    device.Engine->SnapshotMinHours = 0;
}

// The device's run on a process of its own, killed right after its first package landed in the store,
// before the upload's answer reached the run; the device's database is closed meanwhile.
inline void KillUploadAfterItLanded(TDevice& device) {
    const QString file = device.Store.FileName();
    device.Close();
    test::TKilledChild::Run(
        [&](const test::TKilledChild::TReport& report) {
            TKXStore store(file);
            if (!store.Open())
                throw std::runtime_error("database");
            TKXSyncEngine engine(store);
            engine.SetEventsInMainThread(false);
            engine.SetFolderRoot(device.Folder);
            engine.SetStoreFactory([&](const QString&, const QString& spaceId) -> IKXSyncStorePtr {
                auto faulty = std::make_shared<TFaultyStore>(
                    std::make_shared<TKXFolderSyncStore>(device.Folder + "/Karvex-Sync/" + spaceId));
                faulty->Landed = [&report] {
                    report();
                    std::this_thread::sleep_for(std::chrono::hours(1));
                };
                return faulty;
            });
            engine.SyncNow();
        },
        1, 0);
    device.Reopen();
}

// A's next run puts its package in the store without hearing so: the program is killed right after the
// package landed, or (killed false) the upload's answer is lost.
inline void LandUnheard(TPair& pair, bool killed) {
    if (killed) {
        KillUploadAfterItLanded(pair.A);
        return;
    }
    auto faulty = std::make_shared<TFaultyStore>(std::make_shared<TKXFolderSyncStore>(pair.SpaceFolder()));
    faulty->LoseAnswers = true;
    pair.A.Engine->SetStoreFactory([faulty](const QString&, const QString&) { return faulty; });
    EXPECT_EQ(pair.A.Engine->SyncNow().Status, TKXSyncState::ssError);
    pair.A.Engine->SetStoreFactory(nullptr);
}

inline const QStringList KAllThree{"c1", "c2", "c3"};

} // namespace kx::synctest
