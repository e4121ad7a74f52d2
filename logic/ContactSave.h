#pragma once
// The contact writes a user causes: a contact saved, or deleted with every link to it, each in one
// transaction that announces chContacts.

#include "core/Model.h"

#include <QString>

namespace kx {

class TKXApp;

// Saves the contact (a new one gets its id), then announces chContacts. Store errors pass on, and then
// nothing is announced.
void SaveContact(TKXApp& app, TKXContact& contact);
// Deletes the contact and unlinks it from entries, series and vehicles (DeleteContactUnlinked) in one
// transaction, then announces chContacts. Returns the number of live entries that named it, -1 (and
// nothing written or announced) for an unknown id.
int DeleteContact(TKXApp& app, const QString& contactId);

} // namespace kx
