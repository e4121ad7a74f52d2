// The fuel page in the program's window, with the sample prices around the example place and no map
// server within reach (the tests' tile address is a closed port): the head and the map offline.
#include "catalog/App.h"
#include "core/Lang.h"
#include "online/FuelPrices.h"
#include "pages/Pages.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MapView.h"

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kx::test {
namespace {

// The window sizes and languages the fuel page is shown in: the desktop and the phone, German and
// English.
struct TFuelWindowLayout {
    const char* Name;
    const char* Lang;
    QStringList Options;
};

std::vector<TFuelWindowLayout> FuelWindowLayouts() {
    return {
        {"desktop-de", "de", {QStringLiteral("size=1360x860")}},
        {"desktop-en", "en", {QStringLiteral("size=1360x860")}},
        {"phone-de", "de", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}},
        {"phone-en", "en", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}},
    };
}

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
    void StartIn(const TFuelWindowLayout& layout) {
        Start(layout.Options + QStringList{QStringLiteral("lang=") + QLatin1String(layout.Lang)});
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
    for (const TFuelWindowLayout& row : FuelWindowLayouts()) {
        SCOPED_TRACE(row.Name);
        StartIn(row);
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

// What a map offline shows in every view: the notice in its strip below the map, no marker drawn in
// the strip, the pill of each marker whose point lies on the map whole on it, and the cheapest on top.
// Where cheapReadable, each cheap station's pill (cheap: marker ids) stands on the map and no later
// marker, button or the credits hide it.
void ExpectMarkersClearOfTheNotice(TKXMapView& map, const QSet<QString>& cheap, bool cheapReadable) {
    const QImage shot = map.grab().toImage();
    const QRectF strip = map.NoticeRect();
    ASSERT_FALSE(strip.isEmpty());
    EXPECT_EQ(strip.top(), map.MapArea().bottom());
    EXPECT_EQ(strip.bottom(), map.Height());
    QSet<QRgb> markerColors;
    for (const TKXMapMarker& marker : map.Markers())
        markerColors.insert(QColor::fromRgba(marker.Color).rgb());
    int inStrip = 0;
    for (int y = static_cast<int>(strip.top()) + 2; y < static_cast<int>(strip.bottom()) - 1; ++y)
        for (int x = 1; x < shot.width() - 1; ++x)
            inStrip += markerColors.contains(QColor(shot.pixel(x, y)).rgb()) ? 1 : 0;
    EXPECT_EQ(inStrip, 0);

    const std::vector<QRectF> drawn = map.MarkerRects(), pills = map.PillRects();
    const std::vector<size_t> order = map.DrawOrder();
    const std::vector<QRectF> controls = map.ControlRects();
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const TKXMapMarker& marker = map.Markers()[i];
        SCOPED_TRACE(marker.Text.toStdString());
        if (!pills[i].isEmpty() && map.MapArea().contains(map.LatLngToScreen(marker.Lat, marker.Lng)))
            EXPECT_TRUE(map.MapArea().contains(pills[i]));
        if (marker.Selected) // the cheapest: only cheapest ones after it
            for (size_t later = k + 1; later < order.size(); ++later)
                EXPECT_TRUE(map.Markers()[order[later]].Selected);
        if (!cheapReadable || !cheap.contains(marker.Id))
            continue;
        EXPECT_TRUE(map.MapArea().contains(pills[i]));
        for (size_t later = k + 1; later < order.size(); ++later)
            EXPECT_FALSE(pills[i].intersects(drawn[order[later]]))
                << map.Markers()[order[later]].Text.toStdString();
        for (const QRectF& control : controls)
            EXPECT_FALSE(pills[i].intersects(control));
    }
}

// The sample prices around the example place at night, Diesel, 5 km: 1,709 the cheapest and 1,719
// "günstig" too, beside 1,749 and three at 1,759. The program's first view, one and two "+", a drag
// and the full-size map, on the desktop and the phone, in German and English.
TEST_F(FuelWindowTest, TheOfflineMapsNoticeCoversNoMarkerInAnyView) {
    TFixedClock night(QDateTime(QDate(2026, 12, 17), QTime(2, 30), QTimeZone::utc()));
    for (const TFuelWindowLayout& layout : FuelWindowLayouts()) {
        SCOPED_TRACE(layout.Name);
        StartIn(layout);
        TKXApp::Current().SetSetting(QStringLiteral("fuel_type"), QStringLiteral("diesel"));
        TKXApp::Current().SetSetting(QStringLiteral("fuel_radius"), QStringLiteral("5"));
        TKXFuelPricesPage* page = ShowFuelPage();
        ASSERT_NE(page, nullptr);
        TKXMapView& map = *page->Map();
        const double top = map.mapTo(page->Body(), QPoint(0, 0)).y();
        page->Scroll()->SetViewportPosition(
            QPointF(0, std::max(0.0, top + map.Height() - page->Scroll()->Height())));

        // The stations the list calls "günstig": the scene the map is to show them in.
        const std::vector<TKXFuelStation>& stations = page->Data().Nearby.Stations;
        const TKXMarketStats market = MarketStatsOf(stations, ftDiesel);
        ASSERT_EQ(market.MinPrice, Currency::FromRaw(17090));
        QSet<QString> cheap;
        for (const TKXFuelStation& station : stations)
            if (station.IsOpen && PriceLevelOf(station.OpenPrice(ftDiesel), market) == plCheap)
                cheap.insert(station.Id);
        ASSERT_EQ(cheap.size(), 2);

        const struct {
            const char* Name;
            std::function<void()> Act;
        } views[] = {
            {"first", [] {}},
            {"plus", [&map] { ClickAt(&map, map.ControlRects()[0].center()); }},
            {"plus2", [&map] { ClickAt(&map, map.ControlRects()[0].center()); }},
            {"drag", // the cheapest dragged to just above the notice
             [&map] {
                 const TKXMapMarker& cheapest = map.Markers()[map.DrawOrder().back()];
                 const QPointF from = map.MapArea().center();
                 const QPointF to = from + QPointF(map.MapArea().center().x(), map.MapArea().bottom() - 4) -
                                    map.LatLngToScreen(cheapest.Lat, cheapest.Lng);
                 MouseTo(&map, QEvent::MouseButtonPress, from);
                 MouseTo(&map, QEvent::MouseMove, to, Qt::LeftButton);
                 MouseTo(&map, QEvent::MouseButtonRelease, to);
             }},
        };
        for (const auto& view : views) {
            SCOPED_TRACE(view.Name);
            view.Act();
            Flush();
            ExpectMarkersClearOfTheNotice(map, cheap, std::string(view.Name) == "first");
            SaveScreenshot(
                &map, QStringLiteral(KX_SCREENSHOT_DIR),
                QStringLiteral("fuel-map-diesel-%1-%2").arg(QLatin1String(layout.Name), view.Name));
        }

        // The full-size map over the page: a view of its own, placed by the program.
        ClickAt(&map, map.ControlRects()[2].center());
        TKXMapView* full = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            Flush();
            for (TKXMapView* view : Window().findChildren<TKXMapView*>())
                if (view != &map)
                    full = view;
            if (full)
                full->grab();
            return full && !full->NoticeRect().isEmpty();
        }));
        full->grab();
        ExpectMarkersClearOfTheNotice(*full, cheap, true);
        SaveScreenshot(full, QStringLiteral(KX_SCREENSHOT_DIR),
                       QStringLiteral("fuel-map-diesel-%1-full").arg(QLatin1String(layout.Name)));
        CloseWindow();
    }
}

} // namespace
} // namespace kx::test
