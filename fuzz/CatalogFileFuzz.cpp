// Fuzz target: the catalog file a user imports (outside input). A refused file is refused with the
// catalog's own error; an imported one leaves no loop of parents, every list of it is a proper tree,
// and exporting then importing the export changes nothing. Each input runs inside a transaction that
// is rolled back, so every input starts from the same database.

#include "catalog/Catalog.h"
#include "core/Migrate.h"
#include "core/Store.h"
#include "fuzz/FuzzSupport.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

using namespace kx;
using kx::fuzz::Check;

namespace {

struct TDatabase {
    QTemporaryDir Dir;
    std::unique_ptr<TKXStore> Store;
    std::unique_ptr<TKXCatalog> Catalog;

    TDatabase() {
        Store = std::make_unique<TKXStore>(Dir.filePath(QStringLiteral("fuzz.db")));
        Check(Store->Open(), "the fuzz database opens");
        MigrateSchema(*Store);
        Catalog = std::make_unique<TKXCatalog>(*Store);
        Catalog->SyncSystemCatalog(/*force=*/false);
    }
};

TDatabase& Database() {
    static TDatabase database;
    return database;
}

void CheckNoParentLoop(TKXStore& store) {
    QHash<QString, QString> parentOf;
    auto query = store.NewQuery(QStringLiteral("SELECT id, COALESCE(parent_id, '') FROM catalog_item"));
    for (query->Open(); !query->Eof(); query->Next())
        parentOf.insert(query->Str(0), query->Str(1));
    query->Close();
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        QSet<QString> seen{it.key()};
        for (QString up = it.value(); !up.isEmpty(); up = parentOf.value(up)) {
            Check(!seen.contains(up), "no stored item lies in a loop of parents");
            seen.insert(up);
        }
    }
}

// Each item once; the first at level 0, every other at most one level below the one before it.
void CheckLists(TKXCatalog& catalog) {
    for (const TCatalogDef& def : CatalogDefinitions()) {
        const auto list = catalog.Items(QString::fromLatin1(def.Key), {}, {}, /*includeHidden=*/true, false);
        QSet<QString> ids;
        int previousLevel = -1;
        for (const TKXCatalogItem& item : list) {
            Check(!ids.contains(item.Id), "an item is listed once");
            ids.insert(item.Id);
            Check(item.Level >= 0 && item.Level <= previousLevel + 1, "levels form a tree");
            previousLevel = item.Level;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDatabase& db = Database();
    TKXStore& store = *db.Store;
    TKXCatalog& catalog = *db.Catalog;
    const QString before = catalog.ExportOwnJson();
    store.StartTransaction();
    try {
        catalog.ImportOwnJson(kx::fuzz::Text(data, size));
        CheckNoParentLoop(store);
        CheckLists(catalog);
        const QString exported = catalog.ExportOwnJson();
        catalog.ImportOwnJson(exported);
        Check(catalog.ExportOwnJson() == exported, "importing the export changes nothing");
    } catch (const EKXCatalog&) {
        Check(catalog.ExportOwnJson() == before, "a refused file writes nothing");
    }
    store.Rollback();
    return 0;
}
