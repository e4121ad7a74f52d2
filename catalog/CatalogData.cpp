/*
 * Hands the built-in pick-list items to a receiver, one call per item, from constant tables.
 * AddSystemItems runs sixteen producers in a fixed order, and the vehicle types and the energies
 * are produced right here. The group word ties the two vehicle tables together: it decides a
 * type's parent and icon and also goes into its defaults. No row stores a sort position; the
 * producers count it while they run, so moving a row moves the item among its siblings. Nothing is
 * kept between calls, and a second run gives the same items again.
 */
#include "catalog/CatalogData.h"

#include "catalog/CatalogDataParts.h"

#include <array>
#include <string_view>

namespace kx {

namespace catalogdata {

namespace {

// One heading of the vehicle_type tree. Its icon is used twice, for the heading and for each type
// below it, while the colour goes out with the heading only.
struct TGroupRow {
    // Has to begin with the three characters "vg.", because BelongsTo cuts them off before it
    // compares the rest with a type's group word.
    const char* Key;
    const char* NameDe;
    const char* NameEn;
    const char* Icon;
    const char* Color;
};

// The groups head the vehicle_type tree; a type's parent is "vg." plus the group word of its defaults.
constexpr std::array<TGroupRow, 7> KGroups{{
    {"vg.car", "Pkw & Wohnmobil", "Cars & motorhomes", "car", "#2E86DE"},
    {"vg.twowheel", "Zwei- & Dreiräder, Kleinfahrzeuge", "Two-wheelers & small vehicles", "bike", "#E67E22"},
    {"vg.commercial", "Nutzfahrzeuge & Busse", "Commercial vehicles & buses", "truck", "#7F8C8D"},
    {"vg.trailer", "Anhänger", "Trailers", "trailer", "#8E6E53"},
    {"vg.agri", "Land- & Forstwirtschaft", "Agriculture & forestry", "tractor", "#27AE60"},
    {"vg.machine", "Bau- & Arbeitsmaschinen", "Construction & work machines", "machine", "#F1C40F"},
    {"vg.other", "Sonstiges", "Other", "boat", "#95A5A6"},
}};

// One vehicle type. Eg, Counter, Energy and Plate reach the receiver only inside the defaults text
// that TypeDefaults builds.
struct TTypeRow {
    // Also serves as a token in applies_to lists, such as "vt.caravan" in the cost categories, so
    // a renamed key must be renamed there too.
    const char* Key;
    const char* NameDe;
    const char* NameEn;
    const char* Group; // group word: the parent is "vg." + Group, the icon is the group's
    const char* Eg;    // EU vehicle category code, "" when the type has none
    // "km", "h", or "none" for types without a counter, such as the trailers.
    const char* Counter;
    // A broad word, not the key of an energy item: "petrol" and "electric" have no row of that
    // name in KEnergies.
    const char* Energy;
    const char* Plate;
};

// Listed group by group in the groups' order, which is also the order of production.
constexpr std::array<TTypeRow, 37> KTypes{{
    {"vt.car", "Pkw", "Car", "car", "M1", "km", "petrol", "regular"},
    {"vt.car_taxi", "Taxi / Mietwagen", "Taxi / hire car", "car", "M1", "km", "diesel", "regular"},
    {"vt.motorhome", "Wohnmobil", "Motorhome", "car", "M1", "km", "diesel", "regular"},
    {"vt.microcar", "Leichtkraftfahrzeug (Microcar)", "Microcar", "car", "L6e", "km", "petrol", "regular"},
    {"vt.escooter", "E-Scooter (eKF)", "E-scooter", "twowheel", "", "km", "electric", "insurance"},
    {"vt.pedelec_s", "S-Pedelec", "Speed pedelec", "twowheel", "L1e-B", "km", "electric", "insurance"},
    {"vt.mofa", "Mofa (25 km/h)", "Moped (25 km/h)", "twowheel", "L1e-A", "km", "petrol", "insurance"},
    {"vt.moped", "Moped / Kleinkraftrad (45 km/h)", "Moped (45 km/h)", "twowheel", "L1e-B", "km", "petrol",
     "insurance"},
    {"vt.motorcycle", "Motorrad", "Motorcycle", "twowheel", "L3e", "km", "petrol", "regular"},
    {"vt.light_motorcycle", "Leichtkraftrad (bis 125 ccm)", "Light motorcycle (up to 125 cc)", "twowheel",
     "L3e", "km", "petrol", "regular"},
    {"vt.scooter", "Motorroller", "Scooter", "twowheel", "L3e", "km", "petrol", "regular"},
    {"vt.trike", "Trike (Dreirad)", "Trike", "twowheel", "L5e", "km", "petrol", "regular"},
    {"vt.quad", "Quad / ATV", "Quad / ATV", "twowheel", "L7e", "km", "petrol", "regular"},
    {"vt.van", "Transporter / Van", "Van", "commercial", "N1", "km", "diesel", "regular"},
    {"vt.truck_medium", "Lkw (3,5 bis 12 t)", "Truck (3.5 to 12 t)", "commercial", "N2", "km", "diesel",
     "regular"},
    {"vt.truck_heavy", "Lkw (über 12 t)", "Truck (over 12 t)", "commercial", "N3", "km", "diesel", "regular"},
    {"vt.tractor_unit", "Sattelzugmaschine", "Tractor unit", "commercial", "N3", "km", "diesel", "regular"},
    {"vt.bus_small", "Kleinbus", "Minibus", "commercial", "M2", "km", "diesel", "regular"},
    {"vt.bus", "Bus", "Bus", "commercial", "M3", "km", "diesel", "regular"},
    {"vt.trailer_light", "Anhänger (bis 750 kg)", "Trailer (up to 750 kg)", "trailer", "O1", "none", "none",
     "regular"},
    {"vt.trailer", "Anhänger (bis 3,5 t)", "Trailer (up to 3.5 t)", "trailer", "O2", "none", "none",
     "regular"},
    {"vt.caravan", "Wohnwagen", "Caravan", "trailer", "O2", "none", "none", "regular"},
    {"vt.trailer_heavy", "Anhänger (über 3,5 t)", "Trailer (over 3.5 t)", "trailer", "O3", "none", "none",
     "regular"},
    {"vt.semitrailer", "Auflieger", "Semi-trailer", "trailer", "O4", "none", "none", "regular"},
    {"vt.tractor", "Traktor (Schlepper)", "Tractor", "agri", "T", "h", "diesel", "green"},
    {"vt.crawler_tractor", "Raupenschlepper", "Crawler tractor", "agri", "C", "h", "diesel", "green"},
    {"vt.agri_trailer", "Landwirtschaftlicher Anhänger", "Agricultural trailer", "agri", "R", "none", "none",
     "green"},
    {"vt.agri_implement", "Anbau- / Arbeitsgerät", "Implement", "agri", "S", "none", "none", "none"},
    {"vt.combine", "Mähdrescher / Erntemaschine", "Combine harvester", "agri", "", "h", "diesel", "green"},
    {"vt.wheel_loader", "Radlader", "Wheel loader", "machine", "", "h", "diesel", "none"},
    {"vt.excavator", "Bagger", "Excavator", "machine", "", "h", "diesel", "none"},
    {"vt.telehandler", "Teleskoplader", "Telehandler", "machine", "", "h", "diesel", "none"},
    {"vt.forklift", "Stapler", "Forklift", "machine", "", "h", "diesel", "none"},
    {"vt.lawn_tractor", "Aufsitzmäher / Rasentraktor", "Ride-on mower / lawn tractor", "machine", "", "h",
     "petrol", "none"},
    {"vt.generator", "Stromerzeuger / Aggregat", "Generator", "machine", "", "h", "diesel", "none"},
    {"vt.boat", "Boot", "Boat", "other", "", "h", "petrol", "none"},
    {"vt.other", "Sonstiges Fahrzeug / Gerät", "Other vehicle / device", "other", "", "h", "none", "none"},
}};

struct TEnergyRow {
    const char* Key;
    const char* NameDe;
    const char* NameEn;
    const char* Icon;
    const char* Unit; // unit in which quantities of the energy are recorded
};

// Twelve of these keys, all but "energy.ac" and "energy.dc", share their ending with a child of
// "cost.fuel"; rename both sides together.
constexpr std::array<TEnergyRow, 14> KEnergies{{
    {"energy.e5", "Super E5", "Petrol E5 (Super)", "fuel", "l"},
    {"energy.e10", "Super E10", "Petrol E10", "fuel", "l"},
    {"energy.super_plus", "Super Plus", "Premium petrol (Super Plus)", "fuel", "l"},
    {"energy.diesel", "Diesel", "Diesel", "fuel", "l"},
    {"energy.hvo100", "HVO100", "HVO100", "fuel", "l"},
    {"energy.lpg", "Autogas (LPG)", "Autogas (LPG)", "tank", "l"},
    {"energy.cng", "Erdgas (CNG)", "Natural gas (CNG)", "tank", "kg"},
    {"energy.lng", "LNG", "LNG", "tank", "kg"},
    {"energy.hydrogen", "Wasserstoff", "Hydrogen", "tank", "kg"},
    {"energy.ac", "Strom AC", "Electricity AC", "bolt", "kWh"},
    {"energy.dc", "Strom DC", "Electricity DC", "bolt", "kWh"},
    {"energy.two_stroke", "2-Takt-Gemisch", "Two-stroke mix", "fuel", "l"},
    {"energy.alkylate", "Alkylatbenzin", "Alkylate petrol", "fuel", "l"},
    {"energy.vegoil", "Pflanzenöl", "Vegetable oil", "fuel", "l"},
}};

QString U(const char* text) {
    // The literals are UTF-8, so names such as "Anhänger" need this decoding; "" becomes an empty
    // string.
    return QString::fromUtf8(text);
}

bool BelongsTo(const TTypeRow& type, const TGroupRow& group) {
    // "vg.car" is cut to "car" and compared by content, not by pointer. The match is exact,
    // including case.
    return std::string_view(group.Key).substr(3) == type.Group; // "vg." + group word
}

// Compact JSON with the five keys in their fixed order; every value is a plain word without quotes.
QString TypeDefaults(const TTypeRow& type) {
    // The call with several arguments fills all places in one pass. An empty column keeps its key:
    // "vt.boat" gives {"group":"other","eg":"","counter":"h","energy":"petrol","plate":"none"}.
    // Nothing is escaped, so a quote or backslash in a column would break the JSON.
    return QStringLiteral(R"({"group":"%1","eg":"%2","counter":"%3","energy":"%4","plate":"%5"})")
        .arg(U(type.Group), U(type.Eg), U(type.Counter), U(type.Energy), U(type.Plate));
}

} // namespace

void AddVehicleTypeItems(const TCatalogAdd& add) {
    const QString catalog = QStringLiteral("vehicle_type");
    const QString all = QStringLiteral("*");
    int sort = 0;
    // All headings go out before the first type, which keeps the promise that a parent precedes
    // its children. The step is added before the value is passed, so they get 10 to 70.
    for (const TGroupRow& group : KGroups)
        add(catalog, U(group.Key), {}, U(group.NameDe), U(group.NameEn), U(group.Icon), U(group.Color), all,
            {}, sort += 10);
    for (const TGroupRow& group : KGroups) {
        // Positions count among siblings only, so each group starts over: "vt.microcar" is the
        // fourth car and gets 40, "vt.escooter" then gets 10.
        sort = 0;
        for (const TTypeRow& type : KTypes) {
            // A type whose group word fits no heading is skipped in every round and so never
            // produced.
            if (!BelongsTo(type, group))
                continue;
            add(catalog, U(type.Key), U(group.Key), U(type.NameDe), U(type.NameEn), U(group.Icon), {}, all,
                TypeDefaults(type), sort += 10);
        }
    }
}

void AddEnergyItems(const TCatalogAdd& add) {
    const QString catalog = QStringLiteral("energy");
    int sort = 0;
    // A flat list: no parent and no colour. "energy.ac" is the tenth row and goes out with sort
    // 100 and the defaults {"unit":"kWh"}.
    for (const TEnergyRow& energy : KEnergies)
        add(catalog, U(energy.Key), {}, U(energy.NameDe), U(energy.NameEn), U(energy.Icon), {},
            QStringLiteral("motorized"), QStringLiteral(R"({"unit":"%1"})").arg(U(energy.Unit)), sort += 10);
}

} // namespace catalogdata

void AddSystemItems(const TCatalogAdd& add) {
    using namespace catalogdata;
    using TProducer = void (*)(const TCatalogAdd&);
    // The order is that of the catalog definitions, and a producer left out of this list
    // contributes no items. An exception from add ends the run at once: items already handed over
    // stay with the receiver, and undoing them is up to the caller.
    for (const TProducer produce :
         {AddVehicleTypeItems, AddMakeItems, AddEnergyItems, AddCostCategoryItems, AddServiceItems,
          AddFluidItems, AddDeadlineTemplateItems, AddUsageItems, AddTireTypeItems, AddPaymentItems,
          AddDocTypeItems, AddPlateKindItems, AddBodyTypeItems, AddContactKindItems, AddEgClassItems,
          AddEmissionClassItems})
        produce(add);
}

} // namespace kx
