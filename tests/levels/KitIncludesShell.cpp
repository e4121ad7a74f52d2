// Planted: a unit of the widget kit includes the shell's page base, which is built on the kit. This
// must not compile.
#include "ui/Page.h"
