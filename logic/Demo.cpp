/*
 * Writes a set of sample vehicles with refuels, costs, reminders, a farm tank and contacts, and
 * removes it again. Creation runs in one transaction and appends the ids of what it made to a
 * comma-separated setting, which removal reads back, choosing the kind of row by an item's prefix.
 * The steps share today's date, one random sequence and the id of the current vehicle's counter,
 * so their order matters: the farm tank comes before the tractor, each vehicle's refuels before
 * costs that look up a reading, and the contacts last.
 */
#include "logic/Demo.h"

#include "catalog/App.h"
#include "core/DemoRows.h"
#include "core/Store.h"
#include "logic/Deadlines.h"
#include "logic/FarmTank.h"
#include "logic/VehicleSave.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The car's refuel loop draws its index with a literal 4, so a change in the number of stations
// has to be made there too.
constexpr const char* KStations[] = {"Aral Landshut", "Shell Ergolding", "Esso Altdorf", "JET Vilsbiburg"};

// Adds to the list instead of replacing it, so the data of an earlier run stays removable after a
// second one.
void AppendDemoIds(TKXStore& store, const QStringList& items) {
    // Read and write as one step, so that no other writer of the setting comes between.
    const TKXStoreLock lock(store);
    QString value = DemoIdsText(store);
    if (!value.isEmpty())
        value += QLatin1Char(',');
    value += JoinCommaText(items);
    WriteDemoIdsText(store, value);
}

// Moves the wanted decimals in front of the point, rounds and moves them back: 47.126 with two
// decimals becomes 4712.6, then 4713, then 47.13. Halves go away from zero.
double Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

Currency Money(double value) {
    return CurrencyFromDouble(2, value);
}

// A comma would split the item and a leading quote would be read as an opening one. Blanks count
// as well because SplitCommaText trims items without quotes.
bool NeedsQuotes(const QString& item) {
    return item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) ||
           item.contains(QLatin1Char('"'));
}

} // namespace

// ---- comma text --------------------------------------------------------------------------------

QStringList SplitCommaText(const QString& text) {
    // Each pass of the loop reads one item, so a,"b,c" gives a and b,c. A quoted item keeps its
    // blanks, a plain one is trimmed. If the closing quote is missing, the item takes the rest of
    // the text.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote stands for one quote inside the item and doesn't end it, so
                    // both characters are skipped together.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            while (i < n && text[i] != QLatin1Char(','))
                ++i; // anything between a closing quote and the comma is not part of the item
        } else {
            qsizetype comma = text.indexOf(QLatin1Char(','), i);
            if (comma < 0)
                comma = n;
            item = text.mid(i, comma - i).trimmed();
            i = comma;
        }
        // i is at a comma or at the end of the text here; going one past the end also finishes the
        // loop.
        ++i; // the comma
        // Empty items are dropped, so a,,b gives two items and a stray comma in the setting does
        // no harm.
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// The counterpart of SplitCommaText: say "hi" is written as "say ""hi""" and reads back unchanged.
// Only an empty item doesn't survive the round trip, since the split drops it.
QString JoinCommaText(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items) {
        if (NeedsQuotes(item))
            parts << QLatin1Char('"') + QString(item).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                         QLatin1Char('"');
        else
            parts << item;
    }
    return parts.join(QLatin1Char(','));
}

// ---- the writer --------------------------------------------------------------------------------

TDemo::TDemo(TKXRepo& repo, TDateTime today) : FRepo(repo), FToday(DateOf(today)) {}

// Takes the upper 24 bits of the new seed and divides by 2^24, so the result is at least 0 and
// always below 1. The upper bits are used because the low ones of such a generator repeat in short
// cycles. Every draw advances the one shared sequence, so an added or moved call changes all
// values after it.
double TDemo::Draw() {
    FSeed = FSeed * 1664525u + 1013904223u; // wraps modulo 2^32
    return static_cast<double>(FSeed >> 8) / 16777216.0;
}

// Spreads evenly around base: a draw of 0 gives the lower end, 0.5 gives base. Vary(640, 18) lies
// between 524.8 and 755.2.
double TDemo::Vary(double base, double percent) {
    return base * (1 + (2 * Draw() - 1) * percent / 100);
}

TDate TDemo::MonthsBack(int months) const {
    return IncMonth(FToday, -months);
}

// Vehicles are recorded by their bare id, farm tanks and contacts with a prefix; RemoveDemoData
// depends on that form.
void TDemo::Record(const QString& item) {
    FIds << item;
}

// AddTractor needs the id of the farm tank, and AddContactsAndLinks needs the car, the tractor and
// their cost entries to be there already.
void TDemo::Run() {
    AddCar();
    const QString farmTankId = AddFarmTank();
    AddTractor(farmTankId);
    AddMotorcycle();
    AddTrailer();
    SeedDemoTires(FRepo, &FIds, FToday);
    AddContactsAndLinks();
}

// Writes the vehicle with one counter and at most one tank, and hands the written record back
// through the reference. It also makes the new counter the current one, so all refuels and costs
// of a vehicle must be added before the next vehicle is.
QString TDemo::AddVehicle(TKXVehicle& vehicle, TKXCounterKind counterKind, double startValue,
                          const QString& energy, double tankCapacity) {
    TKXVehicleParts parts;
    parts.Vehicle = vehicle;
    TKXCounter& counter = parts.Counters.emplace_back();
    counter.Kind = counterKind;
    counter.StartValue = startValue;
    // An empty energy key means no tank, as for the trailer. The counter is created in any case,
    // even with the kind ckNone.
    if (!energy.isEmpty()) {
        TKXTank& tank = parts.Tanks.emplace_back();
        tank.Nr = 1;
        tank.EnergyId = energy;
        tank.Capacity = tankCapacity;
    }
    WriteVehicleParts(FRepo, parts);
    vehicle = parts.Vehicle;
    Record(vehicle.Id);
    // RefuelEntry and AddCost attach their readings to this id; it is read after the write,
    // together with the vehicle's id.
    FCounterId = parts.Counters[0].Id;
    return vehicle.Id;
}

// Only builds the entry and saves nothing, so that AddRefuels can write a whole run at once. The
// counter is rounded to one decimal and the quantity to two, as a pump would show it.
TKXEntry TDemo::RefuelEntry(const TRefuel& refuel) const {
    TKXEntry entry;
    entry.VehicleId = refuel.VehicleId;
    entry.Kind = ekFuel;
    entry.Date = refuel.Date;
    entry.CounterValue = Round(refuel.Counter, 1);
    entry.CounterId = FCounterId;
    entry.CategoryId = QStringLiteral("cost.fuel");
    entry.PaymentId = QStringLiteral("pay.debit");
    entry.HasFuel = true;
    // Must match the Nr that AddVehicle gives its single tank.
    entry.Fuel.TankNr = 1;
    entry.Fuel.EnergyId = refuel.Energy;
    entry.Fuel.Quantity = Round(refuel.Quantity, 2);
    entry.Fuel.UnitPrice = refuel.UnitPrice;
    entry.Fuel.FullTank = true;
    entry.Fuel.StationName = refuel.Station;
    entry.Fuel.MarketPrice = refuel.MarketPrice;
    entry.Fuel.FarmTankId = refuel.FarmTankId;
    // The stored quantity, so that amount, quantity and unit price of the entry agree.
    entry.Amount = MulCurrency(refuel.UnitPrice, entry.Fuel.Quantity);
    return entry;
}

void TDemo::AddRefuels(std::vector<TKXEntry>& refuels) {
    // One call writes the run with its statements prepared once; a withdrawal needs only its own
    // entry's id, so the withdrawals can follow the whole run.
    FRepo.SaveEntriesInTransaction(refuels);
    // Only refuels from a farm tank have a withdrawal to book; those at a station carry an empty
    // id and are passed over.
    for (const TKXEntry& entry : refuels)
        if (!entry.Fuel.FarmTankId.isEmpty())
            SyncFarmWithdrawal(FRepo, entry);
    // Counts refuels and costs only, so the total returned in the end leaves out vehicles,
    // reminders, deliveries and contacts.
    FCount += static_cast<int>(refuels.size());
}

void TDemo::AddCost(const QString& vehicleId, const TCost& cost) {
    TKXEntry entry;
    entry.VehicleId = vehicleId;
    entry.Kind = cost.Kind;
    entry.Date = cost.Date;
    entry.CounterValue = std::round(cost.Counter);
    // A counter of 0 means the cost has no reading, as with insurance or tax, so the entry isn't
    // tied to the counter either.
    if (cost.Counter > 0)
        entry.CounterId = FCounterId;
    entry.CategoryId = cost.Category;
    entry.Title = cost.Title;
    entry.Amount = Money(cost.Amount);
    entry.VatRate = 19;
    entry.PaymentId = QStringLiteral("pay.transfer");
    // The items are details and need not add up to the amount: the car's inspection lists 142.30 +
    // 18.90 + 34.50 = 195.70 of 389.40.
    for (const TItemPrice& price : cost.Items) {
        TKXServiceItem item;
        item.ItemId = QString::fromLatin1(price.Item);
        item.Quantity = 1;
        item.Price = Money(price.Price);
        entry.ServiceItems.push_back(item);
    }
    FRepo.SaveEntryInTransaction(entry);
    ++FCount;
}

void TDemo::AddReminder(const QString& vehicleId, const TReminderSpec& spec) {
    TKXReminder reminder;
    reminder.VehicleId = vehicleId;
    reminder.TemplateId = spec.TemplateKey;
    // Known template titles are turned into the current German name here: "Winterreifen montieren"
    // is stored as "Winterreifen aufziehen" and therefore follows the UI language when shown.
    reminder.Title = ReminderStoredTitle(spec.TemplateKey, spec.Title);
    reminder.RepeatMonths = spec.RepeatMonths;
    // 0 is stored as it is and later read by ReminderStateOf as the default of 30 days.
    reminder.WarnDays = spec.WarnDays;
    reminder.DueDate = spec.DueDate;
    reminder.DueCounter = spec.DueCounter;
    FRepo.Save(reminder);
}

// Places a cost between two refuels: the highest reading up to that date plus a small addition.
// The refuels must be saved first, and the addition must stay below the distance to the next one,
// or the readings would run backwards. The car's largest addition is 120 km, its shortest distance
// 524.8 km.
double TDemo::CounterAt(const QString& vehicleId, TDate date, double addition) {
    const int64_t reading = HighestReadingUpTo(FRepo.Store(), vehicleId, date);
    return static_cast<double>(reading) + addition;
}

// ---- the four vehicles -------------------------------------------------------------------------

void TDemo::AddCar() {
    TKXVehicle car;
    car.VehicleTypeId = QStringLiteral("vt.car");
    car.Name = QStringLiteral("VW Golf 8 Variant");
    car.MakeId = QStringLiteral("make.volkswagen");
    car.ModelText = QStringLiteral("Golf Variant");
    car.VariantName = QStringLiteral("1.5 eTSI Life");
    car.IdentType = itFIN;
    car.Ident = QStringLiteral("WVWZZZCDZNW214837");
    car.Plate = QStringLiteral("LA-KB 2481");
    car.PlateTypeId = QStringLiteral("pk.regular");
    car.Hsn = QStringLiteral("0603");
    car.Tsn = QStringLiteral("CAX");
    car.FuelCode = QStringLiteral("0004");
    car.EgClass = QStringLiteral("eg.m1");
    car.BodyType = QStringLiteral("body.wagon");
    car.EmissionClass = QStringLiteral("em.euro6d");
    car.DisplacementCcm = 1498;
    car.PowerKw = 96;
    car.Vmax = 224;
    car.Co2 = 123;
    car.BuildYear = 2021;
    car.FirstReg = EncodeDate(2022, 3, 14);
    car.MassEmpty = 1390;
    car.MassTotalTech = 1910;
    car.TowBraked = 1500;
    car.TowUnbraked = 690;
    car.Seats = 5;
    car.TyresFront = QStringLiteral("205/55 R16 91V");
    car.TyresRear = QStringLiteral("205/55 R16 91V");
    car.PurchaseDate = EncodeDate(2022, 3, 10);
    car.PurchasePrice = Money(31450.00);
    car.CounterAtPurchase = 12;
    car.InsuranceNo = QStringLiteral("KH-4471-2298");
    car.SfClass = QStringLiteral("SF 12");
    car.Deductible = Money(300.00);
    car.Holder = QStringLiteral("Katharina Brunner");
    car.Sort = 1;
    const QString id = AddVehicle(car, ckKm, 12, QStringLiteral("energy.e10"), 50);
    // Kept for AddContactsAndLinks, which must link exactly this car.
    FCarId = id;

    TDate d = MonthsBack(26);
    double odometer = 21300;
    std::vector<TKXEntry> refuels;
    // Ends three days before today, so no refuel lies in the future. Each step is 16 days give or
    // take 30 percent, at least 11 days, so the loop moves on every time.
    while (d <= FToday - 3) {
        const double distance = Vary(640, 18);
        odometer += distance;
        const double consumption = Vary(6.4, 7); // litres per 100 km
        // The cap keeps a refuel below the tank's 50 litres: the highest consumption of 6.848 over
        // the longest distance of 755.2 km would need about 51.7.
        const double quantity = std::min(consumption * distance / 100, 48.0);
        const Currency market = Money(Vary(1.78, 5));
        // Up to 6 cents off the market price. The price paid is the difference, so it is never
        // above the market price stored beside it.
        const Currency discount = Money(Draw() * 0.06);
        // A draw is below 1, so four times it, cut to a whole number, gives 0 to 3.
        const int station = static_cast<int>(4 * Draw()) % 4;
        refuels.push_back(
            RefuelEntry({id, market - discount, market, QStringLiteral("energy.e10"),
                         QString::fromUtf8(KStations[station]), d, odometer, quantity, QString()}));
        d += static_cast<TDate>(std::lround(Vary(16, 30)));
    }
    AddRefuels(refuels);

    const int y = YearOf(FToday);
    const TDate earliest = MonthsBack(26);
    const QString insurance = QStringLiteral("cost.insurance.full");
    const QString insuranceTitle = QStringLiteral("Kfz-Versicherung (Vollkasko)");
    const QString tax = QStringLiteral("cost.tax.vehicle_tax");
    const QString taxTitle = QStringLiteral("Kfz-Steuer");
    // The costs of two years ago are added only if they fall into the 26 months that have refuels.
    // On 15 February that period starts in December three calendar years back and both are kept;
    // on 15 June it starts in April two years back and both are left out.
    if (EncodeDate(y - 2, 1, 2) >= earliest)
        AddCost(id, {ekCost, insurance, insuranceTitle, EncodeDate(y - 2, 1, 2), 0, 659.40});
    if (EncodeDate(y - 2, 3, 20) >= earliest)
        AddCost(id, {ekCost, tax, taxTitle, EncodeDate(y - 2, 3, 20), 0, 98.00});
    AddCost(id, {ekCost, insurance, insuranceTitle, EncodeDate(y - 1, 1, 2), 0, 684.20});
    AddCost(id, {ekCost, insurance, insuranceTitle, EncodeDate(y, 1, 2), 0, 712.80});
    AddCost(id, {ekCost, tax, taxTitle, EncodeDate(y - 1, 3, 20), 0, 98.00});
    AddCost(id, {ekCost, tax, taxTitle, EncodeDate(y, 3, 20), 0, 98.00});
    const TDate inspection = MonthsBack(11);
    // The reading is looked up in the store, which works only because AddRefuels has already run.
    AddCost(
        id,
        {ekService,
         QStringLiteral("cost.maint.inspection"),
         QStringLiteral("Inspektion mit Ölwechsel"),
         inspection,
         CounterAt(id, inspection, 120),
         389.40,
         {{"svc.engine.oil_change", 142.30}, {"svc.engine.oil_filter", 18.90}, {"svc.filter.cabin", 34.50}}});
    const TDate wash = MonthsBack(4);
    AddCost(id, {ekCost, QStringLiteral("cost.care"), QStringLiteral("Fahrzeugwäsche"), wash,
                 CounterAt(id, wash, 60), 14.90});
    const TDate tyreChange = MonthsBack(7);
    AddCost(id, {ekService, QStringLiteral("cost.tire"), QStringLiteral("Reifenwechsel auf Sommerreifen"),
                 tyreChange, CounterAt(id, tyreChange, 40), 59.00});

    AddReminder(id, {QStringLiteral("dl.tires_winter"), QStringLiteral("Winterreifen montieren"), 12, 14,
                     FToday + 5, 0});
    // Rounds the limit to full hundreds: an odometer of 48340 gives 50125 and then 50100. It lies
    // 1735 to 1835 km ahead of the last refuel, inside the 2000 km that DefaultWarnCounter gives.
    AddReminder(id, {QStringLiteral("dl.inspection"), QStringLiteral("Inspektion mit Ölwechsel"), 0, 0,
                     KNoDate, std::round((odometer + 1785) / 100) * 100});
    // At least 90 days ahead on any day of the year, so with 30 warning days this one starts as
    // dsGood.
    AddReminder(id, {QStringLiteral("dl.hu"), QStringLiteral("Hauptuntersuchung (HU)"), 24, 30,
                     EncodeDate(y + 1, 3, 31), 0});
}

// Returns the tank's id for the tractor's refuels. The tank is saved before its id is used, both
// for the list of recorded items and for the deliveries.
QString TDemo::AddFarmTank() {
    TKXFarmTank tank;
    tank.Name = QStringLiteral("Hoftank Süd");
    tank.EnergyId = QStringLiteral("energy.diesel");
    tank.Capacity = 5000;
    tank.Location = QStringLiteral("Maschinenhalle");
    FRepo.Save(tank);
    Record(QStringLiteral("farm:") + tank.Id);
    // Seven deliveries of 3000 litres, 25, 21, 17, 13, 9, 5 and 1 months back. The first comes a
    // month before the tractor's first refuel, so there is fuel in the tank to withdraw.
    for (int i = 0; i <= 6; ++i) {
        TKXFarmMove move;
        move.FarmTankId = tank.Id;
        move.Kind = fmPurchase;
        move.Date = MonthsBack(25 - 4 * i);
        move.Quantity = 3000;
        // Three decimals, because the price rises by 1.2 cents each time: 1.240, 1.252 and so on
        // up to 1.312.
        move.Price = CurrencyFromDouble(3, 1.24 + 0.012 * i);
        move.DeliveryNote = QString::asprintf("LS-%d-%.3d", YearOf(move.Date), 37 * i + 100);
        FRepo.Save(move);
    }
    return tank.Id;
}

void TDemo::AddTractor(const QString& farmTankId) {
    TKXVehicle tractor;
    tractor.VehicleTypeId = QStringLiteral("vt.tractor");
    tractor.Name = QStringLiteral("Fendt 724 Vario");
    tractor.MakeId = QStringLiteral("make.fendt");
    tractor.ModelText = QStringLiteral("724 Vario Gen6");
    tractor.IdentType = itFIN;
    tractor.Ident = QStringLiteral("WAM72406LL1F03418");
    tractor.Plate = QStringLiteral("LA-HB 724");
    tractor.PlateTypeId = QStringLiteral("pk.green");
    tractor.EgClass = QStringLiteral("eg.t1");
    tractor.PowerKw = 174;
    tractor.RatedRpm = 1700;
    tractor.BuildYear = 2020;
    tractor.FirstReg = EncodeDate(2020, 4, 1);
    tractor.MassEmpty = 8950;
    tractor.MassTotalTech = 15000;
    tractor.Vmax = 50;
    tractor.EmissionClass = QStringLiteral("em.stage5");
    tractor.TyresFront = QStringLiteral("600/70 R30");
    tractor.TyresRear = QStringLiteral("710/70 R42");
    tractor.AgriDiesel = true;
    tractor.Farm = QStringLiteral("Hof Demo");
    tractor.PurchaseDate = EncodeDate(2020, 3, 20);
    tractor.PurchasePrice = Money(248500.00);
    tractor.CounterAtPurchase = 3;
    tractor.Sort = 2;
    const QString id = AddVehicle(tractor, ckHours, 3, QStringLiteral("energy.diesel"), 400);
    // Kept for the contact links, like the car's id.
    FTractorId = id;

    TDate d = MonthsBack(24);
    double hours = 3560;
    std::vector<TKXEntry> refuels;
    while (d <= FToday - 5) {
        const int month = MonthOf(d);
        const bool winter = month == 1 || month == 2 || month == 11 || month == 12;
        // Fewer hours from November to February: about 6 to 12 between two refuels, against 17 to
        // 31 in the other months.
        const double used = winter ? Vary(9, 35) : Vary(24, 30);
        hours += used;
        // Capped below the 400 litre tank, since the highest use of 15.66 litres an hour over 31.2
        // hours would come to about 489.
        const double quantity = std::min(Vary(14.5, 8) * used, 390.0); // litres per hour x hours
        // Passing the farm tank's id is what makes AddRefuels book a withdrawal for each of these
        // entries.
        refuels.push_back(RefuelEntry({id, Money(1.31), Currency(), QStringLiteral("energy.diesel"),
                                       QStringLiteral("Hoftank Süd"), d, hours, quantity, farmTankId}));
        d += static_cast<TDate>(std::lround(Vary(12, 30)));
    }
    AddRefuels(refuels);

    const TDate service = MonthsBack(8);
    // The addition of 4 hours stays below the shortest gap between two refuels, 5.85 hours in
    // winter, so the readings keep rising.
    AddCost(id, {ekService,
                 QStringLiteral("cost.maint"),
                 QStringLiteral("Service 500 h"),
                 service,
                 CounterAt(id, service, 4),
                 1286.40,
                 {{"svc.engine.oil_change_h", 412.80},
                  {"svc.engine.oil_filter", 46.20},
                  {"svc.filter.fuel", 88.10},
                  {"svc.filter.hydraulic", 129.90}}});
    AddCost(id, {ekCost, QStringLiteral("cost.insurance.machinery"), QStringLiteral("Maschinenversicherung"),
                 EncodeDate(YearOf(FToday), 1, 15), 0, 1840.00});

    // The next full 500 hours after the last refuel: 4120 / 500 is 8.24, rounded up to 9, which
    // gives 4500.
    AddReminder(id, {QStringLiteral("dl.tractor_service"), QStringLiteral("Service alle 500 h"), 0, 0,
                     KNoDate, std::ceil(hours / 500) * 500});
    AddReminder(id, {QStringLiteral("dl.hu"), QStringLiteral("Hauptuntersuchung (HU)"), 24, 30,
                     IncMonth(FToday, 8), 0});
}

void TDemo::AddMotorcycle() {
    TKXVehicle bike;
    bike.VehicleTypeId = QStringLiteral("vt.motorcycle");
    bike.Name = QStringLiteral("Yamaha MT-07");
    bike.MakeId = QStringLiteral("make.yamaha");
    bike.ModelText = QStringLiteral("MT-07");
    bike.IdentType = itFIN;
    bike.Ident = QStringLiteral("JYARM321000047215");
    bike.Plate = QStringLiteral("LA-Y 707");
    bike.PlateTypeId = QStringLiteral("pk.season");
    bike.SeasonFrom = 3;
    bike.SeasonTo = 10;
    bike.EgClass = QStringLiteral("eg.l3e");
    bike.BodyType = QStringLiteral("body.naked");
    bike.DisplacementCcm = 689;
    bike.PowerKw = 54;
    bike.BuildYear = 2019;
    bike.FirstReg = EncodeDate(2019, 5, 2);
    bike.EmissionClass = QStringLiteral("em.euro4");
    bike.Sort = 3;
    const QString id = AddVehicle(bike, ckKm, 0, QStringLiteral("energy.super_plus"), 14);

    const int y = YearOf(FToday);
    double odometer = 18200;
    std::vector<TKXEntry> refuels;
    for (int month = 4; month <= 9; ++month) {
        // Gives a day from 8 to 19, which exists in every month.
        const int day = 8 + static_cast<int>(12 * Draw());
        const TDate date = EncodeDate(y, month, day);
        // The months run upwards, so once one date is in the future all later ones are too. Early
        // in the year the motorcycle gets no refuels at all.
        if (date > FToday)
            break;
        odometer += Vary(420, 25);
        const double quantity = Vary(10.5, 15);
        const Currency price = Money(Vary(1.92, 4));
        refuels.push_back(
            RefuelEntry({id, price, Currency(), QStringLiteral("energy.super_plus"),
                         QString::fromUtf8(KStations[0]), date, odometer, quantity, QString()}));
    }
    AddRefuels(refuels);

    // The reading equals the start value of the odometer above, so this entry in March stays below
    // the first refuel in April.
    AddCost(id, {ekService,
                 QStringLiteral("cost.maint"),
                 QStringLiteral("Kette spannen & schmieren"),
                 EncodeDate(y, 3, 25),
                 18200,
                 35.00,
                 {{"svc.chain.chain_tension", 20.00}, {"svc.chain.chain_lube", 15.00}}});
    AddReminder(id, {QStringLiteral("dl.season_start"), QStringLiteral("Saisonstart"), 12, 14,
                     EncodeDate(y + 1, 3, 1), 0});
}

void TDemo::AddTrailer() {
    TKXVehicle trailer;
    trailer.VehicleTypeId = QStringLiteral("vt.trailer");
    trailer.Name = QStringLiteral("Humbaur Kipper");
    trailer.MakeId = QStringLiteral("make.humbaur");
    trailer.ModelText = QStringLiteral("HTK 2700.27");
    trailer.IdentType = itFIN;
    trailer.Ident = QStringLiteral("WHD27HTK2M0038164");
    trailer.Plate = QStringLiteral("LA-HK 270");
    trailer.EgClass = QStringLiteral("eg.o2");
    trailer.MassEmpty = 610;
    trailer.MassTotalTech = 2700;
    trailer.Axles = 2;
    trailer.BuildYear = 2021;
    trailer.FirstReg = EncodeDate(2021, 6, 18);
    trailer.TyresFront = QStringLiteral("195/50 R13C");
    trailer.Sort = 4;
    // No counter and no tank, so the trailer gets no refuels and only a reminder with a date.
    const QString id = AddVehicle(trailer, ckNone, 0, QString(), 0);
    // Three days past its date, so the sample data contains one reminder that is already dsDue.
    AddReminder(id,
                {QStringLiteral("dl.hu"), QStringLiteral("Hauptuntersuchung (HU)"), 24, 30, FToday - 3, 0});
}

// ---- contacts ----------------------------------------------------------------------------------

QString TDemo::AddContact(const char* kind, const char* name, const char* street, const char* zip,
                          const char* city, const char* phone, const char* customerNo) {
    TKXContact contact;
    contact.KindId = QString::fromUtf8(kind);
    contact.Name = QString::fromUtf8(name);
    contact.Street = QString::fromUtf8(street);
    contact.Zip = QString::fromUtf8(zip);
    contact.City = QString::fromUtf8(city);
    contact.Country = QStringLiteral("DE");
    contact.Phone = QString::fromUtf8(phone);
    contact.CustomerNo = QString::fromUtf8(customerNo);
    FRepo.Save(contact);
    // The prefix tells RemoveDemoData which kind of row to remove. The id is read after Save.
    Record(QStringLiteral("contact:") + contact.Id);
    return contact.Id;
}

void TDemo::LinkEntries(const QString& contactId, const QString& vehicleId, const QString& titlePattern) {
    LinkEntriesToContact(FRepo.Store(), contactId, vehicleId, titlePattern);
}

// Must run last, because it links entries that already exist and uses the ids kept by AddCar and
// AddTractor.
void TDemo::AddContactsAndLinks() {
    const QString carDealer = AddContact("ck.dealer", "Autohaus Brenner GmbH", "Industriestraße 12", "84030",
                                         "Ergolding", "0871 96543-0", "K-4711");
    const QString machineDealer = AddContact("ck.dealer", "Landtechnik Huber KG", "Gewerbering 7", "84144",
                                             "Geisenhausen", "08743 9120-0", "");
    // The id isn't kept, as no entry or vehicle is linked to this contact.
    AddContact("ck.inspection", "Prüfstelle Landshut-Nord", "Porschestraße 3", "84030", "Landshut",
               "0871 43210-5", "");
    const QString insurer = AddContact("ck.insurer", "Versicherungsbüro Keller", "Altstadt 88", "84028",
                                       "Landshut", "0871 27734", "KH-4471-2298");

    // The car and the tractor of this run, not the newest of that name: two runs within one second,
    // or a vehicle of the user with that name, would otherwise get this run's links.
    LinkEntries(carDealer, FCarId, QStringLiteral("Inspektion%"));
    // The patterns repeat how the titles given to AddCost begin. If a title is reworded there, its
    // pattern has to follow or the entry stays without a contact.
    LinkEntries(carDealer, FCarId, QStringLiteral("Reifenwechsel%"));
    LinkEntries(machineDealer, FTractorId, QStringLiteral("Service%"));
    LinkEntries(insurer, FCarId, QStringLiteral("Kfz-Versicherung%"));
    LinkEntries(insurer, FTractorId, QStringLiteral("Maschinenversicherung%"));
    // Besides the insurance entries, the vehicles themselves get the insurer.
    for (const QString& vehicleId : {FCarId, FTractorId})
        SetVehicleInsurer(FRepo.Store(), vehicleId, insurer);
}

// ---- creation and removal ----------------------------------------------------------------------

int CreateDemoData(TKXRepo& repo, TDateTime today) {
    TDemo demo(repo, today);
    // One transaction: a few hundred rows commit once instead of one by one, and a creation that fails
    // half-way leaves nothing behind that the removal would not know.
    RunInTransaction(repo.Store(), [&] {
        demo.Run();
        // Part of the same transaction as the rows, so the list and the rows it names are
        // committed together.
        AppendDemoIds(repo.Store(), demo.Ids());
    });
    return demo.Count();
}

// Works from the recorded ids alone, so it covers the data of all runs since the last removal and
// leaves the user's own vehicles alone. With an empty list only the setting is deleted.
void RemoveDemoData(TKXRepo& repo) {
    TKXStore& store = repo.Store();
    const QStringList items = SplitCommaText(DemoIdsText(store));
    // Taken once, so that all rows of one removal carry the same time.
    const QString stamp = NowUtcIso();
    const QString contact = QStringLiteral("contact:");
    const QString farm = QStringLiteral("farm:");
    for (const QString& item : items) {
        // An item without a known prefix is treated as a vehicle id, so a new kind of recorded
        // item needs its own branch here. The prefix is cut off before the id is used.
        if (item.startsWith(contact))
            RemoveContactRows(store, item.mid(contact.size()), stamp);
        else if (item.startsWith(farm))
            RemoveFarmTankRows(store, item.mid(farm.size()), stamp);
        else
            RemoveVehicleRows(store, item, stamp);
    }
    // Deleted last: if a removal above throws, the list is still there and the removal can be
    // repeated.
    DeleteDemoIdsText(store);
}

int AddSampleData(TKXApp& app, TDateTime now) {
    const int count = CreateDemoData(app.Repo(), now);
    // Reported only after the transaction has ended, so whoever reloads on this signal finds the
    // complete data.
    app.Changed(chAll);
    return count;
}

void RemoveSampleData(TKXApp& app) {
    RemoveDemoData(app.Repo());
    app.Changed(chAll);
}

// Asks whether ids are recorded and doesn't look for the rows themselves.
bool HasDemoData(TKXRepo& repo) {
    return !DemoIdsText(repo.Store()).isEmpty();
}

} // namespace kx
