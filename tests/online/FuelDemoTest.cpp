/*
 * Pins down the sample fuel prices and the stored favourite stations. A sample station is computed
 * from a cell, a number and a local time, so expected values can be written as constants as long
 * as the clock is fixed. The provider tests run on such a clock and check ids, searches, ordering
 * and the choice between sample and live provider. The favourites test needs a migrated temporary
 * store and shares a process-wide memory of station positions, which it empties before and after
 * its work.
 */
#include "online/FuelDemo.h"

#include "core/Clock.h"
#include "core/Migrate.h"
#include "online/FuelFavorites.h"
#include "online/FuelLive.h"
#include "tests/support/TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// 10:00 in Berlin (the test entry point's time zone).
const QDateTime KMorning(QDate(2027, 3, 1), QTime(9, 0, 0), Qt::UTC);

// The station functions take local time as a day number, so UTC is converted first: 9:00 UTC
// becomes 10:00 here, and both opening state and price stamps depend on that hour.
TDateTime Local(const QDateTime& utc) {
    return DateTimeFromQ(utc.toLocalTime());
}

TEST(FuelDemo, HashAndStationsFollowTheFixedRecipe) {
    // Expected values computed independently of this code.
    EXPECT_EQ(DemoHash(0, 0, 0), 4288396203u);
    // These constants hold the recipe still: a changed hash would give existing ids other names,
    // places and prices. The negative argument in the next check fixes how cells below zero enter
    // the hash.
    EXPECT_EQ(DemoHash(1050, 268, 0), 3357730494u);
    EXPECT_EQ(DemoHash(-1, 2, 3), 2452898570u);
    // With one station in this cell, only number 1 exists. The id test below relies on it when it
    // expects numbers 3 and 4 to be missing.
    EXPECT_EQ(DemoCellCount(1050, 268), 1);

    // The time is passed in rather than read from a clock, so this call needs no fixed clock.
    const TKXFuelStation s = DemoStation(1050, 268, 1, Local(KMorning));
    EXPECT_EQ(s.Id, "demo_1050_268_1");
    EXPECT_DOUBLE_EQ(s.Lat, 52.52898);
    EXPECT_DOUBLE_EQ(s.Lng, 13.42914);
    EXPECT_EQ(s.Brand, "Westfalen");
    EXPECT_EQ(s.Place, "Wiesenau"); // no town within 8 km: a village
    EXPECT_EQ(s.PostCode, "92813");
    EXPECT_EQ(s.Name, "Westfalen Wiesenau");
    EXPECT_EQ(s.Street, "Berliner Straße");
    EXPECT_EQ(s.HouseNumber, "93");
    EXPECT_TRUE(s.IsOpen);
    EXPECT_EQ(s.Price(ftE5), CurrencyFromDouble(3, 1.809));
    EXPECT_EQ(s.Price(ftE10), CurrencyFromDouble(3, 1.749));
    EXPECT_EQ(s.Price(ftDiesel), CurrencyFromDouble(3, 1.679));
    // Minute 21 of the hour lies after 10:00, so the price changed at 9:21.
    EXPECT_EQ(QFromDateTime(s.Prices[ftE5].Stamp).time(), QTime(9, 21));

    // Munich's centre is a town of the table.
    const TKXFuelStation munich = DemoStation(962, 231, 1, Local(KMorning));
    EXPECT_EQ(munich.Place, "München");
    EXPECT_EQ(munich.PostCode, "80331");
}

TEST(FuelDemo, SameStationEveryDayPricesMoveAndEndInNine) {
    const TDateTime morning = Local(KMorning);
    const TKXFuelStation a = DemoStation(1000, 200, 1, morning);
    // Three and a half days later, at another time of day, identity and address must be unchanged;
    // they come from cell and number alone.
    const TKXFuelStation b = DemoStation(1000, 200, 1, morning + 3.5);
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Lat, b.Lat);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Street + a.HouseNumber, b.Street + b.HouseNumber);
    bool changed = false;
    for (int hour = 0; hour < 48; ++hour) {
        // A TDateTime counts days, so one hour is 1/24. The cell moves along with the hour, which
        // spreads the price-ending check over 48 different cells.
        const TKXFuelStation s = DemoStation(1000 + hour, 200, 1, morning + hour / 24.0);
        changed = changed || s.Price(ftE5) != a.Price(ftE5);
        // Raw() counts ten-thousandths: 1.809 is 18090, and 18090 % 100 = 90. A price such as
        // 1.810 would leave 0 and fail.
        for (int type = 0; type < KFuelTypeCount; ++type)
            EXPECT_EQ(s.Prices[type].Price.Raw() % 100, 90) << s.Id.toStdString(); // x.xx9
    }
    EXPECT_TRUE(changed);
}

TEST(FuelDemo, IdsNearbySearchesAndDetail) {
    // Nearby, Prices and Detail take no time, so the clock has to stand still for the stations'
    // prices and opening states to be repeatable.
    TFixedClock clock(KMorning);
    TKXDemoFuelProvider provider;
    TKXFuelStation s;
    // An id is the prefix, two cell numbers and a station number counted from 1. Upper case is
    // accepted; a number beyond the cell's count, a fifth part, a zero and a cell that is no
    // number are refused.
    EXPECT_FALSE(DemoStationById(QStringLiteral("demo_1050_268_4"), 46000, s));
    EXPECT_TRUE(DemoStationById(QStringLiteral("DEMO_1050_268_1"), 46000, s));
    EXPECT_FALSE(DemoStationById(QStringLiteral("demo_1050_268_1_5"), 46000, s));
    EXPECT_FALSE(DemoStationById(QStringLiteral("demo_1050_268_0"), 46000, s));
    EXPECT_FALSE(DemoStationById(QStringLiteral("demo_x_268_1"), 46000, s));

    // The query holds latitude, longitude, radius in km, fuel type and sort order.
    const TKXFuelResult near = provider.Nearby({52.52, 13.405, 25, ftE10, fsByPrice});
    ASSERT_TRUE(near.Ok());
    EXPECT_TRUE(near.IsDemo);
    EXPECT_EQ(near.Stations.size(), 40u);
    double farthest = 0;
    // The list is ordered by price, so its largest distance has to be searched for. It must equal
    // the last distance of the same search ordered by distance, which proves that the limit of 40
    // is applied before the price sort.
    for (const TKXFuelStation& st : near.Stations)
        farthest = std::max(farthest, st.Dist);
    const TKXFuelResult wide = provider.Nearby({52.52, 13.405, 25, ftE10, fsByDistance});
    EXPECT_DOUBLE_EQ(wide.Stations.back().Dist, farthest); // the nearest 40, whatever the order
    EXPECT_LT(farthest, 25);
    EXPECT_TRUE(std::is_sorted(wide.Stations.begin(), wide.Stations.end(),
                               [](const auto& a, const auto& b) { return a.Dist < b.Dist; }));
    // The statistics count only open stations with a price, so this also shows that no closed or
    // unpriced station took first place.
    const TKXMarketStats stats = MarketStatsOf(near.Stations, ftE10);
    EXPECT_EQ(near.Stations.front().Price(ftE10), stats.MinPrice);

    // A latitude and a radius far outside the globe must end in an empty answer.
    EXPECT_TRUE(provider.Nearby({1e9, 13, 1e12, ftE10, fsByPrice}).Stations.empty());
    // Unknown ids are skipped without an error. Two spellings of one id give two entries here,
    // whereas the live provider answers such a pair once.
    EXPECT_EQ(provider.Prices({"demo_1050_268_1", "nope", "Demo_1050_268_1"}).Stations.size(), 2u);
    const TKXFuelResult missing = provider.Detail("demo_1050_268_3");
    EXPECT_EQ(missing.Status, fpNotFound);
    EXPECT_EQ(missing.HttpStatus, 404);
    EXPECT_TRUE(missing.IsDemo);
    EXPECT_EQ(missing.Message, "Tankstelle nicht gefunden.");
}

TEST(FuelDemo, SharedProviderFollowsTheSettings) {
    // The environment wins over the settings, so both variables are unset for this test to let the
    // getter below decide.
    TEnvGuard key("KARVEX_FUEL_API_KEY", nullptr);
    TEnvGuard url("KARVEX_FUEL_API_URL", nullptr);
    QString demo = QStringLiteral("1");
    QString apiKey = QStringLiteral("a");
    // Both strings are captured by reference: assigning to them later changes what the same getter
    // returns, as if the user had edited the settings.
    const TKXSettingGetter settings = [&](const QString& k, const QString& def) {
        if (k == QLatin1String("fuel_demo"))
            return demo;
        return k == QLatin1String("fuel_api_key") ? apiKey : def;
    };
    const auto sample = FuelPriceProvider(settings);
    EXPECT_TRUE(sample->IsDemo());
    // Equal settings must return the same shared object, otherwise its cached prices would be lost
    // with each call.
    EXPECT_EQ(FuelPriceProvider(settings), sample);
    demo = QStringLiteral("0");
    const auto live = FuelPriceProvider(settings);
    EXPECT_FALSE(live->IsDemo());
    EXPECT_EQ(FuelPriceProvider(settings), live);
    apiKey = QStringLiteral("b"); // a new key makes a new live provider
    EXPECT_NE(FuelPriceProvider(settings), live);
    // Without a settings getter the sample mode is off.
    EXPECT_FALSE(FuelDemoEnabled({}));
}

TEST(FuelFavorites, AddReviveAlarmAndPositions) {
    TTempStore db;
    // The tables must exist before the first favourite is written.
    MigrateSchema(db.Store());
    TKXStore& store = db.Store();
    ForgetStationPositions();
    TKXFuelStation s;
    s.Id = QStringLiteral("st-1");
    s.Brand = QStringLiteral("JET");
    s.Place = QStringLiteral("Hamburg");

    TKXFuelFavorites::Add(store, s, ftDiesel);
    // The second Add meets an existing favourite and changes nothing: still one row, still diesel.
    TKXFuelFavorites::Add(store, s, ftE5);
    std::vector<TKXFavoriteStation> all = TKXFuelFavorites::All(store);
    ASSERT_EQ(all.size(), 1u);
    const QString rowId = all[0].Id;
    EXPECT_EQ(all[0].Name, "JET Hamburg");
    EXPECT_EQ(all[0].EnergyId, "energy.diesel");
    EXPECT_TRUE(TKXFuelFavorites::IsFavorite(store, "st-1"));

    // The fourth decimal is rounded away on storing: 1.6994 becomes 1.699.
    TKXFuelFavorites::SetAlarm(store, "st-1", ftE10, CurrencyFromDouble(4, 1.6994));
    TKXFavoriteStation f;
    ASSERT_TRUE(TKXFuelFavorites::Find(store, "st-1", f));
    EXPECT_EQ(f.AlarmPrice, CurrencyFromDouble(3, 1.699));
    EXPECT_EQ(f.FuelType(ftE5), ftE10); // the alarm's fuel type is stored with it

    TKXFuelFavorites::Remove(store, "st-1");
    EXPECT_FALSE(TKXFuelFavorites::IsFavorite(store, "st-1"));
    // Adding again after a removal brings the old row back with its alarm and its E10; the E5
    // passed here is ignored.
    TKXFuelFavorites::Add(store, s, ftE5);
    ASSERT_TRUE(TKXFuelFavorites::Find(store, "st-1", f));
    EXPECT_EQ(f.Id, rowId); // revived, not a second row
    EXPECT_EQ(f.EnergyId, "energy.e10");
    EXPECT_EQ(f.AlarmPrice, CurrencyFromDouble(3, 1.699));

    // A zero price clears the alarm. It is stored as NULL, not 0, and reads back as zero.
    TKXFuelFavorites::SetAlarm(store, "st-1", ftE10, Currency());
    EXPECT_EQ(store.ScalarInt(QStringLiteral("SELECT alarm_price IS NULL FROM favorite_station"), {}, 0), 1);
    ASSERT_TRUE(TKXFuelFavorites::Find(store, "st-1", f));
    EXPECT_EQ(f.AlarmPrice, Currency());

    s.Lat = 53.5;
    s.Lng = 10.0;
    // The result is the number of rows changed: 1 while the favourite has no position, 0 once it
    // has one.
    EXPECT_EQ(TKXFuelFavorites::UpdatePositions(store, {s}), 1);
    s.Lat = 1;
    EXPECT_EQ(TKXFuelFavorites::UpdatePositions(store, {s}), 0); // a position is never moved
    all = TKXFuelFavorites::All(store);
    EXPECT_DOUBLE_EQ(all[0].Lat, 53.5);
    double lat = 0, lng = 0;
    EXPECT_TRUE(RecallStationPos("ST-1", lat, lng)); // loading feeds the position memory
    EXPECT_DOUBLE_EQ(lng, 10.0);
    ForgetStationPositions();
}

} // namespace
