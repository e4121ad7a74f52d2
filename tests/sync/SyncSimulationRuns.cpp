#include "tests/sync/SyncSimulationHarness.h"

#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncContainerBound.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncDeviceRecord.h"
#include "sync/SyncNumberRanges.h"
#include "sync/SyncSnapshotFacts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kx::test {

// ---- runs --------------------------------------------------------------------------------------------

TKXSyncResult TSimulation::RunDevice(TSimDevice& device, const QString& what) {
    Log(device.Letter + QStringLiteral(": ") + what);
    const bool createPending = GetSyncSetting(device.Store(), synckey::KCreatePending) == "1";
    device.Calls = 0;
    device.Uploads = 0;
    device.Injected = false;
    device.Bytes = 0;
    device.Fetches = 0;
    device.SawOtherwise = false;
    const TKXSyncStatus before = device.Engine->Status();
    const bool awaits = std::any_of(before.Awaited.begin(), before.Awaited.end(),
                                    [](const TKXAwaitedPackages& awaited) { return awaited.Count > 0; });
    device.Idle = !awaits && device.OkIn == device.Space && device.OkAtChanges >= 0 &&
                  device.OkAtChanges == FObjectChanges[device.Space];
    device.Running = true;
    TKXSyncResult result;
    try {
        result = device.Engine->SyncNow();
    } catch (const std::exception& error) {
        Problem(device.Letter + QStringLiteral("'s run raised: ") + QString::fromUtf8(error.what()));
    }
    device.Running = false;
    device.RanKilled = device.Killed;
    if (device.Killed)
        Revive(device);
    if (!device.Removed.isEmpty())
        Log(QStringLiteral("   %1 removed %2").arg(device.Letter, device.Removed.join(", ")));
    device.Removed.clear();
    device.BreakAt = 0;
    device.FailUpload = 0;
    device.BreakAtSnapshotFetch = false;
    device.LoseAnswer = false;
    device.InterleaveAt = 0;
    device.KillAt = 0;
    device.KillAtUpload = false;
    device.KillPending = false;
    device.RanStale = device.StaleGets;
    device.StaleGets = false;
    device.OkAtChanges = result.Ok && !device.SawOtherwise ? FObjectChanges[device.Space] : -1;
    device.OkIn = device.Space;
    ++FRuns;
    Log(QStringLiteral("   %1 %2; %3 calls, %4 fetches of packages or snapshots, %5 bytes")
            .arg(device.Letter,
                 result.Ok ? QStringLiteral("ok, sent %1, received %2").arg(result.Sent).arg(result.Received)
                           : SyncStateCode(result.Status) + QStringLiteral(": ") + result.Message)
            .arg(device.Calls)
            .arg(device.Fetches)
            .arg(device.Bytes));
    AfterRun(device, result);
    if (GetSyncSetting(device.Store(), synckey::KInitialized) == "1" &&
        device.Store().ScalarInt(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"), {}, -1) == 0)
        FOracle.NoteOutboxEmpty(device.Index);
    CheckSpaceOutcome(device, result, createPending);
    CheckHeadline(device);
    return result;
}

// What the device holds after a run agrees with the versions its stamps name.
void TSimulation::AfterRun(TSimDevice& device, const TKXSyncResult& result) {
    const TSimRows rows = RowsOf(device);
    for (const QString& complaint : FOracle.CheckHeld(device.Index, rows))
        Problem(device.Letter + QLatin1Char(' ') + complaint);
    FOracle.NoteHeldAfterRun(device.Index, rows);
    CheckDamagedAwaited(device, result);
}

// Whether the device record of maker in the store says it wrote that number in the space.
bool TSimulation::RecordClaims(const QString& space, const QString& maker, int64_t number) {
    QFile file(SpaceFolder(space) + QStringLiteral("/dev/") + maker + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        const TKXDeviceRecord record = DeviceRecordOf(
            QJsonDocument::fromJson(DecodeJsonContainer(FSpaces[space].EncKey, file.readAll()).toUtf8())
                .object());
        return record.Seq >= number && number >= record.From && !record.GivenUp.Contains(number) &&
               !record.Elsewhere.Contains(number);
    } catch (const std::exception&) {
        return false;
    }
}

// What a device must await, worked out from the store: a package the simulation damaged after it landed,
// whose maker has not given its number up, holds versions; a device whose run named it and that holds
// older ones of its rows (or none) lacks them, and must say so: an awaited package held up by a damaged
// object.
void TSimulation::CheckDamagedAwaited(TSimDevice& device, const TKXSyncResult& result) {
    // A run whose fetches answered from an older state may have read an older record of the maker.
    // A run killed on its way ended with what it had committed then, not with its result.
    if (!result.Ok || device.RanStale || device.RanKilled)
        return;
    for (const QString& name : result.Damaged) {
        QString maker;
        int64_t number = 0;
        const auto carried = FPackageRows.find(device.Space + QLatin1Char('|') + name);
        if (FDamagedPackages.count(device.Space + QLatin1Char('|') + name) == 0 ||
            carried == FPackageRows.end() || !TKXSyncEngine::ParsePackageName(name, maker, number))
            continue;
        // Only its maker's record in the store tells a reader that the number was written: a device
        // removed from the space, or whose record has not caught up yet, claims nothing.
        if (!RecordClaims(device.Space, maker, number))
            continue;
        const bool lacks = std::any_of(carried->second.begin(), carried->second.end(), [&](const auto& row) {
            return HeldOf(device, row.first) < row.second;
        });
        const std::vector<TKXAwaitedPackages> awaited = device.Engine->Status().Awaited;
        const bool says = std::any_of(awaited.begin(), awaited.end(),
                                      [](const TKXAwaitedPackages& entry) { return entry.Damaged > 0; });
        if (lacks && !says)
            Problem(QStringLiteral("%1 lacks the rows of %2, which is damaged, and does not await it")
                        .arg(device.Letter, Short(name)));
    }
}

// What a snapshot holds, read from its bytes with the space's key: the versions in it reached the space.
void TSimulation::NoteSnapshotBytes(TSimDevice& device, const QString& space, const QString& name,
                                    const QByteArray& data) {
    TKXSyncContainer snapshot;
    try {
        snapshot = DecodeContainer(FSpaces[space].EncKey, data);
    } catch (const std::exception& error) {
        Problem(QStringLiteral("%1 writes %2, which does not decode: %3")
                    .arg(device.Letter, Short(name), QString::fromUtf8(error.what())));
        return;
    }
    TSimRows rows;
    for (const TKXSyncRow& row : snapshot.Rows)
        if (row.Tbl == QLatin1String("contact"))
            rows[row.Id] = {TSimContent::OfJson(row.Json), row.Hlc};
    FOracle.NoteSnapshot(space, rows);
}

// A run in a space that is gone (deleted, or not made by the run of the device that was to make it) says
// so and never ok; a run in a space that is there fails only where the simulation failed one of its store
// calls. (The device making the space may run between two calls of another's run.)
void TSimulation::CheckSpaceOutcome(TSimDevice& device, const TKXSyncResult& result, bool createPending) {
    const TSimSpace& space = FSpaces[device.Space];
    const bool missing = space.Dead || (!SpaceJsonThere(device.Space) && !createPending);
    if (missing && result.Ok)
        Problem(QStringLiteral("%1's run says ok in %2, which %3")
                    .arg(device.Letter, space.Name,
                         space.Dead ? QStringLiteral("was deleted") : QStringLiteral("does not exist")));
    else if (missing && !device.Injected && result.Status != TKXSyncState::ssSpaceMissing)
        Problem(QStringLiteral("%1's run in %2, which %3, ends with %4 instead of the space missing")
                    .arg(device.Letter, space.Name,
                         space.Dead ? QStringLiteral("was deleted") : QStringLiteral("does not exist"),
                         SyncStateCode(result.Status)));
    else if (!missing && !result.Ok && !device.Injected)
        Problem(QStringLiteral("%1's run fails without a fault: %2").arg(device.Letter, result.Message));
}

void TSimulation::BeforeCall(int index, const QString&, TSimCall call, const QString& name) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (!device.Running)
        return;
    ++device.Calls;
    static const char* const KCalls[] = {"list", "get", "put", "delete", "exists"};
    const QString callText =
        QStringLiteral("%1 %2").arg(QString::fromLatin1(KCalls[static_cast<int>(call)]), Short(name));
    if (device.InterleaveAt == device.Calls) {
        device.InterleaveAt = 0;
        TSimDevice& other = *FDevices[static_cast<size_t>(device.InterleaveWith)];
        Log(QStringLiteral("   before %1's %2:").arg(device.Letter, callText));
        if (!other.Running)
            RunDevice(other, QStringLiteral("runs meanwhile"));
    }
    if (device.Killed)
        throw EKXSyncNetwork(QStringLiteral("Prozess beendet"));
    const bool fetch = call == TSimCall::Get &&
                       (name.startsWith(QLatin1String("pk/")) || name.startsWith(QLatin1String("snap/")));
    if (fetch)
        ++device.Fetches;
    // Nothing under pk/ or snap/ changed since its last run ended ok, and it awaits nothing: a run so
    // idle has nothing to fetch.
    // (A listing of this run that showed the store otherwise, with objects left out or gone ones still
    // in it, may make a device look at one of them.)
    if (fetch && device.Idle && !device.SawOtherwise && device.OkAtChanges == FObjectChanges[device.Space]) {
        device.Idle = false;
        Problem(
            QStringLiteral("seed %1: %2's run fetches %3 though nothing under pk/ or snap/ changed since its "
                           "last run ended ok and it awaits nothing")
                .arg(FSeed)
                .arg(device.Letter, Short(name)));
    }
    const bool upload = call == TSimCall::Put && name.startsWith(QLatin1String("pk/"));
    if (upload)
        ++device.Uploads;
    if (device.KillAt == device.Calls || (upload && device.KillAtUpload)) {
        device.KillAt = 0;
        device.KillAtUpload = false;
        const bool effect = call == TSimCall::Put || call == TSimCall::Delete;
        if (effect && device.KillAfterEffect) {
            device.KillPending = true;
            return;
        }
        Die(device, callText);
        throw EKXSyncNetwork(QStringLiteral("Prozess beendet"));
    }
    const bool snapshotFetch = call == TSimCall::Get && name.startsWith(QLatin1String("snap/"));
    const bool breaks = (device.BreakAt == device.Calls && !(device.LoseAnswer && call == TSimCall::Put)) ||
                        (upload && device.FailUpload == device.Uploads && !device.LoseAnswer) ||
                        (snapshotFetch && device.BreakAtSnapshotFetch);
    if (breaks) {
        device.BreakAt = 0;
        device.FailUpload = 0;
        device.BreakAtSnapshotFetch = false;
        device.Injected = true;
        Log(QStringLiteral("   %1's %2 fails").arg(device.Letter, callText));
        throw EKXSyncNetwork(QStringLiteral("Verbindung unterbrochen"));
    }
}

std::vector<TKXSyncObject> TSimulation::Seen(int index, const QString& space, const QString& prefix,
                                             std::vector<TKXSyncObject> listed) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (!device.Running || FQuiet || !device.Lag.Lagging())
        return listed;
    std::set<QString> real;
    for (const TKXSyncObject& object : listed)
        real.insert(object.Name);
    std::vector<TKXSyncObject> shown = device.Lag.Apply(space, prefix, std::move(listed), FRandom);
    QStringList ghosts;
    for (const TKXSyncObject& object : shown)
        if (real.erase(object.Name) == 0)
            ghosts << Short(object.Name);
    QStringList hidden;
    for (const QString& name : real)
        hidden << Short(name);
    device.SawOtherwise = device.SawOtherwise || !hidden.isEmpty() || !ghosts.isEmpty();
    if (!hidden.isEmpty() || !ghosts.isEmpty())
        Log(QStringLiteral("   %1 lists %2%3%4")
                .arg(device.Letter, prefix.isEmpty() ? QStringLiteral("all") : prefix,
                     hidden.isEmpty() ? QString() : QStringLiteral(" without ") + hidden.join(", "),
                     ghosts.isEmpty() ? QString() : QStringLiteral(" with gone ") + ghosts.join(", ")));
    return shown;
}

void TSimulation::BeforePut(int index, const QString& space, const QString& name, const QByteArray& data) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    device.Ticket = -1;
    if (device.Running)
        device.Bytes += data.size();
    if (name.startsWith(QLatin1String("dev/"))) {
        QFile before(SpaceFolder(space) + QLatin1Char('/') + name);
        if (before.open(QIODevice::ReadOnly))
            FRecordBefore[space + QLatin1Char('|') + name] = before.readAll();
    }
    if (!name.startsWith(QLatin1String("pk/")))
        return;
    if (FPutPackages[space].count(name) > 0)
        Problem(QStringLiteral("%1 puts %2 in %3 again: a number used twice")
                    .arg(device.Letter, Short(name), FSpaces[space].Name));
    TKXSyncContainer package;
    try {
        package = DecodeContainer(FSpaces[space].EncKey, data);
    } catch (const std::exception& error) {
        Problem(QStringLiteral("%1 puts %2, which does not decode: %3")
                    .arg(device.Letter, Short(name), QString::fromUtf8(error.what())));
        return;
    }
    QStringList complaints;
    device.Ticket = FOracle.NotePackage(device.Index, DeviceNow(device), package.Rows, complaints);
    auto& carried = FPackageRows[space + QLatin1Char('|') + name];
    carried.clear();
    for (const TKXSyncRow& row : package.Rows)
        if (row.Tbl == QLatin1String("contact"))
            carried.emplace_back(row.Id, row.Hlc);
    QStringList rows;
    for (const TKXSyncRow& row : package.Rows)
        rows << row.Id + QLatin1Char(' ') + TSimContent::OfJson(row.Json).Text() + QLatin1Char(' ') +
                    FOracle.StampText(TSimStamp::Parse(row.Hlc));
    Log(QStringLiteral("   %1 puts %2: %3").arg(device.Letter, Short(name), rows.join(", ")));
    for (const QString& complaint : complaints)
        Problem(device.Letter + QLatin1Char(' ') + complaint);
}

void TSimulation::AfterPut(int index, const QString& space, const QString& name, const QByteArray& data) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    ObjectChanged(space, name, index);
    FPutThisStep.insert(space + QLatin1Char('|') + name);
    NoteLanded(device, space, name, data);
    if (device.Running && device.KillPending) {
        Die(device, QStringLiteral("put %1, which landed,").arg(Short(name)));
        throw EKXSyncNetwork(QStringLiteral("Prozess beendet"));
    }
    const bool lost =
        device.LoseAnswer && ((device.BreakAt == device.Calls) ||
                              (name.startsWith(QLatin1String("pk/")) && device.FailUpload == device.Uploads));
    if (device.Running && lost) {
        device.BreakAt = 0;
        device.FailUpload = 0;
        device.Injected = true;
        Log(QStringLiteral("   the answer to %1's put of %2 is lost").arg(device.Letter, Short(name)));
        throw EKXSyncNetwork(QStringLiteral("Zeitüberschreitung"));
    }
}

// A package the program removes must be held by something whole that stays: a snapshot in the store
// as it is now (not as a listing or a fact kept from an earlier run shows it) that says it holds the
// number. What the simulation planted or damaged may go.
void TSimulation::CheckRemovalLeftHeld(TSimDevice& device, const QString& space, const QString& name) {
    QString maker;
    int64_t number = 0;
    if (FPlantedNames.count(name) > 0 || !TKXSyncEngine::ParsePackageName(name, maker, number))
        return;
    for (const QString& snapshot : ObjectNames(space, QStringLiteral("snap/"))) {
        const std::optional<syncengine::TKXSnapshotFacts>& facts = WholeSnapshotFacts(space, snapshot);
        if (facts && facts->HeldOf(maker).Contains(number))
            return;
    }
    Problem(QStringLiteral("%1 removes %2, which no whole snapshot in the store holds")
                .arg(device.Letter, Short(name)));
}

// The facts of the snapshot at name when it is whole, read once: a snapshot's name is never written
// twice, and what the simulation damages it forgets (ObjectChanged).
const std::optional<syncengine::TKXSnapshotFacts>& TSimulation::WholeSnapshotFacts(const QString& space,
                                                                                   const QString& name) {
    const QString key = space + QLatin1Char('|') + name;
    const auto known = FSnapshotFacts.find(key);
    if (known != FSnapshotFacts.end())
        return known->second;
    std::optional<syncengine::TKXSnapshotFacts> facts;
    QFile file(SpaceFolder(space) + QLatin1Char('/') + name);
    if (RegularFileAt(space, name) && file.size() <= KSyncObjectBound && file.open(QIODevice::ReadOnly)) {
        try {
            facts = syncengine::SnapshotFactsOf(DecodeContainer(FSpaces[space].EncKey, file.readAll()));
        } catch (const std::exception&) {
        }
    }
    return FSnapshotFacts[key] = facts;
}

// The device that wrote the snapshot at name ("snap/<time>-<device>.kxs") when it is in the remover's
// space, and is not the remover; else none.
TSimDevice* TSimulation::SnapshotWriter(const TSimDevice& remover, const QString& name) {
    for (const auto& device : FDevices)
        if (device.get() != &remover && device->Joined && device->Space == remover.Space &&
            name.endsWith(QLatin1Char('-') + device->Id + QStringLiteral(".kxs")))
            return device.get();
    return nullptr;
}

// A snapshot a run removed may still show in another device's listing, which does not show the newest
// snapshots yet, when that device compacts right after: what it removes must not rest on the one gone.
void TSimulation::GhostRemovedSnapshot(TSimDevice& remover, const QString& name) {
    const auto listed = FSnapshotListed.find(remover.Space + QLatin1Char('|') + name);
    // Its writer, above all, may still know what it held without reading it again.
    TSimDevice* other = SnapshotWriter(remover, name);
    if (!other)
        other = AnyJoinedBut(remover, true);
    if (FQuiet || listed == FSnapshotListed.end() || !other || !FRandom.Chance(50))
        return;
    const int listings = 2 + FRandom.Below(3);
    other->Lag.GhostFor(remover.Space, listed->second, listings);
    QStringList hidden;
    for (const auto& [key, step] : FSnapshotStep)
        if (key.startsWith(remover.Space + QLatin1Char('|')) && step + 5 >= FStep) {
            const QString newer = key.mid(remover.Space.size() + 1);
            other->Lag.HideFor(remover.Space, newer, listings);
            hidden << Short(newer);
        }
    FGhostRun = other->Index;
    Log(QStringLiteral("   %1's next %2 listings still show %3%4")
            .arg(other->Letter)
            .arg(listings)
            .arg(Short(name),
                 hidden.isEmpty() ? QString() : QStringLiteral(" and leave out ") + hidden.join(", ")));
}

void TSimulation::NoteLanded(TSimDevice& device, const QString& space, const QString& name,
                             const QByteArray& data) {
    NoteReceiptObject(space, name, data);
    if (name.startsWith(QLatin1String("snap/"))) {
        FSnapshotStep[space + QLatin1Char('|') + name] = FStep;
        for (const TKXSyncObject& object : TKXFolderSyncStore(SpaceFolder(space)).List(name))
            if (object.Name == name)
                FSnapshotListed[space + QLatin1Char('|') + name] = object;
    }
    if (name.startsWith(QLatin1String("pk/"))) {
        FOracle.NoteLanded(device.Ticket, space);
        FPutPackages[space].insert(name);
        device.Landed.emplace_back(space, name);
        FLanded.emplace_back(space, name);
    } else if (name.startsWith(QLatin1String("snap/"))) {
        NoteSnapshotBytes(device, space, name, data);
        Log(QStringLiteral("   %1 writes %2").arg(device.Letter, Short(name)));
    }
}

// A run deletes in the space it is in only packages and snapshots (and receipts); a space it left goes
// as a whole, and counts as deleted from its first object on.
void TSimulation::AfterDelete(int index, const QString& space, const QString& name, bool existed) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (existed)
        ObjectChanged(space, name, index);
    if (!device.Running)
        return;
    if (device.KillPending) {
        Die(device, QStringLiteral("delete %1, which went,").arg(Short(name)));
        throw EKXSyncNetwork(QStringLiteral("Prozess beendet"));
    }
    // A space no object of which was there yet is no space a device was left in: its maker may still
    // make it.
    if (space != device.Space && !existed)
        return;
    if (space != device.Space) {
        if (!FSpaces[space].Dead)
            Log(QStringLiteral("   %1 deletes %2, which it left").arg(device.Letter, FSpaces[space].Name));
        FSpaces[space].Dead = true;
        return;
    }
    if (existed && name.startsWith(QLatin1String("snap/")))
        GhostRemovedSnapshot(device, name);
    if (existed)
        CheckRemovalLeftHeld(device, space, name);
    for (const char* kept : {"pk/", "snap/", "att/"})
        if (name.startsWith(QLatin1String(kept))) {
            device.Removed << Short(name);
            return;
        }
    if (!FSpaces[space].Dead)
        Problem(QStringLiteral("%1 deletes %2 of %3, the space it is in")
                    .arg(device.Letter, Short(name), FSpaces[space].Name));
    FSpaces[space].Dead = true;
}

} // namespace kx::test

namespace kx::test {

// No transaction is open while the engine waits for a store call, so the file after a checkpoint is
// what the process had committed: all a process that dies here leaves.
void TSimulation::Die(TSimDevice& device, const QString& callText) {
    device.KillPending = false;
    device.Killed = true;
    device.Injected = true;
    Log(QStringLiteral("   %1's process dies at its %2").arg(device.Letter, callText));
    const QString copy = device.Folder.File(QStringLiteral("killed.db"));
    QFile::remove(copy);
    try {
        device.Store().Checkpoint();
    } catch (const std::exception& error) {
        Problem(QStringLiteral("%1's database cannot be checkpointed at a store call: %2")
                    .arg(device.Letter, QString::fromUtf8(error.what())));
    }
    if (!QFile::copy(device.Store().FileName(), copy))
        Problem(device.Letter + QStringLiteral(": the copy of a dying process's database failed"));
}

void TSimulation::Revive(TSimDevice& device) {
    device.Killed = false;
    device.OkAtChanges = -1;
    ReopenWith(device, device.Folder.File(QStringLiteral("killed.db")));
    Log(QStringLiteral("   %1 starts again on what it had committed").arg(device.Letter));
}

// The database replaced by a copy (its log files with it) and a new engine on it: nothing of the old
// engine's memory is kept.
void TSimulation::ReopenWith(TSimDevice& device, const QString& copy) {
    TKXStore& store = device.Store();
    const QString file = store.FileName();
    device.Engine.reset();
    store.Close();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    const bool copied = QFile::copy(copy, file);
    if (!store.Open() || !copied)
        Problem(device.Letter + QStringLiteral(": its database cannot be put back"));
    store.Exec(QStringLiteral("PRAGMA synchronous = OFF"));
    NewEngine(device);
}

} // namespace kx::test

namespace kx::test {

// A cloud store that has not caught up: a device record's previous version, or nothing yet at a
// package or snapshot put in this step.
void TSimulation::AfterGet(int index, const QString& space, const QString& name, QByteArray& bytes) {
    TSimDevice& device = *FDevices[static_cast<size_t>(index)];
    if (!device.Running)
        return;
    device.Bytes += bytes.size();
    if (!device.StaleGets || FQuiet)
        return;
    const QString key = space + QLatin1Char('|') + name;
    const auto before = FRecordBefore.find(key);
    if (name.startsWith(QLatin1String("dev/")) && before != FRecordBefore.end() && FRandom.Chance(50)) {
        bytes = before->second;
        device.SawOtherwise = true;
        Log(QStringLiteral("   %1's get of %2 answers its previous version").arg(device.Letter, Short(name)));
        return;
    }
    if (FPutThisStep.count(key) > 0 && FRandom.Chance(60)) {
        device.SawOtherwise = true;
        Log(QStringLiteral("   %1's get of %2 finds nothing yet").arg(device.Letter, Short(name)));
        throw EKXSyncNotFound(QStringLiteral("Sync-Objekt nicht gefunden"));
    }
}

} // namespace kx::test
