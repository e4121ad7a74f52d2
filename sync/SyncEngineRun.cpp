// One run of the sync engine: its frame (result, status and history) and its steps, the store and the
// space checks before the data moves; package names.
#include "sync/SyncEngine.h"

#include "core/Lang.h"
#include "core/Store.h"
#include "core/SyncLedger.h"
#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncEngineShared.h"
#include "sync/SyncEngineTexts.h"
#include "sync/SyncRowCodec.h"
#include "sync/SyncVelteric.h"

#include <algorithm>

namespace kx {

using namespace synctext;
using namespace syncengine;
using namespace synckey;

TKXSyncResult TKXSyncEngine::SyncNow() {
    const TKXInside inside(FInside);
    if (!TryBeginRun()) {
        TKXSyncResult result;
        result.Status = TKXSyncState::ssRunning;
        return result;
    }
    return RunClaimed();
}

// The run after TryBeginRun let it in: the gate first, then the steps.
TKXSyncResult TKXSyncEngine::RunClaimed() {
    TKXSyncResult result;
    result.Status = TKXSyncState::ssError;
    try {
        QString reason;
        if (!SyncAllowed(reason)) {
            EndRunQuietly();
            result.Status = TKXSyncState::ssBlocked;
            result.Message = reason;
            return result;
        }
    } catch (const std::exception& error) {
        EndRunQuietly();
        result.Message = UserMessageOf(error);
        return result;
    }
    const QString started = NowIso();
    try {
        FChanged.clear();
        FCodec->ClearColumns();
        SetState(TKXSyncState::ssRunning, {}, false);
        CheckDatabase();
        ReportProgress(TKXSyncPhase::spStart, Tr(KPrStart), 0, 0);
        RunSteps(result);
    } catch (const std::exception& error) {
        result.Ok = false;
        result.Status = StatusOfException(error);
        result.Message = UserMessageOf(error);
    } catch (...) {
        result.Ok = false;
        result.Status = TKXSyncState::ssError;
        result.Message = UserMessageOf(std::current_exception());
    }
    FinishRun(started, result);
    return result;
}

// The end of every run and switch: status and history stored, busy lock released, listeners told.
void TKXSyncEngine::FinishRun(const QString& started, TKXSyncResult& result) {
    try {
        SetSetting(KStatus, SyncStateCode(result.Status));
        if (result.Ok) {
            SetSetting(KLastOk, NowIso());
            SetSetting(KLastError, {});
        } else if (result.Status != TKXSyncState::ssProviderMoved) {
            SetSetting(KLastError, result.Message);
        }
    } catch (...) {
        // The database went away under the run; the result still says what happened.
        Swallowed("Speichern des Status", &result);
    }
    WriteLog(started, result);
    try {
        // The result named the new conflict copies, and the history has the run: no later run names them
        // again.
        if (!result.AttConflictCopies.isEmpty())
            SetSetting(KUnnamedCopies, {});
    } catch (...) {
        Swallowed("Speichern der genannten Konfliktkopien", &result);
    }
    try {
        RefreshStatus();
    } catch (...) {
        Swallowed("Lesen des Status", &result);
    }
    if (result.SwallowedFailures > 0)
        qWarning("KX Sync: Lauf beendet (%s), %lld Fehler übergangen",
                 qUtf8Printable(SyncStateCode(result.Status)),
                 static_cast<long long>(result.SwallowedFailures));
    result.ChangedTables = FChanged;
    EndRun(result.Status, Status().LastError, result.Ok);
    ReportProgress(TKXSyncPhase::spDone, SyncStatusText(result.Status), 1, 1);
    if (FOnRemoteChanges && !result.ChangedTables.isEmpty())
        Deliver([proc = FOnRemoteChanges, tables = result.ChangedTables] { proc(tables); });
}

void TKXSyncEngine::WriteLog(const QString& started, TKXSyncResult& result) {
    // An ok run keeps the failures it went on without in its history row; the log has their messages.
    const QString message =
        result.Ok && result.SwallowedFailures > 0
            ? Tr(KSwallowed).replace(QLatin1String("%1"), QString::number(result.SwallowedFailures))
            : result.Message;
    try {
        TKXSyncLedger(FDb).WriteLog({started, NowIso(), result.Ok, result.Sent, result.Received,
                                     SyncStateCode(result.Status), message});
    } catch (...) {
        // The history is a convenience; a run does not fail over it.
        Swallowed("Eintrag in den Verlauf", &result);
    }
}

void TKXSyncEngine::RunSteps(TKXSyncResult& result) {
    EnsureDeviceId();
    EnsureKeys();
    const QString provider = Setting(KProvider, KVelteric);
    const bool createPending = Setting(KCreatePending) == QLatin1String("1");
    DeleteOldSpace(result);
    CheckCancel();
    FStore = CreateRunStore(provider, Keys());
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
        admin->Join(Setting(KDeviceName, KDefaultDeviceName), devices);
    }
    if (CheckMoved()) {
        result.Status = TKXSyncState::ssProviderMoved;
        result.Message = Setting(KMovedTo);
        return;
    }
    EnsureSpaceJson(createPending);
    if (createPending)
        SetSetting(KCreatePending, QStringLiteral("0"));
    CheckSeq(result);
    SettleOpenNumbers(result);
    TakeUpOwnPackages();
    InitialEnqueue();
    LoadStampRules();
    CheckCancel();
    PushOutbox(result);
    CheckCancel();
    const std::vector<TKXSyncObject> packages = FStore->List(QStringLiteral("pk/"));
    PullPackages(result, packages);
    CheckCancel();
    // Receipts changed here gave their rows a new version: it goes out in this run.
    if (SyncAttachments(result)) {
        CheckCancel();
        PushOutbox(result);
    }
    ProveStartWithSnapshot();
    HealOthersDamage();
    ReportProgress(TKXSyncPhase::spDevice, Tr(KPrDevice), 0, 0);
    WriteDeviceRecord(result.Damaged);
    CheckCancel();
    Compact(packages, result);
    PublishDamaged(result);
    result.Status = TKXSyncState::ssOk;
    result.Ok = true;
}

// An object the run leaves out while everything else syncs: in the result (once) and the log.
void TKXSyncEngine::NoteDamaged(TKXSyncResult& result, const QString& name, const std::exception& error) {
    if (!result.Damaged.contains(name))
        result.Damaged << name;
    qWarning("KX Sync: %s", qUtf8Printable(MaskedSecrets(UserMessageOf(error), Keys())));
}

// What the status names of the damaged objects: those of the last run that got this far.
void TKXSyncEngine::PublishDamaged(const TKXSyncResult& result) {
    const QString shown = result.Damaged.join(QLatin1Char('\n'));
    if (Setting(KDamagedShown) != shown)
        SetSetting(KDamagedShown, shown);
}

IKXSyncStorePtr TKXSyncEngine::CreateStore(const QString& kind, const TKXSyncKeys& keys) {
    return StoreMaker(kind, keys)();
}

// Everything the maker needs is read here, on the calling thread: the maker itself touches neither the
// engine nor its database (the retry pause of the maker's cloud store, handed to the store, is called
// only by the store's calls, which a run never leaves behind).
TKXSyncEngine::TKXSyncStoreMaker TKXSyncEngine::StoreMaker(const QString& kind, const TKXSyncKeys& keys) {
    TKXSyncStoreMaker own;
    if (kind == KVelteric) {
        own = [url = Setting(KBaseUrl, DefaultSyncBaseUrl()), keys, device = FDeviceId,
               http = FHttpFunc ? FHttpFunc : DefaultHttpFunc(FAbort),
               sleep = FRetrySleep ? FRetrySleep : [this](int ms) { Sleep(ms); }]() -> IKXSyncStorePtr {
            return std::make_shared<TKXVeltericSyncStore>(url, keys.SpaceId, keys.AuthToken, device,
                                                          SyncPlatformName(), http, sleep);
        };
    } else if (kind != KFolder) {
        own = [kind, space = keys.SpaceId, shown = ProviderDisplayName(kind)] {
            if (IKXSyncStorePtr store = CreateSyncStore(kind, space))
                return store;
            throw EKXSync(S(KNoProvider), {shown});
        };
    } else {
        QString root;
        {
            const std::lock_guard lock(FStatusLock);
            root = FFolderRoot;
        }
        if (root.isEmpty())
            root = Setting(KFolderRoot);
        own = [root, space = keys.SpaceId]() -> IKXSyncStorePtr {
            if (root.isEmpty())
                throw EKXSync(S(KNoFolder));
            return std::make_shared<TKXFolderSyncStore>(root + QStringLiteral("/Karvex-Sync/") + space);
        };
    }
    if (!FStoreFactory)
        return own;
    return [factory = FStoreFactory, kind, space = keys.SpaceId, own] {
        if (IKXSyncStorePtr store = factory(kind, space))
            return store;
        return own();
    };
}

// The space of the previous code goes once the new one is in use; whatever fails here is left behind.
void TKXSyncEngine::DeleteOldSpace(TKXSyncResult& result) {
    const QString oldCode = Setting(KOldCode);
    if (oldCode.isEmpty())
        return;
    TKXSyncKeys oldKeys;
    try {
        QString payload;
        if (ParseSyncCode(oldCode, payload) == TKXCodeCheck::ccOk) {
            oldKeys = DeriveSyncKeys(payload);
            const IKXSyncStorePtr old = CreateRunStore(Setting(KOldProvider, KVelteric), oldKeys);
            if (auto* admin = dynamic_cast<IKXSyncSpaceAdmin*>(old.get())) {
                admin->DeleteSpace();
            } else {
                // The marker first, by name: a listing that lags, or a deletion broken off, may leave
                // objects behind, but every device still in the space then hears that it is gone.
                try {
                    old->Delete(QStringLiteral("space.json"));
                } catch (const EKXSyncNotFound&) {
                }
                for (const TKXSyncObject& object : old->List({}))
                    old->Delete(object.Name);
            }
        }
    } catch (...) {
        Swallowed("Löschen des alten Speicherbereichs", &result, &oldKeys);
    }
    SetSetting(KOldCode, {});
    SetSetting(KOldProvider, {});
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
    SetSetting(KMovedTo, provider);
    return true;
}

// Checked on every run, not once: another device's "Code ändern" deletes the space under this one, and
// a device that went on writing there would send its changes nowhere.
void TKXSyncEngine::EnsureSpaceJson(bool create) {
    const TKXSyncKeys keys = Keys();
    const QString name = QStringLiteral("space.json");
    try {
        if (!CheckSpaceJson(keys.EncKey, FStore->Get(name)))
            throw EKXSyncWrongCode(S(KStWrongCode));
    } catch (const EKXSyncNotFound&) {
        if (!create)
            throw EKXSyncNotFound(S(KStSpaceMissing));
        FStore->Put(name, BuildSpaceJson(keys.EncKey, NowIso()));
    }
}

// The own package counter stays ahead of every package of this device the store holds (a database put
// back by hand may know fewer), checked on every run. A package counts only when it says itself that
// it is this device's package of that number: a planted object at a high number must not push the
// counter out of the range of names. Where this device began in the space is not drawn from this
// listing: a listing may lag and leave out packages this device did write.
void TKXSyncEngine::CheckSeq(TKXSyncResult& result) {
    const int64_t known = Setting(KSeq, QStringLiteral("0")).toLongLong();
    std::vector<std::pair<int64_t, TKXSyncObject>> above;
    for (const TKXSyncObject& object : FStore->List(QStringLiteral("pk/") + FDeviceId + QLatin1Char('/'))) {
        QString device;
        int64_t number = 0;
        if (object.Regular && ParsePackageName(object.Name, device, number) && device == FDeviceId &&
            number > known)
            above.emplace_back(number, object);
    }
    std::sort(above.begin(), above.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [number, object] : above) {
        CheckCancel();
        try {
            // One found damaged before and lying there unchanged is not fetched again.
            ThrowIfKnownDamaged(object);
            CheckPackageIdentity(DecodeObject(Keys().EncKey, object.Name, FStore->Get(object.Name)),
                                 object.Name, FDeviceId, number);
        } catch (const EKXSyncNotFound&) {
            continue;
        } catch (const EKXSync& error) {
            if (!IsObjectUnusable(error))
                throw;
            NoteUnusable(result, object, error);
            continue;
        }
        SetSetting(KSeq, QString::number(number));
        return;
    }
}

void TKXSyncEngine::InitialEnqueue() {
    if (Setting(KInitialized) == QLatin1String("1"))
        return;
    const TKXStoreLock lock(FDb);
    RunInTransaction(FDb, [this] {
        EnqueueAllRows(FDb);
        SetSetting(KInitialized, QStringLiteral("1"));
    });
}

QString TKXSyncEngine::PackageName(const QString& deviceId, int64_t seq) {
    return QStringLiteral("pk/") + deviceId + QLatin1Char('/') +
           QStringLiteral("%1").arg(seq, 10, 10, QLatin1Char('0')) + QStringLiteral(".kxp");
}

// Exactly "pk/<device>/<ten digits>.kxp" with a number from 1 up: anything else under "pk/" is no
// package, whatever it holds.
bool TKXSyncEngine::ParsePackageName(const QString& name, QString& deviceId, int64_t& seq) {
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0] != QLatin1String("pk") || parts[1].isEmpty() || parts[2].size() != 14 ||
        !parts[2].endsWith(QLatin1String(".kxp")))
        return false;
    int64_t number = 0;
    for (const QChar digit : QStringView(parts[2]).left(10)) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return false;
        number = number * 10 + (digit.unicode() - '0');
    }
    if (number < 1)
        return false;
    deviceId = parts[1];
    seq = number;
    return true;
}

} // namespace kx
