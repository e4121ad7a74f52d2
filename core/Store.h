#pragma once
// The only way into the database: one encrypted connection, one reentrant lock, small query helpers.

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Money.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kx {

// Deleters of the engine's handles: each handle is owned by exactly one unique_ptr.
struct TKXConnectionCloser {
    void operator()(sqlite3* conn) const noexcept;
};
struct TKXStatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};
using TKXStatementPtr = std::unique_ptr<sqlite3_stmt, TKXStatementFinalizer>;

// Bytes bound as a BLOB (a plain QByteArray would bind as text).
struct TKXBlob {
    QByteArray Bytes;
};

// One statement parameter: NULL, a 64-bit integer, a double, a text or a BLOB. Money binds as its raw
// integer, Booleans as 0 and 1.
class TKXValue {
public:
    TKXValue() = default;
    TKXValue(std::nullptr_t) {}
    TKXValue(int v) : FValue(int64_t{v}) {}
    TKXValue(long v) : FValue(int64_t{v}) {}
    TKXValue(long long v) : FValue(int64_t{v}) {}
    TKXValue(bool v) : FValue(int64_t{v ? 1 : 0}) {}
    TKXValue(double v) : FValue(v) {}
    TKXValue(Currency v) : FValue(v.Raw()) {}
    TKXValue(const QString& v) : FValue(v) {}
    TKXValue(const char* v) : FValue(QString::fromUtf8(v)) {}
    TKXValue(TKXBlob v) : FValue(std::move(v.Bytes)) {}

    using Variant = std::variant<std::monostate, int64_t, double, QString, QByteArray>;
    const Variant& Get() const { return FValue; }

private:
    Variant FValue;
};
using TKXParams = std::vector<TKXValue>;

class TKXStore;

// A prepared statement on a store. While its result set is open it holds exactly one entry of the
// store lock; Close (or destruction) gives it back. Made by TKXStore::NewQuery; owned by the caller;
// used on one thread at a time.
class TKXStoreQuery {
public:
    ~TKXStoreQuery();
    TKXStoreQuery(const TKXStoreQuery&) = delete;
    TKXStoreQuery& operator=(const TKXStoreQuery&) = delete;

    // Binds value to the index-th parameter (0-based, in the order the parameters stand in the text).
    void Bind(int index, const TKXValue& value);
    void SetParams(const TKXParams& params); // binds all, by position

    // Runs the statement and positions on the first row; takes the lock. Raises EKXDatabase.
    void Open();
    bool Eof() const { return FEof; }
    void Next();
    void Close(); // ends the result set and gives back the lock; bindings stay for the next Open
    bool Active() const { return FHeld; }
    // Runs a statement without a result set (insert, update ...) with the current bindings.
    void ExecSql();

    int FieldCount() const;
    QString FieldName(int column) const;
    int FieldIndex(const QString& name) const; // -1 when there is no such column

    bool IsNull(int column) const;
    QString Str(int column) const; // NULL gives the empty text
    // The text as the engine holds it (UTF-8), without a conversion: for comparing or looking up
    // many rows cheaply. Valid until the query moves on or closes; NULL gives an empty view.
    QByteArrayView Utf8(int column) const;
    QByteArray Blob(int column) const; // the value's bytes; NULL gives an empty array
    int64_t Int(int column) const;     // NULL gives 0
    double Dbl(int column) const;      // NULL gives 0
    bool Bool(int column) const { return Int(column) != 0; }
    Currency Money(int column) const { return Currency::FromRaw(Int(column)); }
    TDate Date(int column) const; // IsoToDate of the text

    bool IsNull(const QString& name) const { return IsNull(Column(name)); }
    QString Str(const QString& name) const { return Str(Column(name)); }
    int64_t Int(const QString& name) const { return Int(Column(name)); }
    double Dbl(const QString& name) const { return Dbl(Column(name)); }
    bool Bool(const QString& name) const { return Bool(Column(name)); }
    Currency Money(const QString& name) const { return Money(Column(name)); }
    TDate Date(const QString& name) const { return Date(Column(name)); }

private:
    friend class TKXStore;
    TKXStoreQuery(const TKXStore& store, QString sql);
    void Prepare();
    void Step();
    int Column(const QString& name) const; // raises EKXStore for an unknown name
    void CheckRow(int column) const;

    const TKXStore& FStore; // its lock and connection; the store outlives its queries
    QString FSql;
    TKXStatementPtr FStmt;
    int FColumnCount = 0; // of FStmt, checked on every column access
    std::vector<TKXValue> FParams;
    bool FHeld = false;
    bool FEof = true;
};

// Tells whether the data of a store can have changed between two readings: equal stamps mean no row
// was written through the store, no other connection committed and the file was not reopened.
struct TKXStoreStamp {
    int64_t Opens = 0;       // how often the store was opened
    int64_t Changes = 0;     // rows this connection inserted, updated or deleted since it was opened
    int64_t DataVersion = 0; // moves when another connection commits
    bool operator==(const TKXStoreStamp&) const = default;
};

// The one connection to an encrypted database file. All statements of all threads are serialised
// through one reentrant lock, which a transaction keeps from StartTransaction to Commit or Rollback
// (both on the starting thread; transactions do not nest). Owns its connection; any thread.
// Every statement routine raises EKXStore "Datenbank nicht geöffnet: ..." on a closed store and
// EKXDatabase for errors of the engine; the lock is always given back for the failing call.
class TKXStore {
public:
    explicit TKXStore(QString fileName); // does not touch the file
    // An open store on a file encrypted under a key of its own instead of the program's (sync
    // containers): keyHex is the 32-byte key as 64 hex digits, handed to the engine as a raw key, so
    // opening costs no key derivation. Raises EKXStore "Datenbank konnte nicht geöffnet werden: %1"
    // when the key is not 64 hex digits or the file does not open under it.
    static std::unique_ptr<TKXStore> OpenWithRawKey(QString fileName, const QByteArray& keyHex);
    // The same for the bytes of such a file held in memory (a received sync container), opened
    // read-only where they are: nothing is copied or written to disk. image must stay alive and
    // unchanged as long as the store; the engine only reads it (an encrypted file's pages are always
    // read by copy, never mapped, so decrypting them leaves image as it is). Checked as a file is.
    static std::unique_ptr<TKXStore> OpenImageWithRawKey(QByteArrayView image, const QByteArray& keyHex);
    ~TKXStore();
    TKXStore(const TKXStore&) = delete;
    TKXStore& operator=(const TKXStore&) = delete;

    // Opens (and creates, readable by its owner only, in folders of the owner only) the encrypted file
    // with the key of the passphrase setting, and checks the whole file (PRAGMA quick_check) before
    // anything is written. Never raises: false with LastError set when the passphrase setting is
    // present but empty or unreadable, when the key does not open the file, when the file is damaged
    // (each with its own message), or when it cannot be opened at all. The program's database then
    // runs with a write-ahead log at the synchronous level NORMAL: a commit survives a crash of the
    // program, not necessarily a power loss (see UseWriteAheadLog in Store.cpp); stores under a raw key
    // of their own (sync containers) keep the engine's default journal.
    bool Open();
    // Open for callers that cannot go on without the database: raises EKXStore with the store's own
    // message (passphrase setting, wrong key, damaged file), else "Datenbank konnte nicht geöffnet
    // werden: %1" with LastError as the detail.
    void EnsureOpen();
    // Disconnects: ends every result set and a pending transaction of the connection (the file is
    // left unlocked, and whole by itself when no other connection has it open); transaction holds of
    // the lock are not touched (Rollback gives them back).
    void Close();
    bool IsOpen() const;
    const QString& FileName() const { return FFileName; }
    QString LastError() const;

    void Lock() const { FLock.lock(); }
    void Unlock() const { FLock.unlock(); }

    void Exec(const QString& sql, const TKXParams& params = {});
    std::unique_ptr<TKXStoreQuery> NewQuery(const QString& sql);
    // The first column of the first row; def for no row or NULL. For reading statements.
    int64_t ScalarInt(const QString& sql, const TKXParams& params, int64_t def) const;
    QString ScalarStr(const QString& sql, const TKXParams& params, const QString& def) const;
    // Rows changed by the last insert, update or delete of this connection.
    int64_t Changes() const;

    QString GetMeta(const QString& key, const QString& def) const;
    void SetMeta(const QString& key, const QString& value);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    int TxHeld() const { return FTxHeld; }
    // Copies every transaction committed to the write-ahead log into the database file and empties the
    // log, so that the file alone holds all committed data and a byte copy of it, taken while the lock
    // is held, is a whole database. Nothing to do for a file in the default journal mode. Raises
    // EKXDatabase (busy) when another connection's reading keeps the log from being emptied, and when
    // called inside a transaction.
    void Checkpoint();
    // The present stamp; a few microseconds. Rows written inside a pending transaction already move
    // it, and a rollback does not move it back.
    TKXStoreStamp Stamp() const;

    bool TableExists(const QString& table) const;

private:
    friend class TKXStoreQuery;
    std::unique_ptr<TKXStoreQuery> Query(const QString& sql) const;
    void CheckOpen() const;
    [[noreturn]] void RaiseDb() const;
    void Connect(const QByteArray& key);
    void GiveBackTransactionHolds();
    // Statements of finished queries, kept by their text for the next query of the same text: the
    // repository runs a few dozen statements over and over, and preparing one costs more than running
    // it. Only for the present connection; under the lock.
    TKXStatementPtr TakeStatement(const QString& sql) const;
    void KeepStatement(const QString& sql, TKXStatementPtr stmt) const;
    void DropStatements() const;

    QString FFileName;
    QByteArray FRawKeyHex; // empty: the program's own key
    QByteArrayView FImage; // the file's bytes when FInMemory; owned by the caller
    bool FInMemory = false;
    std::unique_ptr<sqlite3, TKXConnectionCloser> FConn;
    mutable std::recursive_mutex FLock; // reads of a const store take it too
    QString FLastError;
    int FTxHeld = 0;
    int64_t FOpens = 0;
    mutable std::unordered_map<QString, TKXStatementPtr> FStatements;
};

// Unit-wide conventions of stored values.
QString NewId();     // 36-character lower-case GUID without braces
QString NowUtcIso(); // e.g. 2025-03-07T14:05:09Z, from the program's clock
// The file starts with the 16-byte header of an unencrypted SQLite database; false when it cannot be read.
bool IsPlainDatabaseFile(const QString& fileName);
// The process-wide store on TKXPaths::DatabaseFile(), created (not opened) on the first call.
TKXStore& SharedStore();

// Holds one entry of a store's lock for a scope, so that several statements see one state of the
// database and no other thread's work comes between them.
class TKXStoreLock {
public:
    explicit TKXStoreLock(const TKXStore& store) : FStore(store) { FStore.Lock(); }
    ~TKXStoreLock() { FStore.Unlock(); }
    TKXStoreLock(const TKXStoreLock&) = delete;
    TKXStoreLock& operator=(const TKXStoreLock&) = delete;

private:
    const TKXStore& FStore;
};

// Runs body inside a transaction of store: commits after it, rolls back and rethrows on any exception.
template <class F>
void RunInTransaction(TKXStore& store, F&& body) {
    store.StartTransaction();
    try {
        body();
        store.Commit();
    } catch (...) {
        store.Rollback();
        throw;
    }
}

// Runs body inside the transaction this thread already holds on store, whose commit or rollback stays
// with its caller, or else inside one of its own as RunInTransaction does. The check and body run under
// the store lock, so no other thread's transaction can come in between.
template <class F>
void JoinOrRunInTransaction(TKXStore& store, F&& body) {
    const TKXStoreLock lock(store);
    if (store.InTransaction())
        body();
    else
        RunInTransaction(store, std::forward<F>(body));
}

} // namespace kx
