// Import run: the valid rows written as entries in one transaction, the last import, its undo, the folder.
#include "core/ImportRows.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "reports/ImportLookups.h"
#include "reports/Texts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kx {

// Turns the rows of a read import document into stored entries and keeps one record of the latest
// import, so that it can be undone. RunImport takes the store lock, opens a transaction and writes
// through WriteJudged, if a preview's verdicts still hold, or otherwise through WriteEvaluated;
// both build entries with ImportRowToEntry. If at least one row was written, the record is saved
// under KLastKey in the same transaction. LastImportInfo reads that record back, and
// ImportVehicleToRemove and UndoLastImport use it to decide whether a vehicle made for the import
// can go too. The display texts registered here are keyed by their German wording, which Tr looks
// up.
void RegisterImportTexts() {
    // clang-format off
    RegisterTranslations({
        "Spalte %d", "Column %d",
        "nicht übernehmen", "do not import",
        "Datum", "Date",
        "Uhrzeit", "Time",
        "Zählerstand", "Counter reading",
        "Betriebsstunden", "Operating hours",
        "Kilometerstand", "Odometer",
        "Menge", "Quantity",
        "Literpreis", "Unit price",
        "Betrag", "Amount",
        "Vollgetankt", "Full tank",
        "Teilbetankung", "Partial fill-up",
        "Tankung vergessen", "Missed fill-up",
        "Kraftstoff/Energie", "Fuel/energy",
        "Tankstelle", "Filling station",
        "Art", "Type",
        "Kategorie", "Category",
        "Titel", "Title",
        "Notiz", "Note",
        "Allgemeine CSV-Datei", "Generic CSV file",
        "Tankungen", "Refuels",
        "Kosten", "Costs",
        "Einträge", "Entries",
        "1 Tankung", "1 refuel",
        "%d Tankungen", "%d refuels",
        "1 Kosteneintrag", "1 cost entry",
        "%d Kosten", "%d costs",
        "1 Eintrag", "1 entry",
        "%d Einträge", "%d entries",
        "Keine Spalte dem Datum zugeordnet", "No column assigned to the date",
        "Datum fehlt", "Date missing",
        "Datum ungültig: „%s“", "Invalid date: “%s”",
        "Einnahme oder Vorlage – nicht übernommen", "Income or template – not imported",
        "Zählerstand ungültig: „%s“", "Invalid odometer: “%s”",
        "Betriebsstunden ungültig: „%s“", "Invalid operating hours: “%s”",
        "Menge ungültig: „%s“", "Invalid quantity: “%s”",
        "Literpreis ungültig: „%s“", "Invalid unit price: “%s”",
        "Betrag ungültig: „%s“", "Invalid amount: “%s”",
        "Einnahme – nicht übernommen", "Income – not imported",
        "Fahrten werden nicht übernommen", "Trips are not imported",
        "Menge fehlt", "Quantity missing",
        "Betrag fehlt", "Amount missing",
        "Kategorie %s", "Category %s",
        "Doppelt in der Datei (wie Zeile %d) – übersprungen", "Duplicate in file (same as line %d) – skipped",
        "Bereits vorhanden – übersprungen", "Already exists – skipped",
        "Die Datei enthält mehrere Fahrzeuge – nicht übernommen", "The file holds several vehicles – not imported",
        "Zeile %d: %s", "Line %d: %s",
    });
    // clang-format on
    RegisterErrorTexts({
        KReadFailed,
        "The file cannot be read: %1",
        KNoVehicle,
        "No vehicle selected",
        KFileTooLarge,
        "The file is too large (512 MB at most).",
        KLineTooLong,
        "The file has a line of more than 1 MB and is not read.",
        KFileChanged,
        "The file has changed since it was read. Please choose the file again.",
    });
}

namespace {

// Meta key of a single record, so each import that writes rows replaces the one before. An empty
// value means there is no last import.
const QString KLastKey = QStringLiteral("import.last");

// A field of the TAB-separated last-import record: its own TABs and line breaks would shift the fields.
QString RecordField(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

// "0.#" in the number format of the language: a value moved into the note.
QString NoteNumber(double value) {
    // Rounds to one decimal before formatting: 12.34 becomes 123.4, then 123, then "12.3", while
    // 12.96 becomes 130 and then "13.0".
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    // The separator is swapped last because the test for ".0" above relies on the point that
    // QString::number writes.
    return text.replace(u'.', CurrentFormatSettings().DecimalSeparator);
}

int64_t CountLive(TKXStore& store, const QString& importId) {
    return LiveImportedCount(store, importId);
}

// The label is the German key, translated at the time of the import, so the note keeps the
// language it was written in. With an English interface, the note "Trip" and 12.34 hours give
// "Trip", a line break and "Operating hours: 12.3".
void AddNoteLine(QString& note, const char* label, double value) {
    if (!note.isEmpty())
        note += u'\n';
    note += Tr(label) + QStringLiteral(": ") + NoteNumber(value);
}

} // namespace

// Copies the values without checking them, so callers pass only rows with status rsOk. The entry
// is not stored here.
TKXEntry ImportRowToEntry(const QString& vehicleId, const TKXImportRow& row, const TImportCtx& ctx) {
    TKXEntry e;
    e.VehicleId = vehicleId;
    e.Kind = row.Kind;
    e.Date = row.Date;
    e.TimeText = row.TimeText;
    e.Amount = row.Amount;
    e.CategoryId = row.CategoryId;
    e.Title = row.Title;
    e.Note = row.Note;
    e.CounterValue = row.Reading.Value;
    e.CounterId = ImportCounterId(ctx, row.Reading.Counter);
    // A reading flagged for the note is added as text below the row's own note. Both flags are
    // tested independently, hours first, so a note can gain two lines.
    if (row.Reading.HoursToNote)
        AddNoteLine(e.Note, "Betriebsstunden", row.Hours);
    if (row.Reading.CounterToNote)
        AddNoteLine(e.Note, "Kilometerstand", row.Counter);
    // Fuel details are filled only for ekFuel; for other kinds they keep the defaults of TKXEntry,
    // even if the row carries a quantity or station.
    if (row.Kind == ekFuel) {
        e.HasFuel = true;
        e.Fuel.TankNr = row.TankNr;
        e.Fuel.EnergyId = row.EnergyId;
        e.Fuel.Quantity = row.Quantity;
        e.Fuel.UnitPrice = row.UnitPrice;
        e.Fuel.FullTank = row.FullTank;
        e.Fuel.MissedBefore = row.Missed;
        e.Fuel.StationName = row.Station;
    }
    return e;
}

void InsertImportedEntry(TKXStore& store, TKXEntry& entry, const QString& importId) {
    TKXImportWriter(store).Insert(entry, importId);
}

namespace {

// Whether a preview's verdicts still hold for this run: the same document settings, and the same
// vehicle with the store unchanged since, or a vehicle made for the import (no entries to collide with)
// after an evaluation without one that assumed its kind of main counter (its only one).
bool VerdictsHold(const TKXImportVerdicts* verdicts, TKXStore& store, const TKXImportDoc& doc,
                  const TImportCtx& ctx, bool newVehicle) {
    // No verdicts simply means a full evaluation. The size check also protects WriteJudged, which
    // indexes Write by row position without a bounds check of its own.
    if (!verdicts || verdicts->DocKey != doc.EvaluationKey() ||
        verdicts->Write.size() != size_t(doc.RowCount()))
        return false;
    // The store stamp is not compared in this case. Verdicts made for ckHours hold if the
    // vehicle's main counter is hours, and verdicts for another counter hold if it is not; a
    // mismatch leads to a full evaluation.
    if (newVehicle && verdicts->VehicleId.isEmpty())
        return (verdicts->NewVehicleCounter == ckHours) == ctx.MainIsHours;
    return verdicts->VehicleId == ctx.VehicleId && verdicts->Stamp == store.Stamp();
}

// Evaluates every row and writes the valid ones.
void WriteEvaluated(TKXRepo& repo, const TKXImportDoc& doc, const TImportCtx& ctx, TKXImportWriter& writer,
                    TKXImportResult& result, const TKXImportProgress& progress) {
    const QString& vehicleId = ctx.VehicleId;
    // Rows arrive one at a time through the callback, so an entry is inserted before the next row
    // is handed over. The import id is passed along as well as being written with each entry.
    EvaluateRowsOfRun(
        repo, doc, ctx, result.ImportId,
        [&](TKXImportRow&& row) {
            switch (row.Status) {
            case rsOk: {
                TKXEntry entry = ImportRowToEntry(vehicleId, row, ctx);
                writer.Insert(entry, result.ImportId);
                ++result.Imported;
                return;
            }
            // A duplicate counts twice, as Duplicates and as Skipped. With 10 valid rows, 2
            // duplicates, 1 skipped and 1 faulty, the result is Imported 10, Duplicates 2, Skipped
            // 3, Failed 1 and MessageCount 4.
            case rsDuplicate:
                ++result.Duplicates;
                ++result.Skipped;
                break;
            case rsSkipped:
                ++result.Skipped;
                break;
            case rsError:
                ++result.Failed;
                break;
            }
            // MessageCount counts on past the limit while Notes stops at KKeptImportMessages, so a
            // caller can tell how many messages were left out. Valid rows returned earlier and
            // leave no message.
            if (result.MessageCount++ < KKeptImportMessages)
                result.Notes.push_back(ImportNoteOf(row));
        },
        progress);
}

// Writes the rows the verdicts mark valid, evaluating only their values again.
void WriteJudged(TKXRepo& repo, const TKXImportDoc& doc, const TImportCtx& ctx, TKXImportWriter& writer,
                 TKXImportResult& result, const TKXImportVerdicts& verdicts,
                 const TKXImportProgress& progress) {
    const QString& vehicleId = ctx.VehicleId;
    TImportSteps steps(progress, doc.RowCount(), 0, 1);
    size_t index = 0;
    doc.ForEachRow([&](const TKXImportRecord& record) {
        // Steps before the test below, so that rows not written still move the progress forward.
        steps.Step();
        // The index must advance for every record, written or not, or the later verdicts would be
        // applied to the wrong rows.
        if (!verdicts.Write[index++])
            return;
        const TKXImportRow row = EvaluateImportRow(repo, doc, record, ctx);
        if (row.Status != rsOk) // the document no longer reads as it did
            throw EKXImport(QString::fromUtf8(KFileChanged));
        TKXEntry entry = ImportRowToEntry(vehicleId, row, ctx);
        writer.Insert(entry, result.ImportId);
        ++result.Imported;
    });
    // The rows left out were not looked at again, so their counts and messages come from the
    // preview. Its Skipped excludes duplicates, and adding them gives the same meaning as in
    // WriteEvaluated: 1 skipped and 2 duplicates make 3.
    result.Duplicates = verdicts.Duplicates;
    result.Skipped = verdicts.Skipped + verdicts.Duplicates;
    result.Failed = verdicts.Failed;
    result.Notes = verdicts.Notes;
    result.MessageCount = verdicts.MessageCount;
}

} // namespace

TKXImportResult RunImport(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId, bool newVehicle,
                          const TKXImportProgress& progress, const TKXImportVerdicts* verdicts) {
    // Checked before the lock is taken, so a missing vehicle fails without touching the store.
    if (vehicleId.isEmpty())
        throw EKXImport(QString::fromUtf8(KNoVehicle));
    TKXStore& store = repo.Store();
    TKXImportResult result;
    // Lock and transaction come before the evaluation, so that the duplicate check against the
    // database and the inserts see one state (a sync between them would write rows twice).
    TKXStoreLock lock(store);
    RunInTransaction(store, [&] {
        // Built inside the transaction, because VerdictsHold compares the preview with this
        // context and with the current store stamp.
        const TImportCtx ctx = BuildImportCtx(repo, vehicleId);
        const bool judged = VerdictsHold(verdicts, store, doc, ctx, newVehicle);
        result.ImportId = NewId();
        TKXImportWriter writer(store);
        if (judged)
            WriteJudged(repo, doc, ctx, writer, result, *verdicts, progress);
        else
            WriteEvaluated(repo, doc, ctx, writer, result, progress);
        // With nothing written, the old record stays, so the previous import remains the one that
        // can be undone. The result still carries a fresh ImportId that no entry uses.
        if (result.Imported == 0)
            return;
        // Taken after the inserts and only for a vehicle made for this import.
        // VehicleRemovableAfterImport compares it later to see whether the vehicle has changed
        // since.
        const QString stamp = newVehicle ? VehicleStamp(store, vehicleId, false) : QString();
        // The order is the record's format: LastImportInfo reads these fields by position, so any
        // change must be made in both places. Only the file name is kept, not its folder.
        const QStringList fields = {result.ImportId,
                                    vehicleId,
                                    NowUtcIso(),
                                    QFileInfo(doc.FileName).fileName(),
                                    newVehicle ? QStringLiteral("1") : QString(),
                                    stamp};
        QStringList clean;
        for (const QString& f : fields)
            clean.append(RecordField(f));
        // Saved in the same transaction as the entries, so the record and the rows it describes
        // belong together.
        store.SetMeta(KLastKey, clean.join(u'\t'));
    });
    return result;
}

// Returns a default info if no import is recorded. Count is not part of the record but is taken
// from the store on each call, so it follows later deletions of imported entries.
TKXImportInfo LastImportInfo(TKXStore& store) {
    TKXImportInfo info;
    const QStringList fields = store.GetMeta(KLastKey, QString()).split(u'\t');
    // Splitting an empty text gives one empty field, which ends here. QStringList::value also
    // returns an empty string for a missing position, so a shorter record is read without going
    // out of range.
    if (fields.value(0).isEmpty())
        return info;
    info.ImportId = fields.value(0);
    info.VehicleId = fields.value(1);
    info.When = fields.value(2);
    info.FileName = fields.value(3);
    info.NewVehicle = fields.value(4) == u"1";
    info.VehicleStamp = fields.value(5);
    info.Count = int(CountLive(store, info.ImportId));
    return info;
}

// Every condition must hold; a missing field counts as a no, so in doubt the vehicle stays. The
// cheap field tests come first, then the stamp, then the check that the vehicle holds nothing but
// this import.
bool VehicleRemovableAfterImport(TKXStore& store, const TKXImportInfo& info, const QString& importId) {
    if (!info.NewVehicle || info.VehicleId.isEmpty() || info.VehicleStamp.isEmpty() || info.When.isEmpty())
        return false;
    if (VehicleStamp(store, info.VehicleId, true) != info.VehicleStamp)
        return false;
    return VehicleOnlyHoldsImport(store, info.VehicleId, importId, info.When);
}

// Tells in advance which vehicle an undo would remove, using the same test as UndoLastImport but
// changing nothing. Returns an empty string if the id is empty, is not the last import, or the
// vehicle has to stay.
QString ImportVehicleToRemove(TKXStore& store, const QString& importId) {
    if (importId.isEmpty())
        return {};
    // Held across reading the record and checking the vehicle, so both refer to the same state.
    TKXStoreLock lock(store);
    const TKXImportInfo info = LastImportInfo(store);
    return info.ImportId == importId && VehicleRemovableAfterImport(store, info, importId) ? info.VehicleId
                                                                                           : QString();
}

TKXImportInfo LastImportInfo(TKXRepo& repo) {
    return LastImportInfo(repo.Store());
}

QString ImportVehicleToRemove(TKXRepo& repo, const QString& importId) {
    return ImportVehicleToRemove(repo.Store(), importId);
}

// Returns the number of live entries the import had before the undo, and 0 for an empty id.
// removedVehicleId is filled only if the vehicle was deleted as well.
int UndoLastImport(TKXRepo& repo, const QString& importId, QString& removedVehicleId) {
    removedVehicleId.clear();
    if (importId.isEmpty())
        return 0;
    TKXStore& store = repo.Store();
    TKXStoreLock lock(store);
    const TKXImportInfo info = LastImportInfo(store);
    // Counted before the deletion, since afterwards these entries are no longer live.
    const int count = int(CountLive(store, importId));
    QString removed;
    RunInTransaction(store, [&] {
        const QString now = NowUtcIso();
        DeleteImportedEntries(store, importId, now);
        // For an import other than the recorded one, only its entries are deleted. The record and
        // the vehicle stay, because the record describes a different run.
        if (info.ImportId != importId)
            return;
        if (VehicleRemovableAfterImport(store, info, importId)) {
            DeleteImportedVehicle(store, info.VehicleId, now);
            removed = info.VehicleId;
        }
        // Clears the record, so LastImportInfo reports no import instead of one whose entries are
        // gone.
        store.SetMeta(KLastKey, QString());
    });
    // Handed out only after the transaction has returned; if it throws, the caller's id stays
    // empty.
    removedVehicleId = removed;
    return count;
}

// Returns the path whether or not the folder exists; it is made only on request.
QString ImportDir(bool create) {
    const QString dir = QDir(TKXPaths::DataDir()).filePath(QStringLiteral("Import"));
    if (create)
        MakePrivatePath(dir);
    return dir;
}

// Creates the folder as a side effect, so the user has a place to put files even while the list is
// empty.
QStringList ListImportFiles() {
    const QDir dir(ImportDir(true));
    if (!dir.exists())
        return {};
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QFileInfo& f) {
                                   // Only the last suffix counts, in any ASCII case: "fuel.CSV" is
                                   // listed, "fuel.csv.bak" is not.
                                   const QString ext = AsciiLower(f.suffix());
                                   return ext != u"csv" && ext != u"txt";
                               }),
                files.end());
    // Stable, so names that CompareAscii treats as equal keep the order of the directory listing.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return CompareAscii(a.fileName(), b.fileName()) < 0;
    });
    QStringList paths;
    for (const QFileInfo& f : files)
        paths.append(f.absoluteFilePath());
    return paths;
}

} // namespace kx
