/*
 * Checks how favourite stations with an alarm price turn into notifications. AlarmFavorites picks
 * the favourites worth asking about, FetchAlarmPrices gets their prices from a provider, and
 * AlarmHits compares both and returns the hits. A text list of station and day entries goes into
 * AlarmHits and comes out updated; a caller has to hand it back next time, as it is what limits a
 * station to one alarm a day. The last test covers fuel keys, the price rule and reading
 * favourites from the database.
 */
#include "online/PriceAlarm.h"

#include "online/FuelFavorites.h"

#include "core/Migrate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kx;
using namespace kx::test;

namespace {

Currency Price(double value) {
    return CurrencyFromDouble(4, value);
}

// An alarm price of 0 means that no alarm is set. An empty energy id ends up as Super E10, which
// the first test relies on.
TKXFavoriteStation Favorite(const QString& stationId, double alarm, const QString& energy = {}) {
    TKXFavoriteStation f;
    f.StationId = stationId;
    f.Name = QStringLiteral("Aral");
    f.Place = QStringLiteral("Berlin");
    f.EnergyId = energy;
    f.AlarmPrice = Price(alarm);
    return f;
}

TKXFuelStation Station(const QString& id, TKXFuelType type, double price, bool open = true) {
    TKXFuelStation s;
    s.Id = id;
    s.IsOpen = open;
    s.Prices[type].Price = Price(price);
    return s;
}

const TDate KToday = EncodeDate(2027, 3, 31);

TEST(PriceAlarm, OpenStationAtOrBelowTheAlarmOncePerDay) {
    const std::vector<TKXFavoriteStation> favorites = {Favorite("s1", 1.699)};
    const std::vector<TKXFuelStation> stations = {Station("S1", ftE10, 1.699)}; // id case differs
    QString sent;
    // The two flags are demo prices and English text. The third argument is the list of alarms
    // already sent, the last one receives the new list. A price equal to the alarm price counts as
    // reached.
    auto hits = AlarmHits(favorites, stations, QString(), false, false, KToday, sent);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Name, "kx_price_s1");
    EXPECT_EQ(hits[0].Title, "Preisalarm");
    EXPECT_EQ(hits[0].Body, "Aral Berlin: Super E10 1,699 € – unter deinem Alarmpreis");
    EXPECT_EQ(hits[0].FuelType, ftE10);
    EXPECT_EQ(hits[0].Price, Price(1.699));
    EXPECT_EQ(sent, "s1@2027-03-31");

    QString again;
    // The entry is recognised whatever its case and is carried over in the spelling it came in.
    EXPECT_TRUE(AlarmHits(favorites, stations, sent.toUpper(), false, false, KToday, again).empty());
    EXPECT_EQ(again, "S1@2027-03-31");

    // The next day the old entry drops out and the station alarms again.
    QString nextDay;
    // Holds another day's entry, an empty one and a duplicate. On 1 April all of it is dropped and
    // the new alarm entered; on 31 March one s1 entry remains and blocks the alarm.
    const QString older = QStringLiteral("x@2027-03-30;;s1@2027-03-31;s1@2027-03-31");
    EXPECT_EQ(AlarmHits(favorites, stations, older, false, false, KToday + 1, nextDay).size(), 1u);
    EXPECT_EQ(nextDay, "s1@2027-04-01");
    QString sameDay;
    EXPECT_TRUE(AlarmHits(favorites, stations, older, false, false, KToday, sameDay).empty());
    EXPECT_EQ(sameDay, "s1@2027-03-31"); // once, without the other day's entry
}

TEST(PriceAlarm, NoAlarmForClosedMissingUnpricedOrDearerStations) {
    struct TCase {
        const char* Name;
        std::vector<TKXFuelStation> Stations;
        double Alarm;
    };
    // Each row breaks one condition and keeps the others in favour of an alarm. The closed
    // station, for example, is cheap enough at 1.5. A price of 0 means unknown; compared as a
    // number it would be below 1.699 and fire.
    const TCase cases[] = {
        {"closed", {Station("s1", ftE10, 1.5, false)}, 1.699},
        {"missing", {Station("s2", ftE10, 1.5)}, 1.699},
        {"no price", {Station("s1", ftE10, 0)}, 1.699},
        {"other fuel priced", {Station("s1", ftDiesel, 1.5)}, 1.699},
        {"dearer", {Station("s1", ftE10, 1.7)}, 1.699},
        {"no alarm price", {Station("s1", ftE10, 1.5)}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QString sent;
        EXPECT_TRUE(
            AlarmHits({Favorite("s1", c.Alarm)}, c.Stations, QString(), false, false, KToday, sent).empty());
        // Nothing is entered without an alarm, so a station that gets cheaper later that day can
        // still raise one.
        EXPECT_EQ(sent, "");
    }
}

TEST(PriceAlarm, DemoTitleFuelTypeAndPriceTextPerLanguage) {
    const std::vector<TKXFavoriteStation> favorites = {Favorite("s1", 1.6, "energy.diesel")};
    // 1.5985 lies midway between 1.598 and 1.599 and is shown as 1.599; rounding halves to even
    // would give 1.598.
    const std::vector<TKXFuelStation> stations = {Station("s1", ftDiesel, 1.5985)};
    QString sent;
    const auto de = AlarmHits(favorites, stations, QString(), true, false, KToday, sent);
    ASSERT_EQ(de.size(), 1u);
    EXPECT_EQ(de[0].Title, "Preisalarm (Beispielpreise)");
    EXPECT_EQ(de[0].Body, "Aral Berlin: Diesel 1,599 € – unter deinem Alarmpreis");
    EXPECT_TRUE(de[0].Demo);
    // The entry that the first call left in sent does not suppress this hit, because the list
    // passed in is empty.
    const auto en = AlarmHits(favorites, stations, QString(), true, true, KToday, sent);
    ASSERT_EQ(en.size(), 1u);
    EXPECT_EQ(en[0].Title, "Price alert (sample prices)");
    EXPECT_EQ(en[0].Body, "Aral Berlin: Diesel €1.599 – below your alert price");
}

TEST(PriceAlarm, StationNameFromFavouriteStationOrBrandWithThePlace) {
    struct TCase {
        const char* Name;
        const char* FavName;
        const char* FavPlace;
        const char* StationName;
        const char* Brand;
        const char* StationPlace;
        const char* Expected;
    };
    // The favourite's own name and place win over the station's, then come station name, brand,
    // place alone and finally the id. Texts are trimmed, and a place already contained in the
    // name, in any case, is not appended.
    const TCase cases[] = {
        {"favourite with place", " Aral ", " Berlin ", "x", "y", "z", "Aral Berlin"},
        {"place already in the name", "ARAL HAMBURG Nord", "hamburg", "", "", "", "ARAL HAMBURG Nord"},
        {"station name, station place", "", "", " Shell ", "", "Köln", "Shell Köln"},
        {"brand", "", "", "", "JET", "", "JET"},
        {"place only", "", "", "", "", "Bonn", "Bonn"},
        {"nothing", "", "", "", "", "", "st-9"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKXFavoriteStation f;
        f.Name = QString::fromUtf8(c.FavName);
        f.Place = QString::fromUtf8(c.FavPlace);
        TKXFuelStation s;
        s.Id = QStringLiteral("st-9");
        s.Name = QString::fromUtf8(c.StationName);
        s.Brand = QString::fromUtf8(c.Brand);
        s.Place = QString::fromUtf8(c.StationPlace);
        EXPECT_EQ(AlarmStationName(f, s), QString::fromUtf8(c.Expected));
    }
}

class TRecordingProvider : public IKXFuelPriceProvider {
public:
    TKXFuelResult Prices(const QStringList& stationIds) override {
        // Recorded before the throw, so the ids asked for are known even when the call fails.
        Asked = stationIds;
        if (Raise)
            throw std::runtime_error("kaputt");
        TKXFuelResult r;
        r.Stations = {Station("s1", ftE10, 1.5)};
        return r;
    }
    TKXFuelResult Nearby(const TKXFuelQuery&) override { return {}; }
    TKXFuelResult Detail(const QString&) override { return {}; }
    bool IsDemo() const override { return false; }
    QString SourceText() const override { return {}; }
    void ClearCache() override {}
    QStringList Asked;
    bool Raise = false;
};

TEST(PriceAlarm, FetchAsksForTheAlarmStationsAndTurnsFailuresIntoResults) {
    TKXFavoriteStation noAlarm = Favorite("s0", 0);
    TKXFavoriteStation noStation = Favorite("", 1.7);
    // A favourite without an alarm price or without a station id is left out; the others keep
    // their order.
    const auto alarms = AlarmFavorites({noAlarm, Favorite("s1", 1.7), noStation, Favorite("s2", 1.6)});
    ASSERT_EQ(alarms.size(), 2u);

    auto provider = std::make_shared<TRecordingProvider>();
    const TKXFuelResult ok = FetchAlarmPrices(provider, alarms);
    EXPECT_TRUE(ok.Ok());
    EXPECT_EQ(provider->Asked, (QStringList{"s1", "s2"}));

    // No provider and an empty list both give fpNotFound. No request was made, so HttpStatus stays
    // 0 although the text speaks of 404.
    const TKXFuelResult none = FetchAlarmPrices(nullptr, alarms);
    EXPECT_EQ(none.Status, fpNotFound);
    EXPECT_EQ(none.HttpStatus, 0);
    EXPECT_EQ(none.Message, "Der Preisdienst ist gerade nicht erreichbar (HTTP 404).");
    EXPECT_EQ(FetchAlarmPrices(provider, {}).Status, fpNotFound);

    // An exception must not escape: it becomes an fpServer result carrying the exception's text
    // and no stations.
    provider->Raise = true;
    const TKXFuelResult raised = FetchAlarmPrices(provider, alarms);
    EXPECT_EQ(raised.Status, fpServer);
    EXPECT_EQ(raised.Message, "kaputt");
    EXPECT_TRUE(raised.Stations.empty());
}

TEST(FuelPrices, KeysRuleAndFavouritesOfTheStore) {
    EXPECT_EQ(FuelTypeFromKey(QStringLiteral("  Energy.E10 "), ftE5), ftE10);
    EXPECT_EQ(FuelTypeFromKey(QStringLiteral("lpg"), ftDiesel), ftDiesel);
    TKXFavoriteStation f = Favorite("s1", 1.7);
    EXPECT_TRUE(AlarmPriceReached(f, Price(1.7)));
    // One ten-thousandth above the alarm price is already too dear, as prices are held to four
    // decimals.
    EXPECT_FALSE(AlarmPriceReached(f, Price(1.7001)));
    EXPECT_FALSE(AlarmPriceReached(Favorite("s1", 0), Price(1.0)));

    TTempStore db;
    MigrateSchema(db.Store());
    const char* insert =
        "INSERT INTO favorite_station (id, station_id, name, place, energy_id, alarm_price, "
        "created_at, updated_at, deleted) VALUES (:p0, :p1, :p2, 'Berlin', 'energy.e5', :p3, "
        ":p4, :p4, :p5)";
    // The column stores ten-thousandths, so 17000 reads back as 1.7. A null alarm price reads as
    // 0, and the row marked deleted is not returned.
    db.Store().Exec(QString::fromUtf8(insert), {"f1", "s1", "beta", 17000, "2027-01-02T00:00:00Z", 0});
    db.Store().Exec(QString::fromUtf8(insert), {"f2", "s2", "Alpha", TKXValue(), "2027-01-01T00:00:00Z", 0});
    db.Store().Exec(QString::fromUtf8(insert), {"f3", "s3", "Aaa", TKXValue(), "2027-01-01T00:00:00Z", 1});
    const auto all = TKXFuelFavorites::All(db.Store());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].StationId, "s2");
    EXPECT_EQ(all[0].AlarmPrice, Currency());
    EXPECT_EQ(all[1].AlarmPrice, Price(1.7));
    EXPECT_EQ(all[1].FuelType(ftE10), ftE5);
}

} // namespace
