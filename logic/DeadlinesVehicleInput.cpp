// KX.Deadlines: the facts of a stored vehicle for the inspection rules.

#include "core/DeadlineRows.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "logic/Deadlines.h"
#include "logic/DeadlinesRules.h"

#include <algorithm>
#include <iterator>

namespace kx {

namespace {

// Plate-kind catalog keys in the order of TKXPlateKind.
const char* const KPlateKindKeys[] = {"pk.regular",         "pk.season",    "pk.historic", "pk.electric",
                                      "pk.interchangeable", "pk.insurance", "pk.green",    "pk.red",
                                      "pk.short_term",      "pk.none"};

// The position in KPlateKindKeys is used directly as the enum value. The static_assert notices a
// missing key, but not two keys in the wrong order. An unknown key counts as a regular plate.
TKXPlateKind PlateKindOf(const QString& plateTypeId) {
    static_assert(std::size(KPlateKindKeys) == pkNone + 1);
    for (int kind = pkRegular; kind <= pkNone; ++kind)
        if (deadlines::SameAscii(plateTypeId, QString::fromLatin1(KPlateKindKeys[kind])))
            return static_cast<TKXPlateKind>(kind);
    return pkRegular;
}

bool ValidInputMonth(int month) {
    return month >= 1 && month <= 12;
}

// The latest of a done inspection reminder, an inspection cost entry and the vehicle's own field.
TDate LastInspectionOf(TKXRepo& repo, const TKXVehicle& vehicle) {
    // A source without a date can't win the maximum, and KNoDate in the list is the lower bound
    // when none of the three has one.
    const TDate reminderDone = LastDoneInspectionReminder(repo.Store(), vehicle.Id);
    const TDate inspectionCost = LastInspectionCostDate(repo.Store(), vehicle.Id);
    return std::max({reminderDone, inspectionCost, vehicle.LastInspection, KNoDate});
}

} // namespace

// A null vehicle gives the default input and no database access.
TKXHuInput HuInputOf(TKXRepo& repo, const TKXVehicle* vehicle) {
    TKXHuInput input;
    if (!vehicle)
        return input;
    input.Country = vehicle->Country;
    input.VehicleTypeKey = vehicle->VehicleTypeId;
    input.FirstRegistration = vehicle->FirstReg;
    // The national mass takes precedence. If neither is known the value stays without a positive
    // mass, which the rules answer with an assumed one.
    input.MassTotalKg = vehicle->MassTotalNat > 0 ? vehicle->MassTotalNat : vehicle->MassTotalTech;
    input.VmaxKmh = vehicle->Vmax;
    input.EgClass = vehicle->EgClass;
    input.Taxi = deadlines::SameAscii(vehicle->VehicleTypeId, u"vt.car_taxi");
    input.Ambulance = vehicle->Ambulance;
    input.RentalWithoutDriver = vehicle->RentalSelf;
    input.RentalLongTerm = vehicle->RentalSelf && vehicle->RentalLongTerm;
    input.AtReplacementPlate = vehicle->AtReplacementPlate;
    input.PlateKind = PlateKindOf(vehicle->PlateTypeId);
    // Both months must be valid; a half-filled season is ignored as a whole.
    if (ValidInputMonth(vehicle->SeasonFrom) && ValidInputMonth(vehicle->SeasonTo)) {
        input.SeasonFromMonth = vehicle->SeasonFrom;
        input.SeasonToMonth = vehicle->SeasonTo;
        // Only a regular plate turns seasonal. A historic plate with season months must stay
        // historic, because the Swiss rules choose the veteran class by it.
        if (input.PlateKind == pkRegular)
            input.PlateKind = pkSeason;
    }
    input.LastInspection = LastInspectionOf(repo, *vehicle);
    return input;
}

} // namespace kx
