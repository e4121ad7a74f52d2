#pragma once
// What the widget kit needs of the program around it: error toasts, the unsaved-edits mark and the
// choice list, reached through one small interface that the program sets at start.

#include <QString>
#include <functional>
#include <vector>

class QObject;

namespace kx {

// One entry of a choice list: the key handed back, the text shown, the indent depth (0 = top level)
// and an icon name (empty: none).
struct TKXChoiceItem {
    QString Key;
    QString Text;
    int Level = 0;
    QString Icon;
};

// Receives the key the user chose in the picker.
using TKXPickerResult = std::function<void(const QString& key)>;

// The kit's window on the program: the shell implements it and sets it at start. Every operation
// gets the control it is about as context and finds the page and main window from there. Main
// thread only; the operations never raise.
class IKXKitHost {
public:
    virtual ~IKXKitHost() = default;
    // Shows message as an error toast of the window context belongs to; nothing when it has none.
    virtual void ShowError(QObject* context, const QString& message) = 0;
    // The user changed the value of context: its page has unsaved edits.
    virtual void MarkEdited(QObject* context) = 0;
    // Opens the searchable choice list of the window context belongs to; onResult gets the chosen key
    // after the list closed. Nothing happens when context is on no page of a window.
    virtual void ShowPicker(QObject* context, const QString& title, const std::vector<TKXChoiceItem>& items,
                            const QString& selectedKey, TKXPickerResult onResult) = 0;
};

// Puts host in place (nullptr: none; the kit then only logs failures and ignores the rest). The
// caller keeps host alive while it is set. Main thread, at start.
void SetKitHost(IKXKitHost* host);
// The host set, or nullptr.
IKXKitHost* KitHost();
// MarkEdited of the host; nothing without one.
void MarkEdited(QObject* context);

} // namespace kx
