#pragma once
// The tyre pieces of other pages: the tyre card of the vehicle data sheet, the offer to record a tyre
// change after a tyre-season deadline, and the tyre-set link of a tyre entry in the entry editor.
// Main thread only.

#include "core/Model.h"
#include "logic/EntrySave.h"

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

// The card "Reifensatz zuordnen" of a tyre entry in parent, which edits link (read from the stored
// entry the first time); nothing for other kinds. The entry editor reaches it through
// BuildEntryTireLink (pages/entries/EntryServices.h), which RegisterTiresPages points here. link must
// outlive the card (the editor page holds it).
void BuildEntryTireLinkCard(TKXPage& owner, TKXStack& parent, const TKXEntry& entry, TKXEntryTireLink& link);

} // namespace kx
