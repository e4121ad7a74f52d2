// The start-up tasks: once the application context has started, book the due recurring costs, make
// the automatic backup when due and start the notifier and the price alarm.
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "logic/SeriesRun.h"
#include "reports/Backup.h"
#include "ui/Notify.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <exception>

namespace kx {

namespace {

// Holds the message of a failed automatic backup; it is emptied when a later backup step runs
// without error.
const QString KBackupErrorKey = QStringLiteral("backup_auto_error");
constexpr int KBackupIntervalDays = 7;
constexpr int KBackupKeep = 10;

void Log(const QString& text) {
    qDebug().noquote() << QStringLiteral("KX Start-Aufgaben: ") + text;
}

QString CurrentMessage() {
    return UserMessageOf(std::current_exception());
}

void BookSeries(TKXApp& app, const TKXStartupSteps& steps) {
    try {
        const int count = steps.BookSeries(app.Repo(), TKXClock::Today());
        Log(QStringLiteral("%1 Serienbuchungen").arg(count));
        // Announced only when something was booked, which spares the listeners needless work.
        if (count > 0)
            app.Changed(chEntries);
    } catch (...) {
        Log(QStringLiteral("Serien fehlgeschlagen: ") + CurrentMessage());
    }
}

void AutoBackup(TKXApp& app, const TKXStartupSteps& steps) {
    try {
        const QString path = steps.AutoBackup(app.Store(), TKXClock::Now());
        Log(QStringLiteral("automatische Sicherung: ") + path);
        if (!app.Setting(KBackupErrorKey).isEmpty())
            app.SetSetting(KBackupErrorKey, QString());
        if (!path.isEmpty())
            app.Changed(chSettings);
    } catch (...) {
        const QString message = CurrentMessage();
        Log(QStringLiteral("Sicherung fehlgeschlagen: ") + message);
        // Storing the message can itself fail, for instance when the cause is a full disk. The
        // inner catch keeps that from stopping the notifier's start.
        try {
            app.SetSetting(KBackupErrorKey, message);
            app.Changed(chSettings);
        } catch (...) {
            Log(QStringLiteral("Sicherung fehlgeschlagen: ") + CurrentMessage());
        }
    }
}

// The notifier and the price alarm are guarded like the steps before them, so that a failure there
// is logged instead of reaching the event loop.
void StartNotifier(const TKXStartupSteps& steps) {
    TKXNotifier& notifier = steps.Notifier ? *steps.Notifier : TKXNotifier::Current();
    try {
        notifier.Start();
    } catch (...) {
        Log(QStringLiteral("Mitteilungen fehlgeschlagen: ") + CurrentMessage());
    }
    // Guarded separately, so the price alarm also starts when the reminders failed. If Start
    // raised during planning, its listener is already registered and a later change plans again.
    try {
        notifier.StartPrice();
    } catch (...) {
        Log(QStringLiteral("Preisalarm fehlgeschlagen: ") + CurrentMessage());
    }
}

// Attempts are numbered 0 to 50, each at least 200 ms after the one before, so it gives up after
// 51 attempts, about 10.2 seconds at the earliest.
void RunAttempt(int attempt, const TKXStartupSteps& steps) {
    if (TKXApp::Current().Started()) {
        RunStartupTasks(steps);
        return;
    }
    if (attempt >= KStartupMaxAttempt) {
        Log(QStringLiteral("App nicht gestartet"));
        return;
    }
    QueueStartupTasks(attempt + 1, steps);
}

} // namespace

// Notifier stays null, so the program's notifier is looked up, and if need be created, only when
// the tasks run.
TKXStartupSteps DefaultStartupSteps() {
    TKXStartupSteps steps;
    steps.BookSeries = RunDueSeries;
    steps.AutoBackup = [](TKXStore& store, TDateTime now) {
        return AutoBackupIfDue(store, KBackupIntervalDays, KBackupKeep, QString(), now);
    };
    return steps;
}

void StartStartupTasks() {
    QueueStartupTasks(0);
}

void QueueStartupTasks(int attempt, TKXStartupSteps steps) {
    // The application object is the timer's context, so a pending attempt is dropped when the
    // application ends. The steps are moved into the callback because they must outlive this call.
    QTimer::singleShot(KStartupRetryMs, QCoreApplication::instance(), [attempt, steps = std::move(steps)] {
        try {
            RunAttempt(attempt, steps);
        } catch (...) {
            Log(CurrentMessage());
        }
    });
}

void RunStartupTasks(const TKXStartupSteps& steps) {
    TKXApp& app = TKXApp::Current();
    // The version must be set before the backup that records it. The series are booked before the
    // backup too, so it runs on a store that already has the new bookings.
    SetBackupAppVersion(QStringLiteral("1.0.0"));
    BookSeries(app, steps);
    AutoBackup(app, steps);
    StartNotifier(steps);
}

} // namespace kx
