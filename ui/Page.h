#pragma once
// The page base, the route registry and the shell contract: every screen is a page created by route,
// and pages reach the main window only through IKXShell.

#include "ui/kit/Button.h"
#include "ui/kit/Control.h"
#include "ui/kit/KitHost.h"
#include "ui/kit/Layout.h"
#include "ui/kit/ScrollBox.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

class TKXPage;

enum TKXFormFactor { ffDesktop, ffMobile };

// The main window's services to pages. Implemented by the main window, which outlives every page.
// The operations never raise: a failure of page code they run is shown as an error toast.
class IKXShell {
public:
    virtual ~IKXShell() = default;

    // Makes the page of route the only page of the stack; asks first when any page (or the dialog
    // page) holds unsaved edits, and declining keeps everything. "about" opens as a dialog on the desktop.
    virtual void Navigate(const QString& route, const QString& param) = 0;
    // Opens the page of route on top of the stack; the page below keeps its state. Never asks.
    virtual void Push(const QString& route, const QString& param) = 0;
    // Closes the top page when there are two or more, asking first about its unsaved edits.
    virtual void Pop() = 0;
    // A message at the bottom of the window for 2600 ms; an error toast is red.
    virtual void Toast(const QString& text, bool isError) = 0;
    // A question with "OK" and "Abbrechen"; onOk runs only on OK.
    virtual void Confirm(const QString& text, std::function<void()> onOk) = 0;
    // A question with a title, an optional explanation and own button captions.
    virtual void ConfirmEx(const QString& title, const QString& text, const QString& okText,
                           const QString& cancelText, std::function<void()> onOk) = 0;
    // Runs action at once without unsaved edits, else only after the user chose to discard them.
    // allPages: every page of the stack counts; otherwise only the top page (and the dialog page).
    virtual void GuardLeave(std::function<void()> action, bool allPages) = 0;
    // The searchable choice list; onResult gets the chosen key after the list closed.
    virtual void ShowPicker(const QString& title, const std::vector<TKXChoiceItem>& items,
                            const QString& selectedKey, TKXPickerResult onResult) = 0;
    virtual TKXFormFactor FormFactor() const = 0;
    // The main window (for platform calls that need a window).
    virtual QWidget* Form() = 0;
    // Lets the user choose the current vehicle.
    virtual void ChooseVehicle() = 0;
    // Offers the kinds of a new entry for the current vehicle.
    virtual void NewEntry() = 0;
    // Closes the open dialog or sheet, asking first when its page holds unsaved edits.
    virtual void CloseDialog() = 0;
};

// Creates a page in parent (the shell's page host or its dialog panel). Empty: no page class.
using TKXPageClass = std::function<TKXPage*(QWidget* parent)>;

// Registers (or replaces) the page class of a route. Routes compare exactly, letter case included.
// Main thread, at program start.
void RegisterPage(const QString& route, TKXPageClass pageClass);
// The class registered for route; empty when there is none.
TKXPageClass FindPageClass(const QString& route);

// The content column of a page: its left edge and its width inside a scroll box of width
// scrollWidth, never wider than maxWidth and at least padding away from both edges when it is narrower.
struct TKXColumn {
    double X = 0;
    double Width = 0;
};
TKXColumn ContentColumn(double scrollWidth, double padding, double maxWidth);

// A screen of the application: a vertically scrolling content column (Body) that BuildContent fills.
// Created only by the shell's page factory, in the place the shell shows it; the factory sets the
// shell, the parameter and the two hooks and builds it once. A child of that place; main thread only.
class TKXPage : public TKXControl {
    Q_OBJECT
public:
    explicit TKXPage(QWidget* parent);
    // Also frees the header actions that the shell has not freed with its page head.
    ~TKXPage() override;

    // Fills Body (and usually sets the header actions). Runs only inside Rebuild.
    virtual void BuildContent() = 0;
    // The widest the content column may be.
    virtual double ContentMaxWidth() const;
    // The least distance between the column and the page edges (16 phone, 28 desktop).
    virtual double ContentPadding() const;
    virtual QString Title() const;
    virtual QString Subtitle() const;
    // A veto the shell asks before it removes the page from the stack.
    virtual bool CanLeave();
    // The application announced a change that concerns the page, or the page shows again after the
    // page above it closed (which may have changed settings without announcing them); the base
    // rebuilds. A page that keeps what it read (a loaded answer) reads again here what it shows.
    virtual void DataChanged();

    // Builds the content again and keeps the reader's scroll position. A failure of BuildContent
    // is shown as an error toast through the shell; the page keeps what was built up to then.
    void Rebuild();
    // Adds a button for the page head in a button style of the theme (TKXTheme::PrimaryButton,
    // OutlineButton …), with an optional icon. The button has no parent until the shell places it in
    // its head: the page alone frees it, and a click runs onClick only while the page lives. Returns
    // the button.
    TKXButton* AddHeaderAction(const QString& icon, const QString& text, TKXNotifyEvent onClick,
                               const TKXButtonStyle& style);
    // Frees every header action (later, so an action may clear the list from its own click).
    void ClearHeaderActions();
    // Marks unsaved edits, but only while change tracking is on and the page is not being built.
    void MarkDirty();
    // The shell is set and reports the phone form factor.
    bool IsMobile() const;

    IKXShell* Shell() const { return FShell; }
    void SetShell(IKXShell* shell) { FShell = shell; }
    const QString& Param() const { return FParam; }
    void SetParam(const QString& param) { FParam = param; }
    // The route the shell made the page for (empty for a page made elsewhere).
    const QString& Route() const { return FRoute; }
    void SetRoute(const QString& route) { FRoute = route; }
    bool TrackChanges() const { return FTrackChanges; }
    bool Dirty() const { return FDirty; }
    // Only the shell clears the flag, after the user chose to discard the edits.
    void ClearDirty() { FDirty = false; }
    bool Building() const { return FBuilding; }
    bool Built() const { return FBuilt; }
    bool IsDetail() const { return FIsDetail; }
    void SetIsDetail(bool detail) { FIsDetail = detail; }
    bool HideMobileHeader() const { return FHideMobileHeader; }
    QWidget* SearchEdit() const { return FSearchEdit; }
    TKXScrollBox* Scroll() const { return FScroll; }
    TKXScrollBar* ScrollBar() const { return FScrollBar; }
    TKXStack* Body() const { return FBody; }
    // The header actions in the order they were added (entries of freed buttons are null).
    const std::vector<QPointer<TKXButton>>& Actions() const { return FActions; }

    // Called at the end of every Rebuild (the shell refreshes its chrome).
    std::function<void(TKXPage*)> OnRebuilt;
    // Called after the content column was placed (the shell aligns its page head with it).
    std::function<void(TKXPage*)> OnContentLayout;

protected:
    bool FTrackChanges = false;
    bool FDirty = false;
    bool FBuilding = false;
    QPointer<QWidget> FSearchEdit;
    IKXShell* FShell = nullptr;
    QString FParam;
    QString FRoute;
    TKXScrollBox* FScroll = nullptr;
    TKXScrollBar* FScrollBar = nullptr;
    TKXStack* FBody = nullptr;
    bool FBuilt = false;
    // The one place where a control is not owned by its parent: the shell shows the buttons in its
    // head, which outlives the page, while the buttons belong to the page.
    std::vector<QPointer<TKXButton>> FActions;
    bool FIsDetail = false;
    bool FHideMobileHeader = false;

private:
    void LayoutContent();
};

// The page that contains object: the object itself or the first page up its parent chain; nullptr
// when the chain ends without one.
TKXPage* FindPage(QObject* object);
// MarkDirty of the page that contains object; nothing when it is on no page.
void MarkPageDirty(QObject* object);
// The shell object belongs to: the shell of the first page with one up its parent chain, or the first
// object of the chain that is a shell itself (the main window); nullptr when there is none.
IKXShell* ShellOf(QObject* object);

// Makes the shell the widget kit's host (SetKitHost): the kit's failures become error toasts of the
// shell, its edits mark the page dirty and its choice fields open the shell's picker. The program and
// the widget test and benchmark entry points call it at start. Main thread.
void InstallShellKitHost();

} // namespace kx
