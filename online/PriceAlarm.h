#pragma once
// KX.PriceAlarm: which favourite stations have reached their alarm price, once per station and day,
// and the texts of those alarms. The timer, the background fetch and the showing live in the ui level.

#include "core/Dates.h"
#include "core/Money.h"
#include "online/FuelPrices.h"

#include <QString>
#include <memory>
#include <vector>

namespace kx {

// One alarm to show.
struct TKXPriceAlarmHit {
    QString StationId;
    QString StationName;
    TKXFuelType FuelType = ftE10;
    Currency Price;
    Currency AlarmPrice;
    bool Demo = false; // sample prices
    QString Name;      // "kx_price_" + station id
    QString Title;
    QString Body;
};

// The favourites with an alarm price above 0 and a station id, in their order.
std::vector<TKXFavoriteStation> AlarmFavorites(const std::vector<TKXFavoriteStation>& favorites);
// The provider's prices of the alarm favourites' stations. Without provider or without any station id
// a failed result (fpNotFound, HTTP status 0); a provider that raises gives a failed result (fpServer
// with the exception's message) instead of the exception. Any thread.
TKXFuelResult FetchAlarmPrices(const std::shared_ptr<IKXFuelPriceProvider>& provider,
                               const std::vector<TKXFavoriteStation>& favorites);
// The favourite's name, else the station's name or brand, with the place added when the name does
// not contain it already; the station id when all are empty.
QString AlarmStationName(const TKXFavoriteStation& favorite, const TKXFuelStation& station);
// The alarms of the favourites whose open station's price is at or below the alarm price and that
// sent (entries "<station id>@yyyy-mm-dd" joined by ";") does not list for today. newSent receives
// today's entries of sent and the keys of the new hits, joined by ";"; entries of other days drop out.
// Texts in English when english is set; the titles carry the sample-price mark when demo is set.
std::vector<TKXPriceAlarmHit> AlarmHits(const std::vector<TKXFavoriteStation>& favorites,
                                        const std::vector<TKXFuelStation>& stations, const QString& sent,
                                        bool demo, bool english, TDate today, QString& newSent);

} // namespace kx
