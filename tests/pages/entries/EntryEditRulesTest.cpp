/*
 * Checks the rules behind the entry editor as plain functions, without opening a page: reading the
 * page's parameter, wording the hint lines, checking an entry for missing values and completing it
 * before it is stored. Several tests walk a table of named rows, build the input from each row and
 * compare the whole result, and the row's name goes into the trace so that a failure tells which
 * case broke. The expected texts are German unless a test switches the language, which is shared
 * state and therefore set back afterwards. The last test alone works on saved data, because it
 * compares readings held in the repository.
 */
#include "pages/entries/EntryEditRules.h"

#include "core/Lang.h"
#include "pages/entries/EntryServices.h"
#include "tests/pages/entries/EntryEditFixture.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::EntryEditTest;

TEST(EntryEditRules, ParameterForms) {
    struct Row {
        const char* Param;
        bool IsNew;
        TKXEntryKind Kind;
        bool Charge;
        const char* Station;
        const char* EntryId;
    };
    // The word after "new:" picks the kind regardless of case. A charge has no kind of its own: it
    // gives ekFuel with Charge set. A missing or unknown word falls back to ekCost, so "new:xyz"
    // still starts an entry. For an id the text cannot tell the kind, and ekCost is merely the
    // value left in place.
    const Row rows[] = {
        {"NEW:Fuel", true, ekFuel, false, "", ""},
        {"new:charge", true, ekFuel, true, "", ""},
        {"new:service", true, ekService, false, "", ""},
        {"new:trip", true, ekTrip, false, "", ""},
        {"new:tire", true, ekTire, false, "", ""},
        {"new:fluid", true, ekFluid, false, "", ""},
        {"new:event", true, ekEvent, false, "", ""},
        {"new:cost", true, ekCost, false, "", ""},
        {"new", true, ekCost, false, "", ""},
        {"new:xyz", true, ekCost, false, "", ""},
        {"new:fuel:station=st-1", true, ekFuel, false, "st-1", ""},
        {"new:charge:station=st-1", true, ekFuel, true, "st-1", ""},
        {"abc-123", false, ekCost, false, "", "abc-123"},
        // A marker at the very start splits nothing: the whole text is an id.
        {":station=x", false, ekCost, false, "", ":station=x"},
        {"id:station=x", false, ekCost, false, "", "id:station=x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Param);
        const TKXEntryParam param = ParseEntryParam(QString::fromUtf8(row.Param));
        EXPECT_EQ(param.IsNew, row.IsNew);
        EXPECT_EQ(param.Kind, row.Kind);
        EXPECT_EQ(param.Charge, row.Charge);
        EXPECT_EQ(param.StationId, QString::fromUtf8(row.Station));
        EXPECT_EQ(param.EntryId, QString::fromUtf8(row.EntryId));
    }
    // The split is made at the first marker, and everything behind it belongs to the station even
    // when the marker occurs again. Splitting at the last one would leave "new:fuel:station=a" as
    // the base, with half of the station still in it.
    QString base, station;
    EXPECT_TRUE(SplitStationParam("new:fuel:station=a:station=b", base, station));
    EXPECT_EQ(base, "new:fuel");
    EXPECT_EQ(station, "a:station=b");
}

TEST(EntryEditRules, CounterHintLines) {
    struct Row {
        const char* Name;
        bool Valid;
        double Value;
        double Last;
        TKXCounterKind Kind;
        const char* Text;
        TKXHintTone Tone;
    };
    // A line warns in two cases only: the text is no number, or the value is above zero but below
    // the last reading. A value of 0 stands for an empty field, so it gives the last reading
    // without a difference instead of a warning. The difference is shown only when it is above
    // zero: 1250 against 1000 gives +250 km, while 1000 against 1000 adds nothing. A last reading
    // of 0 means that there is none to compare with.
    const Row rows[] = {
        {"not a number", false, 0, 1000, ckKm, "Keine gültige Zahl", htWarning},
        {"lower", true, 900, 1000, ckKm, "Kleiner als der letzte Stand (1.000 km) – bitte prüfen", htWarning},
        {"higher", true, 1250, 1000, ckKm, "zuletzt 1.000 km · +250 km", htMuted},
        {"equal", true, 1000, 1000, ckKm, "zuletzt 1.000 km", htMuted},
        {"empty field", true, 0, 1000, ckKm, "zuletzt 1.000 km", htMuted},
        {"hours", true, 12.5, 10, ckHours, "zuletzt 10 h · +2,5 h", htMuted},
        {"no reference", true, 500, 0, ckKm, "Noch kein Zählerstand erfasst", htMuted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(CounterHint(row.Valid, row.Value, row.Last, row.Kind),
                  (TKXHint{QString::fromUtf8(row.Text), row.Tone}));
    }
}

TEST(EntryEditRules, NetVatAndTripleLines) {
    // The rate is looked at before the amount: with a rate of 0 the net equals the gross, whatever
    // was paid. With a rate but no amount yet, the line only announces the calculation. With both,
    // the gross is divided by the rate's factor: 119 / 1.19 = 100 net, which leaves 19 VAT.
    EXPECT_EQ(NetVatText(Currency::Units(119), 0, "EUR"), "Ohne MwSt: Netto = Brutto");
    EXPECT_EQ(NetVatText(Currency(), 19, "EUR"), "Netto und MwSt (19 %) werden aus dem Betrag berechnet.");
    EXPECT_EQ(NetVatText(Currency(), 8.1, "EUR"), "Netto und MwSt (8,1 %) werden aus dem Betrag berechnet.");
    EXPECT_EQ(NetVatText(Currency::Units(119), 19, "EUR"),
              QString::fromUtf8("Netto 100,00 € · MwSt 19,00 €"));
    // The language changes the position of the currency sign and the decimal mark as well as the
    // words. It applies to the whole process, so leaving it at English would break the German
    // texts expected by tests that run later.
    SetLanguage("en");
    EXPECT_EQ(NetVatText(Currency::Units(119), 19, "EUR"), QString::fromUtf8("Net €100.00 · VAT €19.00"));
    EXPECT_EQ(FuelTripleHintText(fvQuantity),
              "Enter two values – the quantity is calculated from amount ÷ price.");
    SetLanguage("de");
}

TEST(EntryEditRules, MarketPriceLines) {
    // Prices are held in ten-thousandths of the currency unit, so 18290 is 1.829. Against 17990
    // the difference is 300 raw, or 3 ct, and over 40 units that makes 1.20. The second row needs
    // the finer scale: 17990 - 17740 = 250 raw is 2.5 ct, and 40 times that is 1.00. Without a
    // market price or a quantity there is nothing to compare, and the text stays empty.
    const Currency market = Currency::FromRaw(18290);
    struct Row {
        const char* Name;
        Currency Market;
        Currency Price;
        double Quantity;
        const char* Text;
        TKXHintTone Tone;
    };
    const Row rows[] = {
        {"below", market, Currency::FromRaw(17990), 40, "3 ct unter dem Marktpreis – 1,20 € gespart", htGood},
        {"fraction of a cent", Currency::FromRaw(17990), Currency::FromRaw(17740), 40,
         "2,5 ct unter dem Marktpreis – 1,00 € gespart", htGood},
        {"above", Currency::FromRaw(17990), market, 40, "3 ct über dem Marktpreis – 1,20 € mehr bezahlt",
         htWarning},
        {"equal", market, market, 40, "Genau zum Marktpreis getankt", htMuted},
        {"no market price", Currency(), market, 40, "", htMuted},
        {"no quantity", market, Currency::FromRaw(17990), 0, "", htMuted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(MarketPriceHint(row.Market, row.Price, row.Quantity, "EUR"),
                  (TKXHint{QString::fromUtf8(row.Text), row.Tone}));
    }
}

// The preview follows the fill the user enters: its energy makes it a charge or a refuel, and before an
// energy is chosen the kind being entered does, never the tank's. Every fill here ends 100 km after a
// full fill of 1.000 km with 5 units.
TEST(EntryEditRules, ConsumptionPreviewFollowsTheKindEntered) {
    const char* const ac = "energy.ac";
    const char* const diesel = "energy.diesel";
    const QString perCharge =
        QStringLiteral("Verbrauch seit der letzten vollen Ladung: 5,0 kWh/100 km auf 100 km");
    const QString perRefuel =
        QStringLiteral("Verbrauch seit der letzten Volltankung: 5,0 l/100 km auf 100 km");
    struct Row {
        const char* Name;
        const char* Tank;   // the tank's energy; "" unknown
        const char* Energy; // the fill's; "" not chosen yet
        TKXFillKind Entering;
        TKXEnergyUnit Unit; // as the editor shows it
        QString Text;
        TKXHintTone Tone;
    };
    // The rows cross what the tank holds with what is being filled in. If both agree, 5 units over
    // 100 km give 5.0 per 100 km, in the unit and wording of a charge or a refuel. If a chosen
    // energy contradicts the tank, the line says that the fill does not count. If only the kind
    // entered contradicts it, the line stays empty, since the energy may still change. An unknown
    // tank contradicts nothing.
    const Row rows[] = {
        {"battery, refuel before its energy", ac, "", fkRefuel, euLiter, QString(), htMuted},
        {"battery, refuel of diesel", ac, diesel, fkRefuel, euLiter,
         QStringLiteral("Eine Tankung zählt nicht zum Verbrauch des Akkus."), htMuted},
        {"battery, charge", ac, ac, fkCharge, euKWh, perCharge, htHeading},
        {"battery, charge before its energy", ac, "", fkCharge, euKWh, perCharge, htHeading},
        {"fuel tank, refuel", diesel, diesel, fkRefuel, euLiter, perRefuel, htHeading},
        {"fuel tank, refuel before its energy", diesel, "", fkRefuel, euLiter, perRefuel, htHeading},
        {"fuel tank, charge", diesel, ac, fkCharge, euKWh,
         QStringLiteral("Eine Ladung zählt nicht zum Verbrauch des Kraftstofftanks."), htMuted},
        {"fuel tank, charge before its energy", diesel, "", fkCharge, euKWh, QString(), htMuted},
        // The energy, once chosen, decides over the kind entered.
        {"battery, electricity chosen for a refuel", ac, ac, fkRefuel, euKWh, perCharge, htHeading},
        {"unknown tank, charge", "", ac, fkCharge, euKWh, perCharge, htHeading},
        {"unknown tank, charge before its energy", "", "", fkCharge, euKWh, perCharge, htHeading},
        {"unknown tank, refuel before its energy", "", "", fkRefuel, euLiter, perRefuel, htHeading},
    };
    // The start fill only marks where the interval begins. Its 40 units were used up before or
    // after other readings and must not enter the result: the 5 units of the later fill over 1100
    // - 1000 = 100 km are what counts. Both fills have to be full, otherwise no interval would
    // close.
    TKXFillPoint start;
    start.Id = QStringLiteral("start");
    start.Date = EncodeDate(2026, 10, 1);
    start.Counter = 1000;
    start.Quantity = 40;
    start.Full = true;
    TKXEntry entry;
    entry.Kind = ekFuel;
    entry.Date = EncodeDate(2026, 10, 14);
    entry.CounterValue = 1100;
    entry.Fuel.Quantity = 5;
    entry.Fuel.FullTank = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // One entry serves all rows and only its energy is replaced, so each row has to set it,
        // also to an empty text. The input is built anew for every row and carries over nothing.
        entry.Fuel.EnergyId = QString::fromLatin1(row.Energy);
        TKXPreviewInput input;
        input.IsNew = true;
        input.TankEnergyId = QString::fromLatin1(row.Tank);
        input.Entering = row.Entering;
        input.Unit = row.Unit;
        EXPECT_EQ(ConsumptionPreviewHint(entry, {start}, input), (TKXHint{row.Text, row.Tone}));
    }
}

TEST(EntryEditRules, VatChoiceKeepsARateNoLongerOffered) {
    const auto keys = [](const std::vector<TKXChoiceItem>& items) {
        QStringList list;
        for (const TKXChoiceItem& item : items)
            list << item.Key + "=" + item.Text;
        return list;
    };
    // A rate that the country does not offer is added behind the offered ones, so an old entry at
    // 16 % can still show its own rate. The key is written with a decimal point and the text in
    // the current language, as in "8.1=8,1 %": a comparison of keys must not depend on the
    // language.
    EXPECT_EQ(keys(VatChoiceItems(cDE, 19)), QStringList({"19=19 %", "7=7 %", "0=0 %"}));
    EXPECT_EQ(keys(VatChoiceItems(cDE, 16)), QStringList({"19=19 %", "7=7 %", "0=0 %", "16=16 %"}));
    EXPECT_EQ(keys(VatChoiceItems(cCH, 8.1)), QStringList({"8.1=8,1 %", "3.8=3,8 %", "2.6=2,6 %", "0=0 %"}));
    // Adding 1e-14 to 20 gives a different double, so an exact comparison would take it for a rate
    // of its own and list 20 % twice. The count of 4 shows that rates this close are treated as
    // the same one.
    EXPECT_EQ(keys(VatChoiceItems(cAT, 20.0 + 1e-14)).size(), 4);
}

// Leaves everything but the kind at its default, so a check that runs on the result sees an entry
// into which the user has put nothing.
TKXEntry EntryOf(TKXEntryKind kind) {
    TKXEntry entry;
    entry.Kind = kind;
    return entry;
}

TEST(EntryEditRules, ChecksOfEveryKind) {
    TKXEntry fuelEmpty = EntryOf(ekFuel);
    TKXEntry fuelOk = EntryOf(ekFuel);
    fuelOk.Fuel.EnergyId = "energy.diesel";
    fuelOk.Fuel.Quantity = 40;
    fuelOk.Fuel.UnitPrice = Currency::FromRaw(17990);
    TKXEntry serviceItem = EntryOf(ekService);
    serviceItem.ServiceItems.emplace_back().ItemId = "si.oil";
    TKXEntry tripBackwards = EntryOf(ekTrip);
    tripBackwards.Trip.CounterFrom = 1200;
    tripBackwards.Trip.CounterTo = 1100;
    // Copies the backwards trip and takes its end away. An end of 0 means that it is still open,
    // so the start of 1200 must not be compared with it; otherwise each unfinished trip would
    // count as running backwards.
    TKXEntry tripOpen = tripBackwards;
    tripOpen.Trip.CounterTo = 0;
    TKXEntry costOk = EntryOf(ekCost);
    costOk.Amount = Currency::Units(5);
    costOk.Title = "Wäsche";
    TKXEntry tireNoAmount = EntryOf(ekTire);
    tireNoAmount.CategoryId = "cost.tire";
    struct Row {
        const char* Name;
        TKXEntry Entry;
        std::vector<TKXEntryField> Fields;
    };
    // The fields are compared as an ordered list, so the rows fix the order of the problems as
    // well as their number. A refuel needs an amount or a price, not both, which is why the one
    // with a price alone passes. A chosen item spares a service its title, and a title spares a
    // cost its category.
    const Row rows[] = {
        {"empty refuel", fuelEmpty, {efEnergy, efQuantity, efAmount}},
        {"refuel with price only", fuelOk, {}},
        {"service without anything", EntryOf(ekService), {efTitle}},
        {"service with a chosen item", serviceItem, {}},
        {"fluid without anything", EntryOf(ekFluid), {efTitle}},
        {"trip backwards", tripBackwards, {efTo}},
        {"trip without end", tripOpen, {}},
        {"event without title", EntryOf(ekEvent), {efTitle}},
        {"empty cost", EntryOf(ekCost), {efAmount, efCategory}},
        {"cost with title", costOk, {}},
        {"tyre without amount", tireNoAmount, {efAmount}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<TKXEntryField> fields;
        for (const TKXEntryProblem& problem : EntryKindProblems(row.Entry))
            fields.push_back(problem.Field);
        EXPECT_EQ(fields, row.Fields);
    }
    EXPECT_EQ(EntryKindProblems(EntryOf(ekTrip)).size(), 0u);
    // Index 2 is the amount, by the order that the first row of the table has just confirmed for
    // this same entry.
    EXPECT_EQ(EntryKindProblems(fuelEmpty)[2].Text, "Betrag oder Preis angeben");
}

TEST(EntryEditRules, CompletionOfEveryKind) {
    TKXEntryCompletion how;
    how.MainCounterId = "main";
    // Knows every category but one. An energy whose category would be "cost.fuel.unknown"
    // therefore drives the completion into its fallback, while the other energies find theirs.
    how.CategoryKnown = [](const QString& id) { return id != "cost.fuel.unknown"; };

    // Starts from an entry with leftovers of other kinds, to show what completion removes as well
    // as what it adds. The price comes from 70 / 40 = 1.75. The charging place goes because this
    // is no charge, and the service item goes because this is no service.
    TKXEntry byAmount = EntryOf(ekFuel);
    byAmount.Fuel.EnergyId = "energy.diesel";
    byAmount.Fuel.Quantity = 40;
    byAmount.Amount = Currency::Units(70);
    byAmount.Fuel.ChargePlace = cpHome;
    byAmount.TimeText = "7:5";
    byAmount.CounterValue = 1500;
    byAmount.ServiceItems.emplace_back();
    CompleteEntry(byAmount, how);
    EXPECT_EQ(byAmount.Fuel.UnitPrice, Currency::FromRaw(17500));
    EXPECT_EQ(byAmount.Fuel.ChargePlace, cpNone);
    EXPECT_EQ(byAmount.CategoryId, "cost.fuel.diesel");
    EXPECT_EQ(byAmount.TimeText, "07:05");
    EXPECT_EQ(byAmount.CounterId, "main");
    EXPECT_TRUE(byAmount.HasFuel);
    EXPECT_TRUE(byAmount.ServiceItems.empty());

    // The opposite direction: with a price and no amount, 40 times 1.799 gives 71.96, which is
    // 719600 raw.
    TKXEntry byPrice = EntryOf(ekFuel);
    byPrice.Fuel.EnergyId = "energy.unknown";
    byPrice.Fuel.Quantity = 40;
    byPrice.Fuel.UnitPrice = Currency::FromRaw(17990);
    byPrice.CategoryId = "cost.maint";
    CompleteEntry(byPrice, how);
    EXPECT_EQ(byPrice.Amount, Currency::FromRaw(719600));
    EXPECT_EQ(byPrice.CategoryId, "cost.maint"); // chosen outside the fuel categories

    // The copy differs from the entry before it in one point: its category is one of the fuel
    // categories. Such a category is derived from the energy again on each completion, whereas the
    // one chosen outside them was kept.
    TKXEntry unknownFuel = byPrice;
    unknownFuel.CategoryId = "cost.fuel.diesel";
    CompleteEntry(unknownFuel, how);
    EXPECT_EQ(unknownFuel.CategoryId, "cost.fuel"); // the energy's category is not in the catalog

    TKXEntry dc = EntryOf(ekFuel);
    dc.Fuel.EnergyId = "energy.dc";
    dc.Fuel.Quantity = 30;
    dc.Amount = Currency::Units(15);
    dc.Fuel.ChargePlace = cpPublicDC;
    // Only while Charge is set does the charging place survive completion. The options are shared
    // by the whole test, so the flag is taken back right after this case; otherwise it would apply
    // to the entries below.
    how.Charge = true;
    CompleteEntry(dc, how);
    EXPECT_EQ(dc.CategoryId, "cost.fuel.charge_dc");
    EXPECT_EQ(dc.Fuel.ChargePlace, cpPublicDC);
    how.Charge = false;

    // Items left without an item, a text or a price are dropped and the rest are numbered again,
    // so the third item ends at Sort 1. The amount is the sum of quantity times price: 2 times
    // 45.50 plus 12.00 is 103.00. The net is rounded to whole cents: 103 / 1.19 = 86.554...
    // becomes 86.55.
    TKXEntry service = EntryOf(ekService);
    service.ServiceItems.resize(3);
    service.ServiceItems[0].ItemId = "si.oil";
    service.ServiceItems[0].Quantity = 2;
    service.ServiceItems[0].Price = Currency::FromRaw(455000);
    service.ServiceItems[1].Quantity = 1; // nothing but a quantity: dropped
    service.ServiceItems[2].PartText = "Filter";
    service.ServiceItems[2].Price = Currency::Units(12);
    service.VatRate = 19;
    service.HasFuel = true;
    CompleteEntry(service, how);
    ASSERT_EQ(service.ServiceItems.size(), 2u);
    EXPECT_EQ(service.ServiceItems[1].Sort, 1);
    EXPECT_EQ(service.Amount, Currency::FromRaw(1030000)); // 91.00 + 12.00
    EXPECT_EQ(service.AmountNet, Currency::FromRaw(865500));
    EXPECT_FALSE(service.HasFuel);

    // The items still add up to 103.00, but with AmountManual set the 100 that the user typed has
    // to stand.
    TKXEntry manual = service;
    manual.Amount = Currency::Units(100);
    how.AmountManual = true;
    CompleteEntry(manual, how);
    EXPECT_EQ(manual.Amount, Currency::Units(100));
    how.AmountManual = false;

    // A trip has no reading typed for itself: its end is taken over as the entry's reading, so
    // later entries can be compared with it.
    TKXEntry trip = EntryOf(ekTrip);
    trip.Trip.CounterFrom = 1000;
    trip.Trip.CounterTo = 1250;
    CompleteEntry(trip, how);
    EXPECT_EQ(trip.CounterValue, 1250);
    EXPECT_EQ(trip.CounterId, "main");
    EXPECT_TRUE(trip.HasTrip);

    // A reading taken on a counter of its own stays there, with its value.
    for (const TKXEntryKind kind : {ekCost, ekTrip}) {
        SCOPED_TRACE(kind);
        TKXEntry hours = EntryOf(kind);
        hours.CounterId = "hours";
        hours.CounterValue = 1230;
        hours.Trip.CounterFrom = 1200;
        // For the trip the end equals the reading, so taking the end over changes nothing. For the
        // cost it is 0, and copying it there would wipe out the typed 1230.
        hours.Trip.CounterTo = kind == ekTrip ? 1230 : 0;
        CompleteEntry(hours, how);
        EXPECT_EQ(hours.CounterId, "hours");
        EXPECT_EQ(hours.CounterValue, 1230);
    }

    TKXEntry cost = EntryOf(ekCost);
    cost.Amount = Currency::Units(119);
    cost.VatRate = 19;
    CompleteEntry(cost, how);
    EXPECT_EQ(cost.AmountNet, Currency::Units(100));
    // Completes the same entry a second time. The net of 100 from the first pass must not stay
    // behind once the rate is 0.
    cost.VatRate = 0;
    CompleteEntry(cost, how);
    EXPECT_EQ(cost.AmountNet, Currency());
}

// ---- readers of the store ----

// A km vehicle with a second counter in hours, the readings of both mixed in time.
TEST_F(EntryEditTest, AnEntryIsComparedOnItsOwnCounter) {
    const QString car = AddVehicle();
    TKXCounter hours;
    hours.VehicleId = car;
    hours.Kind = ckHours;
    hours.StartValue = 1100;
    Repo().Save(hours);
    // Copies the saved hours counter and clears the id, so that saving makes a second counter
    // instead of writing the first one again. It is then deleted, which gives an entry a counter
    // that is gone but whose kind can still be looked up.
    TKXCounter gone = hours;
    gone.Id.clear();
    Repo().Save(gone);
    Repo().DeleteCounter(gone.Id);
    // Hands back the entry as it is after saving. The later calls pass it on as an already stored
    // entry, whose own reading has to be left out.
    const auto reading = [&](TDate date, double value, const QString& counterId) {
        TKXEntry entry;
        entry.VehicleId = car;
        entry.Kind = ekCost;
        entry.Date = date;
        entry.CounterValue = value;
        entry.CounterId = counterId;
        entry.Amount = Currency::Units(1);
        Repo().SaveEntry(entry);
        return entry;
    };
    const QString main = MainCounter(car);
    reading(EncodeDate(2026, 9, 1), 50000, main);
    const TKXEntry first = reading(EncodeDate(2026, 9, 2), 1200, hours.Id);
    reading(EncodeDate(2026, 9, 3), 50800, QString()); // no counter: the main counter's
    const TKXEntry last = reading(EncodeDate(2026, 9, 4), 1230, hours.Id);
    const TKXVehicleInfo info = LoadVehicleInfo(Repo(), car);

    struct Row {
        const char* Name;
        QString CounterId;
        QString ExpectedId;
        TKXCounterKind Kind;
    };
    // An id is never swapped for the main counter just because it cannot be resolved: saving would
    // then move the reading to the wrong counter. Only an empty id means the main one. The kind
    // falls back to km when the counter is unknown.
    const Row rows[] = {
        {"no counter: the main one", QString(), main, ckKm},
        {"the main counter", main, main, ckKm},
        {"its own counter", hours.Id, hours.Id, ckHours},
        {"a deleted counter keeps its kind", gone.Id, gone.Id, ckHours},
        {"an unknown counter keeps its id", "not-yet-synced", "not-yet-synced", ckKm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXEntry entry = last;
        entry.CounterId = row.CounterId;
        const TKXEntryCounter counter = EntryCounterOf(Repo(), entry, info);
        EXPECT_EQ(counter.Id, row.ExpectedId);
        EXPECT_EQ(counter.Kind, row.Kind);
    }

    // The newest reading of all is 1230 hours on 4 September, yet the main counter has to answer
    // 50800 from the day before. For the hours, a new entry of 4 September sees that day's 1230,
    // while the stored entry of that day skips it and finds 1200. The first hours entry has only
    // the counter's start value of 1100 before it, although 50000 km was recorded a day earlier.
    TKXEntry fresh;
    fresh.VehicleId = car;
    fresh.Date = EncodeDate(2026, 9, 4);
    EXPECT_EQ(ReferenceReading(Repo(), fresh, true, main), 50800);
    EXPECT_EQ(ReferenceReading(Repo(), fresh, true, hours.Id), 1230); // its own day counts when new
    EXPECT_EQ(ReferenceReading(Repo(), last, false, hours.Id), 1200);
    EXPECT_EQ(ReferenceReading(Repo(), first, false, hours.Id), 1100); // none before: the start value
}

} // namespace
} // namespace kx
