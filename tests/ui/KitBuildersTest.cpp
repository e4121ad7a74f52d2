/*
 * Checks the builder functions of TKXKit, which create a ready-styled widget under a given parent.
 * Each test builds into a throwaway parent and reads parent, size, colours and texts back from the
 * result. The fonts are loaded first because several expected widths are measured from the caption
 * text. Where columns or visible texts depend on the layout, ShellTest::Flush runs before they are
 * read. The static assertions in the middle guard the argument order of Grid at compile time.
 */
#include "ui/kit/KitBuilders.h"
#include "tests/ui/ShellFixture.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <type_traits>

using namespace kx;
using namespace kx::test;

namespace {

// Finds immediate children only, so a widget nested deeper is not counted. The pointers still
// belong to the parent.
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
    // The list needs one common type, hence the cast of the first element.
    for (TKXControl* control : {static_cast<TKXControl*>(text), row, spacer}) {
        EXPECT_EQ(control->parentWidget(), &stack);
    }
    EXPECT_EQ(text->Style(), TKXTheme::QuestionTitle);
    EXPECT_EQ(row->Height(), 44);
    EXPECT_EQ(spacer->Height(), 4);
    // The row was given a height only; its width comes from the stack.
    EXPECT_EQ(row->Width(), 300);
}

TEST(KitBuilders, ButtonIsAsWideAsItsCaptionAndIcon) {
    TKXTheme::LoadFonts();
    TKXControl parent;
    // Extra is what the button's width adds to its measured caption. A Glyph of 0 marks a row that
    // expects no icon.
    struct TRow {
        const char* Name;
        TKXButtonStyle Style;
        const char* Icon;
        QRgb Fill;
        double Extra;
        QRgb Glyph;
    };
    // A button without an icon is 36 wider than its caption. An icon adds 26 more, 20 of them its
    // own width, which makes 62.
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
        // Stops the test here if the icon is missing, before icons[0] is read.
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
    // The empty hint and button caption must leave no empty widgets behind, which the child count
    // below confirms.
    TKXCard* bare = TKXKit::Empty(&body, "clock", "Noch nichts da", "", "", nullptr);
    EXPECT_EQ(bare->Padding(), TKXMargins(24));
    EXPECT_EQ(bare->Gap(), 10);
    EXPECT_EQ(ShellTest::VisibleTexts(bare), QStringList{"Noch nichts da"});
    EXPECT_EQ(DirectChildren<TKXControl>(bare).size(), 2u); // the circle's row and the title

    const QList<TKXRectangle*> circles = bare->findChildren<TKXRectangle*>();
    ASSERT_EQ(circles.size(), 1);
    EXPECT_EQ(circles[0]->Bounds().size(), QSizeF(64, 64));
    EXPECT_EQ(circles[0]->Fill(), TKXTheme::AccentPale);
    // The card is 500 wide with a padding of 24 on either side, so its row is 452 wide and the
    // centre lies at 226. The circle of 64 then spans 194 to 258.
    EXPECT_EQ(circles[0]->Bounds().center().x(), (500 - 48) / 2.0); // centred in the card's row

    int clicks = 0;
    // With a caption and a handler the card gets a button as well; the handler must run once for
    // each click.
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

// A call that passes a width where the column count belongs, as (parent, columns, minimum width, gap)
// would, does not compile.
static_assert(!std::is_convertible_v<double, TKXMaxColumns>);
// Both conversions have to fail, because a plain number could otherwise slip into the column
// count. This holds as long as the constructor of TKXMaxColumns stays explicit.
static_assert(!std::is_convertible_v<int, TKXMaxColumns>);
// The first check rejects the mistaken order, the second proves that the right one still compiles,
// so the rejection is not due to something else. Taking the address needs Grid to stay a single
// static function; an overload would make it ambiguous.
static_assert(!std::is_invocable_v<decltype(&TKXKit::Grid), QWidget*, int, double, double>);
static_assert(std::is_invocable_v<decltype(&TKXKit::Grid), QWidget*, double, TKXMaxColumns, double>);

TEST(KitBuilders, ContainersTakeTheirArguments) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(1000);
    TKXStack* stack = TKXKit::Stack(&body, 6);
    TKXGrid* grid = TKXKit::Grid(&body, 240, TKXMaxColumns(3), 8);
    TKXCard* card = TKXKit::Card(&body, 20, 4);
    TKXCard* list = TKXKit::ListCard(&body);
    EXPECT_EQ(stack->Gap(), 6);
    EXPECT_EQ(grid->MinColWidth(), 240);
    EXPECT_EQ(grid->MaxCols(), 3);
    EXPECT_EQ(grid->Gap(), 8);
    EXPECT_EQ(card->Padding(), TKXMargins(20));
    EXPECT_EQ(card->Gap(), 4);
    EXPECT_EQ(list->Padding(), TKXMargins(1, 2, 1, 2));
    EXPECT_EQ(list->Gap(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{stack, grid, card, list})
        EXPECT_EQ(w->parentWidget(), &body);
    ShellTest::Flush();
    // Four columns would fit as well, since 4 * 240 + 3 * 8 = 984 is below 1000. The result of 3
    // therefore comes from the column limit and not from the width.
    EXPECT_EQ(grid->Columns(), 3);
}

TEST(KitBuilders, SectionWithAndWithoutLink) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(600);
    // An empty link caption means no link, so a null handler is fine here.
    TKXControl* bare = TKXKit::Section(&body, "Fällig", "", nullptr);
    EXPECT_EQ(bare->Height(), 32);
    EXPECT_EQ(ShellTest::VisibleTexts(bare), QStringList{"Fällig"});
    EXPECT_EQ(bare->findChild<TKXLabel*>()->Style(), TKXTheme::SectionTitle);

    int clicks = 0;
    TKXControl* linked = TKXKit::Section(&body, "Letzte Einträge", "Alle", [&clicks](QObject*) { ++clicks; });
    ShellTest::Flush();
    auto* link = linked->findChild<TKXPressable*>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Align(), alRight);
    EXPECT_EQ(link->Width(), TextWidth("Alle", TKXTheme::Link) + 16);
    EXPECT_EQ(link->Radius(), 8);
    // The helper reports the link ahead of the title, so the expected order is not the reading
    // order.
    EXPECT_EQ(ShellTest::VisibleTexts(linked), (QStringList{"Alle", "Letzte Einträge"}));
    link->Click();
    EXPECT_EQ(clicks, 1);
}

TEST(KitBuilders, BadgeColoursAndWidth) {
    TKXTheme::LoadFonts();
    TKXControl parent;
    // The text colours are written out as numbers so that a change to the palette shows up here.
    // The background is compared with what DueColors answers.
    const std::pair<TKXDueStatus, QRgb> rows[] = {
        {dsGood, 0xFF16683F}, {dsSoon, 0xFF8A4500}, {dsDue, 0xFFA42A22}, {dsNone, 0xFF1D4489}};
    for (const auto& [status, text] : rows) {
        SCOPED_TRACE(status);
        TKXRectangle* badge = TKXKit::Badge(&parent, "in 5 Tagen", status);
        QRgb back = 0, fore = 0;
        TKXKit::DueColors(status, back, fore);
        EXPECT_EQ(badge->Fill(), back);
        EXPECT_EQ(badge->Height(), 26);
        EXPECT_EQ(badge->Width(), TextWidth("in 5 Tagen", TKXTheme::Badge) + 18);
        // The badge takes no clicks itself, so it does not get in the way of what it sits on.
        EXPECT_FALSE(badge->HitTest());
        const auto* label = badge->findChild<TKXLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Color(), text);
        EXPECT_EQ(label->Text(), "in 5 Tagen");
    }
    EXPECT_EQ(TKXKit::VehicleIcon("VT.TRACTOR"), "tractor");
    // An empty vehicle type falls back to the car.
    EXPECT_EQ(TKXKit::VehicleIcon(""), "car");
    EXPECT_EQ(UiText("Tanken"), "Tanken");
}

TEST(KitBuilders, FieldBuildersSetCaptionAndValueQuietly) {
    TKXTheme::LoadFonts();
    TKXStack body;
    body.SetWidth(500);
    TKXNumberField* number = TKXKit::NumberField(&body, "Tachostand", "km", 0);
    EXPECT_EQ(number->Caption(), "Tachostand");
    EXPECT_EQ(number->SuffixLabel()->Text(), "km");
    EXPECT_EQ(number->Decimals(), 0);
    TKXMoneyField* money = TKXKit::MoneyField(&body, "Preis", 3);
    EXPECT_EQ(money->Decimals(), 3);
    TKXDateField* date = TKXKit::DateField(&body, "Datum", KNoDate);
    EXPECT_EQ(date->Value(), KNoDate);
    // The "no date" value must show as an empty field and not as some formatted date.
    EXPECT_EQ(date->Edit()->text(), "");
    TKXSwitchField* toggle = TKXKit::SwitchField(&body, "Aktiv", "", true);
    EXPECT_TRUE(toggle->Checked());
    EXPECT_EQ(toggle->Label()->Text(), "Aktiv");
    TKXChoiceField* choice = TKXKit::ChoiceField(&body, "Art");
    // The builder sets the caption only; a caller adds the items itself.
    EXPECT_TRUE(choice->Items().empty());
    TKXMemoField* memo = TKXKit::MemoField(&body, "Notiz", "Zeile");
    EXPECT_EQ(memo->Text(), "Zeile");
    TKXTextField* text = TKXKit::TextField(&body, "Name", "Golf");
    EXPECT_EQ(text->Text(), "Golf");
}
