#include "pages/ContactField.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "tests/support/EditorShell.h"
#include "tests/support/TestSupport.h"
#include "ui/Pressable.h"

#include <gtest/gtest.h>
#include <memory>

namespace kx {
namespace {

class TBarePage : public TKXPage {
public:
    using TKXPage::TKXPage;
    void BuildContent() override {}
};

class ContactFieldTest : public ::testing::Test {
protected:
    ContactFieldTest() {
        TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
        QString error;
        EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        SetLanguage(QStringLiteral("de"));
        RegisterContactFieldTexts();
        FPage.SetShell(&FShell);
        FPage.SetSize(400, 300);
        FPage.Rebuild();
    }
    ~ContactFieldTest() override { TKXApp::FreeCurrent(); }

    QString AddContact(const QString& name, const QString& kind, bool deleted = false) {
        TKXContact contact;
        contact.Name = name;
        contact.KindId = kind;
        contact.Deleted = deleted;
        TKXApp::Current().Repo().Save(contact);
        return contact.Id;
    }

    test::TTempStore FStore;
    test::TEditorShell FShell;
    TBarePage FPage{nullptr};
};

TEST_F(ContactFieldTest, OffersTheContactsOfItsKindAndReportsTheChoice) {
    const QString dealer = AddContact("Autohaus Berger", "ck.dealer");
    AddContact("Allianz Agentur", "ck.insurer");
    const QString other = AddContact("Hof Maier", "ck.dealer");
    QStringList chosen;
    TKXContactField* field = CreateContactField(FPage.Body(), "Verkäufer", "ck.dealer", dealer,
                                                [&](const QString& id) { chosen << id; });
    EXPECT_EQ(field->KeyText(), "Autohaus Berger");
    QStringList offered;
    for (const TKXChoiceItem& item : field->Items())
        offered << item.Text;
    EXPECT_EQ(offered, QStringList({"Autohaus Berger", "Hof Maier"}));

    field->Button()->Click();
    ASSERT_EQ(FShell.Pickers, 1);
    FShell.PickerResult(other);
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXContactField* field = CreateContactField(FPage.Body(), "Verkäufer", "ck.dealer", row.Id, nullptr);
        EXPECT_EQ(field->KeyText(), row.Shown);
        EXPECT_EQ(field->ContactId(), row.Shown.isEmpty() ? QString() : row.Id);
        EXPECT_EQ(field->EmptyText(), "Keine Auswahl");
    }
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(CreateContactField(FPage.Body(), "Seller", "ck.dealer", {}, nullptr)->EmptyText(),
              "No selection");
    SetLanguage(QStringLiteral("de"));
}

} // namespace
} // namespace kx
