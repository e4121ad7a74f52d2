// KX.Deadlines: the Austrian periodic inspection (KFG § 57a, "Pickerl") with the old 3-2-1 rhythm,
// the new 4-2-2-2-1 rhythm from 19 May 2027, the transition rules and the tolerance window.

#include "logic/DeadlinesRules.h"

#include "core/Text.h"

#include <algorithm>
#include <optional>

namespace kx::deadlines {

namespace {

// Computes when an Austrian vehicle is next due for its § 57a inspection, along with the rule
// text, German notes and the tolerance window. NextMainInspectionAT sorts the vehicle into a class
// through a first-match table, then sends cars to staged arithmetic and the other classes that are
// subject to inspection to a fixed rhythm. Both paths calculate with month indexes (year times 12
// plus month minus one), which become dates only at the end. Notes are added to the caller's
// result as the steps run, so their order follows the order of the calls.
enum class TAtClass { NotSubject, PassengerCar, AgriTrailer, Yearly, Historic };
// Old is 3-2-1, New is 4-2-2-2-1, and Transition serves a car registered before the new law that
// already has an inspection to count from.
enum class TAtMode { Old, New, Transition };

// The amended law applies from this day; the old one up to the day before.
const TDate KNewLawFrom = EncodeDate(2027, 5, 19);
// Compared with the last day of a due month, so April 2027 is the last due month under the plain
// old rule; May 2027 ends on the 31st and lies past it.
const TDate KOldLawUntil = EncodeDate(2027, 5, 18);
// Due months up to July 2027 keep the old window; August to October 2027 end with November 2027.
constexpr int KLastOldWindowMonth = 24330; // July 2027
constexpr int KLastBridgeMonth = 24333;    // October 2027
// Without this bridge an August 2027 due date would get a window ending on 31 August, although the
// one for July 2027 still runs to 30 November.
const TDate KBridgeWindowEnd = EncodeDate(2027, 11, 30);

// The rule texts and notes must match the German side of the tables behind TranslateDeadlineText
// character for character; a reworded one would stay German in the English view. This one has no
// entry there and passes through unchanged.
const char* const KRuleOld = "KFG § 57a (3-2-1)";
const char* const KRuleOldUntilSticker = "KFG § 57a iVm § 132 Abs. 37 (3-2-1 bis zur Austauschplakette)";
const char* const KRuleTransition =
    "KFG § 57a idF BGBl. I 79/2026 (Übergang: letzte + 2 Jahre, spätestens 10 Jahre nach EZ)";
const char* const KRuleNew = "KFG § 57a idF BGBl. I 79/2026 (4-2-2-2-1)";

// The input under short names for the class rows. It holds a reference, so the input must outlive
// it. A V (km/h) or M (kg) of 0 means unknown.
struct TFacts {
    const TKXHuInput& In;
    QString T;
    int V;
    int M;

    bool Is(std::initializer_list<const char*> keys) const { return TypeIn(T, keys); }
    // Inclusive at both ends. The exemption tests pass 1 as the lower bound so that an unknown
    // speed of 0 does not count as slow.
    bool SpeedIn(int low, int high) const { return V >= low && V <= high; }
};

// ---- Classification ----

TAtClass Motorhome(const TFacts& f, QString& note) {
    // Unknown mass has to be settled first: 0 would also pass the 3,500 kg test below, but without
    // the note about the assumption.
    if (f.M <= 0) {
        AppendNote(note, "Gesamtmasse unbekannt – bis 3,5 t (M1) angenommen.");
        return TAtClass::PassengerCar;
    }
    if (f.M <= 3500)
        return TAtClass::PassengerCar;
    // Accepts the class with or without its prefix and in either letter case: "EG.M1" becomes
    // "eg.m1", then "m1". Lowercasing must precede the prefix test.
    QString ecClass = AsciiLower(f.In.EgClass.trimmed());
    if (ecClass.startsWith(QLatin1String("eg.")))
        ecClass.remove(0, 3);
    if (ecClass == QLatin1String("m1")) {
        AppendNote(note, "Wohnmobil über 3,5 t mit EG-Klasse M1: wie Pkw (Annahme).");
        return TAtClass::PassengerCar;
    }
    // A known class other than M1 is yearly too, but gets no note because nothing was assumed.
    if (ecClass.isEmpty())
        AppendNote(note,
                   "Wohnmobil über 3,5 t, EG-Klasse unbekannt – jährlich angenommen (bei M1: wie Pkw).");
    return TAtClass::Yearly;
}

TAtClass Trailer(const TFacts& f, QString& note) {
    if (f.SpeedIn(1, 25)) {
        AppendNote(note, "Anhänger bis 25 km/h: nicht prüfpflichtig.");
        return TAtClass::NotSubject;
    }
    // Heavy trailers are taken as heavy when the mass is missing; lighter ones as light.
    const bool heavyType = f.Is({"vt.trailer_heavy", "vt.semitrailer"});
    // With an unknown mass a semitrailer is yearly while a caravan follows the car rhythm; at a
    // known 3,000 kg both follow the car rhythm.
    const bool yearly = heavyType ? (f.M <= 0 || f.M > 3500) : f.M > 3500;
    return yearly ? TAtClass::Yearly : TAtClass::PassengerCar;
}

// Three speed bands: up to exemptUpTo not subject, from 41 km/h the fast class, in between the
// middle class. An unknown speed also takes the middle class, with unknownNote. A tractor is
// exempt at 25 km/h, follows the car rhythm at 40 and is yearly at 50.
TAtClass SlowVehicle(const TFacts& f, QString& note, int exemptUpTo, const char* exemptNote,
                     const char* unknownNote, TAtClass fast, TAtClass middle) {
    if (f.SpeedIn(1, exemptUpTo)) {
        AppendNote(note, exemptNote);
        return TAtClass::NotSubject;
    }
    if (f.V >= 41)
        return fast;
    if (f.V <= 0)
        AppendNote(note, unknownNote);
    return middle;
}

// One row of the classification; the first row whose condition holds decides.
struct TClassRow {
    // Plain function pointers, so the lambdas in the table cannot capture; what a row needs has to
    // come through TFacts.
    bool (*When)(const TFacts&);
    TAtClass (*Classify)(const TFacts&, QString& note);
};

// clang-format off
const TClassRow KClassRows[] = {
    {[](const TFacts& f) {
         return f.Is({"vt.car", "vt.microcar", "vt.motorcycle", "vt.light_motorcycle", "vt.scooter", "vt.trike",
                      "vt.quad", "vt.mofa", "vt.moped", "vt.pedelec_s"});
     },
     [](const TFacts& f, QString& note) {
         if (f.Is({"vt.mofa", "vt.moped", "vt.pedelec_s"}))
             AppendNote(note, "Klasse L (Mofa/Moped/S-Pedelec): Prüfpflicht im Einzelfall prüfen.");
         return TAtClass::PassengerCar;
     }},
    {[](const TFacts& f) { return f.Is({"vt.car_taxi"}); },
     [](const TFacts&, QString&) { return TAtClass::Yearly; }},
    {[](const TFacts& f) { return f.Is({"vt.motorhome"}); }, Motorhome},
    {[](const TFacts& f) {
         return f.Is({"vt.van", "vt.truck_medium", "vt.truck_heavy", "vt.tractor_unit", "vt.bus_small", "vt.bus"});
     },
     [](const TFacts& f, QString& note) {
         if (f.Is({"vt.van"}))
             AppendNote(note, "Lieferwagen bis 3,5 t: Intervall nach Vorgabe \"übrige Kfz\" (jährlich); "
                              "Abweichung möglich.");
         return TAtClass::Yearly;
     }},
    {[](const TFacts& f) {
         return f.Is({"vt.trailer_light", "vt.trailer", "vt.caravan", "vt.trailer_heavy", "vt.semitrailer"});
     }, Trailer},
    {[](const TFacts& f) { return f.Is({"vt.tractor", "vt.crawler_tractor"}); },
     [](const TFacts& f, QString& note) {
         return SlowVehicle(f, note, 25, "Zugmaschinen bis 25 km/h: nicht prüfpflichtig.",
                            "Höchstgeschwindigkeit unbekannt – über 25 bis 40 km/h angenommen (unsicher).",
                            TAtClass::Yearly, TAtClass::PassengerCar);
     }},
    {[](const TFacts& f) { return f.Is({"vt.combine", "vt.wheel_loader", "vt.excavator", "vt.telehandler"}); },
     [](const TFacts& f, QString& note) {
         return SlowVehicle(f, note, 30, "Selbstfahrende Arbeitsmaschinen bis 30 km/h: nicht prüfpflichtig.",
                            "Höchstgeschwindigkeit unbekannt – über 30 bis 40 km/h angenommen (unsicher).",
                            TAtClass::Yearly, TAtClass::PassengerCar);
     }},
    {[](const TFacts& f) { return f.Is({"vt.agri_trailer"}); },
     [](const TFacts& f, QString& note) {
         return SlowVehicle(f, note, 25, "Anhänger bis 25 km/h: nicht prüfpflichtig.",
                            "Höchstgeschwindigkeit unbekannt – 25 bis 40 km/h angenommen (unsicher).",
                            TAtClass::PassengerCar, TAtClass::AgriTrailer);
     }},
    {[](const TFacts&) { return true; },
     [](const TFacts&, QString& note) {
         // This row accepts every key and must stay last, since a row below it would never be
         // reached.
         AppendNote(note, "Für diese Fahrzeugart gibt es keine Prüfung nach § 57a KFG.");
         return TAtClass::NotSubject;
     }},
};
// clang-format on

TAtClass Classify(const TFacts& facts, QString& note) {
    TAtClass cls = TAtClass::NotSubject;
    for (const auto& row : KClassRows)
        if (row.When(facts)) {
            cls = row.Classify(facts, note);
            break;
        }
    // Taxi and ambulance use tightens only the car rhythm. The historic plate is tested afterwards
    // and therefore wins: a historic taxi ends as Historic, not Yearly.
    if (cls == TAtClass::PassengerCar && (facts.In.Taxi || facts.In.Ambulance))
        cls = TAtClass::Yearly;
    if (cls != TAtClass::NotSubject && facts.In.PlateKind == pkHistoric)
        cls = TAtClass::Historic;
    return cls;
}

// ---- Month arithmetic ----

// The first month index at or after x that has the same calendar month as f.
int FirstWithMonthOf(int f, int x) {
    const int diff = x - f;
    // Rounds the gap up to whole years. Integer division truncates toward zero, so each sign needs
    // its own form: 13 months give 2 years, -13 months give -1.
    const int years = diff >= 0 ? (diff + 11) / 12 : -((-diff) / 12);
    return f + years * 12;
}

struct TWindow {
    TDate From;
    TDate To;
    bool Contains(TDate date) const { return date >= From && date <= To; }
};

// Historic vehicles and farm trailers share the car windows, which depend on the due month. July
// 2027 gives 1 June to 30 November 2027, September 2027 gives 1 August to 30 November, and
// November 2027 gives 1 July to 30 November.
TWindow WindowOf(int dueMonth, bool yearly) {
    if (yearly)
        return {FirstDayOfMonthIndex(dueMonth - 3), LastDayOfMonthIndex(dueMonth)};
    if (dueMonth <= KLastOldWindowMonth)
        return {FirstDayOfMonthIndex(dueMonth - 1), LastDayOfMonthIndex(dueMonth + 4)};
    if (dueMonth <= KLastBridgeMonth)
        return {FirstDayOfMonthIndex(dueMonth - 1), KBridgeWindowEnd};
    return {FirstDayOfMonthIndex(dueMonth - 4), LastDayOfMonthIndex(dueMonth)};
}

// Months the window opens ahead of the due month: 3 for yearly vehicles, otherwise 1 up to October
// 2027 and 4 after that.
int LeadOf(int dueMonth, bool yearly) {
    return dueMonth - MonthIndex(WindowOf(dueMonth, yearly).From);
}

// The due month for which an inspection on this date counted as on time.
std::optional<int> AnchorOf(TDate inspection, int f, bool yearly) {
    // No window runs more than four months past its due month, so the search can start five months
    // back. Registered May 2020 and inspected 20 August 2023: it starts at March 2023 and finds
    // May 2023, whose window of 1 April to 30 September contains the date.
    const int first = FirstWithMonthOf(f, MonthIndex(inspection) - 5);
    // A candidate must lie after f because the registration month itself is not a due month.
    for (int candidate : {first, first + 12})
        if (candidate > f && WindowOf(candidate, yearly).Contains(inspection))
            return candidate;
    return std::nullopt;
}

// Stage ages (months since first registration): the next stage n and the previous stage p.
struct TStage {
    int Next;
    // 0 means that no stage has been reached yet.
    int Previous;
};

// An age equal to a stage counts as having reached it. Under the old law 36 leads to 60 and 60 to
// 72; under the new law 48 leads to 72, 96 to 120 and 120 to 132.
TStage StageOf(int age, TAtMode mode) {
    if (mode == TAtMode::Old) {
        if (age <= 35)
            return {36, 0};
        if (age <= 59)
            return {60, 36};
        return {(age / 12) * 12 + 12, (age / 12) * 12};
    }
    if (age <= 47)
        return {48, 0};
    if (age <= 119)
        return {(age / 24) * 24 + 24, (age / 24) * 24};
    return {(age / 12) * 12 + 12, (age / 12) * 12};
}

// The transition runs "last inspection + 2 years, at the latest 10 years after registration",
// then yearly.
constexpr int KTransitionCapMonths = 120;

// Needs a first registration. An inspection inside a tolerance window counts from its due month,
// so using the window does not shift the rhythm; one outside counts from its own month.
int PassengerCarDue(const TKXHuInput& in, TAtMode mode) {
    const int f = MonthIndex(in.FirstRegistration);
    if (in.LastInspection <= 0)
        return f + (mode == TAtMode::Old ? 36 : 48);
    const int l = MonthIndex(in.LastInspection);
    if (const auto anchor = AnchorOf(in.LastInspection, f, false)) {
        const int age = *anchor - f;
        if (mode != TAtMode::Transition)
            return f + StageOf(age, mode).Next;
        // An anchor 108 months after registration would lead to 132, but the cap pulls it back to
        // 120. From 120 on the step is 12 months.
        return age >= KTransitionCapMonths ? *anchor + 12 : std::min(*anchor + 24, f + KTransitionCapMonths);
    }
    const int age = l - f;
    int step;
    if (mode == TAtMode::Transition) {
        step = age < KTransitionCapMonths ? 24 : 12;
    } else {
        const TStage stage = StageOf(age, mode);
        // An inspection this early does not move the first due date, which stays 36 or 48 months
        // after registration.
        if (stage.Previous == 0)
            return f + stage.Next;
        step = stage.Next - stage.Previous;
    }
    const int target = l + step;
    // The lead is taken off before rounding up, so a target shortly after the registration month
    // still lands in it. Old law, registered May 2015, inspected January 2023: target January
    // 2024, less 1 is December 2023, which rounds up to May 2024.
    const int due = FirstWithMonthOf(f, target - LeadOf(target, false));
    if (mode == TAtMode::Transition && age < KTransitionCapMonths)
        return std::min(due, f + KTransitionCapMonths);
    return due;
}

int RhythmDue(const TKXHuInput& in, int interval, bool yearly) {
    const int f = MonthIndex(in.FirstRegistration);
    // Yearly, registered March 2020: an inspection on 10 January 2024 lies in the window for March
    // 2024 and gives March 2025. One in April 2024 misses it; April 2025 less 3 is January 2025,
    // which also rounds up to March 2025.
    if (const auto anchor = AnchorOf(in.LastInspection, f, yearly))
        return *anchor + interval;
    const int target = MonthIndex(in.LastInspection) + interval;
    return FirstWithMonthOf(f, target - LeadOf(target, yearly));
}

// ---- Due date ----

bool NewLawApplies(const TKXHuInput& in) {
    return in.AtReplacementPlate || in.LastInspection >= KNewLawFrom || in.FirstRegistration >= KNewLawFrom;
}

int PassengerCarDueWithRule(const TKXHuInput& in, TKXHuResult& result) {
    const bool hasFirst = in.FirstRegistration > 0;
    const bool hasLast = in.LastInspection > 0;
    const bool newLaw = NewLawApplies(in);
    // An older car without an inspection gets here only through its replacement sticker. With no
    // inspection to add two years to, it takes the first new stage of 48 months.
    if (hasFirst && (in.FirstRegistration >= KNewLawFrom || (newLaw && !hasLast))) {
        result.Rule = QString::fromUtf8(KRuleNew);
        return PassengerCarDue(in, TAtMode::New);
    }
    if (hasFirst && newLaw) {
        result.Rule = QString::fromUtf8(KRuleTransition);
        return PassengerCarDue(in, TAtMode::Transition);
    }
    if (hasFirst) {
        const int due = PassengerCarDue(in, TAtMode::Old);
        if (LastDayOfMonthIndex(due) <= KOldLawUntil) {
            result.Rule = QString::fromUtf8(KRuleOld);
            return due;
        }
        // Until the replacement sticker is attached the old date stays binding; the note tells the
        // date the sticker would bring.
        result.Rule = QString::fromUtf8(KRuleOldUntilSticker);
        // Registered June 2024 without an inspection: the old rule gives June 2027, which stays
        // binding, and the note names 30 June 2028, 48 months after registration.
        const int withSticker = PassengerCarDue(in, hasLast ? TAtMode::Transition : TAtMode::New);
        AppendNote(result.Note,
                   QString::fromUtf8("Bis zur Anbringung der Austauschplakette gilt der alte Termin "
                                     "(§ 132 Abs. 37 KFG); mit Austauschplakette: %1.")
                       .arg(DottedDate(LastDayOfMonthIndex(withSticker))));
        return due;
    }
    const int l = MonthIndex(in.LastInspection);
    if (newLaw) {
        result.Rule = QString::fromUtf8(KRuleTransition);
        AppendNote(result.Note, "Erstzulassung fehlt – Übergangsregel letzte Prüfung + 2 Jahre angenommen "
                                "(ab 10 Jahren jährlich).");
        return l + 24;
    }
    result.Rule = QString::fromUtf8(KRuleOld);
    AppendNote(result.Note, "Erstzulassung fehlt – jährliche Stufe angenommen.");
    return l + 12;
}

// The yearly, historic and agricultural-trailer classes: rule text, interval after an inspection
// and the first interval after registration.
struct TRhythmClass {
    TAtClass Class;
    const char* Rule;
    int Interval;
    int FirstMonths;
};

const TRhythmClass KRhythmClasses[] = {
    {TAtClass::Yearly, "KFG § 57a (jährlich)", 12, 12},
    {TAtClass::Historic, "KFG § 57a (historische Fahrzeuge: alle 2 Jahre)", 24, 24},
    {TAtClass::AgriTrailer, "KFG § 57a (landw. Anhänger 25–40 km/h: 3 Jahre, dann alle 2 Jahre)", 24, 36},
};

int RhythmDueWithRule(const TKXHuInput& in, TAtClass cls, TKXHuResult& result) {
    // The first row is the fallback, so a class added without a row of its own would be treated as
    // yearly.
    const TRhythmClass* rhythm = &KRhythmClasses[0];
    for (const auto& row : KRhythmClasses)
        if (row.Class == cls)
            rhythm = &row;
    result.Rule = QString::fromUtf8(rhythm->Rule);
    const bool yearly = cls == TAtClass::Yearly;
    if (in.LastInspection > 0)
        return in.FirstRegistration > 0 ? RhythmDue(in, rhythm->Interval, yearly)
                                        : MonthIndex(in.LastInspection) + rhythm->Interval;
    return MonthIndex(in.FirstRegistration) + rhythm->FirstMonths;
}

} // namespace

// Expects a result with its default values: Applicable is only ever set to true here, so both
// early returns rely on it being false already.
void NextMainInspectionAT(const TKXHuInput& input, TKXHuResult& result) {
    const TFacts facts{input, input.VehicleTypeKey, input.VmaxKmh, input.MassTotalKg};
    const TAtClass cls = Classify(facts, result.Note);
    if (cls == TAtClass::NotSubject) {
        result.Rule = QString::fromUtf8("KFG § 57a (nicht prüfpflichtig)");
        return;
    }
    if (input.FirstRegistration <= 0 && input.LastInspection <= 0) {
        result.Rule = QString::fromUtf8("KFG § 57a");
        AppendNote(result.Note, "Erstzulassung oder letzte Prüfung erforderlich.");
        return;
    }
    const int due = cls == TAtClass::PassengerCar ? PassengerCarDueWithRule(input, result)
                                                  : RhythmDueWithRule(input, cls, result);
    result.Applicable = true;
    result.NextDue = LastDayOfMonthIndex(due);
    const TDate reference = input.LastInspection > 0 ? input.LastInspection : input.FirstRegistration;
    // Can differ from the legal interval, as it counts from the actual inspection month.
    // Registered May 2020 and inspected August 2023, the old rule gives May 2025, hence 21 months
    // and not 24.
    result.IntervalMonths = due - MonthIndex(reference);
    const TWindow window = WindowOf(due, cls == TAtClass::Yearly);
    result.ToleranceFrom = window.From;
    result.ToleranceTo = window.To;
    AppendNote(result.Note, "BGBl. I 79/2026 (kundgemacht 29.07.2026), § 57a Abs. 3 nF ab 19.05.2027.");
}

} // namespace kx::deadlines
