// Import files: every row evaluated into an entry-to-be with status and message, duplicates, preview.
#include "core/CounterScope.h"
#include "core/ImportRows.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "reports/ImportLookups.h"

#include <QSet>
#include <atomic>
#include <cmath>

namespace kx {

namespace {

// A reason of the import's table, with the value its "%s" or "%d" stands for.
TKXImportReason Reason(const char* german, const QString& value = QString()) {
    // The German text is kept untranslated here and doubles as the key for Tr, which
    // ImportReasonText calls only when the reason is shown.
    return {QString::fromUtf8(german), value};
}

// Changes the row in place and also returns a copy. EvaluateImportRowTo can therefore leave with
// one statement, while the refuel and cost halves use only the change.
TKXImportRow Fail(TKXImportRow& row, const TKXImportReason& reason) {
    row.Status = rsError;
    row.Reason = reason;
    return row;
}

} // namespace

// ---- lookups ---------------------------------------------------------------------------------------

namespace {

// Keeps an answer for its text. A file of ever new texts (a category per row) would grow the memo
// with the rows, so a full memo starts over: the answers stay the same, asked again.
template <class V>
void Remember(QHash<QString, V>& memo, const QString& text, const V& answer) {
    if (size_t(memo.size()) >= KImportLookupAnswers)
        memo.clear();
    memo.insert(text, answer);
}

} // namespace

// A "no" is remembered like a "yes", so an item added to the catalogue after the first question
// stays unknown until the memo starts over.
bool TImportLookups::ItemExists(const QString& id) {
    const auto found = FExists.constFind(id);
    if (found != FExists.constEnd())
        return *found;
    const bool exists = CatalogItemExists(FStore, id);
    Remember(FExists, id, exists);
    return exists;
}

QString TImportLookups::EnergyId(const QString& text, TKXImportSource source) {
    // One evaluation asks for one source; the answers of another start over.
    if (source != FEnergySource) {
        // The memo is keyed by the text alone. Without this clearing, a text already resolved for
        // one source would give that id for another.
        FEnergies.clear();
        FEnergySource = source;
    }
    const auto found = FEnergies.constFind(text);
    if (found != FEnergies.constEnd())
        return *found;
    const QString id = ResolveEnergyId(FStore, text, source);
    Remember(FEnergies, text, id);
    return id;
}

// An empty id is the remembered form of "not resolved", so unknown texts are not looked up again
// either. The id is overwritten in both cases and is empty when the result is false.
bool TImportLookups::CostCategory(const QString& text, QString& id) {
    const auto found = FCategories.constFind(text);
    if (found == FCategories.constEnd()) {
        QString resolved;
        ResolveCostCategory(FStore, text, resolved);
        Remember(FCategories, text, resolved);
        id = resolved;
    } else
        id = *found;
    return !id.isEmpty();
}

int TImportLookups::KindCode(const QString& text) {
    const auto found = FKinds.constFind(text);
    if (found != FKinds.constEnd())
        return *found;
    const int code = KindFromText(text);
    Remember(FKinds, text, code);
    return code;
}

// Answers in two steps: the date range of the stored entries rules out most new rows without a
// query, and only a row inside it is asked for. With entries from January to June, a row of July
// returns false at once. The range and the queries are kept from the first call on, so one lookups
// object must not be shared between vehicles or between different excluded imports.
bool TImportLookups::RowExists(const TImportCtx& ctx, const TKXImportRow& row,
                               const QString& otherThanImport) {
    // The vehicle and the excluded import are the same for every question of one evaluation.
    if (!FDatesRead) {
        FHasEntries = LiveEntryDates(FStore, ctx.VehicleId, otherThanImport, FFirstDate, FLastDate);
        FDatesRead = true;
    }
    // A stored date that does not read leaves its side of the range open.
    if (!FHasEntries || (FFirstDate != KNoDate && row.Date < FFirstDate) ||
        (FLastDate != KNoDate && row.Date > FLastDate))
        return false;
    // Taken by reference, so that the query made below stays in the slot of its counter and is
    // reused for later rows with the same kind of reading.
    std::unique_ptr<TKXStoreQuery>& query = FExistsQueries[row.Reading.Counter];
    if (!query) {
        // A row without a reading is like an entry without one, whatever counter that names.
        std::optional<TKXCounterScope> scope;
        if (row.Reading.Counter != icNone)
            scope = CounterScopeOf(FStore, ctx.VehicleId, ImportCounterId(ctx, row.Reading.Counter));
        query = NewSameEntryQuery(FStore, scope);
    }
    return SameEntryExists(*query, ctx.VehicleId, row.Date, row.Reading.Value, row.Amount, otherThanImport);
}

// ---- one row ---------------------------------------------------------------------------------------

TImportCtx BuildImportCtx(TKXRepo& repo, const QString& vehicleId, TKXCounterKind newVehicleCounter) {
    TImportCtx ctx;
    ctx.VehicleId = vehicleId;
    ctx.Lookups = std::make_shared<TImportLookups>(repo.Store());
    // A vehicle yet to be created has no counters or tanks to ask for, so the ids stay empty and
    // only the chosen counter kind is carried over.
    if (vehicleId.isEmpty()) {
        ctx.MainIsHours = newVehicleCounter == ckHours;
        return ctx;
    }
    // The main counter as every reading look-up takes it, so that the rows stored on it and the
    // duplicate check agree with them.
    ctx.MainCounterId = CounterScopeOf(repo.Store(), vehicleId, QString()).CounterId;
    const std::vector<TKXCounter> counters = repo.CountersOf(vehicleId);
    for (const TKXCounter& c : counters)
        if (c.Id == ctx.MainCounterId)
            ctx.MainIsHours = c.Kind == ckHours;
    // Takes the first hours counter in the repo's order. That may be the main counter itself;
    // ImportRowReading then prefers icMain, so the two names do not compete.
    for (const TKXCounter& c : counters)
        if (c.Kind == ckHours) {
            ctx.HoursCounterId = c.Id;
            break;
        }
    // The energy of tank 1 is the fallback for refuels whose own energy cell is empty or does not
    // resolve.
    for (const TKXTank& t : repo.TanksOf(vehicleId))
        if (t.Nr == 1)
            ctx.TankEnergyId = t.EnergyId;
    return ctx;
}

// An entry holds one reading, so a row with both values has to give one up, and a flag marks it
// for the note. With a main counter that does not count hours, 12000 and 300 hours give icMain
// with 12000 and HoursToNote. With a main counter in hours, the same row gives icMain with 300 and
// CounterToNote.
TKXImportReading ImportRowReading(const TKXImportRow& row, const TImportCtx& ctx) {
    TKXImportReading reading;
    if (row.HasCounter && !(row.HasHours && ctx.MainIsHours)) {
        reading.Counter = icMain;
        reading.Value = row.Counter;
        reading.HoursToNote = row.HasHours;
    } else if (row.HasHours && (ctx.MainIsHours || !ctx.HoursCounterId.isEmpty())) {
        reading.Counter = ctx.MainIsHours ? icMain : icHours;
        reading.Value = row.Hours;
        reading.CounterToNote = row.HasCounter;
    } else
        reading.HoursToNote = row.HasHours; // hours that no counter of the vehicle counts
    return reading;
}

// The result is empty for icNone, and also for a new vehicle, whose context has no counter ids
// yet.
QString ImportCounterId(const TImportCtx& ctx, TKXImportCounter counter) {
    switch (counter) {
    case icMain:
        return ctx.MainCounterId;
    case icHours:
        return ctx.HoursCounterId;
    case icNone:
        break;
    }
    return {};
}

// An unmapped field and a row shorter than its header both read as an empty cell, so callers need
// no bounds checks of their own.
QString ImportCell(const TKXImportSection& section, const QStringList& row, TKXImportField field) {
    const int column = section.ColumnOf(field);
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

namespace {

// The refuel half of a row's evaluation; false when it ended in an error.
bool EvaluateRefuel(TKXImportRow& r, const TKXImportDoc& doc, const TKXImportSection& section,
                    const QStringList& cells, const TImportCtx& ctx, TImportDepth depth) {
    const auto cell = [&](TKXImportField f) { return ImportCell(section, cells, f); };
    r.Kind = ekFuel;
    // A cell with "0" passes the number check in EvaluateImportRowTo, which rejects only negative
    // values, and is turned away here like a missing one.
    if (r.Quantity <= 0) {
        Fail(r, Reason("Menge fehlt"));
        return false;
    }
    // Whichever of amount and unit price is missing is worked out from the other: 40 at 1.50 gives
    // 60.00, and 60.00 for 40 gives 1.50. If both are zero they stay so, and the row is still
    // valid. This has to come before the return for idVerdict, because the amount is part of the
    // duplicate check.
    if (r.Amount.IsZero() && r.UnitPrice > Currency())
        r.Amount = MulCurrency(r.UnitPrice, r.Quantity);
    else if (r.UnitPrice.IsZero() && r.Amount > Currency())
        r.UnitPrice = CurrencyFromDouble(3, r.Amount.ToDouble() / r.Quantity);
    if (r.Amount < Currency()) {
        Fail(r, Reason("Betrag ungültig: „%s“", cell(ifAmount)));
        return false;
    }
    // Nothing below changes the status, the reading or the amount, so a row evaluated only for its
    // verdict can stop here.
    if (depth == idVerdict)
        return true;
    // An empty cell keeps the full tank set by EvaluateImportRowTo. For isSpritmonitor only "2"
    // means not full; elsewhere a false word does.
    if (const QString full = cell(ifFull); !full.isEmpty())
        r.FullTank = doc.Source == isSpritmonitor ? full != u"2" : !IsFalseWord(full);
    // Read after the full-tank cell, so a true word here wins when the two contradict each other.
    if (const QString partial = cell(ifPartial); !partial.isEmpty() && IsTrueWord(partial))
        r.FullTank = false;
    r.Missed = IsTrueWord(cell(ifMissed));
    r.EnergyId = ctx.Lookups->EnergyId(cell(ifEnergy), doc.Source);
    if (r.EnergyId.isEmpty())
        r.EnergyId = ctx.TankEnergyId;
    r.Station = cell(ifStation);
    r.CategoryId =
        ctx.Lookups->ItemExists(QStringLiteral("cost.fuel")) ? QStringLiteral("cost.fuel") : QString();
    if (section.TankCol >= 0 && section.TankCol < cells.size()) {
        bool ok = false;
        const int nr = cells[section.TankCol].trimmed().toInt(&ok);
        // A number that does not read or lies outside 1 to 99 is no error; the row just keeps its
        // default tank.
        if (ok && nr >= 1 && nr <= 99)
            r.TankNr = nr;
    }
    return true;
}

bool EvaluateCost(TKXImportRow& r, const TKXImportDoc& doc, const TKXImportSection& section,
                  const QStringList& cells, const TImportCtx& ctx, TImportDepth depth) {
    const auto cell = [&](TKXImportField f) { return ImportCell(section, cells, f); };
    r.Kind = ekCost;
    // The cell is tested rather than the parsed amount, so that a cost of "0" is accepted while an
    // empty cell is an error.
    if (cell(ifAmount).isEmpty()) {
        Fail(r, Reason("Betrag fehlt"));
        return false;
    }
    if (r.Amount < Currency()) {
        Fail(r, Reason("Betrag ungültig: „%s“", cell(ifAmount)));
        return false;
    }
    if (depth == idVerdict)
        return true;
    QString c = cell(ifCategory);
    // Here the cell may hold a key into the category list that the file brings along. A listed key
    // becomes its name; an unlisted number such as "7" becomes the translated "Kategorie 7"; other
    // text is used as it is.
    if (!c.isEmpty() && doc.Source == isFuelio) {
        const auto name = doc.CostCategories().constFind(c);
        if (name != doc.CostCategories().constEnd())
            c = *name;
        else if (IsAllDigits(c))
            c = Tr("Kategorie %s").replace(QStringLiteral("%s"), c);
    }
    r.CategoryText = c;
    const QString other = QStringLiteral("cost.other");
    if (c.isEmpty())
        r.CategoryId = ctx.Lookups->ItemExists(other) ? other : QString();
    else if (!ctx.Lookups->CostCategory(c, r.CategoryId)) {
        // An unresolved category falls back to cost.other if the catalogue has it, and its text is
        // saved in the title. Category "Garage" with title "Lampe" gives "Garage – Lampe"; a title
        // that already says the same is left alone.
        r.CategoryId = ctx.Lookups->ItemExists(other) ? other : QString();
        if (r.Title.isEmpty())
            r.Title = c;
        else if (!SameAscii(r.Title, c))
            r.Title = c + QStringLiteral(" – ") + r.Title;
    }
    // An explicit kind in the row comes first. Any other code falls to the default, where the
    // prefix of the resolved category id may still make the entry a service; otherwise it remains
    // a cost.
    switch (ctx.Lookups->KindCode(cell(ifKind))) {
    case 2:
        r.Kind = ekService;
        break;
    case 3:
        r.Kind = ekTire;
        break;
    case 4:
        r.Kind = ekFluid;
        break;
    case 5:
        r.Kind = ekEvent;
        break;
    default:
        if (r.CategoryId.startsWith(u"cost.maint") || r.CategoryId.startsWith(u"cost.repair"))
            r.Kind = ekService;
    }
    if (r.Title.isEmpty())
        r.Title = c;
    return true;
}

} // namespace

TKXImportRow EvaluateImportRow(TKXRepo& repo, const TKXImportDoc& doc, const TKXImportRecord& record,
                               const TImportCtx& ctx) {
    return EvaluateImportRowTo(repo, doc, record, ctx, idValues);
}

// The checks run in a fixed order: date, skip columns, numbers, kind, then the refuel or cost
// half. The first one that fails gives the reason, and the row keeps what was read up to then.
TKXImportRow EvaluateImportRowTo(TKXRepo& repo, const TKXImportDoc& doc, const TKXImportRecord& record,
                                 const TImportCtx& ctx, TImportDepth depth) {
    // A context from elsewhere than BuildImportCtx gets lookups of its own.
    TImportCtx local;
    if (!ctx.Lookups) {
        // The copy is declared outside the block because the reference below binds to it for the
        // rest of the call. These lookups last for one row only, so a caller with many rows should
        // pass a context that has its own.
        local = ctx;
        local.Lookups = std::make_shared<TImportLookups>(repo.Store());
    }
    const TImportCtx& c = ctx.Lookups ? ctx : local;
    const TKXImportSection& section = doc.Sections()[size_t(record.Section)];
    const QStringList& cells = record.Cells;
    const auto cell = [&](TKXImportField f) { return ImportCell(section, cells, f); };
    TKXImportRow r;
    r.Section = record.Section;
    r.Index = record.Index;
    r.Line = record.Line;
    r.Status = rsOk;
    r.FullTank = true;

    if (section.ColumnOf(ifDate) < 0)
        return Fail(r, Reason("Keine Spalte dem Datum zugeordnet"));
    const QString dateCell = cell(ifDate);
    if (dateCell.isEmpty())
        return Fail(r, Reason("Datum fehlt"));
    if (!ParseImportDate(dateCell, section.DateOrder, r.Date, r.TimeText))
        return Fail(r, Reason("Datum ungültig: „%s“", dateCell));
    // An unreadable time does not fail the row; TimeText then keeps whatever the date cell
    // supplied.
    if (const QString time = depth == idValues ? cell(ifTime) : QString(); !time.isEmpty()) {
        QString parsed;
        if (ParseImportTime(time, parsed))
            r.TimeText = parsed;
    }
    // Checked before the numbers, so that a row to be left out is reported as skipped even when
    // its amounts would not parse.
    for (int column : section.SkipCols)
        if (column < cells.size() && cells[column].trimmed() == u"1") {
            r.Status = rsSkipped;
            r.Reason = Reason("Einnahme oder Vorlage – nicht übernommen");
            return r;
        }
    const QChar sep = doc.DecimalSep;
    if (const QString counter = cell(ifCounter); !counter.isEmpty()) {
        if (!ParseImportFloat(counter, sep, r.Counter) || r.Counter < 0)
            return Fail(r, Reason("Zählerstand ungültig: „%s“", counter));
        // A reading of 0 is valid but counts as no reading, so it never becomes the entry's
        // counter value. The hours below follow the same rule.
        r.HasCounter = r.Counter > 0;
    }
    if (const QString hours = cell(ifHours); !hours.isEmpty()) {
        if (!ParseImportFloat(hours, sep, r.Hours) || r.Hours < 0)
            return Fail(r, Reason("Betriebsstunden ungültig: „%s“", hours));
        r.HasHours = r.Hours > 0;
    }
    if (const QString quantity = cell(ifQuantity); !quantity.isEmpty())
        if (!ParseImportFloat(quantity, sep, r.Quantity) || r.Quantity < 0)
            return Fail(r, Reason("Menge ungültig: „%s“", quantity));
    if (const QString price = cell(ifUnitPrice); !price.isEmpty())
        if (!ParseImportMoney(price, sep, r.UnitPrice) || r.UnitPrice < Currency())
            return Fail(r, Reason("Literpreis ungültig: „%s“", price));
    // A negative amount gets through here; the refuel and cost halves reject it.
    if (const QString amount = cell(ifAmount); !amount.isEmpty())
        if (!ParseImportMoney(amount, sep, r.Amount))
            return Fail(r, Reason("Betrag ungültig: „%s“", amount));

    bool refuel = section.Kind == rkFuel;
    if (section.Kind == rkAuto) {
        const int code = c.Lookups->KindCode(cell(ifKind));
        if (code == -2 || code == -3) {
            r.Status = rsSkipped;
            r.Reason = Reason(code == -2 ? "Einnahme – nicht übernommen" : "Fahrten werden nicht übernommen");
            return r;
        }
        // Code -1 leaves the choice to the quantity: a row with 38.5 becomes a refuel, one without
        // a quantity a cost. Codes other than 0 and -1 that reach this line make a cost.
        refuel = code == 0 || (code == -1 && r.Quantity > 0);
    }
    if (depth == idValues) {
        r.Title = cell(ifTitle);
        r.Note = cell(ifNote);
    }
    // The results can be ignored, since a failed half has already set the row's status and reason.
    if (refuel)
        EvaluateRefuel(r, doc, section, cells, c, depth);
    else
        EvaluateCost(r, doc, section, cells, c, depth);
    // Comes last but needs only the counter and hours values read above. The duplicate checks work
    // on this reading, not on the raw cells.
    r.Reading = ImportRowReading(r, c);
    return r;
}

// ---- all rows, duplicates, preview -----------------------------------------------------------------

QString ImportDuplicateKey(const TKXImportRow& row) {
    int year, month, day;
    DecodeDate(row.Date, year, month, day);
    // Halves to the even neighbour; printed as a whole number, so no reading is too large for the key.
    const QString reading = QString::number(std::nearbyint(row.Reading.Value * 10), 'f', 0);
    // Date, counter, reading in tenths and amount make two rows the same; kind, title and quantity
    // do not take part. A row of 5 March 2024 starts with "20240305", and its reading of 12345.67
    // appears as 123457.
    return QStringLiteral("%1%2%3|%4|%5|%6")
        .arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .arg(int(row.Reading.Counter))
        .arg(reading)
        .arg(CurrencyToRaw(row.Amount));
}

// A new vehicle has no entries to compare with. For an existing one the context must carry its
// Lookups, as one from BuildImportCtx does.
bool ImportRowExists(const TImportCtx& ctx, const TKXImportRow& row, const QString& otherThanImport) {
    return !ctx.VehicleId.isEmpty() && ctx.Lookups->RowExists(ctx, row, otherThanImport);
}

namespace {

// The reading of ImportDuplicateKey as a number: in tenths halved to the even neighbour.
bool CompactCounter(double counter, int64_t& tenths) {
    const double rounded = std::nearbyint(counter * 10);
    // A negative zero prints as "-0", and a reading beyond 64 bits has a text key of its own.
    if (!(std::fabs(rounded) < 9.2e18) || (rounded == 0 && std::signbit(rounded)))
        return false;
    // The limit above lies below 2^63, so this cast cannot overflow, and its negated comparison
    // also turns away NaN. A reading of 12.25 gives 122, one of 12.75 gives 128.
    tenths = int64_t(rounded);
    return true;
}

// Spreads the key's bits into the low ones, which Find uses as slot number. Shift-xor and
// multiplication by an odd number are both reversible, so different inputs keep different results.
uint64_t Mix(uint64_t x) {
    x ^= x >> 31;
    x *= 0x7fb5d329728ea185ULL;
    x ^= x >> 27;
    x *= 0x81dadef4bc2dd44dULL;
    return x ^ (x >> 33);
}

} // namespace

namespace {
std::atomic<size_t> GKeysInMemory{0}; // 0: the defaults
} // namespace

// Affects only TImportSeenKeys objects constructed afterwards, because the constructor copies the
// value.
void SetImportKeysInMemoryForTests(size_t keys) {
    GKeysInMemory = keys;
}

TImportSeenKeys::TImportSeenKeys(size_t rows) {
    const size_t keys = GKeysInMemory;
    FMaxKeys = keys ? keys : KImportKeysInMemory;
    FMaxWide = keys ? keys : KImportTextKeysInMemory;
    // The size the table would double to for that many keys, at most what its limit lets it reach.
    size_t size = 1024;
    // Keeps the table at most 70 percent full: 1000 rows need 2048 slots, as 1024 would allow only
    // 716 keys. The size must stay a power of two, because Find uses it as a bit mask.
    while (std::min(rows, FMaxKeys) * 10 > size * 7)
        size *= 2;
    if (rows > 0)
        FSlots.resize(size);
}

TKXImportSpill& TImportSeenKeys::Spill() {
    if (!FSpill)
        FSpill = std::make_unique<TKXImportSpill>();
    return *FSpill;
}

int TImportSeenKeys::FirstLine(const TKXImportRow& row) {
    // A key is recorded once: in memory while there is room, else in the spill, which is asked only for
    // keys that memory does not hold (memory's keys came first and stay).
    int64_t tenths = 0;
    // Whether a reading takes the text form depends on its value alone, so equal keys cannot end
    // up on different paths.
    if (!CompactCounter(row.Reading.Value, tenths)) {
        const QString key = ImportDuplicateKey(row);
        const auto found = FWide.constFind(key);
        if (found != FWide.constEnd())
            return *found;
        if (size_t(FWide.size()) >= FMaxWide)
            return Spill().FirstLine(key, row.Line);
        FWide.insert(key, row.Line);
        return 0;
    }
    const TSlot key{tenths, CurrencyToRaw(row.Amount), uint32_t(row.Date), uint32_t(row.Reading.Counter),
                    row.Line};
    if (!FSlots.empty()) {
        TSlot& slot = Find(key);
        if (slot.Line != 0)
            return slot.Line;
        // The slot found is free, but taking it must not exceed the key limit or the fill limit.
        // In a table of 1024, the 717th key fails this test and makes the table grow.
        if (FUsed < FMaxKeys && (FUsed + 1) * 10 <= FSlots.size() * 7) {
            slot = key;
            ++FUsed;
            return 0;
        }
    }
    // Tested before growing, so that a table at its key limit sends new keys to the spill instead
    // of doubling.
    if (FUsed >= FMaxKeys)
        return Spill().FirstLine(int32_t(key.Date), int(key.Counter), key.Tenths, key.Amount, row.Line);
    Grow();
    // Searched anew, because growing has moved the slots and made the earlier reference invalid.
    Find(key) = key;
    ++FUsed;
    return 0;
}

// Starts at the hashed slot and steps on, wrapping at the end, until it meets the same key or a
// free slot. The table must not be empty and needs at least one free slot, or the loop would not
// end; the fill limit in FirstLine sees to that.
TImportSeenKeys::TSlot& TImportSeenKeys::Find(const TSlot& key) {
    const size_t mask = FSlots.size() - 1;
    const uint64_t day = uint64_t(key.Date) | uint64_t(key.Counter) << 30;
    size_t i = size_t(Mix(uint64_t(key.Tenths) ^ Mix(uint64_t(key.Amount) ^ Mix(day)))) & mask;
    while (FSlots[i].Line != 0 && !(FSlots[i].Tenths == key.Tenths && FSlots[i].Amount == key.Amount &&
                                    FSlots[i].Date == key.Date && FSlots[i].Counter == key.Counter))
        i = (i + 1) & mask;
    return FSlots[i];
}

void TImportSeenKeys::Grow() {
    std::vector<TSlot> old(std::max<size_t>(1024, FSlots.size() * 2));
    old.swap(FSlots);
    // Keys cannot be copied to their old positions, since the larger mask gives them other
    // starting slots.
    for (const TSlot& slot : old)
        if (slot.Line != 0)
            Find(slot) = slot;
}

TImportEvaluator::TImportEvaluator(TKXRepo& repo, const TKXImportDoc& doc, const TImportCtx& ctx,
                                   const QString& runImportId)
    : FRepo(repo), FDoc(doc), FCtx(ctx), FRunImportId(runImportId),
      FSeen(size_t(std::max(doc.RowCount(), 0))) {}

// Recording the key is a side effect, so each record should be evaluated once per evaluator; a
// second time, a valid row would be a duplicate of itself. Rows with an error or skipped never
// enter the seen keys and so cannot make a later row a duplicate.
TKXImportRow TImportEvaluator::Evaluate(const TKXImportRecord& record, TImportDepth depth) {
    TKXImportRow row = EvaluateImportRowTo(FRepo, FDoc, record, FCtx, depth);
    // Only valid rows get this reason; the others keep their own, more specific one.
    if (row.Status == rsOk && FDoc.Sections()[size_t(record.Section)].SeveralVehicles)
        Fail(row, Reason("Die Datei enthält mehrere Fahrzeuge – nicht übernommen"));
    if (row.Status != rsOk)
        return row;
    // The file is asked before the database, and the key is recorded even if the entry is already
    // stored. A second copy of such a row therefore refers to the first line.
    if (const int first = FSeen.FirstLine(row); first != 0) {
        row.Status = rsDuplicate;
        row.Reason = Reason("Doppelt in der Datei (wie Zeile %d) – übersprungen", QString::number(first));
    } else if (ImportRowExists(FCtx, row, FRunImportId)) {
        row.Status = rsDuplicate;
        row.Reason = Reason("Bereits vorhanden – übersprungen");
    }
    return row;
}

QString ImportReasonText(const TKXImportReason& reason) {
    // One pass over the translated text, so a cell's text that holds "%d" stays as it is.
    const QString text = Tr(reason.Text);
    QString out;
    out.reserve(text.size() + reason.Value.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u's' || text[i + 1] == u'd')) {
            out += reason.Value;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString ImportNoteText(const TKXImportNote& note) {
    // The line number goes in before the reason, so that a "%d" in a quoted cell is not taken for
    // the placeholder.
    return Tr("Zeile %d: %s")
        .replace(QStringLiteral("%d"), QString::number(note.Line))
        .replace(QStringLiteral("%s"), ImportReasonText(note.Reason));
}

TKXImportNote ImportNoteOf(const TKXImportRow& row) {
    return {row.Line, row.Reason};
}

void EvaluateImportRows(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                        const std::function<void(TKXImportRow&&)>& onRow, const TKXImportProgress& progress) {
    EvaluateRowsOfRun(repo, doc, BuildImportCtx(repo, vehicleId), QString(), onRow, progress);
}

void EvaluateRowsOfRun(TKXRepo& repo, const TKXImportDoc& doc, const TImportCtx& ctx,
                       const QString& runImportId, const std::function<void(TKXImportRow&&)>& onRow,
                       const TKXImportProgress& progress, const std::function<TImportDepth()>& depth) {
    // Outside a run, one read transaction for all rows: every lookup sees one state of the database, and
    // the engine takes its file lock once instead of once per row.
    JoinOrRunInTransaction(repo.Store(), [&] {
        TImportSteps steps(progress, doc.RowCount(), 0, 1);
        TImportEvaluator evaluator(repo, doc, ctx, runImportId);
        doc.ForEachRow([&](const TKXImportRecord& record) {
            // The depth is asked anew before each row, so it can depend on what onRow has
            // collected from the rows before.
            onRow(evaluator.Evaluate(record, depth ? depth() : idValues));
            steps.Step();
        });
    });
}

TKXImportPreview BuildImportPreview(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                    int maxRows, const TKXImportProgress& progress,
                                    TKXCounterKind newVehicleCounter) {
    TKXImportPreview preview;
    auto verdicts = std::make_shared<TKXImportVerdicts>();
    // The document, vehicle, counter kind and data stamp record what the verdicts were made for.
    // The stamp is read before the rows, so it cannot be newer than the data they were judged by.
    verdicts->DocKey = doc.EvaluationKey();
    verdicts->VehicleId = vehicleId;
    verdicts->NewVehicleCounter = newVehicleCounter;
    verdicts->Stamp = repo.DataStamp();
    verdicts->Write.reserve(size_t(doc.RowCount()));
    // The rows past the shown ones count only by their verdicts, once the first energy is known.
    const auto depth = [&] {
        const bool shown = maxRows <= 0 || preview.Rows.size() < size_t(maxRows);
        // If the shown rows are all costs, later rows are still evaluated in full until one brings
        // an energy, because idVerdict leaves EnergyId empty.
        return shown || preview.FirstEnergyId.isEmpty() ? idValues : idVerdict;
    };
    EvaluateRowsOfRun(
        repo, doc, BuildImportCtx(repo, vehicleId, newVehicleCounter), QString(),
        [&](TKXImportRow&& row) {
            ++preview.Total;
            // One flag per row in file order, whatever its status, so that a position here matches
            // the row's position in the file.
            verdicts->Write.push_back(row.Status == rsOk);
            switch (row.Status) {
            case rsOk:
                ++preview.Valid;
                if (row.Reading.HoursToNote || row.Reading.CounterToNote)
                    ++preview.ToNote;
                // Costs have no energy id, so this stays empty until the first valid refuel with a
                // known energy.
                if (preview.FirstEnergyId.isEmpty())
                    preview.FirstEnergyId = row.EnergyId;
                break;
            case rsDuplicate:
                ++preview.Duplicates;
                break;
            case rsSkipped:
                ++preview.Skipped;
                break;
            case rsError:
                ++preview.Errors;
                break;
            }
            // The count goes up for each row that is not valid, including those past the limit,
            // while only the first KKeptImportMessages notes are kept.
            if (row.Status != rsOk && verdicts->MessageCount++ < KKeptImportMessages)
                verdicts->Notes.push_back(ImportNoteOf(row));
            // Must follow the uses of the row above, since it is moved from here. A maxRows of 0
            // or less keeps all rows.
            if (maxRows <= 0 || preview.Rows.size() < size_t(maxRows))
                preview.Rows.push_back(std::move(row));
        },
        progress, depth);
    // The totals are filled in before the pointer is handed to the preview, as the local one is
    // empty after the move.
    verdicts->Duplicates = preview.Duplicates;
    verdicts->Skipped = preview.Skipped;
    verdicts->Failed = preview.Errors;
    preview.Verdicts = std::move(verdicts);
    return preview;
}

} // namespace kx
