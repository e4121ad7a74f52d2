// The keys the main window handles itself and how it closes: never over unsaved edits without
// asking, and on the desktop only after a final sync of the changes still waiting.
#include "ui/Main.h"

#include "core/Lang.h"
#include "ui/Manual.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

namespace kx {

void RegisterMainKeyTexts() {
    RegisterTranslations({
        "Letzte Änderungen werden synchronisiert …",
        "Syncing your latest changes …",
    });
}

namespace {

bool IsBackKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Back;
}

bool WithCtrl(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::ControlModifier);
}

// A page's save action: a primary header action with the icon "check".
bool IsSaveAction(const TKXButton* action) {
    return action && action->Style() == TKXTheme::PrimaryButton &&
           action->IconName() == QStringLiteral("check");
}

} // namespace

// ---- keys ----

void TfrmMain::keyReleaseEvent(QKeyEvent* event) {
    bool handled = false;
    if (!event->isAutoRepeat())
        RunGuarded(this, "key", [&] { handled = FormKeyUp(event->key(), event->modifiers()); });
    if (handled)
        event->accept();
    else
        TKXControl::keyReleaseEvent(event);
}

bool TfrmMain::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    if (IsBackKey(key)) {
        if (FConfirmLayer) {
            CloseConfirm();
        } else if (FOverlay) {
            GuardedCloseOverlay();
        } else if (FPages.size() >= 2) {
            Pop();
        } else if (key == Qt::Key_Back && FMobile) {
            const QString home = HasCurrentVehicle() ? QStringLiteral("overview") : QStringLiteral("welcome");
            if (FRootKey != home)
                Navigate(home, QString());
        } else {
            return false;
        }
        return true;
    }
    TKXPage* top = TopPage();
    if (key == Qt::Key_N && WithCtrl(modifiers)) {
        NewEntry();
        return true;
    }
    if (key == Qt::Key_S && WithCtrl(modifiers)) {
        if (!FOverlay && top && top->TrackChanges())
            RunPrimaryAction(top);
        return true;
    }
    if (key == Qt::Key_F && WithCtrl(modifiers)) {
        if (!FOverlay && top && top->SearchEdit() && top->SearchEdit()->isVisible())
            top->SearchEdit()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (key == Qt::Key_F1) {
        if (modifiers == Qt::NoModifier && !FMobile)
            OpenManual(this);
        return true;
    }
    return false;
}

void TfrmMain::RunPrimaryAction(TKXPage* page) {
    if (!page)
        return;
    QPointer<TKXButton> save;
    for (const QPointer<TKXButton>& action : page->Actions()) {
        if (IsSaveAction(action))
            save = action;
    }
    if (!save || !save->isEnabled())
        return;
    QPointer<TKXPage> target(page);
    QueueToMain(this, [this, target, save] {
        const bool inStack = target && std::find(FPages.begin(), FPages.end(), target.data()) != FPages.end();
        if (inStack && save)
            save->Click();
    });
}

// ---- closing ----

void TfrmMain::closeEvent(QCloseEvent* event) {
    bool mayClose = true;
    RunGuarded(this, "close", [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool TfrmMain::FormCloseQuery() {
    if (FCloseApproved)
        return true;
    if (FCloseSyncing)
        return false;
    bool finalSync = false;
    if (!FMobile)
        RunGuarded(this, "final sync check", [&] { finalSync = FSyncHost->WantsFinalSync(); });
    if (!HasUnsavedEdits(true) && !finalSync)
        return true;
    GuardLeave([this] { StartCloseSync(); }, true);
    return false;
}

void TfrmMain::StartCloseSync() {
    bool finalSync = false;
    if (!FMobile)
        RunGuarded(this, "final sync check", [&] { finalSync = FSyncHost->WantsFinalSync(); });
    if (!finalSync) {
        FCloseApproved = true;
        QueueToMain(this, [this] { close(); });
        return;
    }
    FCloseSyncing = true;
    UpdateSyncIndicator();
    Toast(Tr("Letzte Änderungen werden synchronisiert …"), false);
    // The window keeps its own limit too, so that a host that never reports back cannot keep it open.
    if (!FCloseLimit) {
        FCloseLimit = new QTimer(this);
        FCloseLimit->setSingleShot(true);
        Listen(FCloseLimit, &QTimer::timeout, this, [this](QObject*) { FinishCloseSync(); });
    }
    FCloseLimit->start(KFinalSyncLimitMs);
    QPointer<TfrmMain> self(this);
    RunGuarded(this, "final sync", [&] {
        FSyncHost->FinalSync(KFinalSyncLimitMs, [self] {
            if (self)
                self->FinishCloseSync();
        });
    });
}

void TfrmMain::FinishCloseSync() {
    if (!FCloseSyncing)
        return; // the sync and the limit both end the wait; only the first counts
    FCloseSyncing = false;
    FCloseLimit->stop();
    FCloseApproved = true;
    // A host may report back from inside FinalSync, which may run inside a close request.
    QueueToMain(this, [this] { close(); });
}

} // namespace kx
