/*
 * Maps sync states to stored codes and display texts through one table that is searched in both
 * directions, so a new state needs its row there. Values that match no row fall back instead of
 * failing: a state to the error row, a code to ssUnknown.
 */
#include "sync/SyncState.h"

#include "core/Lang.h"
#include "sync/SyncEngineTexts.h"

#include <cstddef>

namespace kx {

using namespace synctext;

namespace {

// Every state with its stored code and its text.
struct TStateRow {
    TKXSyncState State;
    // Written to settings and history, so changing one makes values already stored read as
    // ssUnknown.
    const char* Code;
    const char* Text;
};

// Rows must stay in enum order: RowOf's fallback uses the value of ssError, 10, as an index into
// this table.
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

// The match is exact and case-sensitive, so "OK" or an empty code gives ssUnknown. Converting back
// then yields "unknown", not the code that was read.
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

// Only the folder name goes through Tr; the service names are the same in every language. Kinds
// are compared case-sensitively, so "GDrive" comes back as it is.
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
