#include "ui/KitBuilders.h"
#include "tests/ui/ShellFixture.h"
#include "ui/Icons.h"
#include "ui/Routines.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

template <class T>
std::vector<T*> DirectChildren(QWidget* parent) {
    const QList<T*> found = parent->findChildren<T*>(Qt::FindDirectChildrenOnly);
    return std::vector<T*>(found.begin(), found.end());
}

} // namespace

TEST(KitBuilders, TextRowAndSpacerBelongToTheirParent) {
    TKXTheme::LoadFonts();
    TKXStack stack;
    stack.SetWidth(300);
    TKXText* text = TKXKit::Text(&stack, "Ölwechsel", TKXTheme::QuestionTitle);
    TKXControl* row = TKXKit::Row(&stack, 44);
    TKXControl* spacer = TKXKit::Spacer(&stack, 4);
    for (TKXControl* control : {static_cast<TKXControl*>(text), row, spacer}) {
        EXPECT_EQ(control->parentWidget(), &stack);
    }
    EXPECT_EQ(text->Style(), TKXTheme::QuestionTitle);
    EXPECT_EQ(row->Height(), 44);
    EXPECT_EQ(spacer->Height(), 4);
    EXPECT_EQ(row->Width(), 300);
}

TEST(KitBuilders, ButtonIsAsWideAsItsCaptionAndIcon) {
    TKXTheme::LoadFonts();
    TKXControl parent;
    struct TRow {
        const char* Name;
        TKXButtonStyle Style;
        const char* Icon;
        QRgb Fill;
        double Extra;
        QRgb Glyph;
    };
    const TRow rows[] = {
        {"primary", TKXTheme::PrimaryButton, "", TKXTheme::Action, 36, 0},
        {"dark with icon", TKXTheme::DarkButton, "plus", TKXTheme::Brand, 36 + 26, TKXTheme::OnDark},
        {"outlined with icon", TKXTheme::OutlineButton, "check", TKXTheme::Surface, 36 + 26, TKXTheme::Brand},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXButton* button = TKXKit::Button(&parent, "Speichern", row.Style, nullptr, row.Icon);
        EXPECT_EQ(button->parentWidget(), &parent);
        EXPECT_EQ(button->Height(), 44);
        EXPECT_EQ(button->Fill(), row.Fill);
        EXPECT_EQ(button->Width(), TextWidth("Speichern", row.Style.Caption) + row.Extra);
        const std::vector<TKXIcon*> icons = DirectChildren<TKXIcon>(button);
        if (row.Glyph == 0) {
            EXPECT_TRUE(icons.empty());
            continue;
        }
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0]->Color(), row.Glyph);
        EXPECT_EQ(icons[0]->Width(), 20);
        EXPECT_EQ(icons[0]->Align(), alLeft);
        EXPECT_EQ(button->Padding().Left, 14);
    }
}

TEST(KitBuilders, EmptyCardShowsOnlyWhatIsGiven) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(500);
    TKXCard* bare = TKXKit::Empty(&body, "clock", "Noch nichts da", "", "", nullptr);
    EXPECT_EQ(bare->Padding(), TKXMargins(24));
    EXPECT_EQ(bare->Gap(), 10);
    EXPECT_EQ(ShellTest::VisibleTexts(bare), QStringList{"Noch nichts da"});
    EXPECT_EQ(DirectChildren<TKXControl>(bare).size(), 2u); // the circle's row and the title

    const QList<TKXRectangle*> circles = bare->findChildren<TKXRectangle*>();
    ASSERT_EQ(circles.size(), 1);
    EXPECT_EQ(circles[0]->Bounds().size(), QSizeF(64, 64));
    EXPECT_EQ(circles[0]->Fill(), TKXTheme::AccentPale);
    EXPECT_EQ(circles[0]->Bounds().center().x(), (500 - 48) / 2.0); // centred in the card's row

    int clicks = 0;
    TKXCard* full = TKXKit::Empty(&body, "car", "Kein Fahrzeug", "Lege dein erstes Fahrzeug an.",
                                  "Fahrzeug anlegen", [&clicks](QObject*) { ++clicks; });
    EXPECT_EQ(ShellTest::VisibleTexts(full),
              (QStringList{"Kein Fahrzeug", "Lege dein erstes Fahrzeug an.", "Fahrzeug anlegen"}));
    TKXButton* button = ShellTest::FindButton(full, "Fahrzeug anlegen");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Fill(), TKXTheme::Action);
    EXPECT_EQ(DirectChildren<TKXIcon>(button).front()->Icon(), "plus");
    button->Click();
    EXPECT_EQ(clicks, 1);
}
