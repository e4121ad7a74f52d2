#pragma once
// What the user reads of the sync status: its level and headline, and when the last sync succeeded
// as a time relative to now. SyncViewOf and LastSyncText (ui/PagesCore.h) answer with these until
// the sync library installs texts of its own.

#include "ui/Hosts.h"

#include <QDateTime>
#include <QString>

namespace kx {

enum TKXSyncLevel { slOff, slOk, slBusy, slWarn, slError };

// The presentation of a sync status. A fresh view is off with an empty headline.
struct TKXSyncView {
    TKXSyncLevel Level = slOff;
    QString Headline; // translated
};

// The view of a status: off when not enabled, busy while running, else by the state; a state without
// a row of its own reads as a failed sync.
TKXSyncView StatusViewOf(const TKXSyncStatus& status, bool desktop);

// A UTC stamp ("2026-12-14T10:00:00Z", at least 19 characters) relative to nowUtc: "gerade eben",
// minutes, hours under 6 hours, then today / yesterday with the local time, or the local date and
// time. Empty when the stamp cannot be read; a stamp in the future is "gerade eben".
QString RelativeTimeText(const QString& stamp, const QDateTime& nowUtc);
// "Zuletzt synchronisiert: …" with the relative time of LastOk, or "Noch nicht synchronisiert".
QString StatusLastSyncText(const TKXSyncStatus& status, const QDateTime& nowUtc);

} // namespace kx
