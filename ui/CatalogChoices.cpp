/*
 * Turns the records of one catalog query into choice items, in the order the query returns them.
 */
#include "ui/CatalogChoices.h"

#include "catalog/App.h"
#include "core/Lang.h"
#include "ui/kit/Fields.h"

namespace kx {

void LoadCatalogChoices(TKXChoiceField& field, const QString& catalog, const QString& vehicleType,
                        const QString& vehicleId, bool allowEmpty) {
    // Cleared before the query, so an exception from Items cannot leave the choices of another
    // vehicle type standing.
    field.ClearItems();
    field.SetAllowEmpty(allowEmpty);
    std::vector<TKXChoiceItem> choices;
    for (const TKXCatalogItem& item :
         TKXApp::Current().Catalog().Items(catalog, vehicleType, vehicleId, false, IsEnglish()))
        choices.push_back(TKXChoiceItem{item.Id, item.Name, item.Level, item.Icon});
    field.SetItems(std::move(choices));
}

} // namespace kx
