#pragma once
// The text pairs of online's units: each unit registers its own, RegisterOnlineTexts calls them all.

namespace kx {

// Registers the pairs of the levels below and of every unit of online. Main thread, at start; again
// is harmless.
void RegisterOnlineTexts();

void RegisterTrakkorApiTexts();

} // namespace kx
