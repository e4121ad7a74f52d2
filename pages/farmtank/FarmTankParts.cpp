/*
 * Builds the header and label rows that the farm tank pages are put together from. Each function
 * creates its controls under the parent it is given, aligns them to the edges and lets one control
 * fill what remains, then returns the new control so that the caller can adjust it.
 */
#include "pages/farmtank/FarmTankParts.h"

#include "pages/farmtank/FarmTankLook.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <algorithm>

namespace kx {

using Look = TKXFarmTankLook;

namespace {

// Lines stack from the top in the order they are created. Text that is too long is cut off within
// its single line and does not wrap, so the fixed height holds.
TKXLabel* Line(QWidget* parent, const QString& text, const TKXTextStyle& style, double height) {
    auto* label = new TKXLabel(parent);
    label->SetAlign(alTop);
    label->SetHeight(height);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetTrimming(ttCharacter);
    label->SetText(text);
    return label;
}

} // namespace

TKXControl* AddFarmHeader(QWidget* parent, const QString& icon, const QString& title, const QString& sub,
                          TKXNotifyEvent onEdit) {
    TKXControl* row = TKXKit::Row(parent, Look::HeaderRow);
    const double inset = (Look::HeaderRow - Look::IconTile) / 2;
    auto* tile = new TKXRectangle(row);
    tile->SetAlign(alLeft);
    tile->SetWidth(Look::IconTile);
    tile->SetMargins(TKXMargins(0, inset, Look::IconGap, inset));
    tile->SetRadius(Look::IconTileRadius);
    tile->SetFill(Look::TankBack);
    tile->SetStroke(0);
    // Takes no mouse input, so that a press on the tile is not caught by a mere decoration.
    tile->SetHitTest(false);
    CreateIcon(tile, icon, Look::TankFore, Look::IconGlyph)->SetAlign(alCenter);
    // Without a handler there is no edit button, and the texts get that space too.
    if (onEdit) {
        TKXKit::IconButton(row, QStringLiteral("edit"), std::move(onEdit), TKXTheme::Accent, 0,
                           Look::EditButton)
            ->SetAlign(alRight);
    }
    auto* texts = new TKXControl(row);
    texts->SetAlign(alClient);
    texts->SetHitTest(false);
    Line(texts, title, Look::TankTitle, 26);
    // An empty subtitle creates no line. With one, 26 + 18 = 44 stays within the row height of 46.
    if (!sub.isEmpty())
        Line(texts, sub, Look::TankSub, 18);
    return row;
}

TKXLabel* AddFitLabel(TKXControl* row, const QString& text, const TKXTextStyle& style, double gap) {
    auto* label = new TKXLabel(row);
    label->SetAlign(alLeft);
    label->SetStyle(style);
    label->SetWordWrap(false);
    label->SetText(text);
    // The width is fixed from the measured text, with 2 to spare so that rounding does not clip
    // the last letter. Text set later does not widen the label.
    label->SetWidth(TextWidth(text, style) + 2);
    label->SetMargins(TKXMargins(0, 0, gap, 0));
    return label;
}

TKXControl* AddLabelRow(QWidget* parent, const QString& label, const QString& value, bool emphasised,
                        bool separator) {
    TKXControl* row = TKXKit::Row(parent, Look::LabelRow);
    if (separator) {
        auto* line = new TKXRectangle(row);
        line->SetAlign(alBottom);
        line->SetHeight(1);
        line->SetFill(Look::RowLine);
        line->SetStroke(0);
        line->SetHitTest(false);
    }
    const TKXTextStyle& style = emphasised ? Look::RowLabelStrong : Look::RowLabel;
    auto* name = new TKXLabel(row);
    name->SetAlign(alLeft);
    name->SetStyle(style);
    name->SetWordWrap(false);
    name->SetText(label);
    // The label is never narrower than LabelMin: a text 90 wide gives max(120, 106) = 120, one 150
    // wide gives 166.
    name->SetWidth(std::max(Look::LabelMin, TextWidth(label, style) + Look::LabelExtra));
    auto* shown = new TKXLabel(row);
    shown->SetAlign(alClient);
    shown->SetStyle(Look::RowValue);
    shown->SetWordWrap(false);
    shown->SetHAlign(taTrailing);
    shown->SetText(value);
    return row;
}

} // namespace kx
