#pragma once
// The painted figure widgets of dashboards and statistics: the key-figure tile and the stacked bar
// chart.

#include "ui/kit/Control.h"
#include "ui/kit/KitRules.h"
#include "ui/kit/Layout.h"

#include <QRgb>
#include <functional>
#include <vector>

namespace kx {

// A key-figure tile: caption, a big value with an optional unit after it and an optional sub text,
// on white (with a border) or on the dark brand colour. 92 high with a sub text, 72 without (a grid
// may stretch it to its row). The caption is cut with "…"; the sub text is a fitted label (smaller
// first, then wrapped) and the tile grows by the lines a long sub text needs, up to KpiMostSubLines;
// takes no hits. Main thread only.
class TKXKpi : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXKpi(QWidget* parent = nullptr);

    // subColor 0: the tile's own sub text colour; any other colour also makes the sub text bold.
    void Setup(const QString& caption, const QString& value, const QString& unit, const QString& sub,
               QRgb subColor, bool dark);
    QString Caption() const { return FCaption; }
    QString Value() const { return FValue; }
    QString UnitText() const { return FUnitText; }
    QString Sub() const { return FSub; }
    bool Dark() const { return FDark; }
    // The caption and sub text as drawn at the current size; the sub text shrinks, then wraps within
    // the tile's height (as a label fitted to show its text whole) before it is cut.
    QString ShownCaption() const;
    QString ShownSub() const;
    TKXLabelFit ShownSubFit() const;
    // The value as drawn at the current width and its font size: the value shrinks until it fits
    // beside its unit, and is cut with "…" at the smallest size.
    TKXValueFit ShownValue() const;
    // The unit as drawn after the shown value.
    QString ShownUnit() const;
    // 72 without a sub text; with one 92, plus a line for each further line the sub text needs at that
    // width to show whole.
    double HeightForWidth(double width) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines the sub text needs at that width to show whole (1 to KpiMostSubLines).
    int SubLinesAt(double width) const;
    // Where the sub text draws at the current size.
    QRectF SubArea() const;

    QString FCaption;
    QString FValue;
    QString FUnitText;
    QString FSub;
    QRgb FSubColor = 0;
    bool FDark = false;
};

// Formats the value shown above the highlighted column.
using TKXValueText = std::function<QString(double)>;

// A stacked bar chart: one column per label, one segment per series with a positive value, the
// topmost segment rounded; the highlighted column (by default the last one with the largest total)
// has its label and, with ValueText set, its total above it in the brand colour. 240 high when
// created; takes no hits. Main thread only.
class TKXBarChart : public TKXControl {
    Q_OBJECT
public:
    explicit TKXBarChart(QWidget* parent = nullptr);

    // Copies the columns' labels, the series (each indexed by column, may be shorter) and a colour per
    // series (missing ones: the accent colour), and repaints.
    void SetSeries(const std::vector<QString>& labels, const std::vector<std::vector<double>>& series,
                   const std::vector<QRgb>& colors);
    int Highlight() const { return FHighlight; }
    void SetHighlight(int column); // -1: the last column with the largest total
    void SetValueText(TKXValueText valueText);
    const std::vector<QString>& Labels() const { return FLabels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QString> FLabels;
    std::vector<std::vector<double>> FSeries;
    std::vector<QRgb> FColors;
    int FHighlight = -1;
    TKXValueText FValueText;
};

} // namespace kx
