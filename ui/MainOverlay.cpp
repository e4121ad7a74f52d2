// Everything the main window draws above its pages: the overlay with its panel, the confirmation
// layer above a dialog page, the questions themselves and the toast.
#include "ui/Main.h"

#include "core/Lang.h"
#include "ui/KitBuilders.h"
#include "ui/Routines.h"
#include "ui/Theme.h"

#include <algorithm>
#include <memory>

namespace kx {

namespace {

constexpr double KPanelRadius = 16;
constexpr double KConfirmWidth = 440;
constexpr double KConfirmHeight = 220;
constexpr double KSheetExtra = 24; // phone: room below the buttons of a question
const TKXMargins KConfirmPadding(24, 24, 24, 20);
constexpr double KConfirmGap = 20;
constexpr double KConfirmTextGap = 8;
constexpr double KConfirmTitleSize = 17;
constexpr double KConfirmSpacer = 4;
constexpr double KConfirmMinButton = 110;
constexpr double KConfirmButtonGap = 10;

constexpr double KToastRadius = 12;
const TKXMargins KToastMargins(16, 6, 16, 6);

TKXRectangle* CreatePanel(QObject* owner, QWidget* parent, bool mobile) {
    auto* panel = new TKXRectangle(owner);
    panel->SetFill(TKXTheme::White);
    panel->SetStroke(0);
    panel->SetHitTest(true);
    panel->SetCorners(mobile ? TKXCornerRadii(KPanelRadius, KPanelRadius, 0, 0)
                             : TKXCornerRadii(KPanelRadius));
    panel->SetAlign(mobile ? alBottom : alCenter);
    panel->SetParent(parent);
    return panel;
}

// The one button of a question, at least 110 wide, at the right end of its row.
TKXRectangle* QuestionButton(QWidget* row, const QString& text, int kind, TKXNotifyEvent onClick) {
    TKXRectangle* button = TKXKit::Button(row, text, kind, std::move(onClick), QString());
    button->SetWidth(std::max(KConfirmMinButton, button->Width()));
    button->SetAlign(alRight);
    return button;
}

} // namespace

// ---- overlay ----

TKXRectangle* TfrmMain::CreateScrim() {
    auto* scrim = new TKXRectangle(this);
    scrim->SetFill(TKXTheme::Scrim);
    scrim->SetStroke(0);
    scrim->SetHitTest(true);
    scrim->SetAlign(alContents);
    scrim->SetParent(this);
    scrim->raise();
    return scrim;
}

TKXRectangle* TfrmMain::ShowOverlay(double width, double height) {
    CloseOverlay();
    TKXRectangle* backdrop = CreateScrim();
    // Clicks inside the panel stop at the panel, so only the dimmed area around it gets here.
    backdrop->OnClick = [this, backdrop](QObject* sender) {
        if (sender == backdrop)
            GuardedCloseOverlay();
    };
    TKXRectangle* panel = CreatePanel(this, backdrop, FMobile);
    const QSizeF size = OverlayPanelSize(FMobile, width, height, Bounds().size());
    panel->SetSize(size.width(), size.height());
    FOverlay = backdrop;
    FOverlayPanel = panel;
    return panel;
}

void TfrmMain::CloseOverlay() {
    if (!FOverlay)
        return;
    TKXRectangle* backdrop = FOverlay;
    FOverlay = nullptr;
    FOverlayPage = nullptr;
    FOverlayPanel = nullptr;
    // Hidden now, freed with its panel and dialog page once the event that closed it is over.
    FreeControlLater(backdrop);
}

void TfrmMain::GuardedCloseOverlay() {
    RunGuardedStep("close dialog", [this] {
        if (FOverlayPage && FOverlayPage->Dirty())
            GuardLeave([this] { CloseOverlay(); }, false);
        else
            CloseOverlay();
    });
}

// ---- questions ----

void TfrmMain::Confirm(const QString& text, std::function<void()> onOk) {
    ConfirmEx(text, QString(), Tr("OK"), Tr("Abbrechen"), std::move(onOk));
}

void TfrmMain::ConfirmEx(const QString& title, const QString& text, const QString& okText,
                         const QString& cancelText, std::function<void()> onOk) {
    RunGuardedStep("question", [&] {
        auto runOk = [this, onOk] {
            if (onOk)
                RunGuardedStep("question answer", onOk);
        };
        if (FOverlay && FOverlayPage) {
            // Above a dialog page the question gets a layer of its own, so that the dialog stays.
            TKXRectangle* panel = CreateConfirmLayerPanel();
            BuildConfirm(
                panel, title, text, okText, cancelText,
                [this, runOk] {
                    CloseConfirm();
                    runOk();
                },
                [this] { CloseConfirm(); });
            return;
        }
        TKXRectangle* panel = ShowOverlay(KConfirmWidth, KConfirmHeight);
        BuildConfirm(
            panel, title, text, okText, cancelText,
            [this, runOk] {
                CloseOverlay();
                runOk();
            },
            [this] { CloseOverlay(); });
    });
}

TKXRectangle* TfrmMain::CreateConfirmLayerPanel() {
    CloseConfirm();
    TKXRectangle* layer = CreateScrim(); // takes the clicks around the question and ignores them
    FConfirmLayer = layer;
    TKXRectangle* panel = CreatePanel(this, layer, FMobile);
    if (!FMobile)
        panel->SetWidth(ConfirmPanelWidth(Width()));
    return panel;
}

void TfrmMain::BuildConfirm(TKXRectangle* panel, const QString& title, const QString& text,
                            const QString& okText, const QString& cancelText, std::function<void()> onOk,
                            std::function<void()> onCancel) {
    auto* stack = new TKXStack(panel);
    stack->SetAlign(alTop);
    stack->SetPadding(KConfirmPadding);
    stack->SetGap(KConfirmGap);
    stack->SetParent(panel);
    TKXKit::Text(stack, title, KConfirmTitleSize, TKXTheme::Ink, true, false);
    if (!text.isEmpty()) {
        stack->SetGap(KConfirmTextGap);
        TKXKit::Text(stack, text, TKXTheme::FontBody, TKXTheme::Slate, false, false);
        TKXKit::Spacer(stack, KConfirmSpacer);
    }
    TKXControl* row = TKXKit::Row(stack, TKXTheme::ButtonHeight);
    QuestionButton(row, okText, 0, [onOk](QObject*) { onOk(); });
    TKXRectangle* cancel = QuestionButton(row, cancelText, 2, [onCancel](QObject*) { onCancel(); });
    cancel->SetMargins(TKXMargins(0, 0, KConfirmButtonGap, 0));
    stack->Relayout();
    panel->SetHeight(stack->Height() + (FMobile ? KSheetExtra : 0));
}

void TfrmMain::CloseConfirm() {
    if (!FConfirmLayer)
        return;
    TKXRectangle* layer = FConfirmLayer;
    FConfirmLayer = nullptr;
    FreeControlLater(layer);
}

// ---- toast ----

void TfrmMain::Toast(const QString& text, bool isError) {
    std::unique_ptr<TKXRectangle> previous(FToast.data()); // replaced at once, not after this event
    previous.reset();

    auto* toast = new TKXRectangle(this);
    toast->SetStroke(0);
    toast->SetRadius(KToastRadius);
    toast->SetHitTest(false);
    toast->SetFill(isError ? TKXTheme::DueStrong : TKXTheme::Navy);
    auto* label = new TKXLabel(this);
    TKXTheme::StyleLabel(label, TKXTheme::FontBody, TKXTheme::White, true, false);
    label->SetHAlign(taCenter);
    label->SetWordWrap(true);
    label->SetText(text);
    label->SetAlign(alClient);
    label->SetMargins(KToastMargins);
    label->SetParent(toast);
    toast->TagObject = label;

    const double width = ToastWidth(Width(), TextWidth(text, TKXTheme::FontBody, true, false));
    const double textHeight = TextHeight(text, TKXTheme::FontBody, true, ToastWrapWidth(width));
    toast->SetSize(width, ToastHeight(textHeight));
    toast->SetParent(this);
    FToast = toast;
    PlaceToast();
    toast->raise();
    FToastTimer->stop();
    FToastTimer->start();
}

void TfrmMain::PlaceToast() {
    if (!FToast)
        return;
    FToast->SetPosition((Width() - FToast->Width()) / 2,
                        ToastTop(Height(), FToast->Height(), TabBarHeight()));
}

double TfrmMain::TabBarHeight() const {
    return 0; // the phone's tab bar is not part of the window yet
}

void TfrmMain::ToastTick() {
    FToastTimer->stop();
    std::unique_ptr<TKXRectangle> expired(FToast.data());
    FToast = nullptr;
}

} // namespace kx
