/*
 * Covers the rules for prices and stations that need neither network nor store: reading keys,
 * rating and averaging prices, sorting, display texts, distances, alarms and status messages. Two
 * small helpers build prices and stations; the tests then call the functions directly with values
 * on and just beyond each limit. A zero price stands for "no price" throughout, and the expected
 * texts are German.
 */
#include "online/FuelPrices.h"

#include "core/Lang.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Three decimals are how fuel prices are compared here. Building both sides the same way keeps
// floating-point error out of the equality checks.
Currency P(double value) {
    return CurrencyFromDouble(3, value);
}

// Only E10 gets a price. The other fuel types stay without one, which the statistics test uses for
// its diesel case.
TKXFuelStation PricedStation(const char* id, double e10, bool open, double dist) {
    TKXFuelStation s;
    s.Id = QString::fromLatin1(id);
    s.IsOpen = open;
    s.Dist = dist;
    s.Prices[ftE10].Price = P(e10);
    return s;
}

TEST(FuelPrices, KeysSortsAndEnergies) {
    // Keys are trimmed, read without regard to case and may carry the "energy." prefix. An unknown
    // key gives the fallback passed as second argument.
    EXPECT_EQ(FuelTypeFromKey(QStringLiteral("  Energy.E10 "), ftE5), ftE10);
    EXPECT_EQ(FuelTypeFromKey(QStringLiteral("lpg"), ftDiesel), ftDiesel);
    EXPECT_EQ(FuelTypeFromKey(QStringLiteral("diesel"), ftE5), ftDiesel);
    EXPECT_EQ(FuelTypeKey(ftE10), "e10");
    // True means sorting by distance. An empty key means sorting by price.
    EXPECT_TRUE(FuelSortFromKey(QStringLiteral("DIST")));
    EXPECT_FALSE(FuelSortFromKey(QString()));
    EXPECT_FALSE(FuelSortFromKey(QStringLiteral("price")));
    EXPECT_EQ(FuelSortKey(fsByDistance), "dist");
    EXPECT_EQ(FuelSortKey(fsByPrice), "price");

    struct Row {
        const char* Energy;
        bool Known;
        TKXFuelType Type;
        bool Approximate;
    };
    // Approximate marks an energy that is priced by a related fuel: Super Plus and two-stroke use
    // E5, HVO100 uses diesel. LPG and an empty key have no counterpart.
    const Row rows[] = {{"energy.e5", true, ftE5, false},         {" Energy.Super_Plus", true, ftE5, true},
                        {"energy.two_stroke", true, ftE5, true},  {"energy.e10", true, ftE10, false},
                        {"energy.diesel", true, ftDiesel, false}, {"energy.hvo100", true, ftDiesel, true},
                        {"energy.lpg", false, ftE5, false},       {"", false, ftE5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Energy);
        TKXFuelType type = ftE5;
        // Starting with true makes sure that a false really was written by the function.
        bool approximate = true;
        EXPECT_EQ(FuelTypeForEnergy(QString::fromLatin1(row.Energy), type, approximate), row.Known);
        // For an unknown energy only the return value counts; the two outputs are not relied upon.
        if (row.Known) {
            EXPECT_EQ(type, row.Type);
            EXPECT_EQ(approximate, row.Approximate);
        }
    }
}

TEST(FuelPrices, PriceLevelsAreInclusiveAboveTheMinimum) {
    TKXMarketStats stats;
    stats.Count = 3;
    stats.MinPrice = P(1.779);
    struct Row {
        double Price;
        // With a minimum of 1.779, up to 0.010 more is cheap (1.789) and up to 0.030 more is
        // middling (1.809). One thousandth beyond each limit falls into the next level, and a
        // price of 0 has none.
        TKXPriceLevel Level;
    } const rows[] = {{1.789, plCheap}, {1.790, plMid}, {1.809, plMid}, {1.810, plExpensive}, {0, plUnknown}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Price);
        EXPECT_EQ(PriceLevelOf(P(row.Price), stats), row.Level);
    }
    // Without a market to compare with, even a low price gets no level.
    EXPECT_EQ(PriceLevelOf(P(1.5), TKXMarketStats()), plUnknown);
    EXPECT_EQ(PriceLevelText(plCheap), "günstig");
    EXPECT_EQ(PriceLevelText(plUnknown), "");
}

TEST(FuelPrices, MarketStatsCountOnlyOpenStationsWithAPrice) {
    // "b" would be the minimum but is closed, and "d" has no price. That leaves three: (1.799 +
    // 1.759 + 1.760) / 3 = 1.77267.
    const std::vector<TKXFuelStation> stations = {
        PricedStation("a", 1.799, true, 1), PricedStation("b", 1.700, false, 2),
        PricedStation("c", 1.759, true, 3), PricedStation("d", 0, true, 4),
        PricedStation("e", 1.760, true, 5)};
    const TKXMarketStats stats = MarketStatsOf(stations, ftE10);
    EXPECT_EQ(stats.Count, 3);
    EXPECT_EQ(stats.MinPrice, P(1.759));
    EXPECT_EQ(stats.MaxPrice, P(1.799));
    EXPECT_EQ(stats.AvgPrice, P(1.773)); // 1.77267 rounded
    // No station has a diesel price, so the statistics are invalid and their prices stay zero.
    EXPECT_FALSE(MarketStatsOf(stations, ftDiesel).Valid());
    EXPECT_EQ(MarketStatsOf(stations, ftDiesel).MinPrice, Currency());
}

TEST(FuelPrices, SortByPriceMovesClosedAndUnpricedBackByDistanceDoesNot) {
    // "B" and "a" tie in price and distance and stand in the wrong order, so only a comparison of
    // ids that ignores case puts "a" first; byte order would favour "B".
    const std::vector<TKXFuelStation> stations = {
        PricedStation("closed", 1.5, false, 0.5), PricedStation("B", 1.8, true, 2),
        PricedStation("a", 1.8, true, 2), PricedStation("cheap", 1.7, true, 9),
        PricedStation("noprice", 0, true, 0.1)};
    auto ids = [](const std::vector<TKXFuelStation>& list) {
        QStringList out;
        for (const TKXFuelStation& s : list)
            out << s.Id;
        return out.join(QLatin1Char(' '));
    };
    std::vector<TKXFuelStation> byPrice = stations;
    SortStations(byPrice, ftE10, fsByPrice);
    // Open stations with a price come first, then the open one without a price, and the closed one
    // last although 1.5 is the lowest price.
    EXPECT_EQ(ids(byPrice), "cheap a B noprice closed");
    std::vector<TKXFuelStation> byDistance = stations;
    SortStations(byDistance, ftE10, fsByDistance);
    // By distance neither closing nor a missing price matters: 0.1, 0.5, 2, 2, 9.
    EXPECT_EQ(ids(byDistance), "noprice closed a B cheap");
}

TEST(FuelPrices, DisplayNamesAddressesAndDigits) {
    struct Row {
        const char *Name, *Brand, *Place, *Expected;
    } const rows[] = {
        {"", "JET", "Hamburg", "JET Hamburg"},
        {"Hamburg, Hauptstrasse", "JET", "Hamburg", "JET Hamburg"},
        {"JET Tankstelle", "jet", "Hamburg", "jet Hamburg"},
        {"Hofladen", "JET", "Hamburg", "Hofladen"},
        {"", "", "Hamburg", "Hamburg"},
        {"", "", "", "Tankstelle"},
    };
    // A name that repeats the place or the brand gives way to brand and place. "Hofladen" contains
    // neither and is kept. With nothing to show, a general word is used.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Expected);
        TKXFuelStation s;
        s.Name = QString::fromUtf8(row.Name);
        s.Brand = QString::fromUtf8(row.Brand);
        s.Place = QString::fromUtf8(row.Place);
        EXPECT_EQ(s.DisplayName(), QString::fromUtf8(row.Expected));
    }

    TKXFuelStation s;
    // Blanks around the parts are trimmed before joining, and a missing post code and place leave
    // no trailing comma.
    s.Street = QStringLiteral(" Hauptstraße ");
    s.HouseNumber = QStringLiteral("5");
    EXPECT_EQ(s.Address(), "Hauptstraße 5");
    s.PostCode = QStringLiteral("12345");
    s.Place = QStringLiteral("Neustadt ");
    EXPECT_EQ(s.Address(), "Hauptstraße 5, 12345 Neustadt");
    s.IsOpen = true;
    // The limit of 30 minutes is inclusive.
    s.ClosesInMin = 30;
    EXPECT_TRUE(s.ClosesSoon());
    s.ClosesInMin = 31;
    EXPECT_FALSE(s.ClosesSoon());

    QString head, tail;
    // The price is rounded to three decimals before it is split: 1.7895 becomes 1.790, giving
    // "1,79" and "0". The format settings supply the decimal separator.
    SplitPriceDigits(CurrencyFromDouble(4, 1.7895), head, tail, GermanFormatSettings());
    EXPECT_EQ(head, "1,79");
    EXPECT_EQ(tail, "0");
    SplitPriceDigits(P(1.789), head, tail, EnglishFormatSettings());
    EXPECT_EQ(head + QLatin1Char('|') + tail, "1.78|9");

    double value = -1;
    EXPECT_TRUE(TryParseDecimal(QStringLiteral(" 1,789 "), value));
    EXPECT_DOUBLE_EQ(value, 1.789);
    EXPECT_FALSE(TryParseDecimal(QString(), value));
    // A failed parse sets the output to 0, so the earlier 1.789 cannot be taken for a result.
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(TryParseDecimal(QStringLiteral("abc"), value));
    EXPECT_EQ(FormatDecimals(3, 52.52), "52.520");
    EXPECT_EQ(FormatDecimals(1, 5), "5.0");
}

TEST(FuelPrices, DistanceAndAlarmRule) {
    EXPECT_NEAR(DistanceKm(52.520, 13.405, 48.137, 11.575), 504.4, 0.5); // Berlin to Munich
    EXPECT_DOUBLE_EQ(DistanceKm(50, 8, 50, 8), 0);
    // Opposite points on the equator are half a circumference apart: with a diameter of 12742 km
    // about 20015 km.
    EXPECT_NEAR(DistanceKm(0, 0, 0, 180), 12742 * M_PI / 2, 1e-6);

    // The alarm price itself already counts as reached. A missing current price or a missing
    // alarm, both zero, does not trigger it, although zero would compare as lower.
    TKXFavoriteStation f;
    f.AlarmPrice = P(1.7);
    EXPECT_TRUE(AlarmPriceReached(f, P(1.7)));
    EXPECT_FALSE(AlarmPriceReached(f, P(1.701)));
    EXPECT_FALSE(AlarmPriceReached(f, Currency()));
    f.AlarmPrice = Currency();
    EXPECT_FALSE(AlarmPriceReached(f, P(1.0)));
}

TEST(FuelPrices, StatusTextsNameTheHttpStatusWhereTheyShould) {
    EXPECT_EQ(FuelStatusText(fpOk, 200), "");
    EXPECT_EQ(FuelStatusText(fpInvalidKey, 403), "Der Preisdienst hat den Zugriff abgelehnt (HTTP 403).");
    // HTTP status 0 means there was no answer to name, so the bracket is left out.
    EXPECT_EQ(FuelStatusText(fpInvalidKey, 0), "Der Preisdienst hat den Zugriff abgelehnt.");
    EXPECT_EQ(FuelStatusText(fpServer, 502), "Der Preisdienst meldet einen Fehler (HTTP 502).");
    // An error made without its own message takes the standard text for its status, so a failed
    // result has something to display.
    const TKXFuelResult failed = TKXFuelResult::Error(fpQuota, 429, QString());
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.Message, FuelStatusText(fpQuota, 429));
}

} // namespace
