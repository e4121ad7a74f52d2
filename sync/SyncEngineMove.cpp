// Moving the space of the sync engine to another storage kind.
#include "sync/SyncEngine.h"

#include "core/Store.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncRowCodec.h"

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

// Moves this device's sync data from the current storage kind to another as one exclusive run. It
// pulls what it still can from the old store, points FStore at the new one, joins or prepares the
// space there, then pushes the outbox, a snapshot, attachments and the device record. The old
// store stays held in a local, because the notice of the move goes there last. A failure after the
// old kind was read puts that kind back into the settings and is reported in the result instead of
// being thrown.
TKXSyncResult TKXSyncEngine::SwitchProvider(const QString& newKind) {
    const TKXInside inside(FInside);
    TKXSyncResult result;
    if (IsRunning()) {
        Cancel();
        WaitIdle(KStopWaitMs);
    }
    // Thrown before the try block, so a run that outlasts the wait keeps its status and FinishRun
    // is not called for it.
    if (!TryBeginRun())
        throw EKXSync(S(KBusy));
    // Only the gate has changed: a switch to the same kind leaves the status as it was.
    const TKXSyncStatus before = Status();
    const QString started = NowIso();
    QString oldKind;
    bool readOld = false;
    try {
        FChanged.clear();
        FCodec->ClearColumns();
        SetState(TKXSyncState::ssRunning, {}, false);
        CheckDatabase();
        if (Setting(KEnabled) != QLatin1String("1"))
            throw EKXSync(S(KStOff));
        EnsureDeviceId();
        EnsureKeys();
        oldKind = Setting(KProvider, KVelteric);
        // Guards the rollback: if sync is switched off, the throw above comes while oldKind is
        // still empty, and the handler must not store that as the provider.
        readOld = true;
        if (oldKind == newKind) {
            EndRun(before.State, before.LastError, false);
            return result;
        }
        const TKXSyncKeys keys = Keys();
        const IKXSyncStorePtr oldStore = CreateRunStore(oldKind, keys);
        LoadStampRules();
        try {
            FStore = oldStore;
            PullPackages(result, oldStore->List(QStringLiteral("pk/")));
        } catch (const EKXSyncCancelled&) {
            // Without this the catch-all below would swallow a cancel and the move would go on.
            throw;
        } catch (...) {
            // A broken old store does not keep the data from moving.
            Swallowed("Abholen aus dem alten Speicherort", &result);
        }
        FStore = CreateRunStore(newKind, keys);
        if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(FStore.get())) {
            try {
                admin->CreateSpace();
            } catch (const EKXSyncConflict&) {
            }
            std::vector<TKXSyncDevice> devices;
            admin->Join(Setting(KDeviceName, KDefaultDeviceName), devices);
        }
        SetSetting(KProvider, newKind);
        SetSetting(KSpaceOk, {});
        EnsureSpaceJson(true);
        try {
            FStore->Delete(QStringLiteral("moved.json"));
        } catch (const EKXSyncNotFound&) {
            // No notice there: nothing to remove.
        } catch (...) {
            Swallowed("Entfernen eines alten Umzugshinweises", &result);
        }
        // Cleared before CheckSeq, and again on failure, so that a check made against one store
        // does not count for the other.
        SetSetting(KSeqChecked, {});
        CheckSeq(result);
        LoadStampRules();
        PushOutbox(result);
        WriteSnapshot();
        if (SyncAttachments(result))
            PushOutbox(result);
        WriteDeviceRecord();
        try {
            const QString notice = QStringLiteral("{\"provider\":") + JsonAscii(newKind) +
                                   QStringLiteral(",\"moved_at\":") + JsonAscii(NowIso()) +
                                   QStringLiteral(",\"by\":") + JsonAscii(FDeviceId) + QLatin1Char('}');
            // Comes after the snapshot and the device record, so a move that fails earlier leaves
            // no notice behind.
            oldStore->Put(QStringLiteral("moved.json"), EncodeJsonContainer(keys.EncKey, notice));
        } catch (...) {
            Swallowed("Umzugshinweis im alten Speicherort", &result);
        }
        SetSetting(KMovedTo, {});
        SetSetting(KCreatePending, QStringLiteral("0"));
        result.Status = TKXSyncState::ssOk;
        result.Ok = true;
    } catch (const std::exception& error) {
        // Has its own try so that a failing settings write cannot skip FinishRun.
        try {
            if (readOld)
                SetSetting(KProvider, oldKind);
            SetSetting(KSpaceOk, {});
            SetSetting(KSeqChecked, {});
        } catch (...) {
            Swallowed("Zurücksetzen nach fehlgeschlagenem Umzug", &result);
        }
        result.Ok = false;
        result.Status = StatusOfException(error);
        result.Message = UserMessageOf(error);
    }
    FinishRun(started, result);
    return result;
}

} // namespace kx
