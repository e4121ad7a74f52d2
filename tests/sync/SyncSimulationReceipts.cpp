// The receipts of the sync simulation. In some seeds the user attaches a few small receipts to the
// contact rows, saves new bytes into one (as a viewer saving into the file does) or deletes one (its
// file into the trash), on any device, as the program's own receipt tests do; the runs' faults reach
// their objects as they reach every object of the store, and a backup keeps the receipts folder with
// the database. The account starts from what the user wrote and from the receipt rows that reached the
// store: after the quiet every device holds, for every receipt, the bytes of the latest version any
// row of it named (the README's order of versions: a version made on top of another is the later one,
// else the later change), none when its winning row deleted it, and no other file but conflict copies
// of the user's own versions and the trash; after the final compaction the store keeps only the
// objects of those versions.
#include "tests/sync/SyncSimulationHarness.h"

#include "core/Model.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncReceiptStep.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <fcntl.h>
#include <sys/stat.h>

namespace kx::test {

namespace {

// Few and small, so that the suite's time stays: receipts in a quarter of the seeds, a receipt action
// in about one step of eight there, at most three receipts a seed.
constexpr int KReceiptSeedsPercent = 25;
constexpr int KReceiptStepsPercent = 12;
constexpr int KMaxReceipts = 3;
constexpr int KReceiptMinBytes = 200;
constexpr int KReceiptMoreBytes = 400;
// Draws of the receipts apart from the schedule's, so that a seed without receipts draws as before.
constexpr uint64_t KReceiptDraws = 0x5265636569707473;

QString ReceiptRowTime(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString HashOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool WriteReceiptFile(const QString& path, const QByteArray& bytes, int64_t modifiedMs) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const struct timespec time {
        static_cast<time_t>(modifiedMs / 1000), static_cast<long>(modifiedMs % 1000) * 1000000
    };
    const struct timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

QByteArray ReadReceiptFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool InTrashOrThumbs(const QString& relative) {
    return relative.startsWith(QLatin1String("_geloescht/")) ||
           relative.startsWith(QLatin1String("_thumbs/"));
}

bool IsConflictCopy(const QString& relative) {
    return relative.contains(QLatin1String(" (Konfliktkopie"));
}

} // namespace

// What the user wrote into receipts and what reached the stores. Lives with its simulation; one thread.
class TSimReceipts {
public:
    explicit TSimReceipts(uint64_t seed) : Random(seed ^ KReceiptDraws) {}

    // One write of the user: the bytes it put into the receipt's file, their file time, its device.
    struct TWrite {
        QString Receipt;
        QString Tag; // "r4"
        QByteArray Bytes;
        int64_t TimeMs = 0;
        int Device = -1;
    };
    // A row of a receipt that reached a store in a package or snapshot.
    struct TLandedRow {
        TSimStamp Stamp;
        bool Deleted = false;
        QString Version;
    };
    // A file of an archived receipts folder.
    struct TArchived {
        QByteArray Bytes;
        int64_t ModifiedMs = 0;
    };

    const TWrite* WriteOf(const QString& hash) const {
        const auto found = Writes.find(hash);
        return found == Writes.end() ? nullptr : &found->second;
    }

    TSimRandom Random;
    // receipt id -> its file's name in the receipts folder
    std::map<QString, QString> Names;
    // receipt id -> hash of the bytes it was attached with (its first version)
    std::map<QString, QString> FirstHash;
    // hash of the bytes -> the write (random bytes: one write each)
    std::map<QString, TWrite> Writes;
    // (device, receipt) -> hash of the user's last write there that no run can have lost: it must reach
    // the store unless a later version or the receipt's deletion wins. A restore forgets it.
    std::map<std::pair<int, QString>, QString> Owed;
    // hashes of the versions whose objects landed in a store
    std::set<QString> Stored;
    // space -> receipt -> its rows that reached that store
    std::map<QString, std::map<QString, std::vector<TLandedRow>>> Landed;
    // device -> its receipts folder as its last backup holds it, by relative name
    std::map<int, std::map<QString, TArchived>> Archives;
    int Tags = 0;
    int64_t LastTimeMs = 0;
};

namespace {

// A receipt this device holds under no stamp, as never sent, though a row of it reached a store (an
// upload whose answer was lost, then a restore of a backup from before it), and none of whose versions
// went up: deleted now, the deletion of a row never sent stays home, the row that went out comes back,
// and the receipt's only file lies in the trash, which the README leaves waiting for ever. Such a
// receipt is saved into instead.
bool DeletionStrandsReceipt(const TSimReceipts& receipts, TKXStore& store, const QString& id) {
    const QString stamp = store.ScalarStr(
        QStringLiteral("SELECT hlc FROM sync_row WHERE tbl = 'attachment' AND id = :i"), {id}, {});
    if (!stamp.isEmpty())
        return false;
    for (const auto& [hash, write] : receipts.Writes)
        if (write.Receipt == id && receipts.Stored.count(hash) > 0)
            return false;
    return std::any_of(receipts.Landed.begin(), receipts.Landed.end(),
                       [&id](const auto& space) { return space.second.count(id) > 0; });
}

} // namespace

void TSimulation::SetUpReceipts() {
    TSimRandom chance(FSeed ^ KReceiptDraws);
    if (!chance.Chance(KReceiptSeedsPercent))
        return;
    FReceipts = std::make_shared<TSimReceipts>(FSeed + 1);
    Log(QStringLiteral("receipts on the rows in this seed"));
}

bool TSimulation::ReceiptStep() {
    return FReceipts && FReceipts->Random.Chance(KReceiptStepsPercent);
}

// Attaches a new receipt, saves new bytes into one the device shows, or deletes one. File times come from
// the simulation's time (the devices' clocks that run wrong are the program's), each later than the last.
bool TSimulation::Receipt(TSimDevice& device) {
    TSimReceipts& receipts = *FReceipts;
    const QString root = device.Engine->AttachmentRoot();
    QStringList shown;
    for (const auto& [id, name] : receipts.Names)
        if (device.Store().ScalarInt(QStringLiteral("SELECT deleted FROM attachment WHERE id = :i"), {id},
                                     1) == 0 &&
            QFileInfo(root + QLatin1Char('/') + name).isFile())
            shown << id;
    const bool attach = shown.isEmpty() || (static_cast<int>(receipts.Names.size()) < KMaxReceipts &&
                                            receipts.Random.Chance(40));
    if (attach && static_cast<int>(receipts.Names.size()) >= KMaxReceipts)
        return false;
    const int64_t timeMs = std::max(FNowMs.load(), receipts.LastTimeMs + 1);
    receipts.LastTimeMs = timeMs;
    QByteArray bytes(KReceiptMinBytes + receipts.Random.Below(KReceiptMoreBytes), Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(receipts.Random.Next());
    const QString tag = QStringLiteral("r%1").arg(++receipts.Tags);
    if (attach) {
        const QString id = QStringLiteral("att-s%1").arg(receipts.Names.size() + 1);
        // A row this device sent or received: a row deleted before it was ever sent goes out after all
        // once a receipt names it, which the account of the rows does not follow.
        QStringList sent;
        for (int i = 0; i < FRows; ++i)
            if (!HeldOf(device, QStringLiteral("c%1").arg(i)).isEmpty())
                sent << QStringLiteral("c%1").arg(i);
        if (sent.isEmpty())
            return false;
        const QString owner = sent[receipts.Random.Below(static_cast<int>(sent.size()))];
        const QString name = QStringLiteral("2026/%1.pdf").arg(id);
        const QString hash = HashOf(bytes);
        if (!WriteReceiptFile(root + QLatin1Char('/') + name, bytes, timeMs))
            Problem(device.Letter + QStringLiteral(": the receipt's file cannot be written"));
        device.Store().Exec(
            QStringLiteral(
                "INSERT INTO attachment (id, owner_type, owner_id, file_name, size, title, created_at, "
                "updated_at) VALUES (:i, :o, :w, :f, :s, :t, :u, :u)"),
            {id, static_cast<int>(otContact), owner, name, static_cast<qint64>(bytes.size()), tag,
             ReceiptRowTime(DeviceNow(device))});
        receipts.Names[id] = name;
        receipts.FirstHash[id] = hash;
        receipts.Writes[hash] = {id, tag, bytes, timeMs, device.Index};
        receipts.Owed[{device.Index, id}] = hash;
        Log(QStringLiteral("%1: attaches receipt %2 = %3 (%4 bytes) to %5")
                .arg(device.Letter, id, tag)
                .arg(bytes.size())
                .arg(owner));
        return true;
    }
    const QString id = shown[receipts.Random.Below(static_cast<int>(shown.size()))];
    const QString path = root + QLatin1Char('/') + receipts.Names[id];
    if (receipts.Random.Chance(70) || DeletionStrandsReceipt(receipts, device.Store(), id)) {
        // A save of another size than the file's and than the first version's: that version is known
        // by its row's size alone, so a save of that size before it went up goes up as it, also after
        // a save of another size in between (the receipt tests check that case).
        const qint64 firstSize = receipts.Writes[receipts.FirstHash[id]].Bytes.size();
        while (bytes.size() == QFileInfo(path).size() || bytes.size() == firstSize)
            bytes.append('+');
        const QString hash = HashOf(bytes);
        if (!WriteReceiptFile(path, bytes, timeMs))
            Problem(device.Letter + QStringLiteral(": the receipt's file cannot be written"));
        receipts.Writes[hash] = {id, tag, bytes, timeMs, device.Index};
        receipts.Owed[{device.Index, id}] = hash;
        Log(QStringLiteral("%1: saves %2 (%3 bytes) into receipt %4")
                .arg(device.Letter, tag)
                .arg(bytes.size())
                .arg(id));
        return true;
    }
    // The program's deletion: the file into the trash, the row deleted.
    const QString trash = root + QStringLiteral("/_geloescht/") + receipts.Names[id];
    QDir().mkpath(QFileInfo(trash).absolutePath());
    QFile::remove(trash);
    if (!QFile::rename(path, trash))
        Problem(device.Letter + QStringLiteral(": the receipt's file cannot be moved into the trash"));
    device.Store().Exec(QStringLiteral("UPDATE attachment SET deleted = 1, updated_at = :u WHERE id = :i"),
                        {ReceiptRowTime(DeviceNow(device)), id});
    receipts.Owed.erase({device.Index, id});
    Log(QStringLiteral("%1: deletes receipt %2").arg(device.Letter, id));
    return true;
}

// A receipt this device attached, none of whose versions went up yet, which its backup lacks: its row
// may have gone out already (a new receipt's row goes before its file), and after a restore no device
// would have the file the row names, which the README leaves waiting for ever. Restores wait until a
// version went up, as they stop once an object was damaged.
bool TSimulation::ReceiptOnlyHere(TSimDevice& device) {
    if (!FReceipts)
        return false;
    const auto& archive = FReceipts->Archives[device.Index];
    for (const auto& [id, name] : FReceipts->Names) {
        if (FReceipts->Writes[FReceipts->FirstHash[id]].Device != device.Index || archive.count(name) > 0)
            continue;
        bool stored = false;
        for (const auto& [hash, write] : FReceipts->Writes)
            stored = stored || (write.Receipt == id && FReceipts->Stored.count(hash) > 0);
        if (!stored)
            return true;
    }
    return false;
}

// A backup holds the receipts folder as it is, with the files' times.
void TSimulation::ArchiveReceipts(TSimDevice& device) {
    if (!FReceipts)
        return;
    auto& archive = FReceipts->Archives[device.Index];
    archive.clear();
    const QString root = device.Engine->AttachmentRoot();
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        archive[QDir(root).relativeFilePath(path)] = {ReadReceiptFile(path),
                                                      QFileInfo(path).lastModified().toMSecsSinceEpoch()};
    }
}

// The restore puts the archived receipts folder in place of the one there; what the user saved since
// is gone, as are the changes of the database since.
void TSimulation::RestoreReceipts(TSimDevice& device) {
    if (!FReceipts)
        return;
    const QString root = device.Engine->AttachmentRoot();
    QDir(root).removeRecursively();
    for (const auto& [name, file] : FReceipts->Archives[device.Index])
        if (!WriteReceiptFile(root + QLatin1Char('/') + name, file.Bytes, file.ModifiedMs))
            Problem(device.Letter + QStringLiteral(": a receipt of the backup cannot be put back"));
    std::erase_if(FReceipts->Owed, [&device](const auto& owed) { return owed.first.first == device.Index; });
}

// The receipt rows a package or snapshot brought to a store, and the versions whose objects landed.
void TSimulation::NoteReceiptObject(const QString& space, const QString& name, const QByteArray& container) {
    const bool receipt = name.startsWith(QLatin1String("att/"));
    if (!FReceipts ||
        (!receipt && !name.startsWith(QLatin1String("pk/")) && !name.startsWith(QLatin1String("snap/"))))
        return;
    TKXSyncContainer decoded;
    try {
        decoded = DecodeContainer(FSpaces[space].EncKey, container);
    } catch (const std::exception&) {
        return; // a package or snapshot is named where it is noted; a receipt's object where it is read
    }
    if (receipt) {
        FReceipts->Stored.insert(HashOf(decoded.Blob));
        return;
    }
    for (const TKXSyncRow& row : decoded.Rows) {
        if (row.Tbl != QLatin1String("attachment"))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(row.Json.toUtf8()).object();
        FReceipts->Landed[space][row.Id].push_back(
            {TSimStamp::Parse(row.Hlc),
             row.Json.isEmpty() || object.value(QStringLiteral("deleted")).toInteger(0) != 0,
             object.value(QStringLiteral("file_version")).toString()});
    }
}

namespace {

// What the rows of a receipt that reached the target store say it must be.
struct TReceiptExpected {
    bool Known = false;   // a row of it reached the store
    bool Deleted = false; // its row of the greatest stamp deletes it
    bool VersionKnown = false;
    TKXReceiptVersion Version; // the latest version its rows named
};

// A deletion ends the receipt's history: a row above it (a restore's row that goes out as a new change)
// brings the receipt back with the versions named from there on, not those the deletion knew.
TReceiptExpected ExpectedReceipt(const std::vector<TSimReceipts::TLandedRow>& rows) {
    TReceiptExpected expected;
    TSimStamp greatest;
    TSimStamp deletion;
    for (const TSimReceipts::TLandedRow& row : rows) {
        if (!expected.Known || greatest < row.Stamp) {
            greatest = row.Stamp;
            expected.Deleted = row.Deleted;
        }
        if (row.Deleted && deletion < row.Stamp)
            deletion = row.Stamp;
        expected.Known = true;
    }
    for (const TSimReceipts::TLandedRow& row : rows) {
        if (!deletion.Empty() && !(deletion < row.Stamp))
            continue;
        TKXReceiptVersion version;
        if (!TKXReceiptVersion::Parse(row.Version, version) || (!version.IsFirst() && !version.IsMade()))
            continue;
        if (!expected.VersionKnown || version.LaterThan(expected.Version)) {
            expected.Version = version;
            expected.VersionKnown = true;
        }
    }
    return expected;
}

} // namespace

void TSimulation::CheckReceipts(const QString& target, const QString& when) {
    if (!FReceipts)
        return;
    TSimReceipts& receipts = *FReceipts;
    std::set<QString> live;
    for (const auto& [id, name] : receipts.Names) {
        const TReceiptExpected expected = ExpectedReceipt(receipts.Landed[target][id]);
        const TSimReceipts::TWrite* winner = nullptr;
        if (expected.Known && !expected.Deleted) {
            winner =
                receipts.WriteOf(expected.Version.IsFirst() ? receipts.FirstHash[id] : expected.Version.Hash);
            if (!winner)
                Problem(QStringLiteral("a row of receipt %1 names a version no user wrote%2").arg(id, when));
            else if (expected.Version.IsMade() && expected.Version.Key < winner->TimeMs)
                Problem(QStringLiteral("receipt %1's version %2 has the key %3, below its file's time%4")
                            .arg(id, winner->Tag)
                            .arg(expected.Version.Key - FStartMs)
                            .arg(when));
        }
        // What the user saved and no restore took back reached the store, or lost to a later version or
        // to the receipt's deletion.
        for (const auto& [owedBy, hash] : receipts.Owed) {
            const TSimReceipts::TWrite& write = receipts.Writes[hash];
            if (owedBy.second != id || expected.Deleted || (winner && winner->TimeMs >= write.TimeMs))
                continue;
            Problem(QStringLiteral("%1's write %2 of receipt %3 never reached the store%4")
                        .arg(FDevices[static_cast<size_t>(owedBy.first)]->Letter, write.Tag, id, when));
        }
        if (winner)
            live.insert(name);
        for (const auto& device : FDevices) {
            const QString path = device->Engine->AttachmentRoot() + QLatin1Char('/') + name;
            const bool there = QFileInfo::exists(path);
            if (!winner) {
                if (there)
                    Problem(QStringLiteral("%1 holds receipt %2, which %3%4")
                                .arg(device->Letter, id,
                                     expected.Known ? QStringLiteral("is deleted")
                                                    : QStringLiteral("no row in the store names"),
                                     when));
                continue;
            }
            const QByteArray bytes = ReadReceiptFile(path);
            if (there && bytes == winner->Bytes)
                continue;
            const TSimReceipts::TWrite* held = receipts.WriteOf(HashOf(bytes));
            Problem(QStringLiteral("%1 holds receipt %2 as %3%4; expected %5 of %6")
                        .arg(device->Letter, id,
                             !there ? QStringLiteral("nothing")
                             : held ? held->Tag
                                    : QStringLiteral("bytes no user wrote"),
                             when, winner->Tag, FDevices[static_cast<size_t>(winner->Device)]->Letter));
        }
    }
    // Nothing else but conflict copies of the user's versions, the trash and thumbnails.
    for (const auto& device : FDevices) {
        const QString root = device->Engine->AttachmentRoot();
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(root).relativeFilePath(it.next());
            if (live.count(relative) > 0 || InTrashOrThumbs(relative))
                continue;
            if (IsConflictCopy(relative) && receipts.WriteOf(HashOf(ReadReceiptFile(it.filePath()))))
                continue;
            Problem(QStringLiteral("%1 keeps %2 in its receipts folder, which no receipt names%3")
                        .arg(device->Letter, relative, when));
        }
    }
}

// After the final compaction the store keeps the object of each live receipt's version and no other.
void TSimulation::CheckReceiptObjects(const QString& target) {
    if (!FReceipts)
        return;
    std::set<QString> expected;
    for (const auto& [id, name] : FReceipts->Names) {
        const TReceiptExpected receipt = ExpectedReceipt(FReceipts->Landed[target][id]);
        if (receipt.Known && !receipt.Deleted && receipt.VersionKnown)
            expected.insert(ReceiptObjectName(id, receipt.Version));
    }
    std::set<QString> stored;
    for (const QString& name : ObjectNames(target, QStringLiteral("att/")))
        stored.insert(name);
    QStringList missing;
    QStringList left;
    for (const QString& name : expected)
        if (stored.count(name) == 0)
            missing << name;
    for (const QString& name : stored)
        if (expected.count(name) == 0)
            left << name;
    if (!missing.isEmpty())
        Problem(QStringLiteral("after the final compaction the store lacks %1").arg(missing.join(", ")));
    if (!left.isEmpty())
        Problem(QStringLiteral("after the final compaction the store still holds %1, which no receipt names")
                    .arg(left.join(", ")));
}

} // namespace kx::test
