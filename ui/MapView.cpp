#include "ui/MapView.h"
#include "ui/MapLook.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

using L = TKXMapLook;
constexpr double KButton = 36;

// Every living view; a queued render finds out here whether its view is still there.
// Views that live, each with a serial of its own: a result queued for a freed view is dropped even when
// a new view took its address. Main thread only.
QHash<const TKXMapView*, quint64>& LivingViews() {
    static QHash<const TKXMapView*, quint64> views;
    return views;
}

quint64 GNextViewSerial = 0;

void WaitForRendersAtExit() {
    TKXMapView::WaitForRenders(-1);
}

QThreadPool& RenderPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(TKXMapView::KRenderThreads);
        // No render outlives the application object.
        qAddPostRoutine(WaitForRendersAtExit);
        return made;
    }();
    return *pool;
}

// The room a fit keeps beside its points: across on each side, and above and below (a pill stands
// above its point).
constexpr double KFitRoomX = 40;
constexpr double KFitRoomY = 45;

double ClampLat(double lat) {
    return std::clamp(lat, -85.0, 85.0);
}

QFont PillFont(bool selected) {
    QFont font(TKXTheme::DisplayFamily());
    font.setPixelSize(selected ? 14 : 12);
    font.setBold(true);
    return font;
}

// The body of a price pill: its text with room beside and above it.
QSizeF PillSize(const TKXMapMarker& m) {
    const QFont font = PillFont(m.Selected);
    return {QFontMetricsF(font).horizontalAdvance(m.Text) + 18, font.pixelSize() + 12.0};
}

// A pill's body with its pointer to point.
QPainterPath PillShape(const QRectF& body, const QPointF& point) {
    QPainterPath shape;
    shape.addRoundedRect(body, body.height() / 2, body.height() / 2);
    const QLineF base = PillPointerBase(body, point);
    if (base.isNull())
        return shape;
    QPainterPath pointer;
    pointer.moveTo(base.p1());
    pointer.lineTo(base.p2());
    pointer.lineTo(point);
    pointer.closeSubpath();
    return shape.united(pointer);
}

// Drawn last is on top: dots, grey pills, coloured pills, selected pills.
int DrawGroup(const TKXMapMarker& m) {
    if (m.Kind == mkDot)
        return 0;
    if (m.Selected)
        return 3;
    return m.Color == L::MarkerPlain ? 1 : 2;
}

// The shared store fetches from the tile server of the settings as they are when a view is made.
TKXMapTileStore& SharedStoreWithSettings() {
    TKXMapTileStore& store = SharedTileStore();
    try {
        TKXApp& app = TKXApp::Current();
        if (app.Started())
            store.SetServerUrl(TileServerUrl(
                [&app](const QString& key, const QString& def) { return app.Setting(key, def); }));
    } catch (...) { // an unreadable setting: the address the store has
    }
    return store;
}

QString UnavailableText() {
    return Tr("Die Karte kann gerade nicht geladen werden – Kartenkacheln brauchen eine Internetverbindung.");
}

QString AttributionText() {
    return Tr("Karte: %1").arg(QStringLiteral("Trakkor")) +
           QStringLiteral(" · © OpenMapTiles © OpenStreetMap");
}

QFont AttributionFont() {
    QFont font(TKXTheme::TextFamily());
    font.setPixelSize(10);
    return font;
}

// The overlay's own type: CloseMapOverlay recognises it by it.
class TKXMapOverlay : public TKXRectangle {
public:
    using TKXRectangle::TKXRectangle;
};

} // namespace

int TKXMapFrame::TileZoom() const {
    return static_cast<int>(std::clamp(std::round(Zoom), TKXMapView::KMinZoom, TKXMapView::KMaxZoom));
}

double TKXMapFrame::Factor() const {
    return std::exp2(Zoom - TileZoom());
}

double TKXMapFrame::CenterX() const {
    return LngToPixelX(Lng, TileZoom());
}

double TKXMapFrame::CenterY() const {
    return LatToPixelY(Lat, TileZoom());
}

QPointF TKXMapFrame::ToScreen(double lat, double lng) const {
    const int tz = TileZoom();
    const double f = Factor();
    return {Width / 2 + (LngToPixelX(lng, tz) - CenterX()) * f,
            Height / 2 + (LatToPixelY(lat, tz) - CenterY()) * f};
}

TKXLatLng TKXMapFrame::ToLatLng(const QPointF& point) const {
    const int tz = TileZoom();
    const double f = Factor();
    return {PixelYToLat(CenterY() + (point.y() - Height / 2) / f, tz),
            PixelXToLng(CenterX() + (point.x() - Width / 2) / f, tz)};
}

TKXMapFrame TKXMapFrame::ZoomedAt(const QPointF& point, double zoom) const {
    const TKXLatLng anchor = ToLatLng(point);
    TKXMapFrame next = *this;
    next.Zoom = std::clamp(zoom, TKXMapView::KMinZoom, TKXMapView::KMaxZoom);
    const int tz = next.TileZoom();
    const double f = next.Factor();
    next.Lng = PixelXToLng(LngToPixelX(anchor.Lng, tz) - (point.x() - Width / 2) / f, tz);
    next.Lat = ClampLat(PixelYToLat(LatToPixelY(anchor.Lat, tz) - (point.y() - Height / 2) / f, tz));
    return next;
}

TKXMapFrame TKXMapFrame::Panned(const QPointF& delta) const {
    TKXMapFrame next = *this;
    const int tz = TileZoom();
    const double f = Factor();
    next.Lng = PixelXToLng(CenterX() - delta.x() / f, tz);
    next.Lat = ClampLat(PixelYToLat(CenterY() - delta.y() / f, tz));
    return next;
}

QRectF PillHitRect(const QRectF& body, const QPointF& point) {
    return body.adjusted(-4, -4, 4, 4).united(QRectF(point.x() - 2, point.y() - 2, 4, 4));
}

QRectF NoticeStripRect(const QSizeF& view, const std::function<double(double width)>& textHeightAt) {
    const double inner = std::max(0.0, view.width() - 2 * L::HintPadX);
    const double h =
        std::min(std::floor(view.height() / 2), std::ceil(textHeightAt(inner)) + 2 * L::HintPadY);
    return {0, view.height() - h, view.width(), h};
}

std::optional<QString> HitMarker(const std::vector<std::pair<QRectF, QString>>& hits, const QPointF& point) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->first.contains(point))
            return it->second;
    return std::nullopt;
}

TKXMapView::TKXMapView(QWidget* parent, TKXMapTileStore* store)
    : TKXControl(parent), FStore(store ? store : &SharedStoreWithSettings()) {
    SetHitTest(true);
    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);
    LivingViews().insert(this, ++GNextViewSerial);
    FStore->Subscribe(this, [this] { QueueRender(); });
}

TKXMapView::~TKXMapView() {
    LivingViews().remove(this);
    FStore->Unsubscribe(this);
}

TKXMapFrame TKXMapView::Frame() const {
    return {Width(), Height(), FLat, FLng, FZoom};
}

void TKXMapView::ApplyFrame(const TKXMapFrame& frame) {
    FHeld = hvUser;
    FLat = frame.Lat;
    FLng = frame.Lng;
    FZoom = frame.Zoom;
    update();
}

void TKXMapView::SetView(double lat, double lng, double zoom) {
    FLat = ClampLat(lat);
    FLng = lng;
    FZoom = std::clamp(zoom, KMinZoom, KMaxZoom);
    FPendingFit.clear();
    FHeld = hvCentre;
    FHeldCentre = {FLat, FLng};
    ApplyHeld(); // in the map's part, above a notice's strip
}

void TKXMapView::FitTo(const std::vector<TKXLatLng>& points, double maxZoom) {
    FPendingFit = points;
    FPendingFitMax = maxZoom;
    update();
}

void TKXMapView::ApplyPendingFit() {
    if (FPendingFit.empty() || Width() <= 20 || Height() <= 20)
        return;
    FHeld = hvFit;
    FHeldFit = std::move(FPendingFit);
    FHeldFitMax = FPendingFitMax;
    FPendingFit.clear();
    ApplyHeld();
}

void TKXMapView::ApplyHeld() {
    const double mapHeight = MapArea().height();
    if (FHeld == hvFit && !FHeldFit.empty()) {
        double minLat = FHeldFit[0].Lat, maxLat = minLat, minLng = FHeldFit[0].Lng, maxLng = minLng;
        for (const TKXLatLng& p : FHeldFit) {
            minLat = std::min(minLat, p.Lat);
            maxLat = std::max(maxLat, p.Lat);
            minLng = std::min(minLng, p.Lng);
            maxLng = std::max(maxLng, p.Lng);
        }
        FZoom = std::clamp(FitZoom(minLat, minLng, maxLat, maxLng, std::max(40.0, Width() - 2 * KFitRoomX),
                                   std::max(40.0, mapHeight - 2 * KFitRoomY), FHeldFitMax),
                           KMinZoom, KMaxZoom);
        FLng = (minLng + maxLng) / 2;
        // The middle of the box on the map is the middle of the Mercator y values, not of the latitudes.
        FLat = ClampLat(PixelYToLat((LatToPixelY(minLat, 0) + LatToPixelY(maxLat, 0)) / 2, 0));
    } else if (FHeld == hvCentre) {
        FLat = FHeldCentre.Lat;
        FLng = FHeldCentre.Lng;
    } else {
        return;
    }
    if (FInset > 0) { // the frame's centre is the whole view's: the map's middle lies above it
        const TKXMapFrame moved = Frame().Panned(QPointF(0, (mapHeight - Height()) / 2));
        FLat = moved.Lat;
        FLng = moved.Lng;
    }
    update();
}

QPointF TKXMapView::MapMiddle() const {
    return MapArea().center();
}

TKXMapView::TLayout TKXMapView::Layout(const TKXMapFrame& frame) const {
    TLayout layout;
    const size_t count = FMarkers.size();
    layout.Order.resize(count);
    for (size_t i = 0; i < count; ++i)
        layout.Order[i] = i;
    std::stable_sort(layout.Order.begin(), layout.Order.end(),
                     [this](size_t a, size_t b) { return DrawGroup(FMarkers[a]) < DrawGroup(FMarkers[b]); });
    layout.Points.resize(count);
    layout.Bodies.resize(count);
    layout.Drawn.resize(count);
    std::vector<TKXPillAsk> asks;
    std::vector<size_t> pills; // the marker of each ask
    for (const size_t i : layout.Order) {
        const TKXMapMarker& m = FMarkers[i];
        const QPointF pt = frame.ToScreen(m.Lat, m.Lng);
        layout.Points[i] = pt;
        if (m.Kind == mkDot) {
            layout.Drawn[i] = QRectF(pt, pt).adjusted(-L::DotRing, -L::DotRing, L::DotRing, L::DotRing);
            continue;
        }
        asks.push_back({pt, PillSize(m)});
        pills.push_back(i);
    }
    const std::vector<TKXPillPlace> places = PlaceMapPills(asks, ControlRects(), MapArea());
    for (size_t k = 0; k < places.size(); ++k) {
        layout.Bodies[pills[k]] = places[k].Body;
        layout.Drawn[pills[k]] = PillDrawnRect(places[k].Body, asks[k].Point);
    }
    return layout;
}

std::vector<QRectF> TKXMapView::ControlRects() const {
    std::vector<QRectF> rects;
    if (FShowButtons)
        for (int which = 0; which < (FOnFullscreen ? 3 : 2); ++which)
            rects.push_back(ButtonRect(which));
    rects.push_back(AttributionRect());
    return rects;
}

void TKXMapView::ClearMarkers() {
    FMarkers.clear();
    update();
}

void TKXMapView::AddMarker(const TKXMapMarker& marker) {
    FMarkers.push_back(marker);
    update();
}

void TKXMapView::AddPath(const TKXMapPath& path) {
    if (path.Points.size() < 2)
        return;
    FPaths.push_back(path);
    update();
}

std::vector<TKXLatLng> TKXMapView::MarkerPoints() const {
    std::vector<TKXLatLng> points;
    for (const TKXMapMarker& m : FMarkers)
        points.push_back({m.Lat, m.Lng});
    return points;
}

QRgb TKXMapView::MarkerColor(int level) {
    switch (level) {
    case 1:
        return L::MarkerLow;
    case 2:
        return L::MarkerMiddle;
    case 3:
        return L::MarkerHigh;
    default:
        return L::MarkerPlain;
    }
}

void TKXMapView::SetShowButtons(bool on) {
    FShowButtons = on;
    update();
}

void TKXMapView::SetOnFullscreen(std::function<void()> handler) {
    FOnFullscreen = std::move(handler);
    update();
}

void TKXMapView::StartRender(const QString& key, std::shared_ptr<const TKXVectorTile> tile,
                             const TSource& source, int z) {
    const TKXMapView* self = this;
    const quint64 serial = LivingViews().value(this);
    const quint64 generation = FGeneration;
    const double scale = FScale;
    RenderPool().start([self, serial, generation, key, tile = std::move(tile), source, z, scale] {
        std::optional<QImage> bitmap;
        try {
            bitmap = RenderTileBitmap(*tile, source, z, scale);
        } catch (...) {
            bitmap.reset(); // a tile that cannot be drawn stays missing
        }
        QueueToMain(nullptr, [self, serial, generation, key, bitmap = std::move(bitmap)]() mutable {
            if (LivingViews().value(self) == serial)
                const_cast<TKXMapView*>(self)->RenderDone(key, std::move(bitmap), generation);
        });
    });
}

void TKXMapView::RenderDone(const QString& key, std::optional<QImage> bitmap, quint64 generation) {
    if (generation != FGeneration)
        return;
    FRendering.remove(key);
    if (bitmap)
        StoreBitmap(key, std::move(*bitmap));
    update();
    QueueRender(); // the next wanted tiles
}

bool TKXMapView::WaitForRenders(int ms) {
    return RenderPool().waitForDone(ms);
}

void TKXMapView::QueueRender() {
    if (FRenderQueued)
        return;
    FRenderQueued = true;
    const TKXMapView* self = this;
    const quint64 serial = LivingViews().value(this);
    QueueToMain(nullptr, [self, serial] {
        if (LivingViews().value(self) != serial)
            return;
        auto* view = const_cast<TKXMapView*>(self);
        view->FRenderQueued = false;
        view->RenderWanted();
        view->update();
    });
}

void TKXMapView::paintEvent(QPaintEvent*) {
    RunGuarded(this, "map paint", [this] {
        ApplyPendingFit();
        const double scale = FScaleOverride > 0 ? FScaleOverride : devicePixelRatioF();
        if (std::fabs((scale <= 0 ? 1 : scale) - FScale) > 0.01) {
            FScale = scale <= 0 ? 1 : scale;
            ++FGeneration;
            FRendering.clear();
            FBitmaps.clear();
            FBmpOrder.clear();
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(LocalRect());
        p.fillRect(LocalRect(), QColor::fromRgba(L::Ground));
        const bool noticeShown = !FHintRect.isEmpty();
        TKXMapFrame frame = Frame();
        DrawTiles(p, frame);
        // A notice that stands stays while tiles are still on their way, so that it does not blink
        // each time the view asks for new ones.
        const bool notice = FUnavailable > 0 || (noticeShown && !FWanted.empty());
        const QRectF strip = notice ? NoticeStrip() : QRectF();
        if (std::fabs(strip.height() - FInset) > 0.5) {
            FInset = strip.height();
            if (FHeld != hvUser) {
                ApplyHeld();
                frame = Frame(); // the view moved: its tiles anew
                p.fillRect(LocalRect(), QColor::fromRgba(L::Ground));
                DrawTiles(p, frame);
            }
        }
        // Markers, buttons and credits keep to the map's part: the notice's strip is its own.
        p.setClipRect(MapArea());
        const TLayout layout = Layout(frame);
        DrawLabels(p, frame, layout.Drawn);
        DrawPaths(p, frame);
        DrawMarkers(p, layout);
        if (FShowButtons)
            DrawButtons(p);
        DrawAttribution(p);
        p.setClipRect(LocalRect());
        FHintRect = strip;
        if (!strip.isEmpty())
            DrawNotice(p, strip);
        p.setClipping(false);
        p.setPen(QPen(QColor::fromRgba(L::Border), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5));
    });
}

void TKXMapView::DrawPaths(QPainter& p, const TKXMapFrame& frame) {
    for (const TKXMapPath& path : FPaths) {
        QPainterPath line;
        line.moveTo(frame.ToScreen(path.Points[0].Lat, path.Points[0].Lng));
        for (size_t i = 1; i < path.Points.size(); ++i)
            line.lineTo(frame.ToScreen(path.Points[i].Lat, path.Points[i].Lng));
        if (!path.Dashed) {
            p.setOpacity(0.9);
            p.strokePath(line, QPen(Qt::white, path.Width + 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.setOpacity(1);
        p.strokePath(line, QPen(QColor::fromRgba(path.Color), path.Width,
                                path.Dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

void TKXMapView::DrawMarkers(QPainter& p, const TLayout& layout) {
    FHitRects.clear();
    for (const size_t i : layout.Order) {
        const TKXMapMarker& m = FMarkers[i];
        const QPointF pt = layout.Points[i];
        if (!layout.Drawn[i].intersects(LocalRect()))
            continue;
        const QColor color = QColor::fromRgba(m.Color);
        if (m.Kind == mkDot) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(pt, L::DotRing, L::DotRing);
            p.setBrush(color);
            p.drawEllipse(pt, L::DotCore, L::DotCore);
            if (!m.Id.isEmpty())
                FHitRects.emplace_back(QRectF(pt.x() - 16, pt.y() - 16, 32, 32), m.Id);
            continue;
        }
        const QRectF& body = layout.Bodies[i];
        const QPainterPath shape = PillShape(body, pt);
        p.fillPath(shape.translated(0, 1.5), QColor::fromRgba(L::MarkerShadow));
        p.fillPath(shape, color);
        p.setOpacity(0.9);
        p.strokePath(shape, QPen(Qt::white, m.Selected ? 2.5 : 1.5));
        p.setOpacity(1);
        p.setFont(PillFont(m.Selected));
        p.setPen(Qt::white);
        p.drawText(body, Qt::AlignCenter, m.Text);
        if (!m.Id.isEmpty())
            FHitRects.emplace_back(PillHitRect(body, pt), m.Id);
    }
}

QRectF TKXMapView::ButtonRect(int which) const {
    const double left = Width() - 10 - KButton;
    const double bottom = MapArea().bottom();
    switch (which) {
    case 0:
        return {left, bottom - 70 - KButton, KButton, KButton};
    case 1:
        return {left, bottom - 34 - KButton, KButton, KButton};
    default:
        return {left, 10, KButton, KButton};
    }
}

void TKXMapView::DrawButtons(QPainter& p) {
    const int count = FOnFullscreen ? 3 : 2;
    for (int which = 0; which < count; ++which) {
        const QRectF r = ButtonRect(which);
        p.setPen(QPen(QColor::fromRgba(L::Border), 1));
        p.setBrush(QColor::fromRgba(L::ButtonFill));
        p.drawRoundedRect(r, 8, 8);
        p.setPen(QPen(QColor::fromRgba(L::ButtonGlyph), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = r.center();
        if (which <= 1)
            p.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
        if (which == 0)
            p.drawLine(c + QPointF(0, -7), c + QPointF(0, 7));
        if (which == 2)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    const QPointF corner = c + QPointF(8 * sx, 8 * sy);
                    p.drawLine(corner, c + QPointF(3 * sx, 8 * sy));
                    p.drawLine(corner, c + QPointF(8 * sx, 3 * sy));
                }
    }
}

QRectF TKXMapView::NoticeStrip() const {
    if (Width() <= 2 * L::HintPadX || Height() <= 2 * L::HintPadY)
        return {}; // no room for any text; the credits still name the map
    const QString text = UnavailableText();
    const QFont font = TKXTheme::Font(L::HintText);
    return NoticeStripRect(QSizeF(Width(), Height()), [&font, &text](double width) {
        return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    });
}

// Without a connection the tiles stay empty; a plain beige area would look like a broken map.
void TKXMapView::DrawNotice(QPainter& p, const QRectF& strip) {
    p.fillRect(strip, QColor::fromRgba(L::HintFill));
    p.setPen(QPen(QColor::fromRgba(L::Border), 1));
    p.drawLine(QPointF(strip.left(), strip.top() + 0.5), QPointF(strip.right(), strip.top() + 0.5));
    p.setFont(TKXTheme::Font(L::HintText));
    p.setPen(QColor::fromRgba(L::HintText.Color));
    p.drawText(strip.marginsRemoved(QMarginsF(L::HintPadX, L::HintPadY, L::HintPadX, L::HintPadY)),
               Qt::AlignCenter | Qt::TextWordWrap, UnavailableText());
}

QRectF TKXMapView::AttributionRect() const {
    const double w = QFontMetricsF(AttributionFont()).horizontalAdvance(AttributionText()) + 12;
    return {Width() - w, MapArea().bottom() - 18, w, 18};
}

void TKXMapView::DrawAttribution(QPainter& p) {
    const QRectF box = AttributionRect();
    QPainterPath shape;
    shape.moveTo(box.left(), box.bottom());
    shape.lineTo(box.left(), box.top() + 6);
    shape.arcTo(QRectF(box.left(), box.top(), 12, 12), 180, -90);
    shape.lineTo(box.right(), box.top());
    shape.lineTo(box.bottomRight());
    shape.closeSubpath();
    p.fillPath(shape, QColor::fromRgba(L::AttributionFill));
    p.setFont(AttributionFont());
    p.setPen(QColor::fromRgba(L::AttributionText));
    p.drawText(box, Qt::AlignCenter, AttributionText());
}

void TKXMapView::ZoomAt(const QPointF& point, double zoom) {
    ApplyFrame(Frame().ZoomedAt(point, zoom));
}

void TKXMapView::mousePressEvent(QMouseEvent* event) {
    FDown = true;
    FMoved = false;
    FDownPos = FLastPos = event->position();
    event->accept();
}

void TKXMapView::mouseMoveEvent(QMouseEvent* event) {
    RunGuarded(this, "map drag", [&] {
        if (!FDown || !FInteractive || FGesture)
            return;
        const QPointF pos = event->position();
        if (!FMoved && QLineF(pos, FDownPos).length() < KDragThreshold)
            return;
        FMoved = true;
        ApplyFrame(Frame().Panned(pos - FLastPos));
        FLastPos = pos;
    });
}

void TKXMapView::mouseReleaseEvent(QMouseEvent* event) {
    RunGuarded(this, "map click", [&] {
        const bool click = FDown && !FMoved && !FGesture;
        FDown = false;
        if (click)
            Click(event->position());
    });
}

void TKXMapView::Click(const QPointF& point) {
    if (FShowButtons) {
        if (ButtonRect(0).contains(point))
            return ZoomAt(MapMiddle(), std::round(FZoom) + 1);
        if (ButtonRect(1).contains(point))
            return ZoomAt(MapMiddle(), std::round(FZoom) - 1);
        if (FOnFullscreen && ButtonRect(2).contains(point))
            return FOnFullscreen();
    }
    if (FHintRect.contains(point))
        return; // the notice is no part of the map
    if (const std::optional<QString> id = HitMarker(FHitRects, point)) {
        if (OnMarkerClick)
            OnMarkerClick(*id);
        return;
    }
    if (OnMapClick)
        OnMapClick(ScreenToLatLng(point));
}

void TKXMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    RunGuarded(this, "map double tap", [&] {
        if (FInteractive && MapArea().contains(event->position()))
            ZoomAt(event->position(), std::round(FZoom) + 1);
    });
}

void TKXMapView::wheelEvent(QWheelEvent* event) {
    if (!FInteractive || (FWheelNeedsCtrl && !(event->modifiers() & Qt::ControlModifier)) ||
        event->angleDelta().y() == 0) {
        event->ignore(); // the page scrolls
        return;
    }
    RunGuarded(this, "map wheel", [&] {
        const QPointF pos = event->position();
        const QPointF about = MapArea().contains(pos) ? pos : MapMiddle();
        ZoomAt(about, FZoom + (event->angleDelta().y() > 0 ? 0.5 : -0.5));
    });
    event->accept();
}

bool TKXMapView::event(QEvent* event) {
    if (event->type() == QEvent::Gesture && FInteractive) {
        RunGuarded(this, "map gesture", [&] { HandleGesture(static_cast<QGestureEvent*>(event)); });
        return true;
    }
    return TKXControl::event(event);
}

void TKXMapView::HandleGesture(QGestureEvent* event) {
    auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return;
    const QPointF centre = mapFromGlobal(pinch->centerPoint());
    const QPointF at = MapArea().contains(centre) ? centre : MapMiddle();
    if (pinch->state() == Qt::GestureStarted) {
        FGesture = true;
        FGestDist = 1;
        FGestZoom = FZoom;
    } else if (pinch->state() == Qt::GestureUpdated) {
        ZoomAt(at, FGestZoom + std::log2(std::max(1e-6, pinch->totalScaleFactor())));
    } else {
        FGesture = false;
        FDown = false;
    }
}

TKXMapView* ShowMapOverlay(QWidget* parent, const QString& title,
                           const std::function<void(TKXMapView*)>& setup) {
    auto* overlay = new TKXMapOverlay(parent);
    overlay->SetFill(L::OverlayFill);
    overlay->SetStroke(0);
    overlay->SetAlign(alContents);
    overlay->raise();

    auto* header = new TKXRectangle(overlay);
    header->SetAlign(alTop);
    header->SetHeight(56);
    header->SetFill(L::OverlayHeader);
    header->SetStroke(0);
    header->SetPadding(TKXMargins(8, 0, 12, 0));
    QPointer<TKXMapOverlay> guard(overlay);
    TKXPressable* close = TKXKit::IconButton(
        header, QStringLiteral("close"), [guard](QObject*) { FreeControlLater(guard.data()); },
        TKXTheme::OnDark, 0, 44);
    close->SetAlign(alLeft);
    close->SetMargins(TKXMargins(0, 6, 8, 6));
    auto* label = new TKXLabel(header);
    label->SetAlign(alClient);
    label->SetText(title);
    label->SetStyle(L::OverlayTitle);
    label->SetTrimming(ttFit); // a long title on the phone shrinks, then takes a second line

    auto* view = new TKXMapView(overlay);
    view->SetAlign(alClient);
    view->SetInteractive(true);
    view->SetWheelNeedsCtrl(false);
    if (setup)
        setup(view);
    return view;
}

void CloseMapOverlay(QWidget* control) {
    if (!control)
        return;
    if (auto* overlay = dynamic_cast<TKXMapOverlay*>(control->parentWidget()))
        FreeControlLater(overlay);
}

void RegisterMapTexts() {
    static const char* const pairs[] = {
        "Karte: %1",
        "Map: %1",
        "Die Karte kann gerade nicht geladen werden – Kartenkacheln brauchen eine Internetverbindung.",
        "The map cannot be loaded right now – map tiles need an internet connection.",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
