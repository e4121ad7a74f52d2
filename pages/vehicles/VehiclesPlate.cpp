/*
 * Computes the size, layout and colours of a registration plate and paints it as a badge. Setup
 * stores the values and takes the size from PlateBadgeSize; paintEvent later gets the rectangles
 * for the badge's actual size from PlateGeometryOf and the colours from PlateColors. Size and
 * layout both ask PlateHasStrip and PlateShowsSeason, so room is reserved for the same parts that
 * are drawn. A change to a proportion must keep these two calculations in step.
 */
#include "pages/vehicles/VehiclesPlate.h"
#include "pages/vehicles/VehiclesPlateLook.h"

#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

using TPlateLook = TKXPlateLook;

// PlateBadgeSize measures with this style and paintEvent draws with it. If the two differed, the
// text would no longer match the width reserved for it; the colour has no effect on the width.
TKXTextStyle PlateTextStyle(double fontSize, QRgb color) {
    return TKXTextStyle{fontSize, color, true, true};
}

void DrawCentred(QPainter& painter, const QRectF& rect, const QString& text, const TKXTextStyle& style) {
    painter.setFont(TKXTheme::Font(style));
    painter.setPen(QColor::fromRgba(style.Color));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace

TKXPlateColors PlateColors(TKXPlateKind kind) {
    switch (kind) {
    case pkInsurance:
        return {TKXTheme::Surface, TKXTheme::Brand, TKXTheme::Brand};
    case pkGreen:
        return {TKXTheme::GoodStrong, TKXTheme::OnDark, TKXTheme::GoodText};
    case pkRed:
        return {TKXTheme::Surface, TKXTheme::DueStrong, TKXTheme::DueStrong};
    // Kinds without a case of their own, such as pkRegular and pkSeason, get the ordinary look.
    default:
        return {TKXTheme::Surface, TPlateLook::Ink, TPlateLook::Ink};
    }
}

bool PlateHasStrip(TKXPlateKind kind) {
    return kind != pkInsurance && kind != pkGreen;
}

QString PlateCountryLetters(TKXCountry country) {
    switch (country) {
    case cAT:
        return QStringLiteral("A");
    case cCH:
        return QStringLiteral("CH");
    default:
        return QStringLiteral("D");
    }
}

QString PlateSeasonDigits(int month) {
    return QString::asprintf("%.2d", month);
}

bool PlateShowsSeason(TKXPlateKind kind, int seasonFrom) {
    return kind == pkSeason && seasonFrom > 0;
}

QSizeF PlateBadgeSize(const QString& text, TKXPlateKind kind, int seasonFrom, double fontSize) {
    // The default rounding mode rounds halves to even, as the height rule asks.
    const double height = std::nearbyint(TPlateLook::HeightFactor * fontSize);
    // At font size 16 the height is 29.6, rounded to 30. A season plate then needs the text's
    // width + 22 + 15 for the strip + 20.8 for the months.
    double width = TextWidth(text, PlateTextStyle(fontSize, TPlateLook::Ink)) + TPlateLook::TextExtra;
    if (PlateHasStrip(kind))
        width += height * TPlateLook::StripShare;
    if (PlateShowsSeason(kind, seasonFrom))
        width += TPlateLook::SeasonFactor * fontSize;
    return {width, height};
}

// Lays the parts out from the left, with x as the start of the plate text. At height 30 the strip
// runs from 1.75 to 16.75 and the text starts at 22.75; without strip it starts at 8.75.
TKXPlateGeometry PlateGeometryOf(const QSizeF& size, TKXPlateKind kind, int seasonFrom, double fontSize) {
    using L = TPlateLook;
    TKXPlateGeometry g;
    g.Plate = QRectF(QPointF(0, 0), size).adjusted(L::Inset, L::Inset, -L::Inset, -L::Inset);
    const QRectF& r = g.Plate;
    double x = r.left() + L::TextLeft;
    g.Strip = PlateHasStrip(kind);
    if (g.Strip) {
        // Takes the full height, not that of the inset plate, as PlateBadgeSize does when it
        // reserves the strip's width.
        const double w = size.height() * L::StripShare;
        g.StripRect = QRectF(QPointF(r.left() + 1, r.top() + 1), QPointF(r.left() + 1 + w, r.bottom() - 1));
        const QRectF& s = g.StripRect;
        g.LettersRect = QRectF(QPointF(s.left(), s.top() + L::LettersTop * s.height()),
                               QPointF(s.right(), s.bottom() - 1));
        // The lower limit keeps the letters readable on small plates: font size 16 gives 8.8, but
        // 12 would give 6.6 and is raised to 8.
        g.LettersSize = std::max(L::LettersMin, L::LettersFactor * fontSize);
        x = s.right() + L::StripGap;
    }
    // The rectangle also reaches under the season months. The text stays clear of them because it
    // is left-aligned and PlateBadgeSize has added width for the months.
    g.TextRect = QRectF(QPointF(x, r.top()), QPointF(r.right() - L::TextRight, r.bottom()));
    g.Season = PlateShowsSeason(kind, seasonFrom);
    if (g.Season) {
        // At font size 16 the months start 22.4 from the plate's right edge and the line stands at
        // 23.2, just left of them.
        const double left = r.right() - L::SeasonBox * fontSize;
        const double middle = r.center().y();
        g.FromRect = QRectF(QPointF(left, r.top() + 2), QPointF(r.right() - 3, middle));
        g.ToRect = QRectF(QPointF(left, middle), QPointF(r.right() - 3, r.bottom() - 2));
        const double lineX = r.right() - L::SeasonLine * fontSize;
        g.SeasonLine = QLineF(lineX, r.top() + 4, lineX, r.bottom() - 4);
        g.SeasonSize = std::max(L::SeasonMin, L::SeasonFactorText * fontSize);
    }
    return g;
}

TKXPlateBadge::TKXPlateBadge(QWidget* parent) : TKXControl(parent) {
    SetHitTest(false);
    SetInitialSize(120, 30);
}

void TKXPlateBadge::Setup(const QString& text, TKXCountry country, TKXPlateKind kind, int seasonFrom,
                          int seasonTo, double fontSize) {
    FText = text;
    FCountry = country;
    FKind = kind;
    FSeasonFrom = seasonFrom;
    FSeasonTo = seasonTo;
    FFontSize = fontSize;
    const QSizeF size = PlateBadgeSize(text, kind, seasonFrom, fontSize);
    SetSize(size.width(), size.height());
    // Needed even when the size stays the same, for example when just the country or the colours
    // change.
    update();
}

void TKXPlateBadge::paintEvent(QPaintEvent*) {
    const TKXPlateColors colors = PlateColors(FKind);
    // Uses the actual size, so a badge resized from outside moves its parts along, while the font
    // sizes still follow FFontSize.
    const TKXPlateGeometry g = PlateGeometryOf(LocalRect().size(), FKind, FSeasonFrom, FFontSize);
    QPainter painter(this);
    painter.setOpacity(AbsoluteOpacity());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The plate goes first, since everything else is painted on top of it.
    DrawRoundedBox(painter, g.Plate, TKXCornerRadii(TPlateLook::Radius), colors.Plate, colors.Border,
                   TPlateLook::Border);
    if (g.Strip) {
        DrawRoundedBox(painter, g.StripRect,
                       TKXCornerRadii(TPlateLook::StripRadius, 0, 0, TPlateLook::StripRadius),
                       TPlateLook::StripBlue, 0, 0);
        DrawCentred(painter, g.LettersRect, PlateCountryLetters(FCountry),
                    TKXTextStyle{g.LettersSize, TKXTheme::OnDark, true, false});
    }
    // DrawCentred leaves its own font and pen in the painter, so both are set anew after the
    // strip.
    painter.setFont(TKXTheme::Font(PlateTextStyle(FFontSize, colors.Text)));
    painter.setPen(QColor::fromRgba(colors.Text));
    painter.drawText(g.TextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FText);
    if (g.Season) {
        const TKXTextStyle months{g.SeasonSize, colors.Text, true, false};
        DrawCentred(painter, g.FromRect, PlateSeasonDigits(FSeasonFrom), months);
        DrawCentred(painter, g.ToRect, PlateSeasonDigits(FSeasonTo), months);
        // Set after the months for the same reason; the line is as thick as the plate's border.
        painter.setPen(QPen(QColor::fromRgba(colors.Text), TPlateLook::Border));
        painter.drawLine(g.SeasonLine);
    }
}

} // namespace kx
