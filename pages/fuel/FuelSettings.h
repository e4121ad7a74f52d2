#pragma once
// The "Spritpreise" block of the settings page: what the fuel prices offer, the switches for sample
// prices and price-alarm notifications, the search position and a connection test.

namespace kx {

class TKXPage;

// Appends the block to the page's body; its fields write the settings at once. Main thread only.
void BuildFuelSettingsSection(TKXPage& page);

} // namespace kx
