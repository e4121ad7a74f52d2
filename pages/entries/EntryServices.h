#pragma once
// What the entry editor asks of the fuel price pages (station cache, price quote, favourite stations)
// and of the tyre pages (the card of a tyre entry's tyre-set link): hooks that those pages install when
// they join the program. Until then the stand-ins answer "nothing known", so the editor works without them.

#include "core/Model.h"
#include "core/Money.h"
#include "logic/EntrySave.h"
#include "ui/Page.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

class TKXPage;
class TKXStack;

// A filling station's current price as the fuel price service answers it. A value.
struct TKXFuelQuote {
    bool Ok = false;
    QString Message; // the error text when not Ok; empty: no price data for the energy
    QString StationId;
    QString StationName;
    Currency Price;      // per unit; 0: none (a closed station)
    Currency Market;     // the market average per unit; 0: none
    bool Approx = false; // the price of a substitute fuel type
};

using TKXFuelQuoteHandler = std::function<void(const TKXFuelQuote& quote)>;

// The fuel price pages' side of the editor. Every hook may be empty, which means "nothing known".
struct TKXFuelPriceHooks {
    // The station cache: true with the display name, the current price for the energy's fuel type
    // (0 when none) and the cached market average (0 when none) when the station is cached.
    std::function<bool(const QString& stationId, const QString& energyId, QString& name, Currency& price,
                       Currency& market)>
        CachedStationQuote;
    // Fetches the station's current price in the background and hands the quote to onResult on the
    // main thread, but only while owner lives. An energy without a fuel type of the service answers
    // at once with an empty quote (not Ok, no message).
    std::function<void(QObject* owner, const QString& stationId, const QString& energyId,
                       TKXFuelQuoteHandler onResult)>
        FetchQuote;
    // The favourite stations: key = station id, text = name (" · " and the place when known), icon "star".
    std::function<std::vector<TKXChoiceItem>()> FavoriteStations;
};

// The tyre pages' side of the editor: the card "Reifensatz zuordnen" of a tyre entry, which edits the
// editor's tyre link; the entry's save writes that link (logic/EntrySave.h).
struct TKXTireLinkHooks {
    std::function<void(TKXPage& page, TKXStack& parent, const TKXEntry& entry, TKXEntryTireLink& link)>
        BuildLink;
};

// The installed hooks (empty until a page unit installs its own). Main thread.
TKXFuelPriceHooks& FuelPriceHooks();
TKXTireLinkHooks& TireLinkHooks();

// Splits a page parameter at the first ":station=" that starts at the second character or later:
// base is the text before it and stationId the text after it (true). Otherwise base is the whole
// parameter and stationId empty (false).
bool SplitStationParam(const QString& param, QString& base, QString& stationId);

// The hooks, or their stand-ins when none is installed.
bool CachedStationQuote(const QString& stationId, const QString& energyId, QString& name, Currency& price,
                        Currency& market);
// Without an installed service the quote is empty (not Ok, no message) and arrives on a later turn of
// the main thread, as a real answer would; dropped when owner is gone by then.
void FuelFetchQuote(QObject* owner, const QString& stationId, const QString& energyId,
                    TKXFuelQuoteHandler onResult);
std::vector<TKXChoiceItem> FavoriteStationItems();
void BuildEntryTireLink(TKXPage& page, TKXStack& parent, const TKXEntry& entry, TKXEntryTireLink& link);

} // namespace kx
