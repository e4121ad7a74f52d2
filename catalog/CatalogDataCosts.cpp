/*
 * Turns one constant table of cost categories into calls of the receiver, as a tree of fourteen
 * headings with their categories below. A row with a full key such as "cost.tire" is a heading
 * with its own icon, colour and defaults; the rows that begin with a dot belong to the heading
 * above them, so ".rims" is a child of "cost.tire". AddCostCategoryItems passes the rows and the
 * receiver on to EmitTable and keeps nothing itself. A child names its heading nowhere but by its
 * place, so a row moved below another heading becomes a different category.
 */
#include "catalog/CatalogDataParts.h"
#include "catalog/CatalogDataTable.h"

namespace kx::catalogdata {

namespace {

// A category's cost group and whether it is a running (fixed) cost; they travel with the item only.
constexpr const char* kEnergyVariable = R"({"group":"energy","fixed":false})";
// Shared by four headings: "cost.maint", "cost.repair", "cost.tire" and "cost.inspection". The
// cost group is therefore coarser than the tree: ".brakes" under repairs and ".puncture" under
// tires both carry "maintenance". None of the children of these headings has defaults of its own,
// so an edit here reaches all four branches completely. As in the other constants, "fixed" is a
// JSON boolean and not a string; DefaultsValue returns "maintenance" for "group" but an empty text
// for "fixed", so the flag has to be read in another way.
constexpr const char* kMaintenanceVariable = R"({"group":"maintenance","fixed":false})";
// The defaults of the headings "cost.insurance", "cost.tax", "cost.finance" and "cost.rent"; a
// child such as ".liability" takes them over through kGroup. One child uses them against its
// heading: ".charge_fee" stands under "cost.fuel", whose group is "energy", yet carries the group
// "fixed" and the flag true. Its place in the tree and its cost group thus differ, and code that
// adds up by group gets another result than code that adds up by heading. The text holds both
// keys, so a row that names it changes group and flag together.
constexpr const char* kFixedRunning = R"({"group":"fixed","fixed":true})";
// For single rows below headings that use kFixedRunning; no heading uses it. The group stays
// "fixed" while the flag turns false, so the two values must be read separately and neither
// follows from the other. Under "cost.finance", ".lease" inherits the flag true, while
// ".down_payment" and ".purchase" name this constant and get false. With kGroup in that column
// they would inherit true, and a purchase price would count as a running cost. A new row under
// insurance, tax, finance or rent needs the same choice: kGroup for a running cost, this one
// otherwise.
constexpr const char* kFixedOnce = R"({"group":"fixed","fixed":false})";
// The defaults of five headings: "cost.care", "cost.parking", "cost.accessories", "cost.fines" and
// "cost.other". The group word "other" is thus wider than the heading of the same name: ".wash",
// ".toll" and ".speeding" carry it as well as ".misc". To tell these apart, code has to look at
// the parent or the key, since the defaults are identical. No child below these headings overrides
// them, so a changed flag or group here applies to the five branches as a whole; a single category
// that should differ needs its own constant in its row.
constexpr const char* kOtherVariable = R"({"group":"other","fixed":false})";

// Children take the icon and the defaults of their group unless a row says otherwise.
constexpr const char* kGroup = kAsParent;

// The children of "cost.fuel" mirror the energies (same name after the prefix) so that the cost category
// of a refuel follows from its energy; electricity is split by where it was charged.
const TItemRow kCostRows[] = {
    {"cost.fuel", "Kraftstoff & Energie", "Fuel & energy", "fuel", "motorized,g.agri,g.machine",
     kEnergyVariable, "#E67E22"},
    {".e5", "Super E5", "Petrol E5 (Super)", kGroup, "motorized", kGroup},
    {".e10", "Super E10", "Petrol E10", kGroup, "motorized", kGroup},
    {".super_plus", "Super Plus", "Premium petrol (Super Plus)", kGroup, "motorized", kGroup},
    {".diesel", "Diesel", "Diesel", kGroup, "motorized", kGroup},
    {".hvo100", "HVO100", "HVO100", kGroup, "motorized", kGroup},
    {".lpg", "Autogas (LPG)", "Autogas (LPG)", "tank", "motorized", kGroup},
    {".cng", "Erdgas (CNG)", "Natural gas (CNG)", "tank", "motorized", kGroup},
    {".lng", "LNG", "LNG", "tank", "motorized", kGroup},
    {".hydrogen", "Wasserstoff", "Hydrogen", "tank", "motorized", kGroup},
    {".charge_home", "Laden zuhause", "Charging at home", "bolt", "motorized", kGroup},
    {".charge_ac", "Laden öffentlich (AC)", "Public charging (AC)", "bolt", "motorized", kGroup},
    {".charge_dc", "Schnellladen (DC)", "Fast charging (DC)", "bolt", "motorized", kGroup},
    {".two_stroke", "2-Takt-Gemisch", "Two-stroke mix", kGroup, "motorized", kGroup},
    {".alkylate", "Alkylatbenzin", "Alkylate petrol", kGroup, "motorized", kGroup},
    {".vegoil", "Pflanzenöl", "Vegetable oil", kGroup, "motorized", kGroup},
    {".adblue", "AdBlue", "AdBlue", "drop", "motorized", kGroup},
    {".charge_fee", "Ladekarte & Grundgebühr", "Charging card & subscription", "bolt", "motorized",
     kFixedRunning},
    {".agri_diesel", "Agrardiesel", "Agricultural diesel", kGroup, "g.agri,g.machine", kGroup},

    {"cost.maint", "Wartung & Inspektion", "Maintenance & inspection", "wrench", "*", kMaintenanceVariable,
     "#2E86DE"},
    {".inspection", "Inspektion", "Scheduled service", kGroup, "*", kGroup},
    {".oil_service", "Ölwechsel", "Oil change", kGroup, "E", kGroup},
    {".filters", "Filterwechsel", "Filter replacement", kGroup, "*", kGroup},
    {".spark_plugs", "Zündkerzen", "Spark plugs", kGroup, "E", kGroup},
    {".brake_service", "Bremsenwartung", "Brake service", kGroup, "*", kGroup},
    {".brake_fluid", "Bremsflüssigkeitswechsel", "Brake fluid change", kGroup, "*", kGroup},
    {".timing_belt", "Zahnriemenwechsel", "Timing belt replacement", kGroup, "E", kGroup},
    {".coolant", "Kühlmittelwechsel", "Coolant change", kGroup, "E", kGroup},
    {".ac_service", "Klimaservice", "A/C service", kGroup, "g.car,g.commercial,g.agri,g.machine", kGroup},
    {".gearbox_service", "Getriebeservice", "Gearbox service", kGroup, "E", kGroup},
    {".battery", "Batterie", "Battery", kGroup, "*", kGroup},
    {".wheel_alignment", "Achsvermessung", "Wheel alignment", kGroup, "g.car,g.commercial,g.trailer", kGroup},
    {".chain_service", "Kettenservice", "Chain service", kGroup, "g.twowheel", kGroup},
    {".lubrication", "Abschmieren", "Lubrication", kGroup, "g.agri,g.machine", kGroup},
    {".hydraulic_service", "Hydraulikservice", "Hydraulic service", kGroup, "g.agri,g.machine,g.commercial",
     kGroup},
    {".hour_service", "Betriebsstunden-Service", "Operating-hours service", kGroup,
     "g.agri,g.machine,vt.boat,vt.generator", kGroup},

    {"cost.repair", "Reparatur", "Repairs", "wrench", "*", kMaintenanceVariable, "#C0392B"},
    {".engine", "Motor", "Engine", kGroup, "E", kGroup},
    {".transmission", "Getriebe", "Transmission", kGroup, "*", kGroup},
    {".clutch", "Kupplung", "Clutch", kGroup, "E", kGroup},
    {".brakes", "Bremsen", "Brakes", kGroup, "*", kGroup},
    {".suspension", "Fahrwerk", "Suspension", kGroup, "*", kGroup},
    {".electrics", "Elektrik", "Electrics", kGroup, "*", kGroup},
    {".bodywork", "Karosserie", "Bodywork", kGroup, "*", kGroup},
    {".glass", "Glas / Scheiben", "Glass / windows", kGroup, "*", kGroup},
    {".exhaust", "Auspuff", "Exhaust", kGroup, "E", kGroup},
    {".cooling", "Kühlung", "Cooling system", kGroup, "*", kGroup},
    {".hv_battery", "Hochvoltbatterie", "High-voltage battery", kGroup, "*", kGroup},
    {".hydraulics", "Hydraulik", "Hydraulics", kGroup, "g.agri,g.machine,g.commercial", kGroup},
    {".accident", "Unfallschaden", "Accident damage", kGroup, "*", kGroup},
    {".breakdown", "Panne / Abschleppen", "Breakdown / towing", kGroup, "*", kGroup},

    {"cost.tire", "Reifen", "Tires", "tire", "*", kMaintenanceVariable, "#34495E"},
    {".new", "Neue Reifen", "New tires", kGroup, "*", kGroup},
    {".wheel_swap", "Räderwechsel", "Wheel swap", kGroup, "*", kGroup},
    {".storage", "Reifeneinlagerung", "Tire storage", kGroup, "*", kGroup},
    {".balancing", "Auswuchten", "Balancing", kGroup, "*", kGroup},
    {".rims", "Felgen", "Rims", kGroup, "*", kGroup},
    {".tpms", "Reifendrucksensoren (RDKS)", "Tire pressure sensors (TPMS)", kGroup, "*", kGroup},
    {".puncture", "Reifenpanne", "Puncture repair", kGroup, "*", kGroup},
    {".chains", "Schneeketten", "Snow chains", kGroup, "g.car,g.commercial,vt.tractor", kGroup},

    {"cost.insurance", "Versicherung", "Insurance", "euro", "*", kFixedRunning, "#8E44AD"},
    {".liability", "Haftpflicht", "Liability", kGroup, "*", kGroup},
    {".partial", "Teilkasko", "Partial cover", kGroup, "*", kGroup},
    {".full", "Vollkasko", "Comprehensive cover", kGroup, "*", kGroup},
    {".occupants", "Insassenunfallversicherung", "Occupant accident insurance", kGroup, "g.car,g.commercial",
     kGroup},
    {".protection_letter", "Schutzbrief", "Breakdown cover", kGroup, "*", kGroup},
    {".legal", "Verkehrsrechtsschutz", "Legal protection", kGroup, "*", kGroup},
    {".plate", "Versicherungskennzeichen", "Insurance plate", kGroup,
     "vt.mofa,vt.moped,vt.pedelec_s,vt.escooter", kGroup},
    {".machinery", "Maschinenversicherung", "Machinery insurance", kGroup, "g.agri,g.machine,g.other",
     kGroup},
    {".gap", "GAP-Versicherung", "GAP insurance", kGroup, "g.car", kGroup},

    {"cost.tax", "Steuer & Abgaben", "Taxes & levies", "euro", "*", kFixedRunning, "#16A085"},
    {".vehicle_tax", "Kfz-Steuer", "Vehicle tax", kGroup, "*", kGroup},
    {".nova", "NoVA (Österreich)", "NoVA (Austria)", kGroup, "*", kFixedOnce},
    {".motor_tax_at", "Motorbezogene Versicherungssteuer (Österreich)",
     "Motor-related insurance tax (Austria)", kGroup, "*", kGroup},
    {".canton_tax", "Kantonale Verkehrssteuer (Schweiz)", "Cantonal traffic tax (Switzerland)", kGroup, "*",
     kGroup},
    {".import_duty", "Einfuhrabgaben / Zoll", "Import duties", kGroup, "*", kFixedOnce},
    {".registration", "Zulassungsgebühr", "Registration fee", kGroup, "*", kFixedOnce},
    {".plates", "Kennzeichen (Schilder)", "License plates", kGroup, "*", kFixedOnce},

    {"cost.finance", "Finanzierung & Leasing", "Financing & leasing", "euro", "*", kFixedRunning, "#2C3E50"},
    {".installment", "Kreditrate", "Loan installment", kGroup, "*", kGroup},
    {".lease", "Leasingrate", "Lease payment", kGroup, "*", kGroup},
    {".down_payment", "Anzahlung", "Down payment", kGroup, "*", kFixedOnce},
    {".final_payment", "Schlussrate", "Final payment", kGroup, "*", kFixedOnce},
    {".interest", "Zinsen", "Interest", kGroup, "*", kGroup},
    {".lease_return", "Leasingrückgabe (Mehrkilometer, Schäden)", "Lease return (excess mileage, damage)",
     kGroup, "*", kFixedOnce},
    {".purchase", "Kaufpreis", "Purchase price", kGroup, "*", kFixedOnce},

    {"cost.inspection", "Prüfungen", "Inspections", "alert", "*", kMaintenanceVariable, "#D35400"},
    {".hu", "Hauptuntersuchung (HU)", "Periodic inspection (HU)", kGroup, "*", kGroup},
    {".au", "Abgasuntersuchung (AU)", "Emissions test (AU)", kGroup, "E", kGroup},
    {".hu_au", "Hauptuntersuchung mit Abgasuntersuchung (HU/AU)",
     "Periodic inspection with emissions test (HU/AU)", kGroup, "*", kGroup},
    {".sp", "Sicherheitsprüfung (SP)", "Safety inspection (SP)", kGroup, "g.commercial,g.trailer", kGroup},
    {".gas", "Gasprüfung", "Gas system inspection", kGroup, "g.car,g.commercial,vt.motorhome,vt.caravan",
     kGroup},
    {".tacho", "Fahrtenschreiber-Prüfung", "Tachograph inspection", kGroup, "g.commercial", kGroup},
    {".uvv", "UVV-Prüfung", "Safety inspection (UVV)", kGroup, "g.machine,g.commercial,g.agri", kGroup},
    {".pickerl", "§57a-Begutachtung (Pickerl)", "§57a inspection (Austria)", kGroup, "*", kGroup},
    {".mfk", "MFK-Prüfung (Schweiz)", "MFK inspection (Switzerland)", kGroup, "*", kGroup},
    {".homologation", "Einzelabnahme / Eintragung", "Individual approval / registration of modifications",
     kGroup, "*", kGroup},

    {"cost.care", "Pflege", "Care & cleaning", "drop", "*", kOtherVariable, "#1ABC9C"},
    {".wash", "Wäsche", "Wash", kGroup, "*", kGroup},
    {".interior", "Innenreinigung", "Interior cleaning", kGroup, "*", kGroup},
    {".polish", "Politur", "Polish", kGroup, "*", kGroup},
    {".sealing", "Versiegelung", "Paint sealant", kGroup, "*", kGroup},
    {".underbody", "Unterbodenwäsche / -schutz", "Underbody wash / protection", kGroup, "*", kGroup},
    {".detailing", "Fahrzeugaufbereitung", "Detailing", kGroup, "*", kGroup},
    {".leather", "Lederpflege", "Leather care", kGroup, "*", kGroup},

    {"cost.parking", "Parken, Maut & Vignette", "Parking, tolls & vignettes", "route", "*", kOtherVariable,
     "#F39C12"},
    {".parking", "Parkgebühr", "Parking fee", kGroup, "*", kGroup},
    {".garage", "Parkhaus", "Car park", kGroup, "*", kGroup},
    {".toll", "Maut", "Toll", kGroup, "motorized", kGroup},
    {".toll_truck", "Lkw-Maut", "Truck toll", kGroup, "g.commercial", kGroup},
    {".vignette_at", "Vignette Österreich", "Vignette Austria", kGroup, "g.car,g.twowheel,vt.van", kGroup},
    {".vignette_ch", "Vignette Schweiz", "Vignette Switzerland", kGroup,
     "g.car,g.twowheel,vt.van,vt.trailer,vt.caravan", kGroup},
    {".vignette_other", "Vignette (andere Länder)", "Vignette (other countries)", kGroup,
     "g.car,g.twowheel,vt.van", kGroup},
    {".lsva", "LSVA (Schweiz)", "Heavy vehicle fee LSVA (Switzerland)", kGroup, "g.commercial", kGroup},
    {".ferry", "Fähre", "Ferry", kGroup, "*", kGroup},
    {".tunnel", "Tunnel- / Brückenmaut", "Tunnel / bridge toll", kGroup, "motorized", kGroup},

    {"cost.accessories", "Zubehör & Ausstattung", "Accessories & equipment", "bolt", "*", kOtherVariable,
     "#9B59B6"},
    {".navigation", "Navigation", "Navigation", kGroup, "*", kGroup},
    {".dashcam", "Dashcam", "Dashcam", kGroup, "g.car,g.commercial", kGroup},
    {".towbar", "Anhängerkupplung", "Tow bar", kGroup, "g.car,g.commercial,vt.tractor", kGroup},
    {".roof", "Dachträger / Dachbox", "Roof rack / roof box", kGroup, "g.car,vt.van", kGroup},
    {".mats", "Fußmatten", "Floor mats", kGroup, "g.car,g.commercial", kGroup},
    {".child_seat", "Kindersitz", "Child seat", kGroup, "g.car", kGroup},
    {".tuning", "Tuning / Umbau", "Tuning / conversion", kGroup, "*", kGroup},
    {".luggage", "Gepäcksystem / Koffer", "Luggage system / cases", kGroup, "g.twowheel", kGroup},
    {".gear", "Fahrerausrüstung (Helm, Kleidung)", "Rider gear (helmet, clothing)", kGroup, "g.twowheel",
     kGroup},
    {".cover", "Abdeckplane / Schutzhülle", "Vehicle cover", kGroup, "*", kGroup},
    {".charging_cable", "Ladekabel / Wallbox", "Charging cable / wallbox", kGroup, "motorized", kGroup},
    {".camping", "Campingzubehör", "Camping equipment", kGroup, "vt.motorhome,vt.caravan", kGroup},
    {".tracker", "GPS-Tracker", "GPS tracker", kGroup, "*", kGroup},

    {"cost.rent", "Miete & Stellplatz", "Rent & parking space", "euro", "*", kFixedRunning, "#7F8C8D"},
    {".garage", "Garagenmiete", "Garage rent", kGroup, "*", kGroup},
    {".winter_storage", "Winterlager", "Winter storage", kGroup, "*", kGroup},
    {".camp_pitch", "Campingplatz & Stellplatzgebühr", "Campsite & pitch fee", kGroup,
     "vt.motorhome,vt.caravan", kFixedOnce},
    {".rental_car", "Mietwagen / Ersatzfahrzeug", "Rental car / replacement vehicle", kGroup, "*",
     kFixedOnce},
    {".trailer_rental", "Anhängermiete", "Trailer rental", kGroup, "*", kFixedOnce},
    {".mooring", "Liegeplatz", "Mooring", kGroup, "vt.boat", kGroup},

    {"cost.fines", "Bußgelder", "Fines", "alert", "*", kOtherVariable, "#E74C3C"},
    {".speeding", "Geschwindigkeitsüberschreitung", "Speeding", kGroup, "*", kGroup},
    {".parking_fine", "Falschparken", "Parking ticket", kGroup, "*", kGroup},
    {".red_light", "Rotlichtverstoß", "Red-light violation", kGroup, "*", kGroup},
    {".other_offence", "Sonstiger Verstoß", "Other offence", kGroup, "*", kGroup},
    {".towed", "Abschleppen (behördlich)", "Towed away", kGroup, "*", kGroup},

    {"cost.other", "Sonstiges", "Other", "euro", "*", kOtherVariable, "#95A5A6"},
    {".misc", "Verschiedenes", "Miscellaneous", kGroup, "*", kGroup},
    {".appraisal", "Gutachten / Wertermittlung", "Appraisal / valuation", kGroup, "*", kGroup},
    {".deposit", "Kaution / Pfand", "Deposit", kGroup, "*", kGroup},
    {".transport", "Transport / Überführung", "Transport / delivery", kGroup, "*", kGroup},
    {".service_fees", "Gebühren & Dienstleistungen", "Fees & services", kGroup, "*", kGroup},
    {".subscription", "Abos & Online-Dienste", "Subscriptions & online services", kGroup, "*", kGroup},
    {".reimbursement", "Erstattung", "Reimbursement", kGroup, "*", kGroup},
};

} // namespace

// Produces the items of the "cost_category" catalog. The order of the table matters: a heading has
// to stand before its dotted rows, both because they depend on it and because the receiver is
// promised a parent before its children. The short keys are not unique by themselves: ".garage"
// occurs under "cost.parking" for a car park and under "cost.rent" for garage rent, and only the
// heading tells them apart. An edited row does not reach an existing store by itself, since
// SyncSystemCatalog runs only when forced or when the stored "catalog_version" is not the current
// one.
void AddCostCategoryItems(const TCatalogAdd& add) {
    // The rows hold no catalog, parent or sort, although the receiver expects all three; the
    // catalog is given here, the other two have to come from the table's layout. Icon and defaults
    // are resolved separately. ".e5" has kGroup in both columns and ends up with "fuel" and the
    // energy defaults, ".lpg" replaces only the icon with "tank", and ".charge_fee" replaces both.
    // No row count is passed, so a new row needs no change here, but it does change the total
    // stated for AddSystemItems. An exception raised by add is not caught here.
    EmitTable(add, "cost_category", kCostRows);
}

} // namespace kx::catalogdata
