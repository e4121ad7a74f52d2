#pragma once
// The contact pages: the list of all contacts (route "contacts") and the picker that chooses one
// contact for a field of another page (route "contact_pick"). What the contact pages share is in
// pages/contacts/ContactShared.h.

#include "core/Model.h"
#include "logic/Contacts.h"
#include "pages/contacts/ContactShared.h"
#include "ui/Page.h"

#include <QHash>
#include <QPointer>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QLineEdit;

namespace kx {

class TKXCard;

// ---- the contacts page ----

// Every contact with search, kind chips, usage figures and a new-contact action. The kind chip and the
// search text survive rebuilds; the contacts and usage are read again on each build. Main thread.
class TKXContactsPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXContactsPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;

    // Fills the list card from the loaded contacts by the kind chip and the search text, without a
    // rebuild of the page.
    void RefreshList();

    const QString& Kind() const { return FKind; }
    const QString& Filter() const { return FFilter; }
    TKXCard* List() const { return FList; }

private:
    void NewClick();

    std::vector<TKXContact> FContacts;
    QHash<QString, TKXContactUsage> FUsage;
    QString FKind = QStringLiteral("*");
    QString FFilter;
    QPointer<QLineEdit> FSearch;
    QPointer<TKXCard> FList;
};

// ---- the picker ----

// Chooses one contact: recently used, those of the asked kind, the rest; or the matches of a search.
// The parameter is the kind the calling field asks for (may be empty). Takes the pending callback on
// its first build; a chosen row pops the picker and then calls it once. Main thread.
class TKXContactPickPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXContactPickPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;

    void RefreshList();

    const QString& Selected() const { return FSelected; }
    bool HasCallback() const { return static_cast<bool>(FOnPicked); }
    TKXStack* List() const { return FList; }

private:
    void AddSection(const QString& title, const std::vector<const TKXContact*>& contacts);
    void RowClick(const QString& id);
    void NewClick();

    std::vector<TKXContact> FContacts;
    TKXContactPicked FOnPicked;
    QString FSelected;
    bool FTaken = false;
    QString FFilter;
    QPointer<QLineEdit> FSearch;
    QPointer<TKXStack> FList;
    QSet<QString> FShown; // ids with a row already, each contact shown once
};

// Registers the routes "contacts", "contact_pick" and "contact_edit", and installs the call button
// of the vehicle data sheet. Main thread, at start.
void RegisterContactPages();
// Registers the German/English pairs of the contact pages and widgets. Main thread, at start.
void RegisterContactTexts();

} // namespace kx
