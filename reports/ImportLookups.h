#pragma once
// Inside the import: the catalog answers and prepared statements one evaluation or run shares, and
// the progress reports of its long steps.

#include "core/ImportRows.h"
#include "core/Store.h"
#include "reports/Import.h"

#include <QHash>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

// The distinct texts of each kind whose answers TImportLookups keeps; a file of more starts over.
inline constexpr size_t KImportLookupAnswers = 4096;

// Remembers each catalog answer per distinct text, so a file of many rows asks the database once per
// energy, category or item id (up to KImportLookupAnswers texts of each), and keeps the duplicate
// query prepared. References the store; one thread.
class TImportLookups {
public:
    explicit TImportLookups(TKXStore& store) : FStore(store) {}

    bool ItemExists(const QString& id);
    QString EnergyId(const QString& text, TKXImportSource source);
    bool CostCategory(const QString& text, QString& id);
    // KindFromText of a kind cell, worked out once per distinct text.
    int KindCode(const QString& text);
    // A live entry like row in ctx's vehicle, other than those of the import otherThanImport; ctx: the
    // context these lookups belong to.
    bool RowExists(const TImportCtx& ctx, const TKXImportRow& row, const QString& otherThanImport);

private:
    TKXStore& FStore;
    QHash<QString, bool> FExists;
    QHash<QString, QString> FEnergies; // of FEnergySource's texts
    TKXImportSource FEnergySource = isGeneric;
    QHash<QString, QString> FCategories;
    QHash<QString, int> FKinds;
    // The duplicate question per counter a row's reading is on (TKXImportCounter), made when first asked.
    std::unique_ptr<TKXStoreQuery> FExistsQueries[3];
    // The dates of the vehicle's entries, read with the first question: a row outside them is asked no
    // query (all rows of an import into an empty or older vehicle).
    bool FDatesRead = false;
    bool FHasEntries = false;
    TDate FFirstDate = KNoDate;
    TDate FLastDate = KNoDate;
};

// How many distinct rows one evaluation keeps in its table in memory for the duplicates in the file:
// at most 2^20 slots of 24 bytes (24 MiB; made at once for the rows of the file, it doubles only when
// their number is not known, and takes half that again while it doubles the last time).
inline constexpr size_t KImportKeysInMemory = 700000;
// Of them, how many keys kept as text (counter readings beyond 64 bits, each up to about 700 bytes).
inline constexpr size_t KImportTextKeysInMemory = 1000;
// The number of keys evaluations from now on keep in memory (both limits above); 0 restores the
// defaults. For tests, which show the temporary database with a few rows; any thread.
void SetImportKeysInMemoryForTests(size_t keys);

// The rows an evaluation has seen, by the duplicate key (date, the counter a row stores its reading on
// and that reading in tenths, amount), with the line of the first: an open table of 24 bytes a slot,
// about a tenth of a hash of text keys. Keys beyond its limit go to a temporary database
// (TKXImportSpill), made when the first of them comes, so memory stays bounded whatever the number of
// rows; the answers are the same. One thread.
class TImportSeenKeys {
public:
    // rows: how many the evaluation will see at most, so that the table is made once at the size they
    // need (never beyond its limit) instead of doubling on the way; 0 when unknown.
    explicit TImportSeenKeys(size_t rows = 0);
    // The line of an earlier row with row's key (of its date, Reading and amount); 0 after recording
    // row (under row.Line) as the first. Raises what TKXImportSpill raises once the keys go beyond
    // memory.
    int FirstLine(const TKXImportRow& row);

private:
    struct TSlot {
        int64_t Tenths = 0;
        int64_t Amount = 0;
        // A day number takes 22 bits: the counter shares its word, so a slot stays at 24 bytes.
        uint32_t Date : 30 = 0;
        uint32_t Counter : 2 = icNone; // TKXImportCounter
        int32_t Line = 0;              // 0: the slot is free
    };
    static_assert(sizeof(TSlot) == 24);
    TSlot& Find(const TSlot& key);
    void Grow();

    TKXImportSpill& Spill();

    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
    QHash<QString, int> FWide;              // rows whose counter has no 64-bit key
    size_t FMaxKeys;                        // in FSlots
    size_t FMaxWide;                        // in FWide
    std::unique_ptr<TKXImportSpill> FSpill; // the keys beyond both
};

// How much of a row an evaluation works out: all its values, or only what decides whether it is written
// (its status and message, and the date, counter reading and amount the duplicate checks compare).
enum TImportDepth { idValues, idVerdict };

// One evaluation's state: the vehicle's defaults and lookups, and the rows seen for the duplicates in
// the file. References repo and doc; one thread.
class TImportEvaluator {
public:
    // runImportId: the run that evaluates, whose rows written so far are not in the database before it.
    TImportEvaluator(TKXRepo& repo, const TKXImportDoc& doc, const TImportCtx& ctx,
                     const QString& runImportId = {});
    // The row with its status, duplicates in the file and in the database marked; at idVerdict the
    // values that decide nothing (time, texts, energy, category, kind, tank) are left at their defaults.
    TKXImportRow Evaluate(const TKXImportRecord& record, TImportDepth depth = idValues);
    const TImportCtx& Ctx() const { return FCtx; }

private:
    TKXRepo& FRepo;
    const TKXImportDoc& FDoc;
    TImportCtx FCtx;
    QString FRunImportId;
    TImportSeenKeys FSeen;
};

// EvaluateImportRows into ctx's vehicle (one of BuildImportCtx) for the run runImportId; depth (asked
// before each row; empty: idValues) tells how much of the next row is worked out.
void EvaluateRowsOfRun(TKXRepo& repo, const TKXImportDoc& doc, const TImportCtx& ctx,
                       const QString& runImportId, const std::function<void(TKXImportRow&&)>& onRow,
                       const TKXImportProgress& progress, const std::function<TImportDepth()>& depth = {});
// EvaluateImportRow down to depth.
TKXImportRow EvaluateImportRowTo(TKXRepo& repo, const TKXImportDoc& doc, const TKXImportRecord& record,
                                 const TImportCtx& ctx, TImportDepth depth);
// The note of a row that is not written.
TKXImportNote ImportNoteOf(const TKXImportRow& row);

// Tells progress how far count steps have come, as a share of the range from..to, every 512 steps.
class TImportSteps {
public:
    TImportSteps(const TKXImportProgress& progress, qint64 count, double from, double to)
        : FProgress(progress), FCount(count > 0 ? count : 1), FFrom(from), FTo(to) {}
    void Step() {
        if (++FDone % 512 == 0 && FProgress)
            FProgress(FFrom + (FTo - FFrom) * double(std::min(FDone, FCount)) / double(FCount));
    }

private:
    const TKXImportProgress& FProgress;
    qint64 FCount;
    double FFrom;
    double FTo;
    qint64 FDone = 0;
};

} // namespace kx
