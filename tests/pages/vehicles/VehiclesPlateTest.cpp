/*
 * Checks how a licence plate badge is measured, coloured, laid out and painted. The size, colour
 * and geometry functions are called directly with a plate kind and font size, mostly at size 15,
 * where the plate is 28 high; only the last test builds the widget and looks at its pixels. The
 * fonts are loaded before text widths are compared or a badge is painted.
 */
#include "pages/vehicles/VehiclesPlate.h"

#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QImage>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

const QString KText = QStringLiteral("LA-KB 2481");

TEST(PlateBadge, HeightFollowsTheFontSizeRoundedHalfToEven) {
    struct Row {
        double FontSize;
        double Height;
    };
    // 1.85 x 10 = 18.5 rounds to the even 18; 1.85 x 15 = 27.75 gives 28.
    const Row rows[] = {{15, 28}, {16, 30}, {10, 18}, {30, 56}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.FontSize);
        EXPECT_EQ(PlateBadgeSize(KText, pkRegular, 0, row.FontSize).height(), row.Height);
    }
}

TEST(PlateBadge, WidthIsTheTextWithStripAndSeasonShares) {
    TKXTheme::LoadFonts();
    // A green plate has neither strip nor months, so taking off the fixed 22 leaves the bare text
    // width. The other rows are measured against it, which keeps the test free of the font's real
    // metrics.
    const double text = PlateBadgeSize(KText, pkGreen, 0, 15).width() - 22;
    EXPECT_GT(text, 0);
    struct Row {
        const char* Name;
        TKXPlateKind Kind;
        int SeasonFrom;
        double Extra; // beyond the text's width
    };
    const Row rows[] = {
        {"green: no strip", pkGreen, 0, 22},
        {"insurance: no strip", pkInsurance, 0, 22},
        {"regular: strip of half the height 28", pkRegular, 0, 22 + 14},
        {"season: strip and 1.3 x 15 for the months", pkSeason, 4, 22 + 14 + 19.5},
        {"season without first month: no room", pkSeason, 0, 22 + 14},
        {"red plate keeps the strip", pkRed, 3, 22 + 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_DOUBLE_EQ(PlateBadgeSize(KText, row.Kind, row.SeasonFrom, 15).width(), text + row.Extra);
    }
    // Without text only the shares remain: 22 + 14 = 36.
    EXPECT_DOUBLE_EQ(PlateBadgeSize(QString(), pkRegular, 0, 15).width(), 22 + 14);
    // A longer text makes a wider plate, a larger font a wider and taller one.
    EXPECT_GT(PlateBadgeSize(KText + "9", pkRegular, 0, 15).width(),
              PlateBadgeSize(KText, pkRegular, 0, 15).width());
    EXPECT_GT(PlateBadgeSize(KText, pkRegular, 0, 20).width(),
              PlateBadgeSize(KText, pkRegular, 0, 15).width());
}

TEST(PlateBadge, ColoursStripAndLettersByKindAndCountry) {
    struct Row {
        TKXPlateKind Kind;
        QRgb Plate, Text, Border;
        bool Strip;
    };
    const Row rows[] = {
        {pkInsurance, 0xFFFFFFFF, 0xFF0E2A5C, 0xFF0E2A5C, false},
        {pkGreen, 0xFF1E8A5A, 0xFFFFFFFF, 0xFF16683F, false},
        {pkRed, 0xFFFFFFFF, 0xFFC4362C, 0xFFC4362C, true},
        {pkRegular, 0xFFFFFFFF, 0xFF111111, 0xFF111111, true},
        {pkSeason, 0xFFFFFFFF, 0xFF111111, 0xFF111111, true},
        {pkHistoric, 0xFFFFFFFF, 0xFF111111, 0xFF111111, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Kind);
        const TKXPlateColors colors = PlateColors(row.Kind);
        EXPECT_EQ(colors.Plate, row.Plate);
        EXPECT_EQ(colors.Text, row.Text);
        EXPECT_EQ(colors.Border, row.Border);
        EXPECT_EQ(PlateHasStrip(row.Kind), row.Strip);
    }
    EXPECT_EQ(PlateCountryLetters(cDE), "D");
    EXPECT_EQ(PlateCountryLetters(cAT), "A");
    EXPECT_EQ(PlateCountryLetters(cCH), "CH");
    // 9 is none of the three countries above; it falls back to the letters of cDE instead of
    // giving an empty strip.
    EXPECT_EQ(PlateCountryLetters(static_cast<TKXCountry>(9)), "D");
}

TEST(PlateBadge, GeometryAtTheSheetsFontSize) {
    const QSizeF size(120, 28);
    // This is a season plate, so one geometry holds the strip and the months together.
    const TKXPlateGeometry regular = PlateGeometryOf(size, pkSeason, 4, 15);
    // The plate lies 0.75 inside each edge: 120 - 1.5 = 118.5 and 28 - 1.5 = 26.5.
    EXPECT_EQ(regular.Plate, QRectF(0.75, 0.75, 118.5, 26.5));
    ASSERT_TRUE(regular.Strip);
    EXPECT_DOUBLE_EQ(regular.StripRect.width(), 14);
    // The letters take 0.55 of the font size, 0.55 x 15 = 8.25, and the months below take half of
    // it, 7.5.
    EXPECT_DOUBLE_EQ(regular.LettersSize, 8.25);
    EXPECT_GT(regular.LettersRect.top(), regular.StripRect.top()); // the letters sit in the lower part
    EXPECT_DOUBLE_EQ(regular.LettersRect.bottom(), regular.StripRect.bottom() - 1);
    EXPECT_DOUBLE_EQ(regular.TextRect.left(), regular.StripRect.right() + 6);
    ASSERT_TRUE(regular.Season);
    EXPECT_DOUBLE_EQ(regular.SeasonSize, 7.5);
    EXPECT_LT(regular.FromRect.bottom(), regular.ToRect.bottom());
    EXPECT_DOUBLE_EQ(regular.FromRect.bottom(), regular.ToRect.top());
    EXPECT_LT(regular.SeasonLine.x1(), regular.FromRect.left()); // the line stands left of the months

    // The first month is 4 here too, but the kind decides: a green plate gets no month area. The
    // season kind in turn needs a first month other than 0.
    const TKXPlateGeometry green = PlateGeometryOf(size, pkGreen, 4, 15);
    EXPECT_FALSE(green.Strip);
    EXPECT_FALSE(green.Season);
    EXPECT_DOUBLE_EQ(green.TextRect.left(), green.Plate.left() + 8);
    EXPECT_FALSE(PlateGeometryOf(size, pkSeason, 0, 15).Season);
    EXPECT_EQ(PlateSeasonDigits(4), "04");
    EXPECT_EQ(PlateSeasonDigits(10), "10");
    EXPECT_EQ(PlateSeasonDigits(0), "00"); // a season plate without last month
}

// The painted picture: the strip's blue appears exactly on plates with a strip.
TEST(PlateBadge, PaintsTheStripOnlyWhereItBelongs) {
    TKXTheme::LoadFonts();
    for (TKXPlateKind kind : {pkRegular, pkGreen, pkInsurance, pkSeason}) {
        SCOPED_TRACE(kind);
        TKXPlateBadge badge;
        badge.Setup(KText, cAT, kind, 4, 0, 15);
        EXPECT_EQ(badge.Height(), 28);
        const QImage image = badge.grab().toImage();
        // Column 4 lies within the strip, which is 14 wide, and row 6 in its upper part, away from
        // the letters at the bottom.
        const QRgb stripPixel = image.pixel(4, 6);
        EXPECT_EQ(stripPixel == 0xFF1E4DB7, PlateHasStrip(kind)) << std::hex << stripPixel;
        // Row 1 at half the width falls on the border along the top edge, so the plate's fill must
        // not show there.
        EXPECT_EQ(image.pixel(static_cast<int>(badge.Width() / 2), 1) != PlateColors(kind).Plate, true);
    }
}

} // namespace

} // namespace kx::test
