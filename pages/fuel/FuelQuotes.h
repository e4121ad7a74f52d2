#pragma once
// The fuel price quotes the entry editor asks for: a station's name, current price and the market price
// to compare with, from the station cache or fetched in the background, and the favourite stations.

#include "pages/fuel/FuelPrices.h"

#include <vector>

namespace kx {

// From the station cache: true with the display name, the open station's price of the energy's fuel
// type and the last search's market average (both 0 when unknown); false for a station not cached.
bool StationQuoteFromCache(const QString& stationId, const QString& energyId, QString& name, Currency& price,
                           Currency& market);
// Asks the price service in the background; done runs on the main thread while owner lives. An energy
// without a fuel type gets the empty quote at once. A market average younger than 30 minutes of a
// cached station is taken as it is, else a nearby search around the station gives it.
void FetchStationQuote(QObject* owner, const QString& stationId, const QString& energyId,
                       TKXFuelQuoteHandler done);
// The favourite stations as choice items (key the station id, text the name and " · " place, icon "star").
std::vector<TKXChoiceItem> FavoriteStationChoices();
// Makes the entry editor use the three above.
void InstallFuelQuoteHooks();

} // namespace kx
