/*
 * Turns a portal device into a vehicle with one counter and, where its type has an energy, one
 * tank. CreateVehicleForDevice derives the ids, picks the vehicle type and its defaults, lets the
 * local helpers fill plain structs from the device, and writes them together through
 * WriteVehicleParts. AddVehicleForDevice puts that and the device mapping into one outer
 * transaction and announces the change only after it.
 */
#include "online/TrakkorVehicles.h"

#include "catalog/App.h"
#include "core/Format.h"
#include "core/Model.h"
#include "core/Repo.h"
#include "core/Text.h"
#include "core/TrakkorRows.h"
#include "logic/VehicleSave.h"
#include "online/TrakkorRun.h"

#include <cmath>

namespace kx {

namespace {

// Halves to even, as the counter start values are rounded.
double RoundEven(double value) {
    // Relies on the default rounding mode of the floating-point environment: 2.5 gives 2, 3.5
    // gives 4.
    return std::nearbyint(value);
}

// Any type not named here, an unknown one included, counts kilometres.
TKXCounterKind FallbackCounterKind(const QString& typeId) {
    static const QStringList hours{"vt.tractor",  "vt.combine",     "vt.wheel_loader", "vt.excavator",
                                   "vt.forklift", "vt.telehandler", "vt.generator",    "vt.boat"};
    if (hours.contains(typeId))
        return ckHours;
    return typeId == QLatin1String("vt.trailer") ? ckNone : ckKm;
}

// The empty result for a trailer is what makes CreateVehicleForDevice leave out the tank.
QString FallbackEnergy(const QString& typeId) {
    if (typeId == QLatin1String("vt.car"))
        return QStringLiteral("energy.e5");
    return typeId == QLatin1String("vt.trailer") ? QString() : QStringLiteral("energy.diesel");
}

TKXVehicle VehicleOfDevice(const QString& id, const QString& type, const TKXTypeDefaults& defaults,
                           const TTrakkorDevice& device, TKXCountry country) {
    TKXVehicle vehicle;
    vehicle.Id = id;
    vehicle.VehicleTypeId = type;
    vehicle.Country = country;
    vehicle.Name = DeviceVehicleName(device);
    vehicle.Plate = device.Plate;
    vehicle.PlateTypeId = defaults.PlateTypeId;
    vehicle.ModelText = device.Model;
    // A year up to 1900 counts as not given; the field then keeps its default.
    if (device.ModelYear > 1900)
        vehicle.ModelYear = device.ModelYear;
    // The normalised VIN decides, so a text that normalises to nothing is treated like a missing
    // one.
    const QString vin = NormalizeIdentKey(device.Vin);
    if (!vin.isEmpty()) {
        vehicle.Ident = vin;
        vehicle.IdentType = itFIN;
    } else {
        vehicle.IdentType = DefaultIdentType(type);
    }
    return vehicle;
}

TKXTank TankOfDevice(const QString& id, const QString& vehicleId, const TKXTypeDefaults& defaults,
                     const TTrakkorDevice& device) {
    TKXTank tank;
    tank.Id = id;
    tank.VehicleId = vehicleId;
    tank.Nr = 1;
    // A blank drivetrain or "other" in any case says nothing about the energy, so the type's
    // default stands.
    const QString drivetrain = device.Drivetrain.trimmed();
    tank.EnergyId = !drivetrain.isEmpty() && drivetrain.toLower() != QLatin1String("other")
                        ? EnergyForDrivetrain(drivetrain, defaults.EnergyId)
                        : defaults.EnergyId;
    // The unit follows the energy just chosen, not the type's default, so the two lines must stay
    // in this order.
    tank.EnergyUnit = IsElectricEnergy(tank.EnergyId) ? euKWh : euLiter;
    tank.Capacity = 0;
    return tank;
}

} // namespace

TKXTypeDefaults VehicleDefaultsForType(TKXStore& store, const QString& typeId) {
    const QString text = TKXRepo(store).CatalogItemDefaults(typeId);
    if (!text.isEmpty())
        return ParseTypeDefaults(text);
    // The other defaults keep their initial values, the plate type that VehicleOfDevice copies
    // among them.
    TKXTypeDefaults defaults;
    defaults.Counter = FallbackCounterKind(typeId);
    defaults.EnergyId = FallbackEnergy(typeId);
    return defaults;
}

double DeviceCounterStart(const TTrakkorDevice& device, TKXCounterKind kind) {
    switch (kind) {
    case ckKm:
        return device.OdometerM > 0 ? RoundEven(device.OdometerM / 1000.0) : 0;
    case ckMiles:
        return device.OdometerM > 0 ? RoundEven(device.OdometerM / 1609.344) : 0;
    case ckHours:
        // Seconds / 360 are tenths of an hour, so rounding comes before the division by 10: 4500 s
        // give 12.5, rounded to 12, so 1.2 h.
        return device.EngineHoursS > 0 ? RoundEven(device.EngineHoursS / 360.0) / 10 : 0;
    case ckNone:
        break;
    }
    return 0;
}

QString DeviceVehicleName(const TTrakkorDevice& device) {
    QString name = device.Name;
    const QString shortName = device.Name.trimmed().toLower();
    // The tracker's model ending in the name marks it as a mere designation: "x100" matches
    // "Tracker X100". Without a plate the name stays, as there is nothing better to put in its
    // place.
    if (!name.isEmpty() && !device.Plate.isEmpty() && !device.TrackerModel.isEmpty() &&
        device.TrackerModel.toLower().endsWith(shortName))
        name = device.Plate;
    if (name.isEmpty())
        name = device.Model;
    if (name.isEmpty())
        name = device.Plate;
    if (name.isEmpty())
        name = QStringLiteral("GPS ") + device.Id;
    return name;
}

QString CreateVehicleForDevice(TKXStore& store, const QString& customer, const TTrakkorDevice& device,
                               TKXCountry country) {
    const QString id = TrakkorVehicleId(customer, device.Id);
    TKXRepo repo(store);
    // One transaction: a vehicle is never left without its counter or tank, and the check cannot race
    // another thread creating the same vehicle.
    JoinOrRunInTransaction(store, [&] {
        // A live vehicle stays exactly as it is, with the user's changes; the caller still gets
        // its id.
        if (repo.LiveVehicleExists(id))
            return;
        const QString type = VehicleTypeForDevice(device.VehicleType);
        const TKXTypeDefaults defaults = VehicleDefaultsForType(store, type);
        TKXVehicleParts parts;
        parts.Vehicle = VehicleOfDevice(id, type, defaults, device, country);
        // The id may belong to a deleted vehicle, which this write brings back.
        parts.Vehicle.Deleted = false;
        // The counter is added even for ckNone, then with start value 0.
        TKXCounter& counter = parts.Counters.emplace_back();
        counter.Id = TrakkorCounterId(customer, device.Id);
        counter.Kind = defaults.Counter;
        counter.StartValue = DeviceCounterStart(device, defaults.Counter);
        if (!defaults.EnergyId.isEmpty())
            parts.Tanks.push_back(TankOfDevice(TrakkorTankId(customer, device.Id), id, defaults, device));
        WriteVehicleParts(repo, parts);
    });
    return id;
}

QString AddVehicleForDevice(TKXApp& app, const QString& customer, const TTrakkorDevice& device) {
    QString id;
    // CreateVehicleForDevice joins this transaction, so a failing mapping also takes back the new
    // vehicle.
    RunInTransaction(app.Store(), [&] {
        id = CreateVehicleForDevice(app.Store(), customer, device, app.Country());
        SetMappedVehicle(app.Store(), device.Id, id);
    });
    // Announced also when the vehicle already existed and only the mapping was written.
    app.Changed(chVehicles);
    return id;
}

std::vector<TGpsVehicleRef> LoadVehicleRefs(TKXStore& store) {
    std::vector<TGpsVehicleRef> refs;
    for (TKXVehicleRefRow& row : VehicleRefRows(store))
        refs.push_back({std::move(row.Id), std::move(row.Name), std::move(row.Plate), std::move(row.Ident)});
    return refs;
}

} // namespace kx
