#pragma once
// The states of the sync engine with their stored codes and display texts, and the display names of
// the storage kinds.

#include <QString>

namespace kx {

// The state of the engine and the outcome of a run. Settings and the run history keep it as its code
// (SyncStateCode): "off", "idle", "running", "ok", "auth", "wrong_code", "space_missing",
// "provider_moved", "quota", "cancelled", "error" and "blocked" (a run the gate refused). ssUnknown is a
// stored code this version does not know (one a newer version wrote); the engine never sets it.
enum class TKXSyncState {
    ssOff,
    ssIdle,
    ssRunning,
    ssOk,
    ssAuth,
    ssWrongCode,
    ssSpaceMissing,
    ssProviderMoved,
    ssQuota,
    ssCancelled,
    ssError,
    ssBlocked,
    ssUnknown
};

// The stored code of a state.
QString SyncStateCode(TKXSyncState state);
// The state of a stored code; other codes read ssUnknown.
TKXSyncState SyncStateOf(const QString& code);

// The display text of a state (translated); ssError, ssBlocked and ssUnknown read "Sync failed".
QString SyncStatusText(TKXSyncState state);
// The same for a stored code; unknown codes read "Sync failed".
QString SyncStatusText(const QString& code);
// "Velteric Cloud", "Google Drive", "Dropbox", "OneDrive", "Ordner"/"Folder"; other kinds unchanged.
QString ProviderDisplayName(const QString& kind);

} // namespace kx
