#pragma once
// The per-catalog tables behind AddSystemItems; each emits its catalog's items in production order.

#include "catalog/CatalogAdd.h"

namespace kx::catalogdata {

void AddVehicleTypeItems(const TCatalogAdd& add); // vehicle groups and types
void AddEnergyItems(const TCatalogAdd& add);
void AddMakeItems(const TCatalogAdd& add);
void AddCostCategoryItems(const TCatalogAdd& add);
void AddServiceItems(const TCatalogAdd& add);
void AddFluidItems(const TCatalogAdd& add);
void AddDeadlineTemplateItems(const TCatalogAdd& add);
void AddUsageItems(const TCatalogAdd& add);
void AddTireTypeItems(const TCatalogAdd& add);
void AddPaymentItems(const TCatalogAdd& add);
void AddDocTypeItems(const TCatalogAdd& add);
void AddPlateKindItems(const TCatalogAdd& add);
void AddBodyTypeItems(const TCatalogAdd& add);
void AddContactKindItems(const TCatalogAdd& add);
void AddEgClassItems(const TCatalogAdd& add);
void AddEmissionClassItems(const TCatalogAdd& add);

} // namespace kx::catalogdata
