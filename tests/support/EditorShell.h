#pragma once
// A shell for the page and widget tests: records what a page asks of the main window, answers the picker
// and the confirmation as the test says, and runs queued work on demand.

#include "ui/Page.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <vector>

namespace kx::test {

class TEditorShell : public IKXShell {
public:
    void Navigate(const QString& route, const QString& param) override {
        Calls << "navigate " + route + (param.isEmpty() ? QString() : " " + param);
    }
    void Push(const QString& route, const QString& param) override { Calls << "push " + route + " " + param; }
    void Pop() override { Calls << "pop"; }
    void Toast(const QString& text, bool isError) override { Toasts << (isError ? "error: " : "") + text; }
    void Confirm(const QString& text, std::function<void()> onOk) override {
        Questions << text;
        if (ConfirmAnswer)
            onOk();
    }
    void ConfirmEx(const QString& title, const QString&, const QString&, const QString&,
                   std::function<void()> onOk) override {
        Confirm(title, std::move(onOk));
    }
    void GuardLeave(std::function<void()> action, bool) override { action(); }
    // Keeps the request; the test answers it through PickerResult.
    void ShowPicker(const QString& title, const std::vector<TKXChoiceItem>& items, const QString& selectedKey,
                    TKXPickerResult onResult) override {
        ++Pickers;
        PickerTitle = title;
        PickerItems = items;
        PickerSelected = selectedKey;
        PickerResult = std::move(onResult);
    }
    TKXFormFactor FormFactor() const override { return Factor; }
    QWidget* Form() override { return nullptr; }
    void ChooseVehicle() override { Calls << "choose vehicle"; }
    void NewEntry() override { Calls << "new entry"; }
    void CloseDialog() override {}

    // Runs the work queued to the main thread so far (and what that work queues in turn).
    static void Flush() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    TKXFormFactor Factor = ffDesktop;
    bool ConfirmAnswer = true;
    QStringList Calls;
    QStringList Toasts;
    QStringList Questions;
    int Pickers = 0;
    QString PickerTitle;
    std::vector<TKXChoiceItem> PickerItems;
    QString PickerSelected;
    TKXPickerResult PickerResult;
};

} // namespace kx::test
