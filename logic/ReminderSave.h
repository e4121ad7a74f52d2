#pragma once
// The reminder writes a user causes: a reminder saved, completed (with its follow-up) or deleted, each
// in one transaction that announces chReminders.

#include "core/Model.h"

#include <QString>

namespace kx {

class TKXApp;

// What a save did beyond storing the reminder as edited.
struct TKXReminderSaved {
    bool Completed = false; // the save marked an open (or new) reminder done and completed it
    QString NextId;         // the follow-up's id; empty without one
};

// Saves the reminder (a new one gets its id), then announces chReminders. A save that marks an open
// or new reminder done (DoneAt set) completes it on its DoneAt as CompleteReminder does, with its
// follow-up, in the same transaction; a done reminder edited or switched back to open is only saved.
// reminder receives what was stored. Store errors pass on; then nothing of it stays, reminder is
// unchanged and nothing is announced.
TKXReminderSaved SaveReminder(TKXApp& app, TKXReminder& reminder);
// Saves the reminder as edited and completes it today (CompleteReminder on the repository) in one
// transaction, then announces chReminders. Returns the follow-up's id (empty: none). On failure
// nothing of it stays and nothing is announced.
QString SaveAndCompleteReminder(TKXApp& app, TKXReminder& reminder);
// Completes the stored reminder today, then announces chReminders; returns the follow-up's id.
QString CompleteReminder(TKXApp& app, const QString& reminderId);
// Deletes the reminder, then announces chReminders.
void DeleteReminder(TKXApp& app, const QString& reminderId);

} // namespace kx
