/*
 * Runs the importer against a real store and compares both the counts it reports and the entries
 * it leaves. The first half hands lists of trips and refuels straight to ApplyTrips and
 * ApplyFuelings, so no portal is involved. The second half calls ImportDevice, which fetches from
 * a fake portal and keeps its progress in settings for each device. Several tests import more than
 * once into the same store, because what a later run does depends on the entries, edits and marks
 * already there.
 */
#include "online/TrakkorImporter.h"

#include "core/TrakkorRows.h"
#include "tests/online/TrakkorFixture.h"
#include "tests/support/FakeTrakkorPortal.h"
#include "tests/sync/CloudTestSupport.h"

namespace kx {
namespace {

using test::KMonday;
using test::TFakeTrakkorPortal;

const QString KKey = QStringLiteral("trk_live_0123456789abcdefghijABCDEFGHIJ0123456789");

// A trip lasts 20 minutes and was last changed when it ended. A private one comes without
// addresses.
TTrakkorTrip ApiTrip(const QString& id, qint64 start, qint64 metres, bool isPrivate = false) {
    TTrakkorTrip t;
    t.Id = id;
    t.StartAt = start;
    t.EndAt = start + 1200;
    t.DistanceM = metres;
    t.IsPrivate = isPrivate;
    if (!isPrivate) {
        t.Start.Address = QStringLiteral("Weg 1, 10115 Berlin");
        t.Finish.Address = QStringLiteral("Weg 2, 14467 Potsdam");
    }
    t.UpdatedAt = t.EndAt;
    return t;
}

// The cost is fixed and the update time equals the time of the refuel, so a test that sends a
// changed refuel moves UpdatedAt itself.
TTrakkorFueling ApiFueling(const QString& id, qint64 at, double litres) {
    TTrakkorFueling f;
    f.Id = id;
    f.FueledAt = at;
    f.Liters = litres;
    f.CostCents = 6000;
    f.UpdatedAt = at;
    return f;
}

class TrakkorImporterTest : public test::TrakkorFixture {
protected:
    // The start day is 1 June 2024, two days before KMonday; trips from before it are not
    // imported.
    TTrakkorOptions Options(bool perDay = true, TGpsPrivateMode mode = gpNoPlaces) {
        TTrakkorOptions o = TTrakkorOptions::Defaults(EncodeDate(2024, 6, 1));
        o.PerDay = perDay;
        o.PrivateMode = mode;
        return o;
    }
    TTrakkorImportResult Trips(const std::vector<TTrakkorTrip>& trips, const TTrakkorOptions& opts) {
        return Importer.ApplyTrips(QStringLiteral("7"), VehicleId, trips, opts);
    }
    TTrakkorImportResult Fuel(const std::vector<TTrakkorFueling>& fuel) {
        return Importer.ApplyFuelings(QStringLiteral("7"), VehicleId, fuel, Options());
    }
    // Day entries have computed ids, so a test can look one up without having seen it. The
    // customer is taken from the importer, since any other would give a different id.
    QString DayId(int day) { return TrakkorDayEntryId(Importer.Customer(), "7", EncodeDate(2024, 6, day)); }
    // The entry must exist, as the result is dereferenced unchecked. Deleted entries are found
    // too, which the tests use to read their Deleted flag.
    TKXEntry Entry(const QString& id) { return *TKXRepo(Store()).EntryWithDetails(id); }

    // The api is null because ApplyTrips and ApplyFuelings work on the lists they are given. The
    // base class is constructed first, so the store is migrated and has its vehicle by then.
    TTrakkorImporter Importer{Store(), nullptr, TTrakkorMe{}};
};

TEST_F(TrakkorImporterTest, DayEntriesGroupMergeAndStayUnchangedTheSecondTime) {
    const std::vector<TTrakkorTrip> trips{
        ApiTrip("a", KMonday, 5000),
        ApiTrip("b", KMonday + 3600, 7000),
        ApiTrip("b", KMonday + 3600, 7000),       // sent twice: once in the entry
        ApiTrip("late", KMonday + 43000, 3000),   // 23:56 local, ends on Tuesday: stays on Monday
        ApiTrip("", KMonday, 1000),               // incomplete
        ApiTrip("old", KMonday - 5 * 86400, 1000) // before the start day
    };
    const TTrakkorImportResult first = Trips(trips, Options());
    // One entry for the three trips a, b and late. The second b counts as unchanged, and the trip
    // without an id and the one from 29 May are skipped.
    EXPECT_EQ(first.EntriesNew, 1);
    EXPECT_EQ(first.TripsNew, 3);
    EXPECT_EQ(first.TripsUnchanged, 1);
    EXPECT_EQ(first.TripsSkipped, 2);
    const TKXEntry monday = Entry(DayId(3));
    // 5 + 7 + 3 = 15 km: the repeated trip is not added twice.
    EXPECT_EQ(monday.Title, QStringLiteral("3 Fahrten · 15 km"));
    EXPECT_EQ(ParseExtData(LoadEntryState(Store(), DayId(3)).ExtData).Trips.size(), 3u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM entry WHERE deleted = 0 AND kind = 3"), 1);

    const TTrakkorImportResult second = Trips(trips, Options());
    // The same list again: a, late and both copies of b match what is stored, so nothing is
    // written.
    EXPECT_EQ(second.TripsUnchanged, 4);
    EXPECT_FALSE(second.Wrote());

    // A later read that brings only a new trip keeps the stored ones.
    const TTrakkorImportResult later = Trips({ApiTrip("c", KMonday + 7200, 1000)}, Options());
    EXPECT_EQ(later.EntriesUpdated, 1);
    EXPECT_EQ(later.TripsNew, 1);
    // The list held just c, so the other three trips and their 15 km come from the data stored
    // with the entry.
    EXPECT_EQ(Entry(DayId(3)).Title, QStringLiteral("4 Fahrten · 16 km"));
}

// The Monday holds one private trip, the Tuesday a private and an ordinary one, so the switch to
// skipping empties the first day and shrinks the second.
TEST_F(TrakkorImporterTest, PrivateTripsWithoutPlacesOrSkipped) {
    Trips({ApiTrip("p", KMonday, 5000, true), ApiTrip("q", KMonday + 86400, 2000, true),
           ApiTrip("r", KMonday + 86400 + 3600, 2000)},
          Options());
    EXPECT_EQ(Entry(DayId(3)).Title, QStringLiteral("Private Fahrt · 5,0 km"));
    EXPECT_TRUE(Entry(DayId(4)).Note.contains(QStringLiteral(" · privat · ")));

    // Switched to "skip": the private trips leave their day entries; a day left empty goes.
    const TTrakkorImportResult skip =
        Trips({ApiTrip("p", KMonday, 5000, true), ApiTrip("q", KMonday + 86400, 2000, true)},
              Options(true, gpSkip));
    EXPECT_EQ(skip.EntriesRemoved, 1);
    // Trip r is not in this read. It remains because the day is rebuilt from its stored trips,
    // less the private ones.
    EXPECT_EQ(skip.EntriesUpdated, 1);
    EXPECT_EQ(skip.TripsSkipped, 2);
    EXPECT_TRUE(Entry(DayId(3)).Deleted);
    EXPECT_EQ(Entry(DayId(4)).Title, QStringLiteral("Fahrt Berlin → Potsdam"));
    // The mark shows that the import removed the entry and not the user, so a later import may
    // bring it back.
    EXPECT_EQ(LoadEntryState(Store(), DayId(3)).ExtHash, QStringLiteral("removed"));
}

TEST_F(TrakkorImporterTest, TheUsersEditsAndDeletionsStay) {
    Trips({ApiTrip("a", KMonday, 5000), ApiTrip("b", KMonday + 86400, 5000)}, Options());
    TKXRepo repo(Store());
    TKXEntry edited = Entry(DayId(3));
    edited.Title = QStringLiteral("Baustelle");
    repo.SaveEntry(edited);
    repo.DeleteEntry(DayId(4));

    // Both days get a new trip. The edited day reports it as local, the deleted day as skipped,
    // and neither entry is touched.
    const TTrakkorImportResult r =
        Trips({ApiTrip("a2", KMonday + 3600, 1000), ApiTrip("b2", KMonday + 86400 + 3600, 1000)}, Options());
    EXPECT_EQ(r.TripsLocal, 1);
    EXPECT_EQ(r.TripsSkipped, 1);
    EXPECT_FALSE(r.Wrote());
    EXPECT_EQ(Entry(DayId(3)).Title, QStringLiteral("Baustelle"));
    EXPECT_TRUE(Entry(DayId(4)).Deleted);
}

TEST_F(TrakkorImporterTest, RefuelsSkipOwnDuplicatesAndFollowPortalDeletions) {
    TKXRepo repo(Store());
    TKXEntry own;
    own.VehicleId = VehicleId;
    own.Kind = ekFuel;
    own.Date = EncodeDate(2024, 6, 2);
    own.HasFuel = true;
    // Against the 40 litres imported for 3 June this is one day and 0.5 litres off, within the
    // limit of 0.8, so d counts as a duplicate. Refuel n lies four days later and is imported.
    own.Fuel.Quantity = 40.5;
    repo.SaveEntry(own);

    TTrakkorImportResult r = Fuel({ApiFueling("d", KMonday, 40), ApiFueling("n", KMonday + 3 * 86400, 40)});
    EXPECT_EQ(r.FuelDuplicates, 1);
    EXPECT_EQ(r.FuelNew, 1);
    const QString id = TrakkorFuelEntryId(Importer.Customer(), "7", "n");
    EXPECT_EQ(Entry(id).Fuel.Quantity, 40);

    // Once imported, a refuel is not tested against own ones again: the user's second entry changes nothing.
    own.Id.clear();
    own.Date = EncodeDate(2024, 6, 6);
    repo.SaveEntry(own);
    // By day and quantity this would match the user's new entry (0.5 of at most 0.82 litres
    // apart), so the missing duplicate shows that the check was left out.
    TTrakkorFueling changed = ApiFueling("n", KMonday + 3 * 86400, 41);
    changed.UpdatedAt += 10;
    r = Fuel({changed});
    EXPECT_EQ(r.FuelUpdated, 1);
    EXPECT_EQ(r.FuelDuplicates, 0);

    changed.Deleted = true;
    r = Fuel({changed});
    EXPECT_EQ(r.FuelDeleted, 1);
    EXPECT_TRUE(Entry(id).Deleted);

    // Deleted on the portal after the user edited it: kept.
    changed.Deleted = false;
    // The refuel is back on the portal. Its entry had been deleted by the import and not by the
    // user, so it can be revived and then edited.
    Fuel({changed});
    TKXEntry mine = Entry(id);
    mine.Note = QStringLiteral("Quittung fehlt");
    mine.Title = QStringLiteral("Tankstopp");
    repo.SaveEntry(mine);
    changed.Deleted = true;
    // The edit outweighs the deletion on the portal: the refuel is counted as local and the entry
    // stays.
    EXPECT_EQ(Fuel({changed}).FuelLocal, 1);
    EXPECT_FALSE(Entry(id).Deleted);
}

// Serves device 7 from a fake portal with three trips, an hour apart and ten minutes long, and one
// refuel.
class TrakkorImportDevice : public TrakkorImporterTest {
protected:
    TrakkorImportDevice() {
        Portal.AddDevice(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}});
        for (int i = 0; i < 3; ++i)
            Portal.PutTrip("7", test::FakeTrip(QStringLiteral("t%1").arg(i), KMonday + i * 3600,
                                               KMonday + i * 3600 + 600, 4000, -1, "Weg 1, 10115 Berlin",
                                               "Weg 2, 14467 Potsdam"));
        Portal.PutFueling("7", test::FakeFueling("f1", KMonday, 40, 7000));
    }
    // Makes a new api and importer each time, so two runs share nothing but the store and the
    // portal. With an empty scope list both trips and refuels are read. The default is one entry
    // per trip, which gives three entries here.
    TTrakkorImportResult Import(const QStringList& scopes, bool perDay = false) {
        Portal.AddKey(KKey, {"7"}, scopes);
        TTrakkorApi api(Portal.BaseUrl(), KKey);
        TTrakkorImporter importer(Store(), &api, api.Me());
        TTrakkorDevice device;
        device.Id = QStringLiteral("7");
        return importer.ImportDevice(device, VehicleId, Options(perDay));
    }
    // Progress is kept per device: the setting is the name with the device id 7 appended.
    QString Mark(const char* name) { return GetSetting(Store(), QString::fromLatin1(name) + "7"); }

    test::TRecordedSleeps Sleeps;
    TFakeTrakkorPortal Portal;
};

TEST_F(TrakkorImportDevice, RoutesUntilTheRateLimitThenWithout) {
    int tracks = 0;
    Portal.SetOverride([&](const TFakeTrakkorPortal::TRequest& r)
                           -> std::optional<TFakeTrakkorPortal::TAnswer> {
        // The counter rises for route requests alone, because the path is tested first. The first
        // route is answered normally, as nullopt leaves the answer to the portal, and the second
        // is refused.
        if (r.Path().endsWith(QLatin1String("/track")) && ++tracks > 1)
            return TFakeTrakkorPortal::TAnswer(429, R"({"error":"rate_limited"})", {{"Retry-After", "120"}});
        return std::nullopt;
    });
    const TTrakkorImportResult r = Import({});
    // A missing route does not cost the trip: all three entries are written, one of them with its
    // route.
    EXPECT_EQ(r.EntriesNew, 3);
    EXPECT_EQ(r.Tracks, 1);
    EXPECT_EQ(Portal.CountOf("/track"), 2); // none after the refusal
    EXPECT_EQ(r.FuelNew, 1);
    // The refusal asks for a wait of 120 seconds. The import goes on without routes instead of
    // waiting.
    EXPECT_TRUE(Sleeps.Waits().empty());
}

TEST_F(TrakkorImportDevice, ScopesAndARefusedRefuelList) {
    const TTrakkorImportResult onlyFuel = Import({"fuel"});
    // Without the scope for trips the list is not even requested, so no refusal has to be handled.
    EXPECT_EQ(Portal.CountOf("/trips"), 0);
    EXPECT_EQ(onlyFuel.FuelNew, 1);
    EXPECT_EQ(onlyFuel.Tracks, 0);

    Portal.SetOverride(
        [](const TFakeTrakkorPortal::TRequest& r) -> std::optional<TFakeTrakkorPortal::TAnswer> {
            if (r.Path().endsWith(QLatin1String("/fuelings")))
                return TFakeTrakkorPortal::TAnswer(403, R"({"error":"scope"})");
            return std::nullopt;
        });
    // This run reads trips for the first time. The refused refuel list must neither end the import
    // nor move the refuel mark, or changes made in between would be passed over at the next run.
    const TTrakkorImportResult refused = Import({});
    EXPECT_EQ(refused.TripsNew, 3);
    EXPECT_EQ(refused.FuelNew + refused.FuelDeleted, 0);
    EXPECT_EQ(Mark("trakkor.fsince."), QString::number(KMonday)); // left where the first read put it
}

TEST_F(TrakkorImportDevice, MarksFollowServerTimeElseNewestChange) {
    Import({});
    // The portal gives no server time yet, so the mark is the latest change among the trips: the
    // third starts two hours after KMonday and ends 600 seconds later.
    EXPECT_EQ(Mark("trakkor.since."), QString::number(KMonday + 2 * 3600 + 600)); // newest updated_at
    EXPECT_FALSE(Mark("trakkor.full.").isEmpty());

    Portal.SetServerTime(KMonday + 99999);
    // Drops the requests of the first run, so the search below finds the trip list of the second.
    Portal.ClearRequests();
    Import({});
    EXPECT_EQ(Mark("trakkor.since."), QString::number(KMonday + 99999));
    const auto requests = Portal.Requests();
    const auto trips = std::find_if(requests.begin(), requests.end(),
                                    [](const auto& r) { return r.Path().endsWith(QLatin1String("/trips")); });
    // Has to stop the test, because the iterator is dereferenced next.
    ASSERT_NE(trips, requests.end());
    // The request carries the mark from the first run; the server time replaces it for the run
    // after this one.
    EXPECT_EQ(trips->Query(QStringLiteral("since")),
              QString::number(KMonday + 2 * 3600 + 600)); // incremental
}

TEST_F(TrakkorImportDevice, CancelPointStopsAndKeepsWhatWasWritten) {
    // Built by hand instead of through Import, because the cancel callback has to be set before
    // the device is imported.
    TTrakkorApi api(Portal.BaseUrl(), KKey);
    Portal.AddKey(KKey, {"7"});
    TTrakkorImporter importer(Store(), &api, TTrakkorMe{});
    int asked = 0;
    // The first three questions are answered with no and the fourth with yes, by which time at
    // least one entry is stored.
    importer.Cancelled = [&] { return ++asked > 3; }; // after the list, the first trip and its route
    TTrakkorDevice device;
    device.Id = QStringLiteral("7");
    EXPECT_THROW(importer.ImportDevice(device, VehicleId, Options(false)), EGpsCancelled);
    EXPECT_GE(Count("SELECT COUNT(*) FROM entry WHERE deleted = 0"), 1);
    // With the mark still empty the next run reads the list from the start again. The entries
    // already written are then met under their computed ids and not added twice.
    EXPECT_TRUE(Mark("trakkor.since.").isEmpty()); // not advanced
}

} // namespace
} // namespace kx
