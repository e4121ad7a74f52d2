#include "tests/sync/SyncSimulation.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncCode.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncEngine.h"
#include "sync/SyncView.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSimOracle.h"
#include "tests/sync/SyncSimStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QTimeZone>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kx::test {

namespace {

// Few rows, so the devices meet on them often.
constexpr int KSimRows = 6;
// Rounds of runs of every device the quiet may take before it counts as not converging.
constexpr int KSimQuietRounds = 12;
constexpr int KSimKeepSnapshots = 2;
// Problems a report names; the first ones explain the rest.
constexpr int KSimMaxProblems = 12;
const QString KSimKind = QStringLiteral("folder");

enum class TSimAction {
    Edit,
    SoftDelete,
    HardDelete,
    Run,
    BrokenRun,
    InterleavedRun,
    Lag,
    Join,
    Backup,
    Restore,
    ChangeCode,
    SetUpAnother,
    ReturnToOldCode,
    FollowCode,
    Remove,
    Days,
    ClockAhead,
    Plant,
};

struct TSimWeight {
    TSimAction Action;
    int Weight;
};

const TSimWeight KSimWeights[] = {
    {TSimAction::Edit, 24},
    {TSimAction::SoftDelete, 5},
    {TSimAction::HardDelete, 5},
    {TSimAction::Run, 20},
    {TSimAction::BrokenRun, 12},
    {TSimAction::InterleavedRun, 4},
    {TSimAction::Lag, 5},
    {TSimAction::Join, 4},
    {TSimAction::Backup, 4},
    {TSimAction::Restore, 4},
    {TSimAction::ChangeCode, 2},
    {TSimAction::SetUpAnother, 1},
    {TSimAction::ReturnToOldCode, 2},
    {TSimAction::FollowCode, 3},
    {TSimAction::Remove, 2},
    {TSimAction::Days, 1},
    {TSimAction::ClockAhead, 2},
    {TSimAction::Plant, 2},
};

// A problem found, where it came first and how often it came.
struct TSimProblem {
    QString Where;
    QString Text;
    int Count = 0;
};

struct TSimSpace {
    QString Id;
    QString Code;
    QByteArray EncKey;
    QString Name; // S1, S2 … in the order they came up
    bool Dead = false;
};

struct TSimDevice {
    int Index = 0;
    QString Letter;
    QString Id;
    TTempDir Folder;
    std::unique_ptr<TKXStore> Db;
    std::unique_ptr<TKXSyncEngine> Engine;
    bool Joined = false;
    QString Space;
    QString PreviousSpace;
    std::atomic<int64_t> AheadMs{0};
    QString Backup;
    // The packages it put, as (space, name), in order, and how many of them the backup knew.
    std::vector<std::pair<QString, QString>> Landed;
    size_t BackupLanded = 0;
    // The run in progress and the faults armed for it.
    bool Running = false;
    int Calls = 0;
    int BreakAt = 0;
    bool LoseAnswer = false;
    int InterleaveAt = 0;
    int InterleaveWith = -1;
    bool Injected = false;
    int Ticket = -1;
    // What the run in progress removed from the store of its space, for the history.
    QStringList Removed;
    TSimListingLag Lag;

    TKXStore& Store() { return *Db; }
};

// A migrated database at file: a copy of one migrated once per process, as migrating each device's
// own took more time than a seed's runs.
std::unique_ptr<TKXStore> NewDeviceStore(const QString& file) {
    static TTempDir templateFolder;
    static const QString templateFile = [] {
        const QString name = templateFolder.File(QStringLiteral("template.db"));
        TKXStore store(name);
        if (store.Open())
            MigrateSchema(store);
        return name;
    }();
    QFile::copy(templateFile, file);
    auto store = std::make_unique<TKXStore>(file);
    if (!store->Open())
        throw std::runtime_error("device database: " + store->LastError().toStdString());
    // Hundreds of runs a seed: the devices' databases need not wait for the disk.
    store->Exec(QStringLiteral("PRAGMA synchronous = OFF"));
    return store;
}

QString SimIso(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString SimStateText(TKXSyncState state) {
    return SyncStateCode(state);
}

class TSimulation final : public ISimStoreHost {
public:
    TSimulation(uint64_t seed, const TSimOptions& options);
    ~TSimulation() override { TKXClock::Reset(); }
    TSimOutcome Simulate();

    void BeforeCall(int device, const QString& space, TSimCall call, const QString& name) override;
    std::vector<TKXSyncObject> Seen(int device, const QString& space, const QString& prefix,
                                    std::vector<TKXSyncObject> listed) override;
    void BeforePut(int device, const QString& space, const QString& name, const QByteArray& data) override;
    void AfterPut(int device, const QString& space, const QString& name, const QByteArray& data) override;
    void AfterDelete(int device, const QString& space, const QString& name) override;
    // What the engine logs, as part of the history.
    void Note(const QString& text);

private:
    // set-up
    void AddDevice(int index);
    void NewEngine(TSimDevice& device);
    TSimSpace& RegisterSpace(const QString& code);
    QString SpaceFolder(const QString& space) const;
    void SetNow(int64_t ms);
    int64_t DeviceNow(const TSimDevice& device) const { return FNowMs.load() + device.AheadMs.load(); }
    // the schedule
    TSimAction Draw();
    bool Act(TSimAction action);
    TSimDevice* AnyJoined();
    TSimDevice* AnyJoinedBut(const TSimDevice& other, bool sameSpace);
    bool Edit(TSimDevice& device);
    bool SoftDelete(TSimDevice& device);
    bool HardDelete(TSimDevice& device);
    void Write(TSimDevice& device, const QString& row, const TSimContent& content, const QString& verb);
    bool BrokenRun(TSimDevice& device);
    bool InterleavedRun(TSimDevice& device);
    bool Join();
    void JoinSpace(TSimDevice& device, QString space, const QString& why);
    bool Backup(TSimDevice& device);
    bool Restore(TSimDevice& device);
    void HideOwnPackagesAfterRestore(TSimDevice& device);
    bool ChangeCode(TSimDevice& device);
    bool SetUpAnother(TSimDevice& device);
    bool Return(TSimDevice& device);
    bool Follow(TSimDevice& device);
    bool Remove(TSimDevice& device);
    bool ClockAhead(TSimDevice& device);
    bool Plant();
    // runs
    TKXSyncResult RunDevice(TSimDevice& device, const QString& what);
    void CheckSpaceOutcome(TSimDevice& device, const TKXSyncResult& result, bool spaceWas,
                           bool createPending);
    // quiet and checks
    void Quiet();
    QString Settle();
    bool QuietRound(int round, const QString& target);
    void FinalCompaction(const QString& target);
    void CheckRows(const QString& target);
    void LogEnd(const QString& target);
    void CheckStatus();
    void CheckStore(const QString& target, bool compacted);
    // what a device's database holds
    TSimContent ContentOf(TSimDevice& device, const QString& row);
    QString HeldOf(TSimDevice& device, const QString& row);
    std::map<QString, std::pair<TSimContent, QString>> RowsOf(TSimDevice& device);
    QStringList PresentRows(TSimDevice& device, bool liveOnly);
    bool NothingToSend(TSimDevice& device);
    QString RowsText();
    QStringList ObjectNames(const QString& space, const QString& prefix) const;
    bool SpaceJsonThere(const QString& space) const;
    // words
    void Log(const QString& line);
    void Problem(const QString& text);
    QStringList ProblemLines() const;
    QString Short(const QString& name) const;
    QString Report() const;

    const uint64_t FSeed;
    const TSimOptions FOptions;
    TSimRandom FRandom;
    TTempDir FShared;
    TSimOracle FOracle;
    std::vector<std::unique_ptr<TSimDevice>> FDevices;
    std::map<QString, TSimSpace> FSpaces;
    std::map<QString, std::set<QString>> FPutPackages;
    std::atomic<int64_t> FNowMs{0};
    int64_t FStartMs = 0;
    int FStep = 0;
    int FTags = 0;
    int FRuns = 0;
    bool FQuiet = false;
    // What a seed may draw besides edits, runs and their faults: new codes and moves between spaces,
    // damaged and planted objects. Each comes in some seeds only, so the faults of the others show
    // apart from theirs.
    bool FSpacesAllowed = false;
    bool FPlantAllowed = false;
    bool FPlanted = false;
    // FHistory and FProblems: a run's store calls and the engine's log come on threads of their own.
    mutable std::mutex FWords;
    QStringList FHistory;
    std::vector<TSimProblem> FProblems;
};

// The simulation the engine's log goes to while a seed runs.
std::atomic<TSimulation*> SimLogSink{nullptr};

void SimLogMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (TSimulation* simulation = SimLogSink.load())
        simulation->Note(text);
}

TSimulation::TSimulation(uint64_t seed, const TSimOptions& options)
    : FSeed(seed), FOptions(options), FRandom(seed) {
    FStartMs = QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    SetNow(FStartMs);
    FOracle.SetStart(FStartMs);
    const int count = 3 + FRandom.Below(3);
    for (int i = 0; i < count; ++i)
        AddDevice(i);
    FSpacesAllowed = FRandom.Chance(40);
    FPlantAllowed = FRandom.Chance(20);
}

void TSimulation::SetNow(int64_t ms) {
    FNowMs = ms;
    TKXClock::Fix(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
}

// The device id is drawn from the seed, not by the engine: ties of stamps go by it.
void TSimulation::AddDevice(int index) {
    auto device = std::make_unique<TSimDevice>();
    device->Index = index;
    device->Letter = QString(QChar('A' + index));
    device->Id = QStringLiteral("%1").arg(FRandom.Next(), 16, 16, QLatin1Char('0'));
    device->Db = NewDeviceStore(device->Folder.File(QStringLiteral("karvex.db")));
    SetSyncSetting(device->Store(), QStringLiteral("sync.device_id"), device->Id);
    FOracle.AddDevice(index, device->Id);
    NewEngine(*device);
    device->Engine->SetDeviceName(device->Letter);
    FDevices.push_back(std::move(device));
}

void TSimulation::NewEngine(TSimDevice& device) {
    device.Engine = std::make_unique<TKXSyncEngine>(device.Store());
    TKXSyncEngine& engine = *device.Engine;
    engine.SetEventsInMainThread(false);
    engine.SetFolderRoot(FShared.Path());
    const int index = device.Index;
    engine.SetStoreFactory([this, index](const QString&, const QString& space) -> IKXSyncStorePtr {
        return std::make_shared<TSimStore>(*this, index, space, SpaceFolder(space));
    });
    TSimDevice* self = &device;
    engine.SetClock([this, self] { return DeviceNow(*self); });
    engine.PackThreshold = 3;
    engine.CompactMinAgeDays = 0;
    engine.SnapshotMinHours = 0;
    engine.KeepSnapshots = KSimKeepSnapshots;
    engine.SetMaxRowsPerPackage(2);
}

TSimSpace& TSimulation::RegisterSpace(const QString& code) {
    QString payload;
    ParseSyncCode(code, payload);
    const TKXSyncKeys keys = DeriveSyncKeys(payload);
    TSimSpace& space = FSpaces[keys.SpaceId];
    if (space.Id.isEmpty())
        space = {keys.SpaceId, code, keys.EncKey, QStringLiteral("S%1").arg(FSpaces.size()), false};
    return space;
}

QString TSimulation::SpaceFolder(const QString& space) const {
    return FShared.Path() + QStringLiteral("/Karvex-Sync/") + space;
}

// ---- the schedule ------------------------------------------------------------------------------------

TSimOutcome TSimulation::Simulate() {
    TSimDevice& first = *FDevices.front();
    const QString code = first.Engine->SetupNew(KSimKind);
    first.Space = RegisterSpace(code).Id;
    first.Joined = true;
    Log(QStringLiteral("A sets up %1; %2 devices%3%4")
            .arg(FSpaces[first.Space].Name)
            .arg(FDevices.size())
            .arg(FSpacesAllowed ? QStringLiteral(", new codes") : QString())
            .arg(FPlantAllowed ? QStringLiteral(", planted objects") : QString()));
    RunDevice(first, QStringLiteral("runs"));
    for (size_t i = 1; i < FDevices.size(); ++i)
        if (FRandom.Chance(70))
            JoinSpace(*FDevices[i], first.Space, QStringLiteral("joins"));
    for (FStep = 1; FStep <= FOptions.Steps; ++FStep) {
        SetNow(FNowMs + 1000 * (1 + FRandom.Below(4)));
        for (int tries = 0; tries < 20 && !Act(Draw()); ++tries) {
        }
    }
    Quiet();
    TSimOutcome outcome;
    outcome.Ok = FProblems.empty();
    outcome.Problems = ProblemLines();
    outcome.Runs = FRuns;
    outcome.Report = Report();
    return outcome;
}

TSimAction TSimulation::Draw() {
    int total = 0;
    for (const TSimWeight& weight : KSimWeights)
        total += weight.Weight;
    int pick = FRandom.Below(total);
    for (const TSimWeight& weight : KSimWeights) {
        if (pick < weight.Weight)
            return weight.Action;
        pick -= weight.Weight;
    }
    return TSimAction::Run;
}

// One action on a device drawn for it; false when the action has nothing to act on now.
bool TSimulation::Act(TSimAction action) {
    const bool spaces = action == TSimAction::ChangeCode || action == TSimAction::SetUpAnother ||
                        action == TSimAction::ReturnToOldCode || action == TSimAction::FollowCode;
    if (spaces && !FSpacesAllowed)
        return false;
    if (action == TSimAction::Join)
        return Join();
    if (action == TSimAction::Backup)
        return Backup(*FDevices[static_cast<size_t>(FRandom.Below(static_cast<int>(FDevices.size())))]);
    if (action == TSimAction::Plant)
        return Plant();
    if (action == TSimAction::Days) {
        const int days = 1 + FRandom.Below(40);
        SetNow(FNowMs + int64_t{days} * 86400000);
        Log(QStringLiteral("the clock moves on %1 days").arg(days));
        return true;
    }
    TSimDevice* device = AnyJoined();
    if (!device)
        return false;
    switch (action) {
    case TSimAction::Edit:
        return Edit(*device);
    case TSimAction::SoftDelete:
        return SoftDelete(*device);
    case TSimAction::HardDelete:
        return HardDelete(*device);
    case TSimAction::Run:
        RunDevice(*device, QStringLiteral("runs"));
        return true;
    case TSimAction::BrokenRun:
        return BrokenRun(*device);
    case TSimAction::InterleavedRun:
        return InterleavedRun(*device);
    case TSimAction::Lag: {
        const int listings = 2 + FRandom.Below(6);
        device->Lag.Start(listings);
        Log(QStringLiteral("%1: its listings lag for the next %2").arg(device->Letter).arg(listings));
        return true;
    }
    case TSimAction::Restore:
        return Restore(*device);
    case TSimAction::ChangeCode:
        return ChangeCode(*device);
    case TSimAction::SetUpAnother:
        return SetUpAnother(*device);
    case TSimAction::ReturnToOldCode:
        return Return(*device);
    case TSimAction::FollowCode:
        return Follow(*device);
    case TSimAction::Remove:
        return Remove(*device);
    case TSimAction::ClockAhead:
        return ClockAhead(*device);
    default:
        return false;
    }
}

TSimDevice* TSimulation::AnyJoined() {
    std::vector<TSimDevice*> joined;
    for (const auto& device : FDevices)
        if (device->Joined)
            joined.push_back(device.get());
    return joined.empty() ? nullptr
                          : joined[static_cast<size_t>(FRandom.Below(static_cast<int>(joined.size())))];
}

TSimDevice* TSimulation::AnyJoinedBut(const TSimDevice& other, bool sameSpace) {
    std::vector<TSimDevice*> joined;
    for (const auto& device : FDevices)
        if (device->Joined && device.get() != &other && (device->Space == other.Space) == sameSpace)
            joined.push_back(device.get());
    return joined.empty() ? nullptr
                          : joined[static_cast<size_t>(FRandom.Below(static_cast<int>(joined.size())))];
}

bool TSimulation::Edit(TSimDevice& device) {
    const QString row = QStringLiteral("c%1").arg(FRandom.Below(KSimRows));
    Write(device, row, {true, QStringLiteral("v%1").arg(++FTags), false}, QStringLiteral("edits"));
    return true;
}

bool TSimulation::SoftDelete(TSimDevice& device) {
    const QStringList rows = PresentRows(device, true);
    if (rows.isEmpty())
        return false;
    const QString row = rows[FRandom.Below(static_cast<int>(rows.size()))];
    Write(device, row, {true, QStringLiteral("v%1").arg(++FTags), true},
          QStringLiteral("deletes in the program"));
    return true;
}

bool TSimulation::HardDelete(TSimDevice& device) {
    const QStringList rows = PresentRows(device, false);
    if (rows.isEmpty())
        return false;
    const QString row = rows[FRandom.Below(static_cast<int>(rows.size()))];
    Write(device, row, {}, QStringLiteral("deletes for good"));
    return true;
}

// The row time is the device's clock in whole seconds, as the program stores it.
void TSimulation::Write(TSimDevice& device, const QString& row, const TSimContent& content,
                        const QString& verb) {
    const int64_t timeMs = DeviceNow(device) / 1000 * 1000;
    const TSimContent before = ContentOf(device, row);
    const QString held = HeldOf(device, row);
    TKXStore& store = device.Store();
    if (!content.Present)
        store.Exec(QStringLiteral("DELETE FROM contact WHERE id = :i"), {row});
    else
        store.Exec(
            QStringLiteral("INSERT INTO contact (id, name, created_at, updated_at, deleted) "
                           "VALUES (:i, :n, :u, :u, :d) ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
                           "updated_at = excluded.updated_at, deleted = excluded.deleted"),
            {row, content.Tag, SimIso(timeMs), content.Deleted ? 1 : 0});
    Log(QStringLiteral("%1: %2 %3%4")
            .arg(device.Letter, verb, row,
                 content.Present ? QStringLiteral(" = ") + content.Tag : QString()));
    const QString complaint = FOracle.NoteWrite(device.Index, row, content, timeMs, before, held);
    if (!complaint.isEmpty())
        Problem(device.Letter + QStringLiteral(" ") + complaint);
}

bool TSimulation::BrokenRun(TSimDevice& device) {
    device.BreakAt = 1 + FRandom.Below(20);
    device.LoseAnswer = FRandom.Chance(40);
    RunDevice(device,
              QStringLiteral("runs, its store failing at call %1%2")
                  .arg(device.BreakAt)
                  .arg(device.LoseAnswer ? QStringLiteral(" (a put lands, its answer is lost)") : QString()));
    return true;
}

bool TSimulation::InterleavedRun(TSimDevice& device) {
    TSimDevice* other = AnyJoinedBut(device, true);
    if (!other)
        return false;
    device.InterleaveAt = 1 + FRandom.Below(16);
    device.InterleaveWith = other->Index;
    RunDevice(
        device,
        QStringLiteral("runs, %1 running before its call %2").arg(other->Letter).arg(device.InterleaveAt));
    return true;
}

bool TSimulation::Join() {
    std::vector<TSimDevice*> waiting;
    for (const auto& device : FDevices)
        if (!device->Joined)
            waiting.push_back(device.get());
    TSimDevice* host = AnyJoined();
    if (waiting.empty() || !host)
        return false;
    JoinSpace(*waiting[static_cast<size_t>(FRandom.Below(static_cast<int>(waiting.size())))], host->Space,
              QStringLiteral("joins"));
    return true;
}

// space by value: it may be the device's own PreviousSpace, which this changes.
void TSimulation::JoinSpace(TSimDevice& device, QString space, const QString& why) {
    try {
        device.Engine->JoinWithCode(FSpaces[space].Code, KSimKind);
    } catch (const std::exception& error) {
        Problem(device.Letter + QStringLiteral(" cannot join: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (device.Space != space)
        device.PreviousSpace = device.Space;
    device.Space = space;
    device.Joined = true;
    Log(QStringLiteral("%1: %2 %3").arg(device.Letter, why, FSpaces[space].Name));
    FOracle.NoteSpaceStart(device.Index, RowsOf(device));
}

// Taken only with nothing left to send, right after a run (or before the device joined), as the oracle
// keeps it exact so.
bool TSimulation::Backup(TSimDevice& device) {
    if (device.Joined && !NothingToSend(device))
        return false;
    TKXStore& store = device.Store();
    const QString file = store.FileName();
    device.Engine.reset();
    store.Close();
    device.Backup = device.Folder.File(QStringLiteral("backup.db"));
    QFile::remove(device.Backup);
    const bool copied = QFile::copy(file, device.Backup);
    if (!store.Open() || !copied)
        Problem(device.Letter + QStringLiteral(": backup failed"));
    NewEngine(device);
    device.BackupLanded = device.Landed.size();
    Log(QStringLiteral("%1: backs its database up").arg(device.Letter));
    return true;
}

// The program's restore path: the sync set-up exported before the file is replaced, put back after.
bool TSimulation::Restore(TSimDevice& device) {
    if (device.Backup.isEmpty())
        return false;
    TKXStore& store = device.Store();
    const QString file = store.FileName();
    const TKXSyncSettings kept = ExportSyncSettings(store);
    device.Engine.reset();
    store.Close();
    QFile::remove(file);
    const bool copied = QFile::copy(device.Backup, file);
    if (!store.Open() || !copied) {
        Problem(device.Letter + QStringLiteral(": restore failed"));
        return true;
    }
    ResetSyncAfterRestore(store, kept);
    NewEngine(device);
    FOracle.NoteRestore(device.Index);
    Log(QStringLiteral("%1: restores its backup").arg(device.Letter));
    if (FRandom.Chance(50))
        HideOwnPackagesAfterRestore(device);
    return true;
}

// Packages it wrote after the backup, left out of its next listings: a lagging listing right then.
void TSimulation::HideOwnPackagesAfterRestore(TSimDevice& device) {
    std::vector<QString> later;
    for (size_t i = device.BackupLanded; i < device.Landed.size(); ++i)
        if (device.Landed[i].first == device.Space)
            later.push_back(device.Landed[i].second);
    if (later.empty())
        return;
    if (FRandom.Chance(50)) {
        const QString one = later[static_cast<size_t>(FRandom.Below(static_cast<int>(later.size())))];
        later = {one};
    }
    const int listings = 1 + FRandom.Below(3);
    QStringList names;
    for (const QString& name : later) {
        device.Lag.HideFor(device.Space, name, listings);
        names << Short(name);
    }
    Log(QStringLiteral("%1: its next %2 listings leave out %3")
            .arg(device.Letter)
            .arg(listings)
            .arg(names.join(", ")));
}

bool TSimulation::ChangeCode(TSimDevice& device) {
    const QString old = device.Space;
    const QString code = device.Engine->ChangeCode();
    device.PreviousSpace = old;
    device.Space = RegisterSpace(code).Id;
    Log(QStringLiteral("%1: changes the code, %2 -> %3")
            .arg(device.Letter, FSpaces[old].Name, FSpaces[device.Space].Name));
    FOracle.NoteSpaceStart(device.Index, RowsOf(device));
    return true;
}

// A new space beside the old one, which stays: sync set up anew on one device, so that others can
// follow it there and come back.
bool TSimulation::SetUpAnother(TSimDevice& device) {
    const QString old = device.Space;
    const QString code = device.Engine->SetupNew(KSimKind);
    device.PreviousSpace = old;
    device.Space = RegisterSpace(code).Id;
    Log(QStringLiteral("%1: sets up a new space %2 (%3 stays)")
            .arg(device.Letter, FSpaces[device.Space].Name, FSpaces[old].Name));
    FOracle.NoteSpaceStart(device.Index, RowsOf(device));
    return true;
}

bool TSimulation::Return(TSimDevice& device) {
    if (device.PreviousSpace.isEmpty() || device.PreviousSpace == device.Space)
        return false;
    JoinSpace(device, device.PreviousSpace, QStringLiteral("goes back to"));
    return true;
}

bool TSimulation::Follow(TSimDevice& device) {
    TSimDevice* other = AnyJoinedBut(device, false);
    if (!other)
        return false;
    JoinSpace(device, other->Space, QStringLiteral("follows ") + other->Letter + QStringLiteral(" into"));
    return true;
}

bool TSimulation::Remove(TSimDevice& device) {
    TSimDevice* other = AnyJoinedBut(device, true);
    if (!other)
        return false;
    try {
        device.Engine->RemoveDevice(other->Id);
        Log(QStringLiteral("%1: removes %2 from %3")
                .arg(device.Letter, other->Letter, FSpaces[device.Space].Name));
    } catch (const std::exception& error) {
        Problem(device.Letter + QStringLiteral(" cannot remove a device: ") +
                QString::fromUtf8(error.what()));
    }
    return true;
}

bool TSimulation::ClockAhead(TSimDevice& device) {
    if (device.AheadMs.load() != 0) {
        device.AheadMs = 0;
        Log(QStringLiteral("%1: its clock is right again").arg(device.Letter));
        return true;
    }
    const int minutes = 1 + FRandom.Below(10);
    device.AheadMs = int64_t{minutes} * 60000;
    Log(QStringLiteral("%1: its clock runs %2 min ahead").arg(device.Letter).arg(minutes));
    return true;
}

// Objects that are no device's packages or snapshots as their names say: garbage, copies under other
// names, a damaged snapshot.
bool TSimulation::Plant() {
    TSimDevice* device = AnyJoined();
    if (!FPlantAllowed || !device || FSpaces[device->Space].Dead)
        return false;
    TKXFolderSyncStore store(SpaceFolder(device->Space));
    std::vector<TKXSyncObject> packages = store.List(QStringLiteral("pk/"));
    std::sort(packages.begin(), packages.end(),
              [](const TKXSyncObject& a, const TKXSyncObject& b) { return a.Name < b.Name; });
    int kind = FRandom.Below(4);
    if ((kind == 1 || kind == 2) && packages.empty())
        kind = 0;
    const QByteArray garbage = QByteArrayLiteral("kein Paket ") + QByteArray::number(FRandom.Next());
    QString name;
    QByteArray bytes = garbage;
    if (kind == 0) {
        name = TKXSyncEngine::PackageName(device->Id, 9999999999);
    } else if (kind == 3) {
        name = QStringLiteral("snap/") + TKXClock::NowUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
               QStringLiteral("-00000000000000ff.kxs");
    } else {
        const TKXSyncObject& copied =
            packages[static_cast<size_t>(FRandom.Below(static_cast<int>(packages.size())))];
        QString maker;
        int64_t seq = 0;
        TKXSyncEngine::ParsePackageName(copied.Name, maker, seq);
        bytes = store.Get(copied.Name);
        TSimDevice* other = AnyJoinedBut(*device, true);
        name = kind == 2 && other && other->Id != maker
                   ? TKXSyncEngine::PackageName(other->Id, seq)
                   : TKXSyncEngine::PackageName(maker, seq + 1 + FRandom.Below(3));
        if (QFileInfo::exists(SpaceFolder(device->Space) + QLatin1Char('/') + name))
            return false;
        Log(QStringLiteral("someone copies %1 to %2 in %3")
                .arg(Short(copied.Name), Short(name), FSpaces[device->Space].Name));
    }
    store.Put(name, bytes);
    if (bytes == garbage)
        Log(QStringLiteral("someone puts garbage at %1 in %2").arg(Short(name), FSpaces[device->Space].Name));
    FPlanted = true;
    return true;
}

// ---- runs --------------------------------------------------------------------------------------------

TKXSyncResult TSimulation::RunDevice(TSimDevice& device, const QString& what) {
    Log(device.Letter + QStringLiteral(": ") + what);
    const bool spaceWas = SpaceJsonThere(device.Space);
    const bool createPending = GetSyncSetting(device.Store(), QStringLiteral("sync.create_pending")) == "1";
    device.Calls = 0;
    device.Injected = false;
    device.Running = true;
    TKXSyncResult result;
    try {
        result = device.Engine->SyncNow();
    } catch (const std::exception& error) {
        Problem(device.Letter + QStringLiteral("'s run raised: ") + QString::fromUtf8(error.what()));
    }
    device.Running = false;
    if (!device.Removed.isEmpty())
        Log(QStringLiteral("   %1 removed %2").arg(device.Letter, device.Removed.join(", ")));
    device.Removed.clear();
    device.BreakAt = 0;
    device.LoseAnswer = false;
    device.InterleaveAt = 0;
    ++FRuns;
    Log(QStringLiteral("   %1 %2")
            .arg(device.Letter,
                 result.Ok ? QStringLiteral("ok, sent %1, received %2").arg(result.Sent).arg(result.Received)
                           : SimStateText(result.Status) + QStringLiteral(": ") + result.Message));
    if (GetSyncSetting(device.Store(), QStringLiteral("sync.initialized")) == "1" &&
        device.Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"), {}, -1) == 0)
        FOracle.NoteOutboxEmpty(device.Index);
    CheckSpaceOutcome(device, result, spaceWas, createPending);
    return result;
}

// A run in a space that is gone (deleted, or never made) says so and never ok; a run in a space that is
// there fails only where the simulation failed one of its store calls.
void TSimulation::CheckSpaceOutcome(TSimDevice& device, const TKXSyncResult& result, bool spaceWas,
                                    bool createPending) {
    const TSimSpace& space = FSpaces[device.Space];
    const bool missing = space.Dead || (!spaceWas && !createPending);
    if (missing && result.Ok)
        Problem(QStringLiteral("%1's run says ok in %2, which %3")
                    .arg(device.Letter, space.Name,
                         space.Dead ? QStringLiteral("was deleted") : QStringLiteral("does not exist")));
    else if (missing && !device.Injected && result.Status != TKXSyncState::ssSpaceMissing)
        Problem(QStringLiteral("%1's run in %2, which %3, ends with %4 instead of the space missing")
                    .arg(device.Letter, space.Name,
                         space.Dead ? QStringLiteral("was deleted") : QStringLiteral("does not exist"),
                         SimStateText(result.Status)));
    else if (!missing && !result.Ok && !device.Injected)
        Problem(QStringLiteral("%1's run fails without a fault: %2").arg(device.Letter, result.Message));
}

void TSimulation::BeforeCall(int index, const QString&, TSimCall call, const QString& name) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (!device.Running)
        return;
    ++device.Calls;
    static const char* const KCalls[] = {"list", "get", "put", "delete"};
    const QString callText =
        QStringLiteral("%1 %2").arg(QString::fromLatin1(KCalls[static_cast<int>(call)]), Short(name));
    if (device.InterleaveAt == device.Calls) {
        device.InterleaveAt = 0;
        TSimDevice& other = *FDevices[static_cast<size_t>(device.InterleaveWith)];
        Log(QStringLiteral("   before %1's %2:").arg(device.Letter, callText));
        if (!other.Running)
            RunDevice(other, QStringLiteral("runs meanwhile"));
    }
    if (device.BreakAt == device.Calls && !(device.LoseAnswer && call == TSimCall::Put)) {
        device.BreakAt = 0;
        device.Injected = true;
        Log(QStringLiteral("   %1's %2 fails").arg(device.Letter, callText));
        throw EKXSyncNetwork(QStringLiteral("Verbindung unterbrochen"));
    }
}

std::vector<TKXSyncObject> TSimulation::Seen(int index, const QString& space, const QString& prefix,
                                             std::vector<TKXSyncObject> listed) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (!device.Running || FQuiet || !device.Lag.Lagging())
        return listed;
    std::set<QString> real;
    for (const TKXSyncObject& object : listed)
        real.insert(object.Name);
    std::vector<TKXSyncObject> shown = device.Lag.Apply(space, prefix, std::move(listed), FRandom);
    QStringList ghosts;
    for (const TKXSyncObject& object : shown)
        if (real.erase(object.Name) == 0)
            ghosts << Short(object.Name);
    QStringList hidden;
    for (const QString& name : real)
        hidden << Short(name);
    if (!hidden.isEmpty() || !ghosts.isEmpty())
        Log(QStringLiteral("   %1 lists %2%3%4")
                .arg(device.Letter, prefix.isEmpty() ? QStringLiteral("all") : prefix,
                     hidden.isEmpty() ? QString() : QStringLiteral(" without ") + hidden.join(", "),
                     ghosts.isEmpty() ? QString() : QStringLiteral(" with gone ") + ghosts.join(", ")));
    return shown;
}

void TSimulation::BeforePut(int index, const QString& space, const QString& name, const QByteArray& data) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    device.Ticket = -1;
    if (!name.startsWith(QLatin1String("pk/")))
        return;
    if (FPutPackages[space].count(name) > 0)
        Problem(QStringLiteral("%1 puts %2 in %3 again: a number used twice")
                    .arg(device.Letter, Short(name), FSpaces[space].Name));
    TKXSyncContainer package;
    try {
        package = DecodeContainer(FSpaces[space].EncKey, data);
    } catch (const std::exception& error) {
        Problem(QStringLiteral("%1 puts %2, which does not decode: %3")
                    .arg(device.Letter, Short(name), QString::fromUtf8(error.what())));
        return;
    }
    QStringList complaints;
    device.Ticket = FOracle.NotePackage(device.Index, DeviceNow(device), package.Rows, complaints);
    QStringList rows;
    for (const TKXSyncRow& row : package.Rows)
        rows << row.Id + QLatin1Char(' ') + TSimContent::OfJson(row.Json).Text() + QLatin1Char(' ') +
                    FOracle.StampText(TSimStamp::Parse(row.Hlc));
    Log(QStringLiteral("   %1 puts %2: %3").arg(device.Letter, Short(name), rows.join(", ")));
    for (const QString& complaint : complaints)
        Problem(device.Letter + QLatin1Char(' ') + complaint);
}

void TSimulation::AfterPut(int index, const QString& space, const QString& name, const QByteArray& data) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (name.startsWith(QLatin1String("pk/"))) {
        FOracle.NoteLanded(device.Ticket, space);
        FPutPackages[space].insert(name);
        device.Landed.emplace_back(space, name);
    } else if (name.startsWith(QLatin1String("snap/"))) {
        QStringList complaints;
        try {
            FOracle.NoteSnapshot(space, DecodeContainer(FSpaces[space].EncKey, data).Rows, complaints);
        } catch (const std::exception& error) {
            complaints << QStringLiteral("puts a snapshot that does not decode: ") +
                              QString::fromUtf8(error.what());
        }
        Log(QStringLiteral("   %1 writes %2").arg(device.Letter, Short(name)));
        for (const QString& complaint : complaints)
            Problem(device.Letter + QLatin1Char(' ') + complaint);
    }
    if (device.Running && device.BreakAt == device.Calls && device.LoseAnswer) {
        device.BreakAt = 0;
        device.Injected = true;
        Log(QStringLiteral("   the answer to %1's put of %2 is lost").arg(device.Letter, Short(name)));
        throw EKXSyncNetwork(QStringLiteral("Zeitüberschreitung"));
    }
}

// A run deletes in the space it is in only packages and snapshots (and receipts); a space it left goes
// as a whole, and counts as deleted from its first object on.
void TSimulation::AfterDelete(int index, const QString& space, const QString& name) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (!device.Running)
        return;
    if (space != device.Space) {
        if (!FSpaces[space].Dead)
            Log(QStringLiteral("   %1 deletes %2, which it left").arg(device.Letter, FSpaces[space].Name));
        FSpaces[space].Dead = true;
        return;
    }
    for (const char* kept : {"pk/", "snap/", "att/"})
        if (name.startsWith(QLatin1String(kept))) {
            device.Removed << Short(name);
            return;
        }
    if (!FSpaces[space].Dead)
        Problem(QStringLiteral("%1 deletes %2 of %3, the space it is in")
                    .arg(device.Letter, Short(name), FSpaces[space].Name));
    FSpaces[space].Dead = true;
}

// ---- quiet and checks --------------------------------------------------------------------------------

void TSimulation::Quiet() {
    FQuiet = true;
    for (const auto& device : FDevices)
        device->Lag.Stop();
    Log(QStringLiteral("-- quiet: the faults stop"));
    const QString target = Settle();
    if (target.isEmpty())
        return;
    bool converged = false;
    for (int round = 1; round <= KSimQuietRounds && !converged; ++round)
        converged = QuietRound(round, target);
    if (!converged) {
        QStringList failing;
        for (const auto& device : FDevices)
            if (device->Engine->Status().State != TKXSyncState::ssOk)
                failing << device->Letter + QStringLiteral(": ") + device->Engine->Status().LastError;
        LogEnd(target);
        Problem(QStringLiteral("no quiet after %1 rounds of runs%2")
                    .arg(KSimQuietRounds)
                    .arg(failing.isEmpty() ? QString()
                                           : QStringLiteral(" (") + failing.join("; ") + QLatin1Char(')')));
        return;
    }
    const bool packages = !ObjectNames(target, QStringLiteral("pk/")).isEmpty();
    FinalCompaction(target);
    CheckRows(target);
    CheckStatus();
    if (!FPlanted)
        CheckStore(target, packages);
}

// Every device ends in one space: the live one most devices are in (the later one on a tie); the others
// join it, as their users would type its code.
QString TSimulation::Settle() {
    std::map<QString, int> members;
    for (const auto& device : FDevices)
        if (device->Joined && !FSpaces[device->Space].Dead)
            ++members[device->Space];
    QString target;
    int most = 0;
    int latest = 0;
    for (const auto& [id, space] : FSpaces) {
        const auto count = members.find(id);
        if (space.Dead || count == members.end())
            continue;
        const bool usable =
            SpaceJsonThere(id) || std::any_of(FDevices.begin(), FDevices.end(), [&](const auto& device) {
                return device->Space == id &&
                       GetSyncSetting(device->Store(), QStringLiteral("sync.create_pending")) == "1";
            });
        const int order = space.Name.mid(1).toInt();
        if (usable && (count->second > most || (count->second == most && order > latest))) {
            target = id;
            most = count->second;
            latest = order;
        }
    }
    if (target.isEmpty()) {
        TSimDevice& first = *FDevices.front();
        ChangeCode(first);
        first.Joined = true;
        target = first.Space;
    }
    for (const auto& device : FDevices)
        if (!device->Joined || device->Space != target)
            JoinSpace(*device, target, QStringLiteral("settles into"));
    return target;
}

// Every device runs once; true when nothing moved: every run ok, nothing sent or received, the store's
// packages and snapshots and every device's rows as before.
bool TSimulation::QuietRound(int round, const QString& target) {
    const QStringList objectsBefore =
        ObjectNames(target, QStringLiteral("pk/")) + ObjectNames(target, QStringLiteral("snap/"));
    const QString rowsBefore = RowsText();
    bool still = true;
    for (const auto& device : FDevices) {
        SetNow(FNowMs + 1000);
        const TKXSyncResult result = RunDevice(*device, QStringLiteral("runs (quiet %1)").arg(round));
        still = still && result.Ok && result.Sent == 0 && result.Received == 0;
    }
    return still &&
           objectsBefore ==
               ObjectNames(target, QStringLiteral("pk/")) + ObjectNames(target, QStringLiteral("snap/")) &&
           rowsBefore == RowsText();
}

// Compaction as soon as one package is there: the first device writes a snapshot and removes what every
// device has read; the next does the same while a kept snapshot still lacked a package.
void TSimulation::FinalCompaction(const QString& target) {
    Log(QStringLiteral("-- final compaction round"));
    (void)target;
    for (const auto& device : FDevices) {
        device->Engine->PackThreshold = 0;
        SetNow(FNowMs + 1000);
        const TKXSyncResult result = RunDevice(*device, QStringLiteral("runs"));
        if (!result.Ok)
            Problem(
                QStringLiteral("%1's run in the final round fails: %2").arg(device->Letter, result.Message));
    }
}

void TSimulation::CheckRows(const QString& target) {
    const size_t problemsBefore = FProblems.size();
    for (int i = 0; i < KSimRows; ++i) {
        const QString row = QStringLiteral("c%1").arg(i);
        const TSimVersion* winner = FOracle.Winner(target, row);
        const TSimContent expected = winner ? winner->Content : TSimContent{};
        for (const auto& device : FDevices) {
            const TSimContent found = ContentOf(*device, row);
            if (found == expected)
                continue;
            // A row deleted in the program before it was ever sent stays on its device only.
            if (!winner && found.Present && found.Deleted && !FOracle.TagSent(found.Tag))
                continue;
            Problem(QStringLiteral("%1 holds %2 as %3; expected %4%5")
                        .arg(device->Letter, row, found.Text(), expected.Text(),
                             winner
                                 ? QStringLiteral(" (") + FOracle.StampText(winner->Stamp) + QLatin1Char(')')
                                 : QString()));
        }
    }
    if (FProblems.size() != problemsBefore)
        LogEnd(target);
}

// Where things ended, for a seed whose rows differ: the store's packages and snapshots and what each
// device read, awaits and keeps of the rows.
void TSimulation::LogEnd(const QString& target) {
    QStringList objects;
    for (const QString& name :
         ObjectNames(target, QStringLiteral("pk/")) + ObjectNames(target, QStringLiteral("snap/")))
        objects << Short(name);
    Log(QStringLiteral("the store of %1 holds %2").arg(FSpaces[target].Name, objects.join(", ")));
    for (const auto& device : FDevices) {
        QStringList facts;
        auto query = device->Store().NewQuery(QStringLiteral(
            "SELECT key, value FROM settings WHERE key LIKE 'sync.read.%' OR key LIKE 'sync.missing.%' "
            "OR key LIKE 'sync.first.%' ORDER BY key"));
        for (query->Open(); !query->Eof(); query->Next())
            facts << Short(query->Str(0).mid(5)) + QLatin1Char('=') + query->Str(1);
        QStringList rows;
        for (const auto& [row, held] : RowsOf(*device))
            rows << row + QLatin1Char(' ') + held.first.Text() + QLatin1Char(' ') +
                        FOracle.StampText(TSimStamp::Parse(held.second));
        Log(QStringLiteral("%1 ends with %2; %3").arg(device->Letter, facts.join(' '), rows.join(", ")));
    }
}

void TSimulation::CheckStatus() {
    for (const auto& device : FDevices) {
        const TKXSyncStatus status = device->Engine->Status();
        for (const TKXAwaitedPackages& awaited : status.Awaited)
            Problem(QStringLiteral("%1 still awaits %2 packages of %3")
                        .arg(device->Letter)
                        .arg(awaited.Count)
                        .arg(awaited.Device));
        const QString headline = SyncViewOf(status, true).Headline;
        if (!FPlanted && headline != QStringLiteral("Alles synchronisiert"))
            Problem(QStringLiteral("%1's sync page says \"%2\"").arg(device->Letter, headline));
    }
}

void TSimulation::CheckStore(const QString& target, bool compacted) {
    const QStringList packages = ObjectNames(target, QStringLiteral("pk/"));
    if (!packages.isEmpty()) {
        QStringList names;
        for (const QString& name : packages)
            names << Short(name);
        Problem(QStringLiteral("after the final compaction the store still holds %1").arg(names.join(", ")));
    }
    const QStringList snapshots = ObjectNames(target, QStringLiteral("snap/"));
    if (compacted && snapshots.size() > KSimKeepSnapshots)
        Problem(
            QStringLiteral("after the final compaction the store holds %1 snapshots").arg(snapshots.size()));
}

// ---- what a device holds -----------------------------------------------------------------------------

TSimContent TSimulation::ContentOf(TSimDevice& device, const QString& row) {
    TSimContent content;
    auto query = device.Store().NewQuery(QStringLiteral("SELECT name, deleted FROM contact WHERE id = :i"));
    query->SetParams({row});
    query->Open();
    if (!query->Eof()) {
        content.Present = true;
        content.Tag = query->Str(0);
        content.Deleted = query->Int(1) != 0;
    }
    return content;
}

QString TSimulation::HeldOf(TSimDevice& device, const QString& row) {
    return device.Store().ScalarStr(
        QStringLiteral("SELECT hlc FROM sync_row WHERE tbl = 'contact' AND id = :i"), {row}, {});
}

std::map<QString, std::pair<TSimContent, QString>> TSimulation::RowsOf(TSimDevice& device) {
    std::map<QString, std::pair<TSimContent, QString>> rows;
    for (int i = 0; i < KSimRows; ++i) {
        const QString row = QStringLiteral("c%1").arg(i);
        rows[row] = {ContentOf(device, row), HeldOf(device, row)};
    }
    return rows;
}

QStringList TSimulation::PresentRows(TSimDevice& device, bool liveOnly) {
    QStringList rows;
    for (int i = 0; i < KSimRows; ++i) {
        const QString row = QStringLiteral("c%1").arg(i);
        const TSimContent content = ContentOf(device, row);
        if (content.Present && (!liveOnly || !content.Deleted))
            rows << row;
    }
    return rows;
}

bool TSimulation::NothingToSend(TSimDevice& device) {
    return !FOracle.Owes(device.Index) &&
           GetSyncSetting(device.Store(), QStringLiteral("sync.initialized")) == QLatin1String("1") &&
           device.Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"), {}, -1) == 0;
}

QString TSimulation::RowsText() {
    QStringList lines;
    for (const auto& device : FDevices)
        for (const auto& [row, facts] : RowsOf(*device))
            lines << device->Letter + row + facts.first.Text() + facts.second;
    return lines.join(QLatin1Char('\n'));
}

QStringList TSimulation::ObjectNames(const QString& space, const QString& prefix) const {
    QStringList names;
    for (const TKXSyncObject& object : TKXFolderSyncStore(SpaceFolder(space)).List(prefix))
        names << object.Name;
    names.sort();
    return names;
}

bool TSimulation::SpaceJsonThere(const QString& space) const {
    return QFileInfo::exists(SpaceFolder(space) + QStringLiteral("/space.json"));
}

// ---- words -------------------------------------------------------------------------------------------

void TSimulation::Log(const QString& line) {
    const int64_t seconds = (FNowMs.load() - FStartMs) / 1000;
    const std::lock_guard lock(FWords);
    FHistory << QStringLiteral("%1 +%2s %3").arg(FStep, 3).arg(seconds).arg(line);
}

void TSimulation::Note(const QString& text) {
    QString shown = text;
    for (const auto& device : FDevices)
        shown.replace(device->Id, device->Letter);
    const std::lock_guard lock(FWords);
    FHistory << QStringLiteral("         log: ") + shown;
}

// A problem that comes again (a device left in a deleted space runs again) is named once, where it
// came first, with how often it came.
void TSimulation::Problem(const QString& text) {
    const QString where = FQuiet ? QStringLiteral("quiet") : QStringLiteral("step %1").arg(FStep);
    const std::lock_guard lock(FWords);
    FHistory << QStringLiteral("    !! ") + text;
    for (TSimProblem& problem : FProblems)
        if (problem.Text == text) {
            ++problem.Count;
            return;
        }
    FProblems.push_back({where, text, 1});
}

QStringList TSimulation::ProblemLines() const {
    const std::lock_guard lock(FWords);
    QStringList lines;
    for (const TSimProblem& problem : FProblems)
        lines << problem.Where + QStringLiteral(": ") + problem.Text +
                     (problem.Count > 1 ? QStringLiteral(" (%1 times)").arg(problem.Count) : QString());
    return lines;
}

// Package names with the device's letter and the number without its zeros: "pk/B/7".
QString TSimulation::Short(const QString& name) const {
    QString text = name;
    for (const auto& device : FDevices)
        text.replace(device->Id, device->Letter);
    QString maker;
    int64_t seq = 0;
    if (TKXSyncEngine::ParsePackageName(text, maker, seq))
        return QStringLiteral("pk/%1/%2").arg(maker).arg(seq);
    return text;
}

QString TSimulation::Report() const {
    const QStringList problems = ProblemLines();
    QStringList lines;
    lines << QStringLiteral("seed %1: %2 devices, %3 runs, %4")
                 .arg(FSeed)
                 .arg(FDevices.size())
                 .arg(FRuns)
                 .arg(problems.isEmpty() ? QStringLiteral("ok")
                                         : QStringLiteral("%1 problems").arg(problems.size()));
    for (qsizetype i = 0; i < problems.size() && i < KSimMaxProblems; ++i)
        lines << QStringLiteral("  ") + problems[i];
    lines << QStringLiteral("history (step, time, what):");
    {
        const std::lock_guard lock(FWords);
        for (const QString& line : FHistory)
            lines << QStringLiteral("  ") + line;
    }
    lines << QStringLiteral("replay: KX_SIM_SEED=%1").arg(FSeed);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TSimOutcome SimulateSeed(uint64_t seed, const TSimOptions& options) {
    // Hashes of the engine's containers are iterated nowhere that shows, but a replay should not hang
    // on it.
    QHashSeed::setDeterministicGlobalSeed();
    SetLanguage(QStringLiteral("de"));
    const QtMessageHandler previous = qInstallMessageHandler(SimLogMessage);
    try {
        TSimulation simulation(seed, options);
        SimLogSink = &simulation;
        TSimOutcome outcome = simulation.Simulate();
        SimLogSink = nullptr;
        qInstallMessageHandler(previous);
        return outcome;
    } catch (const std::exception& error) {
        SimLogSink = nullptr;
        qInstallMessageHandler(previous);
        TKXClock::Reset();
        const QString problem = QStringLiteral("the simulation raised: ") + QString::fromUtf8(error.what());
        return {false, {problem}, QStringLiteral("seed %1: %2").arg(seed).arg(problem), 0};
    }
}

} // namespace kx::test
