#pragma once
// The overview page on a temporary database with the sample data, shown by a shell that records
// where the page sends the user.

#include "catalog/App.h"
#include "pages/Overview.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

// Records navigation and toasts; the form factor is set by the test.
class TOverviewShell : public IKXShell {
public:
    void Navigate(const QString& route, const QString& param) override {
        Calls << "navigate " + route + param;
    }
    void Push(const QString& route, const QString& param) override { Calls << "push " + route + " " + param; }
    void Pop() override {}
    void Toast(const QString& text, bool isError) override { Toasts << (isError ? "error: " : "") + text; }
    void Confirm(const QString&, std::function<void()>) override {}
    void ConfirmEx(const QString&, const QString&, const QString&, const QString&,
                   std::function<void()>) override {}
    void GuardLeave(std::function<void()> action, bool) override { action(); }
    void ShowPicker(const QString&, const std::vector<TKXChoiceItem>&, const QString&,
                    TKXPickerResult) override {}
    TKXFormFactor FormFactor() const override { return Factor; }
    QWidget* Form() override { return nullptr; }
    void ChooseVehicle() override { Calls << "choose vehicle"; }
    void NewEntry() override { Calls << "new entry"; }
    void CloseDialog() override {}

    TKXFormFactor Factor = ffDesktop;
    QStringList Calls;
    QStringList Toasts;
};

class OverviewPageTest : public ::testing::Test {
protected:
    OverviewPageTest();
    ~OverviewPageTest() override;

    // Writes the sample data (car, tractor, motorcycle, trailer) for today.
    void AddDemo();
    // The id of the live vehicle of that type (vt.car ...); empty when there is none.
    QString VehicleOfType(const char* typeId);
    // Builds the page for the current vehicle at that size and form factor in language lang.
    TKXOverviewPage& Show(TKXFormFactor factor, double width, double height = 900);
    // Grows the page to its whole content and saves it as name.png in the screenshot folder.
    QImage Screenshot(const QString& name);

    // Texts of the visible labels and wrapped texts of the page, in tree order.
    QStringList VisibleTexts() const;

    TFixedClock FClock;
    TTempStore FStore;
    TOverviewShell FShell;
    std::unique_ptr<TKXOverviewPage> FPage;
};

} // namespace kx::test
