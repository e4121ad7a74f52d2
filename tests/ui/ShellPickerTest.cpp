/*
 * Tests the picker, the vehicle chooser, the new-entry menu and the actions menu, first as plain
 * rules and then in the window. A list of choices passes through a filter that settles which rows
 * are shown, with what indent and which as headings; the picker makes row widgets from the result
 * and hands back the key of the chosen one. The ShellPicker fixture opens pickers, finds rows by
 * their text and records the result together with whether the overlay was still open at that
 * moment. Numbered lists are used throughout because the limits depend on the count: search above
 * 12 items, headings above 30, at most 400 rows.
 */
#include "catalog/App.h"
#include "core/Lang.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MainMenuRules.h"
#include "ui/MainPicker.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"
#include "ui/kit/Theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>
#include <optional>

using namespace kx;
using namespace kx::test;

namespace {

// The key is the item's index as text, so a test can read a returned "17" as the item "Eintrag
// 17". All items are on the top level.
std::vector<TKXChoiceItem> Numbered(int count, const QString& prefix = QStringLiteral("Eintrag")) {
    std::vector<TKXChoiceItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(
            {QString::number(i), prefix + QStringLiteral(" ") + QString::number(i), 0, QString()});
    return items;
}

// The filter takes texts and levels as two lists that go by the same index.
std::vector<QString> Texts(const std::vector<TKXChoiceItem>& items) {
    std::vector<QString> texts;
    for (const TKXChoiceItem& item : items)
        texts.push_back(item.Text);
    return texts;
}

// The text of a picker row (its label).
QString RowText(const TKXPressable* row) {
    // Looks at direct children only, so that a label nested deeper in the row is not taken for its
    // text.
    const auto* label = row->findChild<TKXLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return label ? label->Text() : QString();
}

class ShellPicker : public ShellTest {
protected:
    // Shows a picker and remembers what it hands back.
    TKXPicker* Show(const std::vector<TKXChoiceItem>& items, const QString& selected = QString()) {
        // The callback writes into the fixture, which lives longer than the window. It also notes
        // the overlay's state at that very moment, since a check after the click could not tell
        // the order.
        Window().ShowPicker("Marke", items, selected, [this](const QString& key) {
            Result = key;
            OverlayAtResult = Window().Overlay() != nullptr;
        });
        Flush();
        return Picker();
    }
    // Null without an overlay and also when the open panel holds something other than a picker.
    TKXPicker* Picker() const {
        return FWindow->OverlayPanel() ? FWindow->OverlayPanel()->findChild<TKXPicker*>() : nullptr;
    }
    QStringList RowTexts() const {
        QStringList texts;
        // Needs an open picker, and sees the rows made so far: in a long list those far below the
        // view may not exist yet.
        for (TKXPressable* row : Picker()->Rows())
            texts << RowText(row);
        return texts;
    }
    // The picker's rows with that text.
    TKXPressable* Row(const QString& text) const {
        // The first match wins, so texts should be unique. A miss is recorded as a failure but
        // does not stop the test; callers get null.
        for (TKXPressable* row : Picker()->Rows())
            if (RowText(row) == text)
                return row;
        ADD_FAILURE() << "no row " << text.toStdString();
        return nullptr;
    }
    void ClickRow(const QString& text) {
        if (TKXPressable* row = Row(text))
            ClickCentre(row);
        Flush();
    }
    // A saved vehicle with a plate, in sort order.
    QString SaveVehicle(const QString& name, const QString& plate, const QString& type, int sort) {
        QString error;
        // Starts the app so that vehicles can be saved before the window is opened.
        EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        TKXVehicle vehicle;
        vehicle.VehicleTypeId = type;
        vehicle.Name = name;
        vehicle.Plate = plate;
        vehicle.Sort = sort;
        TKXApp::Current().Repo().Save(vehicle);
        // The id lets a test make this vehicle the current one or recognise it later.
        return vehicle.Id;
    }

    // Empty until the callback has run, which tells "nothing chosen" from an empty key.
    std::optional<QString> Result;
    // Starts as true, so false proves both that the callback ran and that the overlay was closed
    // by then.
    bool OverlayAtResult = true;
};

} // namespace

// ---- rules ----

TEST(MainMenuRules, PickerHeightAndSearchByItemCount) {
    // Each row adds 46 to a fixed 88, and an empty list counts as one row. Twelve items give 12 *
    // 46 + 88 = 640, which is also the cap: thirteen would need 686, stay at 640 and get a search
    // input instead.
    const struct {
        int Items;
        double Height;
        bool Search;
    } rows[] = {{0, 46 + 88, false}, {1, 46 + 88, false}, {5, 5 * 46 + 88, false}, {11, 11 * 46 + 88, false},
                {12, 640, false},    {13, 640, true},     {500, 640, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Items);
        EXPECT_EQ(PickerPanelHeight(row.Items), row.Height);
        EXPECT_EQ(PickerHasSearch(row.Items), row.Search);
    }
}

TEST(MainMenuRules, FilterMatchesAnywhereIgnoringCaseAndDropsIndentAndHeadings) {
    std::vector<TKXChoiceItem> items = Numbered(28);
    // The heading takes index 0, the numbered items move to 1 to 28, and the two cars follow as 29
    // and 30: 31 items, just over the limit for headings.
    items.insert(items.begin(), {"g", "Gruppe", 0, ""});
    items.push_back({"bmw", "Pkw BMW X3", 1, ""});
    items.push_back({"vw", "Pkw VW Golf", 2, ""});
    std::vector<int> levels;
    for (const TKXChoiceItem& item : items)
        levels.push_back(item.Level);

    const TKXPickerFilter filter(Texts(items), levels);
    ASSERT_EQ(filter.Count(), 31);
    const std::vector<TKXPickerRow> all = filter.Rows("");
    ASSERT_EQ(all.size(), 31u);
    // A row holds the item's index, its left padding and the heading flag. The padding is 12 plus
    // 18 per level, so level 2 gives 48.
    EXPECT_EQ(all[0], (TKXPickerRow{0, 12, true})); // more than 30 items: top level is a heading
    // What counts is the level, not whether anything is nested below: a plain numbered item
    // becomes a heading too.
    EXPECT_EQ(all[28], (TKXPickerRow{28, 12, true}));
    EXPECT_EQ(all[29], (TKXPickerRow{29, 18 + 12, false}));
    EXPECT_EQ(all[30], (TKXPickerRow{30, 2 * 18 + 12, false}));

    // Blanks around the search text are dropped. The row keeps its index in the full list, but its
    // indent falls back to 12.
    EXPECT_EQ(filter.Rows("  bmw "), (std::vector<TKXPickerRow>{{29, 12, false}}));
    // A blank inside the text does count: "W g" is found in "VW Golf" across the word boundary.
    EXPECT_EQ(filter.Rows("W g"), (std::vector<TKXPickerRow>{{30, 12, false}}));
    EXPECT_TRUE(filter.Rows("audi").empty());

    // Thirty items are not "more than 30": no headings.
    items.pop_back();
    // The levels must shrink with the items, or the two lists would no longer match.
    levels.pop_back();
    const std::vector<TKXPickerRow> thirty = TKXPickerFilter(Texts(items), levels).Rows("");
    EXPECT_FALSE(thirty[0].Heading);
}

TEST(MainMenuRules, AtMost400RowsButTheFilterSearchesAll) {
    const std::vector<TKXChoiceItem> items = Numbered(500);
    // An empty list of levels is accepted for a flat list.
    const TKXPickerFilter filter(Texts(items), {});
    EXPECT_EQ(filter.Rows("").size(), 400u);
    const std::vector<TKXPickerRow> late = filter.Rows("eintrag 45");
    // Ten of these hits lie beyond the first 400 items, so the cap must be applied after
    // filtering, not before.
    ASSERT_EQ(late.size(), 11u); // 45 and 450 … 459
    EXPECT_EQ(late.back().Index, 459);
}

TEST(MainMenuRules, NewEntryTilesAndTheirPages) {
    QStringList routes;
    for (const TKXMenuTile& tile : NewEntryTiles())
        routes << tile.Route;
    // The order is the order of the tiles in the menu.
    EXPECT_EQ(routes, (QStringList{"new:fuel", "new:charge", "new:service", "new:cost", "new:trip",
                                   "new:tire", "new:fluid", "new:event", "reminder"}));
    for (const TKXMenuTile& tile : NewEntryTiles()) {
        SCOPED_TRACE(tile.Route.toStdString());
        // An icon name without a drawing would leave an empty tile.
        EXPECT_FALSE(IconPath(tile.Icon).isEmpty());
        EXPECT_NE(Tr(tile.Caption), QString()); // registered pair checked below in English
    }
    // Routes with "new:" go to the entry editor with the whole route as the parameter; the
    // reminder has its own editor and gets a plain "new".
    EXPECT_EQ(NewEntryTarget("new:trip"), (TKXPushTarget{"entry_edit", "new:trip"}));
    EXPECT_EQ(NewEntryTarget("reminder"), (TKXPushTarget{"reminder_edit", "new"}));
    // Without a plate the separator is left out as well.
    EXPECT_EQ(VehicleChoiceText("Golf", ""), "Golf");
    EXPECT_EQ(VehicleChoiceText("Golf", "M-AB 123"), "Golf · M-AB 123");
    // Button captions double the ampersand because Qt takes a single one as a shortcut mark; the
    // menu shows it once. Without a caption the icon name stands in.
    EXPECT_EQ(ActionMenuText("Fahrt && Kosten", "route"), "Fahrt & Kosten");
    EXPECT_EQ(ActionMenuText("", "share"), "share");
}

// ---- the picker in the window ----

TEST_F(ShellPicker, PanelHeightSearchBoxAndRows) {
    Start();
    TKXPicker* picker = Show(Numbered(12), "3");
    ASSERT_NE(picker, nullptr);
    // 12 * 46 + 88, the longest list that fits without a search input.
    EXPECT_EQ(Window().OverlayPanel()->Height(), 640);
    EXPECT_EQ(Window().OverlayPanel()->Width(), 520);
    EXPECT_EQ(picker->Search(), nullptr);
    EXPECT_EQ(picker->Rows().size(), 12u);
    // The row is found by its text but was selected by its key "3".
    const TKXPressable* selected = Row("Eintrag 3");
    EXPECT_TRUE(selected->Selected());
    EXPECT_EQ(selected->Height(), 46);
    ASSERT_NE(selected->findChild<TKXIcon*>(), nullptr);
    EXPECT_EQ(selected->findChild<TKXIcon*>()->Icon(), "check");
    EXPECT_FALSE(Row("Eintrag 4")->Selected());

    // Showing another picker replaces the open one, so row and picker pointers from before must
    // not be used any more.
    picker = Show(Numbered(3));
    EXPECT_EQ(Window().OverlayPanel()->Height(), 3 * 46 + 88);
    picker = Show(Numbered(13));
    ASSERT_NE(picker->Search(), nullptr);
    EXPECT_EQ(picker->Search()->placeholderText(), "Suchen");
    EXPECT_EQ(Window().focusWidget(), picker->Search()); // desktop: typing goes to the search at once
}

TEST_F(ShellPicker, TypingFiltersAmongAllItemsAndSaysWhenNothingMatches) {
    Start();
    std::vector<TKXChoiceItem> items = Numbered(499);
    // The car is the last of 500 items and so lies outside the 400 that are shown without a
    // filter.
    items.push_back({"vw", "Volkswagen Golf", 1, "car"});
    TKXPicker* picker = Show(items);
    // Shown() holds the rows the filter lets through, Rows() the widgets made for them so far.
    EXPECT_EQ(picker->Shown().size(), 400u);
    // Rows are made as they come into view; the list has the height of all 400 at once.
    EXPECT_LT(picker->Rows().size(), 400u);
    EXPECT_EQ(picker->List()->Height(), 400 * 46 + 8);
    // Going to the end brings the last row into view; afterwards widgets exist for the whole list,
    // in order, the last one at 399 * 46 = 18354.
    picker->Scroll()->SetViewportPosition(QPointF(0, 400 * 46));
    Flush();
    EXPECT_EQ(picker->Rows().size(), 400u);
    EXPECT_EQ(RowText(picker->Rows().back()), "Eintrag 399");
    EXPECT_EQ(picker->Rows().back()->Y(), 399 * 46);

    picker->Search()->setText("GOLF");
    Flush();
    EXPECT_EQ(RowTexts(), QStringList{"Volkswagen Golf"});
    EXPECT_EQ(Row("Volkswagen Golf")->Padding().Left, 12); // no indent while filtering

    picker->Search()->setText("audi");
    Flush();
    EXPECT_TRUE(picker->Rows().empty());
    // The message stands in the list itself, and no row is left to click.
    EXPECT_TRUE(VisibleTexts(picker->List()).contains("Nichts gefunden"));
}

TEST_F(ShellPicker, EnterChoosesTheOnlyHit) {
    Start();
    TKXPicker* picker = Show(Numbered(20));
    const auto enter = [&picker] {
        // Sent straight to the search input, as a key press, unlike the key releases that the
        // window's own shortcuts answer to.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(picker->Search(), &press);
        Flush();
    };
    picker->Search()->setText("Eintrag 1"); // 1 and 10 to 19
    Flush();
    enter();
    // Eleven rows match, so Enter has no clear choice: it calls nothing and leaves the picker
    // open.
    EXPECT_FALSE(Result.has_value());
    EXPECT_NE(Window().Overlay(), nullptr);

    picker->Search()->setText("trag 17");
    Flush();
    enter();
    ASSERT_TRUE(Result.has_value());
    // The key comes from the full list, not from the position among the hits, which would be 0.
    EXPECT_EQ(*Result, "17");
    EXPECT_FALSE(OverlayAtResult);
    EXPECT_EQ(Window().Overlay(), nullptr);
}

TEST_F(ShellPicker, LongListsShowTopLevelItemsAsHeadings) {
    Start();
    // Thirty items are at the limit, so item 0 is still an ordinary row in body style with its
    // children indented.
    std::vector<TKXChoiceItem> items = Numbered(30);
    items.front().Level = 0;
    for (std::size_t i = 1; i < items.size(); ++i)
        items[i].Level = 1;
    Show(items);
    EXPECT_EQ(Row("Eintrag 0")->findChild<TKXLabel*>()->Style(), TKXTheme::Body);
    EXPECT_EQ(Row("Eintrag 1")->Padding().Left, 18 + 12);

    // The 31st item turns the top level into headings, although nothing about item 0 itself has
    // changed.
    items.push_back({"x", "Letzter", 0, ""});
    Show(items);
    EXPECT_EQ(Row("Eintrag 0")->findChild<TKXLabel*>()->Style(), TKXTheme::PickerHeading);
    EXPECT_EQ(Row("Eintrag 1")->findChild<TKXLabel*>()->Style(), TKXTheme::Body);
}

TEST_F(ShellPicker, ResultArrivesAfterTheListClosed) {
    Start();
    Show(Numbered(20));
    ClickRow("Eintrag 7");
    ASSERT_TRUE(Result.has_value());
    EXPECT_EQ(*Result, "7");
    // The overlay is gone before the callback runs, so a callback may open an overlay of its own
    // without having it closed again.
    EXPECT_FALSE(OverlayAtResult);
    EXPECT_EQ(Window().Overlay(), nullptr);
}

TEST_F(ShellPicker, ClosingWithoutAChoiceCallsNothing) {
    Start();
    Show(Numbered(5));
    ClickBackdrop(Window().Overlay());
    EXPECT_EQ(Window().Overlay(), nullptr);

    Show(Numbered(5));
    TKXPressable* close = nullptr;
    // The close button has no text, so it is looked up by its icon among everything pressable in
    // the panel.
    for (TKXPressable* button : Window().OverlayPanel()->findChildren<TKXPressable*>())
        if (button->findChild<TKXIcon*>() && button->findChild<TKXIcon*>()->Icon() == "close")
            close = button;
    ASSERT_NE(close, nullptr);
    ClickCentre(close);
    Flush();
    EXPECT_EQ(Window().Overlay(), nullptr);
    // Holds for both ways out, the click on the backdrop and the close button, since Result is
    // never reset in between.
    EXPECT_FALSE(Result.has_value());
}

TEST_F(ShellPicker, TheSelectedRowIsScrolledIntoView) {
    Start();
    TKXPicker* picker = Show(Numbered(100), "60");
    const TKXPressable* selected = Row("Eintrag 60");
    // Row 60 starts at 60 * 46 = 2760, and the list stops 120 above it at 2640, so some rows
    // before the selection stay visible.
    EXPECT_EQ(picker->Scroll()->ViewportPosition().y(), selected->Y() - 120);
    picker = Show(Numbered(100), "1");
    // Row 1 starts at 46; 46 - 120 would be negative, so the list stays at the top.
    EXPECT_EQ(picker->Scroll()->ViewportPosition().y(), 0);
}

TEST_F(ShellPicker, PhoneShowsABottomSheetWithoutFocusingTheSearch) {
    Start({"mobile"});
    TKXPicker* picker = Show(Numbered(20));
    EXPECT_EQ(Window().OverlayPanel()->Width(), 400);
    EXPECT_EQ(Window().OverlayPanel()->Y() + Window().OverlayPanel()->Height(), 860);
    // Twenty items do give a search input here, so this compares the focus with a real widget and
    // not with null.
    EXPECT_NE(Window().focusWidget(), picker->Search());
}

// ---- vehicle chooser ----

TEST_F(ShellPicker, VehicleChooserListsActiveVehiclesAndEndsWithAdd) {
    const QString golf = SaveVehicle("Golf", "M-AB 123", "vt.car", 1);
    const QString tractor = SaveVehicle("Fendt", "", "vt.tractor", 2);
    QString error;
    TKXVehicle old;
    old.Name = "Alt";
    old.VehicleTypeId = "vt.car";
    // Archived vehicles must not be offered: "Alt" is missing from the expected rows.
    old.Archived = true;
    TKXApp::Current().Repo().Save(old);
    // Set before the window opens, so that the chooser can mark this vehicle as selected.
    TKXApp::Current().SetCurrentVehicleId(golf);
    Start();

    Window().ChooseVehicle();
    Flush();
    EXPECT_EQ(VisibleTexts(Window().OverlayPanel()).front(), "Fahrzeug wählen");
    // The vehicles stand in the order of their Sort values, and the row that adds one always
    // closes the list here.
    EXPECT_EQ(RowTexts(), (QStringList{"Golf · M-AB 123", "Fendt", "Fahrzeug hinzufügen"}));
    EXPECT_TRUE(Row("Golf · M-AB 123")->Selected());
    EXPECT_EQ(Row("Fendt")->findChildren<TKXIcon*>().front()->Icon(), TKXKit::VehicleIcon("vt.tractor"));

    // The current vehicle again: nothing changes, nothing is asked.
    int changes = 0;
    // Counts the app's change messages, which shows whether a choice really switched the vehicle
    // and did so just once.
    const int listener = TKXApp::Current().AddListener([&](TKXChange) { ++changes; });
    ClickRow("Golf · M-AB 123");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Window().Overlay(), nullptr);

    Window().ChooseVehicle();
    Flush();
    ClickRow("Fendt");
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), tractor);
    EXPECT_EQ(changes, 1);
    // The listener refers to the local variable changes and must go before that does; the next
    // step may also cause messages that are not meant to be counted.
    TKXApp::Current().RemoveListener(listener);

    Window().ChooseVehicle();
    Flush();
    ClickRow("Fahrzeug hinzufügen");
    EXPECT_EQ(Stack().back(), "vehicle_edit");
    // The same "new" parameter as from the new-entry menu when there is no vehicle.
    EXPECT_EQ(Window().TopPage()->Param(), "new");
}

// The last row adds a vehicle: its plus is the row's icon, not a second one in its text.
TEST_F(ShellPicker, TheAddRowOfTheVehicleChooserShowsOnePlus) {
    SaveVehicle("Golf", "M-AB 123", "vt.car", 1);
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Start({"mobile", QStringLiteral("lang=") + lang});
        Window().ChooseVehicle();
        Flush();
        const QString add = std::string_view(lang) == "de" ? QStringLiteral("Fahrzeug hinzufügen")
                                                           : QStringLiteral("Add vehicle");
        EXPECT_EQ(RowTexts().last(), add);
        ASSERT_NE(Row(add), nullptr);
        // Searches the whole row and not just its direct children, so a second icon would be found
        // at any depth.
        const QList<TKXIcon*> icons = Row(add)->findChildren<TKXIcon*>();
        ASSERT_EQ(icons.size(), 1);
        EXPECT_EQ(icons.front()->Icon(), QStringLiteral("plus"));
        Screenshot(QStringLiteral("vehicle-chooser-phone-%1").arg(QLatin1String(lang)));
        // The language is a start argument, so each round needs a new window.
        CloseWindow();
    }
}

TEST_F(ShellPicker, SwitchingVehiclesAsksAboutUnsavedEdits) {
    const QString golf = SaveVehicle("Golf", "", "vt.car", 1);
    const QString polo = SaveVehicle("Polo", "", "vt.car", 2);
    TKXApp::Current().SetCurrentVehicleId(golf);
    Start();
    Window().Navigate("t_edit", QString());
    // Marks the page as edited the way a user would through its field, so that leaving it has to
    // be confirmed.
    MarkPageDirty(TopTestPage()->Field());

    Window().ChooseVehicle();
    Flush();
    ClickRow("Polo");
    // The chooser has closed by now and the question stands in the overlay, as no dialog page is
    // open.
    ASSERT_NE(Window().Overlay(), nullptr);
    EXPECT_TRUE(VisibleTexts(Window().Overlay()).contains("Änderungen verwerfen?"));
    ClickButton(Window().Overlay(), "Weiter bearbeiten");
    // Keeping the edits cancels the switch as a whole: the current vehicle stays, and a new
    // attempt asks again.
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), golf);

    Window().ChooseVehicle();
    Flush();
    ClickRow("Polo");
    ClickButton(Window().Overlay(), "Verwerfen");
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), polo);
}

// ---- new-entry menu ----

TEST_F(ShellPicker, NewEntryTilesOpenTheirEditors) {
    const QString golf = SaveVehicle("Golf", "", "vt.car", 1);
    TKXApp::Current().SetCurrentVehicleId(golf);
    Start();
    // Four of the nine tiles: three entry kinds that differ in their parameter, and the reminder
    // with its own editor.
    const struct {
        const char* Tile;
        const char* Route;
        const char* Param;
    } rows[] = {{"Tanken", "entry_edit", "new:fuel"},
                {"Laden", "entry_edit", "new:charge"},
                {"Ereignis", "entry_edit", "new:event"},
                {"Erinnerung", "reminder_edit", "new"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Tile);
        Window().NewEntry();
        Flush();
        ASSERT_NE(Window().OverlayPanel(), nullptr);
        const QStringList texts = VisibleTexts(Window().OverlayPanel());
        // The title names the current vehicle, so the user sees where the entry will go.
        EXPECT_EQ(texts, (QStringList{"Neuer Eintrag · Golf", "Tanken", "Laden", "Wartung", "Kosten", "Fahrt",
                                      "Reifen", "Betriebsstoff", "Ereignis", "Erinnerung"}));
        TKXPressable* tile = nullptr;
        for (TKXPressable* candidate : Window().OverlayPanel()->findChildren<TKXPressable*>())
            if (VisibleTexts(candidate) == QStringList{row.Tile})
                tile = candidate;
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->Height(), 84);
        EXPECT_TRUE(tile->Selected());
        ClickCentre(tile);
        Flush();
        EXPECT_EQ(Window().Overlay(), nullptr);
        EXPECT_EQ(Stack().back(), row.Route);
        EXPECT_EQ(Window().TopPage()->Param(), row.Param);
        // Takes the editor off again so that the next round starts from the same page.
        Window().Pop();
        Flush();
    }
    // Three columns of tiles, the panel as high as its content.
    Window().NewEntry();
    Flush();
    const TKXGrid* grid = Window().OverlayPanel()->findChild<TKXGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Columns(), 3);
    // Nine tiles in three columns make three rows of 84. The panel must be higher than those 252
    // but is not stretched beyond 420.
    EXPECT_LT(Window().OverlayPanel()->Height(), 420 + 1);
    EXPECT_GT(Window().OverlayPanel()->Height(), 3 * 84);
}

TEST_F(ShellPicker, NewEntryWithoutAVehicleOpensTheVehicleEditor) {
    Start();
    ASSERT_EQ(Stack(), QStringList{"welcome"});
    Window().NewEntry();
    Flush();
    EXPECT_EQ(Window().Overlay(), nullptr);
    // An entry needs a vehicle, so the menu is skipped and the vehicle editor lies over the start
    // page.
    EXPECT_EQ(Stack(), (QStringList{"welcome", "vehicle_edit"}));
    EXPECT_EQ(Window().TopPage()->Param(), "new");
}

// ---- actions menu ----

TEST_F(ShellPicker, ActionsMenuRunsTheChosenActionOnALaterTurnWhileItsPageIsOnTop) {
    Start();
    Window().Navigate("t_page", QString());
    Flush();
    TKXPage* page = Window().TopPage();
    int shares = 0;
    int deletes = 0;
    TKXButton* share = page->AddHeaderAction(
        "share", "Teilen && Senden", [&](QObject*) { ++shares; }, TKXTheme::OutlineButton);
    // Has no caption on purpose of the check below, which expects the icon name "trash" as the
    // menu text.
    TKXButton* remove = page->AddHeaderAction(
        "trash", "", [&](QObject*) { ++deletes; }, TKXTheme::OutlineButton);

    Window().ShowActionsMenu(page, {share, remove});
    Flush();
    EXPECT_EQ(VisibleTexts(Window().OverlayPanel()),
              (QStringList{"Weitere Aktionen", "Teilen & Senden", "trash"}));
    TKXPicker* picker = Window().OverlayPanel()->findChild<TKXPicker*>();
    ClickCentre(picker->Rows()[0]);
    // The action waits for a later turn of the event loop, so it does not run while the menu is
    // still being taken down.
    EXPECT_EQ(shares, 0); // not inside the click that closed the menu
    Flush();
    EXPECT_EQ(shares, 1);

    // The page was replaced while the menu was open: the choice does nothing.
    Window().ShowActionsMenu(page, {share, remove});
    Flush();
    picker = Window().OverlayPanel()->findChild<TKXPicker*>();
    // Keys in this menu are positions in the given list, so "1" means the remove action.
    picker->RowClick("1"); // as the row's click would, after the page changed underneath
    // Comes before the Flush, so the page is already replaced when the waiting action gets its
    // turn; it then sees that its page is no longer on top and is dropped.
    Window().Navigate("t_page", QString());
    Flush();
    EXPECT_EQ(deletes, 0);
}

TEST_F(ShellPicker, AChoiceFieldTakesThePickedKeyAsAUserEdit) {
    Start();
    Window().Navigate("t_edit", QString());
    Flush();
    TKXChoiceField* field = TKXKit::ChoiceField(Window().TopPage()->Body(), "Kraftstoff");
    field->AddItem("energy.diesel", "Diesel");
    field->AddItem("energy.super", "Super E10");
    // The field opens the window's picker with its own label as the title.
    field->Button()->Click();
    Flush();
    ASSERT_NE(Picker(), nullptr);
    EXPECT_EQ(VisibleTexts(Window().OverlayPanel()).front(), "Kraftstoff");
    ClickRow("Super E10");
    // The field takes over the key; the text is just what the row shows.
    EXPECT_EQ(field->Key(), "energy.super");
    // A choice made in the picker counts as an edit by the user, so leaving the page would now
    // bring up the question.
    EXPECT_TRUE(Window().TopPage()->Dirty());
}

TEST_F(ShellPicker, ANewOverlayTakesTheQuestionAboveTheDialogAlong) {
    Start();
    Window().Navigate("t_page", QString());
    Window().Push("about", QString());
    // The dialog below puts this question into its own layer, which a new overlay has to clear as
    // well.
    Window().Confirm("Wirklich?", [] {});
    Flush();
    ASSERT_NE(Window().ConfirmLayer(), nullptr);
    Window().NewEntry(); // Ctrl+N may come at any time
    Flush();
    // A question left behind would lie over a page it no longer belongs to.
    EXPECT_EQ(Window().ConfirmLayer(), nullptr);
    EXPECT_EQ(Stack().back(), "vehicle_edit");
}
