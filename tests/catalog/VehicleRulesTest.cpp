/*
 * Checks the vehicle rules against tables of literal inputs and results: reading a type's defaults
 * JSON, turning words into catalog ids, choosing the fields a vehicle shows, and carrying edited
 * values over a type change. The JSON for the built-in types comes from AddSystemItems through
 * BuiltInDefaults, so the parse test covers producer and parser together. FieldNames turns a field
 * mask into names, which lets whole masks be compared as sorted lists. Some rules ignore case and
 * others compare with case, and the tests pin both behaviours. The last test switches the UI
 * language and sets it back to German.
 */
#include "catalog/VehicleRules.h"

#include "catalog/CatalogData.h"
#include "core/Lang.h"
#include "tests/support/TestSupport.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// The defaults JSON of the built-in vehicle types, read from the producer of the built-in items.
QString BuiltInDefaults(const QString& typeKey) {
    // Filled by the first call and reused by later ones, so the producer runs once per process.
    static const QHash<QString, QString> defaults = [] {
        QHash<QString, QString> byKey;
        AddSystemItems([&byKey](const QString& catalog, const QString& key, const QString&, const QString&,
                                const QString&, const QString&, const QString&, const QString&,
                                const QString& json, int) {
            if (catalog == QLatin1String("vehicle_type"))
                byKey.insert(key, json);
        });
        return byKey;
    }();
    // A misspelt key gives an empty string, which ParseTypeDefaults accepts. The mistake then
    // shows up as failed comparisons in the test, not as a lookup error.
    return defaults.value(typeKey);
}

// The fields of a mask by name, so that a failing comparison says which fields differ.
QStringList FieldNames(TKXVehicleFields fields) {
    // The position in this array is the numeric value of the TKXVehicleField, so the names must
    // follow the order of the enum. A field inserted in the enum needs its name at the same place
    // here, or the names after it shift by one.
    static const char* const KNames[] = {"HsnTsn",
                                         "FuelCode",
                                         "Energy",
                                         "Power",
                                         "Displacement",
                                         "Battery",
                                         "RatedRpm",
                                         "Emission",
                                         "Co2",
                                         "Vmax",
                                         "Tyres",
                                         "Seats",
                                         "Tow",
                                         "SupportLoad",
                                         "Axles",
                                         "EgClass",
                                         "BodyType",
                                         "Agri",
                                         "Season",
                                         "InsuranceSf",
                                         "CounterAtPurchase",
                                         "Plate",
                                         "LastInspection",
                                         "Rental",
                                         "Ambulance",
                                         "AtReplacementPlate"};
    QStringList names;
    // The loop includes vfAtReplacementPlate as its upper end. A field added behind it would stay
    // out of the comparisons until this bound and the array grow.
    for (int i = 0; i <= vfAtReplacementPlate; ++i)
        if (fields.Contains(static_cast<TKXVehicleField>(i)))
            names << QString::fromLatin1(KNames[i]);
    return names;
}

} // namespace

// The JSON holds short codes and the parser returns catalog ids. For vt.pedelec_s the energy word
// "electric" becomes energy.ac and the plate word "insurance" becomes pk.insurance.
TEST(VehicleRules, BuiltInTypeDefaultsParse) {
    const TKXTypeDefaults pedelec = ParseTypeDefaults(BuiltInDefaults(QStringLiteral("vt.pedelec_s")));
    EXPECT_EQ(pedelec.Group, QStringLiteral("twowheel"));
    // EgCode keeps the spelling of the JSON, while EgClassId is the id derived from it: "L1e-B"
    // gives eg.l1e_b.
    EXPECT_EQ(pedelec.EgCode, QStringLiteral("L1e-B"));
    EXPECT_EQ(pedelec.EgClassId, QStringLiteral("eg.l1e_b"));
    EXPECT_EQ(pedelec.Counter, ckKm);
    EXPECT_EQ(pedelec.EnergyId, QStringLiteral("energy.ac"));
    EXPECT_EQ(pedelec.PlateTypeId, QStringLiteral("pk.insurance"));

    // Without an engine the energy id is empty; there is no id that means "none". The plate still
    // has an id of its own.
    const TKXTypeDefaults trailer = ParseTypeDefaults(BuiltInDefaults(QStringLiteral("vt.trailer")));
    EXPECT_EQ(trailer.Counter, ckNone);
    EXPECT_TRUE(trailer.EnergyId.isEmpty());
    EXPECT_EQ(trailer.PlateTypeId, QStringLiteral("pk.regular"));

    const TKXTypeDefaults car = ParseTypeDefaults(BuiltInDefaults(QStringLiteral("vt.car")));
    EXPECT_EQ(car.EgClassId, QStringLiteral("eg.m1"));
    EXPECT_EQ(car.EnergyId, QStringLiteral("energy.e5"));

    // Null, blank, malformed and non-object JSON end in the same fallback without an exception:
    // empty ids and a counter in km.
    for (const QString& text :
         {QString(), QStringLiteral("   "), QStringLiteral("{broken"), QStringLiteral("[1]")}) {
        const TKXTypeDefaults empty = ParseTypeDefaults(text);
        EXPECT_TRUE(empty.Group.isEmpty() && empty.EgClassId.isEmpty() && empty.EnergyId.isEmpty());
        EXPECT_TRUE(empty.PlateTypeId.isEmpty());
        EXPECT_EQ(empty.Counter, ckKm);
    }
    // Keys are read independently of each other. " H " is trimmed and matched without case, a
    // missing group stays empty, and an energy word without a special mapping just gets the
    // "energy." prefix.
    const TKXTypeDefaults partial =
        ParseTypeDefaults(QStringLiteral(R"({"counter":" H ","energy":"hvo100"})"));
    EXPECT_EQ(partial.Counter, ckHours);
    EXPECT_EQ(partial.EnergyId, QStringLiteral("energy.hvo100"));
    EXPECT_TRUE(partial.Group.isEmpty());
}

TEST(VehicleRules, WordsBecomeCatalogIds) {
    // Each row sends one word through three converters that differ in detail. "petrol" maps to
    // energy.e5 but stays eg.petrol and pk.petrol, and only the plate converter turns "ShortTerm"
    // into short_term. Only the EG class rewrites punctuation: "N 3.G" loses its space and its dot
    // becomes an underscore, giving eg.n3_g, while the energy id keeps both as "energy.n 3.g".
    struct Row {
        const char* text;
        const char* egClass;
        const char* energy;
        const char* plate;
    } rows[] = {
        {"", "", "", ""},
        {" none ", "eg.none", "", "pk.none"},
        {"petrol", "eg.petrol", "energy.e5", "pk.petrol"},
        {"Electric", "eg.electric", "energy.ac", "pk.electric"},
        {"two_stroke", "eg.two_stroke", "energy.two_stroke", "pk.two_stroke"},
        {"ShortTerm", "eg.shortterm", "energy.shortterm", "pk.short_term"},
        {"L1e-B", "eg.l1e_b", "energy.l1e-b", "pk.l1e-b"},
        {"N 3.G", "eg.n3_g", "energy.n 3.g", "pk.n 3.g"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromLatin1(row.text);
        EXPECT_EQ(EgClassIdFromCode(text), QString::fromLatin1(row.egClass));
        EXPECT_EQ(EnergyIdFromText(text), QString::fromLatin1(row.energy));
        EXPECT_EQ(PlateTypeIdFromText(text), QString::fromLatin1(row.plate));
    }
    // "miles" and "mi" both work, in any case. An unknown word falls back to km, the same value
    // that unreadable JSON gives.
    EXPECT_EQ(CounterKindFromText(QStringLiteral("MILES")), ckMiles);
    EXPECT_EQ(CounterKindFromText(QStringLiteral("mi")), ckMiles);
    EXPECT_EQ(CounterKindFromText(QStringLiteral("none")), ckNone);
    EXPECT_EQ(CounterKindFromText(QStringLiteral("furlongs")), ckKm);
}

TEST(VehicleRules, PlateKindsAndEnergyUnits) {
    // The id is matched without case, and anything unrecognised counts as a regular plate,
    // including an empty id and ids outside the built-in set.
    EXPECT_EQ(PlateKindOfId(QStringLiteral("PK.Season")), pkSeason);
    EXPECT_EQ(PlateKindOfId(QStringLiteral("pk.short_term")), pkShortTerm);
    EXPECT_EQ(PlateKindOfId(QStringLiteral("pk.none")), pkNone);
    EXPECT_EQ(PlateKindOfId(QStringLiteral(" pk.season")), pkRegular); // ids are not trimmed
    EXPECT_EQ(PlateKindOfId(QString()), pkRegular);
    EXPECT_EQ(PlateKindOfId(QStringLiteral("3f2c0a9e-own")), pkRegular);

    // The unit is matched without case, and text that is not JSON falls back to litres.
    EXPECT_EQ(EnergyUnitOfDefaults(QStringLiteral(R"({"unit":"kWh"})")), euKWh);
    EXPECT_EQ(EnergyUnitOfDefaults(QStringLiteral(R"({"unit":"KG"})")), euKg);
    EXPECT_EQ(EnergyUnitOfDefaults(QStringLiteral(R"({"unit":"l"})")), euLiter);
    EXPECT_EQ(EnergyUnitOfDefaults(QStringLiteral("not json")), euLiter);
}

// Compares complete masks, so a field that appears unexpectedly fails the test just as a missing
// one does. The lists for the other cars are derived from the German car, which leaves only the
// differences to read.
TEST(VehicleRules, FieldMasks) {
    const QStringList carDe = {"HsnTsn",
                               "FuelCode",
                               "Energy",
                               "Power",
                               "Displacement",
                               "Emission",
                               "Co2",
                               "Vmax",
                               "Tyres",
                               "Seats",
                               "Tow",
                               "EgClass",
                               "BodyType",
                               "InsuranceSf",
                               "CounterAtPurchase",
                               "Plate",
                               "LastInspection",
                               "Rental",
                               "Ambulance"};
    // Austria drops three fields and adds one, so the 19 German fields become 17.
    QStringList carAt = carDe;
    carAt.removeAll(QStringLiteral("HsnTsn"));
    carAt.removeAll(QStringLiteral("FuelCode"));
    carAt.removeAll(QStringLiteral("Rental"));
    carAt << QStringLiteral("AtReplacementPlate");
    // An electric car loses Displacement and Co2 and gains Battery, but keeps Emission. The insert
    // position is for reading only, because both lists are sorted before they are compared.
    QStringList electricCar = carDe;
    electricCar.removeAll(QStringLiteral("Displacement"));
    electricCar.removeAll(QStringLiteral("Co2"));
    electricCar.insert(5, QStringLiteral("Battery"));
    // The part common to all three countries. The rows below add Rental for Germany,
    // AtReplacementPlate for Austria and nothing for Switzerland. CounterAtPurchase is absent, and
    // these rows pass ckNone.
    const QStringList trailer = {"Vmax",    "Tyres",    "SupportLoad", "Axles",
                                 "EgClass", "BodyType", "Plate",       "LastInspection"};
    // Plate belongs to the boat even though its row passes an empty plate id.
    const QStringList boat = {"Energy", "Power", "Displacement", "Emission", "Vmax", "CounterAtPurchase",
                              "Plate"};

    // The upper-case "VT.CAR" in the Austrian row also shows that the type key is matched without
    // case.
    struct Row {
        const char* name;
        const char* type;
        const char* energy;
        TKXCountry country;
        const char* plate;
        TKXCounterKind counter;
        QStringList expected;
    } rows[] = {
        {"car in DE", "vt.car", "energy.e5", cDE, "pk.regular", ckKm, carDe},
        {"car in AT", "VT.CAR", "energy.e5", cAT, "pk.regular", ckKm, carAt},
        {"electric car", "vt.car", "energy.ac", cDE, "pk.regular", ckKm, electricCar},
        {"trailer in DE", "vt.trailer", "", cDE, "pk.regular", ckNone, trailer + QStringList{"Rental"}},
        {"trailer in AT", "vt.trailer", "", cAT, "pk.regular", ckNone,
         trailer + QStringList{"AtReplacementPlate"}},
        {"trailer in CH", "vt.trailer", "", cCH, "pk.regular", ckNone, trailer},
        {"boat", "vt.boat", "energy.e5", cDE, "", ckHours, boat},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TKXVehicleFields mask =
            VehicleFieldMask(QString::fromLatin1(row.type), QString::fromLatin1(row.energy), row.country,
                             QString::fromLatin1(row.plate), row.counter);
        // Copied because the row is const and sorting changes the list. Sorting both sides makes
        // the order of the names irrelevant.
        QStringList expected = row.expected;
        QStringList actual = FieldNames(mask);
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}

TEST(VehicleRules, FieldMaskSeasonAndMachineParts) {
    // Fixes diesel, Germany and an hour counter, so that differences between the masks below come
    // from the type or the plate alone.
    const auto mask = [](const char* type, const char* plate) {
        return VehicleFieldMask(QString::fromLatin1(type), QStringLiteral("energy.diesel"), cDE,
                                QString::fromLatin1(plate), ckHours);
    };
    EXPECT_TRUE(mask("vt.motorcycle", "pk.season").Contains(vfSeason));
    EXPECT_FALSE(mask("vt.motorcycle", "PK.SEASON").Contains(vfSeason)); // compared with case
    const TKXVehicleFields tractor = mask("vt.tractor", "pk.green");
    // The streamed value is the number of the field, which is its index in KNames.
    for (TKXVehicleField field : {vfRatedRpm, vfAgri, vfTow, vfAxles, vfHsnTsn, vfLastInspection})
        EXPECT_TRUE(tractor.Contains(field)) << field;
    EXPECT_FALSE(tractor.Contains(vfSeats));
    // The helper passes diesel here too, yet the trailer has no Energy field: the type overrides
    // the energy it is given.
    const TKXVehicleFields agriTrailer = mask("vt.agri_trailer", "pk.green");
    EXPECT_TRUE(agriTrailer.Contains(vfSupportLoad));
    EXPECT_FALSE(agriTrailer.Contains(vfEnergy));
    EXPECT_FALSE(mask("vt.generator", "").Contains(vfTyres));
    EXPECT_FALSE(mask("vt.lawn_tractor", "").Contains(vfLastInspection));
}

TEST(VehicleRules, TypeKinds) {
    // Trailers and implements are the unmotorized rows, and only car and bus carry passengers. An
    // empty type is treated as a motorized vehicle with a FIN, whereas vt.other is motorized but
    // identified by a serial number. "VT.BOAT" shows that case does not matter.
    struct Row {
        const char* type;
        TKXIdentType ident;
        bool motorized;
        bool passenger;
    } rows[] = {
        {"vt.car", itFIN, true, true},
        {"vt.bus", itFIN, true, true},
        {"vt.motorcycle", itFIN, true, false},
        {"vt.trailer", itFIN, false, false},
        {"vt.tractor", itPIN, true, false},
        {"vt.agri_trailer", itPIN, false, false},
        {"vt.agri_implement", itSerial, false, false},
        {"vt.excavator", itPIN, true, false},
        {"vt.generator", itSerial, true, false},
        {"vt.other", itSerial, true, false},
        {"VT.BOAT", itHIN, true, false},
        {"", itFIN, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const QString type = QString::fromLatin1(row.type);
        EXPECT_EQ(DefaultIdentType(type), row.ident);
        EXPECT_EQ(IsMotorizedType(type), row.motorized);
        EXPECT_EQ(IsPassengerType(type), row.passenger);
    }
}

TEST(VehicleRules, MissingFieldsNameWhatIsMissing) {
    // Each argument breaks one rule: "vg.car" is a group and not a type, the name is only blanks,
    // and 0 and 13 lie outside the months 1 to 12.
    const TKXMissingFields all =
        MissingFields(QStringLiteral("vg.car"), QStringLiteral("  "), QStringLiteral("pk.season"), 0, 13);
    EXPECT_EQ(all, (TKXMissingFields{mfType, mfName, mfSeason}));
    EXPECT_TRUE(
        MissingFields(QStringLiteral("vt.car"), QStringLiteral("Golf"), QStringLiteral("pk.season"), 3, 10)
            .IsEmpty());
    // The months 0 and 0 are no problem here, because they only count for a season plate.
    EXPECT_EQ(MissingFields(QStringLiteral(" "), QStringLiteral("Golf"), QStringLiteral("pk.regular"), 0, 0),
              TKXMissingFields{mfType});
    // The season id is matched without case here, unlike in VehicleFieldMask. One invalid month is
    // enough to report the season: 4 is fine, 0 is not.
    EXPECT_EQ(
        MissingFields(QStringLiteral("vt.car"), QStringLiteral("Golf"), QStringLiteral("PK.SEASON"), 4, 0),
        TKXMissingFields{mfSeason});
}

// The arguments are the current value, the default of the old type and the default of the new one.
// A value that differs from the old default counts as edited and is kept; one that equals it, or
// is empty, is replaced by the new default. "EG.M1" equals eg.m1 because ids are compared without
// case.
TEST(VehicleRules, EditedValuesSurviveATypeChange) {
    const QString m1 = QStringLiteral("eg.m1");
    const QString l3 = QStringLiteral("eg.l3e");
    EXPECT_EQ(KeepEditedValue(QStringLiteral("eg.n1"), m1, l3), QStringLiteral("eg.n1"));
    EXPECT_EQ(KeepEditedValue(QStringLiteral("EG.M1"), m1, l3), l3);
    EXPECT_EQ(KeepEditedValue(QString(), m1, l3), l3);

    EXPECT_EQ(KeepEditedKind(ckMiles, ckKm, ckHours, true), ckMiles);
    // With the last argument false the new default wins, even though miles differ from the old
    // default.
    EXPECT_EQ(KeepEditedKind(ckMiles, ckKm, ckHours, false), ckHours);
    EXPECT_EQ(KeepEditedKind(ckKm, ckKm, ckHours, true), ckHours);

    EXPECT_EQ(KeepEditedName(QStringLiteral("Mein Bulli"), QStringLiteral("VW T6"), QStringLiteral("VW T7")),
              QStringLiteral("Mein Bulli"));
    // Surrounding blanks do not make a name edited: " VW T6 " is trimmed, equals the old default
    // and is replaced.
    EXPECT_EQ(KeepEditedName(QStringLiteral(" VW T6 "), QStringLiteral("VW T6"), QStringLiteral("VW T7")),
              QStringLiteral("VW T7"));
    EXPECT_EQ(KeepEditedName(QStringLiteral("vw t6"), QStringLiteral("VW T6"), QStringLiteral("VW T7")),
              QStringLiteral("vw t6")); // compared with case
    EXPECT_EQ(KeepEditedName(QString(), QStringLiteral("VW T6"), QStringLiteral("VW T7")),
              QStringLiteral("VW T7"));
}

TEST(VehicleRules, NamesAndPlates) {
    // Runs of blanks inside a part shrink to one and the case is kept. A missing part leaves no
    // stray blank behind.
    EXPECT_EQ(JoinMakeModel(QStringLiteral(" Volkswagen "), QStringLiteral("Golf  GTI")),
              QStringLiteral("Volkswagen Golf GTI"));
    EXPECT_EQ(JoinMakeModel(QStringLiteral("Fendt"), QString()), QStringLiteral("Fendt"));
    EXPECT_EQ(JoinMakeModel(QString(), QStringLiteral("Golf")), QStringLiteral("Golf"));
    // Also converts to upper case, but only the letters a to z: the "ö" in the next check stays as
    // it is.
    EXPECT_EQ(CollapseSpaces(QStringLiteral("  m  ab   123 e ")), QStringLiteral("M AB 123 E"));
    EXPECT_EQ(CollapseSpaces(QStringLiteral("ö-ab 1")), QStringLiteral("ö-AB 1"));
}

TEST(VehicleRules, NumbersYearsAndLabels) {
    // One kW is 1.35962 PS and the result is not rounded: 0.5 kW gives 0.67981.
    EXPECT_DOUBLE_EQ(KwToPs(100), 135.962);
    EXPECT_DOUBLE_EQ(KwToPs(0.5), 0.67981);

    // The range runs from 1886 to the year after the reference date, both included, so 2024 allows
    // 2025 but not 2026. Year 0 passes although it lies below the range.
    const TDate ref = EncodeDate(2024, 7, 1);
    EXPECT_FALSE(IsPlausibleYear(1885, ref));
    EXPECT_TRUE(IsPlausibleYear(1886, ref));
    EXPECT_TRUE(IsPlausibleYear(2025, ref));
    EXPECT_FALSE(IsPlausibleYear(2026, ref));
    EXPECT_TRUE(IsPlausibleYear(0, ref));
    {
        // A reference date of 0 means the current date, taken here from the fixed clock: 2030
        // allows 2031 and rejects 2032. The block ends the clock's lifetime before the label
        // checks.
        test::TFixedClock clock(QDateTime(QDate(2030, 5, 1), QTime(12, 0), Qt::UTC));
        EXPECT_TRUE(IsPlausibleYear(2031, 0));
        EXPECT_FALSE(IsPlausibleYear(2032, 0));
    }

    EXPECT_EQ(InspectionLabel(cDE), QStringLiteral("Letzte Hauptuntersuchung (HU)"));
    EXPECT_EQ(InspectionLabel(cAT), QStringLiteral("Letzte §57a-Begutachtung"));
    EXPECT_EQ(InspectionLabel(cCH), QStringLiteral("Letzte MFK-Prüfung"));
    // InspectionLabel returns the German text, which serves as the key for Tr. The translation is
    // stored first, so that German is active again before the comparison.
    SetLanguage(QStringLiteral("en"));
    const QString english = Tr(InspectionLabel(cAT));
    SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(english, QStringLiteral("Last §57a inspection"));
}
