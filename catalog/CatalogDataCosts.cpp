#include "catalog/CatalogDataParts.h"

namespace kx::catalogdata {

void AddCostCategoryItems(const TCatalogAdd&) {}

} // namespace kx::catalogdata
