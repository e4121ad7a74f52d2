#pragma once
// CSV import of other logbook apps' exports: reading a file into a document, mapping its columns,
// parsing values, evaluating and previewing the rows, the import run with its last-import record and undo.

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Types.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TKXStore;

// Failures of the import that the page shows (German message), such as a run without a vehicle.
class EKXImport : public EKXError {
public:
    using EKXError::EKXError;
};
// The error texts of the import.
inline constexpr const char* KNoVehicle = "Kein Fahrzeug gewählt";
inline constexpr const char* KReadFailed = "Die Datei kann nicht gelesen werden: %1";
inline constexpr const char* KFileTooLarge = "Die Datei ist zu groß (höchstens 512 MB).";
inline constexpr const char* KLineTooLong =
    "Die Datei enthält eine Zeile mit mehr als 1 MB und wird nicht eingelesen.";
// The largest import file, and the longest line in characters: a bigger one is no logbook export.
inline constexpr qint64 KMaxImportBytes = 512LL * 1024 * 1024;
inline constexpr qsizetype KMaxImportLine = 1024 * 1024;

// How far a long step of the import has come, 0 to 1, called on the thread that does the step every
// few hundred rows (or every piece of a file). It may raise to stop the step: the step passes the
// exception on, and a run rolls back. Empty: no reports.
using TKXImportProgress = std::function<void(double fraction)>;

enum TKXImportSource { isGeneric, isSpritmonitor, isDrivenote, isFuelio };
// What a column holds; ifNone = the column is not imported.
enum TKXImportField {
    ifNone,
    ifDate,
    ifTime,
    ifCounter,
    ifHours,
    ifQuantity,
    ifUnitPrice,
    ifAmount,
    ifFull,
    ifPartial,
    ifMissed,
    ifEnergy,
    ifStation,
    ifKind,
    ifCategory,
    ifTitle,
    ifNote
};
inline constexpr int KImportFieldCount = ifNote + 1;
// What the rows of a section are: decided per row, all refuels, all costs.
enum TKXImportRowKind { rkAuto, rkFuel, rkCost };
// Order of day and month; doYMD is read like doDMY (a four-digit first part is always the year).
enum TKXDateOrder { doDMY, doMDY, doYMD };
enum TKXImportRowStatus { rsOk, rsDuplicate, rsSkipped, rsError };

// One table of an import file. Owned by its document; main thread.
class TKXImportSection {
public:
    QString Name;                        // '' for a plain CSV table, else the "##" line's name as written
    TKXImportRowKind Kind = rkAuto;      // set by ApplyTemplate
    bool HasHeader = false;              // the first row was a header row
    QStringList Header;                  // one name per column (trimmed cells or "Spalte %d")
    std::vector<QStringList> Rows;       // data rows; never more cells than Header, maybe fewer
    std::vector<int> Lines;              // 1-based file line on which each row starts
    std::vector<TKXImportField> Mapping; // one field per column after ApplyTemplate
    TKXDateOrder DateOrder = doDMY;
    std::vector<int> SkipCols; // columns whose cell "1" marks a row that is not imported
    int TankCol = -1;          // Fuelio's tank number column of a refuel log; -1 when none

    int ColumnCount() const { return int(Header.size()); }
    // The first column mapped to field; -1 for ifNone or when none is.
    int ColumnOf(TKXImportField field) const;
    // The first non-blank value of the column, trimmed, from the top; '' when there is none.
    QString Sample(int column) const;
    // Maps the column to field and takes field away from every other column; an index outside the
    // mapping is ignored. Mapping the date runs DetectDateOrder again.
    void SetMapping(int column, TKXImportField field);
    // Month first only when slash (or two-digit dash) dates show a day above 12 in second place.
    void DetectDateOrder();
};

// The in-memory form of an import file. Owned by the caller of LoadImportFile; main thread.
class TKXImportDoc {
public:
    std::vector<TKXImportSection>& Sections() { return FSections; }
    const std::vector<TKXImportSection>& Sections() const { return FSections; }
    // The "CostCategories" section of a Fuelio file: its key (first cell) to its name (second cell).
    QHash<QString, QString>& CostCategories() { return FCostCategories; }
    const QHash<QString, QString>& CostCategories() const { return FCostCategories; }

    QString FileName;        // the path as passed to the reader
    QString Encoding;        // "UTF-8 (BOM)", "UTF-16", "UTF-8" or "Windows-1252"
    QChar Delimiter = u';';  // ';', TAB or ','
    QChar DecimalSep = u','; // ',' or '.'; the page may overwrite it
    TKXImportSource DetectedSource = isGeneric;
    TKXImportSource Source = isGeneric; // last applied by ApplyTemplate; evaluation uses this one
    QString VehicleName;                // first name of the "Vehicle" section; '' when absent

    int RowCount() const; // data rows of all sections
    // Sets Source, maps every section's columns by header name, marks skip columns, kind and date order.
    void ApplyTemplate(TKXImportSource source);

private:
    std::vector<TKXImportSection> FSections;
    QHash<QString, QString> FCostCategories;
};

// One record of the tokenizer: the line on which it starts and its cells.
struct TRawRecord {
    int Line = 1;
    QStringList Cells;
};

// ---- reading ---------------------------------------------------------------------------------------
// Reads, decodes and parses the file, piece by piece: besides the document, memory holds one piece of
// the file and the start of it that decides the delimiter. Raises EKXImport when the file cannot be
// read, is larger than KMaxImportBytes or has a line longer than KMaxImportLine characters. progress
// follows the bytes read.
std::unique_ptr<TKXImportDoc> LoadImportFile(const QString& fileName, const TKXImportProgress& progress = {});
// Parses decoded text (Encoding "UTF-8"); never fails: malformed input gives fewer or odd rows.
std::unique_ptr<TKXImportDoc> ParseImportText(const QString& text, const QString& fileName);
// The document of tokenized records (sections, header, decimal separator, source and mapping).
std::unique_ptr<TKXImportDoc> BuildImportDoc(std::vector<TRawRecord> records, QChar delimiter,
                                             const QString& fileName);
// The delimiter is chosen on this many lines that are neither blank nor section lines.
inline constexpr size_t KDelimiterLines = 30;
// Decodes caller-owned bytes by byte-order mark, UTF-8 structure, else Windows-1252; never fails.
QString DecodeImportBytes(QByteArrayView bytes, QString& encodingName);
bool IsValidUtf8(QByteArrayView bytes);
QChar DetectDelimiter(const QString& text);
bool IsSectionLine(const QString& line);
std::vector<TRawRecord> TokenizeImportText(const QString& text, QChar delimiter);
// The tokenizer of TokenizeImportText fed in pieces of any size: records with their cells, quoted
// cells across lines, a CR LF pair split between pieces read as one break. One file; not shared.
class TImportTokenizer {
public:
    explicit TImportTokenizer(QChar delimiter);
    void Feed(QStringView text);
    std::vector<TRawRecord> Finish(); // the records; the tokenizer is spent

private:
    void EndCell();
    void EndRecord();

    QChar FDelimiter;
    std::vector<TRawRecord> FRecords;
    QString FCell;
    QStringList FCells;
    bool FFirst = true;    // a byte-order mark may come first
    bool FAfterCr = false; // the last character was a CR
    bool FInQuotes = false;
    bool FQuoteSeen = false; // a quote inside a quoted cell: closes it unless another quote follows
    bool FWasQuoted = false;
    int FLine = 1;
    int FRecordLine = 1;
};
bool LooksLikeHeader(const QStringList& cells);
void VoteDecimalSeparator(const QString& cell, int& commaVotes, int& dotVotes);

// ---- mapping ---------------------------------------------------------------------------------------
QString NormalizeHeader(const QString& header);
TKXImportField MatchHeader(const QString& header);
TKXImportSource DetectImportSource(const TKXImportDoc& doc);
QString ImportFieldLabel(TKXImportField field);
QString ImportSourceLabel(TKXImportSource source);
QString ImportSectionLabel(const TKXImportSection& section);

// ---- values (none of them raises on bad input; catalog lookups pass store errors on) ----------------
bool NormalizeNumber(const QString& text, QChar decimalSep, QString& canon);
bool ParseImportFloat(const QString& text, QChar decimalSep, double& value);
bool ParseImportMoney(const QString& text, QChar decimalSep, Currency& value);
bool ParseImportDate(const QString& text, TKXDateOrder order, TDate& date, QString& timeText);
bool ParseImportTime(const QString& text, QString& timeText); // "hh:mm"
bool IsDateLike(const QString& text);
bool IsNumberLike(const QString& text);
bool IsAllDigits(const QString& text);
bool ContainsAnyWord(const QString& text, const QString& words); // words separated by '|'
bool IsTrueWord(const QString& text);
bool IsFalseWord(const QString& text);
bool CatalogItemExists(TKXStore& store, const QString& id);
QString ResolveEnergyId(TKXStore& store, const QString& text, TKXImportSource source);
QString FuelioEnergyId(int code);
bool ResolveCostCategory(TKXStore& store, const QString& text, QString& id);
// 0 refuel, 1 cost, 2 service, 3 tyre, 4 fluid, 5 event, -2 income, -3 trip, -1 not decided.
int KindFromText(const QString& text);

// ---- evaluation and preview ------------------------------------------------------------------------
struct TKXImportRow {
    int Section = 0;
    int Index = 0;
    int Line = 0;
    TKXImportRowStatus Status = rsOk;
    QString Message;
    TKXEntryKind Kind = ekFuel;
    TDate Date = KNoDate;
    QString TimeText;
    bool HasCounter = false;
    double Counter = 0;
    bool HasHours = false;
    double Hours = 0;
    double Quantity = 0;
    Currency UnitPrice;
    Currency Amount;
    bool FullTank = true;
    bool Missed = false;
    int TankNr = 1;
    QString EnergyId;
    QString Station;
    QString CategoryId;
    QString CategoryText;
    QString Title;
    QString Note;
};

struct TKXImportPreview {
    std::vector<TKXImportRow> Rows; // the first rows up to the limit
    int Total = 0;
    int Valid = 0;
    int Duplicates = 0;
    int Skipped = 0;
    int Errors = 0;
};

class TImportLookups;

// The target vehicle's defaults, and the lookups one evaluation shares between its rows.
struct TImportCtx {
    QString VehicleId;
    QString MainCounterId;
    bool MainIsHours = false;
    QString HoursCounterId;
    QString TankEnergyId;
    std::shared_ptr<TImportLookups> Lookups; // catalog answers per distinct text, prepared queries
};

TImportCtx BuildImportCtx(TKXRepo& repo, const QString& vehicleId);
QString ImportCell(const TKXImportSection& section, const QStringList& row, TKXImportField field);
TKXImportRow EvaluateImportRow(TKXRepo& repo, const TKXImportDoc& doc, const TKXImportSection& section,
                               int sectionIndex, int rowIndex, const TImportCtx& ctx);
// All rows of all sections in file order, with duplicates in the file and (with a vehicle) in the
// database marked. Store errors pass on. progress follows the rows evaluated.
std::vector<TKXImportRow> EvaluateImportRows(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                             const TKXImportProgress& progress = {});
QString ImportDuplicateKey(const TKXImportRow& row);
bool ImportRowExists(TKXStore& store, const QString& vehicleId, const TKXImportRow& row);
// Counts over all rows and the first maxRows rows (all when maxRows <= 0).
TKXImportPreview BuildImportPreview(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                    int maxRows, const TKXImportProgress& progress = {});

// ---- run, last import and undo ---------------------------------------------------------------------
struct TKXImportResult {
    QString ImportId;
    int Imported = 0;
    int Skipped = 0;    // skipped or duplicate
    int Duplicates = 0; // also counted in Skipped
    int Failed = 0;
    QStringList Messages; // "Zeile %d: %s" per row not written, in row order
};

struct TKXImportInfo {
    QString ImportId; // '' when there is no last import
    QString VehicleId;
    QString FileName; // without folder
    QString When;     // NowUtcIso of the run
    int Count = 0;    // entries of the import not deleted now
    bool NewVehicle = false;
    QString VehicleStamp; // the vehicle's updated_at right after the import (NewVehicle only)
};

TKXEntry ImportRowToEntry(const QString& vehicleId, const TKXImportRow& row, const TImportCtx& ctx);
void InsertImportedEntry(TKXStore& store, TKXEntry& entry, const QString& importId);
// Writes the valid rows as entries of the vehicle in one transaction under the store lock and records
// the run as the last import when it wrote anything. Raises EKXImport "Kein Fahrzeug gewählt" for an
// empty vehicle id; a store error rolls everything back and passes on. progress covers the evaluation
// (its first half) and the inserts.
TKXImportResult RunImport(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId, bool newVehicle,
                          const TKXImportProgress& progress = {});
TKXImportInfo LastImportInfo(TKXStore& store);
QString ImportVehicleToRemove(TKXStore& store, const QString& importId);
bool VehicleRemovableAfterImport(TKXStore& store, const TKXImportInfo& info, const QString& importId);
// Soft-deletes the import's entries (and the vehicle made for it while untouched); returns how many of
// its entries were live before. Store errors roll back and pass on.
int UndoLastImport(TKXRepo& repo, const QString& importId, QString& removedVehicleId);
QString ImportDir(bool create); // "Import" in the data folder
// .csv and .txt files directly inside ImportDir (created), by name ignoring ASCII case; full paths.
QStringList ListImportFiles();

} // namespace kx
