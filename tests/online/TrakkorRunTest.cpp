/*
 * Runs the whole GPS import against a fake portal with three devices and checks what it leaves in
 * the entry and settings tables. A test that imports first stores a key, then maps devices to the
 * vehicle where the key does not do so itself, then calls Run and reads the result, the trakkor.*
 * settings and the entry counts. The settings carry state from one run to the next: keys,
 * mappings, cached devices and the trakkor.since marks. Later tests call the same functions
 * through the pages' layer, where a change must be written whole and announced once.
 */
#include "online/TrakkorRun.h"

#include "catalog/App.h"
#include "online/TrakkorPortal.h"
#include "online/TrakkorSave.h"
#include "tests/online/TrakkorFixture.h"
#include "tests/support/FakeTrakkorPortal.h"
#include "tests/support/UseCaseProbe.h"
#include "tests/sync/CloudTestSupport.h"

namespace kx {
namespace {

using test::KMonday;
using test::TFakeTrakkorPortal;

// The account key opens devices 7, 8 and 9, the vehicle key only 7. Device 7 is therefore
// reachable through both, which lets a test check that it is still fetched only once.
const QString KAccount = QStringLiteral("trk_live_0123456789abcdefghijABCDEFGHIJ0123456789");
const QString KVehicleKey = QStringLiteral("trk_live_9876543210abcdefghijABCDEFGHIJ0123456789");

// A test starts with the portal's address stored but neither a key nor a mapping, so it has to
// connect and map before Run can import anything.
class TrakkorRunTest : public test::TrakkorFixture {
protected:
    TrakkorRunTest() {
        SetSetting(Store(), QStringLiteral("trakkor.base_url"), Portal.BaseUrl());
        for (const char* id : {"7", "8", "9"}) {
            Portal.AddDevice(QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                                         {QStringLiteral("name"), QStringLiteral("Gerät ") + id}});
            // The two trips start an hour apart on the same day, so a device yields one entry when
            // set to one per day and two when set to one per trip. Ids such as "7-0" and "7-1"
            // keep the trips of different devices apart.
            for (int i = 0; i < 2; ++i)
                Portal.PutTrip(id, test::FakeTrip(QStringLiteral("%1-%2").arg(id).arg(i), KMonday + i * 3600,
                                                  KMonday + i * 3600 + 600, 4000));
        }
        Portal.AddKey(KAccount, {"7", "8", "9"});
        Portal.AddKey(KVehicleKey, {"7"});
    }
    // The fixed date keeps the outcome independent of the day the tests are run on. By default an
    // empty function is passed on as the cancel check, so the import must cope with having none.
    TTrakkorRunResult Run(std::function<bool()> cancelled = nullptr) {
        return RunTrakkorImport(Store(), nullptr, Progress, std::move(cancelled), EncodeDate(2024, 6, 1));
    }
    QString Setting(const char* key) { return GetSetting(Store(), QString::fromLatin1(key)); }
    // Leaves out rows flagged as deleted, so an entry that is only marked and not erased drops out
    // of the count too.
    int64_t Entries() { return Count("SELECT COUNT(*) FROM entry WHERE deleted = 0"); }

    test::TRecordedSleeps Sleeps;
    TFakeTrakkorPortal Portal;
    QStringList Texts;
    std::function<void(const QString&)> Progress = [this](const QString& t) { Texts += t; };
};

TEST_F(TrakkorRunTest, WithoutKeyNothingRunsAndNothingIsStored) {
    // The constructor has already stored the portal address, so the test compares with this count
    // instead of expecting an empty table.
    const int64_t settings = Count("SELECT COUNT(*) FROM settings");
    TTrakkorRunResult r = Run();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorKind, geNoKey);
    EXPECT_EQ(r.Error, QStringLiteral("Noch kein Trakkor-Schlüssel eingetragen."));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM settings"), settings);

    // The key is written straight into the settings after its vehicle is deleted, because
    // connecting it would contact the portal. The leftover row still makes HasTrakkorKey true, yet
    // the run must end as if there were no key and send no request.
    TKXRepo(Store()).DeleteVehicle(VehicleId);
    SetSetting(Store(), "trakkor.vkey." + VehicleId, KVehicleKey); // a key of a deleted vehicle
    EXPECT_TRUE(HasTrakkorKey(Store()));
    EXPECT_EQ(Run().ErrorKind, geNoKey);
    EXPECT_TRUE(Portal.Requests().empty());
}

// Covers the three states of a device: 7 is mapped and reachable through two keys, 8 is explicitly
// set to "-", and 9 has no mapping. Only 7 may be fetched, and its trip list only once.
TEST_F(TrakkorRunTest, MappingsDecideAndEachDeviceRunsOnce) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    EXPECT_EQ(CachedTrakkorDevices(Store()).size(), 3u);
    EXPECT_EQ(CachedTrakkorMe(Store()).CustomerName, QStringLiteral("Fuhrpark Test"));
    SetMappedVehicle(Store(), "7", VehicleId);
    SetMappedVehicle(Store(), "8", "-");
    // The surrounding blanks, the "Bearer" prefix and the line break must be gone before the key
    // is stored, as the next check compares it with the bare key.
    ConnectTrakkorKey(Store(), nullptr, " Bearer " + KVehicleKey + "\n", VehicleId); // maps 7 to the vehicle
    EXPECT_EQ(GetSetting(Store(), "trakkor.vkey." + VehicleId), KVehicleKey);
    ASSERT_EQ(TrakkorVehicleKeys(Store()).size(), 1u);
    EXPECT_EQ(VehicleDevices(Store(), VehicleId).size(), 2u); // its own key's and the mapped account device

    const TTrakkorRunResult r = Run();
    EXPECT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Devices, 1);
    EXPECT_EQ(r.Total.TripsNew, 2);
    EXPECT_EQ(Portal.CountOf("/devices/7/trips"), 1);
    EXPECT_EQ(Portal.CountOf("/devices/8/"), 0);
    EXPECT_EQ(Portal.CountOf("/devices/9/"), 0);
    EXPECT_EQ(Setting("trakkor.last_result"), QStringLiteral("2 Fahrten übernommen"));
    EXPECT_TRUE(Setting("trakkor.last_error").isEmpty());
    EXPECT_FALSE(Setting("trakkor.last_ok").isEmpty());
    EXPECT_EQ(CountTrakkorEntries(Store(), "7"), 1); // both trips on one day
    EXPECT_EQ(TrakkorTripTitles(Store(), VehicleId).size(), 1);
    EXPECT_EQ(MappedTrakkorDeviceCount(Store()), 1); // "-" maps nothing
    EXPECT_FALSE(Texts.isEmpty());
}

// One key failing must not keep the others from running: device 7 is still imported through the
// vehicle key. The run as a whole nevertheless counts as failed, and the later success does not
// overwrite the account key's error.
TEST_F(TrakkorRunTest, RevokedAccountKeyStillRunsTheVehicleKeys) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    ConnectTrakkorKey(Store(), nullptr, KVehicleKey, VehicleId);
    Portal.RevokeKey(KAccount);
    const TTrakkorRunResult r = Run();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorKind, geAuth);
    EXPECT_EQ(r.Error, QStringLiteral("Trakkor: Der Schlüssel wurde widerrufen."));
    EXPECT_EQ(r.Devices, 1);
    EXPECT_EQ(Entries(), 1);
    // The time of the last good run stays empty although an entry was written, since one of the
    // keys failed.
    EXPECT_TRUE(Setting("trakkor.last_ok").isEmpty());
    EXPECT_EQ(Setting("trakkor.last_error"), r.Error);
}

TEST_F(TrakkorRunTest, ErrorsThatStopTheRunKeepWhatCameBefore) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    SetMappedVehicle(Store(), "7", VehicleId);
    SetMappedVehicle(Store(), "9", VehicleId);
    const struct {
        const char* Name;
        int Status;
        const char* Body;
        TGpsRunError Kind;
    } rows[] = {
        {"rate", 429, R"({"error":"rate_limited"})", geRateLimit},
        {"not configured", 503, R"({"error":"not_configured"})", geNotConfigured},
        {"server", 500, "", geOther},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // An empty device id removes the entries of all devices. Without this, device 7's trips
        // would be unchanged from the second row on, and the check for two new trips would fail.
        RemoveTrakkorEntries(Store(), {});
        // The lambda holds the loop's row by reference, so it is replaced in each pass and has to
        // be cleared after the loop. Returning nullopt lets the portal give its normal answer, so
        // only device 9 fails.
        Portal.SetOverride(
            [&](const TFakeTrakkorPortal::TRequest& q) -> std::optional<TFakeTrakkorPortal::TAnswer> {
                if (q.Path().contains(QLatin1String("/devices/9/")))
                    return TFakeTrakkorPortal::TAnswer(row.Status, row.Body, {{"Retry-After", "120"}});
                return std::nullopt;
            });
        const TTrakkorRunResult r = Run();
        EXPECT_EQ(r.ErrorKind, row.Kind);
        EXPECT_FALSE(r.Error.isEmpty());
        EXPECT_EQ(r.Total.TripsNew, 2); // device 7 came first
        // A stopped run stores both texts: what was imported up to the error and the error itself.
        EXPECT_EQ(Setting("trakkor.last_result"), QStringLiteral("2 Fahrten übernommen"));
        EXPECT_EQ(Setting("trakkor.last_error"), r.Error);
    }

    Portal.SetOverride(nullptr);
    // The cancel check says yes the first time it is asked. A cancelled run reports its own error
    // kind and text, so it can be told from a failed one.
    const TTrakkorRunResult cancelled = Run([] { return true; });
    EXPECT_EQ(cancelled.ErrorKind, geCancelled);
    EXPECT_EQ(cancelled.Error, QStringLiteral("Abruf abgebrochen"));
}

// Changing a device from day entries to trip entries removes its day entries, except those the
// user has edited. The next run then writes the trips one by one beside the kept day.
TEST_F(TrakkorRunTest, SwitchingToTripEntriesKeepsEditedDays) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    SetMappedVehicle(Store(), "7", VehicleId);
    SetMappedVehicle(Store(), "9", VehicleId);
    ASSERT_TRUE(Run().Ok);
    EXPECT_EQ(Entries(), 2); // one day entry per device

    TKXRepo repo(Store());
    // The id of a day entry follows from the portal's domain, the device and the day, so the test
    // can load the entry without searching for it.
    const QString edited = TrakkorDayEntryId(TrakkorDomain(Portal.BaseUrl()), "9", EncodeDate(2024, 6, 3));
    TKXEntry e = *repo.EntryWithDetails(edited);
    e.Title = QStringLiteral("Lieferung");
    repo.SaveEntry(e);

    TTrakkorOptions opts = LoadTrakkorOptions(Store(), "9", EncodeDate(2024, 6, 1));
    opts.PerDay = false;
    // The return value is the number of entries removed: 0 for device 9, whose only day was
    // edited, and 1 for device 7.
    EXPECT_EQ(SaveTrakkorOptions(Store(), "9", opts, EncodeDate(2024, 6, 1)), 0); // only the edited one
    opts = LoadTrakkorOptions(Store(), "7", EncodeDate(2024, 6, 1));
    opts.PerDay = false;
    EXPECT_EQ(SaveTrakkorOptions(Store(), "7", opts, EncodeDate(2024, 6, 1)), 1);
    // With the mark gone, the next run fetches the trips from before the change again; otherwise
    // the removed day would not come back as trips.
    EXPECT_TRUE(GetSetting(Store(), "trakkor.since.7").isEmpty());
    EXPECT_FALSE(repo.LoadEntry(edited)->Deleted);

    const TTrakkorRunResult r = Run();
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Total.EntriesNew, 4); // per trip now
    // Four new entries, two for each of devices 7 and 9, plus the edited day entry that was kept.
    EXPECT_EQ(Entries(), 5);
    EXPECT_EQ(repo.LoadEntry(edited)->Title, QStringLiteral("Lieferung"));
}

// Disconnecting drops the key, the cached devices and the marks but keeps the mapping and the
// entries. Connecting again is therefore enough to resume, without mapping the device anew.
TEST_F(TrakkorRunTest, DisconnectAndConnectAgainImportsNothingTwice) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    SetMappedVehicle(Store(), "7", VehicleId);
    ASSERT_TRUE(Run().Ok);
    DisconnectTrakkor(Store());
    EXPECT_FALSE(HasTrakkorKey(Store()));
    EXPECT_TRUE(CachedTrakkorDevices(Store()).empty());
    EXPECT_TRUE(GetSetting(Store(), "trakkor.since.7").isEmpty());
    EXPECT_EQ(MappedVehicle(Store(), "7"), VehicleId);

    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    const TTrakkorRunResult again = Run();
    // The mark is gone, so both trips are fetched a second time. They are recognised as already
    // stored and counted as unchanged, which leaves the single day entry as it was.
    EXPECT_EQ(again.Total.TripsNew, 0);
    EXPECT_EQ(again.Total.TripsUnchanged, 2);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(Setting("trakkor.last_result"), QStringLiteral("Keine neuen Fahrten"));

    EXPECT_EQ(RemoveTrakkorEntries(Store(), "7"), 1);
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(Run().Total.EntriesNew, 1); // removed by the user's action: the import may bring it back
}

// The portal does not know this key, so connecting throws, and neither the key nor the account
// data may remain in the settings.
TEST_F(TrakkorRunTest, FailedConnectionStoresNothing) {
    EXPECT_THROW(ConnectTrakkorKey(Store(), nullptr, QStringLiteral("trk_live_unknown"), {}), ETrakkorAuth);
    EXPECT_FALSE(HasTrakkorKey(Store()));
    EXPECT_TRUE(Setting("trakkor.me").isEmpty());

    ConnectTrakkorKey(Store(), nullptr, KVehicleKey, VehicleId);
    // Forgetting a vehicle key also removes the mapping that connecting it had made, whereas
    // DisconnectTrakkor leaves a mapping set by hand in place.
    ForgetVehicleKey(Store(), VehicleId);
    EXPECT_FALSE(HasTrakkorKey(Store()));
    EXPECT_TRUE(MappedVehicle(Store(), "7").isEmpty());
}

// The language is global state, so each block sets the one it expects and the test ends in German,
// which the other tests' texts rely on.
TEST(TrakkorRunTexts, SummaryUrlAndScopes) {
    SetLanguage(QStringLiteral("de"));
    TTrakkorImportResult r;
    EXPECT_EQ(TrakkorResultText(r), QStringLiteral("Keine neuen Fahrten"));
    // Only counts above zero appear in the text, and each noun follows its number: "1 Fahrt" here,
    // "4 Fahrten" below.
    r.TripsNew = 1;
    r.TripsUpdated = 2;
    r.FuelDuplicates = 3;
    EXPECT_EQ(TrakkorResultText(r),
              QStringLiteral("1 Fahrt übernommen, 2 aktualisiert, 3 Tankvorgänge schon erfasst"));
    r = {};
    r.TripsNew = 4;
    r.FuelNew = 1;
    // Locally changed trips and refuels are added up into one figure, 1 + 1 = 2 entries kept.
    r.TripsLocal = 1;
    r.FuelLocal = 1;
    EXPECT_EQ(TrakkorResultText(r),
              QStringLiteral(
                  "4 Fahrten übernommen, 1 Tankvorgang übernommen, 2 lokal geänderte Einträge behalten"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(TrakkorResultText({}), QStringLiteral("No new trips"));
    // Scope names match regardless of case, and an unknown one is returned as it is instead of as
    // an empty text.
    EXPECT_EQ(KeyScopeText(QStringLiteral("TRACK")), QStringLiteral("Positions (route)"));
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(KeyScopeText(QStringLiteral("odometer")), QStringLiteral("Zählerstand"));
    EXPECT_EQ(KeyScopeText(QStringLiteral("other")), QStringLiteral("other"));

    // An empty address falls back to a default one. A typed address loses its blanks and its
    // closing slash, so the path is not joined with two slashes.
    EXPECT_TRUE(PortalTripsUrl({}).endsWith(QStringLiteral("/fahrten")));
    EXPECT_EQ(PortalTripsUrl(QStringLiteral(" https://p.example/ ")),
              QStringLiteral("https://p.example/fahrten"));
    // An unreadable cache gives an empty list and no exception, so a damaged setting does not stop
    // the caller.
    EXPECT_TRUE(TrakkorDevicesFromJson(QStringLiteral("{nonsense")).empty());
}

TEST(TrakkorRunTexts, CachesReadBack) {
    TTrakkorMe me;
    me.KeyType = QStringLiteral("account");
    me.CustomerName = QStringLiteral("Müller GmbH");
    me.Scopes = {QStringLiteral("trips"), QStringLiteral("fuel")};
    me.GroupName = QStringLiteral("Nord");
    me.LimitPerDay = 5000;
    const QString json = MeToJson(me);
    EXPECT_TRUE(json.contains(QStringLiteral("M\\u00fcller")));
    TTrakkorDevice d;
    d.Id = QStringLiteral("42");
    d.Name = QStringLiteral("Bagger");
    d.OdometerM = 5;
    d.ModelYear = 2020;
    const std::vector<TTrakkorDevice> back = TrakkorDevicesFromJson(DevicesToJson({d}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Name, d.Name);
    EXPECT_EQ(back[0].OdometerM, 5);
    EXPECT_EQ(back[0].ModelYear, 2020);
}

// The GPS page's writes fail in their last write, the marks' deletion: no entry is removed and no mark
// dropped, and nothing is announced; without the failure each announces once.
TEST_F(TrakkorRunTest, PageWritesAreAllOrNothingAndAnnouncedOnce) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    SetMappedVehicle(Store(), "7", VehicleId);
    SetMappedVehicle(Store(), "9", VehicleId);
    ASSERT_TRUE(Run().Ok);
    TKXApp app(Store());
    // Puts the entry count and the number of marks into one string, so a change in either shows up
    // as a difference.
    const auto snapshot = [this] {
        return QStringLiteral("%1 %2").arg(Entries()).arg(
            Count("SELECT COUNT(*) FROM settings WHERE key LIKE 'trakkor.since.%'"));
    };
    // Each row names the table and the kind of write that is made to fail, the change to be
    // announced and the action. The order matters: of the two day entries the first row removes
    // device 7's, which leaves exactly one for the second.
    const test::TUseCaseRow cases[] = {
        {"options with trip entries", "settings", test::TFailingWrite::fwDelete, chEntries,
         [&] {
             TTrakkorOptions options = LoadTrakkorOptions(Store(), "7", EncodeDate(2024, 6, 1));
             options.PerDay = false;
             EXPECT_EQ(SaveDeviceOptions(app, "7", options), 1);
         }},
        {"remove the imported entries", "settings", test::TFailingWrite::fwDelete, chEntries,
         [&] { EXPECT_EQ(RemoveImportedEntries(app, {}), 1); }},
    };
    test::ExpectAllOrNothing(app, snapshot, cases);
}

// The pages' face over the repository reads what the run wrote, and stores an address only when it is
// https or plain http to this machine; a refused one leaves the stored address as it was.
TEST_F(TrakkorRunTest, PortalFaceReadsTheRunAndRefusesUnsafeAddresses) {
    ConnectTrakkorKey(Store(), nullptr, KAccount, {});
    SetMappedVehicle(Store(), "7", VehicleId);
    ASSERT_TRUE(Run().Ok);
    TKXRepo repo(Store());
    const TKXTrakkorPortal portal(repo);
    EXPECT_TRUE(portal.HasAccountKey());
    EXPECT_EQ(portal.MappedVehicle("7"), VehicleId);
    EXPECT_EQ(portal.ImportedEntryCount({}), Entries());
    // The keys of the title map are entry ids, so they can be passed straight to ImportedEntry.
    const QStringList trips = portal.TripTitles(VehicleId).keys();
    ASSERT_EQ(trips.size(), 1);
    EXPECT_TRUE(portal.ImportedEntry(trips[0]).has_value());
    EXPECT_FALSE(portal.ImportedEntry("unknown").has_value());

    // The rows build on each other, because a refused address must leave the one stored by an
    // earlier row. The second row, for example, still reads the https address of the first. An
    // empty text is accepted and clears the setting.
    struct Row {
        const char* Typed;
        bool Stored;
        const char* Address; // stored afterwards
    } rows[] = {
        {" https://api.example.test ", true, "https://api.example.test"},
        {"http://api.example.test", false, "https://api.example.test"},
        {"ftp://127.0.0.1", false, "https://api.example.test"},
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
        {"", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Typed);
        // The API address and the portal address follow the same rules but are stored and read
        // through separate calls.
        EXPECT_EQ(portal.SetApiAddress(row.Typed), row.Stored);
        EXPECT_EQ(portal.ApiAddress(), row.Address);
        EXPECT_EQ(portal.SetPortalAddress(row.Typed), row.Stored);
        EXPECT_EQ(portal.PortalAddress(), row.Address);
    }
}

} // namespace
} // namespace kx
