/*
 * Turns SVG path text into a QPainterPath in one pass from left to right. The reader takes
 * letters, numbers and flags off the text; the builder picks a step by the letter, repeats it
 * while numbers follow, and keeps the current point, the start of the subpath and the last cubic
 * control point between steps. Arcs are converted to cubic curves. A letter without a case or an
 * incomplete set of arguments ends the parse, and the path drawn up to there is returned.
 */
#include "ui/kit/SvgPath.h"

#include "core/Text.h"

#include <QPointF>
#include <cmath>
#include <numbers>
#include <optional>

namespace kx {

namespace {

// A cursor over the path text that reads numbers and flags.
class TReader {
public:
    explicit TReader(QStringView text) : FText(text) {}

    bool AtEnd() {
        SkipSeparators();
        return FPos >= FText.size();
    }
    // The next character when it is a command letter.
    std::optional<QChar> Command() {
        SkipSeparators();
        if (FPos < FText.size() && FText[FPos].isLetter())
            return FText[FPos++];
        return std::nullopt;
    }
    // Judges by the first character only: a lone "-" counts here, then fails in Number and so ends
    // the parse.
    bool NumberFollows() {
        SkipSeparators();
        if (FPos >= FText.size())
            return false;
        const QChar c = FText[FPos];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    // Stops at the first character that cannot continue the number, so packed text splits by
    // itself: "10-5" reads as 10 and -5, "1.5.5" as 1.5 and .5. On failure the cursor returns to
    // where the number began.
    std::optional<double> Number() {
        SkipSeparators();
        const qsizetype start = FPos;
        if (FPos < FText.size() && (FText[FPos] == u'-' || FText[FPos] == u'+'))
            ++FPos;
        const qsizetype digitsStart = FPos;
        SkipDigits();
        if (FPos < FText.size() && FText[FPos] == u'.') {
            ++FPos;
            SkipDigits();
        }
        // A bare sign or a lone "." has no digits and is no number.
        if (FPos == digitsStart || (FPos == digitsStart + 1 && FText[digitsStart] == u'.')) {
            FPos = start;
            return std::nullopt;
        }
        if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
            const qsizetype mark = FPos++;
            if (FPos < FText.size() && (FText[FPos] == u'-' || FText[FPos] == u'+'))
                ++FPos;
            const qsizetype expStart = FPos;
            SkipDigits();
            if (FPos == expStart)
                FPos = mark; // "e" without digits belongs to whatever follows
        }
        bool ok = false;
        const double value = FText.sliced(start, FPos - start).toDouble(&ok);
        // An overflowing value such as 1e999 is refused, so no infinity gets into the geometry.
        if (!ok || !std::isfinite(value)) {
            FPos = start;
            return std::nullopt;
        }
        return value;
    }
    // Arc flags are single digits and may be packed without separators ("a1 1 0 01 2 2").
    std::optional<bool> Flag() {
        SkipSeparators();
        if (FPos < FText.size() && (FText[FPos] == u'0' || FText[FPos] == u'1'))
            return FText[FPos++] == u'1';
        return std::nullopt;
    }

private:
    void SkipSeparators() {
        while (FPos < FText.size() && (FText[FPos].isSpace() || FText[FPos] == u','))
            ++FPos;
    }
    void SkipDigits() {
        while (FPos < FText.size() && FText[FPos].isDigit())
            ++FPos;
    }

    QStringView FText;
    qsizetype FPos = 0;
};

// Appends an elliptical arc from the current point (endpoint form of the path syntax) as cubic curves.
void ArcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotationDeg, bool largeArc,
           bool sweep, QPointF to) {
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = rotationDeg * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Works in a frame centred between the end points and turned to the ellipse's axes; there the
    // start is (x1, y1) and the end is (-x1, -y1).
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small for the distance grow just enough to reach.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // For example, radii of 3 over a distance of 10 along the axis give lambda 25/9, and both
    // radii grow to 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have grown, num is zero up to rounding and may come out slightly negative;
    // the max keeps the root from giving NaN.
    double factor = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses pass through both points; the sign picks the centre that fits the two flags.
    if (largeArc == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    // The angle comes back between -pi and pi, so a full turn is added or taken off when its sign
    // disagrees with sweep: -90 degrees with sweep set becomes 270.
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // One curve covers at most a quarter turn, since a cubic follows a longer arc poorly. The
    // small tolerance keeps a half turn at two curves when rounding lands just above 2.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // Length of the control handles relative to the radius, about 0.5523 for a quarter turn. It
    // takes the sign of step, so the handles also point the right way on a reverse arc.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](double ex, double ey) {
        return QPointF(cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const double c1x = rx * (std::cos(t) - k * std::sin(t)), c1y = ry * (std::sin(t) + k * std::cos(t));
        const double c2x = rx * (std::cos(t2) + k * std::sin(t2)),
                     c2y = ry * (std::sin(t2) - k * std::cos(t2));
        // The last curve ends exactly at the given point, so rounding leaves no gap to the next
        // command.
        const QPointF end = i == segments - 1 ? to : point(rx * std::cos(t2), ry * std::sin(t2));
        path.cubicTo(point(c1x, c1y), point(c2x, c2y), end);
        t = t2;
    }
}

// Draws the commands one by one, keeping the state the relative and smooth forms need.
class TPathBuilder {
public:
    // Only a view of the text is held, so the text must outlive the builder.
    explicit TPathBuilder(QStringView data) : FReader(data) {}

    QPainterPath Build() {
        while (!FReader.AtEnd()) {
            // A number where a letter is due, as after Z, ends the loop too.
            const std::optional<QChar> command = FReader.Command();
            if (!command || !Run(*command))
                break;
        }
        return FPath;
    }

private:
    bool Run(QChar command) {
        // Commands are ASCII letters: a letter such as U+017F, whose upper case is 'S', is none.
        const bool relative = command >= u'a' && command <= u'z';
        switch (AsciiUpperChar(command.unicode())) {
        case u'M':
            // The flag is read anew on each repeat, so only the first pair moves: "M0 0 5 5" moves
            // to (0, 0) and draws a line to (5, 5).
            return Repeat([&] { return MoveOrLine(relative, FFirstOfCommand); });
        case u'L':
            return Repeat([&] { return MoveOrLine(relative, false); });
        case u'H':
            return Repeat([&] { return Axis(relative, true); });
        case u'V':
            return Repeat([&] { return Axis(relative, false); });
        case u'C':
            return Repeat([&] { return Cubic(relative, false); });
        case u'S':
            return Repeat([&] { return Cubic(relative, true); });
        case u'A':
            return Repeat([&] { return Arc(relative); });
        case u'Z':
            FPath.closeSubpath();
            // Qt would start the next piece at the origin; the path syntax goes on from the start point.
            FPath.moveTo(FStart);
            FCurrent = FStart;
            FLastControl.reset();
            return true;
        default:
            return false;
        }
    }

    // A command takes at least one set of arguments and repeats while numbers follow.
    template <typename TStep>
    bool Repeat(TStep step) {
        FFirstOfCommand = true;
        do {
            // Sets completed before a failing one stay in the path.
            if (!step())
                return false;
            FFirstOfCommand = false;
        } while (FReader.NumberFollows());
        return true;
    }

    // Relative pairs add to FCurrent, which the steps change only after all their points are read;
    // so all points of a relative cubic count from its start.
    std::optional<QPointF> Point(bool relative) {
        const std::optional<double> x = FReader.Number();
        const std::optional<double> y = x ? FReader.Number() : std::nullopt;
        if (!y)
            return std::nullopt;
        return relative ? FCurrent + QPointF(*x, *y) : QPointF(*x, *y);
    }

    bool MoveOrLine(bool relative, bool move) {
        const std::optional<QPointF> p = Point(relative);
        if (!p)
            return false;
        if (move) {
            FPath.moveTo(*p);
            FStart = *p;
        } else {
            FPath.lineTo(*p);
        }
        FCurrent = *p;
        FLastControl.reset();
        return true;
    }

    bool Axis(bool relative, bool horizontal) {
        const std::optional<double> v = FReader.Number();
        if (!v)
            return false;
        QPointF p = FCurrent;
        if (horizontal)
            p.setX(relative ? p.x() + *v : *v);
        else
            p.setY(relative ? p.y() + *v : *v);
        FPath.lineTo(p);
        FCurrent = p;
        FLastControl.reset();
        return true;
    }

    bool Cubic(bool relative, bool smooth) {
        QPointF c1 = FCurrent;
        if (smooth) {
            // With the current point at (10, 0) and the last control point at (8, 3), the curve
            // starts towards (12, -3). Without a preceding cubic, the current point itself serves
            // as control point.
            if (FLastControl)
                c1 = 2 * FCurrent - *FLastControl; // reflection of the previous second control point
        } else {
            const std::optional<QPointF> p = Point(relative);
            if (!p)
                return false;
            c1 = *p;
        }
        const std::optional<QPointF> c2 = Point(relative);
        const std::optional<QPointF> end = c2 ? Point(relative) : std::nullopt;
        if (!end)
            return false;
        FPath.cubicTo(c1, *c2, *end);
        FLastControl = *c2;
        FCurrent = *end;
        return true;
    }

    // Each value is read only if the one before it was found, and nothing is drawn until the set
    // is complete. The flags need their own reader because Number would take "01" as one value.
    bool Arc(bool relative) {
        const std::optional<double> rx = FReader.Number();
        const std::optional<double> ry = rx ? FReader.Number() : std::nullopt;
        const std::optional<double> rotation = ry ? FReader.Number() : std::nullopt;
        const std::optional<bool> large = rotation ? FReader.Flag() : std::nullopt;
        const std::optional<bool> sweep = large ? FReader.Flag() : std::nullopt;
        const std::optional<QPointF> end = sweep ? Point(relative) : std::nullopt;
        if (!end)
            return false;
        ArcTo(FPath, FCurrent, *rx, *ry, *rotation, *large, *sweep, *end);
        FCurrent = *end;
        FLastControl.reset();
        return true;
    }

    TReader FReader;
    QPainterPath FPath;
    // Starts at the origin, so a leading relative move acts like an absolute one.
    QPointF FCurrent;
    QPointF FStart;
    // Set only by the cubic steps and cleared by the others, so a smooth curve after a line has
    // nothing to reflect.
    std::optional<QPointF> FLastControl;
    bool FFirstOfCommand = true;
};

} // namespace

QPainterPath ParseSvgPath(QStringView data) {
    return TPathBuilder(data).Build();
}

} // namespace kx
