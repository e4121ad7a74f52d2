#pragma once
// Helpers of the kit's widget tests: a shell that records what is asked of it, and a page that tracks
// changes, so that fields can be driven as a user would drive them.

#include "ui/Page.h"

#include <gtest/gtest.h>
#include <vector>

namespace kx::test {

// Records pickers and toasts; every other operation does nothing.
class TRecordingShell : public IKXShell {
public:
    void Navigate(const QString&, const QString&) override {}
    void Push(const QString&, const QString&) override {}
    void Pop() override {}
    void Toast(const QString& text, bool isError) override { Toasts.push_back({text, isError}); }
    void Confirm(const QString&, std::function<void()>) override {}
    void ConfirmEx(const QString&, const QString&, const QString&, const QString&,
                   std::function<void()>) override {}
    void GuardLeave(std::function<void()> action, bool) override { action(); }
    void ShowPicker(const QString& title, const std::vector<TKXChoiceItem>& items, const QString& selectedKey,
                    TKXPickerResult onResult) override {
        PickerTitle = title;
        PickerItems = items;
        PickerSelected = selectedKey;
        PickerResult = std::move(onResult);
        ++Pickers;
    }
    TKXFormFactor FormFactor() const override { return ffDesktop; }
    QWidget* Form() override { return nullptr; }
    void ChooseVehicle() override {}
    void NewEntry() override {}
    void CloseDialog() override {}

    int Pickers = 0;
    QString PickerTitle;
    std::vector<TKXChoiceItem> PickerItems;
    QString PickerSelected;
    TKXPickerResult PickerResult;
    std::vector<std::pair<QString, bool>> Toasts;
};

// A built page with change tracking on, 600 wide; tests put their widgets into Body.
class TEditPage : public TKXPage {
public:
    explicit TEditPage(IKXShell* shell) : TKXPage(nullptr) {
        SetShell(shell);
        FTrackChanges = true;
        SetSize(600, 800);
        Rebuild();
    }
    void BuildContent() override {}
};

} // namespace kx::test
