// Everything the main window draws above its pages: the overlay with its panel, the confirmation
// layer above a dialog page, the questions themselves and the toast.
#include "ui/Main.h"

#include "core/Lang.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <algorithm>
#include <memory>

namespace kx {

namespace {

TKXRectangle* CreatePanel(QWidget* parent, bool mobile) {
    const double radius = TKXTheme::Overlay.PanelRadius;
    auto* panel = new TKXRectangle(parent);
    panel->SetFill(TKXTheme::Surface);
    panel->SetStroke(0);
    panel->SetHitTest(true);
    panel->SetCorners(mobile ? TKXCornerRadii(radius, radius, 0, 0) : TKXCornerRadii(radius));
    panel->SetAlign(mobile ? alBottom : alCenter);
    return panel;
}

// The one button of a question, at least 110 wide, at the right end of its row.
TKXButton* QuestionButton(QWidget* row, const QString& text, const TKXButtonStyle& style,
                          std::function<void()> onClick) {
    TKXButton* button =
        TKXKit::Button(row, text, style, [onClick = std::move(onClick)](QObject*) { onClick(); });
    button->SetWidth(std::max(TKXTheme::Overlay.ConfirmMinButton, button->Width()));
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
    scrim->raise();
    return scrim;
}

TKXRectangle* TfrmMain::ShowOverlay(double width, double height) {
    CloseOverlay();
    TKXRectangle* backdrop = CreateScrim();
    // Clicks inside the panel stop at the panel, so only the dimmed area around it gets here.
    OnClick(backdrop, this, [this](QObject*) { GuardedCloseOverlay(); });
    TKXRectangle* panel = CreatePanel(backdrop, FMobile);
    const QSizeF size = OverlayPanelSize(FMobile, width, height, Bounds().size());
    panel->SetSize(size.width(), size.height());
    FOverlay = backdrop;
    FOverlayPanel = panel;
    return panel;
}

void TfrmMain::CloseOverlay() {
    // A question above the dialog goes with it: left behind, its layer would swallow every click.
    CloseConfirm();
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
    RunGuarded(this, "close dialog", [this] {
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
    RunGuarded(this, "question", [&] {
        // Above a dialog page the question gets a layer of its own, so that the dialog stays.
        const bool layered = FOverlay && FOverlayPage;
        TKXRectangle* panel =
            layered ? CreateConfirmLayerPanel()
                    : ShowOverlay(TKXTheme::Overlay.ConfirmWidth, TKXTheme::Overlay.ConfirmHeight);
        auto close = [this, layered] {
            if (layered)
                CloseConfirm();
            else
                CloseOverlay();
        };
        auto answerOk = [this, close, onOk] {
            close();
            if (onOk)
                RunGuarded(this, "question answer", onOk);
        };
        BuildConfirm(panel, title, text, okText, cancelText, answerOk, close);
    });
}

TKXRectangle* TfrmMain::CreateConfirmLayerPanel() {
    CloseConfirm();
    TKXRectangle* layer = CreateScrim(); // takes the clicks around the question and ignores them
    FConfirmLayer = layer;
    TKXRectangle* panel = CreatePanel(layer, FMobile);
    if (!FMobile)
        panel->SetWidth(ConfirmPanelWidth(Width()));
    return panel;
}

void TfrmMain::BuildConfirm(TKXRectangle* panel, const QString& title, const QString& text,
                            const QString& okText, const QString& cancelText, std::function<void()> onOk,
                            std::function<void()> onCancel) {
    const TKXOverlayMetrics& metrics = TKXTheme::Overlay;
    auto* stack = new TKXStack(panel);
    stack->SetAlign(alTop);
    stack->SetPadding(metrics.ConfirmPadding);
    stack->SetGap(metrics.ConfirmGap);
    TKXKit::Text(stack, title, TKXTheme::QuestionTitle);
    if (!text.isEmpty()) {
        stack->SetGap(metrics.ConfirmTextGap);
        TKXKit::Text(stack, text, TKXTheme::BodyMuted);
        TKXKit::Spacer(stack, metrics.ConfirmSpacer);
    }
    TKXControl* row = TKXKit::Row(stack, TKXTheme::ButtonHeight);
    QuestionButton(row, okText, TKXTheme::PrimaryButton, std::move(onOk));
    TKXButton* cancel = QuestionButton(row, cancelText, TKXTheme::OutlineButton, std::move(onCancel));
    cancel->SetMargins(TKXMargins(0, 0, metrics.ConfirmButtonGap, 0));
    stack->Relayout();
    panel->SetHeight(stack->Height() + (FMobile ? metrics.SheetExtra : 0));
}

void TfrmMain::CloseConfirm() {
    if (!FConfirmLayer)
        return;
    TKXRectangle* layer = FConfirmLayer;
    FConfirmLayer = nullptr;
    FreeControlLater(layer);
}

// ---- toast ----

TKXToast::TKXToast(QWidget* parent, const QString& text, bool isError)
    : TKXRectangle(parent), FLabel(new TKXLabel(this)) {
    SetStroke(0);
    SetRadius(TKXTheme::Toast.Radius);
    SetHitTest(false);
    SetFill(isError ? TKXTheme::DueStrong : TKXTheme::Brand);
    FLabel->SetStyle(TKXTheme::ToastText);
    FLabel->SetHAlign(taCenter);
    FLabel->SetWordWrap(true);
    FLabel->SetText(text);
    FLabel->SetAlign(alClient);
    FLabel->SetMargins(TKXTheme::Toast.TextMargins);
}

QString TKXToast::Text() const {
    return FLabel->Text();
}

void TfrmMain::Toast(const QString& text, bool isError) {
    std::unique_ptr<TKXToast> previous(FToast.data()); // replaced at once, not after this event
    previous.reset();

    auto* toast = new TKXToast(this, text, isError);
    const double width = ToastWidth(Width(), TextWidth(text, TKXTheme::ToastText));
    const double textHeight = TextHeight(text, TKXTheme::ToastText, ToastWrapWidth(width));
    toast->SetSize(width, ToastHeight(textHeight));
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

void TfrmMain::ToastTick() {
    FToastTimer->stop();
    std::unique_ptr<TKXToast> expired(FToast.data());
    FToast = nullptr;
}

} // namespace kx
