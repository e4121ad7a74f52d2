/*
 * Checks the building blocks of the import that need neither a store nor a portal: the text form
 * of the options, the ids derived from portal ids, the change between unix and local time, and the
 * matching and ordering of devices. The functions are called directly, with the current day passed
 * in where one is needed, so the results don't depend on the clock. Several expectations are exact
 * texts, because options are read back from their text and ids must stay the same from run to run.
 */
#include "online/TrakkorImport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(TrakkorOptions, DecodeEncodeAndFallbacks) {
    const TDate today = EncodeDate(2024, 5, 1);
    // Encode writes every key, including those at their default, in a fixed order.
    EXPECT_EQ(
        TTrakkorOptions::Defaults(today).Encode(),
        QStringLiteral("from=today;date=2024-05-01;mode=day;private=noplaces;counter=1;fuel=1;track=1"));
    EXPECT_EQ(TTrakkorOptions::Decode({}, today).Encode(), TTrakkorOptions::Defaults(today).Encode());
    // With from=all there is no start day, so the date given along with it is dropped and written
    // back as an empty value.
    const TTrakkorOptions all = TTrakkorOptions::Decode("from=all;date=2024-01-01", today);
    EXPECT_EQ(all.FromKind, gfAll);
    EXPECT_EQ(all.FromDate, KNoDate);
    EXPECT_EQ(all.Encode(),
              QStringLiteral("from=all;date=;mode=day;private=noplaces;counter=1;fuel=1;track=1"));
    // Values are case-sensitive: TRIP is unknown and leaves the default of one entry per day,
    // while trip switches it off.
    EXPECT_TRUE(TTrakkorOptions::Decode("mode=TRIP", today).PerDay);
    EXPECT_FALSE(TTrakkorOptions::Decode("mode=trip", today).PerDay);
    // A word that is neither 0 nor 1 keeps the default, which is on.
    EXPECT_TRUE(TTrakkorOptions::Decode("counter=no", today).Counter);
    const TTrakkorOptions odd =
        TTrakkorOptions::Decode("from=7;date=2024;private=skip;track=0;junk;x=y", today);
    EXPECT_EQ(odd.FromKind, gfToday);
    // An unreadable date gives no date at all, unlike a missing one, which takes today as the
    // empty text above does. Unknown keys and parts without a value are passed over and don't
    // disturb the keys around them.
    EXPECT_EQ(odd.FromDate, KNoDate);
    EXPECT_EQ(odd.PrivateMode, gpSkip);
    EXPECT_FALSE(odd.Track);
    // Each value differs from its default, so a key that was lost on the way would show. The date
    // fits from=30: 1 April is 30 days before 1 May.
    const QString written =
        QStringLiteral("from=30;date=2024-04-01;mode=trip;private=skip;counter=0;fuel=0;track=0");
    EXPECT_EQ(TTrakkorOptions::Decode(written, today).Encode(), written);
    TTrakkorOptions set = TTrakkorOptions::Defaults(today);
    // Setting the kind also moves the date: 90 days before 1 May 2024 is 1 February.
    set.SetFromKind(gf90, today);
    EXPECT_EQ(set.FromDate, today - 90);
}

// The ids are computed from customer, device and item, so a second import arrives at the same
// entry instead of adding another. The literals pin the scheme: with other names or another
// namespace, entries already stored would no longer be found.
TEST(TrakkorIds, VersionFiveUuidsInTheImportsNamespace) {
    // Oracle: Python's uuid.uuid5 with the same namespace and names.
    EXPECT_EQ(TrakkorTripEntryId("a", "7", "99"), QStringLiteral("ee5adafc-09ac-5da1-a1df-5e8239ec8e97"));
    EXPECT_EQ(TrakkorDayEntryId("a", "7", EncodeDate(2026, 3, 29)),
              QStringLiteral("3ef526e5-a085-5915-a9a6-23e67c067a91"));
    EXPECT_EQ(TrakkorTripEntryId("a", "7", "99"), TrakkorTripEntryId("a", "7", "99"));
    // Both calls get the same arguments, so what kind of thing the id is for must be part of the
    // name. The same holds for a refuel and a trip that share the number 99.
    EXPECT_NE(TrakkorVehicleId("a", "7"), TrakkorCounterId("a", "7"));
    EXPECT_NE(TrakkorFuelEntryId("a", "7", "99"), TrakkorTripEntryId("a", "7", "99"));
}

// In spring the local time jumps from 01:59:59 to 03:00:00. In autumn it falls from 02:59:59 back
// to 02:00:00, so a local stamp in that hour stands for two moments and can't be turned back
// without doubt.
TEST(TrakkorTime, CentralEuropeanSummerTimeBoundaries) {
    const qint64 springChange = 1774746000; // 2026-03-29 01:00 UTC
    const qint64 autumnChange = 1792890000; // 2026-10-25 01:00 UTC
    const struct {
        qint64 Unix;
        const char* Local;
    } rows[] = {
        {springChange - 1, "2026-03-29T01:59:59"},
        {springChange, "2026-03-29T03:00:00"},
        {autumnChange - 1, "2026-10-25T02:59:59"},
        {autumnChange, "2026-10-25T02:00:00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TrakkorLocalStamp(row.Unix), QString::fromLatin1(row.Local)) << row.Unix;
    // Summer time adds two hours, which carries the moment into the next day at 01:30.
    EXPECT_EQ(TrakkorLocalDay(1782862200), EncodeDate(2026, 7, 1)); // 23:30 UTC on 30 June
    EXPECT_EQ(TrakkorLocalTime(1782862200), QStringLiteral("01:30"));
    // Zero stands for no time and gives an empty text, not a date in 1970.
    EXPECT_EQ(TrakkorLocalStamp(0), QString());
    EXPECT_EQ(TrakkorDayStartUnix(EncodeDate(2026, 7, 1)), 1782856800); // 22:00 UTC the day before
    // In winter the day starts at 23:00 UTC the day before: 23 * 3600 = 82800.
    EXPECT_EQ(TrakkorDayStartUnix(EncodeDate(2026, 1, 15)) % 86400, 82800);
}

TEST(TrakkorVehicles, SuggestionNeedsOneMatch) {
    TTrakkorDevice device;
    device.Vin = QStringLiteral("wdb 123-45");
    device.Plate = QStringLiteral("M-AB 12");
    EXPECT_EQ(NormalizeIdentKey(device.Vin), QStringLiteral("WDB12345"));
    // Starts with a value the call must overwrite, so the gmNone below shows that the reason is
    // also set when nothing matches.
    TGpsMatchReason reason = gmName;
    const std::vector<TGpsVehicleRef> twins{{"v1", "A", "MAB12", "WDB12345"}, {"v2", "B", "X", "wdb12345"}};
    // Both vehicles have the VIN of the device. The plate would fit v1 alone, yet it is not used
    // to break the tie: an ambiguous VIN ends with no suggestion.
    EXPECT_EQ(SuggestVehicle(device, twins, reason), QString());
    EXPECT_EQ(reason, gmNone);
    const std::vector<TGpsVehicleRef> one{{"v1", "A", "", "WDB-12345"}, {"v2", "B", "m ab 12", ""}};
    // The VIN points to v1 and the plate to v2; the VIN is the stronger sign.
    EXPECT_EQ(SuggestVehicle(device, one, reason), QStringLiteral("v1"));
    EXPECT_EQ(reason, gmVin);
    device.Vin = QStringLiteral("W12"); // too short: the plate decides
    EXPECT_EQ(SuggestVehicle(device, one, reason), QStringLiteral("v2"));
    EXPECT_EQ(reason, gmPlate);
}

// An odometer of -1 means no reading, so by default a device has neither plate nor counter.
TTrakkorDevice Device(const char* id, const char* name, const char* plate = "", qint64 odometer = -1) {
    TTrakkorDevice device;
    device.Id = QString::fromLatin1(id);
    device.Name = QString::fromLatin1(name);
    device.Plate = QString::fromLatin1(plate);
    device.OdometerM = odometer;
    return device;
}

TEST(TrakkorVehicles, RelevanceAndOrder) {
    const TTrakkorDevice mapped = Device("5", "Zeta");
    const TTrakkorDevice plated = Device("9", "beta", "B-1");
    const TTrakkorDevice counted = Device("10", "Alpha", "", 10);
    const TTrakkorDevice bare2 = Device("2", "alpha");
    const TTrakkorDevice bare10 = Device("10", "Alpha");
    // The callback gives the vehicle a device is mapped to, and an empty text for none.
    const auto sorted = SortGpsDevices({bare10, counted, plated, mapped, bare2}, [](const QString& id) {
        return id == QLatin1String("5") ? QStringLiteral("veh") : QString();
    });
    std::vector<QString> order;
    for (const auto& d : sorted)
        order.push_back(d.Name + d.Id);
    // A mapped device comes first, then one with a plate, then one with a reading, then the bare
    // ones. Names are compared without regard to case and ids as numbers: as text, 10 would come
    // before 2.
    EXPECT_EQ(order, (std::vector<QString>{"Zeta5", "beta9", "Alpha10", "alpha2", "Alpha10"}));
    EXPECT_EQ(DeviceRelevance(mapped, "-"), 3);
}

// Words are trimmed and compared without case, and an id such as VT.Boat is accepted as well. An
// unknown drivetrain takes the second argument, and diesel if that is empty too.
TEST(TrakkorVehicles, WordTables) {
    EXPECT_EQ(VehicleTypeForDevice(" Truck "), QStringLiteral("vt.truck_medium"));
    EXPECT_EQ(VehicleTypeForDevice("telehandler"), QStringLiteral("vt.telehandler"));
    EXPECT_EQ(VehicleTypeForDevice("construction"), QStringLiteral("vt.wheel_loader"));
    EXPECT_EQ(VehicleTypeForDevice(""), QStringLiteral("vt.car"));
    EXPECT_EQ(VehicleTypeForDevice("VT.Boat"), QStringLiteral("vt.boat"));
    EXPECT_EQ(EnergyForDrivetrain("Plugin-Hybrid", "x"), QStringLiteral("energy.e5"));
    EXPECT_EQ(EnergyForDrivetrain("steam", "energy.lpg"), QStringLiteral("energy.lpg"));
    EXPECT_EQ(EnergyForDrivetrain("steam", ""), QStringLiteral("energy.diesel"));
    EXPECT_EQ(EnergyForDrivetrain("Electric", ""), QStringLiteral("energy.ac"));
}

} // namespace
} // namespace kx
