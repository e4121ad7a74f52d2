#pragma once
// The one main window: program start-up, the page stack with the unsaved-edits guard, the overlay
// with dialog pages and confirmations, and the toast. Implements the shell contract for the pages.

#include "catalog/App.h"
#include "ui/Hosts.h"
#include "ui/MainChromeRules.h"
#include "ui/MainMenuRules.h"
#include "ui/MainRules.h"
#include "ui/Page.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

namespace kx {

class TKXButton;
class TKXIcon;
class TKXLabel;
class TKXPressable;
class TKXScrollBox;
class TKXStack;
class TKXTouchFilter;

// The message at the bottom of the window: a rounded box, red for an error, with its text wrapped
// and centred. Sized and placed by the window; takes no hits.
class TKXToast : public TKXRectangle {
    Q_OBJECT
public:
    TKXToast(QWidget* parent, const QString& text, bool isError);
    QString Text() const;

private:
    TKXLabel* FLabel;
};

// What one program start hands the window.
struct TKXMainOptions {
    QStringList Arguments; // the command line without the program name
    // The language the platform reports for the user; none when it has no locale service.
    std::optional<QString> SystemLanguage;
    IKXSyncHost* SyncHost = nullptr; // nullptr: the process-wide host
    IKXGpsHost* GpsHost = nullptr;   // nullptr: the process-wide host
};

// The main window. Created once by the program (or a test); everything of the start-up runs in the
// constructor: command line, application context, hosts, size, listeners and the start page. The
// window holds its pages, overlays and toast as children; it uses the hosts and the application
// context without owning them. Main thread only. No operation lets an exception through: failures of page
// code are shown as an error toast.
class TfrmMain : public TKXControl, public IKXShell {
    Q_OBJECT
public:
    explicit TfrmMain(const TKXMainOptions& options);
    ~TfrmMain() override;

    // ---- IKXShell ----
    void Navigate(const QString& route, const QString& param) override;
    void Push(const QString& route, const QString& param) override;
    void Pop() override;
    void Toast(const QString& text, bool isError) override;
    void Confirm(const QString& text, std::function<void()> onOk) override;
    void ConfirmEx(const QString& title, const QString& text, const QString& okText,
                   const QString& cancelText, std::function<void()> onOk) override;
    void GuardLeave(std::function<void()> action, bool allPages) override;
    void ShowPicker(const QString& title, const std::vector<TKXChoiceItem>& items, const QString& selectedKey,
                    TKXPickerResult onResult) override;
    TKXFormFactor FormFactor() const override { return FMobile ? ffMobile : ffDesktop; }
    QWidget* Form() override { return this; }
    void ChooseVehicle() override;
    void NewEntry() override;
    void CloseDialog() override { GuardedCloseOverlay(); }

    // ---- overlays ----
    // Opens the overlay (closing any other) and returns its empty panel: a centred dialog of at most
    // width x height on the desktop, a bottom sheet on the phone.
    TKXRectangle* ShowOverlay(double width, double height);
    // Closes the overlay at once, without asking; it is freed after the current event.
    void CloseOverlay();
    // Closes the overlay, asking first when its dialog page holds unsaved edits.
    void GuardedCloseOverlay();
    // Removes the confirmation layer above a dialog, if any.
    void CloseConfirm();

    // ---- menus ----
    // The picker of a page's actions (those without room in the head); a chosen one runs on a later
    // turn, and only while the page is still the top page.
    void ShowActionsMenu(TKXPage* page, const std::vector<TKXButton*>& actions);

    // ---- keys and closing ----
    // Handles a released key: Escape or back, Ctrl+N, Ctrl+S, Ctrl+F and F1. True when the key is
    // one of the window's own (then nothing else reacts to it).
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    // Runs the page's enabled save action (the last primary one with the icon "check") on a later
    // turn, while the page is still in the stack.
    void RunPrimaryAction(TKXPage* page);
    // Whether a close request may pass now; otherwise it asks about edits and starts the final sync.
    bool FormCloseQuery();
    // The final sync before closing runs (further close requests are refused).
    bool CloseSyncing() const { return FCloseSyncing; }
    // Ends the wait for the final sync at its limit.
    const QTimer* CloseLimitTimer() const { return FCloseLimit; }

    // ---- chrome ----
    // Refreshes the desktop sync button from the sync host (nothing on the phone).
    void UpdateSyncIndicator();
    // Switches the UI language between German and English (the desktop header's "DE | EN").
    void ToggleLanguage();
    // The content-layout hook of every page: lines the desktop page head up with the page's column.
    void AlignPageHead(TKXPage* page);
    // Rebuilds the desktop side bar from the database (part of every desktop chrome refresh). The rows
    // are made again only when what they show changed, or always with force (a vehicle's picture may
    // have changed).
    void RebuildSidebar(bool force = false);
    // Desktop chrome (nullptr on the phone).
    TKXRectangle* Header() const { return FHeader; }
    TKXStack* SideStack() const { return FSideStack; }
    TKXControl* PageHead() const { return FPageHead; }
    TKXLabel* PageHeadMeta() const { return FPageHeadMeta; }
    TKXLabel* PageHeadTitle() const { return FPageHeadTitle; }
    TKXPressable* PageHeadBack() const { return FPageHeadBack; }
    TKXControl* PageHeadAvatar() const { return FPageHeadAvatar; }
    TKXControl* PageHeadActions() const { return FPageHeadActions; }
    TKXControl* HeadMore() const { return FHeadMore; }
    TKXControl* Tabs() const { return FTabs; }
    TKXRectangle* SyncButton() const { return FSyncBtn; }
    TKXRectangle* SyncDot() const { return FSyncDot; }
    TKXIcon* SyncIcon() const { return FSyncIcon; }
    QPropertyAnimation* SyncAnimation() const { return FSyncAnim; }
    const QTimer* SyncTimer() const { return FSyncTimer; }
    // Phone chrome (nullptr on the desktop).
    TKXRectangle* AppBar() const { return FAppBar; }
    TKXPressable* AppBarBack() const { return FAppBarBack; }
    TKXControl* AppBarActions() const { return FAppBarActions; }
    TKXRectangle* TabBar() const { return FTabBar; }
    TKXRectangle* Fab() const { return FFab; }

    // ---- state ----
    // The page stack, bottom page first; the last one is shown.
    const std::vector<TKXPage*>& Pages() const { return FPages; }
    TKXPage* TopPage() const { return FPages.empty() ? nullptr : FPages.back(); }
    // The page shown as a dialog in the overlay, if any.
    TKXPage* DialogPage() const { return FOverlayPage; }
    // The route of the current root page.
    const QString& RootKey() const { return FRootKey; }
    bool Started() const { return FStarted; }
    const QString& StartError() const { return FStartError; }
    // The area the pages of the stack fill.
    TKXControl* Host() const { return FHost; }
    TKXRectangle* Overlay() const { return FOverlay; }
    TKXRectangle* OverlayPanel() const { return FOverlayPanel; }
    TKXRectangle* ConfirmLayer() const { return FConfirmLayer; }
    TKXToast* ToastControl() const { return FToast; }
    const QTimer* ToastTimer() const { return FToastTimer; }
    // The dialog page or, with allPages, any page of the stack (else the top page) is marked dirty.
    bool HasUnsavedEdits(bool allPages) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- start-up ----
    void ApplyCommandLine(const QStringList& arguments);
    void StartContext();
    void StartHosts();
    void ShowStartPage();
    bool HasCurrentVehicle();

    // ---- page stack ----
    // The page of route, created in parent (the page host or the dialog panel).
    TKXPage* CreatePage(const QString& route, const QString& param, QWidget* parent);
    void ShowRoot(const QString& route, const QString& param);
    void PushNow(const QString& route, const QString& param);
    void PopNow();
    void ShowDialogPage(const QString& route, const QString& param);
    void PageRebuilt(TKXPage* page);
    void UpdateChrome();
    bool IsDialogRoute(const QString& route) const;
    // The pages a discard question covers: the dialog page and every page of the stack, or the top page.
    std::vector<QPointer<TKXPage>> CoveredPages(bool allPages) const;
    void AppChanged(TKXChange change);
    // Shows the welcome page when no vehicle is left under a vehicle route, the overview when the
    // welcome page has a vehicle now; answers whether it navigated.
    bool FollowVehiclesAtRoot();

    // ---- desktop chrome ----
    void BuildDesktopLayout();
    void BuildHeader();
    void BuildPageHead();
    void UpdateDesktopHead(TKXPage* page);
    void ShowVehicleHead(TKXPage* page);
    void BuildVehicleTabs();
    void LayoutHeadActions(TKXPage* page);
    void AddSideItem(const TKXSideItem& item);
    void TabClick(const QString& route);
    void SideRowClick(const QString& route);
    void VehicleRowClick(const QString& vehicleId);
    // ---- phone chrome ----
    void BuildMobileLayout();
    void BuildTabBar();
    void UpdateMobileHeader(TKXPage* page);
    // ---- sync indicator ----
    void BuildSyncButton(TKXControl* parent);
    void SyncEvent(TKXSyncEvent event);

    // ---- overlays and toasts ----
    TKXRectangle* CreateScrim();
    TKXRectangle* CreateConfirmLayerPanel();
    void BuildConfirm(TKXRectangle* panel, const QString& title, const QString& text, const QString& okText,
                      const QString& cancelText, std::function<void()> onOk, std::function<void()> onCancel);
    void PlaceToast();
    void ToastTick();
    double TabBarHeight() const;

    // ---- menus, keys and closing ----
    void BuildNewEntryMenu(const QString& vehicleName);
    void AddNewEntryTile(QWidget* grid, const TKXMenuTile& tile);
    void StartCloseSync();
    void FinishCloseSync();

    TKXCommandLine FCommandLine;
    QPointer<TKXRectangle> FConfirmLayer;
    bool FMobile = false;
    bool FStarted = false;
    QString FStartError;
    int FListener = 0;
    std::vector<TKXPage*> FPages;
    QString FRootKey;
    bool FInChrome = false;
    bool FRootFollowsVehicles = false; // a vehicle change came while a page lay over the root
    // Desktop chrome.
    TKXRectangle* FHeader = nullptr;
    TKXButton* FLangBtn = nullptr;
    TKXButton* FNewBtn = nullptr;
    TKXControl* FHeaderRight = nullptr;
    TKXRectangle* FSidebar = nullptr;
    TKXStack* FSideStack = nullptr;
    std::vector<TKXSideItem> FSideItems; // what the side bar's rows show now
    bool FSideStale = true;              // the rows are made again on the next rebuild
    TKXControl* FMainArea = nullptr;
    TKXControl* FPageHead = nullptr;
    TKXLabel* FPageHeadMeta = nullptr;
    TKXLabel* FPageHeadTitle = nullptr;
    TKXPressable* FPageHeadBack = nullptr;
    QPointer<TKXControl> FPageHeadAvatar;
    TKXControl* FPageHeadActions = nullptr;
    QPointer<TKXControl> FHeadMore;
    TKXControl* FTabs = nullptr;
    TKXControl* FTabsLine = nullptr;
    // Phone chrome.
    TKXRectangle* FAppBar = nullptr;
    TKXLabel* FAppBarTitle = nullptr;
    TKXPressable* FAppBarBack = nullptr;
    TKXControl* FAppBarActions = nullptr;
    TKXRectangle* FTabBar = nullptr;
    TKXRectangle* FFab = nullptr;
    TKXTouchFilter* FTouch = nullptr;
    // Sync indicator (desktop).
    TKXRectangle* FSyncBtn = nullptr;
    TKXIcon* FSyncIcon = nullptr;
    TKXRectangle* FSyncDot = nullptr;
    QPropertyAnimation* FSyncAnim = nullptr;
    QTimer* FSyncTimer = nullptr;
    int FSyncListener = 0;
    TKXControl* FHost = nullptr;
    QPointer<TKXRectangle> FOverlay;
    QPointer<TKXRectangle> FOverlayPanel;
    QPointer<TKXPage> FOverlayPage;
    QPointer<TKXToast> FToast;
    QTimer* FToastTimer = nullptr;
    IKXSyncHost* FSyncHost = nullptr;
    IKXGpsHost* FGpsHost = nullptr;
    bool FCloseApproved = false;
    bool FCloseSyncing = false;
    QTimer* FCloseLimit = nullptr;
};

} // namespace kx
