#include "catalog/CatalogData.h"

#include "catalog/CatalogDataParts.h"

namespace kx {

namespace catalogdata {
void AddVehicleTypeItems(const TCatalogAdd&) {}
void AddEnergyItems(const TCatalogAdd&) {}
} // namespace catalogdata

void AddSystemItems(const TCatalogAdd& add) {
    using namespace catalogdata;
    using TProducer = void (*)(const TCatalogAdd&);
    for (const TProducer produce :
         {AddVehicleTypeItems, AddMakeItems, AddEnergyItems, AddCostCategoryItems, AddServiceItems,
          AddFluidItems, AddDeadlineTemplateItems, AddUsageItems, AddTireTypeItems, AddPaymentItems,
          AddDocTypeItems, AddPlateKindItems, AddBodyTypeItems, AddContactKindItems, AddEgClassItems,
          AddEmissionClassItems})
        produce(add);
}

} // namespace kx
