// The painted list row against the list row of child controls it stands in for.
#include "ui/kit/PaintedRow.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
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
