/*
 * Derives what a vehicle form needs from a few keys. ParseTypeDefaults reads the JSON defaults of
 * a vehicle type and passes its words through the small converters that build catalog ids.
 * VehicleFieldMask combines type, energy, country, plate and counter into the set of fields that
 * apply, while MissingFields checks the required ones. The KeepEdited functions decide whether a
 * default may replace what stands in a field. The functions hold no state; unknown words mostly
 * fall back to a usual value instead of failing.
 */
#include "catalog/VehicleRules.h"
#include "core/Text.h"

#include "catalog/Texts.h"
#include "catalog/VehicleGroups.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kx {

namespace {

// These texts serve twice, as the source side of the translation pairs and as the result of
// InspectionLabel. Sharing the constants keeps the two identical.
const char* const KLabelAt = "Letzte §57a-Begutachtung";
const char* const KLabelCh = "Letzte MFK-Prüfung";
const char* const KLabelDe = "Letzte Hauptuntersuchung (HU)";

bool InGroups(TKXVehicleGroup group, std::initializer_list<TKXVehicleGroup> groups) {
    for (TKXVehicleGroup candidate : groups)
        if (group == candidate)
            return true;
    return false;
}

QString CollapseBlankRuns(QString text) {
    // One pass only halves a run, so it repeats until no pair is left: five blanks become three,
    // then two, then one.
    while (text.contains(QLatin1String("  ")))
        text.replace(QLatin1String("  "), QLatin1String(" "));
    return text;
}

// The JSON object of a defaults text; empty for an empty or unreadable text.
QJsonObject DefaultsObject(const QString& defaults) {
    const QString trimmed = defaults.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
    // Valid JSON that is not an object, such as an array, counts as unreadable too.
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

void RegisterVehicleRulesTexts() {
    // A flat list in which each German text is followed by its English one; an entry left out
    // would shift all pairs after it.
    RegisterTranslations({
        KLabelAt,
        "Last §57a inspection",
        KLabelCh,
        "Last MFK inspection",
        KLabelDe,
        "Last main inspection (HU)",
    });
}

TKXTypeDefaults ParseTypeDefaults(const QString& defaults) {
    TKXTypeDefaults result;
    const QJsonObject json = DefaultsObject(defaults);
    if (json.isEmpty())
        return result;
    // A missing member, or one that is not a string, reads as the empty text. The ids below then
    // stay empty, while the counter becomes kilometres.
    result.Group = json.value(QLatin1String("group")).toString();
    result.EgCode = json.value(QLatin1String("eg")).toString();
    result.Counter = CounterKindFromText(json.value(QLatin1String("counter")).toString());
    result.Energy = json.value(QLatin1String("energy")).toString();
    result.Plate = json.value(QLatin1String("plate")).toString();
    // The ids are built from the members set above, so those have to be filled first.
    result.EgClassId = EgClassIdFromCode(result.EgCode);
    result.EnergyId = EnergyIdFromText(result.Energy);
    result.PlateTypeId = PlateTypeIdFromText(result.Plate);
    return result;
}

TKXCounterKind CounterKindFromText(const QString& text) {
    const QString word = AsciiLower(text.trimmed());
    if (word == QLatin1String("h"))
        return ckHours;
    if (word == QLatin1String("mi") || word == QLatin1String("miles"))
        return ckMiles;
    if (word == QLatin1String("none"))
        return ckNone;
    // Empty and unknown words end here as well, so a counter is left out only by an explicit
    // "none".
    return ckKm;
}

QString EgClassIdFromCode(const QString& code) {
    QString id = AsciiLower(code.trimmed());
    if (id.isEmpty())
        return {};
    // Brings the code into the form of a catalog key: "L3e-A2" becomes "eg.l3e_a2". Whether such
    // an item exists is not checked.
    id.replace(u'-', u'_').replace(u'.', u'_').remove(u' ');
    return QStringLiteral("eg.") + id;
}

QString EnergyIdFromText(const QString& text) {
    const QString word = AsciiLower(text.trimmed());
    if (word.isEmpty() || word == QLatin1String("none"))
        return {};
    // Petrol and electric name no single item, so each gets a fixed one; the user's choice can be
    // more precise.
    if (word == QLatin1String("petrol"))
        return QStringLiteral("energy.e5");
    if (word == QLatin1String("electric"))
        return QStringLiteral("energy.ac");
    // diesel, lpg, cng, hydrogen, two_stroke and every other word name their item directly.
    return QStringLiteral("energy.") + word;
}

bool IsSeasonPlate(const QString& plateTypeId) {
    return SameKey(plateTypeId, "pk.season");
}

QString PlateTypeIdFromText(const QString& text) {
    const QString word = AsciiLower(text.trimmed());
    if (word.isEmpty())
        return {};
    // The one word whose item key is spelled differently; the others only get the prefix, so
    // "season" becomes "pk.season".
    if (word == QLatin1String("shortterm"))
        return QStringLiteral("pk.short_term");
    return QStringLiteral("pk.") + word;
}

TKXPlateKind PlateKindOfId(const QString& plateTypeId) {
    struct TRow {
        const char* Id;
        TKXPlateKind Kind;
    };
    static const TRow KRows[] = {
        {"pk.season", pkSeason},
        {"pk.historic", pkHistoric},
        {"pk.electric", pkElectric},
        {"pk.interchangeable", pkInterchangeable},
        {"pk.insurance", pkInsurance},
        {"pk.green", pkGreen},
        {"pk.red", pkRed},
        {"pk.short_term", pkShortTerm},
        {"pk.none", pkNone},
    };
    const QString id = AsciiLower(plateTypeId);
    for (const TRow& row : KRows)
        if (id == QLatin1String(row.Id))
            return row.Kind;
    // An empty or unknown id, such as that of an own plate type, counts as a regular plate.
    return pkRegular;
}

TKXEnergyUnit EnergyUnitOfDefaults(const QString& defaults) {
    // Defaults without a unit, or with one not named here, end at litres.
    const QString unit = AsciiLower(DefaultsObject(defaults).value(QLatin1String("unit")).toString());
    if (unit == QLatin1String("kwh"))
        return euKWh;
    if (unit == QLatin1String("kg"))
        return euKg;
    return euLiter;
}

QString KeepEditedValue(const QString& current, const QString& oldDefault, const QString& newDefault) {
    // A value that still equals the old default, letter case aside, counts as untouched and
    // follows the new default. If the old default was "energy.e5" and the field holds "energy.ac",
    // the field is kept.
    if (!current.isEmpty() && AsciiLower(current) != AsciiLower(oldDefault))
        return current;
    return newDefault;
}

QString KeepEditedName(const QString& current, const QString& oldAuto, const QString& newAuto) {
    const QString typed = current.trimmed();
    // Unlike KeepEditedValue, this respects letter case, so a name changed only in its capitals
    // counts as typed. Blanks at the ends do not count, but a kept name is returned with them.
    if (!typed.isEmpty() && typed != oldAuto.trimmed())
        return current;
    return newAuto;
}

TKXIdentType DefaultIdentType(const QString& vehicleTypeKey) {
    if (SameKey(vehicleTypeKey, "vt.boat"))
        return itHIN;
    // Has to come before the group test: the generator and the implement belong to the machine and
    // farm groups and would otherwise get itPIN.
    if (IsOneOf(vehicleTypeKey, {"vt.generator", "vt.other", "vt.agri_implement"}))
        return itSerial;
    const TKXVehicleGroup group = VehicleGroupOf(vehicleTypeKey);
    return group == vgAgri || group == vgMachine ? itPIN : itFIN;
}

bool IsMotorizedType(const QString& vehicleTypeKey) {
    // While no type is chosen the vehicle counts as motorized, so the fields that depend only on
    // this stay available.
    if (vehicleTypeKey.isEmpty())
        return true;
    if (VehicleGroupOf(vehicleTypeKey) == vgTrailer)
        return false;
    return !IsOneOf(vehicleTypeKey, {"vt.agri_trailer", "vt.agri_implement"});
}

bool IsPassengerType(const QString& vehicleTypeKey) {
    return IsOneOf(vehicleTypeKey, {"vt.car", "vt.car_taxi", "vt.van", "vt.bus_small", "vt.bus"});
}

TKXVehicleFields VehicleFieldMask(const QString& vehicleTypeKey, const QString& energyId, TKXCountry country,
                                  const QString& plateTypeId, TKXCounterKind counterKind) {
    const TKXVehicleGroup g = VehicleGroupOf(vehicleTypeKey);
    const bool m = IsMotorizedType(vehicleTypeKey);
    const bool e = IsElectricEnergy(energyId);
    const bool road = InGroups(g, {vgCar, vgTwoWheel, vgCommercial});
    const bool roadOrTrailer = road || g == vgTrailer;

    TKXVehicleFields fields;
    // Only ever adds a field, so the calls below are independent of each other and their order
    // does not matter.
    const auto set = [&fields](TKXVehicleField field, bool condition) {
        if (condition)
            fields.Include(field);
    };
    set(vfPlate, true);
    set(vfEgClass, g != vgOther);
    set(vfBodyType, roadOrTrailer);
    set(vfSeason, plateTypeId == QLatin1String("pk.season"));
    // Farm vehicles are included, but m keeps out the farm trailer and the implement, which share
    // the group of the tractor.
    const bool germanPapers = country == cDE && m && (road || g == vgAgri);
    set(vfHsnTsn, germanPapers);
    set(vfFuelCode, germanPapers);
    set(vfEnergy, m);
    set(vfPower, m);
    set(vfEmission, m);
    set(vfDisplacement, m && !e);
    set(vfBattery, m && e);
    set(vfRatedRpm, m && InGroups(g, {vgAgri, vgMachine}));
    set(vfCo2, m && !e && road);
    set(vfTow, m && InGroups(g, {vgCar, vgCommercial, vgAgri}));
    set(vfVmax, !InGroups(g, {vgMachine, vgOther}) || SameKey(vehicleTypeKey, "vt.boat"));
    set(vfTyres, !IsOneOf(vehicleTypeKey, {"vt.generator", "vt.boat", "vt.agri_implement"}));
    set(vfSeats, road);
    set(vfSupportLoad, g == vgTrailer || SameKey(vehicleTypeKey, "vt.agri_trailer"));
    set(vfAxles, InGroups(g, {vgCommercial, vgTrailer, vgAgri}));
    set(vfAgri, InGroups(g, {vgAgri, vgMachine}));
    set(vfInsuranceSf, road);
    set(vfCounterAtPurchase, counterKind != ckNone);
    set(vfLastInspection, g != vgOther && !IsOneOf(vehicleTypeKey, {"vt.agri_implement", "vt.lawn_tractor",
                                                                    "vt.generator", "vt.boat"}));
    set(vfRental, country == cDE && roadOrTrailer);
    set(vfAmbulance, IsPassengerType(vehicleTypeKey));
    set(vfAtReplacementPlate, country == cAT && (roadOrTrailer || g == vgAgri));
    return fields;
}

TKXMissingFields MissingFields(const QString& vehicleTypeKey, const QString& name, const QString& plateTypeId,
                               int seasonFrom, int seasonTo) {
    TKXMissingFields missing;
    const QString type = vehicleTypeKey.trimmed();
    // A group ("vg.car") is a heading of the type list, not a type.
    if (type.isEmpty() || AsciiLower(type).startsWith(QLatin1String("vg.")))
        missing.Include(mfType);
    if (name.trimmed().isEmpty())
        missing.Include(mfName);
    const auto validMonth = [](int month) { return month >= 1 && month <= 12; };
    // Only the range of each month is checked, not their order, so a season from 11 to 3 across
    // the new year is complete. A month of 0 counts as missing.
    if (SameKey(plateTypeId, "pk.season") && (!validMonth(seasonFrom) || !validMonth(seasonTo)))
        missing.Include(mfSeason);
    return missing;
}

QString InspectionLabel(TKXCountry country) {
    switch (country) {
    case cAT:
        return QString::fromUtf8(KLabelAt);
    case cCH:
        return QString::fromUtf8(KLabelCh);
    case cDE:
        break;
    }
    return QString::fromUtf8(KLabelDe);
}

double KwToPs(double kw) {
    // Not rounded here: 100 kW gives 135.962.
    return kw * 1.35962;
}

QString JoinMakeModel(const QString& make, const QString& model) {
    // The outer trim removes the joining blank when make or model is empty.
    return CollapseBlankRuns((make.trimmed() + u' ' + model.trimmed()).trimmed());
}

QString CollapseSpaces(const QString& text) {
    return CollapseBlankRuns(AsciiUpper(text.trimmed()));
}

bool IsPlausibleYear(int year, TDate refDate) {
    // 0 stands for a year not given and is accepted.
    if (year == 0)
        return true;
    // A reference date of 0 or less means today. One year ahead is allowed, so a reference in 2024
    // accepts 1886 to 2025.
    const int refYear = YearOf(refDate > 0 ? refDate : TKXClock::Today());
    return year >= 1886 && year <= refYear + 1;
}

} // namespace kx
