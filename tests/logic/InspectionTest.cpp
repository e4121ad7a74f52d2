/*
 * Checks NextMainInspection against tables of worked examples for Germany, Austria and
 * Switzerland. Each row builds the facts of a vehicle in a chain that starts with DE, AT or CH and
 * puts the complete expected answer beside them. One shared loop computes the results, compares
 * them field by field and sends rule and note through the English translation, so a row tests the
 * deadline and its texts together. Some expected notes contain a decimal comma that depends on the
 * UI language, so the tables rely on German being set; the last test switches the language and has
 * to switch it back.
 */
#include "core/Lang.h"
#include "logic/Deadlines.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Keeps the rows short enough to recalculate by hand: D(2024, 3, 10) plus 36 months leads to March
// 2027, written as D(2027, 3, 31) because due dates fall on the end of the month.
TDate D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Builds the facts of a vehicle step by step; unset facts stay unknown.
class THu {
public:
    // Country and type are the two facts a row cannot leave out. The German taxi row passes the
    // type in upper case and expects the same class as the lower-case key, so the lookup must
    // ignore case. A key that belongs to no known type must end as not applicable with a note, not
    // as an error.
    THu(TKXCountry country, const char* type) {
        FIn.Country = country;
        FIn.VehicleTypeKey = QString::fromLatin1(type);
    }
    // The first registration starts the first interval and decides the stage of rules that change
    // with age. A Swiss car from June 2019 without an inspection is due at the end of June 2024.
    // When this date is missing but an inspection is known, a staged rule assumes a stage and says
    // so in the note.
    THu& First(TDate d) { return Set(FIn.FirstRegistration, d); }
    // In Germany the next interval counts from the month of this date: February 2027 plus 24
    // months gives 28 February 2029. The Austrian 3-2-1 rule holds on to the registration month
    // instead, so a car from June 2019 inspected in January 2025 is due in June 2026, not in
    // January.
    THu& Last(TDate d) { return Set(FIn.LastInspection, d); }
    // Takes kilograms while the rule texts speak of tonnes, so 5000 lands in the band from 3,5 to
    // 7,5 t. Without a mass the assumption depends on the type, for example 0,75 t for a light
    // trailer, 3,5 t for a trailer and 12 t for a semitrailer, and the German note names it.
    THu& Mass(int kg) { return Set(FIn.MassTotalKg, kg); }
    // Leaving the speed out is a case of its own, not the same as a low value. A German forklift
    // without a speed is taken as no faster than 20 km/h and needs no inspection, while 25 km/h
    // gives one every 24 months. The limits are inclusive: 20 km/h still exempts the German
    // excavator and 25 km/h the Austrian tractor.
    THu& Vmax(int kmh) { return Set(FIn.VmaxKmh, kmh); }
    // Overrides the class that the type alone would give: a German car from March 2024 falls due
    // after 12 months, in March 2025, instead of after 36 in March 2027.
    THu& Taxi() { return Set(FIn.Taxi, true); }
    // The effect differs by country. A German van moves to the 12-month class, while a Swiss one
    // keeps its 48 months and just gets a note that special rules are not considered.
    THu& Ambulance() { return Set(FIn.Ambulance, true); }
    // Shortens a German car to 12 months and adds the reason to rule and note. On a taxi type it
    // changes neither, since that class is already at 12 months.
    THu& Rental() { return Set(FIn.RentalWithoutDriver, true); }
    // Takes back the shortening by Rental: the German car returns to 36 months and the plain rule
    // text, and the note explains why.
    THu& LongTerm() { return Set(FIn.RentalLongTerm, true); }
    // The plate kind can settle the answer before other facts count. A car with an insurance plate
    // and 6 km/h must get the insurance plate text, not the one for walking speed, and pkNone ends
    // without a due date even if a registration date is known. A historic plate lengthens the
    // interval, to 24 months in Austria and 72 in Switzerland.
    THu& Plate(TKXPlateKind kind) { return Set(FIn.PlateKind, kind); }
    // First month of the season, 1 to 12. It may be greater than the last month: 11 to 3 runs
    // across the new year, so a due date in January lies inside that season and stays.
    THu& SeasonFrom(int month) { return Set(FIn.SeasonFromMonth, month); }
    THu& SeasonTo(int month) { return Set(FIn.SeasonToMonth, month); }
    // Matters for Austrian cars in the change between the two laws. With the same dates, the car
    // inspected in June 2026 is due in June 2027 without the new sticker and in June 2028 with it.
    THu& ReplacementPlate() { return Set(FIn.AtReplacementPlate, true); }
    // The Austrian motorhome row passes " EG.M1 " with blanks and a prefix and must still be
    // recognised as M1, which gives 36 months where an unknown class gives 12.
    THu& EgClass(const char* ecClass) { return Set(FIn.EgClass, QString::fromLatin1(ecClass)); }
    // Left implicit so that a whole chain can stand directly in the In field of a row. It returns
    // a copy, so the row does not depend on the temporary builder.
    operator TKXHuInput() const { return FIn; }

private:
    // Field and value have separate types, so a value just has to be assignable to its field and
    // need not match its type exactly. Returning the builder itself is what lets the calls be
    // chained in any order.
    template <class T, class V>
    THu& Set(T& field, V value) {
        field = value;
        return *this;
    }
    // Starts out value-free apart from country and type. What a chain does not set keeps the
    // default of TKXHuInput, and many rows test exactly how such a gap is handled.
    TKXHuInput FIn;
};

// These three starters pick the set of rules; the chain after them is the same for every country.
// A moped registered in March 2024 shows the difference: due in March 2026 in Germany, in March
// 2027 in Austria, and without any periodic test in Switzerland.
THu DE(const char* type) {
    return THu(cDE, type);
}
THu AT(const char* type) {
    return THu(cAT, type);
}
THu CH(const char* type) {
    return THu(cCH, type);
}

// One worked example: the facts and the complete expected answer.
struct THuCase {
    // Shown by the trace when a check fails. The rows have no other label, so the name should say
    // what sets the case apart and stay unique within its table.
    const char* Name;
    TKXHuInput In;
    // False covers two situations: the vehicle is exempt, or it is subject to inspection but both
    // dates are missing. In both the row expects KNoDate and an interval of 0, and the rule and
    // note tell them apart.
    bool Applicable;
    // The last day of the due month, and not rolled forward when it has passed: with Today in
    // January 2027, a car due in March 2025 still expects 31 March 2025.
    TDate Due;
    // Months, but not always the nominal interval. In Austria and Switzerland it can be the span
    // that really results: inspected in January 2025 and due in June 2026 gives 17. A season plate
    // in Germany moves the due date and leaves the interval at 36.
    int Interval;
    // Expected even when there is no due date, because the result still names the legal frame that
    // was applied.
    const char* Rule;
    const char* Note;
    // Filled in by German rows for heavy vehicles and buses. A heavy truck inspected in August
    // 2026 has its check six months later, on 28 February 2027. For the 10 t truck from January
    // 2025, the check in September 2027 would come before 36 months of age, so the row expects the
    // one after the next main inspection, 30 September 2028.
    TDate SafetyCheck = KNoDate;
    // The window in which an Austrian inspection counts as on time, from the first day of one
    // month to the last day of another. German and Swiss rows leave both ends at KNoDate.
    TDate ToleranceFrom = KNoDate;
    TDate ToleranceTo = KNoDate;
    // Fixed so that results do not depend on the day the tests run. It decides which bus check is
    // next: after an inspection in May 2026 the quarterly checks fall in August, November and
    // February, and on 10 January 2027 the next is 28 February. With 1 April 2027 all have passed
    // and that last one stays. As the last member it can be set only after all defaults before it
    // are written out.
    TDate Today = EncodeDate(2027, 1, 10);
};

// Every rule text and note the rules produce must come out English; only legal frames without a
// German word stay ("KFG § 57a", "VTS Art. 33 (").
void ExpectFullyEnglish(const QString& text) {
    // The flag asks for English explicitly, so this works while the UI language is German.
    const QString english = TranslateDeadlineText(text, true);
    // A search for leftovers, not a comparison with a finished translation: it catches a text with
    // no or only a partial translation, but not a wrong one. The match is case-sensitive, and the
    // blanks around " bis " keep it from hitting the inside of longer words. A new German word in
    // the rules is noticed only if it contains one of these fragments.
    for (const char* german : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß", " bis ", "angenommen", "nicht", "Fahrzeug",
                               "unbekannt", "Monate", "Jahre", "Kanton ", "Pkw", "Lkw", "Anl.", "i. V. m."})
        EXPECT_FALSE(english.contains(QString::fromUtf8(german))) << english.toStdString();
}

// Takes a half-open range, so end points behind the last row and an empty table would pass without
// a check.
void ExpectResults(const THuCase* begin, const THuCase* end) {
    for (const THuCase* c = begin; c != end; ++c) {
        // Adds the row name to each failure message in this pass of the loop; without it all rows
        // would report the same source line.
        SCOPED_TRACE(c->Name);
        const TKXHuResult r = NextMainInspection(c->In, c->Today);
        // EXPECT rather than ASSERT lets a wrong row show all its differing fields, and the rows
        // after it still run.
        EXPECT_EQ(r.Applicable, c->Applicable);
        EXPECT_EQ(r.NextDue, c->Due);
        EXPECT_EQ(r.IntervalMonths, c->Interval);
        // The expected texts contain signs outside ASCII such as § and –, so they are decoded as
        // UTF-8 before the comparison.
        EXPECT_EQ(r.Rule, QString::fromUtf8(c->Rule));
        EXPECT_EQ(r.Note, QString::fromUtf8(c->Note));
        EXPECT_EQ(r.NextSafetyCheck, c->SafetyCheck);
        EXPECT_EQ(r.ToleranceFrom, c->ToleranceFrom);
        EXPECT_EQ(r.ToleranceTo, c->ToleranceTo);
        // Runs on the computed texts, so each new row also demands an English version of every
        // text it triggers. A missing one fails here even when the German expectation is met.
        ExpectFullyEnglish(r.Rule);
        ExpectFullyEnglish(r.Note);
    }
}

// A macro and not a constant, because the compiler joins only neighbouring string literals: STVZO
// " (Pkw)" becomes one text at compile time. The shared start is also a complete rule text by
// itself in rows that reach no class.
#define STVZO "StVZO § 29 i. V. m. Anl. VIII Nr. 2.1"

// Covers one row for each class, assumption and exemption. The motorhome of 5 t shows a change of
// stage: registered in January 2020 and inspected in June 2024 it is inside its first 72 months
// and gets 24 months, registered in January 2018 it is past them and gets 12.
TEST(InspectionGermany, WorkedExamples) {
    // For season plates the plain date comes first and is then moved. December 2024 plus 36 months
    // gives December 2027, outside April to October, so the row expects 30 April 2028, the first
    // month of the next season. The safety check moves by the same rule: six months after June
    // 2026 is December, which becomes April 2027.
    const THuCase cases[] = {
        {"new car", DE("vt.car").First(D(2024, 3, 10)), true, D(2027, 3, 31), 36, STVZO " (Pkw)", ""},
        {"car after its first inspection", DE("vt.car").First(D(2024, 3, 10)).Last(D(2027, 2, 15)), true,
         D(2029, 2, 28), 24, STVZO " (Pkw)", ""},
        {"taxi flag", DE("vt.car").First(D(2024, 3, 10)).Taxi(), true, D(2025, 3, 31), 12,
         STVZO " (Taxi/Mietwagen/Krankenkraftwagen)", ""},
        {"taxi type", DE("VT.CAR_TAXI").First(D(2024, 3, 10)), true, D(2025, 3, 31), 12,
         STVZO " (Taxi/Mietwagen/Krankenkraftwagen)", ""},
        {"ambulance van", DE("vt.van").First(D(2024, 3, 10)).Ambulance(), true, D(2025, 3, 31), 12,
         STVZO " (Taxi/Mietwagen/Krankenkraftwagen)", ""},
        {"rental without driver", DE("vt.car").First(D(2024, 3, 10)).Rental(), true, D(2025, 3, 31), 12,
         STVZO " (Pkw) – Vermietung ohne Fahrer: 12 Monate",
         "Vermietung ohne Fahrer: 12 Monate (bei Mietdauer ab 1 Jahr reguläre Fristen)."},
        {"long-term rental", DE("vt.car").First(D(2024, 3, 10)).Rental().LongTerm(), true, D(2027, 3, 31), 36,
         STVZO " (Pkw)", "Vermietung ohne Fahrer mit Mietdauer ab 1 Jahr: reguläre Fristen."},
        {"rental of a taxi keeps the taxi class", DE("vt.car_taxi").First(D(2024, 3, 10)).Rental(), true,
         D(2025, 3, 31), 12, STVZO " (Taxi/Mietwagen/Krankenkraftwagen)", ""},
        {"no dates", DE("vt.car"), false, KNoDate, 0, STVZO " (Pkw)",
         "Erstzulassung oder letzte Prüfung erforderlich."},
        {"motorhome 5 t, first 72 months",
         DE("vt.motorhome").First(D(2020, 1, 15)).Last(D(2024, 6, 1)).Mass(5000), true, D(2026, 6, 30), 24,
         STVZO " (Wohnmobil 3,5–7,5 t, erste 72 Monate)", ""},
        {"motorhome 5 t, after 72 months",
         DE("vt.motorhome").First(D(2018, 1, 15)).Last(D(2024, 6, 1)).Mass(5000), true, D(2025, 6, 30), 12,
         STVZO " (Wohnmobil 3,5–7,5 t, nach 72 Monaten)", ""},
        {"motorhome 5 t, age unknown", DE("vt.motorhome").Last(D(2024, 6, 1)).Mass(5000), true,
         D(2025, 6, 30), 12, STVZO " (Wohnmobil 3,5–7,5 t, nach 72 Monaten)",
         "Erstzulassung fehlt – Alter unbekannt, späte Stufe angenommen."},
        {"motorhome, mass unknown", DE("vt.motorhome").First(D(2024, 3, 10)), true, D(2027, 3, 31), 36,
         STVZO " (Wohnmobil bis 3,5 t)", "Gesamtmasse unbekannt – bis 3,5 t angenommen."},
        {"motorhome over 7.5 t", DE("vt.motorhome").First(D(2024, 3, 10)).Mass(8000), true, D(2025, 3, 31),
         12, STVZO " (Wohnmobil über 7,5 t)", ""},
        {"semi-trailer tractor is taken as over 12 t",
         DE("vt.tractor_unit").First(D(2025, 1, 15)).Last(D(2027, 3, 5)).Mass(8000), true, D(2028, 3, 31), 12,
         STVZO " (Lkw über 12 t) + Anl. VIIIa (SP)", "Sattelzugmaschine: Einstufung über 12 t angenommen.",
         D(2027, 9, 30)},
        {"truck 10 t: safety check not before 36 months",
         DE("vt.truck_medium").First(D(2025, 1, 15)).Last(D(2027, 3, 5)).Mass(10000), true, D(2028, 3, 31),
         12, STVZO " (Lkw über 7,5 bis 12 t) + Anl. VIIIa (SP)", "", D(2028, 9, 30)},
        {"van up to 3.5 t, mass unknown", DE("vt.van").First(D(2024, 3, 10)), true, D(2026, 3, 31), 24,
         STVZO " (Lkw/N1 bis 3,5 t)", "Gesamtmasse unbekannt – bis 3,5 t angenommen."},
        {"medium truck, mass unknown", DE("vt.truck_medium").First(D(2024, 3, 10)), true, D(2025, 3, 31), 12,
         STVZO " (Lkw/N2 über 3,5 bis 7,5 t)", "Gesamtmasse unbekannt – bis 7,5 t angenommen."},
        {"heavy truck, mass unknown, safety check without registration",
         DE("vt.truck_heavy").Last(D(2026, 8, 20)), true, D(2027, 8, 31), 12,
         STVZO " (Lkw über 12 t) + Anl. VIIIa (SP)", "Gesamtmasse unbekannt – über 12 t angenommen.",
         D(2027, 2, 28)},
        {"bus: quarterly checks, the next one not passed",
         DE("vt.bus").First(D(2020, 5, 1)).Last(D(2026, 5, 20)), true, D(2027, 5, 31), 12,
         STVZO " (Kraftomnibus) + Anl. VIIIa (SP)", "SP-Rhythmus Bus: Auslegung prüfen.", D(2027, 2, 28)},
        {"bus: all quarterly checks passed", DE("vt.bus").First(D(2020, 5, 1)).Last(D(2026, 5, 20)), true,
         D(2027, 5, 31), 12, STVZO " (Kraftomnibus) + Anl. VIIIa (SP)", "SP-Rhythmus Bus: Auslegung prüfen.",
         D(2027, 2, 28), KNoDate, KNoDate, D(2027, 4, 1)},
        {"bus up to three years: one check half-way",
         DE("vt.bus_small").First(D(2023, 5, 1)).Last(D(2025, 5, 20)), true, D(2026, 5, 31), 12,
         STVZO " (Kraftomnibus) + Anl. VIIIa (SP)", "SP-Rhythmus Bus: Auslegung prüfen.", D(2025, 11, 30)},
        {"bus in its first year: no check", DE("vt.bus").First(D(2025, 1, 1)), true, D(2026, 1, 31), 12,
         STVZO " (Kraftomnibus) + Anl. VIIIa (SP)", "SP-Rhythmus Bus: Auslegung prüfen."},
        {"season plate moves the due date", DE("vt.car").First(D(2024, 12, 10)).SeasonFrom(4).SeasonTo(10),
         true, D(2028, 4, 30), 36, STVZO " (Pkw)",
         "Saisonkennzeichen: Fälligkeit liegt außerhalb der Saison und rückt in den ersten Monat der "
         "nächsten "
         "Saison."},
        {"season across the new year keeps January",
         DE("vt.car").First(D(2024, 1, 10)).SeasonFrom(11).SeasonTo(3), true, D(2027, 1, 31), 36,
         STVZO " (Pkw)", ""},
        {"season plate moves the safety check",
         DE("vt.truck_heavy")
             .First(D(2020, 1, 15))
             .Last(D(2026, 6, 5))
             .Mass(18000)
             .SeasonFrom(4)
             .SeasonTo(10),
         true, D(2027, 6, 30), 12, STVZO " (Lkw über 12 t) + Anl. VIIIa (SP)",
         "Saisonkennzeichen: SP rückt in den ersten Monat der nächsten Saison.", D(2027, 4, 30)},
        {"trailer, mass and speed unknown", DE("vt.trailer").First(D(2024, 3, 10)), true, D(2026, 3, 31), 24,
         STVZO " (Anhänger O2 bis 3,5 t, inkl. Wohnanhänger)", "Gesamtmasse unbekannt – 3,5 t angenommen."},
        {"light trailer, mass unknown", DE("vt.trailer_light").First(D(2024, 3, 10)), true, D(2027, 3, 31),
         36, STVZO " (Anhänger O1 bis 0,75 t)", "Gesamtmasse unbekannt – 0,75 t angenommen."},
        {"semitrailer, mass unknown: O4 with safety check", DE("vt.semitrailer").First(D(2024, 3, 10)), true,
         D(2025, 3, 31), 12, STVZO " (Anhänger O4 über 10 t) + Anl. VIIIa (SP)",
         "Gesamtmasse unbekannt – 12 t angenommen.", D(2026, 9, 30)},
        {"trailer up to 40 km/h", DE("vt.caravan").First(D(2024, 3, 10)).Mass(12000).Vmax(40), true,
         D(2026, 3, 31), 24, STVZO " (Anhänger bis 40 km/h)", ""},
        {"slow agricultural trailer", DE("vt.agri_trailer").Vmax(25), false, KNoDate, 0, STVZO,
         "Land-/forstwirtschaftliche Anhänger bis 25 km/h sind nicht HU-pflichtig."},
        {"agricultural trailer, speed unknown", DE("vt.agri_trailer").First(D(2024, 3, 10)), true,
         D(2026, 3, 31), 24, STVZO " (Anhänger bis 40 km/h)",
         "Höchstgeschwindigkeit unbekannt – 40 km/h angenommen (unsicher)."},
        {"fast agricultural trailer", DE("vt.agri_trailer").First(D(2024, 3, 10)).Mass(8000).Vmax(60), true,
         D(2025, 3, 31), 12, STVZO " (Anhänger O3 bis 10 t)",
         "Land-/forstwirtschaftlicher Anhänger über 40 km/h: Einstufung nach Masse."},
        {"tractor, speed unknown", DE("vt.tractor").First(D(2024, 3, 10)), true, D(2026, 3, 31), 24,
         STVZO " (Zugmaschine/selbstfahrende Arbeitsmaschine bis 40 km/h oder bis 3,5 t)",
         "Höchstgeschwindigkeit unbekannt – bis 40 km/h angenommen (unsicher)."},
        {"slow tractor", DE("vt.crawler_tractor").First(D(2024, 3, 10)).Vmax(15), true, D(2026, 3, 31), 24,
         STVZO " (Zugmaschine/selbstfahrende Arbeitsmaschine bis 40 km/h oder bis 3,5 t)",
         "Nur einachsige Zugmaschinen bis 20 km/h sind ausgenommen (Achszahl nicht erfasst)."},
        {"fast tractor, mass unknown", DE("vt.tractor").First(D(2024, 3, 10)).Vmax(50), true, D(2026, 3, 31),
         24, STVZO " (Zugmaschine/selbstfahrende Arbeitsmaschine bis 40 km/h oder bis 3,5 t)",
         "Über 40 km/h, Gesamtmasse unbekannt – bis 3,5 t angenommen (unsicher)."},
        {"fast heavy tractor like a truck", DE("vt.tractor").First(D(2024, 3, 10)).Mass(5000).Vmax(50), true,
         D(2025, 3, 31), 12, STVZO " (Lkw/N2 über 3,5 bis 7,5 t)",
         "Über 40 km/h und über 3,5 t: Einstufung wie Lkw (unsicher)."},
        {"forklift, speed unknown", DE("vt.forklift").First(D(2024, 3, 10)), false, KNoDate, 0, STVZO,
         "Stapler bis 20 km/h (ohne Angabe angenommen): keine HU nach StVZO (ggf. UVV-Prüfung)."},
        {"fast forklift", DE("vt.forklift").First(D(2024, 3, 10)).Vmax(25), true, D(2026, 3, 31), 24,
         STVZO " (Stapler über 20 km/h)", ""},
        {"slow excavator", DE("vt.excavator").Vmax(20), false, KNoDate, 0, STVZO,
         "Selbstfahrende Arbeitsmaschinen und Stapler bis 20 km/h sind nicht HU-pflichtig."},
        {"walking speed", DE("vt.car").Vmax(6), false, KNoDate, 0, STVZO,
         "Fahrzeuge bis 6 km/h sind nicht HU-pflichtig."},
        {"insurance plate before everything", DE("vt.car").Vmax(6).Plate(pkInsurance), false, KNoDate, 0,
         STVZO " (Versicherungskennzeichen)",
         "Fahrzeuge mit Versicherungskennzeichen unterliegen keiner HU."},
        {"e-scooter", DE("vt.escooter"), false, KNoDate, 0, STVZO,
         "E-Scooter (eKFV): Versicherungsplakette, keine HU."},
        {"microcar", DE("vt.microcar"), false, KNoDate, 0, STVZO,
         "Leichtkraftfahrzeug (L6e) mit Versicherungskennzeichen: keine HU."},
        {"moped", DE("vt.moped").First(D(2024, 3, 10)), true, D(2026, 3, 31), 24,
         STVZO " (Kleinkrafträder mit amtlichem Kennzeichen wie Krafträder)",
         "Mit Versicherungskennzeichen entfällt die HU; ohne: Einstufung unsicher."},
        {"motorcycle", DE("vt.trike").First(D(2024, 3, 10)), true, D(2026, 3, 31), 24,
         STVZO " (Krafträder, Leichtkrafträder, Roller, Trike, Quad)", ""},
        {"boat", DE("vt.boat"), false, KNoDate, 0, STVZO,
         "Für diese Fahrzeugart gibt es keine HU nach StVZO (ggf. UVV-Prüfung)."},
        {"other", DE("vt.other"), false, KNoDate, 0, STVZO,
         "Unbekannte Fahrzeugart: keine HU-Regel hinterlegt."},
        {"own type", DE("3f1d9a77-0000-4000-8000-000000000001"), false, KNoDate, 0, STVZO,
         "Fahrzeugart nicht zugeordnet: keine HU-Regel hinterlegt."},
        {"no plates", DE("vt.car").First(D(2024, 3, 10)).Plate(pkNone), false, KNoDate, 0, STVZO,
         "Fahrzeug ohne Kennzeichen: keine periodische Prüfung."},
    };
    // The bounds come from the array itself, so a new row is run without a count to maintain.
    ExpectResults(std::begin(cases), std::end(cases));
}

// Ends the note of each Austrian row that has a due date, after any assumption. Exempt vehicles
// and rows without dates expect their note without it.
#define KFG_NOTE "BGBl. I 79/2026 (kundgemacht 29.07.2026), § 57a Abs. 3 nF ab 19.05.2027."
// The upper limit can cut the two years short. For the car registered in June 2019 it lies in June
// 2029, so June 2026 plus two years, June 2028, stays below it and counts in full.
#define KFG_TRANSITION                                                                                       \
    "KFG § 57a idF BGBl. I 79/2026 (Übergang: letzte + 2 Jahre, spätestens 10 Jahre nach EZ)"

// Two sets of rules meet here, with 19 May 2027 as the dividing date. A car due in June 2026
// follows 3-2-1, one registered in June 2027 follows 4-2-2-2-1. In between, the old date stays
// binding until the replacement sticker is attached, and the note gives the later date that
// applies with it.
TEST(InspectionAustria, WorkedExamples) {
    // The window depends on rule and date. Under 3-2-1 it runs from one month before the due month
    // to four after: June 2026 gives 1 May to 31 October. In the bridge rows the end stops at 30
    // November 2027, so September and October 2027 share it. From November 2027 the window lies
    // before the date, 1 July to 30 November. Yearly vehicles get three months before and none
    // after, so March 2027 starts on 1 December 2026.
    const THuCase cases[] = {
        {"car on time in its window", AT("vt.car").First(D(2019, 6, 15)).Last(D(2025, 6, 20)), true,
         D(2026, 6, 30), 12, "KFG § 57a (3-2-1)", KFG_NOTE, KNoDate, D(2026, 5, 1), D(2026, 10, 31)},
        {"old date binding until the replacement sticker",
         AT("vt.car").First(D(2019, 6, 15)).Last(D(2026, 6, 10)), true, D(2027, 6, 30), 12,
         "KFG § 57a iVm § 132 Abs. 37 (3-2-1 bis zur Austauschplakette)",
         "Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: 30.06.2028. " KFG_NOTE,
         KNoDate, D(2027, 5, 1), D(2027, 10, 31)},
        {"replacement sticker attached: transition",
         AT("vt.car").First(D(2019, 6, 15)).Last(D(2026, 6, 10)).ReplacementPlate(), true, D(2028, 6, 30), 24,
         KFG_TRANSITION, KFG_NOTE, KNoDate, D(2028, 2, 1), D(2028, 6, 30)},
        {"registered under the new law", AT("vt.car").First(D(2027, 6, 1)), true, D(2031, 6, 30), 48,
         "KFG § 57a idF BGBl. I 79/2026 (4-2-2-2-1)", KFG_NOTE, KNoDate, D(2031, 2, 1), D(2031, 6, 30)},
        {"due in September 2027: bridge window", AT("vt.car").First(D(2024, 9, 10)), true, D(2027, 9, 30), 36,
         "KFG § 57a iVm § 132 Abs. 37 (3-2-1 bis zur Austauschplakette)",
         "Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: 30.09.2028. " KFG_NOTE,
         KNoDate, D(2027, 8, 1), D(2027, 11, 30)},
        {"due in October 2027: last bridge month", AT("vt.car").First(D(2024, 10, 10)), true, D(2027, 10, 31),
         36, "KFG § 57a iVm § 132 Abs. 37 (3-2-1 bis zur Austauschplakette)",
         "Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: 31.10.2028. " KFG_NOTE,
         KNoDate, D(2027, 9, 1), D(2027, 11, 30)},
        {"due in November 2027: new window", AT("vt.car").First(D(2024, 11, 10)), true, D(2027, 11, 30), 36,
         "KFG § 57a iVm § 132 Abs. 37 (3-2-1 bis zur Austauschplakette)",
         "Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: 30.11.2028. " KFG_NOTE,
         KNoDate, D(2027, 7, 1), D(2027, 11, 30)},
        {"inspection outside every window", AT("vt.car").First(D(2019, 6, 15)).Last(D(2025, 1, 20)), true,
         D(2026, 6, 30), 17, "KFG § 57a (3-2-1)", KFG_NOTE, KNoDate, D(2026, 5, 1), D(2026, 10, 31)},
        {"truck: yearly window", AT("vt.truck_heavy").First(D(2020, 3, 1)).Last(D(2026, 2, 10)), true,
         D(2027, 3, 31), 13, "KFG § 57a (jährlich)", KFG_NOTE, KNoDate, D(2026, 12, 1), D(2027, 3, 31)},
        {"truck inspected late", AT("vt.truck_heavy").First(D(2020, 3, 1)).Last(D(2026, 7, 15)), true,
         D(2028, 3, 31), 20, "KFG § 57a (jährlich)", KFG_NOTE, KNoDate, D(2027, 12, 1), D(2028, 3, 31)},
        {"van", AT("vt.van").First(D(2024, 3, 10)), true, D(2025, 3, 31), 12, "KFG § 57a (jährlich)",
         "Lieferwagen bis 3,5 t: Intervall nach Vorgabe \"übrige Kfz\" (jährlich); Abweichung "
         "möglich. " KFG_NOTE,
         KNoDate, D(2024, 12, 1), D(2025, 3, 31)},
        {"taxi flag makes a car yearly", AT("vt.car").First(D(2024, 3, 10)).Taxi(), true, D(2025, 3, 31), 12,
         "KFG § 57a (jährlich)", KFG_NOTE, KNoDate, D(2024, 12, 1), D(2025, 3, 31)},
        {"historic vehicle", AT("vt.car").First(D(1980, 5, 1)).Last(D(2025, 5, 10)).Plate(pkHistoric), true,
         D(2027, 5, 31), 24, "KFG § 57a (historische Fahrzeuge: alle 2 Jahre)", KFG_NOTE, KNoDate,
         D(2027, 4, 1), D(2027, 9, 30)},
        {"agricultural trailer 25-40 km/h", AT("vt.agri_trailer").First(D(2024, 3, 10)).Vmax(30), true,
         D(2027, 3, 31), 36, "KFG § 57a (landw. Anhänger 25–40 km/h: 3 Jahre, dann alle 2 Jahre)", KFG_NOTE,
         KNoDate, D(2027, 2, 1), D(2027, 7, 31)},
        {"only the last inspection, old law", AT("vt.car").Last(D(2025, 6, 20)), true, D(2026, 6, 30), 12,
         "KFG § 57a (3-2-1)", "Erstzulassung fehlt – jährliche Stufe angenommen. " KFG_NOTE, KNoDate,
         D(2026, 5, 1), D(2026, 10, 31)},
        {"only the last inspection, new law", AT("vt.car").Last(D(2027, 6, 20)), true, D(2029, 6, 30), 24,
         KFG_TRANSITION,
         "Erstzulassung fehlt – Übergangsregel letzte Prüfung + 2 Jahre angenommen (ab 10 Jahren "
         "jährlich). " KFG_NOTE,
         KNoDate, D(2029, 2, 1), D(2029, 6, 30)},
        {"motorhome over 3.5 t with class M1",
         AT("vt.motorhome").First(D(2024, 3, 10)).Mass(4000).EgClass(" EG.M1 "), true, D(2027, 3, 31), 36,
         "KFG § 57a (3-2-1)", "Wohnmobil über 3,5 t mit EG-Klasse M1: wie Pkw (Annahme). " KFG_NOTE, KNoDate,
         D(2027, 2, 1), D(2027, 7, 31)},
        {"motorhome over 3.5 t, class unknown", AT("vt.motorhome").First(D(2024, 3, 10)).Mass(4000), true,
         D(2025, 3, 31), 12, "KFG § 57a (jährlich)",
         "Wohnmobil über 3,5 t, EG-Klasse unbekannt – jährlich angenommen (bei M1: wie Pkw). " KFG_NOTE,
         KNoDate, D(2024, 12, 1), D(2025, 3, 31)},
        {"motorhome, mass unknown", AT("vt.motorhome").First(D(2024, 3, 10)), true, D(2027, 3, 31), 36,
         "KFG § 57a (3-2-1)", "Gesamtmasse unbekannt – bis 3,5 t (M1) angenommen. " KFG_NOTE, KNoDate,
         D(2027, 2, 1), D(2027, 7, 31)},
        {"moped", AT("vt.moped").First(D(2024, 3, 10)), true, D(2027, 3, 31), 36, "KFG § 57a (3-2-1)",
         "Klasse L (Mofa/Moped/S-Pedelec): Prüfpflicht im Einzelfall prüfen. " KFG_NOTE, KNoDate,
         D(2027, 2, 1), D(2027, 7, 31)},
        {"heavy trailer, mass unknown", AT("vt.semitrailer").First(D(2024, 3, 10)), true, D(2025, 3, 31), 12,
         "KFG § 57a (jährlich)", KFG_NOTE, KNoDate, D(2024, 12, 1), D(2025, 3, 31)},
        {"light trailer, mass unknown", AT("vt.trailer").First(D(2024, 3, 10)), true, D(2027, 3, 31), 36,
         "KFG § 57a (3-2-1)", KFG_NOTE, KNoDate, D(2027, 2, 1), D(2027, 7, 31)},
        {"slow trailer", AT("vt.trailer").Vmax(25), false, KNoDate, 0, "KFG § 57a (nicht prüfpflichtig)",
         "Anhänger bis 25 km/h: nicht prüfpflichtig."},
        {"tractor, speed unknown", AT("vt.tractor").First(D(2024, 3, 10)), true, D(2027, 3, 31), 36,
         "KFG § 57a (3-2-1)",
         "Höchstgeschwindigkeit unbekannt – über 25 bis 40 km/h angenommen (unsicher). " KFG_NOTE, KNoDate,
         D(2027, 2, 1), D(2027, 7, 31)},
        {"fast tractor", AT("vt.tractor").First(D(2024, 3, 10)).Vmax(50), true, D(2025, 3, 31), 12,
         "KFG § 57a (jährlich)", KFG_NOTE, KNoDate, D(2024, 12, 1), D(2025, 3, 31)},
        {"slow tractor", AT("vt.tractor").Vmax(25), false, KNoDate, 0, "KFG § 57a (nicht prüfpflichtig)",
         "Zugmaschinen bis 25 km/h: nicht prüfpflichtig."},
        {"slow work machine", AT("vt.excavator").Vmax(30), false, KNoDate, 0,
         "KFG § 57a (nicht prüfpflichtig)",
         "Selbstfahrende Arbeitsmaschinen bis 30 km/h: nicht prüfpflichtig."},
        {"work machine, speed unknown", AT("vt.combine"), false, KNoDate, 0, "KFG § 57a",
         "Höchstgeschwindigkeit unbekannt – über 30 bis 40 km/h angenommen (unsicher). Erstzulassung oder "
         "letzte "
         "Prüfung erforderlich."},
        {"agricultural trailer, speed unknown", AT("vt.agri_trailer").First(D(2024, 3, 10)), true,
         D(2027, 3, 31), 36, "KFG § 57a (landw. Anhänger 25–40 km/h: 3 Jahre, dann alle 2 Jahre)",
         "Höchstgeschwindigkeit unbekannt – 25 bis 40 km/h angenommen (unsicher). " KFG_NOTE, KNoDate,
         D(2027, 2, 1), D(2027, 7, 31)},
        {"e-scooter", AT("vt.escooter"), false, KNoDate, 0, "KFG § 57a (nicht prüfpflichtig)",
         "Für diese Fahrzeugart gibt es keine Prüfung nach § 57a KFG."},
        {"no plates", AT("vt.car").First(D(2024, 3, 10)).Plate(pkNone), false, KNoDate, 0,
         "KFG § 57a (nicht prüfpflichtig)", "Fahrzeug ohne Kennzeichen: keine periodische Prüfung."},
        {"no dates", AT("vt.car"), false, KNoDate, 0, "KFG § 57a",
         "Erstzulassung oder letzte Prüfung erforderlich."},
    };
    ExpectResults(std::begin(cases), std::end(cases));
}

// Goes inside the brackets of "VTS Art. 33 (...)", so it has no brackets of its own. The three
// numbers are the years of the stages: 60 months to the first test, then 36, then 24.
#define CLASS1 "Personenwagen/Motorräder/Leichtmotorfahrzeuge/Transportanhänger: 5-3-2"
// Closes the note of the Swiss rows with a due date outside the CLASS1 group; CLASS1 rows end with
// FIRST_TEST instead.
#define CANTON "Der Kanton bietet zur Prüfung auf; Termin kann abweichen."
// Belongs to the CLASS1 group as such and not to the first stage, so it is also expected for cars
// that have already been tested.
#define FIRST_TEST "Erste Prüfung nach 5 Jahren, spätestens nach 6 Jahren; Kanton bietet auf."

// The stage follows from the age at the last test. Tested in September 2024, a car from 2019 gets
// 36 months and is due in September 2027, one from 2010 gets 24 and is due in September 2026.
TEST(InspectionSwitzerland, WorkedExamples) {
    // A test taken before the first stage ends does not restart the count: the car from June 2019
    // tested in March 2022 stays due in June 2024, and the interval of 27 is the distance between
    // those two months. Where several facts are missing, the notes follow one another in a fixed
    // order, mass before speed before registration, with the general note last.
    const THuCase cases[] = {
        {"car, first test", CH("vt.car").First(D(2019, 6, 15)), true, D(2024, 6, 30), 60,
         "VTS Art. 33 (" CLASS1 ")", FIRST_TEST},
        {"car, second stage", CH("vt.car").First(D(2019, 6, 15)).Last(D(2024, 9, 10)), true, D(2027, 9, 30),
         36, "VTS Art. 33 (" CLASS1 ")", FIRST_TEST},
        {"car, later stage", CH("vt.car").First(D(2010, 6, 15)).Last(D(2024, 9, 10)), true, D(2026, 9, 30),
         24, "VTS Art. 33 (" CLASS1 ")", FIRST_TEST},
        {"inspected before the first stage", CH("vt.car").First(D(2019, 6, 15)).Last(D(2022, 3, 1)), true,
         D(2024, 6, 30), 27, "VTS Art. 33 (" CLASS1 ")", FIRST_TEST},
        {"historic car", CH("vt.car").First(D(1970, 1, 1)).Last(D(2022, 5, 1)).Plate(pkHistoric), true,
         D(2028, 5, 31), 72, "ASTRA-Weisung Veteranenfahrzeuge (Veteranen: 6 Jahre)",
         "Veteranen: Frist kantonal unterschiedlich. " CANTON},
        {"truck, speed unknown, only the last test", CH("vt.truck_heavy").Last(D(2025, 4, 10)), true,
         D(2026, 4, 30), 12,
         "VTS Art. 33 (Lastwagen über 45 km/h/Sattelschlepper/Sachentransportanhänger über 3,5 t: 2-2-1)",
         "Höchstgeschwindigkeit unbekannt – über 45 km/h angenommen. Erstzulassung fehlt – kürzeste Stufe "
         "angenommen. " CANTON},
        {"slow truck", CH("vt.truck_medium").First(D(2024, 3, 10)).Vmax(40), true, D(2028, 3, 31), 48,
         "VTS Art. 33 (Lieferwagen/Kleinbus/Wohnmobil/Lastwagen bis 45 km/h: 4-3-2)", CANTON},
        {"taxi flag", CH("vt.car").First(D(2024, 3, 10)).Taxi(), true, D(2025, 3, 31), 12,
         "VTS Art. 33 (Gesellschaftswagen/Taxi: 1 Jahr, dann jährlich)", CANTON},
        {"ambulance van", CH("vt.van").First(D(2024, 3, 10)).Ambulance(), true, D(2028, 3, 31), 48,
         "VTS Art. 33 (Lieferwagen/Kleinbus/Wohnmobil/Lastwagen bis 45 km/h: 4-3-2)",
         "Rettungsfahrzeug: Sonderregeln nicht berücksichtigt. " CANTON},
        {"light trailer, mass unknown", CH("vt.trailer_light"), false, KNoDate, 0,
         "VTS Art. 33 (nicht prüfpflichtig)",
         "Gesamtmasse unbekannt – 0,75 t angenommen. Anhänger bis 0,75 t sind nicht periodisch "
         "prüfpflichtig."},
        {"caravan up to 3.5 t", CH("vt.caravan").First(D(2024, 3, 10)).Mass(2000), true, D(2029, 3, 31), 60,
         "VTS Art. 33 (" CLASS1 ")",
         "Wohnanhänger: Einstufung als Transportanhänger (unsicher). " FIRST_TEST},
        {"caravan over 3.5 t", CH("vt.caravan").First(D(2024, 3, 10)).Mass(4000), true, D(2029, 3, 31), 60,
         "VTS Art. 33 (" CLASS1 ")", "Wohnanhänger über 3,5 t: wie Personenwagen 5-3-2. " FIRST_TEST},
        {"slow heavy trailer", CH("vt.trailer_heavy").First(D(2024, 3, 10)).Mass(8000).Vmax(40), true,
         D(2029, 3, 31), 60, "VTS Art. 33 (" CLASS1 ")",
         "Anhänger über 3,5 t bis 45 km/h: 5-3-2. " FIRST_TEST},
        {"semitrailer, mass and speed unknown", CH("vt.semitrailer").First(D(2024, 3, 10)), true,
         D(2026, 3, 31), 24,
         "VTS Art. 33 (Lastwagen über 45 km/h/Sattelschlepper/Sachentransportanhänger über 3,5 t: 2-2-1)",
         "Gesamtmasse unbekannt – 12 t angenommen. Höchstgeschwindigkeit unbekannt – über 45 km/h "
         "angenommen. " CANTON},
        {"tractor", CH("vt.tractor").First(D(2024, 3, 10)), true, D(2029, 3, 31), 60,
         "VTS Art. 33 (landwirtschaftliche Fahrzeuge: 5-5-5)", "Gewerblicher Traktor: 5-3-3. " CANTON},
        {"combine", CH("vt.combine").First(D(2024, 3, 10)), true, D(2029, 3, 31), 60,
         "VTS Art. 33 (landwirtschaftliche Fahrzeuge: 5-5-5)",
         "Mähdrescher: Einstufung als landwirtschaftliches Fahrzeug (unsicher). " CANTON},
        {"excavator", CH("vt.excavator").First(D(2018, 3, 10)).Last(D(2023, 4, 1)), true, D(2026, 4, 30), 36,
         "VTS Art. 33 (gewerbliche Arbeitsmaschinen/gewerblicher Traktor: 5-3-3)", CANTON},
        {"moped", CH("vt.moped"), false, KNoDate, 0, "VTS Art. 33 (nicht prüfpflichtig)",
         "Motorfahrräder/E-Scooter: keine periodische Prüfung (unsicher, kantonal prüfen)."},
        {"boat", CH("vt.boat"), false, KNoDate, 0, "VTS Art. 33 (nicht prüfpflichtig)",
         "Für diese Fahrzeugart ist keine periodische Prüfung nach VTS Art. 33 hinterlegt."},
        {"no dates", CH("vt.car"), false, KNoDate, 0, "VTS Art. 33 (" CLASS1 ")",
         "Erstzulassung oder letzte Prüfung erforderlich."},
        {"no plates", CH("vt.car").Plate(pkNone), false, KNoDate, 0, "VTS Art. 33 (nicht prüfpflichtig)",
         "Fahrzeug ohne Kennzeichen: keine periodische Prüfung."},
    };
    ExpectResults(std::begin(cases), std::end(cases));
}

// Only the number in the assumption follows the UI language. The words of a note stay German until
// TranslateDeadlineText turns them into English, so the translation has to cope with both 0.75 and
// 0,75.
TEST(Inspection, AssumedMassFollowsTheUiLanguage) {
    const TKXHuInput trailer = DE("vt.trailer_light").First(D(2024, 3, 10));
    // The language is global state. The result is computed while English is set and kept, so the
    // checks can run after the switch back.
    SetLanguage("en");
    const TKXHuResult english = NextMainInspection(trailer, D(2027, 1, 10));
    // Restored before the first check, so that tests running later in the same process find German
    // again.
    SetLanguage("de");
    EXPECT_EQ(english.Note, QString::fromUtf8("Gesamtmasse unbekannt – 0.75 t angenommen."));
    // German is set again at this point, which shows that the translation depends on its flag and
    // that it accepts a note written with a decimal point.
    EXPECT_EQ(TranslateDeadlineText(english.Note, true),
              QString::fromUtf8("Gross weight unknown – 0.75 t assumed."));
    // The same facts once more under German: the comma returns, so the number format is chosen
    // anew on each call and not kept from the first one.
    EXPECT_EQ(NextMainInspection(trailer, D(2027, 1, 10)).Note,
              QString::fromUtf8("Gesamtmasse unbekannt – 0,75 t angenommen."));
}

} // namespace
} // namespace kx
