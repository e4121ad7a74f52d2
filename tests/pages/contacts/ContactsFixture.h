#pragma once
// The fixture of the contact page tests: contacts and cost entries written directly, and readers of
// what a list or the picker shows.

#include "core/Dates.h"
#include "pages/contacts/Contacts.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/kit/Layout.h"

#include <QStringList>

namespace kx::test {

class ContactsTest : public PageTest {
protected:
    ContactsTest();
    ~ContactsTest() override;

    QString AddContact(const QString& name, const QString& kind, const QString& zip = {},
                       const QString& city = {}, const QString& phone = {}, bool deleted = false);
    // A cost entry of the current vehicle naming the contact on the 10th of the month.
    TKXEntry AddCostEntry(const QString& contactId, int year, int month, double amount,
                          const QString& title = QStringLiteral("Inspektion"));
    // An empty page that holds widgets under test.
    void ShowBarePage(bool trackChanges = false);

    // Titles of the visible list rows under root, in order.
    QStringList RowTitles(QWidget* root) const;
    // Per child of the picker's stack: a section heading's title, or the titles of a card's rows.
    QStringList Sections(TKXStack* stack) const;
    // Titles of the rows that carry a badge.
    QStringList BadgedRows(QWidget* root) const;
};

} // namespace kx::test
