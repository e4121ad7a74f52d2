#pragma once
// The registration plate badge of the vehicle data sheet: the plate as a small picture with its
// colours by plate kind, the country strip and the season months, and the pure geometry behind it.

#include "core/Types.h"
#include "ui/kit/Control.h"

#include <QLineF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

namespace kx {

// The plate, text and border colours of a kind (text colour also draws the season marks).
struct TKXPlateColors {
    QRgb Plate = 0;
    QRgb Text = 0;
    QRgb Border = 0;
};
TKXPlateColors PlateColors(TKXPlateKind kind);
// Every kind but the insurance and the green plate carries the blue country strip.
bool PlateHasStrip(TKXPlateKind kind);
// "A" for Austria, "CH" for Switzerland, "D" for Germany and anything else.
QString PlateCountryLetters(TKXCountry country);
// A season month as the plate shows it: two digits ("04", "10"; 0 gives "00").
QString PlateSeasonDigits(int month);
// The season months are drawn (and take room): a season plate with a first month.
bool PlateShowsSeason(TKXPlateKind kind, int seasonFrom);

// The size a plate needs: height 1.85 x fontSize rounded (halves to even); width the text's width in
// the heading face + 22, + half the height with a strip, + 1.3 x fontSize with season months.
QSizeF PlateBadgeSize(const QString& text, TKXPlateKind kind, int seasonFrom, double fontSize);

// Where everything of a plate of that size is drawn, in the badge's own coordinates.
struct TKXPlateGeometry {
    QRectF Plate;       // the rounded plate, inset 0.75 so its 1.5 border stays inside
    bool Strip = false; // the country strip is drawn
    QRectF StripRect;   // the blue strip at the left edge
    QRectF LettersRect; // the country letters are centred in it (the strip's lower part)
    double LettersSize = 0;
    QRectF TextRect;     // the plate text: leading-aligned, vertically centred
    bool Season = false; // the season months are drawn
    QRectF FromRect;     // first month, above the centre line
    QRectF ToRect;       // last month, below it
    QLineF SeasonLine;   // the thin line left of the months
    double SeasonSize = 0;
};
TKXPlateGeometry PlateGeometryOf(const QSizeF& size, TKXPlateKind kind, int seasonFrom, double fontSize);

// The badge. Passive: takes no hits. Starts 120 x 30 with font size 16; Setup sizes it. A child of
// its parent; main thread only.
class TKXPlateBadge : public TKXControl {
    Q_OBJECT
public:
    explicit TKXPlateBadge(QWidget* parent = nullptr);

    // Stores the values, takes the size PlateBadgeSize gives and repaints.
    void Setup(const QString& text, TKXCountry country, TKXPlateKind kind, int seasonFrom, int seasonTo,
               double fontSize);

    const QString& Text() const { return FText; }
    TKXCountry Country() const { return FCountry; }
    TKXPlateKind Kind() const { return FKind; }
    int SeasonFrom() const { return FSeasonFrom; }
    int SeasonTo() const { return FSeasonTo; }
    double FontSize() const { return FFontSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    TKXCountry FCountry = cDE;
    TKXPlateKind FKind = pkRegular;
    int FSeasonFrom = 0;
    int FSeasonTo = 0;
    double FFontSize = 16;
};

} // namespace kx
