#include "core/Store.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/LangData.h"
#include "core/Paths.h"
#include "core/RestoreJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#define SQLITE_HAS_CODEC 1 // declares sqlite3_key
#include <sqlite3.h>

namespace kx {

namespace {

const char* const KNotOpen = "Datenbank nicht geöffnet: %1";
const char* const KCannotOpen = "Datenbank konnte nicht geöffnet werden: %1";
const char* const KBadParameter = "Ungültige Parameternummer: %1";
const char* const KUnknownColumn = "Unbekannte Spalte: %1";
const char* const KNoRow = "Kein Datensatz oder unbekannte Spalte";

const char* const KWrongKey =
    "Der eingestellte Schlüssel öffnet die Datenbank nicht (eine andere Passphrase?).";
const char* const KDamagedFile = "Die Datenbankdatei ist beschädigt.";
const char* const KRestorePending =
    "Eine Wiederherstellung wurde unterbrochen; die Datenbank wird nicht neu angelegt. Bitte die App neu "
    "starten.";

// "x'<64 hex>'": SQLCipher's raw-key form, a SHA-256 of the passphrase without key derivation.
QByteArray RawKey(const QString& passphrase) {
    return "x'" + QCryptographicHash::hash(passphrase.toUtf8(), QCryptographicHash::Sha256).toHex() + "'";
}

// The key forms to try, the form of new files first. The built-in default stays in the raw form, so
// every existing file of the program opens without the cost of a derivation. A passphrase the user
// sets goes through SQLCipher's own salted, slow key derivation (a single SHA-256 is cheap to guess
// offline); files written earlier under the raw form of that passphrase are still opened.
std::vector<QByteArray> KeyForms(const TKXPassphrase& passphrase) {
    if (passphrase.BuiltIn)
        return {RawKey(passphrase.Text)};
    return {passphrase.Text.toUtf8(), RawKey(passphrase.Text)};
}

// A store opened under a key of its own (a sync container) takes only that key, in the raw form.
std::vector<QByteArray> KeyFormsOf(const QByteArray& ownKeyHex) {
    if (!ownKeyHex.isEmpty())
        return {"x'" + ownKeyHex + "'"};
    return KeyForms(DatabasePassphrase());
}

bool IsRawKeyHex(const QByteArray& hex) {
    return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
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

// The engine marks itself initialised before the cipher's own initialisation has run, so a thread that
// opens its first connection while another thread initialises finds the cipher not ready: its key is
// refused without a message ("not an error"). Every thread waits here until the first initialisation
// has ended as a whole.
void InitializeEngineOnce() {
    static std::once_flag initialized;
    std::call_once(initialized, [] { sqlite3_initialize(); });
}

QString ErrorText(sqlite3* conn) {
    return conn ? QString::fromUtf8(sqlite3_errmsg(conn)) : QString();
}

// A new database file readable by its owner only; the engine would create it with the umask's mode.
// Its journal files take the mode of the database file.
void CreatePrivateFile(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd); // an existing file keeps its mode; a failure shows up when the engine opens it
}

// After a first read failed: whether any page of the file authenticates under the connection's key.
// With a wrong key none does; with the right key and a damaged first page the others still do, so
// the file is damaged rather than locked by another key. A file of no whole pages is damaged too.
bool SomePageAuthenticates(sqlite3* conn, const QString& fileName) {
    constexpr qint64 KPageSize = 4096; // SQLCipher 4's default, which the store never changes
    const qint64 size = QFileInfo(fileName).size();
    if (size % KPageSize != 0)
        return true;
    qint64 failed = 0;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(conn, "PRAGMA cipher_integrity_check", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const TKXStatementPtr stmt(raw);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const auto* row = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (row && std::strstr(row, "HMAC verification failed"))
            ++failed;
    }
    return failed < size / KPageSize;
}

// PRAGMA quick_check answers the single row "ok" for a sound file; anything else, or an error of the
// check itself (a page that no longer decrypts), is damage.
bool QuickCheckPasses(sqlite3* conn) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(conn, "PRAGMA quick_check", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const TKXStatementPtr stmt(raw);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return false;
    const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return first && std::strcmp(first, "ok") == 0 && sqlite3_step(stmt.get()) == SQLITE_DONE;
}

// The journal of the program's database. In the engine's default mode every commit writes the changed
// pages twice (journal and file) and waits for the disk three times; a single saved entry took about
// 14 ms, and booking a year of daily costs one transaction each took minutes. With a write-ahead log a
// commit appends the changed pages to the log, and at the synchronous level NORMAL it waits for the
// disk only when the log is copied back into the file (a checkpoint, every 1,000 pages or so).
// What that keeps: a committed transaction is in the log, in the system's file cache, when Commit
// returns, so it survives a crash or kill of the program; after a power loss or a crash of the system
// the transactions committed since the last checkpoint can be lost, but the file stays whole (the
// log's checksums make the engine drop an incomplete tail). FULL would keep those too, for one wait
// for the disk per commit. A file in a folder where the log's side files cannot be made stays in the
// default mode, which is slower but as safe.
// Close copies the log into the file and empties it, so a closed file is whole by itself. The side
// files ("-wal", empty, and "-shm") stay beside it: a connection that its kept queries
// hold alive closes only when the last query goes, and would then delete the side files by their
// names, after a restore may have put a new database with side files of its own under those names.
void UseWriteAheadLog(sqlite3* conn) {
    int keep = 1;
    sqlite3_file_control(conn, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    // The level first: switching the journal writes the file's header, which then waits for the disk
    // once instead of three times.
    sqlite3_exec(conn, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(conn, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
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
        KWrongKey, "The configured key does not open the database (a different passphrase?).",
        KDamagedFile, "The database file is damaged.",
        KRestorePending, "A restore was interrupted; no new database is created. Please restart the app.",
    });
    // clang-format on
}

void TKXConnectionCloser::operator()(sqlite3* conn) const noexcept {
    // close_v2 leaves the connection alive until its last statement is finalized.
    sqlite3_close_v2(conn);
}

void TKXStatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept {
    sqlite3_finalize(stmt);
}

// ---- TKXStore ------------------------------------------------------------------------------------

TKXStore::TKXStore(QString fileName) : FFileName(std::move(fileName)) {
    // Initialising the engine here registers its process-exit clean-up before this store's
    // destructor, so a static store is closed before the cipher library shuts down.
    InitializeEngineOnce();
}

std::unique_ptr<TKXStore> TKXStore::OpenWithRawKey(QString fileName, const QByteArray& keyHex) {
    // Checked here because the key goes into the text of a statement.
    if (!IsRawKeyHex(keyHex))
        throw EKXStore(QString::fromUtf8(KCannotOpen), {QStringLiteral("invalid raw key")});
    auto store = std::make_unique<TKXStore>(std::move(fileName));
    store->FRawKeyHex = keyHex;
    store->EnsureOpen();
    return store;
}

std::unique_ptr<TKXStore> TKXStore::OpenImageWithRawKey(QByteArrayView image, const QByteArray& keyHex) {
    if (!IsRawKeyHex(keyHex))
        throw EKXStore(QString::fromUtf8(KCannotOpen), {QStringLiteral("invalid raw key")});
    auto store = std::make_unique<TKXStore>(QStringLiteral(":memory:"));
    store->FRawKeyHex = keyHex;
    store->FImage = image;
    store->FInMemory = true;
    store->EnsureOpen();
    return store;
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
        const std::vector<QByteArray> keys = KeyFormsOf(FRawKeyHex);
        if (!FInMemory) {
            MakePrivatePath(QFileInfo(FFileName).absolutePath());
            // An empty new database in place of one that a restore moved aside would hide the user's
            // data.
            if (!QFileInfo::exists(FFileName) && RestorePending(FFileName))
                throw EKXStore(QString::fromUtf8(KRestorePending));
            CreatePrivateFile(FFileName);
        }
        bool someKeyAuthenticates = false;
        for (const QByteArray& key : keys) {
            Connect(key);
            // The key is only checked on the first read: a wrong key, a plain or damaged file fail here.
            const int rc =
                sqlite3_exec(FConn.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                break;
            if (rc != SQLITE_NOTADB)
                RaiseDb();
            someKeyAuthenticates =
                someKeyAuthenticates || (!FInMemory && SomePageAuthenticates(FConn.get(), FFileName));
            FConn.reset();
        }
        if (!FConn)
            throw EKXStore(QString::fromUtf8(someKeyAuthenticates ? KDamagedFile : KWrongKey));
        // The page cache first, so that the check below leaves the pages it read decrypted for the
        // first reads of the program.
        if (sqlite3_exec(FConn.get(), PageCachePragma().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        // A page damaged behind the first would surface much later as odd errors of single reads
        // while writes go on; a damaged file is refused before anything is written to it.
        if (!QuickCheckPasses(FConn.get()))
            throw EKXStore(QString::fromUtf8(KDamagedFile));
        if (sqlite3_exec(FConn.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        if (FRawKeyHex.isEmpty())
            UseWriteAheadLog(FConn.get());
        ++FOpens;
        return true;
    } catch (const EKXError& e) {
        // The engine's own message: callers put it into their own text ("Datenbank nicht geöffnet: %1").
        FLastError = e.Detail().isEmpty() ? e.Message() : e.Detail();
    } catch (const std::exception& e) {
        FLastError = QString::fromUtf8(e.what());
    }
    FConn.reset();
    return false;
}

// A connection to the file with the key set; the key itself is checked by the first read.
void TKXStore::Connect(const QByteArray& key) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    sqlite3* conn = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(FFileName).constData(), &conn, flags, nullptr);
    FConn.reset(conn); // the engine hands out a connection even when opening fails
    if (rc != SQLITE_OK)
        RaiseDb();
    // Read-only: the engine never writes into the caller's bytes (the cast only fits its signature).
    // No bytes at all stay the empty database an empty file would be.
    if (FInMemory && !FImage.isEmpty()) {
        auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(FImage.data()));
        if (sqlite3_deserialize(FConn.get(), "main", bytes, FImage.size(), FImage.size(),
                                SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
            RaiseDb();
    }
    // The cipher library would also print a wrong key to stderr; LastError already carries it.
    sqlite3_exec(FConn.get(), "PRAGMA cipher_log_level = NONE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(FConn.get(), 5000);
    sqlite3_extended_result_codes(FConn.get(), 1);
    if (sqlite3_key(FConn.get(), key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        RaiseDb();
}

void TKXStore::EnsureOpen() {
    if (Open())
        return;
    // The store's own reasons (the passphrase setting, a wrong key, a damaged file) are whole messages
    // of their own; the engine's message is the detail of the general one.
    if (IsPassphraseSettingError(FLastError) || FLastError == QString::fromUtf8(KWrongKey) ||
        FLastError == QString::fromUtf8(KDamagedFile) || FLastError == QString::fromUtf8(KRestorePending))
        throw EKXStore(FLastError);
    // The detail in the run's language too: the last error is one of the store's whole texts or the
    // engine's own, and either translates (or stays) as a whole.
    throw EKXStore(QString::fromUtf8(KCannotOpen), {Tr(FLastError)});
}

void TKXStore::Close() {
    std::lock_guard guard(FLock);
    if (!FConn)
        return;
    // Queries kept by their owners keep the old connection alive until they are freed. Ending their
    // result sets and a pending transaction now gives up its file locks, so a store opened again
    // (a restore does that) can write at once.
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(FConn.get(), nullptr); stmt;
         stmt = sqlite3_next_stmt(FConn.get(), stmt))
        sqlite3_reset(stmt);
    DropStatements();
    if (!sqlite3_get_autocommit(FConn.get()))
        sqlite3_exec(FConn.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // The log kept beside the file is emptied, so a closed file is whole and the log holds no stale
    // copies of its pages (a connection kept alive by its queries would not close it yet).
    sqlite3_wal_checkpoint_v2(FConn.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    FConn.reset();
}

bool TKXStore::IsOpen() const {
    return FConn != nullptr;
}

QString TKXStore::LastError() const {
    return FLastError;
}

void TKXStore::CheckOpen() const {
    if (!IsOpen())
        throw EKXStore(QString::fromUtf8(KNotOpen), {Tr(FLastError)});
}

void TKXStore::RaiseDb() const {
    throw EKXDatabase(ErrorText(FConn.get()),
                      FConn ? sqlite3_extended_errcode(FConn.get()) : SQLITE_CANTOPEN);
}

void TKXStore::Exec(const QString& sql, const TKXParams& params) {
    std::lock_guard guard(FLock);
    CheckOpen();
    if (params.empty()) {
        if (sqlite3_exec(FConn.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseDb();
        return;
    }
    auto query = NewQuery(sql);
    query->SetParams(params);
    query->ExecSql();
}

namespace {
// Enough for every statement the repository and the engines repeat; one-off texts beyond it are
// finalized as before.
constexpr size_t KKeptStatements = 256;
} // namespace

TKXStatementPtr TKXStore::TakeStatement(const QString& sql) const {
    const auto it = FStatements.find(sql);
    if (it == FStatements.end())
        return nullptr;
    TKXStatementPtr stmt = std::move(it->second);
    FStatements.erase(it);
    return stmt;
}

void TKXStore::KeepStatement(const QString& sql, TKXStatementPtr stmt) const {
    // A statement of an earlier connection, a second one of the same text or one beyond the limit goes.
    if (!FConn || sqlite3_db_handle(stmt.get()) != FConn.get() || FStatements.contains(sql) ||
        FStatements.size() >= KKeptStatements)
        return;
    sqlite3_reset(stmt.get()); // a kept statement must not hold a read of the file open
    sqlite3_clear_bindings(stmt.get());
    FStatements.emplace(sql, std::move(stmt));
}

void TKXStore::DropStatements() const {
    FStatements.clear(); // finalizes each
}

std::unique_ptr<TKXStoreQuery> TKXStore::NewQuery(const QString& sql) {
    return Query(sql);
}

std::unique_ptr<TKXStoreQuery> TKXStore::Query(const QString& sql) const {
    std::lock_guard guard(FLock);
    CheckOpen();
    return std::unique_ptr<TKXStoreQuery>(new TKXStoreQuery(*this, sql));
}

int64_t TKXStore::ScalarInt(const QString& sql, const TKXParams& params, int64_t def) const {
    std::lock_guard guard(FLock);
    auto query = Query(sql);
    query->SetParams(params);
    query->Open();
    return query->Eof() || query->IsNull(0) ? def : query->Int(0);
}

QString TKXStore::ScalarStr(const QString& sql, const TKXParams& params, const QString& def) const {
    std::lock_guard guard(FLock);
    auto query = Query(sql);
    query->SetParams(params);
    query->Open();
    return query->Eof() || query->IsNull(0) ? def : query->Str(0);
}

int64_t TKXStore::Changes() const {
    std::lock_guard guard(FLock);
    CheckOpen();
    return sqlite3_changes64(FConn.get());
}

QString TKXStore::GetMeta(const QString& key, const QString& def) const {
    std::lock_guard guard(FLock);
    if (!TableExists(QStringLiteral("meta")))
        return def;
    return ScalarStr(QStringLiteral("SELECT value FROM meta WHERE key = :p0"), {key}, def);
}

void TKXStore::SetMeta(const QString& key, const QString& value) {
    Exec(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES (:p0, :p1)"), {key, value});
}

void TKXStore::StartTransaction() {
    FLock.lock();
    try {
        CheckOpen();
        if (sqlite3_exec(FConn.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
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
        if (sqlite3_exec(FConn.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const EKXDatabase error(ErrorText(FConn.get()), sqlite3_extended_errcode(FConn.get()));
            if (!sqlite3_get_autocommit(FConn.get()))
                sqlite3_exec(FConn.get(), "ROLLBACK", nullptr, nullptr, nullptr);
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
    if (FConn && !sqlite3_get_autocommit(FConn.get()))
        sqlite3_exec(FConn.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    GiveBackTransactionHolds();
}

void TKXStore::Checkpoint() {
    std::lock_guard guard(FLock);
    CheckOpen();
    if (sqlite3_wal_checkpoint_v2(FConn.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
        SQLITE_OK)
        RaiseDb();
}

bool TKXStore::InTransaction() const {
    std::lock_guard guard(FLock);
    return FConn && !sqlite3_get_autocommit(FConn.get());
}

TKXStoreStamp TKXStore::Stamp() const {
    std::lock_guard guard(FLock);
    CheckOpen();
    TKXStoreStamp stamp;
    stamp.Opens = FOpens;
    stamp.Changes = sqlite3_total_changes64(FConn.get());
    stamp.DataVersion = ScalarInt(QStringLiteral("PRAGMA data_version"), {}, 0);
    return stamp;
}

bool TKXStore::TableExists(const QString& table) const {
    std::lock_guard guard(FLock);
    auto query = Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :p0"));
    query->Bind(0, table);
    query->Open();
    return !query->Eof();
}

// ---- TKXStoreQuery -------------------------------------------------------------------------------

TKXStoreQuery::TKXStoreQuery(const TKXStore& store, QString sql) : FStore(store), FSql(std::move(sql)) {}

TKXStoreQuery::~TKXStoreQuery() {
    Close();
    if (FStmt) {
        std::lock_guard guard(FStore.FLock);
        FStore.KeepStatement(FSql, std::move(FStmt));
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
    if (FStmt && sqlite3_db_handle(FStmt.get()) != FStore.FConn.get())
        FStmt.reset();
    if (!FStmt)
        FStmt = FStore.TakeStatement(FSql);
    if (!FStmt) {
        const QByteArray sql = FSql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(FStore.FConn.get(), sql.constData(), static_cast<int>(sql.size()),
                                          &stmt, nullptr);
        FStmt.reset(stmt);
        if (rc != SQLITE_OK)
            FStore.RaiseDb();
    }
    FColumnCount = sqlite3_column_count(FStmt.get());
    sqlite3_reset(FStmt.get());
    sqlite3_clear_bindings(FStmt.get());
    const int count =
        std::min<int>(sqlite3_bind_parameter_count(FStmt.get()), static_cast<int>(FParams.size()));
    for (int i = 0; i < count; ++i) {
        const auto& v = FParams[i].Get();
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<int64_t>(&v))
            rc = sqlite3_bind_int64(FStmt.get(), i + 1, *n);
        else if (const auto* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(FStmt.get(), i + 1, *d);
        else if (const auto* b = std::get_if<QByteArray>(&v))
            rc = sqlite3_bind_blob64(FStmt.get(), i + 1, b->constData(),
                                     static_cast<sqlite3_uint64>(b->size()), SQLITE_TRANSIENT);
        else if (const auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text(FStmt.get(), i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        } else
            rc = sqlite3_bind_null(FStmt.get(), i + 1);
        if (rc != SQLITE_OK)
            FStore.RaiseDb();
    }
}

void TKXStoreQuery::Step() {
    const int rc = sqlite3_step(FStmt.get());
    if (rc == SQLITE_ROW)
        FEof = false;
    else if (rc == SQLITE_DONE)
        FEof = true;
    else {
        const EKXDatabase error(ErrorText(FStore.FConn.get()), sqlite3_extended_errcode(FStore.FConn.get()));
        sqlite3_reset(FStmt.get());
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
        sqlite3_reset(FStmt.get());
    FEof = true;
    FHeld = false;
    FStore.FLock.unlock();
}

void TKXStoreQuery::ExecSql() {
    Close(); // running the statement again ends an open result set, so its lock entry goes back too
    std::lock_guard guard(FStore.FLock);
    Prepare();
    Step();
    sqlite3_reset(FStmt.get());
    FEof = true;
}

int TKXStoreQuery::FieldCount() const {
    return FStmt ? sqlite3_column_count(FStmt.get()) : 0;
}

QString TKXStoreQuery::FieldName(int column) const {
    return FStmt ? QString::fromUtf8(sqlite3_column_name(FStmt.get(), column)) : QString();
}

int TKXStoreQuery::FieldIndex(const QString& name) const {
    // Compared as the engine stores the names, without a text per column: a record class looks up
    // about a hundred columns of every result it reads. Column names are matched the way SQL matches
    // them, without regard to the case of ASCII letters.
    const QByteArray wanted = name.toUtf8();
    for (int i = 0, n = FieldCount(); i < n; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(FStmt.get(), i), wanted.constData()) == 0)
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
    return sqlite3_column_type(FStmt.get(), column) == SQLITE_NULL;
}

QString TKXStoreQuery::Str(int column) const {
    CheckRow(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt.get(), column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(FStmt.get(), column)) : QString();
}

QByteArrayView TKXStoreQuery::Utf8(int column) const {
    CheckRow(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt.get(), column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(FStmt.get(), column)) : QByteArrayView();
}

QByteArray TKXStoreQuery::Blob(int column) const {
    CheckRow(column);
    const void* bytes = sqlite3_column_blob(FStmt.get(), column);
    return bytes ? QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(FStmt.get(), column))
                 : QByteArray();
}

int64_t TKXStoreQuery::Int(int column) const {
    CheckRow(column);
    return sqlite3_column_int64(FStmt.get(), column);
}

double TKXStoreQuery::Dbl(int column) const {
    CheckRow(column);
    return sqlite3_column_double(FStmt.get(), column);
}

TDate TKXStoreQuery::Date(int column) const {
    // Dates are read for every row of the figures: straight from the engine's bytes.
    return IsoBytesToDate(Utf8(column));
}

// ---- conventions ---------------------------------------------------------------------------------

QString NewId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString NowUtcIso() {
    // The text changes once a second, and formatting it costs far more than reading the clock: every
    // saved row asks for it, so each thread keeps the text of the last second it made.
    const qint64 ms = TKXClock::NowUnixMs();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    thread_local qint64 lastSecond = 0;
    thread_local QString lastText;
    if (lastText.isEmpty() || second != lastSecond) {
        lastText = QDateTime::fromSecsSinceEpoch(second, Qt::UTC)
                       .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        lastSecond = second;
    }
    return lastText;
}

bool IsPlainDatabaseFile(const QString& fileName) {
    // An encrypted file starts with its random salt; only a plain one carries the engine's header.
    static constexpr char KHeader[] = "SQLite format 3"; // 15 characters and the terminating zero
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(sizeof KHeader) == QByteArray(KHeader, sizeof KHeader);
}

TKXStore& SharedStore() {
    static TKXStore store(TKXPaths::DatabaseFile());
    return store;
}

} // namespace kx
