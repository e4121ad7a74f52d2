// Pictures of the contact pages and the cost card, desktop and phone, German and English, for a look.
#include "core/Lang.h"
#include "pages/contacts/ContactEdit.h"
#include "pages/contacts/ContactWidgets.h"
#include "tests/pages/contacts/ContactsFixture.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace kx::test {

namespace {

// The constructor sets up one garage for all pictures, and Shoot runs a page through each language
// and layout. Besides taking the picture it fails when a text is cut off.
class ContactsScreenshotTest : public ContactsTest {
protected:
    ContactsScreenshotTest() {
        AddDemo();
        FCar = VehicleOfType("vt.car");
        // Must come before the cost entries, which are booked on the current vehicle.
        TKXApp::Current().SetCurrentVehicleId(FCar);
        FHuber = AddContact("Werkstatt Huber & Söhne KG", "ck.workshop", "86150", "Augsburg", "0821 123 456");
        // Loaded from the repository first, so that saving adds the missing fields to the same
        // contact instead of making another.
        TKXContact full = *Repo().LoadContact(FHuber);
        full.Street = "Hauptstraße 12";
        full.Email = "service@huber-augsburg.de";
        full.Web = "huber-augsburg.de";
        full.CustomerNo = "K-4711";
        Repo().Save(full);
        AddContact("TÜV Süd Service-Center", "ck.inspection", "86156", "Augsburg", "0821 4455");
        AddContact("Autohaus Müller", "ck.dealer", "80331", "München", "089 998877");
        // Nine visits from 80 to 720, which add up to 3600; odd months are an inspection, even
        // ones a tyre change.
        for (int m = 1; m <= 9; ++m)
            AddCostEntry(FHuber, 2026, m, 80.0 * m, m % 2 ? "Inspektion" : "Reifenwechsel");
    }

    // "show" runs anew for each language and layout, so it must bring the page into the wanted
    // state by itself and may not rely on the run before.
    void Shoot(const char* name, const std::function<void(TKXFormFactor, double)>& show) {
        for (const char* lang : {"de", "en"}) {
            SetLanguage(QLatin1String(lang));
            for (const auto& [factor, width, tag] : KDesktopAndPhone) {
                show(factor, width);
                Screenshot(QStringLiteral("contacts-%1-%2-%3")
                               .arg(QLatin1String(name), QLatin1String(tag), QLatin1String(lang)));
                // Every text whole: the filter chips, the names beside the amounts of the cost card.
                const std::string cut = CutTexts(FPage.get()).join(" | ").toStdString();
                EXPECT_EQ(cut, "") << name << " " << tag << " " << lang;
            }
        }
        // The loop ends in English, so German is put back.
        SetLanguage(QStringLiteral("de"));
    }

    QString FCar, FHuber;
};

TEST_F(ContactsScreenshotTest, ListPickerEditorAndCostCard) {
    Shoot("list", [&](TKXFormFactor f, double w) { Show<TKXContactsPage>(f, w); });
    Shoot("picker", [&](TKXFormFactor f, double w) {
        // Set inside the lambda because each picker empties the slot when it is built. The second
        // value marks the row of that contact as the current choice.
        PendingPick() = {[](const QString&) {}, FHuber};
        Show<TKXContactPickPage>(f, w, "ck.workshop");
    });
    Shoot("editor", [&](TKXFormFactor f, double w) { Show<TKXContactEditPage>(f, w, FHuber); });
    Shoot("new", [&](TKXFormFactor f, double w) {
        auto& page = Show<TKXContactEditPage>(f, w, "new:ck.dealer");
        // Blanks count as no name, so the save is refused and the picture shows the error.
        Type(page.NameField(), "  ");
        page.SaveClick(); // the name's error
    });
    Shoot("costcard", [&](TKXFormFactor f, double w) {
        ShowBarePage();
        // The bare page starts as a desktop page of fixed width. Width and form factor are set
        // before the card is created, so that it is built for the layout in question.
        FPage->SetWidth(w);
        FShell.Factor = f;
        CreateContactCostCard(FPage->Body(), &FShell, FCar, "EUR", EncodeDate(2026, 1, 1),
                              EncodeDate(2026, 12, 31));
    });
    SUCCEED();
}

} // namespace

} // namespace kx::test
