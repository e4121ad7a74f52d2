/*
 * Holds the fixed rows of ten small catalogs and hands each table to EmitTable under its catalog
 * name. A row gives the item key, the German and the English text, an icon, the vehicle codes it
 * applies to and optional attributes as JSON, with kNone where a field is unused. The tables are
 * constant and private to this file, so the Add functions at the end are the only way to them, and
 * those share no changing state. Keys carry a prefix for their catalog, such as pk. for
 * plate_kind, which keeps equal words in different catalogs apart.
 */
#include "catalog/CatalogDataParts.h"
#include "catalog/CatalogDataTable.h"

namespace kx::catalogdata {

namespace {

// The reminder templates as pick-list items; the deadline rules keep their own table of the same keys,
// and the repeat intervals here travel with the item only.
const TItemRow kDeadlineTemplateRows[] = {
    {"dl.hu", "Hauptuntersuchung (HU / TÜV, AT: §57a, CH: MFK)",
     "Periodic inspection (HU; AT: §57a, CH: MFK)", "bell",
     "g.car,g.commercial,g.trailer,g.agri,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad",
     kNone},
    {"dl.sp", "Sicherheitsprüfung (SP)", "Safety inspection (SP)", "bell",
     "vt.truck_heavy,vt.tractor_unit,vt.bus,vt.trailer_heavy,vt.semitrailer", kNone},
    {"dl.gas", "Gasprüfung (Flüssiggasanlage)", "Gas system inspection", "bell",
     "g.car,g.commercial,vt.motorhome,vt.caravan", R"({"months":24})"},
    {"dl.tacho", "Fahrtenschreiber-Prüfung", "Tachograph inspection", "bell",
     "vt.van,vt.truck_medium,vt.truck_heavy,vt.tractor_unit,vt.bus,vt.bus_small", R"({"months":24})"},
    {"dl.uvv", "UVV-Prüfung", "Safety inspection (UVV)", "bell", "g.machine,g.commercial",
     R"({"months":12})"},
    {"dl.forklift", "Stapler-Prüfung (UVV Flurförderzeug)", "Forklift inspection (UVV)", "bell",
     "vt.forklift,vt.telehandler", R"({"months":12})"},
    {"dl.extinguisher", "Feuerlöscher-Prüfung", "Fire extinguisher inspection", "bell",
     "vt.motorhome,vt.caravan,g.commercial,g.machine,g.agri", R"({"months":24})"},
    {"dl.firstaid", "Verbandkasten (Ablaufdatum)", "First aid kit (expiry date)", "bell", "motorized", kNone},
    {"dl.insurance_plate", "Versicherungskennzeichen (Verlängerung)", "Insurance plate (renewal)", "bell",
     "vt.mofa,vt.moped,vt.pedelec_s,vt.escooter", R"({"months":12})"},
    {"dl.insurance_cancel", "Versicherung kündigen (Frist)", "Cancel insurance (deadline)", "bell", "*",
     kNone},
    {"dl.vehicle_tax", "Kfz-Steuer", "Vehicle tax", "bell",
     "g.car,g.commercial,g.trailer,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad",
     R"({"months":12})"},
    {"dl.season_start", "Saisonbeginn (Saisonkennzeichen)", "Season start (seasonal plate)", "bell",
     "g.car,g.twowheel,g.trailer", kNone},
    {"dl.season_end", "Saisonende (Saisonkennzeichen)", "Season end (seasonal plate)", "bell",
     "g.car,g.twowheel,g.trailer", kNone},
    {"dl.tires_winter", "Winterreifen aufziehen", "Fit winter tires", "bell", "g.car,g.commercial", kNone},
    {"dl.tires_summer", "Sommerreifen aufziehen", "Fit summer tires", "bell", "g.car,g.commercial", kNone},
    {"dl.oil_service", "Ölwechsel fällig", "Oil change due", "bell", "E", kNone},
    {"dl.inspection", "Inspektion fällig", "Service due", "bell", "E", kNone},
    {"dl.brake_fluid", "Bremsflüssigkeit wechseln", "Change brake fluid", "bell",
     "g.car,g.commercial,M,g.trailer", R"({"months":24})"},
    {"dl.timing_belt", "Zahnriemen wechseln", "Replace timing belt", "bell", "g.car,g.commercial,g.twowheel",
     kNone},
    {"dl.ac_service", "Klimaservice", "A/C service", "bell", "g.car,g.commercial,g.agri,g.machine",
     R"({"months":24})"},
    {"dl.chain", "Kettensatz / Kettenpflege", "Chain set / chain care", "bell", "g.twowheel", kNone},
    {"dl.tractor_service", "Traktor-Service (Betriebsstunden)", "Tractor service (operating hours)", "bell",
     "g.agri", kNone},
    {"dl.lease_end", "Leasingende", "Lease end", "bell", "*", kNone},
    {"dl.warranty_end", "Garantieende", "Warranty end", "bell", "*", kNone},
    {"dl.thg", "THG-Quote (Antrag)", "GHG quota (application)", "bell", "g.car,g.commercial,g.twowheel",
     R"({"months":12})"},
    {"dl.agri_diesel", "Agrardiesel-Antrag (Vergütung)", "Agricultural diesel refund (application)", "bell",
     "g.agri,g.machine", kNone},
    {"dl.vignette_at", "Vignette Österreich", "Vignette Austria", "bell", "g.car,g.twowheel,vt.van", kNone},
    {"dl.vignette_ch", "Vignette Schweiz", "Vignette Switzerland", "bell", "g.car,g.twowheel,vt.van", kNone},
    {"dl.tire_age", "Reifenalter prüfen", "Check tire age", "bell", "motorized,g.trailer", kNone},
};

// The icon and attribute fields stay kNone throughout. Rows marked "*" are not tied to a vehicle
// group, while the others name the groups where the use makes sense: g.agri appears in five rows
// (field, contracting, forestry, construction, winter service) and g.machine in four of them, as
// field work is left to g.agri. The order of codes inside a list varies between rows.
const TItemRow kUsageRows[] = {
    {"use.private", "Privat", "Private", kNone, "*", kNone},
    {"use.business", "Geschäftlich", "Business", kNone, "*", kNone},
    {"use.commute", "Arbeitsweg", "Commute", kNone, "motorized", kNone},
    {"use.holiday", "Urlaub", "Holiday", kNone, "*", kNone},
    {"use.field", "Feldarbeit", "Field work", kNone, "g.agri", kNone},
    {"use.transport", "Transport", "Transport", kNone, "*", kNone},
    {"use.contracting", "Lohnarbeit", "Contract work", kNone, "g.agri,g.machine", kNone},
    {"use.forestry", "Forst", "Forestry", kNone, "g.agri,g.machine", kNone},
    {"use.construction", "Baustelle", "Construction site", kNone, "g.machine,g.commercial,g.agri", kNone},
    {"use.winter_service", "Winterdienst", "Winter maintenance", kNone, "g.commercial,g.agri,g.machine",
     kNone},
    {"use.rental", "Vermietung", "Rental", kNone, "*", kNone},
    {"use.other", "Sonstiges", "Other", kNone, "*", kNone},
};

// The winter row names vt.motorcycle and vt.scooter singly, whereas summer and all-season take the
// group g.twowheel; keep that difference in mind before aligning the lists. No row is marked "*",
// so this catalog has no general entry: a code such as vt.boat, which no list names, is not
// covered by itself. For g.machine the table offers two rows, off-road and industrial.
const TItemRow kTireTypeRows[] = {
    {"tt.summer", "Sommer", "Summer", "tire", "g.car,g.twowheel,g.commercial,g.trailer", kNone},
    {"tt.winter", "Winter (Alpine-Symbol)", "Winter (3PMSF symbol)", "tire",
     "g.car,g.commercial,g.trailer,vt.motorcycle,vt.scooter", kNone},
    {"tt.all_season", "Ganzjahr", "All-season", "tire", "g.car,g.commercial,g.twowheel,g.trailer", kNone},
    {"tt.studded", "Spikes", "Studded", "tire", "g.car,g.twowheel", kNone},
    {"tt.agri", "AS-Agrar", "Agricultural (AS)", "tire", "g.agri", kNone},
    {"tt.offroad", "Offroad", "Off-road", "tire", "g.car,g.twowheel,g.machine,g.agri", kNone},
    {"tt.industrial", "Industrie", "Industrial", "tire", "g.machine", kNone},
};

// Payment does not depend on the vehicle, so each row applies to "*" and shares the euro icon.
// Keys describe the kind of payment and not the wording, which lets the texts differ between
// languages: pay.debit reads "Girocard / Debitkarte" in German but just "Debit card" in English.
// Change the texts freely, but treat a key change as a new item.
const TItemRow kPaymentRows[] = {
    {"pay.cash", "Bar", "Cash", "euro", "*", kNone},
    {"pay.debit", "Girocard / Debitkarte", "Debit card", "euro", "*", kNone},
    {"pay.credit", "Kreditkarte", "Credit card", "euro", "*", kNone},
    {"pay.fuel_card", "Tank- / Flottenkarte", "Fuel / fleet card", "euro", "*", kNone},
    {"pay.transfer", "Überweisung / Lastschrift", "Bank transfer / direct debit", "euro", "*", kNone},
    {"pay.app", "App / PayPal", "App / PayPal", "euro", "*", kNone},
};

// The vehicle photo leads every list and the receipt sits between invoice and appraisal; both stand at
// the ends of the table with fixed sorts that leave the numbering of the others untouched.
const TItemRow kDocTypeRows[] = {
    {"doc.photo", "Fahrzeugfoto", "Vehicle photo", "camera", "*", kNone, kNone, 5},
    {"doc.registration", "Fahrzeugschein", "Registration certificate (part I)", kNone, "*", kNone},
    {"doc.title", "Fahrzeugbrief", "Registration certificate (part II)", kNone, "*", kNone},
    {"doc.coc", "CoC (Übereinstimmungsbescheinigung)", "Certificate of conformity (CoC)", kNone, "*", kNone},
    {"doc.invoice", "Rechnung", "Invoice", kNone, "*", kNone},
    {"doc.appraisal", "Gutachten", "Appraisal", kNone, "*", kNone},
    {"doc.insurance", "Versicherungspolice", "Insurance policy", kNone, "*", kNone},
    {"doc.warranty", "Garantie", "Warranty", kNone, "*", kNone},
    {"doc.manual", "Bedienungsanleitung", "Owner's manual", kNone, "*", kNone},
    {"doc.receipt", "Beleg / Quittung", "Receipt", "file", "*", kNone, kNone, 45},
};

// Every kind is open to "*", even those that suit few vehicles. The reminder rows dl.season_start,
// dl.season_end and dl.insurance_plate speak of the same plates as pk.season and pk.insurance, but
// no key ties the tables together, so a change of wording has to be made in both. Having no plate
// is an item of its own, pk.none, and pk.red covers the 06 and 07 plates with a single key.
const TItemRow kPlateKindRows[] = {
    {"pk.regular", "Normales Kennzeichen", "Regular plate", kNone, "*", kNone},
    {"pk.season", "Saisonkennzeichen", "Seasonal plate", kNone, "*", kNone},
    {"pk.historic", "H-Kennzeichen (Oldtimer)", "Historic plate (H)", kNone, "*", kNone},
    {"pk.electric", "E-Kennzeichen (Elektro)", "Electric vehicle plate (E)", kNone, "*", kNone},
    {"pk.interchangeable", "Wechselkennzeichen", "Interchangeable plate", kNone, "*", kNone},
    {"pk.insurance", "Versicherungskennzeichen", "Insurance plate", kNone, "*", kNone},
    {"pk.green", "Grünes Kennzeichen (steuerbefreit)", "Green plate (tax-exempt)", kNone, "*", kNone},
    {"pk.red", "Rotes Kennzeichen (06 / 07)", "Red plate (06 / 07)", kNone, "*", kNone},
    {"pk.short_term", "Kurzzeitkennzeichen", "Short-term plate", kNone, "*", kNone},
    {"pk.none", "Kein Kennzeichen", "No plate", kNone, "*", kNone},
};

const TItemRow kBodyTypeRows[] = {
    {"body.sedan", "Limousine", "Sedan", kNone, "g.car", kNone},
    {"body.wagon", "Kombi", "Estate / wagon", kNone, "g.car", kNone},
    {"body.hatchback", "Schrägheck", "Hatchback", kNone, "g.car", kNone},
    {"body.coupe", "Coupé", "Coupe", kNone, "g.car", kNone},
    {"body.convertible", "Cabrio / Roadster", "Convertible / roadster", kNone, "g.car", kNone},
    {"body.suv", "SUV / Geländewagen", "SUV / off-roader", kNone, "g.car", kNone},
    {"body.mpv", "Van / Minivan", "MPV / minivan", kNone, "g.car", kNone},
    {"body.pickup", "Pick-up", "Pick-up", kNone, "g.car,g.commercial", kNone},
    {"body.panel_van", "Kastenwagen", "Panel van", kNone, "g.commercial,vt.motorhome", kNone},
    {"body.flatbed", "Pritsche", "Flatbed", kNone, "g.commercial,g.trailer", kNone},
    {"body.tipper", "Kipper", "Tipper", kNone, "g.commercial,g.trailer,vt.agri_trailer", kNone},
    {"body.box", "Koffer", "Box body", kNone, "g.commercial,g.trailer", kNone},
    {"body.chassis", "Fahrgestell", "Chassis", kNone, "g.commercial,g.trailer", kNone},
    {"body.mh_semi", "Wohnmobil teilintegriert", "Motorhome (semi-integrated)", kNone, "vt.motorhome", kNone},
    {"body.mh_full", "Wohnmobil vollintegriert", "Motorhome (fully integrated)", kNone, "vt.motorhome",
     kNone},
    {"body.mh_alcove", "Wohnmobil Alkoven", "Motorhome (overcab)", kNone, "vt.motorhome", kNone},
    {"body.naked", "Naked Bike", "Naked bike", kNone, "vt.motorcycle,vt.light_motorcycle", kNone},
    {"body.sport", "Sportmotorrad", "Sport bike", kNone, "vt.motorcycle,vt.light_motorcycle", kNone},
    {"body.touring", "Tourer / Reiseenduro", "Touring / adventure bike", kNone, "vt.motorcycle", kNone},
    {"body.enduro", "Enduro / Cross", "Enduro / motocross", kNone, "vt.motorcycle,vt.light_motorcycle",
     kNone},
    {"body.cruiser", "Chopper / Cruiser", "Cruiser / chopper", kNone, "vt.motorcycle", kNone},
    {"body.roller", "Roller", "Scooter", kNone, "vt.scooter,vt.moped,vt.mofa", kNone},
};

// These rows classify contacts and not vehicles, so the vehicle list is "*" throughout and the
// icon stays empty. The last row is the catch-all for contacts that fit no other kind. It has the
// same texts as use.other in the usage table; only the key prefix tells the two items apart.
const TItemRow kContactKindRows[] = {
    {"ck.workshop", "Werkstatt", "Workshop", kNone, "*", kNone},
    {"ck.dealer", "Händler", "Dealer", kNone, "*", kNone},
    {"ck.inspection", "Prüfstelle", "Inspection station", kNone, "*", kNone},
    {"ck.insurer", "Versicherer", "Insurer", kNone, "*", kNone},
    {"ck.station", "Tankstelle", "Filling station", kNone, "*", kNone},
    {"ck.manufacturer", "Hersteller", "Manufacturer", kNone, "*", kNone},
    {"ck.other", "Sonstiges", "Other", kNone, "*", kNone},
};

// A vehicle type names its EU category by code; the key is that code in lower case with "-" and "."
// written as "_", which is how the vehicle rules find the item.
const TItemRow kEgClassRows[] = {
    {"eg.m1", "M1 – Personenkraftwagen (bis 8 Sitzplätze)", "M1 – Passenger car (up to 8 seats)", kNone,
     "g.car,g.commercial", R"({"code":"M1"})"},
    {"eg.m2", "M2 – Bus (über 8 Sitzplätze, bis 5 t)", "M2 – Bus (over 8 seats, up to 5 t)", kNone,
     "g.car,g.commercial", R"({"code":"M2"})"},
    {"eg.m3", "M3 – Bus (über 5 t)", "M3 – Bus (over 5 t)", kNone, "g.car,g.commercial", R"({"code":"M3"})"},
    {"eg.n1", "N1 – Nutzfahrzeug (bis 3,5 t)", "N1 – Goods vehicle (up to 3.5 t)", kNone,
     "g.commercial,g.car", R"({"code":"N1"})"},
    {"eg.n2", "N2 – Nutzfahrzeug (3,5 bis 12 t)", "N2 – Goods vehicle (3.5 to 12 t)", kNone,
     "g.commercial,g.car", R"({"code":"N2"})"},
    {"eg.n3", "N3 – Nutzfahrzeug (über 12 t)", "N3 – Goods vehicle (over 12 t)", kNone, "g.commercial,g.car",
     R"({"code":"N3"})"},
    {"eg.o1", "O1 – Anhänger (bis 0,75 t)", "O1 – Trailer (up to 0.75 t)", kNone, "g.trailer",
     R"({"code":"O1"})"},
    {"eg.o2", "O2 – Anhänger (0,75 bis 3,5 t)", "O2 – Trailer (0.75 to 3.5 t)", kNone, "g.trailer",
     R"({"code":"O2"})"},
    {"eg.o3", "O3 – Anhänger (3,5 bis 10 t)", "O3 – Trailer (3.5 to 10 t)", kNone, "g.trailer",
     R"({"code":"O3"})"},
    {"eg.o4", "O4 – Anhänger (über 10 t)", "O4 – Trailer (over 10 t)", kNone, "g.trailer",
     R"({"code":"O4"})"},
    {"eg.l1e_a", "L1e-A – Fahrrad mit Hilfsmotor / Mofa", "L1e-A – Powered cycle / moped", kNone,
     "g.twowheel,vt.microcar", R"({"code":"L1e-A"})"},
    {"eg.l1e_b", "L1e-B – Zweirädriges Kleinkraftrad", "L1e-B – Two-wheel moped", kNone,
     "g.twowheel,vt.microcar", R"({"code":"L1e-B"})"},
    {"eg.l2e", "L2e – Dreirädriges Kleinkraftrad", "L2e – Three-wheel moped", kNone, "g.twowheel,vt.microcar",
     R"({"code":"L2e"})"},
    {"eg.l3e", "L3e – Zweirädriges Kraftrad", "L3e – Two-wheel motorcycle", kNone, "g.twowheel,vt.microcar",
     R"({"code":"L3e"})"},
    {"eg.l4e", "L4e – Kraftrad mit Beiwagen", "L4e – Motorcycle with sidecar", kNone,
     "g.twowheel,vt.microcar", R"({"code":"L4e"})"},
    {"eg.l5e", "L5e – Dreirädriges Kraftfahrzeug", "L5e – Three-wheel motor vehicle", kNone,
     "g.twowheel,vt.microcar", R"({"code":"L5e"})"},
    {"eg.l6e", "L6e – Leichtes vierrädriges Kraftfahrzeug", "L6e – Light quadricycle", kNone,
     "g.twowheel,vt.microcar", R"({"code":"L6e"})"},
    {"eg.l7e", "L7e – Schweres vierrädriges Kraftfahrzeug", "L7e – Heavy quadricycle", kNone,
     "g.twowheel,vt.microcar", R"({"code":"L7e"})"},
    {"eg.t", "T – Land- und forstwirtschaftliche Zugmaschine", "T – Agricultural / forestry tractor", kNone,
     "g.agri", R"({"code":"T"})"},
    {"eg.t1", "T1 – Zugmaschine (radgetrieben)", "T1 – Wheeled tractor", kNone, "g.agri", R"({"code":"T1"})"},
    {"eg.t2", "T2 – Zugmaschine (schmalspurig)", "T2 – Narrow-track tractor", kNone, "g.agri",
     R"({"code":"T2"})"},
    {"eg.t3", "T3 – Zugmaschine (leicht)", "T3 – Light tractor", kNone, "g.agri", R"({"code":"T3"})"},
    {"eg.t4_1", "T4.1 – Zugmaschine (hochbeinig)", "T4.1 – High-clearance tractor", kNone, "g.agri",
     R"({"code":"T4.1"})"},
    {"eg.t4_2", "T4.2 – Zugmaschine (breit)", "T4.2 – Wide tractor", kNone, "g.agri", R"({"code":"T4.2"})"},
    {"eg.t4_3", "T4.3 – Geräteträger", "T4.3 – Tool carrier", kNone, "g.agri", R"({"code":"T4.3"})"},
    {"eg.t5", "T5 – Zugmaschine (schnell, über 40 km/h)", "T5 – Fast tractor (over 40 km/h)", kNone, "g.agri",
     R"({"code":"T5"})"},
    {"eg.c", "C – Raupenzugmaschine", "C – Track-laying tractor", kNone, "g.agri", R"({"code":"C"})"},
    {"eg.r", "R – Land- und forstwirtschaftlicher Anhänger", "R – Agricultural / forestry trailer", kNone,
     "g.agri", R"({"code":"R"})"},
    {"eg.r1", "R1 – Anhänger (R1)", "R1 – Trailer (R1)", kNone, "g.agri", R"({"code":"R1"})"},
    {"eg.r2", "R2 – Anhänger (R2)", "R2 – Trailer (R2)", kNone, "g.agri", R"({"code":"R2"})"},
    {"eg.r3", "R3 – Anhänger (R3)", "R3 – Trailer (R3)", kNone, "g.agri", R"({"code":"R3"})"},
    {"eg.r4", "R4 – Anhänger (R4)", "R4 – Trailer (R4)", kNone, "g.agri", R"({"code":"R4"})"},
    {"eg.s", "S – Gezogene auswechselbare Maschine", "S – Interchangeable towed equipment", kNone, "g.agri",
     R"({"code":"S"})"},
    {"eg.s1", "S1 – Gezogene Maschine (S1)", "S1 – Towed equipment (S1)", kNone, "g.agri",
     R"({"code":"S1"})"},
    {"eg.s2", "S2 – Gezogene Maschine (S2)", "S2 – Towed equipment (S2)", kNone, "g.agri",
     R"({"code":"S2"})"},
};

// Three scales share this catalog. Arabic Euro numbers serve g.car and g.commercial, Roman ones
// g.commercial alone, and the non-road stages g.agri and g.machine. The underscore keeps the first
// two apart: em.euro6 is "Euro 6", em.euro_vi is "Euro VI". The code M is listed for Euro 1 to 6
// and for Euro 5+, but not for 6d-TEMP, 6d and 6e. Stage keys use Arabic digits where the texts
// use Roman ones, as in em.stage3a for "Stage IIIA". The closing em.unknown row is the only one
// marked "*".
const TItemRow kEmissionClassRows[] = {
    {"em.euro1", "Euro 1", "Euro 1", kNone, "g.car,g.commercial,M", kNone},
    {"em.euro2", "Euro 2", "Euro 2", kNone, "g.car,g.commercial,M", kNone},
    {"em.euro3", "Euro 3", "Euro 3", kNone, "g.car,g.commercial,M", kNone},
    {"em.euro4", "Euro 4", "Euro 4", kNone, "g.car,g.commercial,M", kNone},
    {"em.euro5", "Euro 5", "Euro 5", kNone, "g.car,g.commercial,M", kNone},
    {"em.euro6", "Euro 6", "Euro 6", kNone, "g.car,g.commercial,M", kNone},
    {"em.euro6d_temp", "Euro 6d-TEMP", "Euro 6d-TEMP", kNone, "g.car,g.commercial", kNone},
    {"em.euro6d", "Euro 6d", "Euro 6d", kNone, "g.car,g.commercial", kNone},
    {"em.euro6e", "Euro 6e", "Euro 6e", kNone, "g.car,g.commercial", kNone},
    {"em.euro5plus", "Euro 5+", "Euro 5+", kNone, "M", kNone},
    {"em.euro_i", "Euro I", "Euro I", kNone, "g.commercial", kNone},
    {"em.euro_ii", "Euro II", "Euro II", kNone, "g.commercial", kNone},
    {"em.euro_iii", "Euro III", "Euro III", kNone, "g.commercial", kNone},
    {"em.euro_iv", "Euro IV", "Euro IV", kNone, "g.commercial", kNone},
    {"em.euro_v", "Euro V", "Euro V", kNone, "g.commercial", kNone},
    {"em.euro_vi", "Euro VI", "Euro VI", kNone, "g.commercial", kNone},
    {"em.stage1", "Stufe I (Non-Road)", "Stage I (non-road)", kNone, "g.agri,g.machine", kNone},
    {"em.stage2", "Stufe II (Non-Road)", "Stage II (non-road)", kNone, "g.agri,g.machine", kNone},
    {"em.stage3a", "Stufe IIIA (Non-Road)", "Stage IIIA (non-road)", kNone, "g.agri,g.machine", kNone},
    {"em.stage3b", "Stufe IIIB (Non-Road)", "Stage IIIB (non-road)", kNone, "g.agri,g.machine", kNone},
    {"em.stage4", "Stufe IV (Non-Road)", "Stage IV (non-road)", kNone, "g.agri,g.machine", kNone},
    {"em.stage5", "Stufe V (Non-Road)", "Stage V (non-road)", kNone, "g.agri,g.machine", kNone},
    {"em.zero", "Emissionsfrei (elektrisch)", "Zero emission (electric)", kNone, "motorized", kNone},
    {"em.unknown", "Unbekannt / keine", "Unknown / none", kNone, "*", kNone},
};

} // namespace

void AddDeadlineTemplateItems(const TCatalogAdd& add) {
    EmitTable(add, "deadline_template", kDeadlineTemplateRows);
}
// The array goes in without a separate count, here and in the functions below, so a new row needs
// no change outside its table.
void AddUsageItems(const TCatalogAdd& add) {
    EmitTable(add, "usage", kUsageRows);
}
// The catalog name is spelled out while the keys use the short prefix tt., so neither can be
// derived from the other.
void AddTireTypeItems(const TCatalogAdd& add) {
    EmitTable(add, "tire_type", kTireTypeRows);
}
// Passes on rows that differ only in key and texts.
void AddPaymentItems(const TCatalogAdd& add) {
    EmitTable(add, "payment", kPaymentRows);
}
// The photo's fixed sort of 5 and the receipt's 45 depend on how the rows between them are
// numbered. The invoice, fourth among those without a fixed sort, has to stay below 45 and the
// appraisal, the fifth, above it. A new row before the invoice moves both, so the 45 must then be
// checked again.
void AddDocTypeItems(const TCatalogAdd& add) {
    EmitTable(add, "doc_type", kDocTypeRows);
}
// Plate kinds carry no attributes, so rules about a plate, such as the months of a season, cannot
// be read from these items.
void AddPlateKindItems(const TCatalogAdd& add) {
    EmitTable(add, "plate_kind", kPlateKindRows);
}
// Combines shapes for cars, goods vehicles, trailers, motorhomes and two-wheelers in one catalog;
// the vehicle codes of each row are what separates them.
void AddBodyTypeItems(const TCatalogAdd& add) {
    EmitTable(add, "body_type", kBodyTypeRows);
}
// Contact kinds go out under their own catalog name, apart from the contacts themselves.
void AddContactKindItems(const TCatalogAdd& add) {
    EmitTable(add, "contact_kind", kContactKindRows);
}
// The category code of a row stands in four places that must agree: the key, both texts and the
// code attribute. L1e-B has the key eg.l1e_b and T4.1 has eg.t4_1, while the attribute keeps the
// original spelling. The weight limits in the texts meet without a gap: a trailer of 3 t belongs
// to O2 (0.75 to 3.5 t), one of 12 t to O4 (over 10 t). German texts write these limits with a
// decimal comma, English ones with a point.
void AddEgClassItems(const TCatalogAdd& add) {
    EmitTable(add, "eg_class", kEgClassRows);
}
// The emission rows have no attributes, so the scale a class belongs to shows only in its key,
// texts and vehicle codes.
void AddEmissionClassItems(const TCatalogAdd& add) {
    EmitTable(add, "emission_class", kEmissionClassRows);
}

} // namespace kx::catalogdata
