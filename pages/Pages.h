#pragma once
// The one call that registers the routes of every page unit with the route registry.

namespace kx {

// Registers the text pairs of the page units and of every level below them. Main thread, at start.
void RegisterPageTexts();

// Registers the page classes of all page units, and their texts. The program calls it once before the
// main window is created: registrations made only by static initialisers would be dropped by the linker
// when nothing else in their unit is referenced. Main thread.
void RegisterPages();

} // namespace kx
