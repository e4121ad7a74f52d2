#include "tests/sync/SyncSimulationHarness.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncCode.h"
#include "sync/SyncContainerBound.h"
#include "sync/SyncNumberRanges.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QTimeZone>
#include <exception>
#include <stdexcept>

namespace kx::test {

namespace {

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

// The simulation the engine's log goes to while a seed runs.
std::atomic<TSimulation*> SimLogSink{nullptr};

void SimLogMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (TSimulation* simulation = SimLogSink.load())
        simulation->Note(text);
}

// Routes the engine's log into a simulation's history while it lives.
class TSimLogRoute {
public:
    explicit TSimLogRoute(TSimulation& simulation) : FPrevious(qInstallMessageHandler(SimLogMessage)) {
        SimLogSink = &simulation;
    }
    ~TSimLogRoute() {
        SimLogSink = nullptr;
        qInstallMessageHandler(FPrevious);
    }
    TSimLogRoute(const TSimLogRoute&) = delete;
    TSimLogRoute& operator=(const TSimLogRoute&) = delete;

private:
    QtMessageHandler FPrevious;
};

} // namespace

TSimulation::TSimulation(uint64_t seed, const TSimOptions& options)
    : FSeed(seed), FOptions(options), FRandom(seed) {
    FStartMs = QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    SetNow(FStartMs);
    FOracle.SetStart(FStartMs);
    int count = 3 + FRandom.Below(3);
    const int alone = FRandom.Below(100);
    if (alone < 8) {
        count = 1;
        FAloneUntil = alone < 4 ? options.Steps + 1 : options.Steps / 2;
    }
    FRows = FRandom.Chance(30) ? KSimManyRows : KSimRows;
    FSpacesAllowed = FRandom.Chance(40);
    FPlantAllowed = FRandom.Chance(20);
    const int snapshots = FRandom.Below(10);
    FSnapshots = snapshots < 3   ? TSimSnapshots::Often
                 : snapshots < 6 ? TSimSnapshots::LatePacks
                                 : TSimSnapshots::Daily;
    for (int i = 0; i < count; ++i)
        AddDevice(i);
    SetUpReceipts();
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
    SetSyncSetting(device->Store(), synckey::KDeviceId, device->Id);
    FOracle.AddDevice(index, device->Id);
    NewEngine(*device);
    device->Engine->SetDeviceName(device->Letter);
    FDevices.push_back(std::move(device));
    if (FRandom.Chance(30))
        DrawClock(*FDevices.back());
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
    engine.PackThreshold = FSnapshots == TSimSnapshots::LatePacks ? 12 : 3;
    engine.CompactMinAgeDays = 0;
    engine.SnapshotMinHours = FSnapshots == TSimSnapshots::Daily ? 24 : 0;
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

// Whatever raises out of the engine's set-up calls or the test's own SQL ends the seed as a problem,
// with the history up to there.
TSimOutcome TSimulation::Simulate() {
    try {
        Schedule();
        Quiet();
    } catch (const std::exception& error) {
        Problem(QStringLiteral("the simulation raised: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        Problem(QStringLiteral("the simulation raised something unknown"));
    }
    TSimOutcome outcome;
    outcome.Ok = FProblems.empty();
    outcome.Problems = ProblemLines();
    outcome.Runs = FRuns;
    outcome.Report = Report();
    return outcome;
}

void TSimulation::Schedule() {
    TSimDevice& first = *FDevices.front();
    const QString code = first.Engine->SetupNew(KSimKind);
    first.Space = RegisterSpace(code).Id;
    first.Joined = true;
    Log(QStringLiteral("A sets up %1; %2 devices, %3 rows%4%5%6")
            .arg(FSpaces[first.Space].Name)
            .arg(FDevices.size())
            .arg(FRows)
            .arg(FSpacesAllowed ? QStringLiteral(", new codes") : QString())
            .arg(FPlantAllowed ? QStringLiteral(", planted objects") : QString())
            .arg(FSnapshots == TSimSnapshots::LatePacks ? QStringLiteral(", compaction after 12 packages")
                 : FSnapshots == TSimSnapshots::Daily   ? QStringLiteral(", a snapshot a day")
                                                        : QString()));
    RunDevice(first, QStringLiteral("runs"));
    for (size_t i = 1; i < FDevices.size(); ++i)
        if (FRandom.Chance(70))
            JoinSpace(*FDevices[i], first.Space, QStringLiteral("joins"));
    for (FStep = 1; FStep <= FOptions.Steps; ++FStep) {
        SetNow(FNowMs + 1000 * (1 + FRandom.Below(4)));
        FPutThisStep.clear();
        const bool receipt = ReceiptStep() && Act(TSimAction::Receipt);
        for (int tries = 0; !receipt && tries < 20 && !Act(Draw()); ++tries) {
        }
        if (FGhostRun >= 0) {
            TSimDevice& behind = *FDevices[static_cast<size_t>(FGhostRun)];
            FGhostRun = -1;
            RunCompacting(behind, false, QStringLiteral("runs and compacts"));
        }
    }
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
    if (action == TSimAction::NewDevice)
        return NewDevice();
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
    case TSimAction::ClockShift:
        return ClockShift(*device);
    case TSimAction::FlakyUploads:
        return FlakyUploads(*device);
    case TSimAction::AimedLag:
        return AimedLag(*device);
    case TSimAction::Compact:
        RunCompacting(*device, false, QStringLiteral("runs and compacts"));
        return true;
    case TSimAction::SnapshotBehind:
        return SnapshotBehind(*device);
    case TSimAction::SnapshotsPassOver:
        return SnapshotsPassOver(*device);
    case TSimAction::Kill:
        return Kill(*device);
    case TSimAction::LostAnswerRestore:
        return LostAnswerRestore(*device);
    case TSimAction::Damage:
        return Damage(*device);
    case TSimAction::StaleRun:
        device->StaleGets = true;
        RunDevice(*device, QStringLiteral("runs, its gets answering from an older state now and then"));
        return true;
    case TSimAction::Receipt:
        return Receipt(*device);
    case TSimAction::JoinAgain:
        JoinSpace(*device, device->Space, QStringLiteral("types the code of its space again:"));
        return true;
    default:
        return false;
    }
}

TSimDevice* TSimulation::AnyJoined() {
    std::vector<TSimDevice*> joined;
    for (const auto& device : FDevices)
        if (Here(*device))
            joined.push_back(device.get());
    return joined.empty() ? nullptr
                          : joined[static_cast<size_t>(FRandom.Below(static_cast<int>(joined.size())))];
}

TSimDevice* TSimulation::AnyJoinedBut(const TSimDevice& other, bool sameSpace) {
    std::vector<TSimDevice*> joined;
    for (const auto& device : FDevices)
        if (Here(*device) && device.get() != &other && (device->Space == other.Space) == sameSpace)
            joined.push_back(device.get());
    return joined.empty() ? nullptr
                          : joined[static_cast<size_t>(FRandom.Below(static_cast<int>(joined.size())))];
}

bool TSimulation::Edit(TSimDevice& device) {
    const QString row = QStringLiteral("c%1").arg(FRandom.Below(FRows));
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
    if (FRandom.Chance(25)) {
        device.BreakAtSnapshotFetch = true;
        RunDevice(device, QStringLiteral("runs, its store failing at its first fetch of a snapshot"));
        return true;
    }
    device.BreakAt = 1 + FRandom.Below(20);
    device.LoseAnswer = FRandom.Chance(40);
    RunDevice(device,
              QStringLiteral("runs, its store failing at call %1%2")
                  .arg(device.BreakAt)
                  .arg(device.LoseAnswer ? QStringLiteral(" (a put lands, its answer is lost)") : QString()));
    return true;
}

// Two uploads fail with a good run between: the device gives up two numbers one apart, and the one
// between holds rows that no later package of it holds. Another device's listing may leave that one out
// until the device has said which numbers it gave up.
bool TSimulation::FlakyUploads(TSimDevice& device) {
    Edit(device);
    RunFailingUpload(device, 1);
    const size_t landed = device.Landed.size();
    RunDevice(device, QStringLiteral("runs"));
    TSimDevice* reader = AnyJoinedBut(device, true);
    if (landed < device.Landed.size() && reader && FRandom.Chance(60)) {
        const int listings = 2 + FRandom.Below(3);
        reader->Lag.HideFor(device.Landed[landed].first, device.Landed[landed].second, listings);
        Log(QStringLiteral("%1: its next %2 listings leave out %3")
                .arg(reader->Letter)
                .arg(listings)
                .arg(Short(device.Landed[landed].second)));
    }
    Edit(device);
    RunFailingUpload(device, 1);
    if (FRandom.Chance(70))
        RunDevice(device, QStringLiteral("runs"));
    if (reader && FRandom.Chance(50))
        RunDevice(*reader, QStringLiteral("runs"));
    return true;
}

void TSimulation::RunFailingUpload(TSimDevice& device, int upload) {
    device.FailUpload = upload;
    device.LoseAnswer = FRandom.Chance(50);
    RunDevice(device,
              QStringLiteral("runs, its upload %1 failing%2")
                  .arg(upload)
                  .arg(device.LoseAnswer ? QStringLiteral(" (it lands, its answer is lost)") : QString()));
}

// One of the last packages others put in its space; empty when there is none.
QString TSimulation::RecentPackageOfOthers(const TSimDevice& device) {
    std::vector<QString> recent;
    for (auto landed = FLanded.rbegin(); landed != FLanded.rend() && recent.size() < 6; ++landed) {
        QString maker;
        int64_t seq = 0;
        if (landed->first == device.Space && TKXSyncEngine::ParsePackageName(landed->second, maker, seq) &&
            maker != device.Id)
            recent.push_back(landed->second);
    }
    return recent.empty() ? QString()
                          : recent[static_cast<size_t>(FRandom.Below(static_cast<int>(recent.size())))];
}

// One of them, or the first package another device put in its space that it has not read, stays out of
// its next listings: a synced folder that has not downloaded that file yet, while it shows later ones.
bool TSimulation::AimedLag(TSimDevice& device) {
    QString name = FRandom.Chance(50) ? FirstUnreadPackageOfOthers(device) : QString();
    if (name.isEmpty())
        name = RecentPackageOfOthers(device);
    if (name.isEmpty())
        return false;
    const int listings = 1 + FRandom.Below(3);
    device.Lag.HideFor(device.Space, name, listings);
    Log(QStringLiteral("%1: its next %2 listings leave out %3")
            .arg(device.Letter)
            .arg(listings)
            .arg(Short(name)));
    return true;
}

// Of each other device, the first package it put in this device's space, where this device has not read
// it: one of them, or empty.
QString TSimulation::FirstUnreadPackageOfOthers(TSimDevice& device) {
    std::map<QString, int64_t> first;
    for (const auto& [space, name] : FLanded) {
        QString maker;
        int64_t seq = 0;
        if (space == device.Space && TKXSyncEngine::ParsePackageName(name, maker, seq) &&
            maker != device.Id && first.count(maker) == 0)
            first[maker] = seq;
    }
    std::vector<QString> unread;
    for (const auto& [maker, seq] : first)
        if (seq > GetSyncSetting(device.Store(), synckey::KReadPrefix + maker).toLongLong())
            unread.push_back(TKXSyncEngine::PackageName(maker, seq));
    return unread.empty() ? QString()
                          : unread[static_cast<size_t>(FRandom.Below(static_cast<int>(unread.size())))];
}

// A run that compacts whatever the number of packages; with snapshot, one written whatever the time
// since its last. (As when the threshold or the day has come.)
void TSimulation::RunCompacting(TSimDevice& device, bool snapshot, const QString& what) {
    TKXSyncEngine& engine = *device.Engine;
    const int threshold = engine.PackThreshold;
    const int hours = engine.SnapshotMinHours;
    engine.PackThreshold = 0;
    if (snapshot)
        engine.SnapshotMinHours = 0;
    RunDevice(device, what);
    engine.PackThreshold = threshold;
    engine.SnapshotMinHours = hours;
}

// A package of another device it has not read that a later one of the same device follows: left out of
// its listing, it is awaited. Empty when there is none.
QString TSimulation::UnreadPackageBeforeAnother(TSimDevice& device) {
    std::map<QString, int64_t> newest;
    std::vector<std::pair<QString, int64_t>> candidates;
    for (const auto& [space, name] : FLanded) {
        QString maker;
        int64_t seq = 0;
        if (space != device.Space || !TKXSyncEngine::ParsePackageName(name, maker, seq) || maker == device.Id)
            continue;
        newest[maker] = std::max(newest[maker], seq);
        const int64_t mark = GetSyncSetting(device.Store(), synckey::KReadPrefix + maker).toLongLong();
        if (seq > mark)
            candidates.emplace_back(maker, seq);
    }
    std::erase_if(candidates,
                  [&newest](const auto& candidate) { return newest[candidate.first] <= candidate.second; });
    if (candidates.empty())
        return {};
    const auto& [maker, seq] =
        candidates[static_cast<size_t>(FRandom.Below(static_cast<int>(candidates.size())))];
    return TKXSyncEngine::PackageName(maker, seq);
}

// A snapshot written while a package of another device is not listed yet: the snapshot lacks what that
// package holds, and a device that starts from it awaits it.
bool TSimulation::SnapshotBehind(TSimDevice& device) {
    const QString name = UnreadPackageBeforeAnother(device);
    if (name.isEmpty())
        return false;
    device.Lag.HideFor(device.Space, name, 1);
    RunCompacting(device, true,
                  QStringLiteral("runs and writes a snapshot, its listing leaving out %1").arg(Short(name)));
    // Then the package shows, it or another device compacts, and a new device may start from what is
    // left: what the compaction removed, a device that starts from that snapshot must still find.
    if (!FRandom.Chance(60))
        return true;
    RunDevice(device, QStringLiteral("runs"));
    TSimDevice* compactor = FRandom.Chance(50) ? &device : AnyJoinedBut(device, true);
    if (!compactor || !FRandom.Chance(60))
        return true;
    RunCompacting(*compactor, false, QStringLiteral("runs and compacts"));
    if (FRandom.Chance(50) && NewDevice())
        RunDevice(*FDevices.back(), QStringLiteral("runs"));
    return true;
}

// Two snapshots written while a package of another device and an older snapshot that holds it are out
// of the writer's listing: both lack the package, so the older snapshot is needed only while the package
// is listed. The writer then reads the package, another device compacts and may remove the older
// snapshot; a device whose listing still shows it, and not the two (its writer first), may compact
// right after (GhostRemovedSnapshot): it must not remove the package on the strength of the one gone.
bool TSimulation::SnapshotsPassOver(TSimDevice& device) {
    std::vector<std::pair<QString, QString>> candidates; // (package, snapshot holding it)
    const QStringList snapshots = ObjectNames(device.Space, QStringLiteral("snap/"));
    for (const QString& name : ObjectNames(device.Space, QStringLiteral("pk/"))) {
        QString maker;
        int64_t seq = 0;
        if (!TKXSyncEngine::ParsePackageName(name, maker, seq) || maker == device.Id ||
            seq <= GetSyncSetting(device.Store(), synckey::KReadPrefix + maker).toLongLong())
            continue;
        for (const QString& snapshot : snapshots) {
            const std::optional<syncengine::TKXSnapshotFacts>& facts =
                WholeSnapshotFacts(device.Space, snapshot);
            if (facts && facts->HeldOf(maker).Contains(seq))
                candidates.emplace_back(name, snapshot);
        }
    }
    TSimDevice* compactor = AnyJoinedBut(device, true);
    if (candidates.empty() || !compactor)
        return false;
    const auto& [package, older] =
        candidates[static_cast<size_t>(FRandom.Below(static_cast<int>(candidates.size())))];
    device.Lag.HideFor(device.Space, package, 8);
    device.Lag.HideFor(device.Space, older, 8);
    const QString what = QStringLiteral("runs and writes a snapshot, its listings leaving out %1 and %2")
                             .arg(Short(package), Short(older));
    RunCompacting(device, true, what);
    SetNow(FNowMs + 1000);
    RunCompacting(device, true, what);
    // Then it reads the package: its record no longer holds the package in the store, its snapshots
    // still lack it.
    device.Lag.Stop();
    SetNow(FNowMs + 1000);
    RunDevice(device, QStringLiteral("runs"));
    RunCompacting(*compactor, false, QStringLiteral("runs and compacts"));
    return true;
}

// A device more, late: it starts from what compaction left.
bool TSimulation::NewDevice() {
    TSimDevice* host = AnyJoined();
    if (!host || FDevices.size() >= static_cast<size_t>(KSimMaxDevices) || FStep < FAloneUntil)
        return false;
    AddDevice(static_cast<int>(FDevices.size()));
    Log(QStringLiteral("a new device %1 comes").arg(FDevices.back()->Letter));
    JoinSpace(*FDevices.back(), host->Space, QStringLiteral("joins"));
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
    device.OkAtChanges = -1;
    Log(QStringLiteral("%1: %2 %3").arg(device.Letter, why, FSpaces[space].Name));
    FOracle.NoteSpaceStart(device.Index, RowsOf(device));
    if (!FQuiet && FRandom.Chance(40))
        HideFirstPackageHere(device);
}

// A device that used numbers before comes into a space: its first package there may reach a device
// already there only after its next ones.
void TSimulation::HideFirstPackageHere(TSimDevice& device) {
    const int64_t seq = GetSyncSetting(device.Store(), synckey::KSeq).toLongLong();
    TSimDevice* reader = AnyJoinedBut(device, true);
    if (seq < 1 || !reader)
        return;
    const QString name = TKXSyncEngine::PackageName(device.Id, seq + 1);
    const int listings = 1 + FRandom.Below(3);
    reader->Lag.HideFor(device.Space, name, listings);
    Log(QStringLiteral("%1: its next %2 listings that show %3 leave it out")
            .arg(reader->Letter)
            .arg(listings)
            .arg(Short(name)));
}

// Taken at any time between runs, also with changes not sent yet.
bool TSimulation::Backup(TSimDevice& device) {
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
    ArchiveReceipts(device);
    FOracle.NoteBackup(device.Index);
    Log(QStringLiteral("%1: backs its database up").arg(device.Letter));
    return true;
}

// The program's restore path: the sync set-up exported before the file is replaced, put back after.
bool TSimulation::Restore(TSimDevice& device) {
    if (device.Backup.isEmpty() || FDamaged || ReceiptOnlyHere(device))
        return false;
    TKXStore& store = device.Store();
    const TKXSyncSettings kept = ExportSyncSettings(store);
    ReopenWith(device, device.Backup);
    RestoreReceipts(device);
    device.OkAtChanges = -1;
    device.Engine.reset();
    ResetSyncAfterRestore(store, kept);
    NewEngine(device);
    FOracle.NoteRestore(device.Index);
    // Restored into a space it has not begun sending in yet (a new code, a join): what it restored goes
    // out there as the start of its rows in that space.
    if (device.Joined && GetSyncSetting(store, synckey::KInitialized) != QLatin1String("1"))
        FOracle.NoteSpaceStart(device.Index, RowsOf(device));
    Log(QStringLiteral("%1: restores its backup").arg(device.Letter));
    if (FRandom.Chance(50))
        HideOwnPackagesAfterRestore(device);
    return true;
}

// The process dies at a store call, often at its first package upload (between its local commit and
// the put, or right after the package landed); now and then the user restores a backup right after.
bool TSimulation::Kill(TSimDevice& device) {
    if (FRandom.Chance(40) && !FOracle.Unsent(device.Index).isEmpty())
        device.KillAtUpload = true;
    else
        device.KillAt = 1 + FRandom.Below(20);
    device.KillAfterEffect = FRandom.Chance(50);
    RunDevice(device, QStringLiteral("runs; its process dies at %1 %2")
                          .arg(device.KillAtUpload ? QStringLiteral("its first upload")
                                                   : QStringLiteral("call %1").arg(device.KillAt))
                          .arg(device.KillAfterEffect ? QStringLiteral("after its effect")
                                                      : QStringLiteral("before its effect")));
    if (!device.Backup.isEmpty() && FRandom.Chance(30))
        Restore(device);
    return true;
}

// A change whose upload lands but whose answer is lost, then a backup from before the change restored:
// the change is in the store, so every device ends with it where it wins.
// A backup, a change, an upload that lands unheard (its answer lost, or the process killed right after
// it landed), and the backup restored: the change must come back.
bool TSimulation::LostAnswerRestore(TSimDevice& device) {
    Backup(device);
    Edit(device);
    if (FRandom.Chance(50)) {
        device.KillAtUpload = true;
        device.KillAfterEffect = true;
        RunDevice(device, QStringLiteral("runs; its process dies right after its first upload landed"));
    } else {
        device.FailUpload = 1;
        device.LoseAnswer = true;
        RunDevice(device, QStringLiteral("runs, its upload 1 landing with its answer lost"));
    }
    return Restore(device);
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
        if (FRandom.Chance(50)) {
            other->AwayUntil = FStep + 5 + FRandom.Below(16);
            Log(QStringLiteral("%1 is off until step %2").arg(other->Letter).arg(other->AwayUntil));
        }
    } catch (const std::exception& error) {
        Problem(device.Letter + QStringLiteral(" cannot remove a device: ") +
                QString::fromUtf8(error.what()));
    }
    return true;
}

bool TSimulation::ClockShift(TSimDevice& device) {
    if (device.OffsetMs.load() != 0 && FRandom.Chance(30)) {
        device.OffsetMs = 0;
        Log(QStringLiteral("%1: its clock is right again").arg(device.Letter));
        return true;
    }
    DrawClock(device);
    return true;
}

// A lead or lag of minutes, hours, days or up to a year: a clock set by hand, a wrong time zone taken
// for UTC, a dead battery. The engine reads it for everything it times.
void TSimulation::DrawClock(TSimDevice& device) {
    static const int64_t KUnits[] = {60000, 3600000, 86400000};
    const int kind = FRandom.Below(4);
    const int64_t amount = kind == 0   ? 1 + FRandom.Below(59)
                           : kind == 1 ? 1 + FRandom.Below(23)
                           : kind == 2 ? 1 + FRandom.Below(30)
                                       : 31 + FRandom.Below(335);
    const bool behind = FRandom.Chance(50);
    const int64_t ms = amount * KUnits[std::min(kind, 2)] + FRandom.Below(60000);
    device.OffsetMs = behind ? -ms : ms;
    Log(QStringLiteral("%1: its clock runs %2 %3 %4")
            .arg(device.Letter)
            .arg(amount)
            .arg(kind == 0   ? QStringLiteral("min")
                 : kind == 1 ? QStringLiteral("h")
                             : QStringLiteral("days"))
            .arg(behind ? QStringLiteral("behind") : QStringLiteral("ahead")));
}

// Objects that are no device's packages or snapshots as their names say: garbage, copies under other
// names, a damaged snapshot.
bool TSimulation::Plant() {
    TSimDevice* device = AnyJoined();
    if (!FPlantAllowed || !device || FSpaces[device->Space].Dead)
        return false;
    TKXFolderSyncStore store(SpaceFolder(device->Space));
    // Only a device's own package is copied: an odd name already planted under pk/ has no number to
    // copy to, a number near the top has none above it, and one made larger than any object cannot be
    // read.
    std::vector<TKXSyncObject> packages = store.List(QStringLiteral("pk/"));
    std::erase_if(packages, [this, device](const TKXSyncObject& object) {
        QString maker;
        int64_t seq = 0;
        return !TKXSyncEngine::ParsePackageName(object.Name, maker, seq) || maker.isEmpty() ||
               seq > 9999999990 || !RegularFileAt(device->Space, object.Name) ||
               object.Size > KSyncObjectBound;
    });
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
    FPlantedNames.insert(name);
    ObjectChanged(device->Space, name);
    if (bytes == garbage)
        Log(QStringLiteral("someone puts garbage at %1 in %2").arg(Short(name), FSpaces[device->Space].Name));
    FPlanted = true;
    return true;
}

// A device's own package or snapshot damaged in the store: cut short, bits flipped, or a folder, a link
// or an object above the bound in its place. Every device must pass it over, await what only it held
// until a device that holds those rows writes a snapshot, and end with the rule's rows.
// Whether a device in the space holds what the object holds, so that damaging it loses nothing the
// rule asks for: of a package, its maker (that still has it) or a device that applied it and does not
// await it; of a snapshot, a device that awaits nothing. Read from the devices' sync settings: this
// chooses what to damage, it checks nothing.
bool TSimulation::SomeDeviceHolds(const QString& space, const QString& name) {
    QString maker;
    int64_t number = 0;
    const bool package = TKXSyncEngine::ParsePackageName(name, maker, number);
    for (const auto& device : FDevices) {
        if (!device->Joined || device->Space != space)
            continue;
        TKXStore& store = device->Store();
        if (!package) {
            const bool awaits =
                store.ScalarInt(
                    QStringLiteral(
                        "SELECT COUNT(*) FROM settings WHERE key LIKE 'sync.missing.%' AND value <> ''"),
                    {}, 1) > 0;
            if (!awaits && GetSyncSetting(store, synckey::KRereadOwn) != QLatin1String("1"))
                return true;
            continue;
        }
        const TKXNumberRanges awaited =
            TKXNumberRanges::FromText(GetSyncSetting(store, synckey::KAwaitedPrefix + maker));
        if (awaited.Contains(number))
            continue;
        const bool own =
            device->Id == maker && GetSyncSetting(store, synckey::KRereadOwn) != QLatin1String("1") &&
            number <= GetSyncSetting(store, synckey::KSeq).toLongLong() &&
            !TKXNumberRanges::FromText(GetSyncSetting(store, synckey::KSeqGivenUp)).Contains(number);
        if (own || GetSyncSetting(store, synckey::KReadPrefix + maker).toLongLong() >= number)
            return true;
    }
    return false;
}

bool TSimulation::Damage(TSimDevice& device) {
    if (!FPlantAllowed || FSpaces[device.Space].Dead)
        return false;
    const QString folder = SpaceFolder(device.Space);
    QStringList names;
    for (const QString& prefix : {QStringLiteral("pk/"), QStringLiteral("snap/")})
        for (const QString& name : ObjectNames(device.Space, prefix))
            if (FPlantedNames.count(name) == 0 && RegularFileAt(device.Space, name) &&
                SomeDeviceHolds(device.Space, name))
                names << name;
    if (names.isEmpty())
        return false;
    const QString name = names[FRandom.Below(static_cast<int>(names.size()))];
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    const int kind = FRandom.Below(5);
    static const char* const KKinds[] = {"cuts short", "flips bits in", "puts a folder at", "puts a link at",
                                         "puts an object above the bound at"};
    bool done = false;
    if (kind == 0) {
        done = file.resize(file.size() / 2);
    } else if (kind == 1 && file.open(QIODevice::ReadWrite)) {
        QByteArray bytes = file.readAll();
        for (int flips = 0; flips < 4 && !bytes.isEmpty(); ++flips)
            bytes[FRandom.Below(static_cast<int>(bytes.size()))] ^= static_cast<char>(1 << FRandom.Below(8));
        done = file.seek(0) && file.write(bytes) == bytes.size();
        file.close();
    } else if (kind == 2) {
        done = QFile::remove(path) && QDir().mkpath(path);
    } else if (kind == 3) {
        done = QFile::remove(path) && QFile::link(folder + QStringLiteral("/space.json"), path);
    } else if (kind == 4) {
        // Sparse: the bound's bytes cost no disk.
        done = file.resize(KSyncObjectBound + 1);
    }
    if (!done)
        return false;
    if (name.startsWith(QLatin1String("pk/")))
        FDamagedPackages.insert(device.Space + QLatin1Char('|') + name);
    FPlantedNames.insert(name);
    FPlanted = true;
    FDamaged = true;
    ObjectChanged(device.Space, name);
    Log(QStringLiteral("someone %1 %2 in %3 (no restores from now on)")
            .arg(QString::fromLatin1(KKinds[kind]), Short(name), FSpaces[device.Space].Name));
    return true;
}

// A device whose run is in progress (waiting in a store call while another runs) did not see what
// another device changed meanwhile: its next run is not idle.
void TSimulation::ObjectChanged(const QString& space, const QString& name, int by) {
    if (!name.startsWith(QLatin1String("pk/")) && !name.startsWith(QLatin1String("snap/")))
        return;
    ++FObjectChanges[space];
    FSnapshotFacts.erase(space + QLatin1Char('|') + name);
    for (const auto& device : FDevices)
        if (device->Running && device->Index != by && device->Space == space)
            device->SawOtherwise = true;
}

TSimOutcome SimulateSeed(uint64_t seed, const TSimOptions& options) {
    // Hashes of the engine's containers are iterated nowhere that shows, but a replay should not hang
    // on it.
    QHashSeed::setDeterministicGlobalSeed();
    SetLanguage(QStringLiteral("de"));
    try {
        TSimulation simulation(seed, options);
        const TSimLogRoute route(simulation);
        return simulation.Simulate();
    } catch (const std::exception& error) {
        const QString problem =
            QStringLiteral("the simulation's set-up raised: ") + QString::fromUtf8(error.what());
        return {false, {problem}, QStringLiteral("seed %1: %2").arg(seed).arg(problem), 0};
    }
}

} // namespace kx::test
