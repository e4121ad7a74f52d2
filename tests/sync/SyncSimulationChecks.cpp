#include "tests/sync/SyncSimulationHarness.h"

#include "core/SyncLocal.h"
#include "core/SyncSettingKeys.h"
#include "sync/SyncContainerBound.h"
#include "sync/SyncCrypto.h"
#include "sync/SyncSnapshotFacts.h"
#include "sync/SyncView.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace kx::test {

// ---- quiet and checks --------------------------------------------------------------------------------

void TSimulation::Quiet() {
    FQuiet = true;
    for (const auto& device : FDevices)
        device->Lag.Stop();
    Log(QStringLiteral("-- quiet: the faults stop"));
    const QString target = Settle();
    if (target.isEmpty())
        return;
    bool converged = false;
    for (int round = 1; round <= KSimQuietRounds && !converged; ++round)
        converged = QuietRound(round, target);
    if (!converged) {
        QStringList failing;
        for (const auto& device : FDevices)
            if (device->Engine->Status().State != TKXSyncState::ssOk)
                failing << device->Letter + QStringLiteral(": ") + device->Engine->Status().LastError;
        LogEnd(target);
        Problem(QStringLiteral("no quiet after %1 rounds of runs%2")
                    .arg(KSimQuietRounds)
                    .arg(failing.isEmpty() ? QString()
                                           : QStringLiteral(" (") + failing.join("; ") + QLatin1Char(')')));
        return;
    }
    const bool packages = !ObjectNames(target, QStringLiteral("pk/")).isEmpty();
    // Settled means settled before the final compaction too: its fresh snapshots would bring a device
    // what it awaits for ever from a package compaction took too early.
    CheckRows(target, QStringLiteral(" when the quiet settled"));
    CheckAwaited(target, QStringLiteral(" when the quiet settled"));
    CheckReceipts(target, QStringLiteral(" when the quiet settled"));
    FinalCompaction();
    CheckRows(target, QString());
    CheckReceipts(target, QString());
    CheckReceiptObjects(target);
    CheckAwaited(target, QString());
    CheckStatus();
    CheckStore(target, packages);
}

// Every device ends in one space: the live one most devices are in (the later one on a tie); the others
// join it, as their users would type its code.
QString TSimulation::Settle() {
    std::map<QString, int> members;
    for (const auto& device : FDevices)
        if (device->Joined && !FSpaces[device->Space].Dead)
            ++members[device->Space];
    QString target;
    int most = 0;
    int latest = 0;
    for (const auto& entry : FSpaces) {
        const TSimSpace& space = entry.second;
        const auto count = members.find(space.Id);
        if (space.Dead || count == members.end())
            continue;
        const bool usable =
            SpaceJsonThere(space.Id) ||
            std::any_of(FDevices.begin(), FDevices.end(), [&space](const auto& device) {
                return device->Space == space.Id &&
                       GetSyncSetting(device->Store(), synckey::KCreatePending) == QLatin1String("1");
            });
        const int order = space.Name.mid(1).toInt();
        if (usable && (count->second > most || (count->second == most && order > latest))) {
            target = space.Id;
            most = count->second;
            latest = order;
        }
    }
    if (target.isEmpty()) {
        TSimDevice& first = *FDevices.front();
        ChangeCode(first);
        first.Joined = true;
        target = first.Space;
    }
    for (const auto& device : FDevices)
        if (!device->Joined || device->Space != target)
            JoinSpace(*device, target, QStringLiteral("settles into"));
    return target;
}

// Every device runs once; true when nothing moved: every run ok, nothing sent or received, the store's
// packages and snapshots and every device's rows as before.
bool TSimulation::QuietRound(int round, const QString& target) {
    const QStringList objectsBefore =
        ObjectNames(target, QStringLiteral("pk/")) + ObjectNames(target, QStringLiteral("snap/"));
    const QString rowsBefore = RowsText();
    bool still = true;
    for (const auto& device : FDevices) {
        SetNow(FNowMs + 1000);
        const TKXSyncResult result = RunDevice(*device, QStringLiteral("runs (quiet %1)").arg(round));
        still = still && result.Ok && result.Sent == 0 && result.Received == 0 && result.AttUp == 0 &&
                result.AttDown == 0;
    }
    return still &&
           objectsBefore ==
               ObjectNames(target, QStringLiteral("pk/")) + ObjectNames(target, QStringLiteral("snap/")) &&
           rowsBefore == RowsText();
}

// Compaction as soon as one package is there, with a snapshot at once: the first device writes one and
// removes what every device has read; the next does the same while a kept snapshot still lacked a package.
void TSimulation::FinalCompaction() {
    Log(QStringLiteral("-- final compaction round"));
    // A lone device is its own next device: a second pass drops the older kept snapshot that still
    // lacked a package the first pass's snapshot holds.
    const size_t passes = FDevices.size() == 1 ? 2 : 1;
    for (size_t pass = 0; pass < passes * FDevices.size(); ++pass) {
        const auto& device = FDevices[pass % FDevices.size()];
        device->Engine->PackThreshold = 0;
        device->Engine->SnapshotMinHours = 0;
        SetNow(FNowMs + 1000);
        const TKXSyncResult result = RunDevice(*device, QStringLiteral("runs"));
        if (!result.Ok)
            Problem(
                QStringLiteral("%1's run in the final round fails: %2").arg(device->Letter, result.Message));
    }
}

void TSimulation::CheckRows(const QString& target, const QString& when) {
    const size_t problemsBefore = FProblems.size();
    for (const auto& device : FDevices) {
        const QStringList unsent = FOracle.Unsent(device->Index);
        if (!unsent.isEmpty())
            Problem(QStringLiteral("%1's writes %2 never reached the store%3")
                        .arg(device->Letter, unsent.join(", "), when));
    }
    for (int i = 0; i < FRows; ++i) {
        const QString row = QStringLiteral("c%1").arg(i);
        const TSimVersion* winner = FOracle.Winner(target, row);
        const TSimContent expected = winner ? winner->Content : TSimContent{};
        for (const auto& device : FDevices) {
            const TSimContent found = ContentOf(*device, row);
            if (found == expected)
                continue;
            // A row deleted in the program before it was ever sent stays on its device only.
            if (!winner && found.Present && found.Deleted && !FOracle.TagSent(found.Tag))
                continue;
            Problem(QStringLiteral("%1 holds %2 as %3%4; expected %5%6")
                        .arg(device->Letter, row, found.Text(), when, expected.Text(),
                             winner
                                 ? QStringLiteral(" (") + FOracle.StampText(winner->Stamp) + QLatin1Char(')')
                                 : QString()));
        }
    }
    if (FProblems.size() != problemsBefore)
        LogEnd(target);
}

// Where things ended, for a seed whose rows differ: the store's packages and snapshots and what each
// device read, awaits and keeps of the rows.
void TSimulation::LogEnd(const QString& target) {
    QStringList objects;
    for (const QString& name :
         ObjectNames(target, QStringLiteral("pk/")) + ObjectNames(target, QStringLiteral("snap/")))
        objects << Short(name);
    Log(QStringLiteral("the store of %1 holds %2").arg(FSpaces[target].Name, objects.join(", ")));
    for (const auto& device : FDevices) {
        QStringList facts;
        auto query = device->Store().NewQuery(QStringLiteral(
            "SELECT key, value FROM settings WHERE key LIKE 'sync.read.%' OR key LIKE 'sync.missing.%' "
            "OR key LIKE 'sync.first.%' ORDER BY key"));
        for (query->Open(); !query->Eof(); query->Next())
            facts << Short(query->Str(0).mid(5)) + QLatin1Char('=') + query->Str(1);
        QStringList rows;
        for (const auto& [row, held] : RowsOf(*device))
            rows << row + QLatin1Char(' ') + held.first.Text() + QLatin1Char(' ') +
                        FOracle.StampText(TSimStamp::Parse(held.second));
        Log(QStringLiteral("%1 ends with %2; %3").arg(device->Letter, facts.join(' '), rows.join(", ")));
    }
}

// What each device awaits is worked out from the store, not taken from the engine: a landed package
// whose rows nothing whole in the store holds any more (it and every snapshot holding them damaged)
// may be awaited for good, and must be by a device that lacks its rows while its maker's record claims
// it; anything else awaited is awaited for nothing.
void TSimulation::CheckAwaited(const QString& target, const QString& when) {
    const size_t problemsBefore = FProblems.size();
    const std::map<QString, std::set<int64_t>> unheld = UnheldPackages(target);
    for (const auto& device : FDevices) {
        std::set<QString> awaitedMakers;
        for (const TKXAwaitedPackages& awaited : device->Engine->Status().Awaited) {
            const TSimDevice* maker = DeviceNamed(awaited.Device);
            const auto lost = maker ? unheld.find(maker->Id) : unheld.end();
            const int64_t mayAwait = lost == unheld.end() ? 0 : static_cast<int64_t>(lost->second.size());
            if (maker && awaited.Count > 0)
                awaitedMakers.insert(maker->Id);
            if (awaited.Count > mayAwait)
                Problem(QStringLiteral("%1 still awaits %2 packages of %3%4%5")
                            .arg(device->Letter)
                            .arg(awaited.Count)
                            .arg(awaited.Device, when,
                                 mayAwait > 0 ? QStringLiteral(" (nothing whole holds only %1)").arg(mayAwait)
                                              : QString()));
        }
        for (const auto& [maker, numbers] : unheld)
            for (const int64_t number : numbers)
                if (awaitedMakers.count(maker) == 0 && LacksRowsOf(*device, target, maker, number))
                    Problem(QStringLiteral("%1 lacks the rows of %2, which nothing whole in the store holds, "
                                           "and awaits nothing of its maker%3")
                                .arg(device->Letter, Short(PackageName(maker, number)), when));
    }
    if (FProblems.size() != problemsBefore && !FDevices.empty())
        LogEnd(target);
}

const TSimDevice* TSimulation::DeviceNamed(const QString& nameOrId) const {
    for (const auto& device : FDevices)
        if (device->Letter == nameOrId || device->Id == nameOrId)
            return device.get();
    return nullptr;
}

QString TSimulation::PackageName(const QString& maker, int64_t number) {
    return QStringLiteral("pk/%1/%2.kxp").arg(maker).arg(number, 10, 10, QLatin1Char('0'));
}

// Whether device holds a row of that package under an older stamp than the package carried (or not at
// all), while the maker's record claims the number.
bool TSimulation::LacksRowsOf(TSimDevice& device, const QString& space, const QString& maker,
                              int64_t number) {
    const auto carried = FPackageRows.find(space + QLatin1Char('|') + PackageName(maker, number));
    if (carried == FPackageRows.end() || !RecordClaims(space, maker, number))
        return false;
    return std::any_of(carried->second.begin(), carried->second.end(),
                       [&](const auto& row) { return HeldOf(device, row.first) < row.second; });
}

// The whole containers at names under prefix: a regular file within the bound that opens with the
// space's key. Anything else there holds nothing.
std::vector<std::pair<QString, TKXSyncContainer>> TSimulation::WholeContainers(const QString& space,
                                                                               const QString& prefix) const {
    std::vector<std::pair<QString, TKXSyncContainer>> whole;
    for (const QString& name : ObjectNames(space, prefix)) {
        QFile file(SpaceFolder(space) + QLatin1Char('/') + name);
        if (!RegularFileAt(space, name) || file.size() > KSyncObjectBound || !file.open(QIODevice::ReadOnly))
            continue;
        try {
            whole.emplace_back(name, DecodeContainer(FSpaces.at(space).EncKey, file.readAll()));
        } catch (const std::exception&) {
        }
    }
    return whole;
}

// The packages that landed in space that nothing whole in its store holds now, by maker: the package
// at its name is gone or damaged (or another's bytes), and no whole snapshot says it holds the number.
// (A reader cannot see that later versions replaced every row of a package it never read.)
std::map<QString, std::set<int64_t>> TSimulation::UnheldPackages(const QString& space) {
    std::set<QString> wholePackages;
    for (const auto& [name, package] : WholeContainers(space, QStringLiteral("pk/"))) {
        QString maker;
        int64_t number = 0;
        if (TKXSyncEngine::ParsePackageName(name, maker, number) &&
            package.MetaValue(QStringLiteral("device")) == maker &&
            package.MetaValue(QStringLiteral("seq")) == QString::number(number))
            wholePackages.insert(name);
    }
    std::vector<syncengine::TKXSnapshotFacts> snapshots;
    for (const QString& name : ObjectNames(space, QStringLiteral("snap/")))
        if (const auto& facts = WholeSnapshotFacts(space, name))
            snapshots.push_back(*facts);
    std::map<QString, std::set<int64_t>> unheld;
    for (const auto& [landedIn, name] : FLanded) {
        QString maker;
        int64_t number = 0;
        if (landedIn != space || wholePackages.count(name) > 0 ||
            !TKXSyncEngine::ParsePackageName(name, maker, number))
            continue;
        const bool inSnapshot = std::any_of(snapshots.begin(), snapshots.end(), [&](const auto& facts) {
            return facts.HeldOf(maker).Contains(number);
        });
        if (!inSnapshot)
            unheld[maker].insert(number);
    }
    return unheld;
}

// After the quiet a device that awaits nothing says "Alles synchronisiert" (one that awaits what nothing
// whole holds never does: CheckHeadline); a damaged object it names is one the simulation put there,
// never one of the devices' own.
void TSimulation::CheckStatus() {
    for (const auto& device : FDevices) {
        const TKXSyncStatus status = device->Engine->Status();
        QStringList own;
        for (const QString& name : status.Damaged)
            if (FPlantedNames.count(name) == 0)
                own << Short(name);
        if (!own.isEmpty())
            Problem(QStringLiteral("%1 names damaged objects no one damaged: %2")
                        .arg(device->Letter, own.join(", ")));
        const QString headline = SyncViewOf(status, true).Headline;
        const bool awaits = std::any_of(status.Awaited.begin(), status.Awaited.end(),
                                        [](const TKXAwaitedPackages& awaited) { return awaited.Count > 0; });
        if (!awaits && headline != QStringLiteral("Alles synchronisiert"))
            Problem(QStringLiteral("%1's sync page says \"%2\"").arg(device->Letter, headline));
    }
}

// After every run: a device that awaits packages (on their way, or held up by a damaged object) never
// says all is synchronised.
void TSimulation::CheckHeadline(TSimDevice& device) {
    const TKXSyncStatus status = device.Engine->Status();
    QStringList awaited;
    for (const TKXAwaitedPackages& entry : status.Awaited)
        if (entry.Count > 0)
            awaited << QStringLiteral("%1 of %2%3")
                           .arg(entry.Count)
                           .arg(Short(entry.Device))
                           .arg(entry.Damaged > 0
                                    ? QStringLiteral(" (%1 held up by damage)").arg(entry.Damaged)
                                    : QString());
    if (!awaited.isEmpty() && SyncViewOf(status, true).Headline == QStringLiteral("Alles synchronisiert"))
        Problem(QStringLiteral("%1 says \"Alles synchronisiert\" while it awaits %2")
                    .arg(device.Letter, awaited.join(", ")));
}

// After the final compaction no package is left but what the simulation planted or damaged (never
// removed by the program on purpose), and no more snapshots than are kept besides those.
void TSimulation::CheckStore(const QString& target, bool compacted) {
    QStringList names;
    for (const QString& name : ObjectNames(target, QStringLiteral("pk/")))
        if (FPlantedNames.count(name) == 0)
            names << Short(name);
    if (!names.isEmpty())
        Problem(QStringLiteral("after the final compaction the store still holds %1").arg(names.join(", ")));
    int snapshots = 0;
    for (const QString& name : ObjectNames(target, QStringLiteral("snap/")))
        snapshots += FPlantedNames.count(name) == 0 ? 1 : 0;
    if (compacted && snapshots > KSimKeepSnapshots)
        Problem(QStringLiteral("after the final compaction the store holds %1 snapshots").arg(snapshots));
}

// ---- what a device holds -----------------------------------------------------------------------------

TSimContent TSimulation::ContentOf(TSimDevice& device, const QString& row) {
    TSimContent content;
    auto query = device.Store().NewQuery(QStringLiteral("SELECT name, deleted FROM contact WHERE id = :i"));
    query->SetParams({row});
    query->Open();
    if (!query->Eof()) {
        content.Present = true;
        content.Tag = query->Str(0);
        content.Deleted = query->Int(1) != 0;
    }
    return content;
}

QString TSimulation::HeldOf(TSimDevice& device, const QString& row) {
    return device.Store().ScalarStr(
        QStringLiteral("SELECT hlc FROM sync_row WHERE tbl = 'contact' AND id = :i"), {row}, {});
}

TSimRows TSimulation::RowsOf(TSimDevice& device) {
    TSimRows rows;
    for (int i = 0; i < FRows; ++i) {
        const QString row = QStringLiteral("c%1").arg(i);
        rows[row] = {ContentOf(device, row), HeldOf(device, row)};
    }
    return rows;
}

QStringList TSimulation::PresentRows(TSimDevice& device, bool liveOnly) {
    QStringList rows;
    for (int i = 0; i < FRows; ++i) {
        const QString row = QStringLiteral("c%1").arg(i);
        const TSimContent content = ContentOf(device, row);
        if (content.Present && (!liveOnly || !content.Deleted))
            rows << row;
    }
    return rows;
}

QString TSimulation::RowsText() {
    QStringList lines;
    for (const auto& device : FDevices)
        for (const auto& [row, facts] : RowsOf(*device))
            lines << device->Letter + row + facts.first.Text() + facts.second;
    return lines.join(QLatin1Char('\n'));
}

QStringList TSimulation::ObjectNames(const QString& space, const QString& prefix) const {
    QStringList names;
    for (const TKXSyncObject& object : TKXFolderSyncStore(SpaceFolder(space)).List(prefix))
        names << object.Name;
    names.sort();
    return names;
}

bool TSimulation::RegularFileAt(const QString& space, const QString& name) const {
    const QFileInfo info(SpaceFolder(space) + QLatin1Char('/') + name);
    return info.isFile() && !info.isSymLink();
}

bool TSimulation::SpaceJsonThere(const QString& space) const {
    return QFileInfo::exists(SpaceFolder(space) + QStringLiteral("/space.json"));
}

// ---- words -------------------------------------------------------------------------------------------

void TSimulation::Log(const QString& line) {
    const int64_t seconds = (FNowMs.load() - FStartMs) / 1000;
    const std::lock_guard lock(FWords);
    FHistory << QStringLiteral("%1 +%2s %3").arg(FStep, 3).arg(seconds).arg(line);
}

void TSimulation::Note(const QString& text) {
    QString shown = text;
    for (const auto& device : FDevices)
        shown.replace(device->Id, device->Letter);
    const std::lock_guard lock(FWords);
    FHistory << QStringLiteral("         log: ") + shown;
}

// A problem that comes again (a device left in a deleted space runs again) is named once, where it
// came first, with how often it came.
void TSimulation::Problem(const QString& text) {
    const QString where = FQuiet ? QStringLiteral("quiet") : QStringLiteral("step %1").arg(FStep);
    const std::lock_guard lock(FWords);
    FHistory << QStringLiteral("    !! ") + text;
    for (TSimProblem& problem : FProblems)
        if (problem.Text == text) {
            ++problem.Count;
            return;
        }
    FProblems.push_back({where, text, 1});
}

QStringList TSimulation::ProblemLines() const {
    const std::lock_guard lock(FWords);
    QStringList lines;
    for (const TSimProblem& problem : FProblems)
        lines << problem.Where + QStringLiteral(": ") + problem.Text +
                     (problem.Count > 1 ? QStringLiteral(" (%1 times)").arg(problem.Count) : QString());
    return lines;
}

// Package names with the device's letter and the number without its zeros: "pk/B/7".
QString TSimulation::Short(const QString& name) const {
    QString text = name;
    for (const auto& device : FDevices)
        text.replace(device->Id, device->Letter);
    QString maker;
    int64_t seq = 0;
    if (TKXSyncEngine::ParsePackageName(text, maker, seq))
        return QStringLiteral("pk/%1/%2").arg(maker).arg(seq);
    return text;
}

QString TSimulation::Report() const {
    const QStringList problems = ProblemLines();
    QStringList lines;
    lines << QStringLiteral("seed %1: %2 devices, %3 runs, %4")
                 .arg(FSeed)
                 .arg(FDevices.size())
                 .arg(FRuns)
                 .arg(problems.isEmpty() ? QStringLiteral("ok")
                                         : QStringLiteral("%1 problems").arg(problems.size()));
    for (qsizetype i = 0; i < problems.size() && i < KSimMaxProblems; ++i)
        lines << QStringLiteral("  ") + problems[i];
    lines << QStringLiteral("history (step, time, what):");
    {
        const std::lock_guard lock(FWords);
        for (const QString& line : FHistory)
            lines << QStringLiteral("  ") + line;
    }
    lines << QStringLiteral("replay: KX_SIM_SEED=%1").arg(FSeed);
    return lines.join(QLatin1Char('\n'));
}

} // namespace kx::test
