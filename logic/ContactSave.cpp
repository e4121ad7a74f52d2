/*
 * Each write finishes before its announcement, so an exception skips the announcement.
 */
#include "logic/ContactSave.h"

#include "catalog/App.h"
#include "core/Repo.h"
#include "logic/Contacts.h"

namespace kx {

void SaveContact(TKXApp& app, TKXContact& contact) {
    app.Repo().Save(contact);
    app.Changed(chContacts);
}

int DeleteContact(TKXApp& app, const QString& contactId) {
    const int named = DeleteContactUnlinked(app.Repo(), contactId);
    // Zero still announces: the contact was deleted although no live entry named it.
    if (named >= 0)
        app.Changed(chContacts);
    return named;
}

} // namespace kx
