#pragma once
// Inside the import: the catalog answers and prepared statements one evaluation or run shares.

#include "core/Store.h"
#include "reports/Import.h"

#include <QHash>
#include <memory>

namespace kx {

// Remembers each catalog answer per distinct text, so a file of many rows asks the database once per
// energy, category or item id, and keeps the duplicate query prepared. References the store; one thread.
class TImportLookups {
public:
    explicit TImportLookups(TKXStore& store) : FStore(store) {}

    bool ItemExists(const QString& id);
    QString EnergyId(const QString& text, TKXImportSource source);
    bool CostCategory(const QString& text, QString& id);
    bool RowExists(const QString& vehicleId, const TKXImportRow& row);

private:
    TKXStore& FStore;
    QHash<QString, bool> FExists;
    QHash<QString, QString> FEnergies;
    QHash<QString, QString> FCategories;
    std::unique_ptr<TKXStoreQuery> FExistsQuery;
};

} // namespace kx
