#pragma once
// The sync simulation's harness, shared by its units: SyncSimulation.cpp (set-up and schedule),
// SyncSimulationRuns.cpp (runs and the devices' stores), SyncSimulationChecks.cpp (quiet, checks and
// the words of the report). Tests only; callers use tests/sync/SyncSimulation.h.

#include "core/Clock.h"
#include "core/Store.h"
#include "sync/SyncEngine.h"
#include "sync/SyncSnapshotFacts.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/SyncSimOracle.h"
#include "tests/sync/SyncSimStore.h"
#include "tests/sync/SyncSimulation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kx::test {

// Few rows, so the devices meet on them often; some seeds twice as many.
inline constexpr int KSimRows = 6;
inline constexpr int KSimManyRows = 12;
// Rounds of runs of every device the quiet may take before it counts as not converging.
inline constexpr int KSimQuietRounds = 12;
inline constexpr int KSimKeepSnapshots = 2;
// Problems a report names; the first ones explain the rest.
inline constexpr int KSimMaxProblems = 12;
inline const QString KSimKind = QStringLiteral("folder");

// What the schedule draws each step.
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
    ClockShift,
    Plant,
    FlakyUploads,
    AimedLag,
    NewDevice,
    JoinAgain,
    Compact,
    SnapshotBehind,
    SnapshotsPassOver,
    Kill,
    LostAnswerRestore,
    Damage,
    StaleRun,
    // Drawn apart from the weights, in some seeds only (SyncSimulationReceipts.cpp).
    Receipt,
};

// How often the devices write snapshots: at nearly every compaction, with compaction only after many
// packages, or once a day, so that packages go long before a snapshot that holds them comes.
enum class TSimSnapshots { Often, LatePacks, Daily };

struct TSimWeight {
    TSimAction Action;
    int Weight;
};

inline const TSimWeight KSimWeights[] = {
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
    {TSimAction::ClockShift, 3},
    {TSimAction::Plant, 2},
    {TSimAction::FlakyUploads, 2},
    {TSimAction::AimedLag, 3},
    {TSimAction::NewDevice, 3},
    {TSimAction::JoinAgain, 1},
    {TSimAction::Compact, 4},
    {TSimAction::SnapshotBehind, 4},
    {TSimAction::SnapshotsPassOver, 2},
    {TSimAction::Kill, 6},
    {TSimAction::LostAnswerRestore, 2},
    {TSimAction::Damage, 3},
    {TSimAction::StaleRun, 4},
};

inline constexpr int KSimMaxDevices = 6;

// A problem found, where it came first and how often it came.
struct TSimProblem {
    QString Where;
    QString Text;
    int Count = 0;
};

// A space as the simulation knows it: its code and key (to read what devices put there) and whether a
// device began deleting it.
struct TSimSpace {
    QString Id;
    QString Code;
    QByteArray EncKey;
    QString Name; // S1, S2 … in the order they came up
    bool Dead = false;
};

// One device: its folder with its database, its engine, the space it is in as the schedule put it
// there, its clock's lead, its backup, and the faults armed for its next run.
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
    // Its clock's lead on the simulation's time (behind: below 0), for everything the engine times.
    std::atomic<int64_t> OffsetMs{0};
    QString Backup;
    // The packages it put, as (space, name), in order, and how many of them the backup knew.
    std::vector<std::pair<QString, QString>> Landed;
    size_t BackupLanded = 0;
    // The run in progress and the faults armed for it.
    bool Running = false;
    int Calls = 0;
    int BreakAt = 0;
    bool LoseAnswer = false;
    // The package upload of the run that fails (1: its first), 0: none; the uploads it began.
    int FailUpload = 0;
    int Uploads = 0;
    bool BreakAtSnapshotFetch = false;
    // The process dies at call KillAt (or at its first package upload), before the call's effect or
    // right after it; from then on every call fails and does nothing, and after the run the database is
    // what it had committed when it died.
    int KillAt = 0;
    bool KillAtUpload = false;
    bool KillAfterEffect = false;
    bool KillPending = false;
    bool Killed = false;
    // Its gets may answer from an older state of the store in the run in progress.
    bool StaleGets = false;
    // Whether the last run's fetches could answer from an older state.
    bool RanStale = false;
    // Whether the last run's process died on its way.
    bool RanKilled = false;
    // What the run in progress cost: store calls (an Exists counts, without bytes) and bytes moved.
    int64_t Bytes = 0;
    int Fetches = 0;
    // Whether the run in progress saw the store other than it is (a lagging listing, a stale get).
    bool SawOtherwise = false;
    // Where its last run that ended ok left the store (FObjectChanges of its space then), and whether
    // that run saw the store as it is; -1: no such run (or the database was put back since).
    int64_t OkAtChanges = -1;
    QString OkIn;
    // The run in progress began with nothing new anywhere: it may fetch no package and no snapshot.
    bool Idle = false;
    // Off (a removed device left in a drawer): the schedule draws it for nothing before this step.
    int AwayUntil = 0;
    int InterleaveAt = 0;
    int InterleaveWith = -1;
    bool Injected = false;
    int Ticket = -1;
    // What the run in progress removed from the store of its space, for the history.
    QStringList Removed;
    TSimListingLag Lag;

    TKXStore& Store() { return *Db; }
};

// One seed's simulation: the devices, their spaces in the shared folder store, the schedule, the runs
// and their faults (as the host of every device's store), the quiet and the checks, the history. Owns
// the devices and their folders; fixes the program clock while it lives. The schedule runs on one
// thread; a run's store calls come on threads of the engine while that thread waits for them.
class TSimReceipts;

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
    void AfterDelete(int device, const QString& space, const QString& name, bool existed) override;
    void AfterGet(int device, const QString& space, const QString& name, QByteArray& bytes) override;
    // What the engine logs, as part of the history. Any thread.
    void Note(const QString& text);

private:
    // set-up
    void AddDevice(int index);
    void NewEngine(TSimDevice& device);
    TSimSpace& RegisterSpace(const QString& code);
    QString SpaceFolder(const QString& space) const;
    void SetNow(int64_t ms);
    int64_t DeviceNow(const TSimDevice& device) const { return FNowMs.load() + device.OffsetMs.load(); }
    // the schedule
    void Schedule();
    TSimAction Draw();
    bool Act(TSimAction action);
    TSimDevice* AnyJoined();
    TSimDevice* AnyJoinedBut(const TSimDevice& other, bool sameSpace);
    bool Edit(TSimDevice& device);
    bool SoftDelete(TSimDevice& device);
    bool HardDelete(TSimDevice& device);
    void Write(TSimDevice& device, const QString& row, const TSimContent& content, const QString& verb);
    bool BrokenRun(TSimDevice& device);
    bool FlakyUploads(TSimDevice& device);
    void RunFailingUpload(TSimDevice& device, int upload);
    bool AimedLag(TSimDevice& device);
    QString RecentPackageOfOthers(const TSimDevice& device);
    QString UnreadPackageBeforeAnother(TSimDevice& device);
    QString FirstUnreadPackageOfOthers(TSimDevice& device);
    void RunCompacting(TSimDevice& device, bool snapshot, const QString& what);
    bool SnapshotBehind(TSimDevice& device);
    bool SnapshotsPassOver(TSimDevice& device);
    bool NewDevice();
    bool Here(const TSimDevice& device) const { return device.Joined && device.AwayUntil <= FStep; }
    bool InterleavedRun(TSimDevice& device);
    bool Join();
    void JoinSpace(TSimDevice& device, QString space, const QString& why);
    void HideFirstPackageHere(TSimDevice& device);
    bool Backup(TSimDevice& device);
    bool Restore(TSimDevice& device);
    bool Kill(TSimDevice& device);
    bool LostAnswerRestore(TSimDevice& device);
    bool Damage(TSimDevice& device);
    bool SomeDeviceHolds(const QString& space, const QString& name);
    void ObjectChanged(const QString& space, const QString& name, int by = -1);
    // At the moment the process dies: its committed database kept, every later call failed.
    void Die(TSimDevice& device, const QString& callText);
    // After the run of a process that died: a new process on what it had committed.
    void Revive(TSimDevice& device);
    void ReopenWith(TSimDevice& device, const QString& copy);
    void HideOwnPackagesAfterRestore(TSimDevice& device);
    bool ChangeCode(TSimDevice& device);
    bool SetUpAnother(TSimDevice& device);
    bool Return(TSimDevice& device);
    bool Follow(TSimDevice& device);
    bool Remove(TSimDevice& device);
    bool ClockShift(TSimDevice& device);
    void DrawClock(TSimDevice& device);
    bool Plant();
    // receipts (SyncSimulationReceipts.cpp): a user's receipts on rows, their files archived with a
    // backup, the receipt rows the store got, and the checks of the files and objects after the quiet
    void SetUpReceipts();
    bool ReceiptStep();
    bool Receipt(TSimDevice& device);
    void ArchiveReceipts(TSimDevice& device);
    void RestoreReceipts(TSimDevice& device);
    void NoteReceiptObject(const QString& space, const QString& name, const QByteArray& container);
    bool ReceiptOnlyHere(TSimDevice& device);
    void CheckReceipts(const QString& target, const QString& when);
    void CheckReceiptObjects(const QString& target);
    // runs
    TKXSyncResult RunDevice(TSimDevice& device, const QString& what);
    void AfterRun(TSimDevice& device, const TKXSyncResult& result);
    void CheckDamagedAwaited(TSimDevice& device, const TKXSyncResult& result);
    bool RecordClaims(const QString& space, const QString& maker, int64_t number);
    void GhostRemovedSnapshot(TSimDevice& remover, const QString& name);
    TSimDevice* SnapshotWriter(const TSimDevice& remover, const QString& name);
    void CheckRemovalLeftHeld(TSimDevice& device, const QString& space, const QString& name);
    const std::optional<syncengine::TKXSnapshotFacts>& WholeSnapshotFacts(const QString& space,
                                                                          const QString& name);
    void NoteLanded(TSimDevice& device, const QString& space, const QString& name, const QByteArray& data);
    void NoteSnapshotBytes(TSimDevice& device, const QString& space, const QString& name,
                           const QByteArray& data);
    void CheckSpaceOutcome(TSimDevice& device, const TKXSyncResult& result, bool createPending);
    // quiet and checks
    void Quiet();
    QString Settle();
    bool QuietRound(int round, const QString& target);
    void FinalCompaction();
    // when: where in the quiet, for the words of a problem.
    void CheckRows(const QString& target, const QString& when);
    void CheckAwaited(const QString& target, const QString& when);
    std::map<QString, std::set<int64_t>> UnheldPackages(const QString& space);
    std::vector<std::pair<QString, TKXSyncContainer>> WholeContainers(const QString& space,
                                                                      const QString& prefix) const;
    bool LacksRowsOf(TSimDevice& device, const QString& space, const QString& maker, int64_t number);
    const TSimDevice* DeviceNamed(const QString& nameOrId) const;
    static QString PackageName(const QString& maker, int64_t number);
    void LogEnd(const QString& target);
    void CheckStatus();
    void CheckHeadline(TSimDevice& device);
    void CheckStore(const QString& target, bool compacted);
    // what a device's database holds
    TSimContent ContentOf(TSimDevice& device, const QString& row);
    QString HeldOf(TSimDevice& device, const QString& row);
    TSimRows RowsOf(TSimDevice& device);
    QStringList PresentRows(TSimDevice& device, bool liveOnly);
    QString RowsText();
    QStringList ObjectNames(const QString& space, const QString& prefix) const;
    bool SpaceJsonThere(const QString& space) const;
    bool RegularFileAt(const QString& space, const QString& name) const;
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
    // Every package that landed, as (space, name), in the order they landed.
    std::vector<std::pair<QString, QString>> FLanded;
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
    // Frequent snapshots bring rows a device missed by other ways than its packages, and would hide
    // faults of those ways; rare ones leave packages gone that only a snapshot may stand for.
    TSimSnapshots FSnapshots = TSimSnapshots::Often;
    bool FPlanted = false;
    // A device's own package or snapshot was damaged: restores stop from then on, so that a device
    // that holds the rows of what was damaged always remains.
    bool FDamaged = false;
    // Rows of this seed (KSimRows or KSimManyRows).
    int FRows = KSimRows;
    // No other device comes before this step (a device alone in its space).
    int FAloneUntil = 0;
    // Changes of objects under pk/ and snap/, by space; what was put under those in this step; the
    // versions of device records before their last put.
    std::map<QString, int64_t> FObjectChanges;
    std::set<QString> FPutThisStep;
    std::map<QString, QByteArray> FRecordBefore;
    // What the simulation planted or damaged in the stores, by name: the only objects a device may name
    // damaged, and the only ones compaction may leave.
    std::set<QString> FPlantedNames;
    // The rows (id, stamp) each package carried as it landed, and the packages the simulation damaged
    // after they landed, both by "<space>|<name>".
    std::map<QString, std::vector<std::pair<QString, QString>>> FPackageRows;
    std::set<QString> FDamagedPackages;
    // Each snapshot as the store listed it when it landed, and the step it landed in; the device whose
    // listing was left behind a snapshot's removal, to compact after the action (-1: none).
    std::map<QString, TKXSyncObject> FSnapshotListed;
    // The facts of whole snapshots as read, by "<space>|<name>" (none: not whole); a change forgets one.
    std::map<QString, std::optional<syncengine::TKXSnapshotFacts>> FSnapshotFacts;
    std::map<QString, int> FSnapshotStep;
    int FGhostRun = -1;
    // The receipts of the seed (null: a seed without), with a chance of their own, so that the seeds
    // without draw as before.
    std::shared_ptr<TSimReceipts> FReceipts;
    // FHistory and FProblems: a run's store calls and the engine's log come on threads of their own.
    mutable std::mutex FWords;
    QStringList FHistory;
    std::vector<TSimProblem> FProblems;
};

} // namespace kx::test
