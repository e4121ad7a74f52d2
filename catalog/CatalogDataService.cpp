/*
 * Defines the service and fluid functions, which add no items.
 */
#include "catalog/CatalogDataParts.h"

namespace kx::catalogdata {

void AddServiceItems(const TCatalogAdd&) {}
void AddFluidItems(const TCatalogAdd&) {}

} // namespace kx::catalogdata
