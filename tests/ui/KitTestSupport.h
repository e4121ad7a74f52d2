#pragma once
// Helpers of the kit's widget tests: a shell that records what is asked of it, a page that tracks
// changes, and key and focus events, so that fields can be driven as a user would drive them.

#include "tests/support/EditorShell.h"
#include "ui/Page.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <vector>

namespace kx::test {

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

// Types the text key by key, as the keyboard would.
inline void Type(QWidget* input, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(input, &press);
    }
}

// Moves the focus into the input or out of it, as the window system reports it.
inline void Focus(QWidget* input, bool in) {
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(input, &event);
}

} // namespace kx::test
