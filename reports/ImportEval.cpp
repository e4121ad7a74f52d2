// Import files: every row evaluated into an entry-to-be with status and message, duplicates, preview.
#include "core/ImportRows.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "reports/ImportLookups.h"

#include <QSet>
#include <cmath>

namespace kx {

namespace {

QString WithCell(const char* german, const QString& cell) {
    return Tr(german).replace(QStringLiteral("%s"), cell);
}

TKXImportRow Fail(TKXImportRow& row, const QString& message) {
    row.Status = rsError;
    row.Message = message;
    return row;
}

// Fuelly logs name the car of every row; a file of several cars cannot go into one vehicle.
bool HoldsSeveralVehicles(const TKXImportSection& section) {
    if (!section.HasHeader)
        return false;
    int column = -1;
    for (int c = 0; c < section.ColumnCount() && column < 0; ++c)
        if (NormalizeHeader(section.Header[c]) == u"carname")
            column = c;
    if (column < 0)
        return false;
    QString first;
    for (const QStringList& row : section.Rows) {
        const QString name = column < row.size() ? row[column].trimmed() : QString();
        if (name.isEmpty())
            continue;
        if (first.isEmpty())
            first = name;
        else if (name != first)
            return true;
    }
    return false;
}

} // namespace

// ---- lookups ---------------------------------------------------------------------------------------

bool TImportLookups::ItemExists(const QString& id) {
    const auto found = FExists.constFind(id);
    if (found != FExists.constEnd())
        return *found;
    const bool exists = CatalogItemExists(FStore, id);
    FExists.insert(id, exists);
    return exists;
}

QString TImportLookups::EnergyId(const QString& text, TKXImportSource source) {
    const QString key = QString::number(source) + u'|' + text;
    const auto found = FEnergies.constFind(key);
    if (found != FEnergies.constEnd())
        return *found;
    const QString id = ResolveEnergyId(FStore, text, source);
    FEnergies.insert(key, id);
    return id;
}

bool TImportLookups::CostCategory(const QString& text, QString& id) {
    const auto found = FCategories.constFind(text);
    if (found == FCategories.constEnd()) {
        QString resolved;
        ResolveCostCategory(FStore, text, resolved);
        FCategories.insert(text, resolved);
        id = resolved;
    } else
        id = *found;
    return !id.isEmpty();
}

bool TImportLookups::RowExists(const QString& vehicleId, const TKXImportRow& row) {
    if (!FExistsQuery)
        FExistsQuery = NewSameEntryQuery(FStore);
    return SameEntryExists(*FExistsQuery, vehicleId, row.Date, row.Counter, row.Amount);
}

// ---- one row ---------------------------------------------------------------------------------------

TImportCtx BuildImportCtx(TKXRepo& repo, const QString& vehicleId) {
    TImportCtx ctx;
    ctx.VehicleId = vehicleId;
    ctx.Lookups = std::make_shared<TImportLookups>(repo.Store());
    if (vehicleId.isEmpty())
        return ctx;
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId);
    const std::vector<TKXCounter> counters = repo.CountersOf(vehicleId);
    const TKXCounter* main = nullptr;
    for (const TKXCounter& c : counters) {
        if (vehicle && c.Id == vehicle->MainCounterId)
            main = &c;
        else if (c.IsMain && !main)
            main = &c;
    }
    if (!main && !counters.empty())
        main = &counters.front();
    if (main) {
        ctx.MainCounterId = main->Id;
        ctx.MainIsHours = main->Kind == ckHours;
    }
    for (const TKXCounter& c : counters)
        if (c.Kind == ckHours) {
            ctx.HoursCounterId = c.Id;
            break;
        }
    for (const TKXTank& t : repo.TanksOf(vehicleId))
        if (t.Nr == 1)
            ctx.TankEnergyId = t.EnergyId;
    return ctx;
}

QString ImportCell(const TKXImportSection& section, const QStringList& row, TKXImportField field) {
    const int column = section.ColumnOf(field);
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

namespace {

// The refuel half of a row's evaluation; false when it ended in an error.
bool EvaluateRefuel(TKXImportRow& r, const TKXImportDoc& doc, const TKXImportSection& section,
                    const QStringList& cells, const TImportCtx& ctx) {
    const auto cell = [&](TKXImportField f) { return ImportCell(section, cells, f); };
    r.Kind = ekFuel;
    if (r.Quantity <= 0) {
        Fail(r, Tr("Menge fehlt"));
        return false;
    }
    if (r.Amount.IsZero() && r.UnitPrice > Currency())
        r.Amount = MulCurrency(r.UnitPrice, r.Quantity);
    else if (r.UnitPrice.IsZero() && r.Amount > Currency())
        r.UnitPrice = CurrencyFromDouble(3, r.Amount.ToDouble() / r.Quantity);
    if (r.Amount < Currency()) {
        Fail(r, WithCell("Betrag ungültig: „%s“", cell(ifAmount)));
        return false;
    }
    if (const QString full = cell(ifFull); !full.isEmpty())
        r.FullTank = doc.Source == isSpritmonitor ? full != u"2" : !IsFalseWord(full);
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
        if (ok && nr >= 1 && nr <= 99)
            r.TankNr = nr;
    }
    return true;
}

bool EvaluateCost(TKXImportRow& r, const TKXImportDoc& doc, const TKXImportSection& section,
                  const QStringList& cells, const TImportCtx& ctx) {
    const auto cell = [&](TKXImportField f) { return ImportCell(section, cells, f); };
    r.Kind = ekCost;
    if (cell(ifAmount).isEmpty()) {
        Fail(r, Tr("Betrag fehlt"));
        return false;
    }
    if (r.Amount < Currency()) {
        Fail(r, WithCell("Betrag ungültig: „%s“", cell(ifAmount)));
        return false;
    }
    QString c = cell(ifCategory);
    if (!c.isEmpty() && doc.Source == isFuelio) {
        const auto name = doc.CostCategories().constFind(c);
        if (name != doc.CostCategories().constEnd())
            c = *name;
        else if (IsAllDigits(c))
            c = WithCell("Kategorie %s", c);
    }
    r.CategoryText = c;
    const QString other = QStringLiteral("cost.other");
    if (c.isEmpty())
        r.CategoryId = ctx.Lookups->ItemExists(other) ? other : QString();
    else if (!ctx.Lookups->CostCategory(c, r.CategoryId)) {
        r.CategoryId = ctx.Lookups->ItemExists(other) ? other : QString();
        if (r.Title.isEmpty())
            r.Title = c;
        else if (!SameAscii(r.Title, c))
            r.Title = c + QStringLiteral(" – ") + r.Title;
    }
    switch (KindFromText(cell(ifKind))) {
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

TKXImportRow EvaluateImportRow(TKXRepo& repo, const TKXImportDoc& doc, const TKXImportSection& section,
                               int sectionIndex, int rowIndex, const TImportCtx& ctx) {
    // A context from elsewhere than BuildImportCtx gets lookups of its own.
    TImportCtx local;
    if (!ctx.Lookups) {
        local = ctx;
        local.Lookups = std::make_shared<TImportLookups>(repo.Store());
    }
    const TImportCtx& c = ctx.Lookups ? ctx : local;
    const QStringList& cells = section.Rows[size_t(rowIndex)];
    const auto cell = [&](TKXImportField f) { return ImportCell(section, cells, f); };
    TKXImportRow r;
    r.Section = sectionIndex;
    r.Index = rowIndex;
    r.Line = rowIndex < int(section.Lines.size()) ? section.Lines[size_t(rowIndex)] : 0;
    r.Status = rsOk;
    r.FullTank = true;

    if (section.ColumnOf(ifDate) < 0)
        return Fail(r, Tr("Keine Spalte dem Datum zugeordnet"));
    const QString dateCell = cell(ifDate);
    if (dateCell.isEmpty())
        return Fail(r, Tr("Datum fehlt"));
    if (!ParseImportDate(dateCell, section.DateOrder, r.Date, r.TimeText))
        return Fail(r, WithCell("Datum ungültig: „%s“", dateCell));
    if (const QString time = cell(ifTime); !time.isEmpty()) {
        QString parsed;
        if (ParseImportTime(time, parsed))
            r.TimeText = parsed;
    }
    for (int column : section.SkipCols)
        if (column < cells.size() && cells[column].trimmed() == u"1") {
            r.Status = rsSkipped;
            r.Message = Tr("Einnahme oder Vorlage – nicht übernommen");
            return r;
        }
    const QChar sep = doc.DecimalSep;
    if (const QString counter = cell(ifCounter); !counter.isEmpty()) {
        if (!ParseImportFloat(counter, sep, r.Counter) || r.Counter < 0)
            return Fail(r, WithCell("Zählerstand ungültig: „%s“", counter));
        r.HasCounter = r.Counter > 0;
    }
    if (const QString hours = cell(ifHours); !hours.isEmpty()) {
        if (!ParseImportFloat(hours, sep, r.Hours) || r.Hours < 0)
            return Fail(r, WithCell("Betriebsstunden ungültig: „%s“", hours));
        r.HasHours = r.Hours > 0;
    }
    if (const QString quantity = cell(ifQuantity); !quantity.isEmpty())
        if (!ParseImportFloat(quantity, sep, r.Quantity) || r.Quantity < 0)
            return Fail(r, WithCell("Menge ungültig: „%s“", quantity));
    if (const QString price = cell(ifUnitPrice); !price.isEmpty())
        if (!ParseImportMoney(price, sep, r.UnitPrice) || r.UnitPrice < Currency())
            return Fail(r, WithCell("Literpreis ungültig: „%s“", price));
    if (const QString amount = cell(ifAmount); !amount.isEmpty())
        if (!ParseImportMoney(amount, sep, r.Amount))
            return Fail(r, WithCell("Betrag ungültig: „%s“", amount));

    bool refuel = section.Kind == rkFuel;
    if (section.Kind == rkAuto) {
        const int code = KindFromText(cell(ifKind));
        if (code == -2 || code == -3) {
            r.Status = rsSkipped;
            r.Message =
                code == -2 ? Tr("Einnahme – nicht übernommen") : Tr("Fahrten werden nicht übernommen");
            return r;
        }
        refuel = code == 0 || (code == -1 && r.Quantity > 0);
    }
    r.Title = cell(ifTitle);
    r.Note = cell(ifNote);
    if (refuel)
        EvaluateRefuel(r, doc, section, cells, c);
    else
        EvaluateCost(r, doc, section, cells, c);
    return r;
}

// ---- all rows, duplicates, preview -----------------------------------------------------------------

QString ImportDuplicateKey(const TKXImportRow& row) {
    int year, month, day;
    DecodeDate(row.Date, year, month, day);
    // Halves to the even neighbour; printed as a whole number, so no reading is too large for the key.
    const QString counter = QString::number(std::nearbyint(row.Counter * 10), 'f', 0);
    return QStringLiteral("%1%2%3|%4|%5")
        .arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .arg(counter)
        .arg(CurrencyToRaw(row.Amount));
}

bool ImportRowExists(TKXStore& store, const QString& vehicleId, const TKXImportRow& row) {
    return SameEntryExists(store, vehicleId, row.Date, row.Counter, row.Amount);
}

namespace {

std::vector<TKXImportRow> EvaluateAll(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                      const TKXImportProgress& progress) {
    TImportSteps steps(progress, doc.RowCount(), 0, 1);
    const TImportCtx ctx = BuildImportCtx(repo, vehicleId);
    QHash<QString, int> seen;
    std::vector<TKXImportRow> rows;
    rows.reserve(size_t(doc.RowCount()));
    const auto& sections = doc.Sections();
    for (size_t s = 0; s < sections.size(); ++s) {
        const bool severalVehicles = HoldsSeveralVehicles(sections[s]);
        for (size_t i = 0; i < sections[s].Rows.size(); ++i) {
            TKXImportRow row = EvaluateImportRow(repo, doc, sections[s], int(s), int(i), ctx);
            if (row.Status == rsOk && severalVehicles)
                Fail(row, Tr("Die Datei enthält mehrere Fahrzeuge – nicht übernommen"));
            if (row.Status == rsOk) {
                const QString key = ImportDuplicateKey(row);
                const auto first = seen.constFind(key);
                if (first != seen.constEnd()) {
                    row.Status = rsDuplicate;
                    row.Message = Tr("Doppelt in der Datei (wie Zeile %d) – übersprungen")
                                      .replace(QStringLiteral("%d"), QString::number(*first));
                } else {
                    seen.insert(key, row.Line);
                    if (!vehicleId.isEmpty() && ctx.Lookups->RowExists(vehicleId, row)) {
                        row.Status = rsDuplicate;
                        row.Message = Tr("Bereits vorhanden – übersprungen");
                    }
                }
            }
            rows.push_back(std::move(row));
            steps.Step();
        }
    }
    return rows;
}

} // namespace

std::vector<TKXImportRow> EvaluateImportRows(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                             const TKXImportProgress& progress) {
    // Outside a run, one read transaction for all rows: every lookup sees one state of the database, and
    // the engine takes its file lock once instead of once per row.
    std::vector<TKXImportRow> rows;
    JoinOrRunInTransaction(repo.Store(), [&] { rows = EvaluateAll(repo, doc, vehicleId, progress); });
    return rows;
}

TKXImportPreview BuildImportPreview(TKXRepo& repo, const TKXImportDoc& doc, const QString& vehicleId,
                                    int maxRows, const TKXImportProgress& progress) {
    TKXImportPreview preview;
    std::vector<TKXImportRow> rows = EvaluateImportRows(repo, doc, vehicleId, progress);
    preview.Total = int(rows.size());
    for (const TKXImportRow& row : rows) {
        preview.Valid += row.Status == rsOk;
        preview.Duplicates += row.Status == rsDuplicate;
        preview.Skipped += row.Status == rsSkipped;
        preview.Errors += row.Status == rsError;
    }
    if (maxRows > 0 && size_t(maxRows) < rows.size())
        rows.resize(size_t(maxRows));
    preview.Rows = std::move(rows);
    return preview;
}

} // namespace kx
