#pragma once
// The catalog editor: the catalogs page (routes "catalogs" and "catalog_view") with the list of the 16
// pick lists, the scope chips, the search and the item tree with its eye and star actions, the export
// and import of own entries; the item editor in the page's right pane (desktop) or on its own page
// (route "catalog_item", phone).

#include "catalog/AdminView.h"
#include "catalog/Catalog.h"
#include "pages/PageWork.h"
#include "pages/catalogs/CatalogEdit.h"
#include "ui/Page.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Layout.h"
#include "ui/kit/LazyRows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

namespace kx {

class TKXTextField;

// "Für alle Fahrzeuge", "Nur Fahrzeugart: %s" with the type's name or "Nur Fahrzeug: %s" with the
// vehicle's name. Store errors pass on. Main thread.
QString ScopeText(int scope, const QString& scopeId);

// The applies-to column of a tree row: up to three names of groups, vehicle types and vehicles (typeNames,
// by lower-case entry; the entry itself when unknown) and "motorisiert", then " +%d" for the rest; "alle"
// for none.
QString AppliesToText(const QString& appliesTo, const QHash<QString, QString>& typeNames);

// The right-hand column heads of the tree list, laid out from the favourite head's text width so that
// the heads stand apart in either language: the favourite head keeps its column's width unless its text
// needs more (it then grows and stays whole), and the source head ends at least the look's head gap
// before the favourite head's centred text.
struct TKXCatalogHeadLayout {
    double FavoriteWidth = 0; // the favourite head's box
    double SourceGap = 0;     // the source head's right margin
};
TKXCatalogHeadLayout CatalogHeadLayout(double favoriteTextWidth);

// The route parameter of the item page: catalog key, item id or "new", scope and scope id, joined by "|".
QString CatalogItemParam(const QString& catalog, const QString& itemId, int scope, const QString& scopeId);

// The form of one item in one scope, built into a parent of its host, with saving, resetting and
// deleting. Works on an edit state its host owns; a child object of the control it builds into (or of
// the page that runs DoDelete). Main thread.
class TKXCatalogEditorView : public QObject {
    Q_OBJECT
public:
    TKXCatalogEditorView(QObject* owner, TKXCatalogEdit* edit, TKXPage* page, bool inPanel);

    void Build(QWidget* parent);
    // Saves; on success loads the state again, runs OnStored and shows "Gespeichert". On failure shows
    // the message (and, in the form, at the German name). Errors of the catalog pass on.
    bool DoSave();
    // Asks, then deletes the own entry with its own sub-entries.
    void DoDelete();
    void SaveClick();
    void ResetClick();
    void CloseClick();

    std::function<void()> OnClose;
    std::function<void()> OnStored;

private:
    TKXCatalogEdit* FEdit;
    QPointer<TKXPage> FPage;
    bool FInPanel;
    QPointer<TKXTextField> FNameDe;
};

// The 16 pick lists with hiding, favourites, the default, own display names and own entries, for all
// vehicles, the current vehicle's type or the current vehicle. Catalog, scope, show-hidden, search,
// expansions, row limit and the open edit state survive rebuilds. Main thread.
class TKXCatalogsPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXCatalogsPage(QWidget* parent);
    ~TKXCatalogsPage() override;

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;

    // Fills the tree card without a rebuild of the page.
    void FillList();
    void OpenItem(const QString& itemId);
    void AddClick();
    void ExportClick();
    void ImportClick();
    // Imports the catalog file off the main thread with a progress card; the outcome shows as a toast.
    void ImportFile(const QString& path);
    // The import of a file has not ended yet.
    bool Importing() const { return FImport && FImport->Running(); }
    void SelectCatalog(const QString& key);
    void ScopeChange(const QString& key);
    void ShowHiddenClick();
    void SearchChange(const QString& text);
    void ToggleExpand(const QString& itemId);
    void MoreClick();
    void ApplyLater(const QString& itemId, TKXCatalogAction action);
    // Rebuilds once the handler that caused the change is done: the editor's writes announce it
    // before the editor has taken its saved state.
    void DataChanged() override;
    // Runs proc at once without unsaved changes of the open item, else after "Verwerfen".
    void ConfirmDiscard(std::function<void()> proc);
    bool EditIsDirty() const;

    const QString& CatalogKey() const { return FCatalog; }
    int Scope() const { return FScope; }
    bool ShowHidden() const { return FShowHidden; }
    int Limit() const { return FLimit; }
    TKXCatalogEdit* Edit() const { return FEdit.get(); }
    TKXCard* List() const { return FList; }
    // The tree's rows, made as they come near the view; none while the tree shows no row.
    TKXLazyRows* Tree() const { return FTree; }
    TKXSegmented* ScopeChips() const { return FScopeChips; }
    QWidget* LeftPane() const { return FLeftPane; }
    QWidget* RightPane() const { return FRightPane; }
    const std::vector<TKXCatalogItem>& Items() const { return FItems; }
    bool Wide() const { return FWide; }

private:
    QString CatalogName(const QString& key);
    QString CurrentScopeId(int scope) const;
    void LoadItems();
    bool IsPhoneList() const;
    void BuildCatalogList();
    void BuildLeftPane();
    void BuildRightPane();
    void BuildDetail();
    void AddShowHiddenChip(QWidget* parent, TKXAlign align);
    void CatalogRowClick(const QString& key);
    void TakeSnapshot();
    double TreeWidth() const;
    void AddTreeRows(std::vector<int> rows, bool phone);
    void AddTreeRow(QWidget* list, int index);
    void FreePanes();

    QString FCatalog;
    int FScope = 0;
    QString FFilter;
    bool FShowHidden = true;
    int FLimit;
    TKXExpandedMap FExpanded;
    QHash<QString, QString> FTypeNames; // vehicle types by lower-case id, vehicles by their applies-to entry
    std::vector<TKXCatalogItem> FItems;
    bool FHier = false;
    std::vector<TKXCatalogInfo> FDefs;
    std::unique_ptr<TKXCatalogEdit> FEdit;
    QString FEditSnap;
    QPointer<TKXCard> FList;
    QPointer<TKXLazyRows> FTree;
    QPointer<QLineEdit> FSearch;
    QPointer<TKXSegmented> FScopeChips;
    QPointer<QWidget> FLeftPane;
    QPointer<QWidget> FRightPane;
    QPointer<TKXPageWork> FImport;
    bool FWide = false;
};

// The item page of the phone (route "catalog_item"): the editor form with "Löschen" and "Speichern" in
// the head. The parameter is CatalogItemParam's; the state is made on the first build and kept.
class TKXCatalogItemPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXCatalogItemPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    void DataChanged() override {}

    void SaveClick();
    void DeleteClick();
    TKXCatalogEdit* Edit() const { return FEdit.get(); }

private:
    std::unique_ptr<TKXCatalogEdit> FEdit;
};

// Registers "catalogs", "catalog_view" and "catalog_item". Main thread, at start.
void RegisterCatalogPages();
// Registers the German/English pairs of the catalog pages. Main thread, at start.
void RegisterCatalogPageTexts();

} // namespace kx
