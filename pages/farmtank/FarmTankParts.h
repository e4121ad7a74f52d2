#pragma once
// Pieces the farm tank page and its editors share: the card header with its icon tile, a label sized to
// its text in a row, and the label/value rows of the stock summary and the read-only movement.

#include "ui/kit/Button.h"
#include "ui/kit/Control.h"
#include "ui/kit/Theme.h"

#include <QString>

namespace kx {

// A 46-high row: a 44 x 44 tile with the icon, the title and the subtitle beside it, and an edit
// button at the right when onEdit is set. Returns the row.
TKXControl* AddFarmHeader(QWidget* parent, const QString& icon, const QString& title, const QString& sub,
                          TKXNotifyEvent onEdit);
// A one-line label docked left in row, as wide as its text plus gap.
TKXLabel* AddFitLabel(TKXControl* row, const QString& text, const TKXTextStyle& style, double gap);
// A 38-high row with the label (at least 120 wide) and the value at the right; emphasised labels are
// bold in the heading colour; a separator draws a thin line under the row.
TKXControl* AddLabelRow(QWidget* parent, const QString& label, const QString& value, bool emphasised,
                        bool separator);

} // namespace kx
