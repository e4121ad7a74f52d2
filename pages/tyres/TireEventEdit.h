#pragma once
// The tyre event editor (route "tire_event_edit"): creates or edits one event of a tyre set (fitting,
// removal, tread check, storage, disposal, other) with date, counter reading, tread per wheel and note.
// Saving goes through the tyre event rule, which keeps the fitted set in step. What the route asks
// for and what a save refuses are pure functions below.

#include "core/Model.h"
#include "logic/Tires.h"
#include "ui/Page.h"

#include <QPointer>
#include <QString>
#include <optional>

namespace kx {

class TKXNumberField;
class TKXText;

// A route parameter: "new", "new:<set id>" or "new:<set id>:<kind>" for a new event (the kind as a
// number limited to 0 … 5, 2 when it is no number), else the id of a stored event.
struct TKXTireEventParam {
    bool IsNew = false;
    QString SetId;
    int Kind = tekTread;
    QString EventId;
};
TKXTireEventParam ParseTireEventParam(const QString& param);

// Readies an event for saving and answers why it cannot be saved (empty: it can): a set and a date
// are needed; disposals and other events keep no tread (zeroed here); the largest depth may not
// exceed 25 mm where tread rules apply (150 mm elsewhere); a tread check needs at least one depth.
QString PrepareTireEventForSave(TKXTireEvent& event, const TKXTreadLimits& limits);

// The hint under the kind chips.
QString TireEventKindHint(int kind);

class TKXTireEventEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXTireEventEditPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    double ContentMaxWidth() const override;
    // Edits stay: a change announced elsewhere does not rebuild the form.
    void DataChanged() override;

    void SaveClick();
    void DeleteClick();

    // The event as edited (none before the first build).
    const std::optional<TKXTireEvent>& Event() const { return FEvent; }
    bool IsNew() const { return FIsNew; }

private:
    void LoadEvent();
    void BuildKindCard();
    void BuildMainCard(TKXCounterKind counterKind);
    void BuildTreadCard();
    void UpdateStatus();
    // A new event's reading still pre-filled follows its date (TireReadingBefore); one typed stays.
    void FollowPrefill();
    TKXTreadLimits Limits() const;
    // Saves the event prepared for saving, then closes the editor.
    void Write(TKXTireEvent event);
    void Finish(const QString& toast);

    std::optional<TKXTireEvent> FEvent;
    std::optional<TKXVehicle> FVehicle;
    QString FSetKind;
    bool FIsNew = false;
    QPointer<TKXText> FStatus;
    QPointer<TKXNumberField> FCounterField;
    double FPrefill = -1; // the reading a new event was pre-filled with; -1 for a stored event
};

} // namespace kx
