#pragma once
// The sync simulation's own account of the conflict rule: the versions of contact rows the simulated
// devices made, the stamps the rule gives them, the spaces they reached, and so the version every
// device must end with. Written from the rule as the README states it, not from the engine's code.

#include "core/SyncContainerRows.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace kx::test {

// What a device holds of a contact row: nothing (never had it, or deleted for good), or the row with
// the content tag of the write that made it ("v17") and whether that write deleted it in the program.
struct TSimContent {
    bool Present = false;
    QString Tag;
    bool Deleted = false;

    bool operator==(const TSimContent&) const = default;
    // "v17", "v17 deleted" or "gone".
    QString Text() const;
    // The content of a row as it travels (its JSON; empty for a row deleted for good); Tag empty when
    // the JSON names none.
    static TSimContent OfJson(const QString& json);
};

// A version's stamp, ordered as the rule orders it: milliseconds, then counter, then device id (ordinal
// text order). A stamp without device is no stamp.
struct TSimStamp {
    int64_t Ms = 0;
    int Counter = 0;
    QString Device;

    bool Empty() const { return Device.isEmpty(); }
    bool operator==(const TSimStamp&) const = default;
    bool operator<(const TSimStamp& other) const;
    // The stamp as the engine writes it ("0001772438400000-0001-<device>").
    QString Text() const;
    // The text read; an empty stamp for anything that is no stamp.
    static TSimStamp Parse(const QString& text);
    // The stamp of a new version sent by device at row time timeMs of a row it held at held: never at or
    // below held; on held's millisecond the counter goes one up.
    static TSimStamp Next(int64_t timeMs, const TSimStamp& held, const QString& device);
};

// One version of a row that a device sent: its content, its stamp, its maker and the spaces whose store
// it reached (in a package or a snapshot).
struct TSimVersion {
    QString Row;
    TSimContent Content;
    TSimStamp Stamp;
    int Device = -1;
    std::set<QString> Spaces;
};

// What a device's database holds of each row: row -> (content, the stamp it keeps for it; empty: none).
using TSimRows = std::map<QString, std::pair<TSimContent, QString>>;

// Not thread-safe; the simulation calls it from one thread at a time (a run's store calls come on
// threads of their own while the simulation waits).
class TSimOracle {
public:
    void AddDevice(int device, const QString& deviceId);

    // A write of the test on device: the row's content afterwards (Present false: deleted for good) and
    // its row time in milliseconds (unused for a deletion for good). before and held: what the device
    // held of the row right before and the stamp it kept for it (empty when none). Returns a complaint
    // as CheckHeld does.
    QString NoteWrite(int device, const QString& row, const TSimContent& content, int64_t timeMs,
                      const TSimContent& before, const QString& held);
    // The device began in a space (joined one, or a new code): every row it knows goes out there again,
    // row -> (content, stamp kept), as a new version or as the version it is.
    void NoteSpaceStart(int device, const TSimRows& rows);
    // The device's database was copied as a backup: what it owed then is what a restore brings back.
    void NoteBackup(int device);
    // The device's database was replaced by its backup: it owes what it owed when the backup was taken
    // (those changes go out as new ones), writes made since are gone unless they reached a store, and
    // its new versions lie above every stamp it gave before.
    void NoteRestore(int device);
    // A run of the device left nothing to send: rows owed to a new space only (no write of the user's)
    // count as sent. A write is never forgiven so: it is owed until a package that carries it lands.
    void NoteOutboxEmpty(int device);
    // After a run: a write the device owes whose row it now holds under a greater stamp than the rule
    // gives the write (a version of another device that won before the write could go out) is owed no
    // more: it loses on every device anyway.
    void NoteHeldAfterRun(int device, const TSimRows& rows);
    // The user's writes the device still owes, in words ("c3 = v17 (+40s#0 B)"), for the end.
    QStringList Unsent(int device) const;

    // The rows of a package device put at its clock clockMs; complaints (in words) where a stamp is not
    // the one the rule gives or a row goes out that nothing changed. Returns a ticket for NoteLanded.
    int NotePackage(int device, int64_t clockMs, const std::vector<TKXSyncRow>& rows,
                    QStringList& complaints);
    // The package of ticket is in the store of space.
    void NoteLanded(int ticket, const QString& space);
    // A snapshot of a device that holds rows is in the store of space: the versions it keeps reached it.
    void NoteSnapshot(const QString& space, const TSimRows& rows);
    // Complaints where the device keeps a row it owes nothing of as other content than the version its
    // stamp names.
    QStringList CheckHeld(int device, const TSimRows& rows) const;

    // The version of row that wins in space: the greatest stamp among those that reached it and the
    // writes a device still owes (with the stamps the rule gives them, for they must reach it too);
    // null when there is none.
    const TSimVersion* Winner(const QString& space, const QString& row) const;
    // Whether a version of any row carries that content tag.
    bool TagSent(const QString& tag) const;
    // The stamp in words for a history: seconds from start, counter, maker ("+42s#1 B").
    QString StampText(const TSimStamp& stamp) const;
    void SetStart(int64_t startMs) { FStartMs = startMs; }

private:
    // A row a device owes the store: the stamp it held when the row became owed, and whether a write of
    // the test (not a new space) made it owed, so it must go out as a new version.
    struct TOwed {
        TSimStamp Held;
        bool FromWrite = false;
        // The last write of the user that made it owed: its content and row time.
        TSimContent Content;
        int64_t TimeMs = 0;
        // A package that carries the write landed (the device may not know it, and send it again), or
        // the write need not go out: a deletion of a row it never sent.
        bool Reached = false;
    };
    struct TWrite {
        QString Row;
        int64_t TimeMs = 0;
        int Device = -1;
    };
    struct TDevice {
        QString Id;
        std::map<QString, TOwed> Owed;
        // The highest stamp it gave a version, and what that was at its last restore: every stamp it
        // gives after lies above.
        TSimStamp HighestGiven;
        TSimStamp Floor;
        std::map<QString, TOwed> BackupOwed;
    };

    QString HeldComplaint(const QString& row, const TSimContent& content, const QString& held) const;
    // The index of the version of row with that stamp, or -1. (A device deleting rows for good in one
    // package gives them one stamp.)
    int VersionOf(const QString& row, const TSimStamp& stamp) const;
    int AddVersion(const QString& row, const TSimContent& content, const TSimStamp& stamp, int device);
    QString Who(const QString& deviceId) const;
    // A stamp the device gave a row of another table: its versions after a restore lie above it too.
    void NoteStampGiven(int device, const TSimStamp& stamp);
    // One row of a package of device; the version index it carries, or -1.
    int NotePackageRow(int device, int64_t clockMs, const TKXSyncRow& row, QStringList& complaints);

    std::map<int, TDevice> FDevices;
    std::map<QString, TWrite> FWrites;
    std::vector<TSimVersion> FVersions;
    // "<row> <stamp>" -> version index
    std::map<QString, int> FByStamp;
    // The stamp the rule gives an owed write now.
    TSimStamp RuleStamp(const TDevice& state, const TOwed& owed) const;

    struct TTicket {
        int Device = -1;
        std::vector<int> Versions;
    };
    std::vector<TTicket> FTickets;
    // The writes still owed, as versions for Winner (rebuilt by it; mutable for that).
    mutable std::vector<TSimVersion> FOwedVersions;
    int64_t FStartMs = 0;
};

} // namespace kx::test
