#pragma once
// The reminder writes a user causes: a reminder saved, completed (with its follow-up) or deleted, each
// in one transaction that announces chReminders.

#include "core/Model.h"

#include <QString>

namespace kx {

class TKXApp;

// Saves the reminder (a new one gets its id), then announces chReminders. Store errors pass on, and
// then nothing is announced.
void SaveReminder(TKXApp& app, TKXReminder& reminder);
// Saves the reminder as edited and completes it today (CompleteReminder on the repository) in one
// transaction, then announces chReminders. Returns the follow-up's id (empty: none). On failure
// nothing of it stays and nothing is announced.
QString SaveAndCompleteReminder(TKXApp& app, TKXReminder& reminder);
// Completes the stored reminder today, then announces chReminders; returns the follow-up's id.
QString CompleteReminder(TKXApp& app, const QString& reminderId);
// Deletes the reminder, then announces chReminders.
void DeleteReminder(TKXApp& app, const QString& reminderId);

} // namespace kx
