// The contact editor: form cards, duplicate hint, head card with its action tiles, the visits list,
// save and the unlinking delete, and the vCard export.
#include "pages/contacts/ContactEdit.h"

#include "catalog/App.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/ContactSave.h"
#include "logic/Contacts.h"
#include "pages/contacts/ContactWidgets.h"
#include "pages/contacts/ContactsLook.h"
#include "pages/logbook/Logbook.h"
#include "ui/Opener.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace kx {

using L = TKXContactsLook;

namespace {

// The grid is returned because the fields go into it; the card around it comes back through
// cardOut only on request. BuildForm needs the card for the duplicate hint, which belongs below
// the grid rather than in one of its columns.
TKXGrid* FormCard(QWidget* parent, const QString& title, TKXCard** cardOut = nullptr) {
    TKXCard* card = TKXKit::Card(parent, L::CardPadding, L::FormGap);
    if (cardOut)
        *cardOut = card;
    TKXKit::Text(card, title, L::CardHeading);
    return TKXKit::Grid(card, L::FormColumn, TKXMaxColumns(L::FormColumns), L::FormGap);
}

// Hit testing is off so that the label takes no presses itself: ActionTile puts one on a pressable
// tile, and a press on the caption has to reach the tile.
TKXLabel* AddLabel(QWidget* parent, const QString& text, const TKXTextStyle& style, TKXAlign align) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetTrimming(ttCharacter);
    label->SetText(text);
    label->SetHitTest(false);
    label->SetAlign(align);
    return label;
}

} // namespace

TKXContactEditPage::TKXContactEditPage(QWidget* parent) : TKXPage(parent) {}

double TKXContactEditPage::ContentMaxWidth() const {
    return L::EditorMaxWidth;
}

// A new contact keeps the fixed title whatever name is typed. Once FIsNew is cleared the title
// follows the name in FC, and a name of blanks only falls back to "Kontakt".
QString TKXContactEditPage::Title() const {
    if (!FC || FIsNew)
        return Tr("Neuer Kontakt");
    const QString name = FC->Name.trimmed();
    return name.isEmpty() ? Tr("Kontakt") : name;
}

QString TKXContactEditPage::Subtitle() const {
    return FC ? ContactKindName(FC->KindId) : QString();
}

// FDup is a QPointer, so it reads as null once the text it pointed to is destroyed, and the hint
// then counts as empty.
QString TKXContactEditPage::DuplicateHint() const {
    return FDup && FDup->Visible() ? FDup->Text() : QString();
}

// Fills the page's state from the parameter and leaves FC empty when there is no contact to edit.
// BuildContent calls it once per page, as a second call would overwrite unsaved edits and find the
// picker slot already emptied.
void TKXContactEditPage::Load() {
    FLoaded = true;
    // Moves the callback out of the shared slot and leaves null there, so that an editor opened
    // later cannot call it a second time. From here on FOnPicked is its only holder until
    // SaveClick takes it.
    FOnPicked = std::exchange(PendingPick().OnPicked, nullptr);
    TKXApp& app = TKXApp::Current();
    // This list is read once and is what the duplicate hint compares against. Contacts stored
    // elsewhere while the page is open do not enter the comparison.
    FAll = app.Repo().Contacts();
    const QString param = Param();
    if (param.isEmpty() || param.startsWith(QLatin1String("new"))) {
        FIsNew = true;
        FC = TKXContact();
        // The kind starts after the four characters of "new:", so "new:ck.dealer" gives
        // "ck.dealer". A plain "new" or an empty parameter gives "ck.workshop", and "new:" with
        // nothing behind it gives an empty kind.
        FC->KindId = param.startsWith(QLatin1String("new:")) ? param.mid(4) : QStringLiteral("ck.workshop");
        FC->Country = CountryCode(app.Country());
        return;
    }
    // A contact that is still stored but marked as deleted is treated like one that was not found:
    // resetting FC makes BuildContent show the notice instead of a form.
    FC = app.Repo().LoadContact(param);
    if (FC && FC->Deleted)
        FC.reset();
}

// Can run repeatedly on the same page. It drops the header actions first, because they would
// otherwise pile up with each build, and clears the pointers to the previous build's widgets. The
// widgets are then filled from FC, which already holds whatever the user has typed.
void TKXContactEditPage::BuildContent() {
    ClearHeaderActions();
    FName = nullptr;
    FDup = nullptr;
    if (!FLoaded)
        Load();
    FTrackChanges = true;
    if (!FC) {
        TKXKit::Empty(FBody, QStringLiteral("alert"), Tr("Kontakt nicht gefunden"),
                      Tr("Der Kontakt wurde gelöscht oder gehört zu einer anderen Datenbank."), {}, nullptr);
        return;
    }
    if (!FIsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    if (!FIsNew)
        BuildHead();
    // The form has to come before the hint update, since BuildForm creates the text that
    // UpdateDuplicateHint writes to. Calling the update here shows a duplicate of an existing
    // contact at once, without waiting for a keystroke.
    BuildForm();
    UpdateDuplicateHint();
    if (!FIsNew)
        BuildVisits();
}

// The listener is attached after the field has received its value, so filling the field does not
// run the setter. The setter gets the field's current text on each change and is expected to store
// it in FC.
TKXTextField* TKXContactEditPage::TextF(QWidget* parent, const QString& caption, const QString& value,
                                        std::function<void(const QString&)> setter) {
    TKXTextField* field = TKXKit::TextField(parent, caption, value);
    OnChange(field, this, [field, setter = std::move(setter)](QObject*) { setter(field->Text()); });
    return field;
}

// Each field writes its change straight into FC, so nothing is collected on saving: SaveClick
// stores FC as it stands, and a rebuild refills the fields from it. A new field must follow the
// same pattern, or its input is lost in both cases.
void TKXContactEditPage::BuildForm() {
    TKXApp& app = TKXApp::Current();
    TKXCard* contactCard = nullptr;
    TKXGrid* grid = FormCard(FBody, Tr("Kontakt"), &contactCard);
    TKXChoiceField* kind = TKXKit::ChoiceField(grid, Tr("Art"));
    kind->SetAllowEmpty(true);
    for (const TKXCatalogItem& item :
         app.Catalog().Items(QStringLiteral("contact_kind"), {}, {}, false, IsEnglish()))
        kind->AddItem(item.Id, item.Name, item.Level, ContactKindIcon(item.Id));
    // The key is set after the items are added, so that there is an item for it to select, and
    // before the listener is attached, so that this first choice is not taken for an edit.
    kind->SetKey(FC->KindId);
    OnChange(kind, this, [this, kind](QObject*) { FC->KindId = kind->Key(); });
    // Name and postcode are the two inputs that refresh the hint, because the duplicate search
    // looks at no other form field.
    FName = TextF(grid, Tr("Name"), FC->Name, [this](const QString& text) {
        FC->Name = text;
        UpdateDuplicateHint();
    });
    FName->SetRequired(true);
    FName->Edit()->setPlaceholderText(Tr("z. B. Autohaus Quelldorf"));
    TextF(grid, Tr("Kundennummer"), FC->CustomerNo, [this](const QString& text) { FC->CustomerNo = text; });
    FDup = TKXKit::Text(contactCard, {}, L::DuplicateHint);
    FDup->SetVisible(false);

    grid = FormCard(FBody, Tr("Adresse"));
    TextF(grid, Tr("Straße und Hausnummer"), FC->Street, [this](const QString& text) { FC->Street = text; });
    TKXTextField* zip = TextF(grid, Tr("PLZ"), FC->Zip, [this](const QString& text) {
        FC->Zip = text;
        UpdateDuplicateHint();
    });
    // Input hints only suggest a suitable on-screen keyboard. They do not reject other characters,
    // so FC->Zip can still hold letters; the same goes for the hints on phone, e-mail and website
    // below.
    zip->Edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    TextF(grid, Tr("Ort"), FC->City, [this](const QString& text) { FC->City = text; });
    TKXChoiceField* country = TKXKit::ChoiceField(grid, Tr("Land"));
    country->SetAllowEmpty(false);
    for (const TKXCountry c : {cDE, cAT, cCH})
        country->AddItem(CountryCode(c), CountryName(c));
    // A contact without a country gets the app's one in FC itself, not just in the field. The
    // field allows no empty choice, so what it shows and what gets saved would differ otherwise if
    // the user never touched it.
    if (FC->Country.isEmpty())
        FC->Country = CountryCode(app.Country());
    country->SetKey(FC->Country);
    OnChange(country, this, [this, country](QObject*) { FC->Country = country->Key(); });

    grid = FormCard(FBody, Tr("Erreichbarkeit"));
    TextF(grid, Tr("Telefon"), FC->Phone, [this](const QString& text) { FC->Phone = text; })
        ->Edit()
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    TextF(grid, Tr("E-Mail"), FC->Email, [this](const QString& text) { FC->Email = text; })
        ->Edit()
        ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    TKXTextField* web = TextF(grid, Tr("Website"), FC->Web, [this](const QString& text) { FC->Web = text; });
    web->Edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    web->Edit()->setPlaceholderText(QStringLiteral("www.…"));

    TKXCard* noteCard = TKXKit::Card(FBody, L::CardPadding, L::FormGap);
    TKXMemoField* note = TKXKit::MemoField(noteCard, Tr("Notiz"), FC->Note);
    OnChange(note, this, [this, note](QObject*) { FC->Note = note->Text(); });
}

// Returns early while there is no hint text or no contact, so the field listeners may call it at
// any time. The contact's own id goes into the search because FAll can contain the very contact
// being edited.
void TKXContactEditPage::UpdateDuplicateHint() {
    if (!FDup || !FC)
        return;
    QString text;
    const TKXContact* dup = FindDuplicateContact(FAll, FC->Name, FC->Zip, FC->Id);
    // The match's own postcode picks the wording, not the one typed here. A match with postcode
    // "12345" is named with postcode, town and kind; one whose postcode is empty or blank gets the
    // shorter sentence.
    if (dup && !dup->Zip.trimmed().isEmpty())
        text = FillIn(Tr("Hinweis: „%s“ mit PLZ %s gibt es schon (%s)."),
                      {dup->Name, dup->Zip, JoinParts({dup->City, ContactKindName(dup->KindId)})});
    else if (dup)
        text = FillIn(Tr("Hinweis: „%s“ ohne PLZ gibt es schon."), {dup->Name});
    FDup->SetText(text);
    FDup->SetVisible(!text.isEmpty());
    // Showing or hiding the hint changes how much room the card's content needs, so the card is
    // laid out again.
    if (auto* card = qobject_cast<TKXControl*>(FDup->parentWidget()))
        card->Realign();
}

// Name, kind, colours and address are read from FC while the card is built. Typing in the form
// below leaves them as they are until the page is built again.
void TKXContactEditPage::BuildHead() {
    TKXApp& app = TKXApp::Current();
    TKXCard* card = TKXKit::Card(FBody, L::CardPadding, L::FormGap);
    QRgb back = 0, fore = 0;
    ContactKindColors(FC->KindId, back, fore);

    TKXControl* row = TKXKit::Row(card, L::HeadRow);
    auto* box = new TKXRectangle(row);
    box->SetWidth(L::HeadIconBox);
    box->SetRadius(L::HeadIconRadius);
    box->SetStroke(0);
    box->SetFill(back);
    box->SetHitTest(false);
    box->SetMargins(TKXMargins(0, 0, L::HeadIconGap, 0));
    box->SetAlign(alLeft);
    CreateIcon(box, ContactKindIcon(FC->KindId), fore, L::HeadGlyph)->SetAlign(alCenter);
    auto* names = new TKXControl(row);
    names->SetAlign(alClient);
    AddLabel(names, FC->Name, L::HeadName, alTop)->SetHeight(L::HeadNameLine);
    AddLabel(names, ContactKindName(FC->KindId), L::HeadLine, alClient);

    const QString address = AddressLine(*FC, CountryCode(app.Country()), IsEnglish());
    if (!address.isEmpty())
        TKXKit::Text(card, address, L::HeadLine);
    const TKXContactUsage usage = ContactUsageOf(app.Repo(), FC->Id, {});
    // A count below 1 leaves out sum and date. With 3 visits the line has three parts: "3
    // Besuche", the total in euros and "zuletzt" with the date of the last visit.
    const QString usageText =
        usage.Count < 1 ? Tr("Noch keine Besuche erfasst")
                        : JoinParts({VisitsText(usage.Count), FormatMoney(usage.Total, QStringLiteral("EUR")),
                                     FillIn(Tr("zuletzt %s"), {FormatDateOrDash(usage.LastVisit)})});
    TKXKit::Text(card, usageText, L::UsageLine);

    // Which tiles exist is decided now; each reads the contact's current fields when clicked.
    TKXGrid* tiles = TKXKit::Grid(card, L::TileColumn, TKXMaxColumns(L::TileColumns), L::TileGap);
    if (!NormalizePhone(FC->Phone, FC->Country).isEmpty())
        ActionTile(tiles, QStringLiteral("phone"), Tr("Anrufen"),
                   [this] { CallContactNumber(Shell(), FC->Phone, FC->Country); });
    // The condition calls the same routine as the click, so the tile is offered only when the
    // field yields a link at build time. The route and website tiles below work the same way.
    if (!MailLink(FC->Email).isEmpty())
        ActionTile(tiles, QStringLiteral("mail"), Tr("E-Mail"), [this] {
            if (!OpenExternal(MailLink(FC->Email)))
                Shell()->Toast(Tr("Kein E-Mail-Programm gefunden"), true);
        });
    if (!RouteLink(*FC, rtOsm, IsEnglish()).isEmpty())
        ActionTile(tiles, QStringLiteral("pin"), Tr("Route"), [this] {
            if (!OpenExternal(RouteLink(*FC, rtOsm, IsEnglish())))
                Shell()->Toast(Tr("Karte konnte nicht geöffnet werden"), true);
        });
    if (!WebLink(FC->Web).isEmpty())
        ActionTile(tiles, QStringLiteral("globe"), Tr("Website"), [this] {
            if (!OpenExternal(WebLink(FC->Web)))
                Shell()->Toast(Tr("Website konnte nicht geöffnet werden"), true);
        });
    // This tile has no condition, as the export does not hang on a single optional field. It
    // passes FC as it is at the click, so edits that are not saved yet go into the file too.
    ActionTile(tiles, QStringLiteral("share"), Tr("vCard"), [this] { ExportContactVCard(Shell(), *FC); });
}

// The circle and the caption ignore the pointer so that the whole tile acts as one button. The
// action is kept by the click handler and outlives this call, so whatever it captures has to stay
// valid as long as the tile does.
void TKXContactEditPage::ActionTile(QWidget* parent, const QString& icon, const QString& caption,
                                    std::function<void()> action) {
    auto* tile = new TKXPressable(parent);
    tile->SetHeight(L::TileHeight);
    tile->SetRadius(L::TileRadius);
    OnClick(tile, this, [action = std::move(action)](QObject*) { action(); });
    TKXControl* area = TKXKit::Row(tile, L::TileIconArea);
    area->SetAlign(alTop);
    auto* circle = new TKXRectangle(area);
    circle->SetSize(L::TileCircle, L::TileCircle);
    // A radius of half the side turns the square into a circle, so it must change together with
    // the size.
    circle->SetRadius(L::TileCircle / 2);
    circle->SetFill(TKXTheme::AccentPale);
    circle->SetStroke(0);
    circle->SetHitTest(false);
    circle->SetAlign(alCenter);
    CreateIcon(circle, icon, TKXTheme::Accent, L::TileGlyph)->SetAlign(alCenter);
    TKXLabel* label = AddLabel(tile, caption, L::TileCaption, alClient);
    label->SetHAlign(taCenter);
}

void TKXContactEditPage::BuildVisits() {
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXKit::Section(FBody, Tr("Besuche"), {}, nullptr);
    const std::vector<TKXEntry> entries = ContactEntries(repo, FC->Id, {});
    if (entries.empty()) {
        TKXCard* card = TKXKit::Card(FBody, L::CardPadding, L::PickerGap);
        TKXKit::Text(card,
                     Tr("Noch keine Einträge mit diesem Kontakt. Wähle ihn im Eintrag unter „Werkstatt / "
                        "Anbieter“ aus."),
                     L::VisitsEmpty);
        return;
    }
    // Names are collected once up front, so that each row is a hash lookup instead of a search
    // through the vehicles. An id that is not in the table yields an empty name.
    QHash<QString, QString> vehicles;
    for (const TKXVehicle& vehicle : repo.Vehicles(true))
        vehicles.insert(vehicle.Id, vehicle.Name);
    TKXCard* list = TKXKit::ListCard(FBody);
    const bool phone = IsMobile();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The test comes before the row is made, so at most L::VisitRows entries are listed. With
        // a limit of 5 and 8 entries, rows 0 to 4 appear and i = 5 adds "und 3 weitere"; with
        // exactly 5 entries the loop ends first and no such line appears.
        if (i == size_t(L::VisitRows)) {
            TKXText* more = TKXKit::Text(
                list, FillIn(Tr("und %d weitere"), {QString::number(entries.size() - L::VisitRows)}),
                L::VisitsMore);
            more->SetMargins(L::VisitsMoreMargins);
            break;
        }
        const TKXEntry& entry = entries[i];
        QRgb back = 0, fore = 0;
        EntryKindColors(entry.Kind, {}, back, fore);
        const QString title =
            entry.Title.trimmed().isEmpty() ? EntryKindName(entry.Kind, {}) : entry.Title.trimmed();
        // An amount of zero shows as a dash instead of a sum.
        const QString value =
            entry.Amount.IsZero() ? QStringLiteral("–") : FormatMoney(entry.Amount, QStringLiteral("EUR"));
        // The click handler needs its own copy of the id: entry refers into the local vector,
        // which is gone by the time a row is clicked.
        const QString id = entry.Id;
        TKXKit::ListRow(
            list, EntryKindIcon(entry.Kind, {}), back, fore, title,
            JoinParts({FormatDateOrDash(entry.Date), vehicles.value(entry.VehicleId)}), value, {},
            [this, id](QObject*) { Shell()->Push(QStringLiteral("entry_edit"), id); }, !phone);
    }
}

void TKXContactEditPage::SaveClick() {
    if (!FC)
        return;
    // Trimming comes before the check, so a name of blanks only counts as missing and the stored
    // name has no blanks at its ends.
    FC->Name = FC->Name.trimmed();
    if (FC->Name.isEmpty()) {
        if (FName)
            FName->SetError(Tr("Bitte einen Namen eingeben."));
        Shell()->Toast(Tr("Bitte einen Namen eingeben."), true);
        return;
    }
    // If this throws, nothing below runs: the page stays open with its edits, it still counts as
    // new and dirty, and FOnPicked keeps the callback for the next attempt.
    SaveContact(TKXApp::Current(), *FC);
    FIsNew = false;
    FDirty = false;
    // Taking the callback out of the member means it is delivered at most once.
    TKXContactPicked picked = std::exchange(FOnPicked, nullptr);
    Shell()->Toast(Tr("Gespeichert"), false);
    IKXShell* shell = Shell();
    // Read only after SaveContact, the call that stores the contact, because the callback is to
    // receive the id of the stored one.
    const QString id = FC->Id;
    // The page is popped after the click handler has returned, not while it is still running. The
    // task holds its own shell pointer, callback and id and uses no member, since the page may be
    // gone after Pop. The callback comes last, so it runs when this page has left the stack.
    QueueToMain(this, [shell, picked = std::move(picked), id] {
        shell->Pop();
        if (picked)
            picked(id);
    });
}

void TKXContactEditPage::DeleteClick() {
    if (!FC || FIsNew)
        return;
    // The id is copied because the deletion runs later, after the user has confirmed, and should
    // not depend on what FC holds by then.
    const QString id = FC->Id;
    Shell()->Confirm(
        FillIn(Tr("„%s“ löschen? Verknüpfungen in Einträgen und Fahrzeugen werden gelöst, der Name bleibt im "
                  "Titel der Einträge erhalten."),
               {FC->Name}),
        [this, id] {
            // An error in DeleteContact skips the remaining steps, so the page stays open and no
            // success message appears. Only after a successful deletion is the dirty mark cleared,
            // as the edits no longer have a contact to go to, and the pop is queued as in
            // SaveClick.
            RunGuarded(this, "delete contact", [this, id] {
                DeleteContact(TKXApp::Current(), id);
                FDirty = false;
                Shell()->Toast(Tr("Gelöscht"), false);
                IKXShell* shell = Shell();
                QueueToMain(this, [shell] { shell->Pop(); });
            });
        });
}

// The shell may be null; success or failure then shows only in the returned path. The result of
// opening the folder is not looked at, because the file is already written by then and the export
// has succeeded.
QString ExportContactVCard(IKXShell* shell, const TKXContact& contact) {
    QString failure;
    try {
        const QString folder = QDir(TKXPaths::DataDir()).filePath(QStringLiteral("Kontakte"));
        MakePrivatePath(folder); // a failure shows in the write
        const QString path = QDir(folder).filePath(VCardFileName(contact));
        WritePrivateFile(path, ContactVCard(contact, ContactKindName(contact.KindId), IsEnglish()).toUtf8());
        // Shows the folder: the file itself is never handed to the opener, which would import it.
        OpenExternal(folder);
        if (shell)
            shell->Toast(FillIn(Tr("vCard gespeichert: %s"), {QDir::toNativeSeparators(path)}), false);
        return path;
    } catch (...) {
        // The message has to be taken inside the handler, as std::current_exception gives null
        // once the handler is left. The toast itself can wait until after it.
        failure = UserMessageOf(std::current_exception());
    }
    if (shell)
        shell->Toast(FillIn(Tr("vCard konnte nicht gespeichert werden: %s"), {failure}), true);
    return {};
}

} // namespace kx
