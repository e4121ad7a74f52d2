#include "logic/ReminderSave.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/Insights.h"

namespace kx {

void SaveReminder(TKXApp& app, TKXReminder& reminder) {
    app.Repo().Save(reminder);
    app.Changed(chReminders);
}

QString SaveAndCompleteReminder(TKXApp& app, TKXReminder& reminder) {
    QString nextId;
    RunInTransaction(app.Store(), [&] {
        app.Repo().Save(reminder);
        nextId = CompleteReminder(app.Repo(), reminder.Id, TKXClock::Today());
    });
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
