#pragma once
// A generated CSV export of one vehicle's refuels and costs, for the import's benchmarks.

#include <QString>

namespace kx::bench {

// rows lines after the header, in the generic German form the import reads without help: two refuels
// (four fuel names, a station) and one cost (six categories, a title and a note) for every three rows,
// three rows a day from 1 January 1990 (for 150 years, then again), the odometer rising.
QString GenerateImportCsv(int rows);
// The same file written to path (UTF-8) piece by piece, so that memory stays small for any row count;
// false when it cannot be written.
bool WriteImportCsv(const QString& path, qint64 rows);

} // namespace kx::bench
