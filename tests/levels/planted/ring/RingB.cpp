// Planted for the include-ring check: RingB's source includes RingA, whose header includes RingB.
// Never compiled.
#include "planted/ring/RingA.h"
