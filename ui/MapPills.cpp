#include "ui/MapPills.h"
#include "ui/MapLook.h"

#include <algorithm>

namespace kx {

namespace {

// The pointer's length between a pill and its point.
constexpr double KPillGap = 6;
constexpr TKXPillSpot KPillSpots[] = {psAbove,     psBelow,      psRight,     psLeft,   psAboveRight,
                                      psAboveLeft, psBelowRight, psBelowLeft, psHigher, psLower};

constexpr double KPillInk = TKXMapLook::MarkerInk;
// Square pixels of a pill's body hidden that count as none: what rounding leaves of a body inside.
constexpr double KPillHiddenNone = 0.01;

double OverlapArea(const QRectF& a, const QRectF& b) {
    const QRectF both = a.intersected(b);
    return both.isValid() ? both.width() * both.height() : 0;
}

// How much of face is hidden by what lies above it or lies outside area.
double HiddenArea(const QRectF& face, const std::vector<QRectF>& above, const QRectF& area) {
    double hidden = face.width() * face.height() - OverlapArea(face, area);
    for (const QRectF& r : above)
        hidden += OverlapArea(face, r);
    return hidden;
}

// What a pill hides of those drawn before it: its body, and its pointer's box.
void AddPillCover(std::vector<QRectF>& cover, const QRectF& body, const QPointF& point) {
    cover.push_back(body.adjusted(-KPillInk, -KPillInk, KPillInk, KPillInk));
    const QLineF base = PillPointerBase(body, point);
    if (base.isNull())
        return;
    const double left = std::min({base.x1(), base.x2(), point.x()});
    const double top = std::min({base.y1(), base.y2(), point.y()});
    const double right = std::max({base.x1(), base.x2(), point.x()});
    const double bottom = std::max({base.y1(), base.y2(), point.y()});
    cover.push_back(QRectF(QPointF(left, top), QPointF(right, bottom))
                        .adjusted(-KPillInk, -KPillInk, KPillInk, KPillInk));
}

// body moved the least way into area (its top left kept where it is larger than area).
QRectF MovedInto(const QRectF& body, const QRectF& area) {
    QRectF moved = body;
    moved.moveLeft(std::max(area.left(), std::min(body.left(), area.right() - body.width())));
    moved.moveTop(std::max(area.top(), std::min(body.top(), area.bottom() - body.height())));
    return moved;
}

} // namespace

QRectF PillBodyAt(const QPointF& point, const QSizeF& size, TKXPillSpot spot) {
    const double w = size.width(), h = size.height();
    const double x = point.x(), y = point.y();
    switch (spot) {
    case psBelow:
        return {x - w / 2, y + KPillGap, w, h};
    case psRight:
        return {x + KPillGap, y - h / 2, w, h};
    case psLeft:
        return {x - KPillGap - w, y - h / 2, w, h};
    case psAboveRight: // the pointer at the body's left end, clear of its round
        return {x - h / 2, y - KPillGap - h, w, h};
    case psAboveLeft:
        return {x + h / 2 - w, y - KPillGap - h, w, h};
    case psBelowRight:
        return {x - h / 2, y + KPillGap, w, h};
    case psBelowLeft:
        return {x + h / 2 - w, y + KPillGap, w, h};
    case psHigher:
        return {x - w / 2, y - KPillGap - 2 * h, w, h};
    case psLower:
        return {x - w / 2, y + KPillGap + h, w, h};
    case psAbove:
        break;
    }
    return {x - w / 2, y - KPillGap - h, w, h};
}

QLineF PillPointerBase(const QRectF& body, const QPointF& point) {
    const double half = KPillGap; // half the base: the pointer is as wide as it is long
    const auto along = [](double at, double low, double high) {
        return low <= high ? std::clamp(at, low, high) : (low + high) / 2;
    };
    const double round = body.height() / 2;
    const double x = along(point.x(), body.left() + round, body.right() - round);
    const double y = along(point.y(), body.top() + half, body.bottom() - half);
    // The base lies a pixel inside the body, so that pointer and body join without a seam.
    if (point.y() >= body.bottom())
        return {x - half, body.bottom() - 1, x + half, body.bottom() - 1};
    if (point.y() <= body.top())
        return {x - half, body.top() + 1, x + half, body.top() + 1};
    if (point.x() >= body.right())
        return {body.right() - 1, y - half, body.right() - 1, y + half};
    if (point.x() <= body.left())
        return {body.left() + 1, y - half, body.left() + 1, y + half};
    return {};
}

QRectF PillDrawnRect(const QRectF& body, const QPointF& point) {
    const double ink = TKXMapLook::MarkerInk;
    return QRectF(QPointF(std::min(body.left(), point.x()), std::min(body.top(), point.y())),
                  QPointF(std::max(body.right(), point.x()), std::max(body.bottom(), point.y())))
        .adjusted(-ink, -ink, ink, ink);
}

std::vector<TKXPillPlace> PlaceMapPills(const std::vector<TKXPillAsk>& pills,
                                        const std::vector<QRectF>& obstacles, const QRectF& area) {
    std::vector<TKXPillPlace> places(pills.size());
    // What lies above the pill being placed: the obstacles, then each pill drawn after it.
    std::vector<QRectF> above = obstacles;
    for (size_t i = pills.size(); i-- > 0;) {
        const TKXPillAsk& pill = pills[i];
        TKXPillPlace& place = places[i];
        place.Body = PillBodyAt(pill.Point, pill.Size, psAbove);
        if (area.contains(pill.Point)) {
            double least = -1;
            for (const TKXPillSpot spot : KPillSpots) {
                const QRectF body = PillBodyAt(pill.Point, pill.Size, spot);
                const double hidden =
                    HiddenArea(body.adjusted(-KPillInk, -KPillInk, KPillInk, KPillInk), above, area);
                if (least < 0 || hidden < least) {
                    least = hidden;
                    place.Spot = spot;
                    place.Body = body;
                }
                if (hidden <= KPillHiddenNone)
                    break;
            }
            place.Free = least <= KPillHiddenNone;
            if (!place.Free)
                place.Body = MovedInto(place.Body, area.adjusted(KPillInk, KPillInk, -KPillInk, -KPillInk));
        }
        AddPillCover(above, place.Body, pill.Point);
    }
    return places;
}

} // namespace kx
