#pragma once
// The tyre pieces of other pages: the tyre card of the vehicle data sheet, the offer to record a tyre
// change after a tyre-season deadline, and the tyre-set link of a tyre entry in the entry editor.
// Main thread only.

#include "core/Model.h"

#include <QObject>
#include <QString>

class QWidget;

namespace kx {

class IKXShell;
class TKXPage;
class TKXRepo;
class TKXStack;

// The tyre section of the vehicle data sheet in parent: the fitted set with its tread, or how many
// sets there are, leading to the tyres page. Nothing for a vehicle type without tyres.
void BuildVehicleTireCard(IKXShell* shell, QWidget* parent, const TKXVehicle& vehicle);

// After a tyre-season deadline ("dl.tires_winter", "dl.tires_summer", ASCII case ignored) was completed
// for a current vehicle with tyres: queues the question whether to record the tyre change now, with
// message in front, and answers true (the caller shows no message of its own). Otherwise false.
bool OfferTireChange(IKXShell* shell, const QString& templateKey, const QString& message);
// The question OfferTireChange asks: message trimmed, with a "." unless it ends in "!", "." or "?".
QString TireChangeQuestion(const QString& message);

// The tyre link of the entry being edited: one per entry editor page, for its whole life.
class TKXTireLinkState : public QObject {
    Q_OBJECT
public:
    explicit TKXTireLinkState(QObject* owner);

    bool Loaded = false;
    QString SetId; // empty: "nicht zuordnen"
    int Kind = 5;  // a tyre event kind; 5: cost only
    QString EventId;
};
// The owner's link state, created (kind 5) on first use.
TKXTireLinkState& TireLinkStateOf(QObject* owner);

// The card "Reifensatz zuordnen" of a tyre entry in parent; nothing for other kinds. The entry
// editor reaches it through BuildEntryTireLink (pages/EntryServices.h), which RegisterTiresPages points here.
void BuildEntryTireLinkCard(TKXPage& owner, TKXStack& parent, const TKXEntry& entry);
// Writes the link of state for the saved entry: a chosen set gets (or keeps) the linking event with
// the entry's date and reading, through the tyre event rule; without a set the event is deleted (cost
// only) or loses its link. A stored event that was deleted meanwhile counts as none. Nothing when the
// state was never loaded or the entry has no id. Repository errors pass on. Updates state.EventId.
void WriteEntryTireLink(TKXRepo& repo, TKXTireLinkState& state, const TKXEntry& entry);
// WriteEntryTireLink with the owner page's state, inside the entry's save (SaveEntryTireLink).
void SaveEntryTireLinkOf(TKXPage& owner, const TKXEntry& entry);

} // namespace kx
