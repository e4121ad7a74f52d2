// Renders every icon and a page-like composition of the kit offscreen and keeps the pictures as test
// output (build folder, "ui-render"); a few pixels are probed for the palette colours.
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Showing the widget and running the pending events first lets layout settle before the picture is
// taken. The fixed 32-bit format gives the later pixel probes a known layout. A failed save is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value, so the
// picture still comes back.
QImage Grab(QWidget& widget, const QString& name) {
    widget.show();
    FlushEvents();
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(image.save(OutputFile("ui-render", name))) << name.toStdString();
    return image;
}

// The colour at a point of a control, in the coordinates of the grabbed top-level widget.
QRgb PixelOf(const QImage& image, QWidget* control, QPointF local, QWidget* top) {
    // mapTo needs top to be an ancestor of the control. The result is used directly as an image
    // position, which fits a picture with one pixel per logical pixel; points outside the control,
    // even negative ones, work as long as they stay inside the picture.
    const QPoint at = control->mapTo(top, local.toPoint());
    // Forces full opacity so that the value compares equal to an opaque palette colour.
    return image.pixel(at) | 0xFF000000u;
}

TKXText* AddText(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* t = new TKXText(parent);
    t->SetStyle(style);
    t->SetText(text);
    return t;
}

// Sets only the height, leaving the width to the grid that holds the tile. The caption takes a
// strip of 20 at the top and the value fills what remains inside the padding.
TKXRectangle* Tile(QWidget* parent, const QString& caption, const QString& value, bool dark) {
    auto* tile = new TKXRectangle(parent);
    tile->SetHeight(TKXTheme::KpiHeight);
    tile->SetRadius(TKXTheme::KpiRadius);
    tile->SetFill(dark ? TKXTheme::Brand : TKXTheme::Surface);
    tile->SetStroke(dark ? 0 : TKXTheme::Border);
    tile->SetPadding(TKXMargins(16, 12, 12, 12));
    auto* top = new TKXLabel(tile);
    top->SetAlign(alTop);
    top->SetHeight(20);
    top->SetStyle(dark ? TKXTheme::Caption.WithColor(TKXTheme::OnDarkMuted) : TKXTheme::Caption);
    // Lets a caption wider than its tile be cut within the one strip, as the long "Kosten pro
    // Kilometer" caption on the page needs.
    top->SetTrimming(ttCharacter);
    top->SetText(caption);
    auto* big = new TKXLabel(tile);
    big->SetAlign(alClient);
    big->SetStyle(dark ? TKXTheme::Display.WithColor(TKXTheme::OnDark) : TKXTheme::Display);
    big->SetText(value);
    return tile;
}

TKXRectangle* Badge(QWidget* parent, const QString& text, TKXStatus status) {
    // Both colours are filled in by StatusColors, so the call has to come before their use.
    QRgb back = 0, fore = 0;
    TKXTheme::StatusColors(status, back, fore);
    auto* badge = new TKXRectangle(parent);
    badge->SetStroke(0);
    badge->SetFill(back);
    badge->SetRadius(TKXTheme::BadgeRadius);
    badge->SetAlign(alLeft);
    badge->SetMargins(TKXMargins(0, 0, 8, 0));
    // Measured in the same style the label gets below. The extra 18 leaves 9 on each side of the
    // centred text.
    badge->SetWidth(TextWidth(text, TKXTheme::Badge) + 18);
    auto* label = new TKXLabel(badge);
    label->SetAlign(alClient);
    label->SetHAlign(taCenter);
    label->SetStyle(TKXTheme::Badge.WithColor(fore));
    label->SetText(text);
    return badge;
}

// A bare strip whose children line up by their own alignment; its width comes from the stack
// around it.
TKXControl* Row(QWidget* parent, double height) {
    auto* row = new TKXControl(parent);
    row->SetHeight(height);
    return row;
}

} // namespace

TEST(Render, EveryIconOnOneSheet) {
    TKXTheme::LoadFonts();
    const QStringList names = IconNames();
    const int columns = 10;
    const double cell = 96;
    TKXRectangle sheet;
    sheet.SetStroke(0);
    sheet.SetFill(TKXTheme::Surface);
    // Rounds the number of rows up: 23 names give (23 + 9) / 10 = 3 rows, a height of 288.
    sheet.SetSize(columns * cell, ((names.size() + columns - 1) / columns) * cell);
    TKXIcon* menu = nullptr;
    for (int i = 0; i < names.size(); ++i) {
        const double x = (i % columns) * cell, y = (i / columns) * cell;
        TKXIcon* icon = CreateIcon(&sheet, names[i], TKXTheme::Brand, 48);
        // Centres the 48 wide icon in its cell of 96, with 24 on either side. It ends at y + 60,
        // which leaves 6 above the label at y + 66.
        icon->SetPosition(x + 24, y + 12);
        if (names[i] == QLatin1String("menu"))
            menu = icon;
        auto* label = new TKXLabel(&sheet);
        label->SetBounds(x, y + 66, cell, 20);
        label->SetHAlign(taCenter);
        label->SetStyle(TKXTheme::Caption);
        label->SetText(names[i]);
    }
    TKXIcon* starFill = CreateIcon(&sheet, "star_fill", TKXTheme::Action, 48);
    // Goes one slot past the last name: after 23 names that is column 3 of row 2, at x = 312 and y
    // = 204.
    starFill->SetPosition((names.size() % columns) * cell + 24, (names.size() / columns) * cell + 12);
    const QImage image = Grab(sheet, "icons.png");
    // The probes dereference this icon, so the test has to stop here if no name was "menu".
    ASSERT_NE(menu, nullptr);
    // The middle bar of "menu" runs through y = 12 of 24, 4 pixels thick at this size.
    EXPECT_EQ(PixelOf(image, menu, QPointF(24, 24), &sheet), TKXTheme::Brand);
    // Slightly below the middle, where a filled star is solid.
    EXPECT_EQ(PixelOf(image, starFill, QPointF(24, 26), &sheet), TKXTheme::Action);
    // The middle bar covers about 22 to 26, so 18 falls in the gap above it and the sheet shows
    // through.
    EXPECT_EQ(PixelOf(image, menu, QPointF(24, 18), &sheet), TKXTheme::Surface);
}

TEST(Render, PageOfCardsGridTextsButtonsAndBadges) {
    // Has to come before the texts are built, since badge widths are measured from the theme's
    // fonts.
    TKXTheme::LoadFonts();
    TKXRectangle page;
    page.SetFill(TKXTheme::HoverFill);
    page.SetStroke(0);
    page.SetSize(820, 760);
    auto* box = new TKXScrollBox(&page);
    box->SetAlign(alClient);
    TKXScrollBar* bar = TKXScrollBar::Attach(box, &page, 12);
    auto* body = new TKXStack(box);
    body->SetGap(16);
    body->SetPadding(TKXMargins(0, 20, 0, 40));
    // The height of 10 is only a start; the stack grows with its children, as the comparison with
    // the box at the end relies on. The width of 752 stays and decides how many grid columns fit.
    body->SetBounds(28, 0, 752, 10);

    AddText(body, "Übersicht", TKXTheme::SectionTitle);
    auto* grid = new TKXGrid(body);
    grid->SetMinColWidth(160);
    TKXRectangle* darkTile = Tile(grid, "Kosten 2026", "1.284 €", true);
    Tile(grid, "Verbrauch", "6,4 l", false);
    Tile(grid, "Kilometer", "18.420", false);
    Tile(grid, "Kosten pro Kilometer im Jahresschnitt", "0,07 €", false);

    auto* card = new TKXCard(body);
    AddText(card, "Nächste Termine", TKXTheme::SectionTitle);
    AddText(card,
            "Die Hauptuntersuchung ist in drei Wochen fällig. Der Reifenwechsel auf Sommerreifen steht ab "
            "Ostern an, der Ölwechsel nach weiteren 2.000 Kilometern.",
            TKXTheme::Body);
    TKXControl* badges = Row(card, TKXTheme::BadgeHeight);
    Badge(badges, "Erledigt", stGood);
    Badge(badges, "Bald fällig", stSoon);
    Badge(badges, "Überfällig", stDue);
    TKXControl* icons = Row(card, 28);
    for (const char* name : {"fuel", "wrench", "tire", "calendar", "bell", "car", "tractor", "sync"}) {
        TKXIcon* icon = CreateIcon(icons, name, TKXTheme::Accent, 28);
        icon->SetAlign(alLeft);
        icon->SetMargins(TKXMargins(0, 0, 14, 0));
    }

    TKXControl* buttons = Row(body, TKXTheme::ButtonHeight);
    TKXButton* primary = new TKXButton(buttons, "Speichern", TKXTheme::PrimaryButton);
    new TKXButton(buttons, "Exportieren", TKXTheme::DarkButton);
    new TKXButton(buttons, "Abbrechen", TKXTheme::OutlineButton);
    // Limited to direct children, so that only the buttons themselves are aligned and not widgets
    // nested deeper.
    for (TKXButton* button : buttons->findChildren<TKXButton*>(Qt::FindDirectChildrenOnly)) {
        button->SetAlign(alLeft);
        button->SetMargins(TKXMargins(0, 0, 12, 0));
    }
    // Filler that makes the content taller than the page of 760.
    for (int i = 0; i < 6; ++i) {
        auto* more = new TKXCard(body);
        AddText(more, QStringLiteral("Eintrag %1").arg(i + 1), TKXTheme::BodyStrong);
        AddText(more, "Tanken · 42,5 l · 71,40 €", TKXTheme::Caption);
    }

    const QImage image = Grab(page, "page.png");
    EXPECT_GT(body->Height(), box->Height()); // long enough to scroll: the bar shows a thumb
    ASSERT_TRUE(bar->ThumbRect());
    // Four columns of 160 take 640 of the 752 and leave 112 for gaps; a fifth would need 800.
    EXPECT_EQ(grid->Columns(), 4);
    // Near the left edge, inside the fill but before the caption starts.
    EXPECT_EQ(PixelOf(image, primary, QPointF(4, 22), &page), TKXTheme::Action);
    // x = 8 lies within the tile's left padding of 16, so no text can cover the fill.
    EXPECT_EQ(PixelOf(image, darkTile, QPointF(8, 80), &page), TKXTheme::Brand);
    EXPECT_EQ(PixelOf(image, card, QPointF(card->Width() / 2, 4), &page), TKXTheme::Surface);
    // Column 0 is the card's outline; the next probe, 4 pixels further left, is already the page
    // behind it.
    EXPECT_EQ(PixelOf(image, card, QPointF(0, card->Height() / 2), &page), TKXTheme::Border);
    EXPECT_EQ(PixelOf(image, card, QPointF(-4, card->Height() / 2), &page), TKXTheme::HoverFill);
}
