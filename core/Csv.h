#pragma once
// CSV export of a vehicle's entries for spreadsheet programs: fixed German columns and number forms.

#include "core/Errors.h"
#include "core/Repo.h"

#include <QString>

namespace kx {

// Failures of writing an export file (German message).
class EKXCsv : public EKXError {
public:
    using EKXError::EKXError;
};

// The whole file of a vehicle's entries of the given kinds (empty: all), oldest first: U+FEFF, the
// header "Datum;Art;Zähler;Kategorie;Titel;Menge;Einheitspreis;Betrag;Voll;Tankstelle;Notiz" and one
// record per entry, each ended by CR LF. German forms whatever the UI language. Text columns (category,
// title, station, note) that would start a spreadsheet formula get a leading apostrophe. Store errors
// pass to the caller.
QString EntriesCsv(TKXRepo& repo, const QString& vehicleId, TKXEntryKinds kinds);
// Writes text as UTF-8 with exactly one byte-order mark (a leading U+FEFF of the text is not doubled),
// replacing an existing file only once the new one is complete. Raises EKXCsv when the file cannot be
// written (folder missing, no permission).
void WriteCsvFile(const QString& fileName, const QString& text);
// A field containing ";", a double quote, CR or LF in double quotes with inner quotes doubled; any
// other field unchanged.
QString CsvField(const QString& text);

} // namespace kx
