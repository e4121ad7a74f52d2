// The fuel page's way to the price key in the program's window: the side bar marks the settings while
// they show, and the fuel prices again on the way back; a key typed there loads the prices on the way
// back, from a fake price service.
#include "catalog/App.h"
#include "core/Lang.h"
#include "online/FuelPrices.h"
#include "pages/Pages.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "pages/fuel/FuelSettings.h"
#include "tests/pages/fuel/FakePriceService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Drives the program's window from the fuel page to the settings and back, and checks which side
// bar row is marked and whether a key typed there loads prices. Each round starts a window in one
// language or layout, stores the settings, navigates to the fuel page and waits until the
// background load has been delivered on the main thread. The fuel state outlives a window, so the
// fixture resets it before and after each test. Each round also closes its window and waits for
// the tasks before the next one starts.
class FuelKeyWindowTest : public ShellTest {
protected:
    FuelKeyWindowTest() {
        RegisterPages();
        ResetFuelPageState();
    }
    // The order matters: the window goes first so that no page can start another load, then the
    // running tasks end, and only then is the shared fuel state reset for the next test.
    ~FuelKeyWindowTest() override {
        CloseWindow();
        WaitForFuelTasks(10000);
        ResetFuelPageState();
    }
    // The routes of the side bar's marked rows.
    QStringList MarkedRows() {
        QStringList routes;
        // A row's object name is "side:" and its route, so mid(5) turns "side:settings" into
        // "settings". The tests compare the whole list, so a second marked row fails them just as
        // a missing one does.
        for (const TKXPressable* row : Window().findChildren<TKXPressable*>())
            if (row->objectName().startsWith(QStringLiteral("side:")) && row->Selected())
                routes << row->objectName().mid(5);
        return routes;
    }
    // Waits until the page holds the answer of a load.
    static bool WaitForAnswer(TKXFuelPricesPage* fuel) {
        return WaitFor(
            [fuel] {
                WaitForFuelTasks(100);
                Flush();
                // HasData alone is not enough on the way back from the settings, where the page
                // may still hold its earlier answer without a key; Loading tells that the new load
                // has ended too.
                return fuel->HasData() && !fuel->Loading();
            },
            10000);
    }
    // Types text into the edit key by key, as a user does.
    static void Type(QLineEdit* edit, const QString& text) {
        for (const QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what the
            // edit inserts. The edit changes once per character, so "k-1" passes through "k" and
            // "k-".
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
};

TEST_F(FuelKeyWindowTest, TheSettingsOpenedForTheKeyAreMarkedInTheSideBar) {
    // The guards last until the test ends, so that an address or a key set in the environment of
    // the test run cannot stand in for the settings written below.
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
        // The page is new here and holds no earlier answer, so HasData is enough to wait for.
        ASSERT_TRUE(WaitFor([fuel] {
            WaitForFuelTasks(100);
            Flush();
            return fuel->HasData();
        }));
        ASSERT_EQ(fuel->Data().Nearby.Status, fpNoKey);
        EXPECT_EQ(MarkedRows(), QStringList{QStringLiteral("fuelprices")});

        // Tr gives the button's text in the language of this round, so the same line finds it in
        // both.
        ClickButton(fuel, Tr("API-Schlüssel eintragen"));
        EXPECT_EQ(Window().TopPage()->Route(), QStringLiteral("settings"));
        EXPECT_EQ(MarkedRows(), QStringList{QStringLiteral("settings")});
        Screenshot(QStringLiteral("fuel-key-settings-marked-%1").arg(QLatin1String(lang)));

        Window().Pop();
        Flush();
        // Compares the page objects, not only the routes: going back must show the same page
        // again, not a new one.
        EXPECT_EQ(Window().TopPage(), fuel);
        EXPECT_EQ(MarkedRows(), QStringList{QStringLiteral("fuelprices")});
        Screenshot(QStringLiteral("fuel-key-back-marked-%1").arg(QLatin1String(lang)));
        CloseWindow();
        WaitForFuelTasks(10000);
    }
}

// The page that said there is no key loads with the key typed into the settings as soon as it shows
// again, without "Erneut versuchen".
TEST_F(FuelKeyWindowTest, AKeyTypedInTheSettingsLoadsThePricesOnTheWayBack) {
    const TEnvGuard url("KARVEX_FUEL_API_URL", nullptr);
    const TEnvGuard key("KARVEX_FUEL_API_KEY", nullptr);
    // One service serves all four rows, so it stands outside the loop; ClearRequests at the end of
    // each row lets the next one count from 0 again.
    TFakeHttpServer service(FakePriceService);
    AddVehicle(QStringLiteral("Golf"));
    const struct {
        const char* Name;
        const char* Lang;
        QStringList Options;
    } rows[] = {
        {"desktop-de", "de", {QStringLiteral("size=1360x860")}},
        {"desktop-en", "en", {QStringLiteral("size=1360x860")}},
        {"phone-de", "de", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}},
        {"phone-en", "en", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Start(row.Options + QStringList{QStringLiteral("lang=") + QLatin1String(row.Lang)});
        TKXApp& app = TKXApp::Current();
        app.SetSetting(QStringLiteral("fuel_demo"), QStringLiteral("0"));
        app.SetSetting(QStringLiteral("fuel_api_key"), QString());
        app.SetSetting(QStringLiteral("fuel_api_url"), service.BaseUrl() + QStringLiteral("/v1/api.php"));
        WriteExamplePosition();
        Window().Navigate(QStringLiteral("fuelprices"), QString());
        auto* fuel = dynamic_cast<TKXFuelPricesPage*>(Window().TopPage());
        ASSERT_NE(fuel, nullptr);
        ASSERT_TRUE(WaitForAnswer(fuel));
        // Read after Start, so that the text is in the row's language.
        const QString noKey = FuelStatusText(fpNoKey, 0);
        ASSERT_TRUE(VisibleTexts(fuel).contains(noKey));
        // Without a key the load ends before anything is sent, though the address leads to a
        // running service.
        EXPECT_EQ(service.RequestCount(), 0);

        ClickButton(fuel, Tr("API-Schlüssel eintragen"));
        Flush();
        TKXPage* settings = Window().TopPage();
        ASSERT_EQ(settings->Route(), QStringLiteral("settings"));
        // The field's object name is the parameter that links to it; findChild gives null when no
        // such field exists.
        auto* field = settings->findChild<TKXTextField*>(QString::fromLatin1(KFuelKeyParam));
        ASSERT_NE(field, nullptr);
        Type(field->Edit(), QStringLiteral("k-1"));
        // The key is stored while it is typed. Nothing is saved by hand before Pop, so the page
        // can only find the key if this holds.
        EXPECT_EQ(app.Setting(QStringLiteral("fuel_api_key")), QStringLiteral("k-1"));

        Window().Pop();
        Flush();
        ASSERT_EQ(Window().TopPage(), fuel);
        // Whatever the answer takes, the page never again says there is no key.
        EXPECT_FALSE(VisibleTexts(fuel).contains(noKey));
        ASSERT_TRUE(WaitForAnswer(fuel));
        EXPECT_TRUE(fuel->Data().Nearby.Ok()) << fuel->Data().Nearby.Message.toStdString();
        const QStringList texts = VisibleTexts(fuel);
        EXPECT_FALSE(texts.contains(noKey));
        EXPECT_TRUE(texts.contains(QStringLiteral("Aral north1"))) << texts.join('\n').toStdString();
        // A load may send more than one request, so only the lower bound is checked, and the
        // newest request is the one whose key counts.
        ASSERT_GE(service.RequestCount(), 1);
        EXPECT_EQ(service.Requests().back().Header("X-API-Key"), QStringLiteral("k-1"));
        Screenshot(QStringLiteral("fuel-key-entered-back-%1").arg(QLatin1String(row.Name)));
        CloseWindow();
        WaitForFuelTasks(10000);
        service.ClearRequests();
    }
}

} // namespace
} // namespace kx::test
