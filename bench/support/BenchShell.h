#pragma once
// What the page and widget benchmarks share: a shell without a window and a generated fleet behind the
// application context.

#include "bench/support/FleetGenerator.h"
#include "ui/Page.h"

#include <QDateTime>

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

    TKXFormFactor Factor = ffDesktop;
};

// A generated fleet made the application context, started, with the program clock fixed at now. One at
// a time: the context works on one store. Release it (TKXApp::FreeCurrent first) while the engine can
// still close its files.
class TBenchApp {
public:
    TBenchApp(const TFleetSize& size, const QDateTime& now);
    const TFleet& Fleet() const { return FDatabase.Fleet(); }

private:
    TFleetDatabase FDatabase;
};

} // namespace kx::bench
