#pragma once
// Choice fields filled from the pick-list catalogs.

#include <QString>

namespace kx {

class TKXChoiceField;

// Replaces the items of field with the visible items of a catalog for the vehicle type and vehicle,
// named in the UI language; an empty choice is offered when allowEmpty. The chosen key stays. Store
// errors pass on (the field is then left without items).
void LoadCatalogChoices(TKXChoiceField& field, const QString& catalog, const QString& vehicleType,
                        const QString& vehicleId, bool allowEmpty);

} // namespace kx
