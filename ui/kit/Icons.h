#pragma once
// The program's pictograms: 69 line drawings in a 24-unit box, named by lower-case words, and the
// control that paints one at any size and colour.

#include "ui/kit/Control.h"

#include <QPainterPath>
#include <QString>
#include <QStringList>

namespace kx {

// The path data of an icon name, compared without regard to ASCII letter case; a trailing "_fill"
// (any case) is ignored here. Empty for an unknown name.
QString IconPath(const QString& name);
// The drawing of that path, parsed once per name (empty for an unknown name). Main thread only; the
// reference holds until the next call.
const QPainterPath& IconDrawing(const QString& name);
// Every icon name, in the table's order.
QStringList IconNames();
// Whether a name asks for the filled form (ends with "_fill", any ASCII case).
bool IsFilledIconName(const QString& name);

// Paints an icon's drawing into a local area of that size as TKXIcon does (filled first when asked,
// then stroked with round caps and joins, stroke in drawing units, turned clockwise by rotation degrees).
void PaintIcon(QPainter& painter, const QSizeF& size, const QPainterPath& path, bool filled, QRgb color,
               double stroke, double rotation);

// Paints one icon, scaled to the shorter side and centred, stroked with round caps and joins; a
// "_fill" name is filled first. An unknown or empty name paints nothing. New icons are 22 x 22, black,
// stroke 2 units, and take no hits. Main thread only.
class TKXIcon : public TKXControl {
    Q_OBJECT
    // Turned clockwise about its centre, in degrees; what the spin animation drives.
    Q_PROPERTY(double RotationAngle READ RotationAngle WRITE SetRotationAngle)
public:
    explicit TKXIcon(QWidget* parent = nullptr);

    QString Icon() const { return FIcon; }
    void SetIcon(const QString& name);
    QRgb Color() const { return FColor; }
    void SetColor(QRgb color);
    double Stroke() const { return FStroke; }
    void SetStroke(double units); // line width in drawing units
    double RotationAngle() const { return FRotation; }
    void SetRotationAngle(double degrees);
    // The resolved drawing (empty for an unknown name).
    const QPainterPath& Path() const { return FPath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FIcon;
    QRgb FColor;
    double FStroke;
    double FRotation = 0;
    QPainterPath FPath;
};

// A square icon of side size with that name and colour, shown in parent.
TKXIcon* CreateIcon(QWidget* parent, const QString& name, QRgb color, double size);

} // namespace kx
