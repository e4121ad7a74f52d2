/*
 * Works out where the parts of a list row lie and paints them from stored texts and colours. Setup
 * and SetBadge measure the texts, fill the shape and ask for a height; Arrange then settles line
 * counts and badge placement for the current size and marks the cached parts stale. Parts rebuilds
 * the cache on the next read, and both paintEvent and Texts work from it. The docking repeats by
 * hand what TKXListRow gets from its child controls, so a change to one layout has to be made in
 * the other as well.
 */
#include "ui/kit/PaintedRow.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QHash>
#include <QPainter>

namespace kx {

namespace {

using T = TKXTheme;

// Callers pass 0 for a side that the alignment decides, such as the height of an alLeft item or
// both sides of an alClient one.
TKXDockItem Dock(TKXAlign align, double width, double height, const TKXMargins& margins = TKXMargins(),
                 bool visible = true) {
    TKXDockItem item;
    item.Align = align;
    item.Margins = margins;
    item.Bounds = QRectF(0, 0, width, height);
    item.Visible = visible;
    return item;
}

// A child placed at bounds inside parent, lying where Qt puts its widget: the bounds rounded in the
// parent's whole-pixel frame.
TKXRowPart PlaceIn(const TKXRowPart& parent, const QRectF& bounds) {
    // Rect and Size may differ by a fraction of a pixel: with edges rounded to the nearest pixel,
    // a part from 10.4 to 30.7 gets a Rect from 10 to 31, 21 wide, while Size stays 20.3. Children
    // are docked in Size but offset from Rect, as nested widgets would be.
    TKXRowPart part;
    part.Shown = true;
    part.Rect = SnapToPixels(bounds).translated(parent.Rect.topLeft());
    part.Size = bounds.size();
    // The parent's Clip already holds the limits of its own parents, so one intersection per level
    // is enough.
    part.Clip = part.Rect.intersected(parent.Clip);
    return part;
}

QSizeF SizeOf(const TKXRowPart& part) {
    return part.Size;
}

const QString& ChevronName() {
    static const QString name = QStringLiteral("chevron_right");
    return name;
}

TKXTextLook RowTextLook(const TKXTextStyle& style, TKXTextAlign align, TKXTrimming trimming = ttCharacter) {
    TKXTextLook look;
    look.Style = style;
    look.HAlign = align;
    look.VAlign = taCenter;
    look.Trimming = trimming;
    return look;
}

// The title lines fit as TKXListRow's title and subtitle labels do.
TKXTextLook TitleLook() {
    return RowTextLook(T::BodyStrong, taLeading, ttFit);
}

TKXTextLook SubLook() {
    return RowTextLook(T::Caption, taLeading, ttFit);
}

} // namespace

// The same docking, level by level, as TKXListRow's child controls: icon box left, chevron outermost
// right, the value column beside it, the title lines in the middle.
TKXListRowParts ListRowParts(const TKXListRowShape& shape, const QSizeF& size) {
    TKXListRowParts parts;
    TKXRowPart row;
    row.Shown = true;
    row.Rect = QRect(QPoint(0, 0), SnapToPixels(QRectF(QPointF(0, 0), size)).size());
    row.Clip = row.Rect;

    TKXMargins iconMargins = T::ListRowIconMargins;
    // The bottom margin reserves the badge line plus 2, so the icon box ends beside the title
    // lines. TKXListRow::ArrangeBadge uses the same sum.
    if (shape.Badge && shape.BadgeStacked)
        iconMargins.Bottom = T::BadgeLineHeight + 2;
    // A badge displaces the values even when both are set: beside the title it takes over the
    // column, and stacked it leaves no column at all.
    const bool column = shape.Badge ? !shape.BadgeStacked : shape.Values;
    // The order here is both the docking order and the meaning of the indices below: 0 icon box, 1
    // chevron, 2 value column, 3 middle. Hidden items stay in the list so that the indices hold;
    // the client item comes last because it takes what the others leave.
    const std::vector<QRectF> top =
        DockItems(size, TKXMargins(T::ListRowPadX, T::ListRowPadY, T::ListRowPadX, T::ListRowPadY),
                  {Dock(alLeft, T::ListRowIconBox, 0, iconMargins, shape.Icon),
                   Dock(alRight, T::ListRowChevron, T::ListRowChevron,
                        TKXMargins(T::ListRowChevronGap, 0, 0, 0), shape.Chevron),
                   Dock(alRight, ListRowValueColumnWidth(shape, size.width()), 0, TKXMargins(), column),
                   Dock(alClient, 0, 0)});
    if (shape.Icon) {
        parts.IconBox = PlaceIn(row, top[0]);
        const auto icon = DockItems(SizeOf(parts.IconBox), TKXMargins(),
                                    {Dock(alCenter, T::ListRowGlyph, T::ListRowGlyph)});
        parts.Icon = PlaceIn(parts.IconBox, icon[0]);
    }
    if (shape.Chevron)
        parts.Chevron = PlaceIn(row, top[1]);

    // Reads parts.Badge, so it may run only after the badge itself has been placed.
    const auto placeBadgeLabel = [&] {
        parts.BadgeLabel =
            PlaceIn(parts.Badge, DockItems(SizeOf(parts.Badge), TKXMargins(), {Dock(alClient, 0, 0)})[0]);
    };
    const double badgeHeight = shape.BadgeSmall ? T::BadgeSmallHeight : T::BadgeHeight;
    if (column) {
        const TKXRowPart values = PlaceIn(row, top[2]);
        if (shape.Badge) {
            // In the column the badge is Slot wide and keeps badgeHeight, because alCenter uses an
            // item's own size. On its own line it is Box wide.
            parts.Badge = PlaceIn(values, DockItems(SizeOf(values), TKXMargins(),
                                                    {Dock(alCenter, shape.BadgeSize.Slot, badgeHeight)})[0]);
            placeBadgeLabel();
        } else {
            const auto lines = DockItems(SizeOf(values), TKXMargins(),
                                         {Dock(alTop, 0, T::ListRowTitleHeight),
                                          Dock(alTop, 0, T::ListRowSubHeight, TKXMargins(), shape.ValueSub)});
            parts.Value = PlaceIn(values, lines[0]);
            if (shape.ValueSub)
                parts.ValueSub = PlaceIn(values, lines[1]);
        }
    }

    const TKXRowPart mid = PlaceIn(row, top[3]);
    const bool stacked = shape.Badge && shape.BadgeStacked;
    // Only a single title line with no subtitle is pushed down by the extra top margin; a second
    // title line or a subtitle uses that room instead.
    const bool loneLine = !shape.Sub && shape.TitleLines == 1;
    const auto lines =
        DockItems(SizeOf(mid), TKXMargins(),
                  {Dock(alTop, 0, shape.TitleLines * T::ListRowTitleHeight,
                        TKXMargins(0, loneLine ? T::ListRowTitleTopSingle : 0, 0, 0)),
                   Dock(alTop, 0, shape.SubLines * T::ListRowSubHeight, TKXMargins(), shape.Sub),
                   Dock(alTop, 0, T::BadgeLineHeight, TKXMargins(), stacked)});
    // The title part is shown even for an empty title; the painting code skips the empty text.
    parts.Title = PlaceIn(mid, lines[0]);
    if (shape.Sub)
        parts.Sub = PlaceIn(mid, lines[1]);
    if (stacked) {
        const TKXRowPart line = PlaceIn(mid, lines[2]);
        // Docked left, the badge takes its height from the line, not from badgeHeight:
        // BadgeLineHeight less BadgeLinePad on top, and less BadgeLinePad again at the bottom when
        // it is small.
        parts.Badge =
            PlaceIn(line, DockItems(SizeOf(line), TKXMargins(0, T::BadgeLinePad, 0, 0),
                                    {Dock(alLeft, shape.BadgeSize.Box, badgeHeight,
                                          TKXMargins(0, 0, 0, shape.BadgeSmall ? T::BadgeLinePad : 0))})[0]);
        placeBadgeLabel();
    }
    return parts;
}

// ---- TKXPaintedListRow ----

TKXPaintedListRow::TKXPaintedListRow(QWidget* parent)
    : TKXPressable(parent), FValueColor(T::BodyStrong.Color) {
    SetInitialSize(0, T::ListRowHeight);
    FHeights.Base = T::ListRowHeight;
}

void TKXPaintedListRow::Setup(const QString& icon, QRgb iconBack, QRgb iconFore, const QString& title,
                              const QString& sub, const QString& value, const QString& valueSub,
                              bool chevron) {
    FIcon = icon;
    FIconPath = icon.isEmpty() ? QPainterPath() : IconDrawing(icon);
    FIconBack = iconBack;
    FIconFore = iconFore;
    FTitle = UiText(title);
    FSub = UiText(sub);
    // The widths are taken from the text after UiText, which is the text painted. They are kept so
    // that a new row width needs no new measuring.
    FWidths.Title = TextWidth(MeasuredTitle(FTitle), T::BodyStrong);
    FWidths.TitleSmallest = SmallestFitWidth(FTitle, T::BodyStrong);
    FWidths.SubSmallest = SmallestFitWidth(FSub, T::Caption);
    FValue = value;
    FValueSub = valueSub;
    // The flags look at the texts as given. Badge fields are left alone, so a badge set earlier
    // survives a new Setup and still takes the place of the values.
    FShape.Icon = !icon.isEmpty();
    FShape.Sub = !sub.isEmpty();
    FShape.ValueSub = !valueSub.isEmpty();
    FShape.Values = !value.isEmpty() || !valueSub.isEmpty();
    if (FShape.Values)
        FShape.ValueWidth =
            ListValueColumnWidth(TextWidth(value, T::BodyStrong), TextWidth(valueSub, T::Caption));
    FShape.Chevron = chevron;
    // This replaces any base height the row had before, so a height of the caller's own has to be
    // set after Setup.
    FHeights.Base = TKXListRow::HeightFor(sub);
    AskForHeight();
}

void TKXPaintedListRow::SetBadge(const QString& text, TKXDueStatus status, bool small) {
    FShape.Badge = true;
    FShape.BadgeSmall = small;
    QRgb fore = 0;
    // Only the background is taken from DueColors; the text colour comes from BadgeTextColor, and
    // fore is dropped.
    DueColors(status, FBadgeBack, fore);
    FBadgeFore = BadgeTextColor(status);
    FBadgeText = text;
    // The style measured here must be the one BadgeLook paints with, or the box will not suit its
    // text.
    FShape.BadgeSize = BadgeSize(TextWidth(text, small ? T::BadgeSmall : T::Badge), small);
    AskForHeight();
}

void TKXPaintedListRow::SetValueColor(QRgb color) {
    FValueColor = color;
    update();
}

double TKXPaintedListRow::HeightForWidth(double width) {
    // The layout tried for this width is not stored in FShape; only the resulting height is
    // remembered, as Asked. Arrange decides the layout actually painted.
    FHeights.Asked = ListRowHeight(ListRowLayoutAt(FShape, FWidths, width), FHeights.Base);
    return FHeights.Asked;
}

void TKXPaintedListRow::AskForHeight() {
    // A row without a width yet cannot tell where texts wrap, so it asks for its one-line base
    // height.
    const double wanted = Width() > 0 ? HeightForWidth(Width()) : FHeights.Base;
    // A changed height reaches Arrange through the resize. With the height unchanged no resize
    // follows, so Arrange is called directly to take in the new texts.
    if (HeightChanged(Height(), wanted))
        SetHeight(wanted); // the parent asks again as it places the row
    else
        Arrange();
}

void TKXPaintedListRow::DoResized() {
    // FHeights must learn of the new height before Arrange reads its Base and overwrites its Laid.
    FHeights.Resized(Height());
    Arrange();
}

void TKXPaintedListRow::Arrange() {
    // The shape goes in and comes back with line counts and badge placement set for the real size,
    // which may be lower than the height asked for.
    FShape = ListRowLayoutIn(FShape, FWidths, FHeights.Base, Bounds().size());
    FHeights.Laid = Height();
    Changed();
}

void TKXPaintedListRow::Changed() {
    // Needed whenever shape or size changes. A new value colour moves no part, so SetValueColor
    // only repaints.
    FPartsValid = false;
    update();
}

// Returns a reference to the cache itself, so its contents change when the parts are next rebuilt;
// copy them to keep them across a change of the row.
const TKXListRowParts& TKXPaintedListRow::Parts() const {
    if (!FPartsValid) {
        FParts = ListRowParts(FShape, QSizeF(Width(), Height()));
        FPartsValid = true;
    }
    return FParts;
}

TKXTextLook TKXPaintedListRow::ValueLook() const {
    return RowTextLook(T::BodyStrong.WithColor(FValueColor), taTrailing);
}

TKXTextLook TKXPaintedListRow::BadgeLook() const {
    TKXTextLook look;
    look.Style = (FShape.BadgeSmall ? T::BadgeSmall : T::Badge).WithColor(FBadgeFore);
    look.HAlign = taCenter;
    return look;
}

// Follows the label order of paintEvent by hand: a badge in the column comes before the title, a
// stacked one after the subtitle. A shown part with an empty text is listed too, for instance the
// value when only its sub text is given.
std::vector<TKXPaintedListRow::TText> TKXPaintedListRow::Texts() const {
    const TKXListRowParts& parts = Parts();
    std::vector<TText> texts;
    const auto add = [&](const TKXRowPart& part, const QString& text, const TKXTextLook& look) {
        if (part.Shown) {
            const QRectF area(part.Rect.topLeft(), part.Size); // where the paint event draws it
            texts.push_back({text, look, part.Rect, LabelFit(text, look, part.Size),
                             LabelTextBox(area, text, look), part.Clip});
        }
    };
    add(parts.Value, FValue, ValueLook());
    add(parts.ValueSub, FValueSub, RowTextLook(T::Caption, taTrailing));
    if (!FShape.BadgeStacked)
        add(parts.BadgeLabel, FBadgeText, BadgeLook());
    add(parts.Title, FTitle, TitleLook());
    add(parts.Sub, FSub, SubLook());
    if (FShape.BadgeStacked)
        add(parts.BadgeLabel, FBadgeText, BadgeLook());
    return texts;
}

// Each part is painted as its child control would be: from its whole-pixel place, in its unrounded
// size, clipped to what its parents leave of it, in the order the controls stand.
void TKXPaintedListRow::paintEvent(QPaintEvent* event) {
    // The base paints fill and divider with a painter of its own, which has ended by the time the
    // one below opens; Qt allows one active painter per widget.
    TKXPressable::paintEvent(event);
    const TKXListRowParts& parts = Parts();
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    const auto paint = [&](const TKXRowPart& part, const auto& draw) {
        if (!part.Shown || part.Clip.isEmpty())
            return;
        painter.save();
        // Clip is in row coordinates, so it is set before the translation. Set afterwards, the
        // clip of a part at (60, 10) would start at (120, 20).
        painter.setClipRect(part.Clip);
        painter.translate(part.Rect.topLeft());
        draw(QRectF(QPointF(0, 0), part.Size));
        painter.restore();
    };
    const auto label = [&](const TKXRowPart& part, const QString& text, const TKXTextLook& look) {
        if (!text.isEmpty())
            paint(part, [&](const QRectF& area) { PaintLabelText(painter, area, text, look); });
    };
    const auto badge = [&] {
        paint(parts.Badge, [&](const QRectF& area) {
            PaintRectangle(painter, area, FBadgeBack, 0, 1, sdAll,
                           TKXCornerRadii(FShape.BadgeSmall ? T::BadgeSmallRadius : T::BadgeRadius));
        });
        label(parts.BadgeLabel, FBadgeText, BadgeLook());
    };

    paint(parts.IconBox, [&](const QRectF& area) {
        PaintRectangle(painter, area, FIconBack, 0, 1, sdAll, TKXCornerRadii(T::ListRowIconRadius));
    });
    paint(parts.Icon, [&](const QRectF& area) {
        PaintIcon(painter, area.size(), FIconPath, IsFilledIconName(FIcon), FIconFore, T::IconStroke, 0);
    });
    paint(parts.Chevron, [&](const QRectF& area) {
        PaintIcon(painter, area.size(), IconDrawing(ChevronName()), false, T::TextMuted, T::IconStroke, 0);
    });
    label(parts.Value, FValue, ValueLook());
    label(parts.ValueSub, FValueSub, RowTextLook(T::Caption, taTrailing));
    if (!FShape.BadgeStacked)
        badge();
    label(parts.Title, FTitle, TitleLook());
    label(parts.Sub, FSub, SubLook());
    if (FShape.BadgeStacked)
        badge();
}

} // namespace kx
