// The painted list row against the list row of child controls it stands in for.
#include "ui/kit/PaintedRow.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

struct TRowCase {
    const char* Name;
    const char* Icon;
    const char* Title;
    const char* Sub;
    const char* Value;
    const char* ValueSub;
    bool Chevron;
    const char* Badge; // a small badge of no status in place of the values
    bool Muted;        // the value in the muted colour
};

const TRowCase KCases[] = {
    {"every part", "fuel", "Diesel · 40,00 l · Aral Hauptstraße", "14.10.2026 · 12.345 km", "70,00 €",
     "6,5 l/100 km", true, nullptr, false},
    {"title only", "", "Nur ein Titel", "", "", "", false, nullptr, false},
    {"long texts are cut", "wrench", "Hauptuntersuchung und Abgasuntersuchung beim TÜV und noch mehr davon",
     "fällig am 30.06.2025 · Werkstatt Maier · 2 Belege · 12.345 km · noch mehr", "1.234.567,89 €",
     "Summe aller Jahre und Monate", true, nullptr, false},
    {"a little too long shrinks", "tire", "Continental WinterContact TS 870",
     "Winter · Reifenhotel Autohaus Brenner, Regal C-17", "31,0 mm", "Profil", true, nullptr, false},
    {"muted value without subtitle", "alert", "Ereignis", "", "–", "", true, nullptr, true},
    {"badge", "route", "Pendelfahrt", "14.10.2026", "–", "", true, "Trakkor", false},
    {"badge beside a long title", "route", "Pendelfahrt von Köln nach Düsseldorf und wieder zurück",
     "14.10.2026 · 50 km", "–", "", true, "Trakkor", false},
    {"badge without subtitle", "route", "Heimfahrt über die Landstraße und die Autobahn", "", "–", "", false,
     "Trakkor", false},
};

struct TRowPair {
    TKXListRow* Controls;
    TKXPaintedListRow* Painted;
};

template <class TRow>
TRow* Make(TRow* row, const TRowCase& c) {
    if (c.Badge)
        row->SetBadge(QString::fromUtf8(c.Badge), dsNone, true);
    return row;
}

TRowPair MakePair(TKXStack& controls, TKXStack& painted, const TRowCase& c) {
    const auto args = [&](auto builder, QWidget* parent) {
        return builder(
            parent, QString::fromUtf8(c.Icon), TKXTheme::AccentPale, TKXTheme::Accent,
            QString::fromUtf8(c.Title), QString::fromUtf8(c.Sub), QString::fromUtf8(c.Value),
            QString::fromUtf8(c.ValueSub), [](QObject*) {}, c.Chevron);
    };
    TRowPair pair{Make(args(&TKXKit::ListRow, &controls), c),
                  Make(args(&TKXKit::PaintedListRow, &painted), c)};
    if (c.Muted) {
        pair.Controls->ValueLabel()->SetColor(TKXTheme::TextMuted);
        pair.Painted->SetValueColor(TKXTheme::TextMuted);
    }
    return pair;
}

// Where a child control of the list row lies, as the painted row reports its part.
void ExpectPart(const char* name, TKXControl* control, TKXListRow* row, const TKXRowPart& part) {
    SCOPED_TRACE(name);
    const bool shown = control && control->isVisibleTo(row);
    ASSERT_EQ(part.Shown, shown);
    if (!shown)
        return;
    EXPECT_EQ(part.Rect, QRect(control->mapTo(row, QPoint(0, 0)), control->size()));
    EXPECT_EQ(part.Size, control->Bounds().size());
}

} // namespace

// The painted row must look exactly like the row of child controls: the same heights, the same parts
// in the same whole pixels, and the same picture, at widths that leave fractions and that move the
// badge under the title.
TEST(PaintedListRow, LooksLikeTheListRowAtEveryWidth) {
    TKXTheme::LoadFonts();
    bool sawStacked = false;
    for (const double width : {1000.0, 567.5, 360.0, 301.3}) {
        TKXStack controls;
        TKXStack painted;
        std::vector<TRowPair> pairs;
        for (const TRowCase& c : KCases)
            pairs.push_back(MakePair(controls, painted, c));
        controls.SetWidth(width);
        painted.SetWidth(width);
        FlushEvents();
        for (size_t i = 0; i < pairs.size(); ++i) {
            SCOPED_TRACE(std::string(KCases[i].Name) + " at " + std::to_string(width));
            TKXListRow* a = pairs[i].Controls;
            TKXPaintedListRow* b = pairs[i].Painted;
            ASSERT_EQ(b->Bounds(), a->Bounds());
            EXPECT_EQ(b->BadgeStacked(), a->BadgeStacked());
            sawStacked = sawStacked || b->BadgeStacked();
            const TKXListRowParts& parts = b->Parts();
            ExpectPart("icon box", a->IconBox(), a, parts.IconBox);
            ExpectPart("chevron", a->Chevron(), a, parts.Chevron);
            ExpectPart("title", a->TitleLabel(), a, parts.Title);
            ExpectPart("sub", a->SubLabel(), a, parts.Sub);
            ExpectPart("value", a->ValueLabel(), a, parts.Value);
            ExpectPart("value sub", a->ValueSubLabel(), a, parts.ValueSub);
            ExpectPart("badge", a->BadgeBox(), a, parts.Badge);
            // The texts as they are cut and placed (what the overlap checks of page tests read).
            const std::vector<TShownText> want = ShownTexts(a);
            const std::vector<TShownText> got = ShownTexts(b);
            ASSERT_EQ(got.size(), want.size());
            for (size_t t = 0; t < got.size(); ++t) {
                EXPECT_EQ(got[t].Text, want[t].Text);
                EXPECT_EQ(got[t].Glyphs, want[t].Glyphs);
                EXPECT_EQ(got[t].Room, want[t].Room);
            }
            for (const bool selected : {false, true}) {
                a->SetSelected(selected);
                b->SetSelected(selected);
                const QImage expected = RenderOnTransparent(*a);
                EXPECT_TRUE(RenderOnTransparent(*b) == expected) << (selected ? "selected" : "plain");
            }
        }
    }
    EXPECT_TRUE(sawStacked) << "no width moved a badge under its title";
}

TEST(PaintedListRow, OneClickTargetWithTheHandCursorOnlyWithAHandler) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(500);
    int clicks = 0;
    TKXPaintedListRow* first = TKXKit::PaintedListRow(
        &body, "fuel", TKXTheme::AccentPale, TKXTheme::Accent, "Tanken", "12.03.2025", "64,20 €", "",
        [&clicks](QObject*) { ++clicks; }, true);
    TKXPaintedListRow* plain =
        TKXKit::PaintedListRow(&body, "", 0, 0, "Nur ein Titel", "", "", "", nullptr, false);
    FlushEvents();
    EXPECT_TRUE(first->children().isEmpty());
    EXPECT_EQ(first->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(first->Divider());
    EXPECT_TRUE(plain->Divider());
    ClickCentre(first);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(VisibleTexts(&body), QStringList({"64,20 €", "Tanken", "12.03.2025", "Nur ein Titel"}));
}

// A title or subtitle that does not fit even shrunk takes a second line in both kinds of row: the row
// grows, the rows below it move down, and only a text that two lines cannot hold is cut.
TEST(PaintedListRow, ATextThatDoesNotFitShrunkTakesASecondLine) {
    TKXTheme::LoadFonts();
    struct TText {
        const char* Name;
        const char* Title;
        const char* Sub;
        int TitleLines, SubLines;
        bool Cut;
    };
    const TText texts[] = {
        {"short", "Tanken", "12.03.2025", 1, 1, false},
        {"long subtitle", "Winterreifen", "Winter · Reifenhotel Autohaus Brenner, Regal C-17 · DOT 9 Jahre",
         1, 2, false},
        {"long lone title", "Hauptuntersuchung und Abgasuntersuchung", "", 2, 1, false},
        {"beyond two lines",
         "Hauptuntersuchung und Abgasuntersuchung beim TÜV und noch sehr viel mehr davon, als zwei Zeilen "
         "fassen",
         "12.03.2025", 2, 1, true},
    };
    const auto check = [&](auto builder) {
        TKXStack list;
        list.SetGap(0);
        std::vector<TKXPressable*> rows;
        for (const TText& text : texts)
            rows.push_back(
                builder(&list, "tire", QString::fromUtf8(text.Title), QString::fromUtf8(text.Sub)));
        list.SetWidth(330);
        FlushEvents();
        double top = list.Padding().Top;
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(texts[i].Name);
            auto* autoHeight = dynamic_cast<IKXAutoHeight*>(rows[i]);
            const TKXListRowShape& shape = qobject_cast<TKXListRow*>(rows[i])
                                               ? qobject_cast<TKXListRow*>(rows[i])->Shape()
                                               : qobject_cast<TKXPaintedListRow*>(rows[i])->Shape();
            EXPECT_EQ(shape.TitleLines, texts[i].TitleLines);
            EXPECT_EQ(shape.SubLines, texts[i].SubLines);
            const double base = TKXListRow::HeightFor(QString::fromUtf8(texts[i].Sub));
            EXPECT_EQ(rows[i]->Height(), ListRowHeight(shape, base));
            EXPECT_EQ(rows[i]->Height(), autoHeight->HeightForWidth(330));
            EXPECT_EQ(rows[i]->Y(), top); // the rows below a grown one move down
            top += rows[i]->Height();
            EXPECT_EQ(CutTexts(rows[i]).size(), texts[i].Cut ? 1 : 0);
        }
        // Back at a width where everything fits on one line, the rows shrink again.
        list.SetWidth(1200);
        FlushEvents();
        EXPECT_EQ(rows[1]->Height(), TKXTheme::ListRowHeight);
    };
    {
        SCOPED_TRACE("rows of labels");
        check(
            [](QWidget* parent, const char* icon, const QString& title, const QString& sub) -> TKXPressable* {
                return TKXKit::ListRow(
                    parent, icon, TKXTheme::AccentPale, TKXTheme::Accent, title, sub, "7,2 mm", "Profil",
                    [](QObject*) {}, true);
            });
    }
    {
        SCOPED_TRACE("painted rows");
        check(
            [](QWidget* parent, const char* icon, const QString& title, const QString& sub) -> TKXPressable* {
                return TKXKit::PaintedListRow(
                    parent, icon, TKXTheme::AccentPale, TKXTheme::Accent, title, sub, "7,2 mm", "Profil",
                    [](QObject*) {}, true);
            });
    }
}

// A row given its own height by its page grows from that height; a parent that does not ask for the
// row's height keeps it at its own, the texts on one line.
TEST(PaintedListRow, ARowGrowsFromTheHeightItsPageGivesIt) {
    TKXTheme::LoadFonts();
    const QString sub = QString::fromUtf8("Winter · Reifenhotel Autohaus Brenner, Regal C-17 · DOT 9 Jahre");
    TKXStack list;
    TKXListRow* row = TKXKit::ListRow(&list, "tire", TKXTheme::AccentPale, TKXTheme::Accent, "Winterreifen",
                                      sub, {}, {}, nullptr, true);
    TKXPaintedListRow* painted = TKXKit::PaintedListRow(&list, "tire", TKXTheme::AccentPale, TKXTheme::Accent,
                                                        "Winterreifen", sub, {}, {}, nullptr, true);
    row->SetHeight(72);
    painted->SetHeight(72);
    list.SetWidth(330);
    FlushEvents();
    EXPECT_EQ(row->Height(), 72 + TKXTheme::ListRowSubHeight);
    EXPECT_EQ(painted->Height(), 72 + TKXTheme::ListRowSubHeight);
    EXPECT_TRUE(CutTexts(&list).isEmpty());

    TKXControl plain;
    TKXListRow* docked = TKXKit::ListRow(&plain, "tire", TKXTheme::AccentPale, TKXTheme::Accent,
                                         "Winterreifen", sub, {}, {}, nullptr, true);
    docked->SetAlign(alTop);
    plain.SetSize(330, 400);
    FlushEvents();
    EXPECT_EQ(docked->Height(), TKXTheme::ListRowHeight);
    EXPECT_EQ(docked->Shape().SubLines, 1);
    EXPECT_EQ(docked->SubLabel()->Height(), TKXTheme::ListRowSubHeight);
}

// The room the rule gives the texts is the width the docking gives the title.
TEST(PaintedListRow, TheTextRoomIsTheTitlesWidth) {
    TKXListRowShape shape;
    for (const bool icon : {false, true})
        for (const bool chevron : {false, true})
            for (const double value : {0.0, 90.0, 400.0})
                for (const double width : {1000.0, 567.5, 301.3}) {
                    shape.Icon = icon;
                    shape.Chevron = chevron;
                    shape.Values = value > 0;
                    shape.ValueWidth = value;
                    SCOPED_TRACE(std::to_string(width) + " value " + std::to_string(value));
                    EXPECT_NEAR(ListRowTextRoom(shape, width),
                                ListRowParts(shape, QSizeF(width, 64)).Title.Size.width(), 1e-9);
                }
}

// A row held lower than its lines, by a height its page forces on it, cuts its subtitle at the bottom:
// the check for cut text finds that in both kinds of row, and finds nothing in a row of its measured
// height nor in rows that a scroll box's view leaves out. Wrapped text its parent holds lower is cut too.
TEST(PaintedListRow, TheCutTextCheckFindsLinesTheirParentsClip) {
    TKXTheme::LoadFonts();
    const QString sub = QString::fromUtf8("37 Einträge");
    const auto check = [&](auto builder) {
        TKXScrollBox box;
        box.SetSize(330, 60);
        auto* list = new TKXStack(&box);
        list->SetAlign(alTop);
        list->SetGap(0);
        TKXPressable* held = builder(list, sub);
        held->SetHeight(TKXTheme::ListRowHeightSingle);
        TKXPressable* measured = builder(list, sub); // below the view
        FlushEvents();
        ASSERT_EQ(held->Height(), TKXTheme::ListRowHeightSingle);
        EXPECT_EQ(ClippedTexts(held), QStringList({sub}));
        EXPECT_EQ(ClippedTexts(measured), QStringList());
        EXPECT_EQ(CutTexts(&box), QStringList({sub}));
        held->SetHeight(TKXTheme::ListRowHeight);
        FlushEvents();
        EXPECT_EQ(CutTexts(&box), QStringList());
    };
    {
        SCOPED_TRACE("row of labels");
        check([](QWidget* parent, const QString& text) -> TKXPressable* {
            return TKXKit::ListRow(parent, "tag", TKXTheme::AccentPale, TKXTheme::Accent, "Fahrzeugarten",
                                   text, {}, {}, nullptr, true);
        });
    }
    {
        SCOPED_TRACE("painted row");
        check([](QWidget* parent, const QString& text) -> TKXPressable* {
            return TKXKit::PaintedListRow(parent, "tag", TKXTheme::AccentPale, TKXTheme::Accent,
                                          "Fahrzeugarten", text, {}, {}, nullptr, true);
        });
    }
    TKXControl holder;
    holder.SetSize(120, 20);
    auto* text = new TKXText(&holder);
    text->SetText("Hauptuntersuchung und Abgasuntersuchung");
    text->SetAlign(alClient);
    FlushEvents();
    EXPECT_EQ(ClippedTexts(&holder), QStringList({text->Text()}));
    holder.SetSize(400, 20);
    FlushEvents();
    EXPECT_EQ(ClippedTexts(&holder), QStringList());
}

// A button held in an area lower than itself loses its bottom border, its caption still whole: the
// check for cut buttons finds it, and nothing once the area holds the whole button.
TEST(CutButtonCheck, FindsAFrameItsAreaClips) {
    TKXTheme::LoadFonts();
    TKXControl area;
    area.SetSize(200, TKXTheme::HeaderAction.Height - 2);
    auto* button = new TKXButton(&area, QStringLiteral("Aktualisieren"), TKXTheme::OutlineButton,
                                 QStringLiteral("refresh"), TKXTheme::HeaderAction);
    button->SetBounds(0, 0, button->Width(), TKXTheme::HeaderAction.Height);
    FlushEvents();
    EXPECT_EQ(ClippedTexts(&area), QStringList());
    EXPECT_EQ(ClippedButtons(&area), QStringList({QStringLiteral("Aktualisieren")}));
    area.SetSize(200, TKXTheme::HeaderAction.Height);
    FlushEvents();
    EXPECT_EQ(ClippedButtons(&area), QStringList());
}
