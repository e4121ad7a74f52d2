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
inline constexpr const char* KFileChanged =
    "Die Datei wurde seit dem Einlesen geändert. Bitte die Datei neu wählen.";
// The largest import file, and the longest line in characters: a bigger one is no logbook export.
inline constexpr qint64 KMaxImportBytes = 512LL * 1024 * 1024;
inline constexpr qsizetype KMaxImportLine = 1024 * 1024;
// The data rows a section keeps in memory for the mapping step and the tests; every later pass reads
// the rows again from the file (or the text) it was read from.
inline constexpr size_t KKeptImportRows = 200;
// The notes of a run that are kept; the rest are only counted.
inline constexpr int KKeptImportMessages = 1000;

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

// A record of the tokenizer while it is handed on: the line on which it starts and its cells, which
// the receiver may take.
struct TRawRecordView {
    int Line = 1;
    QStringList& Cells;
};

// What the reader saw in one column over all rows of a section, for the decisions that look at the
// whole column while only the first rows are kept.
struct TKXColumnSeen {
    QString First;             // the first non-blank value, trimmed
    bool SlashDate = false;    // a date-order vote: a value with '/' (or a short dash date)
    bool FirstOver12 = false;  // a d/m or m/d value whose first part is above 12
    bool SecondOver12 = false; // ... whose second part is above 12
};

// One table of an import file. Owned by its document; main thread.
class TKXImportSection {
public:
    QString Name;                        // '' for a plain CSV table, else the "##" line's name as written
    TKXImportRowKind Kind = rkAuto;      // set by ApplyTemplate
    bool HasHeader = false;              // the first row was a header row
    QStringList Header;                  // one name per column (trimmed cells or "Spalte %d")
    int RowCount = 0;                    // data rows of the section in the file
    std::vector<QStringList> Rows;       // the first data rows (up to KKeptImportRows); never more cells
                                         // than Header, maybe fewer
    std::vector<int> Lines;              // 1-based file line on which each kept row starts
    std::vector<TKXColumnSeen> Seen;     // one per column
    bool SeveralVehicles = false;        // a "car name" column names more than one vehicle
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

// One data row as a pass over the document gives it: its section, its place and its cells.
struct TKXImportRecord {
    int Section = 0;
    int Index = 0; // in its section
    int Line = 0;
    const QStringList& Cells;
};
using TKXImportRowVisitor = std::function<void(const TKXImportRecord& record)>;

// Gives the records of the file (or text) a document was read from, once more, for every pass over
// its rows. Shared by the document and the passes that run with a copy of it; any thread.
class TKXImportRecords {
public:
    virtual ~TKXImportRecords() = default;
    // Calls onRecord for every record in file order. Raises EKXImport when the file cannot be read or
    // is no longer what was read first (KFileChanged).
    virtual void Replay(const std::function<void(TRawRecordView record)>& onRecord,
                        const TKXImportProgress& progress) const = 0;
};

// The in-memory form of an import file: its sections with their header, mapping and first rows; the
// rows themselves are read again by every pass (ForEachRow), so memory does not grow with the file.
// Owned by the caller of LoadImportFile; main thread (a pass may run on a worker while the main thread
// leaves the document alone).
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
    // Every data row of every section in file order, read again from where the document came from;
    // progress follows the bytes read. Raises what TKXImportRecords::Replay raises.
    void ForEachRow(const TKXImportRowVisitor& onRow, const TKXImportProgress& progress = {}) const;
    // What an evaluation of the rows depends on in the document (source, decimal separator, each
    // section's kind, mapping, date order and skip columns): equal keys evaluate rows alike.
    QByteArray EvaluationKey() const;
    void SetRecords(std::shared_ptr<const TKXImportRecords> records) { FRecords = std::move(records); }

private:
    std::vector<TKXImportSection> FSections;
    QHash<QString, QString> FCostCategories;
    std::shared_ptr<const TKXImportRecords> FRecords;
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
    using TSink = std::function<void(TRawRecordView record)>;
    explicit TImportTokenizer(QChar delimiter);
    // Hands every record to sink as soon as it ends instead of keeping it.
    TImportTokenizer(QChar delimiter, TSink sink);
    void Feed(QStringView text);
    std::vector<TRawRecord> Finish(); // the records kept (none with a sink); the tokenizer is spent

private:
    void EndCell();
    void EndRecord();
    // Plain characters from text[from] on, up to the next one that means something in the cell's state.
    qsizetype PlainRun(QStringView text, qsizetype from) const;

    QChar FDelimiter;
    TSink FSink;
    std::vector<TRawRecord> FRecords;
    QString FCell; // keeps its capacity from cell to cell
    // The record's cells are the first FCount; strings beyond them are kept from the last record, to
    // be written over without allocating while the sink left them alone.
    QStringList FCells;
    qsizetype FCount = 0;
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
// The section's rows counted in its words: "1 Tankung", "12 Tankungen", "1 Kosteneintrag", "12 Kosten",
// "1 Eintrag", "12 Einträge"; a section of another name keeps it as it stands ("12 Fahrten").
QString ImportSectionCountText(const TKXImportSection& section);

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
// The counter of the target vehicle an imported row's reading is stored on: none, the main counter, or
// the hours counter that a vehicle counted in km or miles has beside it.
enum TKXImportCounter { icNone, icMain, icHours };

// Where a row's counter reading and operating hours go on the target vehicle: the one reading its entry
// stores, on which counter, and which of the two values goes into the note instead (ImportRowReading).
struct TKXImportReading {
    TKXImportCounter Counter = icNone;
    double Value = 0;           // the reading stored; 0 with icNone
    bool HoursToNote = false;   // the row's operating hours go into the note
    bool CounterToNote = false; // the row's counter reading (km) goes into the note
};

// Why a row is skipped or not written: the German text of the import's table (with "%s" for a cell's
// text or "%d" for a line number) and that value. It is kept untranslated and put into words where it
// is shown, so a preview made in one language reads in the other after a switch.
struct TKXImportReason {
    QString Text; // empty: none
    QString Value;
    bool operator==(const TKXImportReason&) const = default;
};
// The reason in the active language.
QString ImportReasonText(const TKXImportReason& reason);

// A row not written, as the list of a run's notes keeps it.
struct TKXImportNote {
    int Line = 0;
    TKXImportReason Reason;
    bool operator==(const TKXImportNote&) const = default;
};
// "Zeile 12: Datum fehlt" in the active language.
QString ImportNoteText(const TKXImportNote& note);

struct TKXImportRow {
    int Section = 0;
    int Index = 0;
    int Line = 0;
    TKXImportRowStatus Status = rsOk;
    TKXImportReason Reason;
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
    TKXImportReading Reading; // worked out with the row for the vehicle of its evaluation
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

// The context of the vehicle; without one, of the vehicle the import will make for the rows: its only
// counter, of the kind newVehicleCounter, is its main counter.
TImportCtx BuildImportCtx(TKXRepo& repo, const QString& vehicleId, TKXCounterKind newVehicleCounter = ckKm);
// The one rule for the readings of a row when the file's counter kinds and the vehicle's differ:
// - a counter reading alone is stored on the main counter, whatever it counts (the column was mapped as
//   the counter);
// - operating hours alone are stored on the main counter when it counts hours, else on the hours
//   counter; a vehicle without one stores no reading, and the hours go into the note;
// - both: a vehicle counted in hours stores the hours and the counter reading goes into the note, any
//   other stores the counter reading on its main counter and the hours go into the note.
// A value of 0 counts as none.
TKXImportReading ImportRowReading(const TKXImportRow& row, const TImportCtx& ctx);
// The id of the counter in ctx; empty for icNone (and for a vehicle without counters).
QString ImportCounterId(const TImportCtx& ctx, TKXImportCounter counter);
QString ImportCell(const TKXImportSection& section, const QStringList& row, TKXImportField field);
// One row's values and status, and where its readings go on ctx's vehicle (Reading), without the
// duplicate checks.
TKXImportRow EvaluateImportRow(TKXRepo& repo, const TKXImportDoc& doc, const TKXImportRecord& record,
                               const TImportCtx& ctx);
// All rows of all sections in file order, with duplicates in the file and (with a vehicle) in the
// database marked, each handed to onRow as soon as it is evaluated. Store errors and the errors of
// reading the rows again pass on. progress follows the rows read.
void EvaluateImportRows(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                        const std::function<void(TKXImportRow&& row)>& onRow,
                        const TKXImportProgress& progress = {});
// The key by which rows of a file are alike: the date, the counter and the reading the row stores (in
// tenths), and the amount.
QString ImportDuplicateKey(const TKXImportRow& row);
// With a target vehicle: it has a live entry like the row (same date and amount, and the reading the
// row stores within 0.05 on the counter it stores it on; an entry without a counter id is on the main
// counter, and a row that stores no reading is like an entry without one, on any counter), not
// counting the entries of the import otherThanImport (the run that asks). Asked through the context's
// lookups, which prepare the question once for all rows.
bool ImportRowExists(const TImportCtx& ctx, const TKXImportRow& row, const QString& otherThanImport);

// What an evaluation decided for every row, kept so that a run right after it need not decide again:
// which rows to write (one bit a row), the counts and the first messages. Valid for the document's
// evaluation key and the vehicle while the store's stamp is unchanged.
struct TKXImportVerdicts {
    QByteArray DocKey;
    QString VehicleId;                       // '' for an evaluation without a vehicle
    TKXCounterKind NewVehicleCounter = ckKm; // without a vehicle: the main counter assumed
    TKXStoreStamp Stamp;
    std::vector<bool> Write; // per row in file order: the row is valid
    int Duplicates = 0;
    int Skipped = 0; // without the duplicates
    int Failed = 0;
    std::vector<TKXImportNote> Notes; // of the first KKeptImportMessages rows not written
    int MessageCount = 0;
};

struct TKXImportPreview {
    std::vector<TKXImportRow> Rows; // the first rows up to the limit
    int Total = 0;
    int Valid = 0;
    int Duplicates = 0;
    int Skipped = 0;
    int Errors = 0;
    int ToNote = 0;        // valid rows whose operating hours or counter reading go into the note
    QString FirstEnergyId; // of the first valid row that names one
    std::shared_ptr<const TKXImportVerdicts> Verdicts;
};

// Counts over all rows and the first maxRows rows (all when maxRows <= 0). Without a vehicle the rows
// are evaluated for a vehicle still to be made, whose only counter is of the kind newVehicleCounter.
TKXImportPreview BuildImportPreview(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                    int maxRows, const TKXImportProgress& progress = {},
                                    TKXCounterKind newVehicleCounter = ckKm);

// ---- run, last import and undo ---------------------------------------------------------------------
struct TKXImportResult {
    QString ImportId;
    int Imported = 0;
    int Skipped = 0;    // skipped or duplicate
    int Duplicates = 0; // also counted in Skipped
    int Failed = 0;
    std::vector<TKXImportNote> Notes; // per row not written, in row order, the first
                                      // KKeptImportMessages of them
    int MessageCount = 0;             // all rows not written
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

// The entry of a row evaluated for ctx's vehicle: its reading on the counter its Reading names, the
// value that goes into the note as a line "Betriebsstunden: 12,5" or "Kilometerstand: 25400".
TKXEntry ImportRowToEntry(const QString& vehicleId, const TKXImportRow& row, const TImportCtx& ctx);
void InsertImportedEntry(TKXStore& store, TKXEntry& entry, const QString& importId);
// Writes the valid rows as entries of the vehicle in one transaction under the store lock and records
// the run as the last import when it wrote anything. Rows are evaluated and written one by one; the
// verdicts of a preview (when given and still valid: same document key and vehicle, the store
// unchanged since, or a new vehicle after a preview without one that assumed a main counter of its
// kind, hours or not) spare deciding again. Raises
// EKXImport "Kein Fahrzeug gewählt" for an empty vehicle id; a store error or a file changed since
// it was read rolls everything back and passes on. progress covers the whole run.
TKXImportResult RunImport(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId, bool newVehicle,
                          const TKXImportProgress& progress = {},
                          const TKXImportVerdicts* verdicts = nullptr);
TKXImportInfo LastImportInfo(TKXStore& store);
QString ImportVehicleToRemove(TKXStore& store, const QString& importId);
// The two on the repository's store, for the import page.
TKXImportInfo LastImportInfo(TKXRepo& repo);
QString ImportVehicleToRemove(TKXRepo& repo, const QString& importId);
bool VehicleRemovableAfterImport(TKXStore& store, const TKXImportInfo& info, const QString& importId);
// Soft-deletes the import's entries (and the vehicle made for it while untouched); returns how many of
// its entries were live before. Store errors roll back and pass on.
int UndoLastImport(TKXRepo& repo, const QString& importId, QString& removedVehicleId);
QString ImportDir(bool create); // "Import" in the data folder
// .csv and .txt files directly inside ImportDir (created), by name ignoring ASCII case; full paths.
QStringList ListImportFiles();

} // namespace kx
