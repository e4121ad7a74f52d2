/*
 * Fills a choice field with the repository's contacts and hands the user's choice on as a contact
 * id. CreateContactField builds the field, loads it and connects the change handler last; Load can
 * run again on its own, since it clears the items first and sets the key anew.
 */
#include "pages/ContactField.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "logic/Contacts.h"

namespace kx {

TKXContactField::TKXContactField(QWidget* parent) : TKXChoiceField(parent) {
    SetAllowEmpty(true);
    SetEmptyText(Tr("Keine Auswahl"));
}

void TKXContactField::Load(const QString& contactKind, const QString& contactId) {
    ClearItems();
    const std::vector<TKXContact> contacts = TKXApp::Current().Repo().Contacts();
    bool currentOffered = false;
    for (const TKXContact* contact : FilterContacts(contacts, {}, contactKind)) {
        AddItem(contact->Id, contact->Name);
        currentOffered = currentOffered || contact->Id == contactId;
    }
    // A contact of another kind that was chosen before stays what the field shows.
    if (!currentOffered && !contactId.isEmpty()) {
        // An id without a name gets no item, so the key set below falls back to empty.
        const QString name = ContactName(TKXApp::Current().Repo(), contactId);
        if (!name.isEmpty()) {
            AddItem(contactId, name);
            currentOffered = true;
        }
    }
    SetKey(currentOffered ? contactId : QString());
}

TKXContactField* CreateContactField(QWidget* parent, const QString& caption, const QString& contactKind,
                                    const QString& contactId, TKXContactChange onChange) {
    auto* field = new TKXContactField(parent);
    field->SetCaption(caption);
    field->Load(contactKind, contactId);
    // An empty onChange connects nothing; the handler reads the key when it runs, so it passes on
    // the current choice.
    if (onChange)
        OnChange(field, field, [field, onChange = std::move(onChange)](QObject*) { onChange(field->Key()); });
    return field;
}

void RegisterContactFieldTexts() {
    static const char* const pairs[] = {
        "Keine Auswahl",
        "No selection",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
