#pragma once
// Inside the import: the catalog answers and prepared statements one evaluation or run shares, and
// the progress reports of its long steps.

#include "core/Store.h"
#include "reports/Import.h"

#include <QHash>
#include <algorithm>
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

// Tells progress how far count steps have come, as a share of the range from..to, every 512 steps.
class TImportSteps {
public:
    TImportSteps(const TKXImportProgress& progress, qint64 count, double from, double to)
        : FProgress(progress), FCount(count > 0 ? count : 1), FFrom(from), FTo(to) {}
    void Step() {
        if (++FDone % 512 == 0 && FProgress)
            FProgress(FFrom + (FTo - FFrom) * double(std::min(FDone, FCount)) / double(FCount));
    }

private:
    const TKXImportProgress& FProgress;
    qint64 FCount;
    double FFrom;
    double FTo;
    qint64 FDone = 0;
};

} // namespace kx
