#pragma once
// The contact choice field of the editor pages: a captioned field offering the contacts of one kind.

#include "ui/kit/Fields.h"

#include <QString>
#include <functional>

namespace kx {

// Receives the id of the chosen contact; empty when the choice was cleared.
using TKXContactChange = std::function<void(const QString& contactId)>;

// A choice among the live contacts of one kind (a contact-kind catalog id such as "ck.dealer"; empty
// offers every contact), by name; "Keine Auswahl" when none is chosen. A stored contact of another
// kind stays offered and shown. A child of its parent; main thread only.
class TKXContactField : public TKXChoiceField {
    Q_OBJECT
public:
    explicit TKXContactField(QWidget* parent = nullptr);

    // The chosen contact's id; empty for none.
    QString ContactId() const { return Key(); }
    // Offers the contacts of the kind with contactId chosen (an unknown or deleted id shows as none).
    // Store errors pass on.
    void Load(const QString& contactKind, const QString& contactId);
};

// Creates the field in parent with the caption (translated by the caller), the contacts of the kind
// and the current contact chosen. After the user chose, onChange gets the chosen id (empty when
// cleared); code that sets the choice raises nothing. Store errors pass on. Main thread.
TKXContactField* CreateContactField(QWidget* parent, const QString& caption, const QString& contactKind,
                                    const QString& contactId, TKXContactChange onChange);

// Registers the German/English pairs of the field. Main thread, at start.
void RegisterContactFieldTexts();

} // namespace kx
