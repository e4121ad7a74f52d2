// The versions of a receipt's file and the decision of the receipt sync.
#include "sync/SyncReceiptStep.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>

namespace kx {

namespace {

bool IsLowerHex(const QString& text, qsizetype length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

// Digits only, within 64 bits.
bool ReadKey(const QString& text, int64_t& key) {
    if (text.isEmpty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return false;
    bool ok = false;
    key = text.toLongLong(&ok);
    return ok;
}

constexpr qsizetype KHashDigits = 64;
constexpr qsizetype KTokenDigits = 16;

} // namespace

QString TKXReceiptVersion::Text() const {
    switch (Kind) {
    case TKind::First:
        return {};
    case TKind::Unknown:
        return QStringLiteral("?");
    case TKind::Made:
        break;
    }
    QString text =
        QString::number(Key) + QLatin1Char('-') + Hash + QLatin1Char('-') + Token + QLatin1Char('-') + Maker;
    for (const auto& [device, key] : Seen)
        text += QLatin1Char(' ') + device + QLatin1Char(':') + QString::number(key);
    return text;
}

bool TKXReceiptVersion::Parse(const QString& text, TKXReceiptVersion& version) {
    if (text.isEmpty() || text == QLatin1String("?")) {
        version = {};
        version.Kind = text.isEmpty() ? TKind::First : TKind::Unknown;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(' '));
    TKXReceiptVersion read;
    read.Kind = TKind::Made;
    const QString& head = parts.front();
    read.Hash = head.section(QLatin1Char('-'), 1, 1);
    read.Token = head.section(QLatin1Char('-'), 2, 2);
    read.Maker = head.section(QLatin1Char('-'), 3);
    if (!ReadKey(head.section(QLatin1Char('-'), 0, 0), read.Key) || !IsLowerHex(read.Hash, KHashDigits) ||
        !IsLowerHex(read.Token, KTokenDigits) || read.Maker.isEmpty())
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype colon = parts[i].lastIndexOf(QLatin1Char(':'));
        int64_t key = 0;
        if (colon <= 0 || !ReadKey(parts[i].mid(colon + 1), key))
            return false;
        read.Seen[parts[i].left(colon)] = key;
    }
    int64_t& own = read.Seen[read.Maker];
    own = std::max(own, read.Key);
    version = std::move(read);
    return true;
}

TKXReceiptVersion TKXReceiptVersion::Next(const TKXReceiptVersion* base, int64_t changedMs,
                                          const QString& hash, const QString& token, const QString& maker) {
    TKXReceiptVersion next;
    next.Kind = TKind::Made;
    const int64_t highest = base ? base->HighestKey() : 0;
    next.Key = std::max(changedMs, highest < std::numeric_limits<int64_t>::max() ? highest + 1 : highest);
    next.Hash = hash;
    next.Token = token;
    next.Maker = maker;
    if (base && base->IsMade())
        next.Seen = base->Seen;
    next.Seen[maker] = next.Key;
    return next;
}

bool TKXReceiptVersion::SameAs(const TKXReceiptVersion& other) const {
    if (Kind != other.Kind || Kind == TKind::Unknown)
        return false;
    return Kind == TKind::First || Token == other.Token;
}

bool TKXReceiptVersion::Knows(const TKXReceiptVersion& older) const {
    if (older.IsFirst() || SameAs(older))
        return true;
    if (!IsMade() || !older.IsMade())
        return false;
    const auto seen = Seen.find(older.Maker);
    return seen != Seen.end() && seen->second >= older.Key;
}

bool TKXReceiptVersion::LaterThan(const TKXReceiptVersion& other) const {
    const int64_t key = IsMade() ? Key : 0;
    const int64_t otherKey = other.IsMade() ? other.Key : 0;
    if (key != otherKey)
        return key > otherKey;
    return (IsMade() ? Maker : QString()) > (other.IsMade() ? other.Maker : QString());
}

int64_t TKXReceiptVersion::HighestKey() const {
    if (!IsMade())
        return 0;
    int64_t highest = Key;
    for (const auto& entry : Seen)
        highest = std::max(highest, entry.second);
    return highest;
}

bool ReceiptVersionLater(const QString& text, const QString& than) {
    TKXReceiptVersion version;
    TKXReceiptVersion other;
    if (!TKXReceiptVersion::Parse(text, version) || !TKXReceiptVersion::Parse(than, other))
        return false;
    const auto ordered = [](const TKXReceiptVersion& v) { return v.IsFirst() || v.IsMade(); };
    return ordered(version) && ordered(other) && !version.SameAs(other) && version.LaterThan(other);
}

QString ReceiptObjectName(const QString& attachmentId, const TKXReceiptVersion& version) {
    QString name = QStringLiteral("att/") + attachmentId.toLower();
    if (version.IsMade())
        name += QLatin1Char('.') + version.Token;
    return name + QStringLiteral(".kxb");
}

namespace {

using TStep = TKXReceiptStep;
using TRead = TKXReceiptRead;
using TFetch = TKXReceiptFetch;

TKXReceiptDecision Step(TStep step) {
    return {step, false, {}, false};
}

// A fact the decision needs before it can go on.
struct TNeed {
    std::optional<TStep> Step;
};

// The hash of the row's version: a made one says it, the first one's is the stored object's.
QString RowHashOf(const TKXReceiptFacts& f) {
    if (f.RowVersion.IsMade())
        return f.RowVersion.Hash;
    return f.Fetch == TFetch::Fetched ? f.StoredHash : QString();
}

// Whether the stored object is the row's version: a made one by its bytes, the first by the row's size.
bool StoredFitsRow(const TKXReceiptFacts& f) {
    if (f.RowVersion.IsMade())
        return f.StoredHash == f.RowVersion.Hash;
    return f.RowSize <= 0 || f.StoredSize == f.RowSize;
}

// What the stored row version allows once the store was asked: the step while it is not (yet) there or
// damaged, else nothing.
std::optional<TKXReceiptDecision> StoredProblem(const TKXReceiptFacts& f, TStep whileMissing) {
    if (!f.RowObjectListed)
        return Step(whileMissing);
    switch (f.Fetch) {
    case TFetch::NotFetched:
        return Step(TStep::Fetch);
    case TFetch::Gone:
        return Step(whileMissing);
    case TFetch::Damaged:
        return Step(TStep::SkipDamaged);
    case TFetch::Fetched:
        break;
    }
    if (!StoredFitsRow(f))
        return Step(f.RowVersion.IsMade() ? TStep::SkipDamaged : TStep::SkipUnfit);
    return std::nullopt;
}

// Whether the file here is the version the mark names; empty with the step that tells.
std::optional<bool> Unchanged(const TKXReceiptFacts& f, TNeed& need) {
    if (f.Read == TRead::NotRead) {
        if (f.StampAsMarked)
            return true;
        need.Step = TStep::ReadLocal;
        return std::nullopt;
    }
    // Once read, the bytes decide: a save between the look and the read is a change of the user.
    if (f.Read != TRead::Read)
        return false; // above the upload limit: never placed nor sent
    const QString markHash = f.MarkedHash();
    if (!markHash.isEmpty())
        return f.LocalHash == markHash;
    if (f.StampAsMarked)
        return true; // the stamp of the bytes read, where the mark knows no hash
    // The first version of a restored mark: its bytes are the stored object's, if it is still there.
    if (f.MarkVersion.IsFirst() && f.RowVersion.IsFirst() && f.RowObjectListed) {
        if (f.Fetch == TFetch::NotFetched) {
            need.Step = TStep::Fetch;
            return std::nullopt;
        }
        if (f.Fetch == TFetch::Fetched)
            return f.LocalHash == f.StoredHash;
    }
    return false; // not known to be that version: a possible change of the user
}

// Whether the row names another version than the mark.
std::optional<bool> Moved(const TKXReceiptFacts& f, TNeed& need) {
    if (f.MarkVersion.Kind != TKXReceiptVersion::TKind::Unknown)
        return !f.MarkVersion.SameAs(f.RowVersion);
    if (f.RowVersion.IsMade())
        return f.RowVersion.Hash != f.MarkHash;
    if (!f.RowObjectListed)
        return false;
    if (f.Fetch == TFetch::NotFetched) {
        need.Step = TStep::Fetch;
        return std::nullopt;
    }
    return f.Fetch == TFetch::Fetched && f.StoredHash != f.MarkHash;
}

TKXReceiptDecision SendNew(const TKXReceiptVersion* base, bool keepStored = false) {
    TKXReceiptDecision decision = Step(TStep::SendNew);
    decision.KeepStoredCopy = keepStored;
    if (base) {
        decision.Base = *base;
        decision.BaseKnown = true;
    }
    return decision;
}

// The file here holds the row's version by its bytes: noted, and put again where the store lacks it.
TKXReceiptDecision HoldsRowVersion(const TKXReceiptFacts& f) {
    const bool putAgain = !f.RowObjectListed && (f.RowVersion.IsMade() || f.RowKnown);
    return Step(putAgain ? TStep::Upload : TStep::Remember);
}

// The row's version is neither here nor in the store. A receipt above the upload limit never goes
// there; any other waits for the device that has it to put it.
TStep Waiting(const TKXReceiptFacts& f) {
    return f.RowAboveLimit || !f.RowKnown ? TStep::Settled : TStep::SkipWaiting;
}

TKXReceiptDecision MissingHere(const TKXReceiptFacts& f) {
    if (auto problem = StoredProblem(f, Waiting(f)))
        return *problem;
    return Step(TStep::Place);
}

// The file here was changed (or may have been) while the row names a version it was not made on: the
// later change wins. A version that loses is kept as a conflict copy by the device that made it: the
// file here moves aside; another device's version is left to its maker, unless this device made it
// (before its marks were lost) or it is the first version, which no device keeps.
TKXReceiptDecision BothChanged(const TKXReceiptFacts& f, const TKXReceiptVersion* base) {
    const bool read = f.Read == TRead::Read;
    const QString rowHash = RowHashOf(f);
    if (read && !rowHash.isEmpty() && f.LocalHash == rowHash)
        return HoldsRowVersion(f);
    if (read && f.RowVersion.IsFirst() && f.RowObjectListed && f.Fetch == TFetch::NotFetched)
        return Step(TStep::Fetch);
    const TKXReceiptVersion local = TKXReceiptVersion::Next(base, f.LocalChangedMs, {}, {}, f.Device);
    const bool localLater = local.LaterThan(f.RowVersion);
    if (localLater && read) {
        const bool keepStored = f.RowVersion.IsFirst() || f.RowVersion.Maker == f.Device;
        if (keepStored && f.RowObjectListed && f.Fetch == TFetch::NotFetched)
            return Step(TStep::Fetch);
        return SendNew(base, keepStored && f.Fetch == TFetch::Fetched && StoredFitsRow(f));
    }
    const bool tooLarge = f.Read == TRead::TooLarge;
    if (auto problem = StoredProblem(f, tooLarge ? TStep::SkipTooLarge : Waiting(f)))
        return *problem;
    return Step(localLater ? TStep::KeepStoredBeside : TStep::KeepOwnAndPlace);
}

// No mark: the file here is the row's version only when its bytes are.
TKXReceiptDecision WithoutMark(const TKXReceiptFacts& f) {
    if (f.Read == TRead::NotRead)
        return Step(TStep::ReadLocal);
    if (f.Read == TRead::Unreadable)
        return Step(TStep::SkipUnreadable);
    if (f.RowVersion.IsMade())
        return BothChanged(f, nullptr);
    if (f.Read == TRead::TooLarge)
        return Step(TStep::SkipTooLarge);
    if (!f.RowObjectListed && !f.RowKnown)
        return Step(TStep::Settled);
    // The first version is known by its row's size alone: a file of another size was changed here
    // before that version ever went up (no device has it), and goes out as a change made on it.
    if (!f.RowObjectListed)
        return f.RowSize > 0 && f.LocalSize != f.RowSize ? SendNew(&f.RowVersion) : Step(TStep::Upload);
    if (auto problem = StoredProblem(f, TStep::Settled))
        return *problem;
    if (f.LocalHash == f.StoredHash)
        return Step(TStep::Remember);
    return SendNew(&f.RowVersion);
}

TKXReceiptDecision UnchangedHere(const TKXReceiptFacts& f, bool moved) {
    if (!moved) {
        if (f.RowObjectListed)
            return Step(f.StampAsMarked ? TStep::Settled : TStep::Remember);
        if (!f.RowVersion.IsMade() && !f.RowKnown)
            return Step(TStep::Settled);
        return Step(f.Read == TRead::NotRead ? TStep::ReadLocal : TStep::Upload);
    }
    // Both versions went out without either device seeing the other's: the later change wins, and the
    // device that made the other one keeps it. A device never places a version over a later one it
    // holds, whoever made that and whatever row time carried the earlier one.
    const bool concurrent = f.MarkVersion.IsMade() && !f.RowVersion.Knows(f.MarkVersion);
    if (concurrent && f.MarkVersion.LaterThan(f.RowVersion))
        return Step(!f.MarkObjectListed && f.Read == TRead::NotRead ? TStep::ReadLocal : TStep::Reassert);
    const QString here = f.Read == TRead::Read ? f.LocalHash : f.MarkedHash();
    if (!f.RowObjectListed && f.RowVersion.IsMade() && here == f.RowVersion.Hash)
        return Step(f.Read == TRead::NotRead ? TStep::ReadLocal : TStep::Upload);
    if (auto problem = StoredProblem(f, Waiting(f)))
        return *problem;
    if (!here.isEmpty() && here == f.StoredHash)
        return Step(TStep::Remember);
    const bool own = f.MarkVersion.IsMade() && f.MarkVersion.Maker == f.Device;
    return Step(concurrent && own ? TStep::KeepOwnAndPlace : TStep::Place);
}

TKXReceiptDecision ChangedHere(const TKXReceiptFacts& f, bool moved) {
    if (f.Read == TRead::Unreadable)
        return Step(TStep::SkipUnreadable);
    if (moved) {
        const TKXReceiptVersion* base =
            f.MarkVersion.IsMade() || f.MarkVersion.IsFirst() ? &f.MarkVersion : nullptr;
        return BothChanged(f, base);
    }
    if (f.Read == TRead::TooLarge)
        return Step(TStep::SkipTooLarge);
    const QString rowHash = f.RowVersion.IsMade() ? f.RowVersion.Hash : f.MarkedHash();
    if (!rowHash.isEmpty() && f.LocalHash == rowHash)
        return HoldsRowVersion(f);
    return SendNew(&f.RowVersion);
}

} // namespace

TKXReceiptDecision DecideReceiptStep(const TKXReceiptFacts& f) {
    if (!f.RowVersionValid)
        return Step(TStep::SkipBadVersion);
    switch (f.File) {
    case TKXReceiptFile::NotRegular:
        return Step(TStep::SkipNotFile);
    case TKXReceiptFile::Missing:
        return MissingHere(f);
    case TKXReceiptFile::Regular:
        break;
    }
    if (!f.HasMark)
        return WithoutMark(f);
    TNeed need;
    const std::optional<bool> unchanged = Unchanged(f, need);
    if (!unchanged)
        return Step(*need.Step);
    if (f.Read == TRead::Unreadable)
        return Step(TStep::SkipUnreadable);
    const std::optional<bool> moved = Moved(f, need);
    if (!moved)
        return Step(*need.Step);
    return *unchanged ? UnchangedHere(f, *moved) : ChangedHere(f, *moved);
}

// The deleting device knew the versions the deleted row's version was made on; an edit here it did not
// know stays, moved aside and named, rather than left in the receipts folder with no row. What it knew
// goes into the trash, as the file of a receipt the user deletes does: no file stays with no row.
TKXReceiptDecision DecideDeletedReceiptStep(const TKXReceiptFacts& f) {
    if (f.File != TKXReceiptFile::Regular || !f.HasMark || !f.RowVersionValid)
        return Step(TStep::Settled);
    TNeed need;
    const std::optional<bool> unchanged = Unchanged(f, need);
    if (!unchanged)
        return Step(*need.Step);
    if (f.Read == TRead::Unreadable)
        return Step(TStep::Settled);
    if (!*unchanged)
        return Step(TStep::KeepOwn);
    const bool own = f.MarkVersion.IsMade() && f.MarkVersion.Maker == f.Device;
    if (own && !f.MarkVersion.SameAs(f.RowVersion) && !f.RowVersion.Knows(f.MarkVersion))
        return Step(TStep::KeepOwn);
    return Step(TStep::Trash);
}

} // namespace kx
