// The page stack of the main window: the page factory, root replacement, push and pop, the dialog
// page and the guard that asks before unsaved edits are thrown away.
#include "ui/Main.h"

#include "core/Lang.h"
#include "ui/MainPlaceholder.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <algorithm>

namespace kx {

namespace {

// Sets a flag for the lifetime of the object, so that it is cleared however the scope is left.
class TFlagScope {
public:
    // The flag must outlive this object, which holds only a reference. The destructor sets false
    // rather than the earlier value, so a nested scope on the same flag would clear it too early;
    // UpdateChrome tests the flag before it creates one.
    explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

} // namespace

// ---- shell operations ----

void TfrmMain::Navigate(const QString& route, const QString& param) {
    RunGuarded(this, "navigate", [&] {
        // Dialog routes skip the leave question because the page stack stays in place beneath the
        // dialog.
        if (IsDialogRoute(route)) {
            ShowDialogPage(route, param);
            return;
        }
        // The route and parameter are captured by value, as the action may run only once the user
        // has answered. All pages are covered because ShowRoot removes the whole stack.
        GuardLeave([this, route, param] { ShowRoot(route, param); }, true);
    });
}

void TfrmMain::Push(const QString& route, const QString& param) {
    RunGuarded(this, "push", [&] {
        if (IsDialogRoute(route))
            ShowDialogPage(route, param);
        else
            PushNow(route, param);
    });
}

void TfrmMain::Pop() {
    RunGuarded(this, "pop", [&] {
        // The root page is never popped. PopNow tests the size again, since the stack may have
        // changed by the time the question is answered.
        if (FPages.size() > 1)
            GuardLeave([this] { PopNow(); }, false);
    });
}

void TfrmMain::GuardLeave(std::function<void()> action, bool allPages) {
    if (!action)
        return;
    // With nothing to lose the action runs at once and no question appears.
    if (!HasUnsavedEdits(allPages)) {
        RunGuarded(this, "leave", action);
        return;
    }
    // Only the pages this question is about lose their flags, and only once the action has really
    // removed them: a page that vetoes its removal, or the page under a closed dialog, keeps its
    // edits and is asked about again when it is left.
    std::vector<QPointer<TKXPage>> covered = CoveredPages(allPages);
    ConfirmEx(Tr("Änderungen verwerfen?"), Tr("Deine Eingaben auf dieser Seite sind noch nicht gespeichert."),
              Tr("Verwerfen"), Tr("Weiter bearbeiten"), [this, covered, action] {
                  // The action must run before the check, because only the stack it leaves behind
                  // tells which pages are gone. If CanLeave stops PopNow, the page is still in
                  // FPages and stays dirty. A page already destroyed reads as null and is skipped.
                  action();
                  for (const QPointer<TKXPage>& page : covered) {
                      const bool kept =
                          page && (page == FOverlayPage ||
                                   std::find(FPages.begin(), FPages.end(), page) != FPages.end());
                      if (page && !kept)
                          page->ClearDirty();
                  }
              });
}

bool TfrmMain::HasUnsavedEdits(bool allPages) const {
    // An overlay page with edits counts for either scope, even though it is not part of FPages.
    if (FOverlayPage && FOverlayPage->Dirty())
        return true;
    if (allPages)
        return std::any_of(FPages.begin(), FPages.end(), [](const TKXPage* page) { return page->Dirty(); });
    const TKXPage* top = TopPage();
    return top && top->Dirty();
}

std::vector<QPointer<TKXPage>> TfrmMain::CoveredPages(bool allPages) const {
    // Covers the same scope as HasUnsavedEdits, so the two must change together. Pages without
    // edits are listed too.
    std::vector<QPointer<TKXPage>> result;
    if (FOverlayPage)
        result.emplace_back(FOverlayPage.data());
    if (allPages) {
        for (TKXPage* page : FPages)
            result.emplace_back(page);
    } else if (TKXPage* top = TopPage()) {
        result.emplace_back(top);
    }
    return result;
}

bool TfrmMain::IsDialogRoute(const QString& route) const {
    return !FMobile && route == QStringLiteral("about");
}

// ---- stack changes ----

TKXPage* TfrmMain::CreatePage(const QString& route, const QString& param, QWidget* parent) {
    const TKXPageClass pageClass = FindPageClass(route);
    // An unknown route and a page class that returns null both end in the placeholder, so callers
    // get a page in either case.
    TKXPage* page = pageClass ? pageClass(parent) : nullptr;
    if (!page)
        page = new TKXPlaceholderPage(parent, route);
    page->SetAlign(alClient);
    page->SetShell(this);
    page->SetParam(param);
    page->SetRoute(route);
    // The callbacks are in place before any content is built. This function does not build it: the
    // callers first record the page in FPages or FOverlayPage and then call Rebuild.
    page->OnRebuilt = [this](TKXPage* rebuilt) { PageRebuilt(rebuilt); };
    page->OnContentLayout = [this](TKXPage* laidOut) { AlignPageHead(laidOut); };
    return page;
}

void TfrmMain::ShowRoot(const QString& route, const QString& param) {
    // Asked before anything is touched, so a refusal by the top page leaves overlay, stack and
    // root key unchanged.
    if (TKXPage* top = TopPage(); top && !top->CanLeave())
        return;
    CloseOverlay();
    while (!FPages.empty()) {
        TKXPage* page = FPages.back();
        // The page leaves the stack before it is handed over for freeing, so FPages holds no page
        // that is due to go.
        FPages.pop_back();
        FreeControlLater(page);
    }
    FRootKey = route;
    TKXPage* page = CreatePage(route, param, FHost);
    FPages.push_back(page);
    page->Rebuild();
    UpdateChrome();
}

void TfrmMain::PushNow(const QString& route, const QString& param) {
    CloseOverlay();
    TKXPage* page = CreatePage(route, param, FHost);
    page->SetIsDetail(true);
    // Must come before the push_back, while TopPage still returns the page that is about to be
    // covered.
    if (TKXPage* below = TopPage())
        below->SetVisible(false); // keeps its state and its unsaved edits
    FPages.push_back(page);
    page->Rebuild();
    UpdateChrome();
}

void TfrmMain::PopNow() {
    if (FPages.size() < 2 || !TopPage()->CanLeave())
        return;
    TKXPage* leaving = FPages.back();
    FPages.pop_back();
    FreeControlLater(leaving);
    // Back at the root, FollowVehiclesAtRoot may take over. When it returns true, the old root is
    // neither shown nor refreshed here.
    if (FRootFollowsVehicles && FPages.size() == 1 && FollowVehiclesAtRoot())
        return;
    TKXPage* top = TopPage();
    top->SetVisible(true);
    // The page was hidden while another lay over it, so it is told to catch up with data that may
    // have changed meanwhile.
    top->DataChanged();
    UpdateChrome();
}

void TfrmMain::ShowDialogPage(const QString& route, const QString& param) {
    const TKXOverlayMetrics& metrics = TKXTheme::Overlay;
    TKXRectangle* panel = ShowOverlay(metrics.DialogWidth, metrics.DialogHeight);
    TKXPage* page = CreatePage(route, param, panel);
    page->SetIsDetail(true);
    FOverlayPage = page;
    page->Rebuild();
    // The panel opens at its default height because the content's height is known only after
    // Rebuild. A column above the minimum then sets the height, capped by the window; a shorter
    // one leaves the default.
    const double column = page->Body()->Height();
    if (column > metrics.DialogMinColumn)
        panel->SetHeight(std::min(column, Height() - metrics.DialogTopGap));
}

// ---- chrome ----

void TfrmMain::PageRebuilt(TKXPage* page) {
    // The chrome describes the top page only, so rebuilds of covered pages and of the dialog page
    // are ignored.
    if (page == TopPage() && !FInChrome)
        UpdateChrome();
}

void TfrmMain::UpdateChrome() {
    TKXPage* top = TopPage();
    // Updating the chrome can lead back here through PageRebuilt; the flag ends that loop. An
    // empty stack has no title to show.
    if (!top || FInChrome)
        return;
    const TFlagScope inChrome(FInChrome);
    if (FMobile) {
        UpdateMobileHeader(top);
    } else {
        UpdateDesktopHead(top);
        RebuildSidebar();
    }
    setWindowTitle(WindowCaption(top->Title()));
}

} // namespace kx
