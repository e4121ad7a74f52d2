// The catalogs page: catalog lists of phone and desktop, the scope chips, the search, the desktop's
// right pane with the open item, the export and import of own entries, and the tree list.
#include "pages/catalogs/Catalogs.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/CatalogSave.h"
#include "pages/catalogs/CatalogsLook.h"
#include "pages/catalogs/ScopeChips.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/ScrollBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace kx {

using L = TKXCatalogsLook;

namespace {

// Replaces the %s and %d marks from left to right by the values, whichever letter they carry: "%d
// Gruppen · %d Einträge" with "3" and "41" gives "3 Gruppen · 41 Einträge". Marks beyond the last
// value stay as they are, and surplus values are ignored. Inserted text is not scanned again, so a
// name that holds "%s" itself comes out unchanged.
QString Fill(const QString& text, const QStringList& values) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound is tested before the next character is read, so a percent sign at the very end
        // is copied as text.
        const bool mark =
            text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u's' || text[i + 1] == u'd');
        if (mark && next < values.size()) {
            out += values[next++];
            // Steps over the letter of the mark; the loop's own increment then leaves the mark
            // behind.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString Num(qsizetype n) {
    return QString::number(n);
}

// Reads the vehicle from the repository on each call, so a renamed vehicle shows its new name at
// the next build. An unknown id gives an empty string.
QString VehicleNameOf(const QString& id) {
    const std::optional<TKXVehicle> vehicle = TKXApp::Current().Repo().LoadVehicle(id);
    return vehicle ? vehicle->Name : QString();
}

// Hit testing is off so that a click on the text reaches the pressable row or chip beneath it.
// Callers that would rather shrink the text than cut it set ttFit on the returned label.
TKXLabel* AddLabel(QWidget* parent, const QString& text, const TKXTextStyle& style, TKXAlign align) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetTrimming(ttCharacter);
    label->SetText(text);
    label->SetHitTest(false);
    label->SetAlign(align);
    return label;
}

// A white pane docked on one side of the page, with its own scroll box and a stack in it.
TKXStack* AddPane(QWidget* page, TKXAlign side, double width, int borderSides, const TKXMargins& padding,
                  double gap, QPointer<QWidget>& pane) {
    auto* box = new TKXRectangle(page);
    box->SetWidth(width);
    box->SetFill(TKXTheme::Surface);
    box->SetStroke(TKXTheme::Border);
    box->SetSides(borderSides);
    box->SetHitTest(false);
    box->SetAlign(side);
    // Hands the docked box to the caller besides the returned stack: the page needs the box later
    // to free the pane and to subtract its width in TreeWidth.
    pane = box;
    auto* scroll = new TKXScrollBox(box);
    scroll->SetAlign(alClient);
    TKXScrollBar::Attach(scroll, box, L::PaneScrollBar);
    auto* stack = new TKXStack(scroll);
    stack->SetAlign(alTop);
    stack->SetGap(gap);
    stack->SetPadding(padding);
    return stack;
}

// The data folder's JSON files, in the order the file system gives them.
QFileInfoList JsonFiles() {
    // An empty list covers both a folder without a match and one that can't be read; ImportClick
    // answers both with the same toast.
    return QDir(TKXPaths::DataDir()).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Unsorted);
}

} // namespace

// The id is a vehicle type for scope 1 and a vehicle id for scope 2. Any other scope number reads
// as "for all vehicles" and ignores the id.
QString ScopeText(int scope, const QString& scopeId) {
    if (scope == 1)
        return Fill(Tr("Nur Fahrzeugart: %s"), {TKXApp::Current().Catalog().ItemName(scopeId, IsEnglish())});
    if (scope == 2)
        return Fill(Tr("Nur Fahrzeug: %s"), {VehicleNameOf(scopeId)});
    return Tr("Für alle Fahrzeuge");
}

TKXCatalogHeadLayout CatalogHeadLayout(double favoriteTextWidth) {
    TKXCatalogHeadLayout layout;
    // Whole pixels up, so the text is never cut by a rounding.
    layout.FavoriteWidth = std::max(L::FavoriteColumn, std::ceil(favoriteTextWidth));
    // The heading is centred in its column, so half of the spare width already separates it from
    // the source heading. Were the column 60, the text 50.4 and HeadGap 12, 4.8 would be free on
    // each side and the extra gap would be 7.2, rounded up to 8.
    const double freeBeside = (layout.FavoriteWidth - favoriteTextWidth) / 2;
    // A very wide column can leave more free room than HeadGap asks for; the gap then stays at 0
    // instead of turning negative.
    layout.SourceGap = std::max(0.0, std::ceil(L::HeadGap - freeBeside));
    return layout;
}

// Translates a comma-separated applies-to list into names: "g.car, motorized" gives "Pkw,
// motorisiert". The keys of typeNames must be lower case, because the parts are lowered before the
// lookup.
QString AppliesToText(const QString& appliesTo, const QHash<QString, QString>& typeNames) {
    static const char* const KGroups[][2] = {
        {"car", "Pkw"},          {"twowheel", "Zweirad"}, {"commercial", "Nutzfahrzeuge"},
        {"trailer", "Anhänger"}, {"agri", "Landtechnik"}, {"machine", "Maschinen"},
        {"other", "Sonstige"},
    };
    QStringList names;
    for (const QString& raw : appliesTo.split(u',')) {
        const QString part = raw.trimmed();
        // Blank parts and the star add no name, so an empty list or a lone "*" ends as "alle".
        if (part.isEmpty() || part == u'*')
            continue;
        QString name;
        if (part.compare(QLatin1String("motorized"), Qt::CaseInsensitive) == 0) {
            name = Tr("motorisiert");
        } else if (part.startsWith(QLatin1String("g."), Qt::CaseInsensitive)) {
            const QString group = part.mid(2).toLower();
            // A group key that is not in the table leaves the name empty, and the part is then
            // dropped.
            for (const auto& g : KGroups)
                if (group == QLatin1String(g[0]))
                    name = Tr(g[1]);
        } else {
            // A part without an entry in the map is shown as written, so an unknown type stays
            // recognisable.
            name = typeNames.value(part.toLower(), part);
        }
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        return Tr("alle");
    // Five names become the first three followed by " +2"; exactly three are shown without a
    // suffix.
    QString text = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3)
        text += QStringLiteral(" +") + Num(names.size() - 3);
    return text;
}

// Packs four fields in a fixed order for the item page, for instance "vehicle_type|new|0|" for a
// new entry in scope 0, where the last field stays empty. The separator is not escaped, so none of
// the parts may contain it.
QString CatalogItemParam(const QString& catalog, const QString& itemId, int scope, const QString& scopeId) {
    return QStringList({catalog, itemId, Num(scope), scopeId}).join(u'|');
}

// ---- catalogs page ----

TKXCatalogsPage::TKXCatalogsPage(QWidget* parent) : TKXPage(parent), FLimit(L::FirstLimit) {}

TKXCatalogsPage::~TKXCatalogsPage() = default;

double TKXCatalogsPage::ContentMaxWidth() const {
    return IsMobile() ? L::PhoneMaxWidth : L::DesktopMaxWidth;
}

// The answer depends on FCatalog, so BuildContent takes over the page's parameter before it asks.
bool TKXCatalogsPage::IsPhoneList() const {
    return IsMobile() && FCatalog.isEmpty();
}

// Fills FDefs on demand when it is empty, without scope keys, since the names are all that is
// needed here; BuildContent replaces it with the list counted in the scope. A key without a
// definition is returned as its own name.
QString TKXCatalogsPage::CatalogName(const QString& key) {
    if (FDefs.empty())
        FDefs = TKXApp::Current().Catalog().CatalogDefs();
    for (const TKXCatalogInfo& def : FDefs)
        if (def.Key == key)
            return IsEnglish() ? def.NameEn : def.NameDe;
    return key;
}

QString TKXCatalogsPage::Title() const {
    const bool phoneList = IsMobile() && !IsDetail() && Param().isEmpty();
    if (FCatalog.isEmpty() || phoneList)
        return Tr("Auswahllisten");
    // The cast is needed because CatalogName may fill FDefs, while the title is asked for on a
    // const page.
    return const_cast<TKXCatalogsPage*>(this)->CatalogName(FCatalog);
}

QString TKXCatalogsPage::Subtitle() const {
    if (FCatalog.isEmpty() || IsPhoneList())
        return {};
    // Counted from the loaded items and not from the visible rows, so neither the search nor
    // collapsed groups change these numbers.
    const TKXCatalogStats stats = CatalogStats(FItems);
    const QString count =
        FHier ? Fill(Tr("%d Gruppen · %d Einträge"), {Num(stats.Groups), Num(stats.Positions)})
              : Fill(Tr("%d Einträge"), {Num(stats.Positions)});
    return Tr("Auswahllisten") + QStringLiteral(" · ") + count + QStringLiteral(" · ") +
           Fill(Tr("%d eigene · %d ausgeblendet"), {Num(stats.Own), Num(stats.Hidden)});
}

// Asks the app anew each time, so the id follows a change of the current vehicle. Code that acts
// later, after a question or from the queue, takes the id beforehand to stay with what the user
// clicked on.
QString TKXCatalogsPage::CurrentScopeId(int scope) const {
    TKXApp& app = TKXApp::Current();
    if (scope == 1)
        return app.CurrentVehicleType();
    if (scope == 2)
        return app.CurrentVehicleId();
    return {};
}

// The panes are children of the page and not of FBody, so they need freeing on their own. Both
// pointers are cleared at once, which stops TreeWidth from subtracting a pane that is on its way
// out.
void TKXCatalogsPage::FreePanes() {
    FreeControlLater(FLeftPane);
    FreeControlLater(FRightPane);
    FLeftPane = nullptr;
    FRightPane = nullptr;
}

void TKXCatalogsPage::BuildContent() {
    // Changes are tracked on the desktop alone, because there the editor stands inside this page;
    // the phone opens an item by pushing another page.
    FTrackChanges = !IsMobile();
    FreePanes();
    // With FList at null, FillList returns at once; on the phone's list of catalogs it stays that
    // way.
    FList = nullptr;
    FSearch = nullptr;
    FScopeChips = nullptr;
    TKXApp& app = TKXApp::Current();
    // Without a current vehicle the scopes 1 and 2 have no id to work with, so the page falls back
    // to "for all".
    if (FScope != 0 && CurrentScopeId(FScope).isEmpty())
        FScope = 0;
    // The list of catalogs counts in the page's scope, as the chosen catalog's header does.
    QString typeKey, vehicleId;
    ScopeKeys(FScope, CurrentScopeId(FScope), typeKey, vehicleId);
    FDefs = app.Catalog().CatalogDefs(typeKey, vehicleId);
    // The parameter is just the starting value: once a catalog is chosen, rebuilds keep it.
    if (FCatalog.isEmpty())
        FCatalog = Param();
    // The desktop has no separate page for the list, so it opens the first catalog when none was
    // named.
    if (FCatalog.isEmpty() && !IsMobile() && !FDefs.empty())
        FCatalog = FDefs.front().Key;
    ClearHeaderActions();
    if (IsPhoneList()) {
        AddHeaderAction(
            QStringLiteral("download"), Tr("Importieren"), [this](QObject*) { ImportClick(); },
            TKXTheme::OutlineButton);
        AddHeaderAction(
            QStringLiteral("upload"), Tr("Exportieren"), [this](QObject*) { ExportClick(); },
            TKXTheme::OutlineButton);
        BuildCatalogList();
        return;
    }
    // Has to run before the editor is refreshed and the list is built, as both panes and the tree
    // show the state of this load.
    LoadItems();
    // Decides what becomes of the open entry on a rebuild. A new one keeps its inputs and moves to
    // the shown scope. An existing one is read again if it has no unsaved input or belongs to
    // another scope; unsaved input in the same scope survives, for example when DataChanged
    // rebuilds the page.
    if (FEdit) {
        if (FEdit->IsNew) {
            // With the scope its id: a new item is stored for the scope the view shows.
            FEdit->Scope = FScope;
            FEdit->ScopeId = CurrentScopeId(FScope);
        } else if (FEdit->Valid && (!EditIsDirty() || FEdit->Scope != FScope)) {
            FEdit->Load(FCatalog, FEdit->ItemId, FScope, CurrentScopeId(FScope));
            // The freshly loaded values become the reference, otherwise EditIsDirty would compare
            // them with the previous load.
            TakeSnapshot();
        }
        // Drops an entry that could not be loaded again or that belongs to another catalog, before
        // BuildRightPane would show it.
        if (!FEdit->Valid || FEdit->Catalog != FCatalog)
            FEdit.reset();
    }
    if (!FEdit)
        FDirty = false;
    if (IsMobile()) {
        AddHeaderAction(
            QStringLiteral("plus"), Tr("Eintrag hinzufügen"), [this](QObject*) { AddClick(); },
            TKXTheme::PrimaryButton);
    } else {
        AddHeaderAction(
            QStringLiteral("download"), Tr("Importieren"), [this](QObject*) { ImportClick(); },
            TKXTheme::OutlineButton);
        AddHeaderAction(
            QStringLiteral("upload"), Tr("Exportieren"), [this](QObject*) { ExportClick(); },
            TKXTheme::OutlineButton);
        AddHeaderAction(
            QStringLiteral("plus"), Tr("Eigener Eintrag"), [this](QObject*) { AddClick(); },
            TKXTheme::PrimaryButton);
        // Both panes must stand before BuildDetail, because the list it fills takes their widths
        // into account when choosing its columns.
        BuildLeftPane();
        BuildRightPane();
    }
    BuildDetail();
}

void TKXCatalogsPage::LoadItems() {
    TKXApp& app = TKXApp::Current();
    QString typeKey, vehicleId;
    ScopeKeys(FScope, CurrentScopeId(FScope), typeKey, vehicleId);
    FItems = app.Catalog().Items(FCatalog, typeKey, vehicleId, true, IsEnglish());
    // A single item below the top level makes the catalog a tree: rows then reserve a chevron
    // column, and the subtitle counts groups too.
    FHier = std::any_of(FItems.begin(), FItems.end(), [](const TKXCatalogItem& r) { return r.Level > 0; });
    // The type names are read once and kept. This test must come before the vehicle loop, which
    // fills the same map and would make it look loaded.
    if (FTypeNames.isEmpty())
        for (const TKXCatalogItem& type :
             app.Catalog().Items(QStringLiteral("vehicle_type"), {}, {}, true, IsEnglish()))
            FTypeNames.insert(type.Id.toLower(), type.Name);
    // An item made for one vehicle names it in its applies-to; names change, so they are read each time.
    for (const TKXVehicle& vehicle : app.Repo().Vehicles(/*includeArchived=*/true))
        FTypeNames.insert(VehicleAppliesTo(vehicle.Id).toLower(), vehicle.Name);
}

void TKXCatalogsPage::BuildCatalogList() {
    TKXKit::Text(
        FBody,
        Tr("Hier passt du die Auswahllisten der App an: Einträge ausblenden, umbenennen, als Favorit oder "
           "Standard markieren und eigene Einträge ergänzen."),
        L::Intro);
    TKXCard* card = TKXKit::ListCard(FBody);
    for (const TKXCatalogInfo& def : FDefs) {
        // The click handler gets its own copy of the key, as def points into FDefs, which the next
        // build replaces.
        const QString key = def.Key;
        TKXKit::ListRow(
            card, QStringLiteral("tag"), TKXTheme::AccentPale, TKXTheme::Accent, CatalogName(key),
            Fill(Tr("%d Einträge"), {Num(def.Count)}), {}, {},
            [this, key](QObject*) { CatalogRowClick(key); }, true);
    }
}

void TKXCatalogsPage::BuildLeftPane() {
    TKXStack* stack = AddPane(this, alLeft, L::LeftPaneWidth, sdTop | sdRight, L::LeftStackPadding,
                              L::LeftStackGap, FLeftPane);
    TKXLabel* heading =
        AddLabel(TKXKit::Row(stack, L::PaneHeadingHeight),
                 Fill(Tr("%d Kataloge"), {Num(FDefs.size())}).toUpper(), L::PaneHeading, alClient);
    heading->SetMargins(TKXMargins(L::PaneHeadingIndent, 0, 0, 0));
    for (const TKXCatalogInfo& def : FDefs) {
        // Copied for the same reason as in the phone's list: the handler outlives the loop and may
        // outlive this FDefs.
        const QString key = def.Key;
        const bool selected = key == FCatalog;
        auto* row = new TKXPressable(stack);
        row->SetHeight(L::PaneRowHeight);
        row->SetRadius(L::PaneRowRadius);
        row->SetPadding(TKXMargins(L::PaneRowPadX, 0, L::PaneRowPadX, 0));
        row->SetSelected(selected);
        OnClick(row, this, [this, key](QObject*) { CatalogRowClick(key); });
        TKXLabel* count =
            AddLabel(row, Num(def.Count), selected ? L::PaneCountSelected : L::PaneCount, alRight);
        count->SetWidth(L::PaneCountWidth);
        count->SetHAlign(taTrailing);
        // A long catalog name shrinks and takes a second line in the row before it loses its end.
        AddLabel(row, CatalogName(key), selected ? L::PaneNameSelected : L::PaneName, alClient)
            ->SetTrimming(ttFit);
    }
}

// Also called outside a full build, by OpenItem and AddClick, so it removes the previous pane
// itself. Without an open entry it stops there, which is how the pane disappears.
void TKXCatalogsPage::BuildRightPane() {
    FreeControlLater(FRightPane);
    FRightPane = nullptr;
    if (!FEdit || IsMobile())
        return;
    TKXStack* stack = AddPane(this, alRight, L::RightPaneWidth, sdTop | sdLeft, L::RightStackPadding,
                              L::RightStackGap, FRightPane);
    // The page keeps ownership of FEdit and the view works on it through a plain pointer, so
    // whatever resets or reloads FEdit must have this pane built anew as well.
    auto* view = new TKXCatalogEditorView(stack, FEdit.get(), this, true);
    // What was just stored becomes the new reference; without this the next click elsewhere would
    // ask about changes that are already saved.
    view->OnStored = [this] {
        TakeSnapshot();
        FDirty = false;
    };
    view->OnClose = [this] {
        ConfirmDiscard([this] {
            FEdit.reset();
            // Queued, because the call comes out of the view that the rebuild frees.
            QueueToMain(this, [this] { Rebuild(); });
        });
    };
    view->Build(stack);
}

// Draws its own check box from FShowHidden at build time. The click doesn't repaint the chip but
// flips the flag and rebuilds the page.
void TKXCatalogsPage::AddShowHiddenChip(QWidget* parent, TKXAlign align) {
    const QString caption = Tr("Ausgeblendete zeigen");
    auto* chip = new TKXPressable(parent);
    chip->SetHeight(L::HiddenChipHeight);
    chip->SetRadius(L::HiddenChipRadius);
    chip->SetPadding(L::HiddenChipPadding);
    chip->SetWidth(TextWidth(caption, L::HiddenCaption) + L::HiddenChipExtra);
    // Docked right, the chip has the search box to its left and needs a gap there; on the phone it
    // stands in a row of its own.
    if (align == alRight)
        chip->SetMargins(TKXMargins(L::HiddenChipGap, 0, 0, 0));
    chip->SetAlign(align);
    OnClick(chip, this, [this](QObject*) { ShowHiddenClick(); });
    auto* box = new TKXRectangle(chip);
    box->SetWidth(L::HiddenBox);
    box->SetRadius(L::HiddenBoxRadius);
    box->SetStrokeThickness(L::HiddenBoxStroke);
    box->SetFill(FShowHidden ? TKXTheme::Brand : TKXTheme::Surface);
    box->SetStroke(FShowHidden ? TKXTheme::Brand : L::HiddenBoxOff);
    box->SetHitTest(false);
    box->SetAlign(alLeft);
    if (FShowHidden) {
        TKXIcon* check = CreateIcon(box, QStringLiteral("check"), TKXTheme::OnDark, L::HiddenCheck);
        check->SetStroke(L::HiddenCheckStroke);
        check->SetAlign(alCenter);
    }
    TKXLabel* label = AddLabel(chip, caption, L::HiddenCaption, alClient);
    label->SetMargins(TKXMargins(L::HiddenCaptionGap, 0, 0, 0));
}

void TKXCatalogsPage::BuildDetail() {
    TKXApp& app = TKXApp::Current();
    const bool phone = IsMobile();
    if (phone)
        TKXKit::Text(FBody, Tr("Ansicht und Änderungen für"), L::ScopeCaption);
    // The chip keys are the scope numbers as text; ScopeChange turns them back into a number.
    std::vector<TKXScopeChip> scopes{{QStringLiteral("0"), Tr("Für alle"), {}, {}}};
    const QString vehicleId = app.CurrentVehicleId();
    // The two narrower scopes need a vehicle, so without one a single chip remains, in line with
    // the fallback in BuildContent.
    if (!vehicleId.isEmpty()) {
        const QString typeId = app.CurrentVehicleType();
        const QString typeName = app.Catalog().ItemName(typeId, IsEnglish());
        const QString vehicleName = VehicleNameOf(vehicleId);
        // The phone's chips show the bare name, so their caption is nothing but the mark that the
        // name goes into.
        const QString name = QStringLiteral("%s");
        if (phone) {
            scopes.push_back({QStringLiteral("1"), name, typeName, TKXKit::VehicleIcon(typeId)});
            scopes.push_back({QStringLiteral("2"), name, vehicleName, {}});
        } else {
            scopes.push_back({QStringLiteral("1"), Tr("Nur Fahrzeugart: %s"), typeName, {}});
            scopes.push_back({QStringLiteral("2"), Tr("Nur dieses Fahrzeug (%s)"), vehicleName, {}});
        }
    }
    auto* scopeRow = new TKXScopeRow(FBody, phone ? QString() : Tr("Ansicht für"), std::move(scopes));
    TKXSegmented* chips = scopeRow->Chips();
    // Selected before the listener is attached, so that showing the current scope can't be taken
    // for a click.
    chips->SetSelected(Num(FScope));
    Listen(chips, &TKXSegmented::Changed, this,
           [this](QObject* sender) { ScopeChange(static_cast<TKXSegmented*>(sender)->Selected()); });
    FScopeChips = chips;
    if (phone)
        AddShowHiddenChip(TKXKit::Row(FBody, L::ScopeRow), alLeft);

    TKXControl* searchRow = TKXKit::Row(FBody, L::SearchRow);
    if (!phone)
        AddShowHiddenChip(searchRow, alRight);
    auto* box = new TKXRectangle(searchRow);
    box->SetAlign(alClient);
    box->SetFill(TKXTheme::Surface);
    box->SetStroke(TKXTheme::InputBorder);
    box->SetRadius(L::SearchRadius);
    box->SetPadding(TKXMargins(L::SearchPadX, 0, L::SearchPadX, 0));
    CreateIcon(box, QStringLiteral("search"), TKXTheme::TextMuted, L::SearchGlyph)->SetAlign(alLeft);
    auto* edit = new QLineEdit(box);
    edit->setFrame(false);
    StyleInput(edit, L::SearchInput);
    // The text is restored before textChanged is connected. The other way round, each rebuild with
    // a filter would run SearchChange and throw away the limit raised by "Weitere anzeigen".
    edit->setText(FFilter);
    SetDock(edit, alClient, TKXMargins(L::SearchGap, 0, 0, 0));
    edit->show();
    const QString longPrompt = Fill(Tr("In „%s“ suchen"), {CatalogName(FCatalog)});
    // Measures the long prompt against the box and falls back to the short one when it doesn't
    // fit. It runs once now and again on each resize, since the box changes its width with the
    // page.
    const auto fitPrompt = [edit, box, longPrompt] {
        const bool fits = TextWidth(longPrompt, L::SearchInput) + L::SearchPromptExtra <= box->Width();
        edit->setPlaceholderText(fits ? longPrompt : Tr("Suchen …"));
    };
    fitPrompt();
    Listen(box, &TKXControl::Resized, this, [fitPrompt](QObject*) { fitPrompt(); });
    Listen(edit, &QLineEdit::textChanged, this, [this, edit](QObject*) { SearchChange(edit->text()); });
    box->Realign();
    FSearch = edit;
    FSearchEdit = edit;

    FList = TKXKit::ListCard(FBody);
    FillList();
}

// The phone pushes a page with the key as its parameter, while the desktop switches in place and
// first asks about unsaved input. A click on the catalog already shown does nothing there.
void TKXCatalogsPage::CatalogRowClick(const QString& key) {
    if (IsMobile()) {
        Shell()->Push(QStringLiteral("catalog_view"), key);
        return;
    }
    if (key != FCatalog)
        ConfirmDiscard([this, key] { SelectCatalog(key); });
}

void TKXCatalogsPage::SelectCatalog(const QString& key) {
    if (key == FCatalog)
        return;
    FCatalog = key;
    // Filter, expanded groups, row limit and open entry belong to the old catalog and start
    // afresh. The scope and the "show hidden" switch are kept.
    FFilter.clear();
    FExpanded.clear();
    FLimit = L::FirstLimit;
    FEdit.reset();
    // The clicked row lives in the left pane, which the rebuild frees, so the work waits until the
    // click is over. Scrolling to the top comes after the rebuild, when the new content is in
    // place.
    QueueToMain(this, [this] {
        Rebuild();
        Scroll()->SetViewportPosition(QPointF(0, 0));
    });
}

// The mark alone is not enough: the contents must differ from the snapshot too. A name that is
// changed and then typed back to its old form therefore raises no question.
bool TKXCatalogsPage::EditIsDirty() const {
    return FDirty && FEdit && FEdit->Valid && FEdit->Snapshot() != FEditSnap;
}

// Belongs after each load and each store of the entry. Without an open entry the snapshot is
// empty.
void TKXCatalogsPage::TakeSnapshot() {
    FEditSnap = FEdit ? FEdit->Snapshot() : QString();
}

// Runs proc at once if there is nothing to lose, otherwise after the user agrees to discard. If
// the user goes on editing, proc isn't run, so callers must put their whole change of state inside
// it.
void TKXCatalogsPage::ConfirmDiscard(std::function<void()> proc) {
    if (!EditIsDirty()) {
        FDirty = false;
        proc();
        return;
    }
    // The answer may come when the page is already gone, and proc captures the page as a plain
    // pointer, so it is run only while self is still set.
    QPointer<TKXCatalogsPage> self(this);
    Shell()->ConfirmEx(Tr("Änderungen verwerfen?"),
                       Tr("Deine Eingaben auf dieser Seite sind noch nicht gespeichert."), Tr("Verwerfen"),
                       Tr("Weiter bearbeiten"), [self, proc = std::move(proc)] {
                           if (!self)
                               return;
                           // Cleared before proc, so that a rebuild started by it sees a clean
                           // entry and loads the stored values over the discarded input.
                           self->FDirty = false;
                           proc();
                       });
}

void TKXCatalogsPage::ScopeChange(const QString& key) {
    bool ok = false;
    int scope = key.toInt(&ok);
    // A key that is no number counts as "for all".
    if (!ok)
        scope = 0;
    // Taken before FDirty is overwritten below: the comparison with the snapshot tells real input
    // from a mark left by the click.
    const bool dirty = EditIsDirty();
    // The chips show the new scope only once the question is answered.
    if (dirty && FScopeChips)
        FScopeChips->SetSelected(Num(FScope));
    FDirty = dirty; // the chip click itself marked the page
    ConfirmDiscard([this, scope] {
        FScope = scope;
        QueueToMain(this, [this] { Rebuild(); });
    });
}

// Asks no question, because the scope stays the same and BuildContent then keeps unsaved input.
// The rebuild is queued since it replaces the clicked chip.
void TKXCatalogsPage::ShowHiddenClick() {
    FShowHidden = !FShowHidden;
    QueueToMain(this, [this] { Rebuild(); });
}

// Refills the list directly instead of rebuilding the page, so the search field stays in place
// with its focus and cursor. A new search starts again at the first limit.
void TKXCatalogsPage::SearchChange(const QString& text) {
    FFilter = text;
    FLimit = L::FirstLimit;
    FillList();
}

void TKXCatalogsPage::OpenItem(const QString& itemId) {
    // Scope and id are fixed at the click, so a question in between can't shift the item to
    // another scope.
    const int scope = FScope;
    const QString scopeId = CurrentScopeId(scope);
    if (IsMobile()) {
        Shell()->Push(QStringLiteral("catalog_item"), CatalogItemParam(FCatalog, itemId, scope, scopeId));
        return;
    }
    // Another click on the open item is ignored; loading it again would wipe the input.
    if (FEdit && FEdit->Valid && !FEdit->IsNew && FEdit->ItemId == itemId)
        return;
    ConfirmDiscard([this, itemId, scope, scopeId] {
        if (!FEdit)
            FEdit = std::make_unique<TKXCatalogEdit>();
        FEdit->Load(FCatalog, itemId, scope, scopeId);
        // An item that can't be loaded leaves no entry behind, and BuildRightPane then shows no
        // pane.
        if (!FEdit->Valid)
            FEdit.reset();
        TakeSnapshot();
        // The pane comes first, because its width decides through TreeWidth whether the list has
        // room for the wide columns. The list is refilled to move the selection as well.
        QueueToMain(this, [this] {
            BuildRightPane();
            FillList();
        });
    });
}

void TKXCatalogsPage::AddClick() {
    if (FCatalog.isEmpty())
        return;
    const QString scopeId = CurrentScopeId(FScope);
    if (IsMobile()) {
        // The word "new" takes the place of the item id in the parameter.
        Shell()->Push(QStringLiteral("catalog_item"),
                      CatalogItemParam(FCatalog, QStringLiteral("new"), FScope, scopeId));
        return;
    }
    ConfirmDiscard([this, scopeId] {
        if (!FEdit)
            FEdit = std::make_unique<TKXCatalogEdit>();
        FEdit->LoadNew(FCatalog, FScope, scopeId);
        // Taken right after the empty form is set up, so a new entry nobody has typed into closes
        // without a question.
        TakeSnapshot();
        QueueToMain(this, [this] {
            BuildRightPane();
            FillList();
        });
    });
}

void TKXCatalogsPage::ExportClick() {
    const QString name = QStringLiteral("Auswahllisten_") +
                         TKXClock::NowLocal().toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
                         QStringLiteral(".json");
    // Written to the data folder, the same place ImportClick lists, so an export can be picked
    // there again. The name goes down to the minute: two exports within one minute share a path.
    const QString path = QDir(TKXPaths::DataDir()).filePath(name);
    RunGuarded(this, "export lists", [&] {
        FailAs("Export fehlgeschlagen: %1", [&] {
            // The three bytes in front are the UTF-8 byte order mark, which lets programs that
            // look for it recognise the encoding of the umlauts.
            WritePrivateFile(path, "\xEF\xBB\xBF" + TKXApp::Current().Catalog().ExportOwnJson().toUtf8());
        });
        Shell()->Toast(Fill(Tr("Exportiert nach %s"), {QDir::toNativeSeparators(path)}), false);
    });
}

void TKXCatalogsPage::ImportClick() {
    // Lists whatever JSON files lie in the folder, not just those named like an export; their
    // content is first looked at during the import.
    const QFileInfoList files = JsonFiles();
    if (files.isEmpty()) {
        Shell()->Toast(Tr("Keine .json-Datei im Datenordner gefunden"), true);
        return;
    }
    std::vector<TKXChoiceItem> items;
    for (const QFileInfo& file : files)
        items.push_back({file.absoluteFilePath(), file.fileName(), 0, QStringLiteral("file")});
    QPointer<TKXCatalogsPage> self(this);
    Shell()->ShowPicker(Tr("Auswahllisten importieren"), items, {}, [self](const QString& path) {
        // An empty path means nothing was picked, and the page may have closed while the picker
        // was open.
        if (self && !path.isEmpty())
            RunGuarded(self, "import lists", [&] { self->ImportFile(path); });
    });
}

void TKXCatalogsPage::ImportFile(const QString& path) {
    // One import at a time: a second choice is ignored while the first is still running.
    if (Importing())
        return;
    // The catalog service holds the store's lock for each call, so the worker may use it; the file is
    // read there too. Once written, the data is announced even when the page is gone by then.
    TKXCatalog* catalog = &TKXApp::Current().Catalog();
    QPointer<TKXCatalogsPage> self(this);
    FImport = TKXPageWork::Start(
        *this, Tr("Auswahllisten werden importiert …"),
        [catalog, path](const TKXWorkProgress& progress) { ImportCatalogFile(*catalog, path, progress); },
        [self, path](std::exception_ptr error) {
            if (!error)
                CatalogImported(TKXApp::Current());
            if (!self)
                return;
            RunGuarded(self, "import lists", [&] {
                FailAs("Import fehlgeschlagen: %1", [&] {
                    // The worker's error is thrown again here, on the page's side, so that it
                    // passes through the same FailAs and RunGuarded pair as an error of the
                    // export.
                    if (error)
                        std::rethrow_exception(error);
                });
                self->Shell()->Toast(Fill(Tr("Importiert: %s"), {QFileInfo(path).fileName()}), false);
            });
        },
        wsWithWindow);
}

// ---- tree list ----

double TKXCatalogsPage::TreeWidth() const {
    // The panes lie on the page and take their room from its width. The casts hold because AddPane
    // puts nothing but a TKXRectangle into these pointers.
    double width = Width() - L::TreeSideRoom;
    if (FLeftPane)
        width -= static_cast<TKXControl*>(FLeftPane.data())->Width();
    if (FRightPane)
        width -= static_cast<TKXControl*>(FRightPane.data())->Width();
    return width;
}

// Builds the header and rows again from the loaded FItems without reading the store, which keeps
// it cheap enough for each keystroke and expansion.
void TKXCatalogsPage::FillList() {
    if (!FList)
        return;
    const bool phone = IsMobile();
    // Fixed once per fill and read again by AddTreeRow, so rows made later while scrolling have
    // the same columns as the header.
    FWide = !phone && TreeWidth() > L::WideTree;
    FList->BeginUpdate();
    delete FTree; // its spacers go with the card's children
    FList->Clear();
    if (!phone) {
        TKXControl* header = TKXKit::Row(FList, L::HeaderRow);
        header->SetPadding(TKXMargins(L::HeaderPadX, 0, L::HeaderPadX, 0));
        AddLabel(header, Tr("Sichtbar").toUpper(), L::HeaderLabel, alLeft)->SetWidth(L::VisibleColumn);
        const QString favoriteText = Tr("Favorit").toUpper();
        const TKXCatalogHeadLayout heads = CatalogHeadLayout(TextWidth(favoriteText, L::HeaderLabel));
        // The right-hand headings are added in the same order as the cells in AddTreeRow:
        // favourite, source, applies-to. Changing one order without the other would put headings
        // over the wrong cells.
        TKXLabel* favorite = AddLabel(header, favoriteText, L::HeaderLabel, alRight);
        favorite->SetWidth(heads.FavoriteWidth);
        favorite->SetHAlign(taCenter);
        TKXLabel* source = AddLabel(header, Tr("Quelle").toUpper(), L::HeaderLabel, alRight);
        source->SetWidth(FWide ? L::SourceWide : L::SourceNarrow);
        source->SetMargins(TKXMargins(0, 0, heads.SourceGap, 0));
        source->SetHAlign(taTrailing);
        if (FWide) {
            TKXLabel* applies = AddLabel(header, Tr("Gilt für").toUpper(), L::HeaderLabel, alRight);
            applies->SetTrimming(ttFit); // three type names in the fixed column
            applies->SetWidth(L::AppliesColumn);
            applies->SetMargins(TKXMargins(L::AppliesGap, 0, 0, 0));
        }
        AddLabel(header, Tr("Name").toUpper(), L::HeaderLabel, alClient)
            ->SetMargins(TKXMargins(L::NameIndent, 0, 0, 0));
    }
    // Holds positions in FItems, not items, after filter, expanded groups and the hidden switch
    // have been applied.
    const std::vector<int> rows = VisibleRows(FItems, FFilter, &FExpanded, FShowHidden);
    // With 450 matching rows and a limit of 200, 200 rows go into the list and the button below
    // offers the remaining 250.
    const int added = std::min(int(rows.size()), FLimit);
    AddTreeRows(std::vector<int>(rows.begin(), rows.begin() + added), phone);
    if (rows.empty()) {
        TKXControl* row = TKXKit::Row(FList, L::EmptyRow);
        // Trimmed, so a filter of mere blanks gives the plain message instead of a search for
        // nothing.
        const QString search = FFilter.trimmed();
        AddLabel(row,
                 search.isEmpty() ? Tr("Keine Einträge in diesem Bereich")
                                  : Fill(Tr("Nichts gefunden für „%s“"), {search}),
                 L::EmptyText, alClient)
            ->SetMargins(TKXMargins(L::EmptyIndent, 0, 0, 0));
    }
    if (int(rows.size()) > added) {
        TKXControl* row = TKXKit::Row(FList, L::EmptyRow);
        row->SetPadding(L::MorePadding);
        TKXKit::Button(row, Fill(Tr("Weitere anzeigen (%d)"), {Num(int(rows.size()) - added)}),
                       TKXTheme::OutlineButton, [this](QObject*) { MoreClick(); })
            ->SetAlign(alCenter);
    }
    FList->EndUpdate();
    // The card's height has changed with its rows, so the body that holds it is laid out after it.
    FList->Relayout();
    FBody->Relayout();
}

// The tree's rows are made as they come near the view: a few "Weitere anzeigen" steps give a list of
// well over a thousand rows, which would all be made again on every expansion, search keystroke or star.
// They stand in the card between the header and the "more" row, so the card rounds the fill of its
// first and last row as before.
void TKXCatalogsPage::AddTreeRows(std::vector<int> rows, bool phone) {
    if (rows.empty())
        return;
    const bool english = IsEnglish();
    // Heights are worked out for rows that don't exist yet, so the rule must match the one in
    // AddTreeRow; otherwise the space kept free and the finished row would differ.
    std::vector<double> heights;
    heights.reserve(rows.size());
    for (const int index : rows)
        heights.push_back(phone && ItemHasAlias(FItems[index], english) ? L::RowAliasedPhone : L::Row);
    // The callback is used long after this function has returned, so the row numbers live in
    // shared storage that it keeps alive.
    const auto shown = std::make_shared<const std::vector<int>>(std::move(rows));
    // On the desktop the header row stands above the first row, which then has a divider as every row.
    FTree = new TKXLazyRows(
        FList, Scroll(), heights,
        [this, shown](int i, TKXStack* list) {
            RunGuarded(this, "catalog row", [&] { AddTreeRow(list, (*shown)[static_cast<size_t>(i)]); });
        },
        !phone);
}

void TKXCatalogsPage::AddTreeRow(QWidget* list, int index) {
    const TKXCatalogItem& r = FItems[index];
    const bool phone = IsMobile();
    const bool english = IsEnglish();
    const bool hasChildren = RowHasChildren(FItems, index);
    const bool expanded = hasChildren && FExpanded.value(r.Id, false);
    const bool aliased = ItemHasAlias(r, english);
    const bool searching = !FFilter.trimmed().isEmpty();
    // Handlers get copies of the id and flags, because r refers into FItems, which the next load
    // replaces.
    const QString id = r.Id;

    auto* row = new TKXPressable(list);
    row->SetHeight(phone && aliased ? L::RowAliasedPhone : L::Row);
    row->SetPadding(L::RowPadding);
    OnClick(row, this, [this, id](QObject*) { OpenItem(id); });
    // The open item's colour wins over the tint of a group. An open entry without an id marks no
    // row.
    if (!phone && FEdit && FEdit->ItemId == r.Id && !r.Id.isEmpty()) {
        row->SetSelectedColor(TKXTheme::SelectedFill);
        row->SetSelected(true);
    } else if (hasChildren && !searching) {
        row->SetSelectedColor(L::GroupTint);
        row->SetSelected(true);
    }

    // left: eye, indent, chevron
    TKXPressable* eye = TKXKit::IconButton(
        row, r.Hidden ? QStringLiteral("eye_off") : QStringLiteral("eye"),
        [this, id, hidden = r.Hidden](QObject*) { ApplyLater(id, hidden ? caShow : caHide); },
        r.Hidden ? TKXTheme::TextMuted : TKXTheme::Accent, 0, L::EyeButton);
    eye->SetMargins(TKXMargins(0, L::EyeInset, 0, L::EyeInset));
    eye->SetAlign(alLeft);
    // A spacer of one step per level, so a row on level 2 starts two steps further in.
    if (r.Level > 0) {
        TKXControl* indent = TKXKit::Row(row, 0);
        indent->SetWidth(r.Level * L::LevelIndent);
        indent->SetAlign(alLeft);
    }
    if (FHier) {
        if (hasChildren && !searching) {
            TKXPressable* chevron = TKXKit::IconButton(
                row, expanded ? QStringLiteral("chevron_down") : QStringLiteral("chevron_right"),
                [this, id](QObject*) { ToggleExpand(id); }, TKXTheme::Brand, 0, L::ChevronButton);
            chevron->SetMargins(TKXMargins(0, L::ChevronInset, 0, L::ChevronInset));
            chevron->SetAlign(alLeft);
        } else {
            // Leaves and rows found by a search get an empty space as wide as the chevron, which
            // keeps names of one level in line. Flat catalogs skip the column.
            TKXControl* space = TKXKit::Row(row, 0);
            space->SetWidth(L::ChevronButton);
            space->SetAlign(alLeft);
        }
    }

    // right: star, source badges, applies-to
    TKXPressable* star = TKXKit::IconButton(
        row, QStringLiteral("star"),
        [this, id, favorite = r.Favorite](QObject*) { ApplyLater(id, favorite ? caUnfavorite : caFavorite); },
        r.Favorite ? TKXTheme::Action : L::StarOff, 0, L::StarButton);
    star->SetMargins(phone ? L::StarPhone : L::StarDesktop);
    star->SetAlign(alRight);
    TKXControl* source = TKXKit::Row(row, 0);
    source->SetAlign(alRight);
    // The desktop needs the fixed width of the heading above. The phone has no header, so the
    // width starts at 0 and grows with each badge, leaving the rest to the name.
    double sourceWidth = phone ? 0 : (FWide ? L::SourceWide : L::SourceNarrow);
    const auto badge = [&](const QString& text, TKXDueStatus status) {
        TKXRectangle* b = TKXKit::Badge(source, text, status);
        b->SetMargins(L::BadgeMargins);
        b->SetAlign(alRight);
        if (phone)
            sourceWidth += b->Width() + L::BadgeGapPhone;
    };
    // The narrow list gives a default entry just the "Standard" badge, while the wide one shows
    // its origin too. The phone leaves out "System", so an ordinary entry has no badge there.
    if (!r.IsDefault || FWide) {
        if (!r.IsSystem)
            badge(Tr("Eigen"), dsSoon);
        else if (!phone)
            badge(Tr("System"), dsNone);
    }
    if (r.IsDefault)
        badge(Tr("Standard"), dsGood);
    // Must follow the badges, since on the phone they have only now added up the width.
    source->SetWidth(sourceWidth);
    if (FWide) {
        TKXLabel* applies = AddLabel(row, AppliesToText(r.AppliesTo, FTypeNames), L::Applies, alRight);
        applies->SetTrimming(ttFit); // three type names in the fixed column
        applies->SetWidth(L::AppliesColumn);
        applies->SetMargins(TKXMargins(L::AppliesGap, 0, 0, 0));
    }

    // middle: the name, and the original under an alias
    const TKXTextStyle style =
        r.Hidden ? (hasChildren ? L::GroupName.WithColor(TKXTheme::TextMuted) : L::HiddenName)
                 : (hasChildren ? L::GroupName : L::Name);
    auto* names = new TKXControl(row);
    names->SetAlign(alClient);
    names->SetMargins(TKXMargins(L::NameIndent, 0, 0, 0));
    // With an alias the name and its original stand on two lines; this is the case for which the
    // phone's row is taller.
    if (aliased) {
        TKXLabel* shown = AddLabel(names, r.Name, style, alTop);
        shown->SetHeight(L::NameLine);
        shown->SetMargins(TKXMargins(0, L::AliasTop, 0, 0));
        AddLabel(names, Fill(Tr("Original: %s"), {ItemBaseName(r, english)}), L::Original, alTop)
            ->SetHeight(L::OriginalLine);
    } else {
        AddLabel(names, r.Name, style, alClient);
    }
}

// Queued, so several parts of the app can finish their change first; unsaved input in the open
// entry survives through the rule in BuildContent.
void TKXCatalogsPage::DataChanged() {
    QueueToMain(this, [this] { Rebuild(); });
}

void TKXCatalogsPage::ApplyLater(const QString& itemId, TKXCatalogAction action) {
    const int scope = FScope;
    const QString scopeId = CurrentScopeId(scope);
    // Runs after the click, by which time the items may have been loaded anew. The row is
    // therefore looked up by id, and an item that is gone is passed over.
    QueueToMain(this, [this, itemId, action, scope, scopeId] {
        const auto it = std::find_if(FItems.begin(), FItems.end(),
                                     [&](const TKXCatalogItem& r) { return r.Id == itemId; });
        if (it == FItems.end())
            return;
        // A copy, so the name for the toast doesn't depend on FItems should the action lead to a
        // reload.
        const TKXCatalogItem row = *it;
        ApplyCatalogAction(TKXApp::Current(), row, scope, scopeId, action, {});
        // Hiding can make the row vanish from the list, so it is confirmed in words, as is showing
        // it again. The star gives no message.
        if (action == caHide)
            Shell()->Toast(Fill(Tr("„%s“ ausgeblendet"), {row.Name}), false);
        else if (action == caShow)
            Shell()->Toast(Fill(Tr("„%s“ wieder sichtbar"), {row.Name}), false);
    });
}

void TKXCatalogsPage::ToggleExpand(const QString& itemId) {
    // Collapsing removes the key, so the map holds just the expanded groups and a missing id means
    // collapsed.
    if (FExpanded.value(itemId, false))
        FExpanded.remove(itemId);
    else
        FExpanded.insert(itemId, true);
    // Deferred, because the chevron that was clicked sits in the list that FillList clears.
    QueueToMain(this, [this] { FillList(); });
}

void TKXCatalogsPage::MoreClick() {
    // The raised limit survives rebuilds and expansions until a new search or another catalog
    // resets it.
    FLimit += L::MoreStep;
    QueueToMain(this, [this] { FillList(); });
}

} // namespace kx
