/*
 * Brings one device's trips and refuels from the portal into the local store, reading what changed
 * since marks kept in the settings. ImportDevice fetches a list, hands it to ApplyTrips or
 * ApplyFuelings and stores the new mark after that call returns, so an exception leaves the old
 * mark and the same changes are read again. Trips are grouped per day or per trip and merged with
 * those the stored entry already carries. Entries the user changed or deleted are left as they
 * are, and the result counts say what became of the data.
 */
#include "online/TrakkorImporter.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/TrakkorRows.h"

#include <algorithm>
#include <map>

namespace kx {

namespace {

const char* const KCancelledText = "Abruf abgebrochen";
const char* const KFetchingTrips = "%s: Fahrten werden abgerufen …";
const char* const KImportingTrips = "%s: %d Fahrten werden übernommen …";
const char* const KFetchingFuel = "%s: Tankvorgänge werden abgerufen …";

constexpr qint64 KFullReadAfterS = 604799; // more than seven days
constexpr int KRouteSimplify = 25;

// A missing or unreadable mark gives 0, which the callers take as never read.
qint64 MarkOf(TKXStore& store, const QString& key) {
    bool ok = false;
    const qint64 value = GetSetting(store, key).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The mark after a read: the portal's time of the read, else the newest change it delivered.
template <class T>
qint64 NextMark(const TTrakkorList<T>& list, qint64 since) {
    if (list.ServerTime > 0)
        return list.ServerTime;
    // Starting from since keeps the mark from moving back when the list is empty or holds older
    // changes.
    qint64 mark = since;
    for (const T& item : list.Items)
        mark = std::max(mark, item.UpdatedAt);
    return mark;
}

bool Before(const TGpsTripData& a, const TGpsTripData& b) {
    if (a.StartAt != b.StartAt)
        return a.StartAt < b.StartAt;
    return a.Id < b.Id;
}

} // namespace

// What goes into one entry: Key is its id, and PrivateIds names hidden trips that must also leave
// an entry stored earlier.
struct TTrakkorImporter::TTripGroup {
    QString Key;
    TDate Day = KNoDate;
    std::vector<TGpsTripData> Trips;
    QStringList PrivateIds;
};

void TTrakkorImportResult::Add(const TTrakkorImportResult& r) {
    TripsNew += r.TripsNew;
    TripsUpdated += r.TripsUpdated;
    TripsUnchanged += r.TripsUnchanged;
    TripsLocal += r.TripsLocal;
    TripsSkipped += r.TripsSkipped;
    EntriesNew += r.EntriesNew;
    EntriesUpdated += r.EntriesUpdated;
    EntriesRemoved += r.EntriesRemoved;
    FuelNew += r.FuelNew;
    FuelUpdated += r.FuelUpdated;
    FuelDuplicates += r.FuelDuplicates;
    FuelDeleted += r.FuelDeleted;
    FuelLocal += r.FuelLocal;
    Tracks += r.Tracks;
}

bool TTrakkorImportResult::Wrote() const {
    return EntriesNew + EntriesUpdated + EntriesRemoved + FuelNew + FuelUpdated + FuelDeleted > 0;
}

EGpsCancelled::EGpsCancelled() : EKXError(QString::fromUtf8(KCancelledText)) {}

// FCustomer enters the entry ids, so a base URL with another domain leads to other ids for the
// same trips.
TTrakkorImporter::TTrakkorImporter(TKXStore& store, TTrakkorApi* api, TTrakkorMe me)
    : FStore(store), FApi(api), FMe(std::move(me)),
      FCustomer(TrakkorDomain(api ? api->BaseUrl() : QString())) {}

void TTrakkorImporter::CancelPoint() const {
    if (Cancelled && Cancelled())
        throw EGpsCancelled();
}

void TTrakkorImporter::Progress(const QString& text) const {
    if (OnProgress)
        OnProgress(text);
}

// An empty scope list counts as no restriction.
bool TTrakkorImporter::ScopeAllows(const char* scope) const {
    return FMe.Scopes.isEmpty() || FMe.HasScope(QString::fromLatin1(scope));
}

TTrakkorImportResult TTrakkorImporter::ImportDevice(const TTrakkorDevice& device, const QString& vehicleId,
                                                    const TTrakkorOptions& opts) {
    TTrakkorImportResult result;
    const QString name = device.Name.isEmpty() ? device.Id : device.Name;
    const qint64 fromUnix = opts.FromDate > 0 ? TrakkorDayStartUnix(opts.FromDate) : -1;
    // The later of the two clocks, so a machine clock that runs behind does not put off the next
    // full read.
    const qint64 now = std::max(TKXClock::NowUnixMs() / 1000, FMe.ServerTime);
    const QString sinceKey = QStringLiteral("trakkor.since.") + device.Id;
    const QString fullKey = QStringLiteral("trakkor.full.") + device.Id;
    const QString fsinceKey = QStringLiteral("trakkor.fsince.") + device.Id;

    if (ScopeAllows("trips") && FApi) {
        Progress(FillTrakkorText(Tr(KFetchingTrips), {name}));
        const qint64 since = MarkOf(FStore, sinceKey), full = MarkOf(FStore, fullKey);
        // A full read starts again at the option's start day when a mark is missing or the last
        // full read is seven days old. Trips already stored then come again, and ApplyGroup
        // recognizes those with the same data as unchanged.
        const bool fullRead = since < 1 || full < 1 || now - full > KFullReadAfterS;
        const TTrakkorTripList list = FApi->TripsSince(device.Id, fullRead ? fromUnix : since);
        CancelPoint();
        const auto inRange = std::count_if(list.Items.begin(), list.Items.end(), [&](const TTrakkorTrip& t) {
            return opts.FromDate <= 0 || TrakkorLocalDay(t.StartAt) >= opts.FromDate;
        });
        Progress(FillTrakkorText(Tr(KImportingTrips), {name, QString::number(inRange)}));
        result.Add(ApplyTrips(device.Id, vehicleId, list.Items, opts));
        const qint64 mark = NextMark(list, since);
        if (mark > 0)
            SetSetting(FStore, sinceKey, QString::number(mark));
        if (fullRead)
            SetSetting(FStore, fullKey, QString::number(std::max(list.ServerTime, now)));
    }
    if (opts.Fuel && ScopeAllows("fuel") && FApi) {
        CancelPoint();
        Progress(FillTrakkorText(Tr(KFetchingFuel), {name}));
        const qint64 fsince = MarkOf(FStore, fsinceKey);
        TTrakkorFuelList list;
        try {
            // Once a mark exists it is used whatever its age: refuels have no periodic full read
            // as trips have.
            list = FApi->FuelingsSince(device.Id, fsince > 0 ? fsince : fromUnix);
        } catch (const ETrakkorForbidden&) {
            // The key may not read refuels: the device's refuels are passed over.
        }
        result.Add(ApplyFuelings(device.Id, vehicleId, list.Items, opts));
        const qint64 mark = NextMark(list, fsince);
        if (mark > 0)
            SetSetting(FStore, fsinceKey, QString::number(mark));
    }
    return result;
}

TTrakkorImportResult TTrakkorImporter::ApplyTrips(const QString& deviceId, const QString& vehicleId,
                                                  const std::vector<TTrakkorTrip>& trips,
                                                  const TTrakkorOptions& opts) {
    TTrakkorImportResult result;
    const TGpsVehicleCounter counter = LoadVehicleCounter(FStore, vehicleId);
    std::vector<TTripGroup> groups;
    std::map<QString, size_t> groupOf;
    for (const TTrakkorTrip& t : trips) {
        if (t.Id.isEmpty() || t.StartAt < 1 || t.EndAt < 1) {
            ++result.TripsSkipped;
            continue;
        }
        const TDate day = TrakkorLocalDay(t.StartAt);
        if (opts.FromDate > 0 && day < opts.FromDate) {
            ++result.TripsSkipped;
            continue;
        }
        // In day mode a hidden private trip still reaches its group, since the day's entry may
        // carry it from an earlier import; with one entry per trip it is passed over here.
        const bool hide = t.IsPrivate && opts.PrivateMode == gpSkip;
        if (hide && !opts.PerDay) {
            ++result.TripsSkipped;
            continue;
        }
        const QString key = opts.PerDay ? TrakkorDayEntryId(FCustomer, deviceId, day)
                                        : TrakkorTripEntryId(FCustomer, deviceId, t.Id);
        // Maps to an index because the groups may move in memory as the vector grows.
        // groups.size() is the slot the next push_back fills, 0 for the first key.
        auto [at, isNew] = groupOf.try_emplace(key, groups.size());
        if (isNew)
            groups.push_back({key, day, {}, {}});
        TTripGroup& group = groups[at->second];
        if (hide) {
            group.PrivateIds += t.Id;
            ++result.TripsSkipped;
        } else {
            group.Trips.push_back(TripDataFromApi(t));
        }
    }
    for (TTripGroup& group : groups) {
        CancelPoint();
        ApplyGroup(group, deviceId, counter, opts, result);
    }
    return result;
}

void TTrakkorImporter::ApplyGroup(TTripGroup& group, const QString& deviceId,
                                  const TGpsVehicleCounter& counter, const TTrakkorOptions& opts,
                                  TTrakkorImportResult& result) {
    const TGpsEntryState state = LoadEntryState(FStore, group.Key);
    // A deleted entry stays deleted unless its ExtHash is "removed"; such a one goes on and can
    // come back through guRevived.
    if (state.Exists && state.Deleted && state.ExtHash != QLatin1String("removed")) {
        result.TripsSkipped += int(group.Trips.size());
        return;
    }
    // An incremental list holds just the changed trips, so the stored ones are the base; starting
    // from the list alone would drop the day's other trips.
    std::vector<TGpsTripData> merged;
    if (state.Exists)
        merged = ParseExtData(state.ExtData).Trips;
    int added = 0, updated = 0, unchanged = 0, removed = 0;
    const auto before = merged.size();
    std::erase_if(merged, [&](const TGpsTripData& t) { return group.PrivateIds.contains(t.Id); });
    removed = int(before - merged.size());
    std::vector<size_t> changed;
    for (TGpsTripData& d : group.Trips) {
        auto found =
            std::find_if(merged.rbegin(), merged.rend(), [&](const TGpsTripData& m) { return m.Id == d.Id; });
        if (found == merged.rend()) {
            merged.push_back(d);
            changed.push_back(merged.size() - 1);
            ++added;
        } else if (SameTripData(*found, d)) {
            ++unchanged;
        } else {
            *found = d;
            // Turns the reverse iterator into a forward index: with three trips and a match on the
            // last one, rend() - found is 3 and the index 2.
            changed.push_back(size_t(merged.rend() - found) - 1);
            ++updated;
        }
    }
    const bool live = state.Exists && !state.Deleted;
    // The live check matters: an entry marked removed must go on even without changed trips, so
    // that it can be revived.
    if (added + updated + removed == 0 && live) {
        result.TripsUnchanged += unchanged;
        return;
    }
    // Stands before the route requests so that none are spent on an entry that will not be
    // written.
    if (state.LocallyChanged()) {
        result.TripsLocal += added + updated;
        result.TripsUnchanged += unchanged;
        return;
    }
    // Must run before the sort, because changed holds positions that sorting would make wrong.
    for (size_t position : changed) {
        CancelPoint();
        FetchRoute(merged[position], opts, result);
    }
    std::stable_sort(merged.begin(), merged.end(), Before);
    if (merged.empty()) {
        if (live) {
            MarkEntryRemoved(FStore, group.Key);
            ++result.EntriesRemoved;
        }
        return;
    }
    const TGpsEntryContent content =
        BuildTripEntryContent(group.Key, counter, deviceId, FCustomer, merged, opts.PerDay, opts);
    // The counts follow the store's answer, not the comparison above. With two added trips and one
    // updated, guUpdated adds 2 to TripsNew and 1 to TripsUpdated, while guLocal adds 3 to
    // TripsLocal.
    switch (UpsertTrakkorEntry(FStore, content)) {
    case guInserted:
        ++result.EntriesNew;
        result.TripsNew += added + updated;
        result.TripsUnchanged += unchanged;
        break;
    case guUpdated:
        ++result.EntriesUpdated;
        result.TripsNew += added;
        result.TripsUpdated += updated;
        result.TripsUnchanged += unchanged;
        break;
    // A revived entry counts as new, and so do its delivered trips, even those whose data had not
    // changed.
    case guRevived:
        ++result.EntriesNew;
        result.TripsNew += added + updated + unchanged;
        break;
    case guUnchanged:
    case guExtOnly:
        result.TripsUnchanged += added + updated + unchanged;
        break;
    case guLocal:
        result.TripsLocal += added + updated;
        result.TripsUnchanged += unchanged;
        break;
    case guUserDeleted:
        result.TripsSkipped += added + updated + unchanged;
        break;
    }
}

void TTrakkorImporter::FetchRoute(TGpsTripData& trip, const TTrakkorOptions& opts,
                                  TTrakkorImportResult& result) {
    if (!FApi || FNoTracks || !opts.Track || trip.IsPrivate || !ScopeAllows("track"))
        return;
    // Forbidden, not found and conflict concern this trip alone, so the import goes on without its
    // route. Other errors leave the import, and the trip mark stays as it was.
    try {
        const TTrakkorTrack track = FApi->Track(trip.Id, KRouteSimplify);
        if (!track.Polyline.isEmpty()) {
            trip.Polyline = track.Polyline;
            ++result.Tracks;
        }
    } catch (const ETrakkorRateLimit&) {
        FNoTracks = true; // no further routes from this importer; the trips go in without them
    } catch (const ETrakkorForbidden&) {
    } catch (const ETrakkorNotFound&) {
    } catch (const ETrakkorConflict&) {
    }
}

TTrakkorImportResult TTrakkorImporter::ApplyFuelings(const QString& deviceId, const QString& vehicleId,
                                                     const std::vector<TTrakkorFueling>& fuelings,
                                                     const TTrakkorOptions& opts) {
    TTrakkorImportResult result;
    const TGpsVehicleCounter counter = LoadVehicleCounter(FStore, vehicleId);
    for (const TTrakkorFueling& f : fuelings) {
        CancelPoint();
        if (f.Id.isEmpty() || f.FueledAt < 1)
            continue;
        if (opts.FromDate > 0 && TrakkorLocalDay(f.FueledAt) < opts.FromDate)
            continue;
        const QString id = TrakkorFuelEntryId(FCustomer, deviceId, f.Id);
        const TGpsEntryState state = LoadEntryState(FStore, id);
        if (f.Deleted) {
            if (!state.Exists || state.Deleted)
                continue;
            if (state.LocallyChanged()) {
                ++result.FuelLocal;
            } else {
                MarkEntryRemoved(FStore, id);
                ++result.FuelDeleted;
            }
            continue;
        }
        const TGpsEntryContent content = BuildFuelEntryContent(id, counter, deviceId, FCustomer, f, opts);
        // Checked just for refuels without an entry; one already imported goes on to the upsert,
        // so that later portal changes reach it.
        if (!state.Exists && OwnRefuelExists(content.Date, content.Fuel.Quantity, FStore, vehicleId)) {
            ++result.FuelDuplicates;
            continue;
        }
        switch (UpsertTrakkorEntry(FStore, content)) {
        case guInserted:
        case guRevived:
            ++result.FuelNew;
            break;
        case guUpdated:
            ++result.FuelUpdated;
            break;
        case guLocal:
            ++result.FuelLocal;
            break;
        default:
            break;
        }
    }
    return result;
}

void RegisterTrakkorImporterTexts() {
    // Pairs of source text and English text. The source must be the same constant that is passed
    // to Tr, and both need the same placeholders in the same order.
    static const char* const pairs[] = {
        KFetchingTrips, "%s: fetching trips …",   KImportingTrips, "%s: importing %d trips …",
        KFetchingFuel,  "%s: fetching refuels …",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
