#pragma once
// What the contact pages lend other pages: the call of a contact's number, the round call button on a
// row of another page, and the card of a vehicle's costs per workshop for the statistics page.

#include "core/Dates.h"

#include <QString>

class QWidget;

namespace kx {

class IKXShell;
class TKXCard;
class TKXPressable;

// Dials the phone number through the system's opener (TelLink of phone and country code). Nothing
// for a number without digits; when the opener refuses or fails, the shell (when there is one) shows
// "Kein Programm für Anrufe gefunden – Nummer: %s" with the number as typed. Answers whether the
// opener took the link. Main thread.
bool CallContactNumber(IKXShell* shell, const QString& phone, const QString& country);

// A round button size across in parent: a pale green circle with the icon in green. Main thread.
TKXPressable* CreateRoundIconButton(QWidget* parent, const QString& icon, double size);

// Adds a call button for the contact to the last child control of row (searched from the last child
// to the first), right-aligned and vertically centred. Nothing (false) without row, contact id or
// child control, for a missing or deleted contact, or one whose phone number holds no digits. The
// number is taken now; its click calls it through the shell of the page that holds the row (silently
// without one). Store errors pass on. Main thread.
bool AttachContactCall(QWidget* row, const QString& contactId);

// The card "Kosten je Werkstatt" in parent: the five contacts of the vehicle with the highest positive
// totals between from and to (inclusive), each with its amount in currency, its visits and a bar of its
// share of the largest total; a row opens the contact, the card's link the contacts page. Nothing
// (null) when no contact has costs there. Store errors pass on. Main thread.
TKXCard* CreateContactCostCard(QWidget* parent, IKXShell* shell, const QString& vehicleId,
                               const QString& currency, TDate from, TDate to);

// Gives the vehicle data sheet its call button (AttachContactCall on the sheet's row). Main thread,
// at start.
void InstallContactCallOnVehicleSheet();

} // namespace kx
