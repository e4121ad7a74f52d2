// The catalog file: the user's own items and overrides as one pure-ASCII JSON object.

#include "catalog/Catalog.h"
#include "catalog/CatalogInternal.h"
#include "catalog/Texts.h"
#include "core/Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <cmath>

namespace kx {

using catalogimpl::TextOrNull;

namespace {

const QString KFormat = QStringLiteral("kx-catalog");
const char* const KNotJson = "Ungültige Katalogdatei (kein JSON-Objekt).";
const char* const KBadFormat = "Ungültige Katalogdatei (Format).";

// ---- writing: keys in a fixed order, so the object is written by hand ------------------------------

// A JSON string in which control characters and everything beyond ASCII are \u escapes, so the file
// survives any channel that is not 8-bit clean.
QString JsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'"' || code == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (code < 32 || code > 127)
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString JsonBool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Joins "key":value pairs (values already written) into an object.
QString JsonObject(std::initializer_list<std::pair<const char*, QString>> members) {
    QStringList parts;
    for (const auto& [key, value] : members)
        parts << JsonString(QString::fromLatin1(key)) + QLatin1Char(':') + value;
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString ExportItems(TKXStore& store) {
    QStringList elements;
    auto query = store.NewQuery(QStringLiteral(
        "SELECT id, catalog, COALESCE(parent_id, ''), name_de, COALESCE(name_en, ''), COALESCE(icon, ''), "
        "CAST(COALESCE(color, 0) AS TEXT), COALESCE(applies_to, ''), COALESCE(defaults, ''), sort "
        "FROM catalog_item WHERE is_system = 0 AND deleted = 0 ORDER BY rowid"));
    for (query->Open(); !query->Eof(); query->Next())
        elements << JsonObject({{"id", JsonString(query->Str(0))},
                                {"catalog", JsonString(query->Str(1))},
                                {"parent_id", JsonString(query->Str(2))},
                                {"name_de", JsonString(query->Str(3))},
                                {"name_en", JsonString(query->Str(4))},
                                {"icon", JsonString(query->Str(5))},
                                {"color", QString::number(query->Str(6).toLongLong())},
                                {"applies_to", JsonString(query->Str(7))},
                                {"defaults", JsonString(query->Str(8))},
                                {"sort", QString::number(query->Int(9))}});
    return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString ExportOverrides(TKXStore& store) {
    QStringList elements;
    auto query = store.NewQuery(QStringLiteral(
        "SELECT o.item_id, o.scope, o.scope_id, o.hidden, COALESCE(o.alias, ''), o.sort, o.is_default, "
        "o.favorite FROM catalog_override o JOIN catalog_item i ON i.id = o.item_id "
        "WHERE o.deleted = 0 AND i.deleted = 0 ORDER BY o.rowid"));
    for (query->Open(); !query->Eof(); query->Next())
        elements << JsonObject(
            {{"item_id", JsonString(query->Str(0))},
             {"scope", QString::number(query->Int(1))},
             {"scope_id", JsonString(query->Str(2))},
             {"hidden", JsonBool(query->Bool(3))},
             {"alias", JsonString(query->Str(4))},
             {"sort", query->IsNull(5) ? QStringLiteral("null") : QString::number(query->Int(5))},
             {"is_default", JsonBool(query->Bool(6))},
             {"favorite", JsonBool(query->Bool(7))}});
    return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
}

// ---- reading: every value is taken leniently, whatever JSON type it was written as ------------------

QString NumberText(const QJsonValue& value) {
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return QString::number(number.toLongLong());
    const double d = number.toDouble();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
}

// A string as it is, a number or Boolean as its text; anything else (missing, null) is empty.
QString TextOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return NumberText(value);
    case QJsonValue::Bool:
        return JsonBool(value.toBool());
    default:
        return {};
    }
}

int64_t IntegerOf(const QJsonObject& object, const char* key) {
    bool ok = false;
    const qint64 number = TextOf(object, key).toLongLong(&ok);
    return ok ? number : 0;
}

// The integer of a key that must be one when it is given: false for a value that is there but does not
// read as an integer ("2x", 1.9, true). A missing key or null is 0.
bool StrictIntegerOf(const QJsonObject& object, const char* key, int64_t& number) {
    const QJsonValue value = object.value(QLatin1String(key));
    number = 0;
    if (value.isUndefined() || value.isNull())
        return true;
    bool ok = false;
    number = TextOf(object, key).toLongLong(&ok);
    return ok;
}

// true/false as they are; a number or text that reads as a non-zero integer is true.
bool FlagOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool();
    return IntegerOf(object, key) != 0;
}

QJsonObject ParseCatalogFile(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        throw EKXCatalog(QString::fromUtf8(KNotJson));
    const QJsonObject root = doc.object();
    if (TextOf(root, "format") != KFormat)
        throw EKXCatalog(QString::fromUtf8(KBadFormat));
    return root;
}

} // namespace

void RegisterCatalogFileTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNotJson, "Invalid catalog file (not a JSON object).",
        KBadFormat, "Invalid catalog file (format).",
    });
    // clang-format on
}

QString TKXCatalog::ExportOwnJson() {
    TKXStoreLock lock(FStore);
    return JsonObject({{"format", JsonString(KFormat)},
                       {"version", QStringLiteral("1")},
                       {"items", ExportItems(FStore)},
                       {"overrides", ExportOverrides(FStore)}});
}

void TKXCatalog::ImportOwnJson(const QString& json) {
    const QJsonObject root = ParseCatalogFile(json);
    TKXStoreLock lock(FStore);
    const QString now = NowUtcIso();
    InTransaction([&] {
        // Items first, so that an override may name an item of the same file.
        if (root.value(QLatin1String("items")).isArray())
            ImportItems(root.value(QLatin1String("items")).toArray(), now);
        if (root.value(QLatin1String("overrides")).isArray())
            ImportOverrides(root.value(QLatin1String("overrides")).toArray(), now);
    });
}

void TKXCatalog::ImportItems(const QJsonArray& items, const QString& now) {
    for (const QJsonValue& element : items) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        const QString id = TextOf(item, "id");
        const QString catalog = TextOf(item, "catalog");
        const QString nameDe = TextOf(item, "name_de");
        if (id.isEmpty() || nameDe.isEmpty() ||
            FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog WHERE key = :k"), {catalog}, 0) ==
                0)
            continue;
        const int64_t state =
            FStore.ScalarInt(QStringLiteral("SELECT is_system FROM catalog_item WHERE id = :i"), {id}, -1);
        if (state == 1)
            continue; // built-in items are never changed by a file
        const QString nameEn = TextOf(item, "name_en").isEmpty() ? nameDe : TextOf(item, "name_en");
        QString parentId = TextOf(item, "parent_id");
        if (WouldCloseLoop(id, parentId))
            parentId.clear(); // a parent that would close a loop would make the items unreachable
        const TKXParams values{catalog,
                               TextOrNull(parentId),
                               nameDe,
                               nameEn,
                               TextOrNull(TextOf(item, "icon")),
                               TextOrNull(TextOf(item, "applies_to")),
                               TextOrNull(TextOf(item, "defaults")),
                               static_cast<long long>(IntegerOf(item, "sort"))};
        if (state == 0) {
            TKXParams params = values;
            params.insert(params.end(), {now, id});
            FStore.Exec(
                QStringLiteral("UPDATE catalog_item SET catalog = :c, parent_id = :p, name_de = :de, "
                               "name_en = :en, icon = :ic, applies_to = :ap, defaults = :df, sort = :s, "
                               "deleted = 0, updated_at = :n WHERE id = :id"),
                params);
        } else {
            FStore.Exec(
                QStringLiteral("INSERT INTO catalog_item (id, catalog, parent_id, system_key, name_de, "
                               "name_en, icon, color, applies_to, defaults, sort, is_system, created_at, "
                               "updated_at, deleted) VALUES (:id, :c, :p, NULL, :de, :en, :ic, NULL, :ap, "
                               ":df, :s, 0, :n, :n2, 0)"),
                {id, values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                 now, now});
        }
        // A colour of 0 means "none in the file" and keeps the stored colour.
        if (const int64_t color = IntegerOf(item, "color"); color != 0)
            FStore.Exec(QStringLiteral("UPDATE catalog_item SET color = :c WHERE id = :id"),
                        {static_cast<long long>(color), id});
    }
}

void TKXCatalog::ImportOverrides(const QJsonArray& overrides, const QString& now) {
    for (const QJsonValue& element : overrides) {
        if (!element.isObject())
            continue;
        const QJsonObject row = element.toObject();
        const QString itemId = TextOf(row, "item_id");
        if (itemId.isEmpty() ||
            FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE id = :i"), {itemId},
                             0) == 0)
            continue;
        // Only the three scopes the lists read exist; any other row would be dead weight carried along.
        // A scope that is no integer must not fall back to 0, which would hide the item everywhere.
        int64_t scope = 0;
        if (!StrictIntegerOf(row, "scope", scope) || scope < 0 || scope > 2)
            continue;
        const QJsonValue sort = row.value(QLatin1String("sort"));
        const TOverrideValues values{FlagOf(row, "hidden"),
                                     TextOf(row, "alias"),
                                     sort.isUndefined() || sort.isNull() ? TSortMode::Clear : TSortMode::Set,
                                     IntegerOf(row, "sort"),
                                     FlagOf(row, "favorite"),
                                     FlagOf(row, "is_default")};
        UpsertOverride(itemId, static_cast<int>(scope), TextOf(row, "scope_id"), values, now);
    }
}

} // namespace kx
