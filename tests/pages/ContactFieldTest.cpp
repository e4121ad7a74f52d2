/*
 * Checks the field that lets the user pick a contact of one kind. Contacts are saved first, then
 * the field is created on an empty page with a preselected id, and the fake shell stands in for
 * the picker by handing back a result.
 */
#include "pages/ContactField.h"

#include "core/Lang.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

class TBarePage : public TKXPage {
public:
    using TKXPage::TKXPage;
    // TKXPage asks for its content here; leaving it empty means that only the fields a test adds
    // are on the page.
    void BuildContent() override {}
};

// An empty page 400 wide to hold the fields.
class ContactFieldTest : public test::PageTest {
protected:
    // The field's texts have to be registered before one is created, since the tests compare its
    // empty text.
    ContactFieldTest() {
        RegisterContactFieldTexts();
        Show<TBarePage>(ffDesktop, 400, {}, 300);
    }

    QString AddContact(const QString& name, const QString& kind, bool deleted = false) {
        TKXContact contact;
        contact.Name = name;
        contact.KindId = kind;
        contact.Deleted = deleted;
        TKXApp::Current().Repo().Save(contact);
        return contact.Id;
    }
};

TEST_F(ContactFieldTest, OffersTheContactsOfItsKindAndReportsTheChoice) {
    const QString dealer = AddContact("Autohaus Berger", "ck.dealer");
    AddContact("Allianz Agentur", "ck.insurer");
    const QString other = AddContact("Hof Maier", "ck.dealer");
    QStringList chosen;
    TKXContactField* field = CreateContactField(FPage->Body(), "Verkäufer", "ck.dealer", dealer,
                                                [&](const QString& id) { chosen << id; });
    EXPECT_EQ(field->KeyText(), "Autohaus Berger");
    QStringList offered;
    for (const TKXChoiceItem& item : field->Items())
        offered << item.Text;
    // The insurer is missing because only contacts of the field's own kind are offered.
    EXPECT_EQ(offered, QStringList({"Autohaus Berger", "Hof Maier"}));

    field->Button()->Click();
    ASSERT_EQ(FShell.Pickers, 1);
    FShell.PickerResult(other);
    // An empty result means the choice was cleared. It has to reach the callback like any other
    // choice, and the field then holds no id.
    FShell.PickerResult(QString()); // cleared
    EXPECT_EQ(chosen, QStringList({other, QString()}));
    EXPECT_EQ(field->ContactId(), "");
}

TEST_F(ContactFieldTest, ShowsNoSelectionForAnUnknownOrDeletedContact) {
    const QString gone = AddContact("Alter Händler", "ck.dealer", true);
    const QString insurer = AddContact("Allianz Agentur", "ck.insurer");
    struct Row {
        const char* Name;
        QString Id;
        QString Shown;
    };
    const Row rows[] = {
        {"none", "", ""},
        {"unknown id", "4711", ""},
        {"deleted contact", gone, ""},
        {"contact of another kind stays shown", insurer, "Allianz Agentur"},
    };
    // An id that cannot be shown must not be kept either: ContactId is empty whenever the text is.
    // A contact of another kind is not dropped, so an existing choice survives.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXContactField* field = CreateContactField(FPage->Body(), "Verkäufer", "ck.dealer", row.Id, nullptr);
        EXPECT_EQ(field->KeyText(), row.Shown);
        EXPECT_EQ(field->ContactId(), row.Shown.isEmpty() ? QString() : row.Id);
        EXPECT_EQ(field->EmptyText(), "Keine Auswahl");
    }
    // The language is shared by all tests, so it is set back to German after the English check.
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(CreateContactField(FPage->Body(), "Seller", "ck.dealer", {}, nullptr)->EmptyText(),
              "No selection");
    SetLanguage(QStringLiteral("de"));
}

} // namespace
} // namespace kx
