#pragma once
// Short texts about a fleet that the fleet page and the fleet report share: names of energy kinds and
// vehicle groups, idle times, energy quantities, vehicle counts and litre amounts.

#include "logic/Fleet.h"

#include <QString>

namespace kx {

// "Diesel", "Benzin" … in the UI language; "Sonstige Energie" for any other kind.
QString FleetEnergyName(TKXFleetEnergyKind kind);
// "Pkw", "Zweirad" … in the UI language; "Sonstige" for any other group.
QString VehicleGroupName(TKXVehicleGroup group);
// "seit 120 Tagen ohne Eintrag", or "noch keine Einträge" for a vehicle without any entry.
QString IdleText(const TKXFleetVehicle& vehicle);
// Litres as FormatLitres gives them; other units with one decimal below 100 and none from 100 on.
QString FleetEnergyQuantityText(const TKXFleetEnergy& energy);
// FleetEnergyQuantityText followed by the kind's name: "8.403,3 l Diesel".
QString NamedFleetEnergyQuantity(const TKXFleetEnergy& energy);
// "1 Fahrzeug", otherwise "%1 Fahrzeuge" (also for 0).
QString VehicleCountText(int count);

// Litres rounded to a tenth (ties to even) in the UI language's number format, without decimals when
// the tenth is 0: 1234.56 gives "1.234,6", 300.04 gives "300".
QString LitresNumber(double value);
// LitresNumber followed by " l".
QString FormatLitres(double value);

// Registers the German/English pairs of these texts. Main thread, at start.
void RegisterFleetLabelTexts();

} // namespace kx
