/*
 * Reads and changes sample data rows with direct SQL on the store passed in. The id list lives in
 * one settings row that three functions read, replace and delete under the same key. The look-ups
 * skip deleted rows except where a vehicle is addressed by its own id, and the removals mark rows
 * as deleted instead of dropping them. Nothing here opens a transaction, so a caller that needs
 * several statements to apply as a whole must hold one.
 */
#include "core/DemoRows.h"

namespace kx {

namespace {

const QString KDemoIds = QStringLiteral("demo_ids");

} // namespace

QString DemoIdsText(TKXStore& store) {
    return store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :p0"), {KDemoIds},
                           QString());
}

void WriteDemoIdsText(TKXStore& store, const QString& value) {
    store.Exec(
        QStringLiteral("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (:p0, :p1, :p2)"),
        {KDemoIds, value, NowUtcIso()});
}

void DeleteDemoIdsText(TKXStore& store) {
    store.Exec(QStringLiteral("DELETE FROM settings WHERE key = :p0"), {KDemoIds});
}

int64_t HighestReadingUpTo(TKXStore& store, const QString& vehicleId, TDate date) {
    // COALESCE turns the NULL of an empty selection into 0, and the cast cuts decimals off:
    // 12345.7 gives 12345. Dates compare as yyyy-mm-dd text, hence DateToIso.
    return store.ScalarInt(
        QStringLiteral("SELECT CAST(COALESCE(MAX(counter_value), 0) AS INTEGER) FROM entry "
                       "WHERE vehicle_id = :p0 AND date <= :p1 AND deleted = 0"),
        {vehicleId, DateToIso(date)}, 0);
}

void LinkEntriesToContact(TKXStore& store, const QString& contactId, const QString& vehicleId,
                          const QString& titlePattern) {
    // In the pattern % and _ act as wildcards. A contact already set on a matching entry is
    // replaced, and updated_at stays as it was.
    store.Exec(QStringLiteral("UPDATE entry SET contact_id = :p0 WHERE vehicle_id = :p1 AND deleted = 0 "
                              "AND title LIKE :p2"),
               {contactId, vehicleId, titlePattern});
}

void SetVehicleInsurer(TKXStore& store, const QString& vehicleId, const QString& contactId) {
    store.Exec(QStringLiteral("UPDATE vehicle SET insurer_id = :p0 WHERE id = :p1"), {contactId, vehicleId});
}

QString NewestTyreChangeEntryId(TKXStore& store, const QString& vehicleId) {
    // The prefix match takes in every category whose id begins with cost.tire.
    return store.ScalarStr(QStringLiteral("SELECT id FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND "
                                          "category_id LIKE 'cost.tire%' ORDER BY date DESC LIMIT 1"),
                           {vehicleId}, QString());
}

QString FirstVehicleOfType(TKXStore& store, const QString& vehicleTypeId) {
    return store.ScalarStr(
        QStringLiteral("SELECT id FROM vehicle WHERE vehicle_type_id = :p0 AND deleted = 0 "
                       "ORDER BY sort, created_at LIMIT 1"),
        {vehicleTypeId}, QString());
}

QString VehicleTypeOf(TKXStore& store, const QString& vehicleId) {
    return store.ScalarStr(QStringLiteral("SELECT vehicle_type_id FROM vehicle WHERE id = :p0"), {vehicleId},
                           QString());
}

int64_t LiveTireSetCount(TKXStore& store, const QString& vehicleId) {
    return store.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM tire_set WHERE vehicle_id = :p0 AND deleted = 0"), {vehicleId},
        0);
}

void RemoveContactRows(TKXStore& store, const QString& contactId, const QString& stamp) {
    // Both links are cleared on deleted entries and vehicles as well, so no row of either table
    // still points to the contact once it is marked.
    store.Exec(QStringLiteral("UPDATE entry SET contact_id = NULL WHERE contact_id = :p0"), {contactId});
    store.Exec(QStringLiteral("UPDATE vehicle SET insurer_id = NULL WHERE insurer_id = :p0"), {contactId});
    store.Exec(QStringLiteral("UPDATE contact SET deleted = 1, updated_at = :p0 WHERE id = :p1"),
               {stamp, contactId});
}

void RemoveFarmTankRows(TKXStore& store, const QString& farmTankId, const QString& stamp) {
    store.Exec(
        QStringLiteral("UPDATE farm_tank_move SET deleted = 1, updated_at = :p0 WHERE farm_tank_id = :p1"),
        {stamp, farmTankId});
    store.Exec(QStringLiteral("UPDATE farm_tank SET deleted = 1, updated_at = :p0 WHERE id = :p1"),
               {stamp, farmTankId});
}

void RemoveVehicleRows(TKXStore& store, const QString& vehicleId, const QString& stamp) {
    // Every statement takes the same two values, the stamp as :p0 and the vehicle id as :p1; an
    // added one must keep to that. Service items and tyre events are reached through their entry
    // or tyre set. Those subqueries do not test deleted, so parts of an already deleted parent are
    // caught too. Rows deleted earlier also get the new stamp.
    static const char* const KStatements[] = {
        "UPDATE entry_service_item SET deleted = 1, updated_at = :p0 WHERE entry_id IN "
        "(SELECT id FROM entry WHERE vehicle_id = :p1)",
        "UPDATE entry SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1",
        "UPDATE reminder SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1",
        "UPDATE tire_event SET deleted = 1, updated_at = :p0 WHERE tire_set_id IN "
        "(SELECT id FROM tire_set WHERE vehicle_id = :p1)",
        "UPDATE tire_set SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1",
        "UPDATE counter SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1",
        "UPDATE tank SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1",
        "UPDATE vehicle SET deleted = 1, updated_at = :p0 WHERE id = :p1",
    };
    for (const char* statement : KStatements)
        store.Exec(QString::fromLatin1(statement), {stamp, vehicleId});
}

} // namespace kx
