// The set-up of the sync engine: the device id, the keys of the sync code, a new code, joining with a
// typed code, switching off, changing the code, the device name, the folder root and following a move.
#include "sync/SyncEngine.h"

#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"

#include <QDir>
#include <QFileInfo>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

// The id is made once and then read back from the settings, since package, snapshot and record
// names are built on it. An empty device name is replaced by the default here.
void TKXSyncEngine::EnsureDeviceId() {
    QString id = Setting(KDeviceId);
    if (id.isEmpty()) {
        id = RandomHex(8);
        SetSetting(KDeviceId, id);
    }
    FDeviceId = id;
    if (Setting(KDeviceName).isEmpty())
        SetSetting(KDeviceName, KDefaultDeviceName);
}

// Keys follow the stored code: the parsed payload is compared with the one the present keys came
// from, and a new derivation runs only when they differ. A missing or malformed code raises
// EKXSync.
void TKXSyncEngine::EnsureKeys() {
    QString payload;
    if (ParseSyncCode(Setting(KCode), payload) != TKXCodeCheck::ccOk)
        throw EKXSync(S(KBadCode));
    if (Keys().Code20 == payload)
        return;
    const TKXSyncKeys keys = DeriveSyncKeys(payload);
    // Derived before the lock is taken, so other holders of FStatusLock wait only for the
    // assignment.
    const std::lock_guard lock(FStatusLock);
    FKeys = keys;
}

// KSeq is not in the list, so this device's package numbers run on from one space to the next,
// which the ranges kept by RecordStart rely on.
void TKXSyncEngine::ResetSpaceState(bool createPending) {
    TKXSyncLedger(FDb).ForgetSpace();
    SetSetting(KInitialized, QStringLiteral("0"));
    for (const QString& key :
         {KSpaceOk, KSeqChecked, KMovedTo, KLastError, KSnapshotApplied, KAwaitedShown, KSnapshotFacts,
          KReannounce, KSnapshotDue, KHoldsShown, KDamagedShown, KDamagedKnown, KHealed, KDevicesKnown})
        SetSetting(key, {});
    SetSetting(KStatus, SyncStateCode(TKXSyncState::ssIdle));
    SetSetting(KCreatePending, createPending ? QStringLiteral("1") : QStringLiteral("0"));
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
    // Must come before ResetSpaceState, which would forget the own awaited numbers that
    // RecordStart puts aside. With KSeq at 41 the new start is stored as "42@" and the code's tag.
    RecordStart(code);
    SetSetting(KCode, code);
    SetSetting(KProvider, provider);
    ResetSpaceState(true);
    SetSetting(KEnabled, QStringLiteral("1"));
    RefreshStatus();
    return code;
}

void TKXSyncEngine::JoinWithCode(const QString& code, const QString& provider) {
    QString payload;
    // Checked before anything is stopped or written, so a mistyped code leaves the present set-up
    // as it was.
    const TKXCodeCheck check = ParseSyncCode(code, payload);
    if (check != TKXCodeCheck::ccOk)
        throw EKXSync(SyncCodeCheckText(check));
    StopRunAndWait();
    CheckDatabase();
    EnsureDeviceId();
    // Going back to the space "Code ändern" left: it is in use again, so the next run must not delete it.
    QString oldPayload;
    // Payloads are compared, not texts, so another spelling of the same code is recognised too.
    if (ParseSyncCode(Setting(KOldCode), oldPayload) == TKXCodeCheck::ccOk && oldPayload == payload) {
        SetSetting(KOldCode, {});
        SetSetting(KOldProvider, {});
    }
    RecordStart(code);
    SetSetting(KCode, FormatSyncCode(payload));
    SetSetting(KProvider, provider);
    ResetSpaceState(false);
    // Only after the reset, which would otherwise wipe the awaited numbers brought back here.
    ResumeOwnAwaited(code);
    SetSetting(KEnabled, QStringLiteral("1"));
    RefreshStatus();
}

// KSeqStart stays, so joining the same code again keeps where this device began there.
void TKXSyncEngine::Disable() {
    StopRunAndWait();
    CheckDatabase();
    SetSetting(KEnabled, QStringLiteral("0"));
    SetSetting(KCode, {});
    ResetSpaceState(false);
    // After ResetSpaceState, which sets the state to idle.
    SetSetting(KStatus, SyncStateCode(TKXSyncState::ssOff));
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
    // Read before KCode is overwritten below; without a code there is no space to leave.
    const QString old = Setting(KCode);
    if (!old.isEmpty()) {
        SetSetting(KOldCode, old);
        SetSetting(KOldProvider, Setting(KProvider, KVelteric));
    }
    RecordStart(code);
    SetSetting(KCode, code);
    ResetSpaceState(true);
    SetSetting(KEnabled, QStringLiteral("1"));
    RefreshStatus();
    return code;
}

void TKXSyncEngine::SetDeviceName(const QString& name) {
    CheckDatabase();
    // A name of blanks only is stored empty, and the next EnsureDeviceId puts the default in its
    // place.
    SetSetting(KDeviceName, name.trimmed());
    RefreshStatus();
}

// An empty folder clears the root; "/mnt/a/../b" is kept as "/mnt/b".
void TKXSyncEngine::SetFolderRoot(const QString& folder) {
    // Kept absolute: a relative one would depend on the working folder of every later start.
    const QString root = folder.isEmpty() ? folder : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    {
        const std::lock_guard lock(FStatusLock);
        FFolderRoot = root;
    }
    SetSetting(KFolderRoot, root);
}

// The space keeps its code and only its provider changes, so the ledger, the keys and the start
// stay, unlike in ResetSpaceState. Without a recorded move no setting changes.
void TKXSyncEngine::AcceptMove() {
    StopRunAndWait();
    CheckDatabase();
    const QString movedTo = Setting(KMovedTo);
    if (movedTo.isEmpty())
        return;
    SetSetting(KProvider, movedTo);
    // These were found out at the old place and say nothing about the new one.
    for (const QString& key : {KMovedTo, KSpaceOk, KSeqChecked})
        SetSetting(key, {});
    SetSetting(KInitialized, QStringLiteral("0"));
    SetSetting(KStatus, SyncStateCode(TKXSyncState::ssIdle));
    RefreshStatus();
}

} // namespace kx
