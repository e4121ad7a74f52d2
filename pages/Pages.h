#pragma once
// The one call that registers the routes of every page unit with the route registry.

namespace kx {

// Registers the page classes of all page units. The program calls it once before the main window
// is created: registrations made only by static initialisers would be dropped by the linker when
// nothing else in their unit is referenced. Main thread.
void RegisterPages();

} // namespace kx
