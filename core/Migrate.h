#pragma once
// The database schema and its migration: brings any database file, from an empty new file up to an
// older version, to the program's schema version in numbered steps recorded in table meta.

#include <QString>
#include <vector>

namespace kx {

class TKXStore;

// The program's schema version. meta "schema" holds the version a database has reached.
inline constexpr int KSchemaVersion = 9;

// MigrateSchemaTo(store, KSchemaVersion).
void MigrateSchema(TKXStore& store);

// Applies the missing steps up to target, each in its own transaction, recording meta "schema" and
// "schema_updated" with every step; at the program's version it then adds the lookup indexes that
// are not part of a schema step when they are missing. Holds the store lock throughout, with foreign keys off
// during the steps and on again afterwards (also after a failure). The store must be open. Raises EKXStore
// "Datenbank ist neuer (Schema v) als das Programm (Schema 9). ..." for a database of a newer version
// (nothing is changed), and passes on the error of a failing step after rolling that step back; the steps
// before it stay committed.
void MigrateSchemaTo(TKXStore& store, int target);

// meta "schema" as a number; 0 when the key, the meta table or a numeric value is missing.
int SchemaVersion(TKXStore& store);

// Runs the statements of one step (1..9) on the open store, without a transaction of its own.
// Raises EKXStore "Unbekannte Migration n" for any other number.
void RunMigrationStep(TKXStore& store, int step);

// Step 2: rewrites every data table whose CREATE text declares " INTEGER" columns so that they become
// " BIGINT", keeping rows and indexes. Needs foreign keys off (a referenced table is dropped).
void RebuildIntegerColumns(TKXStore& store);

// The 22 data tables of step 1 in creation order.
std::vector<QString> DataTables();

} // namespace kx
