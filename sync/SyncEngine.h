#pragma once
// The sync engine: the set-up of one database's sync in its settings, the published status, one run at
// a time (push of the outbox, pull and apply of the other devices' packages) and the timed worker.

#include "core/SyncLocal.h"
#include "sync/SyncCode.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncDeviceRecord.h"
#include "sync/SyncNumberRanges.h"
#include "sync/SyncState.h"
#include "sync/SyncStore.h"
#include "sync/SyncVelteric.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace kx {

class TKXStore;
class TKXSyncLedger;
class TKXSyncRowCodec;
class TKXSyncWorker;
struct TKXOutboxKey;
struct TKXRowStamp;
namespace syncengine {
struct TKXSnapshotFacts;
struct TKXSnapshotRead;
} // namespace syncengine

// A receipt a run left out: how the status names it, and why, as the German text (shown through Tr).
struct TKXSkippedReceipt {
    QString Label;
    QString Reason;
    bool operator==(const TKXSkippedReceipt&) const = default;
};

// Packages of another device that the last run to pull still awaited: that device as its record names
// it (its id where no record could be read) and how many package numbers.
struct TKXAwaitedPackages {
    QString Device;
    int64_t Count = 0;
    // Of Count, the numbers whose rows are held up by a damaged object in the store: a package there
    // that does not open, or a snapshot that does not open while the packages it stood for are gone.
    // They are not on their way; they come once a device that holds their rows has run.
    int64_t Damaged = 0;
    // The device whose next run replaces what is damaged (a snapshot of its own that holds those rows),
    // as its record names it; empty when no device that holds them is known: then only removing or
    // replacing the damaged object in the storage helps (see TKXSyncStatus::StoragePlace).
    QString Healer;
    bool operator==(const TKXAwaitedPackages&) const = default;
};

// A device whose record keeps packages in the store that compaction would remove otherwise: its name as
// its record gives it (for a record that cannot be read, the name an earlier record or the device list
// gave it; empty when none is known), the time its record says it last ran (UTC text, empty when
// unknown) and whether the record cannot be read at all (its device's next run writes it anew).
struct TKXStoreHold {
    QString Device;
    QString DeviceId;
    QString LastSeen;
    bool Unreadable = false;
    bool operator==(const TKXStoreHold&) const = default;
};

// The published status; a copy.
struct TKXSyncStatus {
    TKXSyncState State = TKXSyncState::ssOff;
    bool Enabled = false;
    bool Running = false;
    QString Provider;
    QString Code; // display form
    QString DeviceId;
    QString DeviceName;
    QString LastOk;    // UTC time text of the last successful run
    QString LastError; // message of the last failed run
    QString MovedTo;   // storage kind another device moved the space to; empty when none
    // The receipts above the upload limit that the last run to reach the receipts left on this device:
    // each its title with the stored file name in brackets ("Rechnung (2026/a1.pdf)"), or that name.
    QStringList TooLarge;
    // The conflict copies of receipts runs kept in the receipts folder and still there, named the same
    // way with the copy's stored file name ("Rechnung (2026/a1 (Konfliktkopie).pdf)").
    QStringList ConflictCopies;
    // The receipts the last run to reach the receipts left out (AttSkipped of its result), named as in
    // TooLarge: they stay named until a run finds them whole.
    std::vector<TKXSkippedReceipt> Skipped;
    // The packages the last run to pull still awaited, by device: their rows are not here yet. They stay
    // named until a run finds them arrived or their device says it never wrote them.
    std::vector<TKXAwaitedPackages> Awaited;
    // The devices whose records kept packages from removal at the last compaction (see TKXStoreHold);
    // whether one has been away long enough to say so is the page's measure.
    std::vector<TKXStoreHold> Holds;
    // The objects in the store the last run found damaged or not what their names say (a package or
    // snapshot that does not decode, a package whose maker or number differ from its name, a name under
    // the packages that is no package's), by their names; everything else synced.
    QStringList Damaged;
    // Where the space's objects lie, for a way out that names a damaged object's place: the folder of
    // the folder store, "<drive>: Karvex-Sync/<space>" for a cloud drive; empty for the maker's cloud,
    // whose storage the user cannot reach.
    QString StoragePlace;
};

// The result of a run or a provider switch (ssIdle: a switch onto the kind in use, nothing done).
struct TKXSyncResult {
    TKXSyncState Status = TKXSyncState::ssIdle;
    bool Ok = false;
    int64_t Sent = 0;
    int64_t Received = 0;
    int64_t AttUp = 0;
    int64_t AttDown = 0;
    // The receipts above the upload limit this run left on the device, named as in the status; never
    // sent. Receipts that could not be read for another reason are logged, not listed here.
    QStringList AttTooLarge;
    // The copies kept of receipts changed here and on another device since a run last named them (by
    // this run, or by one that ended before it could say so): of the two versions the later change stays
    // under the receipt's name, the other beside it, on the device that made it, under a name that says
    // it is a conflict copy. Each is named as in the status (ConflictCopies), which keeps it while it is
    // there.
    QStringList AttConflictCopies;
    // The receipts this run left as they were, each named as in the status with why after a colon, in
    // the language of the run ("Rechnung (2026/a1.pdf): beschädigt"): a stored version that does not
    // decode or does not fit its row; no regular file at its name here or at its object in the store; a
    // file here that cannot be read; a file that cannot be written here; a version that is neither here
    // nor in the store (unless above the upload limit). The others sync all the same.
    QStringList AttSkipped;
    // Failures the run went on without (an old space left behind, a history row not written …); each
    // is logged with its message.
    int64_t SwallowedFailures = 0;
    // The objects this run found damaged, named as in the status (Damaged); each is logged.
    QStringList Damaged;
    QString Message;
    QStringList ChangedTables;
};

// One row of the run history; Status is the stored code (see SyncStateCode).
struct TKXSyncRun {
    QString Started;
    QString Finished;
    bool Ok = false;
    int64_t Sent = 0;
    int64_t Received = 0;
    QString Status;
    QString Message;
};

enum class TKXSyncPhase { spStart, spSpace, spPush, spPull, spAttachments, spDevice, spCompact, spDone };

struct TKXSyncProgress {
    TKXSyncPhase Phase = TKXSyncPhase::spStart;
    QString Text; // translated
    int64_t Done = 0;
    int64_t Total = 0;
};

using TKXSyncProgressProc = std::function<void(const TKXSyncProgress&)>;
using TKXSyncChangedProc = std::function<void(const QStringList& tables)>;
using TKXSyncStatusProc = std::function<void(const TKXSyncStatus&)>;
// A store for a kind and space id, or null to leave the kind to the engine's own choice.
using TKXSyncKindFactory = std::function<IKXSyncStorePtr(const QString& kind, const QString& spaceId)>;

// The synchronisation of one database. References the store (which must outlive it) and owns its worker
// thread and the threads SyncAsync starts: the destructor cancels a run (aborting a transfer of the
// maker's cloud store in flight, leaving a store call in progress behind to end on its own), stops the
// worker and joins every thread, and waits for runs on callers' threads, before anything they use goes;
// a run ends within about a second of a Cancel, so the destructor returns within a few seconds (unless
// code of the program holds a run on its thread).
// Runs may be started from any thread, one at a time; status and progress callbacks come on the main
// thread while EventsInMainThread is true (queued, and dropped once the engine is gone), otherwise on
// the thread of the run. Set callbacks, clock, factory and limits before the first run or the worker.
class TKXSyncEngine {
public:
    explicit TKXSyncEngine(TKXStore& store);
    ~TKXSyncEngine();
    TKXSyncEngine(const TKXSyncEngine&) = delete;
    TKXSyncEngine& operator=(const TKXSyncEngine&) = delete;

    TKXStore& Store() const { return FDb; }
    // The receipts folder: "Belege" beside the database file.
    const QString& AttachmentRoot() const { return FAttachmentRoot; }

    // ---- status --------------------------------------------------------------------------------------
    TKXSyncStatus Status() const;
    // Checks the database and reads the status from the settings again.
    void Reload();
    // The run gate: false with reason "no_code" when sync is not enabled or no code is stored.
    bool SyncAllowed(QString& reason);
    // The last 50 runs, newest first.
    std::vector<TKXSyncRun> History();
    bool IsRunning() const { return FRunning.load() != 0; }

    // ---- set-up (each first cancels an active run and waits up to 60 s for it) -----------------------
    // A new code and a new space on that storage kind; returns the code in display form.
    QString SetupNew(const QString& provider);
    // Joins the space of a typed code. Raises EKXSync with the parser's text for an invalid code and
    // then changes nothing.
    void JoinWithCode(const QString& code, const QString& provider);
    void Disable();
    // A new code and space on the same storage kind; the next run deletes the old space.
    QString ChangeCode();
    void SetDeviceName(const QString& name);
    // The folder store's root (also stored as setting "sync.folder"); a relative folder is taken from the
    // working folder and kept absolute.
    void SetFolderRoot(const QString& folder);
    // Follows a move announced by another device (status "provider_moved").
    void AcceptMove();
    // Moves the space to another storage kind: what the old store holds is pulled, the new one gets
    // this device's data and a snapshot, the old one a move notice. Not ok with status ssIdle for the kind
    // in use. Raises EKXSync "Synchronisation läuft gerade" when a run does not end within 60 s of
    // being cancelled; other failures are the result's status, the old kind stays then.
    TKXSyncResult SwitchProvider(const QString& newKind);
    // The devices of the space (the maker's service's list, else the device records); with a store of
    // its own, beside a run. Store failures raise; unreadable records are left out.
    std::vector<TKXSyncDevice> Devices();
    // Removes another device from the space (its record, or through the maker's service).
    void RemoveDevice(const QString& deviceId);
    // The devices of the space as the last successful Devices() or run read them: what the page shows
    // where the space can no longer be read (deleted by another device's "Code ändern"). Empty before.
    std::vector<TKXSyncDevice> LastKnownDevices() const;

    // ---- runs ------------------------------------------------------------------------------------------
    // One run on the calling thread. Never raises: failures are the result's Status and Message.
    TKXSyncResult SyncNow();
    // SyncNow on a thread of the engine unless a run is active.
    void SyncAsync();
    // Asks the active run to stop at its next check point, aborts a transfer in flight and ends the
    // run's wait for a store call in progress (the call is left to finish on its own), so the run ends
    // within about a second.
    void Cancel();
    // Waits until no run is active or the time is over; on the main thread it keeps processing events.
    // True when idle.
    bool WaitIdle(uint32_t timeoutMs);
    // The timed worker: a first run at once, then every interval (at least 1 minute).
    void StartAuto(int intervalMin);
    // Stops the worker and waits for it (a run in progress ends first).
    void StopAuto();
    // Brings the worker's next run forward to at most delaySec from now; never later. No worker: nothing.
    void RequestSync(int delaySec);
    // Engine clock milliseconds of the worker's next run; 0 without a worker.
    int64_t NextAutoRunMs() const;

    // ---- set before use ----------------------------------------------------------------------------
    // Milliseconds since 1970 UTC; the program clock by default.
    void SetClock(std::function<int64_t()> clock) { FClock = std::move(clock); }
    // Tried first when a run needs a store.
    void SetStoreFactory(TKXSyncKindFactory factory) { FStoreFactory = std::move(factory); }
    // The sender handed to the maker's cloud store; null: libcurl, aborted by Cancel.
    void SetHttpFunc(TKXHttpFunc http) { FHttpFunc = std::move(http); }
    // The wait between retries of the maker's cloud store; null: a wait that Cancel ends.
    void SetRetrySleep(std::function<void(int ms)> sleep) { FRetrySleep = std::move(sleep); }
    // For tests: called on the run's thread with a receipt's path right before the run replaces the file
    // there or moves it to a conflict copy, after its last look at it.
    void SetBeforeReceiptReplace(std::function<void(const QString& path)> hook) {
        FBeforeReceiptReplace = std::move(hook);
    }
    // For tests: called on the run's thread with a receipt's path right after the run gave the file it
    // placed there its name, before the run looks at it again.
    void SetAfterReceiptPlace(std::function<void(const QString& path)> hook) {
        FAfterReceiptPlace = std::move(hook);
    }
    void SetOnProgress(TKXSyncProgressProc proc) { FOnProgress = std::move(proc); }
    void SetOnRemoteChanges(TKXSyncChangedProc proc) { FOnRemoteChanges = std::move(proc); }
    void SetOnStatus(TKXSyncStatusProc proc) { FOnStatus = std::move(proc); }
    void SetEventsInMainThread(bool value) { FEventsInMainThread = value; }
    void SetMaxRowsPerPackage(int rows) { FMaxRowsPerPackage = rows > 0 ? rows : 1; }
    int MaxRowsPerPackage() const { return FMaxRowsPerPackage; }

    // The limits of snapshots, compaction and attachments.
    int PackThreshold = 200;
    int CompactMinAgeDays = 30;
    int64_t MaxAttachmentBytes = KSyncAttachmentLimit;
    int KeepSnapshots = 2;
    int SnapshotMinHours = 24;

    // The object name of package seq of a device: "pk/<device>/<seq as ten digits>.kxp".
    static QString PackageName(const QString& deviceId, int64_t seq);
    // Reads a package name; false for anything else.
    static bool ParsePackageName(const QString& name, QString& deviceId, int64_t& seq);

private:
    friend class TKXSyncWorker;
    friend class TKXReceiptSync;
    using TProc = std::function<void()>;
    // Makes one store; raises EKXSync when it cannot.
    using TKXSyncStoreMaker = std::function<IKXSyncStorePtr()>;

    // The engine's code is in units by topic: SyncEngine.cpp (frame, status, threads), SyncEngineSetup,
    // SyncEngineRun (a run and its space steps), SyncEnginePush, SyncEnginePull (pull and apply),
    // SyncEngineSnapshots (snapshots, device records, compaction), SyncEngineAttachments,
    // SyncEngineCompaction (the receipts' version objects), SyncEngineMove.

    // gate, busy lock, cancellation
    bool TryBeginRun();
    // Ends the run with its outcome; EndRunQuietly ends a run refused at the gate.
    void EndRun(TKXSyncState state, const QString& error, bool setLastOk);
    void EndRunQuietly();
    void PublishState(TKXSyncState state, const QString& error, bool setLastOk, bool endRun);
    TKXSyncResult RunClaimed();
    void CheckCancel() const;
    void StopRunAndWait();
    // database, device and keys
    void CheckDatabase() const;
    void EnsureDeviceId();
    void EnsureKeys();
    void ResetSpaceState(bool createPending);
    void RefreshStatus();
    // The status as the settings hold it, whether a run is active or not.
    TKXSyncStatus StatusOfSettings() const;
    // Where the objects of the space in use lie (TKXSyncStatus::StoragePlace).
    QString StoragePlaceOf(const QString& provider) const;
    // Keeps the devices read as the last known list, and their names for records that cannot be read.
    // (list false: only the names, where the device list comes from the maker's service.)
    void KeepKnownDevices(const std::vector<TKXSyncDevice>& devices, bool list = true);
    // The name an earlier record or device list gave the device; empty when none.
    QString KnownDeviceName(const QString& deviceId) const;
    void SetState(TKXSyncState state, const QString& error, bool setLastOk);
    void ReportProgress(TKXSyncPhase phase, const QString& text, int64_t done, int64_t total);
    void Deliver(std::function<void()> call);
    void WriteLog(const QString& started, TKXSyncResult& result);
    // Inside a catch block: logs the failure the engine goes on without, its message with the secrets of
    // the space (and of other, if given) masked, and counts it in result if there is one. Never raises.
    void Swallowed(const char* what, TKXSyncResult* result,
                   const TKXSyncKeys* other = nullptr) const noexcept;
    QString Setting(const QString& key, const QString& def = {}) const;
    // The engine clock's time as UTC text ("2026-12-14T10:00:00Z"); every time the engine writes reads
    // that one clock.
    QString NowIso() const;
    QDateTime NowDateTime() const;
    void SetSetting(const QString& key, const QString& value);
    // the run's steps
    void RunSteps(TKXSyncResult& result);
    IKXSyncStorePtr CreateStore(const QString& kind, const TKXSyncKeys& keys);
    // What makes the store of a kind: the program's factory first, else the engine's own choice. It holds
    // copies of what it needs, so it may be called on another thread and left there.
    TKXSyncStoreMaker StoreMaker(const QString& kind, const TKXSyncKeys& keys);
    // The store of a run or a move: its making and its calls end at Cancel with EKXSyncCancelled, however
    // long the store itself takes. Only between TryBeginRun and EndRun.
    IKXSyncStorePtr CreateRunStore(const QString& kind, const TKXSyncKeys& keys);
    void DeleteOldSpace(TKXSyncResult& result);
    bool CheckMoved();
    void EnsureSpaceJson(bool create);
    void CheckSeq(TKXSyncResult& result);
    // This device's own mark, and after a restore the own numbers it awaits (see SyncEnginePull).
    void TakeUpOwnPackages();
    void AwaitOwnOfOtherSpaces(const TKXNumberRanges& held);
    void InitialEnqueue();
    // The stamp floor and the rows a restore enqueued to go out as the versions they are, for this run.
    void LoadStampRules();
    bool IsReannounced(int table, const QString& id, const QString& stamp) const;
    QString NextRowStamp(int64_t time, const QString& previous) const;
    // Inside a catch block or with an exception at hand: an object the run leaves out, named in result
    // and the log; PublishDamaged keeps the run's list for the status.
    void NoteDamaged(TKXSyncResult& result, const QString& name, const std::exception& error);
    void PublishDamaged(const TKXSyncResult& result);
    bool PushOutbox(TKXSyncResult& result);
    // Adds the rows of the keys from next on to the package, up to its room, and moves next past the
    // keys it took; runs in the package's read transaction.
    void AddPushRows(TKXSyncLedger& ledger, const std::vector<TKXOutboxKey>& keys, size_t& next,
                     const std::set<std::pair<int, QString>>& named, bool anyDemo, TKXSyncContainer& package);
    void PullPackages(TKXSyncResult& result, const std::vector<TKXSyncObject>& listed);
    std::map<QString, std::vector<int64_t>> ListedPackages(const std::vector<TKXSyncObject>& listed,
                                                           TKXSyncResult& result);
    bool IsBehind(const syncengine::TKXSnapshotFacts& facts,
                  const std::map<QString, std::vector<int64_t>>& listed) const;
    void TakeSnapshotIfBehind(TKXSyncResult& result, const std::map<QString, std::vector<int64_t>>& listed,
                              const std::vector<TKXSyncObject>& snapshots);
    // Whether the snapshot holds rows of another device above this device's marks.
    bool HoldsBeyondMarks(const syncengine::TKXSnapshotFacts& facts) const;
    bool TakeSnapshot(syncengine::TKXSnapshotRead& snapshot, TKXSyncResult& result);
    std::vector<syncengine::TKXSnapshotRead> ReadableSnapshots(const std::vector<TKXSyncObject>& snapshots,
                                                               TKXSyncResult& result);
    // healing (SyncEngineHealing): the records of the run, damaged objects remembered by their tag, what
    // the records say was written, the snapshot that replaces another device's damaged object, and the
    // numbers of unconfirmed uploads.
    void ReadRunRecords();
    // Raises as the store's Get and the record's decoding do.
    TKXDeviceRecord ReadDeviceRecord(const QString& deviceId);
    // The name the device's record of this run gives it, else the name last known; empty when none.
    QString RecordedName(const QString& deviceId) const;
    void ThrowIfKnownDamaged(const TKXSyncObject& object) const;
    // An object the run leaves out because it cannot be used: named, and remembered by its tag.
    void NoteUnusable(TKXSyncResult& result, const TKXSyncObject& object, const EKXSync& error);
    void ForgetDamagedBut(const std::vector<TKXSyncObject>& listed);
    TKXNumberRanges RunDamagedOf(const QString& device) const;
    QString HealerOf(const QString& device, const TKXNumberRanges& numbers) const;
    void AwaitRecordedNumbers(const std::map<QString, std::vector<int64_t>>& listed);
    bool AwaitDamaged(const QString& device, int64_t seq, int64_t mark, TKXNumberRanges& late);
    void HealOthersDamage();
    void SettleOpenNumbers(TKXSyncResult& result);
    // Forgets everything of a device removed from the space: its mark, what is awaited of it, its first
    // package seen.
    void ForgetDevice(const QString& device, int64_t awaited);
    // The package numbers of a device it forgot whose rows this device held then (KForgottenPrefix).
    TKXNumberRanges ReadForgotten(const QString& deviceId) const;
    // The lowest package number of a device seen here; 0 when none (see KFirstSeenPrefix).
    int64_t FirstSeen(const QString& deviceId) const;
    void NoteSeen(const QString& deviceId, int64_t number);
    // Stops awaiting the numbers other devices' records say they never wrote; listed: the package numbers
    // of each device the run listed. Returns the devices awaited from that are gone from the space.
    std::set<QString> ForgetNeverWritten(TKXSyncResult& result,
                                         const std::map<QString, std::vector<int64_t>>& listed);
    // Applies a snapshot that holds numbers awaited that the run did not list.
    void TakeAwaitedFromSnapshots(TKXSyncResult& result,
                                  const std::map<QString, std::vector<int64_t>>& listed,
                                  const std::vector<TKXSyncObject>& snapshots);
    // Keeps for the status how many packages of which device are still awaited, how many of them a
    // damaged object holds up and who replaces it; listed: as the pull found them whole.
    void PublishAwaited(const std::map<QString, std::vector<int64_t>>& listed);
    // The package numbers awaited of each other device that has any.
    std::map<QString, TKXNumberRanges> AwaitedNumbers() const;
    // Numbers taken by uploads that were never confirmed become numbers given up, which the device
    // record names.
    void GiveUpUnconfirmedNumbers();
    // The first package number this device wrote in the space in use, as it recorded it when it began
    // there (its first stay there); 0 when it cannot know.
    int64_t StartInSpace() const;
    int64_t StayStart() const;
    // The numbers it used in other spaces since it first began in the space in use.
    TKXNumberRanges UsedElsewhere() const;
    void ProveStartWithSnapshot();
    // Records where this device begins in the space of code (display form), unless it began there before;
    // what it awaits of its own packages in the space it leaves waits for its return (ResumeOwnAwaited,
    // after the space state is reset).
    void RecordStart(const QString& code);
    void ResumeOwnAwaited(const QString& code);
    void MoveOpenNumbers(const QString& from, const QString& to);
    void ApplyRows(std::vector<TKXSyncRow> rows, const TProc& beforeCommit, TKXSyncResult& result);
    // Applies received rows of one table (their order kept) under the stamp rule and adds the stamps
    // of those it applied to accepted; the number applied. Runs in ApplyRows' transaction.
    int ApplyTableRows(TKXSyncLedger& ledger, int table, const std::vector<const TKXSyncRow*>& rows,
                       std::vector<TKXRowStamp>& accepted);
    // Whether a received row whose stamp is above the local one wins over a local change waiting in the
    // outbox (then that change is dropped, unless keepQueued).
    bool ReplacesLocalChange(TKXSyncLedger& ledger, int table, const TKXSyncRow& row, const QString& local,
                             bool keepQueued);
    bool ApplySnapshot(const QString& name, TKXSyncResult& result);
    void ApplySnapshotContainer(TKXSyncContainer snapshot, TKXSyncResult& result);
    // The snapshots in the store, oldest first.
    std::vector<TKXSyncObject> ListSnapshots();
    // What a snapshot holds, kept from an earlier run that read the same object or fetched (then also
    // handed out in fetched, when given). Raises as the store's Get and DecodeObject do.
    syncengine::TKXSnapshotFacts SnapshotFacts(const TKXSyncObject& object,
                                               std::optional<TKXSyncContainer>* fetched);
    void KeepSnapshotUnusable(const TKXSyncObject& object, const QString& why);
    void KeepSnapshotFacts(const QString& name, const QString& tag,
                           const syncengine::TKXSnapshotFacts& facts);
    // Drops the facts kept of snapshots that are not among listed.
    void ForgetSnapshotFactsBut(const std::vector<TKXSyncObject>& listed);
    TKXSyncContainer BuildSnapshot();
    void WriteSnapshot();
    // damaged: the objects the run found damaged, which the record names for the devices that can
    // replace them.
    void WriteDeviceRecord(const QStringList& damaged = {});
    void EnsureOwnRecord(TKXSyncResult& result);
    void PutPackage(int64_t seq, const QByteArray& bytes);
    // Unreadable device records and snapshots are named in the log and counted in result; then no
    // package goes.
    void Compact(const std::vector<TKXSyncObject>& packages, TKXSyncResult& result);
    bool ReadDeviceRecords(std::map<QString, TKXDeviceRecord>& records, std::vector<TKXStoreHold>& holds,
                           TKXSyncResult& result);
    // Deletes what no device can need any more, judged by the snapshots that stay (the best last), once
    // mayRemove says they are there; the devices whose records keep a package are added to holds.
    void DeleteReadPackages(const std::vector<TKXSyncObject>& packages,
                            const std::vector<syncengine::TKXSnapshotFacts>& snapshots,
                            const std::map<QString, TKXDeviceRecord>& records,
                            std::vector<TKXStoreHold>& holds, const std::function<bool()>& mayRemove,
                            TKXSyncResult& result);
    // The names it removed.
    std::vector<QString> RemoveSnapshots(const std::vector<QString>& names, TKXSyncResult& result);
    void PublishHolds(const std::vector<TKXStoreHold>& holds);
    // Every live receipt settled by a TKXReceiptSync (SyncEngineAttachments); true when a receipt
    // changed here gave its row a new version.
    bool SyncAttachments(TKXSyncResult& result);
    // Removes the version objects of receipts that nothing names any more once they are old enough.
    void CompactReceipts(const std::vector<TKXSyncObject>& listed);
    // Adds a conflict copy, before it is made, to those the status names (setting
    // "sync.conflict_copies") and to those no run has named yet, or (name empty) drops those whose file
    // is gone from the status.
    void NoteConflictCopy(const QString& name, const QString& label);
    // A receipt the run leaves as it was, with why (a text of SyncEngineTexts, KReceiptTooLarge for one
    // above the upload limit): in the result, and in the status once the receipts are done.
    void LeaveOutReceipt(const QString& label, const QString& fileName, const char* reason,
                         TKXSyncResult& result);
    // Drops a conflict copy NoteConflictCopy noted that was not made after all.
    void ForgetConflictCopy(const QString& name, const QString& label);
    void NameNewConflictCopies(TKXSyncResult& result);
    bool IsConflictCopyThere(const QString& fileName) const;
    QString AttachmentPath(const QString& fileName) const;
    void FinishRun(const QString& started, TKXSyncResult& result);
    int64_t ReadMark(const QString& deviceId) const;
    std::map<QString, int64_t> ReadMarks() const;
    void SetReadMark(const QString& deviceId, int64_t seq);
    TKXSyncKeys Keys() const;
    void Sleep(int ms) const;

    TKXStore& FDb;
    QString FAttachmentRoot;
    mutable std::mutex FStatusLock; // FStatus, FKeys
    TKXSyncStatus FStatus;
    TKXSyncKeys FKeys;
    std::atomic<int> FRunning{0};
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FClosing{false};
    // Set by Cancel for the transfer in flight; a new one for each run.
    std::shared_ptr<std::atomic<bool>> FAbort;
    mutable std::mutex FAbortLock;
    mutable std::condition_variable FAbortWake;
    IKXSyncStorePtr FStore;
    std::unique_ptr<TKXSyncRowCodec> FCodec;
    std::unique_ptr<TKXSyncWorker> FWorker;
    mutable std::mutex FWorkerLock;
    std::thread FAsync;
    std::atomic<bool> FAsyncDone{true};
    // Threads in SyncNow or SwitchProvider, on any thread (TKXInside).
    std::atomic<int> FInside{0};
    QString FDeviceId;
    QStringList FChanged;
    // The receipts the run's receipt step left out so far: "<label>\t<German reason>" each.
    QStringList FSkipped;
    std::function<int64_t()> FClock;
    TKXSyncKindFactory FStoreFactory;
    TKXHttpFunc FHttpFunc;
    std::function<void(int ms)> FRetrySleep;
    std::function<void(const QString& path)> FBeforeReceiptReplace;
    std::function<void(const QString& path)> FAfterReceiptPlace;
    QString FFolderRoot;
    TKXSyncProgressProc FOnProgress;
    TKXSyncChangedProc FOnRemoteChanges;
    TKXSyncStatusProc FOnStatus;
    bool FEventsInMainThread = true;
    int FMaxRowsPerPackage = 2000;
    // Read by LoadStampRules at the start of each run.
    QString FStampFloor;
    std::set<std::pair<int, QString>> FReannounced;
    // Of the run in progress: the device records read (by the device of their names), the package
    // numbers found damaged, and whether a snapshot was passed over as damaged.
    std::map<QString, TKXDeviceRecord> FRunRecords;
    std::map<QString, TKXNumberRanges> FRunDamaged;
    bool FRunSnapshotPassedOver = false;
    // Cleared by the destructor: queued callbacks of a gone engine are dropped.
    std::shared_ptr<std::atomic<bool>> FAlive;
};

} // namespace kx
