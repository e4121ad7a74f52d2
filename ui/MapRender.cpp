// The drawing half of the map view: display tiles rendered from vector tiles into cached bitmaps, with
// lower-zoom substitutes while a tile is missing, and the place labels drawn live on top.
#include "ui/MapLook.h"
#include "ui/MapView.h"

#include "ui/kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

using L = TKXMapLook;
constexpr int KSubstituteLevels = 4;

using TRoadStyle = TKXMapRoadLook;

bool InList(const char* list, const QString& cls) {
    for (const QString& item : QString::fromLatin1(list).split(QLatin1Char(' ')))
        if (item == cls)
            return true;
    return false;
}

const TRoadStyle* RoadStyleOf(const QString& cls) {
    for (const TRoadStyle& style : L::Roads)
        if (InList(style.Classes, cls))
            return &style;
    return nullptr;
}

double RoadWidthAt(const TRoadStyle& style, int z) {
    return std::clamp(style.Base * std::pow(1.42, z - 12), 0.5, 40.0);
}

QRgb AreaColorOf(TKXMapLayer layer, const QString& cls) {
    switch (layer) {
    case mlPark:
        return L::Park;
    case mlWater:
        return L::Water;
    case mlAeroway:
        return L::Aeroway;
    case mlBuilding:
        return L::Building;
    default:
        break;
    }
    for (const TKXMapAreaLook& area : L::Areas)
        if (area.Layer == layer && InList(area.Classes, cls))
            return area.Color;
    return 0;
}

struct TLabelClass {
    const char* Class;
    int MinZoom, Priority;
    double Size;
};
const TLabelClass KLabelClasses[] = {
    {"city", 5, 1, 15},    {"town", 8, 2, 13.5},   {"village", 11, 3, 12},      {"suburb", 12, 4, 11.5},
    {"hamlet", 14, 5, 11}, {"quarter", 14, 5, 11}, {"neighbourhood", 14, 5, 11}};

struct TLbl {
    QString Text;
    int Order;
    QPointF Pos;
    double Size;
};

// Maps tile units to bitmap pixels for the square of the source tile a display tile shows.
class TTileCanvas {
public:
    TTileCanvas(double unit, double ox, double oy) : FUnit(unit), FOx(ox), FOy(oy) {}
    QPointF Map(const TKXTilePoint& p) const { return {(p.X - FOx) * FUnit, (p.Y - FOy) * FUnit}; }
    QPainterPath Path(const TKXMapFeature& f, bool closed) const {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const TKXTilePart& part : f.Parts) {
            if (part.size() < 2)
                continue;
            path.moveTo(Map(part[0]));
            for (size_t i = 1; i < part.size(); ++i)
                path.lineTo(Map(part[i]));
            if (closed)
                path.closeSubpath();
        }
        return path;
    }

private:
    double FUnit, FOx, FOy;
};

void Stroke(QPainter& p, const QPainterPath& path, QRgb color, double width, bool dashed, double opacity) {
    QPen pen(QColor::fromRgba(color), width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    p.setOpacity(opacity);
    p.strokePath(path, pen);
    p.setOpacity(1);
}

void FillAreas(QPainter& p, const TTileCanvas& canvas, const TKXVectorTile& tile, TKXMapLayer layer) {
    for (const TKXMapFeature& f : tile.Layers[layer]) {
        if (f.Geom != gtPolygon)
            continue;
        const QRgb color = AreaColorOf(layer, f.Cls);
        if (color != 0)
            p.fillPath(canvas.Path(f, true), QColor::fromRgba(color));
    }
}

} // namespace

TKXMapView::TSource TKXMapView::SourceOf(int z, int x, int y) {
    const int sz = std::min(z, TKXMapTileStore::KMaxZoom);
    const int d = z - sz;
    const int split = 1 << d;
    return {sz, x >> d, y >> d, x & (split - 1), y & (split - 1), split};
}

std::optional<QImage> TKXMapView::RenderTile(int z, int x, int y) {
    const TSource source = SourceOf(z, x, y);
    const std::shared_ptr<const TKXVectorTile> tile = FStore->Get(source.Z, source.X, source.Y, true);
    if (!tile)
        return std::nullopt;
    return RenderTileBitmap(*tile, source, z, FScale);
}

// Paints into a picture of its own from the immutable tile and draws no text, so it may run on any thread.
std::optional<QImage> TKXMapView::RenderTileBitmap(const TKXVectorTile& source_tile, const TSource& source,
                                                   int z, double scale) {
    const TKXVectorTile* tile = &source_tile;
    const int edge = std::max(64, static_cast<int>(std::lround(scale * 256)));
    QImage bitmap(edge, edge, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(QColor::fromRgba(L::Ground));
    QPainter p(&bitmap);
    if (!p.isActive())
        return std::nullopt;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const TTileCanvas canvas(static_cast<double>(edge) * source.Split,
                             static_cast<double>(source.Column) / source.Split,
                             static_cast<double>(source.Row) / source.Split);

    for (TKXMapLayer layer : {mlLandcover, mlLanduse, mlPark, mlWater})
        FillAreas(p, canvas, *tile, layer);
    for (const TKXMapFeature& f : tile->Layers[mlWaterway]) {
        if (f.Geom != gtLine)
            continue;
        double width = 1.2 * std::pow(1.35, z - 12);
        if (f.Cls == QLatin1String("river"))
            width = 1.6 * std::pow(1.35, z - 12);
        else if (f.Cls == QLatin1String("canal")) {
            if (z < 13)
                continue;
            width = 0.6 * std::pow(1.3, z - 13);
        }
        Stroke(p, canvas.Path(f, false), L::Water, std::clamp(width, 0.5, 18.0) * scale, false, 1);
    }
    FillAreas(p, canvas, *tile, mlAeroway);
    if (z > 13) {
        for (const TKXMapFeature& f : tile->Layers[mlBuilding]) {
            if (f.Geom != gtPolygon)
                continue;
            const QPainterPath path = canvas.Path(f, true);
            p.fillPath(path, QColor::fromRgba(AreaColorOf(mlBuilding, f.Cls)));
            if (z > 15)
                Stroke(p, path, L::BuildingOutline, 0.8 * scale, false, 1);
        }
    }
    for (const TKXMapFeature& f : tile->Layers[mlBoundary])
        if (f.Geom == gtLine && f.Rank > 0)
            Stroke(p, canvas.Path(f, false), L::Boundary, (f.Rank > 2 ? 1.0 : 1.6) * scale, true, 0.9);

    // Roads: every style's casing first, then the lines, each pass by order from minor to major.
    std::vector<std::pair<const TKXMapFeature*, const TRoadStyle*>> roads;
    for (const TKXMapFeature& f : tile->Layers[mlTransportation])
        if (f.Geom == gtLine)
            if (const TRoadStyle* style = RoadStyleOf(f.Cls); style && z >= style->MinZoom)
                roads.emplace_back(&f, style);
    for (int pass = 0; pass < 2; ++pass)
        for (int order = 1; order <= 9; ++order)
            for (const auto& [f, style] : roads) {
                if (style->Order != order)
                    continue;
                const double w = RoadWidthAt(*style, z);
                const double opacity = f->Brunnel == QLatin1String("tunnel") ? 0.45 : 1;
                if (pass == 0) {
                    if (style->Casing != 0 && z > 10)
                        Stroke(p, canvas.Path(*f, false), style->Casing,
                               (w + std::max(1.0, 0.35 * w)) * scale, style->Dashed, opacity);
                } else {
                    const QRgb color = style->Casing != 0 && z <= 10 ? style->Casing : style->Line;
                    Stroke(p, canvas.Path(*f, false), color, w * scale, style->Dashed, opacity);
                }
            }
    p.end();
    return bitmap;
}

void TKXMapView::StoreBitmap(const QString& key, QImage bitmap) {
    FBitmaps.insert(key, std::move(bitmap));
    const auto old = std::find(FBmpOrder.begin(), FBmpOrder.end(), key);
    if (old != FBmpOrder.end())
        FBmpOrder.erase(old);
    FBmpOrder.push_back(key);
    while (FBmpOrder.size() > static_cast<size_t>(KMaxBitmaps)) {
        FBitmaps.remove(FBmpOrder.front());
        FBmpOrder.erase(FBmpOrder.begin());
    }
}

void TKXMapView::RenderWanted() {
    // A dense city tile takes a good part of a second to draw: the workers draw, the main thread only
    // hands out the tiles (newest wanted first, a few per turn) and stores the bitmaps that come back.
    const std::vector<QString> wanted = FWanted;
    int started = 0;
    for (const QString& key : wanted) {
        if (FBitmaps.contains(key) || FRendering.contains(key))
            continue;
        if (started >= KRendersPerTurn || static_cast<int>(FRendering.size()) >= 2 * KRenderThreads)
            break;
        const QStringList parts = key.split(QLatin1Char('/'));
        if (parts.size() != 3)
            continue;
        const int z = parts[0].toInt();
        const TSource source = SourceOf(z, parts[1].toInt(), parts[2].toInt());
        std::shared_ptr<const TKXVectorTile> tile = FStore->Get(source.Z, source.X, source.Y, true);
        if (!tile)
            continue;
        FRendering.insert(key);
        ++started;
        StartRender(key, std::move(tile), source, z);
    }
}

void TKXMapView::DrawTiles(QPainter& p, const TKXMapFrame& frame) {
    FWanted.clear();
    FUnavailable = 0;
    const int tz = frame.TileZoom();
    const double f = frame.Factor();
    const int n = 1 << tz;
    const double cx = frame.CenterX(), cy = frame.CenterY();
    const double w = frame.Width, h = frame.Height;
    const int x0 = static_cast<int>(std::floor((-w / 2 / f + cx) / 256));
    const int x1 = static_cast<int>(std::floor((w / 2 / f + cx) / 256));
    const int y0 = std::max(0, static_cast<int>(std::floor((-h / 2 / f + cy) / 256)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((h / 2 / f + cy) / 256)));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const int wx = ((x % n) + n) % n;
            const QRectF rect(w / 2 + (x * 256.0 - cx) * f, h / 2 + (y * 256.0 - cy) * f, 256 * f, 256 * f);
            const QString key = TKXMapTileStore::TileKey(tz, wx, y);
            const auto it = FBitmaps.constFind(key);
            if (it != FBitmaps.constEnd()) {
                p.drawImage(rect, *it);
                continue;
            }
            FWanted.push_back(key);
            bool drawn = false;
            for (int d = 1; d <= KSubstituteLevels && tz - d >= 0 && !drawn; ++d) {
                const auto ancestor = FBitmaps.constFind(TKXMapTileStore::TileKey(tz - d, wx >> d, y >> d));
                if (ancestor == FBitmaps.constEnd())
                    continue;
                const double part = ancestor->width() / static_cast<double>(1 << d);
                const int mask = (1 << d) - 1;
                p.drawImage(rect, *ancestor, QRectF((wx & mask) * part, (y & mask) * part, part, part));
                drawn = true;
            }
            if (!drawn) {
                p.fillRect(rect, QColor::fromRgba(L::Ground));
                const TSource source = SourceOf(tz, wx, y);
                if (FStore->Failed(source.Z, source.X, source.Y))
                    ++FUnavailable;
            }
        }
    if (!FWanted.empty())
        QueueRender();
}

void TKXMapView::DrawLabels(QPainter& p, const TKXMapFrame& frame, const std::vector<QRectF>& markers) {
    const int tz = frame.TileZoom();
    const int sz = std::min(tz, TKXMapTileStore::KMaxZoom);
    const double unit = 256.0 * (1 << (tz - sz));
    const double f = frame.Factor();
    const double cx = frame.CenterX(), cy = frame.CenterY();
    const double w = frame.Width, h = frame.Height;
    const int n = 1 << sz;
    const int x0 = static_cast<int>(std::floor((-w / 2 / f + cx) / unit));
    const int x1 = static_cast<int>(std::floor((w / 2 / f + cx) / unit));
    const int y0 = std::max(0, static_cast<int>(std::floor((-h / 2 / f + cy) / unit)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((h / 2 / f + cy) / unit)));

    std::vector<TLbl> labels;
    QSet<QString> seen;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const auto tile = FStore->Get(sz, x, y, false);
            if (!tile)
                continue;
            for (const TKXMapFeature& feature : tile->Layers[mlPlace]) {
                const TLabelClass* cls = nullptr;
                for (const TLabelClass& c : KLabelClasses)
                    if (feature.Cls == QLatin1String(c.Class))
                        cls = &c;
                if (!cls || tz < cls->MinZoom || feature.Parts.empty() || feature.Parts[0].empty())
                    continue;
                const QString identity = feature.Name + QLatin1Char('\n') + feature.Cls;
                if (seen.contains(identity))
                    continue;
                seen.insert(identity);
                const TKXTilePoint& pt = feature.Parts[0][0];
                labels.push_back(
                    {feature.Name, cls->Priority * 100 + std::min(feature.Rank, 99),
                     QPointF((unit * (x + pt.X) - cx) * f + w / 2, (unit * (y + pt.Y) - cy) * f + h / 2),
                     cls->Size});
            }
        }
    if (labels.empty())
        return;

    std::vector<QRectF> blocked = markers;
    std::stable_sort(labels.begin(), labels.end(),
                     [](const TLbl& a, const TLbl& b) { return a.Order < b.Order; });
    const QRectF area(0, 0, w, h);
    for (const TLbl& label : labels) {
        QFont font(TKXTheme::TextFamily());
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(label.Size))));
        font.setBold(label.Order <= 299);
        const QFontMetricsF metrics(font);
        const double bw = metrics.horizontalAdvance(label.Text) + 4;
        const double bh = 1.4 * label.Size;
        const QRectF box(label.Pos.x() - bw / 2, label.Pos.y() - bh / 2, bw, bh);
        if (!box.intersects(area))
            continue;
        if (std::any_of(blocked.begin(), blocked.end(),
                        [&box](const QRectF& r) { return r.intersects(box); }))
            continue;
        blocked.push_back(box.adjusted(-6, -3, 6, 3));
        p.setFont(font);
        p.setPen(QColor::fromRgba(L::LabelHalo));
        for (double dx : {-1.3, 0.0, 1.3})
            for (double dy : {-1.3, 0.0, 1.3})
                if (dx != 0 || dy != 0)
                    p.drawText(box.translated(dx, dy), Qt::AlignCenter, label.Text);
        p.setPen(QColor::fromRgba(L::LabelText));
        p.drawText(box, Qt::AlignCenter, label.Text);
    }
}

} // namespace kx
