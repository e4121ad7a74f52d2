// KX.Deadlines: the English rendering of the German deadline texts (rule texts, notes, template
// notes). The texts are composed from pieces, so they are translated piece by piece rather than
// looked up whole in the general text table.

#include "logic/Deadlines.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kx {

namespace {

// Rewrites German deadline texts as English by replacing substrings in two passes.
// TranslateDeadlineText first applies the fixed phrases, then the patterns, which carry a number
// or date over in English notation. The phrase list is converted and sorted on first use and
// shared by later calls; the rest works on local strings. Text that matches no entry stays German,
// so the German side of both tables has to equal the wording of the code that composes the texts,
// down to dashes and blanks.
struct TPhrase {
    const char* German;
    const char* English;
};

// clang-format off
const TPhrase KPhrases[] = {
    // German main inspection: base text, class brackets and notes.
    {"StVZO § 29 i. V. m. Anl. VIII Nr. 2.1", "StVZO § 29 in conjunction with Annex VIII No. 2.1"},
    {" (Lkw/N1 bis 3,5 t)", " (truck/N1 up to 3.5 t)"},
    {" (Lkw/N2 über 3,5 bis 7,5 t)", " (truck/N2 over 3.5 up to 7.5 t)"},
    {" (Lkw über 7,5 bis 12 t)", " (truck over 7.5 up to 12 t)"},
    {" (Lkw über 12 t)", " (truck over 12 t)"},
    {" + Anl. VIIIa (SP)", " + Annex VIIIa: safety inspection (SP)"},
    {" (Anhänger O1 bis 0,75 t)", " (trailer O1 up to 0.75 t)"},
    {" (Anhänger O2 bis 3,5 t, inkl. Wohnanhänger)", " (trailer O2 up to 3.5 t, incl. caravans)"},
    {" (Anhänger O3 bis 10 t)", " (trailer O3 up to 10 t)"},
    {" (Anhänger O4 über 10 t)", " (trailer O4 over 10 t)"},
    {" (Zugmaschine/selbstfahrende Arbeitsmaschine bis 40 km/h oder bis 3,5 t)", " (tractor/self-propelled work machine up to 40 km/h or up to 3.5 t)"},
    {" (Versicherungskennzeichen)", " (insurance plate)"},
    {" (Stapler über 20 km/h)", " (forklift over 20 km/h)"},
    {" (Taxi/Mietwagen/Krankenkraftwagen)", " (taxi/hire car/ambulance)"},
    {" (Pkw)", " (car)"},
    {" (Wohnmobil bis 3,5 t)", " (motorhome up to 3.5 t)"},
    {" (Wohnmobil 3,5–7,5 t, erste 72 Monate)", " (motorhome 3.5–7.5 t, first 72 months)"},
    {" (Wohnmobil 3,5–7,5 t, nach 72 Monaten)", " (motorhome 3.5–7.5 t, after 72 months)"},
    {" (Wohnmobil über 7,5 t)", " (motorhome over 7.5 t)"},
    {" (Krafträder, Leichtkrafträder, Roller, Trike, Quad)", " (motorcycles, light motorcycles, scooters, trikes, quads)"},
    {" (Kleinkrafträder mit amtlichem Kennzeichen wie Krafträder)", " (mopeds with an official plate, like motorcycles)"},
    {" (Kraftomnibus)", " (bus)"},
    {" (Anhänger bis 40 km/h)", " (trailer up to 40 km/h)"},
    {" – Vermietung ohne Fahrer: 12 Monate", " – rental without driver: 12 months"},
    {"Über 40 km/h und über 3,5 t: Einstufung wie Lkw (unsicher).", "Over 40 km/h and over 3.5 t: classified like a truck (uncertain)."},
    {"Höchstgeschwindigkeit unbekannt – bis 40 km/h angenommen (unsicher).", "Top speed unknown – up to 40 km/h assumed (uncertain)."},
    {"Über 40 km/h, Gesamtmasse unbekannt – bis 3,5 t angenommen (unsicher).", "Over 40 km/h, gross weight unknown – up to 3.5 t assumed (uncertain)."},
    {"Nur einachsige Zugmaschinen bis 20 km/h sind ausgenommen (Achszahl nicht erfasst).", "Only single-axle tractors up to 20 km/h are exempt (number of axles not recorded)."},
    {"Fahrzeuge mit Versicherungskennzeichen unterliegen keiner HU.", "Vehicles with an insurance plate are not subject to the main inspection (HU)."},
    {"Fahrzeuge bis 6 km/h sind nicht HU-pflichtig.", "Vehicles up to 6 km/h do not need a main inspection (HU)."},
    {"Selbstfahrende Arbeitsmaschinen und Stapler bis 20 km/h sind nicht HU-pflichtig.", "Self-propelled work machines and forklifts up to 20 km/h do not need a main inspection (HU)."},
    {"E-Scooter (eKFV): Versicherungsplakette, keine HU.", "E-scooter (eKFV): insurance sticker, no main inspection (HU)."},
    {"Leichtkraftfahrzeug (L6e) mit Versicherungskennzeichen: keine HU.", "Light quadricycle (L6e) with an insurance plate: no main inspection (HU)."},
    {"Stapler bis 20 km/h (ohne Angabe angenommen): keine HU nach StVZO (ggf. UVV-Prüfung).", "Forklift up to 20 km/h (assumed if not specified): no main inspection (HU) under StVZO (an accident prevention (UVV) inspection may apply)."},
    {"Für diese Fahrzeugart gibt es keine HU nach StVZO (ggf. UVV-Prüfung).", "There is no main inspection (HU) under StVZO for this vehicle type (an accident prevention (UVV) inspection may apply)."},
    {"Unbekannte Fahrzeugart: keine HU-Regel hinterlegt.", "Unknown vehicle type: no main inspection (HU) rule stored."},
    {"Gesamtmasse unbekannt – bis 3,5 t angenommen.", "Gross weight unknown – up to 3.5 t assumed."},
    {"Mit Versicherungskennzeichen entfällt die HU; ohne: Einstufung unsicher.", "With an insurance plate there is no main inspection (HU); without one, the classification is uncertain."},
    {"Gesamtmasse unbekannt – bis 7,5 t angenommen.", "Gross weight unknown – up to 7.5 t assumed."},
    {"Gesamtmasse unbekannt – über 12 t angenommen.", "Gross weight unknown – over 12 t assumed."},
    {"Sattelzugmaschine: Einstufung über 12 t angenommen.", "Semi-trailer tractor: classified as over 12 t (assumed)."},
    {"SP-Rhythmus Bus: Auslegung prüfen.", "Bus safety inspection (SP) cycle: please check the interpretation."},
    {"Land-/forstwirtschaftliche Anhänger bis 25 km/h sind nicht HU-pflichtig.", "Agricultural/forestry trailers up to 25 km/h do not need a main inspection (HU)."},
    {"Höchstgeschwindigkeit unbekannt – 40 km/h angenommen (unsicher).", "Top speed unknown – 40 km/h assumed (uncertain)."},
    {"Land-/forstwirtschaftlicher Anhänger über 40 km/h: Einstufung nach Masse.", "Agricultural/forestry trailer over 40 km/h: classified by weight."},
    {"Fahrzeugart nicht zugeordnet: keine HU-Regel hinterlegt.", "Vehicle type not assigned: no main inspection (HU) rule stored."},
    {"Vermietung ohne Fahrer mit Mietdauer ab 1 Jahr: reguläre Fristen.", "Rental without driver for 1 year or longer: regular intervals."},
    {"Vermietung ohne Fahrer: 12 Monate (bei Mietdauer ab 1 Jahr reguläre Fristen).", "Rental without driver: 12 months (regular intervals for rental periods of 1 year or longer)."},
    {"Erstzulassung oder letzte Prüfung erforderlich.", "First registration or last inspection required."},
    {"Erstzulassung fehlt – Alter unbekannt, späte Stufe angenommen.", "First registration missing – age unknown, later stage assumed."},
    {"Saisonkennzeichen: Fälligkeit liegt außerhalb der Saison und rückt in den ersten Monat der nächsten Saison.", "Seasonal plate: the due date falls outside the season and moves to the first month of the next season."},
    {"Saisonkennzeichen: SP rückt in den ersten Monat der nächsten Saison.", "Seasonal plate: the safety inspection (SP) moves to the first month of the next season."},
    // Austrian and Swiss inspection: rule texts, class texts and notes.
    {"BGBl. I 79/2026 (kundgemacht 29.07.2026), § 57a Abs. 3 nF ab 19.05.2027.", "BGBl. I 79/2026 (published 07/29/2026), § 57a para. 3 new version from 05/19/2027."},
    {"KFG § 57a iVm § 132 Abs. 37 (3-2-1 bis zur Austauschplakette)", "KFG § 57a in conjunction with § 132 para. 37 (3-2-1 until the replacement §57a inspection sticker)"},
    {"KFG § 57a idF BGBl. I 79/2026 (Übergang: letzte + 2 Jahre, spätestens 10 Jahre nach EZ)", "KFG § 57a as amended by BGBl. I 79/2026 (transition: last + 2 years, at the latest 10 years after first registration)"},
    {"KFG § 57a idF BGBl. I 79/2026 (4-2-2-2-1)", "KFG § 57a as amended by BGBl. I 79/2026 (4-2-2-2-1)"},
    {"KFG § 57a (nicht prüfpflichtig)", "KFG § 57a (no §57a inspection sticker required)"},
    {"KFG § 57a (jährlich)", "KFG § 57a (yearly)"},
    {"KFG § 57a (historische Fahrzeuge: alle 2 Jahre)", "KFG § 57a (historic vehicles: every 2 years)"},
    {"KFG § 57a (landw. Anhänger 25–40 km/h: 3 Jahre, dann alle 2 Jahre)", "KFG § 57a (agricultural trailers 25–40 km/h: 3 years, then every 2 years)"},
    {"Klasse L (Mofa/Moped/S-Pedelec): Prüfpflicht im Einzelfall prüfen.", "Class L (moped/S-pedelec): check case by case whether a §57a inspection sticker is required."},
    {"Gesamtmasse unbekannt – bis 3,5 t (M1) angenommen.", "Gross weight unknown – up to 3.5 t (M1) assumed."},
    {"Wohnmobil über 3,5 t mit EG-Klasse M1: wie Pkw (Annahme).", "Motorhome over 3.5 t with EC class M1: like a car (assumption)."},
    {"Wohnmobil über 3,5 t, EG-Klasse unbekannt – jährlich angenommen (bei M1: wie Pkw).", "Motorhome over 3.5 t, EC class unknown – yearly assumed (with M1: like a car)."},
    {"Lieferwagen bis 3,5 t: Intervall nach Vorgabe \"übrige Kfz\" (jährlich); Abweichung möglich.", "Vans up to 3.5 t: interval as for \"other motor vehicles\" (yearly); may differ."},
    {"Anhänger bis 25 km/h: nicht prüfpflichtig.", "Trailers up to 25 km/h: not subject to inspection."},
    {"Zugmaschinen bis 25 km/h: nicht prüfpflichtig.", "Tractors up to 25 km/h: not subject to inspection."},
    {"Höchstgeschwindigkeit unbekannt – über 25 bis 40 km/h angenommen (unsicher).", "Top speed unknown – over 25 up to 40 km/h assumed (uncertain)."},
    {"Selbstfahrende Arbeitsmaschinen bis 30 km/h: nicht prüfpflichtig.", "Self-propelled work machines up to 30 km/h: not subject to inspection."},
    {"Höchstgeschwindigkeit unbekannt – über 30 bis 40 km/h angenommen (unsicher).", "Top speed unknown – over 30 up to 40 km/h assumed (uncertain)."},
    {"Höchstgeschwindigkeit unbekannt – 25 bis 40 km/h angenommen (unsicher).", "Top speed unknown – 25 to 40 km/h assumed (uncertain)."},
    {"Für diese Fahrzeugart gibt es keine Prüfung nach § 57a KFG.", "There is no § 57a KFG inspection for this vehicle type."},
    {"Erstzulassung fehlt – Übergangsregel letzte Prüfung + 2 Jahre angenommen (ab 10 Jahren jährlich).", "First registration missing – transition rule last inspection + 2 years assumed (yearly from 10 years)."},
    {"Erstzulassung fehlt – jährliche Stufe angenommen.", "First registration missing – yearly stage assumed."},
    {"VTS Art. 33 (nicht prüfpflichtig)", "VTS Art. 33 (no MFK vehicle inspection required)"},
    {"ASTRA-Weisung Veteranenfahrzeuge (", "ASTRA directive on veteran vehicles ("},
    {"Personenwagen/Motorräder/Leichtmotorfahrzeuge/Transportanhänger: 5-3-2", "cars/motorcycles/light motor vehicles/transport trailers: 5-3-2"},
    {"Lieferwagen/Kleinbus/Wohnmobil/Lastwagen bis 45 km/h: 4-3-2", "vans/minibuses/motorhomes/trucks up to 45 km/h: 4-3-2"},
    {"Lastwagen über 45 km/h/Sattelschlepper/Sachentransportanhänger über 3,5 t: 2-2-1", "trucks over 45 km/h/semi-trailer tractors/goods trailers over 3.5 t: 2-2-1"},
    {"Gesellschaftswagen/Taxi: 1 Jahr, dann jährlich", "coaches/taxis: 1 year, then yearly"},
    {"gewerbliche Arbeitsmaschinen/gewerblicher Traktor: 5-3-3", "commercial work machines/commercial tractors: 5-3-3"},
    {"landwirtschaftliche Fahrzeuge: 5-5-5", "agricultural vehicles: 5-5-5"},
    {"Veteranen: 6 Jahre", "veteran vehicles: 6 years"},
    {"Höchstgeschwindigkeit unbekannt – über 45 km/h angenommen.", "Top speed unknown – over 45 km/h assumed."},
    {"Wohnanhänger über 3,5 t: wie Personenwagen 5-3-2.", "Caravans over 3.5 t: like cars 5-3-2."},
    {"Anhänger über 3,5 t bis 45 km/h: 5-3-2.", "Trailers over 3.5 t up to 45 km/h: 5-3-2."},
    {"Wohnanhänger: Einstufung als Transportanhänger (unsicher).", "Caravan: classified as a transport trailer (uncertain)."},
    {"Anhänger bis 0,75 t sind nicht periodisch prüfpflichtig.", "Trailers up to 0.75 t need no periodic MFK vehicle inspection."},
    {"Mähdrescher: Einstufung als landwirtschaftliches Fahrzeug (unsicher).", "Combine harvester: classified as an agricultural vehicle (uncertain)."},
    {"Gewerblicher Traktor: 5-3-3.", "Commercial tractor: 5-3-3."},
    {"Motorfahrräder/E-Scooter: keine periodische Prüfung (unsicher, kantonal prüfen).", "Mopeds/e-scooters: no periodic inspection (uncertain, check with the canton)."},
    {"Für diese Fahrzeugart ist keine periodische Prüfung nach VTS Art. 33 hinterlegt.", "No periodic inspection under VTS Art. 33 is stored for this vehicle type."},
    {"Veteranen: Frist kantonal unterschiedlich.", "Veteran vehicles: the interval varies by canton."},
    {"Rettungsfahrzeug: Sonderregeln nicht berücksichtigt.", "Emergency vehicle: special rules are not taken into account."},
    {"Erstzulassung fehlt – kürzeste Stufe angenommen.", "First registration missing – shortest stage assumed."},
    {"Erste Prüfung nach 5 Jahren, spätestens nach 6 Jahren; Kanton bietet auf.", "First MFK vehicle inspection after 5 years, at the latest after 6 years; the canton sends the summons."},
    {"Der Kanton bietet zur Prüfung auf; Termin kann abweichen.", "The canton summons you to the MFK vehicle inspection; the date may differ."},
    {"Fahrzeug ohne Kennzeichen: keine periodische Prüfung.", "Vehicle without plates: no periodic inspection."},
    // Notes of the deadline templates.
    {"Intervall je Land und Fahrzeugart über NextMainInspection berechnen.", "Interval calculated per country and vehicle type."},
    {"StVZO Anl. VIIIa; Termin ergibt sich aus der HU (NextSafetyCheck).", "StVZO Annex VIIIa; the date follows from the main inspection (HU)."},
    {"§ 60 StVZO, DVGW-Arbeitsblatt G 607.", "§ 60 StVZO, DVGW worksheet G 607."},
    {"§ 57b StVZO (DE), alle 2 Jahre.", "§ 57b StVZO (DE), every 2 years."},
    {"DGUV Vorschrift 70, mindestens jährlich, bei gewerblicher Nutzung.", "DGUV regulation 70, at least yearly for commercial use."},
    {"DGUV Vorschrift 68, jährlich durch Sachkundigen.", "DGUV regulation 68, yearly by a competent person."},
    {"§ 35g StVZO nur Kraftomnibus (12 Monate); sonst Richtwert 24 Monate, keine StVZO-Pflicht.", "§ 35g StVZO only for buses (12 months); otherwise guide value 24 months, no StVZO obligation."},
    {"Fällig nach dem aufgedruckten Verfallsdatum.", "Due by the printed expiry date."},
    {"Verkehrsjahr 1. März bis Ende Februar.", "Insurance year March 1 to the end of February."},
    {"Kündigung zum Jahresende bis 30.11. (bei Vertragsjahr = Kalenderjahr).", "Cancel by November 30 for the end of the year (if the contract year is the calendar year)."},
    {"Fälligkeit laut Steuerbescheid.", "Due date as per the tax assessment."},
    {"Monat laut Saisonkennzeichen eintragen.", "Enter the month of the seasonal plate."},
    {"Monat laut Saisonkennzeichen eintragen (Tag 0 = Monatsende).", "Enter the month of the seasonal plate (day 0 = end of month)."},
    {"Richtwert Oktober (\"von O bis O\").", "Guide value October (\"from October to Easter\")."},
    {"Richtwert April (\"von O bis O\").", "Guide value April (\"from October to Easter\")."},
    {"Richtwert 12 Monate oder 15.000 km; Herstellerangabe hat Vorrang.", "Guide value 12 months or 15,000 km; the manufacturer's specification takes precedence."},
    {"Richtwert 24 Monate.", "Guide value 24 months."},
    {"Nur nach Herstellerangabe (Zeit und/oder Laufleistung) eintragen.", "Enter only as specified by the manufacturer (time and/or mileage)."},
    {"Richtwert alle 1.000 km.", "Guide value every 1,000 km."},
    {"Richtwert 500 Betriebsstunden; Herstellerangabe hat Vorrang.", "Guide value 500 operating hours; the manufacturer's specification takes precedence."},
    {"Datum laut Vertrag.", "Date as per contract."},
    {"Datum bzw. Laufleistung laut Garantie.", "Date or mileage as per warranty."},
    {"Nur für reine Elektrofahrzeuge; jährlich.", "Battery electric vehicles only; yearly."},
    {"Antrag bis 31.12. des Folgejahres (§ 103 Abs. 2 EnergieStV), nur über das Zoll-Portal.", "Claim by December 31 of the following year (§ 103 para. 2 EnergieStV), only via the customs portal."},
    {"Jahresvignette läuft am 31.01. des Folgejahres ab.", "The annual vignette expires on January 31 of the following year."},
    {"Vignette läuft am 31.01. des Folgejahres ab.", "The vignette expires on January 31 of the following year."},
    {"Reifen ab ca. 6 Jahren (DOT-Datum) prüfen und ggf. ersetzen.", "Check tires from about 6 years (DOT date) and replace them if necessary."},
};
// clang-format on

enum class TConversion { Number, Date };

// A sentence with one value inside; the value is carried over converted to the English form.
struct TPattern {
    // Must hold exactly one %s with fixed text on both sides. ApplyPattern cuts the sentence
    // there: without a prefix it could stop advancing after a failed match, and without a suffix
    // it could not tell where the value ends.
    const char* German;
    // Needs the %s too, because the converted value is written in its place; without it the value
    // would vanish from the sentence.
    const char* English;
    // Also decides what is accepted as a value: Date needs three parts separated by dots, while
    // Number takes a short run of digits, commas and dots.
    TConversion Conversion;
};

// The date sentence is the one PassengerCarDueWithRule composes, with %s where that code has %1,
// so both wordings have to change together. The number sentence takes a bare figure only.
// "Gesamtmasse unbekannt – bis 3,5 t angenommen." has a word before the figure, which is refused
// as a value, so such variants need their own rows in the phrase table.
const TPattern KPatterns[] = {
    {"Gesamtmasse unbekannt – %s t angenommen.", "Gross weight unknown – %s t assumed.", TConversion::Number},
    {"Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
     "Austauschplakette: %s.",
     "Until the replacement §57a inspection sticker is attached, the old date applies (§ 132 para. 37 KFG); "
     "with "
     "the replacement sticker: %s.",
     TConversion::Date},
};

// A value inside a pattern is short; a longer middle means the suffix belongs to something else.
constexpr qsizetype KMaxMiddle = 12;

// A table row converted to QString, so that repeated calls search with ready strings and do not
// decode the literals again.
struct TPhraseText {
    QString German;
    QString English;
};

// Longest German phrase first, so that a phrase containing a shorter one is replaced whole; equal
// lengths keep table order. Built once and kept.
const std::vector<TPhraseText>& OrderedPhrases() {
    // The first call fills the list, and C++ makes concurrent first callers wait until it is
    // complete. After that it is only read, which is why a const reference can be handed out.
    static const std::vector<TPhraseText> ordered = [] {
        std::vector<TPhraseText> list;
        list.reserve(std::size(KPhrases));
        // The literals are UTF-8. Decoded as Latin-1, an umlaut, a § or a dash would turn into
        // several characters and the phrase would no longer be found in the text.
        for (const auto& phrase : KPhrases)
            list.push_back({QString::fromUtf8(phrase.German), QString::fromUtf8(phrase.English)});
        // Because of this sort a new row may stand anywhere in the table, next to related texts.
        // If two rows had the same German text, the earlier one would win: the stable sort keeps
        // it in front, and its replacement leaves nothing for the later one to find.
        std::stable_sort(list.begin(), list.end(), [](const TPhraseText& a, const TPhraseText& b) {
            // Compares QString lengths. Byte lengths of the literals would rank phrases with
            // umlauts and dashes too high, since those take more than one byte in UTF-8.
            return a.German.size() > b.German.size();
        });
        return list;
    }();
    return ordered;
}

bool IsValueText(const QString& middle) {
    // The limit leaves room for a full date, as "30.06.2028" has ten characters. The empty case
    // needs its own test because all_of is true for an empty range.
    if (middle.isEmpty() || middle.size() > KMaxMiddle)
        return false;
    // Admits ASCII digits, comma and dot: "3,5" passes, "bis 3,5" fails at its first letter. This
    // keeps a pattern from swallowing words that happen to stand between its prefix and its
    // suffix.
    return std::all_of(middle.begin(), middle.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
               c == QLatin1Char('.');
    });
}

// The English form of a value, or a null string when it does not convert.
QString ConvertValue(const QString& middle, TConversion conversion) {
    // The null string is the failure signal that ApplyPattern tests with isNull, so each refusal
    // in this function has to return it.
    if (!IsValueText(middle))
        return {};
    // replace changes its string in place, hence the copy of the const argument: "7,5" becomes
    // "7.5".
    if (conversion == TConversion::Number)
        return QString(middle).replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList parts = middle.split(QLatin1Char('.'));
    // This count lets ApplyPattern find the end of a date. "30" has one part and "30.06" has two,
    // so both are refused and the search moves on to the next dot.
    if (parts.size() != 3)
        return {};
    // Month and day change places: "30.06.2028" becomes "06/30/2028". The dates written out in the
    // phrase table, such as 05/19/2027, use the same order, so one text does not mix two
    // notations.
    return parts[1] + QLatin1Char('/') + parts[0] + QLatin1Char('/') + parts[2];
}

// Rebuilds the text from left to right and replaces each occurrence of the sentence, not just the
// first. Stretches outside a match are copied as they are, so a text without the sentence comes
// back unchanged.
QString ApplyPattern(const QString& text, const TPattern& pattern) {
    const QString german = QString::fromUtf8(pattern.German);
    // The cut relies on the placeholder being present; the 2 added below steps over the characters
    // of %s.
    const qsizetype hole = german.indexOf(QLatin1String("%s"));
    const QString prefix = german.left(hole);
    const QString suffix = german.mid(hole + 2);
    const QString english = QString::fromUtf8(pattern.English);

    QString out;
    // The first character of text not yet dealt with. Everything before it is already in out,
    // either copied or translated.
    qsizetype pos = 0;
    while (true) {
        // The search reads only the source text and starts at pos, so English written to out is
        // not scanned again by the same pattern.
        const qsizetype start = text.indexOf(prefix, pos);
        if (start < 0)
            break;
        const qsizetype middleStart = start + prefix.size();
        QString converted;
        // Stays -1 until a suffix with a convertible value in front of it is found.
        qsizetype matchEnd = -1;
        // The suffix can also occur inside the value, so a refused candidate does not end the
        // search. In the date sentence the suffix is a single dot: for "30.06.2028." the first try
        // yields "30", the second "30.06" and the third "30.06.2028", which converts. The distance
        // limit stops the loop before it runs on into later sentences.
        for (qsizetype end = text.indexOf(suffix, middleStart); end >= 0 && end - middleStart <= KMaxMiddle;
             end = text.indexOf(suffix, end + 1)) {
            converted = ConvertValue(text.mid(middleStart, end - middleStart), pattern.Conversion);
            if (!converted.isNull()) {
                matchEnd = end + suffix.size();
                break;
            }
        }
        // The prefix stands here without a usable value behind it, so it is copied in German and
        // the search resumes right after it. Both patterns have a non-empty prefix; that makes pos
        // move forward on this path too and lets the outer loop end.
        if (matchEnd < 0) {
            out += text.mid(pos, middleStart - pos);
            pos = middleStart;
            continue;
        }
        out += text.mid(pos, start - pos);
        // Fills in a copy, because replace would use up the %s that another match in the same text
        // still needs.
        out += QString(english).replace(QLatin1String("%s"), converted);
        // Continues behind the suffix. The English sentence already brings its own ending, so
        // resuming earlier would leave German remains in the output.
        pos = matchEnd;
    }
    // Adds what follows the last match. If the prefix was never found, pos is still 0 and this is
    // the whole text.
    out += text.mid(pos);
    return out;
}

} // namespace

// Texts composed of several pieces come out right because each piece has its own row. "StVZO § 29
// i. V. m. Anl. VIII Nr. 2.1 (Pkw)" is handled by the base row and the " (Pkw)" row and becomes
// "StVZO § 29 in conjunction with Annex VIII No. 2.1 (car)". The blank that starts a class bracket
// belongs to the phrase on both sides, so the spacing survives.
QString TranslateDeadlineText(const QString& text, bool english) {
    if (!english || text.isEmpty())
        return text;
    QString result = text;
    // Each phrase works on the output of the longer ones before it and replaces all its
    // occurrences. An English text must therefore not contain a shorter German phrase from the
    // table, or a later round would translate inside it.
    for (const auto& phrase : OrderedPhrases())
        if (result.contains(phrase.German))
            result.replace(phrase.German, phrase.English);
    // The patterns look for their German sentences in what the phrases have left. A new phrase
    // that matches a part of such a sentence would alter it first, and the pattern would then miss
    // it, leaving a half-translated note. With the current tables "mit Austauschplakette:
    // 30.06.2028." arrives here intact and ends as "the replacement sticker: 06/30/2028."
    for (const auto& pattern : KPatterns)
        result = ApplyPattern(result, pattern);
    return result;
}

} // namespace kx
