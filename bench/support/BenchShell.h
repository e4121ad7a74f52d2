#pragma once
// What the page and widget benchmarks share: a shell without a window, a generated fleet behind the
// application context, and a data folder of their own.

#include "bench/support/FleetGenerator.h"
#include "ui/Page.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace benchmark {
class State;
}

namespace kx::bench {

// Answers every call with nothing (a leave guard runs its action); an error toast means the page
// failed, which stops the run.
class TBenchShell : public IKXShell {
public:
    void Navigate(const QString&, const QString&) override {}
    void Push(const QString&, const QString&) override {}
    void Pop() override {}
    void Toast(const QString& text, bool isError) override;
    void Confirm(const QString&, std::function<void()>) override {}
    void ConfirmEx(const QString&, const QString&, const QString&, const QString&,
                   std::function<void()>) override {}
    void GuardLeave(std::function<void()> action, bool) override { action(); }
    void ShowPicker(const QString&, const std::vector<TKXChoiceItem>&, const QString&,
                    TKXPickerResult) override {}
    TKXFormFactor FormFactor() const override { return Factor; }
    QWidget* Form() override { return nullptr; }
    void ChooseVehicle() override {}
    void NewEntry() override {}
    void CloseDialog() override {}

    // Takes the form factor and gives page this shell and the size of a window of that form factor:
    // 400 wide on the phone, desktopWidth on the desktop, 900 high. The shell must outlive the page's
    // use of it.
    void Place(TKXPage& page, TKXFormFactor factor, int desktopWidth = 1100);

    TKXFormFactor Factor = ffDesktop;
};

// Measures each rebuild of a shown page together with the event loop's turn after it (the work the
// rebuild posted), as a data change rebuilds the page in the program.
void MeasureRebuilds(benchmark::State& state, TKXPage& page);

// The form factor a benchmark's "phone" argument names: 0 the desktop, anything else the phone.
inline TKXFormFactor PhoneArg(std::int64_t arg) {
    return arg != 0 ? ffMobile : ffDesktop;
}

// A generated fleet made the application context, started, with the program clock fixed at now. One at
// a time: the context works on one store. BenchApp holds it and frees the context first, while the
// engine can still close its files.
class TBenchApp {
public:
    TBenchApp(const TFleetSize& size, const QDateTime& now);
    const TFleet& Fleet() const { return FDatabase.Fleet(); }

private:
    TFleetDatabase FDatabase;
};

// The one application context of a benchmark program: made on first use, and made again (the old one
// released first) when a benchmark asks for another fleet or another time. Benchmarks that share a
// fleet are registered next to each other, so that each fleet is generated once. RunBenchmarks
// releases it at the end.
TBenchApp& BenchApp(const TFleetSize& size, const QDateTime& now);
// Frees the context and then the fleet behind it; nothing when no fleet was made.
void ReleaseBenchApp();
// Makes vehicle index of the fleet BenchApp(size, now) gives the current vehicle; returns its id.
QString SelectVehicle(const TFleetSize& size, const QDateTime& now, int index);
// Makes the busy car of TwoBusyVehicles() the current vehicle, the clock at noon of the fleet's last
// day; returns its id.
QString SelectBusyVehicle();

// A data folder of its own (a temporary folder made the program's data root, for attachments and
// thumbnails) with an empty database in it made the application context, started, and one car
// "Golf". Undoes all of it when destroyed. A failed start stops the run.
class TBenchDataFolder {
public:
    TBenchDataFolder();
    ~TBenchDataFolder();
    TBenchDataFolder(const TBenchDataFolder&) = delete;
    TBenchDataFolder& operator=(const TBenchDataFolder&) = delete;

    QString FilePath(const QString& name) const { return FDir.filePath(name); }
    // The car's id.
    const QString& Vehicle() const { return FVehicle; }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TKXStore> FStore;
    QString FVehicle;
};

} // namespace kx::bench
