#pragma once
// KX.VehicleRules: what a vehicle type brings (defaults, form fields, identifier kind), which data is
// missing, and the small text and number rules of the vehicle form. Stateless free functions.

#include "core/Dates.h"
#include "core/Types.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace kx {

// A set of the values of a small enumeration (at most 32 values). A value.
template <class E>
class TKXSet {
public:
    constexpr TKXSet() = default;
    constexpr TKXSet(std::initializer_list<E> values) {
        for (E value : values)
            Include(value);
    }
    constexpr void Include(E value) { FBits |= Bit(value); }
    constexpr void Exclude(E value) { FBits &= ~Bit(value); }
    constexpr bool Contains(E value) const { return (FBits & Bit(value)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TKXSet&) const = default;
    constexpr uint32_t Bits() const { return FBits; }

private:
    static constexpr uint32_t Bit(E value) { return uint32_t{1} << static_cast<int>(value); }
    uint32_t FBits = 0;
};

// The defaults of a vehicle type, parsed from its catalog item's defaults JSON.
struct TKXTypeDefaults {
    QString Group;  // group word: car, twowheel, commercial, trailer, agri, machine, other
    QString EgCode; // EU vehicle category such as "M1", "L1e-B"; may be empty
    TKXCounterKind Counter = ckKm;
    QString Energy;      // energy word: petrol, diesel, electric ...
    QString Plate;       // plate-kind word: regular, insurance ...
    QString EgClassId;   // item id in catalog eg_class, e.g. eg.l1e_b
    QString EnergyId;    // item id in catalog energy, e.g. energy.e5
    QString PlateTypeId; // item id in catalog plate_kind, e.g. pk.regular
};

// The optional parts of the vehicle form.
enum TKXVehicleField {
    vfHsnTsn,
    vfFuelCode,
    vfEnergy,
    vfPower,
    vfDisplacement,
    vfBattery,
    vfRatedRpm,
    vfEmission,
    vfCo2,
    vfVmax,
    vfTyres,
    vfSeats,
    vfTow,
    vfSupportLoad,
    vfAxles,
    vfEgClass,
    vfBodyType,
    vfAgri,
    vfSeason,
    vfInsuranceSf,
    vfCounterAtPurchase,
    vfPlate,
    vfLastInspection,
    vfRental,
    vfAmbulance,
    vfAtReplacementPlate
};
using TKXVehicleFields = TKXSet<TKXVehicleField>;

enum TKXMissingField { mfType, mfName, mfSeason };
using TKXMissingFields = TKXSet<TKXMissingField>;

// Reads the defaults JSON of a vehicle_type item. An empty or unreadable text gives the empty record
// (counter ckKm); a missing key reads as empty.
TKXTypeDefaults ParseTypeDefaults(const QString& defaults);
// "h" hours, "mi"/"miles" miles, "none" no counter; anything else kilometres.
TKXCounterKind CounterKindFromText(const QString& text);
// "eg." + the code lower-cased, "-" and "." as "_", blanks removed ("L1e-B" gives eg.l1e_b).
QString EgClassIdFromCode(const QString& code);
// The energy item id of an energy word ("petrol" gives energy.e5); empty for "" and "none".
QString EnergyIdFromText(const QString& text);
// The plate-kind item id of a plate word ("shortterm" gives pk.short_term).
QString PlateTypeIdFromText(const QString& text);
// The season plate (pk.season), letter case of ASCII letters aside.
bool IsSeasonPlate(const QString& plateTypeId);
// The plate kind of a plate-kind item id; own and unknown ids are pkRegular.
TKXPlateKind PlateKindOfId(const QString& plateTypeId);
// The unit of an energy item's defaults JSON: its "unit" kwh or kg, else litres.
TKXEnergyUnit EnergyUnitOfDefaults(const QString& defaults);

// Keeps a value the user changed away from the old type's default; an untouched (or empty) value
// follows the new type's default. Compared ignoring ASCII case.
QString KeepEditedValue(const QString& current, const QString& oldDefault, const QString& newDefault);
// The enumeration form of KeepEditedValue; mayKeep false always takes the new default.
template <class E>
E KeepEditedKind(E current, E oldDefault, E newDefault, bool mayKeep) {
    return !mayKeep || current == oldDefault ? newDefault : current;
}
// Keeps a name the user typed; a name that is empty or still the automatic one (compared exactly,
// trimmed) becomes the new automatic name.
QString KeepEditedName(const QString& current, const QString& oldAuto, const QString& newAuto);

// itHIN for boats, itSerial for generators, implements and other types, itPIN for the agricultural
// and machine groups, else itFIN.
TKXIdentType DefaultIdentType(const QString& vehicleTypeKey);
// False for trailers, agricultural trailers and implements; true otherwise (the empty type too).
bool IsMotorizedType(const QString& vehicleTypeKey);
// Cars, taxis, vans and buses.
bool IsPassengerType(const QString& vehicleTypeKey);

// The optional form parts shown for that type, energy, country, plate kind and counter kind.
TKXVehicleFields VehicleFieldMask(const QString& vehicleTypeKey, const QString& energyId, TKXCountry country,
                                  const QString& plateTypeId, TKXCounterKind counterKind);
// What keeps the vehicle from being saved: no type (or only a group), no name, or a season plate
// without valid months (1..12).
TKXMissingFields MissingFields(const QString& vehicleTypeKey, const QString& name, const QString& plateTypeId,
                               int seasonFrom, int seasonTo);

// The German label of the last periodic inspection in the country (pages show it through Tr).
QString InspectionLabel(TKXCountry country);
// Metric horsepower of a power in kW, not rounded.
double KwToPs(double kw);
// "make model" with single blanks; an empty model gives the make alone.
QString JoinMakeModel(const QString& make, const QString& model);
// The plate text as stored: trimmed, ASCII letters in upper case, runs of blanks as one.
QString CollapseSpaces(const QString& text);
// 0 (unknown) or 1886 .. the reference year + 1; refDate 0 = today.
bool IsPlausibleYear(int year, TDate refDate);

} // namespace kx
