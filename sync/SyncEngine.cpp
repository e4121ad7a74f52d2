// The frame of the sync engine: construction, settings, the published status and its events, the
// busy lock, cancellation, the engine's threads and the timed worker.
#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncRowCodec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

namespace syncengine {

TKXSyncState StatusOfException(const std::exception& error) {
    if (dynamic_cast<const EKXSyncCancelled*>(&error))
        return TKXSyncState::ssCancelled;
    if (dynamic_cast<const EKXSyncAuth*>(&error))
        return TKXSyncState::ssAuth;
    if (dynamic_cast<const EKXSyncWrongCode*>(&error))
        return TKXSyncState::ssWrongCode;
    if (dynamic_cast<const EKXSyncQuota*>(&error))
        return TKXSyncState::ssQuota;
    if (dynamic_cast<const EKXSyncNotFound*>(&error))
        return TKXSyncState::ssSpaceMissing;
    return TKXSyncState::ssError;
}

QJsonObject ParseObject(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

QString MaskedSecrets(QString text, const TKXSyncKeys& keys) {
    const QString code = keys.Code20.isEmpty() ? QString() : FormatSyncCode(keys.Code20);
    for (const QString& secret : {code, keys.Code20, keys.SpaceId, keys.AuthToken, keys.EncKeyHex()})
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("[…]"), Qt::CaseInsensitive);
    return text;
}

void LogSwallowed(const char* what, const TKXSyncKeys* keys, const TKXSyncKeys* other) noexcept {
    try {
        QString message = UserMessageOf(std::current_exception());
        if (keys)
            message = MaskedSecrets(message, *keys);
        if (other)
            message = MaskedSecrets(message, *other);
        qWarning("KX Sync: %s übergangen: %s", what, qUtf8Printable(message));
    } catch (...) {
        // Logging is the last resort; nothing is left to tell.
    }
}

} // namespace syncengine

namespace {

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Waits until done() holds or the time is over (negative: no limit). The main thread keeps handling
// its events meanwhile: a run may be waiting for something only the main thread can do.
bool WaitUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    const bool main = OnMainThread();
    while (!done()) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (timeoutMs >= 0 && spent.count() >= timeoutMs)
            return false;
        if (main)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(main ? 2 : 10));
    }
    return true;
}

// How long the destructor waits for the engine's threads and runs after its Cancel (see there).
constexpr int64_t KCloseWaitMs = 4000;

// The store a run uses: each call of the inner store is left to a thread of its own (CallAbandonable).
// A call left behind may still write to its store, a store a cancelled run made and no later run uses:
// a late write of that run, as if its transfer had been slow: a package number is never used twice,
// and the rows of a package the run did not see written are sent again.
class TKXCancellableStore final : public IKXSyncStore {
public:
    TKXCancellableStore(IKXSyncStorePtr inner, std::shared_ptr<const std::atomic<bool>> abort)
        : FInner(std::move(inner)), FAbort(std::move(abort)) {}

    QString Kind() const override { return FInner->Kind(); }
    std::vector<TKXSyncObject> List(const QString& prefix) override {
        return Call<std::vector<TKXSyncObject>>([prefix](IKXSyncStore& store) { return store.List(prefix); });
    }
    QByteArray Get(const QString& name) override {
        return Call<QByteArray>([name](IKXSyncStore& store) { return store.Get(name); });
    }
    bool Exists(const QString& name) override {
        return Call<bool>([name](IKXSyncStore& store) { return store.Exists(name); });
    }
    void Put(const QString& name, const QByteArray& data) override {
        Call<bool>([name, data](IKXSyncStore& store) {
            store.Put(name, data);
            return true;
        });
    }
    void Delete(const QString& name) override {
        Call<bool>([name](IKXSyncStore& store) {
            store.Delete(name);
            return true;
        });
    }
    bool Quota(qint64& used, qint64& total) override {
        struct TQuota {
            bool Known = false;
            qint64 Used = 0;
            qint64 Total = 0;
        };
        const TQuota quota = Call<TQuota>([](IKXSyncStore& store) {
            TQuota answer;
            answer.Known = store.Quota(answer.Used, answer.Total);
            return answer;
        });
        used = quota.Used;
        total = quota.Total;
        return quota.Known;
    }

private:
    template <class T, class Work>
    T Call(Work work) {
        return CallAbandonable<T>([inner = FInner, work = std::move(work)] { return work(*inner); }, FAbort);
    }

    const IKXSyncStorePtr FInner;
    const std::shared_ptr<const std::atomic<bool>> FAbort;
};

} // namespace

// ---- worker ----------------------------------------------------------------------------------------

// The timed runs of one engine on a thread of its own. Owned by the engine, which stops and joins it
// before it goes; FNextDue (engine clock milliseconds) under FLock.
// How soon the worker looks again whether another run that kept its own from starting has ended.
constexpr auto KBusyRetry = std::chrono::milliseconds(250);

class TKXSyncWorker {
public:
    TKXSyncWorker(TKXSyncEngine& engine, int intervalMin)
        : FEngine(engine), FIntervalMs(int64_t{std::max(intervalMin, 1)} * 60000), FNextDue(engine.FClock()),
          FThread([this] { Execute(); }) {}
    ~TKXSyncWorker() {
        Stop();
        if (FThread.joinable())
            FThread.join();
    }

    void Request(int delaySec) {
        const int64_t due = FEngine.FClock() + int64_t{std::max(delaySec, 0)} * 1000;
        {
            const std::lock_guard lock(FLock);
            FNextDue = std::min(FNextDue, due);
            FWoken = true;
        }
        FWake.notify_all();
    }
    void Stop() {
        {
            const std::lock_guard lock(FLock);
            FStop = true;
        }
        FWake.notify_all();
    }
    bool Finished() const { return FFinished.load(); }
    int64_t NextDue() const {
        const std::lock_guard lock(FLock);
        return FNextDue;
    }

private:
    void Execute() {
        std::unique_lock lock(FLock);
        while (!FStop) {
            const int64_t now = FEngine.FClock();
            if (now < FNextDue) {
                const int64_t waitMs = std::min<int64_t>(FNextDue - now + 10, 60000);
                FWake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return FWoken || FStop; });
                FWoken = false;
                continue;
            }
            const int64_t due = FNextDue;
            FNextDue = now + FIntervalMs;
            lock.unlock();
            bool refused = false;
            try {
                refused = FEngine.SyncNow().Status == TKXSyncState::ssRunning;
            } catch (...) {
                // The worker outlives every failure of a run.
                FEngine.Swallowed("Zeitgesteuerter Lauf", nullptr);
            }
            lock.lock();
            // Another run (one asked for by hand) was active: what was asked of the worker is still
            // due, and runs as soon as that run has ended.
            if (refused) {
                FNextDue = std::min(FNextDue, due);
                FWake.wait_for(lock, KBusyRetry, [this] { return FStop; });
            }
        }
        FFinished = true;
    }

    TKXSyncEngine& FEngine;
    const int64_t FIntervalMs;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FWoken = false;
    bool FStop = false;
    int64_t FNextDue;
    std::atomic<bool> FFinished{false};
    std::thread FThread; // last: starts when everything above is set
};

// ---- engine ----------------------------------------------------------------------------------------

TKXSyncEngine::TKXSyncEngine(TKXStore& store)
    : FDb(store), FAttachmentRoot(QFileInfo(store.FileName()).absolutePath() + QStringLiteral("/Belege")),
      FAbort(std::make_shared<std::atomic<bool>>(false)), FCodec(std::make_unique<TKXSyncRowCodec>(store)),
      FClock([] { return NowUnixMs(); }), FAlive(std::make_shared<std::atomic<bool>>(true)) {}

TKXSyncEngine::~TKXSyncEngine() {
    // Nothing of the engine may go while a thread still runs in it: stop new runs, end the active one,
    // then join the engine's threads and wait for runs on callers' threads.
    //
    // A run ends within about a second of the Cancel, wherever it waits: every call of a run that waits
    // on the outside (making its store, listing, reading, writing, removing; a store stuck on a hung
    // mount, a FIFO or a service that does not answer) is left to a thread of its own that owns what it
    // touches (CallAbandonable), so the run stops waiting at the Cancel and the call ends on its own,
    // after the engine if need be; a transfer of the maker's cloud store aborts and a retry pause ends.
    // The run's own thread, though, is never left behind: it uses the engine and the caller's database,
    // which the caller frees once this returns, and a run that went on after that would write into
    // freed memory. So the wait is bounded by how long the engine's runs take to end, not by the
    // store; only code the engine does not run itself (a callback of the program on the run's thread,
    // the database lock held elsewhere) could hold a run past KCloseWaitMs, and the log then says so.
    FClosing = true;
    FAlive->store(false);
    Cancel();
    std::unique_ptr<TKXSyncWorker> worker;
    {
        const std::lock_guard lock(FWorkerLock);
        worker = std::move(FWorker);
    }
    if (worker)
        worker->Stop();
    const auto ended = [this, &worker] {
        return (!worker || worker->Finished()) && FAsyncDone.load() && FInside.load() == 0;
    };
    if (!WaitUntil(ended, KCloseWaitMs)) {
        qCritical("KX Sync: ein Lauf endet nicht, gehalten außerhalb der Synchronisation; es wird gewartet");
        WaitUntil(ended, -1);
    }
    worker.reset();
    if (FAsync.joinable())
        FAsync.join();
}

QString TKXSyncEngine::Setting(const QString& key, const QString& def) const {
    return GetSyncSetting(FDb, key, def);
}

void TKXSyncEngine::SetSetting(const QString& key, const QString& value) {
    SetSyncSetting(FDb, key, value);
}

void TKXSyncEngine::Swallowed(const char* what, TKXSyncResult* result,
                              const TKXSyncKeys* other) const noexcept {
    if (result)
        ++result->SwallowedFailures;
    try {
        const TKXSyncKeys keys = Keys();
        LogSwallowed(what, &keys, other);
    } catch (...) {
        // Without the keys nothing can be masked: the message stays out of the log.
        qWarning("KX Sync: %s übergangen", what);
    }
}

TKXSyncKeys TKXSyncEngine::Keys() const {
    const std::lock_guard lock(FStatusLock);
    return FKeys;
}

// ---- status ------------------------------------------------------------------------------------------

TKXSyncStatus TKXSyncEngine::Status() const {
    const std::lock_guard lock(FStatusLock);
    TKXSyncStatus status = FStatus;
    status.Running = IsRunning();
    return status;
}

void TKXSyncEngine::CheckDatabase() const {
    if (!FDb.IsOpen())
        throw EKXSync(S(KNoDatabase));
    if (!SyncTablesExist(FDb))
        throw EKXSync(S(KNoSyncTables));
}

void TKXSyncEngine::RefreshStatus() {
    TKXSyncStatus status = StatusOfSettings();
    const std::lock_guard lock(FStatusLock);
    if (IsRunning()) {
        status.State = TKXSyncState::ssRunning;
        status.Running = true;
    }
    FStatus = status;
}

QDateTime TKXSyncEngine::NowDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(FClock(), QTimeZone::utc());
}

QString TKXSyncEngine::NowIso() const {
    return NowDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString TKXSyncEngine::StoragePlaceOf(const QString& provider) const {
    const QString space = Keys().SpaceId;
    if (space.isEmpty() || provider == KVelteric)
        return {};
    if (provider != KFolder)
        return ProviderDisplayName(provider) + QStringLiteral(": Karvex-Sync/") + space;
    QString root;
    {
        const std::lock_guard lock(FStatusLock);
        root = FFolderRoot;
    }
    if (root.isEmpty())
        root = Setting(KFolderRoot);
    return root.isEmpty() ? QString() : root + QStringLiteral("/Karvex-Sync/") + space;
}

std::vector<TKXSyncDevice> TKXSyncEngine::LastKnownDevices() const {
    std::vector<TKXSyncDevice> devices;
    try {
        for (const QJsonValue& value : QJsonDocument::fromJson(Setting(KDevicesKnown).toUtf8()).array()) {
            const QJsonObject device = value.toObject();
            devices.push_back({device.value(QStringLiteral("id")).toString(),
                               device.value(QStringLiteral("name")).toString(),
                               device.value(QStringLiteral("platform")).toString(),
                               device.value(QStringLiteral("last_seen")).toString()});
        }
    } catch (...) {
        // The database went away: nothing is known.
    }
    return devices;
}

// An empty list is never kept: this device is in every list of its space, so an empty one is that of a
// space deleted under it, and the last known list is what the page shows then.
void TKXSyncEngine::KeepKnownDevices(const std::vector<TKXSyncDevice>& devices, bool list) {
    if (devices.empty())
        return;
    QJsonArray entries;
    QJsonObject names = ParseObject(Setting(KDeviceNames));
    for (const TKXSyncDevice& device : devices) {
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), device.Id);
        entry.insert(QStringLiteral("name"), device.Name);
        entry.insert(QStringLiteral("platform"), device.Platform);
        entry.insert(QStringLiteral("last_seen"), device.LastSeen);
        entries.append(entry);
        if (!device.Id.isEmpty() && !device.Name.trimmed().isEmpty())
            names.insert(device.Id, device.Name);
    }
    const QString known = QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    if (list && Setting(KDevicesKnown) != known)
        SetSetting(KDevicesKnown, known);
    const QString named = QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
    if (Setting(KDeviceNames) != named)
        SetSetting(KDeviceNames, named);
}

QString TKXSyncEngine::KnownDeviceName(const QString& deviceId) const {
    return ParseObject(Setting(KDeviceNames)).value(deviceId).toString();
}

TKXSyncStatus TKXSyncEngine::StatusOfSettings() const {
    TKXSyncStatus status;
    status.Enabled = Setting(KEnabled) == QLatin1String("1");
    status.Code = Setting(KCode);
    status.Provider = Setting(KProvider, KVelteric);
    status.DeviceId = Setting(KDeviceId);
    status.DeviceName = Setting(KDeviceName, KDefaultDeviceName);
    status.LastOk = Setting(KLastOk);
    status.LastError = Setting(KLastError);
    status.MovedTo = Setting(KMovedTo);
    status.TooLarge = Setting(KTooLarge).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : Setting(KConflictCopies).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        status.ConflictCopies << line.section(QLatin1Char('\t'), 1);
    for (const QString& line : Setting(KSkipped).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        status.Skipped.push_back({line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1)});
    // "<count>\t<name>[\t<damaged>\t<healer>]"
    for (const QString& line : Setting(KAwaitedShown).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int64_t count = line.section(QLatin1Char('\t'), 0, 0).toLongLong();
        if (count > 0)
            status.Awaited.push_back({line.section(QLatin1Char('\t'), 1, 1), count,
                                      std::clamp<int64_t>(line.section(QLatin1Char('\t'), 2, 2).toLongLong(), 0, count),
                                      line.section(QLatin1Char('\t'), 3, 3)});
    }
    for (const QString& line : Setting(KHoldsShown).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        status.Holds.push_back({line.section(QLatin1Char('\t'), 3), line.section(QLatin1Char('\t'), 1, 1),
                                line.section(QLatin1Char('\t'), 2, 2), line.startsWith(QLatin1Char('1'))});
    status.Damaged = Setting(KDamagedShown).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    status.StoragePlace = StoragePlaceOf(status.Provider);
    status.State = status.Enabled ? SyncStateOf(Setting(KStatus, SyncStateCode(TKXSyncState::ssIdle)))
                                  : TKXSyncState::ssOff;
    return status;
}

void TKXSyncEngine::Reload() {
    CheckDatabase();
    RefreshStatus();
}

bool TKXSyncEngine::SyncAllowed(QString& reason) {
    CheckDatabase();
    RefreshStatus();
    const TKXSyncStatus status = Status();
    if (status.Enabled && !status.Code.isEmpty()) {
        reason.clear();
        return true;
    }
    reason = QStringLiteral("no_code");
    return false;
}

std::vector<TKXSyncRun> TKXSyncEngine::History() {
    CheckDatabase();
    std::vector<TKXSyncRun> runs;
    for (const TKXSyncLogRow& row : TKXSyncLedger(FDb).History())
        runs.push_back({row.Started, row.Finished, row.Ok, row.Sent, row.Received, row.Status, row.Message});
    return runs;
}

void TKXSyncEngine::SetState(TKXSyncState state, const QString& error, bool setLastOk) {
    PublishState(state, error, setLastOk, false);
}

// The run's end and its outcome change under one lock: a reader never sees an ended run that still
// says "running", nor a new run refused by one that already shows its outcome.
void TKXSyncEngine::PublishState(TKXSyncState state, const QString& error, bool setLastOk, bool endRun) {
    TKXSyncStatus copy;
    {
        const std::lock_guard lock(FStatusLock);
        if (endRun)
            FRunning = 0;
        FStatus.State = state;
        FStatus.LastError = error;
        if (setLastOk)
            FStatus.LastOk = NowIso();
        FStatus.Running = IsRunning();
        copy = FStatus;
    }
    if (FOnStatus)
        Deliver([proc = FOnStatus, copy] { proc(copy); });
}

void TKXSyncEngine::ReportProgress(TKXSyncPhase phase, const QString& text, int64_t done, int64_t total) {
    if (FOnProgress)
        Deliver(
            [proc = FOnProgress, progress = TKXSyncProgress{phase, text, done, total}] { proc(progress); });
}

// A callback that throws must not end the run, nor reach the event loop.
void TKXSyncEngine::Deliver(std::function<void()> call) {
    auto guarded = [alive = FAlive, call = std::move(call)] {
        if (!alive->load())
            return;
        try {
            call();
        } catch (...) {
            // The callback is the program's, never the space's: nothing of the code can be in it.
            LogSwallowed("Rückmeldung an das Programm", nullptr);
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (FEventsInMainThread && app != nullptr && !OnMainThread())
        QMetaObject::invokeMethod(app, std::move(guarded), Qt::QueuedConnection);
    else
        guarded();
}

// ---- busy lock, cancellation, threads ---------------------------------------------------------------

bool TKXSyncEngine::TryBeginRun() {
    int idle = 0;
    if (!FRunning.compare_exchange_strong(idle, 1))
        return false;
    // A closing engine still lets the run begin, so that it ends at once as cancelled.
    FCancel = FClosing.load();
    FAbort->store(FClosing.load());
    const std::lock_guard lock(FStatusLock);
    FStatus.Running = true;
    return true;
}

void TKXSyncEngine::EndRun(TKXSyncState state, const QString& error, bool setLastOk) {
    FStore.reset();
    PublishState(state, error, setLastOk, true);
}

// A run that was let in but may not go on ends without an outcome of its own.
void TKXSyncEngine::EndRunQuietly() {
    FStore.reset();
    std::optional<TKXSyncStatus> stored;
    try {
        stored = StatusOfSettings();
    } catch (...) {
        // The database is gone: the status stays as it was before the run was let in.
    }
    const std::lock_guard lock(FStatusLock);
    FRunning = 0;
    if (stored)
        FStatus = *stored;
    FStatus.Running = false;
}

void TKXSyncEngine::CheckCancel() const {
    if (FCancel.load())
        throw EKXSyncCancelled(S(KStCancelled));
}

void TKXSyncEngine::Cancel() {
    FCancel = true;
    {
        const std::lock_guard lock(FAbortLock);
        FAbort->store(true);
    }
    FAbortWake.notify_all();
}

IKXSyncStorePtr TKXSyncEngine::CreateRunStore(const QString& kind, const TKXSyncKeys& keys) {
    // Making a store may wait as long as its calls: the folder store makes its folder, the program's
    // factory may do anything.
    IKXSyncStorePtr store = CallAbandonable<IKXSyncStorePtr>(StoreMaker(kind, keys), FAbort);
    // The maker's cloud store (a space admin) ends its transfers and pauses at the abort itself.
    if (dynamic_cast<IKXSyncSpaceAdmin*>(store.get()))
        return store;
    return std::make_shared<TKXCancellableStore>(std::move(store), FAbort);
}

// The retry wait of the maker's cloud store: Cancel ends it at once.
void TKXSyncEngine::Sleep(int ms) const {
    std::unique_lock lock(FAbortLock);
    FAbortWake.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return FAbort->load(); });
    if (FAbort->load())
        throw EKXSyncCancelled(S(KStCancelled));
}

bool TKXSyncEngine::WaitIdle(uint32_t timeoutMs) {
    return WaitUntil([this] { return !IsRunning(); }, timeoutMs);
}

void TKXSyncEngine::SyncAsync() {
    if (FClosing)
        return;
    // The run is claimed here, not on the thread: a request right after the last run ended is never
    // lost to that run's thread still winding down, and one while a run is about to begin is refused.
    if (!TryBeginRun())
        return;
    // A callback on that thread cannot wait for its own thread's end.
    if (FAsync.joinable() && FAsync.get_id() == std::this_thread::get_id()) {
        EndRunQuietly();
        return;
    }
    // What is left of the last thread is past its run's end.
    if (FAsync.joinable())
        FAsync.join();
    FAsyncDone = false;
    FAsync = std::thread([this] {
        try {
            const TKXInside inside(FInside);
            RunClaimed();
        } catch (...) {
            Swallowed("Lauf im Hintergrund", nullptr);
        }
        FAsyncDone = true;
    });
}

void TKXSyncEngine::StartAuto(int intervalMin) {
    const std::lock_guard lock(FWorkerLock);
    if (!FWorker && !FClosing)
        FWorker = std::make_unique<TKXSyncWorker>(*this, intervalMin);
}

void TKXSyncEngine::StopAuto() {
    std::unique_ptr<TKXSyncWorker> worker;
    {
        const std::lock_guard lock(FWorkerLock);
        worker = std::move(FWorker);
    }
    if (!worker)
        return;
    worker->Stop();
    WaitUntil([&worker] { return worker->Finished(); }, -1);
    worker.reset();
}

void TKXSyncEngine::RequestSync(int delaySec) {
    const std::lock_guard lock(FWorkerLock);
    if (FWorker)
        FWorker->Request(delaySec);
}

int64_t TKXSyncEngine::NextAutoRunMs() const {
    const std::lock_guard lock(FWorkerLock);
    return FWorker ? FWorker->NextDue() : 0;
}

} // namespace kx
