// The contacts list and the contact picker.
#include "pages/contacts/Contacts.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/contacts/ContactEdit.h"
#include "pages/contacts/ContactWidgets.h"
#include "pages/contacts/ContactsLook.h"
#include "pages/logbook/Logbook.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>
#include <algorithm>
#include <memory>

namespace kx {

using L = TKXContactsLook;

namespace {

// The key of the chip for all kinds, the same value FKind starts with in the header. It is no kind
// id: RefreshList turns it into an empty kind before filtering and NewClick treats it as no
// choice, so it must never reach the store or the editor.
const QString KAllKinds = QStringLiteral("*");

// Both pages make their rows here, so a kind has the same icon and colours in the list and in the
// picker. The picker leaves value and valueSub empty.
TKXListRow* ContactRow(QWidget* parent, const TKXContact& contact, const QString& sub, const QString& value,
                       const QString& valueSub, bool chevron, TKXNotifyEvent onClick) {
    QRgb back = 0, fore = 0;
    ContactKindColors(contact.KindId, back, fore);
    return TKXKit::ListRow(parent, ContactKindIcon(contact.KindId), back, fore, contact.Name, sub, value,
                           valueSub, std::move(onClick), chevron);
}

// A row of the contacts list with its texts, taken when the list is filled.
struct TShownContact {
    TKXContact Contact;
    QString Sub;
    // Value and ValueSub stay empty for a contact without visits; Value alone stays empty when its
    // visits cost nothing.
    QString Value;
    QString ValueSub;
};

// The phone gets the shorter line, without the kind's name. The text also decides the row's height
// in RefreshList, so it has to be final before the heights are taken.
QString ContactSubtitle(const TKXContact& contact, bool phone) {
    return phone ? JoinParts({contact.City, contact.Phone})
                 : JoinParts({ContactPlace(contact), contact.Phone, ContactKindName(contact.KindId)});
}

void AddNoMatch(QWidget* parent) {
    TKXText* text = TKXKit::Text(
        parent, Tr("Keine Treffer. Prüfe die Schreibweise oder lege den Kontakt neu an."), L::NoMatch);
    text->SetMargins(L::NoMatchMargins);
}

} // namespace

// ---- contacts page ----

TKXContactsPage::TKXContactsPage(QWidget* parent) : TKXPage(parent) {}

QString TKXContactsPage::Title() const {
    return Tr("Werkstätten & Kontakte");
}

QString TKXContactsPage::Subtitle() const {
    return Tr("Alle Fahrzeuge");
}

// Reads contacts and usage, then builds the header action, the chips, the search box and the list
// in that order. Without contacts it stops at the empty state and there is neither search box nor
// list.
void TKXContactsPage::BuildContent() {
    ClearHeaderActions();
    // Both are reset first because the empty state makes neither of them anew. RefreshList must
    // then find null, not a control of an earlier build.
    FSearch = nullptr;
    FList = nullptr;
    TKXApp& app = TKXApp::Current();
    FContacts = app.Repo().Contacts();
    // No vehicle and no dates: the figures cover all vehicles, as the subtitle says, and are not
    // limited to a period.
    FUsage = ContactUsage(app.Repo(), {}, KNoDate, KNoDate);

    AddHeaderAction(
        QStringLiteral("plus"), Tr("Neuer Kontakt"), [this](QObject*) { NewClick(); },
        TKXTheme::PrimaryButton);
    if (FContacts.empty()) {
        TKXKit::Empty(FBody, QStringLiteral("wrench"), Tr("Noch keine Werkstätten & Kontakte"),
                      Tr("Lege Werkstatt, Händler, Prüfstelle oder Versicherung an. Dann kannst du sie in "
                         "Einträgen verknüpfen, direkt anrufen und siehst, was du wo ausgegeben hast."),
                      Tr("Kontakt anlegen"), [this](QObject*) { NewClick(); });
        return;
    }

    auto* chips = new TKXSegmented(FBody);
    chips->Add(KAllKinds, Tr("Alle"));
    for (const TKXCatalogItem& item :
         app.Catalog().Items(QStringLiteral("contact_kind"), {}, {}, false, IsEnglish())) {
        // A kind gets a chip only if at least one contact has it, so choosing a chip without a
        // search text does not lead to an empty list.
        const bool used = std::any_of(FContacts.begin(), FContacts.end(),
                                      [&](const TKXContact& c) { return c.KindId == item.Id; });
        if (used)
            chips->Add(item.Id, item.Name, ContactKindIcon(item.Id));
    }
    // A kind whose last contact went (or changed kind) has no chip any more: back to all kinds.
    if (FKind.isEmpty() ||
        std::find(chips->Keys().begin(), chips->Keys().end(), FKind) == chips->Keys().end())
        FKind = KAllKinds;
    // Selected before the listener is attached, so restoring the chip cannot start a refresh of
    // its own; the list is filled once at the end of the build.
    chips->SetSelected(FKind);
    Listen(chips, &TKXSegmented::Changed, this, [this](QObject* sender) {
        FKind = static_cast<TKXSegmented*>(sender)->Selected();
        // The kind is stored at once but the list is refreshed from the queue, after the chip's
        // own event handling has returned. If two chips are pressed in quick succession, both
        // refreshes read FKind when they run and show the last choice.
        QueueToMain(this, [this] { RefreshList(); });
    });

    // The box starts with the kept filter text. Typing refreshes the list alone, so the box the
    // user is typing in is not replaced.
    FSearch =
        CreateSearchBox(FBody, Tr("Name oder Ort suchen …"), FFilter, this, [this](const QString& text) {
            FFilter = text;
            RefreshList();
        });
    FSearchEdit = FSearch.data();
    // An empty card to start from: RefreshList does nothing while FList is null and puts its own
    // filled card in place of this one.
    FList = TKXKit::ListCard(FBody);
    RefreshList();
}

// Works in two steps: it first filters the contacts and settles texts and heights for all matches,
// then leaves making the row controls to the lazy rows. Called before the list exists or in the
// empty state, it returns without effect.
void TKXContactsPage::RefreshList() {
    if (!FList)
        return;
    // A new card in place of the old one: the rows go with their card, since freeing two thousand rows
    // one by one makes Qt walk the window's focus chain for each of them.
    TKXCard* old = FList;
    FList = TKXKit::ListCard(FBody);
    FreeControlLater(old);
    // FilterContacts takes an empty kind for all kinds, so the chip's "*" is translated here.
    const QString kind = FKind == KAllKinds ? QString() : FKind;
    const bool phone = IsMobile();
    // The matches are copied for the rows made later: a rebuild replaces the page's contacts.
    auto shown = std::make_shared<std::vector<TShownContact>>();
    std::vector<double> heights;
    for (const TKXContact* contact : FilterContacts(FContacts, FFilter, kind)) {
        TShownContact line{*contact, ContactSubtitle(*contact, phone), {}, {}};
        const auto usage = FUsage.constFind(contact->Id);
        if (usage != FUsage.constEnd() && usage->Count > 0) {
            // Visits without costs show their number but no amount: a count of 3 with a total of
            // zero fills ValueSub and leaves Value empty.
            if (!usage->Total.IsZero())
                line.Value = FormatMoney(usage->Total, QStringLiteral("EUR"));
            line.ValueSub = VisitsText(usage->Count);
        }
        // Heights and texts are added in the same pass, one each per match, so an index means the
        // same contact in both. The lazy rows need all heights beforehand, also of rows that are
        // not made yet.
        heights.push_back(TKXListRow::HeightFor(line.Sub));
        shown->push_back(std::move(line));
    }
    FList->BeginUpdate();
    if (shown->empty()) {
        AddNoMatch(FList);
    } else {
        // Two thousand contacts are too many rows for one frame: rows are made as they come into view.
        new TKXLazyRows(FList, Scroll(), heights, [this, shown, phone](int index, TKXStack* list) {
            // Runs when a row is needed, which can be long after RefreshList has returned. The
            // captured shared pointer keeps the texts alive until then, so nothing here may refer
            // to locals of RefreshList.
            RunGuarded(this, "contact row", [&] {
                const TShownContact& line = (*shown)[static_cast<size_t>(index)];
                // The click handler gets its own copy of the id and so does not depend on how long
                // the shared texts live.
                const QString id = line.Contact.Id;
                ContactRow(list, line.Contact, line.Sub, line.Value, line.ValueSub, !phone,
                           [this, id](QObject*) { Shell()->Push(QStringLiteral("contact_edit"), id); });
            });
        });
    }
    FList->EndUpdate();
    FList->Relayout();
}

void TKXContactsPage::NewClick() {
    // The chosen chip becomes the kind of the new contact: with "ck.dealer" selected the editor
    // gets "new:ck.dealer", with all kinds just "new".
    const bool kindChosen = !FKind.isEmpty() && FKind != KAllKinds;
    Shell()->Push(QStringLiteral("contact_edit"),
                  kindChosen ? QStringLiteral("new:") + FKind : QStringLiteral("new"));
}

// ---- picker ----

TKXContactPickPage::TKXContactPickPage(QWidget* parent) : TKXPage(parent) {}

// Only insurers and dealers have a title of their own; every other kind, and an empty parameter,
// gets the general one.
QString TKXContactPickPage::Title() const {
    if (Param() == QLatin1String("ck.insurer"))
        return Tr("Versicherer wählen");
    if (Param() == QLatin1String("ck.dealer"))
        return Tr("Händler wählen");
    return Tr("Werkstatt / Anbieter wählen");
}

void TKXContactPickPage::BuildContent() {
    ClearHeaderActions();
    FSearch = nullptr;
    FList = nullptr;
    // A flag rather than a test of FOnPicked, since a null callback may also mean that none was
    // given or that it was already used. Without the flag a rebuild would overwrite the callback
    // and the selection with whatever is pending by then.
    if (!FTaken) {
        FTaken = true;
        TKXPendingPick& pending = PendingPick();
        // The exchange also empties the shared pending pick, so the next picker cannot inherit
        // this one's callback or selection.
        FOnPicked = std::exchange(pending.OnPicked, nullptr);
        FSelected = std::exchange(pending.Selected, QString());
    }
    FContacts = TKXApp::Current().Repo().Contacts();

    AddHeaderAction(
        QStringLiteral("plus"), Tr("Neuer Kontakt"), [this](QObject*) { NewClick(); },
        TKXTheme::PrimaryButton);
    FSearch =
        CreateSearchBox(FBody, Tr("Name oder Ort suchen …"), FFilter, this, [this](const QString& text) {
            FFilter = text;
            RefreshList();
        });
    FSearchEdit = FSearch.data();
    // The search box already exists here, but FList is still null, so typing in it has no effect
    // until there are contacts.
    if (FContacts.empty()) {
        TKXKit::Empty(FBody, ContactKindIcon(Param()), Tr("Noch keine Kontakte"),
                      Tr("Lege die Werkstatt einmal an – danach steht sie hier zur Auswahl."),
                      Tr("Neuer Kontakt"), [this](QObject*) { NewClick(); });
        return;
    }
    if (IsMobile()) {
        TKXControl* row = TKXKit::Row(FBody, L::PhoneNewRow);
        TKXKit::Button(
            row, Tr("Neuer Kontakt"), TKXTheme::OutlineButton, [this](QObject*) { NewClick(); },
            QStringLiteral("plus"))
            ->SetAlign(alLeft);
    }
    FList = TKXKit::Stack(FBody, L::PickerGap);
    RefreshList();
}

// Fills the list either with the matches of the search or with up to three sections: recently
// used, the asked kind, the rest. The sections share FShown, so their order decides where a
// contact that fits several of them appears.
void TKXContactPickPage::RefreshList() {
    if (!FList)
        return;
    TKXStack* old = FList; // replaced as on the contacts page
    FList = TKXKit::Stack(FBody, L::PickerGap);
    FreeControlLater(old);
    FList->BeginUpdate();
    // Must be emptied before the first section. Ids left from the previous fill would count as
    // shown and their contacts would be missing from the new list.
    FShown.clear();
    // The normalised text is tested, not the typed one, so input of which normalising leaves
    // nothing counts as no search.
    if (!NormalizeSearch(FFilter).isEmpty()) {
        // A search ignores the asked kind and looks through all contacts, so one filed under
        // another kind can still be found and chosen.
        const std::vector<const TKXContact*> matches = FilterContacts(FContacts, FFilter, {});
        if (matches.empty())
            TKXKit::Text(FList, Tr("Keine Treffer. Prüfe die Schreibweise oder lege den Kontakt neu an."),
                         L::NoMatch);
        else
            AddSection(Tr("Treffer"), matches);
    } else {
        const QString kind = Param();
        std::vector<const TKXContact*> recent;
        for (const QString& id : RecentContactIds(TKXApp::Current().Repo(), kind, 3, {})) {
            // An id without a loaded contact is skipped. The collected pointers refer into
            // FContacts, which must not change until the sections have copied what they need.
            const auto it = std::find_if(FContacts.begin(), FContacts.end(),
                                         [&](const TKXContact& c) { return c.Id == id; });
            if (it != FContacts.end())
                recent.push_back(&*it);
        }
        AddSection(Tr("Zuletzt verwendet"), recent);
        if (!kind.isEmpty()) {
            const std::vector<const TKXContact*> ofKind = FilterContacts(FContacts, {}, kind);
            // Tests all contacts of the kind, not those left over after the recent ones. If a kind
            // has two contacts and both were used recently, AddSection adds nothing, and the hint
            // that the kind has no contact rightly stays away.
            if (!ofKind.empty()) {
                AddSection(ContactKindName(kind), ofKind);
            } else {
                // The heading is made by hand because AddSection leaves it out when there are no
                // rows.
                TKXKit::Section(FList, ContactKindName(kind), {}, nullptr);
                TKXCard* card = TKXKit::Card(FList, L::CardPadding, L::PickerGap);
                TKXKit::Text(card,
                             FillIn(Tr("Noch kein Kontakt der Art „%s“ – lege ihn über „Neuer Kontakt“ an."),
                                    {ContactKindName(kind)}),
                             L::KindHint);
            }
        }
        // Passes every contact and leaves it to FShown to drop those already listed. With 10
        // contacts, 2 of them recent and 3 more of the kind, this section gets 5 rows.
        std::vector<const TKXContact*> all;
        for (const TKXContact& contact : FContacts)
            all.push_back(&contact);
        AddSection(kind.isEmpty() ? Tr("Alle Kontakte") : Tr("Weitere Kontakte"), all);
    }
    FList->EndUpdate();
    FList->Relayout();
}

void TKXContactPickPage::AddSection(const QString& title, const std::vector<const TKXContact*>& contacts) {
    auto rows = std::make_shared<std::vector<TShownContact>>(); // copied as on the contacts page
    std::vector<double> heights;
    for (const TKXContact* contact : contacts) {
        if (FShown.contains(contact->Id))
            continue;
        // Entered as soon as the row is taken, so an id that came twice in the same list would
        // also give one row.
        FShown.insert(contact->Id);
        TShownContact line{
            *contact, JoinParts({ContactPlace(*contact), ContactKindName(contact->KindId)}), {}, {}};
        heights.push_back(TKXListRow::HeightFor(line.Sub));
        rows->push_back(std::move(line));
    }
    // Checked before the heading is made, so a section whose contacts all stand further up leaves
    // no heading without rows.
    if (rows->empty())
        return;
    TKXKit::Section(FList, title, {}, nullptr);
    new TKXLazyRows(TKXKit::ListCard(FList), Scroll(), heights, [this, rows](int index, TKXStack* list) {
        RunGuarded(this, "contact row", [&] {
            const TShownContact& line = (*rows)[static_cast<size_t>(index)];
            const QString id = line.Contact.Id;
            TKXListRow* row = ContactRow(list, line.Contact, line.Sub, {}, {}, false,
                                         [this, id](QObject*) { RowClick(id); });
            // FSelected is the id the calling field already holds, taken over with the callback;
            // when it is empty no contact is marked.
            if (id == FSelected)
                row->SetBadge(Tr("gewählt"), dsGood, false);
        });
    });
}

// Pop takes away the page that holds the clicked row, so it is queued until the click has
// returned. Shell, callback and id are taken along as the lambda's own values, because it must not
// touch the page after Pop.
void TKXContactPickPage::RowClick(const QString& id) {
    TKXContactPicked picked = std::exchange(FOnPicked, nullptr);
    IKXShell* shell = Shell();
    QueueToMain(this, [shell, picked = std::move(picked), id] {
        shell->Pop();
        if (picked)
            picked(id);
    });
}

// Passes the callback on to the editor instead of calling it. The order counts: the picker goes
// first, so the editor opens above the calling page, and the callback is pending before Push, so
// the editor can find it from its start. The lambda is mutable because it moves the callback out
// of its own capture.
void TKXContactPickPage::NewClick() {
    TKXContactPicked picked = std::exchange(FOnPicked, nullptr);
    IKXShell* shell = Shell();
    const QString kind = Param();
    QueueToMain(this, [shell, picked = std::move(picked), kind]() mutable {
        shell->Pop();
        PendingPick().OnPicked = std::move(picked);
        shell->Push(QStringLiteral("contact_edit"), kind.isEmpty() ? QStringLiteral("new") : "new:" + kind);
    });
}

// ---- registration ----

void RegisterContactPages() {
    // The route names here are the strings given to Push throughout the contact pages and widgets;
    // a name changed in one place only would no longer lead to its page.
    RegisterPage(QStringLiteral("contacts"), [](QWidget* parent) { return new TKXContactsPage(parent); });
    RegisterPage(QStringLiteral("contact_pick"),
                 [](QWidget* parent) { return new TKXContactPickPage(parent); });
    RegisterPage(QStringLiteral("contact_edit"),
                 [](QWidget* parent) { return new TKXContactEditPage(parent); });
    InstallContactCallOnVehicleSheet();
}

// The list alternates German and English, so a missing or extra string would shift all pairs after
// it. The German text is the key and has to match the text given to Tr character for character.
// Both sides of a pair need the same placeholders in the same order, since the values are filled
// in by position: in the note on a duplicate these are name, postcode and the last %s in brackets.
void RegisterContactTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Werkstätten & Kontakte", "Workshops & contacts",
        "Neuer Kontakt", "New contact",
        "Noch kein Kontakt der Art „%s“ – lege ihn über „Neuer Kontakt“ an.", "No contact of type “%s” yet – add one with “New contact”.",
        "Noch keine Werkstätten & Kontakte", "No workshops & contacts yet",
        "Lege Werkstatt, Händler, Prüfstelle oder Versicherung an. Dann kannst du sie in Einträgen verknüpfen, direkt anrufen und siehst, was du wo ausgegeben hast.",
        "Add your workshop, dealer, inspection station or insurer. Then you can link them in entries, call them directly and see what you spent where.",
        "Kontakt anlegen", "Add contact",
        "Name oder Ort suchen …", "Search name or town …",
        "Keine Treffer. Prüfe die Schreibweise oder lege den Kontakt neu an.", "No matches. Check the spelling or add the contact.",
        "1 Besuch", "1 visit",
        "%d Besuche", "%d visits",
        "Besuche", "Visits",
        "Kontakt nicht gefunden", "Contact not found",
        "Der Kontakt wurde gelöscht oder gehört zu einer anderen Datenbank.", "The contact was deleted or belongs to another database.",
        "z. B. Autohaus Quelldorf", "e.g. Main Street Garage",
        "Kundennummer", "Customer number",
        "Adresse", "Address",
        "Straße und Hausnummer", "Street and number",
        "PLZ", "Postcode",
        "Ort", "Town",
        "Erreichbarkeit", "Contact details",
        "Telefon", "Phone",
        "E-Mail", "Email",
        "Website", "Website",
        "Anrufen", "Call",
        "Route", "Directions",
        "vCard", "vCard",
        "zuletzt %s", "last %s",
        "Noch keine Besuche erfasst", "No visits recorded yet",
        "Noch keine Einträge mit diesem Kontakt. Wähle ihn im Eintrag unter „Werkstatt / Anbieter“ aus.",
        "No entries with this contact yet. Select it in an entry under “Workshop / provider”.",
        "Hinweis: „%s“ mit PLZ %s gibt es schon (%s).", "Note: “%s” with postcode %s already exists (%s).",
        "Hinweis: „%s“ ohne PLZ gibt es schon.", "Note: “%s” without postcode already exists.",
        "Bitte einen Namen eingeben.", "Please enter a name.",
        "„%s“ löschen? Verknüpfungen in Einträgen und Fahrzeugen werden gelöst, der Name bleibt im Titel der Einträge erhalten.",
        "Delete “%s”? Links in entries and vehicles are removed; the name is kept in the entry titles.",
        "Kein Programm für Anrufe gefunden – Nummer: %s", "No app for calls found – number: %s",
        "Kein E-Mail-Programm gefunden", "No email app found",
        "Karte konnte nicht geöffnet werden", "Could not open the map",
        "Website konnte nicht geöffnet werden", "Could not open the website",
        "vCard gespeichert: %s", "vCard saved: %s",
        "vCard konnte nicht gespeichert werden: %s", "Could not save vCard: %s",
        "Versicherer wählen", "Choose insurer",
        "Händler wählen", "Choose dealer",
        "Werkstatt / Anbieter wählen", "Choose workshop / provider",
        "Werkstatt / Anbieter", "Workshop / provider",
        "Noch keine Kontakte", "No contacts yet",
        "Lege die Werkstatt einmal an – danach steht sie hier zur Auswahl.", "Add the workshop once – then it is available here.",
        "gewählt", "selected",
        "Treffer", "Matches",
        "Zuletzt verwendet", "Recently used",
        "Alle Kontakte", "All contacts",
        "Weitere Kontakte", "Other contacts",
        "Keine Auswahl", "None",
        "Kosten je Werkstatt", "Costs by workshop",
        // the editor's further captions
        "Kontakt", "Contact",
        "Art", "Type",
        "Name", "Name",
        "Land", "Country",
        "Notiz", "Note",
        "Speichern", "Save",
        "Löschen", "Delete",
        "Gespeichert", "Saved",
        "Gelöscht", "Deleted",
        "und %d weitere", "and %d more",
        "Alle", "All",
        "Alle Fahrzeuge", "All vehicles",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
