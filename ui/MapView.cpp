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

double PillTextWidth(const TKXMapMarker& m) {
    return QFontMetricsF(PillFont(m.Selected)).horizontalAdvance(m.Text);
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

QRectF PillRect(const QPointF& point, double textWidth, bool selected) {
    const double size = selected ? 14 : 12;
    const double w = textWidth + 18, h = size + 12;
    return {point.x() - w / 2, point.y() - 6 - h, w, h};
}

QRectF UnavailableHintRect(const QSizeF& view, const std::function<double(double width)>& textHeightAt) {
    const double w = std::max(0.0, std::min(L::HintMaxWidth, view.width() - 2 * L::HintMargin));
    const double h = std::ceil(textHeightAt(std::max(0.0, w - 2 * L::HintPad))) + 2 * L::HintPad;
    return {(view.width() - w) / 2, std::max(L::HintTop, view.height() - L::HintBottom - h), w, h};
}

QRectF MarkerDrawnRect(const TKXMapMarker& marker, const QPointF& point, double textWidth) {
    const double ink = L::MarkerInk;
    if (marker.Kind == mkDot)
        return QRectF(point, point).adjusted(-L::DotRing, -L::DotRing, L::DotRing, L::DotRing);
    const QRectF pill = PillRect(point, textWidth, marker.Selected);
    return QRectF(pill.topLeft(), QPointF(pill.right(), point.y())).adjusted(-ink, -ink, ink, ink);
}

TKXNoticePlace PlaceMapNotice(const QSizeF& view, const QRectF& bottomBox, const std::vector<QRectF>& markers,
                              TKXNoticeSlot preferred) {
    const auto boxAt = [&bottomBox](TKXNoticeSlot slot) {
        return slot == nsBottom ? bottomBox : QRectF(QPointF(bottomBox.left(), L::HintTop), bottomBox.size());
    };
    const auto free = [&markers](const QRectF& box) {
        return std::none_of(markers.begin(), markers.end(),
                            [&box](const QRectF& marker) { return marker.intersects(box); });
    };
    const TKXNoticeSlot other = preferred == nsBottom ? nsTop : nsBottom;
    for (const TKXNoticeSlot slot : {preferred, other})
        if (free(boxAt(slot)))
            return {slot, boxAt(slot), 0};
    return {nsBottom, bottomBox, std::max(0.0, view.height() - bottomBox.top())};
}

QRectF MarkerHitRect(const TKXMapMarker& marker, const QPointF& point, double textWidth) {
    if (marker.Kind == mkDot)
        return {point.x() - 16, point.y() - 16, 32, 32};
    const QRectF pill = PillRect(point, textWidth, marker.Selected);
    return QRectF(QPointF(pill.left() - 4, pill.top() - 4), QPointF(pill.right() + 4, point.y() + 2));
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
    FInset = 0;
    update();
}

void TKXMapView::FitTo(const std::vector<TKXLatLng>& points, double maxZoom) {
    FPendingFit = points;
    FPendingFitMax = maxZoom;
    FInset = 0;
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
    // Where the middle of the fit's box or the centre goes: the middle of the view, or of the part
    // above the notice's band.
    double middle = (Height() - FInset) / 2;
    if (FHeld == hvFit && !FHeldFit.empty()) {
        double minLat = FHeldFit[0].Lat, maxLat = minLat, minLng = FHeldFit[0].Lng, maxLng = minLng;
        for (const TKXLatLng& p : FHeldFit) {
            minLat = std::min(minLat, p.Lat);
            maxLat = std::max(maxLat, p.Lat);
            minLng = std::min(minLng, p.Lng);
            maxLng = std::max(maxLng, p.Lng);
        }
        // Above the band the points keep the room of the fit's top edge from the top only: below the
        // lowest one, a marker needs no more than a dot's ring.
        const double below = FInset > 0 ? L::FitAboveNotice : KFitRoomY;
        const double height = std::max(40.0, Height() - FInset - KFitRoomY - below);
        FZoom = std::clamp(FitZoom(minLat, minLng, maxLat, maxLng, std::max(40.0, Width() - 2 * KFitRoomX),
                                   height, FHeldFitMax),
                           KMinZoom, KMaxZoom);
        FLng = (minLng + maxLng) / 2;
        // The middle of the box on the map is the middle of the Mercator y values, not of the latitudes.
        FLat = ClampLat(PixelYToLat((LatToPixelY(minLat, 0) + LatToPixelY(maxLat, 0)) / 2, 0));
        if (FInset > 0)
            middle = KFitRoomY + height / 2;
    } else if (FHeld == hvCentre) {
        FLat = FHeldCentre.Lat;
        FLng = FHeldCentre.Lng;
    } else {
        return;
    }
    if (FInset > 0) {
        const TKXMapFrame moved = Frame().Panned(QPointF(0, middle - Height() / 2));
        FLat = moved.Lat;
        FLng = moved.Lng;
    }
    update();
}

std::vector<QRectF> TKXMapView::MarkerRects(const TKXMapFrame& frame) const {
    std::vector<QRectF> rects;
    rects.reserve(FMarkers.size());
    for (const TKXMapMarker& m : FMarkers)
        rects.push_back(
            MarkerDrawnRect(m, frame.ToScreen(m.Lat, m.Lng), m.Kind == mkDot ? 0 : PillTextWidth(m)));
    return rects;
}

bool TKXMapView::ClearMarkersOfNotice(const TKXMapFrame& frame) {
    if (FHeld == hvUser)
        return false; // where the user put the view, it stays
    const QRectF box = UnavailableHintBox();
    if (box.isEmpty())
        return false;
    const TKXNoticePlace place =
        PlaceMapNotice(QSizeF(Width(), Height()), box, MarkerRects(frame), FNoticeSlot);
    // The band only grows while the view stands where the program put it, so the view never swings
    // between two places.
    if (place.Inset <= FInset + 0.5)
        return false;
    FInset = place.Inset;
    ApplyHeld();
    return true;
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
        if (FUnavailable > 0 && ClearMarkersOfNotice(frame)) {
            frame = Frame(); // the view moved: its tiles anew
            p.fillRect(LocalRect(), QColor::fromRgba(L::Ground));
            DrawTiles(p, frame);
        }
        // A notice that stands stays while tiles are still on their way, so that it does not blink
        // each time the view asks for new ones.
        const bool notice = FUnavailable > 0 || (noticeShown && !FWanted.empty());
        DrawLabels(p, frame);
        DrawPaths(p, frame);
        DrawMarkers(p, frame);
        // The notice stands above what lies on the map, so a price pill never hides its text.
        FHintRect = notice ? DrawUnavailableHint(p, frame) : QRectF();
        if (FShowButtons)
            DrawButtons(p);
        DrawAttribution(p);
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

void TKXMapView::DrawMarkers(QPainter& p, const TKXMapFrame& frame) {
    FHitRects.clear();
    for (int group = 0; group < 4; ++group)
        for (const TKXMapMarker& m : FMarkers) {
            if (DrawGroup(m) != group)
                continue;
            const QPointF pt = frame.ToScreen(m.Lat, m.Lng);
            if (pt.x() < -80 || pt.x() > Width() + 80 || pt.y() < -40 || pt.y() > Height() + 60)
                continue;
            const QColor color = QColor::fromRgba(m.Color);
            if (m.Kind == mkDot) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(pt, L::DotRing, L::DotRing);
                p.setBrush(color);
                p.drawEllipse(pt, L::DotCore, L::DotCore);
                if (!m.Id.isEmpty())
                    FHitRects.emplace_back(MarkerHitRect(m, pt, 0), m.Id);
                continue;
            }
            const double textWidth = PillTextWidth(m);
            const QRectF pill = PillRect(pt, textWidth, m.Selected);
            QPainterPath shape;
            shape.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            QPainterPath pointer;
            pointer.moveTo(pt.x() - 6, pill.bottom() - 1);
            pointer.lineTo(pt.x() + 6, pill.bottom() - 1);
            pointer.lineTo(pt);
            pointer.closeSubpath();
            shape = shape.united(pointer);
            p.fillPath(shape.translated(0, 1.5), QColor::fromRgba(L::MarkerShadow));
            p.fillPath(shape, color);
            p.setOpacity(0.9);
            p.strokePath(shape, QPen(Qt::white, m.Selected ? 2.5 : 1.5));
            p.setOpacity(1);
            p.setFont(PillFont(m.Selected));
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, m.Text);
            if (!m.Id.isEmpty())
                FHitRects.emplace_back(MarkerHitRect(m, pt, textWidth), m.Id);
        }
}

QRectF TKXMapView::ButtonRect(int which) const {
    const double left = Width() - 10 - KButton;
    switch (which) {
    case 0:
        return {left, Height() - 70 - KButton, KButton, KButton};
    case 1:
        return {left, Height() - 34 - KButton, KButton, KButton};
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

QRectF TKXMapView::UnavailableHintBox() const {
    if (Width() - 2 * L::HintMargin <= 2 * L::HintPad)
        return {}; // too narrow for any text; the attribution still names the map
    const QString text = UnavailableText();
    const QFont font = TKXTheme::Font(L::HintText);
    return UnavailableHintRect(QSizeF(Width(), Height()), [&font, &text](double width) {
        return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    });
}

// Without a connection the tiles stay empty; a plain beige area would look like a broken map.
QRectF TKXMapView::DrawUnavailableHint(QPainter& p, const TKXMapFrame& frame) {
    const QRectF bottom = UnavailableHintBox();
    if (bottom.isEmpty())
        return {};
    const TKXNoticePlace place =
        PlaceMapNotice(QSizeF(Width(), Height()), bottom, MarkerRects(frame), FNoticeSlot);
    FNoticeSlot = place.Slot;
    const QRectF box = place.Box;
    const QString text = UnavailableText();
    const QFont font = TKXTheme::Font(L::HintText);
    p.setPen(QPen(QColor::fromRgba(L::Border), 1));
    p.setBrush(QColor::fromRgba(L::HintFill));
    p.drawRoundedRect(box, L::HintRadius, L::HintRadius);
    p.setFont(font);
    p.setPen(QColor::fromRgba(L::HintText.Color));
    p.drawText(box.marginsRemoved(QMarginsF(L::HintPad, L::HintPad, L::HintPad, L::HintPad)),
               Qt::AlignCenter | Qt::TextWordWrap, text);
    return box;
}

void TKXMapView::DrawAttribution(QPainter& p) {
    const QString text =
        Tr("Karte: %1").arg(QStringLiteral("Trakkor")) + QStringLiteral(" · © OpenMapTiles © OpenStreetMap");
    QFont font(TKXTheme::TextFamily());
    font.setPixelSize(10);
    const double w = QFontMetricsF(font).horizontalAdvance(text) + 12;
    const QRectF box(Width() - w, Height() - 18, w, 18);
    QPainterPath shape;
    shape.moveTo(box.left(), box.bottom());
    shape.lineTo(box.left(), box.top() + 6);
    shape.arcTo(QRectF(box.left(), box.top(), 12, 12), 180, -90);
    shape.lineTo(box.right(), box.top());
    shape.lineTo(box.bottomRight());
    shape.closeSubpath();
    p.fillPath(shape, QColor::fromRgba(L::AttributionFill));
    p.setFont(font);
    p.setPen(QColor::fromRgba(L::AttributionText));
    p.drawText(box, Qt::AlignCenter, text);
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
            return ZoomAt(QPointF(Width() / 2, Height() / 2), std::round(FZoom) + 1);
        if (ButtonRect(1).contains(point))
            return ZoomAt(QPointF(Width() / 2, Height() / 2), std::round(FZoom) - 1);
        if (FOnFullscreen && ButtonRect(2).contains(point))
            return FOnFullscreen();
    }
    if (FHintRect.contains(point))
        return; // a marker under the notice is out of sight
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
        if (FInteractive)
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
        const QPointF about = LocalRect().contains(pos) ? pos : QPointF(Width() / 2, Height() / 2);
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
    const QPointF at = mapFromGlobal(pinch->centerPoint());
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
