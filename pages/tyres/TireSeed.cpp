// Sample tyre sets from the command line.
#include "pages/tyres/TireSeed.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Text.h"
#include "logic/Demo.h"
#include "logic/TireSave.h"
#include "logic/Tires.h"
#include "ui/Page.h"
#include "ui/kit/Routines.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace kx {

namespace {

// The program's main window: the top-level widget that is a shell, once the context has started.
IKXShell* StartedMainWindow() {
    // Answers nullptr until the context has started, which Tick takes as "not yet" and polls
    // again.
    if (!TKXApp::Current().Started())
        return nullptr;
    // The run-time cast tests for the shell interface, so top-level widgets that do not implement
    // it are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shell = dynamic_cast<IKXShell*>(widget))
            return shell;
    return nullptr;
}

// The oldest live set of the vehicle that is not fitted and has a storage place; empty when none.
QString StoredSetOf(TKXRepo& repo, const QString& vehicleId) {
    const TKXTireSet* found = nullptr;
    // The list has to outlive the loop, because found points into it; the id is read out before
    // the list goes.
    const std::vector<TKXTireSet> sets = repo.TireSets(vehicleId);
    // The strict comparison keeps the earlier one in list order when two sets share a creation
    // time. A storage place made of blanks counts as none.
    for (const TKXTireSet& set : sets)
        if (!set.Active && !set.Storage.trimmed().isEmpty() && (!found || set.CreatedAt < found->CreatedAt))
            found = &set;
    return found ? found->Id : QString();
}

QString FittedSetOf(TKXRepo& repo, const QString& vehicleId) {
    const std::vector<TKXTireSet> sets = repo.TireSets(vehicleId);
    const int index = ActiveSetIndex(sets);
    return index >= 0 ? sets[index].Id : QString();
}

} // namespace

QString ReadCommandLineValue(const QStringList& arguments, const QString& name) {
    const QString prefix = name + QLatin1Char('=');
    for (QString argument : arguments) {
        // The loop variable is a copy, so dropping the marks leaves the caller's list alone.
        // "--tireseed=1" and "/tireseed=1" both become "tireseed=1".
        while (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/')))
            argument.remove(0, 1);
        // The prefix includes the "=", so "tireseeds=1" does not match "tireseed". The first match
        // ends the search even when its value is empty, which callers cannot tell from a missing
        // argument.
        if (StartsWithAscii(argument, prefix))
            return argument.mid(prefix.size());
    }
    return {};
}

QString FirstVehicleOfType(TKXRepo& repo, const QString& vehicleTypeKey) {
    const std::vector<TKXVehicle> vehicles = repo.Vehicles(true);
    const TKXVehicle* first = nullptr;
    for (const TKXVehicle& vehicle : vehicles) {
        if (vehicle.VehicleTypeId != vehicleTypeKey)
            continue;
        // The creation time only decides between equal sort numbers; on a full tie the vehicle
        // listed first stays.
        if (!first || vehicle.Sort < first->Sort ||
            (vehicle.Sort == first->Sort && vehicle.CreatedAt < first->CreatedAt))
            first = &vehicle;
    }
    return first ? first->Id : QString();
}

void RunTireSeed(IKXShell* shell, const QString& mode) {
    TKXApp& app = TKXApp::Current();
    TKXRepo& repo = app.Repo();
    // Runs before the mode is looked at, so the samples are added even without a mode or shell,
    // and the pages opened below find them stored.
    AddSampleTireSets(app, TKXClock::Now());
    const QString m = AsciiLower(mode);
    if (m.isEmpty() || !shell)
        return;
    QString car = FirstVehicleOfType(repo, QStringLiteral("vt.car"));
    // The current vehicle wins over the first car. The modes "stored", "event" and "new" use this
    // id, while "agri", "moto" and "trailer" look up a vehicle of their own type.
    if (const QString current = app.CurrentVehicleId(); !current.isEmpty())
        car = current;
    const QString tires = QStringLiteral("tires");
    if (m == u"tires") {
        shell->Push(tires, QString());
    } else if (m == u"stored") {
        if (const QString stored = StoredSetOf(repo, car); !stored.isEmpty())
            shell->Push(QStringLiteral("tireset_edit"), stored);
    } else if (m == u"event") {
        // Builds "new:<set id>:2", where 2 is the event kind the editor starts with.
        shell->Push(QStringLiteral("tire_event_edit"),
                    QStringLiteral("new:%1:2").arg(FittedSetOf(repo, car)));
    } else if (m == u"change") {
        shell->Push(QStringLiteral("tire_change"), QString());
    } else if (m == u"vehicle") {
        shell->Navigate(QStringLiteral("vehicle"), QString());
    } else if (m == u"entry") {
        shell->Push(QStringLiteral("entry_edit"), QStringLiteral("new:tire"));
    } else if (m == u"new") {
        shell->Push(QStringLiteral("tireset_edit"), "new:" + car);
    } else if (m == u"agri") {
        shell->Push(tires, FirstVehicleOfType(repo, QStringLiteral("vt.tractor")));
    } else if (m == u"moto") {
        shell->Push(tires, FirstVehicleOfType(repo, QStringLiteral("vt.motorcycle")));
    } else if (m == u"trailer") {
        shell->Push(tires, FirstVehicleOfType(repo, QStringLiteral("vt.trailer")));
    }
}

// The timer is a child of the seeder and ends with it. The first poll comes one interval after
// construction, not at once.
TKXTireSeeder::TKXTireSeeder(QObject* parent, QString mode, std::function<IKXShell*()> ready)
    : QObject(parent), FTimer(new QTimer(this)), FMode(std::move(mode)), FReady(std::move(ready)) {
    FTimer->setInterval(KIntervalMs);
    connect(FTimer, &QTimer::timeout, this,
            [this] { RunGuarded(nullptr, "tyre seeder", [this] { Tick(); }); });
    FTimer->start();
}

bool TKXTireSeeder::Running() const {
    return FTimer->isActive();
}

void TKXTireSeeder::Tick() {
    // Counted before the check below: 61 is the first count above KMaxTries (60), so polling ends
    // after about 55 seconds (61 × 900 ms). The shell is asked for first, so that last tick can
    // still succeed.
    ++FTries;
    if (IKXShell* shell = FReady ? FReady() : nullptr) {
        // Stopped before the seed runs, so an event loop nested in opening a page cannot start it
        // a second time.
        FTimer->stop();
        RunTireSeed(shell, FMode);
        return;
    }
    if (FTries > KMaxTries)
        FTimer->stop();
}

TKXTireSeeder* StartTireSeeder(const QStringList& arguments) {
    // The application object becomes the parent, so it must exist already. An empty "tiretest"
    // value does not prevent arming; the seed then only adds the samples.
    if (ReadCommandLineValue(arguments, QStringLiteral("tireseed")).isEmpty() ||
        !QCoreApplication::instance())
        return nullptr;
    return new TKXTireSeeder(QCoreApplication::instance(),
                             ReadCommandLineValue(arguments, QStringLiteral("tiretest")), StartedMainWindow);
}

} // namespace kx
