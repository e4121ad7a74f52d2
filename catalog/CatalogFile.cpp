// The catalog file: the user's own items and overrides as one pure-ASCII JSON object.

#include "catalog/Catalog.h"
#include "catalog/CatalogInternal.h"
#include "catalog/Texts.h"
#include "core/Store.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

using catalogimpl::TextOrNull;

namespace {

const QString KFormat = QStringLiteral("kx-catalog");
const char* const KNotJson = "Ungültige Katalogdatei (kein JSON-Objekt).";
const char* const KBadFormat = "Ungültige Katalogdatei (Format).";
const char* const KTooLarge = "Die Katalogdatei ist zu groß (%1 MB, höchstens %2 MB).";
const char* const KUnreadable = "Die Katalogdatei lässt sich nicht lesen: %1";
constexpr int64_t KMiB = 1024 * 1024;
// How often the import reports its progress, in elements.
constexpr int KProgressStep = 256;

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

// One usable item of a catalog file, in file order.
struct TFileItem {
    QString Id;
    QString ParentId;
    QJsonObject Object;
};

// The ids of the file's items whose parent link closes a loop in the tree that the store and the file
// make together (parents: every stored item's parent, the file's replacing the store's). Each loop is
// broken at the link the file names last, and that link is cleared in parents. One walk over the
// tree: every item is visited once, however long the chains.
QSet<QString> LoopClosers(QHash<QString, QString>& parents, const QHash<QString, int>& fileOrder) {
    enum TState { sOnPath = 1, sDone = 2 };
    QHash<QString, int> state;
    QSet<QString> closers;
    std::vector<QString> path;
    for (auto start = fileOrder.cbegin(); start != fileOrder.cend(); ++start) {
        path.clear();
        QString current = start.key();
        while (!current.isEmpty() && !state.contains(current)) {
            state.insert(current, sOnPath);
            path.push_back(current);
            current = parents.value(current);
        }
        if (!current.isEmpty() && state.value(current) == sOnPath) {
            // The loop is the end of the path from current on; a loop of stored items only is not the
            // file's to break.
            QString closer;
            int closerOrder = -1;
            for (auto it = std::find(path.begin(), path.end(), current); it != path.end(); ++it) {
                const int order = fileOrder.value(*it, -1);
                if (order > closerOrder) {
                    closerOrder = order;
                    closer = *it;
                }
            }
            if (!closer.isEmpty()) {
                parents[closer].clear();
                closers.insert(closer);
            }
        }
        for (const QString& id : path)
            state[id] = sDone;
    }
    return closers;
}

} // namespace

QString ReadCatalogFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EKXCatalog(QString::fromUtf8(KUnreadable), {file.errorString()});
    if (file.size() > KMaxCatalogFileBytes)
        throw EKXCatalog(QString::fromUtf8(KTooLarge), {QString::number((file.size() + KMiB - 1) / KMiB),
                                                        QString::number(KMaxCatalogFileBytes / KMiB)});
    QByteArray bytes = file.read(KMaxCatalogFileBytes + 1);
    if (bytes.size() > KMaxCatalogFileBytes) // it grew meanwhile
        throw EKXCatalog(QString::fromUtf8(KTooLarge), {QString::number((bytes.size() + KMiB - 1) / KMiB),
                                                        QString::number(KMaxCatalogFileBytes / KMiB)});
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

void RegisterCatalogFileTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNotJson, "Invalid catalog file (not a JSON object).",
        KBadFormat, "Invalid catalog file (format).",
        KTooLarge, "The catalog file is too large (%1 MB, at most %2 MB).",
        KUnreadable, "The catalog file cannot be read: %1",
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

void TKXCatalog::ImportOwnJson(const QString& json, const std::function<void(double)>& progress) {
    const QJsonObject root = ParseCatalogFile(json);
    const QJsonArray items = root.value(QLatin1String("items")).toArray();
    const QJsonArray overrides = root.value(QLatin1String("overrides")).toArray();
    const double total = std::max<double>(1, double(items.size() + overrides.size()));
    const auto report = [&](qsizetype done) {
        if (progress && done % KProgressStep == 0)
            progress(double(done) / total);
    };
    TKXStoreLock lock(FStore);
    const QString now = NowUtcIso();
    InTransaction([&] {
        // Items first, so that an override may name an item of the same file.
        ImportItems(items, now, report);
        ImportOverrides(overrides, now, [&](qsizetype done) { report(items.size() + done); });
    });
    if (progress)
        progress(1);
}

void TKXCatalog::ImportItems(const QJsonArray& items, const QString& now,
                             const std::function<void(qsizetype)>& report) {
    // The store is read once: its catalogs, and every item's kind and parent (deleted ones too: an
    // import can revive them).
    QSet<QString> catalogs;
    auto catalogRows = FStore.NewQuery(QStringLiteral("SELECT key FROM catalog"));
    for (catalogRows->Open(); !catalogRows->Eof(); catalogRows->Next())
        catalogs.insert(catalogRows->Str(0));
    catalogRows->Close();
    QHash<QString, bool> isSystem; // every stored item; the file's own are added as they are written
    QHash<QString, QString> parents;
    auto itemRows =
        FStore.NewQuery(QStringLiteral("SELECT id, is_system, COALESCE(parent_id, '') FROM catalog_item"));
    for (itemRows->Open(); !itemRows->Eof(); itemRows->Next()) {
        isSystem.insert(itemRows->Str(0), itemRows->Bool(1));
        parents.insert(itemRows->Str(0), itemRows->Str(2));
    }
    itemRows->Close();

    std::vector<TFileItem> usable;
    QHash<QString, int> fileOrder;
    for (const QJsonValue& element : items) {
        const QJsonObject item = element.toObject();
        const QString id = TextOf(item, "id");
        if (!element.isObject() || id.isEmpty() || TextOf(item, "name_de").isEmpty() ||
            !catalogs.contains(TextOf(item, "catalog")) || isSystem.value(id, false))
            continue; // built-in items are never changed by a file
        fileOrder.insert(id, int(usable.size()));
        parents.insert(id, TextOf(item, "parent_id"));
        usable.push_back({id, TextOf(item, "parent_id"), item});
    }
    // A parent that would close a loop would make the items unreachable.
    const QSet<QString> closers = LoopClosers(parents, fileOrder);

    auto update = FStore.NewQuery(QStringLiteral(
        "UPDATE catalog_item SET catalog = :p0, parent_id = :p1, name_de = :p2, name_en = :p3, "
        "icon = :p4, applies_to = :p5, defaults = :p6, sort = :p7, deleted = 0, updated_at = :p8 "
        "WHERE id = :p9"));
    auto insert = FStore.NewQuery(QStringLiteral(
        "INSERT INTO catalog_item (id, catalog, parent_id, system_key, name_de, name_en, icon, "
        "color, applies_to, defaults, sort, is_system, created_at, updated_at, deleted) VALUES "
        "(:p0, :p1, :p2, NULL, :p3, :p4, :p5, NULL, :p6, :p7, :p8, 0, :p9, :p10, 0)"));
    auto color = FStore.NewQuery(QStringLiteral("UPDATE catalog_item SET color = :p0 WHERE id = :p1"));
    for (size_t i = 0; i < usable.size(); ++i) {
        const TFileItem& file = usable[i];
        const QJsonObject& item = file.Object;
        const QString nameDe = TextOf(item, "name_de");
        const QString nameEn = TextOf(item, "name_en").isEmpty() ? nameDe : TextOf(item, "name_en");
        const QString parentId = closers.contains(file.Id) ? QString() : file.ParentId;
        const TKXParams values{TextOf(item, "catalog"),
                               TextOrNull(parentId),
                               nameDe,
                               nameEn,
                               TextOrNull(TextOf(item, "icon")),
                               TextOrNull(TextOf(item, "applies_to")),
                               TextOrNull(TextOf(item, "defaults")),
                               static_cast<long long>(IntegerOf(item, "sort"))};
        if (isSystem.contains(file.Id)) {
            TKXParams params = values;
            params.insert(params.end(), {now, file.Id});
            update->SetParams(params);
            update->ExecSql();
        } else {
            TKXParams params{file.Id};
            params.insert(params.end(), values.begin(), values.end());
            params.insert(params.end(), {now, now});
            insert->SetParams(params);
            insert->ExecSql();
            isSystem.insert(file.Id, false);
        }
        // A colour of 0 means "none in the file" and keeps the stored colour.
        if (const int64_t value = IntegerOf(item, "color"); value != 0) {
            color->SetParams({static_cast<long long>(value), file.Id});
            color->ExecSql();
        }
        report(qsizetype(i) + 1);
    }
}

void TKXCatalog::ImportOverrides(const QJsonArray& overrides, const QString& now,
                                 const std::function<void(qsizetype)>& report) {
    qsizetype done = 0;
    for (const QJsonValue& element : overrides) {
        report(++done);
        if (!element.isObject())
            continue;
        const QJsonObject row = element.toObject();
        const QString itemId = TextOf(row, "item_id");
        if (itemId.isEmpty() ||
            FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM catalog_item WHERE id = :p0"), {itemId},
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
