/*
 * Fills a store with a synthetic fleet whose values come from one seeded random engine. Contacts,
 * farm tanks and vehicles go in first, in one transaction; then each vehicle gets its share of the
 * entries in batches, and the farm moves follow in a transaction of their own. The order matters
 * because entries and moves pick from the ids that the first step collected in FFleet, which is
 * also the result handed to the caller. TFleetDatabase wraps this in a temporary folder: it opens
 * the store, migrates the schema and then generates.
 */
#include "bench/support/FleetGenerator.h"

#include "core/Migrate.h"
#include "core/Money.h"
#include "core/Repo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>

namespace kx::bench {

namespace {

constexpr int KBatch = 1000; // entries per bulk transaction

const std::array<const char*, 6> KStations = {"Aral Hauptstraße", "Shell Ring",       "Esso Nord",
                                              "Jet Süd",          "Raiffeisen Lager", "BayWa Tankstelle"};
const std::array<const char*, 8> KCostCategories = {"cost.care",      "cost.parking",    "cost.tax",
                                                    "cost.insurance", "cost.repair",     "cost.fines",
                                                    "cost.other",     "cost.accessories"};
const std::array<const char*, 6> KServiceItems = {"svc.engine",  "svc.filter",  "svc.brakes",
                                                  "svc.cooling", "svc.chassis", "svc.body"};
const std::array<const char*, 6> KReminders = {"HU",         "Ölwechsel",    "Versicherung", "Reifenwechsel",
                                               "Zahnriemen", "Verbandkasten"};
const std::array<const char*, 5> KPlaces = {"München", "Freising", "Landshut", "Erding", "Dachau"};

// Relative weights of the entry kinds, in the order of TKXEntryKind.
const std::array<double, 7> KKindWeights = {55, 12, 8, 15, 3, 4, 3};

class TGenerator {
public:
    TGenerator(TKXStore& store, const TFleetSize& size)
        : FStore(store), FRepo(store), FSize(size), FRandom(size.Seed),
          FFirstDay(IncYear(size.LastDay, -size.Years)) {}

    TFleet Run() {
        RunInTransaction(FStore, [this] {
            AddContacts();
            AddFarmTanks();
            for (int i = 0; i < FSize.Vehicles; ++i)
                AddVehicle(i);
        });
        // Entries stay outside the two transactions here because SaveEntries receives them in
        // batches of KBatch, each written as a bulk transaction of its own.
        for (int i = 0; i < FSize.Vehicles; ++i)
            AddEntries(i);
        RunInTransaction(FStore, [this] { AddFarmMoves(); });
        return FFleet;
    }

private:
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(FRandom);
    }
    // Gives 0 to count - 1. The count must be at least 1, since the distribution requires its
    // lower bound not to exceed the upper one.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(FRandom); }
    bool Chance(double probability) { return Uniform(0, 1) < probability; }
    // Both ends are possible, hence the + 1: from 31 December 2015 to 31 December 2025 is 3653
    // days, so Pick(3654) yields offsets 0 to 3653.
    TDate RandomDay() { return FFirstDay + Pick(FSize.LastDay - FFirstDay + 1); }
    // AddFarmMoves relies on the same rule when it computes tractor indexes as multiples of 5, so
    // the two must change together.
    static bool IsTractor(int vehicle) { return vehicle % 5 == 0; }
    static double Round(double value, int decimals) {
        const double scale = std::pow(10.0, decimals);
        return std::round(value * scale) / scale;
    }
    QString AnyContact() {
        return FFleet.ContactIds.empty() ? QString() : FFleet.ContactIds[Pick(FFleet.ContactIds.size())];
    }

    void AddContacts() {
        for (int i = 0; i < FSize.Contacts; ++i) {
            TKXContact c;
            c.KindId = i % 3 == 0 ? QStringLiteral("ck.workshop") : QStringLiteral("ck.station");
            c.Name = QStringLiteral("%1 %2").arg(i % 3 == 0 ? "Werkstatt" : "Tankstelle").arg(i + 1);
            c.Street = QStringLiteral("Hauptstraße %1").arg(i + 1);
            c.Zip = QStringLiteral("8%1").arg(1000 + i);
            c.City = KPlaces[i % KPlaces.size()];
            c.Phone = QStringLiteral("089 %1").arg(100000 + i);
            FRepo.Save(c);
            FFleet.ContactIds.push_back(c.Id);
        }
    }

    void AddFarmTanks() {
        for (int i = 0; i < FSize.FarmTanks; ++i) {
            TKXFarmTank t;
            t.Name = QStringLiteral("Hoftank %1").arg(i + 1);
            t.EnergyId = QStringLiteral("energy.diesel");
            t.Capacity = 5000;
            t.Location = QStringLiteral("Maschinenhalle");
            FRepo.Save(t);
            FFleet.FarmTankIds.push_back(t.Id);
        }
    }

    void AddVehicle(int index) {
        const bool tractor = IsTractor(index);
        TKXVehicle v;
        v.VehicleTypeId = tractor ? QStringLiteral("vt.tractor") : QStringLiteral("vt.car");
        v.Name = QStringLiteral("%1 %2").arg(tractor ? "Traktor" : "Auto").arg(index + 1);
        v.Plate = QStringLiteral("FS-KX %1").arg(100 + index);
        v.MakeText = tractor ? QStringLiteral("Fendt") : QStringLiteral("Volkswagen");
        v.BuildYear = YearOf(FFirstDay) - Pick(3);
        // Days stop at 28 so that the date exists in each month, February included.
        v.FirstReg = EncodeDate(v.BuildYear, 1 + Pick(12), 1 + Pick(28));
        v.PowerKw = tractor ? 150 : 85;
        v.AgriDiesel = tractor;
        v.Sort = index;
        FRepo.Save(v);
        FFleet.VehicleIds.push_back(v.Id);

        // Vehicle and counter refer to each other, so the vehicle is saved first to give the
        // counter its VehicleId, and saved again below once the counter's id is known.
        TKXCounter counter;
        counter.VehicleId = v.Id;
        counter.Kind = tractor ? ckHours : ckKm;
        counter.IsMain = true;
        FRepo.Save(counter);
        FFleet.MainCounterIds.push_back(counter.Id);
        v.MainCounterId = counter.Id;
        FRepo.Save(v);

        AddTank(v.Id, 1, QStringLiteral("energy.diesel"), tractor ? 400 : 55);
        if (tractor)
            AddTank(v.Id, 2, QStringLiteral("energy.adblue"), 60);
        AddReminders(v.Id);
        AddTireSets(v.Id);
        AddCostSeries(v.Id);
    }

    void AddTank(const QString& vehicleId, int nr, const QString& energy, double capacity) {
        TKXTank t;
        t.VehicleId = vehicleId;
        t.Nr = nr;
        t.EnergyId = energy;
        t.Capacity = capacity;
        FRepo.Save(t);
    }

    void AddReminders(const QString& vehicleId) {
        for (int i = 0; i < FSize.RemindersPerVehicle; ++i) {
            TKXReminder r;
            r.VehicleId = vehicleId;
            r.Title = KReminders[i % KReminders.size()];
            // Pick(25) - 12 gives -12 to 12, so due dates lie up to a year on either side of
            // LastDay and reminders can be overdue or still ahead.
            r.DueDate = IncMonth(FSize.LastDay, Pick(25) - 12);
            r.RepeatMonths = 12 * (1 + i % 2);
            r.WarnDays = 30;
            if (Chance(0.3))
                r.DoneAt = IncMonth(r.DueDate, -1);
            FRepo.Save(r);
        }
    }

    // The sets take turns every half year; the last one is mounted now.
    void AddTireSets(const QString& vehicleId) {
        std::vector<QString> sets;
        for (int i = 0; i < FSize.TireSetsPerVehicle; ++i) {
            TKXTireSet s;
            s.VehicleId = vehicleId;
            s.KindId = i % 2 == 0 ? QStringLiteral("tire.summer") : QStringLiteral("tire.winter");
            s.Maker = QStringLiteral("Conti");
            s.Size = QStringLiteral("205/55 R16");
            // Multiplying before the integer division spreads the purchases over the years: three
            // sets in ten years are bought 0, 3 and 6 years after the first day.
            s.BoughtAt = IncYear(FFirstDay, i * FSize.Years / std::max(1, FSize.TireSetsPerVehicle));
            s.Price = Currency::Units(400 + 50 * i);
            s.Active = i == FSize.TireSetsPerVehicle - 1;
            FRepo.Save(s);
            sets.push_back(s.Id);
        }
        for (int half = 0; half < 2 * FSize.Years && !sets.empty(); ++half) {
            TKXTireEvent e;
            e.TireSetId = sets[half % sets.size()];
            e.Date = IncMonth(FFirstDay, 6 * half);
            e.Kind = 0; // fitting
            e.TreadFl = e.TreadFr = e.TreadRl = e.TreadRr = Round(Uniform(3, 8), 1);
            FRepo.Save(e);
        }
    }

    void AddCostSeries(const QString& vehicleId) {
        for (const auto& [category, title] :
             {std::pair{"cost.insurance", "Haftpflicht"}, std::pair{"cost.tax", "Kfz-Steuer"}}) {
            TKXCostSeries s;
            s.VehicleId = vehicleId;
            s.CategoryId = category;
            s.Title = title;
            s.Amount = Currency::Units(150 + Pick(500));
            s.StartDate = FFirstDay;
            s.LastGenerated = IncYear(FFirstDay, FSize.Years - 1);
            FRepo.Save(s);
        }
    }

    // The first vehicles take one more entry each until the remainder is used up, so the shares
    // add up to exactly FSize.Entries: 10 entries on 3 vehicles give 4, 3 and 3.
    int EntriesOf(int vehicle) const {
        return FSize.Entries / FSize.Vehicles + (vehicle < FSize.Entries % FSize.Vehicles ? 1 : 0);
    }

    // The drawn index becomes the enum value directly, so the weights must match the enum's values
    // from 0 on; a kind without a weight would never be drawn.
    TKXEntryKind RandomKind() { return static_cast<TKXEntryKind>(FKinds(FRandom)); }

    void AddEntries(int vehicle) {
        const int count = EntriesOf(vehicle);
        std::vector<TDate> days(count);
        for (TDate& day : days)
            day = RandomDay();
        // Sorting first lets the loop below build the readings in one pass, with day - previous
        // never negative.
        std::sort(days.begin(), days.end());
        const bool tractor = IsTractor(vehicle);
        const double perDay = tractor ? 1.5 : 45;
        std::vector<TKXEntry> batch;
        batch.reserve(KBatch);
        // Starts with up to 100 days of use already on the counter: 0 to 4500 for a car, 0 to 150
        // for a tractor.
        double counter = Round(Uniform(0, 100) * perDay, 1);
        TDate previous = FFirstDay;
        for (TDate day : days) {
            // Readings never go back and grow with the days, so consumption between refuels stays plausible.
            counter = Round(counter + perDay * (day - previous) * Uniform(0.7, 1.3), 1);
            // Ten days after the last entry a car gains 315 to 585; a second entry on the same day
            // gains nothing and repeats the reading.
            previous = day;
            batch.push_back(MakeEntry(vehicle, day, counter));
            if (static_cast<int>(batch.size()) == KBatch) {
                FRepo.SaveEntries(batch);
                batch.clear();
            }
        }
        // Writes what is left below a full batch. The list is empty here when the count is a
        // multiple of KBatch, as with the 2000 entries per vehicle of the default sizes.
        FRepo.SaveEntries(batch);
    }

    TKXEntry MakeEntry(int vehicle, TDate day, double counter) {
        TKXEntry e;
        e.VehicleId = FFleet.VehicleIds[vehicle];
        e.Kind = RandomKind();
        e.Date = day;
        e.CounterValue = counter;
        if (Chance(0.5))
            e.TimeText = QStringLiteral("%1:%2")
                             .arg(7 + Pick(14), 2, 10, QLatin1Char('0'))
                             .arg(Pick(60), 2, 10, QLatin1Char('0'));
        e.CreatedAt = DateToIso(day) + QStringLiteral("T18:00:00Z");
        if (Chance(0.3))
            e.ContactId = AnyContact();
        switch (e.Kind) {
        case ekFuel:
            FillRefuel(e, IsTractor(vehicle));
            break;
        case ekService:
            FillService(e);
            break;
        case ekTrip:
            FillTrip(e, IsTractor(vehicle));
            break;
        default:
            e.CategoryId = e.Kind == ekTire ? QStringLiteral("cost.tire")
                                            : KCostCategories[Pick(KCostCategories.size())];
            e.Amount = CurrencyFromDouble(2, Uniform(10, 500));
            e.Title = e.Kind == ekEvent ? QStringLiteral("Ereignis") : QString();
            break;
        }
        return e;
    }

    void FillRefuel(TKXEntry& e, bool tractor) {
        e.HasFuel = true;
        e.CategoryId = QStringLiteral("cost.fuel");
        TKXFuelPart& f = e.Fuel;
        // Cars never reach the draw, because the condition stops at tractor; about 15 percent of
        // tractor refuels go to tank 2.
        f.TankNr = tractor && Chance(0.15) ? 2 : 1;
        f.EnergyId = f.TankNr == 2 ? QStringLiteral("energy.adblue") : QStringLiteral("energy.diesel");
        f.Quantity = Round(tractor ? Uniform(80, 250) : Uniform(25, 55), 2);
        f.UnitPrice = CurrencyFromDouble(3, Uniform(1.45, 1.95));
        f.FullTank = Chance(0.92);
        f.LevelAfter = f.FullTank ? 0 : Round(Uniform(50, 90), 0);
        f.MissedBefore = Chance(0.01);
        f.StationName = KStations[Pick(KStations.size())];
        if (tractor && Chance(0.5))
            f.FarmTankId = FFleet.FarmTankIds.empty() ? QString() : FFleet.FarmTankIds[0];
        // Computed from the already rounded price and quantity, so the amount agrees with the
        // stored parts: 40 at 1.500 gives 60.
        e.Amount = MulCurrency(f.UnitPrice, f.Quantity);
    }

    void FillService(TKXEntry& e) {
        e.CategoryId = QStringLiteral("cost.maint");
        e.Title = QStringLiteral("Inspektion");
        const int items = 1 + Pick(3);
        for (int i = 0; i < items; ++i) {
            TKXServiceItem item;
            item.ItemId = KServiceItems[Pick(KServiceItems.size())];
            item.PartText = QStringLiteral("Teil %1").arg(i + 1);
            item.Quantity = 1 + Pick(4);
            item.Price = CurrencyFromDouble(2, Uniform(5, 150));
            item.LaborH = Round(Uniform(0, 2), 1);
            e.Amount += item.Price;
            e.ServiceItems.push_back(item);
        }
    }

    void FillTrip(TKXEntry& e, bool tractor) {
        e.HasTrip = true;
        TKXTripPart& t = e.Trip;
        t.CounterTo = e.CounterValue;
        // The trip ends at the entry's reading and starts a random distance earlier; the lower
        // bound of 0 matters for early entries, where a reading of 120 and a trip of 200 would
        // give -80.
        t.CounterFrom = std::max(0.0, e.CounterValue - Round(tractor ? Uniform(1, 8) : Uniform(5, 300), 1));
        t.PlaceFrom = KPlaces[Pick(KPlaces.size())];
        t.PlaceTo = KPlaces[Pick(KPlaces.size())];
        t.PurposeId = Chance(0.6) ? QStringLiteral("usage.business") : QStringLiteral("usage.private");
        t.Driver = Chance(0.5) ? QStringLiteral("Anna") : QStringLiteral("Ben");
        if (tractor) {
            t.AreaHa = Round(Uniform(1, 20), 1);
            t.Client = QStringLiteral("Lohnbetrieb Huber");
        }
    }

    // Monthly stock-takes, a delivery every two months, and withdrawals by the tractors in between.
    void AddFarmMoves() {
        // Without tanks there is nothing to refer to, and Pick would be called with 0 below;
        // FarmMoves is then ignored.
        if (FFleet.FarmTankIds.empty())
            return;
        std::vector<TKXFarmMove> moves;
        // The limit is checked once per month, so a month can overshoot it. With 2 tanks and 10
        // years the loop makes 360 moves if FarmMoves is 2000, leaving 1640 withdrawals; with a
        // limit of 200 it stands at 198 after 66 months, goes to 202 and is cut to 200 at the end.
        for (int month = 0; month < 12 * FSize.Years && static_cast<int>(moves.size()) < FSize.FarmMoves;
             ++month) {
            for (const QString& tank : FFleet.FarmTankIds) {
                moves.push_back(
                    Move(tank, IncMonth(FFirstDay, month), fmInventory, Round(Uniform(500, 4500), 0)));
                if (month % 2 == 0)
                    moves.push_back(Move(tank, IncMonth(FFirstDay, month) + 3, fmPurchase, 3000));
            }
        }
        while (static_cast<int>(moves.size()) < FSize.FarmMoves) {
            TKXFarmMove m = Move(FFleet.FarmTankIds[Pick(FFleet.FarmTankIds.size())], RandomDay(),
                                 fmWithdrawal, Round(Uniform(50, 250), 1));
            // Rounding up counts the tractors: 50 vehicles give Pick(10) and indexes 0 to 45 in
            // steps of 5, 2 vehicles give Pick(1) and index 0.
            m.VehicleId = FFleet.VehicleIds[5 * Pick((FSize.Vehicles + 4) / 5)];
            moves.push_back(m);
        }
        moves.resize(FSize.FarmMoves);
        for (TKXFarmMove& m : moves)
            FRepo.Save(m);
    }

    TKXFarmMove Move(const QString& tank, TDate day, TKXFarmMoveKind kind, double quantity) {
        TKXFarmMove m;
        m.FarmTankId = tank;
        m.Date = day;
        m.Kind = kind;
        m.Quantity = quantity;
        if (kind == fmPurchase) {
            m.Price = CurrencyFromDouble(3, Uniform(1.1, 1.6));
            m.DeliveryNote = QStringLiteral("LS-%1").arg(day);
        }
        return m;
    }

    TKXStore& FStore;
    TKXRepo FRepo;
    TFleetSize FSize;
    // One engine feeds all draws in sequence, so adding, removing or reordering a draw changes the
    // values generated after it for the same seed.
    std::mt19937 FRandom;
    std::discrete_distribution<int> FKinds{KKindWeights.begin(), KKindWeights.end()};
    TDate FFirstDay;
    TFleet FFleet;
};

} // namespace

TFleetSize TwoBusyVehicles() {
    return {.Vehicles = 2, .Entries = 20000, .FarmMoves = 200};
}

TFleet GenerateFleet(TKXStore& store, const TFleetSize& size) {
    // Checked before anything is written: the withdrawals in AddFarmMoves index into VehicleIds
    // and need at least one vehicle.
    if (size.Vehicles <= 0)
        throw std::invalid_argument("GenerateFleet: at least one vehicle");
    return TGenerator(store, size).Run();
}

// FDir is declared before FStore, so the folder exists when the path is built and is removed only
// after the store has been destroyed.
TFleetDatabase::TFleetDatabase(const TFleetSize& size)
    : FStore(std::make_unique<TKXStore>(FDir.filePath(QStringLiteral("karvex.db")))) {
    if (!FDir.isValid() || !FStore->Open())
        throw std::runtime_error("TFleetDatabase: cannot create the database: " +
                                 FStore->LastError().toStdString());
    MigrateSchema(*FStore);
    FFleet = GenerateFleet(*FStore, size);
}

} // namespace kx::bench
