/*
 * Puts contacts and cost entries straight into the repository and reads back what the contact
 * pages show of them. The hand-over slot of the picker is shared by all pages, so it is emptied
 * before and after each test. The readers go by what is visible, so hidden rows do not count. A
 * bare page gives single widgets a parent to be built in.
 */
#include "tests/pages/contacts/ContactsFixture.h"

#include "core/Money.h"
#include "ui/kit/Pressable.h"

namespace kx::test {

namespace {

// Builds nothing itself; tests put their widgets into its body. Change tracking is set in the
// constructor, before a test can touch a widget.
class TBarePage : public TKXPage {
public:
    TBarePage(QWidget* parent, bool track) : TKXPage(parent) { FTrackChanges = track; }
    void BuildContent() override {}
};

} // namespace

ContactsTest::ContactsTest() {
    // A callback left in the slot would point at locals of a finished test, so both constructor
    // and destructor clear it.
    PendingPick() = {};
}

ContactsTest::~ContactsTest() {
    PendingPick() = {};
}

QString ContactsTest::AddContact(const QString& name, const QString& kind, const QString& zip,
                                 const QString& city, const QString& phone, bool deleted) {
    TKXContact contact;
    contact.Name = name;
    contact.KindId = kind;
    contact.Zip = zip;
    contact.City = city;
    contact.Phone = phone;
    contact.Country = QStringLiteral("DE");
    contact.Deleted = deleted;
    Repo().Save(contact);
    // Read after Save, so callers get the id the contact is stored under.
    return contact.Id;
}

TKXEntry ContactsTest::AddCostEntry(const QString& contactId, int year, int month, double amount,
                                    const QString& title) {
    TKXEntry entry;
    entry.Kind = ekService;
    entry.Date = EncodeDate(year, month, 10);
    entry.Amount = CurrencyFromDouble(2, amount);
    entry.ContactId = contactId;
    entry.Title = title;
    return AddEntry(entry);
}

void ContactsTest::ShowBarePage(bool trackChanges) {
    // The flag is captured by value, as the page is made inside ShowNew.
    ShowNew([trackChanges](QWidget* parent) { return new TBarePage(parent, trackChanges); }, ffDesktop, 600,
            {}, 600);
}

QStringList ContactsTest::RowTitles(QWidget* root) const {
    QStringList titles;
    for (TKXListRow* row : Visible<TKXListRow>(root))
        titles << row->TitleLabel()->Text();
    return titles;
}

QStringList ContactsTest::Sections(TKXStack* stack) const {
    QStringList out;
    for (QObject* child : stack->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Asks about visibility relative to the stack, so a stack that is itself not on screen
        // still gives its sections.
        if (!widget || !widget->isVisibleTo(stack))
            continue;
        // The card is tested first, because its rows hold labels too and would otherwise be taken
        // for a heading. A card without rows adds nothing.
        if (auto* card = qobject_cast<TKXCard*>(widget)) {
            out << RowTitles(card);
        } else if (auto* heading = widget->findChild<TKXLabel*>()) {
            out << heading->Text();
        }
    }
    return out;
}

QStringList ContactsTest::BadgedRows(QWidget* root) const {
    QStringList titles;
    // A row may have no badge box at all, or one that is hidden; neither counts.
    for (TKXListRow* row : Visible<TKXListRow>(root))
        if (row->BadgeBox() && row->BadgeBox()->isVisibleTo(row))
            titles << row->TitleLabel()->Text();
    return titles;
}

} // namespace kx::test
