#include "core/EntryReads.h"

#include "core/FuelPointColumns.h"
#include "core/RowQuery.h"
#include "core/Store.h"

#include <QStringList>
#include <algorithm>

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

std::vector<TKXRefuel> Refuels(TKXRepo& repo, const QString& vehicleId) {
    // Sorted here rather than by the engine, which would carry every column through its sorter: the
    // rows of a vehicle differ by date almost always, and only ties compare the time, creation and id.
    struct TRow {
        TKXRefuel Refuel;
        QByteArray Tie; // time (empty for none), creation time and id, each ended by a 0x01 byte
    };
    std::vector<TRow> rows;
    {
        TKXStore& store = repo.Store();
        TKXStoreLock lock(store);
        auto query =
            OpenReader(store,
                       QStringLiteral("SELECT %1, f.tank_nr, f.energy_id, e.time, e.created_at FROM entry e "
                                      "JOIN entry_fuel f ON f.entry_id = e.id WHERE e.vehicle_id = :p0 AND "
                                      "e.deleted = 0 AND e.kind = %2")
                           .arg(FuelPointSelectList())
                           .arg(static_cast<int>(ekFuel)),
                       {vehicleId});
        enum { cTank = fpcNext, cEnergy, cTime, cCreated };
        // A vehicle refuels a few energies: their texts are made once and shared.
        std::vector<std::pair<QByteArray, QString>> energies;
        for (; !query->Eof(); query->Next()) {
            TRow& row = rows.emplace_back();
            ReadFuelPointColumns(*query, row.Refuel.Point);
            row.Refuel.TankNr = static_cast<int>(query->Int(cTank));
            const QByteArrayView energy = query->Utf8(cEnergy);
            auto known = std::find_if(energies.begin(), energies.end(),
                                      [&](const auto& each) { return each.first == energy; });
            if (known == energies.end())
                known = energies.insert(energies.end(), {energy.toByteArray(), query->Str(cEnergy)});
            row.Refuel.EnergyId = known->second;
            const char end = '\x01';
            row.Tie.reserve(64);
            row.Tie.append(query->Utf8(cTime)).append(end).append(query->Utf8(cCreated)).append(end);
            row.Tie.append(query->Utf8(fpcId)).append(end);
        }
    }
    // The order of TKXRepo::FuelPoints: date, reading (none as 0), time (none first), creation, id.
    std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
        const TKXFuelPoint& x = a.Refuel.Point;
        const TKXFuelPoint& y = b.Refuel.Point;
        if (x.Date != y.Date)
            return x.Date < y.Date;
        if (x.Counter != y.Counter)
            return x.Counter < y.Counter;
        return a.Tie < b.Tie;
    });
    std::vector<TKXRefuel> refuels;
    refuels.reserve(rows.size());
    for (TRow& row : rows)
        refuels.push_back(std::move(row.Refuel));
    return refuels;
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
