#pragma once
// Planted for the include-ring check: RingA and RingB need each other. Never compiled.
#include "planted/ring/RingB.h"
