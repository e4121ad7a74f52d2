#pragma once
// What the user reads of the sync status: its level and headline, and when the last sync succeeded
// as a time relative to now, and the texts the window and the pages show of it, which the sync library
// may replace with texts of its own.

#include "ui/Hosts.h"

#include <QDateTime>
#include <QString>
#include <functional>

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

// ---- what the window and the pages show of the sync state ----

// The texts of a sync status. The sync library installs its own; until then the readings above stand
// in for the view and the last sync, and "aktiv" or "nicht eingerichtet" for the summary.
struct TKXSyncTexts {
    std::function<TKXSyncView(const TKXSyncStatus& status, bool desktop)> ViewOf;
    std::function<QString(const TKXSyncStatus& status, const QDateTime& nowUtc)> LastSync;
    std::function<QString(const TKXSyncStatus& status)> Summary;
};

// Replaces the texts; an empty member keeps the stand-in for that one. Main thread, at start (tests).
void SetSyncTexts(TKXSyncTexts texts);
TKXSyncView SyncViewOf(const TKXSyncStatus& status, bool desktop);
QString LastSyncText(const TKXSyncStatus& status, const QDateTime& nowUtc);
QString SyncSummaryText(const TKXSyncStatus& status);

} // namespace kx
