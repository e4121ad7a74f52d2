#pragma once
// KX.UI.Map: the program's one map control. Draws the vector base map from the shared tile store,
// coloured station markers (price pills and dots), GPS tracks, zoom and fullscreen buttons and the
// attribution; pans by dragging, zooms with the wheel, the buttons, pinch and double tap; reports
// clicks on markers and on the map. ShowMapOverlay opens a full-size map over a page.

#include "online/MapTiles.h"
#include "ui/MapLook.h"
#include "ui/MapPills.h"
#include "ui/kit/Control.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QGestureEvent;

namespace kx {

enum TKXMapMarkerKind { mkPill, mkDot };

struct TKXMapMarker {
    QString Id; // empty: not clickable
    double Lat = 0, Lng = 0;
    QString Text; // of a pill
    QRgb Color = TKXMapLook::MarkerPlain;
    TKXMapMarkerKind Kind = mkPill;
    bool Selected = false;
};

struct TKXMapPath {
    std::vector<TKXLatLng> Points;
    QRgb Color = TKXMapLook::Route;
    double Width = 3; // logical pixels
    bool Dashed = false;
};

// Where the view stands: the pure geometry of painting, input and the conversions. Value type.
struct TKXMapFrame {
    double Width = 0, Height = 0;
    double Lat = 51.2, Lng = 10.4, Zoom = 6;

    int TileZoom() const;   // round(Zoom) within 3..18
    double Factor() const;  // 2^(Zoom - TileZoom)
    double CenterX() const; // the centre in world pixels of the tile zoom
    double CenterY() const;
    QPointF ToScreen(double lat, double lng) const;
    TKXLatLng ToLatLng(const QPointF& point) const;
    // The frame zoomed to zoom (3..18) so that the position under point stays under it.
    TKXMapFrame ZoomedAt(const QPointF& point, double zoom) const;
    // The frame with its centre moved by a pointer movement of delta (logical pixels).
    TKXMapFrame Panned(const QPointF& delta) const;
};

// The clickable area of a price pill standing at body for point: 4 pixels around its body and 2 around
// its point.
QRectF PillHitRect(const QRectF& body, const QPointF& point);
// The strip of a notice below the map: the view's full width at its bottom, as high as its text wrapped
// at the width inside the padding (textHeightAt) and the padding, at most half the view. The map takes
// the part above it.
QRectF NoticeStripRect(const QSizeF& view, const std::function<double(double width)>& textHeightAt);
// The id of the click: the last drawn rectangle that contains point, else none.
std::optional<QString> HitMarker(const std::vector<std::pair<QRectF, QString>>& hits, const QPointF& point);

// Main thread only. Subscribes to its tile store while it lives; every queued render checks the view
// is still alive.
class TKXMapView : public TKXControl {
    Q_OBJECT
public:
    static constexpr double KMinZoom = 3;
    static constexpr double KMaxZoom = 18;
    static constexpr int KMaxBitmaps = 48;
    static constexpr int KRendersPerTurn = 6; // tiles handed to the workers per turn, at most
    static constexpr int KRenderThreads = 2;
    static constexpr double KDragThreshold = 6;

    // store: none = SharedTileStore, with the server of the settings.
    explicit TKXMapView(QWidget* parent, TKXMapTileStore* store = nullptr);
    ~TKXMapView() override;

    // Latitude within -85..85, zoom within 3..18; drops a pending fit.
    void SetView(double lat, double lng, double zoom);
    // Shows all points at most at maxZoom, once the control is laid out (wider and higher than 20).
    void FitTo(const std::vector<TKXLatLng>& points, double maxZoom);
    void ClearMarkers();
    void AddMarker(const TKXMapMarker& marker);
    // A path of fewer than two points adds nothing.
    void AddPath(const TKXMapPath& path);
    std::vector<TKXLatLng> MarkerPoints() const;
    const std::vector<TKXMapMarker>& Markers() const { return FMarkers; }
    QPointF LatLngToScreen(double lat, double lng) const { return Frame().ToScreen(lat, lng); }
    TKXLatLng ScreenToLatLng(const QPointF& point) const { return Frame().ToLatLng(point); }
    // By price level: 1 green, 2 amber, 3 red, else grey.
    static QRgb MarkerColor(int level);

    double Lat() const { return FLat; }
    double Lng() const { return FLng; }
    double Zoom() const { return FZoom; }
    void SetInteractive(bool on) { FInteractive = on; }
    void SetShowButtons(bool on);
    bool WheelNeedsCtrl() const { return FWheelNeedsCtrl; }
    void SetWheelNeedsCtrl(bool on) { FWheelNeedsCtrl = on; }
    std::function<void(const QString& id)> OnMarkerClick;
    std::function<void(const TKXLatLng& position)> OnMapClick;
    void SetOnFullscreen(std::function<void()> handler);

    // Renders the wanted tiles on a later turn of the main thread (at most 6 per turn).
    void QueueRender();
    int BitmapCount() const { return static_cast<int>(FBitmaps.size()); }
    // The display tiles the last paint had no bitmap for.
    const std::vector<QString>& Wanted() const { return FWanted; }
    // Display tiles of the last paint left empty because their download failed; the view then says
    // that the map needs a connection, in a strip of its own below the map (NoticeStripRect) that takes
    // the clicks on it; once shown, the notice stays while tiles are still on their way. When it comes
    // or goes, a view the program placed (FitTo, SetView) is placed again in the map's part; one the
    // user moved keeps what it shows.
    int Unavailable() const { return FUnavailable; }
    // The notice's strip in the last paint; empty without one.
    QRectF NoticeRect() const { return FHintRect; }
    // The part of the view the map, its markers, buttons and credits take: above the notice's strip.
    QRectF MapArea() const { return {0, 0, Width(), std::max(0.0, Height() - FInset)}; }
    // What each marker covers on the view as it stands now, its pill placed (PlaceMapPills), in marker
    // order.
    std::vector<QRectF> MarkerRects() const { return Layout(Frame()).Drawn; }
    // The body of each marker's pill as it stands now, in marker order; empty for a dot.
    std::vector<QRectF> PillRects() const { return Layout(Frame()).Bodies; }
    // The markers' indices in drawing order: dots, grey pills, coloured pills, selected pills, each
    // kind in the order added; the last lies on top.
    std::vector<size_t> DrawOrder() const { return Layout(Frame()).Order; }
    // The buttons and the credits, which lie above every marker.
    std::vector<QRectF> ControlRects() const;
    // Renders one display tile from its source tile (zoom 14 above 14) here and now; none while the
    // store lacks it. The view itself renders on its worker threads.
    std::optional<QImage> RenderTile(int z, int x, int y);
    // The source tile and the square of it a display tile is drawn from: column, row and count per edge.
    struct TSource {
        int Z, X, Y;
        int Column, Row, Split;
    };
    static TSource SourceOf(int z, int x, int y);
    // The bitmap of display tile zoom z drawn from its source tile at that scale. Any thread.
    static std::optional<QImage> RenderTileBitmap(const TKXVectorTile& tile, const TSource& source, int z,
                                                  double scale);
    // Waits at most ms (-1: as long as it takes) for the tile renders running on the worker threads;
    // true when none runs any more. Their results still arrive through the main thread's queue.
    static bool WaitForRenders(int ms);
    // Display tiles being rendered on the worker threads for this view.
    int RendersRunning() const { return static_cast<int>(FRendering.size()); }
    // Device pixels per logical pixel for the tile bitmaps instead of the screen's (benchmarks, shots).
    void SetTileScale(double scale) { FScaleOverride = scale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // How the view came to stand where it stands: by the user, or by the program's fit or centre, which
    // a notice over the markers places again above itself.
    enum THeld { hvUser, hvFit, hvCentre };
    // The markers as they are drawn in a frame: the drawing order, and per marker its point, the body
    // of its pill (empty for a dot) and what it covers.
    struct TLayout {
        std::vector<size_t> Order;
        std::vector<QPointF> Points;
        std::vector<QRectF> Bodies;
        std::vector<QRectF> Drawn;
    };

    TKXMapFrame Frame() const;
    TLayout Layout(const TKXMapFrame& frame) const;
    // The user's pan or zoom.
    void ApplyFrame(const TKXMapFrame& frame);
    void ZoomAt(const QPointF& point, double zoom);
    // The middle of the map's part, about which the buttons zoom.
    QPointF MapMiddle() const;
    void ApplyPendingFit();
    // Places the fit or centre the program gave in the map's part of the view, above the strip FInset.
    void ApplyHeld();
    // The strip of the notice that tiles cannot load; empty when the view is too narrow.
    QRectF NoticeStrip() const;
    QRectF AttributionRect() const;
    void RenderWanted();
    void StoreBitmap(const QString& key, QImage bitmap);
    void StartRender(const QString& key, std::shared_ptr<const TKXVectorTile> tile, const TSource& source,
                     int z);
    void RenderDone(const QString& key, std::optional<QImage> bitmap, quint64 generation);
    void HandleGesture(QGestureEvent* event);
    void Click(const QPointF& point);
    QRectF ButtonRect(int which) const; // 0 zoom in, 1 zoom out, 2 fullscreen
    void DrawTiles(QPainter& p, const TKXMapFrame& frame);
    // The place names where no marker is (markers: what each covers).
    void DrawLabels(QPainter& p, const TKXMapFrame& frame, const std::vector<QRectF>& markers);
    void DrawPaths(QPainter& p, const TKXMapFrame& frame);
    void DrawMarkers(QPainter& p, const TLayout& layout);
    void DrawButtons(QPainter& p);
    void DrawAttribution(QPainter& p);
    void DrawNotice(QPainter& p, const QRectF& strip);

    TKXMapTileStore* FStore;
    double FLat = 51.2, FLng = 10.4, FZoom = 6;
    std::vector<TKXMapMarker> FMarkers;
    std::vector<TKXMapPath> FPaths;
    QHash<QString, QImage> FBitmaps;
    std::vector<QString> FBmpOrder;
    std::vector<QString> FWanted;
    int FUnavailable = 0;
    QSet<QString> FRendering; // keys on the worker threads
    quint64 FGeneration = 0;  // a new scale drops the bitmaps and what is still being rendered
    bool FRenderQueued = false;
    double FScale = 1;
    bool FInteractive = true;
    bool FDown = false, FMoved = false;
    QPointF FDownPos, FLastPos;
    bool FGesture = false;
    double FGestDist = 1, FGestZoom = 6;
    std::vector<TKXLatLng> FPendingFit;
    double FPendingFitMax = 16;
    THeld FHeld = hvUser;
    std::vector<TKXLatLng> FHeldFit; // the points of the last fit, with its greatest zoom
    double FHeldFitMax = 16;
    TKXLatLng FHeldCentre;
    double FInset = 0; // the height of the notice's strip below the map
    std::vector<std::pair<QRectF, QString>> FHitRects;
    QRectF FHintRect; // the notice's strip in the last paint; empty without the notice
    double FScaleOverride = 0;
    std::function<void()> FOnFullscreen;
    bool FShowButtons = true;
    bool FWheelNeedsCtrl = true;
};

// A full-size map over parent's contents with a title bar and a close button; returns its view after
// setup (when given) has run. The wheel zooms without Ctrl there.
TKXMapView* ShowMapOverlay(QWidget* parent, const QString& title,
                           const std::function<void(TKXMapView*)>& setup);
// Closes the overlay the control lies in (queued); nothing for any other control.
void CloseMapOverlay(QWidget* control);

void RegisterMapTexts();

} // namespace kx
