#pragma once
// The sync engine's bookkeeping in the database: the outbox keys to send, the clock stamps of sent and
// received rows, the read marks of other devices' packages, the applying flag, the receipt marks and the
// run history.

#include "core/SyncLocal.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace kx {

class TKXKeyArray;
class TKXStore;
class TKXStoreQuery;

// One row key waiting in the outbox. Table is its position in SyncTables, -1 for a table that is not
// synchronised (any more).
struct TKXOutboxKey {
    int Table = -1;
    QString Id;
};

// The version of a row that was sent or accepted.
struct TKXRowStamp {
    int Table = 0;
    QString Id;
    QString Hlc;
    QString Device;
};

// A live attachment row: its id, its stored file name, whether it was sent or accepted by sync, the
// file's size in bytes as the row records it (0 when it records none), its title (empty for none), its
// updated_at as stored and the version of its file that it names (sync's text of it; empty: the first).
struct TKXSyncAttachmentRow {
    QString Id;
    QString FileName;
    bool Known = false;
    int64_t Size = 0;
    QString Title;
    QString UpdatedAt;
    QString Version;
};

// The version of its file an attachment row names (sync's text of it; empty: the first), the size
// that goes with it in bytes (-1: none recorded) and whether the row is deleted.
struct TKXAttachmentFile {
    QString Version;
    int64_t Size = -1;
    bool Deleted = false;
};

// What this device last placed in the receipts folder or sent for an attachment, so that a run tells a
// file the user changed here from one another device changed: the version's text as a row names it
// (empty: the first version; "?": a version known only by its bytes), the file as it lay here afterwards
// (its size, modification and inode change times in nanoseconds and its inode; Size -1 when no file here
// is known to hold that version) and the SHA-256 of the version's bytes as lower-case hex (empty when
// unknown). Marks of the earlier form, which named the version by the row's updated_at, come with that
// text in LegacyStamp and Version "?". Kept per device in sync_flag, never synchronised.
struct TKXReceiptMark {
    QString Version;
    int64_t Size = -1;
    int64_t MtimeNs = 0;
    int64_t CtimeNs = 0;
    int64_t Inode = 0;
    QString Hash;
    QString LegacyStamp;
};

// A receipt object in the store that no row or mark of this device named: when this device first saw it
// so (milliseconds since 1970 by the program clock) and, once compaction has read it, the device that put
// it and the first package number of that device that may name it (Maker empty and NamedFrom -1 when the
// object does not say, as objects put before devices recorded it do not). Kept per device in sync_flag,
// never synchronised.
struct TKXUnnamedObject {
    int64_t FirstSeenMs = 0;
    bool Read = false;
    QString Maker;
    int64_t NamedFrom = -1;
    bool operator==(const TKXUnnamedObject&) const = default;
};

// Whether a mark of the earlier form names the first version of the row: it named the row's updated_at,
// and the row still has it and names no version.
bool MarkNamesFirstOfRow(const TKXReceiptMark& mark, const TKXSyncAttachmentRow& row);

// One row of the run history.
struct TKXSyncLogRow {
    QString Started;
    QString Finished;
    bool Ok = false;
    int64_t Sent = 0;
    int64_t Received = 0;
    QString Status;
    QString Message;
};

// The statements of one run on one store, prepared once. References the store, which outlives it; used
// by one thread at a time. Store failures propagate (EKXStore).
class TKXSyncLedger {
public:
    explicit TKXSyncLedger(TKXStore& store);
    ~TKXSyncLedger();

    // The highest outbox sequence; 0 when the outbox is empty.
    int64_t OutboxMax();
    // Each row key recorded up to seq m once, in the order of its first change.
    std::vector<TKXOutboxKey> OutboxKeys(int64_t m);
    // The rows that were never sent, are soft-deleted and yet named (through SyncLinks) by a row that was
    // sent, by a live row pending in the outbox up to seq m, or by another such row: they go out with
    // the push, so that no device receives a child without its parent.
    std::vector<TKXOutboxKey> UnsentNamedParents(int64_t m);
    // The keys every outbox entry of which lies between first and last (a restore's entries): no change
    // of the user recorded before or after; by table position (-1 for a table no longer synchronised).
    std::set<std::pair<int, QString>> KeysOnlyBetween(int64_t first, int64_t last);
    // Whether the row belongs to sample data (the table's DemoWhere over temp.sync_demo, which FillSyncDemo
    // filled); false for a table without sample rows.
    bool IsDemoRow(int table, const QString& id);
    // The stamp of the last version sent or accepted; empty when none.
    QString RowStamp(int table, const QString& id);
    void SetRowStamp(const TKXRowStamp& stamp);
    // RowStamp for many rows of one table in one statement: id -> stamp of those that have one.
    QHash<QString, QString> RowStamps(int table, const TKXKeyArray& ids);
    // SetRowStamp for many rows, one prepared statement stepped per row, in the caller's transaction.
    void SetRowStamps(const std::vector<TKXRowStamp>& stamps);
    // Every row of the table that was sent or accepted, with its stamp.
    std::vector<TKXRowStamp> KnownRows(int table);
    // After a push whose every package was put (their rows' stamps were kept as each was put): the
    // outbox up to m gone, in one transaction.
    void FinishPush(int64_t m);

    // Every attachment row that is not deleted.
    std::vector<TKXSyncAttachmentRow> LiveAttachments();
    // Every deleted attachment row that still has a receipt mark of this device.
    std::vector<TKXSyncAttachmentRow> MarkedDeletedAttachments();
    // Whether any attachment row exists, deleted or not.
    bool AnyAttachments();
    // A new version of the attachment's file: the row's size, updated_at and the version it names,
    // recorded in the outbox like any change of the user.
    void SetAttachmentFile(const QString& id, int64_t size, const QString& updatedAt, const QString& version);
    // The file versions of these attachment rows (deleted ones too) by id, in one statement.
    QHash<QString, TKXAttachmentFile> AttachmentFiles(const TKXKeyArray& ids);
    // Gives the row that version of its file and its size, nothing else (Deleted is not written): a
    // received version merged into the row while its other fields keep theirs. In the caller's
    // transaction.
    void SetAttachmentVersion(const QString& id, const TKXAttachmentFile& file);

    // The receipt marks of this device by attachment id; an unreadable mark is left out.
    std::map<QString, TKXReceiptMark> ReceiptMarks();
    void SetReceiptMark(const QString& attachmentId, const TKXReceiptMark& mark);
    // Forgets the marks of attachments that are gone or deleted.
    void DropStaleReceiptMarks();
    // The records of unnamed receipt objects by object name; an unreadable record is left out.
    std::map<QString, TKXUnnamedObject> UnnamedObjects();
    // Replaces every record of unnamed receipt objects by these, in one transaction.
    void SetUnnamedObjects(const std::map<QString, TKXUnnamedObject>& objects);
    // After a restore: the restored files are the versions the restored marks name (marks of the earlier
    // form resolved against the restored rows), else, for rows sync knows, the versions the rows name;
    // nothing is known of the files as they lie now.
    void MarkRestoredReceipts();

    // Whether the outbox holds a change of the row, and dropping it.
    bool HasPendingChange(int table, const QString& id);
    // HasPendingChange for many rows of one table in one statement: the ids that have a change waiting.
    QSet<QString> PendingChanges(int table, const TKXKeyArray& ids);
    void DropPendingChange(int table, const QString& id);
    // A row received as gone.
    void DeleteRow(int table, const QString& id);

    // Starts the transaction of applying received rows: foreign keys off (children may come before their
    // parents), the outbox triggers silenced. The caller holds the store lock from before Begin to after
    // End or Abort.
    void BeginApply();
    // Lifts the silence, commits and puts foreign keys back.
    void EndApply();
    // Rolls back (the silence with it) and puts foreign keys back; never raises.
    void AbortApply() noexcept;

    // Read marks "sync.read.<device>": the highest package of each device applied here.
    std::map<QString, int64_t> ReadMarks();
    void DeleteReadMark(const QString& deviceId);
    // A new space: no read marks, no awaited packages ("sync.missing.<device>") or first packages seen
    // ("sync.first.<device>"), no records of unnamed receipt objects, an empty outbox.
    void ForgetSpace();

    // Appends a run and keeps the newest 50.
    void WriteLog(const TKXSyncLogRow& row);
    // The newest 50 runs, newest first.
    std::vector<TKXSyncLogRow> History();

    // Most runs the history keeps.
    static constexpr int KHistoryLength = 50;

private:
    TKXStoreQuery& Prepared(std::unique_ptr<TKXStoreQuery>& slot, const QString& sql);

    TKXStore& FStore;
    bool FForeignKeysWere = true;
    std::unique_ptr<TKXStoreQuery> FStampRead, FStampWrite, FStampsRead, FPending, FPendings, FDropPending;
    std::vector<std::unique_ptr<TKXStoreQuery>> FDemo;
};

// Puts a device's sync set-up back into a restored database: the exported settings replace the
// restored "sync." ones and the flags are emptied. The changes the backup held that had not been sent
// stay in the outbox and go out as new versions, stamped above every stamp the device gave before
// ("sync.hlc_floor" from "sync.hlc_last"); every other row is enqueued to go out as the version it is,
// its stamp kept ("sync.reannounce"), so a newer version any device holds stays newer. The next run
// awaits the device's own packages again when a code is set. The restored receipts count as the
// versions their restored marks (else their rows) name, not as changes of the user. Does nothing when
// the sync tables do not exist; opens no transaction of its own.
void ResetSyncAfterRestore(TKXStore& store, const TKXSyncSettings& exported);

} // namespace kx
