#pragma once
// The contact pages: the list of all contacts (route "contacts"), the picker that chooses one contact
// for a field of another page (route "contact_pick"), and what the contact pages share (the look of a
// contact kind, place and visit texts, the search box, and the hand-over of the picker's callback).

#include "core/Model.h"
#include "logic/Contacts.h"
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

// Receives the id of the chosen contact; empty when the choice was cleared.
using TKXContactPicked = std::function<void(const QString& contactId)>;

// ---- shared routines (main thread) ----

// The icon of a contact kind ("wrench" for workshops …; "user" for other, unknown and empty kinds).
QString ContactKindIcon(const QString& kindId);
// The icon box fill and the icon colour of a contact kind.
void ContactKindColors(const QString& kindId, QRgb& back, QRgb& fore);
// The catalog name of the kind in the UI language; empty for an empty or unknown key.
QString ContactKindName(const QString& kindId);
// Trimmed postcode and town joined by one blank, without a stray blank when one is missing.
QString ContactPlace(const TKXContact& contact);
// "1 Besuch" for one, else "%d Besuche" (translated).
QString VisitsText(int count);
// The text with each "%s" or "%d" replaced by the next value, in one pass (a value holding "%s" stays).
QString FillIn(const QString& text, const QStringList& values);

// A row 46 high in parent with a rounded white box, the search icon and a frameless one-line edit
// holding text with the placeholder; onChange gets the edit's text on every change of it (each
// keystroke), guarded with context. Returns the edit.
QLineEdit* CreateSearchBox(QWidget* parent, const QString& placeholder, const QString& text, QObject* context,
                           std::function<void(const QString& text)> onChange);

// The one slot that carries a picker's callback (and the id chosen in the calling field) from the
// field to the picker, and from the picker to the contact editor of a new contact. Main thread.
struct TKXPendingPick {
    TKXContactPicked OnPicked;
    QString Selected;
};
TKXPendingPick& PendingPick();
// Fills the slot and pushes the picker for the kind (empty: any kind). Nothing without a shell.
void OpenContactPicker(IKXShell* shell, const QString& kindId, const QString& selectedId,
                       TKXContactPicked onPicked);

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
