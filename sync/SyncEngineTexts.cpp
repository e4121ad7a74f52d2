// The engine's text pairs.
#include "sync/SyncEngineTexts.h"

#include "core/Errors.h"
#include "core/Lang.h"
#include "sync/Texts.h"

#include <map>

namespace kx {

using namespace synctext;

// Hands the lookup tables their German and English texts in two calls: status, progress and
// receipt wording goes to RegisterTranslations, run failures to RegisterErrorTexts. Entries
// alternate, a German constant of synctext first and its English text second, so a new entry
// always needs both halves side by side. Because the German side is named by its constant,
// rewording it in the header carries over to the pair here. KStOff stands in both tables, and its
// two English texts have to stay alike. Placeholders such as %1 and %2 must appear in both
// languages with the same meaning: in KNotItsName, %1 is the device and %2 the number.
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
        KConflictCopy, "conflict copy",
        KReceiptDamaged, "damaged",
        KReceiptNotAFile, "not a file here",
        KReceiptNotAFileStored, "not a file in the storage",
        KReceiptUnreadable, "cannot be read",
        KReceiptNotStored, "cannot be stored here",
        KReceiptWaiting, "waiting for its file from another device",
        KReceiptTooLarge, "too large to upload",
        KReceiptNewerVersion, "from a newer version of the program",
        KReceiptSavedMeanwhile, "saved again and again during the sync",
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
        KDamagedObject,
        "The sync object %1 is damaged and was skipped (%2). Remove or replace it in the storage.",
        KNotItsName, "it belongs to device %1, number %2",
        KNoPackageName, "not a valid package name",
        KSeqExhausted, "The package numbers of this device are used up",
    });
    // clang-format on
}

} // namespace kx
