/*
 * Asks the store two read-only questions, a settings count and an id-to-title map of trips, and
 * binds each prefix together with its own length so that substr cuts exactly as many characters as
 * are compared.
 */
#include "core/GpsRows.h"

#include "core/Types.h"

namespace kx {

namespace {

const QString KMapPrefix = QStringLiteral("trakkor.map.");
const QString KImportPrefix = QStringLiteral("trakkor:");

} // namespace

int64_t CountMappedGpsDevices(TKXStore& store) {
    return store.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM settings WHERE substr(key, 1, :p0) = :p1 AND value <> '-' "
                       "AND value <> ''"),
        {static_cast<int64_t>(KMapPrefix.size()), KMapPrefix}, 0);
}

QHash<QString, QString> GpsTripTitles(TKXStore& store, const QString& vehicleId) {
    // LIKE ignores ASCII case in SQLite: the prefix is compared exactly by substr.
    const auto query = store.NewQuery(
        QStringLiteral("SELECT id, title FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND kind = :p1 "
                       "AND substr(import_id, 1, :p2) = :p3"));
    query->Bind(0, vehicleId);
    query->Bind(1, static_cast<int64_t>(ekTrip));
    query->Bind(2, static_cast<int64_t>(KImportPrefix.size()));
    query->Bind(3, KImportPrefix);
    QHash<QString, QString> titles;
    // Open already stands on the first row, so the loop runs zero times for a vehicle without such
    // trips and the map stays empty.
    for (query->Open(); !query->Eof(); query->Next())
        titles.insert(query->Str(0), query->Str(1));
    return titles;
}

} // namespace kx
