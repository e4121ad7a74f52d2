#pragma once
// The scope row of the catalogs page: its caption and the chips "Für alle", the vehicle type and the
// vehicle, which cut their names or wrap as the width asks, so that every chip stays in view.

#include "ui/kit/Chips.h"
#include "ui/kit/Control.h"
#include "ui/kit/Layout.h"

#include <QPointer>
#include <QString>
#include <vector>

namespace kx {

class TKXLabel;

// One scope chip as the layout measures it: its width without the name it shows (padding, icon and the
// words around the name) and the width of the name in full.
struct TKXScopeChipWidths {
    double Fixed = 0;
    double Name = 0;
};

// How wide each chip's name may be when the chips share a row of that width with spacing between them.
// Names are whole when every chip fits. Otherwise the longest names are cut, evenly from the longest
// down, just so far that the chips fit in one row, but never below minName; a name shorter than the cut
// stays whole. When the chips do not fit even so, they wrap onto further rows with their names whole,
// a name cut only as far as its chip alone is wider than the row. A negative width: the chip is that
// much wider than the row even without its name, and its whole caption is cut by as much. No chip is
// ever left out, so the chosen one always shows.
std::vector<double> ScopeChipNameWidths(const std::vector<TKXScopeChipWidths>& chips, double width,
                                        double spacing, double minName);

// One chip: its key, its caption with "%s" where the name goes (or none), the name and an optional icon.
struct TKXScopeChip {
    QString Key;
    QString Caption;
    QString Name;
    QString Icon;
};

// The row: a caption on the left (desktop; none when empty) and the chips, which get names cut to the
// widths ScopeChipNameWidths gives for the room beside the caption; the row is as high as their rows.
// A child of its parent; main thread only.
class TKXScopeRow : public TKXControl, public IKXAutoHeight {
    Q_OBJECT
public:
    TKXScopeRow(QWidget* parent, const QString& caption, std::vector<TKXScopeChip> chips);

    TKXSegmented* Chips() const { return FChips; }
    // The chip captions as shown at the current width.
    QStringList Captions() const { return FCaptions; }
    double HeightForWidth(double width) override;

protected:
    void DoResized() override;

private:
    // Gives the chips the captions of that row width (made again only when they change).
    void Fit(double width);
    double ChipsWidth(double width) const;

    std::vector<TKXScopeChip> FChipDefs;
    std::vector<TKXScopeChipWidths> FWidths;
    QStringList FCaptions;
    double FCaptionWidth = 0;
    TKXSegmented* FChips;
};

} // namespace kx
