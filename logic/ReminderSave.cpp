#include "logic/ReminderSave.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/Insights.h"

namespace kx {

namespace {

// A save completes the reminder when it marks done what is stored open, or a new reminder; a done
// one edited, or switched back to open, is only saved.
bool SaveCompletesReminder(const std::optional<TKXReminder>& stored, const TKXReminder& edited) {
    if (edited.DoneAt <= 0)
        return false;
    return !stored || (!stored->Deleted && stored->DoneAt <= 0);
}

// Stores the reminder open, then completes it on doneDate the one way every completion takes, so its
// follow-up is made by the same rule; joins the caller's transaction. reminder becomes what is stored.
QString SaveOpenThenComplete(TKXRepo& repo, TKXReminder& reminder, TDate doneDate) {
    reminder.DoneAt = KNoDate;
    repo.Save(reminder);
    const QString nextId = CompleteReminder(repo, reminder.Id, doneDate);
    if (std::optional<TKXReminder> stored = repo.LoadReminder(reminder.Id))
        reminder = std::move(*stored);
    return nextId;
}

} // namespace

TKXReminderSaved SaveReminder(TKXApp& app, TKXReminder& reminder) {
    TKXReminderSaved saved;
    // A copy: a failed save leaves the caller's reminder as it was edited.
    TKXReminder written = reminder;
    RunInTransaction(app.Store(), [&] {
        TKXRepo& repo = app.Repo();
        const std::optional<TKXReminder> stored =
            written.Id.isEmpty() ? std::nullopt : repo.LoadReminder(written.Id);
        saved.Completed = SaveCompletesReminder(stored, written);
        if (saved.Completed)
            saved.NextId = SaveOpenThenComplete(repo, written, written.DoneAt);
        else
            repo.Save(written);
    });
    reminder = std::move(written);
    app.Changed(chReminders);
    return saved;
}

QString SaveAndCompleteReminder(TKXApp& app, TKXReminder& reminder) {
    QString nextId;
    TKXReminder written = reminder;
    RunInTransaction(app.Store(),
                     [&] { nextId = SaveOpenThenComplete(app.Repo(), written, TKXClock::Today()); });
    reminder = std::move(written);
    app.Changed(chReminders);
    return nextId;
}

QString CompleteReminder(TKXApp& app, const QString& reminderId) {
    const QString nextId = CompleteReminder(app.Repo(), reminderId, TKXClock::Today());
    app.Changed(chReminders);
    return nextId;
}

void DeleteReminder(TKXApp& app, const QString& reminderId) {
    app.Repo().DeleteReminder(reminderId);
    app.Changed(chReminders);
}

} // namespace kx
