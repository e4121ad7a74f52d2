/*
 * Shows the name behind a contact id and lets the user choose another contact or clear the choice.
 * The id and the empty text are the state; whenever one of them changes, Refresh derives the
 * label, its colour and the clear button from them and the store. Picking hands the callback on to
 * the picker and leaves the id alone, while clearing empties the id here and then reports that
 * through the same callback.
 */
#include "pages/contacts/ContactField.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "logic/Contacts.h"
#include "pages/contacts/ContactsLook.h"
#include "ui/Page.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

namespace kx {

using L = TKXContactsLook;

// Refresh comes last because it writes to the label and the clear button, which must exist by
// then.
TKXContactField::TKXContactField(QWidget* parent) : TKXField(parent), FEmptyText(QStringLiteral("–")) {
    FButton = new TKXPressable(Box());
    FButton->SetAlign(alContents);
    FButton->SetRadius(L::FieldButtonRadius);
    FButton->SetPadding(TKXTheme::FieldBoxPadding);
    CreateIcon(FButton, QStringLiteral("chevron_down"), TKXTheme::TextMuted, L::FieldChevron)
        ->SetAlign(alRight);
    FClear = new TKXPressable(FButton);
    FClear->SetWidth(L::FieldClearWidth);
    FClear->SetRadius(L::FieldClearRadius);
    FClear->SetMargins(L::FieldClearMargins);
    FClear->SetAlign(alRight);
    CreateIcon(FClear, QStringLiteral("close"), TKXTheme::TextMuted, L::FieldClearGlyph)->SetAlign(alCenter);
    FLabel = new TKXLabel(FButton);
    FLabel->SetAlign(alClient);
    FLabel->SetStyle(L::FieldName);
    FLabel->SetTrimming(ttCharacter);
    FLabel->SetHitTest(false);
    OnClick(FButton, this, [this](QObject*) { OpenPicker(); });
    OnClick(FClear, this, [this](QObject*) { ClearClick(); });
    Refresh();
}

void TKXContactField::SetContactId(const QString& id) {
    FContactId = id;
    Refresh();
}

void TKXContactField::SetEmptyText(const QString& text) {
    FEmptyText = text;
    Refresh();
}

QString TKXContactField::ShownText() const {
    return FLabel->Text();
}

// An id whose contact yields no name shows the empty text and hides the clear button, but the id
// itself stays stored and ContactId still returns it.
void TKXContactField::Refresh() {
    const QString name = FContactId.isEmpty() ? QString() : ContactName(TKXApp::Current().Repo(), FContactId);
    FLabel->SetText(name.isEmpty() ? FEmptyText : name);
    FLabel->SetStyle(name.isEmpty() ? L::FieldName.WithColor(TKXTheme::TextMuted) : L::FieldName);
    FClear->SetVisible(!name.isEmpty());
}

// Outside a page, or on a page without a shell, the click does nothing.
void TKXContactField::OpenPicker() {
    TKXPage* page = FindPage(this);
    if (page && page->Shell())
        OpenContactPicker(page->Shell(), FKindId, FContactId, FOnPicked);
}

void TKXContactField::ClearClick() {
    FContactId.clear();
    Refresh();
    UserChanged();
    // The callback may rebuild the page and so destroy this field and the button whose click is
    // still running, hence the queue. The task holds a copy of the callback, so it does not need
    // the field.
    if (FOnPicked)
        QueueToMain(this, [onPicked = FOnPicked] { onPicked(QString()); });
}

TKXContactField* CreateContactField(QWidget* parent, const QString& caption, const QString& contactKind,
                                    const QString& contactId, TKXContactPicked onPicked) {
    auto* field = new TKXContactField(parent);
    field->SetCaption(caption);
    field->SetKindId(contactKind);
    field->SetEmptyText(Tr("Keine Auswahl"));
    field->SetContactId(contactId);
    field->SetOnPicked(std::move(onPicked));
    return field;
}

} // namespace kx
