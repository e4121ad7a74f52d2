#pragma once
// The versions of a receipt's file and the one decision of the receipt sync: from what this device has,
// what it last placed or sent, what the row names and what the store holds, the step to take. Pure
// values and functions, any thread.

#include <QString>
#include <cstdint>
#include <map>

namespace kx {

// One version of a receipt's file. The first version lives in the object "att/<id>.kxb" and is named
// by no text (rows from before versions were named mean it); every later one was made by one device
// on top of another version and lives in an object of its own, under a name of its random token that
// no other version takes. Key orders versions by their change: the file's modification time in
// milliseconds, raised above every version in its history, so a version made on top of another is
// always the later one; equal keys are ordered by the maker's device id, so every device orders alike.
// Seen holds, for every device that made a version in this one's history (itself included), the
// highest key of its versions there: whether this version was made knowing another.
struct TKXReceiptVersion {
    enum class TKind { First, Unknown, Made };
    TKind Kind = TKind::First;
    int64_t Key = 0;
    QString Hash;  // SHA-256 of the bytes, lower-case hex
    QString Token; // 16 lower-case hex digits
    QString Maker; // device id
    std::map<QString, int64_t> Seen;

    // The text a row and a mark keep: "" for the first version, "?" for one known only by its bytes,
    // else "<key>-<hash>-<token>-<maker>" and " <device>:<key>" for each entry of Seen.
    QString Text() const;
    // Reads a text of Text; false (version untouched) for anything else.
    static bool Parse(const QString& text, TKXReceiptVersion& version);
    // The version a device makes of a changed file on top of base (null: a base it does not know).
    static TKXReceiptVersion Next(const TKXReceiptVersion* base, int64_t changedMs, const QString& hash,
                                  const QString& token, const QString& maker);

    bool IsFirst() const { return Kind == TKind::First; }
    bool IsMade() const { return Kind == TKind::Made; }
    // The same version: both the first, or made ones of one token. A version known only by its bytes
    // is the same as none.
    bool SameAs(const TKXReceiptVersion& other) const;
    // Whether this version was made knowing older: the first version is in every history.
    bool Knows(const TKXReceiptVersion& older) const;
    // Ordered by Key, then by maker; the first version before every other.
    bool LaterThan(const TKXReceiptVersion& other) const;
    // The highest key in the history; 0 for the first version.
    int64_t HighestKey() const;
};

// Whether a row's receipt version, given as the text a row keeps, is later than another by the order
// of TKXReceiptVersion (a version made on top of another is always the later one): what a received row
// brings of a receipt's file merges by this order, never by the row's time. False for the same version
// and when either text names no version that can be ordered (one known only by its bytes, one this
// program does not read).
bool ReceiptVersionLater(const QString& text, const QString& than);

// The object of a receipt's version: "att/<id in lower case>.kxb" for the first, else
// "att/<id in lower case>.<token>.kxb".
QString ReceiptObjectName(const QString& attachmentId, const TKXReceiptVersion& version);

enum class TKXReceiptFile { Missing, NotRegular, Regular };
enum class TKXReceiptRead { NotRead, Read, TooLarge, Unreadable };
enum class TKXReceiptFetch { NotFetched, Fetched, Gone, Damaged };

// What one run knows of one receipt. The read and fetched facts come in as the decision asks for them.
struct TKXReceiptFacts {
    QString Device; // this device's id
    // the file here
    TKXReceiptFile File = TKXReceiptFile::Missing;
    // A regular file of the size, times and inode the mark remembers: as looked at, and once read, as
    // read (the bytes read decide, never an earlier look).
    bool StampAsMarked = false;
    TKXReceiptRead Read = TKXReceiptRead::NotRead;
    QString LocalHash;          // when read
    int64_t LocalSize = 0;      // when read
    int64_t LocalChangedMs = 0; // its modification time
    // what this device last placed or sent
    bool HasMark = false;
    TKXReceiptVersion MarkVersion;
    QString MarkHash; // empty when unknown
    // The hash of the version the mark names, when this device knows it: MarkHash, else a made
    // version's own.
    QString MarkedHash() const {
        if (!MarkHash.isEmpty())
            return MarkHash;
        return MarkVersion.IsMade() ? MarkVersion.Hash : QString();
    }
    bool MarkObjectListed = false;
    // the row
    bool RowKnown = false;       // sent or accepted by sync
    bool RowVersionValid = true; // its version text reads
    TKXReceiptVersion RowVersion;
    int64_t RowSize = 0; // 0: none recorded
    // Its size is above the upload limit: only the device that has the file holds it.
    bool RowAboveLimit = false;
    // the store
    bool RowObjectListed = false;
    TKXReceiptFetch Fetch = TKXReceiptFetch::NotFetched; // of the row's version
    QString StoredHash;
    int64_t StoredSize = 0;
};

enum class TKXReceiptStep {
    ReadLocal,       // read the file here and decide again
    Fetch,           // fetch the row's version and decide again
    Settled,         // nothing to do
    Remember,        // the file here is the row's version: the mark says so
    Upload,          // the row's version is missing in the store and here: put it under its name
    SendNew,         // the file here goes out as a new version, made on Base
    Place,           // the stored version takes the place of the file here (or of none)
    KeepOwnAndPlace, // the file here, a version that lost, moves to a conflict copy; the stored one is placed
    KeepStoredBeside, // the stored version goes beside the file here (above the upload limit) as a copy
    Reassert,         // the row names a version that lost to this device's own: the row names it again
    SkipNotFile,      // the name here is no regular file
    SkipDamaged,      // the stored version does not decode or holds other bytes
    SkipTooLarge,     // the file here changed and is above the upload limit
    SkipUnreadable,   // the file here cannot be read
    SkipUnfit,        // the stored first version is not as long as its row says
    SkipBadVersion,   // the row names its version in a text this program does not read
    SkipWaiting,      // the row's version is neither here nor in the store: the device that has it sends it
    KeepOwn, // the file here, an edit a deleted receipt's deleting device did not know, moves to a copy
    Trash,   // the file here, a version a deleted receipt's deleting device knew, goes into the trash
};

struct TKXReceiptDecision {
    TKXReceiptStep Step = TKXReceiptStep::Settled;
    // SendNew: the stored version is kept beside the file first, as a conflict copy.
    bool KeepStoredCopy = false;
    // SendNew: the version the new one is made on (TKXReceiptVersion::Next), when it is known.
    TKXReceiptVersion Base;
    bool BaseKnown = false;
};

// The step for one receipt. Asks for ReadLocal before Fetch, each at most once.
TKXReceiptDecision DecideReceiptStep(const TKXReceiptFacts& facts);
// The step for the file of a receipt whose row another device deleted (the facts' row is the deleted
// one): KeepOwn when the file here holds an edit the deleting device did not know, Trash when it holds
// a version that device knew (its own file went into the trash there), else Settled; asks for
// ReadLocal and Fetch as DecideReceiptStep does.
TKXReceiptDecision DecideDeletedReceiptStep(const TKXReceiptFacts& facts);

} // namespace kx
