#pragma once
// The "Spritpreise" block of the settings page: what the fuel prices offer, the address and key of
// the price service, the switches for sample prices and price-alarm notifications, the search position
// and a connection test.

namespace kx {

class TKXPage;

class TKXTextField;

// The settings page's parameter that opens it at the key field of the price service.
inline constexpr const char* KFuelKeyParam = "fuel_key";

// Appends the block to the page's body; its fields write the settings at once. Returns the key field
// of the price service. Main thread only.
TKXTextField* BuildFuelSettingsSection(TKXPage& page);

} // namespace kx
