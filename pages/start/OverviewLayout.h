#pragma once
// The layout helpers of the dashboard that the overview, statistics, logbook and fleet pages share: a
// colour legend beside a section title that moves under the title when the row gets narrow, a row of two
// cards side by side that both span the row's full height, the year chips and the empty state of a page
// without a vehicle.

#include "ui/kit/Layout.h"

#include <QRgb>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

// Where a legend goes in its title row.
struct TKXLegendFit {
    bool OwnLine = false; // under the title instead of beside it
    double HostHeight = 0;
};
// The legend of naturalWidth beside a title of titleWidth needs title + legend + 24; a narrower row
// puts the legend on a line of its own (row 62 high), else everything stays on one line (32 high).
TKXLegendFit FitLegend(double hostWidth, double titleWidth, double naturalWidth);

// The widths of the two cards of a split row of width (left rounded with halves to even).
struct TKXSplitWidths {
    double Left = 0;
    double Right = 0;
};
TKXSplitWidths SplitWidths(double width, double gap, double ratio);

// The year chips of the statistics and fleet pages: one chip per year in the given order with selected
// chosen. A tap on another year calls onYear with it after the tap's event, because the rebuild it
// starts frees the chips. Main thread.
class TKXSegmented;
TKXSegmented* AddYearChips(QWidget* parent, const std::vector<int>& years, int selected, QObject* context,
                           std::function<void(int year)> onYear);

// The empty state of a page that needs a current vehicle: "Noch kein Fahrzeug" with the hint to add one
// and the icon given. With a page, the button "Fahrzeug hinzufügen" asks the page's shell (when it has
// one by then) to open the editor for a new vehicle; without, there is no button. Main thread.
class TKXPage;
void AddNoVehicleState(QWidget* parent, const QString& icon, TKXPage* page);
// Registers the German/English pairs of these helpers. Main thread, at start; again is harmless.
void RegisterOverviewLayoutTexts();

// The legend layout AddLegend creates; remembers the width its swatches and labels need.
class TKXLegend : public TKXControl {
    Q_OBJECT
public:
    explicit TKXLegend(QWidget* parent);
    double NaturalWidth() const { return FNaturalWidth; }
    void SetNaturalWidth(double width) { FNaturalWidth = width; }

private:
    double FNaturalWidth = 0;
};

// Adds a one-line legend (a swatch and a label per entry; colors has one colour per label) at the right
// of host, a title row. When host is a plain control in a stack, the legend moves under the title and
// the row grows to 62 whenever the title and the legend no longer fit side by side, and comes back
// when the row widens again. Returns the legend. Main thread.
TKXLegend* AddLegend(TKXControl* host, const std::vector<QString>& labels, const std::vector<QRgb>& colors);
// The same legend at the left edge of a row of its own, which never moves it.
TKXLegend* AddLegendRow(QWidget* parent, const std::vector<QString>& labels, const std::vector<QRgb>& colors);

// Two cards side by side: the left one takes 64 % of the width less the gap of 16, the right one the
// rest. The row paints both cards' backgrounds over its full height, so two cards of different content
// still end level; the cards themselves are transparent. The row owns both cards; callers fill them
// like any card. A stack asks the row its height by HeightForWidth. Main thread only.
class TKXSplitRow : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    explicit TKXSplitRow(QWidget* parent);

    // Lays the cards out at that width and answers the taller card's height.
    double HeightForWidth(double width) override;

    // The left card's share of the width less the gap (0.64 unless set).
    void SetRatio(double ratio);

    TKXCard* LeftCard() const { return FLeftCard; }
    TKXCard* RightCard() const { return FRightCard; }

protected:
    void DoRealign() override;
    void paintEvent(QPaintEvent* event) override;

private:
    double LayoutCards(double width);

    TKXCard* FLeftCard = nullptr;
    TKXCard* FRightCard = nullptr;
    double FRatio = 0.64;
    double FGap = 16;
    bool FInLayout = false;
};

} // namespace kx
