// The fuel page's way to the price key in the program's window: the side bar marks the settings while
// they show, and the fuel prices again on the way back.
#include "catalog/App.h"
#include "core/Lang.h"
#include "online/FuelPrices.h"
#include "pages/Pages.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class FuelKeyWindowTest : public ShellTest {
protected:
    FuelKeyWindowTest() {
        RegisterPages();
        ResetFuelPageState();
    }
    ~FuelKeyWindowTest() override {
        CloseWindow();
        WaitForFuelTasks(10000);
        ResetFuelPageState();
    }
    // The routes of the side bar's marked rows.
    QStringList MarkedRows() {
        QStringList routes;
        for (const TKXPressable* row : Window().findChildren<TKXPressable*>())
            if (row->objectName().startsWith(QStringLiteral("side:")) && row->Selected())
                routes << row->objectName().mid(5);
        return routes;
    }
};

TEST_F(FuelKeyWindowTest, TheSettingsOpenedForTheKeyAreMarkedInTheSideBar) {
    const TEnvGuard url("KARVEX_FUEL_API_URL", nullptr);
    const TEnvGuard key("KARVEX_FUEL_API_KEY", nullptr);
    AddVehicle(QStringLiteral("Golf"));
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Start({QStringLiteral("size=1360x860"), QStringLiteral("lang=") + QLatin1String(lang)});
        TKXApp& app = TKXApp::Current();
        app.SetSetting(QStringLiteral("fuel_demo"), QStringLiteral("0"));
        app.SetSetting(QStringLiteral("fuel_api_key"), QString());
        app.SetSetting(QStringLiteral("fuel_api_url"), QStringLiteral("http://127.0.0.1:9/v1/api.php"));
        WriteExamplePosition();
        Window().Navigate(QStringLiteral("fuelprices"), QString());
        auto* fuel = dynamic_cast<TKXFuelPricesPage*>(Window().TopPage());
        ASSERT_NE(fuel, nullptr);
        ASSERT_TRUE(WaitFor([fuel] {
            WaitForFuelTasks(100);
            Flush();
            return fuel->HasData();
        }));
        ASSERT_EQ(fuel->Data().Nearby.Status, fpNoKey);
        EXPECT_EQ(MarkedRows(), QStringList{QStringLiteral("fuelprices")});

        ClickButton(fuel, Tr("API-Schlüssel eintragen"));
        EXPECT_EQ(Window().TopPage()->Route(), QStringLiteral("settings"));
        EXPECT_EQ(MarkedRows(), QStringList{QStringLiteral("settings")});
        Screenshot(QStringLiteral("fuel-key-settings-marked-%1").arg(QLatin1String(lang)));

        Window().Pop();
        Flush();
        EXPECT_EQ(Window().TopPage(), fuel);
        EXPECT_EQ(MarkedRows(), QStringList{QStringLiteral("fuelprices")});
        Screenshot(QStringLiteral("fuel-key-back-marked-%1").arg(QLatin1String(lang)));
        CloseWindow();
        WaitForFuelTasks(10000);
    }
}

} // namespace
} // namespace kx::test
