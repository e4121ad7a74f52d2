#include "catalog/CatalogDataParts.h"

namespace kx::catalogdata {

void AddMakeItems(const TCatalogAdd&) {}

} // namespace kx::catalogdata
