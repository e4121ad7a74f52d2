#pragma once
// The tyre change wizard (route "tire_change"): four steps record which set goes on (and where the
// removed set is stored), when and at which reading, the tread of the fitted set and the cost of the
// change, and save them together: the change of sets and, when asked for, its cost as a logbook
// entry. The step bar, the summary and the entry are pure functions below.

#include "core/Model.h"
#include "core/Money.h"
#include "logic/Tires.h"
#include "ui/Page.h"

#include <QPointer>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <optional>
#include <vector>

namespace kx {

class TKXNumberField;
class TKXText;

// The four segments of the step bar in a width of that many pixels and their colours: the steps up to
// step are done (the action colour), the others open.
struct TKXStepSegment {
    QRectF Rect;
    QRgb Color = 0;
};
std::vector<TKXStepSegment> StepBarSegments(double width, double height, int step);

// The progress of the wizard: four rounded segments. Paint only; takes no hits.
class TKXStepBar : public TKXControl {
    Q_OBJECT
public:
    explicit TKXStepBar(QWidget* parent = nullptr);
    int Step() const { return FStep; }
    void SetStep(int step);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FStep = 1;
};

// "Kind · Name" of a set; empty for an empty id or a set that cannot be loaded.
QString TireSetLabel(TKXRepo& repo, const QString& setId);

// What the wizard holds between its steps. A value.
struct TKXTireChangeValues {
    QString VehicleId;
    TKXCounterKind CounterKind = ckNone;
    QString MainCounterId;
    QString SetId;
    QString OldSetId;
    TDate Date = KNoDate;
    double Counter = 0; // 0: none
    TKXTread Tread;
    QString Storage;
    Currency Amount;
    bool CreateEntry = true;
};
// The summary sentence of the last step ("date: set will be fitted. old will be removed and stored").
QString TireChangeSummary(TKXRepo& repo, const TKXTireChangeValues& v);
// The cost entry of the change; none without the switch or without an amount above 0.
// categoryKnown tells whether the catalog has a category item.
std::optional<TKXEntry> TireChangeEntry(TKXRepo& repo, const TKXTireChangeValues& v,
                                        const std::function<bool(const QString&)>& categoryKnown);

class TKXTireChangePage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXTireChangePage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;
    double ContentMaxWidth() const override;
    // In the first step a new set made meanwhile is listed; later steps keep their form.
    void DataChanged() override;

    void NextClick();
    void BackClick();
    void SaveClick();
    void SelectSetClick(const QString& setId);

    int Step() const { return FStep; }
    const TKXTireChangeValues& Values() const { return FValues; }

private:
    void LoadData();
    // FLastCounter for the chosen date (TireReadingBefore, read from the store each time); the reading
    // still pre-filled follows it, one the user typed stays.
    void ReadReference();
    void ShowReference();
    void QueueRebuild();
    void BuildStepSet();
    void BuildStepWhen();
    void BuildStepTread();
    void BuildStepCost();
    void BuildButtons();
    // Writes the change and its cost entry, then closes the wizard.
    void Write();

    bool FLoaded = false;
    std::optional<TKXVehicle> FVehicle;
    double FLastCounter = 0;
    int FStep = 1;
    TKXTireChangeValues FValues;
    QPointer<TKXText> FStatus;
    QPointer<TKXNumberField> FCounterField; // step 2 only
    QPointer<TKXText> FReferenceNote;       // step 2 only
};

} // namespace kx
