#include "ui/MapView.h"

#include "core/Lang.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TileWriter.h"
#include "tests/support/WidgetTestSupport.h"

#include <QImage>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

using TW = TTileWriter;

// A dense little map for every tile address: water, a park, a motorway, a tunnel, buildings, a town
// and a village named after the tile's column and row.
QByteArray AnyTile(const QString& url = QString()) {
    const QString tile = url.section(QLatin1Char('/'), -2).remove(QStringLiteral(".pbf")).replace('/', '-');
    return TW()
        .Layer("landuse")
        .Polygon({{"class", QString("residential")}}, {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}})
        .Layer("water")
        .Polygon({{"class", QString("lake")}}, {{300, 300}, {1500, 400}, {1300, 1400}, {400, 1200}})
        .Layer("park")
        .Polygon({{"class", QString("park")}}, {{2600, 2600}, {3800, 2600}, {3800, 3800}, {2600, 3800}})
        .Layer("building")
        .Polygon({}, {{2000, 300}, {2400, 300}, {2400, 700}, {2000, 700}})
        .Layer("transportation")
        .Line({{"class", QString("motorway")}}, {{0, 2056}, {4096, 2056}}) // pixel row 128 of 256
        .Line({{"class", QString("primary")}, {"brunnel", QString("tunnel")}}, {{2056, 0}, {2056, 4096}})
        .Layer("place")
        .Points({{"class", QString("town")}, {"name", QStringLiteral("Neustadt ") + tile}}, {{1000, 3000}})
        .Points({{"class", QString("village")}, {"name", QStringLiteral("Kleindorf ") + tile}},
                {{3000, 1000}})
        .Bytes();
}

class MapView : public ::testing::Test {
protected:
    MapView()
        : FStore(
              FDir.Path(),
              [](const QString& url, int& status, QByteArray& body) {
                  status = 200;
                  body = AnyTile(url);
                  return QString();
              },
              true) {
        FView.SetTileScale(1);
        FView.resize(400, 300);
        FView.SetBounds(0, 0, 400, 300);
    }
    // Paints until every visible tile has its bitmap (the workers render them).
    QImage Paint() {
        for (int turn = 0; turn < 10; ++turn) {
            FView.grab();
            FlushEvents();
            TKXMapView::WaitForRenders(10000);
            FlushEvents();
        }
        return FView.grab().toImage();
    }
    TTempDir FDir;
    TKXMapTileStore FStore;
    TKXMapView FView{nullptr, &FStore};
};

TEST_F(MapView, SetViewClampsAndFitWaitsForASize) {
    FView.SetView(89, 13, 25);
    EXPECT_EQ(FView.Lat(), 85);
    EXPECT_EQ(FView.Zoom(), 18);
    FView.SetView(50, 8, 2);
    EXPECT_EQ(FView.Zoom(), 3);

    TKXMapView unsized(nullptr, &FStore);
    unsized.FitTo({{52.5, 13.4}}, 15);
    unsized.grab();
    EXPECT_EQ(unsized.Zoom(), 6); // not laid out yet: the fit waits
    unsized.SetBounds(0, 0, 300, 200);
    unsized.grab();
    EXPECT_EQ(unsized.Zoom(), 15);
    EXPECT_NEAR(unsized.Lat(), 52.5, 1e-9);
    EXPECT_NEAR(unsized.Lng(), 13.4, 1e-9);

    FView.FitTo({{48.0, 11.0}, {53.5, 10.0}}, 16);
    FView.grab();
    const QPointF a = FView.LatLngToScreen(48.0, 11.0), b = FView.LatLngToScreen(53.5, 10.0);
    EXPECT_GE(std::min(a.y(), b.y()), 0);
    EXPECT_LE(std::max(a.y(), b.y()), 300);
    EXPECT_NEAR((a.y() + b.y()) / 2, 150, 1e-6); // centred on the Mercator middle
    const TKXLatLng back = FView.ScreenToLatLng(a);
    EXPECT_NEAR(back.Lat, 48.0, 1e-9);
    EXPECT_NEAR(back.Lng, 11.0, 1e-9);
}

TEST_F(MapView, ClickDragWheelAndButtons) {
    FView.SetView(52.5, 13.4, 12);
    std::vector<TKXLatLng> clicks;
    FView.OnMapClick = [&clicks](const TKXLatLng& p) { clicks.push_back(p); };
    ClickAt(&FView, QPointF(100, 100), QPointF(105, 100)); // 5 pixels: still a click
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(FView.Lng(), 13.4);

    MouseTo(&FView, QEvent::MouseButtonPress, QPointF(100, 100));
    MouseTo(&FView, QEvent::MouseMove, QPointF(104, 100), Qt::LeftButton);
    EXPECT_EQ(FView.Lng(), 13.4);
    MouseTo(&FView, QEvent::MouseMove, QPointF(106, 100), Qt::LeftButton);
    MouseTo(&FView, QEvent::MouseButtonRelease, QPointF(106, 100));
    EXPECT_EQ(clicks.size(), 1u);                                 // a pan, not a click
    EXPECT_NEAR(FView.LatLngToScreen(52.5, 13.4).x(), 206, 1e-6); // the map moved with the pointer

    const double zoom = FView.Zoom();
    EXPECT_FALSE(Wheel(&FView, 120)); // without Ctrl the page scrolls
    EXPECT_EQ(FView.Zoom(), zoom);
    const QPointF at(200, 150);
    QWheelEvent ctrl(at, FView.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&FView, &ctrl);
    EXPECT_EQ(FView.Zoom(), zoom + 0.5);
    FView.SetWheelNeedsCtrl(false);
    EXPECT_TRUE(Wheel(&FView, -120));
    EXPECT_EQ(FView.Zoom(), zoom);

    FView.SetView(52.5, 13.4, 17.6);
    ClickAt(&FView, QPointF(400 - 10 - 18, 300 - 70 - 18)); // zoom in
    EXPECT_EQ(FView.Zoom(), 18);
    FView.SetView(52.5, 13.4, 3.2);
    ClickAt(&FView, QPointF(400 - 10 - 18, 300 - 34 - 18)); // zoom out
    EXPECT_EQ(FView.Zoom(), 3);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(MapView, MarkerHitsFollowTheDrawingOrder) {
    FView.SetView(52.5, 13.4, 12);
    const QPointF centre(200, 150);
    const TKXLatLng here = FView.ScreenToLatLng(centre);
    const TKXLatLng near = FView.ScreenToLatLng(centre + QPointF(30, 0));
    const TKXLatLng off = FView.ScreenToLatLng(QPointF(-100, 150));
    FView.AddMarker({"selected", here.Lat, here.Lng, "1,799", TKXMapView::MarkerColor(1), mkPill, true});
    FView.AddMarker({"later", near.Lat, near.Lng, "1,809", TKXMapView::MarkerColor(2), mkPill, false});
    FView.AddMarker({"off", off.Lat, off.Lng, "", TKXMapView::MarkerColor(3), mkDot, false});
    FView.AddPath({{here, near}, 0xFF0E2A5C, 3, false});
    FView.AddPath({{here}, 0xFF0E2A5C, 3, false}); // one point: nothing
    std::vector<QString> hits;
    FView.OnMarkerClick = [&hits](const QString& id) { hits.push_back(id); };
    bool mapClicked = false;
    FView.OnMapClick = [&mapClicked](const TKXLatLng&) { mapClicked = true; };
    Paint();
    ClickAt(&FView, centre + QPointF(5, -12)); // on the selected pill, which lies on top
    // The later pill's place above its point lies under the selected one: it stands elsewhere.
    const QRectF later = FView.MarkerRects()[1];
    EXPECT_FALSE(later.contains(centre + QPointF(30, -12)));
    ClickAt(&FView, later.center());
    ClickAt(&FView, QPointF(1, 150)); // where the dot would be if it were drawn
    EXPECT_EQ(hits, (std::vector<QString>{"selected", "later"}));
    EXPECT_TRUE(mapClicked);
    EXPECT_EQ(FView.MarkerPoints().size(), 3u);

    // Pure rule: the last drawn rectangle wins.
    const std::vector<std::pair<QRectF, QString>> rects = {{QRectF(0, 0, 10, 10), "a"},
                                                           {QRectF(5, 5, 10, 10), "b"}};
    EXPECT_EQ(HitMarker(rects, QPointF(7, 7)), QString("b"));
    EXPECT_EQ(HitMarker(rects, QPointF(2, 2)), QString("a"));
    EXPECT_FALSE(HitMarker(rects, QPointF(20, 20)));
}

TEST_F(MapView, OverZoomSourcesAndSubstitutes) {
    const TKXMapView::TSource s = TKXMapView::SourceOf(16, 4 * 7 + 1, 4 * 9 + 2);
    EXPECT_EQ(s.Z, 14);
    EXPECT_EQ(s.X, 7);
    EXPECT_EQ(s.Y, 9);
    EXPECT_EQ(s.Column, 1);
    EXPECT_EQ(s.Row, 2);
    EXPECT_EQ(s.Split, 4);
    EXPECT_EQ(TKXMapView::SourceOf(12, 5, 6).Split, 1);

    FView.SetView(52.5, 13.4, 12);
    Paint();
    EXPECT_GT(FView.BitmapCount(), 0);
    EXPECT_TRUE(FView.Wanted().empty());
    // At zoom 14 the zoom-12 bitmaps stand in until the own tiles are rendered.
    FView.SetView(52.5, 13.4, 14);
    FView.grab();
    EXPECT_FALSE(FView.Wanted().empty());
    const QImage substitute = FView.grab().toImage();
    EXPECT_NE(substitute.pixel(200, 150), QColor::fromRgba(0xFFF6F2EC).rgb());
}

TEST_F(MapView, TilesRenderOnTheWorkersAndResultsOfFreedViewsAreDropped) {
    FView.SetView(52.5, 13.4, 12);
    // A paint only hands the tiles to the workers; their bitmaps come back through the main queue.
    ASSERT_TRUE(WaitFor([this] {
        FView.grab();
        FlushEvents();
        EXPECT_LE(FView.RendersRunning(), 2 * TKXMapView::KRenderThreads);
        return FView.RendersRunning() > 0 || FView.BitmapCount() > 0;
    }));
    Paint();
    EXPECT_TRUE(FView.Wanted().empty());
    EXPECT_EQ(FView.RendersRunning(), 0);
    const int made = FView.BitmapCount();
    EXPECT_GT(made, 0);

    // Views freed while their tiles render: the results are dropped, nothing else happens.
    for (int round = 0; round < 5; ++round) {
        TKXMapView gone(nullptr, &FStore);
        gone.SetTileScale(2);
        gone.resize(400, 300);
        gone.SetBounds(0, 0, 400, 300);
        gone.SetView(52.5, 13.4, 12);
        gone.grab();
        QCoreApplication::sendPostedEvents(); // hands the tiles out
    }
    TKXMapView::WaitForRenders(10000);
    FlushEvents();
    EXPECT_EQ(FView.BitmapCount(), made);
}

TEST_F(MapView, RenderedTileColoursByZoom) {
    // Source tile (9, 0, 0): the motorway runs across the middle row.
    const auto at9 = FView.RenderTile(9, 0, 0);
    ASSERT_TRUE(at9);
    EXPECT_EQ(at9->pixel(20, 128), 0xFFE19A4C); // casing colour as the line at zoom 9
    const auto at11 = FView.RenderTile(11, 0, 0);
    ASSERT_TRUE(at11);
    EXPECT_EQ(at11->pixel(20, 128), 0xFFFFC468); // light line inside a casing at zoom 11
    // Buildings from zoom 14 only.
    const auto at13 = FView.RenderTile(13, 0, 0);
    const auto at14 = FView.RenderTile(14, 0, 0);
    EXPECT_NE(at13->pixel(137, 31), 0xFFE0D9D1);
    EXPECT_EQ(at14->pixel(137, 31), 0xFFE0D9D1);
    // The tunnel: a primary road at 45 % over the residential fill.
    const QColor tunnel = at14->pixelColor(128, 40);
    for (QRgb pure : {0xFFFFEBA2u, 0xFFD5B468u, 0xFFEDE8E2u})
        EXPECT_NE(tunnel.rgb(), pure);
    EXPECT_GT(tunnel.red(), 0xD5);
}

TEST(MapViewRules, TheNoticeStripTakesTheBottomOfTheView) {
    const struct {
        const char* Name;
        QSizeF View;
        double TextHeight;
        QRectF Strip;
    } rows[] = {
        {"wide view: one line", {800, 400}, 18, {0, 366, 800, 34}},
        {"phone view: text height rounded up", {360, 240}, 35.2, {0, 188, 360, 52}},
        {"low view: at most its half", {800, 80}, 54, {0, 40, 800, 40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        double askedWidth = -1;
        const QRectF strip = NoticeStripRect(row.View, [&](double width) {
            askedWidth = width;
            return row.TextHeight;
        });
        EXPECT_EQ(strip, row.Strip);
        EXPECT_EQ(askedWidth, row.View.width() - 32); // wrapped inside the padding
    }
}

TEST(MapViewRules, PillsMoveWhereNothingHidesThem) {
    // Pills of 60 x 24 in a map of 400 x 300; a pill's body with its outline and shadow reaches 2 further.
    const QSizeF size(60, 24);
    const QRectF area(0, 0, 400, 300);
    // Obstacles over the spots of a pill at (200, 150): above, below, and beside it on both sides.
    const QRectF overAbove(170, 130, 60, 20), overBelow(170, 160, 60, 10);
    const struct {
        const char* Name;
        std::vector<QPointF> Points; // in drawing order
        std::vector<QRectF> Obstacles;
        std::vector<TKXPillSpot> Spots;
        std::vector<bool> Free;
        QRectF Moved; // the body of the first pill, where it had no free spot
    } rows[] = {
        {"alone: above its point", {{200, 150}}, {}, {psAbove}, {true}, {}},
        {"a point between pixels: above it too", {{200.37, 150.71}}, {}, {psAbove}, {true}, {}},
        {"the later pill keeps its spot, the earlier goes below",
         {{200, 150}, {210, 150}},
         {},
         {psBelow, psAbove},
         {true, true},
         {}},
        {"at the top edge: below", {{200, 20}}, {}, {psBelow}, {true}, {}},
        {"at the right edge: left", {{380, 150}}, {}, {psLeft}, {true}, {}},
        {"a button over its spot: below", {{200, 150}}, {{170, 110, 60, 30}}, {psBelow}, {true}, {}},
        {"above and below taken: right",
         {{100, 150}},
         {{70, 100, 60, 34}, {70, 166, 60, 30}},
         {psRight},
         {true},
         {}},
        {"right taken too: left",
         {{100, 150}},
         {{70, 100, 60, 34}, {70, 166, 60, 30}, {150, 140, 30, 20}},
         {psLeft},
         {true},
         {}},
        {"beside taken too: above with its left end over the point",
         {{200, 150}},
         {{160, 120, 20, 20}, {170, 160, 60, 10}, {250, 140, 20, 20}},
         {psAboveRight},
         {true},
         {}},
        {"every near spot taken: farther above",
         {{200, 150}},
         {overAbove, overBelow},
         {psHigher},
         {true},
         {}},
        {"no free spot: the least hidden, moved into the map",
         {{395, 5}},
         {},
         {psBelowLeft},
         {false},
         {338, 11, 60, 24}},
        {"a point outside the map: above it, cut off at the edge", {{200, 310}}, {}, {psAbove}, {true}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<TKXPillAsk> asks;
        for (const QPointF& point : row.Points)
            asks.push_back({point, size});
        const std::vector<TKXPillPlace> places = PlaceMapPills(asks, row.Obstacles, area);
        ASSERT_EQ(places.size(), row.Points.size());
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].Spot, row.Spots[i]) << i;
            EXPECT_EQ(places[i].Free, row.Free[i]) << i;
            EXPECT_EQ(places[i].Body, row.Free[i] ? PillBodyAt(row.Points[i], size, row.Spots[i]) : row.Moved)
                << i;
        }
    }
}

TEST(MapViewOffline, TilesThatCannotLoadShowTheHint) {
    TKXTheme::LoadFonts();
    // Nothing listens on port 1 of this machine: the connection is refused, as without network.
    TFakeHttpServer failing([](const TFakeHttpServer::TRequest&) {
        return TFakeHttpServer::TAnswer{503, {}, {}};
    });
    const struct {
        const char* Name;
        QString Server;
    } servers[] = {{"connection refused", QStringLiteral("http://127.0.0.1:1")},
                   {"server answers 503", failing.BaseUrl()}};
    for (const auto& server : servers) {
        TTempDir dir;
        TKXMapTileStore store(dir.Path(), {}, true); // the program's own download
        store.SetServerUrl(server.Server);
        for (const char* lang : {"de", "en"}) {
            SetLanguage(QLatin1String(lang));
            for (const bool phone : {false, true}) {
                SCOPED_TRACE(std::string(server.Name) + " " + lang + (phone ? " phone" : " desktop"));
                TKXMapView view(nullptr, &store);
                view.SetTileScale(1);
                const QSize size = phone ? QSize(360, 300) : QSize(640, 360);
                view.resize(size);
                view.SetBounds(0, 0, size.width(), size.height());
                view.grab(); // asks for the tiles; the failed downloads show on the next paint
                FlushEvents();
                const QImage shot =
                    SaveScreenshot(&view, QStringLiteral(KX_SCREENSHOT_DIR),
                                   QStringLiteral("map_offline_%1_%2")
                                       .arg(phone ? "phone" : "desktop", QLatin1String(lang)));
                EXPECT_GT(view.Unavailable(), 0);
                const QColor inStrip(shot.pixel(4, size.height() - 4));
                EXPECT_EQ(inStrip.lightness(), 255); // the notice's white strip, not the beige ground
            }
        }
    }
    SetLanguage(QStringLiteral("de"));
    // A map whose tiles arrive shows no hint.
    TTempDir dir;
    TKXMapTileStore online(
        dir.Path(),
        [](const QString& url, int& status, QByteArray& body) {
            status = 200;
            body = AnyTile(url);
            return QString();
        },
        true);
    TKXMapView view(nullptr, &online);
    view.resize(400, 300);
    view.SetBounds(0, 0, 400, 300);
    view.grab();
    FlushEvents();
    view.grab();
    EXPECT_EQ(view.Unavailable(), 0);
}

// Price pills all over an offline map: the notice is drawn above them, whole, and a click on it opens
// no station hidden below.
TEST(MapViewOffline, TheNoticeStandsAboveTheMarkers) {
    TKXTheme::LoadFonts();
    TTempDir dir;
    TKXMapTileStore store(dir.Path(), {}, true);
    store.SetServerUrl(QStringLiteral("http://127.0.0.1:1")); // refused, as without network
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        TKXMapView view(nullptr, &store);
        view.SetTileScale(1);
        const QSize size = phone ? QSize(360, 300) : QSize(640, 360);
        view.resize(size);
        view.SetBounds(0, 0, size.width(), size.height());
        const QRgb red = TKXMapView::MarkerColor(3);
        for (int y = 30; y < size.height(); y += 24)
            for (int x = 20; x < size.width(); x += 70) {
                const TKXLatLng at = view.ScreenToLatLng(QPointF(x, y));
                view.AddMarker({QStringLiteral("%1/%2").arg(x).arg(y), at.Lat, at.Lng,
                                QStringLiteral("1,799"), red, mkPill, false});
            }
        const TKXLatLng last = view.ScreenToLatLng(QPointF(size.width() / 2, 100));
        view.AddMarker(
            {QStringLiteral("last"), last.Lat, last.Lng, QStringLiteral("1,799"), red, mkPill, false});
        QStringList clicked;
        view.OnMarkerClick = [&clicked](const QString& id) { clicked << id; };
        view.grab(); // asks for the tiles; the failed downloads show on the next paint
        FlushEvents();
        const QImage shot =
            SaveScreenshot(&view, QStringLiteral(KX_SCREENSHOT_DIR),
                           QStringLiteral("map_offline_markers_%1").arg(phone ? "phone" : "desktop"));
        const QRect box = view.NoticeRect().toAlignedRect().adjusted(2, 2, -2, -2);
        ASSERT_FALSE(box.isEmpty());
        int covered = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                covered += QColor(shot.pixel(x, y)) == QColor::fromRgba(red) ? 1 : 0;
        EXPECT_EQ(covered, 0);

        ClickAt(&view, QPointF(box.center()));
        EXPECT_TRUE(clicked.isEmpty());
        ClickAt(&view, view.MarkerRects().back().center()); // on the pill drawn last, clear of the notice
        EXPECT_EQ(clicked, QStringList({QStringLiteral("last")}));
    }
}

// Stations spread over the whole fit and a view whose centre is one station: where the notice would
// hide a marker at the bottom and at the top, the view shows its markers above the notice, each whole.
// Where the user moves the map, it stays.
TEST(MapViewOffline, TheProgramsViewShowsEveryMarkerClearOfTheNotice) {
    TKXTheme::LoadFonts();
    TTempDir dir;
    TKXMapTileStore store(dir.Path(), {}, true);
    store.SetServerUrl(QStringLiteral("http://127.0.0.1:1")); // refused, as without network
    const auto paint = [](TKXMapView& view, const QSize& size) {
        view.SetTileScale(1);
        view.resize(size);
        view.SetBounds(0, 0, size.width(), size.height());
        // The first paint asks for the tiles, whose failed downloads show on the next; there the view
        // moves, and asks for the tiles where it then stands.
        for (int turn = 0; turn < 3; ++turn) {
            view.grab();
            FlushEvents();
        }
    };
    const auto expectClear = [](const TKXMapView& view) {
        const QRectF notice = view.NoticeRect();
        ASSERT_FALSE(notice.isEmpty());
        for (const QRectF& marker : view.MarkerRects()) {
            EXPECT_TRUE(view.LocalRect().contains(marker));
            EXPECT_FALSE(marker.intersects(notice));
        }
    };
    for (const QSize size : {QSize(640, 320), QSize(358, 240)}) {
        SCOPED_TRACE(size.width());
        TKXMapView view(nullptr, &store);
        std::vector<TKXLatLng> points;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) {
                const TKXLatLng at{51.28 + 0.04 * row, 9.42 + 0.05 * column};
                view.AddMarker({QStringLiteral("%1-%2").arg(row).arg(column), at.Lat, at.Lng,
                                QStringLiteral("1,749"), TKXMapView::MarkerColor(1 + column % 3), mkPill,
                                row == 0 && column == 0});
                points.push_back(at);
            }
        view.AddMarker({QString(), 51.32, 9.5, QString(), TKXTheme::Action, mkDot, false});
        points.push_back({51.32, 9.5});
        view.FitTo(points, 15);
        paint(view, size);
        expectClear(view);
        SaveScreenshot(&view, QStringLiteral(KX_SCREENSHOT_DIR),
                       QStringLiteral("map_offline_fit_%1").arg(size.width()));

        const QPointF before = view.LatLngToScreen(points[0].Lat, points[0].Lng);
        MouseTo(&view, QEvent::MouseButtonPress, QPointF(100, 100));
        MouseTo(&view, QEvent::MouseMove, QPointF(100, 140), Qt::LeftButton);
        MouseTo(&view, QEvent::MouseButtonRelease, QPointF(100, 140));
        view.grab();
        EXPECT_NEAR(view.LatLngToScreen(points[0].Lat, points[0].Lng).y(), before.y() + 40, 1e-6);
    }
    TKXMapView station(nullptr, &store);
    station.AddMarker(
        {QStringLiteral("s"), 51.32, 9.5, QStringLiteral("1,749"), TKXMapView::MarkerColor(1), mkPill, true});
    station.SetView(51.32, 9.5, 15);
    paint(station, QSize(358, 200));
    expectClear(station);
}

// With the notice's strip below the map, "+", "-" and the wheel over the strip zoom about the middle of
// the map's part, which stays where it is; a double click on the notice does not zoom.
TEST(MapViewOffline, ZoomKeepsTheMapsMiddleAndTheNoticeTakesNoZoom) {
    TKXTheme::LoadFonts();
    TTempDir dir;
    TKXMapTileStore store(dir.Path(), {}, true);
    store.SetServerUrl(QStringLiteral("http://127.0.0.1:1")); // refused, as without network
    TKXMapView view(nullptr, &store);
    view.SetTileScale(1);
    view.resize(360, 240);
    view.SetBounds(0, 0, 360, 240);
    view.SetWheelNeedsCtrl(false);
    view.SetView(51.32, 9.5, 12);
    for (int turn = 0; turn < 3; ++turn) {
        view.grab();
        FlushEvents();
    }
    const QRectF strip = view.NoticeRect();
    ASSERT_FALSE(strip.isEmpty());
    EXPECT_EQ(strip.bottom(), 240);
    EXPECT_EQ(view.MapArea(), QRectF(0, 0, 360, strip.top()));
    const QPointF middle = view.MapArea().center();
    const auto send = [&view](QEvent::Type type, const QPointF& at) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    const auto wheel = [&view](const QPointF& at) {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    };
    const struct {
        const char* Name;
        std::function<void()> Act;
        double Zoom;
    } rows[] = {
        {"the program's centre stands in the map's middle", [] {}, 12},
        {"+", [&] { ClickAt(&view, view.ControlRects()[0].center()); }, 13},
        {"-", [&] { ClickAt(&view, view.ControlRects()[1].center()); }, 12},
        {"the wheel over the notice", [&] { wheel(strip.center()); }, 12.5},
        {"a double click on the notice", [&] { send(QEvent::MouseButtonDblClick, strip.center()); }, 12.5},
        {"a double click on the map's middle", [&] { send(QEvent::MouseButtonDblClick, middle); }, 14},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Act();
        view.grab();
        EXPECT_EQ(view.Zoom(), row.Zoom);
        EXPECT_EQ(view.NoticeRect(), strip);
        const QPointF centre = view.LatLngToScreen(51.32, 9.5);
        EXPECT_NEAR(centre.x(), middle.x(), 1e-6);
        EXPECT_NEAR(centre.y(), middle.y(), 1e-6);
    }
}

TEST_F(MapView, ScreenshotWithPillsTrackAndLabels) {
    FView.resize(640, 420);
    FView.SetBounds(0, 0, 640, 420);
    FView.SetView(52.5, 13.4, 13.3);
    FView.SetOnFullscreen([] {});
    const QPointF c(320, 210);
    auto at = [this](QPointF p) { return FView.ScreenToLatLng(p); };
    FView.AddPath({{at(c + QPointF(-250, 120)), at(c + QPointF(-80, 40)), at(c + QPointF(60, 90)),
                    at(c + QPointF(220, -120))},
                   0xFF2D6CDF,
                   4,
                   false});
    const char* prices[] = {"1,739", "1,759", "1,789", "1,819"};
    for (int i = 0; i < 4; ++i) {
        const TKXLatLng p = at(c + QPointF(-180 + 120 * i, -40 + (i % 2) * 50));
        FView.AddMarker(
            {QString::number(i), p.Lat, p.Lng, prices[i], TKXMapView::MarkerColor(i), mkPill, i == 0});
    }
    const TKXLatLng dot = at(c + QPointF(150, 120));
    FView.AddMarker({"dot", dot.Lat, dot.Lng, "", 0xFF2D6CDF, mkDot, false});
    Paint();
    const QImage shot = SaveScreenshot(&FView, QStringLiteral(KX_SCREENSHOT_DIR), QStringLiteral("map_view"));
    EXPECT_EQ(shot.width(), 640);
}

} // namespace
