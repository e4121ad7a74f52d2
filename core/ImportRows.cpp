/*
 * Holds the SQL of an import from lookup to undo. Imported texts are resolved to catalog ids, and
 * a row can be compared with stored entries through the statement from NewSameEntryQuery and with
 * earlier keys of the same evaluation through TKXImportSpill. TKXImportWriter stores entries
 * marked with an import id, and the duplicate checks, the count and the undo select by that mark.
 * Undo sets the deleted flag and removes no rows, hence the tests for deleted = 0. Insert and
 * DeleteImportedVehicle run several statements without a transaction of their own, so a caller
 * that needs them to take effect together must hold one.
 */
#include "core/ImportRows.h"

#include "core/Paths.h"
#include "core/SyncContainerRows.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <array>

namespace kx {

namespace {

// Optional texts go through here so that a missing one is stored as no value instead of an empty
// string.
TKXValue OrNull(const QString& text) {
    return text.isEmpty() ? TKXValue() : TKXValue(text);
}

} // namespace

bool LiveCatalogItemExists(TKXStore& store, const QString& id) {
    return store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE id = :p0 AND deleted = 0"),
                           {id}, 0) > 0;
}

QString EnergyIdNamed(TKXStore& store, const QString& text) {
    // NOCASE folds ASCII letters only, so names that differ in the case of an umlaut do not match.
    // The id is compared without that folding.
    return store.ScalarStr(
        QStringLiteral("SELECT id FROM catalog_item WHERE catalog = 'energy' AND deleted = 0 AND "
                       "(name_de = :p0 COLLATE NOCASE OR name_en = :p1 COLLATE NOCASE OR id = "
                       ":p2) LIMIT 1"),
        {text, text, text}, QString());
}

QString CostCategoryIdNamed(TKXStore& store, const QString& text) {
    // Sorting by is_system downwards puts a built-in category before a user's own one of the same
    // name, so LIMIT 1 picks the built-in one.
    return store.ScalarStr(QStringLiteral("SELECT id FROM catalog_item WHERE catalog = 'cost_category' AND "
                                          "deleted = 0 AND (name_de = :p0 COLLATE NOCASE OR name_en = :p1 "
                                          "COLLATE NOCASE OR id = :p2) ORDER BY is_system DESC LIMIT 1"),
                           {text, text, text}, QString());
}

std::unique_ptr<TKXStoreQuery> NewSameEntryQuery(TKXStore& store,
                                                 const std::optional<TKXCounterScope>& scope) {
    // Entries without an import id need the IS NULL test, because NULL <> :p4 is not true in SQL
    // and would hide them. The reading may differ by less than 0.05: 12000.04 matches 12000,
    // 12000.1 does not. The amount must be equal.
    QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND date = :p1 AND "
        "ABS(COALESCE(counter_value, 0) - :p2) < 0.05 AND amount = :p3 AND (import_id IS NULL OR "
        "import_id <> :p4)");
    // The placeholder :p5 exists only with a scope, which is why the binding below depends on the
    // same test.
    if (scope)
        sql += QStringLiteral(" AND ") +
               CounterCondition(*scope, QStringLiteral("counter_id"), QStringLiteral(":p5"));
    std::unique_ptr<TKXStoreQuery> query = store.NewQuery(sql);
    if (scope)
        query->Bind(5, scope->CounterId); // kept for every question: SameEntryExists binds the others
    return query;
}

bool SameEntryExists(TKXStoreQuery& query, const QString& vehicleId, TDate date, double counter,
                     Currency amount, const QString& otherThanImport) {
    // Rebinds parameters 0 to 4 on each call and leaves 5, the counter of the scope, as
    // NewSameEntryQuery set it. One prepared statement can thus serve a whole file.
    query.Bind(0, vehicleId);
    query.Bind(1, DateToIso(date));
    query.Bind(2, counter);
    query.Bind(3, amount);
    query.Bind(4, otherThanImport);
    query.Open();
    const bool exists = !query.Eof() && query.Int(0) > 0;
    // Closed before returning, so that the next row can bind and open the same statement again.
    query.Close();
    return exists;
}

bool LiveEntryDates(TKXStore& store, const QString& vehicleId, const QString& otherThanImport, TDate& first,
                    TDate& last) {
    const std::unique_ptr<TKXStoreQuery> query = store.NewQuery(QStringLiteral(
        "SELECT MIN(date), MAX(date) FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND (import_id IS "
        "NULL OR import_id <> :p1)"));
    query->SetParams({vehicleId, otherThanImport});
    query->Open();
    // MIN and MAX without grouping return one row even when no entry matches, with NULL in both
    // columns. Eof alone would therefore not reveal an empty result; the empty text does. Dates
    // are stored as ISO text, whose alphabetical order is also their order in time.
    const bool any = !query->Eof() && !query->Str(0).isEmpty();
    if (any) {
        first = IsoToDate(query->Str(0));
        last = IsoToDate(query->Str(1));
    }
    query->Close();
    return any;
}

// The placeholders follow the order of the value lists in Insert, 14 for the entry and 8 for the
// fuel part. A column added here needs its value at the same place there.
TKXImportWriter::TKXImportWriter(TKXStore& store)
    : FEntry(store.NewQuery(QStringLiteral(
          "INSERT INTO entry (id, vehicle_id, kind, date, time, counter_id, counter_value, counter_reset, "
          "counter_old, amount, amount_net, vat_rate, payment_id, category_id, contact_id, title, note, "
          "series_id, import_id, created_at, updated_at, deleted) VALUES (:p0, :p1, :p2, :p3, :p4, :p5, "
          ":p6, 0, NULL, :p7, NULL, NULL, NULL, :p8, NULL, :p9, :p10, NULL, :p11, :p12, :p13, 0)"))),
      FFuel(store.NewQuery(QStringLiteral(
          "INSERT INTO entry_fuel (entry_id, tank_nr, energy_id, quantity, unit_price, full_tank, "
          "level_after, missed_before, station_id, station_name, market_price, charge_place, "
          "charge_loss_kwh, mix_ratio, farm_tank_id) VALUES (:p0, :p1, :p2, :p3, :p4, :p5, NULL, :p6, "
          "NULL, :p7, NULL, 0, NULL, NULL, NULL)"))) {}

// Writes the new id and both time stamps back into the caller's entry, replacing what was there,
// so inserting the same object twice makes two rows.
void TKXImportWriter::Insert(TKXEntry& entry, const QString& importId) {
    const QString now = NowUtcIso();
    entry.Id = NewId();
    entry.CreatedAt = entry.UpdatedAt = now;
    // A reading of 0 is stored as no reading. The duplicate query turns it back into 0 with
    // COALESCE, so such a row is still recognised.
    FEntry->SetParams({entry.Id, entry.VehicleId, int(entry.Kind), DateToIso(entry.Date),
                       OrNull(entry.TimeText), OrNull(entry.CounterId),
                       entry.CounterValue == 0 ? TKXValue() : TKXValue(entry.CounterValue), entry.Amount,
                       OrNull(entry.CategoryId), OrNull(entry.Title), OrNull(entry.Note), importId, now,
                       now});
    FEntry->ExecSql();
    if (!entry.HasFuel)
        return;
    // The fuel row carries the id given to the entry above, so it goes in second. A unit price of
    // zero is stored as no price.
    const TKXFuelPart& f = entry.Fuel;
    FFuel->SetParams({entry.Id, f.TankNr, OrNull(f.EnergyId), f.Quantity,
                      f.UnitPrice.IsZero() ? TKXValue() : TKXValue(f.UnitPrice), f.FullTank, f.MissedBefore,
                      OrNull(f.StationName)});
    FFuel->ExecSql();
}

int64_t LiveImportedCount(TKXStore& store, const QString& importId) {
    return store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM entry WHERE import_id = :p0 AND deleted = 0"),
                           {importId}, 0);
}

QString VehicleStamp(TKXStore& store, const QString& vehicleId, bool liveOnly) {
    return store.ScalarStr(
        liveOnly ? QStringLiteral("SELECT updated_at FROM vehicle WHERE id = :p0 AND deleted = 0")
                 : QStringLiteral("SELECT updated_at FROM vehicle WHERE id = :p0"),
        {vehicleId}, QString());
}

bool VehicleOnlyHoldsImport(TKXStore& store, const QString& vehicleId, const QString& importId,
                            const QString& when) {
    // Runs from the entries to the attachments and stops at the first sign of other content.
    // Counters and tanks may exist, since the import can have made them; just a stamp later than
    // when speaks against it, and one equal to when does not.
    const TKXParams vehicle = {vehicleId};
    if (store.ScalarInt(
            QStringLiteral("SELECT COUNT(*) FROM entry WHERE vehicle_id = :p0 AND deleted = 0 AND "
                           "(import_id IS NULL OR import_id <> :p1)"),
            {vehicleId, importId}, 0) != 0)
        return false;
    // The table names are fixed texts of this function.
    for (const char* table : {"counter", "tank"})
        if (store.ScalarInt(
                QStringLiteral(
                    "SELECT COUNT(*) FROM %1 WHERE vehicle_id = :p0 AND deleted = 0 AND updated_at > :p1")
                    .arg(QLatin1String(table)),
                {vehicleId, when}, 0) != 0)
            return false;
    // For these tables a single live row is enough, whatever its stamp.
    for (const char* table : {"reminder", "cost_series", "tire_set", "vehicle_field", "farm_tank_move"})
        if (store.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vehicle_id = :p0 AND deleted = 0")
                                .arg(QLatin1String(table)),
                            vehicle, 0) != 0)
            return false;
    return store.ScalarInt(
               QStringLiteral("SELECT COUNT(*) FROM attachment WHERE owner_id = :p0 AND deleted = 0"),
               vehicle, 0) == 0;
}

void DeleteImportedEntries(TKXStore& store, const QString& importId, const QString& now) {
    // Entries already deleted are left out, so they keep the stamp of their own deletion.
    store.Exec(QStringLiteral(
                   "UPDATE entry SET deleted = 1, updated_at = :p0 WHERE import_id = :p1 AND deleted = 0"),
               {now, importId});
}

void DeleteImportedVehicle(TKXStore& store, const QString& vehicleId, const QString& now) {
    // Takes the counters and tanks along but not the entries, which DeleteImportedEntries marks.
    // Rows of both tables deleted earlier keep their stamp, while the vehicle row is stamped in
    // any case.
    const TKXParams params = {now, vehicleId};
    store.Exec(QStringLiteral(
                   "UPDATE counter SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1 AND deleted = 0"),
               params);
    store.Exec(QStringLiteral(
                   "UPDATE tank SET deleted = 1, updated_at = :p0 WHERE vehicle_id = :p1 AND deleted = 0"),
               params);
    store.Exec(QStringLiteral("UPDATE vehicle SET deleted = 1, updated_at = :p0 WHERE id = :p1"), params);
}

// ---- keys beyond memory ----------------------------------------------------------------------------

namespace {

// The spill's own page cache: enough for the end of its index, where keys of a file in date order land.
constexpr int KSpillCacheKib = 8192;

QByteArray RandomKeyHex() {
    // Eight words of 32 bits from the system's random source make 32 bytes, returned as 64 hex
    // digits.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), int(sizeof(words))).toHex();
}

} // namespace

TKXImportSpill::TKXImportSpill()
    : FDir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kximport_XXXXXX"))) {
    // QTemporaryDir makes the folder 0700; the store makes its file 0600. A killed run's folder holds
    // a file whose key went with the run.
    RemoveLeftoverTempFolders(QStringLiteral("kximport_"));
    if (!FDir->isValid())
        throw EKXStore(QStringLiteral("Datenbank konnte nicht geöffnet werden: %1"), {FDir->errorString()});
    FDb = TKXStore::OpenWithRawKey(FDir->filePath(QStringLiteral("seen.db")), RandomKeyHex());
    UseThrowAwayJournal(*FDb);
    // A negative cache_size is counted in KiB and a positive one in pages, so the minus sign is
    // what makes this 8 MiB.
    FDb->Exec(QStringLiteral("PRAGMA cache_size = -") + QString::number(KSpillCacheKib));
    // WITHOUT ROWID stores the rows in the primary key itself, so there is no second index to
    // fill. With date as the first column, rows arriving in date order are added near the end.
    FDb->Exec(QStringLiteral(
        "CREATE TABLE seen (date INTEGER NOT NULL, counter INTEGER NOT NULL, tenths INTEGER NOT NULL, amount "
        "INTEGER NOT NULL, line INTEGER NOT NULL, PRIMARY KEY (date, counter, tenths, amount)) WITHOUT "
        "ROWID"));
    FDb->Exec(QStringLiteral(
        "CREATE TABLE seen_text (key TEXT NOT NULL PRIMARY KEY, line INTEGER NOT NULL) WITHOUT ROWID"));
    // OR IGNORE leaves the existing row alone when the key is known, so the line of its first
    // occurrence is kept.
    FAdd = FDb->NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO seen (date, counter, tenths, amount, line) VALUES (:p0, :p1, :p2, :p3, :p4)"));
    FFind = FDb->NewQuery(QStringLiteral(
        "SELECT line FROM seen WHERE date = :p0 AND counter = :p1 AND tenths = :p2 AND amount = :p3"));
    FAddText = FDb->NewQuery(QStringLiteral("INSERT OR IGNORE INTO seen_text (key, line) VALUES (:p0, :p1)"));
    FFindText = FDb->NewQuery(QStringLiteral("SELECT line FROM seen_text WHERE key = :p0"));
    // One transaction for the whole evaluation: pages are written out only when the cache is full, and
    // nothing is ever committed (the file is thrown away).
    FDb->StartTransaction();
}

TKXImportSpill::~TKXImportSpill() {
    // The statements belong to the database and are released before it is closed. FDir is declared
    // before FDb and so destroyed after it, which means the folder is removed once the file is
    // closed.
    FAdd.reset();
    FFind.reset();
    FAddText.reset();
    FFindText.reset();
    FDb->Rollback(); // never raises; gives back the transaction's hold of the lock
    FDb->Close();
}

namespace {

// The line of the key's row: the insert is ignored when the key was recorded, then its line is read.
int RecordedLine(TKXStore& db, TKXStoreQuery& add, TKXStoreQuery& find) {
    add.ExecSql();
    if (db.Changes() > 0)
        return 0;
    find.Open();
    const int first = find.Eof() ? 0 : int(find.Int(0));
    find.Close();
    return first;
}

} // namespace

int TKXImportSpill::FirstLine(int32_t date, int counter, int64_t tenths, int64_t amount, int line) {
    // Bound one by one into the statements' kept values: no list of values made per row.
    for (TKXStoreQuery* query : {FAdd.get(), FFind.get()}) {
        // The first four parameters mean the same in both statements, so the lookup asks for
        // exactly the key the insert tried. The line is bound to the insert alone.
        query->Bind(0, int64_t{date});
        query->Bind(1, counter);
        query->Bind(2, tenths);
        query->Bind(3, amount);
    }
    FAdd->Bind(4, line);
    return RecordedLine(*FDb, *FAdd, *FFind);
}

int TKXImportSpill::FirstLine(const QString& key, int line) {
    // Text keys have a table of their own and are not compared with the numeric ones, so a given
    // key must take the same overload each time.
    FAddText->Bind(0, key);
    FAddText->Bind(1, line);
    FFindText->Bind(0, key);
    return RecordedLine(*FDb, *FAddText, *FFindText);
}

} // namespace kx
