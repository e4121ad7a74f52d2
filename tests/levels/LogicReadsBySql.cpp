// Planted: the record logic reads records by a statement of its own instead of asking core by name.
// This must not compile.
#include "core/RowQuery.h"
