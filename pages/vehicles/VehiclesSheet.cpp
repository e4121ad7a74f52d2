/*
 * Turns one stored vehicle into text rows and key figures, then lays them out as cards on a page.
 * LoadSheetFacts gathers what the repository and catalog hold into a TKXSheetFacts; SheetSections
 * builds the grid's sections from those facts alone, while SheetKeyFigures goes back to the
 * repository for fills and entry totals. BuildContent drives it all: it settles the vehicle id,
 * loads the facts, then builds head, grid, notes and documents in that order. The table behind
 * Cards() is shared by the whole process, so a builder installed through a setter shows up from
 * the next build of a page.
 */
#include "pages/vehicles/VehiclesSheet.h"
#include "pages/vehicles/VehiclesSheetLook.h"

#include "catalog/App.h"
#include "catalog/VehicleGroups.h"
#include "catalog/VehicleRules.h"
#include "core/FigureRows.h"
#include "core/Format.h"
#include "core/Ident.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "logic/Consumption.h"
#include "logic/Contacts.h"
#include "logic/Insights.h"
#include "logic/Stats.h"
#include "logic/VehicleInfo.h"
#include "pages/reports/ReportExport.h"
#include "pages/vehicles/VehicleChoice.h"
#include "pages/vehicles/VehicleTexts.h"
#include "pages/vehicles/VehiclesPlate.h"
#include "ui/PhotosAvatar.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Routines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kx {

namespace {

const QString KSep = QStringLiteral(" · ");
const QString KDash = QStringLiteral("–");

using TSheetLook = TKXSheetLook;

// What the other areas installed (see SetVehicleTireCard and the others).
struct TKXVehicleSheetCards {
    std::function<void(IKXShell* shell, QWidget* parent, const TKXVehicle& vehicle)> BuildVehicleTireCard;
    std::function<void(IKXShell* shell, QWidget* parent, const QString& vehicleId)> BuildVehicleGpsCard;
    std::function<bool(QWidget* container, const QString& contactId)> AttachContactCall;
};

// Fills the three members with callables that do nothing. The page calls them without testing, and
// calling an empty std::function would throw std::bad_function_call.
TKXVehicleSheetCards StandInCards() {
    return {[](IKXShell*, QWidget*, const TKXVehicle&) {}, [](IKXShell*, QWidget*, const QString&) {},
            [](QWidget*, const QString&) { return false; }};
}

// The table is a local static, built on first use, so a setter finds it ready even when it runs
// during static initialisation. It is returned by reference so that setters and page work on the
// same table.
TKXVehicleSheetCards& Cards() {
    static TKXVehicleSheetCards cards = StandInCards();
    return cards;
}

// The filter behind the section rows: a blank value adds no row, which lets callers pass an empty
// string for "not entered" instead of testing themselves. The order of calls is the order of rows
// on the card. As a call may add nothing, rows.back() afterwards is the new row only if the value
// was not blank.
void AddRow(std::vector<TKXSheetRow>& rows, const char* code, const QString& caption, const QString& value,
            QRgb color = 0) {
    // Trimming serves the test alone; the value is stored with its blanks.
    if (value.trimmed().isEmpty())
        return;
    rows.push_back({QString::fromUtf8(code), caption, value, color, {}});
}

// An unset date must come back empty, not as some placeholder text, or AddRow would keep the row.
QString DateIfSet(TDate date) {
    return date > KNoDate ? FormatDateOrDash(date) : QString();
}

// A whole number with a unit, left out when 0 or less.
QString WithUnit(double value, const QString& unit) {
    return value > 0 ? FormatDecimal(0, value) + QLatin1Char(' ') + unit : QString();
}

// Zero or less counts as not entered and drops the row.
QString Count(int value) {
    return value > 0 ? FormatDecimal(0, value) : QString();
}

// The test is on the raw amount, so zero means not entered while a negative amount is still shown.
QString Money(Currency amount, const TKXVehicle& vehicle) {
    return amount.Raw() != 0 ? FormatMoney(amount, vehicle.CurrencyCode) : QString();
}

// Whole kilowatts are written without decimals, others with one; PS is rounded to a whole number
// first. 110 kW is about 149.6 PS and gives "110 kW · 150 PS". The result is not empty even for 0,
// so the caller has to test the power.
QString PowerText(double kw) {
    const bool whole = kw == std::floor(kw);
    return FormatDecimal(whole ? 0 : 1, kw) + QStringLiteral(" kW") + KSep +
           FormatDecimal(0, std::nearbyint(KwToPs(kw))) + QLatin1Char(' ') + Tr("PS");
}

// The codes are passed for any country; whether they appear is decided later by the section's
// Codes flag.
std::vector<TKXSheetRow> RegistrationRows(const TKXSheetFacts& f) {
    const TKXVehicle& v = f.Vehicle;
    const bool german = v.Country == cDE;
    std::vector<TKXSheetRow> rows;
    AddRow(rows, "A", Tr("Kennzeichen"), v.Plate);
    if (!v.PlateTypeId.isEmpty())
        AddRow(rows, "", Tr("Kennzeichenart"), f.ItemName(v.PlateTypeId),
               SameAscii(v.PlateTypeId, u"pk.green") ? TSheetLook::Good : 0);
    // A season needs both months; with one of them missing there is no row.
    if (v.SeasonFrom > 0 && v.SeasonTo > 0)
        AddRow(rows, "", Tr("Saison"),
               MonthName(v.SeasonFrom) + QStringLiteral(" – ") + MonthName(v.SeasonTo));
    AddRow(rows, "", Tr("Land"), CountryName(v.Country));
    AddRow(rows, "B", Tr("Erstzulassung"), DateIfSet(v.FirstReg));
    AddRow(rows, "I", Tr("Zulassung auf Halter"), DateIfSet(v.RegDate));
    // One of the two numbers is enough. The test has to be here because the " / " between them
    // makes the value non-blank, so AddRow would keep a row with both missing.
    if (german && (!v.Hsn.isEmpty() || !v.Tsn.isEmpty()))
        AddRow(rows, "2.1/2.2", Tr("HSN / TSN"), v.Hsn + QStringLiteral(" / ") + v.Tsn);
    AddRow(rows, "K", Tr("Typgenehmigung"), v.TypeApproval);
    AddRow(rows, "J", Tr("EG-Klasse"), f.ItemName(v.EgClass));
    AddRow(rows, "4", Tr("Aufbau"), f.ItemName(v.BodyType));
    AddRow(rows, "C.1", Tr("Halter"), v.Holder);
    AddRow(rows, "", german ? Tr("ZB-II-Nummer") : Tr("Dokumentnummer"), v.Zb2No);
    AddRow(rows, "", Tr(InspectionLabel(v.Country)), DateIfSet(v.LastInspection));
    // The long-term flag counts only together with self-drive rental; alone it shows nothing.
    if (v.RentalSelf)
        AddRow(rows, "", Tr("Selbstfahrervermietung"),
               v.RentalLongTerm ? Tr("ja, ab 1 Jahr Mietdauer") : Tr("ja"));
    if (v.Ambulance)
        AddRow(rows, "", Tr("Krankenkraftwagen"), Tr("ja"));
    if (v.AtReplacementPlate)
        AddRow(rows, "", Tr("Austauschplakette"), Tr("angebracht"), TSheetLook::Good);
    return rows;
}

std::vector<TKXSheetRow> TechnicalRows(const TKXSheetFacts& f) {
    const TKXVehicle& v = f.Vehicle;
    std::vector<TKXSheetRow> rows;
    // A make picked from the catalog wins over the typed one, which is read only when there is no
    // catalog id.
    AddRow(rows, "D.1", Tr("Marke"), v.MakeId.isEmpty() ? v.MakeText : f.ItemName(v.MakeId));
    AddRow(rows, "D.3", Tr("Modell"), v.ModelText);
    AddRow(rows, "D.2", Tr("Variante"), v.VariantName);
    AddRow(rows, "", Tr("Handelsname"), v.TradeName);
    // QString::number puts no group separator into the year, so 2015 stays "2015".
    AddRow(rows, "", Tr("Baujahr"), v.BuildYear > 0 ? QString::number(v.BuildYear) : QString());
    AddRow(rows, "", Tr("Modelljahr"), v.ModelYear > 0 ? QString::number(v.ModelYear) : QString());
    // Primary is -1 without tanks, so it must be tested before it is used as an index.
    if (f.Primary >= 0 && !f.Tanks[f.Primary].EnergyId.isEmpty()) {
        QString energy = f.ItemName(f.Tanks[f.Primary].EnergyId);
        // The fuel code is added in brackets for German vehicles only.
        if (v.Country == cDE && !v.FuelCode.isEmpty())
            energy += QStringLiteral(" (") + v.FuelCode + QLatin1Char(')');
        AddRow(rows, "P.3", Tr("Energie"), energy);
    }
    // PowerText would return text for 0 as well, so an unknown power has to be stopped here; the
    // battery row below needs its own test for the same reason.
    if (v.PowerKw > 0)
        AddRow(rows, "P.2", Tr("Leistung"), PowerText(v.PowerKw));
    AddRow(rows, "P.1", Tr("Hubraum"), WithUnit(v.DisplacementCcm, QStringLiteral("cm³")));
    if (v.BatteryKwh > 0)
        AddRow(rows, "", Tr("Akku"), FormatDecimal(1, v.BatteryKwh) + QStringLiteral(" kWh"));
    AddRow(rows, "P.4", Tr("Nenndrehzahl"), WithUnit(v.RatedRpm, Tr("U/min")));
    AddRow(rows, "V.9", Tr("Emissionsklasse"), f.ItemName(v.EmissionClass));
    AddRow(rows, "V.7", Tr("CO₂"), WithUnit(v.Co2, QStringLiteral("g/km")));
    AddRow(rows, "T", Tr("Höchstgeschwindigkeit"), WithUnit(v.Vmax, QStringLiteral("km/h")));
    // Equal tyres on both axles share one row. If the front is empty the other branch runs, and
    // AddRow drops whichever side is missing, so a rear size alone still appears as rear.
    if (!v.TyresFront.isEmpty() && SameAscii(v.TyresFront, v.TyresRear)) {
        AddRow(rows, "15.1", Tr("Reifen"), v.TyresFront);
    } else {
        AddRow(rows, "15.1", Tr("Reifen vorn"), v.TyresFront);
        AddRow(rows, "15.2", Tr("Reifen hinten"), v.TyresRear);
    }
    return rows;
}

// Masses, lengths and counts of 0 or less give an empty text and so no row; a vehicle without any
// of them yields an empty section, which the page skips.
std::vector<TKXSheetRow> DimensionRows(const TKXSheetFacts& f) {
    const TKXVehicle& v = f.Vehicle;
    const QString kg = QStringLiteral("kg");
    const QString mm = QStringLiteral("mm");
    std::vector<TKXSheetRow> rows;
    AddRow(rows, "G", Tr("Leermasse"), WithUnit(v.MassEmpty, kg));
    AddRow(rows, "F.1", Tr("Zul. Gesamtmasse (techn.)"), WithUnit(v.MassTotalTech, kg));
    AddRow(rows, "F.2", Tr("Zul. Gesamtmasse"), WithUnit(v.MassTotalNat, kg));
    AddRow(rows, "L", Tr("Achsen"), Count(v.Axles));
    AddRow(rows, "", Tr("Angetriebene Achsen"), Count(v.DrivenAxles));
    AddRow(rows, "O.1", Tr("Anhängelast gebremst"), WithUnit(v.TowBraked, kg));
    AddRow(rows, "O.2", Tr("Anhängelast ungebremst"), WithUnit(v.TowUnbraked, kg));
    AddRow(rows, "", Tr("Stützlast"), WithUnit(v.SupportLoad, kg));
    AddRow(rows, "18", Tr("Länge"), WithUnit(v.LengthMm, mm));
    AddRow(rows, "19", Tr("Breite"), WithUnit(v.WidthMm, mm));
    AddRow(rows, "20", Tr("Höhe"), WithUnit(v.HeightMm, mm));
    AddRow(rows, "S.1", Tr("Sitzplätze"), Count(v.Seats));
    AddRow(rows, "S.2", Tr("Stehplätze"), Count(v.Standing));
    return rows;
}

std::vector<TKXSheetRow> PurchaseRows(const TKXSheetFacts& f) {
    const TKXVehicle& v = f.Vehicle;
    const TKXCounterKind kind = f.CounterKind();
    std::vector<TKXSheetRow> rows;
    AddRow(rows, "", Tr("Kaufdatum"), DateIfSet(v.PurchaseDate));
    AddRow(rows, "", Tr("Kaufpreis"), Money(v.PurchasePrice, v));
    // A reading can only be written in the unit of a counter, so without a main counter of a known
    // kind the row is left out.
    if (v.CounterAtPurchase > 0 && kind != ckNone)
        AddRow(rows, "", Tr("Zählerstand bei Kauf"), FormatCounter(kind, v.CounterAtPurchase));
    AddRow(rows, "", Tr("Verkäufer"), v.Seller);
    // Repeats AddRow's own test, so that rows.back() is surely the seller's row. Without it a
    // blank seller would put the contact on the row before, or call back() on an empty vector,
    // which is undefined.
    if (!v.Seller.trimmed().isEmpty())
        rows.back().CallContactId = f.SellerContactId;
    AddRow(rows, "", Tr("Finanzierung"), v.Financing);
    AddRow(rows, "", Tr("Restwert"), Money(v.ResidualValue, v));
    if (!f.InsurerName.isEmpty()) {
        AddRow(rows, "", Tr("Versicherer"), f.InsurerName);
        // The same guard as for the seller: a name of blanks passes the outer test but adds no
        // row.
        if (!f.InsurerName.trimmed().isEmpty())
            rows.back().CallContactId = v.InsurerId;
    }
    AddRow(rows, "", Tr("Versicherungsnummer"), v.InsuranceNo);
    AddRow(rows, "", Tr("Tarif"), v.InsuranceTariff);
    AddRow(rows, "", Tr("SF-Klasse"), v.SfClass);
    AddRow(rows, "", Tr("Selbstbeteiligung"), Money(v.Deductible, v));
    AddRow(rows, "", Tr("Vertragsende"), DateIfSet(v.InsuranceEnd));
    return rows;
}

// Lists the counters first, then the tanks. Counters are walked by index because Main and Readings
// refer to positions in the same list.
std::vector<TKXSheetRow> CounterRows(const TKXSheetFacts& f) {
    std::vector<TKXSheetRow> rows;
    for (size_t i = 0; i < f.Counters.size(); ++i) {
        const TKXCounter& counter = f.Counters[i];
        // Skipping here leaves i in step with Readings, which has an entry for these counters too.
        if (counter.Kind == ckNone)
            continue;
        QString caption = counter.Name.isEmpty() ? CounterKindName(counter.Kind) : counter.Name;
        if (static_cast<int>(i) == f.Main)
            caption += KSep + Tr("Hauptzähler");
        // Facts with fewer readings than counters show 0 for the rest instead of reading past the
        // end.
        QString value = FormatCounter(counter.Kind, i < f.Readings.size() ? f.Readings[i] : 0);
        if (counter.StartValue > 0)
            value += QStringLiteral(" (") + Tr("Start") + QLatin1Char(' ') +
                     FormatCounter(counter.Kind, counter.StartValue) + QLatin1Char(')');
        AddRow(rows, "", caption, value);
    }
    // Energy name and capacity are joined by the separator only when both exist. With neither, the
    // row shows a dash, since an empty value would make AddRow drop the tank from the list.
    for (const TKXTank& tank : f.Tanks) {
        QString value = f.ItemName(tank.EnergyId);
        if (tank.Capacity > 0) {
            if (!value.isEmpty())
                value += KSep;
            value += FormatQuantity(TankDisplayUnit(tank), 0, tank.Capacity);
        }
        AddRow(rows, "", Tr("Tank %1").arg(tank.Nr), value.isEmpty() ? KDash : value);
    }
    return rows;
}

// May return no rows at all; the section then exists in the list but gets no card.
std::vector<TKXSheetRow> FarmingRows(const TKXSheetFacts& f) {
    const TKXVehicle& v = f.Vehicle;
    std::vector<TKXSheetRow> rows;
    if (v.AgriDiesel)
        AddRow(rows, "", Tr("Agrardiesel"), Tr("berechtigt"), TSheetLook::Good);
    AddRow(rows, "", Tr("Betrieb"), v.Farm);
    AddRow(rows, "", Tr("Standort"), v.Location);
    return rows;
}

// The group's numeric value picks the catalog key, so the keys must stand in the order of
// TKXVehicleGroup.
QString GroupName(TKXCatalog& catalog, TKXVehicleGroup group) {
    static const char* const keys[] = {"vg.car",  "vg.twowheel", "vg.commercial", "vg.trailer",
                                       "vg.agri", "vg.machine",  "vg.other"};
    // Keeps the index inside the seven keys: a value of 9 becomes 6 and gives "vg.other". The
    // upper bound has to grow with the array.
    const int index = std::clamp(static_cast<int>(group), 0, 6);
    return catalog.ItemName(QString::fromLatin1(keys[index]), IsEnglish());
}

// The EG class name up to its explanation: "M1 – Pkw" gives "M1".
QString EgClassShort(const QString& name) {
    // The separator is an en dash between blanks, so a plain hyphen in a name does not cut it. A
    // name that begins with the separator has cut 0 and is kept whole, as cutting would leave
    // nothing.
    const int cut = name.indexOf(QStringLiteral(" – "));
    return cut > 0 ? name.left(cut) : name;
}

// Consumption is worked out from the fills of the primary tank alone; other tanks do not enter it.
// Returns 0 without a tank, which SheetKeyFigures shows as a dash.
double Average(TKXRepo& repo, const TKXSheetFacts& f) {
    if (f.Primary < 0)
        return 0;
    const TKXTank& tank = f.Tanks[f.Primary];
    const std::vector<TKXFillPoint> points = LoadFillPoints(repo, f.Vehicle.Id, tank.Nr);
    return AverageConsumption(CalcConsumption(points, f.CounterKind(), tank.Capacity), f.CounterKind());
}

// Kilometres and any other kind share the default. ckNone does not get here, because
// SheetKeyFigures returns before asking for a caption.
QString ReadingCaption(TKXCounterKind kind) {
    switch (kind) {
    case ckMiles:
        return Tr("Meilenstand");
    case ckHours:
        return Tr("Betriebsstunden");
    default:
        return Tr("Kilometerstand");
    }
}

// Makes a label that takes no mouse hits. Alignment and bounds are left to the caller.
TKXLabel* AddLabel(QWidget* parent, const QString& text, const TKXTextStyle& style) {
    auto* label = new TKXLabel(parent);
    label->SetStyle(style);
    label->SetText(text);
    label->SetHitTest(false);
    return label;
}

} // namespace

// Replaces one member of the shared table. A page that is already built keeps its card until it is
// built again.
void SetVehicleTireCard(
    std::function<void(IKXShell* shell, QWidget* parent, const TKXVehicle& vehicle)> build) {
    Cards().BuildVehicleTireCard = build ? std::move(build) : StandInCards().BuildVehicleTireCard;
}

void SetVehicleGpsCard(
    std::function<void(IKXShell* shell, QWidget* parent, const QString& vehicleId)> build) {
    Cards().BuildVehicleGpsCard = build ? std::move(build) : StandInCards().BuildVehicleGpsCard;
}

void SetVehicleContactCall(std::function<bool(QWidget* container, const QString& contactId)> attach) {
    Cards().AttachContactCall = attach ? std::move(attach) : StandInCards().AttachContactCall;
}

// The loop runs to the end without a break, which is why the last match wins. Tanks numbered 2, 1,
// 3 give index 1; tanks numbered 2, 3 have no match and give 0.
int PrimaryTankIndex(const std::vector<TKXTank>& tanks) {
    int primary = -1;
    for (size_t i = 0; i < tanks.size(); ++i)
        if (tanks[i].Nr == 1)
            primary = static_cast<int>(i);
    return primary < 0 && !tanks.empty() ? 0 : primary;
}

// Changes the unit alone and converts no amount: a capacity of 60 on an electric tank stored in
// litres is shown as 60 kWh. Units other than litres pass through even for electric energies.
TKXEnergyUnit TankDisplayUnit(const TKXTank& tank) {
    return tank.EnergyUnit == euLiter && IsElectricEnergy(tank.EnergyId) ? euKWh : tank.EnergyUnit;
}

// With a latest reading of 85000, start value 0, 42000 at purchase and 42350 as lowest entry, the
// distance is 85000 - 42350 = 42650. The result can be 0 or negative, for instance when nothing
// was driven since the purchase.
double SheetDistance(double latest, double startValue, double atPurchase, double lowestEntry) {
    return latest - std::max({startValue, atPurchase, lowestEntry});
}

// Needs facts.ItemName to be set, because the row builders call it without testing. It reads
// nothing but the facts and the vehicle type's group.
std::vector<TKXSheetSection> SheetSections(const TKXSheetFacts& facts) {
    const bool codes = facts.Vehicle.Country == cDE;
    // This order is the order on the page. The tire and GPS entries are placeholders with neither
    // title nor rows: they mark where BuildContent calls the installed builders.
    std::vector<TKXSheetSection> sections = {
        {ssRegistration, Tr("Zulassung"), codes, RegistrationRows(facts)},
        {ssTechnical, Tr("Technik"), codes, TechnicalRows(facts)},
        {ssTires, {}, false, {}},
        {ssDimensions, Tr("Maße & Gewichte"), codes, DimensionRows(facts)},
        {ssPurchase, Tr("Kauf & Versicherung"), false, PurchaseRows(facts)},
        {ssCounters, Tr("Zähler & Tanks"), false, CounterRows(facts)},
        {ssGps, {}, false, {}},
    };
    const TKXVehicleGroup group = VehicleGroupOf(facts.Vehicle.VehicleTypeId);
    if (group == vgAgri || group == vgMachine)
        sections.push_back({ssFarming, Tr("Landwirtschaft"), false, FarmingRows(facts)});
    return sections;
}

// The order of steps matters: the counters must be loaded before Main can be found among them, and
// Main must be known before the readings are asked for.
TKXSheetFacts LoadSheetFacts(TKXRepo& repo, TKXCatalog& catalog, const TKXVehicle& vehicle) {
    TKXSheetFacts facts;
    facts.Vehicle = vehicle;
    facts.Counters = repo.CountersOf(vehicle.Id);
    facts.Tanks = repo.TanksOf(vehicle.Id);
    QString mainId;
    // Puts the main counter's id into mainId; the search below turns it into a position, or -1
    // when no loaded counter has that id.
    MainCounterOf(repo, &vehicle, mainId);
    const auto main = std::find_if(facts.Counters.begin(), facts.Counters.end(),
                                   [&mainId](const TKXCounter& c) { return c.Id == mainId; });
    facts.Main = main != facts.Counters.end() ? static_cast<int>(main - facts.Counters.begin()) : -1;
    facts.Primary = PrimaryTankIndex(facts.Tanks);
    // One reading is pushed per counter, whatever its kind, so that Readings and Counters share
    // their indexes. The main counter is asked for with an empty id, the others with their own.
    for (size_t i = 0; i < facts.Counters.size(); ++i)
        facts.Readings.push_back(repo.LastCounterValue(
            vehicle.Id, static_cast<int>(i) == facts.Main ? QString() : facts.Counters[i].Id));
    // The function holds a reference to the catalog, so the facts must not be used after the
    // catalog is gone.
    facts.ItemName = [&catalog](const QString& id) { return VehicleTypeName(catalog, id); };
    // The seller is stored as typed text, so a contact has to be searched by name; the insurer
    // below is stored as a contact id and needs no search.
    if (!vehicle.Seller.trimmed().isEmpty())
        facts.SellerContactId = FindContactByName(repo, vehicle.Seller, QStringLiteral("ck.dealer"));
    facts.InsurerName = ContactName(repo, vehicle.InsurerId);
    return facts;
}

// For a type "Traktor", group "Landwirtschaft", EG class "T1 – Zugmaschine" and an archived
// vehicle the line is "Traktor · Landwirtschaft (T1) · archiviert"; on the phone it is "Traktor
// (T1) · archiviert".
QString SheetTypeLine(TKXCatalog& catalog, const TKXVehicle& vehicle, bool phone) {
    const QString type = VehicleTypeName(catalog, vehicle.VehicleTypeId);
    QString line = type;
    const QString group = GroupName(catalog, VehicleGroupOf(vehicle.VehicleTypeId));
    if (!group.isEmpty() && group != type && !phone)
        line += KSep + group;
    if (!vehicle.EgClass.isEmpty())
        line +=
            QStringLiteral(" (") + EgClassShort(VehicleTypeName(catalog, vehicle.EgClass)) + QLatin1Char(')');
    if (vehicle.Archived)
        line += KSep + Tr("archiviert");
    return line;
}

// Types without a case of their own, and so any added later, are labelled "FIN".
QString IdentPrefix(TKXIdentType type) {
    switch (type) {
    case itPIN:
        return QStringLiteral("PIN");
    case itSerial:
        return Tr("Serien-Nr.");
    case itHIN:
        return QStringLiteral("HIN");
    default:
        return QStringLiteral("FIN");
    }
}

// The order of tests is the ranking: an error beats everything, and a matching check digit beats
// warnings, so "mit Hinweis" appears only when the check digit was not confirmed.
TKXIdentBadge IdentBadge(const TKXVehicle& vehicle) {
    // The lower bound keeps an unknown build year of 0 from counting as an old vehicle: 1980 is
    // before 1981, 0 and 1981 are not.
    const bool before1981 = vehicle.BuildYear >= 1 && vehicle.BuildYear <= 1980;
    const TKXIdentCheck check = CheckIdent(vehicle.Ident, vehicle.IdentType, before1981, KNoDate);
    if (!check.Errors.isEmpty())
        return {Tr("ungültig"), dsDue};
    if (check.CheckDigit == cdOk)
        return {Tr("Prüfziffer stimmt"), dsGood};
    if (!check.Warnings.isEmpty())
        return {Tr("mit Hinweis"), dsSoon};
    return {Tr("plausibel"), dsGood};
}

// Returns nothing without a main counter of a known kind, otherwise reading, consumption and cost
// in that order. Readings must hold an entry for the main counter: unlike in CounterRows, its size
// is not tested.
std::vector<TKXSheetFigure> SheetKeyFigures(TKXRepo& repo, const TKXSheetFacts& f) {
    const TKXCounterKind kind = f.CounterKind();
    if (kind == ckNone)
        return {};
    const TKXVehicle& v = f.Vehicle;
    // Main is a valid index here, because CounterKind answers ckNone when it is negative.
    const double latest = f.Readings[f.Main];
    std::vector<TKXSheetFigure> figures;
    // Rounding is for display; the distance further down uses the unrounded reading.
    figures.push_back({ReadingCaption(kind), FormatCounter(kind, std::nearbyint(latest)), false});

    const double average = Average(repo, f);
    // An average above 0 implies a primary tank, so the index is evaluated only when it is valid.
    figures.push_back(
        {Tr("Ø Verbrauch"),
         average > 0 ? FormatConsumption(kind, TankDisplayUnit(f.Tanks[f.Primary]), average) : KDash, false});

    const TKXEntryTotals sums = VehicleEntryTotals(repo, v.Id);
    const Currency total = sums.Amount;
    const double lowest = sums.LowestReading;
    const double distance = SheetDistance(latest, f.Counters[f.Main].StartValue, v.CounterAtPurchase, lowest);
    const Currency perUnit = CalcCostPerUnit(total, distance);
    // Without a positive cost per unit the total takes its place, so the head still has three
    // figures. The cost figure is highlighted either way.
    if (perUnit > Currency())
        figures.push_back(
            {Tr("Kosten je %1").arg(CounterUnitText(kind)), FormatMoney(perUnit, v.CurrencyCode), true});
    else
        figures.push_back({Tr("Kosten gesamt"), FormatMoney(total, v.CurrencyCode), true});
    return figures;
}

// A form 390 wide leaves (390 - 102) / 3 - 20 = 76 for the value. Sizes are measured from the
// largest down, so the first that fits is the answer. 12 is returned without measuring: the value
// may still be too wide, and the label's trimming then shortens it. On a very narrow form the room
// turns negative, which also ends at 12.
double PhoneFigureSize(const QString& value, double formWidth) {
    const double room = (formWidth - 102) / 3 - 20;
    for (int size = 18; size >= 13; --size) {
        TKXTextStyle style = TSheetLook::FigureValue;
        style.Size = size;
        if (TextWidth(value, style) <= room)
            return size;
    }
    return 12;
}

// ---- TKXVehiclePage ----

TKXVehiclePage::TKXVehiclePage(QWidget* parent) : TKXPage(parent) {}

QString TKXVehiclePage::Title() const {
    return Tr("Fahrzeugdaten");
}

// Builds the whole page from freshly loaded data. The vehicle id has to be settled first, as the
// header buttons and BuildDocuments depend on it.
void TKXVehiclePage::BuildContent() {
    TKXApp& app = TKXApp::Current();
    FVehicleId = FParam.isEmpty() ? app.CurrentVehicleId() : FParam;
    // Done before the early return below, so that buttons of an earlier build neither pile up nor
    // stay on a page without a vehicle.
    ClearHeaderActions();
    const std::optional<TKXVehicle> vehicle =
        FVehicleId.isEmpty() ? std::nullopt : app.Repo().LoadVehicle(FVehicleId);
    // A vehicle marked as deleted is still loaded by the repository, so it is tested separately
    // and treated like a missing one.
    if (!vehicle || vehicle->Deleted) {
        TKXKit::Empty(FBody, QStringLiteral("car"), Tr("Fahrzeug nicht gefunden"),
                      Tr("Das Fahrzeug wurde gelöscht oder es ist noch keines angelegt."), QString(),
                      nullptr);
        return;
    }
    // The buttons capture this copy by value, so they keep acting on the vehicle they were made
    // for even if FVehicleId changes later.
    const QString id = FVehicleId;
    AddHeaderAction(
        QStringLiteral("upload"), Tr("Daten importieren"),
        [this, id](QObject*) {
            QueueSelectVehicle(this, FShell, QString(), QStringLiteral("import"), id, true);
        },
        TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("file"), Tr("Fahrzeugakte (PDF)"),
        [this, id](QObject* sender) {
            // ExportVehiclePdf takes the shell by reference, so a missing shell must be caught
            // before it is dereferenced.
            if (FShell)
                ExportVehiclePdf(*FShell, id, sender);
        },
        TKXTheme::OutlineButton);
    AddHeaderAction(
        QStringLiteral("edit"), Tr("Bearbeiten"),
        [this, id](QObject*) {
            QueueSelectVehicle(this, FShell, QString(), QStringLiteral("vehicle_edit"), id, true);
        },
        TKXTheme::PrimaryButton);

    // Loaded once and handed to both head and sections, so the two show the same readings.
    const TKXSheetFacts facts = LoadSheetFacts(app.Repo(), app.Catalog(), *vehicle);
    BuildHead(*vehicle, facts);
    TKXGrid* grid = TKXKit::Grid(FBody, TSheetLook::GridMinCol, TKXMaxColumns(TSheetLook::GridMaxCols),
                                 TSheetLook::GridGap);
    // The two foreign cards are picked by slot before the rows are looked at: their sections have
    // no rows, so testing for rows first would skip them.
    for (const TKXSheetSection& section : SheetSections(facts)) {
        if (section.Slot == ssTires)
            Cards().BuildVehicleTireCard(FShell, grid, *vehicle);
        else if (section.Slot == ssGps)
            Cards().BuildVehicleGpsCard(FShell, grid, vehicle->Id);
        else if (!section.Rows.empty())
            BuildSection(grid, section);
    }
    BuildNotes(*vehicle);
    BuildDocuments();
}

// Stacks the parts of the head from top to bottom: photos if there are some, the row with the text
// lines, the identification number, the key figures. The last two are left out when there is
// nothing to show.
void TKXVehiclePage::BuildHead(const TKXVehicle& vehicle, const TKXSheetFacts& facts) {
    using L = TSheetLook;
    TKXCard* card = TKXKit::Card(FBody, L::HeadPadding, L::HeadGap);
    card->SetFillColor(TKXTheme::Brand);
    // The result tells whether photos were shown; if so, the avatar in the row below is left out.
    const bool photos = BuildVehicleHeadMedia(FShell, card, vehicle.Id);
    // On the phone and in a detail view the head carries the vehicle's name, which needs the
    // taller row.
    const bool large = IsMobile() || FIsDetail;
    TKXControl* row = TKXKit::Row(card, large ? L::HeadRowLarge : L::HeadRowSmall);
    if (!photos) {
        TKXHeadAvatar* avatar =
            CreateHeadAvatar(FShell, row, vehicle.Id, vehicle.VehicleTypeId, L::HeadAvatar);
        // The bottom margin takes up the height the row has beyond the avatar, which keeps the
        // avatar square at the top. In a row of 96 an avatar of 64 would get 32 below it.
        avatar->SetMargins(TKXMargins(0, 0, L::HeadAvatarGap, row->Height() - L::HeadAvatar));
        avatar->SetAlign(alLeft);
    }
    BuildHeadLines(row, vehicle, large, photos);
    if (!vehicle.Ident.isEmpty())
        BuildIdentRow(card, vehicle);
    // The same condition under which SheetKeyFigures returns figures, so no empty grid is added.
    if (facts.CounterKind() != ckNone)
        BuildKeyFigures(card, facts);
}

void TKXVehiclePage::BuildHeadLines(QWidget* row, const TKXVehicle& vehicle, bool large, bool) {
    using L = TSheetLook;
    auto* column = new TKXControl(row);
    column->SetHitTest(false);
    column->SetAlign(alClient);
    // The top of the next line: it stays 0 without the name and moves down by the name's height
    // with it, so type line and plate follow.
    double y = 0;
    if (large) {
        TKXLabel* name = AddLabel(column, vehicle.Name, L::HeadName);
        name->SetTrimming(ttCharacter);
        name->SetBounds(0, 0, 100, L::NameHeight);
        name->SetAlign(alTop);
        y = L::NameHeight;
    }
    TKXLabel* type =
        AddLabel(column, SheetTypeLine(TKXApp::Current().Catalog(), vehicle, IsMobile()), L::HeadType);
    type->SetTrimming(ttCharacter);
    type->SetBounds(0, y, 100, L::TypeHeight);
    type->SetAlign(alTop);
    // The plate is placed by coordinates, not by alignment, so its top must include y to clear the
    // name line.
    if (!vehicle.Plate.isEmpty()) {
        auto* plate = new TKXPlateBadge(column);
        plate->Setup(vehicle.Plate, vehicle.Country, PlateKindOfId(vehicle.PlateTypeId), vehicle.SeasonFrom,
                     vehicle.SeasonTo, L::PlateFont);
        plate->SetPosition(0, y + L::PlateTop);
    } else if (!large) {
        type->SetMargins(TKXMargins(0, L::TypeTopNoPlate, 0, 0));
    }
}

// Prefix, number and badge are aligned left one after the other, so they appear in the order they
// are created. The label widths are measured from the text plus a little extra, which lets the
// badge follow right behind the number.
void TKXVehiclePage::BuildIdentRow(QWidget* card, const TKXVehicle& vehicle) {
    using L = TSheetLook;
    TKXControl* row = TKXKit::Row(card, L::IdentRow);
    const QString prefix = IdentPrefix(vehicle.IdentType);
    TKXLabel* label = AddLabel(row, prefix, L::IdentPrefix);
    label->SetWidth(TextWidth(prefix, L::IdentPrefix) + L::IdentPrefixExtra);
    label->SetAlign(alLeft);
    TKXLabel* ident = AddLabel(row, vehicle.Ident, L::IdentValue);
    ident->SetWidth(TextWidth(vehicle.Ident, L::IdentValue) + L::IdentValueExtra);
    ident->SetAlign(alLeft);
    const TKXIdentBadge check = IdentBadge(vehicle);
    TKXRectangle* badge = TKXKit::Badge(row, check.Text, check.Status);
    badge->SetMargins(L::IdentBadgeMargins);
    badge->SetAlign(alLeft);
}

// Adds one tile per figure. The figures are read from the repository here, not taken from the
// facts alone.
void TKXVehiclePage::BuildKeyFigures(QWidget* card, const TKXSheetFacts& facts) {
    using L = TSheetLook;
    TKXGrid* grid = TKXKit::Grid(card, L::FigureMinCol, TKXMaxColumns(L::FigureCols), L::FigureGap);
    // PhoneFigureSize works out a tile's width from the whole form, so the form's width is used
    // where there is one; the page's own width is the fallback.
    const double formWidth = FShell && FShell->Form() ? FShell->Form()->width() : Width();
    for (const TKXSheetFigure& figure : SheetKeyFigures(TKXApp::Current().Repo(), facts)) {
        auto* tile = new TKXRectangle(grid);
        tile->SetHeight(L::FigureHeight);
        tile->SetFill(L::Tile);
        tile->SetStroke(0);
        tile->SetRadius(L::FigureRadius);
        tile->SetPadding(L::FigurePadding);
        tile->SetHitTest(false);
        TKXLabel* caption = AddLabel(tile, figure.Caption, L::FigureCaption);
        caption->SetTrimming(ttCharacter);
        caption->SetHeight(L::FigureCaptionHeight);
        caption->SetAlign(alTop);
        // A local copy, so the phone size set below does not alter the shared style. The size is
        // chosen per tile, and a long value may come out smaller than its neighbours.
        TKXTextStyle style =
            L::FigureValue.WithColor(figure.Highlight ? TKXTheme::OnDarkHighlight : TKXTheme::OnDark);
        if (IsMobile())
            style.Size = PhoneFigureSize(figure.Value, formWidth);
        TKXLabel* value = AddLabel(tile, figure.Value, style);
        value->SetTrimming(ttCharacter);
        value->SetVAlign(taLeading);
        value->SetHeight(L::FigureValueHeight);
        value->SetAlign(alTop);
    }
}

// Lays out each row from the outside in: divider on top, code chip and caption from the left, and
// the value in the space that remains, so the value has to be added after them.
void TKXVehiclePage::BuildSection(QWidget* grid, const TKXSheetSection& section) {
    using L = TSheetLook;
    TKXStack* stack = TKXKit::Stack(grid, L::SectionGap);
    TKXKit::Section(stack, section.Title, QString(), nullptr);
    TKXCard* card = TKXKit::ListCard(stack);
    bool first = true;
    for (const TKXSheetRow& r : section.Rows) {
        TKXControl* row = TKXKit::Row(card, L::RowHeight);
        row->SetPadding(TKXMargins(L::RowPad, 0, L::RowPad, 0));
        // The divider sits on the upper edge of a row, so the first row goes without one and no
        // line touches the card's top.
        if (!first) {
            auto* divider = new TKXRectangle(row);
            divider->SetHeight(1);
            // Negative side margins cancel the row's padding, so the line runs across the card's
            // full width while the texts stay indented.
            divider->SetMargins(TKXMargins(-L::RowPad, 0, -L::RowPad, 0));
            divider->SetFill(TKXTheme::DividerLine);
            divider->SetStroke(0);
            divider->SetHitTest(false);
            divider->SetAlign(alTop);
        }
        first = false;
        // Both are needed: rows carry codes even in sections that do not show them, and some rows
        // of a section with codes have none.
        if (section.Codes && !r.Code.isEmpty()) {
            auto* chip = new TKXRectangle(row);
            // The minimum gives short codes such as "A" and "B" chips of the same width when it
            // exceeds their text; a long one such as "2.1/2.2" widens its chip.
            chip->SetWidth(std::max(L::CodeMin, TextWidth(r.Code, L::Code) + L::CodeExtra));
            chip->SetMargins(L::CodeMargins);
            chip->SetRadius(L::CodeRadius);
            chip->SetFill(TKXTheme::AccentPale);
            chip->SetStroke(0);
            chip->SetHitTest(false);
            chip->SetAlign(alLeft);
            TKXLabel* code = AddLabel(chip, r.Code, L::Code);
            code->SetHAlign(taCenter);
            code->SetAlign(alClient);
        }
        TKXLabel* caption = AddLabel(row, r.Caption, L::RowCaption);
        caption->SetWidth(TextWidth(r.Caption, L::RowCaption) + L::CaptionExtra);
        caption->SetAlign(alLeft);
        TKXLabel* value =
            AddLabel(row, r.Value, L::RowValue.WithColor(r.Color ? r.Color : L::RowValue.Color));
        value->SetHAlign(taTrailing);
        value->SetTrimming(ttFit); // a long value (an EC class) shrinks or takes a second line
        value->SetAlign(alClient);
        // The call button goes on the card's last row, so this must happen inside the loop, before
        // the next row is added. The answer is not needed: without a button the row stays as it
        // is.
        if (!r.CallContactId.isEmpty())
            Cards().AttachContactCall(card, r.CallContactId);
    }
}

// Notes made of blanks alone add no card; otherwise they are shown as stored, with their blanks
// and line breaks.
void TKXVehiclePage::BuildNotes(const TKXVehicle& vehicle) {
    if (vehicle.Notes.trimmed().isEmpty())
        return;
    TKXCard* card = TKXKit::Card(FBody, TSheetLook::NotesPadding, TSheetLook::NotesGap);
    TKXKit::Text(card, Tr("Notizen"), TSheetLook::NotesTitle);
    TKXKit::Text(card, vehicle.Notes, TSheetLook::NotesText);
}

// Works on FVehicleId instead of a parameter, so it must run after BuildContent has set it and
// found the vehicle.
void TKXVehiclePage::BuildDocuments() {
    TKXAttachmentStrip* strip =
        CreateAttachmentStrip(FBody, FShell, otVehicle, FVehicleId, smDocuments, Tr("Dokumente"),
                              QStringLiteral("file"), QString(), false, nullptr, QString());
    strip->SetEmptyHint(Tr("Fahrzeugschein, Rechnungen, Garantie oder Gutachten als Foto oder PDF ablegen."));
}

// The table alternates between the German text and its English counterpart, so entries must be
// added in twos; a single missing one would shift the pairs after it. The German text is the key
// and has to match the argument of Tr letter for letter, including placeholders such as %1. The
// array is static, so its pointers stay valid for the whole run.
void RegisterVehicleSheetTexts() {
    static const char* const pairs[] = {
        "Fahrzeugdaten",
        "Vehicle data",
        "Daten importieren",
        "Import data",
        "Bearbeiten",
        "Edit",
        "Serien-Nr.",
        "Serial no.",
        "ungültig",
        "invalid",
        "mit Hinweis",
        "with note",
        "plausibel",
        "plausible",
        "Kilometerstand",
        "Odometer",
        "Meilenstand",
        "Mileage",
        "Betriebsstunden",
        "Operating hours",
        "Ø Verbrauch",
        "Avg. consumption",
        "Kosten je %1",
        "Cost per %1",
        "Kosten gesamt",
        "Total cost",
        "Dokumente",
        "Documents",
        "Fahrzeugschein, Rechnungen, Garantie oder Gutachten als Foto oder PDF ablegen.",
        "Keep the registration document, invoices, warranty or reports as a photo or PDF.",
        "Saison",
        "Season",
        "Land",
        "Country",
        "HSN / TSN",
        "HSN / TSN",
        "ja, ab 1 Jahr Mietdauer",
        "yes, rental period 1 year or more",
        "ja",
        "yes",
        "Austauschplakette",
        "Replacement sticker",
        "angebracht",
        "fitted",
        "Handelsname",
        "Trade name",
        "Modelljahr",
        "Model year",
        "Energie",
        "Energy",
        "Akku",
        "Battery",
        "Reifen",
        "Tires",
        "Stehplätze",
        "Standing places",
        "Kauf & Versicherung",
        "Purchase & insurance",
        "Restwert",
        "Residual value",
        "Start",
        "start",
        "Tank %1",
        "Tank %1",
        "berechtigt",
        "eligible",
    };
    RegisterTranslations(pairs);
    RegisterVehicleDataTexts();
}

} // namespace kx
