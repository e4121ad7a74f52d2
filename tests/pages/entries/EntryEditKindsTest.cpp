/*
 * Checks the parts of the entry editor that depend on the kind of entry: item lists with their
 * total, trip distances, and what each kind stores or refuses. The texts are first tested as plain
 * functions, then on an open page, where a test adds a vehicle, opens a new or stored entry,
 * types, and compares the page's entry, its controls and the stored rows. C() stands for the page
 * opened last. Most expected texts are German, so tests that change the global language set it
 * back to German.
 */
#include "pages/entries/EntryEditKinds.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Demo.h"
#include "pages/entries/EntryEdit.h"
#include "pages/gps/GpsTrips.h"
#include "tests/pages/entries/EntryEditFixture.h"
#include "ui/FormCheck.h"
#include "ui/kit/Button.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Pressable.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace kx {
namespace {

using test::EntryEditTest;
using test::TVehicleSpec;

const TDate KKindsToday = EncodeDate(2026, 10, 14);

Currency Euros(double value) {
    return CurrencyFromDouble(2, value);
}

// The visible fields of that type and caption on the page, in tree order.
template <class T>
std::vector<T*> FieldsCaptioned(QWidget* page, const QString& caption) {
    std::vector<T*> found;
    // isVisibleTo asks whether a field would show once the page does, so it works even if the page
    // itself is not on screen. Without a match the vector is empty, and at(0) in the callers
    // throws instead of reading past the end.
    for (T* field : page->findChildren<T*>())
        if (field->Caption() == caption && field->isVisibleTo(page))
            found.push_back(field);
    return found;
}

TEST(EntryEditKinds, ItemSumText) {
    EXPECT_EQ(ItemSumText(Euros(91), Euros(91), false, "EUR"), "Summe der Positionen: 91,00 €");
    // The flag for a typed total changes nothing while both amounts are 91; the second part of the
    // text needs the flag and a different amount, as with 100 below.
    EXPECT_EQ(ItemSumText(Euros(91), Euros(91), true, "EUR"), "Summe der Positionen: 91,00 €");
    EXPECT_EQ(ItemSumText(Euros(91), Euros(100), true, "EUR"),
              "Summe der Positionen: 91,00 € · Gesamtbetrag von Hand: 100,00 €");
    SetLanguage("en");
    EXPECT_EQ(ItemSumText(Euros(91), Euros(100), true, "EUR"),
              "Items total: €91.00 · total entered manually: €100.00");
    SetLanguage("de");
}

TEST(EntryEditKinds, TripDistance) {
    struct Row {
        const char* Name;
        // In order: start reading, end reading and unit, then the portal distance in metres and
        // the two readings it was recorded for.
        TKXTripDistanceInput Input;
        const char* Text;
        TKXHintTone Tone;
    };
    // A portal distance replaces the difference of the readings while these stay within less than
    // 0.5 of the recorded ones. With 1000.4 the 48700 m still count and round to 49 km; with an
    // end of 1050.5 the readings decide, and 50.5 is shown as 51 km. 48280 m are 30 miles. A
    // reading of 0 counts as not given, hence the dash for a start alone.
    const Row rows[] = {
        {"no readings", {0, 0, ckKm}, "Strecke: –", htHeading},
        {"start only", {1000, 0, ckKm}, "Strecke: –", htHeading},
        {"driven", {1000, 1250, ckKm}, "Strecke: 250 km", htHeading},
        {"end below start", {1000, 900, ckKm}, "Zählerstand bis ist kleiner als von", htWarning},
        {"portal distance", {1000, 1050, ckKm, 48700, 1000, 1050}, "Strecke: 49 km", htHeading},
        {"portal in miles", {1000, 1050, ckMiles, 48280, 1000, 1050}, "Strecke: 30 mi", htHeading},
        {"reading moved by 0.4", {1000.4, 1050, ckKm, 48700, 1000, 1050}, "Strecke: 49 km", htHeading},
        {"reading moved by 0.5", {1000, 1050.5, ckKm, 48700, 1000, 1050}, "Strecke: 51 km", htHeading},
        {"hours never take the portal", {100, 104, ckHours, 48700, 100, 104}, "Strecke: 4 h", htHeading},
        {"no counter", {0, 0, ckNone, 48700, 0, 0}, "Strecke: –", htHeading},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXHint hint = TripDistanceHint(row.Input);
        EXPECT_EQ(hint.Text, QString::fromUtf8(row.Text));
        EXPECT_EQ(hint.Tone, row.Tone);
    }
}

// ---- items ----

TEST_F(EntryEditTest, ItemsMakeTheTotalUntilOneIsTyped) {
    AddVehicle();
    TKXEntryEditPage& page = Open("new:service");
    // A new service entry already holds one empty item, which the at(0) calls below rely on.
    ASSERT_EQ(page.Entry()->ServiceItems.size(), 1u);
    Type(FieldsCaptioned<TKXNumberField>(&page, "Menge").at(0), "2");
    Type(FieldsCaptioned<TKXMoneyField>(&page, "Einzelpreis").at(0), "45,50");
    // 2 × 45.50 = 91 reaches both the entry and the amount field without anyone typing a total.
    EXPECT_EQ(page.Entry()->Amount, Euros(91));
    EXPECT_EQ(C().Amount->Value(), Euros(91));
    EXPECT_EQ(C().SumText->Text(), "Summe der Positionen: 91,00 €");

    // From here the total is the user's: item changes move only the sum text, and the amount stays
    // at 100.
    Type(C().Amount, "100");
    EXPECT_EQ(page.Entry()->Amount, Euros(100));
    EXPECT_EQ(C().SumText->Text(), "Summe der Positionen: 91,00 € · Gesamtbetrag von Hand: 100,00 €");
    Type(FieldsCaptioned<TKXNumberField>(&page, "Menge").at(0), "0"); // no quantity: the price counts
    EXPECT_EQ(page.Entry()->Amount, Euros(100));
    EXPECT_EQ(C().SumText->Text(), "Summe der Positionen: 45,50 € · Gesamtbetrag von Hand: 100,00 €");
    // Clearing the field hands the total back to the items, so the field fills itself with their
    // current sum of 45.50.
    Type(C().Amount, "");
    EXPECT_EQ(page.Entry()->Amount, Euros(45.5));
    EXPECT_EQ(C().Amount->Value(), Euros(45.5));
    EXPECT_EQ(C().SumText->Text(), "Summe der Positionen: 45,50 €");
}

TEST_F(EntryEditTest, AddingAndDeletingItems) {
    AddVehicle();
    TKXEntryEditPage& page = Open("new:fluid");
    Type(FieldsCaptioned<TKXMoneyField>(&page, "Einzelpreis").at(0), "30");
    // Searches the page on every call, so no pointer is kept across the rebuild that adding an
    // item causes.
    const auto button = [&](const QString& caption) -> TKXButton* {
        for (TKXButton* b : page.findChildren<TKXButton*>())
            if (b->Caption() == caption && b->isVisibleTo(&page))
                return b;
        return nullptr;
    };
    ASSERT_NE(button("Position hinzufügen"), nullptr);
    button("Position hinzufügen")->Click();
    // The item rows are rebuilt by queued work; the fields of the second item exist only after
    // this.
    Settle();
    ASSERT_EQ(page.Entry()->ServiceItems.size(), 2u);
    EXPECT_EQ(FieldsCaptioned<TKXChoiceField>(&page, "Position 2").size(), 1u);
    // The price typed before the rebuild must survive it, and the empty second item adds nothing
    // to the total.
    EXPECT_EQ(FieldsCaptioned<TKXMoneyField>(&page, "Einzelpreis").at(0)->Value(), Euros(30));
    EXPECT_EQ(C().Amount->Value(), Euros(30));

    // The empty second item is dropped when saving, the first keeps its place.
    Type(C().TitleF, "Öl nachgefüllt");
    page.SaveClick();
    ASSERT_EQ(FShell.Toasts.last(), "Gespeichert");
    const QString id = Repo().Entries(TKXApp::Current().CurrentVehicleId(), KNoDate, KNoDate, {}).at(0).Id;
    const std::optional<TKXEntry> stored = Stored(id);
    ASSERT_EQ(stored->ServiceItems.size(), 1u);
    EXPECT_EQ(stored->ServiceItems[0].Sort, 0);
    EXPECT_EQ(stored->ServiceItems[0].Price, Euros(30));
    EXPECT_EQ(stored->Amount, Euros(30));

    // Deleting the only item leaves the card with its add button; the total follows to 0.
    TKXEntryEditPage& again = Open(id);
    ASSERT_EQ(again.Entry()->ServiceItems.size(), 1u);
    ASSERT_EQ(FieldsCaptioned<TKXMoneyField>(&again, "Einzelpreis").size(), 1u);
    // The delete button is the trash icon of the item row.
    QWidget* row = FieldsCaptioned<TKXMoneyField>(&again, "Einzelpreis").at(0)->parentWidget();
    TKXPressable* trash = row->findChild<TKXPressable*>();
    ASSERT_NE(trash, nullptr);
    trash->Clicked();
    Settle();
    EXPECT_TRUE(again.Entry()->ServiceItems.empty());
    EXPECT_TRUE(FieldsCaptioned<TKXMoneyField>(&again, "Einzelpreis").empty());
    // The stored total equalled the item sum of 30, so on reopening it counted as calculated and
    // follows the items down to 0. The next test covers a stored total that differs.
    EXPECT_EQ(again.Entry()->Amount, Currency());
    EXPECT_EQ(C().SumText->Text(), "Summe der Positionen: 0,00 €");
    EXPECT_TRUE(again.Dirty());
}

TEST_F(EntryEditTest, AStoredTotalThatDiffersStaysTyped) {
    const QString car = AddVehicle();
    TKXEntry entry;
    entry.VehicleId = car;
    entry.Kind = ekService;
    entry.Date = KKindsToday;
    entry.Title = "Inspektion";
    // Differs from the item sum of 2 × 50 = 100 on purpose: that difference is what marks the
    // total as typed once the entry is loaded.
    entry.Amount = Euros(150);
    TKXServiceItem item;
    item.Quantity = 2;
    item.Price = Euros(50);
    entry.ServiceItems.push_back(item);
    Repo().SaveEntry(entry);
    TKXEntryEditPage& page = Open(entry.Id);
    EXPECT_EQ(C().Amount->Value(), Euros(150));
    EXPECT_EQ(C().SumText->Text(), "Summe der Positionen: 100,00 € · Gesamtbetrag von Hand: 150,00 €");
    Type(FieldsCaptioned<TKXMoneyField>(&page, "Einzelpreis").at(0), "60");
    // The items now make 2 × 60 = 120, yet the typed 150 stays.
    EXPECT_EQ(page.Entry()->Amount, Euros(150));
}

// ---- trips ----

TEST_F(EntryEditTest, TripDistanceAndTheEndBelowTheStart) {
    const QString car = AddVehicle();
    // This earlier reading of 1000 is where the new trip gets its start value.
    AddEntry(car, ekCost, KKindsToday - 3, 1000);
    TKXEntryEditPage& page = Open("new:trip");
    EXPECT_EQ(C().From->Value(), 1000);
    EXPECT_TRUE(C().To->Text().isEmpty());
    EXPECT_EQ(C().DistText->Text(), "Strecke: –");
    Type(C().To, "1250");
    EXPECT_EQ(C().DistText->Text(), "Strecke: 250 km");
    Type(C().To, "900");
    EXPECT_EQ(C().DistText->Text(), "Zählerstand bis ist kleiner als von");
    EXPECT_EQ(C().DistText->Color(), TKXTheme::ErrorText);
    // A refused save reports the fault twice, in the toast with the field's name and at the field
    // itself, and leaves the typed 900 for correction.
    page.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(), "error: Zählerstand bis: Kleiner als der Stand „von“");
    EXPECT_EQ(C().To->Error(), "Kleiner als der Stand „von“");
    EXPECT_EQ(C().To->Text(), "900");
    // Filtered by trip, because the cost entry written above is stored as well.
    EXPECT_EQ(Repo().Entries(car, KNoDate, KNoDate, TKXEntryKinds{ekTrip}).size(), 0u);
}

TEST_F(EntryEditTest, ImportedTripShowsThePortalDistanceWhileTheReadingsStay) {
    const QString car = AddVehicle();
    TKXEntry trip;
    trip.VehicleId = car;
    trip.Kind = ekTrip;
    trip.Date = KKindsToday;
    trip.HasTrip = true;
    trip.Trip.CounterFrom = 1000;
    trip.Trip.CounterTo = 1050;
    Repo().SaveEntry(trip);
    QStringList cards;
    // The first hook gives the distance in metres for this trip and 0 for others; the second
    // builds a card into the given parent and notes for which entry it was asked.
    SetGpsTripHooks({[&](const QString& id) { return id == trip.Id ? int64_t(48700) : int64_t(0); },
                     [&](TKXPage*, QWidget* parent, const QString& id) {
                         cards << id;
                         TKXKit::Text(parent, "Portal-Karte", TKXTheme::Body);
                     },
                     {}});
    Open(trip.Id);
    // Cleared right after opening, as the lambdas refer to locals of this test. The 49 km further
    // down therefore come from a distance the page took over while it was being opened.
    SetGpsTripHooks({});
    EXPECT_EQ(cards, QStringList({trip.Id}));
    EXPECT_TRUE(VisibleTexts().contains("Portal-Karte"));
    EXPECT_EQ(C().DistText->Text(), "Strecke: 49 km");
    // One unit off the recorded start is too far, so the readings count: 1050 − 999 = 51. Typing
    // 1000 again brings the portal distance back.
    Type(C().From, "999");
    EXPECT_EQ(C().DistText->Text(), "Strecke: 51 km");
    Type(C().From, "1000");
    EXPECT_EQ(C().DistText->Text(), "Strecke: 49 km");
}

TEST_F(EntryEditTest, AgriculturalFieldsOnlyForFarmAndMachineGroups) {
    struct Row {
        const char* Type;
        bool Agri;
    };
    const Row rows[] = {{"vt.car", false}, {"vt.tractor", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Type);
        TVehicleSpec spec;
        spec.Type = row.Type;
        AddVehicle(spec);
        Open("new:trip");
        // A control that the vehicle's type does not call for is not built, and its pointer stays
        // null.
        EXPECT_EQ(C().Area != nullptr, row.Agri);
        EXPECT_EQ(C().Client != nullptr, row.Agri);
    }
    TVehicleSpec trailer;
    // Only the counter is missing here; the type is still the default vt.car. Without a counter
    // there is no start field, but the distance text remains and shows the dash.
    trailer.Counter = ckNone;
    AddVehicle(trailer);
    Open("new:trip");
    EXPECT_EQ(C().From, nullptr);
    EXPECT_EQ(C().DistText->Text(), "Strecke: –");
}

// ---- every kind ----

TEST_F(EntryEditTest, BadInputInEveryKindKeepsWhatWasTyped) {
    const QString car = AddVehicle();
    for (const char* param : {"new:cost", "new:tire", "new:service", "new:fluid", "new:trip", "new:event"}) {
        SCOPED_TRACE(param);
        TKXEntryEditPage& page = Open(QString::fromLatin1(param));
        Type(C().Amount, "zwölf");
        // Not every kind has a title field, so the pointer decides whether there is one to fill
        // and to check.
        if (C().TitleF)
            Type(C().TitleF, "Etwas");
        page.SaveClick();
        EXPECT_EQ(FShell.Toasts.last(),
                  "error: " + StandaloneFieldName(C().Amount->Name()) + ": Kein gültiger Betrag");
        EXPECT_EQ(C().Amount->Text(), "zwölf");
        EXPECT_EQ(C().Amount->Error(), "Kein gültiger Betrag");
        if (C().TitleF) {
            EXPECT_EQ(C().TitleF->Text(), "Etwas");
        }
    }
    // Six refused saves must leave no entry behind, not even a partial one.
    EXPECT_TRUE(Repo().Entries(car, KNoDate, KNoDate, {}).empty());
}

TEST_F(EntryEditTest, KindsSaveWhatTheirSectionsShow) {
    const QString car = AddVehicle();
    TKXEntryEditPage& event = Open("new:event");
    Type(C().TitleF, "Steinschlag");
    // The note is set on the inner text edit of the field, not through the Type helper.
    C().Note->findChild<QPlainTextEdit*>()->setPlainText("Frontscheibe");
    event.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    TKXEntryEditPage& trip = Open("new:trip");
    Type(C().To, "1250");
    Type(C().PlaceFrom, "Köln");
    trip.SaveClick();
    EXPECT_EQ(FShell.Toasts.last(), "Gespeichert");
    const std::vector<TKXEntry> saved = Repo().Entries(car, KNoDate, KNoDate, {});
    ASSERT_EQ(saved.size(), 2u);
    for (const TKXEntry& listed : saved) {
        // Each listed entry is loaded again by id to get its parts, such as the trip data. The
        // kind picks the checks, so the order of the list does not matter.
        const std::optional<TKXEntry> entry = Stored(listed.Id);
        if (entry->Kind == ekEvent) {
            EXPECT_EQ(entry->Title, "Steinschlag");
            EXPECT_EQ(entry->Note, "Frontscheibe");
        } else {
            EXPECT_EQ(entry->Trip.CounterTo, 1250);
            EXPECT_EQ(entry->Trip.PlaceFrom, "Köln");
            // The end reading of a trip is also stored as the reading of the entry itself.
            EXPECT_EQ(entry->CounterValue, 1250);
        }
    }
}

TEST_F(EntryEditTest, KindScreenshots) {
    CreateDemoData(Repo(), TKXClock::Now());
    // Gives the first vehicle of that type, or an empty id if the demo data has none.
    const auto vehicleOfType = [this](const char* type) {
        for (const TKXVehicle& vehicle : Repo().Vehicles(true))
            if (vehicle.VehicleTypeId == QLatin1String(type))
                return vehicle.Id;
        return QString();
    };
    TKXApp::Current().SetCurrentVehicleId(vehicleOfType("vt.car"));
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        // Six kinds in two sizes and two languages make 24 pictures. Apart from any checks inside
        // the helpers, nothing is compared here.
        for (const char* kind : {"cost", "tire", "service", "fluid", "trip", "event"}) {
            for (TKXFormFactor factor : {ffDesktop, ffMobile}) {
                TKXEntryEditPage& page =
                    Open(QStringLiteral("new:") + kind, factor, factor == ffMobile ? 390 : 1100);
                // Kinds that open with one item get 2 × 45.50, so the picture shows a filled sum
                // line. The captions go through Tr because the fields are found by their
                // translated text.
                if (page.Entry()->ServiceItems.size() == 1) {
                    Type(FieldsCaptioned<TKXNumberField>(&page, Tr("Menge")).at(0), "2");
                    Type(FieldsCaptioned<TKXMoneyField>(&page, Tr("Einzelpreis")).at(0), "45,50");
                }
                Screenshot(QStringLiteral("entry_%1_%2_%3")
                               .arg(kind, factor == ffMobile ? "phone" : "desktop", lang));
            }
        }
    }
    SetLanguage("de");
    TKXApp::Current().SetCurrentVehicleId(vehicleOfType("vt.tractor"));
    Open("new:trip");
    // An end 3.5 above the start gives the picture a real distance. This needs a tractor with a
    // counter in the demo data, as From would otherwise be null.
    Type(C().To, QString::number(C().From->Value() + 3.5));
    Screenshot("entry_trip_tractor_desktop_de");
}

} // namespace
} // namespace kx
