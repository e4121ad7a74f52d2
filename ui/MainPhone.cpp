// The phone chrome of the main window: the dark app bar with back button, title and the page's
// actions as icons, the tab bar at the bottom, and the floating new-entry button.
#include "ui/Main.h"

#include "core/Lang.h"
#include "ui/MainChromeRules.h"
#include "ui/MainTheme.h"
#include "ui/MainTouch.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QGraphicsDropShadowEffect>

namespace kx {

namespace {

// Lays out the main window for phones: an app bar on top, a tab bar at the bottom, the page host
// between them and the new-entry button floating above. BuildMobileLayout creates these parts and
// has to run first, as the other methods use them. UpdateMobileHeader then fits them to the page
// on top, and a resize runs it again. Tabs and action icons are not changed in place but freed and
// rebuilt, so no pointer to one may be kept across an update. The action icons pass their clicks
// on to the page's own buttons, and those without room go to ShowActionsMenu.
TKXPressable* AppBarButton(QWidget* parent, const QString& icon, TKXNotifyEvent onClick) {
    const TKXPhoneChromeMetrics& m = PhoneChrome;
    TKXPressable* button =
        TKXKit::IconButton(parent, icon, std::move(onClick), TKXTheme::OnDark, 0, m.ActionSize);
    button->SetHoverColor(TKXTheme::BrandRaised);
    return button;
}

} // namespace

void TfrmMain::BuildMobileLayout() {
    const TKXPhoneChromeMetrics& m = PhoneChrome;
    FAppBar = new TKXRectangle(this);
    FAppBar->SetAlign(alTop);
    FAppBar->SetHeight(m.AppBarHeight);
    FAppBar->SetFill(TKXTheme::Brand);
    FAppBar->SetStroke(0);
    FAppBar->SetPadding(m.AppBarPadding);
    FAppBarBack = AppBarButton(FAppBar, "chevron_left", [this](QObject*) { Pop(); });
    FAppBarBack->SetAlign(alLeft);
    FAppBarActions = new TKXControl(FAppBar);
    FAppBarActions->SetAlign(alRight);
    // Just a starting width; UpdateMobileHeader replaces it with the one computed for the page's
    // actions.
    FAppBarActions->SetWidth(DesktopChrome.ActionsMinWidth);
    FAppBarTitle = new TKXLabel(FAppBar);
    FAppBarTitle->SetAlign(alClient);
    FAppBarTitle->SetMargins(TKXMargins(m.TitleIndent, 0, 0, 0));
    FAppBarTitle->SetStyle(m.Title);
    FAppBarTitle->SetTrimming(ttCharacter);

    FTabBar = new TKXRectangle(this);
    FTabBar->SetAlign(alBottom);
    FTabBar->SetHeight(m.TabBarHeight);
    FTabBar->SetFill(TKXTheme::Surface);
    FTabBar->SetStroke(TKXTheme::Border);
    FTabBar->SetSides(sdTop);
    BuildTabBar();

    FHost = new TKXControl(this);
    FHost->SetAlign(alClient);

    FFab = new TKXRectangle(this);
    FFab->setObjectName(QStringLiteral("fab"));
    FFab->SetSize(m.FabSide, m.FabSide);
    // A first place only, as UpdateMobileHeader moves the button whenever it shows it. FabInset
    // runs from the window's right edge to the button's left edge, so it has to include FabSide.
    FFab->SetPosition(Width() - m.FabInset, Height() - m.FabStartBottom);
    FFab->SetRadius(m.FabRadius);
    FFab->SetFill(TKXTheme::Action);
    FFab->SetStroke(0);
    FFab->setCursor(Qt::PointingHandCursor);
    OnClick(FFab, this, [this](QObject*) { NewEntry(); });
    TKXIcon* plus = CreateIcon(FFab, "plus", TKXTheme::Brand, m.FabGlyph);
    plus->SetStroke(m.FabStroke);
    plus->SetAlign(alCenter);
    auto* shadow = new QGraphicsDropShadowEffect(FFab);
    QColor shade = QColor::fromRgba(TKXTheme::Brand);
    // Replaces the alpha that came with the brand colour, so the shadow's strength depends on the
    // metrics alone.
    shade.setAlphaF(float(m.FabShadowOpacity));
    shadow->setColor(shade);
    shadow->setOffset(0, m.FabShadowDistance);
    shadow->setBlurRadius(m.FabShadowBlur);
    FFab->setGraphicsEffect(shadow);

    // The tabs share the width and the floating button keeps to the corner when the window resizes.
    Listen(this, &TKXControl::Resized, this, [this](QObject*) {
        // Needed besides the header update, which also rebuilds the tabs but is skipped while no
        // page is open.
        BuildTabBar();
        if (TKXPage* top = TopPage())
            UpdateMobileHeader(top);
    });
    FTouch = new TKXTouchFilter(this);
}

void TfrmMain::BuildTabBar() {
    const TKXPhoneChromeMetrics& m = PhoneChrome;
    // A copy, because the bar's own list changes as its controls are freed. Freeing them later
    // also keeps a tab alive until its event is over, should its own click have led here.
    const QObjectList old = FTabBar->children();
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        if (auto* control = qobject_cast<TKXControl*>(*it))
            FreeControlLater(control);
    }
    const auto& tabs = PhoneTabs();
    // Equal shares of the window, with the pill centred in each. At a width of 360, four tabs
    // would get 90 each, and a pill 60 wide would have 15 on either side.
    const double width = Width() / double(tabs.size());
    const double side = (width - m.PillWidth) / 2;
    FTabBar->BeginUpdate();
    for (const TKXChromeTab& entry : tabs) {
        const bool active = PhoneTabActive(entry.Route, FRootKey);
        auto* tab = new TKXPressable(FTabBar);
        tab->setObjectName(QStringLiteral("tab:") + entry.Route);
        tab->SetAlign(alLeft);
        tab->SetWidth(width);
        tab->SetHoverColor(0);
        auto* pill = new TKXRectangle(tab);
        pill->SetAlign(alTop);
        pill->SetHeight(m.PillHeight);
        pill->SetMargins(TKXMargins(side, m.PillTop, side, 0));
        pill->SetRadius(m.PillRadius);
        pill->SetStroke(0);
        // Lets the click through to the tab; otherwise the pill would take it and the tab would
        // react only around it.
        pill->SetHitTest(false);
        pill->SetFill(active ? TKXTheme::SelectedFill : 0);
        CreateIcon(pill, entry.Icon, active ? TKXTheme::SoonStrong : TKXTheme::TextMuted, m.TabGlyph)
            ->SetAlign(alCenter);
        auto* label = new TKXLabel(tab);
        label->SetAlign(alTop);
        label->SetHeight(m.TabLabelHeight);
        label->SetMargins(TKXMargins(0, m.TabLabelTop, 0, 0));
        label->SetStyle(m.TabText.WithColor(active ? TKXTheme::Brand : TKXTheme::TextMuted));
        label->SetHAlign(taCenter);
        label->SetText(Tr(entry.Caption));
        const QString route = entry.Route;
        OnClick(tab, this, [this, route](QObject*) { TabClick(route); });
    }
    FTabBar->EndUpdate();
}

void TfrmMain::UpdateMobileHeader(TKXPage* page) {
    const TKXPhoneChromeMetrics& m = PhoneChrome;
    // A detail page trades the tab bar for the back button and keeps its app bar in any case;
    // HideMobileHeader counts only for the other pages.
    const bool detail = page->IsDetail();
    FAppBar->SetVisible(detail || !page->HideMobileHeader());
    FAppBarBack->SetVisible(detail);
    FAppBarTitle->SetMargins(TKXMargins(detail ? 0 : m.TitleIndent, 0, 0, 0));
    FAppBarTitle->SetText(page->Title());

    const QObjectList old = FAppBarActions->children(); // freeing takes them out of the list
    for (QObject* child : old) {
        if (auto* control = qobject_cast<TKXControl*>(child))
            FreeControlLater(control);
    }
    // The two lists grow together and deleted buttons are left out of both, so an index from
    // LayoutPhoneActions finds its button in buttons.
    std::vector<TKXButton*> buttons;
    std::vector<TKXActionInfo> infos;
    for (const QPointer<TKXButton>& button : page->Actions()) {
        if (!button)
            continue;
        buttons.push_back(button);
        // Every action counts with the same width, whatever its button measures on the page,
        // because only an icon is shown here.
        infos.push_back({m.ActionSize, button->Style() == TKXTheme::PrimaryButton});
    }
    const TKXActionsLayout layout = LayoutPhoneActions(infos);
    FAppBarActions->SetWidth(layout.Width);
    if (layout.Overflow) {
        std::vector<TKXButton*> hidden;
        for (const int index : layout.Hidden)
            hidden.push_back(buttons[size_t(index)]);
        QPointer<TKXPage> target(page);
        AppBarButton(FAppBarActions, "more", [this, target, hidden](QObject*) {
            if (target)
                ShowActionsMenu(target, hidden);
        })->SetPosition(layout.OverflowX, 0);
    }
    for (const TKXActionPlace& place : layout.Places) {
        QPointer<TKXButton> action(buttons[size_t(place.Index)]);
        // The app bar shows no captions, so an action without an icon gets a check mark instead of
        // an empty button.
        const QString icon = action->IconName().isEmpty() ? QStringLiteral("check") : action->IconName();
        AppBarButton(FAppBarActions, icon, [action](QObject*) {
            if (action)
                action->Click();
        })->SetPosition(place.X, 0);
    }

    // Has to be settled before the toast and the floating button are placed: both positions depend
    // on TabBarHeight, which changes with the bar's visibility.
    FTabBar->SetVisible(!detail);
    BuildTabBar();
    if (FToast && FToast->Visible()) {
        PlaceToast();
        FToast->raise();
    }
    // A visible tab bar rules out detail pages. The button also needs a current vehicle and one of
    // the two root pages named here.
    const bool fab = FTabBar->Visible() && HasCurrentVehicle() &&
                     (FRootKey == QStringLiteral("overview") || FRootKey == QStringLiteral("logbook"));
    FFab->SetVisible(fab);
    if (fab) {
        // With a height of 800, a tab bar of 64 and an inset of 72, the button's top lies at 664.
        FFab->SetPosition(Width() - m.FabInset, Height() - TabBarHeight() - m.FabInset);
        FFab->raise();
    }
}

// Gives 0 while the bar is hidden and also when it was never built, so PlaceToast can call it
// without knowing the window's layout.
double TfrmMain::TabBarHeight() const {
    return FTabBar && FTabBar->Visible() ? FTabBar->Height() : 0;
}

} // namespace kx
