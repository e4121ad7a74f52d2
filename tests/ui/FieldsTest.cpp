// The form fields driven as a user drives them: typed keys, focus changes and clicks on a page that
// tracks changes.
#include "ui/kit/Fields.h"
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Money.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/KitTestSupport.h"
#include "ui/CatalogChoices.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Switches the UI language for one test.
class TLanguage {
public:
    explicit TLanguage(const char* code) { SetLanguage(code); }
    // Goes back to German, not to the language that was set before, so two of these must not be
    // nested.
    ~TLanguage() { SetLanguage("de"); }
};

// Provides a dirty-tracking page on a fake shell. Count() attaches a counter to a field and
// returns its index, and Changes() reads it by that index, so one test can follow several fields.
class FieldsTest : public ::testing::Test {
protected:
    FieldsTest() : Page(&Shell) { TKXTheme::LoadFonts(); }

    int Count(QObject* field) {
        // Each counter lives on the heap because the handler keeps its address; an int stored
        // directly in the vector would move when the vector grows.
        auto* counter = new int(0);
        Counters.emplace_back(counter);
        // Switch fields are not TKXField objects and need their own cast. An object of neither
        // type gets a counter that stays at 0.
        if (auto* f = qobject_cast<TKXField*>(field))
            OnChange(f, &Page, [counter](QObject*) { ++*counter; });
        else if (auto* s = qobject_cast<TKXSwitchField*>(field))
            OnChange(s, &Page, [counter](QObject*) { ++*counter; });
        return Counters.size() - 1;
    }
    // The index must come from Count(); it is not checked against the size.
    int Changes(int counter) const { return *Counters[counter]; }

    TEditorShell Shell;
    TEditPage Page;
    std::vector<std::unique_ptr<int>> Counters;
};

} // namespace

TEST_F(FieldsTest, ErrorLineGrowsTheFieldAndTypingClearsIt) {
    TKXTextField* field = TKXKit::TextField(Page.Body(), "Kennzeichen", "B-KX 123");
    const int changes = Count(field);
    FlushEvents();
    EXPECT_EQ(field->Height(), 70);
    EXPECT_EQ(field->Width(), Page.Body()->Width());
    EXPECT_FALSE(Page.Dirty()); // values set by the builder are no edits

    field->SetError("Bitte ein Kennzeichen eingeben");
    // The error line takes the wrapped text height plus 5, but at least 20. The text wraps at 4
    // less than the field's width.
    const double line = std::max(
        20.0, TextHeight("Bitte ein Kennzeichen eingeben", TKXTheme::FieldError, field->Width() - 4) + 5);
    EXPECT_EQ(field->Height(), 70 + line);
    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::ErrorBorder);
    EXPECT_TRUE(field->ErrorLabel()->Visible());

    Focus(field->Edit(), true); // the error border stays while focused
    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::ErrorBorder);
    // The key lands at the end of the text. One keystroke changes the value, removes the error,
    // shrinks the field back to 70 and marks the page dirty.
    Type(field->Edit(), "4");
    EXPECT_EQ(field->Text(), "B-KX 1234");
    EXPECT_FALSE(field->ErrorShown());
    EXPECT_EQ(field->Height(), 70);
    EXPECT_EQ(Changes(changes), 1);
    EXPECT_TRUE(Page.Dirty());
    // An error outranks focus when the border colour is chosen, and focus outranks the normal
    // border. With the error gone the focused colour shows again.
    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::Accent); // back to the focus ring
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::InputBorder);
    EXPECT_EQ(field->Box()->StrokeThickness(), 1.2);

    // A long error wraps into more lines at a narrow width.
    field->SetWidth(120);
    field->SetError("Das Kennzeichen passt nicht zu dem Land, in dem das Fahrzeug zugelassen ist");
    // More than 40 for the error means the text took more than the 20 a short message gets as its
    // minimum.
    EXPECT_GT(field->HeightForWidth(120), 70 + 40);
    field->SetError("");
    EXPECT_EQ(field->HeightForWidth(120), 70);
}

TEST_F(FieldsTest, RequiredCaptionAndFocusRing) {
    TKXTextField* field = TKXKit::TextField(Page.Body(), "Name", "");
    field->SetRequired(true);
    EXPECT_EQ(field->CaptionLabel()->Text(), "Name *");
    field->SetRequired(false);
    EXPECT_EQ(field->CaptionLabel()->Text(), "Name");
    TKXTextField* bare = TKXKit::TextField(Page.Body(), "", "");
    bare->SetRequired(true);
    // An empty caption gets no star, as there is no text it could follow.
    EXPECT_EQ(bare->CaptionLabel()->Text(), "");

    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::InputBorder);
    Focus(field->Edit(), true);
    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::Accent);
    EXPECT_EQ(field->Box()->StrokeThickness(), 2);
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Box()->Stroke(), TKXTheme::InputBorder);
    EXPECT_FALSE(Page.Dirty());
}

TEST_F(FieldsTest, TextSetByCodeIsNoEdit) {
    TKXTextField* field = TKXKit::TextField(Page.Body(), "Name", "");
    const int changes = Count(field);
    field->SetText("Golf");
    // Even a change made directly on the inner edit is not counted. Qt emits textChanged for
    // setText() but textEdited only for the user's input.
    field->Edit()->setText("Polo");
    EXPECT_EQ(Changes(changes), 0);
    EXPECT_FALSE(Page.Dirty());
    field->SetSuffix("km");
    EXPECT_TRUE(field->SuffixLabel()->Visible());
    // The suffix label is sized to its text plus 12, so a longer unit takes more room from the
    // edit.
    EXPECT_EQ(field->SuffixLabel()->Width(), TextWidth("km", TKXTheme::FieldSuffix) + 12);
}

TEST_F(FieldsTest, NumbersShownAndReadInBothLanguages) {
    TKXNumberField* field = TKXKit::NumberField(Page.Body(), "Tankinhalt", "l", 2);
    EXPECT_EQ(field->SuffixLabel()->Text(), "l");
    EXPECT_TRUE(field->Edit()->alignment() & Qt::AlignRight);
    // Zero is shown as an empty edit, and an empty edit is valid.
    field->SetValue(0);
    EXPECT_TRUE(field->IsEmpty());
    EXPECT_TRUE(field->IsValid());
    field->SetValue(2.5);
    // With grouping on, the number is padded to the field's two decimals.
    EXPECT_EQ(field->Text(), "2,50");
    EXPECT_EQ(field->Value(), 2.5);
    field->SetGrouping(false);
    field->SetValue(2.5);
    // With grouping off, trailing zeros are dropped, so 2.5 becomes "2,5" and not "2,50".
    EXPECT_EQ(field->Text(), "2,5");
    field->SetText("abc");
    EXPECT_FALSE(field->IsValid());
    // Unreadable text also gives 0, so a caller must ask IsValid() to tell it from a real zero.
    EXPECT_EQ(field->Value(), 0);
    field->Clear();
    EXPECT_TRUE(field->IsEmpty());
    {
        // The block ends the English part; after it the comma is the decimal sign again, which the
        // typed "12,5" below relies on.
        TLanguage english("en");
        field->SetGrouping(true);
        field->SetValue(1234.5);
        EXPECT_EQ(field->Text(), "1,234.50");
        EXPECT_EQ(field->Value(), 1234.5);
    }
    const int changes = Count(field);
    field->Clear();
    Type(field->Edit(), "12,5");
    EXPECT_EQ(field->Value(), 12.5);
    // One change per key: "1", "12", "12," and "12,5". The Clear() before them is done by code and
    // does not count.
    EXPECT_EQ(Changes(changes), 4);
}

TEST_F(FieldsTest, MoneyReadsAPointPriceWithThreeDecimalsInGerman) {
    TKXMoneyField* price = TKXKit::MoneyField(Page.Body(), "Preis je Liter", 3);
    TKXMoneyField* amount = TKXKit::MoneyField(Page.Body(), "Betrag", 2);
    EXPECT_EQ(price->SuffixLabel()->Text(), "€");
    // Each row puts the same text into both fields, since the number of decimals can change how a
    // single point is read. Raw units are ten-thousandths, so 1.799 is 17990 and 1799 is 17990000.
    struct TRow {
        const char* Name;
        const char* Language;
        const char* Text;
        int64_t Price;  // raw units of the three-decimal field
        int64_t Amount; // raw units of the two-decimal field
    };
    // In German a lone point followed by three digits is a decimal point for the three-decimal
    // field but a thousands separator for the two-decimal one. When both signs occur, the last one
    // is the decimal sign, whatever the language.
    const TRow rows[] = {
        {"single point, German", "de", "1.799", 17990, 17990000},
        {"comma, German", "de", "1,799", 17990, 17990},
        {"point then comma", "de", "1.799,5", 17995000, 17995000},
        {"comma then point", "de", "1,799.5", 17995000, 17995000},
        {"single point, English", "en", "1.799", 17990, 17990},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Lives until the end of the loop body, so the text is both set and read back in the row's
        // language.
        TLanguage language(row.Language);
        price->SetText(row.Text);
        amount->SetText(row.Text);
        EXPECT_TRUE(price->IsValid());
        EXPECT_EQ(price->Value().Raw(), row.Price);
        EXPECT_EQ(amount->Value().Raw(), row.Amount);
    }
    price->SetValue(Currency::FromRaw(17990));
    EXPECT_EQ(price->Text(), "1,799");
    // As with plain numbers, a zero amount is shown as an empty edit.
    price->SetValue(Currency());
    EXPECT_TRUE(price->IsEmpty());
    amount->SetText("zwölf");
    EXPECT_FALSE(amount->IsValid());
    EXPECT_TRUE(amount->Value().IsZero());
}

TEST_F(FieldsTest, MemoCountsOnlyTheUsersEdits) {
    TKXMemoField* memo = TKXKit::MemoField(Page.Body(), "Notiz", "Erste Zeile");
    const int changes = Count(memo);
    FlushEvents();
    // The caption takes 22, the box 96 and the space below it 2.
    EXPECT_EQ(memo->Height(), 22 + 96 + 2);
    EXPECT_EQ(memo->Text(), "Erste Zeile");
    memo->SetText("  Neu  ");
    // Text() leaves out the blanks around the entry.
    EXPECT_EQ(memo->Text(), "Neu");
    EXPECT_EQ(Changes(changes), 0);
    Type(memo->Memo(), "!");
    EXPECT_EQ(Changes(changes), 1);
    EXPECT_TRUE(Page.Dirty());
}

TEST_F(FieldsTest, ChoiceShowsTheChosenTextAndAsksTheShellsPicker) {
    TKXChoiceField* choice = TKXKit::ChoiceField(Page.Body(), "Kraftstoff");
    const int changes = Count(choice);
    choice->SetRequired(true);
    // The arguments are key, text, level and, optionally, icon. The key is what gets stored and
    // the text is what the user sees.
    choice->AddItem("e10", "Super E10", 0, "fuel");
    choice->AddItem("diesel", "Diesel", 1);
    EXPECT_EQ(choice->ChoiceLabel()->Text(), "–");
    EXPECT_EQ(choice->ChoiceLabel()->Color(), TKXTheme::TextMuted);
    choice->SetKey("diesel");
    EXPECT_EQ(choice->KeyText(), "Diesel");
    EXPECT_EQ(choice->ChoiceLabel()->Text(), "Diesel");
    EXPECT_EQ(choice->ChoiceLabel()->Color(), TKXTheme::Text);
    // A key without an item shows the same dash as no choice and raises no event.
    choice->SetKey("unknown");
    EXPECT_EQ(choice->KeyText(), "");
    EXPECT_EQ(choice->ChoiceLabel()->Text(), "–");
    EXPECT_EQ(Changes(changes), 0);

    // The doubled ampersand is the escaped form used in captions. The picker's title needs plain
    // text, so it gets a single one, followed by the star of a required field.
    choice->SetCaption("Öl && Kraftstoff");
    choice->SetKey("e10");
    FlushEvents();
    ClickCentre(choice->Button());
    ASSERT_EQ(Shell.Pickers, 1);
    EXPECT_EQ(Shell.PickerTitle, "Öl & Kraftstoff *");
    EXPECT_EQ(Shell.PickerSelected, "e10");
    // The two items plus a leading row with an empty key, which lets the user take the choice
    // back. Being required does not remove that row; SetAllowEmpty(false) does.
    ASSERT_EQ(Shell.PickerItems.size(), 3u);
    EXPECT_EQ(Shell.PickerItems[0].Key, "");
    EXPECT_EQ(Shell.PickerItems[0].Text, "–");
    EXPECT_EQ(Shell.PickerItems[2].Level, 1);
    EXPECT_FALSE(Page.Dirty());
    // The fake shell only stores the callback, so the test answers in the user's place. Until then
    // opening the picker has changed nothing.
    Shell.PickerResult("diesel");
    EXPECT_EQ(choice->Key(), "diesel");
    EXPECT_EQ(Changes(changes), 1);
    EXPECT_TRUE(Page.Dirty());

    choice->SetAllowEmpty(false);
    EXPECT_EQ(choice->PickerItems().size(), 2u);

    // Once the field is gone, a late answer of the picker does nothing.
    ClickCentre(choice->Button());
    // The callback is copied before the field is deleted, as a picker still open on screen would
    // hold it.
    TKXPickerResult late = Shell.PickerResult;
    delete choice;
    late("e10");

    // Outside a page the click is ignored.
    TKXStack loose;
    TKXChoiceField* orphan = TKXKit::ChoiceField(&loose, "Kraftstoff");
    orphan->Button()->Click();
    // Still the two clicks made on the page; the loose field added none.
    EXPECT_EQ(Shell.Pickers, 2);
}

TEST_F(FieldsTest, SwitchFlipsOnceWhereverItIsClicked) {
    TKXSwitchField* bare = TKXKit::SwitchField(Page.Body(), "Archiviert", "", true);
    EXPECT_EQ(bare->Height(), 44);
    EXPECT_TRUE(bare->Checked());
    const QString hint = QStringLiteral("Wird in Listen ausgeblendet");
    TKXSwitchField* field = TKXKit::SwitchField(Page.Body(), "Anhänger", hint, false);
    const int changes = Count(field);
    field->SetWidth(400);
    // The hint has 400 - 62 = 338 to wrap in. Its height plus 4, but at least 18, is added to a
    // fixed 32.
    EXPECT_EQ(field->HeightForWidth(400), std::max(18.0, TextHeight(hint, TKXTheme::Caption, 338) + 4) + 32);
    FlushEvents();
    // The page's layout has replaced the width of 400 set above with that of the body.
    EXPECT_EQ(field->Height(), field->HeightForWidth(Page.Body()->Width()));
    EXPECT_FALSE(Page.Dirty());

    // Label and switch lie in the same field, so a click handled by both would flip the value
    // twice and seem to do nothing. The count of 1 rules that out.
    ClickAt(field, QPointF(20, 10)); // on the label, beside the switch
    EXPECT_TRUE(field->Checked());
    EXPECT_EQ(Changes(changes), 1);
    EXPECT_TRUE(Page.Dirty());
    ClickCentre(field->Switch());
    EXPECT_FALSE(field->Checked());
    EXPECT_EQ(Changes(changes), 2);

    field->SetChecked(true);
    EXPECT_EQ(Changes(changes), 2);
}

TEST_F(FieldsTest, ChoiceLoadsTheVisibleItemsOfACatalogInTheUiLanguage) {
    TTempStore store;
    auto app = std::make_unique<TKXApp>(store.Store());
    QString error;
    ASSERT_TRUE(app->Start(error)) << error.toStdString();
    // Ownership moves to the global slot and the local pointer is null from here on, so the test
    // goes through TKXApp::Current().
    TKXApp::SetCurrent(std::move(app));
    SetLanguage("de"); // the start applied the language of the machine
    TKXChoiceField* choice = TKXKit::ChoiceField(Page.Body(), "Energie");
    choice->SetKey("kept");
    // The last argument becomes the field's AllowEmpty. Loading replaces the items but not the
    // chosen key, which is why "kept" survives below.
    LoadCatalogChoices(*choice, "energy", "", "", false);
    const std::vector<TKXCatalogItem> items =
        TKXApp::Current().Catalog().Items("energy", "", "", false, false);
    ASSERT_FALSE(items.empty());
    ASSERT_EQ(choice->Items().size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(choice->Items()[i].Key, items[i].Id);
        EXPECT_EQ(choice->Items()[i].Text, items[i].NameDe);
        EXPECT_EQ(choice->Items()[i].Level, items[i].Level);
        EXPECT_EQ(choice->Items()[i].Icon, items[i].Icon);
    }
    EXPECT_EQ(choice->Key(), "kept");
    EXPECT_FALSE(choice->AllowEmpty());
    {
        TLanguage english("en");
        // The texts are picked when the items are loaded, so the test loads again after the switch
        // to get the English names.
        LoadCatalogChoices(*choice, "energy", "", "", true);
        EXPECT_EQ(choice->Items().front().Text, items.front().NameEn);
        EXPECT_TRUE(choice->AllowEmpty());
    }
    LoadCatalogChoices(*choice, "no_such_catalog", "", "", true);
    EXPECT_TRUE(choice->Items().empty());
    // The app was built on the temporary store, so it is freed before the store goes out of scope.
    TKXApp::FreeCurrent();
}
