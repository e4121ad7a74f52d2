/*
 * Checks how portal trips and refuels turn into entry contents and how those contents are written
 * to the store. The first tests are plain function calls: trips go through the ext data JSON and
 * back, or through the builders that make title, note, counter and purpose. The upsert tests add a
 * migrated store from the fixture and follow one entry through its states. They share the entry id
 * e1, so the order of the steps inside a test matters: each outcome depends on what the step
 * before it left stored.
 */
#include "online/TrakkorContent.h"

#include "tests/online/TrakkorFixture.h"

namespace kx {
namespace {

using test::KMonday;

// Times are unix seconds, so 20 minutes become StartAt + 1200. UpdatedAt is set to the end of the
// trip, which gives equal arguments equal trips; the upsert test needs that to get an unchanged
// result from two separate calls. Fields not set here keep the defaults of the struct.
TGpsTripData Trip(const QString& id, qint64 start, qint64 minutes, qint64 metres, const QString& from = {},
                  const QString& to = {}) {
    TGpsTripData t;
    t.Id = id;
    t.StartAt = start;
    t.EndAt = start + minutes * 60;
    t.DistanceM = metres;
    t.FromAddr = from;
    t.ToAddr = to;
    t.UpdatedAt = t.EndAt;
    return t;
}

// The values come back in the expectations: c1 as the CounterId of the entry, energy.diesel as the
// fuel of a refuel that names none itself. The vehicle id v1 is replaced by TripEntry.
TGpsVehicleCounter KmCounter() {
    return {QStringLiteral("v1"), QStringLiteral("c1"), ckKm, QStringLiteral("energy.diesel")};
}

// The entry id is fixed to e1, so repeated calls describe the same entry and an upsert meets the
// row written before. A test that writes to the store must pass a vehicle that exists there.
TGpsEntryContent TripEntry(const std::vector<TGpsTripData>& trips, const QString& vehicleId = "v1") {
    TGpsVehicleCounter counter = KmCounter();
    counter.VehicleId = vehicleId;
    return BuildTripEntryContent(QStringLiteral("e1"), counter, QStringLiteral("7"),
                                 QStringLiteral("portal.test"), trips, true,
                                 TTrakkorOptions::Defaults(EncodeDate(2024, 6, 1)));
}

TEST(TrakkorExtData, WritesEscapedAndReadsBack) {
    // Umlauts, a comma and further down a quoted driver name are chosen because they need escaping
    // or could upset a careless writer.
    TGpsTripData t = Trip(QStringLiteral("t1"), KMonday, 30, 12345, QStringLiteral("Münchner Str. 1, Köln"));
    t.HasFrom = true;
    t.FromLat = 50937531;
    t.FromLng = -6960279;
    // Zero is a real reading and must be written as "os":0. The end reading stays unset, so "oe"
    // must be missing and come back as -1.
    t.OdoStartM = 0;
    t.IsPrivate = true;
    t.Driver = QStringLiteral("Jörg \"J\"");
    t.Polyline = QStringLiteral("_p~iF~ps|U");
    TGpsExtData data;
    data.Customer = QStringLiteral("portal.test");
    data.Device = QStringLiteral("7");
    data.Mode = QStringLiteral("day");
    data.Day = QStringLiteral("2024-06-03");
    data.Trips = {t};

    const QString json = ExtDataToJson(data);
    // The prefix is compared as text, so the order of the members is part of what is pinned here
    // and not just their values.
    EXPECT_TRUE(json.startsWith(QStringLiteral(R"({"v":1,"src":"trakkor","cust":"portal.test","dev":"7",)"
                                               R"("mode":"day","day":"2024-06-03","trips":[{"id":"t1",)")))
        << json.toStdString();
    // The literal is raw: the text must hold a backslash followed by u00fc, not the letter ü
    // itself.
    EXPECT_TRUE(json.contains(QStringLiteral(R"("fa":"M\u00fcnchner Str. 1, K\u00f6ln")")));
    EXPECT_TRUE(json.contains(QStringLiteral(R"("fp":[50937531,-6960279],"m":12345,"os":0,"p":1,)")));
    EXPECT_FALSE(json.contains(QStringLiteral(R"("oe")"))); // -1: none given
    // The whole text must be printable ASCII, which also rules out line breaks and tabs inside the
    // JSON.
    for (const QChar c : json)
        EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() <= 0x7E);

    const TGpsExtData back = ParseExtData(json);
    ASSERT_EQ(back.Trips.size(), 1u);
    EXPECT_TRUE(SameTripData(back.Trips[0], t));
    // The route gets a check of its own, so that the test covers it whatever SameTripData
    // compares.
    EXPECT_EQ(back.Trips[0].Polyline, t.Polyline);
    EXPECT_EQ(back.Trips[0].OdoEndM, -1);
    EXPECT_EQ(back.Day, data.Day);
    EXPECT_EQ(back.DistanceM(), 12345);
    EXPECT_TRUE(back.HasTrack());

    // In fuel mode the text ends right after the fuel id and its update time: no day and no trips
    // follow.
    TGpsExtData fuel;
    fuel.Mode = QStringLiteral("fuel");
    fuel.FuelId = QStringLiteral("f9");
    fuel.FuelUpdated = 17;
    EXPECT_TRUE(ExtDataToJson(fuel).endsWith(QStringLiteral(R"("mode":"fuel","fid":"f9","u":17})")));
}

TEST(TrakkorExtData, UnreadableOrOddMembersFallBack) {
    // Text that is empty, of another JSON type or broken must give an empty result without
    // throwing, because an exception would fail the test.
    for (const char* text : {"", "[1,2]", "{broken", "null"})
        EXPECT_TRUE(ParseExtData(QString::fromUtf8(text)).Trips.empty()) << text;
    // One bad member must not cost the whole trip: each falls back by itself. The trailing 7 is no
    // object and is dropped, which leaves one trip.
    const TGpsExtData data = ParseExtData(QStringLiteral(
        R"({"trips":[{"id":"a","s":"12","e":1.5,"fp":[1,2,3],"tp":[1,"x"],"p":0,"ap":2,"os":-7,"he":"-2"},7]})"));
    ASSERT_EQ(data.Trips.size(), 1u);
    const TGpsTripData& t = data.Trips[0];
    EXPECT_EQ(t.StartAt, 12); // numbers are read through their text
    EXPECT_EQ(t.EndAt, 0);    // not an integer
    EXPECT_FALSE(t.HasFrom);  // three values
    // Two values are enough for the position to count as given; the unreadable second one is then
    // read as 0.
    EXPECT_TRUE(t.HasTo);
    EXPECT_EQ(t.ToLng, 0);
    EXPECT_FALSE(t.IsPrivate);
    EXPECT_TRUE(t.AddressPending);
    EXPECT_EQ(t.OdoStartM, -1); // below zero: no reading, as when left out
    EXPECT_EQ(t.HoursEndS, -1);
}

TEST(TrakkorExtData, APortalTripWithReadingsBelowZeroReadsBackTheSame) {
    // The import compares the stored trips with the portal's: a trip that reads back different is taken
    // as changed at every run and its route fetched again.
    TTrakkorTrip trip;
    trip.Id = QStringLiteral("t1");
    trip.StartAt = KMonday;
    trip.EndAt = KMonday + 600;
    trip.OdoStartM = -20;
    trip.HoursEndS = -3;
    TGpsExtData data;
    data.Mode = QStringLiteral("day");
    // Parsing gives -1 for a reading below zero, as the test before shows, so the -20 and -3 from
    // the portal must not end up as a difference between the two sides.
    data.Trips = {TripDataFromApi(trip)};
    const TGpsExtData back = ParseExtData(ExtDataToJson(data));
    ASSERT_EQ(back.Trips.size(), 1u);
    EXPECT_TRUE(SameTripData(back.Trips[0], data.Trips[0]));
}

// The town is found behind the postal code, with or without a country prefix such as A- or CH-,
// and a trailing country or comma does not disturb it. A postal code with no town gives an empty
// text, while a single part without a code is returned whole.
TEST(TrakkorEntryText, ShortAddressKeepsTheTown) {
    const struct {
        const char* Address;
        const char* Town;
    } rows[] = {
        {"Hauptstr. 1, 10115 Berlin, Deutschland", "Berlin"},
        {"Ringweg 3, A-1010 Wien, Österreich, ", "Wien"},
        {"Bahnhofstr. 9, CH-8001 Zürich, Schweiz", "Zürich"},
        {"Marktplatz 2, 80331 München", "München"},
        {"12345, Germany", ""},
        {"Feldweg", "Feldweg"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShortAddress(QString::fromUtf8(row.Address)), QString::fromUtf8(row.Town)) << row.Address;
}

TEST(TrakkorEntryText, TitlesNotesAndDistances) {
    const qint64 t0 = KMonday; // 12:00 local
    const TGpsEntryContent two =
        TripEntry({Trip("a", t0, 20, 5000, "Weg 1, 10115 Berlin", "Str 2, 14467 Potsdam"),
                   Trip("b", t0 + 3600, 15, 7300)});
    // 5000 m + 7300 m = 12.3 km, shown without decimals as 12 km, while the single trips in the
    // note keep one decimal.
    EXPECT_EQ(two.Title, QStringLiteral("2 Fahrten · 12 km"));
    // One line per trip. The second trip has no addresses, so its route part is left out together
    // with its separator.
    EXPECT_EQ(two.Note, QStringLiteral("12:00–12:20 · Berlin → Potsdam · 5,0 km\n13:00–13:15 · 7,3 km"));
    EXPECT_EQ(two.TimeText, QStringLiteral("12:00"));
    // The span of the entry runs from the start of the first trip to the end of the last, here
    // 12:00 to 13:15, with the gap between the trips included.
    EXPECT_EQ(two.Trip.StartAt, QStringLiteral("2024-06-03T12:00:00"));
    EXPECT_EQ(two.Trip.EndAt, QStringLiteral("2024-06-03T13:15:00"));

    // With one address known there is no route to show, so the title falls back to the distance;
    // with both towns the route takes its place.
    EXPECT_EQ(TripEntry({Trip("a", t0, 20, 8500, "Berlin")}).Title, QStringLiteral("Fahrt · 8,5 km"));
    EXPECT_EQ(TripEntry({Trip("a", t0, 20, 8500, "Berlin", "Potsdam")}).Title,
              QStringLiteral("Fahrt Berlin → Potsdam"));
    TGpsTripData privateTrip = Trip("a", t0, 20, 8500);
    privateTrip.IsPrivate = true;
    const TGpsEntryContent own = TripEntry({privateTrip});
    EXPECT_EQ(own.Title, QStringLiteral("Private Fahrt · 8,5 km"));
    EXPECT_EQ(own.Trip.PurposeId, QStringLiteral("use.private"));
    // The note has one line for each trip, so section() picks the first, where the private trip is
    // marked by a word of its own.
    EXPECT_EQ(TripEntry({privateTrip, Trip("b", t0 + 3600, 5, 1000)}).Note.section(u'\n', 0, 0),
              QStringLiteral("12:00–12:20 · privat · 8,5 km"));

    // 16094 m / 1609.344 = 10.0003 miles, shown as 10.
    EXPECT_EQ(TrakkorDistanceText(16094, ckMiles), QStringLiteral("10 mi"));
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(TripEntry({Trip("a", t0, 20, 8500)}).Title, QStringLiteral("Trip · 8.5 km"));
    // The language stays set after the test, and the German expectations above choose none
    // themselves, so it has to be put back.
    SetLanguage(QStringLiteral("de"));
}

TEST(TrakkorEntryContent, CountersDriversAndPurpose) {
    TGpsTripData a = Trip("a", KMonday, 20, 5000);
    a.OdoStartM = 120000;
    a.OdoEndM = 125000;
    a.Driver = QStringLiteral("Ana");
    a.DriveType = QStringLiteral("business");
    TGpsTripData b = Trip("b", KMonday + 3600, 20, 5000);
    b.OdoStartM = 125000;
    b.OdoEndM = 130049;
    b.Driver = QStringLiteral("Ben");
    b.DriveType = QStringLiteral("business");
    // A copy of b with another driver: Ana now drives two of the three trips but must be named
    // once.
    TGpsTripData c = b;
    c.Id = QStringLiteral("c");
    c.Driver = QStringLiteral("Ana");
    const TGpsEntryContent e = TripEntry({a, b, c});
    // Readings are in metres and the entry counts in km: from 120000 m at the start of a to 130049
    // m at the end of b and c.
    EXPECT_EQ(e.Trip.CounterFrom, 120);
    EXPECT_EQ(e.Trip.CounterTo, 130); // 1300.49 tenths round to 1300
    EXPECT_EQ(e.CounterValue, 130);
    EXPECT_EQ(e.CounterId, QStringLiteral("c1"));
    EXPECT_EQ(e.Trip.Driver, QStringLiteral("Ana, Ben"));
    EXPECT_EQ(e.Trip.PurposeId, QStringLiteral("use.business"));

    b.OdoEndM = 90000; // the end reading below the start: the start is dropped
    b.DriveType = QStringLiteral("commute");
    const TGpsEntryContent back = TripEntry({a, b});
    // The start of 120 km lies above the end of 90 km. The end is kept as the counter value and
    // the start becomes 0, so the entry shows no span that runs backwards.
    EXPECT_EQ(back.Trip.CounterFrom, 0);
    EXPECT_EQ(back.Trip.CounterTo, 90);
    EXPECT_TRUE(back.Trip.PurposeId.isEmpty()); // the trips disagree
}

TEST(TrakkorEntryContent, RefuelAmountPriceAndEnergy) {
    TTrakkorFueling f;
    f.Id = QStringLiteral("f1");
    f.FueledAt = KMonday;
    f.CostCents = 2500;
    // No litres but a cost: the unit price must come out as 0 instead of a division by zero, and
    // the amount is still taken over.
    f.Liters = 0;
    f.OdometerM = 123456789;
    const TTrakkorOptions opts = TTrakkorOptions::Defaults(EncodeDate(2024, 6, 1));
    const TGpsEntryContent free = BuildFuelEntryContent("x", KmCounter(), "7", "portal.test", f, opts);
    EXPECT_EQ(free.Amount, Currency::Units(25));
    EXPECT_EQ(free.Fuel.UnitPrice.Raw(), 0);
    // 123456789 m are 123456.789 km, rounded to tenths.
    EXPECT_EQ(free.CounterValue, 123456.8);
    // FuelType is empty here, so the energy comes from the counter; further down e10 overrides it.
    EXPECT_EQ(free.Fuel.EnergyId, QStringLiteral("energy.diesel"));

    f.Liters = 40.004;
    f.CostCents = 7000;
    f.FuelType = QStringLiteral("e10");
    const TGpsEntryContent paid = BuildFuelEntryContent("x", KmCounter(), "7", "portal.test", f, opts);
    // 40.004 litres are stored as 40. For the price it makes no visible difference: 70 / 40.004 =
    // 1.7498, which also rounds to 1.75.
    EXPECT_EQ(paid.Fuel.Quantity, 40);
    EXPECT_EQ(paid.Fuel.UnitPrice, CurrencyFromDouble(3, 1.75));
    EXPECT_EQ(paid.Fuel.EnergyId, QStringLiteral("energy.e10"));
    EXPECT_FALSE(paid.CategoryId.isEmpty());
    EXPECT_EQ(ParseExtData(paid.ExtData).FuelId, QStringLiteral("f1"));

    // The largest possible number of cents must still give a positive amount, since a wrapped
    // product could turn negative.
    f.CostCents = std::numeric_limits<qint64>::max(); // saturates, never wraps
    EXPECT_GT(BuildFuelEntryContent("x", KmCounter(), "7", "portal.test", f, opts).Amount.Raw(), 0);
}

// Adds contents for the fixture's vehicle, which exists in the store, unlike the v1 of the tests
// above.
class TrakkorUpsert : public test::TrakkorFixture {
protected:
    // Both addresses are given, so the title is the route and stays the same when the distance
    // changes; 5000 and 9000 metres differ in other parts of the content.
    TGpsEntryContent Content(qint64 metres, const QString& polyline = {}) {
        TGpsTripData t = Trip("t1", KMonday, 20, metres, "A-Weg 1, 10115 Berlin", "B-Weg 2, 14467 Potsdam");
        t.Polyline = polyline;
        return TripEntry({t}, VehicleId);
    }
    // Saves through the repository like an edit by the user, past UpsertTrakkorEntry, which is
    // what makes the entry count as locally changed. The entry e1 must already exist, because the
    // result is dereferenced unchecked.
    void EditTitle(const QString& title) {
        TKXRepo repo(Store());
        TKXEntry e = *repo.EntryWithDetails(QStringLiteral("e1"));
        e.Title = title;
        repo.SaveEntry(e);
    }
};

// One entry passes through the outcomes in turn, so steps can't be moved or removed without
// changing the later results.
TEST_F(TrakkorUpsert, OutcomesFollowTheStoredState) {
    TKXRepo repo(Store());
    EXPECT_EQ(UpsertTrakkorEntry(Store(), Content(5000)), guInserted);
    const std::optional<TKXEntry> e = repo.EntryWithDetails(QStringLiteral("e1"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Title, QStringLiteral("Fahrt Berlin → Potsdam"));
    EXPECT_TRUE(e->HasTrip);
    EXPECT_EQ(e->Trip.PlaceTo, QStringLiteral("Potsdam"));
    EXPECT_FALSE(LoadEntryState(Store(), "e1").LocallyChanged());

    EXPECT_EQ(UpsertTrakkorEntry(Store(), Content(5000)), guUnchanged);
    EXPECT_EQ(UpsertTrakkorEntry(Store(), Content(5000, "_p~iF")), guExtOnly); // the route alone
    EXPECT_EQ(ParseExtData(LoadEntryState(Store(), "e1").ExtData).Trips[0].Polyline, QStringLiteral("_p~iF"));

    TGpsEntryContent longer = Content(5000);
    longer.Note = QStringLiteral("neu");
    EXPECT_EQ(UpsertTrakkorEntry(Store(), longer), guUpdated);
    EXPECT_EQ(repo.LoadEntry("e1")->Note, QStringLiteral("neu"));

    EditTitle(QStringLiteral("Kundenbesuch"));
    EXPECT_TRUE(LoadEntryState(Store(), "e1").LocallyChanged());
    // The portal data has changed too, but an edited entry is left as it is and the new distance
    // is not written.
    EXPECT_EQ(UpsertTrakkorEntry(Store(), Content(9000)), guLocal);
    EXPECT_EQ(repo.LoadEntry("e1")->Title, QStringLiteral("Kundenbesuch"));

    repo.DeleteEntry(QStringLiteral("e1"));
    // The entry is both edited and deleted at this point, and the deletion decides the outcome.
    // The row stays in the table with its Deleted flag set, so LoadEntry still finds it.
    EXPECT_EQ(UpsertTrakkorEntry(Store(), Content(9000)), guUserDeleted);
    EXPECT_TRUE(repo.LoadEntry("e1")->Deleted);

    MarkEntryRemoved(Store(), QStringLiteral("e1")); // as the import removes it
    // The mark is what separates the two cases: the row was deleted before as well, but now the
    // upsert may bring it back. It does so with the portal's content, so the user's title is gone
    // and the entry counts as unedited again.
    EXPECT_EQ(UpsertTrakkorEntry(Store(), Content(9000)), guRevived);
    const std::optional<TKXEntry> back = repo.LoadEntry("e1");
    EXPECT_FALSE(back->Deleted);
    EXPECT_EQ(back->Title, QStringLiteral("Fahrt Berlin → Potsdam"));
    EXPECT_FALSE(LoadEntryState(Store(), "e1").LocallyChanged());
}

TEST_F(TrakkorUpsert, FailedWriteLeavesNothing) {
    // The trigger makes the write fail at the trip row. The count of 0 then shows that the entry
    // row does not survive on its own, and that the transaction was closed.
    Store().Exec(QStringLiteral("CREATE TRIGGER no_trip BEFORE INSERT ON entry_trip BEGIN "
                                "SELECT RAISE(ABORT, 'no trips'); END"));
    EXPECT_THROW(UpsertTrakkorEntry(Store(), Content(5000)), EKXError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM entry"), 0);
    EXPECT_FALSE(Store().InTransaction());
}

TEST_F(TrakkorUpsert, OwnRefuelsWithinADayAndTwoPercent) {
    TKXRepo repo(Store());
    // Stores a refuel as if the user had entered it. With an import id the row is then turned into
    // an imported one by SQL, which relies on SaveEntry having put the new id into e.
    auto refuel = [&](TDate date, double litres, const QString& importId) {
        TKXEntry e;
        e.VehicleId = VehicleId;
        e.Kind = ekFuel;
        e.Date = date;
        e.HasFuel = true;
        e.Fuel.Quantity = litres;
        repo.SaveEntry(e);
        if (!importId.isEmpty())
            Store().Exec(QStringLiteral("UPDATE entry SET import_id = :p0 WHERE id = :p1"), {importId, e.Id});
    };
    const TDate day = EncodeDate(2024, 6, 3);
    refuel(day - 1, 40.8, {});
    refuel(day + 1, 30, QStringLiteral("trakkor:7"));
    // 2 % of 40 litres is 0.8, so 40.8 on the day before lies right on the limit and still counts.
    EXPECT_TRUE(OwnRefuelExists(day, 40.0, Store(), VehicleId));
    EXPECT_FALSE(OwnRefuelExists(day, 39.9, Store(), VehicleId));     // 40.8 is beyond 2 % of 39.9
    EXPECT_FALSE(OwnRefuelExists(day + 1, 40.0, Store(), VehicleId)); // two days later
    EXPECT_FALSE(OwnRefuelExists(day, 30.0, Store(), VehicleId));     // imported ones never count
    // A refuel without a quantity has nothing to compare and matches no entry.
    EXPECT_FALSE(OwnRefuelExists(day, 0, Store(), VehicleId));
    refuel(day, 40.81, {});
    EXPECT_FALSE(OwnRefuelExists(day + 1, 40.0, Store(), VehicleId)); // 40.81 the day before: 0.81 > 0.8
}

} // namespace
} // namespace kx
