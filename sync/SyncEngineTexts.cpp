// The engine's text pairs and the texts of status codes and storage kinds.
#include "sync/SyncEngineTexts.h"
#include "sync/SyncEngine.h"

#include "core/Errors.h"
#include "core/Lang.h"

#include <map>

namespace kx {

using namespace synctext;

void RegisterSyncEngineTexts() {
    // clang-format off
    RegisterTranslations({
        KStOff, "Sync off",
        KStIdle, "Ready",
        KStRunning, "Syncing …",
        KStOk, "Synced",
        KStAuth, "Please sign in to the storage provider",
        KStQuota, "Storage full",
        KStError, "Sync failed",
        KStMoved, "Storage location was changed – please sign in there",
        KPrStart, "Sync starting",
        KPrSpace, "Checking storage",
        KPrPush, "Sending changes",
        KPrSnapshotLoad, "Loading full data set",
        KPrPull, "Receiving changes",
        KPrDevice, "Registering device",
        KPrSnapshotSave, "Saving full data set",
        KPrAttachments, "Receipts and photos",
        KFolderName, "Folder",
    });
    // The texts a failed run carries as its message.
    RegisterErrorTexts({
        KStWrongCode, "The sync code does not match this storage",
        KStSpaceMissing, "No data for this code – check code and storage location",
        KStCancelled, "Canceled",
        KNoDatabase, "Database is not open",
        KNoSyncTables, "Database schema without sync tables (start or migrate the app first)",
        KNoProvider, "Storage provider %1 is not available",
        KNoFolder, "No sync folder selected",
        KBusy, "Sync is running",
        KStOff, "Sync off",
        KSwallowed, "%1 failures passed over (details in the log)",
        KBadPackage,
        "The sync object %1 cannot be read (%2). Removing or replacing it in the storage lets sync go on.",
    });
    // clang-format on
}

namespace {

// Every state with its stored code and its text.
struct TStateRow {
    TKXSyncState State;
    const char* Code;
    const char* Text;
};

constexpr TStateRow KStates[] = {
    {TKXSyncState::ssOff, "off", KStOff},
    {TKXSyncState::ssIdle, "idle", KStIdle},
    {TKXSyncState::ssRunning, "running", KStRunning},
    {TKXSyncState::ssOk, "ok", KStOk},
    {TKXSyncState::ssAuth, "auth", KStAuth},
    {TKXSyncState::ssWrongCode, "wrong_code", KStWrongCode},
    {TKXSyncState::ssSpaceMissing, "space_missing", KStSpaceMissing},
    {TKXSyncState::ssProviderMoved, "provider_moved", KStMoved},
    {TKXSyncState::ssQuota, "quota", KStQuota},
    {TKXSyncState::ssCancelled, "cancelled", KStCancelled},
    {TKXSyncState::ssError, "error", KStError},
    {TKXSyncState::ssBlocked, "blocked", KStError},
    {TKXSyncState::ssUnknown, "unknown", KStError},
};

const TStateRow& RowOf(TKXSyncState state) {
    for (const TStateRow& row : KStates)
        if (row.State == state)
            return row;
    return KStates[static_cast<size_t>(TKXSyncState::ssError)];
}

} // namespace

QString SyncStateCode(TKXSyncState state) {
    return QString::fromLatin1(RowOf(state).Code);
}

TKXSyncState SyncStateOf(const QString& code) {
    for (const TStateRow& row : KStates)
        if (code == QLatin1String(row.Code))
            return row.State;
    return TKXSyncState::ssUnknown;
}

QString SyncStatusText(TKXSyncState state) {
    return Tr(RowOf(state).Text);
}

QString SyncStatusText(const QString& code) {
    return SyncStatusText(SyncStateOf(code));
}

QString ProviderDisplayName(const QString& kind) {
    if (kind == QLatin1String("velteric"))
        return QStringLiteral("Velteric Cloud");
    if (kind == QLatin1String("gdrive"))
        return QStringLiteral("Google Drive");
    if (kind == QLatin1String("dropbox"))
        return QStringLiteral("Dropbox");
    if (kind == QLatin1String("onedrive"))
        return QStringLiteral("OneDrive");
    if (kind == QLatin1String("folder"))
        return Tr(KFolderName);
    return kind;
}

} // namespace kx
