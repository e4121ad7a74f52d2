#pragma once
// Planted for the include-ring check: the header RingA includes. Never compiled.
