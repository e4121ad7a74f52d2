/*
 * Drives the entry editor page as a user would: a test opens it with a parameter, types, picks or
 * clicks, and then looks at the controls, the entry behind them and the stored rows. The fixture
 * supplies the repository, a shell that records toasts, questions and page calls, and a list of
 * announced changes. Prices, tyre links and write failures come in through hooks and database
 * triggers, so each test decides when something answers or breaks. Tests that check the effect of
 * one action clear these recordings just before it. Controls are fetched again after a pick, since
 * the form may have been rebuilt.
 */
#include "pages/entries/EntryEdit.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Demo.h"
#include "logic/FarmTank.h"
#include "tests/pages/entries/EntryEditFixture.h"
#include "tests/support/ChargeOnFuelCar.h"
#include "tests/support/FillsWithoutReading.h"
#include "tests/support/UseCaseProbe.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Photos.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/Button.h"
#include "ui/kit/Chips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Layout.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace kx {
namespace {

using test::EntryEditTest;
using test::TFailingWrite;
using test::TVehicleSpec;

// New entries are expected to carry this date, so it has to agree with the day on which the
// fixture's clock stands. Entries dated on it count as made on the same day as a new one.
const TDate KToday = EncodeDate(2026, 10, 14);

// A quote service of our own: remembers each request and answers when the test says so.
struct TFakeQuotes {
    // Everything that the page handed over, kept until the test answers. Owner is a QPointer and
    // turns null by itself when the object is destroyed, which is how a late answer can tell that
    // its page has gone.
    struct TRequest {
        QPointer<QObject> Owner;
        QString StationId;
        QString EnergyId;
        TKXFuelQuoteHandler Handler;
    };
    std::vector<TRequest> Requests;
    std::vector<TKXChoiceItem> Favorites;

    // Both hooks capture this object, so it has to outlive every call made through them. A request
    // is only noted down and not answered, which leaves the test time to type something or close
    // the page in between. The favourites are read at each call, so a test can change them after
    // installing.
    void Install() {
        FuelPriceHooks().FetchQuote = [this](QObject* owner, const QString& station, const QString& energy,
                                             TKXFuelQuoteHandler onResult) {
            Requests.push_back({owner, station, energy, std::move(onResult)});
        };
        FuelPriceHooks().FavoriteStations = [this] { return Favorites; };
    }
    // Answers the last request as the real service does: only while its owner lives.
    void Answer(const TKXFuelQuote& quote) {
        ASSERT_FALSE(Requests.empty());
        // Works on a copy, because the handler may lead to a further request. That would append to
        // the list, and a reference into it could then point to freed memory. The request also
        // stays in the list, so a test can still look at it after the answer.
        TRequest request = Requests.back();
        if (request.Owner)
            request.Handler(quote);
    }
};

// Builds a successful answer with prices in ten-thousandths of the currency unit: 16990 is 1.699.
// A price of 0 stands for a station that has no current price, for instance because it is closed.
TKXFuelQuote Quote(const char* name, int64_t priceRaw, int64_t marketRaw) {
    TKXFuelQuote quote;
    quote.Ok = true;
    quote.StationId = "st-9";
    quote.StationName = QString::fromUtf8(name);
    quote.Price = Currency::FromRaw(priceRaw);
    quote.Market = Currency::FromRaw(marketRaw);
    return quote;
}

// ---- parameter, defaults and loading ----

TEST_F(EntryEditTest, NewEntryDefaultsPerKind) {
    const QString car = AddVehicle();
    // A second tank that holds electricity makes the choice of tank visible: a refuel has to start
    // on tank 1 and a charge on tank 2, each with the energy of its tank.
    TKXTank second;
    second.VehicleId = car;
    second.Nr = 2;
    second.EnergyId = "energy.ac";
    second.EnergyUnit = euKWh;
    Repo().Save(second);
    struct Row {
        const char* Param;
        TKXEntryKind Kind;
        double Vat;
        const char* Category;
        size_t Items;
        int TankNr;
        const char* Energy;
        TKXChargePlace Place;
        const char* Title;
    };
    // The VAT rate is preset for costs and for the kinds that go to a workshop or shop, but not
    // for fuel, trips and events. A service and a fluid start with one item in place, so that
    // there is a line to type into. Only a charge has a place from the start.
    const Row rows[] = {
        {"new:fuel", ekFuel, 0, "", 0, 1, "energy.diesel", cpNone, "Tanken"},
        {"new:charge", ekFuel, 0, "", 0, 2, "energy.ac", cpHome, "Laden"},
        {"new:cost", ekCost, 19, "", 0, 1, "", cpNone, "Kosten"},
        {"new:service", ekService, 19, "cost.maint", 1, 1, "", cpNone, "Wartung"},
        {"new:tire", ekTire, 19, "cost.tire", 0, 1, "", cpNone, "Reifen"},
        {"new:fluid", ekFluid, 19, "", 1, 1, "", cpNone, "Betriebsstoff"},
        {"new:trip", ekTrip, 0, "", 0, 1, "", cpNone, "Fahrt"},
        {"new:event", ekEvent, 0, "", 0, 1, "", cpNone, "Ereignis"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Param);
        TKXEntryEditPage& page = Open(QString::fromUtf8(row.Param));
        const TKXEntry* entry = page.Entry();
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(page.IsNew());
        EXPECT_EQ(entry->VehicleId, car);
        EXPECT_EQ(entry->Kind, row.Kind);
        EXPECT_EQ(entry->Date, KToday);
        EXPECT_EQ(entry->CounterId, MainCounter(car));
        EXPECT_EQ(entry->VatRate, row.Vat);
        EXPECT_EQ(entry->CategoryId, QString::fromUtf8(row.Category));
        EXPECT_EQ(entry->ServiceItems.size(), row.Items);
        if (row.Items) {
            EXPECT_EQ(entry->ServiceItems[0].Quantity, 1);
        }
        EXPECT_EQ(entry->HasFuel, row.Kind == ekFuel);
        EXPECT_EQ(entry->HasTrip, row.Kind == ekTrip);
        EXPECT_EQ(entry->Fuel.TankNr, row.TankNr);
        EXPECT_EQ(entry->Fuel.EnergyId, QString::fromUtf8(row.Energy));
        EXPECT_EQ(entry->Fuel.ChargePlace, row.Place);
        EXPECT_EQ(page.Title(), QString::fromUtf8(row.Title));
        EXPECT_EQ(page.Subtitle(), QString::fromUtf8("Golf · Neuer Eintrag"));
        ASSERT_EQ(page.Actions().size(), 1u); // save only
        EXPECT_EQ(page.Actions()[0]->Caption(), "Speichern");
        // Filling in the defaults must not count as an edit, or leaving an untouched form would
        // look like losing work.
        EXPECT_FALSE(page.Dirty());
    }
    // The preset rate belongs to the country that is set when the page opens: the same new cost
    // that started with 19 now starts with 8.1.
    TKXApp::Current().SetCountry(cCH);
    EXPECT_EQ(Open("new:cost").Entry()->VatRate, 8.1);
}

TEST_F(EntryEditTest, ChargingWithoutElectricTankAndStationOnlyForRefuels) {
    AddVehicle();
    // The car has a diesel tank only. The charge still gets electricity as its energy and stays on
    // tank 1, instead of taking over diesel. The station in the parameter is dropped, because it
    // belongs to refuels.
    TKXEntryEditPage& charge = Open("new:charge:station=st-1");
    EXPECT_TRUE(charge.Charge());
    EXPECT_EQ(charge.Entry()->Fuel.EnergyId, "energy.ac");
    EXPECT_EQ(charge.Entry()->Fuel.TankNr, 1);
    EXPECT_EQ(charge.Entry()->Fuel.StationId, "");
    TVehicleSpec noTank;
    noTank.Energy.clear();
    AddVehicle(noTank);
    const TKXEntryEditPage& refuel = Open("new:fuel:station=st-1");
    EXPECT_EQ(refuel.Entry()->Fuel.StationId, "st-1");
    EXPECT_EQ(refuel.FuelStation(), "st-1");
    // Asks the catalog for the expected energy instead of naming one, so the test holds whichever
    // energy is the default for cars.
    EXPECT_EQ(refuel.Entry()->Fuel.EnergyId, // the catalog's default energy
              TKXApp::Current().Catalog().DefaultItemId("energy", "vt.car", refuel.Entry()->VehicleId));
}

TEST_F(EntryEditTest, NoVehicleAndNotFoundStates) {
    TKXEntryEditPage& none = Open("new:fuel");
    EXPECT_EQ(none.Entry(), nullptr);
    EXPECT_TRUE(VisibleTexts().contains("Noch kein Fahrzeug"));
    EXPECT_TRUE(none.Actions().empty());
    // Without a vehicle there is no entry behind the page. A save has to end quietly here instead
    // of reaching for one.
    none.SaveClick();
    EXPECT_EQ(CountRows("entry"), 0);
    EXPECT_EQ(none.Title(), "Eintrag");

    const QString car = AddVehicle();
    // A deleted entry keeps its row and is only marked, so it can still be found by its id. The
    // page has to treat it like an id that never existed, and offer neither save nor delete.
    const QString gone = AddRefuel(car, KToday, 1000, 40);
    Repo().DeleteEntry(gone);
    for (const QString& param : {QString("no-such-id"), gone}) {
        SCOPED_TRACE(param.toStdString());
        const TKXEntryEditPage& page = Open(param);
        EXPECT_TRUE(page.NotFound());
        EXPECT_TRUE(page.Actions().empty());
        EXPECT_TRUE(VisibleTexts().contains("Eintrag nicht gefunden"));
        EXPECT_EQ(page.Subtitle(), "");
    }
}

TEST_F(EntryEditTest, ExistingEntryLoadsWithDeleteAction) {
    const QString car = AddVehicle();
    const QString id = AddRefuel(car, EncodeDate(2026, 10, 2), 1000, 40);
    TKXEntryEditPage& page = Open(id);
    EXPECT_FALSE(page.IsNew());
    EXPECT_EQ(page.Subtitle(), QString::fromUtf8("Golf · 02.10.2026"));
    // Delete comes second, behind save. Other tests click the actions by these positions.
    ASSERT_EQ(page.Actions().size(), 2u);
    EXPECT_EQ(page.Actions()[1]->Caption(), "Löschen");
    EXPECT_EQ(C().Qty->Value(), 40);
    EXPECT_EQ(C().Price->Value(), Currency::FromRaw(17990));
}

// ---- counter hint ----

TEST_F(EntryEditTest, CounterHintCountsTheSameDayOnlyForANewEntry) {
    TVehicleSpec spec;
    spec.CounterStart = 5000;
    const QString car = AddVehicle(spec);
    EXPECT_EQ(Open("new:fuel").LastCounter(), 5000); // no reading yet: the counter's start value
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 5.000 km"));
    EXPECT_EQ(Open("new:trip").Entry()->Trip.CounterFrom, 5000);

    // Sets up three readings: 5800 in September, 6000 on 1 October and 6400 today. A new entry of
    // today compares with 6400. The stored entry of today must not be compared with itself and
    // gets 6000. The oldest one has nothing before it and gets the start value, which gives 5800 -
    // 5000 = +800 km.
    const QString first = AddRefuel(car, EncodeDate(2026, 9, 20), 5800, 40);
    AddEntry(car, ekCost, EncodeDate(2026, 10, 1), 6000); // readings of any kind count
    const QString today = AddRefuel(car, KToday, 6400, 40);
    EXPECT_EQ(Open("new:fuel").LastCounter(), 6400);
    EXPECT_EQ(Open(today).LastCounter(), 6000);
    EXPECT_EQ(Open(first).LastCounter(), 5000); // no earlier reading: the counter's start value
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 5.000 km · +800 km"));

    // Takes one field through text that is no number, a value below 6000 and an empty field. After
    // the last step the colour has to be the muted one again: a warning must not outlast the value
    // that caused it.
    Open(today);
    Type(C().Counter, "abc");
    EXPECT_EQ(C().CounterHint->Text(), "Keine gültige Zahl");
    EXPECT_EQ(C().CounterHint->Color(), TKXTheme::ErrorText);
    Type(C().Counter, "5900");
    EXPECT_EQ(C().CounterHint->Text(),
              QString::fromUtf8("Kleiner als der letzte Stand (6.000 km) – bitte prüfen"));
    Type(C().Counter, "");
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 6.000 km"));
    EXPECT_EQ(C().CounterHint->Color(), TKXTheme::TextMuted);
}

TEST_F(EntryEditTest, HoursCounterAndNoCounter) {
    TVehicleSpec hours;
    hours.Counter = ckHours;
    AddVehicle(hours);
    Open("new:fuel");
    EXPECT_EQ(C().Counter->Caption(), "Betriebsstunden");
    EXPECT_EQ(C().Counter->Decimals(), 1);
    // A vehicle without a counter has no field and no hint at all, so code that uses these
    // controls must expect null. The preview does exist, but stays empty, as there is no distance
    // to calculate with.
    TVehicleSpec none;
    none.Counter = ckNone;
    AddVehicle(none);
    Open("new:fuel");
    EXPECT_EQ(C().Counter, nullptr);
    EXPECT_EQ(C().CounterHint, nullptr);
    EXPECT_EQ(C().Preview->Text(), "");
}

// ---- the fuel triple ----

TEST_F(EntryEditTest, FuelTripleComputesTheValueEditedLongestAgo) {
    AddVehicle();
    struct TStep {
        TKXFuelValue Value;
        const char* Text;
    };
    struct Row {
        const char* Name;
        std::vector<TStep> Steps;
        double Quantity;
        int64_t PriceRaw;
        int64_t AmountRaw;
        TKXFuelValue Computed;
    };
    // The two values edited last are kept and the third follows from them. With quantity, price
    // and then amount, the quantity is the oldest: 70 / 1.799 = 38.9105... is rounded to 38.91.
    // With price first, it is the price: 70 / 40 = 1.75. Editing one value twice in a row counts
    // as one edit, so 30 and then 40 still leave the quantity among the latest two. With a price
    // of 0 the amount remains the target but gets no value.
    const Row rows[] = {
        {"quantity, price", {{fvQuantity, "40"}, {fvUnitPrice, "1,799"}}, 40, 17990, 719600, fvAmount},
        {"quantity, price, amount",
         {{fvQuantity, "40"}, {fvUnitPrice, "1,799"}, {fvAmount, "70"}},
         38.91,
         17990,
         700000,
         fvQuantity},
        {"price, quantity, amount",
         {{fvUnitPrice, "1,799"}, {fvQuantity, "40"}, {fvAmount, "70"}},
         40,
         17500,
         700000,
         fvUnitPrice},
        {"quantity twice, then amount",
         {{fvQuantity, "30"}, {fvQuantity, "40"}, {fvAmount, "70"}},
         40,
         17500,
         700000,
         fvUnitPrice},
        {"a value of 0 solves nothing", {{fvQuantity, "40"}, {fvUnitPrice, "0"}}, 40, 0, 0, fvAmount},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Open("new:fuel");
        for (const TStep& step : row.Steps) {
            // The three fields have different types, and the conditional expression needs one
            // common type, hence the casts to the base class.
            TKXTextField* field = step.Value == fvQuantity    ? static_cast<TKXTextField*>(C().Qty)
                                  : step.Value == fvUnitPrice ? static_cast<TKXTextField*>(C().Price)
                                                              : static_cast<TKXTextField*>(C().Amount);
            Type(field, QString::fromUtf8(step.Text));
        }
        const TKXEntry& entry = *Page().Entry();
        EXPECT_DOUBLE_EQ(entry.Fuel.Quantity, row.Quantity);
        EXPECT_EQ(entry.Fuel.UnitPrice.Raw(), row.PriceRaw);
        EXPECT_EQ(entry.Amount.Raw(), row.AmountRaw);
        EXPECT_EQ(Page().Triple().Target(), row.Computed);
        // The computed value shows in its field, whose box is the highlighted one.
        const std::pair<TKXField*, TKXFuelValue> boxes[] = {
            {C().Qty, fvQuantity}, {C().Price, fvUnitPrice}, {C().Amount, fvAmount}};
        // Exactly one box may be highlighted. Checking all three also finds a highlight that
        // stayed behind when the target moved from one field to another.
        for (const auto& [field, value] : boxes)
            EXPECT_EQ(field->Box()->Fill(), value == row.Computed ? TKXTheme::AccentPale : TKXTheme::Surface);
        EXPECT_EQ(C().CalcHint->Text(), FuelTripleHintText(row.Computed));
    }
    // Goes on with the form of the last row, where the price was 0. Once the price is a real one,
    // the amount is solved at last: 40 times 1.80 is 72, shown with two decimals.
    EXPECT_EQ(C().Amount->Value(), Currency());
    Type(C().Price, "1,80");
    EXPECT_EQ(C().Amount->Value(), Currency::Units(72));
    EXPECT_EQ(C().Amount->Edit()->text(), "72,00");
}

TEST_F(EntryEditTest, ValuesSetByThePageAreNoEdits) {
    AddVehicle();
    TKXEntryEditPage& page = Open("new:fuel");
    // The quiet setters change what a field shows without going through the edit handling. If they
    // did go through it, a value calculated by the page would count as typed: it would mark the
    // form as changed and push a value the user really typed out of the latest two.
    page.SetMoneyQuiet(C().Amount, Currency::Units(50));
    page.SetNumberQuiet(C().Qty, 20);
    page.RefreshHints();
    EXPECT_FALSE(page.Dirty());
    EXPECT_EQ(page.Triple().Target(), fvAmount); // the order of edits is unchanged
    Type(C().Qty, "40");
    EXPECT_TRUE(page.Dirty());
}

TEST_F(EntryEditTest, FarmTankSetsPriceAndReplacesTheStation) {
    TVehicleSpec spec;
    spec.AgriDiesel = true;
    AddVehicle(spec);
    // Two tanks, of which the second has no price yet. It has to be offered all the same, since
    // fuel can be taken from it and the price typed by hand.
    const QString cheap = AddFarmTank("Hoftank Nord", Currency::FromRaw(12500));
    AddFarmTank("Leer", Currency());
    TKXEntryEditPage& page = Open("new:fuel");
    ASSERT_EQ(page.FarmTanks().size(), 2u);
    EXPECT_EQ(page.FarmTanks()[0].LastPrice, Currency::FromRaw(12500));
    ASSERT_NE(C().Station, nullptr);
    Type(C().Qty, "40");
    // Choosing the tank brings its price of 1.25 along, and with the 40 already typed the amount
    // becomes 50. The farm tank takes the place of a station, so the station field and the quote
    // row go away in the rebuild. That is why the controls are looked at only after Settle.
    Pick(C().Farm, cheap);
    Settle();
    const TKXEntry& entry = *page.Entry();
    EXPECT_EQ(entry.Fuel.FarmTankId, cheap);
    EXPECT_EQ(entry.Fuel.UnitPrice, Currency::FromRaw(12500));
    EXPECT_EQ(entry.Amount, Currency::Units(50));
    EXPECT_EQ(entry.Fuel.StationName, "Hoftank Nord");
    EXPECT_EQ(C().Station, nullptr);
    EXPECT_EQ(C().QuoteRow, nullptr);
    EXPECT_EQ(C().Amount->Value(), Currency::Units(50));
    EXPECT_TRUE(VisibleTexts().contains(
        QString::fromUtf8("Entnahme aus Hoftank Nord – der Hoftank-Bestand wird beim Speichern angepasst.")));
    // An empty key takes the farm tank away again. The station name has to go with it, or the
    // refuel would be stored as made at a station called like the tank.
    Pick(C().Farm, QString());
    Settle();
    EXPECT_EQ(page.Entry()->Fuel.StationName, "");
    EXPECT_NE(C().Station, nullptr);

    TVehicleSpec plainCar;
    AddVehicle(plainCar);
    EXPECT_TRUE(Open("new:fuel").FarmTanks().empty()); // neither agricultural nor farm diesel
}

TEST_F(EntryEditTest, ChargingPlaceSetsTheEnergy) {
    AddVehicle();
    TKXEntryEditPage& page = Open("new:charge");
    EXPECT_EQ(C().Place->Selected(), "1");
    struct Row {
        const char* Chip;
        TKXChargePlace Place;
        const char* Energy;
    };
    // Starts with the DC place, so that the next row has to bring the energy back from DC to AC. A
    // handler that only ever switched to DC would fail there. The last row then changes the place
    // while the energy stays.
    const Row rows[] = {
        {"4", cpPublicDC, "energy.dc"}, {"3", cpPublicAC, "energy.ac"}, {"2", cpWork, "energy.ac"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Chip);
        C().Place->Chip(QString::fromUtf8(row.Chip))->Click();
        EXPECT_EQ(page.Entry()->Fuel.ChargePlace, row.Place);
        EXPECT_EQ(page.Entry()->Fuel.EnergyId, QString::fromUtf8(row.Energy));
        EXPECT_EQ(C().Energy->Key(), QString::fromUtf8(row.Energy));
    }
    EXPECT_EQ(C().Energy->Items().size(), 2u);
    EXPECT_EQ(C().Qty->Caption(), "Menge (kWh)");
}

// ---- hints of the refuel ----

TEST_F(EntryEditTest, ConsumptionPreviewStates) {
    const QString car = AddVehicle();
    // This full fill opens the interval at 1000 km. Its own 40 litres do not count: the later 30
    // litres over 1500 - 1000 = 500 km give 6.0 per 100 km.
    const QString first = AddRefuel(car, EncodeDate(2026, 9, 1), 1000, 40);
    Open("new:fuel");
    EXPECT_EQ(C().Preview->Text(), "Zählerstand und Menge eingeben, um den Verbrauch zu sehen.");
    Type(C().Counter, "1500");
    Type(C().Qty, "30");
    EXPECT_EQ(C().Preview->Text(),
              QString::fromUtf8("Verbrauch seit der letzten Volltankung: 6,0 l/100 km auf 500 km"));
    EXPECT_EQ(C().Preview->Color(), TKXTheme::Brand);
    Type(C().Counter, "1000"); // no distance since the last full tank
    EXPECT_EQ(C().Preview->Text(),
              QString::fromUtf8("Verbrauch nicht berechenbar: Zählerstand nicht steigend (Distanz ≤ 0)"));
    EXPECT_EQ(C().Preview->Color(), TKXTheme::ErrorText);
    // Switches the full tank off while the reading is still the one that was just refused. The
    // text about a partial fill wins over the one about the distance, because a partial fill
    // closes no interval and needs none.
    C().Full->Switch()->Click();
    EXPECT_EQ(C().Preview->Text(),
              "Teilbetankung – der Verbrauch wird bei der nächsten Volltankung gerechnet.");
    // The first refuel itself closes no interval; its stored version is replaced, not counted twice.
    Open(first);
    // The stored entry is the first fill itself. If it were added to the stored ones instead of
    // taking its own place, the page would find an earlier full fill with the same reading and
    // complain about the distance.
    EXPECT_EQ(C().Preview->Text(),
              "Noch keine frühere Volltankung – der Verbrauch wird ab der nächsten Tankung gerechnet.");
    SetLanguage("en");
    Open("new:fuel");
    Type(C().Counter, "1500");
    Type(C().Qty, "30");
    EXPECT_EQ(C().Preview->Text(), "Consumption since the last full tank: 6.0 l/100 km over 500 km");
}

// Each refuel of the car opened in the editor previews the interval the other views show it ending;
// a refuel without a reading ends none, and its quantity counts in the interval spanning its date.
TEST_F(EntryEditTest, ConsumptionPreviewOfFillsAroundOnesWithoutAReading) {
    const test::TFillsWithoutReadingCar car = test::AddCarWithFillsWithoutReading(Repo());
    // The car comes from a helper of its own, so it has to be made the current vehicle by hand
    // before the editor opens its entries.
    TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
    const QString noReading = QStringLiteral("Zählerstand und Menge eingeben, um den Verbrauch zu sehen.");
    // One text for each fill, in the same order; the loop uses the fill's index here without a
    // check, so a fill added to the helper needs its text too. The results include the fills
    // without a reading: 9.6 over 500 km stands for 48 litres, 10.4 for 52 litres, and 10.0 over
    // 400 km for 40 litres.
    const QString previews[] = {
        QStringLiteral(
            "Noch keine frühere Volltankung – der Verbrauch wird ab der nächsten Tankung gerechnet."),
        noReading,
        QStringLiteral("Verbrauch seit der letzten Volltankung: 9,6 l/100 km auf 500 km"),
        noReading,
        QStringLiteral("Verbrauch seit der letzten Volltankung: 10,4 l/100 km auf 500 km"),
        QStringLiteral("Verbrauch seit der letzten Volltankung: 10,0 l/100 km auf 400 km"),
    };
    for (size_t i = 0; i < car.Fills.size(); ++i) {
        SCOPED_TRACE(i);
        Open(car.Fills[i]);
        EXPECT_EQ(C().Preview->Text(), previews[i]);
    }
}

// A charge stored in the diesel tank closes no interval and its preview says why; the diesel fill of
// 20 June previews the diesel interval since 1 June.
TEST_F(EntryEditTest, ConsumptionPreviewLeavesAChargeOfAFuelTankOut) {
    const test::TChargeOnFuelCar car = test::AddCarWithCharge(Repo(), test::ccDiesel);
    TKXApp::Current().SetCurrentVehicleId(car.Vehicle);
    const struct {
        const char* lang;
        const char* charge;
        const char* fill;
    } rows[] = {
        {"de", "Eine Ladung zählt nicht zum Verbrauch des Kraftstofftanks.",
         "Verbrauch seit der letzten Volltankung: 4,0 l/100 km auf 250 km"},
        {"en", "A charge does not count in the fuel tank's consumption.",
         "Consumption since the last full tank: 4.0 l/100 km over 250 km"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        SetLanguage(QString::fromLatin1(row.lang));
        Open(car.Charge());
        EXPECT_EQ(C().Preview->Text(), QString::fromUtf8(row.charge));
        // The charge lies in the same tank but adds neither quantity nor a boundary: the 250 km
        // since the last diesel fill and 4.0 per 100 km mean 10 litres, all of them diesel.
        Open(car.Fills[2]);
        EXPECT_EQ(C().Preview->Text(), QString::fromUtf8(row.fill));
    }
    SetLanguage("de");
}

// The reverse: a refuel stored against a battery is none of its fills, and a battery's texts speak of
// charges.
TEST_F(EntryEditTest, ConsumptionPreviewOfABattery) {
    test::TVehicleSpec spec;
    spec.Energy = QStringLiteral("energy.ac");
    spec.Unit = euKWh;
    spec.Capacity = 60;
    const QString id = AddVehicle(spec);
    // Every fill is stored as a full one and with a reading, the diesel as well. Only its energy
    // can then be the reason why it does not count.
    const auto add = [&](TDate date, double reading, const char* energy, double quantity) {
        TKXEntry entry;
        entry.VehicleId = id;
        entry.Kind = ekFuel;
        entry.Date = date;
        entry.CounterValue = reading;
        entry.CounterId = MainCounter(id);
        entry.HasFuel = true;
        entry.Fuel.EnergyId = QString::fromLatin1(energy);
        entry.Fuel.Quantity = quantity;
        entry.Fuel.FullTank = true;
        Repo().SaveEntry(entry);
        return entry.Id;
    };
    // The refuel lies between the two charges in date and reading, where it would do the most
    // harm. Without it, 36 kWh over 200 km give 18.0. If its 20 were added, the result would be
    // 28.0, and if it closed an interval, the distance would shrink to 100 km.
    const QString first = add(EncodeDate(2025, 6, 1), 20000, "energy.ac", 30);
    const QString refuel = add(EncodeDate(2025, 6, 5), 20100, "energy.diesel", 20);
    const QString second = add(EncodeDate(2025, 6, 10), 20200, "energy.ac", 36);
    Open(first);
    EXPECT_EQ(C().Preview->Text(),
              "Noch keine frühere volle Ladung – der Verbrauch wird ab der nächsten Ladung gerechnet.");
    Open(refuel);
    EXPECT_EQ(C().Preview->Text(), "Eine Tankung zählt nicht zum Verbrauch des Akkus.");
    Open(second);
    EXPECT_EQ(C().Preview->Text(), "Verbrauch seit der letzten vollen Ladung: 18,0 kWh/100 km auf 200 km");
    SetLanguage("en");
    Open(refuel);
    EXPECT_EQ(C().Preview->Text(), "A refuel does not count in the battery's consumption.");
    Open(second);
    EXPECT_EQ(C().Preview->Text(), "Consumption since the last full charge: 18.0 kWh/100 km over 200 km");
    SetLanguage("de");
}

// A refuel of an electric car before its energy is chosen previews nothing, not the battery's
// consumption; once it is a fuel it says that it does not count for the battery.
TEST_F(EntryEditTest, RefuelOfAnElectricCarPreviewsNoChargeBeforeItsEnergy) {
    TVehicleSpec spec;
    spec.Energy = QStringLiteral("energy.ac");
    spec.Unit = euKWh;
    spec.Capacity = 60;
    const QString car = AddVehicle(spec);
    TKXEntry charge;
    charge.VehicleId = car;
    charge.Kind = ekFuel;
    charge.Date = EncodeDate(2026, 10, 1);
    charge.CounterValue = 1000;
    charge.CounterId = MainCounter(car);
    charge.HasFuel = true;
    charge.Fuel.EnergyId = QStringLiteral("energy.ac");
    charge.Fuel.Quantity = 40;
    charge.Fuel.FullTank = true;
    Repo().SaveEntry(charge);
    const struct {
        const char* Lang;
        const char* Diesel;
    } rows[] = {{"de", "Eine Tankung zählt nicht zum Verbrauch des Akkus."},
                {"en", "A refuel does not count in the battery's consumption."}};
    for (const auto& row : rows) {
        for (const test::TTestLayout& layout : test::KDesktopAndPhone) {
            SCOPED_TRACE(std::string(row.Lang) + " " + layout.Name);
            SetLanguage(QString::fromLatin1(row.Lang));
            TKXEntryEditPage& page = Open("new:fuel", layout.Factor, layout.Width);
            ASSERT_FALSE(page.Charge());
            // A refuel must not take over the battery's energy as its default, so the field starts
            // empty and the user has to choose.
            ASSERT_EQ(C().Energy->Key(), "");
            // These values would give a plausible result, 5 over 100 km since the charge at 1000,
            // if the page took the fill for a charge. The preview must be empty nevertheless. The
            // energy picked afterwards turns the silence into an explanation.
            Type(C().Counter, "1100");
            Type(C().Qty, "5");
            EXPECT_EQ(C().Preview->Text(), "");
            EXPECT_EQ(CutPageTexts(), "");
            Screenshot(QStringLiteral("entry-refuel-electric-no-energy-%1-%2")
                           .arg(QLatin1String(row.Lang), QLatin1String(layout.Name)));
            Pick(C().Energy, QStringLiteral("energy.diesel"));
            Settle();
            EXPECT_EQ(C().Preview->Text(), QString::fromUtf8(row.Diesel));
        }
    }
    SetLanguage("de");
}

// The charging places wrap onto two rows on the phone: the wheel over them scrolls the page there as on
// the desktop, and every chip stays whole where it is.
TEST_F(EntryEditTest, TheWheelOverWrappedChargePlacesScrollsThePage) {
    TVehicleSpec spec;
    spec.Energy = QStringLiteral("energy.ac");
    spec.Unit = euKWh;
    AddVehicle(spec);
    for (const char* lang : {"de", "en"}) {
        for (const test::TTestLayout& layout : test::KDesktopAndPhone) {
            SCOPED_TRACE(std::string(lang) + " " + layout.Name);
            SetLanguage(QString::fromLatin1(lang));
            Open("new:charge", layout.Factor, layout.Width);
            Settle();
            TKXSegmented* places = C().Place;
            ASSERT_NE(places, nullptr);
            // The places sit in a horizontal scroll box of their own, which lies inside the page's
            // scroll box. Both can receive the wheel, and the test has to tell them apart.
            TKXHorzScrollBox* strip = places->Scroll();
            TKXScrollBox* page = strip->FindOuterScrollBox();
            ASSERT_NE(page, nullptr);
            // Only the German texts on the phone are required to wrap. This makes sure that the
            // case in question really occurs; if the places fitted on one row there, the rest
            // would pass without having tested it.
            if (layout.Factor == ffMobile && QLatin1String(lang) == QLatin1String("de"))
                ASSERT_GT(places->Height(), TKXTheme::ChipStripHeight); // "Öffentlich DC" on a row of its own
            const double top = page->ViewportPosition().y();
            // One notch downwards, which Qt reports as -120, over a place at the start and one at
            // the end. Each has to reach the page and moves it by 60, so together they make 120.
            // The strip itself must not have moved sideways.
            for (const QString& key : {QStringLiteral("1"), QStringLiteral("4")})
                EXPECT_EQ(test::WheelOver(places->Chip(key), -120), page);
            EXPECT_EQ(page->ViewportPosition().y(), top + 2 * 60);
            EXPECT_EQ(strip->ViewportPosition().x(), 0);
            for (const QString& key : places->Keys()) {
                SCOPED_TRACE(key.toStdString());
                const TKXRectangle* chip = places->Chip(key);
                // Converts the corner of each place into the strip's coordinates, because a place
                // may sit in a nested widget. Its left edge may not lie before 0 and its right
                // edge not beyond the strip's width, or it would be cut off.
                const QPoint at = chip->mapTo(strip, QPoint(0, 0));
                EXPECT_GE(at.x(), 0);
                EXPECT_LE(at.x() + chip->width(), strip->width());
            }
            // As the window shows it after the wheel, not grown to the whole page.
            test::SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR),
                                 QStringLiteral("entry-charge-places-after-wheel-%1-%2")
                                     .arg(QLatin1String(lang), QLatin1String(layout.Name)));
        }
    }
    SetLanguage("de");
}

TEST_F(EntryEditTest, MarketPriceText) {
    AddVehicle();
    Open("new:fuel");
    Type(C().Qty, "40");
    Type(C().Price, "1,799");
    // The line stays empty until there is a market price to compare with. After that, 1.829 -
    // 1.799 is 3 ct, times 40 makes 1.20.
    EXPECT_EQ(C().Saving->Text(), "");
    Type(C().Market, "1,829");
    EXPECT_EQ(C().Saving->Text(), QString::fromUtf8("3 ct unter dem Marktpreis – 1,20 € gespart"));
    EXPECT_EQ(C().Saving->Color(), TKXTheme::GoodText);
}

// ---- the station price quote ----

TEST_F(EntryEditTest, QuoteOfTheStationInTheParameter) {
    AddVehicle();
    TFakeQuotes quotes;
    quotes.Install();
    TKXEntryEditPage& page = Open("new:fuel:station=st-9");
    ASSERT_EQ(quotes.Requests.size(), 1u); // the cache does not know the station
    EXPECT_EQ(quotes.Requests[0].StationId, "st-9");
    EXPECT_EQ(quotes.Requests[0].EnergyId, "energy.diesel");
    ASSERT_NE(C().QuoteRow, nullptr);
    // The quantity is typed while the request is still open. When the price then arrives, the
    // amount can be solved at once: 40 times 1.699 is 67.96.
    Type(C().Qty, "40");
    quotes.Answer(Quote("Aral Hauptstraße", 16990, 17490));
    const TKXEntry& entry = *page.Entry();
    EXPECT_EQ(entry.Fuel.UnitPrice, Currency::FromRaw(16990));
    EXPECT_EQ(entry.Amount, Currency::FromRaw(679600));
    EXPECT_EQ(entry.Fuel.MarketPrice, Currency::FromRaw(17490));
    EXPECT_EQ(C().Station->Text(), QString::fromUtf8("Aral Hauptstraße"));
    EXPECT_EQ(C().Price->Value(), Currency::FromRaw(16990));
    EXPECT_EQ(FShell.Toasts.last(),
              QString::fromUtf8("Aral Hauptstraße: aktuell 1,699 €/l, Marktpreis 1,749 €/l"));
    // A quoted price counts as the latest edit, unlike a value that the page sets quietly. The
    // next calculation therefore keeps the price and solves one of the other two.
    EXPECT_EQ(page.Triple().Last1, fvUnitPrice);
}

TEST_F(EntryEditTest, QuoteAnswers) {
    const QString car = AddVehicle();
    TFakeQuotes quotes;
    quotes.Install();
    TKXFuelQuote failed;
    failed.Message = "Dienst nicht erreichbar";
    struct Row {
        const char* Name;
        const char* TypedPrice; // empty: none
        TKXFuelQuote Quote;
        int64_t PriceRaw;
        int64_t MarketRaw;
        const char* Toast;
    };
    // A price already typed is not overwritten, but the market price is filled in next to it,
    // since it only serves for comparison. A closed station gives no price and still a market
    // price. An answer without data changes nothing in the entry and ends in an error toast, with
    // the service's own message if there is one.
    const Row rows[] = {
        {"a typed price stays", "1,80", Quote("Jet", 16990, 17490), 18000, 17490,
         "Jet: aktuell 1,699 €/l, Marktpreis 1,749 €/l"},
        {"closed station", "", Quote("Jet", 0, 17490), 0, 17490, "Jet: kein aktueller Preis (geschlossen?)"},
        {"no data for the energy", "", TKXFuelQuote(), 0, 0,
         "error: Für diese Energie gibt es keine Preisdaten."},
        {"failure with a message", "", failed, 0, 0, "error: Dienst nicht erreichbar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXEntryEditPage& page = Open("new:fuel:station=st-9");
        // Tests the first character: an empty text means that nothing is typed before the answer
        // arrives.
        if (*row.TypedPrice)
            Type(C().Price, QString::fromUtf8(row.TypedPrice));
        quotes.Answer(row.Quote);
        EXPECT_EQ(page.Entry()->Fuel.UnitPrice.Raw(), row.PriceRaw);
        EXPECT_EQ(page.Entry()->Fuel.MarketPrice.Raw(), row.MarketRaw);
        EXPECT_EQ(FShell.Toasts.last(), QString::fromUtf8(row.Toast));
    }

    // A quote for a page the user has left changes nothing and says nothing.
    Open("new:fuel:station=st-9");
    const int toasts = FShell.Toasts.size();
    // Destroying the page empties the owner of the open request, so the handler is not run. The
    // number of toasts is taken beforehand, because the earlier rows have left some in the list.
    FPage.reset();
    quotes.Answer(Quote("Jet", 16990, 17490));
    EXPECT_EQ(FShell.Toasts.size(), toasts);

    // Without a station the button appears with favourites only and asks which one.
    Open("new:fuel");
    EXPECT_EQ(C().QuoteRow, nullptr);
    // Favourites are looked up while the form is built, so the page has to be opened again before
    // the button appears.
    quotes.Favorites = {{"fav-1", QString::fromUtf8("Shell · Dorfstraße"), 0, "star"}};
    Open("new:fuel");
    ASSERT_NE(C().QuoteRow, nullptr);
    Page().FuelQuoteClick();
    EXPECT_EQ(FShell.PickerTitle, QString::fromUtf8("Favorit wählen"));
    ASSERT_EQ(FShell.PickerItems.size(), 1u);
    // Answers the picker as if the user had tapped the entry. Only then is a station known, and
    // the request has to go out for that one.
    FShell.PickerResult("fav-1");
    EXPECT_EQ(quotes.Requests.back().StationId, "fav-1");
    (void)car;
}

TEST_F(EntryEditTest, CachedStationNeedsNoRequestAndWithoutServiceTheEditorSaysSo) {
    AddVehicle();
    // The hook fills name and prices through its references, and returning true says that the
    // station was found. The page can then use the values while it opens: the checks follow
    // without an answer from any service.
    FuelPriceHooks().CachedStationQuote = [](const QString& station, const QString&, QString& name,
                                             Currency& price, Currency& market) {
        name = "Cache " + station;
        price = Currency::FromRaw(17000);
        market = Currency::FromRaw(17500);
        return true;
    };
    const TKXEntryEditPage& cached = Open("new:fuel:station=s1");
    EXPECT_EQ(cached.Entry()->Fuel.StationName, "Cache s1");
    EXPECT_EQ(cached.Entry()->Fuel.UnitPrice, Currency::FromRaw(17000));
    EXPECT_EQ(C().Price->Value(), Currency::FromRaw(17000));
    // A default set of hooks clears everything, including the cache from above. With neither a
    // cache nor a service, the editor has to report that there are no prices instead of calling an
    // empty function.
    FuelPriceHooks() = TKXFuelPriceHooks();
    Open("new:fuel:station=s1");
    Settle();
    EXPECT_EQ(FShell.Toasts.last(), "error: Für diese Energie gibt es keine Preisdaten.");
}

// ---- checking and saving ----

TEST_F(EntryEditTest, FormatErrorsStopTheKindChecks) {
    AddVehicle();
    TKXEntryEditPage& page = Open("new:fuel");
    // Two wrong fields at once. The checks of the kind are held back, since they would complain
    // about values that could not even be read; the empty quantity stays unmarked for now. With
    // more than one field marked, the toast speaks of the fields in general.
    Type(C().Counter, "abc");
    Type(C().Time, "25:00");
    page.SaveClick();
    EXPECT_EQ(C().Counter->Error(), "Keine gültige Zahl");
    EXPECT_EQ(C().CounterHint->Text(), ""); // said once, by the field
    EXPECT_EQ(C().Time->Error(), "Uhrzeit als hh:mm angeben");
    EXPECT_EQ(C().Qty->Error(), ""); // the kind's checks did not run
    EXPECT_EQ(FShell.Toasts.last(), "error: Bitte die markierten Felder prüfen.");

    // Typing clears the error of the field straight away, without another save, and the hint that
    // had made room for it comes back.
    Type(C().Counter, "1200");
    EXPECT_EQ(C().Counter->Error(), "");
    EXPECT_NE(C().CounterHint->Text(), "");
    Type(C().Time, "7:5");
    Type(C().Market, "x");
    page.SaveClick();
    EXPECT_EQ(C().Market->Error(), "Kein gültiger Betrag");
    // Once every field can be read, the checks of the kind get their turn and mark the missing
    // quantity and amount. The market price is optional: emptied, it is accepted, but while it
    // holds text it blocks the save like any other field.
    Type(C().Market, "");
    page.SaveClick();
    EXPECT_EQ(C().Qty->Error(), "Bitte die Menge angeben");
    EXPECT_EQ(C().Amount->Error(), "Betrag oder Preis angeben");
    EXPECT_EQ(CountRows("entry"), 0);
    EXPECT_FALSE(FShell.Calls.contains("pop"));
    EXPECT_EQ(page.Entry()->TimeText, "7:5"); // the form stays as typed
}

// The toast names the field as it reads alone: "Uhrzeit", not its caption "Uhrzeit (optional)".
TEST_F(EntryEditTest, ARefusedTimeIsNamedWithoutItsOptionalMark) {
    AddVehicle();
    const struct {
        const char* Lang;
        const char* Toast;
    } rows[] = {{"de", "error: Uhrzeit: Uhrzeit als hh:mm angeben"},
                {"en", "error: Time: Enter the time as hh:mm"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Lang);
        SetLanguage(row.Lang);
        TKXEntryEditPage& page = Open("new:fuel");
        // This is the only wrong field, so the toast can name it and give the reason, where
        // several would get the general sentence.
        Type(C().Time, "25:00");
        page.SaveClick();
        EXPECT_EQ(FShell.Toasts.last(), row.Toast);
        Screenshot(QStringLiteral("entry-edit-refused-time-%1").arg(QLatin1String(row.Lang)));
    }
    SetLanguage("de");
}

TEST_F(EntryEditTest, SavedRefuelIsCompletedAndAnnounced) {
    const QString car = AddVehicle();
    TKXEntryEditPage& page = Open("new:fuel");
    Type(C().Counter, "1200");
    Type(C().Time, "7:5");
    Type(C().Qty, "40");
    Type(C().Amount, "70");
    // Opening and typing may have left changes behind; from here on, the list holds only what the
    // save announces.
    FChanges.clear();
    page.SaveClick();
    ASSERT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_TRUE(FShell.Calls.contains("pop"));
    EXPECT_FALSE(page.Dirty());
    EXPECT_EQ(FChanges, std::vector<TKXChange>({chEntries})); // no farm tank, no farm-tank change
    const std::vector<TKXEntry> stored = Repo().Entries(car, 0, 0, {});
    ASSERT_EQ(stored.size(), 1u);
    // Reads the entry from the store again, so the completed values are checked as they were
    // written and not as the page holds them. The price is 70 / 40 = 1.75, the time has got its
    // zeros, and the category follows from diesel.
    const TKXEntry saved = *Stored(stored[0].Id);
    EXPECT_EQ(saved.Fuel.UnitPrice, Currency::FromRaw(17500));
    EXPECT_EQ(saved.Amount, Currency::Units(70));
    EXPECT_EQ(saved.TimeText, "07:05");
    EXPECT_EQ(saved.CategoryId, "cost.fuel.diesel");
    EXPECT_EQ(saved.CounterId, MainCounter(car));
    EXPECT_TRUE(saved.HasFuel);
}

TEST_F(EntryEditTest, ReceiptsWaitForTheEntryAndFollowItsSave) {
    const QString car = AddVehicle();
    TKXEntryEditPage& page = Open("new:fuel");
    EXPECT_TRUE(VisibleTexts().contains("Belege"));
    const QString file = FData.File("bon.pdf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("%PDF-1.4 receipt");
    out.close();
    ASSERT_NE(page.Receipts(), nullptr);
    // The receipt is imported with an empty owner id, because the entry gets its id only when it
    // is saved. Until then the receipt waits in the page's list; after the save it is attached
    // under the new id and the list is empty.
    page.Receipts()->List().push_back(
        SharedAttachments().ImportFile(file, otEntry, QString(), "doc.receipt", QString(), imPending));
    Type(C().Qty, "40");
    Type(C().Amount, "70");
    Pick(C().Energy, "energy.petrol"); // a rebuild keeps the waiting receipt
    Settle();
    EXPECT_EQ(page.Receipts()->Count(), 1);
    page.SaveClick();
    ASSERT_EQ(FShell.Toasts.last(), "Gespeichert");
    const QString id = Repo().Entries(car, 0, 0, {})[0].Id;
    const std::vector<TKXAttachment> receipts = Repo().Attachments(otEntry, id);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].DocTypeId, "doc.receipt");
    EXPECT_EQ(page.Receipts()->Count(), 0);

    // Receipts that cannot be attached leave the saved entry saved and announced, and say so.
    TKXEntryEditPage& second = Open("new:fuel");
    second.Receipts()->List().push_back(
        SharedAttachments().ImportFile(file, otEntry, QString(), "doc.receipt", QString(), imPending));
    Type(C().Qty, "30");
    Type(C().Amount, "50");
    // Makes every insert into the attachment table fail inside the database, while the entry's own
    // tables stay writable. That separates the two steps of the save: the entry goes through, and
    // its receipt does not.
    FStore.Store().Exec("CREATE TEMP TRIGGER refuse_attachment BEFORE INSERT ON attachment "
                        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    FChanges.clear();
    FShell.Calls.clear();
    second.SaveClick();
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Speichern fehlgeschlagen: "));
    // The entry is stored at this point, so the other pages have to hear of it although the save
    // ended in an error. The page stays open, which gives the user the chance to try again with
    // the receipt still waiting.
    EXPECT_EQ(FChanges, std::vector<TKXChange>({chEntries}));
    EXPECT_EQ(Repo().Entries(car, 0, 0, {}).size(), 2u);
    EXPECT_FALSE(FShell.Calls.contains("pop"));
    FStore.Store().Exec("DROP TRIGGER refuse_attachment");
    second.SaveClick(); // a second try writes the same entry again, not a new one
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_EQ(Repo().Entries(car, 0, 0, {}).size(), 2u);
    EXPECT_EQ(Repo().Attachments(otEntry, second.Entry()->Id).size(), 1u);
}

TEST_F(EntryEditTest, FarmWithdrawalFollowsTheRefuel) {
    TVehicleSpec spec;
    spec.AgriDiesel = true;
    AddVehicle(spec);
    const QString tank = AddFarmTank("Hoftank", Currency::FromRaw(12500));
    TKXEntryEditPage& page = Open("new:fuel");
    Type(C().Qty, "40");
    Pick(C().Farm, tank);
    Settle();
    FChanges.clear();
    page.SaveClick();
    ASSERT_EQ(FShell.Toasts.last(), "Gespeichert");
    // The farm tank is announced in addition to the entries, because its stock has changed. The
    // condition below counts withdrawals that are not marked as deleted.
    EXPECT_EQ(FChanges, std::vector<TKXChange>({chEntries, chFarmTank}));
    EXPECT_EQ(CountRows("farm_tank_move WHERE kind = 1 AND deleted = 0"), 1);
    const QString id = page.Entry()->Id;

    // Moving it to a public station removes the withdrawal and still tells the farm tank.
    Open(id);
    // The entry no longer names a farm tank when it is saved. The withdrawal made earlier has to
    // be found and removed all the same, and the farm tank told, so looking at the new values
    // alone would not be enough.
    Pick(C().Farm, QString());
    Settle();
    FChanges.clear();
    Page().SaveClick();
    ASSERT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_EQ(CountRows("farm_tank_move WHERE kind = 1 AND deleted = 0"), 0);
    EXPECT_EQ(FChanges, std::vector<TKXChange>({chEntries, chFarmTank}));
}

TEST_F(EntryEditTest, AFailingSideRecordUndoesTheWholeSave) {
    TVehicleSpec spec;
    spec.AgriDiesel = true;
    const QString car = AddVehicle(spec);
    const QString tank = AddFarmTank("Hoftank", Currency::FromRaw(12500));
    TKXEntryEditPage& page = Open("new:fuel");
    Type(C().Qty, "40");
    Pick(C().Farm, tank);
    Settle();
    // Lets the entry be written and fails on the withdrawal that follows. Entry, fuel part and
    // withdrawal have to be undone together; an entry without its withdrawal would leave the farm
    // tank with the wrong stock.
    FStore.Store().Exec("CREATE TEMP TRIGGER refuse_move BEFORE INSERT ON farm_tank_move "
                        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    FChanges.clear();
    page.SaveClick();
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Speichern fehlgeschlagen: "))
        << FShell.Toasts.last().toStdString();
    EXPECT_TRUE(FShell.Toasts.last().contains("injected failure"));
    EXPECT_EQ(CountRows("entry"), 0);
    EXPECT_EQ(CountRows("entry_fuel"), 0);
    EXPECT_TRUE(FChanges.empty());
    EXPECT_FALSE(FShell.Calls.contains("pop"));
    // The page may take over the id and the completed values only after the save has succeeded. If
    // it kept an id from the failed try, the next save would take the entry for a stored one.
    EXPECT_TRUE(page.Entry()->Id.isEmpty()); // the form is as typed: no id, no completions
    EXPECT_TRUE(page.Entry()->CategoryId.isEmpty());
    EXPECT_EQ(C().Qty->Value(), 40);
    EXPECT_TRUE(page.Dirty());
    FStore.Store().Exec("DROP TRIGGER refuse_move");
    page.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    EXPECT_EQ(Repo().Entries(car, 0, 0, {}).size(), 1u);

    // A failing tyre link undoes its tyre entry the same way.
    TKXEntry tire;
    tire.VehicleId = car;
    tire.Kind = ekTire;
    tire.Date = KToday;
    tire.CategoryId = "cost.tire";
    tire.Amount = Currency::Units(80);
    Repo().SaveEntry(tire);
    const QString stamp = Stored(tire.Id)->UpdatedAt;
    int linkCards = 0;
    // Stands in for the card in which the user links tyres. It fills the link directly, so the
    // save has a tyre record to write, and it counts its calls to prove that the page has asked
    // for the card.
    TireLinkHooks().BuildLink = [&](TKXPage&, TKXStack&, const TKXEntry&, TKXEntryTireLink& link) {
        ++linkCards;
        link.Loaded = true;
        link.SetId = QStringLiteral("set-1"); // as the card would after a choice
    };
    // Moves the clock a day ahead before the save. If the entry's update survived the failure of
    // its tyre record, it would carry the new time; with the clock left alone, both stamps could
    // be equal and hide that.
    TKXClock::Fix(QDateTime(QDate(2026, 10, 15), QTime(9, 0), QTimeZone::utc())); // a new stamp would show
    {
        // The failure lasts as long as this object, so the block ends it before the results are
        // read from the store.
        const TFailingWrite failing(FStore.Store(), QStringLiteral("tire_event"));
        Open(tire.Id).SaveClick();
    }
    EXPECT_GE(linkCards, 1);
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Speichern fehlgeschlagen: "));
    EXPECT_TRUE(FShell.Toasts.last().contains("injected failure"));
    EXPECT_EQ(Stored(tire.Id)->UpdatedAt, stamp);
}

TEST_F(EntryEditTest, DeleteAsksAndTakesTheWithdrawalAlong) {
    TVehicleSpec spec;
    spec.AgriDiesel = true;
    const QString car = AddVehicle(spec);
    const QString tank = AddFarmTank("Hoftank", Currency());
    TKXEntry refuel = *Stored(AddRefuel(car, KToday, 1000, 40, true, tank));
    // Makes the withdrawal for the stored refuel, which the helper has not done. The check after
    // it confirms that there is one to lose before the deletion is tried.
    SyncFarmWithdrawal(Repo(), refuel);
    ASSERT_EQ(CountRows("farm_tank_move WHERE kind = 1 AND deleted = 0"), 1);

    FShell.ConfirmAnswer = false;
    Open(refuel.Id).DeleteClick();
    EXPECT_EQ(FShell.Questions, QStringList({QString::fromUtf8("Diesen Eintrag wirklich löschen?")}));
    EXPECT_FALSE(Stored(refuel.Id)->Deleted);

    FShell.ConfirmAnswer = true;
    // Refuses updates here instead of inserts, because a deletion only marks the withdrawal's row.
    // The entry must then not be marked either, and nothing may be announced.
    FStore.Store().Exec("CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON farm_tank_move "
                        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    FChanges.clear();
    Open(refuel.Id).DeleteClick();
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Löschen fehlgeschlagen: "));
    EXPECT_FALSE(Stored(refuel.Id)->Deleted); // the entry stays with its withdrawal
    EXPECT_EQ(CountRows("farm_tank_move WHERE kind = 1 AND deleted = 0"), 1);
    EXPECT_TRUE(FChanges.empty());
    FStore.Store().Exec("DROP TRIGGER refuse_update");

    // Tries again on the page that is still open after the failure; it must not have closed or
    // lost its entry.
    Page().DeleteClick();
    EXPECT_EQ(FShell.Toasts.last(), "Gelöscht");
    EXPECT_TRUE(Stored(refuel.Id)->Deleted);
    EXPECT_EQ(CountRows("farm_tank_move WHERE kind = 1 AND deleted = 0"), 0);
    EXPECT_EQ(FChanges, std::vector<TKXChange>({chEntries, chFarmTank}));
    EXPECT_TRUE(FShell.Calls.endsWith("pop"));

    const qsizetype questions = FShell.Questions.size();
    // A new entry has nothing stored, so the click must not even ask. Comparing the number of
    // questions shows this without depending on the earlier ones.
    Open("new:fuel").DeleteClick(); // nothing to delete yet
    EXPECT_EQ(FShell.Questions.size(), questions);
}

TEST_F(EntryEditTest, StoreFailuresReachTheUserNotTheEventLoop) {
    const QString car = AddVehicle();
    const QString id = AddRefuel(car, KToday, 1000, 40);
    TKXEntryEditPage& page = Open(id);
    // Closes the database under an open page, so that any access to it fails. The buttons are
    // clicked instead of calling the methods, because an exception that left a click handler would
    // run into Qt's event loop, which does not support that.
    FStore.Store().Close();
    page.Actions()[0]->Click(); // save
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Speichern fehlgeschlagen: "));
    page.Actions()[1]->Click(); // delete
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Löschen fehlgeschlagen: "));
    EXPECT_FALSE(FShell.Calls.contains("pop"));
}

// ---- the change cycle ----

TEST_F(EntryEditTest, RebuildKeepsEveryTypedValue) {
    AddVehicle();
    TKXEntryEditPage& page = Open("new:fuel");
    Type(C().Counter, "1234");
    Type(C().Time, "7:30");
    Type(C().Station, "Aral");
    Type(C().Qty, "40");
    Type(C().Price, "1,8");
    Type(C().Market, "1,9");
    C().Missed->Switch()->Click();
    C().Note->Memo()->setPlainText("Reifen geprüft");
    // Keeps the old control pointers to compare addresses. After the rebuild they may point to
    // controls that are gone, so they must not be used for anything else.
    const TKXEntryControls before = C();
    // A change made elsewhere must not rebuild the form, as the user may be in the middle of
    // typing. The quantity field has to be the very same object.
    page.DataChanged(); // another page's save: the form stays
    EXPECT_EQ(C().Qty, before.Qty);
    // Picking another energy does rebuild the form, which then has to be filled from the entry
    // again. This includes values that the page does not calculate with, such as the note and the
    // switch, and the time exactly as typed. The amount is the solved one: 40 times 1.80 is 72.
    Pick(C().Energy, "energy.petrol");
    Settle();
    EXPECT_NE(C().Qty, before.Qty); // rebuilt
    EXPECT_EQ(C().Counter->Value(), 1234);
    EXPECT_EQ(C().Time->Text(), "7:30");
    EXPECT_EQ(C().Station->Text(), "Aral");
    EXPECT_EQ(C().Qty->Value(), 40);
    EXPECT_EQ(C().Price->Value(), Currency::FromRaw(18000));
    EXPECT_EQ(C().Amount->Value(), Currency::Units(72));
    EXPECT_EQ(C().Market->Value(), Currency::FromRaw(19000));
    EXPECT_TRUE(C().Missed->Checked());
    EXPECT_EQ(C().Note->Text(), "Reifen geprüft");
    EXPECT_EQ(C().Energy->Key(), "energy.petrol");
    EXPECT_TRUE(page.Dirty());
}

// ---- pictures ----

TEST_F(EntryEditTest, Screenshots) {
    CreateDemoData(Repo(), TKXClock::Now());
    QString car;
    for (const TKXVehicle& vehicle : Repo().Vehicles(false))
        if (vehicle.VehicleTypeId == "vt.car")
            car = vehicle.Id;
    ASSERT_FALSE(car.isEmpty());
    TKXApp::Current().SetCurrentVehicleId(car);
    TKXTank plugIn; // the sample car as a plug-in hybrid, so that charging has a tank of its own
    plugIn.VehicleId = car;
    plugIn.Nr = 2;
    plugIn.EnergyId = "energy.ac";
    plugIn.EnergyUnit = euKWh;
    plugIn.Capacity = 12;
    Repo().Save(plugIn);
    struct TScene {
        const char* Name;
        const char* Param;
        bool Refuse;
    };
    const TScene scenes[] = {
        {"refuel", "new:fuel", false}, {"charging", "new:charge", false}, {"refused", "new:fuel", true}};
    for (const char* lang : {"de", "en"}) {
        SetLanguage(lang);
        for (const TScene& scene : scenes) {
            for (const TKXFormFactor factor : {ffDesktop, ffMobile}) {
                const bool phone = factor == ffMobile;
                SCOPED_TRACE(std::string(scene.Name) + " " + lang + (phone ? " phone" : " desktop"));
                TKXEntryEditPage& page = Open(scene.Param, factor, phone ? 390 : 1100);
                // Saves twice to show two stages in one picture: first the reading is refused as
                // no number, and then, with the field emptied, the checks of the kind mark what is
                // missing.
                if (scene.Refuse) {
                    Type(C().Counter, "abc");
                    page.SaveClick();
                    Type(C().Counter, "");
                    page.SaveClick();
                } else {
                    // Takes the reading from the last one plus a fixed distance, so the picture
                    // shows a plausible difference whatever readings the sample data holds.
                    Type(C().Counter, QString::number(page.LastCounter() + 612, 'f', 0));
                    const bool charge = page.Charge();
                    // The figures are written with a decimal comma. In English the comma has to
                    // become a point, or the field would read another number or refuse it.
                    const auto number = [](const char* german) {
                        return IsEnglish() ? QString::fromUtf8(german).replace(',', '.')
                                           : QString::fromUtf8(german);
                    };
                    Type(C().Qty, number(charge ? "9,8" : "41,37"));
                    Type(C().Price, number(charge ? "0,329" : "1,759"));
                    Type(C().Market, number(charge ? "0,349" : "1,799"));
                }
                const QImage image = Screenshot(
                    QStringLiteral("entry_edit_%1_%2_%3").arg(scene.Name, phone ? "phone" : "desktop", lang));
                EXPECT_GT(image.height(), 600);
            }
        }
    }
}

} // namespace
} // namespace kx

namespace kx::test {

TEST_F(EntryEditTest, TextOrNegativeInANumberFieldBlocksTheSaveInEveryKind) {
    AddVehicle();
    for (const char* kind : {"fuel", "cost", "tire", "service", "fluid", "trip", "event"}) {
        SCOPED_TRACE(kind);
        TKXEntryEditPage& page = Open(QStringLiteral("new:") + kind);
        // Passes the save and the count of stored entries as functions, because the helper has to
        // run both repeatedly: for each bad value it can save and then see whether the number of
        // entries has changed.
        ExpectBadNumbersRefused([&page] { page.SaveClick(); }, [this] { return CountRows("entry"); });
    }
}

// Readings of 1, 8 and 15 December; a refuel entered later and dated back between them.
class EntryDatedBackTest : public EntryEditTest {
protected:
    // The base class has to be set up first, since adding a vehicle needs its repository. The
    // readings rise with the date, from 10000 through 10600 to 11200, above a start value of 5000,
    // so each date has a different reading before it.
    void SetUp() override {
        EntryEditTest::SetUp();
        TVehicleSpec spec;
        spec.CounterStart = 5000;
        FCar = AddVehicle(spec);
        AddRefuel(FCar, EncodeDate(2025, 12, 1), 10000, 40);
        AddEntry(FCar, ekCost, EncodeDate(2025, 12, 8), 10600);
        FNewest = AddRefuel(FCar, EncodeDate(2025, 12, 15), 11200, 40);
    }
    // The date typed as a user does, after the reading: the hint must follow the date.
    void Fill(const QString& date, const QString& counter) {
        Type(C().Counter, counter);
        // In Qt, setting the text from code does not emit textEdited, so the signal is sent by
        // hand. Without it the page would go on using the date with which it was opened.
        C().Date->Edit()->setText(date);
        emit C().Date->Edit()->textEdited(date);
        Type(C().Qty, "30");
        Type(C().Price, IsEnglish() ? "1.80" : "1,80");
    }
    QString FCar;
    QString FNewest;
};

TEST_F(EntryDatedBackTest, HintAndQuestionTakeTheReadingBeforeTheEntrysDate) {
    struct Row {
        const char* Name;
        const char* Date;
        const char* Counter;
        const char* Hint;
        bool Warning;
        const char* Question; // empty: saved without one
    };
    const char* const lower = "Kleiner als der letzte Stand (%1) – bitte prüfen";
    const char* const asked = "Der Zählerstand %1 liegt unter dem vorigen Stand %2. Trotzdem speichern?";
    // Rows that are saved come last, each dated where it changes no later row's reading before.
    const Row rows[] = {
        {"between, below the one before", "05.12.2025", "9900", lower, true, asked},
        {"the same day counts for a new entry", "08.12.2025", "10500", lower, true, asked},
        {"after every reading", "20.12.2025", "11100", lower, true, asked},
        {"between, above the one before", "05.12.2025", "10300", "zuletzt %1 · +%2", false, ""},
        {"before every reading: the start value", "20.11.2025", "9000", "zuletzt %1 · +%2", false, ""},
    };
    // The reading expected before each row, by the same index. On 5 December it is the 10000 of
    // the 1st, on 8 December that day's own 10600, on 20 December the 11200 of the 15th, and on 20
    // November the start value.
    const double before[] = {10000, 10600, 11200, 10000, 5000};
    // Each question is answered with no, so the three rows that warn store nothing and leave the
    // readings as they are for the rows after them.
    FShell.ConfirmAnswer = false;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.Name);
        FShell.Questions.clear();
        TKXEntryEditPage& page = Open("new:fuel");
        Fill(row.Date, row.Counter);
        const double counter = QString::fromLatin1(row.Counter).toDouble();
        const QString reference = FormatCounter(ckKm, before[i]);
        // The warning has one placeholder and the normal hint has two, the second for the
        // difference: 10300 - 10000 = 300 km, or 9000 - 5000 = 4000 km.
        const QString hint =
            row.Warning
                ? QString::fromUtf8(row.Hint).arg(reference)
                : QString::fromUtf8(row.Hint).arg(reference, FormatCounter(ckKm, counter - before[i]));
        EXPECT_EQ(page.LastCounter(), before[i]);
        EXPECT_EQ(C().CounterHint->Text(), hint);
        EXPECT_EQ(C().CounterHint->Color(), row.Warning ? TKXTheme::ErrorText : TKXTheme::TextMuted);
        const int stored = CountRows("entry");
        page.SaveClick();
        ProcessQueued();
        const QStringList question =
            *row.Question
                ? QStringList{QString::fromUtf8(row.Question).arg(FormatCounter(ckKm, counter), reference)}
                : QStringList();
        EXPECT_EQ(FShell.Questions, question);
        // Counted against the number taken just before the save, since a row that was saved raises
        // it for the next one. A row without a question has to add exactly one entry.
        EXPECT_EQ(CountRows("entry"), stored + (*row.Question ? 0 : 1));
    }
}

TEST_F(EntryDatedBackTest, AnEditedEntryMovedBackTakesTheReadingBeforeItsNewDate) {
    // At its own date the entry is compared with the 10600 of 8 December and not with its own
    // 11200. Moved to 5 December, it has only the 10000 before it, which gives 11200 - 10000 =
    // +1,200 km.
    TKXEntryEditPage& page = Open(FNewest);
    EXPECT_EQ(page.LastCounter(), 10600);
    C().Date->Edit()->setText("05.12.2025");
    emit C().Date->Edit()->textEdited("05.12.2025");
    // Above the reading after its new date (10,600 on 8 December) is no question of its own.
    EXPECT_EQ(page.LastCounter(), 10000);
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 10.000 km · +1.200 km"));
    C().Date->Edit()->setText("08.12.2025");
    emit C().Date->Edit()->textEdited("08.12.2025");
    EXPECT_EQ(page.LastCounter(), 10000); // its new day's own reading is left out
}

TEST_F(EntryDatedBackTest, Screenshots) {
    for (const char* lang : {"de", "en"}) {
        SetLanguage(lang);
        for (const TKXFormFactor factor : {ffDesktop, ffMobile}) {
            const bool phone = factor == ffMobile;
            Open("new:fuel", factor, phone ? 390 : 1100);
            // Both texts mean 5 December: the English form puts the month first.
            Fill(IsEnglish() ? "12/05/2025" : "05.12.2025", "9900");
            EXPECT_EQ(Page().LastCounter(), 10000);
            Screenshot(QStringLiteral("entry_edit_dated_back_%1_%2").arg(phone ? "phone" : "desktop", lang));
        }
    }
    SetLanguage("de");
}

TEST_F(EntryEditTest, AReadingBelowThePreviousOneIsAskedAndSavedOnlyOnYes) {
    const QString car = AddVehicle();
    AddRefuel(car, EncodeDate(2026, 9, 1), 10000, 40);
    // Answers no first, which stores nothing, so the second pass meets the same single refuel.
    // With no, the entry is not written and the page stays open; with yes, there are two entries
    // and the page closes.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        FShell.ConfirmAnswer = yes;
        FShell.Questions.clear();
        FShell.Calls.clear();
        TKXEntryEditPage& page = Open("new:fuel");
        Type(C().Counter, "9500");
        Type(C().Qty, "30");
        Type(C().Price, "1,80");
        // The preview names the refuel whose higher reading keeps it from a consumption.
        EXPECT_EQ(C().Preview->Text(), "Kein Verbrauch berechenbar: Der Zählerstand liegt unter dem der "
                                       "Volltankung vom 01.09.2026 (10.000 km).");
        EXPECT_EQ(C().CounterHint->Text(),
                  QString::fromUtf8("Kleiner als der letzte Stand (10.000 km) – bitte prüfen"));
        page.SaveClick();
        // Lets queued work finish before the question and the stored rows are looked at.
        ProcessQueued();
        EXPECT_EQ(
            FShell.Questions,
            QStringList(
                {"Der Zählerstand 9.500 km liegt unter dem vorigen Stand 10.000 km. Trotzdem speichern?"}));
        EXPECT_EQ(CountRows("entry"), yes ? 2 : 1);
        EXPECT_EQ(FShell.Calls.contains("pop"), yes);
    }
}

// "Neuer Eintrag" pressed inside an open editor: a second editor over the first one, saved first.
TEST_F(EntryEditTest, AnUncoveredEditorDecidesOnTheReadingsSavedAboveIt) {
    const QString car = AddVehicle();
    AddRefuel(car, EncodeDate(2026, 9, 1), 10000, 40);
    // Takes the controls as an argument, because two editors exist at once here and C() gives
    // those of the one below.
    const auto fill = [](const TKXEntryControls& c, const char* counter) {
        Type(c.Counter, QString::fromLatin1(counter));
        Type(c.Qty, "30");
        Type(c.Price, "1,80");
    };
    // Opens a second page without going through Open, so the first one stays alive underneath. It
    // is destroyed at the end of the call, after its save and the queued work are done.
    const auto saveOnTop = [&](const char* counter) {
        std::unique_ptr<TKXEntryEditPage> top = std::make_unique<TKXEntryEditPage>(nullptr);
        top->SetShell(&FShell);
        top->SetParam("new:fuel");
        top->SetSize(1100, 900);
        top->show();
        top->Rebuild();
        fill(top->Controls(), counter);
        top->SaveClick();
        ProcessQueued();
    };
    TKXEntryEditPage& below = Open("new:fuel");
    fill(C(), "10200");
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 10.000 km · +200 km"));

    saveOnTop("10400");
    ASSERT_EQ(CountRows("entry"), 2);
    FShell.ConfirmAnswer = false;
    // The lower editor still shows a hint against 10000, for which 10200 is fine. The decision has
    // to be made on the store as it is now: with 10400 saved meanwhile, 10200 is too low and the
    // question comes up. The answer is no, so nothing is added.
    below.SaveClick();
    ProcessQueued();
    EXPECT_EQ(
        FShell.Questions,
        QStringList(
            {"Der Zählerstand 10.200 km liegt unter dem vorigen Stand 10.400 km. Trotzdem speichern?"}));
    EXPECT_EQ(CountRows("entry"), 2);

    // Uncovered again (the shell tells the page below as data changed), the hint follows the store.
    saveOnTop("10500");
    below.DataChanged();
    EXPECT_EQ(below.LastCounter(), 10500);
    EXPECT_EQ(C().CounterHint->Text(),
              QString::fromUtf8("Kleiner als der letzte Stand (10.500 km) – bitte prüfen"));
    EXPECT_EQ(C().Counter->Text(), "10200"); // the form stays as typed
}

// A truck counted in km with a second counter in operating hours, its readings of both mixed in time.
TEST_F(EntryEditTest, AnHoursEntryOfAKmVehicleKeepsItsCounterAndValue) {
    const QString truck = AddVehicle();
    TKXCounter hours;
    hours.VehicleId = truck;
    hours.Kind = ckHours;
    hours.Name = "Betriebsstunden";
    Repo().Save(hours);
    // Stores a cost on the given counter and returns its id, so the test can open that entry in
    // the editor. The two counters take turns by day, with km and hours far apart in size.
    const auto reading = [&](int day, double value, const QString& counterId) {
        TKXEntry entry;
        entry.VehicleId = truck;
        entry.Kind = ekCost;
        entry.Date = EncodeDate(2026, 10, day);
        entry.CounterValue = value;
        entry.CounterId = counterId;
        entry.Title = "Wartung";
        entry.Amount = Currency::Units(10);
        Repo().SaveEntry(entry);
        return entry.Id;
    };
    const QString km = MainCounter(truck);
    reading(1, 50000, km);
    reading(2, 1200, hours.Id);
    reading(3, 50800, km);
    const QString last = reading(4, 1230, hours.Id);

    TKXEntryEditPage& page = Open(last);
    EXPECT_EQ(page.Counter().Id, hours.Id);
    EXPECT_EQ(C().Counter->Caption(), "Betriebsstunden");
    EXPECT_EQ(C().Counter->Decimals(), 1);
    // The difference is taken on the hours alone: 1230 - 1200 = 30. Compared with the 50800 km of
    // the day before, the same reading would look far too low, and the save would ask a question.
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 1.200 h · +30 h"));
    Screenshot("entry_edit_hours_counter_desktop_de");
    page.SaveClick();
    ProcessQueued();
    EXPECT_TRUE(FShell.Questions.isEmpty());
    EXPECT_EQ(FShell.Calls.last(), "pop");
    const std::optional<TKXEntry> stored = Stored(last);
    // Stops the test if the entry is missing, since the lines below read the optional without
    // checking it again.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->CounterId, hours.Id);
    EXPECT_EQ(stored->CounterValue, 1230);

    // A new entry reads the main counter.
    TKXEntryEditPage& fresh = Open("new:cost");
    EXPECT_EQ(fresh.Counter().Id, km);
    EXPECT_EQ(C().Counter->Caption(), QString::fromUtf8("Zählerstand"));
    EXPECT_EQ(C().CounterHint->Text(), QString::fromUtf8("zuletzt 50.800 km"));
}

} // namespace kx::test
