/*
 * Moves GPS import data between plain records and the store's tables: settings, entries with their
 * trip and fuel parts, vehicles and tanks. LoadImportedEntryRow reads an entry back in the shape
 * in which InsertImportedEntry and UpdateImportedEntry take it; both writers build their
 * parameters in EntryValues and finish in WriteParts, which brings the part tables into line.
 * Removal only sets a flag, so reads meant for live rows filter on deleted = 0. Changes that take
 * several statements hold one TKXStoreLock throughout.
 */
#include "core/TrakkorRows.h"

#include "core/CounterScope.h"

namespace kx {

namespace {

// Gives "no value" a single stored form, which conditions such as import_id IS NULL in
// OwnRefuelQuantities rely on.
TKXValue OrNull(const QString& text) {
    return text.isEmpty() ? TKXValue() : TKXValue(text);
}

// Zero stands for none, so a true reading of 0 becomes NULL as well. Values whose 0 must be kept,
// such as the entry amount and the fuel quantity, are bound without this helper.
TKXValue OrNull(double value) {
    return value == 0 ? TKXValue() : TKXValue(value);
}

// Compares the raw number, so only an exact zero becomes NULL and the smallest fraction is still
// written.
TKXValue OrNull(Currency value) {
    return value.Raw() == 0 ? TKXValue() : TKXValue(value);
}

// The parameters of the entry columns both writes set, in the order of the insert.
TKXParams EntryValues(const TGpsEntryContent& c, const QString& hash) {
    // These thirteen values bind by position: :p0 to :p12 in the update, but :p1 to :p13 in the
    // insert, where the id comes first. Adding or moving a value here shifts the placeholders of
    // both statements.
    return {OrNull(c.VehicleId),
            int(c.Kind),
            OrNull(DateToIso(c.Date)),
            OrNull(c.TimeText),
            OrNull(c.CounterId),
            OrNull(c.CounterValue),
            c.Amount,
            OrNull(c.CategoryId),
            OrNull(c.Title),
            OrNull(c.Note),
            OrNull(c.ImportId),
            OrNull(hash),
            OrNull(c.ExtData)};
}

// Makes the part tables match the content. A part that is present replaces the stored row whole;
// an absent one is deleted on an update, because the entry may have had it before.
void WriteParts(TKXStore& store, const TGpsEntryContent& c, bool update) {
    if (c.HasTrip) {
        const TKXTripPart& t = c.Trip;
        // REPLACE writes a whole new row, so area_ha and client are NULL again after each update
        // that has a trip.
        store.Exec(
            QStringLiteral("INSERT OR REPLACE INTO entry_trip (entry_id, start_at, end_at, counter_from, "
                           "counter_to, place_from, place_to, purpose_id, purpose_text, driver, area_ha, "
                           "client) VALUES (:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, NULL, NULL)"),
            {c.Id, OrNull(t.StartAt), OrNull(t.EndAt), OrNull(t.CounterFrom), OrNull(t.CounterTo),
             OrNull(t.PlaceFrom), OrNull(t.PlaceTo), OrNull(t.PurposeId), OrNull(t.PurposeText),
             OrNull(t.Driver)});
    } else if (update) {
        store.Exec(QStringLiteral("DELETE FROM entry_trip WHERE entry_id = :p0"), {c.Id});
    }
    if (c.HasFuel) {
        const TKXFuelPart& f = c.Fuel;
        // Seven columns come from the content. The others get fixed values on every write, updates
        // included: 0 for missed_before and charge_place, NULL for the rest.
        store.Exec(
            QStringLiteral("INSERT OR REPLACE INTO entry_fuel (entry_id, tank_nr, energy_id, quantity, "
                           "unit_price, full_tank, level_after, missed_before, station_id, station_name, "
                           "market_price, charge_place, charge_loss_kwh, mix_ratio, farm_tank_id) VALUES "
                           "(:p0, :p1, :p2, :p3, :p4, :p5, NULL, 0, NULL, :p6, NULL, 0, NULL, NULL, NULL)"),
            {c.Id, f.TankNr, OrNull(f.EnergyId), f.Quantity, OrNull(f.UnitPrice), f.FullTank,
             OrNull(f.StationName)});
    } else if (update) {
        store.Exec(QStringLiteral("DELETE FROM entry_fuel WHERE entry_id = :p0"), {c.Id});
    }
}

} // namespace

QString GetSetting(TKXStore& store, const QString& key, const QString& def) {
    const QString value =
        store.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :p0"), {key}, QString());
    // A missing row and a stored empty text both arrive here as empty, so callers cannot tell them
    // apart.
    return value.isEmpty() ? def : value;
}

void SetSetting(TKXStore& store, const QString& key, const QString& value) {
    store.Exec(
        QStringLiteral("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (:p0, :p1, :p2)"),
        {key, value, NowUtcIso()});
}

void DeleteSettings(TKXStore& store, const QStringList& keys) {
    // One lock spans the whole loop, so no other holder of it gets in between two deletes.
    const TKXStoreLock lock(store);
    for (const QString& key : keys)
        store.Exec(QStringLiteral("DELETE FROM settings WHERE key = :p0"), {key});
}

void DeleteSettingsWithPrefix(TKXStore& store, const QString& prefix) {
    // The length and the text come from the same prefix and must stay paired: for "trakkor." the
    // first 8 characters of each key are compared.
    store.Exec(QStringLiteral("DELETE FROM settings WHERE substr(key, 1, :p0) = :p1"),
               {int(prefix.size()), prefix});
}

std::vector<std::pair<QString, QString>> SettingsWithPrefix(TKXStore& store, const QString& prefix) {
    const auto query = store.NewQuery(QStringLiteral(
        "SELECT key, value FROM settings WHERE substr(key, 1, :p0) = :p1 AND value IS NOT NULL "
        "AND value <> '' ORDER BY key"));
    query->SetParams({int(prefix.size()), prefix});
    std::vector<std::pair<QString, QString>> rows;
    for (query->Open(); !query->Eof(); query->Next())
        rows.emplace_back(query->Str(0), query->Str(1));
    return rows;
}

// The 12 in the statement is the length of 'trakkor.map.'. If the literal changes, the number must
// change with it, or no key matches and the count is 0.
int MappedTrakkorDeviceCount(TKXStore& store) {
    return int(store.ScalarInt(
        QStringLiteral("SELECT COUNT(*) FROM settings WHERE substr(key, 1, 12) = "
                       "'trakkor.map.' AND value IS NOT NULL AND value <> '' AND value <> '-'"),
        {}, 0));
}

// The LEFT JOINs keep an entry that has no trip or fuel part. There is no filter on deleted, so an
// import also finds entries that were removed earlier.
std::optional<TKXImportedEntryRow> LoadImportedEntryRow(TKXStore& store, const QString& id) {
    const auto q = store.NewQuery(QStringLiteral(
        "SELECT e.deleted, e.ext_hash, e.ext_data, e.import_id, e.kind, e.vehicle_id, e.date, e.time, "
        "e.counter_value, e.amount, e.category_id, e.title, e.note, t.entry_id AS t_id, t.start_at, "
        "t.end_at, "
        "t.counter_from, t.counter_to, t.place_from, t.place_to, t.purpose_id, t.purpose_text, t.driver, "
        "f.entry_id AS f_id, f.tank_nr, f.energy_id, f.quantity, f.unit_price, f.full_tank, f.station_name, "
        "e.counter_id FROM entry e LEFT JOIN entry_trip t ON t.entry_id = e.id LEFT JOIN entry_fuel f "
        "ON f.entry_id = e.id WHERE e.id = :p0"));
    q->Bind(0, id);
    q->Open();
    if (q->Eof())
        return std::nullopt;
    TKXImportedEntryRow row;
    TGpsEntryContent& c = row.Content;
    c.Id = id;
    // From here on the numbers are positions in the SELECT list. A new column belongs at its end,
    // as e.counter_id at 30 shows, or all later positions shift.
    row.Deleted = q->Bool(0);
    row.ExtHash = q->Str(1);
    c.ExtData = q->Str(2);
    c.ImportId = q->Str(3);
    // A stored number outside the named kinds is held unchanged, which the enum's fixed underlying
    // type allows.
    c.Kind = TKXEntryKind(q->Int(4));
    c.VehicleId = q->Str(5);
    row.DateText = q->Str(6);
    c.Date = IsoToDate(row.DateText);
    c.TimeText = q->Str(7);
    c.CounterValue = q->Dbl(8);
    c.Amount = q->Money(9);
    c.CategoryId = q->Str(10);
    c.Title = q->Str(11);
    c.Note = q->Str(12);
    // The joined row's own entry_id decides whether the part exists. Its other columns cannot,
    // since a trip with nothing filled in has NULL in all of them.
    c.HasTrip = !q->IsNull(13);
    if (c.HasTrip) {
        c.Trip.StartAt = q->Str(14);
        c.Trip.EndAt = q->Str(15);
        c.Trip.CounterFrom = q->Dbl(16);
        c.Trip.CounterTo = q->Dbl(17);
        c.Trip.PlaceFrom = q->Str(18);
        c.Trip.PlaceTo = q->Str(19);
        c.Trip.PurposeId = q->Str(20);
        c.Trip.PurposeText = q->Str(21);
        c.Trip.Driver = q->Str(22);
    }
    c.HasFuel = !q->IsNull(23);
    if (c.HasFuel) {
        c.Fuel.TankNr = int(q->Int(24));
        c.Fuel.EnergyId = q->Str(25);
        c.Fuel.Quantity = q->Dbl(26);
        c.Fuel.UnitPrice = q->Money(27);
        c.Fuel.FullTank = q->Bool(28);
        c.Fuel.StationName = q->Str(29);
    }
    c.CounterId = q->Str(30);
    return row;
}

void InsertImportedEntry(TKXStore& store, const TGpsEntryContent& content, const QString& hash) {
    // Taken once, so that created_at and updated_at of a new row are identical.
    const QString now = NowUtcIso();
    // The order follows the placeholders: id as :p0, the thirteen shared values as :p1 to :p13,
    // then the two timestamps as :p14 and :p15.
    TKXParams values{content.Id};
    const TKXParams columns = EntryValues(content, hash);
    values.insert(values.end(), columns.begin(), columns.end());
    values.insert(values.end(), {now, now});
    const TKXStoreLock lock(store);
    store.Exec(
        QStringLiteral(
            "INSERT INTO entry (id, vehicle_id, kind, date, time, counter_id, counter_value, counter_reset, "
            "counter_old, amount, amount_net, vat_rate, payment_id, category_id, contact_id, title, note, "
            "series_id, import_id, ext_hash, ext_data, created_at, updated_at, deleted) VALUES (:p0, :p1, "
            ":p2, :p3, :p4, :p5, :p6, 0, NULL, :p7, NULL, NULL, NULL, :p8, NULL, :p9, :p10, NULL, :p11, "
            ":p12, :p13, :p14, :p15, 0)"),
        values);
    WriteParts(store, content, false);
}

// The row must already exist: with an unknown id the UPDATE changes nothing, yet WriteParts would
// still write the parts. Entry columns not named in the statement, such as created_at, payment_id
// and contact_id, keep their values.
void UpdateImportedEntry(TKXStore& store, const TGpsEntryContent& content, const QString& hash) {
    TKXParams values = EntryValues(content, hash);
    // The timestamp and the id follow the thirteen shared values, as :p13 and :p14.
    values.insert(values.end(), {NowUtcIso(), content.Id});
    const TKXStoreLock lock(store);
    store.Exec(
        QStringLiteral("UPDATE entry SET vehicle_id = :p0, kind = :p1, date = :p2, time = :p3, "
                       "counter_id = :p4, counter_value = :p5, amount = :p6, category_id = :p7, title = :p8, "
                       "note = :p9, import_id = :p10, ext_hash = :p11, ext_data = :p12, updated_at = :p13, "
                       "deleted = 0 WHERE id = :p14"),
        values);
    WriteParts(store, content, true);
}

// Leaves ext_hash and deleted alone, so the stored fingerprint stays as the last full write left
// it.
void SetEntryExtData(TKXStore& store, const QString& id, const QString& extData) {
    store.Exec(QStringLiteral("UPDATE entry SET ext_data = :p0, updated_at = :p1 WHERE id = :p2"),
               {OrNull(extData), NowUtcIso(), id});
}

// The row and its parts stay in the tables. LoadImportedEntryRow still returns the entry, with
// Deleted set and "removed" in place of the fingerprint, and UpdateImportedEntry can make it live
// again.
void MarkEntryRemoved(TKXStore& store, const QString& id) {
    store.Exec(
        QStringLiteral("UPDATE entry SET deleted = 1, ext_hash = :p0, updated_at = :p1 WHERE id = :p2"),
        {QStringLiteral("removed"), NowUtcIso(), id});
}

QStringList ImportedEntryIds(TKXStore& store, const QString& importId, const QString& prefix,
                             bool tripsOnly) {
    // The prefix is compared with substr, so that no character of it acts as a pattern.
    QString sql =
        importId.isEmpty()
            ? QStringLiteral("SELECT id FROM entry WHERE deleted = 0 AND substr(import_id, 1, :p0) = :p1")
            : QStringLiteral("SELECT id FROM entry WHERE deleted = 0 AND import_id = :p0");
    // The kind goes into the text as its ordinal, here " AND kind = 3", so the bound parameters
    // stay the same with and without this condition.
    if (tripsOnly)
        sql += QStringLiteral(" AND kind = ") + QString::number(int(ekTrip));
    const auto query = store.NewQuery(sql);
    // Must test the same condition as the choice of statement above: the prefix form has two
    // placeholders, the other one. With an import id given, prefix is ignored.
    if (importId.isEmpty())
        query->SetParams({int(prefix.size()), prefix});
    else
        query->SetParams({importId});
    QStringList ids;
    for (query->Open(); !query->Eof(); query->Next())
        ids += query->Str(0);
    return ids;
}

QHash<QString, QString> ImportedTripTitles(TKXStore& store, const QString& vehicleId, const QString& prefix) {
    // Entries without an import id drop out by themselves, because substr of NULL is NULL and
    // never equals the prefix.
    const auto query =
        store.NewQuery(QStringLiteral("SELECT id, title FROM entry WHERE vehicle_id = :p0 AND deleted = 0 "
                                      "AND kind = ") +
                       QString::number(int(ekTrip)) + QStringLiteral(" AND substr(import_id, 1, :p1) = :p2"));
    query->SetParams({vehicleId, int(prefix.size()), prefix});
    QHash<QString, QString> titles;
    for (query->Open(); !query->Eof(); query->Next())
        titles.insert(query->Str(0), query->Str(1));
    return titles;
}

std::vector<double> OwnRefuelQuantities(TKXStore& store, const QString& vehicleId, TDate from, TDate to,
                                        const QString& prefix) {
    // The IS NULL test is needed because NULL <> prefix is not true in SQL, which would drop the
    // refuels without an import id. The inner join leaves out fuel entries that have no fuel part.
    // ISO date texts sort like the dates, so both bounds compare as text.
    const auto query = store.NewQuery(
        QStringLiteral("SELECT f.quantity FROM entry e JOIN entry_fuel f ON f.entry_id = e.id WHERE "
                       "e.vehicle_id = :p0 AND e.deleted = 0 AND e.kind = ") +
        QString::number(int(ekFuel)) +
        QStringLiteral(" AND (e.import_id IS NULL OR substr(e.import_id, 1, :p1) <> :p2) AND e.date >= :p3 "
                       "AND e.date <= :p4"));
    query->SetParams({vehicleId, int(prefix.size()), prefix, DateToIso(from), DateToIso(to)});
    std::vector<double> quantities;
    // Equal quantities are kept as separate values, one per refuel.
    for (query->Open(); !query->Eof(); query->Next())
        quantities.push_back(query->Dbl(0));
    return quantities;
}

std::vector<TKXVehicleRefRow> VehicleRefRows(TKXStore& store) {
    const auto query = store.NewQuery(
        QStringLiteral("SELECT id, name, plate, ident FROM vehicle WHERE deleted = 0 ORDER BY sort, name"));
    std::vector<TKXVehicleRefRow> rows;
    // The four columns fill the struct by position. All are texts, so a swapped order would still
    // compile.
    for (query->Open(); !query->Eof(); query->Next())
        rows.push_back({query->Str(0), query->Str(1), query->Str(2), query->Str(3)});
    return rows;
}

TKXVehicleCounterRow VehicleCounterRow(TKXStore& store, const QString& vehicleId) {
    // Held over both reads, so that no other holder of the lock changes the vehicle between
    // counter and tank.
    const TKXStoreLock lock(store);
    TKXVehicleCounterRow row;
    const TKXMainCounter main = VehicleMainCounter(store, vehicleId);
    row.CounterId = main.Id;
    row.Kind = main.Kind;
    // The lowest nr among the live tanks wins: with tank 1 deleted, tank 2 supplies the energy.
    // Without a live tank the id stays empty.
    row.EnergyId = store.ScalarStr(
        QStringLiteral(
            "SELECT energy_id FROM tank WHERE vehicle_id = :p0 AND deleted = 0 ORDER BY nr LIMIT 1"),
        {vehicleId}, QString());
    return row;
}

} // namespace kx
