/*
 * Holds the built-in deadline templates as a constant table and answers which of them suit a
 * vehicle type in a country, which title a reminder shows or stores, and how urgent a limit is.
 * Rows are converted on use, so a caller gets its own copy and can change it without touching the
 * table. The title functions rest on one test of whether a title is still a template's own: such
 * titles are stored in German and shown in the requested language, others keep the user's wording.
 * The due status is plain arithmetic that doesn't use the table.
 */
#include "logic/Deadlines.h"

#include "logic/DeadlinesRules.h"

#include <QStringList>
#include <algorithm>

namespace kx {

namespace {

// A built-in template as compiled-in text; turned into a TKXDeadlineTemplate on use.
struct TTemplateRow {
    // Reminders keep this key as their TemplateId. If it were renamed, FindRow would no longer
    // find the row for them and they would show their stored title in every language.
    const char* Key;
    // Also the text ReminderStoredTitle returns for an untouched title. When it changes, the
    // former wording must go into KEarlierTitles, or reminders stored with it count as titled by
    // the user.
    const char* NameDe;
    // May be empty, in which case DeadlineTemplateName returns the German name for English too.
    const char* NameEn;
    // 0 where the table gives no interval, as for dl.hu, whose interval depends on country and
    // vehicle type, or dl.lease_end, which happens once.
    int Months;
    double Counter;
    // Gives the unit of Counter: 500 in dl.tractor_service is operating hours, 15000 in
    // dl.oil_service is kilometres.
    bool CounterIsHours;
    // 0 means no month is fixed by the template, as with the season rows, where the user enters
    // it.
    int FixedMonth;
    // 0 without a fixed month is also used by dl.season_end, whose note gives day 0 the meaning
    // "end of month".
    int FixedDay;
    // A comma list that may mix group keys, type keys, the word motorized and a star for
    // everything. It is written without blanks because the parts are compared as they come from
    // the split.
    const char* AppliesTo;
    // Comma list of the codes that CountryCode returns; a template whose list lacks the country is
    // not offered there.
    const char* Countries;
    const char* Note;
};

// The order of this table is the order of every template list the program shows.
// clang-format off
const TTemplateRow KTemplates[] = {
    {"dl.hu", "Hauptuntersuchung (HU/Pickerl/MFK)", "Periodic technical inspection", 0, 0, false, 0, 0, "g.car,g.twowheel,g.commercial,g.trailer,vt.tractor,vt.crawler_tractor,vt.agri_trailer,vt.combine,vt.wheel_loader,vt.excavator,vt.telehandler", "DE,AT,CH", "Intervall je Land und Fahrzeugart über NextMainInspection berechnen."},
    {"dl.sp", "Sicherheitsprüfung (SP)", "Safety check (SP)", 6, 0, false, 0, 0, "vt.truck_medium,vt.truck_heavy,vt.tractor_unit,vt.bus,vt.bus_small,vt.trailer_heavy,vt.semitrailer", "DE", "StVZO Anl. VIIIa; Termin ergibt sich aus der HU (NextSafetyCheck)."},
    {"dl.gas", "Gasprüfung", "Gas system inspection", 24, 0, false, 0, 0, "vt.motorhome,vt.caravan", "DE", "§ 60 StVZO, DVGW-Arbeitsblatt G 607."},
    {"dl.tacho", "Tachografen-Prüfung", "Tachograph inspection", 24, 0, false, 0, 0, "vt.truck_medium,vt.truck_heavy,vt.tractor_unit,vt.bus,vt.bus_small", "DE,AT,CH", "§ 57b StVZO (DE), alle 2 Jahre."},
    {"dl.uvv", "UVV-Prüfung", "Accident prevention inspection (UVV)", 12, 0, false, 0, 0, "g.commercial,g.trailer,g.agri,g.machine", "DE", "DGUV Vorschrift 70, mindestens jährlich, bei gewerblicher Nutzung."},
    {"dl.forklift", "Staplerprüfung (UVV)", "Forklift inspection", 12, 0, false, 0, 0, "vt.forklift,vt.telehandler,vt.wheel_loader", "DE", "DGUV Vorschrift 68, jährlich durch Sachkundigen."},
    {"dl.extinguisher", "Feuerlöscher prüfen", "Fire extinguisher check", 24, 0, false, 0, 0, "g.car,g.commercial,g.agri,g.machine", "DE", "§ 35g StVZO nur Kraftomnibus (12 Monate); sonst Richtwert 24 Monate, keine StVZO-Pflicht."},
    {"dl.firstaid", "Verbandkasten (Verfallsdatum)", "First-aid kit (expiry)", 0, 0, false, 0, 0, "g.car,g.commercial,g.agri,g.machine", "DE,AT,CH", "Fällig nach dem aufgedruckten Verfallsdatum."},
    {"dl.insurance_plate", "Versicherungskennzeichen erneuern", "Insurance plate renewal", 12, 0, false, 3, 1, "vt.mofa,vt.moped,vt.pedelec_s,vt.escooter,vt.microcar", "DE", "Verkehrsjahr 1. März bis Ende Februar."},
    {"dl.insurance_cancel", "Kfz-Versicherung kündigen", "Motor insurance cancellation", 12, 0, false, 11, 30, "motorized", "DE", "Kündigung zum Jahresende bis 30.11. (bei Vertragsjahr = Kalenderjahr)."},
    {"dl.vehicle_tax", "Kfz-Steuer / Verkehrssteuer", "Vehicle tax", 12, 0, false, 0, 0, "motorized", "DE,AT,CH", "Fälligkeit laut Steuerbescheid."},
    {"dl.season_start", "Saisonbeginn", "Season start", 12, 0, false, 0, 1, "g.twowheel,vt.car,vt.motorhome,vt.caravan,vt.lawn_tractor,vt.boat", "DE,CH", "Monat laut Saisonkennzeichen eintragen."},
    {"dl.season_end", "Saisonende", "Season end", 12, 0, false, 0, 0, "g.twowheel,vt.car,vt.motorhome,vt.caravan,vt.lawn_tractor,vt.boat", "DE,CH", "Monat laut Saisonkennzeichen eintragen (Tag 0 = Monatsende)."},
    {"dl.tires_winter", "Winterreifen aufziehen", "Fit winter tires", 12, 0, false, 10, 1, "g.car,vt.van,vt.bus_small", "DE,AT,CH", "Richtwert Oktober (\"von O bis O\")."},
    {"dl.tires_summer", "Sommerreifen aufziehen", "Fit summer tires", 12, 0, false, 4, 1, "g.car,vt.van,vt.bus_small", "DE,AT,CH", "Richtwert April (\"von O bis O\")."},
    {"dl.oil_service", "Ölwechsel", "Oil change", 12, 15000, false, 0, 0, "g.car,g.commercial,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad,vt.moped,vt.mofa", "DE,AT,CH", "Richtwert 12 Monate oder 15.000 km; Herstellerangabe hat Vorrang."},
    {"dl.inspection", "Inspektion / Wartung", "Service", 12, 15000, false, 0, 0, "g.car,g.commercial,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad,vt.moped,vt.mofa", "DE,AT,CH", "Richtwert 12 Monate oder 15.000 km; Herstellerangabe hat Vorrang."},
    {"dl.brake_fluid", "Bremsflüssigkeit wechseln", "Brake fluid change", 24, 0, false, 0, 0, "g.car,g.commercial,vt.motorcycle,vt.light_motorcycle,vt.scooter,vt.trike,vt.quad,vt.moped,vt.mofa", "DE,AT,CH", "Richtwert 24 Monate."},
    {"dl.timing_belt", "Zahnriemen wechseln", "Timing belt replacement", 0, 0, false, 0, 0, "g.car,g.commercial", "DE,AT,CH", "Nur nach Herstellerangabe (Zeit und/oder Laufleistung) eintragen."},
    {"dl.ac_service", "Klimaanlagen-Service", "A/C service", 24, 0, false, 0, 0, "g.car,g.commercial,vt.tractor,vt.combine", "DE,AT,CH", "Richtwert 24 Monate."},
    {"dl.chain", "Kette pflegen / spannen", "Chain care", 0, 1000, false, 0, 0, "vt.motorcycle,vt.light_motorcycle,vt.quad,vt.moped,vt.mofa", "DE,AT,CH", "Richtwert alle 1.000 km."},
    {"dl.tractor_service", "Traktor-/Maschinenservice", "Tractor/machine service", 12, 500, true, 0, 0, "vt.tractor,vt.crawler_tractor,vt.combine,vt.wheel_loader,vt.excavator,vt.telehandler,vt.forklift,vt.lawn_tractor,vt.generator", "DE,AT,CH", "Richtwert 500 Betriebsstunden; Herstellerangabe hat Vorrang."},
    {"dl.lease_end", "Leasing-/Mietende", "Lease end", 0, 0, false, 0, 0, "*", "DE,AT,CH", "Datum laut Vertrag."},
    {"dl.warranty_end", "Garantieende", "Warranty end", 0, 0, false, 0, 0, "*", "DE,AT,CH", "Datum bzw. Laufleistung laut Garantie."},
    {"dl.thg", "THG-Quote beantragen", "GHG quota claim", 12, 0, false, 0, 0, "g.car,g.twowheel,g.commercial", "DE", "Nur für reine Elektrofahrzeuge; jährlich."},
    {"dl.agri_diesel", "Agrardiesel-Antrag", "Agricultural diesel refund", 12, 0, false, 12, 31, "vt.tractor,vt.crawler_tractor,vt.combine", "DE", "Antrag bis 31.12. des Folgejahres (§ 103 Abs. 2 EnergieStV), nur über das Zoll-Portal."},
    {"dl.vignette_at", "Autobahnvignette Österreich", "Austrian motorway vignette", 12, 0, false, 1, 31, "vt.car,vt.car_taxi,vt.motorhome,vt.van,vt.motorcycle,vt.light_motorcycle,vt.trike,vt.quad,vt.scooter", "AT", "Jahresvignette läuft am 31.01. des Folgejahres ab."},
    {"dl.vignette_ch", "Autobahnvignette Schweiz", "Swiss motorway vignette", 12, 0, false, 1, 31, "vt.car,vt.car_taxi,vt.motorhome,vt.van,vt.caravan,vt.trailer,vt.trailer_light", "CH", "Vignette läuft am 31.01. des Folgejahres ab."},
    {"dl.tire_age", "Reifenalter prüfen", "Tire age check", 72, 0, false, 0, 0, "g.car,g.commercial,g.trailer,g.twowheel", "DE,AT,CH", "Reifen ab ca. 6 Jahren (DOT-Datum) prüfen und ggf. ersetzen."},
};
// clang-format on

struct TEarlierTitle {
    // A key may occur in several rows, one for each former wording, so a search has to go through
    // the whole table and can't stop at the first row with that key.
    const char* Key;
    const char* Title;
};

// Titles that earlier versions stored for reminders made from a template; they still count as
// untouched by the user, so such reminders follow the UI language.
const TEarlierTitle KEarlierTitles[] = {
    {"dl.hu", "Hauptuntersuchung (HU / TÜV, AT: §57a, CH: MFK)"},
    {"dl.hu", "Periodic inspection (HU; AT: §57a, CH: MFK)"},
    {"dl.hu", "Hauptuntersuchung (HU)"},
    {"dl.sp", "Safety inspection (SP)"},
    {"dl.gas", "Gasprüfung (Flüssiggasanlage)"},
    {"dl.tacho", "Fahrtenschreiber-Prüfung"},
    {"dl.uvv", "Safety inspection (UVV)"},
    {"dl.forklift", "Stapler-Prüfung (UVV Flurförderzeug)"},
    {"dl.forklift", "Forklift inspection (UVV)"},
    {"dl.extinguisher", "Feuerlöscher-Prüfung"},
    {"dl.extinguisher", "Fire extinguisher inspection"},
    {"dl.firstaid", "Verbandkasten (Ablaufdatum)"},
    {"dl.firstaid", "First aid kit (expiry date)"},
    {"dl.insurance_plate", "Versicherungskennzeichen (Verlängerung)"},
    {"dl.insurance_plate", "Insurance plate (renewal)"},
    {"dl.insurance_cancel", "Versicherung kündigen (Frist)"},
    {"dl.insurance_cancel", "Cancel insurance (deadline)"},
    {"dl.vehicle_tax", "Kfz-Steuer"},
    {"dl.season_start", "Saisonbeginn (Saisonkennzeichen)"},
    {"dl.season_start", "Season start (seasonal plate)"},
    {"dl.season_start", "Saisonstart"},
    {"dl.season_end", "Saisonende (Saisonkennzeichen)"},
    {"dl.season_end", "Season end (seasonal plate)"},
    {"dl.tires_winter", "Winterreifen montieren"},
    {"dl.tires_summer", "Sommerreifen montieren"},
    {"dl.oil_service", "Ölwechsel fällig"},
    {"dl.oil_service", "Oil change due"},
    {"dl.inspection", "Inspektion fällig"},
    {"dl.inspection", "Service due"},
    {"dl.inspection", "Inspektion mit Ölwechsel"},
    {"dl.brake_fluid", "Change brake fluid"},
    {"dl.timing_belt", "Replace timing belt"},
    {"dl.ac_service", "Klimaservice"},
    {"dl.chain", "Kettensatz / Kettenpflege"},
    {"dl.chain", "Chain set / chain care"},
    {"dl.tractor_service", "Traktor-Service (Betriebsstunden)"},
    {"dl.tractor_service", "Tractor service (operating hours)"},
    {"dl.tractor_service", "Service alle 500 h"},
    {"dl.lease_end", "Leasingende"},
    {"dl.thg", "THG-Quote (Antrag)"},
    {"dl.thg", "GHG quota (application)"},
    {"dl.agri_diesel", "Agrardiesel-Antrag (Vergütung)"},
    {"dl.agri_diesel", "Agricultural diesel refund (application)"},
    {"dl.vignette_at", "Vignette Österreich"},
    {"dl.vignette_at", "Vignette Austria"},
    {"dl.vignette_ch", "Vignette Schweiz"},
    {"dl.vignette_ch", "Vignette Switzerland"},
    {"dl.tire_age", "Check tire age"},
};

using deadlines::SameAscii;
using deadlines::TypeIn;

// The literals hold umlauts in UTF-8, so every text goes through fromUtf8; reading them as Latin-1
// would break names such as "Ölwechsel".
TKXDeadlineTemplate FromRow(const TTemplateRow& row) {
    TKXDeadlineTemplate t;
    t.Key = QString::fromUtf8(row.Key);
    t.NameDe = QString::fromUtf8(row.NameDe);
    t.NameEn = QString::fromUtf8(row.NameEn);
    t.Months = row.Months;
    t.Counter = row.Counter;
    t.CounterIsHours = row.CounterIsHours;
    t.FixedMonth = row.FixedMonth;
    t.FixedDay = row.FixedDay;
    t.AppliesTo = QString::fromUtf8(row.AppliesTo);
    t.Countries = QString::fromUtf8(row.Countries);
    t.Note = QString::fromUtf8(row.Note);
    return t;
}

// Returns a pointer into the constant table, which stays valid for the whole run, or nullptr for a
// key that has no row.
const TTemplateRow* FindRow(const QString& key) {
    for (const auto& row : KTemplates)
        if (SameKey(key, row.Key))
            return &row;
    return nullptr;
}

// Compares whole items and not substrings, so a code matches only if it stands alone between
// commas: "DE,CH" has CH but not AT.
bool ListHas(const QString& commaList, const QString& item) {
    for (const QString& part : commaList.split(QLatin1Char(',')))
        if (SameAscii(part, item))
            return true;
    return false;
}

// These types carry an insurance plate, which has its own renewal template instead of a
// cancellation deadline.
bool IsInsurancePlateType(const QString& typeKey) {
    return TypeIn(typeKey, {"vt.mofa", "vt.moped", "vt.pedelec_s", "vt.escooter", "vt.microcar"});
}

// Buses must have their extinguisher checked yearly; for everything else two years is a guide value.
void AdjustForType(TKXDeadlineTemplate& t, const QString& typeKey) {
    // Changes only the copy passed in. LookupDeadlineTemplate doesn't call this, so
    // dl.extinguisher has 24 months there even for a bus, and 12 only in the list made for a bus
    // type.
    if (SameKey(t.Key, "dl.extinguisher") && TypeIn(typeKey, {"vt.bus", "vt.bus_small"}))
        t.Months = 12;
}

} // namespace

// One matching item is enough, and the order of the items makes no difference. For "g.car,vt.van"
// a vehicle passes either because its group is g.car or because its own type is vt.van.
bool TemplateAppliesTo(const QString& appliesTo, const QString& vehicleTypeKey) {
    const QString groupKey = VehicleGroupKey(VehicleGroupOf(vehicleTypeKey));
    for (const QString& item : appliesTo.split(QLatin1Char(','))) {
        if (item == QLatin1String("*"))
            return true;
        // A property that cuts across the groups, so it can't be found by comparing keys. If the
        // vehicle isn't motorized, the remaining items still get their chance.
        if (SameKey(item, "motorized") && IsMotorized(vehicleTypeKey))
            return true;
        if (SameAscii(item, groupKey) || SameAscii(item, vehicleTypeKey))
            return true;
    }
    return false;
}

// Keeps the table's order. The country must be listed and the type must match; the result is empty
// if no row passes both tests.
std::vector<TKXDeadlineTemplate> DeadlineTemplatesFor(const QString& vehicleTypeKey, TKXCountry country) {
    const QString countryCode = CountryCode(country);
    std::vector<TKXDeadlineTemplate> result;
    for (const auto& row : KTemplates) {
        TKXDeadlineTemplate t = FromRow(row);
        if (!ListHas(t.Countries, countryCode) || !TemplateAppliesTo(t.AppliesTo, vehicleTypeKey))
            continue;
        // The row's "motorized" can't express an exception, so these types are taken out here.
        // Otherwise they could be offered a cancellation deadline next to their plate renewal.
        if (SameKey(t.Key, "dl.insurance_cancel") && IsInsurancePlateType(vehicleTypeKey))
            continue;
        // Must come before push_back, which stores a copy that later changes to t would not reach.
        AdjustForType(t, vehicleTypeKey);
        result.push_back(t);
    }
    return result;
}

// Overwrites out in every case: an unknown key leaves a default template there, not the caller's
// previous content, so the return value tells whether it can be used.
bool LookupDeadlineTemplate(const QString& key, TKXDeadlineTemplate& out) {
    const TTemplateRow* row = FindRow(key);
    out = row ? FromRow(*row) : TKXDeadlineTemplate{};
    return row != nullptr;
}

// Gives an empty string for an unknown key, which can't be mistaken for a template name.
QString DeadlineTemplateName(const QString& key, bool english) {
    const TTemplateRow* row = FindRow(key);
    if (!row)
        return {};
    const QString nameEn = QString::fromUtf8(row->NameEn);
    return english && !nameEn.isEmpty() ? nameEn : QString::fromUtf8(row->NameDe);
}

// Tells whether a title is still the template's and not the user's. Both languages count whatever
// the current UI language is, so a reminder titled "Oil change" follows a later switch to German.
// An unknown key gives false, even with an empty title.
bool IsStandardTitle(const QString& key, const QString& title) {
    const TTemplateRow* row = FindRow(key.trimmed());
    if (!row)
        return false;
    const QString trimmed = title.trimmed();
    // For a known template an empty title counts as untouched, so such a reminder shows the
    // template's name instead of a blank line.
    if (trimmed.isEmpty())
        return true;
    if (SameKey(trimmed, row->NameDe))
        return true;
    const QString nameEn = QString::fromUtf8(row->NameEn);
    if (!nameEn.isEmpty() && SameAscii(trimmed, nameEn))
        return true;
    // Key and title must match in the same row. "Kfz-Steuer" is a former title of dl.vehicle_tax,
    // but under dl.hu it is the user's own text and stays.
    for (const auto& earlier : KEarlierTitles)
        if (SameKey(key.trimmed(), earlier.Key) && SameKey(trimmed, earlier.Title))
            return true;
    return false;
}

// "Winterreifen montieren" under dl.tires_winter appears as "Fit winter tires" in English and as
// "Winterreifen aufziehen" in German. A title of the user comes back exactly as stored, blanks
// included.
QString ReminderDisplayTitle(const QString& key, const QString& storedTitle, bool english) {
    return IsStandardTitle(key, storedTitle) ? DeadlineTemplateName(key.trimmed(), english) : storedTitle;
}

// An untouched title is always stored as the German name, whatever language it was entered in.
// ReminderDisplayTitle recognises that name again and translates it, so the two functions must
// keep using the same test. A title of the user is only trimmed.
QString ReminderStoredTitle(const QString& key, const QString& title) {
    return IsStandardTitle(key, title) ? DeadlineTemplateName(key.trimmed(), false) : title.trimmed();
}

// Positive when a is later than b; with today as b it gives the days left, negative once overdue.
// Relies on TDate counting whole days.
int DayDiff(TDate a, TDate b) {
    return a - b;
}

// Rates the date and the counter separately and returns the more urgent result. A limit of zero or
// less is no limit, so without both the answer is dsNone. Taking the maximum works only while the
// TKXDueStatus values rise from dsNone through dsGood and dsSoon to dsDue.
TKXDueStatus DueStatusOf(int warnDays, TDate dueDate, double dueCounter, double currentCounter, TDate today,
                         double warnCounter) {
    TKXDueStatus status = dsNone;
    if (dueDate > 0) {
        const int days = DayDiff(dueDate, today);
        // With 30 warning days, 31 days left is dsGood, 30 down to 0 is dsSoon and -1 is dsDue, so
        // a reminder is not overdue on its due day itself.
        status = std::max(status, days < 0 ? dsDue : days <= warnDays ? dsSoon : dsGood);
    }
    if (dueCounter > 0) {
        TKXDueStatus counterStatus = dsGood;
        // Unlike the date, a counter is due as soon as it reaches the limit. With a limit of 15000
        // and a warning of 2000, 12999 is dsGood, 13000 is dsSoon and 15000 is dsDue.
        if (currentCounter >= dueCounter)
            counterStatus = dsDue;
        else if (warnCounter >= dueCounter - currentCounter)
            counterStatus = dsSoon;
        status = std::max(status, counterStatus);
    }
    return status;
}

} // namespace kx
