/*
 * Passes the entry editor's questions about fuel prices and tyre links on to replaceable hooks,
 * and gives an empty result or does nothing where a hook is not set. Each hook set is a single
 * object handed out by reference, so what one page installs is seen by later calls.
 */
#include "pages/entries/EntryServices.h"

#include "ui/kit/Routines.h"

#include <QPointer>

namespace kx {

TKXFuelPriceHooks& FuelPriceHooks() {
    // Created on the first call, so installing hooks does not depend on the initialisation order
    // of other source files.
    static TKXFuelPriceHooks hooks;
    return hooks;
}

TKXTireLinkHooks& TireLinkHooks() {
    static TKXTireLinkHooks hooks;
    return hooks;
}

bool SplitStationParam(const QString& param, QString& base, QString& stationId) {
    static const QString KMarker = QStringLiteral(":station=");
    const qsizetype at = param.indexOf(KMarker);
    // A marker at index 0 would leave an empty base and counts as no marker. "new:station=42" has
    // it at 3 and gives "new" and "42".
    if (at < 1) {
        base = param;
        stationId.clear();
        return false;
    }
    base = param.left(at);
    stationId = param.mid(at + KMarker.size());
    return true;
}

bool CachedStationQuote(const QString& stationId, const QString& energyId, QString& name, Currency& price,
                        Currency& market) {
    name.clear();
    price = Currency();
    market = Currency();
    const auto& hook = FuelPriceHooks().CachedStationQuote;
    // A hook may have written some of the outputs before it returned false, so they are cleared
    // again below.
    if (!hook || !hook(stationId, energyId, name, price, market)) {
        name.clear();
        price = Currency();
        market = Currency();
        return false;
    }
    return true;
}

void FuelFetchQuote(QObject* owner, const QString& stationId, const QString& energyId,
                    TKXFuelQuoteHandler onResult) {
    if (!onResult)
        return;
    if (const auto& hook = FuelPriceHooks().FetchQuote) {
        hook(owner, stationId, energyId, std::move(onResult));
        return;
    }
    QueueToMain(owner, [onResult = std::move(onResult)] { onResult(TKXFuelQuote()); });
}

std::vector<TKXChoiceItem> FavoriteStationItems() {
    const auto& hook = FuelPriceHooks().FavoriteStations;
    return hook ? hook() : std::vector<TKXChoiceItem>();
}

void BuildEntryTireLink(TKXPage& page, TKXStack& parent, const TKXEntry& entry, TKXEntryTireLink& link) {
    if (const auto& hook = TireLinkHooks().BuildLink)
        hook(page, parent, entry, link);
}

} // namespace kx
