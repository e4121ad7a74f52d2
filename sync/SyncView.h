#pragma once
// What the user reads of synchronisation: the status as a level, headline, detail and suggested action,
// times relative to now, the one-line summary, history rows, what keeps old data in the storage and
// small display helpers for codes, device platforms, storage kinds and names from other devices. No
// state; reads the program's clock, the time zone and the UI language. Any thread.

#include "sync/SyncEngine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace kx {

enum TKXSyncLevel { slOff, slOk, slBusy, slWarn, slError };

enum TKXSyncAction {
    saNone,
    saSyncNow,        // offer an immediate sync
    saSignIn,         // sign in at the storage provider again
    saSwitchProvider, // choose another storage location
    saAcceptMove,     // follow a storage move
    saCheckCode,      // check or re-enter the sync code
    saChooseProvider, // re-enter the code, first, or choose the storage location the other devices use
};

// The presentation of a status; texts translated. A fresh view is off with empty texts and no action.
struct TKXSyncView {
    TKXSyncLevel Level = slOff;
    QString Headline;
    QString Detail;
    TKXSyncAction Action = saNone;
};

// The program's clock in UTC.
QDateTime SyncNowUtc();
// A UTC stamp (at least 19 characters, "2026-12-14T10:00:00Z") relative to nowUtc: "gerade eben",
// minutes, hours under 6 hours, then today / yesterday with the local time, or the local date and
// time. Empty when the stamp cannot be read; a stamp in the future is "gerade eben".
QString RelativeTimeText(const QString& stamp, const QDateTime& nowUtc);
// A UTC stamp as the local date and time ("14.10.2026, 11:00", in English with "h:mm AM"); empty when
// the stamp cannot be read.
QString LocalStampText(const QString& stamp);
// "Zuletzt synchronisiert: …" with the relative time of LastOk, or "Noch nicht synchronisiert".
QString LastSyncText(const TKXSyncStatus& status, const QDateTime& nowUtc);
// The code trimmed and split at "-", empty parts dropped.
QStringList CodeGroups(const QString& code);
// "win" → "Windows", "mac" → "Mac", "android" → "Android", "ios" → "iPhone/iPad", "" → "Gerät";
// other keys as they are.
QString PlatformText(const QString& platform);
// "smartphone" for phones, "monitor" otherwise.
QString PlatformIcon(const QString& platform);
// "archive" for the folder kind, "cloud" otherwise.
QString ProviderIcon(const QString& kind);
// The view of a status; desktop is false on the phone layout. A successful run that still awaits
// packages of another device (Awaited) or did not bring every receipt along (SyncReceiptsNotSynced
// above 0) is a warning, never "Alles synchronisiert". Its headline says the data is synchronised and,
// first, how many packages of which device a damaged object keeps from here (their Damaged: "Daten
// synchronisiert, 1 Paket von Werkstatt fehlt"), else how many are on their way (Count - Damaged:
// "Daten synchronisiert, 2 Pakete von Werkstatt unterwegs"), with several devices their number instead
// of a name, else how many receipts are not ("Daten synchronisiert, 2 Belege nicht"), the singular for
// one; the device's name as ForeignDeviceName makes it, the counts exact. Its action stays that of ssOk,
// and so does its detail unless packages are awaited: then it says the changes are sent. ssSpaceMissing
// names the likely cause, a code changed on another device, and offers the code first. The other states
// keep their headlines whatever the status names. Holds and damaged objects alone leave the view as it
// is: the status card names them.
TKXSyncView SyncViewOf(const TKXSyncStatus& status, bool desktop);
// How many receipts the status names as not synchronised: those the last run left out and those above
// the upload limit, a name on both lists counted once. Conflict copies do not count: their receipts
// are synchronised.
qsizetype SyncReceiptsNotSynced(const TKXSyncStatus& status);
// "nicht eingerichtet", "aktiv über Velteric Cloud" or "aktiv über <provider>".
QString SyncSummaryText(const TKXSyncStatus& status);
// "%d Belege über 24 MB werden nicht synchronisiert" for the status's receipts above the upload limit
// (the singular for one); empty when there are none.
QString SyncTooLargeText(const TKXSyncStatus& status);
// "%d Konfliktkopien von Belegen im Belegordner" for the status's conflict copies (the singular for
// one); empty when there are none.
QString SyncConflictCopiesText(const TKXSyncStatus& status);
// "%d Belege wurden ausgelassen" for the receipts the status names as left out (the singular for one);
// empty when there are none.
QString SyncSkippedText(const TKXSyncStatus& status);
// The lines of the packages awaited, by device in the status's order: first those a damaged object holds
// up ("1 Paket von Werkstatt fehlt: ein beschädigtes Objekt im Speicher hält es auf.") with who heals
// them ("Büro ersetzt es bei seinem nächsten Abgleich.", or "Kein Gerät kann es ersetzen." without a
// Healer), then those on their way ("2 Pakete von Werkstatt sind noch unterwegs"), the singular for
// one; devices with none of a kind have no line of it. A device's name is shown as ForeignDeviceName
// makes it, and as text: a "%d" or "%s" in it stays.
QStringList SyncAwaitedTexts(const TKXSyncStatus& status);
// Whether packages are truly on their way (some Count above its Damaged): only they arrive on their own.
bool SyncAwaitsOnTheWay(const TKXSyncStatus& status);
// The way out where no device can replace what a damaged object holds up (an Awaited entry with Damaged
// and no Healer): the damaged objects' places, StoragePlace before each name ("Entferne oder ersetze das
// beschädigte Objekt im Speicher: /home/u/Sync/Karvex-Sync/<space>/pk/…"; at most three, named like
// SyncDamagedText does, the rest counted), or where the user cannot reach the storage (StoragePlace
// empty: the maker's cloud) a new sync code from this layout. Empty when every such entry has a Healer.
QString SyncDamagedWayOutText(const TKXSyncStatus& status, bool desktop);
// Whether the page shows the devices as last known (TKXSyncEngine::LastKnownDevices) rather than read
// now: the space of the code is gone (ssSpaceMissing), so there is nothing to read.
bool SyncShowsLastKnownDevices(const TKXSyncStatus& status);
// The line over the devices last known: "Zuletzt bekannt – …", or that none is known (any false).
QString SyncLastKnownDevicesText(bool any);
// How long a device may have been away before the status card says that its record keeps old data in
// the storage, in days by the program's clock.
inline constexpr int KHoldShownAfterDays = 60;
// A name another device gave itself (its record, the service's device list), ready to stand inside a
// sentence: control and format characters removed (bidi overrides and isolates, marks, byte order marks;
// the joiners that shape a word stay), line breaks, tabs and runs of blanks made one blank, cut to at
// most 40 characters as the user sees them (a surrogate pair or a letter with its marks stays whole),
// the last one "…", and set between FSI (U+2068) and PDI (U+2069), so a right-to-left name keeps the
// sentence around it in its order. When nothing is left: fallback ("Gerät" when that is empty), as it is.
QString ForeignDeviceName(const QString& name, const QString& fallback = QString());
// Whether the page offers to sign another device out of the space: on the computer, and only where the
// maker's service keeps the space's device list.
bool SyncDeviceRemovalOffered(const TKXSyncStatus& status, bool desktop);
// One line per device whose record keeps packages from removal (Holds), in the status's order: a record
// that cannot be read, or a device away for KHoldShownAfterDays days or more from its LastSeen (or that
// does not say when it was last active) - what keeps old data in the storage, and the way out from this
// layout. Where the maker's service keeps the device list and that list holds the device (or is not
// loaded: devices null), the way out is signing it out: below under "Geräte" on the computer, on the
// computer from a phone; else only a new sync code helps. A device is named as the loaded list names it
// (by its id), else as its record does (hold.Device; for a record that cannot be read, the name last
// known); a record that cannot be read of a device whose name is not known is that of "ein unbekanntes
// Gerät". A record that cannot be read is said to be written anew by its device's next run. Devices seen
// within the days are left out.
QStringList SyncHoldTexts(const TKXSyncStatus& status, const std::vector<TKXSyncDevice>* devices,
                          const QDateTime& nowUtc, bool desktop);
// "%d beschädigte Objekte im Speicher wurden übersprungen: a, b, c und 2 weitere" for the status's
// damaged objects (the singular for one); at most three names, each made ready like a device's name but
// cut to 80 characters ("?" when nothing is left of it); empty when there are none.
QString SyncDamagedText(const TKXSyncStatus& status);
// Each receipt left out with why, in the language of the moment: "Rechnung (2026/a1.pdf): beschädigt".
QStringList SyncSkippedNames(const TKXSyncStatus& status);
// One history row: the status text of a failed run, the counts of a run that moved rows, or
// "keine Änderungen".
QString SyncRunText(const TKXSyncRun& run);

// Registers the unit's text pairs.
void RegisterSyncViewTexts();

} // namespace kx
