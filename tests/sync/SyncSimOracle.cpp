/*
 * Keeps an independent account of a sync simulation: which device wrote what, under which stamp it
 * was sent and which spaces it reached. Each device has a map of owed rows, which NoteWrite and
 * NoteSpaceStart fill, NotePackage checks against the stamp rule and NoteLanded marks as reached.
 * NotePackage returns the ticket that NoteLanded needs, so a package has to be noted before it
 * lands. Sent versions are found by row and stamp, and Winner picks the highest among them and the
 * writes still owed. Departures from the rules come back as complaint texts.
 */
#include "tests/sync/SyncSimOracle.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace kx::test {

QString TSimContent::Text() const {
    if (!Present)
        return QStringLiteral("gone");
    return Deleted ? Tag + QStringLiteral(" deleted") : Tag;
}

// Empty text means the row does not exist. Any other text counts as present, even one that does
// not parse, which then has an empty tag. Only a nonzero integer counts as deleted; true does not.
TSimContent TSimContent::OfJson(const QString& json) {
    TSimContent content;
    if (json.isEmpty())
        return content;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    content.Present = true;
    content.Tag = object.value(QStringLiteral("name")).toString();
    content.Deleted = object.value(QStringLiteral("deleted")).toInteger(0) != 0;
    return content;
}

bool TSimStamp::operator<(const TSimStamp& other) const {
    if (Ms != other.Ms)
        return Ms < other.Ms;
    if (Counter != other.Counter)
        return Counter < other.Counter;
    return Device < other.Device;
}

// Fixed widths put the dashes at positions 13 and 18, where Parse looks for them, as in
// 1741356309000-0002-dev. The counter has to stay below 10000: a fifth digit would move the second
// dash, and Parse would return its default stamp.
QString TSimStamp::Text() const {
    return QStringLiteral("%1-%2-%3")
        .arg(Ms, 13, 10, QLatin1Char('0'))
        .arg(Counter, 4, 10, QLatin1Char('0'))
        .arg(Device);
}

TSimStamp TSimStamp::Parse(const QString& text) {
    if (text.size() < 20 || text[13] != QLatin1Char('-') || text[18] != QLatin1Char('-'))
        return {};
    bool msOk = false;
    bool counterOk = false;
    TSimStamp stamp{text.left(13).toLongLong(&msOk), text.mid(14, 4).toInt(&counterOk), text.mid(19)};
    return msOk && counterOk ? stamp : TSimStamp{};
}

// Gives a stamp above held even if the clock lags. With held at 1000 and counter 3, time 900 or
// 1000 gives 1000 with counter 4, and time 1500 gives 1500 with counter 0.
TSimStamp TSimStamp::Next(int64_t timeMs, const TSimStamp& held, const QString& device) {
    if (held.Empty())
        return {timeMs, 0, device};
    const int64_t ms = std::max(timeMs, held.Ms);
    return {ms, ms == held.Ms ? held.Counter + 1 : 0, device};
}

void TSimOracle::AddDevice(int device, const QString& deviceId) {
    FDevices[device].Id = deviceId;
}

QString TSimOracle::Who(const QString& deviceId) const {
    for (const auto& [index, device] : FDevices)
        if (device.Id == deviceId)
            return QString(QChar('A' + index));
    return deviceId;
}

QString TSimOracle::StampText(const TSimStamp& stamp) const {
    if (stamp.Empty())
        return QStringLiteral("none");
    const int64_t ms = stamp.Ms - FStartMs;
    const QString seconds =
        ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 3);
    return QStringLiteral("+%1s#%2 %3").arg(seconds).arg(stamp.Counter).arg(Who(stamp.Device));
}

int TSimOracle::VersionOf(const QString& row, const TSimStamp& stamp) const {
    const auto found = FByStamp.find(row + QLatin1Char(' ') + stamp.Text());
    return found == FByStamp.end() ? -1 : found->second;
}

// Adds a version only if row and stamp are new. A known one keeps its old content, which is why
// NotePackageRow compares contents first. Tickets and FByStamp hold indexes, not pointers, because
// the vector moves its entries as it grows.
int TSimOracle::AddVersion(const QString& row, const TSimContent& content, const TSimStamp& stamp,
                           int device) {
    const int known = VersionOf(row, stamp);
    if (known >= 0)
        return known;
    FVersions.push_back({row, content, stamp, device, {}});
    const int index = static_cast<int>(FVersions.size()) - 1;
    FByStamp[row + QLatin1Char(' ') + stamp.Text()] = index;
    return index;
}

// Records a write and makes the row owed. The content before it and the held stamp are checked
// only if the row was not owed yet, since an owed row may differ from any version sent. Tags have
// to be unique per write, because FWrites keeps one entry for each.
QString TSimOracle::NoteWrite(int device, const QString& row, const TSimContent& content, int64_t timeMs,
                              const TSimContent& before, const QString& held) {
    TDevice& state = FDevices[device];
    if (content.Present)
        FWrites[content.Tag] = {row, timeMs, device};
    // A row never sent (no stamp here) that is deleted stays on its device: nothing need go out.
    const bool stayHome = held.isEmpty() && (!content.Present || content.Deleted);
    auto owed = state.Owed.find(row);
    // Further writes merge into the one debt. Held stays as it is: it is the stamp the next one
    // must exceed, and NotePackageRow moves it on.
    if (owed != state.Owed.end()) {
        owed->second.FromWrite = true;
        owed->second.Content = content;
        owed->second.TimeMs = timeMs;
        owed->second.Reached = stayHome;
        return {};
    }
    state.Owed[row] = {TSimStamp::Parse(held), true, content, timeMs, stayHome};
    return HeldComplaint(row, before, held);
}

// What a device keeps of a row it owes nothing of is the version its stamp names: that version's
// content, or nothing (never had it, or deleted in the program before it was ever sent).
QString TSimOracle::HeldComplaint(const QString& row, const TSimContent& content, const QString& held) const {
    const TSimStamp stamp = TSimStamp::Parse(held);
    if (held.isEmpty())
        return content.Present && !content.Deleted
                   ? QStringLiteral("keeps %1 as %2 under no stamp").arg(row, content.Text())
                   : QString();
    if (stamp.Empty())
        return QStringLiteral("keeps %1 under \"%2\", which is no stamp").arg(row, held);
    const int version = VersionOf(row, stamp);
    if (version < 0)
        return QStringLiteral("keeps %1 as %2 under %3, a stamp no device sent")
            .arg(row, content.Text(), StampText(stamp));
    if (FVersions[static_cast<size_t>(version)].Content != content)
        return QStringLiteral("keeps %1 as %2 under %3, the stamp of %4")
            .arg(row, content.Text(), StampText(stamp),
                 FVersions[static_cast<size_t>(version)].Content.Text());
    return {};
}

// Rows the device owes are skipped, as they may hold content no version has yet.
QStringList TSimOracle::CheckHeld(int device, const TSimRows& rows) const {
    QStringList complaints;
    const auto state = FDevices.find(device);
    for (const auto& [row, facts] : rows) {
        if (state != FDevices.end() && state->second.Owed.count(row) > 0)
            continue;
        const QString complaint = HeldComplaint(row, facts.first, facts.second);
        if (!complaint.isEmpty())
            complaints << complaint;
    }
    return complaints;
}

// Every row the device knows goes out there again, a row deleted for good as deleted; only what was
// never sent and no longer lives (deleted for good, or in the program) stays home.
void TSimOracle::NoteSpaceStart(int device, const TSimRows& rows) {
    TDevice& state = FDevices[device];
    // Rows already owed keep their entry, with any write in it. The others are entered with
    // FromWrite false: they go out as the versions they were, so Unsent and Winner pass over them.
    for (const auto& [row, facts] : rows) {
        const auto& [content, held] = facts;
        const bool staysHome = held.isEmpty() && (!content.Present || content.Deleted);
        if (staysHome)
            state.Owed.erase(row);
        else if (state.Owed.count(row) == 0)
            state.Owed[row] = {TSimStamp::Parse(held), false, {}, 0, false};
    }
}

// Floor and HighestGiven are left out of the backup on purpose: a restore turns back the owed
// rows, but not the stamps already given.
void TSimOracle::NoteBackup(int device) {
    TDevice& state = FDevices[device];
    state.BackupOwed = state.Owed;
}

void TSimOracle::NoteRestore(int device) {
    TDevice& state = FDevices[device];
    state.Owed = state.BackupOwed;
    // What the backup held unsent goes out as new changes, though an earlier upload may have carried it.
    for (auto& [row, owed] : state.Owed)
        if (owed.FromWrite)
            owed.Reached = owed.Held.Empty() && (!owed.Content.Present || owed.Content.Deleted);
    // The restored Held stamps may be older than some given since the backup. If the highest given
    // was 1200 with counter 5, new stamps start at 1200 with counter 6.
    state.Floor = state.HighestGiven;
}

// Resends and landed writes are settled. A write that has not landed stays, so Unsent still
// reports it.
void TSimOracle::NoteOutboxEmpty(int device) {
    std::erase_if(FDevices[device].Owed,
                  [](const auto& owed) { return !owed.second.FromWrite || owed.second.Reached; });
}

// The next stamp lies above Held, or above the floor if that is higher: Held 1000#2, floor 1200#5
// and a write at 1100 give 1200#6. Callers pass only entries with FromWrite set, as the others
// carry time 0.
TSimStamp TSimOracle::RuleStamp(const TDevice& state, const TOwed& owed) const {
    return TSimStamp::Next(owed.TimeMs, owed.Held < state.Floor ? state.Floor : owed.Held, state.Id);
}

// Drops writes that lost before they landed: the device now holds another device's version,
// stamped higher than the rule would stamp the write.
void TSimOracle::NoteHeldAfterRun(int device, const TSimRows& rows) {
    TDevice& state = FDevices[device];
    std::erase_if(state.Owed, [this, &state, &rows](const auto& entry) {
        const auto& [row, owed] = entry;
        const auto held = rows.find(row);
        if (!owed.FromWrite || owed.Reached || held == rows.end())
            return false;
        const TSimStamp stamp = TSimStamp::Parse(held->second.second);
        return !stamp.Empty() && stamp.Device != state.Id && RuleStamp(state, owed) < stamp;
    });
}

QStringList TSimOracle::Unsent(int device) const {
    QStringList writes;
    const auto state = FDevices.find(device);
    if (state == FDevices.end())
        return writes;
    for (const auto& [row, owed] : state->second.Owed)
        if (owed.FromWrite && !owed.Reached)
            writes << QStringLiteral("%1 = %2 (%3)")
                          .arg(row, owed.Content.Text(), StampText(RuleStamp(state->second, owed)));
    return writes;
}

// The returned ticket is an index into FTickets. Rows that NotePackageRow refuses with -1 are left
// out of it, but a ticket is made even if no version remains.
int TSimOracle::NotePackage(int device, int64_t clockMs, const std::vector<TKXSyncRow>& rows,
                            QStringList& complaints) {
    TTicket ticket{device, {}};
    for (const TKXSyncRow& row : rows) {
        // Receipt rows have an account of their own (SyncSimulationReceipts.cpp); their stamps count
        // among those the device gave.
        if (row.Tbl == QLatin1String("attachment")) {
            NoteStampGiven(device, TSimStamp::Parse(row.Hlc));
            continue;
        }
        const int version = NotePackageRow(device, clockMs, row, complaints);
        if (version >= 0)
            ticket.Versions.push_back(version);
    }
    FTickets.push_back(std::move(ticket));
    return static_cast<int>(FTickets.size()) - 1;
}

// A new version of a row the device owes lies above what it held and above its floor (the highest
// stamp it gave before its last restore), so no stamp is given twice.
int TSimOracle::NotePackageRow(int device, int64_t clockMs, const TKXSyncRow& row, QStringList& complaints) {
    TDevice& state = FDevices[device];
    const TSimContent content = TSimContent::OfJson(row.Json);
    const TSimStamp stamp = TSimStamp::Parse(row.Hlc);
    if (row.Tbl != QLatin1String("contact") || stamp.Empty() || stamp.Device != row.Device) {
        complaints << QStringLiteral("sent a row no write made: %1 %2 stamped \"%3\" by %4")
                          .arg(row.Tbl, row.Id, row.Hlc, Who(row.Device));
        return -1;
    }
    const int known = VersionOf(row.Id, stamp);
    if (known >= 0 && FVersions[static_cast<size_t>(known)].Content != content) {
        complaints << QStringLiteral("sent %1 as %2 under %3, the stamp of %4: one stamp, two versions")
                          .arg(row.Id, content.Text(), StampText(stamp),
                               FVersions[static_cast<size_t>(known)].Content.Text());
        return -1;
    }
    const auto owed = state.Owed.find(row.Id);
    if (owed == state.Owed.end() || stamp.Device != state.Id) {
        // Nothing changed the row here since it went out, or the version is another device's: it may go
        // again, as the version it was.
        if (known < 0)
            complaints << QStringLiteral(
                              "sent %1 as %2 under %3, a new version though nothing changed it here")
                              .arg(row.Id, content.Text(), StampText(stamp));
        return AddVersion(row.Id, content, stamp, device);
    }
    const auto write = FWrites.find(content.Tag);
    if (content.Present && (write == FWrites.end() || write->second.Row != row.Id)) {
        complaints << QStringLiteral("sent %1 as %2, which no write of it made").arg(row.Id, content.Text());
        // Held follows what was sent even after a complaint, so that NoteLanded can still match
        // the stamp.
        owed->second.Held = stamp;
        return AddVersion(row.Id, content, stamp, device);
    }
    // The time is that of the write whose tag is sent, which can be an earlier one than the last
    // noted in owed. A row that is gone has no tag to look up, so the clock passed in is used.
    const int64_t timeMs = content.Present ? write->second.TimeMs : clockMs;
    const TSimStamp& held = owed->second.Held;
    const TSimStamp rule = TSimStamp::Next(timeMs, held < state.Floor ? state.Floor : held, state.Id);
    // A version that went out before under this stamp may go again as it is (an upload whose answer
    // never came, or one cut off by a killed process).
    const bool resent = stamp == held && known >= 0;
    if (stamp != rule && !resent)
        complaints << QStringLiteral("sent %1 as %2 under %3; the rule gives %4 (held %5%6)")
                          .arg(row.Id, content.Text(), StampText(stamp), StampText(rule), StampText(held),
                               state.Floor.Empty() ? QString()
                                                   : QStringLiteral(", floor ") + StampText(state.Floor));
    // Has to come after the complaint: held is a reference to this field, and the text must show
    // the old stamp.
    owed->second.Held = stamp;
    if (state.HighestGiven < stamp)
        state.HighestGiven = stamp;
    return AddVersion(row.Id, content, stamp, device);
}

void TSimOracle::NoteStampGiven(int device, const TSimStamp& stamp) {
    TDevice& state = FDevices[device];
    if (stamp.Device == state.Id && state.HighestGiven < stamp)
        state.HighestGiven = stamp;
}

// A write is owed until the version that carries it lands.
void TSimOracle::NoteLanded(int ticket, const QString& space) {
    if (ticket < 0 || ticket >= static_cast<int>(FTickets.size()))
        return;
    const TTicket& landed = FTickets[static_cast<size_t>(ticket)];
    TDevice& state = FDevices[landed.Device];
    for (const int index : landed.Versions) {
        TSimVersion& version = FVersions[static_cast<size_t>(index)];
        version.Spaces.insert(space);
        // Landing settles a row only under the last stamp noted for it. A version from an earlier
        // package, or another device's, is added to the space but leaves the debt open.
        const auto owed = state.Owed.find(version.Row);
        if (owed != state.Owed.end() && version.Stamp.Device == state.Id &&
            owed->second.Held == version.Stamp)
            owed->second.Reached = true;
    }
}

// Marks the versions a snapshot brings into the space. Rows whose stamp is unknown or whose
// content differs are passed over without a complaint.
void TSimOracle::NoteSnapshot(const QString& space, const TSimRows& rows) {
    for (const auto& [row, facts] : rows) {
        const int known = VersionOf(row, TSimStamp::Parse(facts.second));
        if (known >= 0 && FVersions[static_cast<size_t>(known)].Content == facts.first)
            FVersions[static_cast<size_t>(known)].Spaces.insert(space);
    }
}

// Returns the highest-stamped version of the row in the space, or null if there is none. Owed
// writes compete under the stamp the rule would give them, as if they had already arrived. The
// result may point into FOwedVersions, which the next call clears, or into FVersions, which may
// move when a version is added.
const TSimVersion* TSimOracle::Winner(const QString& space, const QString& row) const {
    FOwedVersions.clear();
    for (const auto& [index, state] : FDevices) {
        const auto owed = state.Owed.find(row);
        if (owed != state.Owed.end() && owed->second.FromWrite && !owed->second.Reached)
            FOwedVersions.push_back(
                {row, owed->second.Content, RuleStamp(state, owed->second), index, {space}});
    }
    const TSimVersion* winner = nullptr;
    for (const std::vector<TSimVersion>* versions :
         {&FVersions, static_cast<const std::vector<TSimVersion>*>(&FOwedVersions)})
        for (const TSimVersion& version : *versions)
            if (version.Row == row && version.Spaces.count(space) > 0 &&
                (!winner || winner->Stamp < version.Stamp))
                winner = &version;
    return winner;
}

// True once a noted package carried the tag, whether or not that package landed.
bool TSimOracle::TagSent(const QString& tag) const {
    return std::any_of(FVersions.begin(), FVersions.end(),
                       [&tag](const TSimVersion& version) { return version.Content.Tag == tag; });
}

} // namespace kx::test
