// The desktop chrome of the main window: the dark header with logo, language toggle and new-entry
// button, the side bar with fleet, vehicles, farm and service rows, and the page head with the
// vehicle tabs and the page's actions (with an overflow menu when space is short).
#include "ui/Main.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/FarmTank.h"
#include "logic/Tires.h"
#include "ui/MainChromeRules.h"
#include "ui/MainTheme.h"
#include "ui/PhotosAvatar.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Logo.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

namespace kx {

namespace {

// Object name by which the brand's translated subtitle can be found among the header's children,
// since BuildHeader keeps no member for that label.
const QString KSubtitleTag = QStringLiteral("subtitle");

// The overflow button of the head: an outline button without caption.
constexpr TKXButtonStyle KOverflowButton = TKXTheme::OutlineButton;

// Labels made here are aligned to the top of their parent, so callers create them in reading
// order: the brand name before its subtitle, the meta line before the title.
TKXLabel* HeadLabel(QWidget* parent, double height, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetAlign(alTop);
    label->SetHeight(height);
    label->SetStyle(style);
    return label;
}

// Takes a snapshot of what the side bar shows, so that SidebarItems can work from plain data.
// Before the app has started it returns with only Started set to false and does not touch the
// repository. The result is returned by value, so the caller's data changes only once everything
// has been read.
TKXSideData LoadSideData(TKXApp& app, const QString& rootKey, const QString& topKey, bool stackEmpty) {
    TKXSideData data;
    data.Started = app.Started();
    if (!data.Started)
        return data;
    // The day is read once and reused for the tank balances below, so one snapshot cannot mix two
    // days around midnight.
    data.Today = TKXClock::Today();
    data.RootKey = rootKey;
    data.TopKey = topKey;
    data.StackEmpty = stackEmpty;
    data.CurrentVehicleId = app.CurrentVehicleId();
    data.ActiveVehicles = app.Repo().VehicleCount(false);
    data.NextDue = app.Repo().NextDueDates();
    for (const TKXVehicle& vehicle : app.Repo().Vehicles(false))
        data.Vehicles.push_back({vehicle.Id, vehicle.Name, vehicle.VehicleTypeId, vehicle.AgriDiesel});
    // Each tank's balance is worked out up to data.Today and turned into text here, so the side
    // bar rules receive a finished caption and no raw number.
    for (const TKXFarmTank& tank : app.Repo().FarmTanks()) {
        const double stock = FarmTankBalance(app.Repo(), tank.Id, data.Today);
        data.Tanks.push_back({tank.Name, FormatQuantity(euLiter, 0, stock)});
    }
    return data;
}

} // namespace

// ---- layout ----

void TfrmMain::BuildDesktopLayout() {
    // The header takes the top, the side bar the left and FMainArea what remains. Only the frame
    // is built here; the side rows come from RebuildSidebar, and the head's texts, tabs and
    // actions from UpdateDesktopHead.
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    BuildHeader();

    FSidebar = new TKXRectangle(this);
    FSidebar->SetAlign(alLeft);
    FSidebar->SetWidth(m.SidebarWidth);
    FSidebar->SetFill(TKXTheme::Surface);
    FSidebar->SetStroke(TKXTheme::Border);
    FSidebar->SetSides(sdRight);
    auto* sideScroll = new TKXScrollBox(FSidebar);
    sideScroll->SetAlign(alClient);
    TKXScrollBar* bar = TKXScrollBar::Attach(sideScroll, FSidebar, m.SidebarScrollBar);
    bar->SetMargins(TKXMargins(0, 0, m.SidebarScrollBarGap, 0));
    FSideStack = new TKXStack(sideScroll);
    FSideStack->SetAlign(alTop);
    FSideStack->SetGap(m.SideGap);
    FSideStack->SetPadding(m.SidePadding);

    // FMainArea must exist before BuildPageHead, which parents the head to it. The head is created
    // before the tabs so that it sits above them, and FHost fills the rest.
    FMainArea = new TKXControl(this);
    FMainArea->SetAlign(alClient);
    BuildPageHead();
    FTabs = new TKXControl(FMainArea);
    FTabs->SetAlign(alTop);
    FTabs->SetHeight(m.TabsHeight);
    // Starting value for the left and right side only; AlignPageHead later replaces both with the
    // sides of the page's body.
    FTabs->SetMargins(TKXMargins(m.HeadMinSide, 0, m.HeadMinSide, 0));
    auto* line = new TKXRectangle(FTabs);
    line->SetAlign(alBottom);
    line->SetHeight(1);
    line->SetFill(TKXTheme::Border);
    line->SetStroke(0);
    // The line lies across the bottom of the tab strip and must not catch clicks meant for a tab.
    line->SetHitTest(false);
    FTabsLine = line;
    FHost = new TKXControl(FMainArea);
    FHost->SetAlign(alClient);
}

void TfrmMain::BuildHeader() {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    FHeader = new TKXRectangle(this);
    FHeader->SetAlign(alTop);
    FHeader->SetHeight(m.HeaderHeight);
    FHeader->SetFill(TKXTheme::Brand);
    FHeader->SetStroke(0);
    FHeader->SetPadding(m.HeaderPadding);

    TKXLogo* logo = CreateLogo(FHeader, m.LogoSide, m.LogoRadius);
    logo->SetAlign(alLeft);
    logo->SetMargins(TKXMargins(0, 0, m.LogoGap, 0));

    auto* brand = new TKXControl(FHeader);
    brand->SetAlign(alLeft);
    brand->SetWidth(m.BrandWidth);
    HeadLabel(brand, m.BrandNameHeight, m.BrandName)->SetText(QStringLiteral("Karvex"));
    TKXLabel* subtitle = HeadLabel(brand, m.BrandSubHeight, m.BrandSub);
    subtitle->setObjectName(KSubtitleTag);
    subtitle->SetText(Tr("Kosten, Wartung & Tanken"));

    FHeaderRight = new TKXControl(FHeader);
    FHeaderRight->SetAlign(alRight);
    FHeaderRight->SetWidth(m.HeaderRightWidth);
    // Both buttons are aligned to the right and placed in order of creation, so the new-entry
    // button made first stays outermost and the language toggle sits to its left.
    FNewBtn = TKXKit::Button(
        FHeaderRight, Tr("Neuer Eintrag"), TKXTheme::PrimaryButton, [this](QObject*) { NewEntry(); }, "plus");
    FNewBtn->SetAlign(alRight);
    FLangBtn = new TKXButton(FHeaderRight, QStringLiteral("DE | EN"), TKXDesktopChromeMetrics::LangButton);
    FLangBtn->SetAlign(alRight);
    FLangBtn->SetWidth(m.LangButtonWidth);
    FLangBtn->SetMargins(TKXMargins(0, 0, m.LangButtonGap, 0));
    OnClick(FLangBtn, this, [this](QObject*) { ToggleLanguage(); });
    BuildSyncButton(FHeaderRight);
}

void TfrmMain::BuildPageHead() {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    FPageHead = new TKXControl(FMainArea);
    FPageHead->SetAlign(alTop);
    FPageHead->SetHeight(m.PageHeadHeight);
    FPageHead->SetPadding(m.PageHeadPadding);
    // A new width changes the room for the actions, so buttons may have to move into or out of the
    // overflow menu. While FInChrome is set the resize is ignored here; UpdateDesktopHead lays out
    // the actions itself as its last step.
    Listen(FPageHead, &TKXControl::Resized, this, [this](QObject*) {
        if (!FInChrome)
            LayoutHeadActions(TopPage());
    });
    // The width is only a start value: LayoutHeadActions sets it to the width its layout needs.
    FPageHeadActions = new TKXControl(FPageHead);
    FPageHeadActions->SetAlign(alRight);
    FPageHeadActions->SetWidth(m.ActionsMinWidth);
    // The actions reach through the head's bottom padding: inside it, a head with a title alone holds
    // less than the actions' top margin and their height.
    FPageHeadActions->SetMargins(TKXMargins(0, m.HeadActionsTop, 0, -m.PageHeadPadding.Bottom));
    FPageHeadBack = TKXKit::IconButton(
        FPageHead, "chevron_left", [this](QObject*) { Pop(); }, TKXTheme::Brand, TKXTheme::Surface,
        m.BackSize);
    FPageHeadBack->SetAlign(alLeft);
    FPageHeadBack->SetMargins(m.BackMargins);
    // The titles take the space left between the back button or avatar and the actions, which is
    // why both labels trim their text when the window gets narrow.
    auto* titles = new TKXControl(FPageHead);
    titles->SetAlign(alClient);
    FPageHeadMeta = HeadLabel(titles, m.MetaHeight, m.Meta);
    FPageHeadMeta->SetTrimming(ttCharacter);
    FPageHeadTitle = HeadLabel(titles, m.TitleHeight, m.Title);
    FPageHeadTitle->SetTrimming(ttCharacter);
}

// ---- page head ----

void TfrmMain::UpdateDesktopHead(TKXPage* page) {
    // The vehicle head belongs to a root page of a vehicle route. A detail page opened above it
    // shows its own title and the back button, without avatar and tabs.
    const bool vehicleHead = !page->IsDetail() && IsVehicleRoute(FRootKey);
    FPageHead->BeginUpdate();
    FPageHeadBack->SetVisible(page->IsDetail());
    // The old avatar is released later, not at once, because its own click handler pushes a page
    // and may still be running. The pointer is cleared right away, since LayoutHeadActions reads
    // it to decide whether an avatar takes up room.
    FreeControlLater(FPageHeadAvatar);
    FPageHeadAvatar = nullptr;
    if (vehicleHead) {
        ShowVehicleHead(page);
    } else {
        FPageHeadMeta->SetText(page->Subtitle());
        FPageHeadTitle->SetText(page->Title());
    }
    // Visibility has to be set before the tabs are built: BuildVehicleTabs removes the old tabs
    // and then stops if the strip is hidden.
    FTabs->SetVisible(vehicleHead);
    BuildVehicleTabs();
    // The heights depend on the title and meta text, so this must follow the code that sets them.
    const TKXHeadHeights heights =
        PageHeadHeights(FPageHeadTitle->Text(), page->IsDetail(), FPageHeadMeta->Text());
    FPageHeadMeta->SetHeight(heights.Meta);
    FPageHead->SetHeight(heights.Head);
    FPageHead->EndUpdate();
    // AlignPageHead may change the head's padding, and LayoutHeadActions subtracts that padding
    // from the room for the buttons. In the reverse order the actions would be laid out for the
    // old sides.
    AlignPageHead(page);
    LayoutHeadActions(page);
}

void TfrmMain::ShowVehicleHead(TKXPage* page) {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    TKXApp& app = TKXApp::Current();
    // Nothing is loaded before the app has started. In that case, or when the current id yields no
    // vehicle, the head falls back to the page's title with an empty meta line and no avatar.
    const std::optional<TKXVehicle> vehicle =
        app.Started() ? app.Repo().LoadVehicle(app.CurrentVehicleId()) : std::nullopt;
    if (!vehicle) {
        FPageHeadMeta->SetText(QString());
        FPageHeadTitle->SetText(page->Title());
        return;
    }
    QString meta = app.Catalog().ItemName(vehicle->VehicleTypeId, IsEnglish());
    // Empty parts are skipped together with their separator. A type "Car" with plate "AB 12" and
    // no ident gives "Car · AB 12"; with neither it is just "Car".
    for (const QString& part : {vehicle->Plate, vehicle->Ident}) {
        if (!part.isEmpty())
            meta += QStringLiteral(" · ") + part;
    }
    FPageHeadMeta->SetText(meta);
    FPageHeadTitle->SetText(vehicle->Name);
    TKXControl* avatar =
        CreateVehicleAvatar(FPageHead, vehicle->Id, vehicle->VehicleTypeId, false, m.HeadAvatar);
    avatar->SetAlign(alLeft);
    avatar->SetMargins(m.HeadAvatarMargins);
    // The avatar acts as a button that opens the photo gallery, so it has to receive mouse events.
    avatar->SetHitTest(true);
    avatar->setCursor(Qt::PointingHandCursor);
    // The handler keeps its own copy of the id, so a click opens the gallery of the vehicle shown
    // here.
    const QString id = vehicle->Id;
    OnClick(avatar, this, [this, id](QObject*) { Push(QStringLiteral("photo_gallery"), id); });
    FPageHeadAvatar = avatar;
}

void TfrmMain::BuildVehicleTabs() {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    const QObjectList tabs = FTabs->children(); // freeing a tab takes it out of the list
    for (QObject* child : tabs) {
        // Only the pressable children are tabs. The bottom line is also a child of FTabs and must
        // survive each rebuild.
        if (auto* tab = qobject_cast<TKXPressable*>(child))
            FreeControlLater(tab);
    }
    if (!FTabs->Visible())
        return;
    const QString type = TKXApp::Current().Started() ? TKXApp::Current().CurrentVehicleType() : QString();
    double x = 0;
    for (const TKXChromeTab& entry : VehicleTabs()) {
        // A tab that does not apply is skipped before x moves on, so the following tabs close up
        // without a gap.
        if (entry.Route == QStringLiteral("tires") && !TiresApply(type))
            continue;
        const bool active = entry.Route == FRootKey;
        const QString caption = Tr(entry.Caption);
        auto* tab = new TKXPressable(FTabs);
        tab->SetHoverColor(0);
        tab->setObjectName(QStringLiteral("tab:") + entry.Route);
        // Each tab is as wide as its caption plus a fixed extra, and x carries the left edge of
        // the next one. With captions of 60 and 80, an extra of 20 and a gap of 10, the tabs start
        // at 0 and 90 and are 80 and 100 wide.
        tab->SetBounds(x, 0, TextWidth(caption, m.Tab) + m.TabExtra, m.TabHeight);
        auto* label = new TKXLabel(tab);
        label->SetAlign(alClient);
        label->SetStyle(m.Tab.WithColor(active ? TKXTheme::Brand : TKXTheme::TextMuted));
        label->SetHAlign(taCenter);
        label->SetText(caption);
        if (active) {
            auto* bar = new TKXRectangle(tab);
            bar->SetAlign(alBottom);
            bar->SetHeight(m.TabBar);
            bar->SetFill(TKXTheme::Action);
            bar->SetStroke(0);
            bar->SetHitTest(false);
        }
        const QString route = entry.Route;
        OnClick(tab, this, [this, route](QObject*) { TabClick(route); });
        x += tab->Width() + m.TabGap;
    }
}

void TfrmMain::TabClick(const QString& route) {
    // "more" and "welcome" can be opened without a vehicle. The other tabs need a current one, and
    // without it the click leads to the welcome page.
    if (route == QStringLiteral("more") || route == QStringLiteral("welcome") || HasCurrentVehicle())
        Navigate(route, QString());
    else
        Navigate(QStringLiteral("welcome"), QString());
}

void TfrmMain::AlignPageHead(TKXPage* page) {
    // Only the page on top may set the head's sides; a call for a page below it would shift the
    // head away from the content on display.
    if (FMobile || !FPageHead || !page || page != TopPage())
        return;
    // The wanted sides come from where the body lies within the scroll area, so that head and tabs
    // line up with the page's content.
    const TKXHeadSides wanted =
        AlignedHeadSides(page->Body()->X(), page->Body()->Width(), page->Scroll()->Width());
    const TKXMargins padding = FPageHead->Padding();
    // Stopping when the sides have not really changed spares a new layout of head and tabs on each
    // call.
    if (!HeadSidesChanged({padding.Left, padding.Right}, wanted))
        return;
    FPageHead->SetPadding(TKXMargins(wanted.Left, padding.Top, wanted.Right, padding.Bottom));
    const TKXMargins margins = FTabs->Margins();
    FTabs->SetMargins(TKXMargins(wanted.Left, margins.Top, wanted.Right, margins.Bottom));
}

void TfrmMain::LayoutHeadActions(TKXPage* page) {
    // Runs after each head update and on resizes of the head, so it starts over each time: detach
    // the old buttons, measure the room, then attach those that fit. FHeadMore is left out of the
    // detaching because the window owns it and frees it below.
    if (FMobile || !FPageHeadActions || !page)
        return;
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    const QObjectList placed = FPageHeadActions->children(); // detaching takes them out of the list
    for (QObject* child : placed) {
        if (auto* control = qobject_cast<TKXControl*>(child); control && control != FHeadMore)
            control->SetParent(nullptr); // the buttons belong to the page
    }
    FreeControlLater(FHeadMore);
    FHeadMore = nullptr;

    std::vector<TKXButton*> buttons;
    std::vector<TKXActionInfo> infos;
    // Actions that no longer exist are skipped. Both vectors grow together, so an index in the
    // layout result means the same button in each. With three actions of which the second is gone,
    // index 1 is the third action.
    for (const QPointer<TKXButton>& button : page->Actions()) {
        if (!button)
            continue;
        buttons.push_back(button);
        infos.push_back({button->Width(), button->Style() == TKXTheme::PrimaryButton});
    }
    const TKXMargins padding = FPageHead->Padding();
    // The back button and the avatar narrow the room too, so both must already be in their final
    // state here.
    const double room = HeadActionsRoom(FPageHead->Width(), padding.Left, padding.Right,
                                        FPageHeadBack->Visible(), FPageHeadAvatar != nullptr);
    const TKXActionsLayout layout = LayoutDesktopActions(infos, room);
    // Buttons that find no room are reached through this one. It shows only the icon, and its
    // handler opens the menu only while the page still exists.
    if (layout.Overflow) {
        auto* more = new TKXButton(FPageHeadActions, QString(), KOverflowButton);
        more->CaptionLabel()->SetVisible(false);
        more->SetBounds(layout.OverflowX, 0, m.OverflowWidth, m.ActionHeight);
        CreateIcon(more, "more", TKXTheme::Brand, m.OverflowGlyph)->SetAlign(alCenter);
        std::vector<TKXButton*> hidden;
        for (const int index : layout.Hidden)
            hidden.push_back(buttons[size_t(index)]);
        QPointer<TKXPage> target(page);
        OnClick(more, this, [this, target, hidden](QObject*) {
            if (target)
                ShowActionsMenu(target, hidden);
        });
        FHeadMore = more;
    }
    for (const TKXActionPlace& place : layout.Places) {
        TKXButton* button = buttons[size_t(place.Index)];
        // Without alignment the bounds set below stay as they are; an aligned button would be
        // moved by its parent's layout.
        button->SetAlign(alNone);
        button->SetParent(FPageHeadActions);
        button->SetBounds(place.X, 0, button->Width(), m.ActionHeight);
        // A Qt widget becomes invisible when its parent changes, so it has to be shown again after
        // SetParent.
        button->SetVisible(true);
    }
    // The container is aligned right, so setting its width to that of the layout keeps the group
    // at the right edge, and the X positions above count from its left side.
    FPageHeadActions->SetWidth(layout.Width);
}

// ---- side bar ----

void TfrmMain::RebuildSidebar(bool force) {
    // Called without a side stack, before the desktop layout is built, this does nothing.
    if (!FSideStack)
        return;
    TKXSideData data;
    const QString topKey = FPages.empty() ? QString() : FPages.back()->Route();
    RunGuarded(this, "side bar",
               [&] { data = LoadSideData(TKXApp::Current(), FRootKey, topKey, FPages.empty()); });
    // Both the app and the window must have started before the side bar treats its data as ready.
    data.Started = data.Started && FStarted;
    std::vector<TKXSideItem> items = SidebarItems(data);
    // Making some hundred rows again costs more than a frame; rows that would come out the same stay.
    if (!force && !FSideStale && items == FSideItems)
        return;
    // The stored items are what the next call compares against, so they must be the very ones the
    // rows below are made from.
    FSideStale = false;
    FSideItems = std::move(items);
    FSideStack->BeginUpdate();
    FSideStack->Clear();
    for (const TKXSideItem& item : FSideItems)
        AddSideItem(item);
    FSideStack->EndUpdate();
    FSideStack->Realign();
}

void TfrmMain::AddSideItem(const TKXSideItem& item) {
    const TKXDesktopChromeMetrics& m = DesktopChrome;
    // Spacers, dividers and section titles are finished inside the switch and return. Plain rows
    // and vehicles leave it and share the pressable row below, differing only in what stands at
    // its left and in the vehicle's due dot.
    switch (item.Kind) {
    case skSpacer:
        TKXKit::Spacer(FSideStack, item.Height);
        return;
    case skDivider: {
        auto* line = new TKXRectangle(FSideStack);
        line->SetHeight(1);
        line->SetFill(TKXTheme::Border);
        line->SetStroke(0);
        line->SetHitTest(false);
        return;
    }
    case skSection: {
        auto* label = new TKXLabel(FSideStack);
        label->SetHeight(m.SectionHeight);
        label->SetMargins(TKXMargins(m.SectionIndent, 0, 0, 0));
        label->SetStyle(m.SectionText);
        label->SetVAlign(taTrailing);
        label->SetText(item.Caption.toUpper());
        return;
    }
    case skRow:
    case skVehicle:
        break;
    }
    auto* row = new TKXPressable(FSideStack);
    row->SetHeight(m.SideRowHeight);
    row->SetRadius(m.SideRowRadius);
    row->SetPadding(m.SideRowPadding);
    row->SetMargins(TKXMargins(0, item.TopMargin, 0, 0));
    row->SetSelected(item.Selected);
    row->setObjectName(QStringLiteral("side:") + item.Route);
    if (item.Kind == skVehicle) {
        TKXControl* avatar =
            CreateVehicleAvatar(row, item.VehicleId, item.TypeKey, item.Current, m.SideAvatar);
        avatar->SetAlign(alLeft);
        avatar->SetMargins(TKXMargins(0, 0, m.SideIconGap, 0));
        // The dot takes the strong due colour when something is overdue and the action colour for
        // the other kinds of dot. It is aligned right, so the caption ends before it.
        if (item.Dot != sdNoDot) {
            auto* dot = new TKXRectangle(row);
            dot->setObjectName(QStringLiteral("dot"));
            dot->SetAlign(alRight);
            dot->SetWidth(m.SideDot);
            dot->SetMargins(m.SideDotMargins);
            dot->SetRadius(m.SideDot / 2);
            dot->SetStroke(0);
            dot->SetHitTest(false);
            dot->SetFill(item.Dot == sdOverdueDot ? TKXTheme::DueStrong : TKXTheme::Action);
        }
    } else {
        auto* box = new TKXRectangle(row);
        box->SetAlign(alLeft);
        box->SetWidth(m.SideIconBox);
        box->SetMargins(TKXMargins(0, 0, m.SideIconGap, 0));
        box->SetRadius(m.SideIconRadius);
        box->SetStroke(0);
        box->SetFill(item.IconBack);
        // Icon box and dot let clicks through, so the whole row reacts as one button.
        box->SetHitTest(false);
        CreateIcon(box, item.Icon, item.Glyph, m.SideGlyph)->SetAlign(alCenter);
    }
    auto* label = new TKXLabel(row);
    label->SetAlign(alClient);
    label->SetTrimming(ttCharacter);
    // Selection wins over muting: a muted row that is selected still gets the brand colour and
    // bold text.
    QRgb color = TKXTheme::Text;
    if (item.Selected)
        color = TKXTheme::Brand;
    else if (item.Muted)
        color = TKXTheme::TextMuted;
    TKXTextStyle style = m.SideText.WithColor(color);
    style.Bold = item.Selected;
    label->SetStyle(style);
    label->SetText(item.Caption);
    // The handler needs its own copies: item refers to an element of FSideItems, which
    // RebuildSidebar replaces while handlers of older rows may still exist.
    const QString route = item.Route;
    const QString vehicleId = item.VehicleId;
    OnClick(row, this, [this, route, vehicleId](QObject*) {
        // The vehicle id alone decides the kind of click; a row without one goes by its route.
        if (!vehicleId.isEmpty())
            VehicleRowClick(vehicleId);
        else
            SideRowClick(route);
    });
}

void TfrmMain::SideRowClick(const QString& route) {
    // "add" is no page of its own. It pushes the vehicle editor with the parameter "new" on top of
    // the current page, while other routes go through Navigate.
    if (route == QStringLiteral("add"))
        Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
    else
        Navigate(route, QString());
}

void TfrmMain::VehicleRowClick(const QString& vehicleId) {
    // The switch is passed to GuardLeave as a callback, so the current vehicle stays the same
    // until the guard runs it.
    GuardLeave(
        [this, vehicleId] {
            TKXApp::Current().SetCurrentVehicleId(vehicleId);
            // From a route without a vehicle, or with a page pushed above the root, the click
            // leads to the vehicle's overview. With just the root of a vehicle route open, the
            // user stays on that tab: the page reloads its data and UpdateChrome renews the chrome
            // for the new vehicle.
            if (!IsVehicleRoute(FRootKey) || FPages.size() >= 2) {
                ShowRoot(QStringLiteral("overview"), QString());
            } else if (TKXPage* top = TopPage()) {
                top->DataChanged();
                UpdateChrome();
            }
        },
        true);
}

} // namespace kx
