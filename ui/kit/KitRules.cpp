/*
 * Turns measured text widths, sizes and widget state into geometry, colours and texts. Text is
 * measured by the caller, as numbers or through callbacks, so no font is needed here. The list row
 * functions build on each other: ListRowLayoutIn starts from the shape ListRowLayoutAt wants and
 * gives up parts of it until ListRowHeight fits the given height. Apart from TKXRowHeights, which
 * a row keeps between resizes, results depend on the arguments and the theme alone.
 */
#include "ui/kit/KitRules.h"

#include "ui/kit/Theme.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kx {

// ---- pressables ----

QRgb PressableFill(const TKXPressState& state, QRgb hoverColor, QRgb selectedColor) {
    // The order of the tests is the priority: a selected pressable keeps its colour while pressed
    // or hovered. Pressed counts without a handler too, hover does not.
    if (state.Selected)
        return selectedColor;
    if (state.Pressed)
        return TKXTheme::PressedFill;
    if (state.Hovered && state.HasHandler)
        return hoverColor;
    return 0;
}

TKXCornerRadii PressableCorners(double ownRadius, const TKXCardPlace& place) {
    // An own radius wins even inside a card and then rounds all four corners.
    if (ownRadius > 0)
        return TKXCornerRadii(ownRadius);
    if (!place.InCard || (!place.First && !place.Last))
        return TKXCornerRadii();
    // The clamp keeps a card radius below 1 from going negative. With a card radius of 12 the
    // first child gets 11, 11, 0, 0; a lone child is both first and last and gets 11 on all four.
    const double r = std::max(0.0, place.CardRadius - 1);
    const double top = place.First ? r : 0;
    const double bottom = place.Last ? r : 0;
    return TKXCornerRadii(top, top, bottom, bottom);
}

// ---- list rows and badges ----

double ListValueColumnWidth(double valueTextWidth, double valueSubTextWidth) {
    const double extra = TKXTheme::ListValueExtra;
    // Texts of 80 and 40 give max(70, 92, 52) = 92; with both empty the column still takes 70.
    return std::max({TKXTheme::ListValueMinWidth, valueTextWidth + extra, valueSubTextWidth + extra});
}

TKXBadgeSize BadgeSize(double textWidth, bool small) {
    TKXBadgeSize size;
    size.Box = textWidth + (small ? TKXTheme::BadgeSmallExtra : TKXTheme::BadgeExtra);
    // A normal badge fills at least the least width of the value column, a small one only its own
    // box: a box of 50 takes a slot of 70, or of 50 when small.
    size.Slot = small ? size.Box : std::max(TKXTheme::ListValueMinWidth, size.Box);
    return size;
}

bool BadgeNeedsOwnLine(const TKXRowRoom& room, double badgeSlot, double titleTextWidth) {
    // Before the first layout the width is 0 and the room would come out negative, which would
    // stack every badge.
    if (room.RowWidth <= 0)
        return false;
    // Row 300, padding 32, slot 70, gap 6, icon 40 and no chevron leave 152: a title of 148 (+ 4)
    // just fits, one of 149 sends the badge to its own line.
    const double free =
        room.RowWidth - room.PaddingX - badgeSlot - TKXTheme::BadgeGap - room.IconRoom - room.ChevronRoom;
    return titleTextWidth + 4 > free;
}

double StackedBadgeRowHeight(double baseHeight, double paddingY, double textLinesHeight) {
    // The badge line is added after the maximum, so spare height in the base is not used up by it:
    // base 56, padding 20 and lines of 40 give 60 plus the badge line.
    return std::max(baseHeight, paddingY + textLinesHeight) + TKXTheme::BadgeLineHeight;
}

double ListValueColumnCap(const TKXRowRoom& room) {
    // Row 300 less padding 32 and icon 40 leaves 228, so the cap is 114. In a narrow row with 100
    // left, the least width of 70 wins over the half.
    const double inner = room.RowWidth - room.PaddingX - room.IconRoom - room.ChevronRoom;
    return std::max(TKXTheme::ListValueMinWidth, inner / 2);
}

QString MeasuredTitle(const QString& title) {
    QString result = title;
    // In Qt label texts "&&" draws a single "&"; measured as typed, the title would come out too
    // wide and could move the badge without need.
    result.replace(QLatin1String("&&"), QLatin1String("&"));
    return result;
}

TKXRowRoom ListRowRoom(const TKXListRowShape& shape, double width) {
    TKXRowRoom room;
    room.RowWidth = width;
    room.PaddingX = shape.PaddingX;
    if (shape.Icon)
        room.IconRoom =
            TKXTheme::ListRowIconBox + TKXTheme::ListRowIconMargins.Left + TKXTheme::ListRowIconMargins.Right;
    if (shape.Chevron)
        room.ChevronRoom = TKXTheme::ListRowChevron + TKXTheme::ListRowChevronGap;
    return room;
}

double ListRowValueColumnWidth(const TKXListRowShape& shape, double width) {
    // The slot comes back even for a stacked badge, which takes no column; ListRowTextRoom tests
    // BadgeStacked before it calls this.
    if (shape.Badge)
        return shape.BadgeSize.Slot;
    return width > 0 ? std::min(shape.ValueWidth, ListValueColumnCap(ListRowRoom(shape, width)))
                     : shape.ValueWidth;
}

double ListRowStackedHeight(const TKXListRowShape& shape, double baseHeight) {
    // The copy forces the badge under the title whatever the caller's shape says; the line counts
    // are used as they stand in shape.
    TKXListRowShape stacked = shape;
    stacked.Badge = true;
    stacked.BadgeStacked = true;
    return ListRowHeight(stacked, baseHeight);
}

void TKXRowHeights::Resized(double height) {
    // Asked and Laid must be up to date before the resize arrives. Otherwise a row with base 56
    // that grew itself to 76 would take 76 as its base and add its second lines again on top. Both
    // start at -1, so the first real height becomes the base.
    const auto near = [height](double other) { return std::abs(height - other) < 0.5; };
    if (!near(Asked) && !near(Laid))
        Base = height;
}

double ListRowTextRoom(const TKXListRowShape& shape, double width) {
    const TKXRowRoom room = ListRowRoom(shape, width);
    double inner = width - room.PaddingX - room.IconRoom - room.ChevronRoom;
    // A badge stands in place of the values, so with one present only its stacking decides whether
    // the column takes room; Values is not looked at.
    const bool column = shape.Badge ? !shape.BadgeStacked : shape.Values;
    if (column)
        inner -= ListRowValueColumnWidth(shape, width);
    // When the parts take more than the row has, the room is 0, which FittedTextLines answers with
    // one line.
    return std::max(0.0, inner);
}

// In a room of 200 a text of 199.4 stays on one line, while one of 199.6 already takes two.
int FittedTextLines(double smallestWidth, double room) {
    // Half a pixel of slack: the room is worked out here, the label's width by the docking.
    return room > 0 && smallestWidth > room - 0.5 ? 2 : 1;
}

double ListRowTextHeight(const TKXListRowShape& shape) {
    // The top margin belongs to a lone title of one line. A second title line drops it, so such a
    // row grows by less than a full title line.
    const bool loneLine = !shape.Sub && shape.TitleLines == 1;
    double height =
        (loneLine ? TKXTheme::ListRowTitleTopSingle : 0) + shape.TitleLines * TKXTheme::ListRowTitleHeight;
    if (shape.Sub)
        height += shape.SubLines * TKXTheme::ListRowSubHeight;
    return height;
}

double ListRowHeight(const TKXListRowShape& shape, double baseHeight) {
    // The base already holds one line each with its margin, so only the difference to that shape
    // is added; with one line each it is 0 and the base comes back unchanged.
    TKXListRowShape oneLine = shape;
    oneLine.TitleLines = oneLine.SubLines = 1;
    const double grown = baseHeight + ListRowTextHeight(shape) - ListRowTextHeight(oneLine);
    if (!(shape.Badge && shape.BadgeStacked))
        return grown;
    return StackedBadgeRowHeight(grown, 2 * TKXTheme::ListRowPadY, ListRowTextHeight(shape));
}

TKXListRowShape ListRowLayoutAt(const TKXListRowShape& shape, const TKXRowTextWidths& widths, double width) {
    TKXListRowShape wanted = shape;
    // The badge must be settled before the lines are counted: once stacked it frees the value
    // column, and the title may then fit on one line. The test takes the title at its own size, so
    // the badge moves before the title has to shrink.
    wanted.BadgeStacked =
        shape.Badge && BadgeNeedsOwnLine(ListRowRoom(shape, width), shape.BadgeSize.Slot, widths.Title);
    // Without a width the room counts as 0, so both texts keep one line until the row is laid out.
    const double room = width > 0 ? ListRowTextRoom(wanted, width) : 0;
    wanted.TitleLines = FittedTextLines(widths.TitleSmallest, room);
    wanted.SubLines = shape.Sub ? FittedTextLines(widths.SubSmallest, room) : 1;
    return wanted;
}

TKXListRowShape ListRowLayoutIn(const TKXListRowShape& shape, const TKXRowTextWidths& widths,
                                double baseHeight, const QSizeF& size) {
    TKXListRowShape shown = ListRowLayoutAt(shape, widths, size.width());
    // The lambda sees shown by reference, so each call checks the shape as reduced so far.
    const auto holds = [&] { return size.height() >= ListRowHeight(shown, baseHeight) - 1; };
    if (holds())
        return shown;
    shown.TitleLines = shown.SubLines = 1;
    if (holds())
        return shown;
    // Now the row needs no more than its base height. There is nothing left to give up, so this
    // shape is returned even if the height is smaller still.
    shown.BadgeStacked = false;
    return shown;
}

// ---- key figures ----

double KpiHeightFor(bool hasSub) {
    return hasSub ? TKXTheme::KpiHeight : TKXTheme::KpiHeightSingle;
}

QString EllipsizeText(const QString& text, double maxWidth,
                      const std::function<double(const QString&)>& width) {
    if (text.isEmpty() || width(text) <= maxWidth)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString cut = text;
    // The ellipsis is measured along with the text. At 10 per character and a limit of 40, "Hello"
    // is cut to "Hel…". The last character stays even when the result is still too wide, so
    // callers cannot count on maxWidth being kept in a tiny room.
    while (cut.size() >= 2 && width(cut + ellipsis) > maxWidth)
        cut.chop(1);
    // Blanks go only after the fitting, which can only shorten the result; a text of nothing but
    // blanks ends as the ellipsis alone.
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + ellipsis;
}

TKXValueFit FitValueText(const QString& text, double room, double largest, double smallest,
                         const std::function<double(const QString&, double size)>& width) {
    // The loop leaves out the smallest size because EllipsizeText below measures it and returns
    // the text whole if it fits. This also covers uneven ranges: from 20 down to 15.5 it tries 20
    // to 16, then 15.5.
    for (double size = largest; size > smallest; size -= 1)
        if (width(text, size) <= room)
            return {size, text};
    return {smallest, EllipsizeText(text, room, [&](const QString& t) { return width(t, smallest); })};
}

// ---- labels shown whole ----

TKXLabelFit
FitLabelText(const QString& text, const QSizeF& area, double largest, double smallest,
             const std::function<double(const QString&, double size)>& widthAt,
             const std::function<double(const QString&, double size, double width)>& wrappedHeightAt) {
    if (text.isEmpty())
        return {largest, false, text};
    // Unlike in FitValueText the smallest size is tried here, since wrapping has its turn before
    // any cutting. One line at the smallest size therefore wins over two lines at the largest.
    for (double size = largest; size >= smallest; size -= 1)
        if (widthAt(text, size) <= area.width())
            return {size, false, text};
    // A second line keeps the size readable where shrinking alone would not do.
    for (double size = largest; size >= smallest; size -= 1)
        if (wrappedHeightAt(text, size, area.width()) <= area.height())
            return {size, true, text};
    return {smallest, false,
            EllipsizeText(text, area.width(), [&](const QString& t) { return widthAt(t, smallest); })};
}

// ---- bar chart ----

TKXBarLayout LayoutBarChart(const QSizeF& size, int columns, const std::vector<std::vector<double>>& series,
                            const std::vector<QRgb>& colors, int highlight, QRgb fallbackColor) {
    TKXBarLayout layout;
    if (columns <= 0)
        return layout;
    // Totals and segments both read values through this, so the segments of a column add up to its
    // total even with short series or negative values.
    const auto valueAt = [&](size_t s, int i) {
        return static_cast<size_t>(i) < series[s].size() ? std::max(0.0, series[s][i]) : 0.0;
    };
    layout.Columns.resize(columns);
    for (int i = 0; i < columns; ++i) {
        for (size_t s = 0; s < series.size(); ++s)
            layout.Columns[i].Total += valueAt(s, i);
        layout.Maximum = std::max(layout.Maximum, layout.Columns[i].Total);
    }
    if (highlight >= 0) {
        // A highlight past the last column means none; it does not fall back to the largest
        // column.
        layout.Highlight = highlight < columns ? highlight : -1;
    } else if (layout.Maximum > 0) {
        for (int i = 0; i < columns; ++i) {
            // The exact comparison works because Maximum is a copy of one of these totals.
            if (layout.Columns[i].Total == layout.Maximum)
                layout.Highlight = i; // the last of equal maxima wins
        }
    }

    // The same room is kept above the plot for the value and below it for the labels. With a room
    // of 20 and a height of 200 the plot is 160 high and the baseline lies at 180.
    const double pad = TKXTheme::ChartLabelRoom;
    const double plot = std::max(0.0, size.height() - 2 * pad);
    layout.Baseline = plot + pad;
    const double cw = size.width() / columns;
    const double bw = std::min(TKXTheme::ChartMaxBar, cw * TKXTheme::ChartBarShare);
    for (int i = 0; i < columns; ++i) {
        TKXBarColumn& column = layout.Columns[i];
        column.LabelRect =
            QRectF(QPointF(cw * i - 4, layout.Baseline + 3), QPointF(cw * (i + 1) + 4, size.height()));
        // With no positive value anywhere the columns keep their label rectangles but get no
        // segments, and the divisions by Maximum below are not reached.
        if (layout.Maximum <= 0)
            continue;
        const double x = (cw - bw) / 2 + cw * i;
        const double topOfColumn = layout.Baseline - column.Total / layout.Maximum * plot;
        // Segments stack upwards, so y falls. With maximum 10, plot 160 and baseline 180, values 3
        // and 5 give segments from 180 to 132 and from 132 to 52.
        double y = layout.Baseline;
        for (size_t s = 0; s < series.size(); ++s) {
            const double v = valueAt(s, i);
            if (v <= 0)
                continue;
            const double sh = v / layout.Maximum * plot;
            TKXBarSegment segment;
            segment.Series = static_cast<int>(s);
            segment.Rect = QRectF(QPointF(x, y - sh), QPointF(x + bw, y));
            segment.Color = s < colors.size() ? colors[s] : fallbackColor;
            // The half pixel absorbs rounding from the repeated subtraction. In that example the
            // column top is 52: 52.5 >= 52 marks the second segment, 52.5 >= 132 fails for the
            // first.
            segment.Top = topOfColumn + 0.5 >= y - sh;
            column.Segments.push_back(segment);
            y -= sh;
        }
    }
    if (layout.Highlight >= 0 && layout.Columns[layout.Highlight].Total > 0 && layout.Maximum > 0) {
        const int h = layout.Highlight;
        const double top = layout.Baseline - layout.Columns[h].Total / layout.Maximum * plot;
        // Ends 2 above the bar and reaches 30 past the column on both sides, as the value is often
        // wider than a narrow column; FitChartValue then keeps it inside the chart.
        layout.ValueRect = QRectF(QPointF(cw * h - 30, top - 20), QPointF(cw * (h + 1) + 30, top - 2));
    }
    return layout;
}

QRectF FitChartValue(const QRectF& valueRect, double textWidth, double chartWidth) {
    if (valueRect.isEmpty())
        return valueRect;
    const double width = textWidth;
    double left = valueRect.center().x() - width / 2;
    // The right edge is limited first and the left last, so the left edge wins for a text that is
    // too wide. In a chart of 200 a text of 60 centred at 190 moves from 160 to 140.
    left = std::min(left, chartWidth - width);
    left = std::max(left, 0.0);
    return QRectF(left, valueRect.top(), width, valueRect.height());
}

// ---- chips ----

double ChipWidth(double textWidth, bool hasIcon) {
    return textWidth + TKXTheme::ChipExtra + (hasIcon ? TKXTheme::ChipIconExtra : 0);
}

TKXChipFlow FlowChips(const std::vector<double>& chipWidths, double width, double chipHeight, double spacing,
                      double inset) {
    TKXChipFlow flow;
    double x = 0;
    double y = inset;
    for (const double w : chipWidths) {
        // The first chip of a row never wraps, else one wider than the row would leave an empty
        // row before it. With width 100 and spacing 8, chips of 40 and 50 end at 98 and the next
        // starts a new row. The spacing after the last chip does not count against the width.
        if (x > 0 && width > 0 && x + w > width) {
            x = 0;
            y += chipHeight + spacing;
            ++flow.Rows;
        }
        flow.Rows = std::max(flow.Rows, 1);
        flow.Rects.emplace_back(x, y, w, chipHeight);
        x += w + spacing;
    }
    // Without chips this is still the height of one row, although Rows stays 0.
    flow.Height = y + chipHeight + inset;
    return flow;
}

TKXPanRoute RoutePan(TKXPanRoute route, QPointF start, QPointF now) {
    // The caller passes the last answer back in, so a gesture that later bends keeps the scroll
    // box it began with.
    if (route != prUndecided)
        return route;
    const double dx = std::abs(now.x() - start.x());
    const double dy = std::abs(now.y() - start.y());
    if (dx <= TKXTheme::PanSlop && dy <= TKXTheme::PanSlop)
        return prUndecided;
    // A tie goes to horizontal: a move of (9, 9) is horizontal, (3, 9) vertical and (8, 8) still
    // undecided.
    return dy > dx ? prVertical : prHorizontal;
}

// ---- fields ----

double FieldErrorLineHeight(double errorTextHeight) {
    // A text of 14 gets the least height of 20, one of 18 gets 23.
    return std::max(TKXTheme::FieldErrorMinHeight, errorTextHeight + 5);
}

double FieldHeight(double captionHeight, double boxHeight, bool errorShown, double errorTextHeight) {
    const double h = captionHeight + boxHeight + 2;
    return errorShown ? h + FieldErrorLineHeight(errorTextHeight) : h;
}

QString FieldCaptionText(const QString& caption, bool required) {
    return required && !caption.isEmpty() ? caption + QStringLiteral(" *") : caption;
}

QString MoneyInputText(const QString& text, int decimals, bool english) {
    // Several points, as in "1.234.567", or a point beside a comma, as in "1.799,5", can only be
    // separators of thousands here, so such texts pass unchanged.
    if (decimals <= 2 || english || text.count(QLatin1Char('.')) != 1 || text.contains(QLatin1Char(',')))
        return text;
    QString result = text;
    result.replace(QLatin1Char('.'), QLatin1Char(','));
    return result;
}

QString NumberFieldText(double value, int decimals, bool grouping, const TKXFormatSettings& fs) {
    if (value == 0)
        return QString();
    if (grouping)
        return FormatNumber(value, decimals, grThousands, fs);
    QString text = FormatNumber(value, std::max(0, decimals), grNone, fs);
    // Without this test a whole number such as 100 would lose its own zeros. With decimals the
    // chopping stops at the separator, which goes next: 2,50 becomes 2,5 and 100,00 becomes 100.
    if (decimals > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(fs.DecimalSeparator))
            text.chop(1);
    }
    return text;
}

double SwitchFieldHeight(bool hasHint, double hintTextHeight) {
    if (!hasHint)
        return TKXTheme::SwitchRowHeight;
    // A hint of 30 gives 34 + 32 = 66, one of 10 gives 18 + 32 = 50.
    return std::max(18.0, hintTextHeight + 4) + 32;
}

// ---- dates ----

namespace {

// Blanks around the number are allowed, as in "3. 4. 2024". On failure value is overwritten with
// 0, so it must not be used then.
bool ToInt(const QString& part, int& value) {
    bool ok = false;
    value = part.trimmed().toInt(&ok);
    return ok;
}

// Day, month and optional year parts to a date; a year below 100 lies in this century.
bool DateFromParts(int day, int month, const QString* yearPart, TDate today, TDate& date) {
    int year = YearOf(today);
    if (yearPart) {
        if (!ToInt(*yearPart, year))
            return false;
        if (year >= 0 && year < 100)
            year += 2000;
    }
    // Day and month are not checked here; a day that does not exist, such as 31 in month 2, has to
    // come back from EncodeDate as KNoDate.
    date = EncodeDate(year, month, day);
    return date != KNoDate;
}

} // namespace

bool TryParseDateText(const QString& text, const TKXFormatSettings& fs, TDate today, TDate& date) {
    date = KNoDate;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const bool pointForm = trimmed.contains(QLatin1Char('.'));
    const QChar separator = pointForm ? QChar(QLatin1Char('.')) : fs.DateSeparator;
    // Dropping empty parts lets "3.4." pass as day and month without a year.
    const QStringList parts = trimmed.split(separator, Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int first = 0, second = 0;
    if (!ToInt(parts[0], first) || !ToInt(parts[1], second))
        return false;
    const QString* year = parts.size() == 3 ? &parts[2] : nullptr;
    // A point overrides the language's order: "3.4." is 3 April everywhere, while "3/4" is 4 March
    // where the format starts with "m" and the separator is "/".
    const bool monthFirst = !pointForm && fs.ShortDateFormat.startsWith(QLatin1Char('m'));
    const bool ok = monthFirst ? DateFromParts(second, first, year, today, date)
                               : DateFromParts(first, second, year, today, date);
    if (!ok)
        date = KNoDate;
    return ok;
}

QString ShortDateText(TDate date, const TKXFormatSettings& fs) {
    if (date <= 0)
        return QString();
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    const auto pad = [](int n, int width) {
        return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    };
    const QChar sep = fs.DateSeparator;
    // The same test on the format as in TryParseDateText, so that "04/03/2024" written here for 3
    // April is read back as that day.
    if (fs.ShortDateFormat.startsWith(QLatin1Char('m')))
        return pad(month, 2) + sep + pad(day, 2) + sep + pad(year, 4);
    return pad(day, 2) + sep + pad(month, 2) + sep + pad(year, 4);
}

// ---- builders ----

double IconButtonGlyph(double buttonSize) {
    // In hundredths, so that a half (30 x 0.55 = 16.5) is exactly a half before rounding to even.
    const double percent = std::round(TKXTheme::IconButtonGlyph * 100);
    // Rounds to even under the default rounding mode, so 16.5 becomes 16 where std::round would
    // give 17.
    return std::nearbyint(buttonSize * percent / 100);
}

void DueColors(TKXDueStatus status, QRgb& back, QRgb& fore) {
    switch (status) {
    case dsGood:
        back = TKXTheme::GoodBack;
        fore = TKXTheme::GoodStrong;
        break;
    case dsSoon:
        back = TKXTheme::SoonBack;
        fore = TKXTheme::SoonStrong;
        break;
    case dsDue:
        back = TKXTheme::DueBack;
        fore = TKXTheme::DueStrong;
        break;
    // Any other status gets the neutral pair, so both outputs are set on every path.
    default:
        back = TKXTheme::NoneBack;
        fore = TKXTheme::NoneFore;
        break;
    }
}

// Uses the text shades of the theme, not the strong ones DueColors returns; only the neutral
// colour is the same in both.
QRgb BadgeTextColor(TKXDueStatus status) {
    switch (status) {
    case dsGood:
        return TKXTheme::GoodText;
    case dsSoon:
        return TKXTheme::SoonText;
    case dsDue:
        return TKXTheme::DueText;
    default:
        return TKXTheme::NoneFore;
    }
}

QString VehicleIconFor(const QString& vehicleTypeKey) {
    struct TGroup {
        const char* Icon;
        std::initializer_list<const char*> Keys;
    };
    // Keys are compared whole, not by prefix, and the first group that holds one wins. New entries
    // must be in lower case, because only the key passed in is converted.
    static const TGroup groups[] = {
        {"tractor", {"vt.tractor", "vt.crawler_tractor", "vt.combine", "vt.agri_implement", "vg.agri"}},
        {"trailer",
         {"vt.trailer_light", "vt.trailer", "vt.caravan", "vt.trailer_heavy", "vt.semitrailer",
          "vt.agri_trailer", "vg.trailer"}},
        {"bike",
         {"vt.escooter", "vt.pedelec_s", "vt.mofa", "vt.moped", "vt.motorcycle", "vt.light_motorcycle",
          "vt.scooter", "vt.trike", "vt.quad", "vg.twowheel"}},
        {"truck",
         {"vt.truck_medium", "vt.truck_heavy", "vt.tractor_unit", "vt.bus_small", "vt.bus", "vt.van",
          "vg.commercial"}},
        {"machine",
         {"vt.wheel_loader", "vt.excavator", "vt.telehandler", "vt.forklift", "vt.lawn_tractor",
          "vt.generator", "vg.machine"}},
        {"boat", {"vt.boat"}},
    };
    // ASCII only: a key never holds other letters, and a locale's own case rules must not apply.
    QString key = vehicleTypeKey;
    // "VT.Bus" becomes "vt.bus" and finds the truck icon.
    for (QChar& c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    for (const TGroup& group : groups) {
        for (const char* candidate : group.Keys) {
            if (key == QLatin1String(candidate))
                return QString::fromLatin1(group.Icon);
        }
    }
    // Also the answer for an empty key and for one that is in no group.
    return QStringLiteral("car");
}

} // namespace kx
