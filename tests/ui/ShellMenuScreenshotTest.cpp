/*
 * Saves a few vehicles, then opens the vehicle chooser, a make picker, the new-entry menu and the
 * actions menu in turn and takes a screenshot of each. The loop starts a new window for every pair
 * of form factor and language. The images are not compared with stored ones; besides them the test
 * checks the number of chooser rows and one pixel of the new-entry panel.
 */
#include "catalog/App.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MainPicker.h"
#include "ui/kit/Theme.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

class ShellMenuScreenshot : public ShellTest {
protected:
    void SaveVehicle(const QString& name, const QString& plate, const QString& type) {
        QString error;
        // The app must be started before its Repo can be used, and the vehicles are saved before
        // the first window opens.
        ASSERT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        TKXVehicle vehicle;
        vehicle.Name = name;
        vehicle.Plate = plate;
        vehicle.VehicleTypeId = type;
        TKXApp::Current().Repo().Save(vehicle);
    }
    // A make list of the catalog's shape, with a few models under each make.
    static std::vector<TKXChoiceItem> Makes() {
        // Seven makes with four models each give 35 items. That is over 30, so the makes become
        // headings, and over 12, so the picker has a search input.
        std::vector<TKXChoiceItem> items;
        for (const char* make :
             {"Audi", "BMW", "Claas", "Fendt", "John Deere", "Mercedes-Benz", "Volkswagen"}) {
            items.push_back({make, make, 0, "car"});
            // Model keys are make plus number, such as "Fendt2", the key the test preselects.
            for (int model = 1; model <= 4; ++model)
                items.push_back({QString(make) + QString::number(model),
                                 QString(make) + " Modell " + QString::number(model), 1, ""});
        }
        return items;
    }
};

} // namespace

// Renders the picker and the menus open over the start page, on both form factors and in both
// languages, with a few vehicles. The images stay in the build's screenshot folder.
TEST_F(ShellMenuScreenshot, PickerAndMenusOnDesktopAndPhoneInGermanAndEnglish) {
    SaveVehicle("Golf", "M-KX 1200", "vt.car");
    SaveVehicle("Fendt 724", "", "vt.tractor");
    SaveVehicle("Vespa", "M-V 77", "vt.scooter");
    struct TRow {
        const char* Name;
        QStringList Arguments;
        const char* Filter;
    };
    // "modell 2" leaves one model of each make, seven rows; "FENDT" leaves the make and its four
    // models, five rows, and shows that case does not matter.
    const TRow rows[] = {{"desktop-de", {"lang=de"}, "modell 2"},
                         {"desktop-en", {"lang=en"}, "FENDT"},
                         {"phone-de", {"mobile", "lang=de"}, "modell 2"},
                         {"phone-en", {"mobile", "lang=en"}, "FENDT"}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TfrmMain& window = Start(row.Arguments);
        const QString prefix = QStringLiteral("menu-") + row.Name;

        window.ChooseVehicle();
        Flush();
        Screenshot(prefix + "-vehicles");
        // Three saved vehicles and the row that adds one.
        EXPECT_EQ(window.OverlayPanel()->findChild<TKXPicker*>()->Rows().size(), 4u);

        // Opened without closing the chooser first; a new overlay replaces the open one.
        window.ShowPicker("Marke", Makes(), "Fendt2", [](const QString&) {});
        Flush();
        Screenshot(prefix + "-picker");
        TKXPicker* picker = window.OverlayPanel()->findChild<TKXPicker*>();
        picker->Search()->setText(row.Filter);
        Flush();
        Screenshot(prefix + "-picker-filtered");

        window.NewEntry();
        Flush();
        const QImage menu = Screenshot(prefix + "-new-entry");
        const TKXRectangle* panel = window.OverlayPanel();
        // The panel is placed in logical units while the image has device pixels, hence the
        // factor. A point just inside the upper edge must have the panel's colour, not that of the
        // scrim around it.
        EXPECT_EQ(menu.pixel(int(panel->X() + 2 + panel->Width() / 2) * menu.devicePixelRatio(),
                             int(panel->Y() + 3) * menu.devicePixelRatio()),
                  TKXTheme::Surface);

        window.Navigate("t_page", QString());
        TKXPage* page = window.TopPage();
        // The handlers may be null because the menu is drawn here but no action is chosen.
        std::vector<TKXButton*> actions = {
            page->AddHeaderAction("share", "Teilen", nullptr, TKXTheme::OutlineButton),
            page->AddHeaderAction("trash", "Löschen", nullptr, TKXTheme::OutlineButton),
            page->AddHeaderAction("file", "PDF && Export", nullptr, TKXTheme::OutlineButton)};
        window.ShowActionsMenu(page, actions);
        Flush();
        Screenshot(prefix + "-actions");
        // The next round needs a window of its own with other start arguments.
        CloseWindow();
    }
}
