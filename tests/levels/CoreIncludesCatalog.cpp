// Planted: the store level includes the catalog, which is above it. This must not compile.
#include "catalog/App.h"
