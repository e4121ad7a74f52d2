// KX.Deadlines: the Swiss periodic vehicle inspection (VTS Art. 33, cantonal "MFK"), driven by a
// table of seven classes with three intervals each.

#include "logic/DeadlinesRules.h"

namespace kx::deadlines {

namespace {

// Lies outside the class numbers 1 to 7 and must not reach ClassData, so NextMainInspectionCH
// returns on it first.
constexpr int KNotSubject = 0;
constexpr int KVeteranClass = 7;

// A = months from first registration to the first test, B = to the second, C = after that.
struct TSwissClass {
    int A;
    int B;
    int C;
    const char* Text;
};

// clang-format off
const TSwissClass KSwissClasses[] = {
    {60, 36, 24, "Personenwagen/Motorräder/Leichtmotorfahrzeuge/Transportanhänger: 5-3-2"},
    {48, 36, 24, "Lieferwagen/Kleinbus/Wohnmobil/Lastwagen bis 45 km/h: 4-3-2"},
    {24, 24, 12, "Lastwagen über 45 km/h/Sattelschlepper/Sachentransportanhänger über 3,5 t: 2-2-1"},
    {12, 12, 12, "Gesellschaftswagen/Taxi: 1 Jahr, dann jährlich"},
    {60, 36, 36, "gewerbliche Arbeitsmaschinen/gewerblicher Traktor: 5-3-3"},
    {60, 60, 60, "landwirtschaftliche Fahrzeuge: 5-5-5"},
    {72, 72, 72, "Veteranen: 6 Jahre"},
};
// clang-format on

const TSwissClass& ClassData(int cls) {
    // Class numbers are positions in KSwissClasses counted from 1, so moving a row there changes
    // what the numbers returned by the classification mean. The argument must be 1 to 7.
    return KSwissClasses[cls - 1];
}

struct TSwissFacts {
    // A reference, so the facts must not outlive the input they were built from.
    const TKXHuInput& In;
    QString T;
    int V;
    int M;

    bool Is(std::initializer_list<const char*> keys) const { return TypeIn(T, keys); }
};

// Decides by mass first, then by caravan, and by speed only for what is left over 3.5 t. A
// semitrailer without mass and speed is taken as 12000 kg and over 45 km/h, which gives class 3
// and two notes.
int TrailerClass(const TSwissFacts& f, QString& note) {
    int mass = f.M;
    if (mass <= 0) {
        // The assumed masses fall on the limits tested below: 750 still counts as not subject,
        // 3500 still as class 1, while 12000 passes both and goes on to the speed test.
        mass = f.Is({"vt.trailer_light"}) ? 750 : f.Is({"vt.trailer_heavy", "vt.semitrailer"}) ? 12000 : 3500;
        AppendNote(note, MassAssumedNote(mass));
    }
    if (mass <= 750) {
        AppendNote(note, "Anhänger bis 0,75 t sind nicht periodisch prüfpflichtig.");
        return KNotSubject;
    }
    if (mass <= 3500) {
        if (f.Is({"vt.caravan"}))
            AppendNote(note, "Wohnanhänger: Einstufung als Transportanhänger (unsicher).");
        return 1;
    }
    // Tested before the speed, so that a heavy caravan stays in class 1 even when its speed is
    // unknown.
    if (f.Is({"vt.caravan"})) {
        AppendNote(note, "Wohnanhänger über 3,5 t: wie Personenwagen 5-3-2.");
        return 1;
    }
    if (f.V <= 0 || f.V > 45) {
        if (f.V <= 0)
            AppendNote(note, "Höchstgeschwindigkeit unbekannt – über 45 km/h angenommen.");
        return 3;
    }
    AppendNote(note, "Anhänger über 3,5 t bis 45 km/h: 5-3-2.");
    return 1;
}

// One row of the classification; the first row whose condition holds decides.
struct TSwissClassRow {
    // Plain function pointers, so the lambdas in the table can't capture anything and get all they
    // need from the facts.
    bool (*When)(const TSwissFacts&);
    int (*Classify)(const TSwissFacts&, QString& note);
};

// clang-format off
const TSwissClassRow KSwissClassRows[] = {
    {[](const TSwissFacts& f) {
         // The taxi flag moves these types to the yearly class 4; vt.car_taxi gets there through
         // the next row without the flag.
         return f.Is({"vt.car", "vt.microcar", "vt.motorcycle", "vt.light_motorcycle", "vt.scooter", "vt.trike",
                      "vt.quad"});
     },
     [](const TSwissFacts& f, QString&) { return f.In.Taxi ? 4 : 1; }},
    {[](const TSwissFacts& f) { return f.Is({"vt.car_taxi", "vt.bus"}); },
     [](const TSwissFacts&, QString&) { return 4; }},
    {[](const TSwissFacts& f) { return f.Is({"vt.van", "vt.bus_small", "vt.motorhome"}); },
     [](const TSwissFacts&, QString&) { return 2; }},
    {[](const TSwissFacts& f) { return f.Is({"vt.truck_medium", "vt.truck_heavy", "vt.tractor_unit"}); },
     [](const TSwissFacts& f, QString& note) {
         if (f.V <= 0)
             AppendNote(note, "Höchstgeschwindigkeit unbekannt – über 45 km/h angenommen.");
         // 45 km/h still gives class 2 (48, 36, 24 months), while 46 or an unknown speed gives the
         // stricter class 3 (24, 24, 12).
         return f.V >= 1 && f.V <= 45 ? 2 : 3;
     }},
    {[](const TSwissFacts& f) {
         return f.Is({"vt.trailer_light", "vt.trailer", "vt.caravan", "vt.trailer_heavy", "vt.semitrailer"});
     }, TrailerClass},
    {[](const TSwissFacts& f) { return f.Is({"vt.tractor", "vt.crawler_tractor", "vt.agri_trailer", "vt.combine"}); },
     [](const TSwissFacts& f, QString& note) {
         if (f.Is({"vt.combine"}))
             AppendNote(note, "Mähdrescher: Einstufung als landwirtschaftliches Fahrzeug (unsicher).");
         else if (f.Is({"vt.tractor", "vt.crawler_tractor"}))
             AppendNote(note, "Gewerblicher Traktor: 5-3-3.");
         return 6;
     }},
    {[](const TSwissFacts& f) { return f.Is({"vt.wheel_loader", "vt.excavator", "vt.telehandler"}); },
     [](const TSwissFacts&, QString&) { return 5; }},
    {[](const TSwissFacts& f) { return f.Is({"vt.mofa", "vt.moped", "vt.pedelec_s", "vt.escooter"}); },
     [](const TSwissFacts&, QString& note) {
         AppendNote(note, "Motorfahrräder/E-Scooter: keine periodische Prüfung (unsicher, kantonal prüfen).");
         return KNotSubject;
     }},
    {[](const TSwissFacts&) { return true; },
     [](const TSwissFacts&, QString& note) {
         // This row accepts every type, so it must stay last; a row placed after it would never be
         // reached.
         AppendNote(note, "Für diese Fahrzeugart ist keine periodische Prüfung nach VTS Art. 33 hinterlegt.");
         return KNotSubject;
     }},
};
// clang-format on

int Classify(const TSwissFacts& facts, QString& note) {
    int cls = KNotSubject;
    for (const auto& row : KSwissClassRows)
        if (row.When(facts)) {
            cls = row.Classify(facts, note);
            break;
        }
    // Runs after the table and overrides any result, even "not subject": a moped with a historic
    // plate becomes class 7 and keeps the note its own row has already added.
    if (facts.In.PlateKind == pkHistoric) {
        cls = KVeteranClass;
        AppendNote(note, "Veteranen: Frist kantonal unterschiedlich.");
    }
    if (facts.In.Ambulance)
        AppendNote(note, "Rettungsfahrzeug: Sonderregeln nicht berücksichtigt.");
    return cls;
}

// Returns a month index. At least one of the two dates must be set, which the caller checks. For
// class 1 first registered in March 2022 (24266) without an inspection, the result is 24266 + 60 =
// 24326, March 2027.
int DueMonth(const TKXHuInput& in, const TSwissClass& data, QString& note) {
    if (in.LastInspection <= 0)
        return MonthIndex(in.FirstRegistration) + data.A;
    const int last = MonthIndex(in.LastInspection);
    // The age at the last inspection can't be worked out here, and C is the smallest interval in
    // every row of the table.
    if (in.FirstRegistration <= 0) {
        AppendNote(note, "Erstzulassung fehlt – kürzeste Stufe angenommen.");
        return last + data.C;
    }
    const int age = last - MonthIndex(in.FirstRegistration);
    // An inspection ahead of the first regular one doesn't move it: class 1 inspected at 40 months
    // stays due at 60. From 60 to 95 months the next is 36 months after the inspection, from 96 on
    // 24 months.
    if (age < data.A)
        return MonthIndex(in.FirstRegistration) + data.A;
    if (age < data.A + data.B)
        return last + data.B;
    return last + data.C;
}

} // namespace

// Applicable, NextDue and IntervalMonths are set only at the end. On the two early returns they
// keep what the caller passed in, and Rule and Note carry the reason.
void NextMainInspectionCH(const TKXHuInput& input, TKXHuResult& result) {
    const TSwissFacts facts{input, input.VehicleTypeKey, input.VmaxKmh, input.MassTotalKg};
    const int cls = Classify(facts, result.Note);
    if (cls == KNotSubject) {
        result.Rule = QString::fromUtf8("VTS Art. 33 (nicht prüfpflichtig)");
        return;
    }
    const TSwissClass& data = ClassData(cls);
    const QString frame = cls == KVeteranClass ? QString::fromUtf8("ASTRA-Weisung Veteranenfahrzeuge (")
                                               : QString::fromUtf8("VTS Art. 33 (");
    result.Rule = frame + QString::fromUtf8(data.Text) + QLatin1Char(')');
    if (input.FirstRegistration <= 0 && input.LastInspection <= 0) {
        AppendNote(result.Note, "Erstzulassung oder letzte Prüfung erforderlich.");
        return;
    }
    const int due = DueMonth(input, data, result.Note);
    AppendNote(result.Note, cls == 1
                                ? "Erste Prüfung nach 5 Jahren, spätestens nach 6 Jahren; Kanton bietet auf."
                                : "Der Kanton bietet zur Prüfung auf; Termin kann abweichen.");
    result.Applicable = true;
    result.NextDue = LastDayOfMonthIndex(due);
    const TDate reference = input.LastInspection > 0 ? input.LastInspection : input.FirstRegistration;
    // Counts from the last inspection if there is one, so it can be shorter than the table's
    // interval: inspected at 40 months and due at 60 gives 20.
    result.IntervalMonths = due - MonthIndex(reference);
}

} // namespace kx::deadlines
