#include "logic/Insights.h"

#include "core/CounterScope.h"
#include "core/FigureRows.h"
#include "core/Store.h"
#include "core/Text.h"
#include "logic/VehicleInfo.h"

#include <algorithm>

namespace kx {

namespace {

constexpr int KMaxParentSteps = 20;
constexpr int KRecentIntervals = 5;
constexpr int KMinRateSpanDays = 30;

QString TopOfKind(TKXEntryKind kind) {
    switch (kind) {
    case ekFuel:
        return QStringLiteral("cost.fuel");
    case ekService:
    case ekFluid:
        return QStringLiteral("cost.maint");
    case ekTire:
        return QStringLiteral("cost.tire");
    default:
        return QStringLiteral("cost.other");
    }
}

// The entry kind and fixed flag under which the statistics' split books a cost of that group, so
// that the split equals the cost groups.
TKXEntryKind SplitKindOf(TKXCostGroup group) {
    switch (group) {
    case cgEnergy:
        return ekFuel;
    case cgMaintenance:
        return ekService;
    default:
        return ekCost;
    }
}

// The day ranges the cost figures sum over.
struct TCostRanges {
    TDate YearStart = KNoDate, YearEnd = KNoDate; // 1 January .. 31 December of the year
    TDate RefDate = KNoDate;                      // end of the year to date
    TDate PrevStart = KNoDate;                    // 1 January of the previous year
    TDate PrevRef = KNoDate;                      // RefDate twelve months back

    TCostRanges(int year, TDate refDate)
        : YearStart(EncodeDate(year, 1, 1)), YearEnd(EncodeDate(year, 12, 31)), RefDate(refDate),
          PrevStart(EncodeDate(year - 1, 1, 1)), PrevRef(IncMonth(refDate, -12)) {}

    // True when the day can lie in one of the ranges: the hull of all of them, so that costs outside
    // it can be left out without changing any sum.
    bool MayCount(TDate day) const {
        return day >= std::min(YearStart, PrevStart) &&
               day <= std::max({YearEnd, RefDate, PrevRef, YearStart - 1});
    }
};

// How the costs of one category, entry kind and series count: the category key, its top-level key
// and its cost group.
struct TCostClass {
    QString CategoryKey, GroupKey;
    TKXCostGroup Group = cgOther;
};

// Classifies costs once per distinct category, kind and series: a vehicle's thousands of entries use
// a few dozen of them, and following the category tree and comparing the keys for every entry cost
// more than reading the entry. Lives for one pass; main thread.
class TCostClassifier {
public:
    explicit TCostClassifier(const TTopResolver& resolver) : FResolver(resolver) {}

    // category and series are the entry's category_id and series_id as the engine holds them (UTF-8).
    const TCostClass& Of(QByteArrayView category, TKXEntryKind kind, QByteArrayView series) {
        // The probe only points at the engine's bytes; the stored key owns a copy.
        const TKey probe{QByteArray::fromRawData(category.data(), category.size()), kind,
                         QByteArray::fromRawData(series.data(), series.size())};
        auto it = FClasses.constFind(probe);
        if (it == FClasses.cend())
            it = FClasses.insert({category.toByteArray(), kind, series.toByteArray()},
                                 Classify(QString::fromUtf8(category), kind, QString::fromUtf8(series)));
        return *it;
    }
    // The same for the category and series of an entry record.
    const TCostClass& Of(const QString& category, TKXEntryKind kind, const QString& series) {
        const TTextKey key{category, kind, series};
        auto it = FTextClasses.constFind(key);
        if (it == FTextClasses.cend())
            it = FTextClasses.insert(key, Classify(category, kind, series));
        return *it;
    }

private:
    TCostClass Classify(const QString& category, TKXEntryKind kind, const QString& series) const {
        TCostClass costClass;
        costClass.CategoryKey = category;
        costClass.GroupKey = FResolver.Top(category, kind);
        costClass.Group = CostGroupOf(costClass.GroupKey, kind, series);
        return costClass;
    }

    // A class's key: the engine's bytes for rows read straight from it, texts for entry records.
    template <class Text>
    struct TKeyOf {
        Text Category;
        TKXEntryKind Kind;
        Text Series;
        bool operator==(const TKeyOf& other) const {
            return Kind == other.Kind && Category == other.Category && Series == other.Series;
        }
        friend size_t qHash(const TKeyOf& key, size_t seed) {
            return qHashMulti(seed, key.Category, static_cast<int>(key.Kind), key.Series);
        }
    };
    using TKey = TKeyOf<QByteArray>;
    using TTextKey = TKeyOf<QString>;

    const TTopResolver& FResolver;
    QHash<TKey, TCostClass> FClasses;
    QHash<TTextKey, TCostClass> FTextClasses;
};

// The costs, counter readings and fill points of a vehicle's entries.
struct TEntryFacts {
    int EntryCount = 0;
    int YearEntryCount = 0;
    std::vector<TKXCostItem> Items;   // only those a cost figure can count (TCostRanges::MayCount)
    std::vector<TKXCostGroup> Groups; // parallel to Items
    std::vector<TKXCounterReading> Readings;
    std::vector<TKXFillPoint> FillPoints; // of tank 1, in no particular order
};

// What the pass over the entries is to collect besides the costs.
struct TFactsWanted {
    bool Readings = false;   // the vehicle has a counter
    bool FillPoints = false; // ... and a tank
    QString TankEnergyId;    // of tank 1, whose fills the fill points are
    // The cost figures look at two years at most; leaving the older costs out of the items keeps a
    // long history from costing memory and time.
    TCostRanges Ranges;
};

// Record ids are GUIDs of 36 characters; others only cost the id buffer a reallocation.
constexpr qsizetype KTypicalIdLength = 36;

// A stored level of 0 % means "not given", so it makes no level anchor; NULL neither.
double LevelPctOf(const TKXStoreQuery& query, int column) {
    const double level = query.IsNull(column) ? -1 : query.Dbl(column);
    return level > 0 ? level : -1;
}

TKXFillPart JoinedFillPart(const TKXStoreQuery& query) {
    return {query.Dbl(efQuantity), LevelPctOf(query, efLevel), query.Bool(efFull), query.Bool(efMissed),
            query.Str(efEnergy)};
}

// One entry as the facts take it, from either reader.
struct TFactInput {
    TKXEntryKind Kind = ekCost;
    TDate Date = KNoDate;
    Currency Amount;
    double Counter = 0; // the main counter's reading; 0 for none or one on another counter
};

// Adds one entry to the facts of its vehicle: the same fill points as the repository's list (live
// refuels of the main counter with a fuel part of tank 1), whose order does not matter because the
// consumption rule sorts them. classOf() gives the entry's cost class, asked only for a cost the figures
// can count; fillOf() its fill point of tank 1 (nullopt: none), asked only when fill points are wanted.
template <class TClassOf, class TFillOf>
void AddFactsOf(const TFactInput& entry, TClassOf&& classOf, TFillOf&& fillOf, const TFactsWanted& wanted,
                TEntryFacts& facts) {
    ++facts.EntryCount;
    if (entry.Date >= wanted.Ranges.YearStart && entry.Date <= wanted.Ranges.YearEnd)
        ++facts.YearEntryCount;
    if (!entry.Amount.IsZero() && wanted.Ranges.MayCount(entry.Date)) {
        const TCostClass& costClass = classOf();
        TKXCostItem item;
        item.Date = entry.Date;
        item.Amount = entry.Amount;
        item.CategoryKey = costClass.CategoryKey;
        item.GroupKey = costClass.GroupKey;
        item.Kind = SplitKindOf(costClass.Group);
        item.IsFixed = costClass.Group == cgFixed;
        facts.Items.push_back(std::move(item));
        facts.Groups.push_back(costClass.Group);
    }
    // The readers give only the main counter's readings (core/CounterScope.h).
    if (wanted.Readings && entry.Counter > 0)
        facts.Readings.push_back({entry.Date, entry.Counter});
    if (!wanted.FillPoints)
        return;
    std::optional<TKXFillPoint> point = fillOf();
    if (point)
        facts.FillPoints.push_back(std::move(*point));
}

// Adds one row of the entry columns to the facts of its vehicle. fills null: the fuel part is joined
// into the row.
void AddFacts(const TKXStoreQuery& query, TCostClassifier& classifier, const TKXFillIndex* fills,
              const TFactsWanted& wanted, TEntryFacts& facts) {
    const TFactInput entry{static_cast<TKXEntryKind>(query.Int(efKind)), query.Date(efDate),
                           query.Money(efAmount), query.Dbl(efCounter)};
    const auto classOf = [&]() -> const TCostClass& {
        return classifier.Of(query.Utf8(efCategory), entry.Kind, query.Utf8(efSeries));
    };
    const auto fillOf = [&]() -> std::optional<TKXFillPoint> {
        if (query.IsNull(efRefuelId))
            return std::nullopt;
        const QByteArrayView refuelId = query.Utf8(efRefuelId);
        const std::optional<TKXFillPart> part = fills ? fills->Find(refuelId) : JoinedFillPart(query);
        if (!part)
            return std::nullopt;
        return TKXFillPoint{QString::fromUtf8(refuelId),
                            entry.Date,
                            entry.Counter,
                            part->Quantity,
                            part->Full,
                            part->LevelPct,
                            part->MissedBefore,
                            !IsOwnKindFill(part->EnergyId, wanted.TankEnergyId)};
    };
    AddFactsOf(entry, classOf, fillOf, wanted, facts);
}

// The statement of one pass over a vehicle's live entries that reads only the columns the figures
// need. Materialising whole entry records and reading the entries a second time for the fill points
// would cost several times the figures themselves on a vehicle with thousands of entries.
// The fuel part of tank 1 comes as a second part: joined in (one vehicle) or as the refuel's id to
// look up in a TKXFillIndex (all vehicles in one pass).
std::unique_ptr<TKXStoreQuery> NewFactsQuery(TKXRepo& repo, bool joinedFuel) {
    return NewEntryFactsQuery(repo.Store(), joinedFuel);
}

// The facts of the vehicle's entries through query (NewFactsQuery); fills null: the fuel parts are
// joined in.
TEntryFacts CollectFacts(TKXRepo& repo, TKXStoreQuery& query, const QString& vehicleId,
                         TCostClassifier& classifier, const TKXFillIndex* fills, const TFactsWanted& wanted) {
    query.Close();
    BindEntryFactsQuery(repo.Store(), query, vehicleId);
    TEntryFacts facts;
    for (query.Open(); !query.Eof(); query.Next())
        AddFacts(query, classifier, fills, wanted, facts);
    query.Close();
    return facts;
}

// The id of the newest refuel in the order of the entry list (date, time, creation, id, all newest
// first); empty when there is none.
QString NewestRefuelId(TKXRepo& repo, const QString& vehicleId) {
    return NewestRefuelId(repo.Store(), vehicleId);
}

// The newest refuel's figures; newestId is the id of that refuel (empty: none).
void FillLastFuel(TKXRepo& repo, const QString& newestId, TKXLastFuel& last) {
    if (newestId.isEmpty())
        return;
    const std::optional<TKXEntry> entry = repo.EntryWithDetails(newestId);
    if (!entry)
        return;
    last.Found = true;
    last.EntryId = entry->Id;
    last.Date = entry->Date;
    last.Amount = entry->Amount;
    if (!entry->HasFuel)
        return;
    const TKXFuelPart& fuel = entry->Fuel;
    last.Quantity = fuel.Quantity;
    last.UnitPrice = fuel.UnitPrice;
    last.MarketPrice = fuel.MarketPrice;
    last.EnergyId = fuel.EnergyId;
    last.StationName = fuel.StationName;
    const Currency zero;
    last.HasMarket = fuel.MarketPrice > zero && fuel.UnitPrice > zero && fuel.Quantity > 0;
    if (last.HasMarket) {
        last.Saving = FuelSaving(fuel.UnitPrice, fuel.MarketPrice, fuel.Quantity);
        last.PriceDiff = fuel.MarketPrice - fuel.UnitPrice;
    }
}

void FillCosts(const TEntryFacts& facts, const TCostRanges& ranges, TKXInsights& result) {
    const int year = result.Year;
    const TDate start = ranges.YearStart;
    const TDate end = ranges.YearEnd;
    const std::vector<TKXCostItem>& items = facts.Items;

    result.CostYear = SumInRange(items, start, end);
    result.CostYearToDate = SumInRange(items, start, ranges.RefDate);
    result.CostPrevToDate = SumInRange(items, ranges.PrevStart, ranges.PrevRef);
    result.HasPrev = !SumInRange(items, ranges.PrevStart, start - 1).IsZero();
    result.ChangePct = ChangePct(result.CostPrevToDate, result.CostYearToDate);
    result.Split = SplitCosts(items, start, end);

    // The month sums of each group's items, in one pass instead of one MonthSums per group.
    for (size_t i = 0; i < items.size(); ++i)
        if (YearOf(items[i].Date) == year)
            result.MonthCosts[facts.Groups[i]][MonthOf(items[i].Date) - 1] += items[i].Amount;

    for (const TKXGroupCost& cost : CostsByGroup(items, start, end)) {
        const double share =
            result.CostYear.IsZero() ? 0 : cost.Amount.ToDouble() / result.CostYear.ToDouble() * 100;
        result.Categories.push_back({cost.Key, cost.Amount, share});
    }
}

std::array<double, 12> MonthDistancesOfSorted(const std::vector<TKXCounterReading>& sorted, int year) {
    std::array<double, 12> months{};
    if (sorted.size() < 2)
        return months;
    for (int month = 1; month <= 12; ++month) {
        const TDate from = EncodeDate(year, month, 1);
        const TDate to = month == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1);
        months[month - 1] = std::max(0.0, ReadingAt(sorted, to) - ReadingAt(sorted, from));
    }
    return months;
}

// The readings here are MonotoneReadings: sorted, with the values never falling along the list, so
// sorting them again would change nothing and they go to the statistics' sorted forms directly.
double DailyRateOf(const std::vector<TKXCounterReading>& monotone, TDate today) {
    const int year = YearOf(today);
    const int daysInYear = IsLeapYear(year) ? 366 : 365;
    double rate = DistanceForecastOfSorted(monotone, year, today) / daysInYear;
    if (rate <= 0 && monotone.size() >= 2) {
        // Without a usable rate this year, fall back to the average over all readings.
        const TKXCounterReading& first = monotone.front();
        const TKXCounterReading& last = monotone.back();
        const int span = last.Date - first.Date;
        if (span >= KMinRateSpanDays)
            rate = std::max(0.0, (last.Value - first.Value) / span);
    }
    return rate;
}

void FillDistances(const std::vector<TKXCounterReading>& monotone, TKXInsights& result) {
    result.Distance = YearDistanceOfSorted(monotone, result.Year);
    result.Forecast = DistanceForecastOfSorted(monotone, result.Year, result.Today);
    result.MonthDistance = MonthDistancesOfSorted(monotone, result.Year);
    result.DailyRate = DailyRateOf(monotone, result.Today);
    result.CostPerUnit = CalcCostPerUnit(result.Split.Total, result.Distance);
    result.EnergyPerUnit = CalcCostPerUnit(result.Split.Energy, result.Distance);
    result.MaintenancePerUnit = CalcCostPerUnit(result.Split.Maintenance, result.Distance);
    result.FixedPerUnit = CalcCostPerUnit(result.Split.Fixed, result.Distance);
    result.OtherPerUnit = CalcCostPerUnit(result.Split.Other, result.Distance);
}

bool Usable(const TKXConsumptionInterval& interval) {
    return interval.Valid && !interval.Outlier;
}

void FillConsumption(const std::vector<TKXFillPoint>& points, double capacity, TKXInsights& result) {
    result.Intervals = CalcConsumption(points, result.CounterKind, capacity);
    result.AvgConsumption = AverageConsumption(result.Intervals, result.CounterKind);

    double quantity = 0, distance = 0;
    for (const TKXConsumptionInterval& interval : result.Intervals) {
        if (Usable(interval) && YearOf(interval.ToDate) == result.Year) {
            quantity += interval.Quantity;
            distance += interval.Distance;
        }
    }
    if (distance > 0)
        result.AvgConsumptionYear = quantity / distance * (result.CounterKind == ckHours ? 1 : 100);

    for (auto it = result.Intervals.rbegin();
         it != result.Intervals.rend() && result.RecentCount < KRecentIntervals; ++it) {
        if (!Usable(*it))
            continue;
        if (result.RecentCount == 0) {
            result.RecentMin = result.RecentMax = it->Value;
        } else {
            result.RecentMin = std::min(result.RecentMin, it->Value);
            result.RecentMax = std::max(result.RecentMax, it->Value);
        }
        ++result.RecentCount;
    }
}

// MonotoneReadings on an array of the caller's, sorted and thinned in place: the key figures hand
// over the readings of their pass, so a long history is neither copied nor sorted into a copy.
std::vector<TKXCounterReading> MonotoneInPlace(std::vector<TKXCounterReading> readings) {
    SortReadings(readings);
    // A reading typed too high once is kept; later readings below it are dropped until the counter
    // passes that value again.
    size_t kept = 0;
    for (const TKXCounterReading& reading : readings)
        if (kept == 0 || reading.Value >= readings[kept - 1].Value)
            readings[kept++] = reading;
    readings.resize(kept);
    return readings;
}

// The result before anything is known of the vehicle: zero figures, Found false.
TKXInsights EmptyInsights(const QString& vehicleId, int year, TDate today) {
    TKXInsights result;
    result.VehicleId = vehicleId;
    result.Year = year;
    result.Today = today;
    result.RefDate = std::min(today, EncodeDate(year, 12, 31));
    return result;
}

// The key figures of a vehicle while its entries are read: what is known of the vehicle before, and
// the facts its entries give.
struct TVehicleRun {
    TKXInsights Result;
    TFactsWanted Wanted;
    double Capacity = 0; // of tank 1
    TEntryFacts Facts;
    std::optional<QString> NewestRefuelId; // known from the caller's entries; nullopt: to be read
};

// Everything of the vehicle the pass over its entries depends on.
TVehicleRun StartRun(TKXRepo& repo, const TKXVehicle& vehicle, int year, TDate today) {
    TKXInsights result = EmptyInsights(vehicle.Id, year, today);
    result.Found = !vehicle.Deleted;
    QString counterId;
    result.CounterKind = MainCounterOf(repo, &vehicle, counterId);
    const bool hasCounter = result.CounterKind != ckNone;
    double capacity = 0;
    const std::vector<TKXTank> tanks = repo.TanksOf(vehicle.Id);
    if (!tanks.empty()) {
        result.HasTank = true;
        result.EnergyId = tanks.front().EnergyId;
        result.EnergyUnit = EnergyUnitOf(tanks.front().EnergyId, tanks.front().EnergyUnit);
        capacity = tanks.front().Capacity;
    }
    if (hasCounter)
        result.CurrentCounter = repo.LastCounterValue(vehicle.Id, QString());
    const TFactsWanted wanted{hasCounter, hasCounter && result.HasTank, result.EnergyId,
                              TCostRanges(year, result.RefDate)};
    return {std::move(result), wanted, capacity, {}, std::nullopt};
}

// The figures from the facts of the run's entries.
TKXInsights FinishRun(TKXRepo& repo, TVehicleRun& run, const TKXInsightsParts& parts) {
    TKXInsights& result = run.Result;
    result.EntryCount = run.Facts.EntryCount;
    result.YearEntryCount = run.Facts.YearEntryCount;
    if (parts.LastFuel)
        FillLastFuel(repo, run.NewestRefuelId ? *run.NewestRefuelId : NewestRefuelId(repo, result.VehicleId),
                     result.LastFuel);
    FillCosts(run.Facts, run.Wanted.Ranges, result);
    if (result.CounterKind != ckNone) {
        FillDistances(MonotoneInPlace(std::move(run.Facts.Readings)), result);
        if (result.HasTank) {
            FillConsumption(run.Facts.FillPoints, run.Capacity, result);
            if (!parts.Intervals)
                result.Intervals = {};
        }
    }
    run.Facts = {};
    result.Reminders = ReminderStates(repo, result.VehicleId, result.CounterKind, false, result.Today,
                                      result.CurrentCounter, result.DailyRate);
    return std::move(result);
}

} // namespace

TTopResolver::TTopResolver(TKXRepo& repo) : FParents(CostCategoryParents(repo.Store())) {}

QString TTopResolver::Top(const QString& categoryKey, TKXEntryKind kind) const {
    QString key = categoryKey;
    for (int steps = 0; steps < KMaxParentSteps && !key.isEmpty(); ++steps) {
        const auto it = FParents.constFind(key);
        if (it == FParents.constEnd() || it->isEmpty())
            break;
        key = *it;
    }
    const QString prefix = QStringLiteral("cost.");
    if (!key.isEmpty() && !FParents.contains(key) && key.startsWith(prefix)) {
        // An unknown key such as cost.fuel.diesel still tells its top level by its first part.
        const qsizetype dot = key.indexOf(u'.', prefix.size());
        if (dot >= 0)
            key = key.left(dot);
    }
    return key.isEmpty() ? TopOfKind(kind) : key;
}

TKXCostGroup CostGroupOf(const QString& topKey, TKXEntryKind kind, const QString& seriesId) {
    if (!seriesId.isEmpty() || IsOneOf(topKey, {"cost.insurance", "cost.tax", "cost.finance"}))
        return cgFixed;
    if (kind == ekFuel || SameKey(topKey, "cost.fuel"))
        return cgEnergy;
    if (kind == ekService || kind == ekTire || kind == ekFluid ||
        IsOneOf(topKey, {"cost.maint", "cost.repair", "cost.tire", "cost.care", "cost.inspection"}))
        return cgMaintenance;
    return cgOther;
}

TKXCounterKind MainCounterOf(TKXRepo& repo, const TKXVehicle* vehicle, QString& counterId) {
    counterId.clear();
    if (!vehicle)
        return ckNone;
    const TKXMainCounter main = VehicleMainCounter(repo.Store(), vehicle->Id);
    counterId = main.Id;
    return main.Kind;
}

std::vector<int> EntryYears(TKXRepo& repo, const QString& vehicleId) {
    return EntryYearsOf(repo.Store(), vehicleId);
}

TKXEnergyUnit EnergyUnitOf(const QString& energyId, TKXEnergyUnit storedUnit) {
    if (storedUnit != euLiter)
        return storedUnit;
    if (IsOneOf(energyId, {"energy.ac", "energy.dc"}))
        return euKWh;
    if (IsOneOf(energyId, {"energy.cng", "energy.lng", "energy.hydrogen"}))
        return euKg;
    return euLiter;
}

QString FillEnergyOf(const QString& fillEnergyId, const TKXTank* tank) {
    return fillEnergyId.trimmed().isEmpty() && tank ? tank->EnergyId : fillEnergyId;
}

const TKXTank* TankNumbered(const std::vector<TKXTank>& tanks, int nr) {
    const auto found =
        std::find_if(tanks.begin(), tanks.end(), [nr](const TKXTank& t) { return t.Nr == nr; });
    return found != tanks.end() ? &*found : nullptr;
}

TKXEnergyUnit FillUnitOf(const QString& fillEnergyId, const TKXTank* tank,
                         const std::vector<TKXTank>& tanks) {
    const QString energy = FillEnergyOf(fillEnergyId, tank);
    // The holder, not the fill's own tank: a fill stored against a tank of another energy was still
    // entered in the unit of its own energy.
    const auto holder = std::find_if(tanks.begin(), tanks.end(),
                                     [&](const TKXTank& t) { return SameAscii(t.EnergyId, energy); });
    return EnergyUnitOf(energy, holder != tanks.end() ? holder->EnergyUnit : DefaultEnergyUnit(energy));
}

std::vector<TKXCounterReading> MonotoneReadings(const std::vector<TKXCounterReading>& readings) {
    return MonotoneInPlace(readings);
}

std::array<double, 12> MonthDistances(const std::vector<TKXCounterReading>& readings, int year) {
    return MonthDistancesOfSorted(SortedReadings(readings), year);
}

TKXFillIndex::TKXFillIndex(TKXRepo& repo) {
    const auto parts = std::max<int64_t>(0, FuelPartCount(repo.Store()));
    FSlots.reserve(static_cast<size_t>(parts));
    FIds.reserve(parts * KTypicalIdLength);
    const auto query = NewFillPartsQuery(repo.Store());
    // A store holds a few energies: each text is made once and shared by the parts that name it.
    std::vector<std::pair<QByteArray, QString>> energies;
    for (query->Open(); !query->Eof(); query->Next()) {
        const QByteArrayView id = query->Utf8(fpEntryId);
        const QByteArrayView energyKey = query->Utf8(fpEnergy);
        auto energy = std::find_if(energies.begin(), energies.end(),
                                   [&](const auto& each) { return each.first == energyKey; });
        if (energy == energies.end())
            energy = energies.insert(energies.end(), {energyKey.toByteArray(), QString::fromUtf8(energyKey)});
        FSlots.push_back({FIds.size(),
                          id.size(),
                          {query->Dbl(fpQuantity), LevelPctOf(*query, fpLevel), query->Bool(fpFull),
                           query->Bool(fpMissed), energy->second}});
        FIds.append(id);
    }
    // At most half full, so a search rarely looks at more than one or two places.
    size_t size = 16;
    while (size < 2 * FSlots.size())
        size *= 2;
    FTable.assign(size, 0);
    for (size_t slot = 0; slot < FSlots.size(); ++slot) {
        size_t at = qHash(IdOf(FSlots[slot])) & (size - 1);
        while (FTable[at] != 0)
            at = (at + 1) & (size - 1);
        FTable[at] = static_cast<uint32_t>(slot + 1);
    }
}

std::optional<TKXFillPart> TKXFillIndex::Find(QByteArrayView entryId) const {
    const size_t mask = FTable.size() - 1;
    for (size_t at = qHash(entryId) & mask; FTable[at] != 0; at = (at + 1) & mask) {
        const TSlot& slot = FSlots[FTable[at] - 1];
        if (IdOf(slot) == entryId)
            return slot.Part;
    }
    return std::nullopt;
}

QByteArrayView TKXFillIndex::IdOf(const TSlot& slot) const {
    return QByteArrayView(FIds).sliced(slot.IdFrom, slot.IdLength);
}

TKXInsights BuildInsights(TKXRepo& repo, const QString& vehicleId, int year, TDate today) {
    const std::optional<TKXVehicle> vehicle = repo.LoadVehicle(vehicleId);
    if (!vehicle)
        return EmptyInsights(vehicleId, year, today);
    TVehicleRun run = StartRun(repo, *vehicle, year, today);
    const TTopResolver resolver(repo);
    TCostClassifier classifier(resolver);
    run.Facts = CollectFacts(repo, *NewFactsQuery(repo, true), vehicle->Id, classifier, nullptr, run.Wanted);
    return FinishRun(repo, run, {});
}

TKXInsights BuildInsightsOfEntries(TKXRepo& repo, const TKXVehicle& vehicle,
                                   const std::vector<TKXEntry>& entries,
                                   const std::vector<TKXFuelLine>& fuelLines, int year, TDate today) {
    TVehicleRun run = StartRun(repo, vehicle, year, today);
    const TTopResolver resolver(repo);
    TCostClassifier classifier(resolver);
    const TKXCounterScope mainCounter = CounterScopeOf(repo.Store(), vehicle.Id, QString());
    QHash<QString, const TKXFuelLine*> firstTank; // the fuel lines of tank 1 by entry id
    if (run.Wanted.FillPoints) {
        firstTank.reserve(qsizetype(fuelLines.size()));
        for (const TKXFuelLine& line : fuelLines)
            if (line.TankNr == 1)
                firstTank.insert(line.EntryId, &line);
    }
    // The list runs newest first: its first refuel is the newest, and read backwards it gives the fills
    // in the order the consumption rule would sort them into.
    const auto newest =
        std::find_if(entries.begin(), entries.end(), [](const TKXEntry& e) { return e.Kind == ekFuel; });
    run.NewestRefuelId = newest != entries.end() ? newest->Id : QString();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const TKXEntry& e = *it;
        // A reading on another counter gives neither a reading nor a fill point of the main counter.
        const bool onMain = InCounterScope(mainCounter, e.CounterId);
        const TFactInput entry{e.Kind, e.Date, e.Amount, onMain ? e.CounterValue : 0};
        const auto classOf = [&]() -> const TCostClass& {
            return classifier.Of(e.CategoryId, e.Kind, e.SeriesId);
        };
        const auto fillOf = [&]() -> std::optional<TKXFillPoint> {
            if (e.Kind != ekFuel || !onMain)
                return std::nullopt;
            const auto found = firstTank.constFind(e.Id);
            if (found == firstTank.cend())
                return std::nullopt;
            const TKXFuelLine& line = **found;
            // A stored level of 0 % means "not given", as in the engine's pass.
            return TKXFillPoint{e.Id,
                                e.Date,
                                e.CounterValue,
                                line.Quantity,
                                line.FullTank,
                                line.LevelAfter > 0 ? line.LevelAfter : -1,
                                line.MissedBefore,
                                !IsOwnKindFill(line.EnergyId, run.Wanted.TankEnergyId)};
        };
        AddFactsOf(entry, classOf, fillOf, run.Wanted, run.Facts);
    }
    return FinishRun(repo, run, {});
}

TKXCounterFigures CounterFiguresOf(TKXRepo& repo, const TKXVehicle* vehicle, TDate today) {
    TKXCounterFigures figures;
    QString counterId;
    figures.Kind = MainCounterOf(repo, vehicle, counterId);
    if (figures.Kind == ckNone)
        return figures;
    figures.CurrentCounter = repo.LastCounterValue(vehicle->Id, QString());
    const std::vector<TKXEntryReading> stored = EntryReadingsOf(repo.Store(), vehicle->Id);
    std::vector<TKXCounterReading> readings;
    readings.reserve(stored.size());
    for (const TKXEntryReading& reading : stored)
        readings.push_back({reading.Date, reading.Value});
    figures.DailyRate = DailyRateOf(MonotoneInPlace(std::move(readings)), today);
    return figures;
}

std::vector<TKXInsights> BuildInsightsOfAll(TKXRepo& repo, const std::vector<TKXVehicle>& vehicles, int year,
                                            TDate today, const TKXInsightsParts& parts) {
    // The category tree, the classes of costs and the fuel parts of all refuels are read once for
    // all vehicles: one search of the fuel-part index per refuel cost more than all other reads of
    // the figures together.
    const TTopResolver resolver(repo);
    TCostClassifier classifier(resolver);
    const TKXFillIndex fills(repo);
    const auto query = NewFactsQuery(repo, false);
    std::vector<TKXInsights> all;
    all.reserve(vehicles.size());
    for (const TKXVehicle& vehicle : vehicles) {
        TVehicleRun run = StartRun(repo, vehicle, year, today);
        run.Facts = CollectFacts(repo, *query, vehicle.Id, classifier, &fills, run.Wanted);
        all.push_back(FinishRun(repo, run, parts));
    }
    return all;
}

} // namespace kx
