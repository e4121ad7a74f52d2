// The fuel page in the program's window, with the sample prices around the example place and no map
// server within reach (the tests' tile address is a closed port): the head and the map offline.
#include "catalog/App.h"
#include "core/Lang.h"
#include "pages/Pages.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MapView.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class FuelWindowTest : public ShellTest {
protected:
    FuelWindowTest() {
        RegisterPages();
        ResetFuelPageState();
    }
    ~FuelWindowTest() override {
        CloseWindow();
        WaitForFuelTasks(10000);
        ResetFuelPageState();
    }
    // The fuel page with its prices, once its map says that it cannot load.
    TKXFuelPricesPage* ShowFuelPage() {
        TKXApp::Current().SetSetting(QStringLiteral("fuel_demo"), QStringLiteral("1"));
        WriteExamplePosition();
        Window().Navigate(QStringLiteral("fuelprices"), QString());
        auto* page = dynamic_cast<TKXFuelPricesPage*>(Window().TopPage());
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        // The map comes with the first answer; its downloads fail on the store's threads, and a paint
        // after that shows the notice. A new answer builds the page and its map anew.
        EXPECT_TRUE(WaitFor([page] {
            WaitForFuelTasks(100);
            Flush();
            TKXMapView* map = page->Map();
            if (!map)
                return false;
            map->grab();
            return !map->NoticeRect().isEmpty();
        }));
        return page;
    }
};

// The head's refresh button shows whole on the desktop; the map shows every station and the own
// position whole and beside its notice, on the desktop and the phone, in German and English.
TEST_F(FuelWindowTest, TheHeadAndTheOfflineMapShowEverythingWhole) {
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
        TKXFuelPricesPage* page = ShowFuelPage();
        ASSERT_NE(page, nullptr);
        TKXMapView& map = *page->Map();
        // The map in the window's view.
        const double top = map.mapTo(page->Body(), QPoint(0, 0)).y();
        page->Scroll()->SetViewportPosition(
            QPointF(0, std::max(0.0, top + map.Height() - page->Scroll()->Height())));
        map.grab();
        const std::vector<QRectF> markers = map.MarkerRects();
        ASSERT_EQ(markers.size(), map.Markers().size());
        ASSERT_GT(markers.size(), 2u);
        for (size_t i = 0; i < markers.size(); ++i) {
            SCOPED_TRACE(map.Markers()[i].Text.toStdString());
            EXPECT_TRUE(map.LocalRect().contains(markers[i]));
            EXPECT_FALSE(markers[i].intersects(map.NoticeRect()));
        }
        EXPECT_EQ(ClippedButtons(&Window()).join(QStringLiteral(" | ")).toStdString(), "");
        Screenshot(QStringLiteral("fuel-window-%1").arg(QLatin1String(row.Name)));
        SaveScreenshot(&map, QStringLiteral(KX_SCREENSHOT_DIR),
                       QStringLiteral("fuel-map-offline-%1").arg(QLatin1String(row.Name)));
        if (TKXControl* actions = Window().PageHeadActions()) // the desktop's page head
            SaveScreenshot(actions->parentWidget(), QStringLiteral(KX_SCREENSHOT_DIR),
                           QStringLiteral("fuel-head-%1").arg(QLatin1String(row.Name)));
        CloseWindow();
    }
}

} // namespace
} // namespace kx::test
