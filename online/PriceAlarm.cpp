/*
 * Turns favorite stations and their current prices into price alerts, at most one per station and
 * day. AlarmFavorites narrows the list, FetchAlarmPrices asks the provider for prices, and
 * AlarmHits compares them and builds the messages. The memory between runs is a text of
 * station@day entries: it comes in as sent and goes out as newSent, which the caller has to pass
 * in again next time.
 */
#include "online/PriceAlarm.h"

#include "core/Lang.h"

#include <exception>

namespace kx {

namespace {

QString Pick(bool english, const char* german, const char* englishText) {
    return QString::fromUtf8(english ? englishText : german);
}

QString PriceText(Currency price, bool english) {
    const TKXFormatSettings& fs = english ? EnglishFormatSettings() : GermanFormatSettings();
    return FormatNumber(RoundCurrency(price, 3).ToDouble(), 3, grNone, fs);
}

// Sent entries of today, each once (letter case ignored), in their order.
QStringList TodaysEntries(const QString& sent, const QString& daySuffix) {
    QStringList kept;
    for (const QString& entry : sent.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (entry.endsWith(daySuffix, Qt::CaseInsensitive) && !kept.contains(entry, Qt::CaseInsensitive))
            kept << entry;
    return kept;
}

} // namespace

std::vector<TKXFavoriteStation> AlarmFavorites(const std::vector<TKXFavoriteStation>& favorites) {
    std::vector<TKXFavoriteStation> withAlarm;
    for (const TKXFavoriteStation& f : favorites)
        if (f.AlarmPrice > Currency() && !f.StationId.isEmpty())
            withAlarm.push_back(f);
    return withAlarm;
}

TKXFuelResult FetchAlarmPrices(const std::shared_ptr<IKXFuelPriceProvider>& provider,
                               const std::vector<TKXFavoriteStation>& favorites) {
    QStringList ids;
    for (const TKXFavoriteStation& f : favorites)
        if (!f.StationId.isEmpty())
            ids << f.StationId;
    if (!provider || ids.isEmpty())
        return TKXFuelResult::Error(fpNotFound, 0, QString());
    try {
        // Exceptions end here as an fpServer result, so the caller has just one way of failure to
        // handle.
        return provider->Prices(ids);
    } catch (const std::exception& e) {
        return TKXFuelResult::Error(fpServer, 0, QString::fromUtf8(e.what()));
    } catch (...) {
        return TKXFuelResult::Error(fpServer, 0, QString());
    }
}

// The favorite's own texts win over the station's, and the brand stands in for a missing name. The
// place is added unless the name already has it: "Nord" and "Köln" give "Nord Köln", while "Nord
// Köln" stays as it is. With nothing set, the station's id is used.
QString AlarmStationName(const TKXFavoriteStation& favorite, const TKXFuelStation& station) {
    QString name = favorite.Name.trimmed();
    if (name.isEmpty())
        name = station.Name.trimmed();
    if (name.isEmpty())
        name = station.Brand.trimmed();
    QString place = favorite.Place.trimmed();
    if (place.isEmpty())
        place = station.Place.trimmed();
    if (!place.isEmpty() && !name.toLower().contains(place.toLower()))
        name = (name + QLatin1Char(' ') + place).trimmed();
    return name.isEmpty() ? station.Id : name;
}

std::vector<TKXPriceAlarmHit> AlarmHits(const std::vector<TKXFavoriteStation>& favorites,
                                        const std::vector<TKXFuelStation>& stations, const QString& sent,
                                        bool demo, bool english, TDate today, QString& newSent) {
    const QString daySuffix = QLatin1Char('@') + DateToIso(today);
    QStringList kept = TodaysEntries(sent, daySuffix);
    std::vector<TKXPriceAlarmHit> hits;
    for (const TKXFavoriteStation& f : favorites) {
        const QString key = f.StationId + daySuffix;
        if (kept.contains(key, Qt::CaseInsensitive))
            continue;
        TKXFuelStation station;
        // The skips from here on leave no entry, so a closed or missing station, or a price not
        // yet reached, is tested again on the next run that day.
        if (!FindStation(stations, f.StationId, station) || !station.IsOpen)
            continue;
        const TKXFuelType fuel = f.FuelType(ftE10);
        const Currency price = station.Price(fuel);
        if (!AlarmPriceReached(f, price))
            continue;
        TKXPriceAlarmHit hit;
        hit.StationId = f.StationId;
        hit.StationName = AlarmStationName(f, station);
        hit.FuelType = fuel;
        hit.Price = price;
        hit.AlarmPrice = f.AlarmPrice;
        hit.Demo = demo;
        hit.Name = QStringLiteral("kx_price_") + f.StationId;
        hit.Title = Pick(english, "Preisalarm", "Price alert");
        if (demo)
            hit.Title += Pick(english, " (Beispielpreise)", " (sample prices)");
        // All three texts go in with one arg call, so a percent sign in a station name is not
        // taken for a placeholder.
        hit.Body =
            Pick(english, "%1: %2 %3 € – unter deinem Alarmpreis", "%1: %2 €%3 – below your alert price")
                .arg(hit.StationName, FuelTypeText(fuel), PriceText(price, english));
        hits.push_back(std::move(hit));
        // Also prevents a second hit in this run when the list holds the station twice.
        kept << key;
    }
    // Set even without hits, which is how entries of earlier days drop out.
    newSent = kept.join(QLatin1Char(';'));
    return hits;
}

} // namespace kx
