// The item editor of the catalog pages (the form with saving, resetting and deleting), the phone's
// item page, and the registration of the catalog pages with their texts.
#include "catalog/App.h"
#include "core/Lang.h"
#include "logic/CatalogSave.h"
#include "pages/catalogs/Catalogs.h"
#include "pages/catalogs/CatalogsLook.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QLineEdit>

namespace kx {

using L = TKXCatalogsLook;

namespace {

// Group keys in the order of their switches. Build puts "vg." in front to look up the name, but
// HasGroup and SetGroup get the bare key, as Groups stores it.
const char* const KGroups[] = {"car", "twowheel", "commercial", "trailer", "agri", "machine", "other"};

// Replaces the first %s and leaves a text without one as it is. The inserted value is not searched
// again, so a vehicle or entry name that contains a percent sign comes through unchanged.
// "Original: %s" with "Diesel" gives "Original: Diesel".
QString FillOne(QString text, const QString& value) {
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.replace(at, 2, value);
}

// The names of the applies-to entries other than groups, as the tree's applies-to column shows them.
QString OtherAppliesText(const QStringList& others) {
    TKXApp& app = TKXApp::Current();
    QHash<QString, QString> names;
    for (const QString& entry : others) {
        // An entry starting with "v." names a single vehicle, and the rest after these two
        // characters is its id for the repository. Other entries are catalog ids and get their
        // name from the catalog.
        const QString name = entry.startsWith(QLatin1String("v."), Qt::CaseInsensitive)
                                 ? app.Repo().VehicleName(entry.mid(2))
                                 : app.Catalog().ItemName(entry, IsEnglish());
        // A name that cannot be found is left out of the map rather than stored empty. The keys
        // are lower case, so entries that differ in letter case share one name.
        if (!name.isEmpty())
            names.insert(entry.toLower(), name);
    }
    return AppliesToText(others.join(u','), names);
}

// What no chosen group means: the scope when the item is bound to it, else the entries it carries (an
// entry made for a vehicle type, opened in a vehicle's view), else every vehicle.
QString AppliesCaption(const TKXCatalogEdit& e) {
    // ScopeBound alone is not enough: LoadNew sets it for every scope, also for one that has no
    // applies-to entry of its own. Such an item falls through to the captions below.
    if (e.ScopeBound && !ScopeAppliesTo(e.Scope, e.ScopeId).isEmpty())
        return e.Scope == 1 ? Tr("Gilt für (ohne Auswahl: nur diese Fahrzeugart)")
                            : Tr("Gilt für (ohne Auswahl: nur dieses Fahrzeug)");
    if (!e.OtherApplies.isEmpty())
        return FillOne(Tr("Gilt für (ohne Auswahl: %s)"), OtherAppliesText(e.OtherApplies));
    return Tr("Gilt für (ohne Auswahl: alle Fahrzeuge)");
}

// Puts a button that fills the width into a row of its own and returns it. The handler is moved
// on, so the caller's copy is used up.
TKXButton* ButtonRow(QWidget* stack, const QString& text, const TKXButtonStyle& style, TKXNotifyEvent onClick,
                     const QString& icon = {}) {
    TKXControl* row = TKXKit::Row(stack, L::ButtonRow);
    TKXButton* button = TKXKit::Button(row, text, style, std::move(onClick), icon);
    button->SetAlign(alClient);
    return button;
}

} // namespace

// ---- the editor form ----

TKXCatalogEditorView::TKXCatalogEditorView(QObject* owner, TKXCatalogEdit* edit, TKXPage* page, bool inPanel)
    : QObject(owner), FEdit(edit), FPage(page), FInPanel(inPanel) {}

// Builds the form from the edit state and lets each field write its changes straight back into it.
// There is no collecting step before saving, so the edit has to outlive the view and its fields.
// Captions, badge and the choice of buttons are read once here; a later change of the edit shows
// up in them after a new build.
void TKXCatalogEditorView::Build(QWidget* parent) {
    TKXCatalogEdit& e = *FEdit;
    TKXApp& app = TKXApp::Current();
    const bool english = IsEnglish();

    TKXControl* head = TKXKit::Row(parent, L::HeadRow);
    auto* tile = new TKXRectangle(head);
    tile->SetWidth(L::HeadTileWidth);
    tile->SetMargins(L::HeadTile);
    tile->SetRadius(L::HeadTileRadius);
    tile->SetStroke(0);
    tile->SetFill(e.IsOwn ? TKXTheme::SoonBack : TKXTheme::AccentPale);
    tile->SetHitTest(false);
    tile->SetAlign(alLeft);
    // An item without a known icon gets the tag symbol, so the tile is never empty.
    CreateIcon(tile, IconPath(e.Icon).isEmpty() ? QStringLiteral("tag") : e.Icon, TKXTheme::Accent,
               L::HeadGlyph)
        ->SetAlign(alCenter);
    if (FInPanel)
        TKXKit::IconButton(
            head, QStringLiteral("close"), [this](QObject*) { CloseClick(); }, TKXTheme::Brand, 0,
            L::CloseButton)
            ->SetAlign(alRight);

    TKXKit::Text(parent, e.IsNew ? Tr("Eigener Eintrag") : e.DisplayName, L::Title);
    QString subline = e.IsNew   ? Tr("Neu in dieser Liste")
                      : e.IsOwn ? Tr("Eigener Eintrag")
                                : Tr("Systemeintrag");
    if (!e.ParentName.isEmpty())
        subline += QStringLiteral(" · ") + e.ParentName;
    TKXKit::Text(parent, subline, L::Subline)->SetMargins(TKXMargins(0, L::SublinePull, 0, 0));
    TKXControl* badgeRow = TKXKit::Row(parent, L::ScopeBadgeRow);
    TKXRectangle* badge = TKXKit::Badge(badgeRow, ScopeText(e.Scope, e.ScopeId), dsNone);
    badge->SetAlign(alLeft);
    // A long vehicle name ends in "…" at the row's end rather than at its edge.
    badge->findChild<TKXLabel*>()->SetTrimming(ttCharacter);
    // The badge's natural width is captured once, before anything narrows it, so the badge can
    // grow back when the row gets wider. With a natural width of 220, a row of 150 gives 150 and a
    // row of 400 gives 220. A row without a width has not been laid out yet and would squeeze the
    // badge to nothing, so it is skipped.
    const auto fitBadge = [badgeRow, badge, full = badge->Width()] {
        if (badgeRow->Width() > 0)
            badge->SetWidth(std::min(full, badgeRow->Width()));
    };
    // The direct call covers a row that already has its width; the listener covers the first
    // layout and later changes.
    fitBadge();
    Listen(badgeRow, &TKXControl::Resized, this, [fitBadge](QObject*) { fitBadge(); });

    // An own item can change its names, parent and groups. A built-in one offers just a display
    // name of the user's, which belongs to the override and leaves the item itself untouched.
    if (e.IsOwn) {
        TKXTextField* nameDe = TKXKit::TextField(parent, Tr("Name (Deutsch)"), e.NameDe);
        nameDe->SetRequired(true);
        OnChange(nameDe, this, [this, nameDe](QObject*) { FEdit->NameDe = nameDe->Text(); });
        // Remembered so that DoSave can mark this field when the name is missing. For a built-in
        // item it is not set here.
        FNameDe = nameDe;
        TKXTextField* nameEn = TKXKit::TextField(parent, Tr("Name (Englisch)"), e.NameEn);
        nameEn->Edit()->setPlaceholderText(Tr("optional – sonst wie Deutsch"));
        OnChange(nameEn, this, [this, nameEn](QObject*) { FEdit->NameEn = nameEn->Text(); });
        if (e.Hierarchical) {
            TKXChoiceField* parentField = TKXKit::ChoiceField(parent, Tr("Übergeordneter Eintrag"));
            parentField->SetAllowEmpty(true);
            parentField->SetEmptyText(Tr("– oberste Ebene –"));
            // Without a filter, but with the entries of the view's vehicle, which may be parents as well.
            const std::vector<TKXCatalogItem> rows =
                app.Catalog().Items(e.Catalog, {}, e.Scope == 2 ? e.ScopeId : QString(), true, english);
            int skipBelow = -1; // the level of the edited item while its descendants pass
            // Leaves out the edited item and everything under it, since choosing one of these as
            // parent would close a circle. This relies on rows in tree order, children right after
            // their parent. Example with levels 0, 1 (edited), 2, 1: the second row sets skipBelow
            // to 1, the third is deeper and is skipped, the fourth is not deeper, ends the
            // skipping and is offered.
            for (const TKXCatalogItem& row : rows) {
                if (skipBelow >= 0 && row.Level > skipBelow)
                    continue;
                skipBelow = -1;
                // A new item has no id yet and no descendants, so nothing is left out for it.
                if (!e.ItemId.isEmpty() && row.Id == e.ItemId) {
                    skipBelow = row.Level;
                    continue;
                }
                parentField->AddItem(row.Id, row.Name, row.Level, row.Icon);
            }
            // The stored parent is set after the rows are in and before the listener is attached,
            // so filling the field cannot run the change handler.
            parentField->SetKey(e.ParentId);
            OnChange(parentField, this,
                     [this, parentField](QObject*) { FEdit->ParentId = parentField->Key(); });
        }
        TKXKit::Text(parent, AppliesCaption(e), L::GroupsCaption)
            ->SetMargins(TKXMargins(0, L::GroupsCaptionTop, 0, 0));
        for (const char* group : KGroups) {
            // The handler below outlives the loop, so it captures this string by value.
            const QString key = QLatin1String(group);
            TKXSwitchField* sw = TKXKit::SwitchField(
                parent, app.Catalog().ItemName(QStringLiteral("vg.") + key, english), {}, e.HasGroup(key));
            sw->Label()->SetTrimming(ttFit); // "Zwei- & Dreiräder, Kleinfahrzeuge" beside the switch
            OnChange(sw, this, [this, sw, key](QObject*) { FEdit->SetGroup(key, sw->Checked()); });
        }
    } else {
        TKXTextField* alias = TKXKit::TextField(parent, Tr("Eigener Anzeigename"), e.Alias);
        alias->Edit()->setPlaceholderText(e.Original);
        OnChange(alias, this, [this, alias](QObject*) { FEdit->Alias = alias->Text(); });
        // While no display name is set, the placeholder already shows the original name. Once
        // there is one, it covers the placeholder and this line takes over.
        if (!e.Alias.isEmpty())
            TKXKit::Text(parent, FillOne(Tr("Original: %s"), e.Original), L::Subline);
    }

    // The switch shows the opposite of the stored flag, so the value is negated here and again in
    // the handler; change both together.
    TKXSwitchField* visible =
        TKXKit::SwitchField(parent, Tr("Sichtbar"), Tr("Sonst nicht in der Auswahl"), !e.Hidden);
    OnChange(visible, this, [this, visible](QObject*) { FEdit->Hidden = !visible->Checked(); });
    TKXSwitchField* favorite =
        TKXKit::SwitchField(parent, Tr("Favorit"), Tr("Steht in der Auswahl ganz oben"), e.Favorite);
    OnChange(favorite, this, [this, favorite](QObject*) { FEdit->Favorite = favorite->Checked(); });
    // Preselection wins over hiding: with this on and "Sichtbar" off, Save stores the item as not
    // hidden.
    TKXSwitchField* preset = TKXKit::SwitchField(parent, Tr("Als Vorauswahl (Standard)"),
                                                 Tr("Wird bei neuen Einträgen vorgeschlagen"), e.IsDefault);
    OnChange(preset, this, [this, preset](QObject*) { FEdit->IsDefault = preset->Checked(); });

    TKXStack* buttons = TKXKit::Stack(parent, L::ButtonGap);
    buttons->SetMargins(TKXMargins(0, L::ButtonsTop, 0, 0));
    if (FInPanel)
        ButtonRow(
            buttons, Tr("Übernehmen"), TKXTheme::PrimaryButton, [this](QObject*) { SaveClick(); },
            QStringLiteral("check"));
    // Resetting deletes the stored override, so it is offered when there is one for exactly this
    // scope. A value that comes from a wider scope does not count.
    const bool resettable = e.HasRow && !e.IsNew;
    if (resettable)
        ButtonRow(buttons, Tr("Zurücksetzen"), TKXTheme::OutlineButton, [this](QObject*) { ResetClick(); });
    // On the phone the page puts deleting and saving into its header, so the form leaves both out
    // there.
    if (FInPanel && e.IsOwn && !e.IsNew)
        ButtonRow(
            buttons, Tr("Eintrag löschen"), TKXTheme::OutlineButton, [this](QObject*) { DoDelete(); },
            QStringLiteral("trash"));
    if (resettable)
        TKXKit::Text(
            parent,
            Tr("Zurücksetzen entfernt Anzeigename, Sichtbarkeit, Favorit und Standard für diesen Bereich."),
            L::Note);
}

// Saves, reloads and then reports, in that order, so that OnStored already finds the new id, the
// effective values and HasRow as the store now has them. Returns false when the name is missing,
// with nothing written; exceptions of the catalog service pass through to the caller.
bool TKXCatalogEditorView::DoSave() {
    QString error;
    if (FEdit->Save(error)) {
        FEdit->Load(FEdit->Catalog, FEdit->ItemId, FEdit->Scope, FEdit->ScopeId);
        if (OnStored)
            OnStored();
        if (FPage && FPage->Shell())
            FPage->Shell()->Toast(Tr("Gespeichert"), false);
        return true;
    }
    // The text field exists for own items only, and a blank German name is the one case in which
    // Save answers false. The message then appears both at the field and as a toast.
    if (FNameDe && FEdit->NameDe.trimmed().isEmpty())
        FNameDe->SetError(error);
    if (FPage && FPage->Shell())
        FPage->Shell()->Toast(error, true);
    return false;
}

void TKXCatalogEditorView::SaveClick() {
    DoSave();
}

void TKXCatalogEditorView::ResetClick() {
    // Queued so that the click is over before anything changes: OnStored may rebuild the form and
    // with it the button that was pressed. After the reset, Load finds no override and the
    // switches fall back to the effective values.
    QueueToMain(this, [this] {
        ResetCatalogItem(TKXApp::Current(), FEdit->ItemId, FEdit->Scope, FEdit->ScopeId);
        FEdit->Load(FEdit->Catalog, FEdit->ItemId, FEdit->Scope, FEdit->ScopeId);
        if (OnStored)
            OnStored();
        if (FPage && FPage->Shell())
            FPage->Shell()->Toast(Tr("Zurückgesetzt"), false);
    });
}

// Deletion needs the question, so without a page and its shell nothing happens at all.
void TKXCatalogEditorView::DoDelete() {
    if (!FPage || !FPage->Shell())
        return;
    // The answer comes later, when the view may be gone. The guarded pointer is then null and the
    // answer has no effect.
    QPointer<TKXCatalogEditorView> self(this);
    FPage->Shell()->Confirm(
        FillOne(Tr("Eigenen Eintrag „%s“ löschen? Untereinträge werden mit gelöscht."), FEdit->DisplayName),
        [self] {
            if (!self)
                return;
            DeleteCatalogItem(TKXApp::Current(), self->FEdit->ItemId);
            // Marks the edit as empty before anyone is told, so that nobody goes on showing or
            // saving the deleted item.
            self->FEdit->Valid = false;
            if (self->FPage) {
                // Unsaved input for a deleted item is worthless. Clearing the mark before OnClose
                // keeps the page from asking whether to discard it.
                self->FPage->ClearDirty();
                self->FPage->Shell()->Toast(Tr("Gelöscht"), false);
            }
            // Runs a copy, because closing may destroy this view and with it the OnClose member
            // while it is still being called.
            const std::function<void()> onClose = self->OnClose;
            if (onClose)
                onClose();
        });
}

void TKXCatalogEditorView::CloseClick() {
    // Queued with its own copy of the callback for the same reason: closing may remove the button
    // whose click is still being handled.
    if (OnClose)
        QueueToMain(this, [onClose = OnClose] { onClose(); });
}

// ---- phone item page ----

TKXCatalogItemPage::TKXCatalogItemPage(QWidget* parent) : TKXPage(parent) {}

double TKXCatalogItemPage::ContentMaxWidth() const {
    return L::ItemPageMaxWidth;
}

QString TKXCatalogItemPage::Title() const {
    // The title can be asked for before BuildContent has made the edit, so a missing edit counts
    // as a new entry.
    if (!FEdit || FEdit->IsNew)
        return Tr("Eigener Eintrag");
    return FEdit->DisplayName;
}

void TKXCatalogItemPage::BuildContent() {
    FTrackChanges = true;
    // The edit is made on the first build and kept afterwards, so a rebuild of the page does not
    // lose unsaved input.
    if (!FEdit) {
        FEdit = std::make_unique<TKXCatalogEdit>();
        // The parameter has the form catalog|item|scope|scope id, where the item "new" starts an
        // own entry. "a|new|1|b" calls LoadNew for catalog a, scope 1 and scope id b. "a|x" lacks
        // the rest: the empty scope is no number and becomes 0, the scope id stays empty, and item
        // x is loaded for all vehicles.
        const QStringList parts = Param().split(u'|');
        const auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
        bool ok = false;
        int scope = part(2).toInt(&ok);
        if (!ok)
            scope = 0;
        if (part(1) == QLatin1String("new"))
            FEdit->LoadNew(part(0), scope, part(3));
        else
            FEdit->Load(part(0), part(1), scope, part(3));
    }
    // Cleared before the check below: a rebuild then adds no action twice, and the page of a
    // deleted item keeps none.
    ClearHeaderActions();
    if (!FEdit->Valid) {
        TKXKit::Empty(FBody, QStringLiteral("alert"), Tr("Eintrag nicht gefunden"),
                      Tr("Der Eintrag wurde inzwischen gelöscht."), {}, nullptr);
        return;
    }
    if (FEdit->IsOwn && !FEdit->IsNew)
        AddHeaderAction(
            QStringLiteral("trash"), Tr("Löschen"), [this](QObject*) { DeleteClick(); },
            TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("check"), Tr("Speichern"), [this](QObject*) { SaveClick(); }, TKXTheme::PrimaryButton);
    TKXCard* card = TKXKit::Card(FBody, L::ItemCardPadding, L::ItemCardGap);
    // The view belongs to the card, while the edit it points to belongs to the page and stays when
    // the card is rebuilt.
    auto* view = new TKXCatalogEditorView(card, FEdit.get(), this, false);
    view->OnStored = [this] { FDirty = false; };
    // Called after a deletion. The dirty mark goes first, so leaving the page raises no question
    // about unsaved changes.
    view->OnClose = [this] {
        FDirty = false;
        Shell()->Pop();
    };
    view->Build(card);
}

// Does the saving of the phone page, which closes after success instead of staying open as the
// panel does. On an error the page stays with its input and shows the message as a toast.
void TKXCatalogItemPage::SaveClick() {
    QString error;
    if (!FEdit->Save(error)) {
        Shell()->Toast(error, true);
        return;
    }
    FEdit->Load(FEdit->Catalog, FEdit->ItemId, FEdit->Scope, FEdit->ScopeId);
    Shell()->Toast(Tr("Gespeichert"), false);
    // Has to come before Pop, or the page would leave while it still counts as changed.
    FDirty = false;
    Shell()->Pop();
}

void TKXCatalogItemPage::DeleteClick() {
    // This view is never built: it has no fields and serves just to run the question and the
    // deletion of DoDelete. The page is its owner, so it is still there when the answer comes.
    auto* view = new TKXCatalogEditorView(this, FEdit.get(), this, false);
    view->OnClose = [this] {
        FDirty = false;
        Shell()->Pop();
    };
    view->DoDelete();
}

// ---- registration ----

void RegisterCatalogPages() {
    RegisterPage(QStringLiteral("catalogs"), [](QWidget* parent) { return new TKXCatalogsPage(parent); });
    // Both routes create the same page class, so a change to TKXCatalogsPage affects both.
    RegisterPage(QStringLiteral("catalog_view"), [](QWidget* parent) { return new TKXCatalogsPage(parent); });
    RegisterPage(QStringLiteral("catalog_item"),
                 [](QWidget* parent) { return new TKXCatalogItemPage(parent); });
}

// Pairs of German key and English text, as flat neighbours in the list. The key has to match the
// text given to Tr character for character, including "…", "·" and the German quotation marks.
// Placeholders here are %s and %d without numbers, so both languages need them in the same order.
// FillOne fills a single %s. The message for a missing name, raised by TKXCatalogEdit::Save, is
// translated here too.
void RegisterCatalogPageTexts() {
    // clang-format off
    static const char* const pairs[] = {
        "Auswahllisten", "Lists",
        "%d Gruppen · %d Einträge", "%d groups · %d entries",
        "%d Einträge", "%d entries",
        "%d eigene · %d ausgeblendet", "%d own · %d hidden",
        "Importieren", "Import",
        "Exportieren", "Export",
        "Eintrag hinzufügen", "Add entry",
        "Eigener Eintrag", "Own entry",
        "Hier passt du die Auswahllisten der App an: Einträge ausblenden, umbenennen, als Favorit oder Standard markieren und eigene Einträge ergänzen.",
        "Customize the app's lists here: hide or rename entries, mark favorites or defaults and add your own entries.",
        "%d Kataloge", "%d catalogs",
        "Ansicht und Änderungen für", "View and changes for",
        "Ansicht für", "View for",
        "Für alle", "For all",
        "Nur Fahrzeugart: %s", "Only vehicle type: %s",
        "Nur dieses Fahrzeug (%s)", "Only this vehicle (%s)",
        "In „%s“ suchen", "Search in \"%s\"",
        "Suchen …", "Search …",
        "Ausgeblendete zeigen", "Show hidden",
        "Änderungen verwerfen?", "Discard changes?",
        "Deine Eingaben auf dieser Seite sind noch nicht gespeichert.", "Your input on this page has not been saved yet.",
        "Verwerfen", "Discard",
        "Weiter bearbeiten", "Keep editing",
        "Exportiert nach %s", "Exported to %s",
        "Keine .json-Datei im Datenordner gefunden", "No .json file found in the data folder",
        "Auswahllisten importieren", "Import lists",
        "Importiert: %s", "Imported: %s",
        "Auswahllisten werden importiert …", "Importing lists …",
        "Für alle Fahrzeuge", "For all vehicles",
        "Nur Fahrzeug: %s", "Only vehicle: %s",
        "Neu in dieser Liste", "New in this list",
        "Systemeintrag", "System entry",
        "Name (Deutsch)", "Name (German)",
        "Name (Englisch)", "Name (English)",
        "optional – sonst wie Deutsch", "optional – otherwise as German",
        "Übergeordneter Eintrag", "Parent entry",
        "– oberste Ebene –", "– top level –",
        "Gilt für (ohne Auswahl: alle Fahrzeuge)", "Applies to (none selected: all vehicles)",
        "Gilt für (ohne Auswahl: nur diese Fahrzeugart)", "Applies to (none selected: this vehicle type only)",
        "Gilt für (ohne Auswahl: nur dieses Fahrzeug)", "Applies to (none selected: this vehicle only)",
        "Gilt für (ohne Auswahl: %s)", "Applies to (none selected: %s)",
        "Eigener Anzeigename", "Own display name",
        "Original: %s", "Original: %s",
        "Sichtbar", "Visible",
        "Sonst nicht in der Auswahl", "Otherwise not offered in pickers",
        "Favorit", "Favorite",
        "Steht in der Auswahl ganz oben", "Shown at the top of pickers",
        "Als Vorauswahl (Standard)", "Preselected (default)",
        "Wird bei neuen Einträgen vorgeschlagen", "Suggested for new entries",
        "Übernehmen", "Apply",
        "Zurücksetzen", "Reset",
        "Eintrag löschen", "Delete entry",
        "Zurücksetzen entfernt Anzeigename, Sichtbarkeit, Favorit und Standard für diesen Bereich.",
        "Reset removes display name, visibility, favorite and default for this scope.",
        "Zurückgesetzt", "Reset done",
        "Eigenen Eintrag „%s“ löschen? Untereinträge werden mit gelöscht.", "Delete own entry \"%s\"? Sub-entries are deleted too.",
        "Eintrag nicht gefunden", "Entry not found",
        "Der Eintrag wurde inzwischen gelöscht.", "The entry has been deleted in the meantime.",
        "Bitte einen Namen eingeben.", "Please enter a name.",
        "Gespeichert", "Saved",
        "Gelöscht", "Deleted",
        "Speichern", "Save",
        "Löschen", "Delete",
        "Name", "Name",
        "Quelle", "Source",
        "Gilt für", "Applies to",
        "Nichts gefunden für „%s“", "Nothing found for \"%s\"",
        "Keine Einträge in diesem Bereich", "No entries in this scope",
        "Weitere anzeigen (%d)", "Show more (%d)",
        "Eigen", "Own",
        "System", "System",
        "Standard", "Default",
        "motorisiert", "motorised",
        "Pkw", "Cars",
        "Zweirad", "Two-wheelers",
        "Nutzfahrzeuge", "Commercial vehicles",
        "Anhänger", "Trailers",
        "Landtechnik", "Agricultural",
        "Maschinen", "Machines",
        "Sonstige", "Other",
        "alle", "all",
        "„%s“ ausgeblendet", "\"%s\" hidden",
        "„%s“ wieder sichtbar", "\"%s\" visible again",
    };
    // clang-format on
    RegisterTranslations(pairs);
}

} // namespace kx
