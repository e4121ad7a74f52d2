/*
 * Reads and writes the rows of favorite_station, addressed by station id. Deleting only sets a
 * flag, so adding a station again can revive its old row with what it still holds. Both reads
 * share one query over the live rows, and each write that changes a row also renews its
 * updated_at.
 */
#include "core/FavoriteRows.h"

namespace kx {

namespace {

// Stores an empty text as NULL. The COALESCE in UpsertFavoriteRow relies on this: an empty string
// would count as a value and keep a later energy id out.
TKXValue OrNull(const QString& text) {
    return text.isEmpty() ? TKXValue() : TKXValue(text);
}

// A null stationId reads all live rows; a pointer to an empty string still filters, by that empty
// id.
std::vector<TKXFavoriteRow> ReadRows(TKXStore& store, const QString* stationId) {
    const QString sql =
        QStringLiteral(
            "SELECT id, station_id, name, place, energy_id, alarm_price, lat, lng FROM favorite_station "
            "WHERE deleted = 0") +
        (stationId ? QStringLiteral(" AND station_id = :p0") : QString()) +
        QStringLiteral(" ORDER BY name COLLATE NOCASE, created_at");
    const auto query = store.NewQuery(sql);
    if (stationId)
        query->Bind(0, *stationId);
    std::vector<TKXFavoriteRow> rows;
    for (query->Open(); !query->Eof(); query->Next()) {
        TKXFavoriteRow f;
        f.Id = query->Str(0);
        f.StationId = query->Str(1);
        f.Name = query->Str(2);
        f.Place = query->Str(3);
        f.EnergyId = query->Str(4);
        f.AlarmPrice = query->Money(5);
        f.Lat = query->Dbl(6);
        f.Lng = query->Dbl(7);
        rows.push_back(std::move(f));
    }
    return rows;
}

} // namespace

std::vector<TKXFavoriteRow> FavoriteRows(TKXStore& store) {
    return ReadRows(store, nullptr);
}

std::optional<TKXFavoriteRow> FavoriteRowOf(TKXStore& store, const QString& stationId) {
    std::vector<TKXFavoriteRow> rows = ReadRows(store, &stationId);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QString UpsertFavoriteRow(TKXStore& store, const QString& stationId, const QString& name,
                          const QString& place, const QString& energyId, std::optional<TKXFavoritePos> pos) {
    // Without a position both values are NULL, which an update takes as "keep the stored one" and
    // an insert stores as unknown.
    const TKXValue lat = pos ? TKXValue(pos->Lat) : TKXValue();
    const TKXValue lng = pos ? TKXValue(pos->Lng) : TKXValue();
    const QString now = NowUtcIso();
    // Sorting by deleted puts 0 before 1, so a deleted row is picked only when the station has no
    // live one.
    const QString existing = store.ScalarStr(
        QStringLiteral("SELECT id FROM favorite_station WHERE station_id = :p0 ORDER BY deleted LIMIT 1"),
        {stationId}, QString());
    if (!existing.isEmpty()) {
        // The stored energy id wins over the one passed in, while a passed position wins over the
        // stored one. alarm_price is not set here, so a revived row comes back with its former
        // alarm.
        store.Exec(
            QStringLiteral(
                "UPDATE favorite_station SET name = :p0, place = :p1, energy_id = COALESCE(energy_id, :p2), "
                "lat = COALESCE(:p3, lat), lng = COALESCE(:p4, lng), deleted = 0, updated_at = :p5 "
                "WHERE id = :p6"),
            {name, place, OrNull(energyId), lat, lng, now, existing});
        return existing;
    }
    const QString id = NewId();
    store.Exec(QStringLiteral(
                   "INSERT INTO favorite_station (id, station_id, name, place, energy_id, alarm_price, lat, "
                   "lng, created_at, updated_at, deleted) VALUES (:p0, :p1, :p2, :p3, :p4, NULL, :p5, :p6, "
                   ":p7, :p8, 0)"),
               {id, stationId, name, place, OrNull(energyId), lat, lng, now, now});
    return id;
}

void DeleteFavoriteRows(TKXStore& store, const QString& stationId) {
    // Rows already deleted are left out, so they keep their updated_at.
    store.Exec(
        QStringLiteral("UPDATE favorite_station SET deleted = 1, updated_at = :p0 WHERE station_id = :p1 AND "
                       "deleted = 0"),
        {NowUtcIso(), stationId});
}

void SetFavoriteAlarmRow(TKXStore& store, const QString& stationId, std::optional<Currency> alarmPrice,
                         const QString& energyId) {
    // Unlike UpsertFavoriteRow, this overwrites the energy id in any case: an empty one clears it
    // to NULL.
    store.Exec(QStringLiteral(
                   "UPDATE favorite_station SET alarm_price = :p0, energy_id = :p1, updated_at = :p2 WHERE "
                   "station_id = :p3 AND deleted = 0"),
               {alarmPrice ? TKXValue(*alarmPrice) : TKXValue(), OrNull(energyId), NowUtcIso(), stationId});
}

bool FillFavoritePosition(TKXStore& store, const QString& stationId, TKXFavoritePos pos) {
    // One missing coordinate is enough to match, and the update then replaces both. A stored 0 is
    // not NULL and counts as a position.
    const QString id =
        store.ScalarStr(QStringLiteral("SELECT id FROM favorite_station WHERE station_id = :p0 AND "
                                       "deleted = 0 AND (lat IS NULL OR lng IS NULL) LIMIT 1"),
                        {stationId}, QString());
    if (id.isEmpty())
        return false;
    store.Exec(
        QStringLiteral("UPDATE favorite_station SET lat = :p0, lng = :p1, updated_at = :p2 WHERE id = :p3"),
        {pos.Lat, pos.Lng, NowUtcIso(), id});
    return true;
}

} // namespace kx
