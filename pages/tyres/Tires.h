#pragma once
// The tyre pages' shared pieces: the texts, colours and formats of tyre kinds, event kinds, tread
// status and tyre age; the vehicle and counter a tyre page works on; the tread input fields; the
// painted tread view; and the registration of the tyre routes and texts. Every number comes from the
// tyre logic (logic/Tires.h); these only present it. Main thread only.

#include "core/Model.h"
#include "core/Types.h"
#include "logic/Tires.h"
#include "ui/kit/Control.h"

#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kx {

class TKXGrid;
class TKXPage;
class TKXRectangle;
class TKXRepo;
class TKXText;

// ---- texts and colours ----------------------------------------------------------------------------

// "Sommer", "Winter", "Ganzjahr", "Spikes" for the built-in tyre types (ASCII case ignored), else the
// catalog's name of the key, else "Reifen".
QString TireKindText(const QString& tireTypeKey);
// Fill and text colour of a tyre type by its season.
void TireKindColors(const QString& tireTypeKey, QRgb& fill, QRgb& text);
// A rounded chip with the tyre icon and TireKindText, as wide as its text needs, in parent.
TKXRectangle* CreateTireKindChip(QWidget* parent, const QString& tireTypeKey);
// "Montage", "Demontage", "Profilmessung", "Einlagerung", "Entsorgung", else "Sonstiges".
QString TireEventKindText(int kind);
QString TireEventIcon(int kind);
// "3,5 mm": one decimal in the UI language's format.
QString MmText(double depth);
QString TreadStatusText(TKXDueStatus status);
QRgb TreadStatusColor(TKXDueStatus status);
// Whole years: "unter 1 Jahr", "1 Jahr", "%1 Jahre".
QString TireAgeText(double ageYears);
// The advice for an aged tyre; empty below the hint level.
QString TireAgeAdvice(TKXTireAgeLevel level);
// The sentence under the tread view: the smallest depth against the limits, or how to measure.
QString TreadSummaryText(const TKXTireSetSummary& summary);
// The sentence under tread input fields and its colour.
struct TKXTreadStatusLine {
    QString Text;
    QRgb Color = 0;
};
TKXTreadStatusLine TreadStatusLine(const TKXTread& tread, const TKXTreadLimits& limits);
// The Austrian note that a worn winter tyre no longer counts as one; empty when it does not apply.
QString AustrianWinterNote(const TKXTireSetSummary& summary);
// "Reifenalter … (DOT …): advice" for an aged tyre; empty below the hint level.
QString TireAgeNote(const TKXTireSetSummary& summary);

// ---- vehicle, counter and limits ------------------------------------------------------------------

// The live vehicle of the id, or of the current vehicle for an empty id; none when there is no such
// vehicle (a missing or deleted id never falls back to the current vehicle).
std::optional<TKXVehicle> LoadVehicleOrCurrent(TKXRepo& repo, const QString& vehicleId);
// The kind and id of the vehicle's main counter, as LoadVehicleInfo names it (the counter of the
// vehicle's main counter id); ckNone and an empty id without counters or without a vehicle id.
struct TKXTireCounter {
    TKXCounterKind Kind = ckNone;
    QString Id;
};
TKXTireCounter TireCounterOf(TKXRepo& repo, const QString& vehicleId);
// 1 for operating hours, else 0.
int CounterDecimals(TKXCounterKind kind);
// The caption of the distance a set has run: "Betriebsstunden" on a counter of operating hours, else
// "Laufleistung".
QString TireDistanceCaption(TKXCounterKind kind);
// "Vorderrad", "Hinterrad" for two wheels, else the four corner names.
QStringList WheelLabels(int wheels);
// Index 0 sets Fl, 1 Fr, 2 Rl, any other Rr.
void SetTreadValue(TKXTread& tread, int wheel, double depth);
// The limits of a vehicle (none: a car of the program's country, not heavy) for a tyre type and date.
TKXTreadLimits TreadLimitsForVehicle(const TKXVehicle* vehicle, const QString& tireTypeKey, TDate date);

// ---- form pieces ----------------------------------------------------------------------------------

// Receives a changed depth: the tread's wheel index (0 Fl, 1 Fr, 2 Rl, 3 Rr) and the depth in mm.
using TKXTreadValueProc = std::function<void(int wheel, double depth)>;
// One number field per wheel in a grid in parent; a two-wheeler's rear wheel is Rl. Empty input
// reports 0, a number its value (at least 0), other text nothing. context owns the handlers.
TKXGrid* BuildTreadFields(QWidget* parent, QObject* context, int wheels, const TKXTread& tread,
                          TKXTreadValueProc onValue);
// Writes TreadStatusLine into text; nothing for nullptr.
void UpdateTreadStatus(TKXText* text, const TKXTread& tread, const TKXTreadLimits& limits);

// ---- tread view -----------------------------------------------------------------------------------

// Where the tread view paints its parts, in its own coordinates. A value.
struct TKXTreadViewGeometry {
    struct TCard {
        QRectF Rect;
        int Wheel = 0; // index into the tread: 0 Fl, 1 Fr, 2 Rl, 3 Rr
    };
    QRectF Body;
    double BodyRadius = 0;
    std::vector<QRectF> Panels; // four wheels only
    std::vector<double> PanelRadii;
    std::vector<QPointF> Wheels;
    std::vector<TCard> Cards; // in the order of WheelLabels
};
// Two wheels: a narrow body with the front card left and the rear card right; else a car seen from
// above with a card at each corner.
TKXTreadViewGeometry TreadViewLayout(double width, double height, int wheels);
// The depth of a tread's wheel index.
double TreadDepth(const TKXTread& tread, int wheel);

// A car or two-wheeler seen from above with a card per wheel: caption, depth and, where the limits
// apply, the status word, in the status colours. 196 high and four wheels when created. Paint only;
// a click handler makes it a button. A child of its parent; main thread only.
class TKXTreadView : public TKXControl {
    Q_OBJECT
public:
    explicit TKXTreadView(QWidget* parent = nullptr);

    void Setup(const TKXTread& tread, const TKXTreadLimits& limits, int wheels);
    const TKXTread& Tread() const { return FTread; }
    const TKXTreadLimits& Limits() const { return FLimits; }
    int Wheels() const { return FWheels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawWheelCard(QPainter& painter, const QRectF& rect, const QString& caption, double depth);

    TKXTread FTread;
    TKXTreadLimits FLimits;
    int FWheels = 4;
};

// ---- registration ---------------------------------------------------------------------------------

// Registers the tyre routes ("tires", "tireset_edit", "tire_event_edit", "tire_change"), the tyre
// card of the vehicle data sheet and the tyre link of the entry editor. Main thread, at start.
void RegisterTiresPages();
// Registers the German/English pairs of the tyre pages. Main thread, at start.
void RegisterTiresTexts();

} // namespace kx
