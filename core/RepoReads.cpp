// The repository's named readers: the small questions of the pages and the shell, each one statement.
#include "core/Repo.h"

#include "core/CounterScope.h"
#include "core/RowQuery.h"

namespace kx {

QString TKXRepo::VehicleName(const QString& vehicleId) {
    return FStore.ScalarStr(QStringLiteral("SELECT name FROM vehicle WHERE id = :p0"), {vehicleId},
                            QString());
}

int TKXRepo::VehicleCount(bool archived) {
    return static_cast<int>(FStore.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM vehicle WHERE deleted = 0 AND archived = :p0"), {archived}, 0));
}

int TKXRepo::NextVehicleSort() {
    // MAX over no rows gives NULL, which COALESCE turns into 0, so the first vehicle gets 1. Gaps
    // are not filled: live sort numbers 1, 2 and 5 give 6.
    return static_cast<int>(FStore.ScalarInt(
        QStringLiteral("SELECT COALESCE(MAX(sort), 0) + 1 FROM vehicle WHERE deleted = 0"), {}, 1));
}

std::vector<TKXCounter> TKXRepo::MainCountersOfVehicles() {
    // The subquery text picks one counter id per vehicle row, so its argument must match the alias
    // v. The inner join drops vehicles for which it finds no counter.
    return QueryRecords<TKXCounter>(
        FStore, QStringLiteral("SELECT c.* FROM vehicle v JOIN counter c ON c.id = ") +
                    MainCounterIdSql(QStringLiteral("v")) + QStringLiteral(" WHERE v.deleted = 0"));
}

std::map<QString, TDate> TKXRepo::NextDueDates() {
    std::map<QString, TDate> due;
    // Only the reminder's own flag is tested, so the map can also hold ids of soft-deleted
    // vehicles.
    const auto query = FStore.NewQuery(
        QStringLiteral("SELECT vehicle_id, MIN(due_date) FROM reminder WHERE deleted = 0 AND done_at IS NULL "
                       "AND due_date IS NOT NULL GROUP BY vehicle_id"));
    // GROUP BY gives one row per vehicle, so no assignment overwrites an earlier one.
    for (query->Open(); !query->Eof(); query->Next())
        due[query->Str(0)] = query->Date(1);
    query->Close();
    return due;
}

int TKXRepo::EntryCount(const QString& vehicleId) {
    return static_cast<int>(FStore.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM entry WHERE vehicle_id = :p0 AND deleted = 0"), {vehicleId}, 0));
}

double TKXRepo::CounterReadingBefore(const QString& vehicleId, const QString& counterId, TDate date,
                                     const QString& excludedId, bool strict) {
    const TKXCounterScope scope = CounterScopeOf(FStore, vehicleId, counterId);
    // The comparison is one of two fixed texts, never the caller's.
    const QString comparison = strict ? QStringLiteral("<") : QStringLiteral("<=");
    // A missing time counts as '' and so sorts after every given time of that day. With readings
    // of 500 at 08:00 and 520 without time on the newest day, 500 is returned.
    const auto query = FStore.NewQuery(
        QStringLiteral("SELECT counter_value FROM entry WHERE vehicle_id = :p0 AND deleted = 0 "
                       "AND counter_value IS NOT NULL AND counter_value > 0 AND id <> :p1 AND date ") +
        comparison + QStringLiteral(" :p2 AND ") +
        CounterCondition(scope, QStringLiteral("counter_id"), QStringLiteral(":p3")) +
        QStringLiteral(" ORDER BY date DESC, COALESCE(time, '') DESC, counter_value DESC LIMIT 1"));
    // Values go in the order p0 to p3; p3 is used inside the text from CounterCondition. The date
    // is bound as ISO text, whose text order is also date order.
    query->SetParams({vehicleId, excludedId, DateToIso(date), scope.CounterId});
    query->Open();
    // The query admits only readings above 0, so -1 can stand for no row.
    const double reading = query->Eof() ? -1 : query->Dbl(0);
    query->Close();
    // The resolved id is passed on, not counterId, which may be empty for the main counter.
    return reading >= 0 ? reading : CounterStartValue(scope.CounterId);
}

QString TKXRepo::NewestEntryId(const QString& vehicleId, TKXEntryKind kind) {
    // The time of day plays no part here: on one date the higher rowid wins.
    return FStore.ScalarStr(QStringLiteral("SELECT id FROM entry WHERE vehicle_id = :p0 AND deleted = 0 "
                                           "AND kind = :p1 ORDER BY date DESC, rowid DESC LIMIT 1"),
                            {vehicleId, static_cast<int>(kind)}, QString());
}

QString TKXRepo::FirstAttachmentId(TKXOwnerType ownerType, const QString& ownerId) {
    // Owner ids are matched together with their type, and rowid settles equal creation times.
    return FStore.ScalarStr(
        QStringLiteral("SELECT id FROM attachment WHERE owner_type = :p0 AND owner_id = :p1 AND deleted = 0 "
                       "ORDER BY created_at, rowid LIMIT 1"),
        {static_cast<int>(ownerType), ownerId}, QString());
}

} // namespace kx
