#pragma once
// Where the map's price pills stand: beside their points so that no pill is hidden by one drawn after
// it, by a button or by the map credits, and none is cut off at the edge of the map. Pure geometry.

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace kx {

// Where a pill stands by its point: above it (the usual place, its pointer down to the point), below
// it, right or left of it, above or below it with its left or right end over the point, or above or
// below it one pill's height farther away.
enum TKXPillSpot {
    psAbove,
    psBelow,
    psRight,
    psLeft,
    psAboveRight,
    psAboveLeft,
    psBelowRight,
    psBelowLeft,
    psHigher,
    psLower
};

// A pill to place: the point it shows on the view and the size of its body.
struct TKXPillAsk {
    QPointF Point;
    QSizeF Size;
};

struct TKXPillPlace {
    TKXPillSpot Spot = psAbove;
    QRectF Body;
    // False when every spot was hidden or cut off: the pill stands at the spot where least of it is,
    // moved into the map where it stuck out.
    bool Free = true;
};

// The body of a pill of size at spot by point.
QRectF PillBodyAt(const QPointF& point, const QSizeF& size, TKXPillSpot spot);
// The base of a pill's pointer to point, on the side of the body that faces the point and clear of its
// round ends; a null line when the body lies over its own point (the pill has no pointer then).
QLineF PillPointerBase(const QRectF& body, const QPointF& point);
// What a pill covers as drawn: its body and its pointer to point, with outline and shadow
// (TKXMapLook::MarkerInk).
QRectF PillDrawnRect(const QRectF& body, const QPointF& point);

// Places pills given in drawing order (the last drawn lies on top), in area (the map's part of the
// view) with obstacles drawn above every pill (buttons, credits). The last drawn chooses first; each
// takes the first spot, in the order of TKXPillSpot, where its body (with outline and shadow) lies
// inside area and meets neither an obstacle nor the body or pointer of a pill drawn after it. Without
// such a spot it takes the spot where the least of its body is hidden or outside, moved into area. A
// pill whose point lies outside area stands above its point, cut off at the edge as the map is.
std::vector<TKXPillPlace> PlaceMapPills(const std::vector<TKXPillAsk>& pills,
                                        const std::vector<QRectF>& obstacles, const QRectF& area);

} // namespace kx
