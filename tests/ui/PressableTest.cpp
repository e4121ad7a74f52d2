// Pressables, list rows with badges, key-figure tiles, the bar chart and the chip strip as widgets.
#include "ui/kit/Pressable.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/KitTestSupport.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QEnterEvent>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Sends the event straight to the widget, so neither the real mouse nor a visible window is
// needed. sendEvent returns after handling, so the state can be read on the next line.
void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

// A leave event carries no position, so the plain event type is enough.
void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

const QString KLongTitle = QStringLiteral("Hauptuntersuchung und Abgasuntersuchung beim TÜV");

// A row without value texts but with a chevron; unless a handler is passed, it does not react to
// clicks.
TKXListRow* Row(QWidget* parent, const QString& title, const QString& sub, TKXNotifyEvent onClick = {}) {
    return TKXKit::ListRow(parent, "wrench", TKXTheme::AccentPale, TKXTheme::Accent, title, sub, "", "",
                           std::move(onClick), true);
}

} // namespace

// Hovering is tracked with or without a click handler, but the hover fill needs one. The pressed
// fill does not.
TEST(Pressable, HoverFillOnlyWithAHandlerButAlwaysThePressedFill) {
    TKXTheme::LoadFonts();
    TKXControl parent;
    parent.SetSize(200, 100);
    auto* bare = new TKXPressable(&parent);
    bare->SetSize(100, 40);
    Enter(bare);
    EXPECT_TRUE(bare->Hovered());
    EXPECT_EQ(bare->CurrentFill(), 0u);
    MouseTo(bare, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_EQ(bare->CurrentFill(), TKXTheme::PressedFill);
    MouseTo(bare, QEvent::MouseButtonRelease, QPointF(5, 5));
    // The pointer is still over the widget here, and without a handler the fill goes back to none
    // instead of to the hover fill.
    EXPECT_EQ(bare->CurrentFill(), 0u);

    auto* handled = new TKXPressable(&parent);
    int clicks = 0;
    OnClick(handled, handled, [&clicks](QObject*) { ++clicks; });
    handled->SetSize(100, 40);
    Enter(handled);
    EXPECT_EQ(handled->CurrentFill(), TKXTheme::HoverFill);
    ClickAt(handled, QPointF(5, 5));
    EXPECT_EQ(clicks, 1);
    Leave(handled);
    EXPECT_EQ(handled->CurrentFill(), 0u);
    // Selection gives a fill of its own, without the pointer being over the widget.
    handled->SetSelected(true);
    EXPECT_EQ(handled->CurrentFill(), TKXTheme::SelectedFill);
}

TEST(ListRow, RowsOfACardShareItsCornersAndDividersStartAtTheSecond) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(500);
    TKXCard* list = TKXKit::ListCard(&body);
    EXPECT_EQ(list->Padding(), TKXMargins(1, 2, 1, 2));
    EXPECT_EQ(list->Gap(), 0);
    // Each row is added behind the others, so a row that was last for a moment must give up its
    // bottom corners when the next one arrives.
    TKXListRow* rows[] = {Row(list, "Tanken", "Gestern"), Row(list, "Wartung", "Letzte Woche"),
                          Row(list, "Reifen", "")};
    // Only the outer corners of the card are rounded: the top of the first row and the bottom of
    // the last.
    const TKXCornerRadii corners[] = {TKXCornerRadii(15, 15, 0, 0), TKXCornerRadii(),
                                      TKXCornerRadii(0, 0, 15, 15)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->Divider(), i > 0);
        EXPECT_EQ(rows[i]->CurrentCorners(), corners[i]);
    }
    FlushEvents();
    // The card's padding of 2 above and below encloses two rows of 64 with a sub text and one of
    // 56 without, 188 in all.
    EXPECT_EQ(list->Height(), 2 + 64 + 64 + 56 + 2);

    TKXCard* single = TKXKit::ListCard(&body);
    TKXListRow* only = Row(single, "Tanken", "Gestern");
    EXPECT_FALSE(only->Divider());
    // A lone row is first and last at once, so it is rounded all round.
    EXPECT_EQ(only->CurrentCorners(), TKXCornerRadii(15));
}

TEST(ListRow, HeightsValueColumnAndCursor) {
    // Heights and widths below depend on measured text, so the fonts must be loaded before a row
    // is built.
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(500);
    int clicks = 0;
    TKXListRow* clickable = TKXKit::ListRow(
        &body, "fuel", TKXTheme::AccentPale, TKXTheme::Accent, "Tanken", "12.03.2025", "64,20 €", "",
        [&clicks](QObject*) { ++clicks; }, true);
    EXPECT_EQ(clickable->Height(), 64);
    EXPECT_EQ(clickable->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(clickable->ValueColumn()->Visible());
    // The value column is as wide as its text plus 12, but at least 70.
    EXPECT_EQ(clickable->ValueColumn()->Width(),
              std::max(70.0, TextWidth("64,20 €", TKXTheme::BodyStrong) + 12));
    EXPECT_FALSE(clickable->ValueSubLabel()->Visible());
    EXPECT_TRUE(clickable->Chevron()->Visible());
    // The row needs its place in the layout before its centre can be clicked.
    FlushEvents();
    ClickCentre(clickable);
    EXPECT_EQ(clicks, 1);

    // Empty texts and an empty icon name hide their parts instead of leaving gaps, and without a
    // handler the row keeps the arrow cursor and shows no hover fill.
    TKXListRow* plain = TKXKit::ListRow(&body, "", 0, 0, "Nur ein Titel", "", "", "", nullptr, false);
    EXPECT_EQ(plain->Height(), 56);
    EXPECT_EQ(plain->TitleLabel()->Margins().Top, 7);
    EXPECT_FALSE(plain->IconBox()->Visible());
    EXPECT_FALSE(plain->ValueColumn()->Visible());
    EXPECT_FALSE(plain->SubLabel()->Visible());
    EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);
    Enter(plain);
    EXPECT_EQ(plain->CurrentFill(), 0u);

    TKXListRow* wide = TKXKit::ListRow(&body, "euro", 0, 0, "Kosten", "", "1.234.567,89 €",
                                       "Summe aller Jahre", nullptr, false);
    // The wider of the two lines decides, each measured in its own font.
    EXPECT_EQ(wide->ValueColumn()->Width(), std::max(TextWidth("1.234.567,89 €", TKXTheme::BodyStrong),
                                                     TextWidth("Summe aller Jahre", TKXTheme::Caption)) +
                                                12);
    FlushEvents();
    // A title a little too long shrinks and stays whole; one that two lines cannot hold is cut with an
    // ellipsis instead of running under the value column.
    TKXListRow* shrunk = TKXKit::ListRow(&body, "wrench", 0, 0, KLongTitle, "", "9,99 €", "", nullptr, true);
    FlushEvents();
    EXPECT_EQ(shrunk->TitleLabel()->ShownText(), KLongTitle);
    // The whole text is shown, so the smaller size is what made it fit.
    EXPECT_LT(shrunk->TitleLabel()->ShownFit().Size, TKXTheme::BodyStrong.Size);
    TKXListRow* cut =
        TKXKit::ListRow(&body, "wrench", 0, 0, KLongTitle + KLongTitle + KLongTitle + KLongTitle, "",
                        "9,99 €", "", nullptr, true);
    FlushEvents();
    // 0x2026 is the ellipsis character.
    EXPECT_TRUE(cut->TitleLabel()->ShownText().endsWith(QChar(0x2026)));
    // Half a pixel of tolerance absorbs rounding in the layout.
    EXPECT_LE(cut->TitleLabel()->X() + cut->TitleLabel()->Width(), cut->ValueColumn()->X() + 0.5);
}

// The badge box is moved between two parents as the width changes. The test goes wide, narrow and
// wide again, because a size or margin left over from the stacked form would show only on the way
// back.
TEST(ListRow, BadgeMovesUnderTheTitleWhenNarrowAndBackWhenWide) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(800);
    TKXListRow* row = Row(&body, KLongTitle, "fällig am 30.06.2025");
    row->SetBadge("überfällig", dsDue, false);
    FlushEvents();
    EXPECT_EQ(row->Height(), 64);
    EXPECT_FALSE(row->BadgeStacked());
    EXPECT_EQ(row->BadgeBox()->parentWidget(), row->ValueColumn());
    // The column has no value text, but it stays visible because it holds the badge.
    EXPECT_TRUE(row->ValueColumn()->Visible());
    EXPECT_FALSE(row->ValueLabel()->Visible());
    EXPECT_EQ(row->BadgeBox()->Fill(), TKXTheme::DueBack);

    body.SetWidth(360);
    FlushEvents();
    EXPECT_EQ(row->Shape().TitleLines, 2); // not even shrunk beside the icon and the chevron
    // 64 for the ordinary row, 22 for the second title line and 32 for the line that holds the
    // badge: 118.
    EXPECT_EQ(row->Height(), 64 + 22 + 32);
    EXPECT_TRUE(row->BadgeStacked());
    EXPECT_NE(row->BadgeBox()->parentWidget(), row->ValueColumn());
    EXPECT_FALSE(row->ValueColumn()->Visible());
    // Badge and sub text have different parents here, so both positions are mapped into the row
    // before they are compared.
    EXPECT_GT(row->BadgeBox()->mapTo(row, QPoint(0, 0)).y(), row->SubLabel()->mapTo(row, QPoint(0, 0)).y());
    // The usual 2 plus the 32 of the badge line, which keeps the icon from being centred over the
    // taller row.
    EXPECT_EQ(row->IconBox()->Margins().Bottom, 34); // stays beside the title lines

    body.SetWidth(800);
    FlushEvents();
    EXPECT_EQ(row->Height(), 64);
    EXPECT_FALSE(row->BadgeStacked());
    EXPECT_EQ(row->BadgeBox()->parentWidget(), row->ValueColumn());
    EXPECT_EQ(row->IconBox()->Margins().Bottom, 2);
    EXPECT_EQ(row->BadgeBox()->Height(), 26); // not the height of the line it came back from

    // A short title keeps its badge beside it even when narrow; a small badge is lower.
    TKXListRow* shortRow = Row(&body, "TÜV", "");
    shortRow->SetBadge("bald", dsSoon, true);
    body.SetWidth(360);
    FlushEvents();
    EXPECT_EQ(shortRow->Height(), 56);
    EXPECT_EQ(shortRow->BadgeBox()->Height(), 20);
    // A small badge adds 14 to its text, and the column follows it without the minimum of 70 that
    // applies to value texts.
    EXPECT_EQ(shortRow->ValueColumn()->Width(), TextWidth("bald", TKXTheme::BadgeSmall) + 14);
}

// The button size decides the glyph: 36 gives an icon of 20, and 40 gives one of 22. A background
// of 0 means none until the pointer enters, while a given colour is there from the start.
TEST(IconButton, GlyphSizeAndPermanentBackground) {
    TKXTheme::LoadFonts();
    TKXControl parent;
    TKXPressable* bare = TKXKit::IconButton(
        &parent, "close", [](QObject*) {}, TKXTheme::TextMuted, 0, 36);
    TKXPressable* filled = TKXKit::IconButton(
        &parent, "edit", [](QObject*) {}, TKXTheme::OnDark, TKXTheme::Brand, 40);
    EXPECT_EQ(bare->Bounds().size(), QSizeF(36, 36));
    EXPECT_EQ(bare->Radius(), 12);
    EXPECT_EQ(bare->CurrentFill(), 0u);
    Enter(bare);
    EXPECT_EQ(bare->CurrentFill(), TKXTheme::HoverFill);
    EXPECT_EQ(bare->findChild<TKXIcon*>()->Width(), 20);
    EXPECT_EQ(filled->CurrentFill(), TKXTheme::Brand);
    EXPECT_EQ(filled->findChild<TKXIcon*>()->Width(), 22);
    EXPECT_EQ(filled->findChild<TKXIcon*>()->Color(), TKXTheme::OnDark);
}

TEST(Kpi, HeightsAndCutCaption) {
    TKXTheme::LoadFonts();
    TKXControl parent;
    TKXKpi* plain = TKXKit::Kpi(&parent, "Kosten", "1.234", "€", "", 0, false);
    // The sub text raises the tile from 72 to 92.
    TKXKpi* withSub = TKXKit::Kpi(&parent, "Verbrauch im Schnitt über alle Tankungen des Jahres", "6,4",
                                  "l/100 km", "+0,3 zum Vorjahr", TKXTheme::DueStrong, true);
    EXPECT_EQ(plain->Height(), 72);
    EXPECT_EQ(withSub->Height(), 92);
    plain->SetWidth(300);
    EXPECT_EQ(plain->ShownCaption(), "Kosten");
    withSub->SetWidth(160);
    EXPECT_TRUE(withSub->ShownCaption().endsWith(QChar(0x2026)));
    // The tile keeps 28 of its width for the sides, so the caption has 132.
    EXPECT_LE(TextWidth(withSub->ShownCaption(), TKXTheme::Caption), 160 - 28);

    // A long sub text and a large sum shrink to show whole on a phone tile.
    TKXKpi* energy =
        TKXKit::Kpi(&parent, "Total energy", "€11,176.88", "", "Diesel 7,547 l · Gasoline 729 l", 0, false);
    TKXKpi* sum = TKXKit::Kpi(&parent, "Kosten", "1.000.000.000,12 €", "", "", 0, false);
    // Sub text and value have to stay complete at this width, unlike the caption, which may be
    // cut.
    for (TKXKpi* tile : {energy, sum})
        tile->SetWidth(170);
    EXPECT_EQ(energy->ShownSub(), energy->Sub());
    EXPECT_LT(energy->ShownSubFit().Size, TKXTheme::Caption.Size);
    EXPECT_EQ(sum->ShownValue().Text, sum->Value());

    // In a grid row the lower tile takes the taller one's height.
    TKXGrid grid;
    grid.SetWidth(600);
    TKXKpi* low = TKXKit::Kpi(&grid, "Kosten", "1.234", "€", "", 0, false);
    TKXKit::Kpi(&grid, "Verbrauch", "6,4", "l/100 km", "+0,3", 0, true);
    FlushEvents();
    EXPECT_EQ(low->Height(), 92);
}

// The first chip added becomes the selected one. A click reports a change even on the chip that is
// already selected, whereas SetSelected stays silent.
TEST(Chips, FirstChipSelectedAndEveryClickMarksAndFires) {
    TKXTheme::LoadFonts();
    TEditorShell shell;
    // The strip sits in an edit page because a click must also mark that page as changed.
    TEditPage page(&shell);
    auto* chips = new TKXSegmented(page.Body());
    chips->Add("all", "Alle");
    chips->Add("fuel", "Tanken", "fuel");
    chips->Add("service", "Wartung");
    int changes = 0;
    OnChange(chips, &page, [&changes](QObject*) { ++changes; });
    EXPECT_EQ(chips->Selected(), "all");
    EXPECT_EQ(chips->Height(), 40);
    TKXRectangle* all = chips->Chip("all");
    TKXRectangle* fuel = chips->Chip("fuel");
    EXPECT_EQ(all->Fill(), TKXTheme::Action);
    EXPECT_EQ(fuel->Fill(), TKXTheme::Surface);
    EXPECT_EQ(fuel->Stroke(), TKXTheme::InputBorder);
    EXPECT_EQ(fuel->X(), all->Width() + 8);
    // The text plus 30 for the sides and 24 for the icon; chips stand 8 apart.
    EXPECT_EQ(fuel->Width(), TextWidth("Tanken", TKXTheme::Chip) + 30 + 24);

    ClickCentre(all);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(page.Dirty());
    ClickCentre(fuel);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(chips->Selected(), "fuel");
    EXPECT_EQ(fuel->Fill(), TKXTheme::Action);
    EXPECT_EQ(all->Fill(), TKXTheme::Surface);

    chips->SetSelected("service"); // by code: no event
    EXPECT_EQ(changes, 2);
    // Clearing removes the chips but keeps the selected key, so a caller can fill the strip anew
    // without losing the choice. The key may then name a chip that does not exist, as "service"
    // does here.
    chips->ClearItems();
    FlushEvents();
    EXPECT_EQ(chips->Selected(), "service");
    EXPECT_TRUE(chips->Keys().empty());
    chips->Add("x", "Neu");
    EXPECT_EQ(chips->Selected(), "service"); // a kept selection is not replaced
    // Placement starts from the left edge again after clearing.
    EXPECT_EQ(chips->Chip("x")->X(), 0);
}

TEST(Chips, ChipsWrapOntoRowsSoEachShowsWhole) {
    TKXTheme::LoadFonts();
    TEditorShell shell;
    TEditPage page(&shell);
    page.resize(360, 600);
    page.SetBounds(0, 0, 360, 600);
    auto* chips = new TKXSegmented(page.Body());
    const char* const names[] = {"All", "Fuel/Charge", "Costs", "Maintenance", "Trips", "Other"};
    // The name serves as key and caption, and an icon on each chip makes the row too long for one
    // line.
    for (const char* name : names)
        chips->Add(QLatin1String(name), QLatin1String(name), QStringLiteral("fuel"));
    FlushEvents();
    const double width = chips->Width();
    // These two guard the test itself: without a real, narrow width the checks below would prove
    // nothing about wrapping.
    ASSERT_GT(width, 0);
    ASSERT_LT(width, 400);
    EXPECT_GT(chips->Height(), 40); // more than one row
    // The height the strip takes must be the one it announces for its width, or the layout below
    // it would overlap or leave a gap.
    EXPECT_EQ(chips->Height(), chips->HeightForWidth(width));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const TKXRectangle* chip = chips->Chip(QLatin1String(name));
        EXPECT_GE(chip->X(), 0);
        EXPECT_LE(chip->X() + chip->Width(), width);
        EXPECT_LE(chip->Y() + chip->Height(), chips->Height());
    }
    // Asking for another width does not need a resize, and at 2000 the same chips fit on one row.
    EXPECT_EQ(chips->HeightForWidth(2000), 40); // one row where everything fits
}

TEST(Chips, StripFindsTheOuterScrollBox) {
    TKXTheme::LoadFonts();
    TEditorShell shell;
    TEditPage page(&shell);
    auto* chips = new TKXSegmented(page.Body());
    // The search goes outwards from the strip's own scroll box to the page's, which is the one
    // that vertical pans have to reach.
    EXPECT_EQ(chips->Scroll()->FindOuterScrollBox(), page.Scroll());
    TKXSegmented loose;
    // Without a parent the search ends in null, so callers must be ready for that.
    EXPECT_EQ(loose.Scroll()->FindOuterScrollBox(), nullptr);
}

TEST(Chips, APanScrollsEitherTheStripOrThePage) {
    TKXTheme::LoadFonts();
    TEditorShell shell;
    TEditPage page(&shell);
    auto* chips = new TKXSegmented(page.Body());
    // Chips wrap onto rows; only a chip wider than the strip leaves something to scroll sideways.
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QStringLiteral("Kategorie %1").arg(i);
    chips->Add(QStringLiteral("long"), names.join(QStringLiteral(" · ")));
    // 3000 of empty height gives the page something to scroll.
    for (int i = 0; i < 30; ++i)
        TKXKit::Spacer(page.Body(), 100);
    FlushEvents();
    TKXScrollBox* outer = page.Scroll();
    TKXHorzScrollBox* strip = chips->Scroll();
    // Both boxes start away from zero, so a movement either way would show.
    outer->SetViewportPosition(QPointF(0, 100));
    strip->SetViewportPosition(QPointF(50, 0));
    // Positions are limited by the content, so a strip or page too short to scroll is caught here.
    ASSERT_EQ(outer->ViewportPosition().y(), 100);
    ASSERT_EQ(strip->ViewportPosition().x(), 50);

    // Both boxes follow the finger until the pan picks a direction.
    strip->Pan(QPointF(10, 10), QPointF(0, 0), true, false);
    strip->Pan(QPointF(11, 12), QPointF(1, 2), false, false);
    EXPECT_EQ(strip->PanRoute(), prUndecided);
    // The content moves against the finger: 50 - 1 = 49 across and 100 - 2 = 98 down.
    EXPECT_EQ(strip->ViewportPosition().x(), 49);
    EXPECT_EQ(outer->ViewportPosition().y(), 98);
    // 9 down and 3 sideways: the page scrolls, the strip stays.
    strip->Pan(QPointF(13, 19), QPointF(2, 7), false, false);
    EXPECT_EQ(strip->PanRoute(), prVertical);
    EXPECT_EQ(strip->ViewportPosition().x(), 49);
    // Only this step's 7 is taken off, 98 - 7 = 91; what was scrolled before the decision stays.
    EXPECT_EQ(outer->ViewportPosition().y(), 91);
    // 17 sideways no longer change the route, which holds until the pan ends. The last flag ends
    // it and resets the route for the next pan.
    strip->Pan(QPointF(30, 19), QPointF(17, 0), false, true);
    EXPECT_EQ(strip->ViewportPosition().x(), 49);
    EXPECT_EQ(strip->PanRoute(), prUndecided);

    // Sideways: the strip scrolls, the page stays.
    strip->Pan(QPointF(100, 10), QPointF(0, 0), true, false);
    strip->Pan(QPointF(88, 13), QPointF(-12, 3), false, false);
    EXPECT_EQ(strip->PanRoute(), prHorizontal);
    // 12 to the left add to the offset, 49 + 12 = 61, and the 3 down are dropped.
    EXPECT_EQ(strip->ViewportPosition().x(), 61);
    EXPECT_EQ(outer->ViewportPosition().y(), 91);
}

// Chips that wrap show whole and leave nothing to scroll sideways: the wheel over any of them scrolls
// the page, a pan sideways moves no chip, and each one stays whole inside the strip.
TEST(Chips, AWrappedStripLeavesTheWheelAndPansToThePage) {
    TKXTheme::LoadFonts();
    TEditorShell shell;
    TEditPage page(&shell);
    page.resize(400, 600);
    page.SetBounds(0, 0, 400, 600);
    auto* chips = new TKXSegmented(page.Body());
    const QString names[] = {QStringLiteral("Zuhause"), QStringLiteral("Arbeit"),
                             QStringLiteral("Öffentlich AC"), QStringLiteral("Öffentlich DC")};
    for (const QString& name : names)
        chips->Add(name, name, name == names[0] ? QStringLiteral("home") : QString());
    for (int i = 0; i < 30; ++i)
        TKXKit::Spacer(page.Body(), 100);
    FlushEvents();
    TKXScrollBox* outer = page.Scroll();
    TKXHorzScrollBox* strip = chips->Scroll();
    // If the chips fitted on one row, the rest of the test would not exercise wrapping.
    ASSERT_GT(chips->Height(), TKXTheme::ChipStripHeight);     // two rows
    EXPECT_LE(strip->ContentBounds().right(), strip->Width()); // measured after wrapping, not before
    EXPECT_FALSE(strip->Sideways());
    const auto expectEveryChipWhole = [&] {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            // Chips may lie in nested widgets, so they are mapped into the strip. The right edge
            // is taken as left + width below, because QRect::right() is one less.
            const QRect shown(chips->Chip(name)->mapTo(strip, QPoint(0, 0)), chips->Chip(name)->size());
            EXPECT_GE(shown.left(), 0);
            EXPECT_LE(shown.left() + shown.width(), strip->width());
        }
    };

    // One notch over each of the four chips moves the page by 60, and the answer names the box
    // that took the wheel.
    for (const QString& name : names)
        EXPECT_EQ(WheelOver(chips->Chip(name), -120), outer);
    EXPECT_EQ(outer->ViewportPosition().y(), 4 * 60);
    EXPECT_EQ(strip->ViewportPosition().x(), 0);
    expectEveryChipWhole();

    strip->Pan(QPointF(200, 10), QPointF(0, 0), true, false);
    strip->Pan(QPointF(160, 12), QPointF(-40, 2), false, true);
    EXPECT_EQ(strip->ViewportPosition().x(), 0);
    // The strip cannot scroll sideways, so the 40 across go nowhere, while the 2 down still reach
    // the page: 240 - 2 = 238.
    EXPECT_EQ(outer->ViewportPosition().y(), 4 * 60 - 2);
    expectEveryChipWhole();
}
