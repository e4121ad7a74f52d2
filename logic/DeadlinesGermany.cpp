// KX.Deadlines: the German periodic main inspection (StVZO § 29, Annex VIII) and safety check
// (Annex VIIIa).

#include "logic/DeadlinesRules.h"

namespace kx::deadlines {

namespace {

// Holds non-ASCII characters, so every use converts it with fromUtf8; the bracket texts are
// appended to it.
const char* const KBaseRule = "StVZO § 29 i. V. m. Anl. VIII Nr. 2.1";

// The age used when only the last inspection is known: old enough for every late stage.
constexpr int KAgeUnknownButOld = 536870911;

// Selects the calculation in ComputeDueDate: TruckTrailer goes to TruckSafetyCheck, Bus to
// BusSafetyCheck, and None leaves the safety check date unset.
enum class TSpKind { None, TruckTrailer, Bus };

// The inspection class of a vehicle: intervals, safety check and the texts explaining them.
struct THuClass {
    // The defaults describe a vehicle without inspection duty, so a path that never calls SetClass
    // ends as not applicable.
    bool Applicable = false;
    int FirstMonths = 0; // first registration to the first inspection
    int NextMonths = 0;  // between inspections
    TSpKind Sp = TSpKind::None;
    // Read by TruckSafetyCheck only; BusSafetyCheck has its own age limits, which is why the bus
    // row passes 0.
    int SpFromAgeMonths = 0; // no safety check before this age
    QString Rule;
    QString Note;
};

// The facts the table rows and branches decide on. In is a reference, so the input must outlive
// this object; NextMainInspectionDE keeps both within one call.
struct TFacts {
    const TKXHuInput& In;
    QString T; // vehicle type key
    int V;     // top speed, 0 = unknown
    int M;     // permitted total mass, 0 = unknown
    int A;     // age in months at the last inspection

    bool Is(std::initializer_list<const char*> keys) const { return TypeIn(T, keys); }
    // Both bounds are inclusive. Callers pass a low bound of at least 1, so an unknown speed of 0
    // never counts as slow.
    bool SpeedIn(int low, int high) const { return V >= low && V <= high; }
};

// Replaces the rule text but leaves Note and the safety check alone, so a note about an assumed
// mass may be added before the class is set.
void SetClass(THuClass& c, int first, int next, const char* bracket) {
    c.Applicable = true;
    c.FirstMonths = first;
    c.NextMonths = next;
    c.Rule = QString::fromUtf8(KBaseRule) + QString::fromUtf8(bracket);
}

void SetNotApplicable(THuClass& c, const char* note) {
    c.Applicable = false;
    c.Rule = QString::fromUtf8(KBaseRule);
    AppendNote(c.Note, note);
}

// Independent of SetClass, which does not reset these two fields; a class without this call keeps
// TSpKind::None.
void SetSafetyCheck(THuClass& c, TSpKind kind, int fromAgeMonths) {
    c.Sp = kind;
    c.SpFromAgeMonths = fromAgeMonths;
}

// Upper bounds are inclusive: 7500 kg has no safety check, 7501 kg gets one from 36 months, 12001
// kg from 24 months. The mass must be known or assumed beforehand, since 0 would fall into the
// lightest class.
void TruckRule(int mass, THuClass& c) {
    if (mass <= 3500)
        SetClass(c, 24, 24, " (Lkw/N1 bis 3,5 t)");
    else if (mass <= 7500)
        SetClass(c, 12, 12, " (Lkw/N2 über 3,5 bis 7,5 t)");
    else if (mass <= 12000) {
        SetClass(c, 12, 12, " (Lkw über 7,5 bis 12 t) + Anl. VIIIa (SP)");
        SetSafetyCheck(c, TSpKind::TruckTrailer, 36);
    } else {
        SetClass(c, 12, 12, " (Lkw über 12 t) + Anl. VIIIa (SP)");
        SetSafetyCheck(c, TSpKind::TruckTrailer, 24);
    }
}

void TrailerRule(int mass, THuClass& c) {
    if (mass <= 750)
        SetClass(c, 36, 24, " (Anhänger O1 bis 0,75 t)");
    else if (mass <= 3500)
        SetClass(c, 24, 24, " (Anhänger O2 bis 3,5 t, inkl. Wohnanhänger)");
    else if (mass <= 10000)
        SetClass(c, 12, 12, " (Anhänger O3 bis 10 t)");
    else {
        SetClass(c, 12, 12, " (Anhänger O4 über 10 t) + Anl. VIIIa (SP)");
        SetSafetyCheck(c, TSpKind::TruckTrailer, 24);
    }
}

// The note is added only when the mass is missing, so the user can tell an assumed class from one
// based on real data.
void TruckWithAssumedMass(const TFacts& f, THuClass& c, int assumedKg, const char* assumedNote) {
    if (f.M <= 0)
        AppendNote(c.Note, assumedNote);
    TruckRule(f.M > 0 ? f.M : assumedKg, c);
}

// Between 3.5 and 7.5 t the interval depends on the age at the last inspection, not on today's
// age: at 5000 kg, an inspection at 71 months gives another 24 months, one at 72 months gives 12.
// Without any inspection the age is 0 and the early stage applies.
void MotorhomeBranch(const TFacts& f, THuClass& c) {
    int mass = f.M;
    if (mass <= 0) {
        AppendNote(c.Note, "Gesamtmasse unbekannt – bis 3,5 t angenommen.");
        mass = 3500;
    }
    if (mass <= 3500)
        SetClass(c, 36, 24, " (Wohnmobil bis 3,5 t)");
    else if (mass > 7500)
        SetClass(c, 12, 12, " (Wohnmobil über 7,5 t)");
    else if (f.A >= 72)
        SetClass(c, 12, 12, " (Wohnmobil 3,5–7,5 t, nach 72 Monaten)");
    else
        SetClass(c, 24, 24, " (Wohnmobil 3,5–7,5 t, erste 72 Monate)");
}

// Each assumed mass lands in a different TrailerRule class: 750 gives 36/24 months, 3500 gives
// 24/24, and 12000 gives 12/12 with a safety check.
int AssumedTrailerMass(const TFacts& f) {
    if (f.Is({"vt.trailer_light"}))
        return 750;
    if (f.Is({"vt.trailer_heavy", "vt.semitrailer"}))
        return 12000;
    return 3500;
}

void TrailerBranch(const TFacts& f, THuClass& c) {
    const bool agri = f.Is({"vt.agri_trailer"});
    // Must come before the 40 km/h test, which would also match these speeds and make the trailer
    // liable to inspection.
    if (agri && f.SpeedIn(1, 25))
        return SetNotApplicable(c,
                                "Land-/forstwirtschaftliche Anhänger bis 25 km/h sind nicht HU-pflichtig.");
    // Only agricultural trailers are taken as slow when the speed is unknown; other trailers with
    // unknown speed go on to the classes by mass.
    if (f.SpeedIn(1, 40) || (agri && f.V <= 0)) {
        SetClass(c, 24, 24, " (Anhänger bis 40 km/h)");
        if (f.V <= 0)
            AppendNote(c.Note, "Höchstgeschwindigkeit unbekannt – 40 km/h angenommen (unsicher).");
        return;
    }
    int mass = f.M;
    if (mass <= 0) {
        mass = AssumedTrailerMass(f);
        AppendNote(c.Note, MassAssumedNote(mass));
    }
    TrailerRule(mass, c);
    if (agri)
        AppendNote(c.Note, "Land-/forstwirtschaftlicher Anhänger über 40 km/h: Einstufung nach Masse.");
}

void TractorBranch(const TFacts& f, THuClass& c) {
    // Truck rules need both values known and above the limit. If either is missing, the vehicle
    // stays in the 24-month class and a note below names the assumption.
    if (f.V >= 41 && f.M >= 3501) {
        TruckRule(f.M, c);
        AppendNote(c.Note, "Über 40 km/h und über 3,5 t: Einstufung wie Lkw (unsicher).");
        return;
    }
    SetClass(c, 24, 24, " (Zugmaschine/selbstfahrende Arbeitsmaschine bis 40 km/h oder bis 3,5 t)");
    if (f.V <= 0)
        AppendNote(c.Note, "Höchstgeschwindigkeit unbekannt – bis 40 km/h angenommen (unsicher).");
    else if (f.V >= 41 && f.M <= 0)
        AppendNote(c.Note, "Über 40 km/h, Gesamtmasse unbekannt – bis 3,5 t angenommen (unsicher).");
    // Informs only: the number of axles is not recorded, so the vehicle keeps its 24-month class.
    if (f.Is({"vt.tractor", "vt.crawler_tractor"}) && f.SpeedIn(1, 20))
        AppendNote(c.Note,
                   "Nur einachsige Zugmaschinen bis 20 km/h sind ausgenommen (Achszahl nicht erfasst).");
}

// One row of the classification; the first row whose condition holds decides. A row either gives
// fixed values (First = Next = 0 means not applicable) or hands over to a branch.
struct TClassRow {
    // A plain function pointer, so the lambdas in the table cannot capture anything and see the
    // vehicle through TFacts alone.
    bool (*When)(const TFacts&);
    int First;
    int Next;
    const char* Bracket;
    const char* Note;
    TSpKind Sp;
    int SpFromAge;
    // When set, ClassFromRow ignores the row's fixed values, so the zeros beside a branch do not
    // mean "not applicable".
    void (*Branch)(const TFacts&, THuClass&);
};

// clang-format off
const TClassRow KClassRows[] = {
    {[](const TFacts& f) { return f.In.PlateKind == pkInsurance; }, 0, 0, " (Versicherungskennzeichen)",
     "Fahrzeuge mit Versicherungskennzeichen unterliegen keiner HU.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.SpeedIn(1, 6); }, 0, 0, "",
     "Fahrzeuge bis 6 km/h sind nicht HU-pflichtig.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) {
         // Catches known low speeds only. A forklift with speed 0 passes on to its own row further
         // down, while the other machines reach TractorBranch.
         return f.SpeedIn(1, 20) &&
                f.Is({"vt.combine", "vt.wheel_loader", "vt.excavator", "vt.telehandler", "vt.forklift"});
     }, 0, 0, "",
     "Selbstfahrende Arbeitsmaschinen und Stapler bis 20 km/h sind nicht HU-pflichtig.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.escooter"}); }, 0, 0, "",
     "E-Scooter (eKFV): Versicherungsplakette, keine HU.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.microcar"}); }, 0, 0, "",
     "Leichtkraftfahrzeug (L6e) mit Versicherungskennzeichen: keine HU.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.forklift"}) && f.V <= 20; }, 0, 0, "",
     "Stapler bis 20 km/h (ohne Angabe angenommen): keine HU nach StVZO (ggf. UVV-Prüfung).", TSpKind::None, 0,
     nullptr},
    {[](const TFacts& f) { return f.Is({"vt.forklift"}); }, 24, 24, " (Stapler über 20 km/h)", "",
     TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.agri_implement", "vt.lawn_tractor", "vt.generator", "vt.boat"}); },
     0, 0, "", "Für diese Fahrzeugart gibt es keine HU nach StVZO (ggf. UVV-Prüfung).", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.other"}); }, 0, 0, "",
     "Unbekannte Fahrzeugart: keine HU-Regel hinterlegt.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) {
         // Has to precede the rows for car, motorhome and van: a car flagged as taxi would
         // otherwise match the plain car row and get 36/24 instead of 12/12 months.
         return f.Is({"vt.car", "vt.car_taxi", "vt.van", "vt.motorhome"}) &&
                (f.In.Taxi || f.In.Ambulance || f.Is({"vt.car_taxi"}));
     }, 12, 12, " (Taxi/Mietwagen/Krankenkraftwagen)", "", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.car"}); }, 36, 24, " (Pkw)", "", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.motorhome"}); }, 0, 0, "", "", TSpKind::None, 0, MotorhomeBranch},
    {[](const TFacts& f) {
         return f.Is({"vt.motorcycle", "vt.light_motorcycle", "vt.scooter", "vt.trike", "vt.quad"});
     }, 24, 24, " (Krafträder, Leichtkrafträder, Roller, Trike, Quad)", "", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.mofa", "vt.moped", "vt.pedelec_s"}); }, 24, 24,
     " (Kleinkrafträder mit amtlichem Kennzeichen wie Krafträder)",
     "Mit Versicherungskennzeichen entfällt die HU; ohne: Einstufung unsicher.", TSpKind::None, 0, nullptr},
    {[](const TFacts& f) { return f.Is({"vt.van"}); }, 0, 0, "", "", TSpKind::None, 0,
     [](const TFacts& f, THuClass& c) {
         TruckWithAssumedMass(f, c, 3500, "Gesamtmasse unbekannt – bis 3,5 t angenommen.");
     }},
    {[](const TFacts& f) { return f.Is({"vt.truck_medium"}); }, 0, 0, "", "", TSpKind::None, 0,
     [](const TFacts& f, THuClass& c) {
         TruckWithAssumedMass(f, c, 7500, "Gesamtmasse unbekannt – bis 7,5 t angenommen.");
     }},
    {[](const TFacts& f) { return f.Is({"vt.truck_heavy"}); }, 0, 0, "", "", TSpKind::None, 0,
     [](const TFacts& f, THuClass& c) {
         // Any value above 12000 selects the same class in TruckRule, so the exact figure does not
         // matter.
         TruckWithAssumedMass(f, c, 18000, "Gesamtmasse unbekannt – über 12 t angenommen.");
     }},
    {[](const TFacts& f) { return f.Is({"vt.tractor_unit"}); }, 0, 0, "", "", TSpKind::None, 0,
     [](const TFacts&, THuClass& c) {
         // Semi-trailer tractors pull heavy trailers; their own mass says little about the class.
         TruckRule(18000, c);
         // Added even when a mass was entered, because this row does not read it.
         AppendNote(c.Note, "Sattelzugmaschine: Einstufung über 12 t angenommen.");
     }},
    {[](const TFacts& f) { return f.Is({"vt.bus", "vt.bus_small"}); }, 12, 12,
     " (Kraftomnibus) + Anl. VIIIa (SP)", "SP-Rhythmus Bus: Auslegung prüfen.", TSpKind::Bus, 0, nullptr},
    {[](const TFacts& f) {
         return f.Is({"vt.trailer_light", "vt.trailer", "vt.caravan", "vt.trailer_heavy", "vt.semitrailer",
                      "vt.agri_trailer"});
     }, 0, 0, "", "", TSpKind::None, 0, TrailerBranch},
    {[](const TFacts& f) {
         // Combines, loaders, excavators and telehandlers arrive here only with unknown speed or
         // more than 20 km/h; the earlier row has taken the slower ones.
         return f.Is({"vt.tractor", "vt.crawler_tractor", "vt.combine", "vt.wheel_loader", "vt.excavator",
                      "vt.telehandler"});
     }, 0, 0, "", "", TSpKind::None, 0, TractorBranch},
    {[](const TFacts&) { return true; }, 0, 0, "",
     "Fahrzeugart nicht zugeordnet: keine HU-Regel hinterlegt.", TSpKind::None, 0, nullptr},
};
// clang-format on

THuClass ClassFromRow(const TClassRow& row, const TFacts& facts) {
    THuClass c;
    // The branch fills in the whole class, including its rule and notes, so nothing from the row
    // may be added afterwards.
    if (row.Branch) {
        row.Branch(facts, c);
        return c;
    }
    if (row.First > 0) {
        SetClass(c, row.First, row.Next, row.Bracket);
        SetSafetyCheck(c, row.Sp, row.SpFromAge);
    } else {
        // Applicable stays false, yet the rule is still cited so the result can explain why no
        // inspection is due.
        c.Rule = QString::fromUtf8(KBaseRule) + QString::fromUtf8(row.Bracket);
    }
    // Reads the first character, so a row without a note needs an empty string, not nullptr.
    if (*row.Note)
        AppendNote(c.Note, row.Note);
    return c;
}

THuClass Classify(const TFacts& facts) {
    for (const auto& row : KClassRows)
        if (row.When(facts))
            return ClassFromRow(row, facts);
    return {}; // unreachable: the last row matches everything
}

// Letting a vehicle out without driver shortens the intervals to a year, unless the rental runs
// for a year or longer; taxis and ambulances already have the yearly rhythm.
void ApplyRental(const TFacts& f, THuClass& c) {
    // Taxis and ambulances are skipped so that their rule text does not gain a rental suffix.
    if (!c.Applicable || !f.In.RentalWithoutDriver || f.In.Taxi || f.In.Ambulance || f.Is({"vt.car_taxi"}))
        return;
    if (f.In.RentalLongTerm) {
        AppendNote(c.Note, "Vermietung ohne Fahrer mit Mietdauer ab 1 Jahr: reguläre Fristen.");
        return;
    }
    // Overrides the intervals only: a car goes from 36/24 to 12/12 months, while any safety check
    // settings stay as classified.
    c.FirstMonths = 12;
    c.NextMonths = 12;
    c.Rule += QString::fromUtf8(" – Vermietung ohne Fahrer: 12 Monate");
    AppendNote(c.Note, "Vermietung ohne Fahrer: 12 Monate (bei Mietdauer ab 1 Jahr reguläre Fristen).");
}

// Counts calendar months and ignores days: first registered in March 2015 and inspected in March
// 2021 gives 72. With no inspection yet the result is 0, so the vehicle is classed as new.
int AgeAtLastInspection(const TKXHuInput& in) {
    if (in.FirstRegistration > 0 && in.LastInspection > 0)
        return MonthIndex(in.LastInspection) - MonthIndex(in.FirstRegistration);
    if (in.LastInspection > 0)
        return KAgeUnknownButOld;
    return 0;
}

// Half-way between two main inspections, but not before the vehicle reaches the class's age.
TDate TruckSafetyCheck(const TKXHuInput& in, const THuClass& c, int dueMonth) {
    int month = dueMonth - 6;
    if (in.FirstRegistration > 0) {
        const int earliest = MonthIndex(in.FirstRegistration) + c.SpFromAgeMonths;
        // Whole years keep the half-year offset. For 18 t, registered January 2020 and never
        // inspected, the main inspection is due January 2021; the check starts at July 2020 and
        // moves past the 24-month limit of January 2022 to July 2022.
        while (month < earliest)
            month += 12;
    }
    return LastDayOfMonthIndex(month);
}

// Buses: one check between the inspections up to the age of three years, then quarterly; the
// date shown is the next one that has not passed yet.
TDate BusSafetyCheck(const TKXHuInput& in, int dueMonth, TDate today) {
    if (in.FirstRegistration <= 0)
        return KNoDate;
    // Age at the start of the current interval, as buses run on 12 months. Registered March 2020
    // and due March 2023 gives 24, so the check falls in September 2022.
    const int age = dueMonth - 12 - MonthIndex(in.FirstRegistration);
    if (age < 12)
        return KNoDate;
    if (age <= 35)
        return LastDayOfMonthIndex(dueMonth - 6);
    // Runs from the earliest date to the latest, so the first match is the nearest. Due March 2025
    // gives June, September and December 2024; on 10 August 2024 the answer is 30 September.
    for (int back : {9, 6, 3}) {
        const TDate candidate = LastDayOfMonthIndex(dueMonth - back);
        if (candidate >= today)
            return candidate;
    }
    // All three dates have passed, so the last one is returned and shows as overdue.
    return LastDayOfMonthIndex(dueMonth - 3);
}

// A season may run over the new year: from 11 to 2 includes December and January but not May,
// hence the "or" when from is greater than to.
bool MonthInSeason(int month, int from, int to) {
    if (from <= to)
        return month >= from && month <= to;
    return month >= from || month <= to;
}

// A seasonal plate cannot be inspected while off the road: a date outside the season moves to
// the end of the season's first month.
bool ShiftIntoSeason(TDate& date, int from, int to) {
    int index = MonthIndex(date);
    if (MonthInSeason(index % 12 + 1, from, to))
        return false;
    // Ends only if from lies between 1 and 12, which ComputeDueDate checks first. With a season
    // from April to October, a date in November 2024 moves to 30 April 2025.
    do
        ++index;
    while (index % 12 + 1 != from);
    date = LastDayOfMonthIndex(index);
    return true;
}

bool ValidMonth(int month) {
    return month >= 1 && month <= 12;
}

// Expects an applicable class and a result that already holds the class's note, since further
// sentences are appended to it. Applicable is set only once a due date exists; with neither date
// known, just a note is added.
void ComputeDueDate(const TFacts& f, const THuClass& c, TKXHuResult& result, TDate today) {
    const TKXHuInput& in = f.In;
    if (in.FirstRegistration <= 0 && in.LastInspection <= 0) {
        AppendNote(result.Note, "Erstzulassung oder letzte Prüfung erforderlich.");
        return;
    }
    int dueMonth;
    // The last inspection takes precedence; FirstMonths counts only while there is none. A car
    // registered in May 2022 is due in May 2025, and after an inspection that month, in May 2027.
    if (in.LastInspection > 0) {
        dueMonth = MonthIndex(in.LastInspection) + c.NextMonths;
        result.IntervalMonths = c.NextMonths;
        if (in.FirstRegistration <= 0 && f.Is({"vt.motorhome"}) && c.NextMonths == 12)
            AppendNote(result.Note, "Erstzulassung fehlt – Alter unbekannt, späte Stufe angenommen.");
    } else {
        dueMonth = MonthIndex(in.FirstRegistration) + c.FirstMonths;
        result.IntervalMonths = c.FirstMonths;
    }
    result.NextDue = LastDayOfMonthIndex(dueMonth);
    result.Applicable = true;
    // Works from dueMonth, not from NextDue, so the season shift below moves each date separately
    // and does not distort the half-year spacing.
    if (c.Sp == TSpKind::TruckTrailer)
        result.NextSafetyCheck = TruckSafetyCheck(in, c, dueMonth);
    else if (c.Sp == TSpKind::Bus)
        result.NextSafetyCheck = BusSafetyCheck(in, dueMonth, today);

    // Without two valid months there is no season, and the dates stay as calculated.
    if (!ValidMonth(in.SeasonFromMonth) || !ValidMonth(in.SeasonToMonth))
        return;
    if (ShiftIntoSeason(result.NextDue, in.SeasonFromMonth, in.SeasonToMonth))
        AppendNote(result.Note, "Saisonkennzeichen: Fälligkeit liegt außerhalb der Saison und rückt in den "
                                "ersten Monat der nächsten Saison.");
    if (result.NextSafetyCheck > 0 &&
        ShiftIntoSeason(result.NextSafetyCheck, in.SeasonFromMonth, in.SeasonToMonth))
        AppendNote(result.Note, "Saisonkennzeichen: SP rückt in den ersten Monat der nächsten Saison.");
}

} // namespace

// Rule and note are copied before ComputeDueDate because it appends to result.Note; copying later
// would erase its sentences. They are also filled in when no inspection is required. ApplyRental
// must follow Classify, whose intervals it overrides.
void NextMainInspectionDE(const TKXHuInput& input, TKXHuResult& result, TDate today) {
    const TFacts facts{input, input.VehicleTypeKey, input.VmaxKmh, input.MassTotalKg,
                       AgeAtLastInspection(input)};
    THuClass c = Classify(facts);
    ApplyRental(facts, c);
    result.Rule = c.Rule;
    result.Note = c.Note;
    if (c.Applicable)
        ComputeDueDate(facts, c, result, today);
}

} // namespace kx::deadlines
