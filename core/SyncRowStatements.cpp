/*
 * Builds SQL text from quoted table and column names and leaves the values to numbered parameters,
 * :p0 upwards. For one key the caller binds the key itself; for many it binds a JSON array made by
 * JsonTextArray, which the statement walks with json_each. The functions keep no state: apart from
 * TableColumnTypes, which runs its query here, they return the query unopened for the caller to
 * bind and run.
 */
#include "core/SyncRowStatements.h"

namespace kx {

// A quote within the name is doubled before the outer quotes go on, so a"b becomes "a""b" and
// cannot end the identifier early.
QString QuoteSqlName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::vector<std::pair<QString, QString>> TableColumnTypes(TKXStore& store, const QString& table) {
    std::vector<std::pair<QString, QString>> columns;
    const auto query =
        store.NewQuery(QStringLiteral("PRAGMA table_info(") + QuoteSqlName(table) + QLatin1Char(')'));
    for (query->Open(); !query->Eof(); query->Next())
        columns.emplace_back(query->Str(QStringLiteral("name")), query->Str(QStringLiteral("type")));
    return columns;
}

std::unique_ptr<TKXStoreQuery> NewRowByKeyQuery(TKXStore& store, const QString& table,
                                                const QString& keyCol) {
    return store.NewQuery(QStringLiteral("SELECT * FROM ") + QuoteSqlName(table) + QStringLiteral(" WHERE ") +
                          QuoteSqlName(keyCol) + QStringLiteral(" = :p0"));
}

std::unique_ptr<TKXStoreQuery> NewRowsByKeysQuery(TKXStore& store, const QString& table,
                                                  const QString& keyCol) {
    // CROSS JOIN keeps the key list the outer loop: each key is one look-up in the table's key index.
    return store.NewQuery(QStringLiteral("SELECT t.* FROM json_each(:p0) j CROSS JOIN ") +
                          QuoteSqlName(table) + QStringLiteral(" t ON t.") + QuoteSqlName(keyCol) +
                          QStringLiteral(" = j.value"));
}

std::unique_ptr<TKXStoreQuery> NewRowExistsQuery(TKXStore& store, const QString& table,
                                                 const QString& keyCol) {
    return store.NewQuery(QStringLiteral("SELECT 1 FROM ") + QuoteSqlName(table) + QStringLiteral(" WHERE ") +
                          QuoteSqlName(keyCol) + QStringLiteral(" = :p0"));
}

std::unique_ptr<TKXStoreQuery> NewKeysExistQuery(TKXStore& store, const QString& table,
                                                 const QString& keyCol) {
    // The key is read from t, not from j.value, so the caller gets it as the table stores it.
    return store.NewQuery(QStringLiteral("SELECT t.") + QuoteSqlName(keyCol) +
                          QStringLiteral(" FROM json_each(:p0) j CROSS JOIN ") + QuoteSqlName(table) +
                          QStringLiteral(" t ON t.") + QuoteSqlName(keyCol) + QStringLiteral(" = j.value"));
}

std::unique_ptr<TKXStoreQuery> NewRowInsert(TKXStore& store, const QString& table, const QString& keyCol,
                                            const QStringList& columns) {
    // The key takes :p0, so columns[i] is bound to :p(i+1): for A and B the values are (:p0, :p1,
    // :p2). With no columns the statement is still valid and inserts the key alone.
    QString sql =
        QStringLiteral("INSERT INTO ") + QuoteSqlName(table) + QStringLiteral(" (") + QuoteSqlName(keyCol);
    for (const QString& column : columns)
        sql += QStringLiteral(", ") + QuoteSqlName(column);
    sql += QStringLiteral(") VALUES (:p0");
    for (qsizetype n = 1; n <= columns.size(); ++n)
        sql += QStringLiteral(", :p") + QString::number(n);
    return store.NewQuery(sql + QLatin1Char(')'));
}

std::unique_ptr<TKXStoreQuery> NewRowUpdate(TKXStore& store, const QString& table, const QString& keyCol,
                                            const QStringList& columns) {
    // The numbering differs from NewRowInsert: columns start at :p0 and the key comes last, so A
    // and B give SET "A" = :p0, "B" = :p1 WHERE key = :p2. The list must not be empty, as SQL
    // allows no SET without an assignment.
    QStringList assignments;
    for (qsizetype n = 0; n < columns.size(); ++n)
        assignments << QuoteSqlName(columns[n]) + QStringLiteral(" = :p") + QString::number(n);
    return store.NewQuery(QStringLiteral("UPDATE ") + QuoteSqlName(table) + QStringLiteral(" SET ") +
                          assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                          QuoteSqlName(keyCol) + QStringLiteral(" = :p") + QString::number(columns.size()));
}

void AppendJsonString(QByteArray& out, QByteArrayView utf8) {
    static constexpr char KHex[] = "0123456789ABCDEF";
    out += '"';
    qsizetype plain = 0; // start of the bytes not yet copied
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Unsigned, because bytes of multi-byte UTF-8 characters are 128 or more; as a signed char
        // they would be negative and pass for control bytes.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 32 && c != '"' && c != '\\')
            continue;
        // Copies the untouched run before the escaped byte in one go. For a"b this appends a, the
        // switch adds the escaped quote, and the append after the loop adds b.
        out.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += KHex[c >> 4];
            out += KHex[c & 15];
        }
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
    out += '"';
}

QString JsonTextArray(const QStringList& texts) {
    QByteArray json = "[";
    for (const QString& text : texts) {
        // A size above 1 means an element is already there, since even an empty text adds its two
        // quotes. An empty list gives [], for which json_each yields no rows.
        if (json.size() > 1)
            json += ',';
        AppendJsonString(json, text.toUtf8());
    }
    json += ']';
    return QString::fromUtf8(json);
}

} // namespace kx
