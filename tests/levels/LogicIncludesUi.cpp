// Planted: the record logic includes the widget kit, which is above it. This must not compile.
#include "ui/kit/Theme.h"
