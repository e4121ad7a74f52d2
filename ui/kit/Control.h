#pragma once
// The control layer under the widget kit: Qt widgets placed by alignment with margins and padding,
// float geometry and the click event; plus the two basic painted controls (rectangle with per-corner
// radius and per-side stroke, eliding label).

#include "ui/kit/Geometry.h"
#include "ui/kit/Guarded.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/Theme.h"

#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

namespace kx {

// An event handler that receives the control that raised the event.
using TKXNotifyEvent = std::function<void(QObject* sender)>;

// The one hook every text a kit widget shows passes through; texts arrive translated (the kit never
// calls Tr), so it returns them unchanged.
inline QString UiText(const QString& text) {
    return text;
}

// The base control. Geometry lives in float units (Bounds) and is rounded only when handed to Qt.
// Qt's parent tree is the only owner: a control is created in its parent, which shows, places and
// frees it. A parent places its aligned children whenever its size changes, a child is added, removed,
// shown or hidden, or Realign is called. Main thread only.
class TKXControl : public QWidget {
    Q_OBJECT
public:
    // Created in parent and shown there (a control parent may hand it to an inner host, as a scroll
    // box to its content); the parent places it on its next realign, which any change of size,
    // alignment or margins starts at once. Without a parent the control is a hidden top-level widget.
    explicit TKXControl(QWidget* parent = nullptr);
    ~TKXControl() override;

    // Moves the control to another parent, which then owns it. Realigns the old and the new parent
    // at once. nullptr detaches and hides the control; whoever detaches it frees it.
    void SetParent(QWidget* parent);
    // The widget that receives children given to this control (itself unless overridden).
    virtual QWidget* ChildHost() { return this; }

    QRectF Bounds() const { return FBounds; }
    QRectF LocalRect() const { return QRectF(0, 0, FBounds.width(), FBounds.height()); }
    double X() const { return FBounds.x(); }
    double Y() const { return FBounds.y(); }
    double Width() const { return FBounds.width(); }
    double Height() const { return FBounds.height(); }
    void SetBounds(const QRectF& bounds);
    void SetBounds(double x, double y, double w, double h) { SetBounds(QRectF(x, y, w, h)); }
    void SetPosition(double x, double y) { SetBounds(QRectF(x, y, Width(), Height())); }
    void SetSize(double w, double h) { SetBounds(QRectF(X(), Y(), w, h)); }
    void SetWidth(double w) { SetSize(w, Height()); }
    void SetHeight(double h) { SetSize(Width(), h); }

    TKXAlign Align() const { return FAlign; }
    void SetAlign(TKXAlign align);
    const TKXMargins& Margins() const { return FMargins; }
    void SetMargins(const TKXMargins& margins);
    const TKXMargins& Padding() const { return FPadding; }
    void SetPadding(const TKXMargins& padding);

    // Whether the control shows when its parent does; invisible controls take no room.
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);

    // A control that takes no hits lets mouse presses and the wheel through to its parent.
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool hitTest) { FHitTest = hitTest; }

    // Own opacity (0..1) and the product with all ancestors', used by the control's own painting.
    double Opacity() const { return FOpacity; }
    void SetOpacity(double opacity);
    double AbsoluteOpacity() const;

    // Raises Clicked, as a left press and release inside a hit-testable control does. Handlers are
    // attached with OnClick (ui/Routines.h), which keeps their failures out of Qt.
    void Click();

    // Places the children now. Ignored while a realign of this control runs (the outer pass finishes
    // the job), inside Begin/EndUpdate (done at EndUpdate) and while the control is being destroyed.
    void Realign();
    void BeginUpdate();
    void EndUpdate();
    bool IsDestroying() const { return FDestroying; }

signals:
    // The control's size changed (by its parent's layout or by code).
    void Resized();
    // The control was clicked.
    void Clicked();

protected:
    // Places the children; the base docks the aligned ones into the local area minus padding.
    virtual void DoRealign();
    // Docks the aligned children into an area of the given size.
    void DockChildren(const QSizeF& area);
    // Called after every change of size, after the children were realigned.
    virtual void DoResized() {}
    // SetParent without handing the control on to the parent's child host.
    void SetParentDirect(QWidget* parent);
    // The size a control starts with, set from its constructor without placing any children.
    void SetInitialSize(double w, double h);

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void ApplyGeometry();
    void SizeChanged();
    void QueueRealign();
    void RealignParent();

    QRectF FBounds;
    TKXAlign FAlign = alNone;
    TKXMargins FMargins;
    TKXMargins FPadding;
    double FOpacity = 1;
    bool FVisible = true;
    bool FHitTest = false;
    bool FPressed = false;
    bool FInRealign = false;
    bool FRealignQueued = false;
    bool FRealignPending = false;
    bool FDestroying = false;
    bool FApplying = false;
    int FUpdateCount = 0;
};

// Alignment and margins for a plain Qt widget (an edit, a calendar) inside a control, stored on the
// widget so that the parent's dock pass can place it like a control.
void SetDock(QWidget* widget, TKXAlign align, const TKXMargins& margins = TKXMargins());
// The alignment and margins of any child widget (plain widgets: as given to SetDock).
TKXAlign ChildAlign(const QWidget* widget);
TKXMargins ChildMargins(const QWidget* widget);
// Whether a child counts for layout: a control by its Visible flag, a plain widget unless hidden.
bool IsShownChild(const QWidget* widget);
// The current bounds of any child widget in float units.
QRectF ChildBounds(const QWidget* widget);
// Sets the bounds of any child widget (through SetBounds for controls).
void SetChildBounds(QWidget* widget, const QRectF& bounds);

// Which sides of a rectangle get the stroke.
enum TKXSide { sdTop = 1, sdLeft = 2, sdBottom = 4, sdRight = 8, sdAll = 15 };

// Fills and strokes a rounded box in `rect` (the stroke is centred on the outline). A fill or stroke
// colour with alpha 0 is left out; with some sides only, those sides are drawn as straight lines.
void DrawRoundedBox(QPainter& painter, const QRectF& rect, const TKXCornerRadii& radii, QRgb fill,
                    QRgb stroke, double thickness, int sides = sdAll);

// Paints a rectangle's look into its local area: the shape inset by half the stroke so the stroke stays
// inside (a stroke of alpha 0 or no thickness is left out).
void PaintRectangle(QPainter& painter, const QRectF& area, QRgb fill, QRgb stroke, double thickness,
                    int sides, const TKXCornerRadii& radii);

// A painted rectangle: fill, stroke of any thickness on chosen sides, a radius per corner. The shape is
// inset by half the stroke so the stroke stays inside the control. Takes hits by default (it is the
// body of buttons and chips). Colours are #AARRGGBB; alpha 0 means none.
class TKXRectangle : public TKXControl {
    Q_OBJECT
public:
    explicit TKXRectangle(QWidget* parent = nullptr);

    QRgb Fill() const { return FFill; }
    void SetFill(QRgb fill);
    QRgb Stroke() const { return FStroke; }
    void SetStroke(QRgb stroke);
    double StrokeThickness() const { return FThickness; }
    void SetStrokeThickness(double thickness);
    void SetSides(int sides);
    const TKXCornerRadii& Corners() const { return FRadii; }
    void SetCorners(const TKXCornerRadii& radii);
    void SetRadius(double radius) { SetCorners(TKXCornerRadii(radius)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb FFill;
    QRgb FStroke;
    double FThickness = 1;
    int FSides = sdAll;
    TKXCornerRadii FRadii;
};

// Horizontal or vertical placement of text in its box.
enum TKXTextAlign { taLeading, taCenter, taTrailing };
// What happens to text that does not fit: nothing (it is clipped), cut with "…" after a character, or
// fitted so that it shows whole: smaller, down to TKXTheme::FitSmallestShare of its size, else broken
// onto further lines as far as the label's height holds them (FitLabelText), cut only after that.
enum TKXTrimming { ttNone, ttCharacter, ttFit };

// How a label lays out its text.
struct TKXTextLook {
    TKXTextStyle Style;
    TKXTextAlign HAlign = taLeading;
    TKXTextAlign VAlign = taCenter;
    bool WordWrap = false;
    TKXTrimming Trimming = ttNone;
};
// The text as a label of that look shows it in a text area of that width (cut with "…" when trimming
// applies).
QString ShownLabelText(const QString& text, const TKXTextLook& look, double width);
// How a label of that look draws text in a text area of that size: with ttFit as FitLabelText decides
// (without word wrap of its own); else at the style's size as ShownLabelText shows it.
TKXLabelFit LabelFit(const QString& text, const TKXTextLook& look, const QSizeF& area);
// The one-line width of text at the smallest size a ttFit label of that style shrinks it to (0 for
// the empty text): wider than its label, it no longer fits on one line.
double SmallestFitWidth(const QString& text, const TKXTextStyle& style);
// Paints text as a label of that look does into its text area (the label's area inside its padding).
void PaintLabelText(QPainter& painter, const QRectF& area, const QString& text, const TKXTextLook& look);
// The box the lines take as PaintLabelText draws text into area: placed by the look's alignment, as high
// as its lines (ascent and descent each) and as wide as the widest; it reaches past area where the
// text does not fit. Empty for the empty text.
QRectF LabelTextBox(const QRectF& area, const QString& text, const TKXTextLook& look);

// A single- or multi-line label painted in one text style; the face is looked up at paint time.
// Takes no hits. Defaults: the theme's plain style (15 px regular, unstyled colour), leading and
// vertically centred, no wrap, no trimming.
class TKXLabel : public TKXControl {
    Q_OBJECT
public:
    explicit TKXLabel(QWidget* parent = nullptr);

    QString Text() const { return FText; }
    void SetText(const QString& text);
    const TKXTextStyle& Style() const { return FStyle; }
    void SetStyle(const TKXTextStyle& style);
    QRgb Color() const { return FStyle.Color; }
    void SetColor(QRgb color);
    TKXTextAlign HAlign() const { return FHAlign; }
    void SetHAlign(TKXTextAlign align);
    TKXTextAlign VAlign() const { return FVAlign; }
    void SetVAlign(TKXTextAlign align);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool wrap);
    TKXTrimming Trimming() const { return FTrimming; }
    void SetTrimming(TKXTrimming trimming);

    // The text as it is drawn at the current width (shortened with "…" when trimming applies).
    QString ShownText() const;
    // Size, wrapping and text as drawn in the current text area.
    TKXLabelFit ShownFit() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    TKXTextStyle FStyle;
    TKXTextAlign FHAlign = taLeading;
    TKXTextAlign FVAlign = taCenter;
    bool FWordWrap = false;
    TKXTrimming FTrimming = ttNone;
};

} // namespace kx
