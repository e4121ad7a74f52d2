// How the main window follows the application: the change listener that refreshes pages and chrome,
// the language toggle, and the desktop sync indicator fed by the sync host.
#include "ui/Main.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "sync/SyncView.h"
#include "ui/MainChromeRules.h"
#include "ui/MainTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Spin.h"

namespace kx {

namespace {

// Object name by which AppChanged finds the subtitle labels to translate again; a label under
// another name keeps its old text.
const QString KChangeSubtitleTag = QStringLiteral("subtitle");

// The changes after which the root page may no longer fit: a vehicle page without a vehicle, or
// the welcome page with one.
bool IsVehicleChange(TKXChange change) {
    return change == chVehicles || change == chCurrentVehicle || change == chAll;
}

// A result of 0 means "no dot": UpdateSyncIndicator hides the dot for it, so no level that should
// show may map to 0.
QRgb DotColor(TKXSyncLevel level) {
    switch (level) {
    case slOk:
        return TKXTheme::GoodStrong;
    case slWarn:
        return TKXTheme::Action;
    case slError:
        return TKXTheme::DueStrong;
    default:
        return 0;
    }
}

} // namespace

// ---- change listener ----

void TfrmMain::AppChanged(TKXChange change) {
    // The new button's width is measured from its caption, so it has to be set again after each
    // new text. Without the button the whole block is skipped.
    if ((change == chLanguage || change == chAll) && FNewBtn) {
        const TKXButtonMetrics& metrics = TKXTheme::KitButton;
        FNewBtn->SetCaption(Tr("Neuer Eintrag"));
        FNewBtn->SetWidth(TextWidth(FNewBtn->Caption(), FNewBtn->Style().Caption) + metrics.CaptionExtra +
                          metrics.IconExtra);
        for (TKXLabel* label : findChildren<TKXLabel*>(KChangeSubtitleTag))
            label->SetText(Tr("Kosten, Wartung & Tanken"));
    }
    // Covered pages are rebuilt as well, since their captions were made in the old language. The
    // loop runs over a copy of the list, so a Rebuild that changes FPages cannot invalidate the
    // iteration.
    if (change == chLanguage) {
        // Bottom page first; the dialog page keeps its texts until it is opened again.
        for (TKXPage* page : std::vector<TKXPage*>(FPages))
            page->Rebuild();
        UpdateChrome();
        return;
    }
    if (change == chVehicles || change == chAll)
        FSideStale = true; // a vehicle's picture may have changed, which its row does not tell
    // With an empty stack nothing is refreshed now, but a stale mark set above stays for the next
    // side bar rebuild.
    TKXPage* top = TopPage();
    if (!top)
        return;
    if (change == chContacts) {
        // Contacts show on no part of the chrome: the page's rebuild must not refresh it either.
        FInChrome = true;
        // The call is guarded because the reset of FInChrome after it must be reached even when
        // the page fails.
        RunGuarded(this, "contacts change", [top] { top->DataChanged(); });
        FInChrome = false;
        return;
    }
    if (IsVehicleChange(change)) {
        // A change announced under an open page (the vehicle editor's save) decides the root page
        // once that page is closed.
        FRootFollowsVehicles = FPages.size() > 1;
        // True means that a navigation has taken place, so top may no longer be the shown page and
        // must not be used below.
        if (!FRootFollowsVehicles && FollowVehiclesAtRoot())
            return;
    }
    top->DataChanged();
    UpdateChrome();
}

// Clears the deferred request first, so it is used up whatever the outcome. Example: with the root
// "logbook" and no vehicle left it goes to "welcome"; the root "settings" stays in both cases.
// Before a successful start the database is not asked and counts as having no vehicle.
bool TfrmMain::FollowVehiclesAtRoot() {
    FRootFollowsVehicles = false;
    const bool vehicle = FStarted && HasCurrentVehicle();
    if (!vehicle && IsVehicleRoute(FRootKey)) {
        Navigate(QStringLiteral("welcome"), QString());
        return true;
    }
    if (vehicle && FRootKey == QStringLiteral("welcome")) {
        Navigate(QStringLiteral("overview"), QString());
        return true;
    }
    return false;
}

// Changes no caption itself; the texts follow in AppChanged once the language change is announced.
void TfrmMain::ToggleLanguage() {
    TKXApp::Current().SetLanguage(IsEnglish() ? QStringLiteral("de") : QStringLiteral("en"));
}

// ---- sync indicator ----

void TfrmMain::BuildSyncButton(TKXControl* parent) {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    FSyncBtn = new TKXRectangle(parent);
    FSyncBtn->setObjectName(QStringLiteral("sync"));
    FSyncBtn->SetAlign(alRight);
    FSyncBtn->SetWidth(m.SyncButtonWidth);
    FSyncBtn->SetMargins(TKXMargins(0, 0, m.LangButtonGap, 0));
    FSyncBtn->SetRadius(m.SyncButtonRadius);
    FSyncBtn->SetFill(TKXTheme::BrandRaised);
    FSyncBtn->SetStroke(TKXTheme::BrandLine);
    FSyncBtn->SetHitTest(true);
    FSyncBtn->setCursor(Qt::PointingHandCursor);
    FSyncBtn->setToolTip(Tr("Synchronisation"));
    // Starts hidden; UpdateSyncIndicator shows it and widens FHeaderRight in the same call.
    FSyncBtn->SetVisible(false);
    OnClick(FSyncBtn, this, [this](QObject*) { Navigate(QStringLiteral("sync"), QString()); });
    FSyncIcon = CreateIcon(FSyncBtn, "sync", TKXTheme::OnDark, m.SyncGlyph);
    FSyncIcon->SetAlign(alCenter);
    FSyncAnim = CreateSpinAnimation(FSyncIcon, false);
    FSyncDot = new TKXRectangle(FSyncBtn);
    FSyncDot->SetBounds(m.SyncDotAt, m.SyncDotAt, m.SyncDot, m.SyncDot);
    FSyncDot->SetRadius(m.SyncDot / 2);
    FSyncDot->SetStroke(TKXTheme::Brand);
    FSyncDot->SetStrokeThickness(m.SyncDotStroke);
    // Clicks on the dot must reach the button beneath it.
    FSyncDot->SetHitTest(false);
    FSyncDot->SetVisible(false);
}

void TfrmMain::SyncEvent(TKXSyncEvent event) {
    if (event == seStatus || event == seBusy)
        UpdateSyncIndicator();
}

void TfrmMain::UpdateSyncIndicator() {
    if (!FSyncBtn)
        return;
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    bool shown = false;
    // shown stays false when the query fails, which hides the button. The order of the tests keeps
    // the host from being asked before the start is complete.
    RunGuarded(this, "sync indicator",
               [&] { shown = FStarted && TKXApp::Current().Started() && FSyncHost->Active(); });
    FSyncBtn->SetVisible(shown);
    if (!shown) {
        SetSpinning(FSyncAnim, false);
    } else {
        const TKXSyncStatus status = FSyncHost->Status();
        const TKXSyncView view = SyncViewOf(status, true);
        FSyncIcon->SetIcon(status.Enabled ? QStringLiteral("sync") : QStringLiteral("cloud"));
        FSyncIcon->SetColor(status.Enabled ? TKXTheme::OnDark : TKXTheme::OnDarkMuted);
        const QRgb dot = DotColor(view.Level);
        FSyncDot->SetVisible(dot != 0);
        FSyncDot->SetFill(dot);
        FSyncDot->raise();
        // The final sync before closing counts as running even while the status does not report
        // it.
        const bool running = status.Running || FCloseSyncing;
        SetSpinning(FSyncAnim, running);
        // "Not set up" is tested first and so wins over a running sync in the tool tip.
        if (!status.Enabled)
            FSyncBtn->setToolTip(Tr("Synchronisation") + QStringLiteral(" – ") + Tr("nicht eingerichtet"));
        else if (running)
            FSyncBtn->setToolTip(Tr("Synchronisiere …"));
        else
            FSyncBtn->setToolTip(view.Headline + QStringLiteral(" · ") +
                                 LastSyncText(status, TKXClock::NowUtc()));
    }
    // The right block holds the button plus its right margin, so both are added or dropped
    // together; otherwise a hidden button would leave a hole or a shown one would lack room.
    FHeaderRight->SetWidth(m.HeaderRightWidth + (shown ? m.SyncButtonWidth + m.LangButtonGap : 0));
}

} // namespace kx
