#pragma once
// The names of the sync settings in the settings table, in one place. They are stored: a name never
// changes, or devices lose their set-up on update.

#include <QString>

namespace kx::synckey {

// set-up
inline const QString KEnabled = QStringLiteral("sync.enabled");   // "1" while sync is on
inline const QString KCode = QStringLiteral("sync.code");         // the code in display form
inline const QString KProvider = QStringLiteral("sync.provider"); // the storage kind in use
inline const QString KFolderRoot = QStringLiteral("sync.folder"); // the folder store's root
inline const QString KBaseUrl = QStringLiteral("sync.base_url");  // the maker's service
inline const QString KDeviceId = QStringLiteral("sync.device_id");
inline const QString KDeviceName = QStringLiteral("sync.device_name");
inline const QString KOldCode = QStringLiteral("sync.old_code");         // a space to delete on the next run
inline const QString KOldProvider = QStringLiteral("sync.old_provider"); // its storage kind
// status
inline const QString KStatus = QStringLiteral("sync.status"); // the state code of the last run
inline const QString KLastOk = QStringLiteral("sync.last_ok");
inline const QString KLastError = QStringLiteral("sync.last_error");
inline const QString KMovedTo = QStringLiteral("sync.moved_to"); // kind another device moved the space to
// the receipts above the upload limit the last run left home, one name a line
inline const QString KTooLarge = QStringLiteral("sync.too_large");
// the receipts the last run left out, one a line: "<label>\t<German reason>"
inline const QString KSkipped = QStringLiteral("sync.skipped");
// the packages the last pull still awaited, one device a line: "<count>\t<device name>"
inline const QString KAwaitedShown = QStringLiteral("sync.awaited_status");
// the devices whose records kept packages from removal, one a line:
// "<0 or 1 for unreadable>\t<device id>\t<last seen>\t<device name>"
inline const QString KHoldsShown = QStringLiteral("sync.holds_status");
// the objects the last run found damaged, one name a line
inline const QString KDamagedShown = QStringLiteral("sync.damaged_status");
// The objects found damaged, kept with the listing's tag of what was found so that one lying there
// unchanged is not fetched again: a JSON object, name -> {"tag", "why"}.
inline const QString KDamagedKnown = QStringLiteral("sync.damaged_known");
// The damaged objects other devices named for which this device wrote a snapshot that replaces them,
// one name a line: each is healed once.
inline const QString KHealed = QStringLiteral("sync.healed");
// The devices of the space as last read (device list or records): a JSON array of
// {"id", "name", "platform", "last_seen"}; and the names records gave devices, id -> name, so a record
// that cannot be read is still named.
inline const QString KDevicesKnown = QStringLiteral("sync.devices_known");
inline const QString KDeviceNames = QStringLiteral("sync.device_names");
// the conflict copies of receipts kept in the receipts folder, one a line: "<stored file name>\t<label>"
inline const QString KConflictCopies = QStringLiteral("sync.conflict_copies");
// those of them no run's result has named yet, in the same form
inline const QString KUnnamedCopies = QStringLiteral("sync.conflict_copies_new");
// the space and this device's place in it
inline const QString KCreatePending = QStringLiteral("sync.create_pending"); // "1": the next run creates it
inline const QString KSpaceOk = QStringLiteral("sync.space_ok");             // "<space>@<kind>" checked
inline const QString KSeq = QStringLiteral("sync.seq");                      // the last package number used
inline const QString KSeqChecked = QStringLiteral("sync.seq_checked");       // "<device>@<space>@<kind>"
// Where this device began in the space, recorded when it began there (set-up, join, new code):
// "<first package number>@<tag of the space's code>". No number below it was ever written in that space.
// (Earlier versions kept a start worked out from a listing, "sync.seq_from"; a listing may lag, so it is
// not read.)
inline const QString KSeqStart = QStringLiteral("sync.seq_start");
// Numbers taken for a package whose upload has not been confirmed yet, as ranges ("3,7-9").
inline const QString KSeqOpen = QStringLiteral("sync.seq_open");
// The numbers still open (as KSeqOpen) when this device left a space, per space: "<prefix><tag of the
// space's code>". They are looked for there once it returns: only that space's store can say.
inline const QString KSeqOpenPrefix = QStringLiteral("sync.seq_open.");
// Numbers this device took and never wrote, as ranges: the device record tells the others, so they stop
// awaiting them.
inline const QString KSeqGivenUp = QStringLiteral("sync.seq_given_up");
// The numbers this device took in a space during its earlier stays there, as ranges, per space:
// "<prefix><tag of the space's code>". A return says where it first began and which numbers it used
// elsewhere meanwhile.
inline const QString KUsedPrefix = QStringLiteral("sync.used.");
// The numbers of its own this device still awaited in a space when it left it (after a restore), as
// ranges, per space: "<prefix><tag of the space's code>"; awaited again when it returns there.
inline const QString KOwnAwaitedPrefix = QStringLiteral("sync.own_awaited.");
// The tag of the space in which this device, unable to say where it began, proved what it holds with a
// snapshot of its own.
inline const QString KStartProven = QStringLiteral("sync.start_proven");
// "1": a damaged snapshot was found, the next compaction writes a new one whatever the limits say.
inline const QString KSnapshotDue = QStringLiteral("sync.snapshot_due");
// The highest stamp this device gave a version of a row; kept through a restore.
inline const QString KHlcLast = QStringLiteral("sync.hlc_last");
// Every stamp this device gives lies above it: after a restore, the highest it gave before.
inline const QString KHlcFloor = QStringLiteral("sync.hlc_floor");
// "<first>-<last>": the outbox entries a restore made for every row, which go out as the versions the
// rows are (their stamps kept), not as new ones; a row changed since has entries outside.
inline const QString KReannounce = QStringLiteral("sync.reannounce");
inline const QString KInitialized = QStringLiteral("sync.initialized"); // "1": every row was enqueued
inline const QString KRereadOwn = QStringLiteral("sync.reread_own");    // "1": read own packages again
// The own package numbers whose rows the restored backup holds: those up to its own read mark when it
// was taken (KRestoredOwn; empty when it cannot say) that it did not await then (KRestoredOwnLacks, as
// ranges). Only the others are read again.
inline const QString KRestoredOwn = QStringLiteral("sync.restored_own");
inline const QString KRestoredOwnLacks = QStringLiteral("sync.restored_own_lacks");
inline const QString KSnapshotApplied = QStringLiteral("sync.snapshot_applied"); // name of the last one
inline const QString KLastSnapshot = QStringLiteral("sync.last_snapshot");       // when this device wrote one
// The time part of the name of the last snapshot this device wrote ("yyyyMMddhhmmsszzz"): the next one's
// lies above it, whatever the clock says.
inline const QString KSnapshotStamp = QStringLiteral("sync.snapshot_stamp");
// What the snapshots listed last hold: a JSON object, snapshot name -> its covers and lacks.
inline const QString KSnapshotFacts = QStringLiteral("sync.snapshot_facts");
// per device of the space: "<prefix><device>"
inline const QString KReadPrefix = QStringLiteral("sync.read.");       // the highest package applied
inline const QString KAwaitedPrefix = QStringLiteral("sync.missing."); // package numbers awaited late
// The lowest package number of the device seen here (applied, or covered by a snapshot applied): a gap
// above it lies between two packages that device wrote in the space.
inline const QString KFirstSeenPrefix = QStringLiteral("sync.first.");
// The package numbers of a device removed from the space whose rows this device held when it forgot it,
// as ranges: a snapshot that holds no others of it brings nothing new, and is not taken again for it.
inline const QString KForgottenPrefix = QStringLiteral("sync.forgotten.");

} // namespace kx::synckey
