// The set-up of the sync engine: the device id, the keys of the sync code, a new code, joining with a
// typed code, switching off, changing the code, the device name, the folder root and following a move.
#include "sync/SyncEngine.h"

#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"

namespace kx {

using namespace synctext;
using namespace syncengine;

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

} // namespace kx
