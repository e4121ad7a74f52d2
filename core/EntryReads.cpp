#include "core/EntryReads.h"

#include "core/CounterScope.h"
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

// ---- the refuels of a vehicle ----
//
// A refuel is an entry of the fuel kind joined with its fuel part by the entry's text key. Looking up a
// part by that key costs about as much as reading nine parts in the order of the file, so a vehicle that
// owns a good share of all fuel parts reads every part once and picks its own by key instead.
constexpr int64_t KScanShare = 8;

// A refuel as its entry gives it, until its fuel part is attached.
struct TRefuelRow {
    TKXRefuel Refuel;
    QByteArray Tie; // time (empty for none), creation time and entry id, each ended by a 0x01 byte
    qsizetype KeyAt = 0;
    bool HasPart = false;
    // The entry id as stored: the last part of the tie.
    QByteArrayView Key() const { return QByteArrayView(Tie).sliced(KeyAt, Tie.size() - KeyAt - 1); }
};

// The refuel rows of the vehicle's live fuel entries, until their fuel parts are attached.
std::vector<TRefuelRow> ReadRefuelRows(TKXStore& store, const QString& vehicleId) {
    const TKXCounterScope main = CounterScopeOf(store, vehicleId, QString());
    auto query =
        OpenReader(store,
                   QStringLiteral("SELECT id, date, counter_value, time, created_at, %2 FROM entry "
                                  "WHERE vehicle_id = :p1 AND deleted = 0 AND kind = %1")
                       .arg(static_cast<int>(ekFuel))
                       .arg(CounterCondition(main, QStringLiteral("counter_id"), QStringLiteral(":p0"))),
                   {main.CounterId, vehicleId});
    std::vector<TRefuelRow> rows;
    const char end = '\x01';
    for (; !query->Eof(); query->Next()) {
        TRefuelRow& row = rows.emplace_back();
        const QByteArrayView key = query->Utf8(0);
        row.Refuel.Point.Id = QString::fromUtf8(key);
        row.Refuel.Point.Date = query->Date(1);
        row.Refuel.Point.Counter = query->Dbl(2);
        row.Refuel.OnMainCounter = query->Bool(5);
        row.Tie.reserve(64);
        row.Tie.append(query->Utf8(3)).append(end).append(query->Utf8(4)).append(end);
        row.KeyAt = row.Tie.size();
        row.Tie.append(key).append(end);
    }
    return rows;
}

int64_t CountFuelParts(TKXStore& store) {
    return store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM entry_fuel"), {}, 0);
}

// The columns of a fuel part after its key, as ReadFuelPart takes them.
const QString KFuelPartColumns =
    QStringLiteral("quantity, full_tank, level_after, missed_before, tank_nr, energy_id");

// A vehicle refuels a few energies: their texts are made once and shared.
class TEnergyTexts {
public:
    QString Of(QByteArrayView energy) {
        auto known = std::find_if(FTexts.begin(), FTexts.end(),
                                  [&](const auto& each) { return each.first == energy; });
        if (known == FTexts.end())
            known = FTexts.insert(FTexts.end(), {energy.toByteArray(), QString::fromUtf8(energy)});
        return known->second;
    }

private:
    std::vector<std::pair<QByteArray, QString>> FTexts;
};

// Reads KFuelPartColumns from column first on into row.
void ReadFuelPart(const TKXStoreQuery& query, int first, TEnergyTexts& energies, TRefuelRow& row) {
    TKXFuelPoint& point = row.Refuel.Point;
    point.Quantity = query.Dbl(first);
    point.Full = query.Bool(first + 1);
    point.LevelAfter = query.IsNull(first + 2) ? -1 : query.Dbl(first + 2);
    point.MissedBefore = query.Bool(first + 3);
    row.Refuel.TankNr = static_cast<int>(query.Int(first + 4));
    row.Refuel.EnergyId = energies.Of(query.Utf8(first + 5));
    point.EnergyId = row.Refuel.EnergyId;
    row.HasPart = true;
}

void AttachPartsByScan(TKXStore& store, std::vector<TRefuelRow>& rows) {
    QHash<QByteArrayView, TRefuelRow*> byKey;
    byKey.reserve(static_cast<qsizetype>(rows.size()));
    for (TRefuelRow& row : rows)
        byKey.insert(row.Key(), &row);
    TEnergyTexts energies;
    auto query =
        OpenReader(store, QStringLiteral("SELECT entry_id, %1 FROM entry_fuel").arg(KFuelPartColumns), {});
    for (; !query->Eof(); query->Next()) {
        if (TRefuelRow* row = byKey.value(query->Utf8(0)))
            ReadFuelPart(*query, 1, energies, *row);
    }
}

void AttachPartsByLookup(TKXStore& store, std::vector<TRefuelRow>& rows) {
    TEnergyTexts energies;
    auto query = store.NewQuery(
        QStringLiteral("SELECT %1 FROM entry_fuel WHERE entry_id = :p0").arg(KFuelPartColumns));
    for (TRefuelRow& row : rows) {
        query->Bind(0, row.Refuel.Point.Id);
        query->Open();
        if (!query->Eof())
            ReadFuelPart(*query, 0, energies, row);
        query->Close();
    }
}

// The refuels of the fuel entries read: with their fuel parts, without those that have none, in the
// order of TKXRepo::FuelPoints.
std::vector<TKXRefuel> RefuelsOf(TKXStore& store, std::vector<TRefuelRow> rows) {
    if (rows.empty())
        return {};
    if (CountFuelParts(store) <= static_cast<int64_t>(rows.size()) * KScanShare)
        AttachPartsByScan(store, rows);
    else
        AttachPartsByLookup(store, rows);
    std::erase_if(rows, [](const TRefuelRow& row) { return !row.HasPart; });
    // Date, reading (none as 0), time (none first), creation, id. The rows of a vehicle differ by date
    // almost always; only ties compare the rest.
    std::sort(rows.begin(), rows.end(), [](const TRefuelRow& a, const TRefuelRow& b) {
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
    for (TRefuelRow& row : rows)
        refuels.push_back(std::move(row.Refuel));
    return refuels;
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

std::vector<TKXEntryDaySum> EntryDaySums(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds) {
    TKXStore& store = repo.Store();
    // Grouped by the stored day, not the month: each group's day is read as every entry's date is, so
    // a malformed day falls where it would fall row by row. An amount counts as its integer reading,
    // as Money reads it. The vehicle's day-and-kind index holds every column asked, in the order of
    // the groups, so the engine neither visits the entry rows nor sorts.
    const QString sql = QStringLiteral("SELECT date, kind, COUNT(*), SUM(CAST(amount AS INTEGER)) FROM entry "
                                       "WHERE vehicle_id = :p0 AND deleted = 0%1 GROUP BY date, kind")
                            .arg(KindCondition(kinds, QStringLiteral("kind")));
    TKXStoreLock lock(store);
    std::vector<TKXEntryDaySum> sums;
    for (auto query = OpenReader(store, sql, {vehicleId}); !query->Eof(); query->Next())
        sums.push_back({query->Date(0), static_cast<TKXEntryKind>(query->Int(1)),
                        static_cast<int>(query->Int(2)), query->Money(3)});
    return sums;
}

std::vector<TKXRefuel> VehicleRefuels(TKXRepo& repo, const QString& vehicleId) {
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    return RefuelsOf(store, ReadRefuelRows(store, vehicleId));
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
