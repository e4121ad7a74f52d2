#pragma once
// The "Spritpreise" block of the settings page: what the fuel prices offer, the address and key of
// the price service, the switches for sample prices and price-alarm notifications, the search position
// and a connection test.

namespace kx {

class TKXPage;

// The settings page's parameters that open it at the key field of the price service and at the
// search position: the object names of those fields (see TKXSettingsPage).
inline constexpr const char* KFuelKeyParam = "fuel_key";
inline constexpr const char* KFuelPlaceParam = "fuel_place";

// Appends the block to the page's body; its fields write the settings at once, and the switch for
// sample prices and a position taken from the map or the example place announce chSettings. Main
// thread only.
void BuildFuelSettingsSection(TKXPage& page);

} // namespace kx
