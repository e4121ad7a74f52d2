#pragma once
// The contact field of the editor pages: shows the chosen contact's name and opens the contact picker.

#include "pages/contacts/Contacts.h"
#include "ui/kit/Fields.h"

#include <QString>

namespace kx {

class TKXLabel;
class TKXPressable;

// A captioned field showing the name of a live contact, or its empty text without one. A click on the
// box opens the picker (asking for the field's kind, marking the current contact); the clear button
// empties the field, marks the page dirty and, after the click, hands an empty id to the callback. The
// field never takes a picked id itself: the page stores it and rebuilds. A child of its parent; main
// thread only.
class TKXContactField : public TKXField {
    Q_OBJECT
public:
    explicit TKXContactField(QWidget* parent = nullptr);

    QString ContactId() const { return FContactId; }
    // Stores the id and shows its contact's name (the empty text for an unknown or deleted one).
    // Store errors pass on.
    void SetContactId(const QString& id);
    QString KindId() const { return FKindId; }
    void SetKindId(const QString& kindId) { FKindId = kindId; }
    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString& text);
    void SetOnPicked(TKXContactPicked onPicked) { FOnPicked = std::move(onPicked); }

    // The shown text: the contact's name or the empty text.
    QString ShownText() const;
    TKXPressable* Button() const { return FButton; }
    TKXPressable* ClearButton() const { return FClear; }

private:
    void Refresh();
    void OpenPicker();
    void ClearClick();

    QString FContactId;
    QString FKindId;
    QString FEmptyText;
    TKXContactPicked FOnPicked;
    TKXPressable* FButton;
    TKXLabel* FLabel;
    TKXPressable* FClear;
};

// Creates the field in parent with the caption (translated by the caller), the kind the picker asks
// for, "Keine Auswahl" as its empty text, the contact and the callback. Store errors pass on. Main thread.
TKXContactField* CreateContactField(QWidget* parent, const QString& caption, const QString& contactKind,
                                    const QString& contactId, TKXContactPicked onPicked);

} // namespace kx
