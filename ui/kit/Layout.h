#pragma once
// The height-for-width containers of the kit: vertical stack, painted card, responsive grid, wrapped
// text, and the contract by which a container asks a child how tall it wants to be.

#include "ui/kit/Control.h"

#include <QTextLayout>

namespace kx {

// A control whose height follows its width (wrapped text, rows that grow, fields with an error line).
class IKXAutoHeight {
public:
    virtual ~IKXAutoHeight() = default;
    // The height the control needs when given that width.
    virtual double HeightForWidth(double width) = 0;
};

// Places its visible, unaligned children top to bottom at full width (less padding and margins), with
// Gap between them, and takes the height of its content; a change of that height realigns the parent.
// Aligned children are docked as in any control. A new stack is 10 high with gap 12 and takes no hits.
class TKXStack : public TKXControl {
    Q_OBJECT
public:
    explicit TKXStack(QWidget* parent = nullptr);

    double Gap() const { return FGap; }
    void SetGap(double gap); // realigns at once
    void Relayout() { Realign(); }
    // Hands every child to FreeControlLater and realigns (an empty stack is padding top + bottom high).
    void Clear();

protected:
    void DoRealign() override;

private:
    double FGap;
};

// A stack that paints a rounded, bordered background. Padding 16, gap 10, white, border Border
// (0: none), radius 16.
class TKXCard : public TKXStack {
    Q_OBJECT
public:
    explicit TKXCard(QWidget* parent = nullptr);

    QRgb FillColor() const { return FFillColor; }
    void SetFillColor(QRgb color);
    QRgb StrokeColor() const { return FStrokeColor; }
    void SetStrokeColor(QRgb color);
    double Radius() const { return FRadius; }
    void SetRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb FFillColor;
    QRgb FStrokeColor;
    double FRadius;
};

// Places its visible, unaligned children in rows of equal columns: as many columns of at least
// MinColWidth as fit, at most MaxCols. Children of a row that are not stacks (tiles) take the row's
// height. A new grid is 10 high, gap 12, columns of at least 200, at most 4, and takes no hits.
class TKXGrid : public TKXControl {
    Q_OBJECT
public:
    explicit TKXGrid(QWidget* parent = nullptr);

    double Gap() const { return FGap; }
    void SetGap(double gap);
    double MinColWidth() const { return FMinColWidth; }
    void SetMinColWidth(double width);
    int MaxCols() const { return FMaxCols; }
    void SetMaxCols(int columns);
    // The column count at the current width.
    int Columns() const;
    void Relayout() { Realign(); }

protected:
    void DoRealign() override;

private:
    double FGap;
    double FMinColWidth;
    int FMaxCols;
};

// Word-wrapped text in one style; its height follows its width. Defaults: the theme's body style,
// leading alignment; 20 high when created; takes no hits.
class TKXText : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXText(QWidget* parent = nullptr);

    QString Text() const { return FText; }
    void SetText(const QString& text); // tells the parent when the text changed
    const TKXTextStyle& Style() const { return FStyle; }
    void SetStyle(const TKXTextStyle& style); // tells the parent
    TKXTextAlign HAlign() const { return FHAlign; }
    void SetHAlign(TKXTextAlign align);
    QRgb Color() const { return FStyle.Color; }
    void SetColor(QRgb color);

    // 0 for the empty text, else the wrapped text's height rounded up plus 2.
    double HeightForWidth(double width) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double PrepareLayout(double width);

    QString FText;
    TKXTextStyle FStyle;
    TKXTextAlign FHAlign = taLeading;
    QTextLayout FLayout;
};

// Tells the parent of a control that the control's wanted height changed: a stack, card or grid
// realigns (answers true); the content of a scroll box has the box recompute its content (false);
// any other parent is left alone (false).
bool RelayoutParent(QWidget* control);

} // namespace kx
