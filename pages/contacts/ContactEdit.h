#pragma once
// The contact editor (route "contact_edit"): creates and edits one contact, shows an existing one's
// head card with its actions and the entries that name it, warns about a probable duplicate, and hands
// a new contact's id back to the field that opened the picker.

#include "core/Model.h"
#include "pages/contacts/ContactShared.h"
#include "ui/Page.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Layout.h"

#include <QPointer>
#include <optional>
#include <vector>

namespace kx {

// The parameter is a contact id, "new" or "new:" with a kind key; it is resolved on the first build
// only, and later builds keep the unsaved edits. Data changes of other pages do not rebuild it.
// Main thread.
class TKXContactEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXContactEditPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;
    void DataChanged() override {}

    // Checks the name, saves, announces the change, pops the page and then hands the id to a taken
    // picker callback. Store errors pass on.
    void SaveClick();
    // Asks, then deletes the contact with its links unlinked and pops the page.
    void DeleteClick();

    const std::optional<TKXContact>& Contact() const { return FC; }
    bool IsNew() const { return FIsNew; }
    TKXTextField* NameField() const { return FName; }
    // The duplicate hint as shown (empty when hidden).
    QString DuplicateHint() const;

private:
    void Load();
    void UpdateDuplicateHint();
    TKXTextField* TextF(QWidget* parent, const QString& caption, const QString& value,
                        std::function<void(const QString&)> setter);
    void BuildForm();
    void BuildHead();
    void ActionTile(QWidget* parent, const QString& icon, const QString& caption,
                    std::function<void()> action);
    void BuildVisits();

    std::optional<TKXContact> FC;
    bool FLoaded = false;
    bool FIsNew = false;
    std::vector<TKXContact> FAll;
    TKXContactPicked FOnPicked;
    QPointer<TKXTextField> FName;
    QPointer<TKXText> FDup;
};

// Writes the contact's vCard into the folder "Kontakte" of the data folder (replacing a file of the same
// name only once the new one is complete), opens that folder and shows "vCard gespeichert: %s"; any
// failure shows "vCard konnte nicht gespeichert werden: %s". Returns the path, empty on failure.
// Main thread.
QString ExportContactVCard(IKXShell* shell, const TKXContact& contact);

} // namespace kx
