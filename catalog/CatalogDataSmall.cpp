#include "catalog/CatalogDataParts.h"

namespace kx::catalogdata {

void AddDeadlineTemplateItems(const TCatalogAdd&) {}
void AddUsageItems(const TCatalogAdd&) {}
void AddTireTypeItems(const TCatalogAdd&) {}
void AddPaymentItems(const TCatalogAdd&) {}
void AddDocTypeItems(const TCatalogAdd&) {}
void AddPlateKindItems(const TCatalogAdd&) {}
void AddBodyTypeItems(const TCatalogAdd&) {}
void AddContactKindItems(const TCatalogAdd&) {}
void AddEgClassItems(const TCatalogAdd&) {}
void AddEmissionClassItems(const TCatalogAdd&) {}

} // namespace kx::catalogdata
