#include "sync/SyncEngine.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncRowCodec.h"
#include "sync/SyncVelteric.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

using namespace synctext;

namespace {

const QString KVelteric = QStringLiteral("velteric");
const QString KFolder = QStringLiteral("folder");
// The platform's name, as the platform name of the stores is.
const QString KDefaultDeviceName = QStringLiteral("Linux");
constexpr int KStopWaitMs = 60000;

QString S(const char* text) {
    return QString::fromUtf8(text);
}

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

QString StatusOfException(const std::exception& error) {
    if (dynamic_cast<const EKXSyncCancelled*>(&error))
        return QStringLiteral("cancelled");
    if (dynamic_cast<const EKXSyncAuth*>(&error))
        return QStringLiteral("auth");
    if (dynamic_cast<const EKXSyncWrongCode*>(&error))
        return QStringLiteral("wrong_code");
    if (dynamic_cast<const EKXSyncQuota*>(&error))
        return QStringLiteral("quota");
    if (dynamic_cast<const EKXSyncNotFound*>(&error))
        return QStringLiteral("space_missing");
    return QStringLiteral("error");
}

QJsonObject ParseObject(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

// ---- worker ----------------------------------------------------------------------------------------

// The timed runs of one engine on a thread of its own. Owned by the engine, which stops and joins it
// before it goes; FNextDue (engine clock milliseconds) under FLock.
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
            FNextDue = now + FIntervalMs;
            lock.unlock();
            try {
                FEngine.SyncNow();
            } catch (...) {
                // The worker outlives every failure of a run.
            }
            lock.lock();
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
    // Nothing of the engine may go while a thread still runs in it: stop new runs, end the active one
    // (its transfer in flight too), then join every thread and wait for runs of callers' threads.
    FClosing = true;
    FAlive->store(false);
    Cancel();
    try {
        StopAuto();
    } catch (...) {
    }
    WaitUntil([this] { return FAsyncDone.load(); }, -1);
    if (FAsync.joinable())
        FAsync.join();
    WaitUntil([this] { return !IsRunning(); }, -1);
}

QString TKXSyncEngine::Setting(const QString& key, const QString& def) const {
    return GetSyncSetting(FDb, key, def);
}

void TKXSyncEngine::SetSetting(const QString& key, const QString& value) {
    SetSyncSetting(FDb, key, value);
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
    TKXSyncStatus status;
    status.Enabled = Setting(QStringLiteral("sync.enabled")) == QLatin1String("1");
    status.Code = Setting(QStringLiteral("sync.code"));
    status.Provider = Setting(QStringLiteral("sync.provider"), KVelteric);
    status.DeviceId = Setting(QStringLiteral("sync.device_id"));
    status.DeviceName = Setting(QStringLiteral("sync.device_name"), KDefaultDeviceName);
    status.LastOk = Setting(QStringLiteral("sync.last_ok"));
    status.LastError = Setting(QStringLiteral("sync.last_error"));
    status.MovedTo = Setting(QStringLiteral("sync.moved_to"));
    status.State = status.Enabled ? Setting(QStringLiteral("sync.status"), QStringLiteral("idle")) : S("off");
    const std::lock_guard lock(FStatusLock);
    if (IsRunning()) {
        status.State = QStringLiteral("running");
        status.Running = true;
    }
    FStatus = status;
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

void TKXSyncEngine::SetState(const QString& state, const QString& error, bool setLastOk) {
    TKXSyncStatus copy;
    {
        const std::lock_guard lock(FStatusLock);
        FStatus.State = state;
        FStatus.LastError = error;
        if (setLastOk)
            FStatus.LastOk = NowUtcIso();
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
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (FEventsInMainThread && app != nullptr && !OnMainThread())
        QMetaObject::invokeMethod(app, std::move(guarded), Qt::QueuedConnection);
    else
        guarded();
}

// ---- set-up ------------------------------------------------------------------------------------------

void TKXSyncEngine::EnsureDeviceId() {
    QString id = Setting(QStringLiteral("sync.device_id"));
    if (id.isEmpty()) {
        id = RandomHex(8);
        SetSetting(QStringLiteral("sync.device_id"), id);
    }
    FDeviceId = id;
    if (Setting(QStringLiteral("sync.device_name")).isEmpty())
        SetSetting(QStringLiteral("sync.device_name"), KDefaultDeviceName);
}

void TKXSyncEngine::EnsureKeys() {
    QString payload;
    if (ParseSyncCode(Setting(QStringLiteral("sync.code")), payload) != TKXCodeCheck::ccOk)
        throw EKXSync(S(KBadCode));
    if (Keys().Code20 == payload)
        return;
    const TKXSyncKeys keys = DeriveSyncKeys(payload);
    const std::lock_guard lock(FStatusLock);
    FKeys = keys;
}

void TKXSyncEngine::ResetSpaceState(bool createPending) {
    TKXSyncLedger(FDb).ForgetSpace();
    SetSetting(QStringLiteral("sync.initialized"), QStringLiteral("0"));
    for (const char* key :
         {"sync.space_ok", "sync.seq_checked", "sync.moved_to", "sync.last_error", "sync.snapshot_applied"})
        SetSetting(QString::fromLatin1(key), {});
    SetSetting(QStringLiteral("sync.status"), QStringLiteral("idle"));
    SetSetting(QStringLiteral("sync.create_pending"),
               createPending ? QStringLiteral("1") : QStringLiteral("0"));
}

void TKXSyncEngine::StopRunAndWait() {
    if (!IsRunning())
        return;
    Cancel();
    WaitIdle(KStopWaitMs);
}

QString TKXSyncEngine::SetupNew(const QString& provider) {
    StopRunAndWait();
    const QString code = NewSyncCode();
    CheckDatabase();
    EnsureDeviceId();
    SetSetting(QStringLiteral("sync.code"), code);
    SetSetting(QStringLiteral("sync.provider"), provider);
    ResetSpaceState(true);
    SetSetting(QStringLiteral("sync.enabled"), QStringLiteral("1"));
    RefreshStatus();
    return code;
}

void TKXSyncEngine::JoinWithCode(const QString& code, const QString& provider) {
    QString payload;
    const TKXCodeCheck check = ParseSyncCode(code, payload);
    if (check != TKXCodeCheck::ccOk)
        throw EKXSync(SyncCodeCheckText(check));
    StopRunAndWait();
    CheckDatabase();
    EnsureDeviceId();
    SetSetting(QStringLiteral("sync.code"), FormatSyncCode(payload));
    SetSetting(QStringLiteral("sync.provider"), provider);
    ResetSpaceState(false);
    SetSetting(QStringLiteral("sync.enabled"), QStringLiteral("1"));
    RefreshStatus();
}

void TKXSyncEngine::Disable() {
    StopRunAndWait();
    CheckDatabase();
    SetSetting(QStringLiteral("sync.enabled"), QStringLiteral("0"));
    SetSetting(QStringLiteral("sync.code"), {});
    ResetSpaceState(false);
    SetSetting(QStringLiteral("sync.status"), QStringLiteral("off"));
    {
        const std::lock_guard lock(FStatusLock);
        FKeys = {};
    }
    RefreshStatus();
}

QString TKXSyncEngine::ChangeCode() {
    StopRunAndWait();
    const QString code = NewSyncCode();
    CheckDatabase();
    const QString old = Setting(QStringLiteral("sync.code"));
    if (!old.isEmpty()) {
        SetSetting(QStringLiteral("sync.old_code"), old);
        SetSetting(QStringLiteral("sync.old_provider"), Setting(QStringLiteral("sync.provider"), KVelteric));
    }
    SetSetting(QStringLiteral("sync.code"), code);
    ResetSpaceState(true);
    SetSetting(QStringLiteral("sync.enabled"), QStringLiteral("1"));
    RefreshStatus();
    return code;
}

void TKXSyncEngine::SetDeviceName(const QString& name) {
    CheckDatabase();
    SetSetting(QStringLiteral("sync.device_name"), name.trimmed());
    RefreshStatus();
}

void TKXSyncEngine::SetFolderRoot(const QString& folder) {
    {
        const std::lock_guard lock(FStatusLock);
        FFolderRoot = folder;
    }
    SetSetting(QStringLiteral("sync.folder"), folder);
}

void TKXSyncEngine::AcceptMove() {
    StopRunAndWait();
    CheckDatabase();
    const QString movedTo = Setting(QStringLiteral("sync.moved_to"));
    if (movedTo.isEmpty())
        return;
    SetSetting(QStringLiteral("sync.provider"), movedTo);
    for (const char* key : {"sync.moved_to", "sync.space_ok", "sync.seq_checked"})
        SetSetting(QString::fromLatin1(key), {});
    SetSetting(QStringLiteral("sync.initialized"), QStringLiteral("0"));
    SetSetting(QStringLiteral("sync.status"), QStringLiteral("idle"));
    RefreshStatus();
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

void TKXSyncEngine::EndRun() {
    FStore.reset();
    FRunning = 0;
    const std::lock_guard lock(FStatusLock);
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
    if (IsRunning() || FClosing || !FAsyncDone.load())
        return;
    if (FAsync.joinable())
        FAsync.join();
    FAsyncDone = false;
    FAsync = std::thread([this] {
        try {
            SyncNow();
        } catch (...) {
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

// ---- a run -------------------------------------------------------------------------------------------

TKXSyncResult TKXSyncEngine::SyncNow() {
    TKXSyncResult result;
    result.Status = QStringLiteral("error");
    try {
        QString reason;
        if (!SyncAllowed(reason)) {
            result.Status = QStringLiteral("blocked");
            result.Message = reason;
            return result;
        }
    } catch (const std::exception& error) {
        result.Message = UserMessageOf(error);
        return result;
    }
    if (!TryBeginRun()) {
        result.Status = QStringLiteral("running");
        return result;
    }
    const QString started = NowUtcIso();
    try {
        FChanged.clear();
        FCodec->ClearColumns();
        SetState(QStringLiteral("running"), {}, false);
        CheckDatabase();
        ReportProgress(TKXSyncPhase::spStart, Tr(KPrStart), 0, 0);
        RunSteps(result);
    } catch (const std::exception& error) {
        result.Ok = false;
        result.Status = StatusOfException(error);
        result.Message = UserMessageOf(error);
    } catch (...) {
        result.Ok = false;
        result.Status = QStringLiteral("error");
        result.Message = UserMessageOf(std::current_exception());
    }
    FinishRun(started, result);
    return result;
}

// The end of every run and switch: status and history stored, busy lock released, listeners told.
void TKXSyncEngine::FinishRun(const QString& started, TKXSyncResult& result) {
    try {
        SetSetting(QStringLiteral("sync.status"), result.Status);
        if (result.Ok) {
            SetSetting(QStringLiteral("sync.last_ok"), NowUtcIso());
            SetSetting(QStringLiteral("sync.last_error"), {});
        } else if (result.Status != QLatin1String("provider_moved")) {
            SetSetting(QStringLiteral("sync.last_error"), result.Message);
        }
    } catch (...) {
        // The database went away under the run; the result still says what happened.
    }
    WriteLog(started, result);
    try {
        RefreshStatus();
    } catch (...) {
    }
    result.ChangedTables = FChanged;
    EndRun();
    SetState(result.Status, Status().LastError, result.Ok);
    ReportProgress(TKXSyncPhase::spDone, SyncStatusText(result.Status), 1, 1);
    if (FOnRemoteChanges && !result.ChangedTables.isEmpty())
        Deliver([proc = FOnRemoteChanges, tables = result.ChangedTables] { proc(tables); });
}

void TKXSyncEngine::WriteLog(const QString& started, const TKXSyncResult& result) {
    try {
        TKXSyncLedger(FDb).WriteLog(
            {started, NowUtcIso(), result.Ok, result.Sent, result.Received, result.Status, result.Message});
    } catch (...) {
        // The history is a convenience; a run does not fail over it.
    }
}

void TKXSyncEngine::RunSteps(TKXSyncResult& result) {
    EnsureDeviceId();
    EnsureKeys();
    const QString provider = Setting(QStringLiteral("sync.provider"), KVelteric);
    const bool createPending = Setting(QStringLiteral("sync.create_pending")) == QLatin1String("1");
    DeleteOldSpace();
    CheckCancel();
    FStore = CreateStore(provider, Keys());
    ReportProgress(TKXSyncPhase::spSpace, Tr(KPrSpace), 0, 0);
    if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(FStore.get())) {
        if (createPending) {
            try {
                admin->CreateSpace();
            } catch (const EKXSyncConflict&) {
                // The space exists already.
            }
        }
        std::vector<TKXSyncDevice> devices;
        admin->Join(Setting(QStringLiteral("sync.device_name"), KDefaultDeviceName), devices);
    }
    if (CheckMoved()) {
        result.Status = QStringLiteral("provider_moved");
        result.Message = Setting(QStringLiteral("sync.moved_to"));
        return;
    }
    EnsureSpaceJson(createPending);
    if (createPending)
        SetSetting(QStringLiteral("sync.create_pending"), QStringLiteral("0"));
    CheckSeq();
    InitialEnqueue();
    CheckCancel();
    PushOutbox(result);
    CheckCancel();
    const std::vector<TKXSyncObject> packages = FStore->List(QStringLiteral("pk/"));
    PullPackages(result, packages);
    CheckCancel();
    SyncAttachments(result);
    ReportProgress(TKXSyncPhase::spDevice, Tr(KPrDevice), 0, 0);
    WriteDeviceRecord();
    CheckCancel();
    Compact(packages);
    result.Status = QStringLiteral("ok");
    result.Ok = true;
}

IKXSyncStorePtr TKXSyncEngine::CreateStore(const QString& kind, const TKXSyncKeys& keys) {
    if (FStoreFactory)
        if (IKXSyncStorePtr store = FStoreFactory(kind, keys.SpaceId))
            return store;
    if (kind == KVelteric) {
        TKXHttpFunc http = FHttpFunc ? FHttpFunc : DefaultHttpFunc(FAbort);
        auto sleep = FRetrySleep ? FRetrySleep : [this](int ms) { Sleep(ms); };
        return std::make_shared<TKXVeltericSyncStore>(
            Setting(QStringLiteral("sync.base_url"), DefaultSyncBaseUrl()), keys.SpaceId, keys.AuthToken,
            FDeviceId, SyncPlatformName(), std::move(http), std::move(sleep));
    }
    if (kind != KFolder) {
        if (IKXSyncStorePtr store = CreateSyncStore(kind, keys.SpaceId))
            return store;
        throw EKXSync(S(KNoProvider), {ProviderDisplayName(kind)});
    }
    QString root;
    {
        const std::lock_guard lock(FStatusLock);
        root = FFolderRoot;
    }
    if (root.isEmpty())
        root = Setting(QStringLiteral("sync.folder"));
    if (root.isEmpty())
        throw EKXSync(S(KNoFolder));
    return std::make_shared<TKXFolderSyncStore>(root + QStringLiteral("/Karvex-Sync/") + keys.SpaceId);
}

// The space of the previous code goes once the new one is in use; whatever fails here is left behind.
void TKXSyncEngine::DeleteOldSpace() {
    const QString oldCode = Setting(QStringLiteral("sync.old_code"));
    if (oldCode.isEmpty())
        return;
    try {
        QString payload;
        if (ParseSyncCode(oldCode, payload) == TKXCodeCheck::ccOk) {
            const IKXSyncStorePtr old =
                CreateStore(Setting(QStringLiteral("sync.old_provider"), KVelteric), DeriveSyncKeys(payload));
            if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(old.get())) {
                admin->DeleteSpace();
            } else {
                for (const TKXSyncObject& object : old->List({}))
                    old->Delete(object.Name);
            }
        }
    } catch (...) {
    }
    SetSetting(QStringLiteral("sync.old_code"), {});
    SetSetting(QStringLiteral("sync.old_provider"), {});
}

bool TKXSyncEngine::CheckMoved() {
    QByteArray bytes;
    try {
        bytes = FStore->Get(QStringLiteral("moved.json"));
    } catch (const EKXSyncNotFound&) {
        return false;
    }
    const QString provider =
        ParseObject(DecodeJsonContainer(Keys().EncKey, bytes)).value(QStringLiteral("provider")).toString();
    if (provider.isEmpty() || provider == FStore->Kind())
        return false;
    SetSetting(QStringLiteral("sync.moved_to"), provider);
    return true;
}

void TKXSyncEngine::EnsureSpaceJson(bool create) {
    const TKXSyncKeys keys = Keys();
    const QString marker = keys.SpaceId + QLatin1Char('@') + FStore->Kind();
    if (Setting(QStringLiteral("sync.space_ok")) == marker)
        return;
    const QString name = QStringLiteral("space.json");
    try {
        if (!CheckSpaceJson(keys.EncKey, FStore->Get(name)))
            throw EKXSyncWrongCode(S(KStWrongCode));
    } catch (const EKXSyncNotFound&) {
        if (!create)
            throw EKXSyncNotFound(S(KStSpaceMissing));
        FStore->Put(name, BuildSpaceJson(keys.EncKey, NowUtcIso()));
    }
    SetSetting(QStringLiteral("sync.space_ok"), marker);
}

// The own package counter stays ahead of every package of this device the store holds (after a restore
// the settings may know fewer).
void TKXSyncEngine::CheckSeq() {
    const QString check = FDeviceId + QLatin1Char('@') + Keys().SpaceId + QLatin1Char('@') + FStore->Kind();
    if (Setting(QStringLiteral("sync.seq_checked")) == check)
        return;
    int64_t seq = Setting(QStringLiteral("sync.seq"), QStringLiteral("0")).toLongLong();
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("pk/") + FDeviceId + QLatin1Char('/'))) {
        QString device;
        int64_t number = 0;
        if (ParsePackageName(object.Name, device, number) && device == FDeviceId)
            seq = std::max(seq, number);
    }
    SetSetting(QStringLiteral("sync.seq"), QString::number(seq));
    SetSetting(QStringLiteral("sync.seq_checked"), check);
}

void TKXSyncEngine::InitialEnqueue() {
    if (Setting(QStringLiteral("sync.initialized")) == QLatin1String("1"))
        return;
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [this] {
        EnqueueAllRows(FDb);
        SetSetting(QStringLiteral("sync.initialized"), QStringLiteral("1"));
    });
}

QString TKXSyncEngine::PackageName(const QString& deviceId, int64_t seq) {
    return QStringLiteral("pk/") + deviceId + QLatin1Char('/') +
           QStringLiteral("%1").arg(seq, 10, 10, QLatin1Char('0')) + QStringLiteral(".kxp");
}

bool TKXSyncEngine::ParsePackageName(const QString& name, QString& deviceId, int64_t& seq) {
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0] != QLatin1String("pk") || parts[1].isEmpty() ||
        !parts[2].endsWith(QLatin1String(".kxp")))
        return false;
    bool ok = false;
    const int64_t number = parts[2].chopped(4).toLongLong(&ok);
    if (!ok)
        return false;
    deviceId = parts[1];
    seq = number;
    return true;
}

// ---- push --------------------------------------------------------------------------------------------

bool TKXSyncEngine::PushOutbox(TKXSyncResult& result) {
    TKXSyncLedger ledger(FDb);
    const int64_t m = ledger.OutboxMax();
    if (m == 0)
        return true;
    // Without sample data no row needs the sample check.
    const bool anyDemo = FillSyncDemo(FDb) > 0;
    // A row deleted before it was ever sent stays home, unless a row that reaches other devices names
    // it: then it goes out too, as deleted, and no device holds a child whose parent it never receives.
    // (Keeping such children home instead would lose them for good once the parent is restored.)
    std::vector<TKXOutboxKey> keys = ledger.UnsentNamedParents(m);
    std::set<std::pair<int, QString>> named;
    for (const TKXOutboxKey& key : keys)
        named.insert({key.Table, key.Id});
    for (TKXOutboxKey& key : ledger.OutboxKeys(m))
        if (named.count({key.Table, key.Id}) == 0)
            keys.push_back(std::move(key));
    const int64_t total = static_cast<int64_t>(keys.size());
    ReportProgress(TKXSyncPhase::spPush, Tr(KPrPush), 0, total);
    const QByteArray encKey = Keys().EncKey;
    std::vector<TKXRowStamp> sent;
    size_t next = 0;
    while (next < keys.size()) {
        CheckCancel();
        TKXSyncContainer package;
        // One read transaction per package: one state of the database, and the engine keeps its read
        // lock instead of taking it for every row.
        {
            const TKXStoreLock lock(FDb);
            RunInTransaction(FDb, [&] {
                while (next < keys.size() && static_cast<int>(package.Rows.size()) < FMaxRowsPerPackage) {
                    const TKXOutboxKey& key = keys[next++];
                    if (key.Table < 0 || (anyDemo && ledger.IsDemoRow(key.Table, key.Id)))
                        continue;
                    TKXRowFacts facts;
                    QString json = FCodec->RowJson(key.Table, key.Id, facts);
                    if (facts.Found && facts.BuiltIn)
                        continue;
                    const QString stamp = ledger.RowStamp(key.Table, key.Id);
                    // A row that was never sent and no longer lives is not announced (see above).
                    if (stamp.isEmpty() &&
                        (!facts.Found || (facts.Deleted && named.count({key.Table, key.Id}) == 0)))
                        continue;
                    const int64_t time = facts.Found && facts.UpdatedAtMs >= 1 ? facts.UpdatedAtMs : FClock();
                    package.Rows.push_back({SyncTables()[static_cast<size_t>(key.Table)].Name, key.Id,
                                            NextHlc(time, stamp, FDeviceId), FDeviceId,
                                            facts.Found ? std::move(json) : QString()});
                }
            });
        }
        if (package.Rows.empty())
            break;
        // Counted before the upload: a failed upload leaves a gap, never a number used twice.
        const int64_t seq = Setting(QStringLiteral("sync.seq"), QStringLiteral("0")).toLongLong() + 1;
        SetSetting(QStringLiteral("sync.seq"), QString::number(seq));
        package.SetMeta(QStringLiteral("type"), QStringLiteral("package"));
        package.SetMeta(QStringLiteral("device"), FDeviceId);
        package.SetMeta(QStringLiteral("seq"), QString::number(seq));
        package.SetMeta(QStringLiteral("created"), NowUtcIso());
        FStore->Put(PackageName(FDeviceId, seq), EncodeContainer(encKey, package));
        for (const TKXSyncRow& row : package.Rows)
            sent.push_back({SyncTableIndex(row.Tbl), row.Id, row.Hlc, row.Device});
        ReportProgress(TKXSyncPhase::spPush, Tr(KPrPush), static_cast<int64_t>(sent.size()), total);
    }
    ledger.FinishPush(sent, m);
    result.Sent += static_cast<int64_t>(sent.size());
    return true;
}

// ---- pull and apply ----------------------------------------------------------------------------------

namespace {

// How long a skipped package number is awaited by the program clock: listings catch up within minutes,
// and a number that never shows (an upload that failed after its number was taken) is given up silently.
constexpr int64_t KAwaitMs = int64_t{14} * 24 * 3600 * 1000;
// Most numbers awaited per device; the oldest numbers go first.
constexpr size_t KMaxAwaited = 1000;
const QString KAwaitedPrefix = QStringLiteral("sync.missing.");

// Package numbers of one device skipped below its read mark -> engine clock milliseconds when skipped.
using TKXAwaited = std::map<int64_t, int64_t>;

// The setting holds "number@ms" items separated by commas; unreadable items are left out.
TKXAwaited ReadAwaited(TKXStore& db, const QString& device) {
    TKXAwaited awaited;
    for (const QString& item : GetSyncSetting(db, KAwaitedPrefix + device).split(QLatin1Char(','))) {
        const qsizetype at = item.indexOf(QLatin1Char('@'));
        bool seqOk = false;
        bool msOk = false;
        const int64_t seq = item.left(at).toLongLong(&seqOk);
        const int64_t ms = item.mid(at + 1).toLongLong(&msOk);
        if (at > 0 && seqOk && msOk)
            awaited[seq] = ms;
    }
    return awaited;
}

void WriteAwaited(TKXStore& db, const QString& device, const TKXAwaited& awaited) {
    QStringList items;
    for (const auto& [seq, ms] : awaited)
        items << QString::number(seq) + QLatin1Char('@') + QString::number(ms);
    SetSyncSetting(db, KAwaitedPrefix + device, items.join(QLatin1Char(',')));
}

// A package that does not decode keeps every later pull from going on; the message names the object,
// so the user knows what to remove or replace in the storage.
TKXSyncContainer DecodePackage(const QByteArray& encKey, const QString& name, const QByteArray& bytes) {
    try {
        return DecodeContainer(encKey, bytes);
    } catch (const EKXSyncWrongCode& error) {
        throw EKXSyncWrongCode(QString::fromUtf8(KBadPackage), {name, error.UserMessage()});
    } catch (const EKXSync& error) {
        throw EKXSync(QString::fromUtf8(KBadPackage), {name, error.UserMessage()});
    }
}

// The numbers between the read mark and a package applied above it were not listed (or went between
// listing and fetching): they are awaited from now on.
void AwaitGap(TKXAwaited& awaited, int64_t mark, int64_t seq, int64_t now) {
    for (int64_t n = std::max(mark + 1, seq - static_cast<int64_t>(KMaxAwaited)); n < seq; ++n)
        awaited.emplace(n, now);
    while (awaited.size() > KMaxAwaited)
        awaited.erase(awaited.begin());
}

} // namespace

int64_t TKXSyncEngine::ReadMark(const QString& deviceId) const {
    return Setting(QStringLiteral("sync.read.") + deviceId, QStringLiteral("0")).toLongLong();
}

std::map<QString, int64_t> TKXSyncEngine::ReadMarks() const {
    return TKXSyncLedger(FDb).ReadMarks();
}

void TKXSyncEngine::SetReadMark(const QString& deviceId, int64_t seq) {
    SetSetting(QStringLiteral("sync.read.") + deviceId, QString::number(seq));
}

void TKXSyncEngine::PullPackages(TKXSyncResult& result, const std::vector<TKXSyncObject>& listed) {
    const bool rereadOwn = Setting(QStringLiteral("sync.reread_own")) == QLatin1String("1");
    std::map<QString, std::vector<int64_t>> byDevice;
    for (const TKXSyncObject& object : listed) {
        QString device;
        int64_t seq = 0;
        if (ParsePackageName(object.Name, device, seq) && (device != FDeviceId || rereadOwn))
            byDevice[device].push_back(seq);
    }
    const std::map<QString, int64_t> marks = ReadMarks();
    bool needSnapshot =
        std::none_of(marks.begin(), marks.end(), [](const auto& mark) { return mark.second > 0; });
    for (auto& [device, seqs] : byDevice) {
        std::sort(seqs.begin(), seqs.end());
        const auto mark = marks.find(device);
        const int64_t m = mark != marks.end() ? mark->second : 0;
        // Packages between the mark and the oldest one listed are gone: only a snapshot has them.
        if (seqs.front() > m + 1 && seqs.back() > m)
            needSnapshot = true;
    }
    if (needSnapshot) {
        QString newest;
        for (const TKXSyncObject& object : FStore->List(QStringLiteral("snap/")))
            if (object.Name.endsWith(QLatin1String(".kxs")) && object.Name > newest)
                newest = object.Name;
        // A snapshot applied once is not loaded again on every run of a device that is alone.
        if (!newest.isEmpty() && newest != Setting(QStringLiteral("sync.snapshot_applied")))
            ApplySnapshot(newest, result);
    }

    // Numbers below a read mark that were not there when the mark passed them: a listing may show a
    // package after a later one of the same device, so they are awaited for a while (see AwaitGap).
    const int64_t now = FClock();
    std::map<QString, TKXAwaited> awaited;
    int64_t total = 0;
    for (const auto& [device, seqs] : byDevice) {
        TKXAwaited& late = awaited[device];
        late = ReadAwaited(FDb, device);
        if (std::erase_if(late, [now](const auto& item) { return now - item.second > KAwaitMs; }) > 0)
            WriteAwaited(FDb, device, late);
        const int64_t m = ReadMark(device);
        total += std::count_if(seqs.begin(), seqs.end(),
                               [m, &late](int64_t seq) { return seq > m || late.count(seq) > 0; });
    }
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrPull), 0, total);
    const QByteArray encKey = Keys().EncKey;
    int64_t done = 0;
    for (const auto& [device, seqs] : byDevice) {
        TKXAwaited& late = awaited[device];
        int64_t mark = ReadMark(device);
        for (const int64_t seq : seqs) {
            const bool isLate = seq <= mark && late.count(seq) > 0;
            if (seq <= mark && !isLate)
                continue;
            CheckCancel();
            const QString name = PackageName(device, seq);
            QByteArray bytes;
            try {
                bytes = FStore->Get(name);
            } catch (const EKXSyncNotFound&) {
                continue;
            }
            TKXSyncContainer package = DecodePackage(encKey, name, bytes);
            TKXAwaited next = late;
            if (isLate)
                next.erase(seq);
            else if (device != FDeviceId)
                AwaitGap(next, mark, seq, now);
            const bool awaitedChanged = next != late;
            // Captured by name: clang before 16 cannot capture a structured binding.
            ApplyRows(
                std::move(package.Rows),
                [this, &device = device, &next, seq, isLate, awaitedChanged] {
                    if (!isLate)
                        SetReadMark(device, seq);
                    if (awaitedChanged)
                        WriteAwaited(FDb, device, next);
                },
                result);
            late = std::move(next);
            mark = std::max(mark, seq);
            ReportProgress(TKXSyncPhase::spPull, Tr(KPrPull), ++done, total);
        }
    }
    if (rereadOwn) {
        TKXSyncLedger(FDb).DeleteReadMark(FDeviceId);
        SetSetting(QStringLiteral("sync.reread_own"), QStringLiteral("0"));
    }
}

void TKXSyncEngine::ApplySnapshot(const QString& name, TKXSyncResult& result) {
    ReportProgress(TKXSyncPhase::spPull, Tr(KPrSnapshotLoad), 0, 1);
    TKXSyncContainer snapshot = DecodeContainer(Keys().EncKey, FStore->Get(name));
    const QJsonObject covers =
        ParseObject(snapshot.MetaValue(QStringLiteral("covers"), QStringLiteral("{}")));
    ApplyRows(
        std::move(snapshot.Rows),
        [&] {
            for (auto it = covers.begin(); it != covers.end(); ++it) {
                const int64_t covered = it.value().toInteger(0);
                if (it.key() != FDeviceId && ReadMark(it.key()) < covered)
                    SetReadMark(it.key(), covered);
            }
            SetSetting(QStringLiteral("sync.snapshot_applied"), name);
        },
        result);
}

void TKXSyncEngine::ApplyRows(std::vector<TKXSyncRow> rows, const TProc& beforeCommit,
                              TKXSyncResult& result) {
    // Parents before children; rows of one table in the order they came.
    std::stable_sort(rows.begin(), rows.end(), [](const TKXSyncRow& a, const TKXSyncRow& b) {
        return SyncTableIndex(a.Tbl) < SyncTableIndex(b.Tbl);
    });
    TKXSyncLedger ledger(FDb);
    int64_t received = 0;
    QStringList changed;
    const TKXStoreLock lock(FDb);
    ledger.BeginApply();
    try {
        for (const TKXSyncRow& row : rows) {
            const int table = SyncTableIndex(row.Tbl);
            if (table < 0 || row.Id.isEmpty() || row.Hlc.isEmpty())
                continue;
            const QString local = ledger.RowStamp(table, row.Id);
            if (!(row.Hlc > local))
                continue;
            if (ledger.HasPendingChange(table, row.Id)) {
                // The stamp the local change will travel with decides.
                TKXRowFacts facts;
                FCodec->RowJson(table, row.Id, facts);
                const int64_t time = facts.Found && facts.UpdatedAtMs >= 1 ? facts.UpdatedAtMs : FClock();
                const bool localLives = !local.isEmpty() || (facts.Found && !facts.Deleted);
                if (localLives && NextHlc(time, local, FDeviceId) > row.Hlc)
                    continue;
                ledger.DropPendingChange(table, row.Id);
            }
            if (row.Json.isEmpty())
                ledger.DeleteRow(table, row.Id);
            else
                FCodec->WriteRow(table, row.Id, row.Json);
            ledger.SetRowStamp({table, row.Id, row.Hlc, row.Device});
            ++received;
            const QString& name = SyncTables()[static_cast<size_t>(table)].Name;
            if (!changed.contains(name))
                changed << name;
        }
        if (beforeCommit)
            beforeCommit();
        ledger.EndApply();
    } catch (...) {
        ledger.AbortApply();
        throw;
    }
    result.Received += received;
    for (const QString& name : changed)
        if (!FChanged.contains(name))
            FChanged << name;
}

// ---- snapshots, device records, compaction ---------------------------------------------------------

namespace {

// One line of JSON text with every character outside 32..127 escaped.
QString JsonAscii(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (u < 32 || u > 127)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString MarksJson(const std::map<QString, int64_t>& marks) {
    QString json = QStringLiteral("{");
    for (const auto& [device, seq] : marks) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += JsonAscii(device) + QLatin1Char(':') + QString::number(seq);
    }
    return json + QLatin1Char('}');
}

std::map<QString, int64_t> MarksOf(const QJsonObject& object) {
    std::map<QString, int64_t> marks;
    for (auto it = object.begin(); it != object.end(); ++it)
        marks[it.key()] = it.value().toInteger(0);
    return marks;
}

} // namespace

TKXSyncContainer TKXSyncEngine::BuildSnapshot() {
    TKXSyncContainer snapshot;
    TKXSyncLedger ledger(FDb);
    std::map<QString, int64_t> covers = ReadMarks();
    covers[FDeviceId] = Setting(QStringLiteral("sync.seq"), QStringLiteral("0")).toLongLong();
    snapshot.SetMeta(QStringLiteral("covers"), MarksJson(covers));
    snapshot.SetMeta(QStringLiteral("type"), QStringLiteral("snapshot"));
    snapshot.SetMeta(QStringLiteral("device"), FDeviceId);
    snapshot.SetMeta(QStringLiteral("created"), NowUtcIso());
    for (int table = 0; table < KSyncTableCount; ++table) {
        const std::vector<TKXRowStamp> known = ledger.KnownRows(table);
        // One read transaction per table: one state of its rows.
        const TKXStoreLock lock(FDb);
        RunInTransaction(FDb, [&] {
            TKXRowFacts facts;
            for (const TKXRowStamp& row : known) {
                CheckCancel();
                QString json = FCodec->RowJson(table, row.Id, facts);
                snapshot.Rows.push_back({SyncTables()[static_cast<size_t>(table)].Name, row.Id, row.Hlc,
                                         row.Device, facts.Found ? std::move(json) : QString()});
            }
        });
    }
    return snapshot;
}

void TKXSyncEngine::WriteSnapshot() {
    ReportProgress(TKXSyncPhase::spCompact, Tr(KPrSnapshotSave), 0, 1);
    const TKXSyncContainer snapshot = BuildSnapshot();
    const QString name = QStringLiteral("snap/") +
                         TKXClock::NowUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QLatin1Char('-') +
                         FDeviceId + QStringLiteral(".kxs");
    FStore->Put(name, EncodeContainer(Keys().EncKey, snapshot));
    SetSetting(QStringLiteral("sync.last_snapshot"), NowUtcIso());
}

void TKXSyncEngine::WriteDeviceRecord() {
    const QString json =
        QStringLiteral("{\"id\":") + JsonAscii(FDeviceId) + QStringLiteral(",\"name\":") +
        JsonAscii(Setting(QStringLiteral("sync.device_name"), KDefaultDeviceName)) +
        QStringLiteral(",\"platform\":") + JsonAscii(SyncPlatformName()) + QStringLiteral(",\"last_seen\":") +
        JsonAscii(NowUtcIso()) + QStringLiteral(",\"seq\":") +
        QString::number(Setting(QStringLiteral("sync.seq"), QStringLiteral("0")).toLongLong()) +
        QStringLiteral(",\"read\":") + MarksJson(ReadMarks()) + QLatin1Char('}');
    FStore->Put(QStringLiteral("dev/") + FDeviceId + QStringLiteral(".json"),
                EncodeJsonContainer(Keys().EncKey, json));
}

std::vector<TKXSyncDevice> TKXSyncEngine::Devices() {
    CheckDatabase();
    EnsureDeviceId();
    EnsureKeys();
    const TKXSyncKeys keys = Keys();
    const IKXSyncStorePtr store = CreateStore(Setting(QStringLiteral("sync.provider"), KVelteric), keys);
    if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(store.get())) {
        std::vector<TKXSyncDevice> devices;
        admin->Join(Setting(QStringLiteral("sync.device_name"), KDefaultDeviceName), devices);
        return devices;
    }
    std::vector<TKXSyncDevice> devices;
    for (const TKXSyncObject& object : store->List(QStringLiteral("dev/"))) {
        try {
            const QJsonObject record = ParseObject(DecodeJsonContainer(keys.EncKey, store->Get(object.Name)));
            if (record.isEmpty())
                continue;
            devices.push_back({record.value(QStringLiteral("id")).toString(),
                               record.value(QStringLiteral("name")).toString(),
                               record.value(QStringLiteral("platform")).toString(),
                               record.value(QStringLiteral("last_seen")).toString()});
        } catch (const EKXSync&) {
            // An unreadable record is left out.
        }
    }
    return devices;
}

void TKXSyncEngine::RemoveDevice(const QString& deviceId) {
    CheckDatabase();
    EnsureDeviceId();
    EnsureKeys();
    const IKXSyncStorePtr store = CreateStore(Setting(QStringLiteral("sync.provider"), KVelteric), Keys());
    if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(store.get()))
        admin->RemoveDevice(deviceId);
    else
        store->Delete(QStringLiteral("dev/") + deviceId + QStringLiteral(".json"));
}

void TKXSyncEngine::Compact(const std::vector<TKXSyncObject>& packages) {
    if (static_cast<int64_t>(packages.size()) <= PackThreshold)
        return;
    const int64_t lastSnapshot = IsoToUnixMs(Setting(QStringLiteral("sync.last_snapshot")));
    if (lastSnapshot <= 0 || FClock() - lastSnapshot >= int64_t{SnapshotMinHours} * 3600000)
        WriteSnapshot();
    std::vector<QString> snapshots;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("snap/")))
        if (object.Name.endsWith(QLatin1String(".kxs")))
            snapshots.push_back(object.Name);
    if (snapshots.empty())
        return;
    std::sort(snapshots.begin(), snapshots.end());
    const QByteArray encKey = Keys().EncKey;
    const std::map<QString, int64_t> covers =
        MarksOf(ParseObject(DecodeContainer(encKey, FStore->Get(snapshots.back()))
                                .MetaValue(QStringLiteral("covers"), QStringLiteral("{}"))));

    // Every registered device with what it has read of the others.
    std::map<QString, std::map<QString, int64_t>> readBy;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("dev/"))) {
        QString device = object.Name.mid(4);
        device.truncate(device.lastIndexOf(QLatin1Char('.')) < 0 ? device.size()
                                                                 : device.lastIndexOf(QLatin1Char('.')));
        try {
            const QJsonObject record = ParseObject(DecodeJsonContainer(encKey, FStore->Get(object.Name)));
            readBy[device] = MarksOf(record.value(QStringLiteral("read")).toObject());
        } catch (const EKXSync&) {
        }
    }
    const QDateTime cutoff = TKXClock::NowUtc().addDays(-CompactMinAgeDays);
    for (const TKXSyncObject& object : packages) {
        QString device;
        int64_t seq = 0;
        if (!ParsePackageName(object.Name, device, seq))
            continue;
        const auto covered = covers.find(device);
        if (covered == covers.end() || covered->second < seq)
            continue;
        if (CompactMinAgeDays >= 1 && (!object.Modified.isValid() || object.Modified > cutoff))
            continue;
        const bool readByAll = std::all_of(readBy.begin(), readBy.end(), [&](const auto& entry) {
            if (entry.first == device)
                return true;
            const auto mark = entry.second.find(device);
            return mark != entry.second.end() && mark->second >= seq;
        });
        if (readByAll) {
            CheckCancel();
            FStore->Delete(object.Name);
        }
    }
    for (size_t i = 0; i + static_cast<size_t>(std::max(KeepSnapshots, 0)) < snapshots.size(); ++i)
        FStore->Delete(snapshots[i]);
}

// ---- moving the space ----------------------------------------------------------------------------------

TKXSyncResult TKXSyncEngine::SwitchProvider(const QString& newKind) {
    TKXSyncResult result;
    if (IsRunning()) {
        Cancel();
        WaitIdle(KStopWaitMs);
    }
    if (!TryBeginRun())
        throw EKXSync(S(KBusy));
    const QString started = NowUtcIso();
    QString oldKind;
    bool readOld = false;
    try {
        FChanged.clear();
        FCodec->ClearColumns();
        SetState(QStringLiteral("running"), {}, false);
        CheckDatabase();
        if (Setting(QStringLiteral("sync.enabled")) != QLatin1String("1"))
            throw EKXSync(S(KStOff));
        EnsureDeviceId();
        EnsureKeys();
        oldKind = Setting(QStringLiteral("sync.provider"), KVelteric);
        readOld = true;
        if (oldKind == newKind) {
            EndRun();
            RefreshStatus();
            const TKXSyncStatus status = Status();
            SetState(status.State, status.LastError, false);
            return result;
        }
        const TKXSyncKeys keys = Keys();
        const IKXSyncStorePtr oldStore = CreateStore(oldKind, keys);
        try {
            FStore = oldStore;
            PullPackages(result, oldStore->List(QStringLiteral("pk/")));
        } catch (const EKXSyncCancelled&) {
            throw;
        } catch (...) {
            // A broken old store does not keep the data from moving.
        }
        FStore = CreateStore(newKind, keys);
        if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(FStore.get())) {
            try {
                admin->CreateSpace();
            } catch (const EKXSyncConflict&) {
            }
            std::vector<TKXSyncDevice> devices;
            admin->Join(Setting(QStringLiteral("sync.device_name"), KDefaultDeviceName), devices);
        }
        SetSetting(QStringLiteral("sync.provider"), newKind);
        SetSetting(QStringLiteral("sync.space_ok"), {});
        EnsureSpaceJson(true);
        try {
            FStore->Delete(QStringLiteral("moved.json"));
        } catch (...) {
        }
        SetSetting(QStringLiteral("sync.seq_checked"), {});
        CheckSeq();
        PushOutbox(result);
        WriteSnapshot();
        SyncAttachments(result);
        WriteDeviceRecord();
        try {
            const QString notice = QStringLiteral("{\"provider\":") + JsonAscii(newKind) +
                                   QStringLiteral(",\"moved_at\":") + JsonAscii(NowUtcIso()) +
                                   QStringLiteral(",\"by\":") + JsonAscii(FDeviceId) + QLatin1Char('}');
            oldStore->Put(QStringLiteral("moved.json"), EncodeJsonContainer(keys.EncKey, notice));
        } catch (...) {
        }
        SetSetting(QStringLiteral("sync.moved_to"), {});
        SetSetting(QStringLiteral("sync.create_pending"), QStringLiteral("0"));
        result.Status = QStringLiteral("ok");
        result.Ok = true;
    } catch (const std::exception& error) {
        try {
            if (readOld)
                SetSetting(QStringLiteral("sync.provider"), oldKind);
            SetSetting(QStringLiteral("sync.space_ok"), {});
            SetSetting(QStringLiteral("sync.seq_checked"), {});
        } catch (...) {
        }
        result.Ok = false;
        result.Status = StatusOfException(error);
        result.Message = UserMessageOf(error);
    }
    FinishRun(started, result);
    return result;
}

// ---- attachment files ----------------------------------------------------------------------------------

namespace {

// A plain relative name: no leading "/", no "\" or ":", no control character, no empty, "." or ".."
// level. Names come from other devices; anything else could reach files outside the receipts folder.
bool IsPlainRelativeName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 127)
            return false;
    for (const QString& level : name.split(QLatin1Char('/')))
        if (level.isEmpty() || level == QLatin1String(".") || level == QLatin1String(".."))
            return false;
    return true;
}

// Reads a regular file without following a symbolic link at its last level; false when it is none or
// larger than limit.
bool ReadPlainFile(const QString& path, int64_t limit, QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    if (ok) {
        bytes.resize(static_cast<qsizetype>(info.st_size));
        qsizetype done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    ::close(fd);
    return ok;
}

// The suffix of a receipt that is still arriving.
const QString KPartSuffix = QStringLiteral(".kxpart");

// Creates the file exclusively (never over an existing file or through a link), writes bytes and has
// them on the disk before it returns true; a failed file is removed.
bool WriteNewFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    struct stat info {};
    ok = ok && ::fsync(fd) == 0 && ::fstat(fd, &info) == 0 && info.st_size == bytes.size();
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        QFile::remove(path);
    return ok;
}

// Gives a whole file its final name, never over an existing file.
bool RenameNew(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag: a hard link refuses an existing name just the same.
    if ((errno == EINVAL || errno == ENOSYS) && ::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    return false;
}

// A received receipt is written under a temporary name in its own folder and takes its name only once
// every byte is on the disk: a run killed mid-way leaves the temporary file, never a truncated receipt,
// and the next run removes it and fetches the receipt again.
bool PlaceReceipt(const QString& path, const QByteArray& bytes) {
    const QString part = path + KPartSuffix;
    ::unlink(QFile::encodeName(part).constData()); // a leftover of a killed run; unlink follows no link
    if (!WriteNewFile(part, bytes))
        return false;
    if (RenameNew(part, path))
        return true;
    QFile::remove(part);
    return false;
}

// One folder private to the user whatever the umask; an existing folder is left as it is, anything
// else in its place fails.
bool MakePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0) {
        struct stat info {};
        return errno == EEXIST && ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// The receipts folder and the folders of a plain relative file name below it.
bool MakeReceiptFolders(const QString& root, const QString& fileName) {
    QString path = root;
    bool ok = MakePrivateFolder(path);
    const QStringList levels = fileName.split(QLatin1Char('/'));
    for (qsizetype i = 0; ok && i + 1 < levels.size(); ++i) {
        path += QLatin1Char('/') + levels[i];
        ok = MakePrivateFolder(path);
    }
    return ok;
}

} // namespace

// The path of a stored file name inside the receipts folder; empty when the name is not plain or a
// level of its folder is a symbolic link (also a dangling one) or no folder.
QString TKXSyncEngine::AttachmentPath(const QString& fileName) const {
    if (!IsPlainRelativeName(fileName))
        return {};
    QString path = FAttachmentRoot;
    const QStringList levels = fileName.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        path += QLatin1Char('/') + levels[i];
        const QFileInfo info(path);
        if (info.isSymLink())
            return {};
        if (i + 1 < levels.size() && info.exists() && !info.isDir())
            return {};
    }
    return path;
}

void TKXSyncEngine::SyncAttachments(TKXSyncResult& result) {
    const std::vector<TKXSyncAttachmentRow> rows = TKXSyncLedger(FDb).LiveAttachments();
    if (rows.empty())
        return;
    std::set<QString> stored;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("att/")))
        stored.insert(object.Name);
    const QByteArray encKey = Keys().EncKey;
    const int64_t total = static_cast<int64_t>(rows.size());
    int64_t number = 0;
    for (const TKXSyncAttachmentRow& row : rows) {
        CheckCancel();
        ReportProgress(TKXSyncPhase::spAttachments, Tr(KPrAttachments), ++number, total);
        const QString name = QStringLiteral("att/") + row.Id.toLower() + QStringLiteral(".kxb");
        const QString path = AttachmentPath(row.FileName);
        if (path.isEmpty() || !IsValidObjectName(name)) {
            qWarning("KX Sync: Beleg übersprungen (Name unzulässig): %s", qUtf8Printable(row.FileName));
            continue;
        }
        const QFileInfo local(path);
        if (local.exists() || local.isSymLink()) {
            QByteArray bytes;
            if (!row.Known || stored.count(name) > 0 || !ReadPlainFile(path, MaxAttachmentBytes, bytes))
                continue;
            TKXSyncContainer content;
            content.SetMeta(QStringLiteral("type"), QStringLiteral("attachment"));
            content.SetMeta(QStringLiteral("file_name"), row.FileName);
            content.Blob = std::move(bytes);
            FStore->Put(name, EncodeContainer(encKey, content));
            ++result.AttUp;
            continue;
        }
        if (stored.count(name) == 0)
            continue;
        QByteArray bytes;
        try {
            bytes = FStore->Get(name);
        } catch (const EKXSyncNotFound&) {
            continue;
        }
        const TKXSyncContainer content = DecodeContainer(encKey, bytes);
        if (row.Size > 0 && row.Size != content.Blob.size()) {
            qWarning("KX Sync: Beleg übersprungen (Größe passt nicht zur Zeile): %s",
                     qUtf8Printable(row.FileName));
            continue;
        }
        // The folders just made must still lead where the name says.
        if (!MakeReceiptFolders(FAttachmentRoot, row.FileName) || AttachmentPath(row.FileName) != path ||
            !PlaceReceipt(path, content.Blob))
            continue;
        ++result.AttDown;
    }
}

} // namespace kx
