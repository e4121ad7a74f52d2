#include "core/Store.h"

#include "core/Clock.h"
#include "core/LangData.h"
#include "core/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <optional>
#include <sqlite3.h>

namespace kx {

namespace {

const char* const KNotOpen = "Datenbank nicht geöffnet: %1";
const char* const KCannotOpen = "Datenbank konnte nicht geöffnet werden: %1";
const char* const KBadParameter = "Ungültige Parameternummer: %1";
const char* const KUnknownColumn = "Unbekannte Spalte: %1";
const char* const KNoRow = "Kein Datensatz oder unbekannte Spalte";

// The key material is a setting, so that a deployment can choose its own; the default keeps every
// existing file of the program openable. It is never logged or shown.
QString DatabasePassphrase() {
    const QString fromEnv = qEnvironmentVariable("KARVEX_DB_PASSPHRASE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Velteric/Karvex.conf");
    if (QFileInfo::exists(config)) {
        const QString fromFile =
            QSettings(config, QSettings::IniFormat).value("database/passphrase").toString();
        if (!fromFile.isEmpty())
            return fromFile;
    }
    return QString::fromUtf8("Quenlorpexfadt \u00B7 Tovrimal \u00B7 1987 \u00B7 BLF-448 \u00B7 d3f0c8e2a6");
}

// "x'<64 hex>'": SQLCipher's raw-key form, so opening costs no key derivation.
QByteArray RawKeyPragma() {
    const QByteArray hex =
        QCryptographicHash::hash(DatabasePassphrase().toUtf8(), QCryptographicHash::Sha256).toHex();
    return "PRAGMA key = \"x'" + hex + "'\"";
}

// Every page that leaves the engine's page cache has to be decrypted and its MAC checked again when
// it is read next. The default cache (2 MiB) holds less than the entries of one busy vehicle, so each
// rebuild of the key figures or the fleet overview decrypted the same pages again. 64 MiB holds the
// whole file of a large fleet (100,000 entries make about 47 MiB) decrypted; the cache only grows as
// far as pages are actually read. Temporary tables and sorts already stay in memory (the engine
// is built with SQLITE_TEMP_STORE=2), and the cipher's memory wiping is off by default, so neither
// needs a setting here. The encryption itself (cipher, KDF, HMAC, page size) is untouched.
constexpr int KPageCacheKib = 65536;

QByteArray PageCachePragma() {
    return "PRAGMA cache_size = -" + QByteArray::number(KPageCacheKib);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The date of a text that starts with ten ASCII characters with digits where IsoToDate reads its
// three numbers; nullopt for any other text. Then the text's first ten characters are these bytes,
// and IsoToDate would read the same numbers.
std::optional<TDate> PlainIsoDate(QByteArrayView text) {
    if (text.size() < 10)
        return std::nullopt;
    for (int i = 0; i < 10; ++i) {
        const bool numberPosition = i != 4 && i != 7;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || (numberPosition && !IsDigit(text[i])))
            return std::nullopt;
    }
    const auto number = [text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return EncodeDate(number(0, 4), number(5, 2), number(8, 2));
}

QString ErrorText(sqlite3* conn) {
    return conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QString();
}

} // namespace

void RegisterStoreTexts() {
    // clang-format off
    RegisterErrorTexts({
        KNotOpen, "Database not open: %1",
        KCannotOpen, "Database could not be opened: %1",
        KBadParameter, "Invalid parameter number: %1",
        KUnknownColumn, "Unknown column: %1",
        KNoRow, "No record or unknown column",
    });
    // clang-format on
}

// ---- TKXStore ------------------------------------------------------------------------------------

TKXStore::TKXStore(QString fileName) : FFileName(std::move(fileName)) {
    // Initialising the engine here registers its process-exit clean-up before this store's
    // destructor, so a static store is closed before the cipher library shuts down.
    sqlite3_initialize();
}

TKXStore::~TKXStore() {
    Close();
}

bool TKXStore::Open() {
    std::lock_guard guard(FLock);
    if (IsOpen())
        return true;
    FLastError.clear();
    try {
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        const QByteArray path = QFile::encodeName(FFileName);
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.constData(), &FConn, flags, nullptr) != SQLITE_OK)
            RaiseDb();
        // The cipher library would also print a wrong key to stderr; LastError already carries it.
        sqlite3_exec(FConn, "PRAGMA cipher_log_level = NONE", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(FConn, 5000);
        sqlite3_extended_result_codes(FConn, 1);
        if (sqlite3_exec(FConn, RawKeyPragma().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        // The key is only checked on the first read: a wrong key or a plain file fails here.
        if (sqlite3_exec(FConn, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        if (sqlite3_exec(FConn, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        if (sqlite3_exec(FConn, PageCachePragma().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        ++FOpens;
        return true;
    } catch (const EKXError& e) {
        // The engine's own message: callers put it into their own text ("Datenbank nicht geöffnet: %1").
        FLastError = e.Detail().isEmpty() ? e.Message() : e.Detail();
    } catch (const std::exception& e) {
        FLastError = QString::fromUtf8(e.what());
    }
    if (FConn) {
        sqlite3_close_v2(FConn);
        FConn = nullptr;
    }
    return false;
}

void TKXStore::EnsureOpen() {
    if (!Open())
        throw EKXStore(QString::fromUtf8(KCannotOpen), {FLastError});
}

void TKXStore::Close() {
    std::lock_guard guard(FLock);
    if (!FConn)
        return;
    // Queries kept by their owners keep the old connection alive until they are freed. Ending their
    // result sets and a pending transaction now gives up its file locks, so a store opened again
    // (a restore does that) can write at once.
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(FConn, nullptr); stmt; stmt = sqlite3_next_stmt(FConn, stmt))
        sqlite3_reset(stmt);
    if (!sqlite3_get_autocommit(FConn))
        sqlite3_exec(FConn, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(FConn);
    FConn = nullptr;
}

bool TKXStore::IsOpen() const {
    return FConn != nullptr;
}

QString TKXStore::LastError() const {
    return FLastError;
}

void TKXStore::CheckOpen() const {
    if (!IsOpen())
        throw EKXStore(QString::fromUtf8(KNotOpen), {FLastError});
}

void TKXStore::RaiseDb() const {
    throw EKXDatabase(ErrorText(FConn), FConn ? sqlite3_extended_errcode(FConn) : SQLITE_CANTOPEN);
}

void TKXStore::Exec(const QString& sql, const TKXParams& params) {
    std::lock_guard guard(FLock);
    CheckOpen();
    if (params.empty()) {
        if (sqlite3_exec(FConn, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        return;
    }
    auto query = NewQuery(sql);
    query->SetParams(params);
    query->ExecSql();
}

std::unique_ptr<TKXStoreQuery> TKXStore::NewQuery(const QString& sql) {
    std::lock_guard guard(FLock);
    CheckOpen();
    return std::unique_ptr<TKXStoreQuery>(new TKXStoreQuery(*this, sql));
}

int64_t TKXStore::ScalarInt(const QString& sql, const TKXParams& params, int64_t def) {
    std::lock_guard guard(FLock);
    auto query = NewQuery(sql);
    query->SetParams(params);
    query->Open();
    return query->Eof() || query->IsNull(0) ? def : query->Int(0);
}

QString TKXStore::ScalarStr(const QString& sql, const TKXParams& params, const QString& def) {
    std::lock_guard guard(FLock);
    auto query = NewQuery(sql);
    query->SetParams(params);
    query->Open();
    return query->Eof() || query->IsNull(0) ? def : query->Str(0);
}

int64_t TKXStore::Changes() {
    std::lock_guard guard(FLock);
    CheckOpen();
    return sqlite3_changes64(FConn);
}

QString TKXStore::GetMeta(const QString& key, const QString& def) {
    std::lock_guard guard(FLock);
    if (!TableExists(QStringLiteral("meta")))
        return def;
    return ScalarStr(QStringLiteral("SELECT value FROM meta WHERE key = :k"), {key}, def);
}

void TKXStore::SetMeta(const QString& key, const QString& value) {
    Exec(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES (:k, :v)"), {key, value});
}

void TKXStore::StartTransaction() {
    FLock.lock();
    try {
        CheckOpen();
        if (sqlite3_exec(FConn, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
    } catch (...) {
        FLock.unlock();
        throw;
    }
    ++FTxHeld;
}

void TKXStore::GiveBackTransactionHolds() {
    for (; FTxHeld > 0; --FTxHeld)
        FLock.unlock();
}

void TKXStore::Commit() {
    std::lock_guard guard(FLock);
    try {
        CheckOpen();
        if (sqlite3_exec(FConn, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const EKXDatabase error(ErrorText(FConn), sqlite3_extended_errcode(FConn));
            if (!sqlite3_get_autocommit(FConn))
                sqlite3_exec(FConn, "ROLLBACK", nullptr, nullptr, nullptr);
            throw error;
        }
    } catch (...) {
        GiveBackTransactionHolds();
        throw;
    }
    GiveBackTransactionHolds();
}

void TKXStore::Rollback() {
    std::lock_guard guard(FLock);
    if (FConn && !sqlite3_get_autocommit(FConn))
        sqlite3_exec(FConn, "ROLLBACK", nullptr, nullptr, nullptr);
    GiveBackTransactionHolds();
}

bool TKXStore::InTransaction() {
    std::lock_guard guard(FLock);
    return FConn && !sqlite3_get_autocommit(FConn);
}

TKXStoreStamp TKXStore::Stamp() {
    std::lock_guard guard(FLock);
    CheckOpen();
    TKXStoreStamp stamp;
    stamp.Opens = FOpens;
    stamp.Changes = sqlite3_total_changes64(FConn);
    stamp.DataVersion = ScalarInt(QStringLiteral("PRAGMA data_version"), {}, 0);
    return stamp;
}

bool TKXStore::TableExists(const QString& table) {
    std::lock_guard guard(FLock);
    auto query =
        NewQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :n"));
    query->Bind(0, table);
    query->Open();
    return !query->Eof();
}

// ---- TKXStoreQuery -------------------------------------------------------------------------------

TKXStoreQuery::TKXStoreQuery(TKXStore& store, QString sql) : FStore(store), FSql(std::move(sql)) {}

TKXStoreQuery::~TKXStoreQuery() {
    Close();
    if (FStmt) {
        std::lock_guard guard(FStore.FLock);
        sqlite3_finalize(FStmt);
    }
}

void TKXStoreQuery::Bind(int index, const TKXValue& value) {
    if (index < 0)
        throw EKXStore(QString::fromUtf8(KBadParameter), {QString::number(index)});
    if (index >= static_cast<int>(FParams.size()))
        FParams.resize(index + 1);
    FParams[index] = value;
}

void TKXStoreQuery::SetParams(const TKXParams& params) {
    FParams = params;
}

void TKXStoreQuery::Prepare() {
    FStore.CheckOpen();
    // A statement prepared before the store was closed and opened again (a restore does that) belongs to
    // the old connection, which lives on only for its statements: prepare it again on the new one.
    if (FStmt && sqlite3_db_handle(FStmt) != FStore.FConn) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    if (!FStmt) {
        const QByteArray sql = FSql.toUtf8();
        if (sqlite3_prepare_v2(FStore.FConn, sql.constData(), static_cast<int>(sql.size()), &FStmt,
                               nullptr) != SQLITE_OK)
            FStore.RaiseDb();
        FColumnCount = sqlite3_column_count(FStmt);
    }
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
    const int count = std::min<int>(sqlite3_bind_parameter_count(FStmt), static_cast<int>(FParams.size()));
    for (int i = 0; i < count; ++i) {
        const auto& v = FParams[i].Get();
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<int64_t>(&v))
            rc = sqlite3_bind_int64(FStmt, i + 1, *n);
        else if (const auto* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(FStmt, i + 1, *d);
        else if (const auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text(FStmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        } else
            rc = sqlite3_bind_null(FStmt, i + 1);
        if (rc != SQLITE_OK)
            FStore.RaiseDb();
    }
}

void TKXStoreQuery::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        FEof = false;
    else if (rc == SQLITE_DONE)
        FEof = true;
    else {
        const EKXDatabase error(ErrorText(FStore.FConn), sqlite3_extended_errcode(FStore.FConn));
        sqlite3_reset(FStmt);
        FEof = true;
        throw error;
    }
}

void TKXStoreQuery::Open() {
    Close();
    FStore.FLock.lock();
    FHeld = true;
    try {
        Prepare();
        Step();
    } catch (...) {
        Close();
        throw;
    }
}

void TKXStoreQuery::Next() {
    if (!FEof)
        Step();
}

void TKXStoreQuery::Close() {
    if (!FHeld)
        return;
    if (FStmt)
        sqlite3_reset(FStmt);
    FEof = true;
    FHeld = false;
    FStore.FLock.unlock();
}

void TKXStoreQuery::ExecSql() {
    Close(); // running the statement again ends an open result set, so its lock entry goes back too
    std::lock_guard guard(FStore.FLock);
    Prepare();
    Step();
    sqlite3_reset(FStmt);
    FEof = true;
}

int TKXStoreQuery::FieldCount() const {
    return FStmt ? sqlite3_column_count(FStmt) : 0;
}

QString TKXStoreQuery::FieldName(int column) const {
    return FStmt ? QString::fromUtf8(sqlite3_column_name(FStmt, column)) : QString();
}

int TKXStoreQuery::FieldIndex(const QString& name) const {
    // Compared as the engine stores the names, without a text per column: a record class looks up
    // about a hundred columns of every result it reads. Column names are matched the way SQL matches
    // them, without regard to the case of ASCII letters.
    const QByteArray wanted = name.toUtf8();
    for (int i = 0, n = FieldCount(); i < n; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(FStmt, i), wanted.constData()) == 0)
            return i;
    return -1;
}

int TKXStoreQuery::Column(const QString& name) const {
    const int index = FieldIndex(name);
    if (index < 0)
        throw EKXStore(QString::fromUtf8(KUnknownColumn), {name});
    return index;
}

void TKXStoreQuery::CheckRow(int column) const {
    if (FEof || !FStmt || column < 0 || column >= FColumnCount)
        throw EKXStore(QString::fromUtf8(KNoRow));
}

bool TKXStoreQuery::IsNull(int column) const {
    CheckRow(column);
    return sqlite3_column_type(FStmt, column) == SQLITE_NULL;
}

QString TKXStoreQuery::Str(int column) const {
    CheckRow(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(FStmt, column)) : QString();
}

QByteArrayView TKXStoreQuery::Utf8(int column) const {
    CheckRow(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(FStmt, column)) : QByteArrayView();
}

int64_t TKXStoreQuery::Int(int column) const {
    CheckRow(column);
    return sqlite3_column_int64(FStmt, column);
}

double TKXStoreQuery::Dbl(int column) const {
    CheckRow(column);
    return sqlite3_column_double(FStmt, column);
}

TDate TKXStoreQuery::Date(int column) const {
    const QByteArrayView text = Utf8(column);
    // Dates are read for every row of the figures; the usual yyyy-mm-dd text is taken straight from
    // the engine's bytes, anything else goes the long way with the same result.
    if (const std::optional<TDate> date = PlainIsoDate(text))
        return *date;
    return IsoToDate(QString::fromUtf8(text));
}

// ---- conventions ---------------------------------------------------------------------------------

QString NewId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString NowUtcIso() {
    return TKXClock::NowUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString DateToIso(TDate date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return QStringLiteral("%1-%2-%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

TDate IsoToDate(const QString& text) {
    if (text.size() < 10)
        return KNoDate;
    const auto number = [&](int from, int len) {
        bool ok = false;
        const int v = text.mid(from, len).toInt(&ok);
        return ok ? v : 0;
    };
    return EncodeDate(number(0, 4), number(5, 2), number(8, 2));
}

bool IsPlainDatabaseFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().contains("CREATE TABLE");
}

TKXStore& SharedStore() {
    static TKXStore store(TKXPaths::DatabaseFile());
    return store;
}

} // namespace kx
