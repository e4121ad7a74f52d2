#include "ui/Page.h"

#include "core/Errors.h"
#include "core/Lang.h"
#include "ui/Icons.h"
#include "ui/Routines.h"
#include "ui/Theme.h"

#include <QHash>
#include <algorithm>
#include <exception>

namespace kx {

namespace {

constexpr double KMaxColumnWidth = 1180;
constexpr double KPaddingMobile = 16;
constexpr double KPaddingDesktop = 28;
constexpr double KBodyGap = 16;
constexpr double KScrollBarWidth = 12;
constexpr double KActionHeight = 40;
constexpr double KActionExtra = 34;
constexpr double KActionIconPad = 12;
constexpr double KActionIconSize = 18;
constexpr double KActionIconExtra = 22;

// Phone: room below the last content for the floating button and the tab bar.
const TKXMargins KBodyPaddingMobile(0, 16, 0, 96);
const TKXMargins KBodyPaddingDesktop(0, 20, 0, 40);

// Created on the first registration and kept until the process ends, so that routes registered
// from static initialisers and later lookups see one table.
QHash<QString, TKXPageClass>*& Registry() {
    static QHash<QString, TKXPageClass>* registry = nullptr;
    return registry;
}

QObject* ParentOf(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->parentWidget();
    return object->parent();
}

QString MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const EKXError*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- registry ----

void RegisterPage(const QString& route, TKXPageClass pageClass) {
    QHash<QString, TKXPageClass>*& registry = Registry();
    if (!registry)
        registry = new QHash<QString, TKXPageClass>(); // lives as long as the process
    registry->insert(route, std::move(pageClass));
}

TKXPageClass FindPageClass(const QString& route) {
    const QHash<QString, TKXPageClass>* registry = Registry();
    if (!registry)
        return {};
    return registry->value(route);
}

TKXColumn ContentColumn(double scrollWidth, double padding, double maxWidth) {
    TKXColumn column;
    column.Width = std::max(0.0, std::min(maxWidth, scrollWidth - 2 * padding));
    column.X = std::max(padding, (scrollWidth - column.Width) / 2);
    return column;
}

// ---- TKXPage ----

TKXPage::TKXPage(QObject* owner) : TKXControl(owner) {
    SetHitTest(false);
    FScroll = new TKXScrollBox(this);
    FScroll->SetParent(this);
    FScroll->SetAlign(alClient);
    FBody = new TKXStack(this);
    FBody->SetGap(KBodyGap);
    FBody->SetParent(FScroll);
    FScrollBar = TKXScrollBar::Attach(FScroll, this, KScrollBarWidth);
    connect(FScroll, &TKXControl::Resized, this, [this] { LayoutContent(); });
}

TKXPage::~TKXPage() = default;

double TKXPage::ContentMaxWidth() const {
    return KMaxColumnWidth;
}

double TKXPage::ContentPadding() const {
    return IsMobile() ? KPaddingMobile : KPaddingDesktop;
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
    const double top = FScroll->ViewportPosition().y();
    const bool mobile = IsMobile();
    if (mobile)
        FScrollBar->SetVisible(false);
    FBody->BeginUpdate();
    FBuilding = true;
    FBody->Clear();
    FSearchEdit = nullptr;
    FBody->SetPadding(mobile ? KBodyPaddingMobile : KBodyPaddingDesktop);
    BuildGuarded();
    FBuilding = false;
    FBody->EndUpdate();
    LayoutContent();
    FBody->Realign();
    if (FBuilt) {
        const double restored = ClampScroll(top, FScroll->Height(), FBody->Height());
        FScroll->SetViewportPosition(QPointF(0, restored));
    }
    FBuilt = true;
    if (OnRebuilt)
        OnRebuilt(this);
}

void TKXPage::BuildGuarded() {
    // A page that cannot read its records must not take the window down with it; the user sees
    // why, and the flags above are reset by the caller either way.
    try {
        BuildContent();
    } catch (const std::exception& e) {
        if (!ShowPageError(this, MessageOf(e)))
            qCWarning(lcKxUi) << "page build failed:" << MessageOf(e);
    } catch (...) {
        qCWarning(lcKxUi) << "page build failed with an unknown exception";
    }
}

void TKXPage::LayoutContent() {
    const TKXColumn column = ContentColumn(FScroll->Width(), ContentPadding(), ContentMaxWidth());
    FBody->SetBounds(column.X, 0, column.Width, FBody->Height());
    if (OnContentLayout)
        OnContentLayout(this);
}

TKXRectangle* TKXPage::AddHeaderAction(const QString& icon, const QString& text, TKXNotifyEvent onClick,
                                       bool primary) {
    TKXRectangle* button =
        TKXTheme::CreateButton(this, nullptr, text, primary ? 0 : 2, PageHandler(std::move(onClick)));
    button->TagString = icon;
    button->TagNumber = primary ? 1 : 0;
    double width = TextWidth(text, TKXTheme::FontBody, true, false) + KActionExtra;
    if (!icon.isEmpty()) {
        button->SetPadding(TKXMargins(KActionIconPad, 0, 0, 0));
        TKXIcon* glyph = CreateIcon(this, button, icon, TKXTheme::Navy, KActionIconSize);
        glyph->SetAlign(alLeft);
        width += KActionIconExtra;
    }
    button->SetSize(width, KActionHeight);
    FActions.emplace_back(button);
    return button;
}

void TKXPage::ClearHeaderActions() {
    for (const QPointer<TKXRectangle>& button : FActions)
        FreeControlLater(button.data());
    FActions.clear();
}

void TKXPage::MarkDirty() {
    if (FTrackChanges && !FBuilding)
        FDirty = true;
}

bool TKXPage::IsMobile() const {
    return FShell && FShell->FormFactor() == ffMobile;
}

// ---- finding the page of a control ----

TKXPage* FindPage(QObject* object) {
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

bool ShowPageError(QObject* object, const QString& message) {
    TKXPage* page = FindPage(object);
    if (!page || !page->Shell())
        return false;
    page->Shell()->Toast(Tr(message), true);
    return true;
}

TKXNotifyEvent PageHandler(TKXNotifyEvent handler) {
    if (!handler)
        return handler;
    return [handler = std::move(handler)](QObject* sender) {
        try {
            handler(sender);
        } catch (const std::exception& e) {
            if (!ShowPageError(sender, MessageOf(e)))
                throw; // no page to show it on: the caller logs it
        }
    };
}

} // namespace kx
