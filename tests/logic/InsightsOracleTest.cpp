// The key figures read in one lean pass must equal the figures computed the plain way: every live
// entry loaded as a record, newest first, the fill points from the repository's list and the
// statistics applied to whole arrays. A seeded mix of entries covers many years, odd dates, series,
// categories with parents, deleted entries, second tanks and readings that go back.
#include "core/Format.h"
#include "logic/Fleet.h"
#include "logic/Insights.h"

#include "FiguresFixture.h"

#include <random>

using namespace kx;
using namespace kx::test;

namespace {

// The key figures as the plain algorithm computes them; LastFuel and Reminders are left out (their
// reads did not change).
TKXInsights PlainInsights(TKXRepo& repo, const QString& vehicleId, int year, TDate today) {
    TKXInsights r;
    r.Year = year;
    r.Today = today;
    r.RefDate = std::min(today, EncodeDate(year, 12, 31));
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId);
    QString counterId;
    r.CounterKind = MainCounterOf(repo, &*vehicle, counterId);
    const std::vector<TKXTank> tanks = repo.TanksOf(vehicleId);
    const double capacity = tanks.empty() ? 0 : tanks.front().Capacity;
    const TDate s = EncodeDate(year, 1, 1), e = EncodeDate(year, 12, 31), p = EncodeDate(year - 1, 1, 1);
    const TDate r12 = IncMonth(r.RefDate, -12);

    const TTopResolver resolver(repo);
    std::vector<TKXCostItem> items;
    std::array<std::vector<TKXCostItem>, KCostGroupCount> byGroup;
    std::vector<TKXCounterReading> readings;
    const std::vector<TKXEntry> entries = repo.Entries(vehicleId, KNoDate, KNoDate, TKXEntryKinds());
    r.EntryCount = static_cast<int>(entries.size());
    for (const TKXEntry& entry : entries) {
        if (entry.Date >= s && entry.Date <= e)
            ++r.YearEntryCount;
        if (!entry.Amount.IsZero()) {
            TKXCostItem item{entry.Date,       entry.Amount,
                             entry.CategoryId, resolver.Top(entry.CategoryId, entry.Kind),
                             ekCost,           false};
            const TKXCostGroup group = CostGroupOf(item.GroupKey, entry.Kind, entry.SeriesId);
            item.Kind = group == cgEnergy ? ekFuel : group == cgMaintenance ? ekService : ekCost;
            item.IsFixed = group == cgFixed;
            items.push_back(item);
            byGroup[group].push_back(item);
        }
        if (r.CounterKind != ckNone && entry.CounterValue > 0)
            readings.push_back({entry.Date, entry.CounterValue});
    }
    r.CostYear = SumInRange(items, s, e);
    r.CostYearToDate = SumInRange(items, s, r.RefDate);
    r.CostPrevToDate = SumInRange(items, p, r12);
    r.HasPrev = !SumInRange(items, p, s - 1).IsZero();
    r.ChangePct = ChangePct(r.CostPrevToDate, r.CostYearToDate);
    r.Split = SplitCosts(items, s, e);
    for (int group = 0; group < KCostGroupCount; ++group)
        r.MonthCosts[group] = MonthSums(byGroup[group], year);
    for (const TKXGroupCost& cost : CostsByGroup(items, s, e))
        r.Categories.push_back({cost.Key, cost.Amount, 0});
    if (r.CounterKind == ckNone)
        return r;

    readings = MonotoneReadings(readings);
    r.Distance = YearDistance(readings, year);
    r.Forecast = DistanceForecast(readings, year, today);
    r.MonthDistance = MonthDistances(readings, year);
    const int todayYear = YearOf(today);
    r.DailyRate = DistanceForecast(readings, todayYear, today) / (IsLeapYear(todayYear) ? 366 : 365);
    if (r.DailyRate <= 0 && readings.size() >= 2 && readings.back().Date - readings.front().Date >= 30)
        r.DailyRate = std::max(0.0, (readings.back().Value - readings.front().Value) /
                                        (readings.back().Date - readings.front().Date));
    r.CostPerUnit = CalcCostPerUnit(r.Split.Total, r.Distance);
    if (tanks.empty())
        return r;
    std::vector<TKXFillPoint> points;
    // A charge of a fuel tank, or a refuel of a battery, is no fill of that tank.
    const bool battery = IsElectricEnergy(tanks.front().EnergyId);
    for (const TKXFuelPoint& fuel : repo.FuelPoints(vehicleId, 1))
        points.push_back({fuel.Id, fuel.Date, fuel.Counter, fuel.Quantity, fuel.Full,
                          fuel.LevelAfter > 0 ? fuel.LevelAfter : -1, fuel.MissedBefore,
                          !fuel.EnergyId.isEmpty() && IsElectricEnergy(fuel.EnergyId) != battery});
    r.Intervals = CalcConsumption(points, r.CounterKind, capacity);
    r.AvgConsumption = AverageConsumption(r.Intervals, r.CounterKind);
    return r;
}

void ExpectSameFigures(const TKXInsights& actual, const TKXInsights& plain) {
    EXPECT_EQ(actual.CounterKind, plain.CounterKind);
    EXPECT_EQ(actual.EntryCount, plain.EntryCount);
    EXPECT_EQ(actual.YearEntryCount, plain.YearEntryCount);
    EXPECT_EQ(actual.CostYear, plain.CostYear);
    EXPECT_EQ(actual.CostYearToDate, plain.CostYearToDate);
    EXPECT_EQ(actual.CostPrevToDate, plain.CostPrevToDate);
    EXPECT_EQ(actual.HasPrev, plain.HasPrev);
    EXPECT_DOUBLE_EQ(actual.ChangePct, plain.ChangePct);
    for (const auto& [a, b] : {std::pair{actual.Split.Energy, plain.Split.Energy},
                               {actual.Split.Maintenance, plain.Split.Maintenance},
                               {actual.Split.Fixed, plain.Split.Fixed},
                               {actual.Split.Other, plain.Split.Other},
                               {actual.Split.Total, plain.Split.Total}})
        EXPECT_EQ(a, b);
    for (int group = 0; group < KCostGroupCount; ++group)
        for (int month = 0; month < 12; ++month)
            EXPECT_EQ(actual.MonthCosts[group][month], plain.MonthCosts[group][month]);
    ASSERT_EQ(actual.Categories.size(), plain.Categories.size());
    for (size_t i = 0; i < actual.Categories.size(); ++i) {
        EXPECT_EQ(actual.Categories[i].CategoryKey, plain.Categories[i].CategoryKey);
        EXPECT_EQ(actual.Categories[i].Amount, plain.Categories[i].Amount);
    }
    EXPECT_DOUBLE_EQ(actual.Distance, plain.Distance);
    EXPECT_DOUBLE_EQ(actual.Forecast, plain.Forecast);
    EXPECT_DOUBLE_EQ(actual.DailyRate, plain.DailyRate);
    EXPECT_EQ(actual.CostPerUnit, plain.CostPerUnit);
    for (int month = 0; month < 12; ++month)
        EXPECT_DOUBLE_EQ(actual.MonthDistance[month], plain.MonthDistance[month]);
    EXPECT_DOUBLE_EQ(actual.AvgConsumption, plain.AvgConsumption);
    ASSERT_EQ(actual.Intervals.size(), plain.Intervals.size());
    for (size_t i = 0; i < actual.Intervals.size(); ++i) {
        EXPECT_EQ(actual.Intervals[i].FromId, plain.Intervals[i].FromId);
        EXPECT_EQ(actual.Intervals[i].ToId, plain.Intervals[i].ToId);
        EXPECT_DOUBLE_EQ(actual.Intervals[i].Value, plain.Intervals[i].Value);
        EXPECT_EQ(actual.Intervals[i].Outlier, plain.Intervals[i].Outlier);
    }
}

class InsightsOracle : public TFiguresTest {
protected:
    InsightsOracle() {
        for (const char* top : {"cost.fuel", "cost.maint", "cost.insurance", "cost.other", "cost.tire"})
            AddCostCategory(QString::fromLatin1(top));
        AddCostCategory(QStringLiteral("cost.insurance.liability"), QStringLiteral("cost.insurance"));
        AddCostCategory(QStringLiteral("cost.other.parking"), QStringLiteral("cost.other"));
        AddCostCategory(QStringLiteral("own-category"), QStringLiteral("cost.maint"));
        FCar = AddVehicle(QStringLiteral("Golf"), {.TankEnergy = "energy.e5", .TankCapacity = 50});
        FTractor = AddVehicle(
            QStringLiteral("Fendt"),
            {.Type = "vt.tractor", .Counter = ckHours, .TankEnergy = "energy.diesel", .TankCapacity = 300});
        TKXTank second;
        second.VehicleId = FTractor;
        second.Nr = 2;
        second.EnergyId = QStringLiteral("energy.adblue");
        Repo().Save(second);
        FTrailer = AddVehicle(QStringLiteral("Anhänger"), {.Type = "vt.trailer", .Counter = std::nullopt});
        AddHistory(FCar, 45, 4711);
        AddHistory(FTractor, 2, 815);
        AddHistory(FTrailer, 0, 42);
    }

    // About 300 entries from 2018 to 2026 with the oddities the figures must survive.
    void AddHistory(const QString& vehicle, double perDay, unsigned seed) {
        std::mt19937 random(seed);
        const auto chance = [&random](double p) {
            return std::uniform_real_distribution<>(0, 1)(random) < p;
        };
        const auto pick = [&random](int n) { return std::uniform_int_distribution<>(0, n - 1)(random); };
        const QString categories[] = {"",
                                      "cost.insurance.liability",
                                      "cost.fuel.super",
                                      "cost.other.parking",
                                      "cost.tire",
                                      "own-category",
                                      "cost.unknown"};
        std::vector<TKXEntry> entries;
        double counter = 1000;
        for (TDate day = Day(2018, 1, 3); day <= Day(2026, 2, 1); day += 1 + pick(18)) {
            counter += perDay * (1 + pick(20));
            TEntrySpec spec;
            spec.Date = day;
            spec.Kind = static_cast<TKXEntryKind>(pick(7));
            spec.Amount = chance(0.15) ? 0 : 10 + pick(400);
            spec.Category = categories[pick(7)];
            spec.Series = chance(0.1) ? QStringLiteral("series-%1").arg(pick(2)) : QString();
            // Now and then a reading typed too high, or none at all.
            spec.Counter = chance(0.05) ? counter + 5000 : chance(0.1) ? 0 : counter;
            spec.Quantity = 20 + pick(30);
            spec.Full = !chance(0.2);
            spec.LevelAfter = spec.Full ? 0 : pick(90);
            spec.TankNr = chance(0.1) ? 2 : 1;
            entries.push_back(MakeEntry(vehicle, spec));
            if (chance(0.2)) // two entries on one day
                entries.push_back(MakeEntry(vehicle, spec));
        }
        Repo().SaveEntries(entries);
        for (size_t i = 0; i < entries.size(); i += 17)
            Repo().DeleteEntry(entries[i].Id);
        // Stored dates the program would not write itself: a timestamp, a day that does not exist,
        // a short text.
        const char* odd[] = {"2025-03-07T10:00:00Z", "2025-02-30", "2025-3-7", "2024-12-31T23:59:59Z"};
        for (size_t i = 0; i < std::size(odd); ++i)
            Store().Exec(QStringLiteral("UPDATE entry SET date = :p0 WHERE id = :p1"),
                         {QString::fromLatin1(odd[i]), entries[5 + 11 * i].Id});
    }

    QString FCar, FTractor, FTrailer;
};

} // namespace

TEST_F(InsightsOracle, LeanPassGivesThePlainFigures) {
    const struct {
        int Year;
        TDate Today;
    } asked[] = {{2025, Day(2025, 9, 30)},  {2024, Day(2025, 9, 30)}, {2025, Day(2025, 2, 28)},
                 {2026, Day(2025, 12, 31)}, {2018, Day(2018, 6, 1)},  {2030, Day(2025, 9, 30)}};
    for (const QString& vehicle : {FCar, FTractor, FTrailer}) {
        for (const auto& a : asked) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(Repo().LoadVehicle(vehicle)->Name).arg(a.Year).toStdString());
            ExpectSameFigures(BuildInsights(Repo(), vehicle, a.Year, a.Today),
                              PlainInsights(Repo(), vehicle, a.Year, a.Today));
        }
    }
}

TEST_F(InsightsOracle, OnePassOverAllVehiclesGivesTheSameFigures) {
    const TDate today = Day(2025, 9, 30);
    // A deleted vehicle among them still gets its figures (Found false), like one call for it.
    const QString gone = AddVehicle(QStringLiteral("Verkauft"), {.TankEnergy = "energy.diesel"});
    AddHistory(gone, 30, 99);
    Repo().DeleteVehicle(gone);
    std::vector<TKXVehicle> vehicles = Repo().Vehicles(true);
    vehicles.push_back(*Repo().LoadVehicle(gone));
    const std::vector<TKXInsights> all = BuildInsightsOfAll(Repo(), vehicles, 2025, today);
    ASSERT_EQ(all.size(), vehicles.size());
    for (size_t i = 0; i < vehicles.size(); ++i) {
        SCOPED_TRACE(vehicles[i].Name.toStdString());
        const TKXInsights byId = BuildInsights(Repo(), vehicles[i].Id, 2025, today);
        EXPECT_EQ(all[i].VehicleId, vehicles[i].Id);
        ExpectSameFigures(all[i], byId);
        EXPECT_EQ(all[i].Found, byId.Found);
        EXPECT_EQ(all[i].LastFuel.EntryId, byId.LastFuel.EntryId);
        EXPECT_EQ(all[i].Reminders.size(), byId.Reminders.size());
    }
    EXPECT_FALSE(all.back().Found);
    // Left out, the newest refuel and the intervals stay empty and nothing else changes.
    const std::vector<TKXInsights> lean = BuildInsightsOfAll(
        Repo(), vehicles, 2025, today, TKXInsightsParts{.LastFuel = false, .Intervals = false});
    for (size_t i = 0; i < vehicles.size(); ++i) {
        EXPECT_FALSE(lean[i].LastFuel.Found);
        EXPECT_TRUE(lean[i].Intervals.empty());
        TKXInsights withoutIntervals = all[i];
        withoutIntervals.Intervals.clear();
        ExpectSameFigures(lean[i], withoutIntervals);
        EXPECT_DOUBLE_EQ(lean[i].AvgConsumptionYear, all[i].AvgConsumptionYear);
        EXPECT_EQ(lean[i].RecentCount, all[i].RecentCount);
    }
    EXPECT_TRUE(BuildInsightsOfAll(Repo(), {}, 2025, today).empty());
}

TEST_F(InsightsOracle, FleetRowsCarryEachVehiclesFigures) {
    const TDate today = Day(2025, 9, 30);
    const TKXFleet fleet = BuildFleet(Repo(), 2025, true, today);
    ASSERT_EQ(fleet.Vehicles.size(), 3u);
    for (const TKXFleetVehicle& row : fleet.Vehicles) {
        SCOPED_TRACE(row.Name.toStdString());
        const TKXInsights plain = PlainInsights(Repo(), row.VehicleId, 2025, today);
        EXPECT_EQ(row.Cost, plain.CostYear);
        EXPECT_EQ(row.PrevToDate, plain.CostPrevToDate);
        EXPECT_DOUBLE_EQ(row.Distance, plain.Distance);
        EXPECT_EQ(row.EntryCount, plain.EntryCount);
        EXPECT_EQ(row.YearEntryCount, plain.YearEntryCount);
    }
}

TEST_F(InsightsOracle, FillIndexFindsFirstTankPartsByEntryId) {
    const QString car = AddVehicle(QStringLiteral("Polo"), {.TankEnergy = "energy.e5", .TankCapacity = 40});
    const QString full =
        AddEntry(car, {.Date = Day(2025, 5, 1), .Kind = ekFuel, .Counter = 100, .Quantity = 30});
    const QString level = AddEntry(car, {.Date = Day(2025, 5, 2),
                                         .Kind = ekFuel,
                                         .Counter = 200,
                                         .Quantity = 12.5,
                                         .Full = false,
                                         .LevelAfter = 0});
    const QString second =
        AddEntry(car, {.Date = Day(2025, 5, 3), .Kind = ekFuel, .Quantity = 9, .TankNr = 2});
    const QString cost = AddEntry(car, {.Date = Day(2025, 5, 4), .Amount = 10});
    const TKXFillIndex index(Repo());
    const auto find = [&index](const QString& id) { return index.Find(id.toUtf8()); };
    ASSERT_TRUE(find(full));
    EXPECT_EQ(find(full)->Quantity, 30);
    EXPECT_TRUE(find(full)->Full);
    ASSERT_TRUE(find(level));
    EXPECT_EQ(find(level)->LevelPct, -1); // a stored 0 % is no level
    EXPECT_FALSE(find(level)->Full);
    EXPECT_FALSE(find(second)); // tank 2 only
    EXPECT_FALSE(find(cost));
    EXPECT_FALSE(find(QString()));
    EXPECT_FALSE(TKXFillIndex(Repo()).Find(QByteArrayView("no-such-entry")));
}
