/*
 * Supplies the scrolling base of the program's pages, the table that maps routes to page classes,
 * and the way from any control to its page and shell. Rebuild empties the body, has BuildContent
 * fill it, then lays it out and restores the scroll position; a resize only repeats the layout.
 * Controls reach the shell through a kit host that climbs their parents, so they need not know the
 * page they sit on.
 */
#include "ui/Page.h"

#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QHash>
#include <algorithm>

namespace kx {

namespace {

// Created on the first registration and kept until the process ends, so that routes registered
// from static initialisers and later lookups see one table.
QHash<QString, TKXPageClass>*& Registry() {
    static QHash<QString, TKXPageClass>* registry = nullptr;
    return registry;
}

// Lets the climb start at a plain object as well as at a widget.
QObject* ParentOf(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->parentWidget();
    return object->parent();
}

} // namespace

// ---- registry ----

void RegisterPage(const QString& route, TKXPageClass pageClass) {
    QHash<QString, TKXPageClass>*& registry = Registry();
    if (!registry)
        registry = new QHash<QString, TKXPageClass>(); // lives as long as the process
    // A route registered again replaces the earlier class.
    registry->insert(route, std::move(pageClass));
}

TKXPageClass FindPageClass(const QString& route) {
    const QHash<QString, TKXPageClass>* registry = Registry();
    if (!registry)
        return {};
    // An unknown route gives an empty class, the same answer as when nothing was registered.
    return registry->value(route);
}

// Centres a column of limited width. With padding 20 and maximum 700, a width of 1000 gives a
// column of 700 at x 150, and a width of 400 gives 360 at x 20. At 30 the width would be negative
// and becomes 0, with x still 20.
TKXColumn ContentColumn(double scrollWidth, double padding, double maxWidth) {
    TKXColumn column;
    column.Width = std::max(0.0, std::min(maxWidth, scrollWidth - 2 * padding));
    column.X = std::max(padding, (scrollWidth - column.Width) / 2);
    return column;
}

// ---- TKXPage ----

TKXPage::TKXPage(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    FScroll = new TKXScrollBox(this);
    FScroll->SetAlign(alClient);
    FBody = new TKXStack(FScroll);
    FBody->SetGap(TKXTheme::Page.BodyGap);
    FScrollBar = TKXScrollBar::Attach(FScroll, this, TKXTheme::Page.ScrollBarWidth);
    Listen(FScroll, &TKXControl::Resized, this, [this](QObject*) { LayoutContent(); });
}

// The header buttons are created without a parent, so the page has to delete those that nobody
// else has freed.
TKXPage::~TKXPage() {
    for (const QPointer<TKXButton>& button : FActions)
        delete button.data(); // null when the shell freed it first
}

double TKXPage::ContentMaxWidth() const {
    return TKXTheme::Page.MaxColumnWidth;
}

double TKXPage::ContentPadding() const {
    return IsMobile() ? TKXTheme::Page.PaddingMobile : TKXTheme::Page.PaddingDesktop;
}

QString TKXPage::Title() const {
    return QString();
}

QString TKXPage::Subtitle() const {
    return QString();
}

bool TKXPage::CanLeave() {
    return true;
}

void TKXPage::DataChanged() {
    Rebuild();
}

void TKXPage::Rebuild() {
    // Read before the body is cleared, since clearing changes the scrollable height.
    const double top = FScroll->ViewportPosition().y();
    const bool mobile = IsMobile();
    if (mobile)
        FScrollBar->SetVisible(false);
    FBody->BeginUpdate();
    // While this is set MarkDirty does nothing, so filling the fields does not count as an edit by
    // the user.
    FBuilding = true;
    FBody->Clear();
    // The search field belonged to the content just cleared; BuildContent may set a new one.
    FSearchEdit = nullptr;
    FBody->SetPadding(mobile ? TKXTheme::Page.BodyPaddingMobile : TKXTheme::Page.BodyPaddingDesktop);
    // A page that cannot read its records must not take the window down with it; the user sees
    // why, and the page keeps what was built up to then.
    RunGuarded(this, "page build", [this] { BuildContent(); });
    FBuilding = false;
    FBody->EndUpdate();
    LayoutContent();
    // The body needs its final height before the scroll position is clamped to it; if the content
    // became shorter, the old position could lie past its end.
    FBody->Realign();
    if (FBuilt) {
        const double restored = ClampScroll(top, FScroll->Height(), FBody->Height());
        FScroll->SetViewportPosition(QPointF(0, restored));
    }
    FBuilt = true;
    if (OnRebuilt)
        OnRebuilt(this);
}

void TKXPage::LayoutContent() {
    const TKXColumn column = ContentColumn(FScroll->Width(), ContentPadding(), ContentMaxWidth());
    // Only position and width are set here; the height is passed back unchanged.
    FBody->SetBounds(column.X, 0, column.Width, FBody->Height());
    if (OnContentLayout)
        OnContentLayout(this);
}

TKXButton* TKXPage::AddHeaderAction(const QString& icon, const QString& text, TKXNotifyEvent onClick,
                                    const TKXButtonStyle& style) {
    auto* button = new TKXButton(nullptr, text, style, icon, TKXTheme::HeaderAction);
    OnClick(button, this, std::move(onClick));
    FActions.emplace_back(button);
    return button;
}

void TKXPage::ClearHeaderActions() {
    // Deletion is deferred because this may be called from the click handler of one of these very
    // buttons.
    for (const QPointer<TKXButton>& button : FActions)
        FreeControlLater(button.data());
    FActions.clear();
}

void TKXPage::MarkDirty() {
    if (FTrackChanges && !FBuilding)
        FDirty = true;
}

bool TKXPage::IsMobile() const {
    // Without a shell the page counts as desktop, which also decides its padding.
    return FShell && FShell->FormFactor() == ffMobile;
}

// ---- finding the page of a control ----

TKXPage* FindPage(QObject* object) {
    // The search starts with the object itself, so a page finds itself; null gives null.
    for (QObject* current = object; current; current = ParentOf(current)) {
        if (auto* page = qobject_cast<TKXPage*>(current))
            return page;
    }
    return nullptr;
}

void MarkPageDirty(QObject* object) {
    if (TKXPage* page = FindPage(object))
        page->MarkDirty();
}

IKXShell* ShellOf(QObject* object) {
    for (QObject* current = object; current; current = ParentOf(current)) {
        // A page that has no shell yet is passed over and the climb goes on to a parent that is
        // itself a shell.
        if (auto* page = qobject_cast<TKXPage*>(current); page && page->Shell())
            return page->Shell();
        if (auto* shell = dynamic_cast<IKXShell*>(current))
            return shell;
    }
    return nullptr;
}

// ---- the kit's host ----

namespace {

// Reaches the shell of a control through its page (or the main window it sits in).
class TKXShellKitHost : public IKXKitHost {
public:
    void ShowError(QObject* context, const QString& message) override {
        // Without a shell above the control the message is not shown.
        if (IKXShell* shell = ShellOf(context))
            shell->Toast(message, true);
    }
    void MarkEdited(QObject* context) override { MarkPageDirty(context); }
    void ShowPicker(QObject* context, const QString& title, const std::vector<TKXChoiceItem>& items,
                    const QString& selectedKey, TKXPickerResult onResult) override {
        TKXPage* page = FindPage(context);
        // Unlike ShowError this needs a page with a shell; otherwise no picker opens and onResult
        // is not called.
        if (page && page->Shell())
            page->Shell()->ShowPicker(title, items, selectedKey, std::move(onResult));
    }
};

} // namespace

void InstallShellKitHost() {
    // Static, because the kit is given its address and may use it long after this call returns.
    static TKXShellKitHost host;
    SetKitHost(&host);
}

} // namespace kx
