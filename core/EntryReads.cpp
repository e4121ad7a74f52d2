#include "core/EntryReads.h"

#include "core/RowQuery.h"
#include "core/Store.h"

#include <QStringList>

namespace kx {

namespace {

// The kinds as a condition on column; they are the program's own numbers, never outside input.
QString KindCondition(TKXEntryKinds kinds, const QString& column) {
    if (kinds.IsEmpty())
        return QString();
    QStringList ordinals;
    for (int kind = ekFuel; kind <= ekEvent; ++kind)
        if (kinds.Contains(static_cast<TKXEntryKind>(kind)))
            ordinals << QString::number(kind);
    return QStringLiteral(" AND %1 IN (%2)").arg(column, ordinals.join(QStringLiteral(", ")));
}

// " AND e.date >= :pN AND e.date <= :pM" for the open ends left out, the values added to params.
QString DateCondition(TDate from, TDate to, TKXParams& params) {
    QString sql;
    if (from > 0) {
        sql += QStringLiteral(" AND e.date >= :p%1").arg(params.size());
        params.push_back(DateToIso(from));
    }
    if (to > 0) {
        sql += QStringLiteral(" AND e.date <= :p%1").arg(params.size());
        params.push_back(DateToIso(to));
    }
    return sql;
}

std::unique_ptr<TKXStoreQuery> OpenReader(TKXStore& store, const QString& sql, const TKXParams& params) {
    auto query = store.NewQuery(sql);
    query->SetParams(params);
    query->Open();
    return query;
}

} // namespace

std::vector<TKXEntry> EntryPage(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds, int offset,
                                int count) {
    if (count <= 0)
        return {};
    return QueryRecords<TKXEntry>(
        repo.Store(),
        QStringLiteral("SELECT * FROM entry WHERE deleted = 0 AND vehicle_id = :p0%1 ORDER BY date DESC, "
                       "COALESCE(time, '') DESC, created_at DESC, id DESC LIMIT :p1 OFFSET :p2")
            .arg(KindCondition(kinds, QStringLiteral("kind"))),
        {vehicleId, count, std::max(0, offset)});
}

std::vector<TKXEntryAmount> EntryAmounts(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds) {
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    auto query = OpenReader(
        store,
        QStringLiteral("SELECT date, kind, amount FROM entry WHERE deleted = 0 AND vehicle_id = :p0%1")
            .arg(KindCondition(kinds, QStringLiteral("kind"))),
        {vehicleId});
    std::vector<TKXEntryAmount> amounts;
    for (; !query->Eof(); query->Next())
        amounts.push_back({query->Date(0), static_cast<TKXEntryKind>(query->Int(1)), query->Money(2)});
    return amounts;
}

QHash<QString, double> FuelQuantities(TKXRepo& repo, const QString& vehicleId) {
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    auto query =
        OpenReader(store,
                   QStringLiteral("SELECT f.energy_id, TOTAL(f.quantity) FROM entry_fuel f JOIN entry "
                                  "e ON e.id = f.entry_id WHERE e.vehicle_id = :p0 AND e.deleted = 0 "
                                  "AND e.kind = %1 GROUP BY f.energy_id")
                       .arg(static_cast<int>(ekFuel)),
                   {vehicleId});
    QHash<QString, double> quantities;
    for (; !query->Eof(); query->Next())
        quantities[query->Str(0)] += query->Dbl(1);
    return quantities;
}

QHash<QString, TKXFuelPart> FuelPartsBetween(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to) {
    TKXStore& store = repo.Store();
    TKXParams params{vehicleId};
    const QString sql =
        QStringLiteral("SELECT f.entry_id, f.energy_id, f.quantity, f.station_name, f.tank_nr "
                       "FROM entry_fuel f JOIN entry e ON e.id = f.entry_id WHERE "
                       "e.vehicle_id = :p0 AND e.deleted = 0") +
        DateCondition(from, to, params);
    TKXStoreLock lock(store);
    QHash<QString, TKXFuelPart> parts;
    for (auto query = OpenReader(store, sql, params); !query->Eof(); query->Next()) {
        TKXFuelPart& part = parts[query->Str(0)];
        part.EnergyId = query->Str(1);
        part.Quantity = query->Dbl(2);
        part.StationName = query->Str(3);
        part.TankNr = static_cast<int>(query->Int(4));
    }
    return parts;
}

QHash<QString, TKXTripPart> TripPartsBetween(TKXRepo& repo, const QString& vehicleId, TDate from, TDate to) {
    TKXStore& store = repo.Store();
    TKXParams params{vehicleId};
    const QString sql =
        QStringLiteral(
            "SELECT t.entry_id, t.place_from, t.place_to, t.purpose_id, t.counter_from, "
            "t.counter_to FROM entry_trip t JOIN entry e ON e.id = t.entry_id WHERE e.vehicle_id = "
            ":p0 AND e.deleted = 0") +
        DateCondition(from, to, params);
    TKXStoreLock lock(store);
    QHash<QString, TKXTripPart> parts;
    for (auto query = OpenReader(store, sql, params); !query->Eof(); query->Next()) {
        TKXTripPart& part = parts[query->Str(0)];
        part.PlaceFrom = query->Str(1);
        part.PlaceTo = query->Str(2);
        part.PurposeId = query->Str(3);
        part.CounterFrom = query->Dbl(4);
        part.CounterTo = query->Dbl(5);
    }
    return parts;
}

} // namespace kx
