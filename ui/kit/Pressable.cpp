/*
 * Turns mouse events into hover and press flags, paints a surface from them, and builds the
 * standard list row from child controls on that surface. Fill and corners are worked out at each
 * paint, so they follow the handler, the card and the neighbouring rows without being told. The
 * row measures its texts in Setup and SetBadge, then AskForHeight leads to Arrange, either
 * directly or through a resize. Arrange fits the stored shape to the current size and passes the
 * result on to the labels, the value column and the badge.
 */
#include "ui/kit/Pressable.h"

#include "ui/kit/Icons.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QEnterEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace kx {

// ---- TKXPressable ----

TKXPressable::TKXPressable(QWidget* parent)
    : TKXControl(parent), FHoverColor(TKXTheme::HoverFill), FSelectedColor(TKXTheme::SelectedFill) {
    SetHitTest(true);
    setCursor(Qt::PointingHandCursor);
}

void TKXPressable::SetHoverColor(QRgb color) {
    FHoverColor = color;
    update();
}

void TKXPressable::SetSelected(bool selected) {
    FSelected = selected;
    update();
}

void TKXPressable::SetSelectedColor(QRgb color) {
    FSelectedColor = color;
    update();
}

void TKXPressable::SetRadius(double radius) {
    FRadius = radius;
    update();
}

void TKXPressable::SetDivider(bool divider) {
    FDivider = divider;
    update();
}

void TKXPressable::SetDividerInset(double inset) {
    FDividerInset = inset;
    update();
}

bool TKXPressable::HasClickHandler() const {
    // Any connection to Clicked counts, however it was made. The signal is named through
    // TKXControl, the class that declares it.
    return isSignalConnected(QMetaMethod::fromSignal(&TKXControl::Clicked));
}

QRgb TKXPressable::CurrentFill() const {
    TKXPressState state;
    state.Selected = FSelected;
    state.Pressed = FPressed;
    state.Hovered = FHover;
    state.HasHandler = HasClickHandler();
    return PressableFill(state, FHoverColor, FSelectedColor);
}

// First and last go by the order of the card's child list, not by position on screen. Windows and
// hidden children are passed over: in a card of three rows with the third hidden, the second
// counts as last. A lone row is both first and last, and outside a card the place keeps its
// defaults.
TKXCornerRadii TKXPressable::CurrentCorners() const {
    TKXCardPlace place;
    if (const auto* card = qobject_cast<const TKXCard*>(parentWidget())) {
        const QWidget* first = nullptr;
        const QWidget* last = nullptr;
        for (const QObject* child : card->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (!widget || widget->isWindow() || !IsShownChild(widget))
                continue;
            if (!first)
                first = widget;
            last = widget;
        }
        place.InCard = true;
        place.CardRadius = card->Radius();
        place.First = first == this;
        place.Last = last == this;
    }
    return PressableCorners(FRadius, place);
}

void TKXPressable::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    // A fill of 0 means nothing to paint, so the parent shows through.
    if (const QRgb fill = CurrentFill())
        DrawRoundedBox(painter, LocalRect(), CurrentCorners(), fill, 0, 0);
    if (FDivider) {
        painter.setPen(QPen(QColor::fromRgba(TKXTheme::DividerLine), 1));
        painter.drawLine(QPointF(FDividerInset, 0.5), QPointF(Width(), 0.5));
    }
}

void TKXPressable::enterEvent(QEnterEvent* event) {
    TKXControl::enterEvent(event);
    FHover = true;
    update();
}

void TKXPressable::leaveEvent(QEvent* event) {
    TKXControl::leaveEvent(event);
    FHover = false;
    // Leaving also ends the pressed look, so the row does not keep it once the pointer is gone.
    FPressed = false;
    update();
}

void TKXPressable::mousePressEvent(QMouseEvent* event) {
    TKXControl::mousePressEvent(event);
    // The base class handles the press first and its acceptance decides: an ignored press, or one
    // of another button, shows no pressed fill.
    if (event->isAccepted() && event->button() == Qt::LeftButton) {
        FPressed = true;
        update();
    }
}

void TKXPressable::mouseReleaseEvent(QMouseEvent* event) {
    // Remembering the old flag saves a repaint when no press was shown, as after a right click.
    const bool wasPressed = FPressed;
    FPressed = false;
    if (wasPressed)
        update();
    TKXControl::mouseReleaseEvent(event); // may run a handler that frees the row: nothing after this
}

// ---- TKXListRow ----

namespace {

// Labels made here dock to the top, so within one parent they stack in the order of creation and
// take its full width; only the height is theirs.
TKXLabel* RowLabel(QWidget* parent, const TKXTextStyle& style, double height, TKXTextAlign align,
                   TKXTrimming trimming) {
    auto* label = new TKXLabel(parent);
    label->SetAlign(alTop);
    label->SetHeight(height);
    label->SetStyle(style);
    label->SetHAlign(align);
    label->SetTrimming(trimming);
    return label;
}

} // namespace

TKXListRow::TKXListRow(QWidget* parent) : TKXPressable(parent) {
    SetInitialSize(0, TKXTheme::ListRowHeight);
    FHeights.Base = TKXTheme::ListRowHeight;
    SetPadding(TKXMargins(TKXTheme::ListRowPadX, TKXTheme::ListRowPadY, TKXTheme::ListRowPadX,
                          TKXTheme::ListRowPadY));
    // Creation order fixes the docking order: icon box left, chevron outermost right, values beside it.
    FIconBox = new TKXRectangle(this);
    FIconBox->SetAlign(alLeft);
    FIconBox->SetWidth(TKXTheme::ListRowIconBox);
    FIconBox->SetMargins(TKXTheme::ListRowIconMargins);
    FIconBox->SetRadius(TKXTheme::ListRowIconRadius);
    FIconBox->SetStroke(0);
    // Without hits of its own the box leaves clicks on it to the row, which is one target.
    FIconBox->SetHitTest(false);
    FIcon = CreateIcon(FIconBox, QString(), TKXTheme::Accent, TKXTheme::ListRowGlyph);
    FIcon->SetAlign(alCenter);

    FChevron =
        CreateIcon(this, QStringLiteral("chevron_right"), TKXTheme::TextMuted, TKXTheme::ListRowChevron);
    FChevron->SetAlign(alRight);
    FChevron->SetMargins(TKXMargins(TKXTheme::ListRowChevronGap, 0, 0, 0));
    FChevron->SetVisible(false);

    FRight = new TKXControl(this);
    FRight->SetAlign(alRight);
    // A starting width only; Arrange sets the real one from the values or the badge.
    FRight->SetWidth(TKXTheme::ListValueInitialWidth);
    FValue = RowLabel(FRight, TKXTheme::BodyStrong, TKXTheme::ListRowTitleHeight, taTrailing, ttCharacter);
    FValueSub = RowLabel(FRight, TKXTheme::Caption, TKXTheme::ListRowSubHeight, taTrailing, ttCharacter);

    // Created last, so that the client area is what the icon box, chevron and value column leave.
    FMid = new TKXControl(this);
    FMid->SetAlign(alClient);
    // A long title or subtitle shrinks before it loses its end: the row's name is what the user reads.
    FTitle = RowLabel(FMid, TKXTheme::BodyStrong, TKXTheme::ListRowTitleHeight, taLeading, ttFit);
    FSub = RowLabel(FMid, TKXTheme::Caption, TKXTheme::ListRowSubHeight, taLeading, ttFit);
}

void TKXListRow::Setup(const QString& icon, QRgb iconBack, QRgb iconFore, const QString& title,
                       const QString& sub, const QString& value, const QString& valueSub, bool chevron) {
    FIconBox->SetVisible(!icon.isEmpty());
    FIconBox->SetFill(iconBack);
    FIcon->SetIcon(icon);
    FIcon->SetColor(iconFore);
    FTitle->SetText(UiText(title));
    FSub->SetText(UiText(sub));
    FSub->SetVisible(!sub.isEmpty());
    FValue->SetText(value);
    FValueSub->SetText(valueSub);
    FValueSub->SetVisible(!valueSub.isEmpty());
    // The flags repeat the visibility set above because the layout rules work from the shape and
    // not from the controls. Both have to change together.
    FShape.Icon = !icon.isEmpty();
    FShape.Sub = !sub.isEmpty();
    FShape.ValueSub = !valueSub.isEmpty();
    FShape.Values = !value.isEmpty() || !valueSub.isEmpty();
    FShape.Chevron = chevron;
    if (FShape.Values)
        FShape.ValueWidth = ListValueColumnWidth(TextWidth(value, TKXTheme::BodyStrong),
                                                 TextWidth(valueSub, TKXTheme::Caption));
    // Measured on the label's text, which has been through UiText, so the widths belong to what is
    // shown.
    FWidths.Title = TextWidth(MeasuredTitle(FTitle->Text()), TKXTheme::BodyStrong);
    FWidths.TitleSmallest = SmallestFitWidth(FTitle->Text(), TKXTheme::BodyStrong);
    FWidths.SubSmallest = SmallestFitWidth(FSub->Text(), TKXTheme::Caption);
    // With a badge present the column is hidden here, and ArrangeBadge shows it again if the badge
    // sits beside the title.
    FRight->SetVisible(FShape.Values && !FShape.Badge);
    FChevron->SetVisible(chevron);
    // The base height is one line each, with or without a subtitle; it replaces a height set
    // before this call.
    FHeights.Base = HeightFor(sub);
    AskForHeight();
}

double TKXListRow::HeightFor(const QString& sub) {
    return sub.isEmpty() ? TKXTheme::ListRowHeightSingle : TKXTheme::ListRowHeight;
}

void TKXListRow::SetBadge(const QString& text, TKXDueStatus status, bool small) {
    FValue->SetVisible(false);
    FValueSub->SetVisible(false);
    // Box and label are made on the first badge and reused after that. They start in the value
    // column; ArrangeBadge moves them between the column and the badge line.
    if (!FBadge) {
        FBadge = new TKXRectangle(FRight);
        FBadge->SetStroke(0);
        FBadge->SetHitTest(false);
        FBadgeLabel = new TKXLabel(FBadge);
        FBadgeLabel->SetAlign(alClient);
        FBadgeLabel->SetHAlign(taCenter);
    }
    FShape.Badge = true;
    FShape.BadgeSmall = small;
    QRgb back = 0, fore = 0;
    DueColors(status, back, fore);
    FBadge->SetFill(back);
    FBadge->SetRadius(small ? TKXTheme::BadgeSmallRadius : TKXTheme::BadgeRadius);
    FBadge->SetHeight(small ? TKXTheme::BadgeSmallHeight : TKXTheme::BadgeHeight);
    const TKXTextStyle& style = small ? TKXTheme::BadgeSmall : TKXTheme::Badge;
    FBadgeLabel->SetStyle(style.WithColor(BadgeTextColor(status)));
    FBadgeLabel->SetText(text);
    // The width is measured in the style just given to the label, so BadgeSize suits the text as
    // drawn.
    FShape.BadgeSize = BadgeSize(TextWidth(text, style), small);
    AskForHeight();
}

bool TKXListRow::BadgeNeedsOwnLineAt(double width) const {
    // Works on a copy, so asking about some width leaves the current layout alone. The padding is
    // read afresh because it can be changed from outside after Setup.
    TKXListRowShape shape = FShape;
    shape.PaddingX = Padding().Left + Padding().Right;
    return shape.Badge && BadgeNeedsOwnLine(ListRowRoom(shape, width), shape.BadgeSize.Slot, FWidths.Title);
}

double TKXListRow::HeightForWidth(double width) {
    FShape.PaddingX = Padding().Left + Padding().Right;
    // The layout for this width is used for the height only; line counts and badge placement in
    // FShape change in Arrange.
    FHeights.Asked = ListRowHeight(ListRowLayoutAt(FShape, FWidths, width), FHeights.Base);
    return FHeights.Asked;
}

void TKXListRow::AskForHeight() {
    const double wanted = Width() > 0 ? HeightForWidth(Width()) : FHeights.Base;
    // New texts need a new arrangement even when the height stays the same, and then no resize
    // brings it about, hence the direct call in the other branch.
    if (HeightChanged(Height(), wanted))
        SetHeight(wanted); // the parent asks again as it places the row
    else
        Arrange();
}

void TKXListRow::DoResized() {
    // A resize that comes while Arrange is at work is not reported to FHeights, so it is not taken
    // for a height given from outside.
    if (!FArranging)
        FHeights.Resized(Height());
    Arrange();
}

void TKXListRow::Arrange() {
    // Stops a resize set off by the changes below from starting a second pass over half-updated
    // controls.
    if (FArranging)
        return;
    FArranging = true;
    FShape.PaddingX = Padding().Left + Padding().Right;
    FShape = ListRowLayoutIn(FShape, FWidths, FHeights.Base, Bounds().size());
    FHeights.Laid = Height();
    // The same rule as in ListRowParts: only a title of one line without a subtitle gets the extra
    // top margin.
    const bool loneLine = !FShape.Sub && FShape.TitleLines == 1;
    FTitle->SetMargins(TKXMargins(0, loneLine ? TKXTheme::ListRowTitleTopSingle : 0, 0, 0));
    // Heights are whole lines, so a title of two lines takes twice ListRowTitleHeight and the
    // subtitle below moves down by one line.
    FTitle->SetHeight(FShape.TitleLines * TKXTheme::ListRowTitleHeight);
    FSub->SetHeight(FShape.SubLines * TKXTheme::ListRowSubHeight);
    if (FShape.Badge) {
        ArrangeBadge();
    } else if (FShape.Values) {
        const double width = ListRowValueColumnWidth(FShape, Width());
        // The width is set only when it differs, so a resize that does not affect the column
        // leaves it untouched.
        if (FRight->Width() != width)
            FRight->SetWidth(width);
    }
    FArranging = false;
}

void TKXListRow::PlaceBadgeInColumn() {
    // Back from the badge line: its left alignment would stretch the badge to the column's height.
    FBadge->SetAlign(alNone);
    FBadge->SetParent(FRight);
    FBadge->SetMargins(TKXMargins());
    FBadge->SetSize(FShape.BadgeSize.Slot,
                    FShape.BadgeSmall ? TKXTheme::BadgeSmallHeight : TKXTheme::BadgeHeight);
    // Centring comes last because alCenter keeps the control's own size, which has to be the Slot
    // width and badge height by then.
    FBadge->SetAlign(alCenter);
}

void TKXListRow::ArrangeBadge() {
    // Made when a badge is first arranged, after the title and subtitle labels, so top docking
    // puts it below them. It starts hidden until the placement is known.
    if (!FBadgeRow) {
        FBadgeRow = new TKXControl(FMid);
        FBadgeRow->SetAlign(alTop);
        FBadgeRow->SetHeight(TKXTheme::BadgeLineHeight);
        FBadgeRow->SetPadding(TKXMargins(0, TKXTheme::BadgeLinePad, 0, 0));
        FBadgeRow->SetVisible(false);
    }
    // Starts from the theme's margins on each pass, so the extra bottom room does not add up over
    // repeated calls and goes away when the badge returns to the column.
    TKXMargins iconMargins = TKXTheme::ListRowIconMargins;
    if (FShape.BadgeStacked) {
        FBadge->SetParent(FBadgeRow);
        FBadge->SetWidth(FShape.BadgeSize.Box);
        // Left docking stretches the badge to the height of the line, so the margin below is what
        // makes a small badge lower than a normal one.
        FBadge->SetMargins(TKXMargins(0, 0, 0, FShape.BadgeSmall ? TKXTheme::BadgeLinePad : 0));
        FBadge->SetAlign(alLeft);
        FBadgeRow->SetVisible(true);
        // Hiding the column gives its width to the title.
        FRight->SetVisible(false);
        // The icon box stays beside the title lines instead of growing into the badge line.
        iconMargins.Bottom = FBadgeRow->Height() + 2;
    } else {
        FRight->SetWidth(FShape.BadgeSize.Slot);
        PlaceBadgeInColumn();
        FBadgeRow->SetVisible(false);
        FRight->SetVisible(true);
    }
    FIconBox->SetMargins(iconMargins);
}

TKXPressable* NewIconButton(QWidget* parent, const QString& icon, TKXNotifyEvent onClick, QRgb fore,
                            QRgb back, double size) {
    auto* button = new TKXPressable(parent);
    button->SetSize(size, size);
    button->SetRadius(TKXTheme::IconButtonRadius);
    // A permanent background is made by selecting the button with back as the selected colour, so
    // Selected() is true for such a button; deselecting it would remove the background.
    if (back != 0) {
        button->SetSelectedColor(back);
        button->SetSelected(true);
    }
    OnClick(button, button, std::move(onClick));
    // The glyph is a centred child whose size IconButtonGlyph derives from the side of the button.
    CreateIcon(button, icon, fore, IconButtonGlyph(size))->SetAlign(alCenter);
    return button;
}

} // namespace kx
