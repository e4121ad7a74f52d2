// Import files: which app wrote a file, and which field each column holds.
#include "core/Format.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "reports/Import.h"

#include <QSet>
#include <initializer_list>

namespace kx {

namespace {

// One field with the header texts that stand for it; the texts are compared with what
// NormalizeHeader returns, so they must be written in that form, without spaces, brackets or ASCII
// capitals.
struct TAlias {
    TKXImportField Field;
    std::initializer_list<const char*> Keys;
};

// A unit in the header becomes part of the key: "Odo (km)" arrives as "odokm" and "Menge (l)" as
// "mengel". A key belongs in one list only, because AliasTable keeps just the last field inserted
// for it.
const TAlias KAliases[] = {
    {ifDate, {"datum", "date", "data", "tag", "tankdatum", "fillupdate", "fuelupdate", "refuelingdate"}},
    {ifTime, {"uhrzeit", "zeit", "time"}},
    {ifCounter,
     {"kmstand", "kilometerstand", "km", "zähler", "zaehler", "zählerstand", "tachostand", "odo", "odokm",
      "odomi", "odometer", "odometerkm", "odometerreading", "mileage", "stand", "kilometer", "laufleistung",
      "counter"}},
    {ifHours, {"betriebsstunden", "stunden", "bh", "motorstunden", "stundenzähler", "hours", "enginehours"}},
    {ifQuantity,
     {"menge", "liter", "litres", "liters", "spritmenge", "tankmenge", "fuellitres", "fuelliters", "volume",
      "quantity", "getankt", "mengel"}},
    {ifUnitPrice,
     {"literpreis", "preisproliter", "preisjeliter", "einheitspreis", "volumeprice", "unitprice",
      "priceperunit", "priceperliter"}},
    {ifAmount,
     {"kosten", "betrag", "gesamtpreis", "gesamtkosten", "gesamtbetrag", "summe", "preis", "price", "cost",
      "totalcost", "total", "amount"}},
    {ifFull, {"vollgetankt", "voll", "volltank", "full", "fulltank", "fullfillup", "tankart"}},
    {ifPartial, {"teilbetankung", "partial", "partialfillup"}},
    {ifMissed, {"vergessen", "tankungvergessen", "missed"}},
    {ifEnergy, {"kraftstoff", "kraftstoffart", "sorte", "fueltype", "energie", "energy"}},
    {ifStation, {"tankstelle", "station", "city", "gasstation"}},
    {ifKind, {"art", "typ", "type"}},
    {ifCategory, {"kategorie", "category", "kostenart", "costtypeid"}},
    {ifTitle, {"titel", "title", "bezeichnung", "costtitle", "beschreibung", "description", "leistung"}},
    {ifNote,
     {"notiz", "notes", "bemerkung", "notizen", "note", "bemerkungen", "kommentar", "comment", "comments",
      "anmerkung"}},
};

// Flattens KAliases into a hash on the first call and hands out the same one afterwards, so
// matching a header costs one lookup. The keys are read as UTF-8 because some hold umlauts.
const QHash<QString, TKXImportField>& AliasTable() {
    static const QHash<QString, TKXImportField> table = [] {
        QHash<QString, TKXImportField> t;
        for (const TAlias& alias : KAliases)
            for (const char* key : alias.Keys)
                t.insert(QString::fromUtf8(key), alias.Field);
        return t;
    }();
    return table;
}

// The prefixes are read as Latin-1, not UTF-8 as in AliasTable, so keep them ASCII: an umlaut
// would turn into two characters and match nothing.
bool StartsWithAny(const QString& key, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (key.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Equal headers merge and positions are lost, so this only answers whether a column exists;
// ColumnWithKey finds where.
QSet<QString> HeaderKeys(const TKXImportSection& section) {
    QSet<QString> keys;
    for (const QString& name : section.Header)
        keys.insert(NormalizeHeader(name));
    return keys;
}

// The leftmost column whose normalized header equals key, or -1; key itself is not normalized
// here.
int ColumnWithKey(const TKXImportSection& section, QStringView key) {
    for (int c = 0; c < section.ColumnCount(); ++c)
        if (NormalizeHeader(section.Header[c]) == key)
            return c;
    return -1;
}

// Fuelio names the quantity column of its log by the unit the user chose ("kg" for gas, "Fuel (us
// gallons)"), which no alias can know; every other "fuel..." column of that log is in the alias table.
void MapFuelioLog(TKXImportSection& section) {
    // A quantity the alias table has already found stays.
    if (section.ColumnOf(ifQuantity) >= 0)
        return;
    for (int c = 0; c < section.ColumnCount(); ++c) {
        const QString key = NormalizeHeader(section.Header[c]);
        // Only columns still without a field are candidates, so a "fuel..." header that already
        // has a meaning keeps it. "Fuel (us gallons)" has the key "fuelusgallons" and matches by
        // its start.
        if (section.Mapping[c] == ifNone && (key == u"kg" || key == u"kwh" || key.startsWith(u"fuel"))) {
            section.Mapping[c] = ifQuantity;
            return;
        }
    }
}

// Fuelly logs hold the quantity in "gallons" and the price per gallon in "price", which the alias table
// would take for the total.
void MapFuellyLog(TKXImportSection& section) {
    const QSet<QString> keys = HeaderKeys(section);
    // Both keys must be present for the log to count as Fuelly's. It also guarantees that the
    // search for "gallons" below finds a column, so its index is used unchecked.
    if (!keys.contains(QStringLiteral("fuelupdate")) || !keys.contains(QStringLiteral("gallons")))
        return;
    const int gallons = ColumnWithKey(section, u"gallons");
    const int price = ColumnWithKey(section, u"price");
    if (section.ColumnOf(ifQuantity) < 0)
        section.Mapping[gallons] = ifQuantity;
    // Moves the price only if the alias table made it the total and no other column holds the unit
    // price, which keeps each field on one column.
    if (price >= 0 && section.Mapping[price] == ifAmount && section.ColumnOf(ifUnitPrice) < 0)
        section.Mapping[price] = ifUnitPrice;
}

} // namespace

// Reduces a header to its letters and digits in ASCII lower case, so that spelling, spacing and
// punctuation do not matter for the lookup. The result is empty for a header of signs only.
QString NormalizeHeader(const QString& header) {
    QString key;
    key.reserve(header.size());
    for (QChar c : header) {
        const char16_t lower = AsciiLowerChar(c.unicode());
        if (QChar(lower).isLetterOrNumber())
            key += QChar(lower);
    }
    // Runs after the filtering, so brackets are already gone: "Notes (optional)" is
    // "notesoptional" here and becomes "notes".
    key.remove(QStringLiteral("optional"));
    return key;
}

// Goes from the most specific rule to the loosest: a price per litre, then an exact alias, then
// the start of the key. The first that fits decides, so the order matters.
TKXImportField MatchHeader(const QString& header) {
    const QString key = NormalizeHeader(header);
    if (key.isEmpty())
        return ifNone;
    // The per-litre test needs the slashes and spaces that the key has lost, so it reads the
    // header itself in lower case.
    const QString lower = AsciiLower(header);
    // A price per litre; "/100" marks a consumption (l/100 km), and so does km/l (kilometres per litre).
    const bool perLitre = lower.contains(u"/l") || lower.contains(u"/ l") || lower.contains(u"pro l") ||
                          lower.contains(u"per l") || lower.contains(u"je l");
    if (perLitre && !lower.contains(u"/100") && !lower.contains(u"km/l"))
        return ifUnitPrice;
    // Exact aliases must come before the prefixes: "Kostenart" is a category and "Literpreis" a
    // unit price, but by their starts they would become the amount and the quantity.
    const auto found = AliasTable().constFind(key);
    if (found != AliasTable().constEnd())
        return *found;
    // The prefixes catch headers with a unit or an addition no alias lists, such as "Odometer
    // (mi)" with the key "odometermi".
    if (StartsWithAny(key, {"kilometerstand", "kmstand", "odometer"}))
        return ifCounter;
    if (StartsWithAny(key, {"menge", "liter"}))
        return ifQuantity;
    if (StartsWithAny(key, {"betrag", "kosten", "gesamtpreis"}))
        return ifAmount;
    return ifNone;
}

// Section names decide at once; otherwise the header keys of all sections are pooled and tested
// for combinations typical of one app. A single key would not do, since "kmstand" or "time" may
// occur in any app's file.
TKXImportSource DetectImportSource(const TKXImportDoc& doc) {
    QSet<QString> keys;
    for (const TKXImportSection& s : doc.Sections()) {
        if (SameAscii(s.Name, u"Log") || SameAscii(s.Name, u"Costs"))
            return isFuelio;
        // Sections without a header have only made-up column names, which say nothing about the
        // source.
        if (s.HasHeader)
            keys.unite(HeaderKeys(s));
    }
    const auto has = [&](const char* key) { return keys.contains(QString::fromUtf8(key)); };
    if (has("odokm") && (has("fuellitres") || has("fuelliters")))
        return isFuelio;
    if (has("kmstand") && (has("spritmenge") || has("tankart") || has("teilkm")))
        return isSpritmonitor;
    // The same app's list of costs, which has a cost type instead of the refuelling columns tested
    // above.
    if (has("kmstand") && has("kostenart"))
        return isSpritmonitor;
    if ((has("uhrzeit") && has("vollgetankt")) || (has("time") && has("fulltank")))
        return isDrivenote;
    return isGeneric;
}

int TKXImportSection::ColumnOf(TKXImportField field) const {
    // Many columns can be without a field, so asking for ifNone finds none instead of the first of
    // them. ApplyTemplate relies on this when a header matches nothing.
    if (field == ifNone)
        return -1;
    for (size_t c = 0; c < Mapping.size(); ++c)
        if (Mapping[c] == field)
            return int(c);
    return -1;
}

// The first text that was not blank in the column, gathered over the whole file while reading;
// empty for a column outside the range.
QString TKXImportSection::Sample(int column) const {
    return column >= 0 && size_t(column) < Seen.size() ? Seen[size_t(column)].First : QString();
}

void TKXImportSection::SetMapping(int column, TKXImportField field) {
    if (column < 0 || column >= int(Mapping.size()))
        return;
    // A field belongs to at most one column, so the column that held it gives it up. ifNone is
    // exempt, as any number of columns may have it.
    if (field != ifNone)
        for (TKXImportField& f : Mapping)
            if (f == field)
                f = ifNone;
    Mapping[column] = field;
    // The votes on day and month are kept per column, so a new date column can mean another order.
    if (field == ifDate)
        DetectDateOrder();
}

void TKXImportSection::DetectDateOrder() {
    const int column = ColumnOf(ifDate);
    const bool seen = column >= 0 && size_t(column) < Seen.size();
    const TKXColumnSeen votes = seen ? Seen[size_t(column)] : TKXColumnSeen();
    // Month first needs proof from the column: 10/24/2012 gives it, as 24 cannot be a month. With
    // 05/06/2012 alone, or with values over 12 in both places, the order stays day first.
    DateOrder = votes.SlashDate && votes.SecondOver12 && !votes.FirstOver12 ? doMDY : doDMY;
}

// Sets up every section anew for source, discarding mappings made by hand. The steps build on each
// other: headers are matched first, app-specific rules then fill or correct the result, and the
// kind and date order are read from the finished mapping.
void TKXImportDoc::ApplyTemplate(TKXImportSource source) {
    Source = source;
    for (TKXImportSection& s : FSections) {
        s.Mapping.assign(s.Header.size(), ifNone);
        s.SkipCols.clear();
        s.TankCol = -1;
        for (int c = 0; c < s.ColumnCount(); ++c) {
            const TKXImportField field = s.HasHeader ? MatchHeader(s.Header[c]) : ifNone;
            // The leftmost column wins a field; a later header with the same meaning stays
            // unmapped. With "Kosten" and "Gesamtpreis", only the first becomes the amount.
            s.Mapping[c] = s.ColumnOf(field) >= 0 ? ifNone : field;
        }
        for (int c = 0; c < s.ColumnCount(); ++c) {
            const QString key = NormalizeHeader(s.Header[c]);
            if (source == isFuelio && (key == u"isincome" || key == u"istemplate"))
                s.SkipCols.push_back(c);
        }
        // Tests for "not Costs" rather than for "Log", because a file recognized as Fuelio by its
        // columns alone has a section without a name.
        if (s.HasHeader && source == isFuelio && !SameAscii(s.Name, u"Costs")) {
            MapFuelioLog(s);
            s.TankCol = ColumnWithKey(s, u"tanknumber");
        }
        // Fuelly has no source of its own and is detected as isGeneric, so its log is recognized
        // here by its columns.
        if (s.HasHeader && source == isGeneric)
            MapFuellyLog(s);
        // Without a header only the date can be told from the content, by the first text of each
        // column; the other fields are left to SetMapping.
        if (!s.HasHeader)
            for (int c = 0; c < s.ColumnCount(); ++c)
                if (IsDateLike(s.Sample(c))) {
                    s.Mapping[c] = ifDate;
                    break;
                }
        if (SameAscii(s.Name, u"Log"))
            s.Kind = rkFuel;
        else if (SameAscii(s.Name, u"Costs"))
            s.Kind = rkCost;
        else if (source == isSpritmonitor)
            s.Kind = s.ColumnOf(ifQuantity) >= 0 ? rkFuel : rkCost;
        else
            s.Kind = rkAuto;
        // Comes last because it looks up the date column in the mapping, which may only just have
        // been found by its content.
        s.DetectDateOrder();
    }
}

QString ImportFieldLabel(TKXImportField field) {
    // Indexed by the field's value, so the labels must stay in the order of TKXImportField, and a
    // new field needs its label at the same place.
    static const char* const KLabels[KImportFieldCount] = {"nicht übernehmen",
                                                           "Datum",
                                                           "Uhrzeit",
                                                           "Zählerstand",
                                                           "Betriebsstunden",
                                                           "Menge",
                                                           "Literpreis",
                                                           "Betrag",
                                                           "Vollgetankt",
                                                           "Teilbetankung",
                                                           "Tankung vergessen",
                                                           "Kraftstoff/Energie",
                                                           "Tankstelle",
                                                           "Art",
                                                           "Kategorie",
                                                           "Titel",
                                                           "Notiz"};
    // The translation is fetched on each call, not when the static table is set up. A value
    // outside the table gives an empty text.
    return field >= 0 && field < KImportFieldCount ? Tr(KLabels[field]) : QString();
}

// App names are not translated. The switch has no default, so a compiler can warn about a new
// source; until it has a case it is labelled as a general CSV file.
QString ImportSourceLabel(TKXImportSource source) {
    switch (source) {
    case isSpritmonitor:
        return QStringLiteral("Spritmonitor.de");
    case isDrivenote:
        return QStringLiteral("Drivenote");
    case isFuelio:
        return QStringLiteral("Fuelio");
    case isGeneric:
        break;
    }
    return Tr("Allgemeine CSV-Datei");
}

namespace {

// What a section's rows are called: refuels, costs, entries, or the section's own name.
enum TSectionWord { swRefuels, swCosts, swEntries, swOwnName };

// The name comes before the kind, so a "Log" section is called refuels even if its Kind is set to
// something else. Both texts below choose by this word and therefore agree.
TSectionWord SectionWord(const TKXImportSection& section) {
    if (SameAscii(section.Name, u"Log"))
        return swRefuels;
    if (SameAscii(section.Name, u"Costs"))
        return swCosts;
    if (!section.Name.isEmpty())
        return swOwnName;
    switch (section.Kind) {
    case rkFuel:
        return swRefuels;
    case rkCost:
        return swCosts;
    case rkAuto:
        break;
    }
    return swEntries;
}

} // namespace

QString ImportSectionLabel(const TKXImportSection& section) {
    switch (SectionWord(section)) {
    case swRefuels:
        return Tr("Tankungen");
    case swCosts:
        return Tr("Kosten");
    case swEntries:
        return Tr("Einträge");
    case swOwnName:
        break;
    }
    return section.Name;
}

QString ImportSectionCountText(const TKXImportSection& section) {
    // Counts all data rows of the section in the file, not just the first ones kept in Rows.
    const int rows = section.RowCount;
    switch (SectionWord(section)) {
    case swRefuels:
        return CountText(rows, "1 Tankung", "%d Tankungen");
    case swCosts:
        return CountText(rows, "1 Kosteneintrag", "%d Kosten");
    case swEntries:
        return CountText(rows, "1 Eintrag", "%d Einträge");
    case swOwnName:
        break;
    }
    // A section's own name has no singular or plural to choose from, so the number simply goes
    // before it.
    return FormatDecimal(0, rows) + u' ' + section.Name;
}

} // namespace kx
