#pragma once
// What the fuel price pages share: background provider calls whose results reach only a page that still
// lives, the station cache and market statistics of the last search, the search position and provider
// from the settings, the fuel type of the current vehicle, small display functions and the price view.

#include "core/Dates.h"
#include "core/Money.h"
#include "core/Types.h"
#include "online/FuelComplaint.h"
#include "online/FuelPrices.h"
#include "pages/entries/EntryServices.h"
#include "ui/kit/Control.h"
#include "ui/kit/Routines.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

namespace kx {

class TKXCard;
class TKXRectangle;
class TKXStack;

// ---- background runs ----

// The ticket of one background run: a child of the object that started it (normally the page), so it
// goes with that object; a result is handed back only while its guard is registered with its serial.
// Main thread only.
class TKXAsyncGuard : public QObject {
    Q_OBJECT
public:
    explicit TKXAsyncGuard(QObject* owner);
    ~TKXAsyncGuard() override;
    qint64 Serial() const { return FSerial; }

private:
    qint64 FSerial = 0;
};

// The guard is registered and carries that serial (a freed guard's memory reused by a new guard is
// told apart by its serial). Main thread only.
bool GuardIsCurrent(const TKXAsyncGuard* guard, qint64 serial);

// The result handed back when a work function raised: a failure carrying the exception's text.
void SetWorkFailure(TKXFuelResult& result, const QString& detail);
void SetWorkFailure(TKXFuelQuote& quote, const QString& detail);
void SetWorkFailure(TKXComplaintResult& result, const QString& detail);
struct TKXFuelPageData;
void SetWorkFailure(TKXFuelPageData& data, const QString& detail);

// Starts a task on the fuel pages' thread pool. Any thread.
void StartFuelTask(std::function<void()> task);
// Waits at most ms for every started task to end; true when none runs any more. The program's end
// waits too, so no task outlives the window.
bool WaitForFuelTasks(int ms);

// The exception's own message for the user (its translated text, or the text of a foreign one), without
// a heading of its own: it follows the service's text in brackets.
QString FuelErrorText(const std::exception_ptr& error);

// Runs work on a pool thread and done with its result on the main thread, only while owner lives.
// Work that raises hands done a failure (SetWorkFailure), never a value that reads as success.
struct TKXFuelAsync {
    template <class T>
    static void Run(QObject* owner, std::function<T()> work, std::function<void(const T&)> done) {
        // The task touches the guard only through the registry check on the main thread.
        TKXAsyncGuard* guard = new TKXAsyncGuard(owner);
        const qint64 serial = guard->Serial();
        StartFuelTask([guard, serial, work = std::move(work), done = std::move(done)] {
            T result{};
            try {
                result = work();
            } catch (...) {
                result = T{};
                SetWorkFailure(result, FuelErrorText(std::current_exception()));
            }
            QueueToMain(nullptr, [guard, serial, result = std::move(result), done] {
                if (!GuardIsCurrent(guard, serial))
                    return;
                const std::unique_ptr<TKXAsyncGuard> freeAfter(guard);
                RunGuarded(guard->parent(), "fuel price result", [&] { done(result); });
            });
        });
    }
};

// Calls fetch; an exception becomes a failed result (fpBadResponse, HTTP 0) whose message is the
// status text followed by the exception's text in parentheses. Any thread.
TKXFuelResult FetchSafely(const std::function<TKXFuelResult()>& fetch);

// ---- settings, provider, position ----

// Reads the application context's settings. Any thread (the context locks).
TKXSettingGetter AppSettingGetter();
// The shared provider (live or sample prices by the setting fuel_demo).
std::shared_ptr<IKXFuelPriceProvider> PageFuelProvider();

struct TKXFuelPos {
    double Lat = 0, Lng = 0;
    bool Valid = false;
};
// Both settings read as numbers (comma or point), |lat| <= 90, |lng| <= 180 and not both 0.
bool ReadFuelPos(const QString& latKey, const QString& lngKey, TKXFuelPos& pos);
// fuel_lat/fuel_lng, else fuel_last_lat/fuel_last_lng.
TKXFuelPos FuelPosFromSettings();

// The town the pages offer when no position is set, with its coordinates to two decimals.
struct TKXExamplePlace {
    const char* Name;
    double Lat, Lng;
};
inline constexpr TKXExamplePlace KExamplePlace{"Kassel", 51.32, 9.50};
// Writes the example place as the search position and announces chSettings.
void WriteExamplePosition();

// The fuel type whose prices stand for the current vehicle's energy, with the note about an
// approximation or missing price data; false without current vehicle or without price data.
bool VehicleFuelType(TKXFuelType& type, QString& note);

// ---- station cache and market of the last search (main thread only) ----

// Every station seen during this run, by exact id.
QHash<QString, TKXFuelStation>& FuelStationCache();
// Price-only records update prices and open state of known stations; a record without distance keeps
// the known distance; anything else replaces.
void MergeStationCache(const std::vector<TKXFuelStation>& stations);
TKXMarketStats LastMarketStats(TKXFuelType type);
TDateTime LastMarketStamp(TKXFuelType type);
void StoreMarketStats(TKXFuelType type, const TKXMarketStats& stats, TDateTime stamp);
// Empties the cache and the market statistics (tests; the program never does).
void ResetFuelPageState();

// The answer of one load of the nearby page.
struct TKXFuelPageData {
    TKXFuelResult Nearby;
    TKXFuelResult Favs;
};

// ---- display ----

// With sample prices: a marked line with the sample provider's own text, where prices are shown first
// (list, station); nothing for real prices.
void AddSampleNotice(QWidget* parent, const IKXFuelPriceProvider& provider);
// The text of a station's map marker: with sample prices the marker says so.
QString MarkerPriceText(const QString& text, bool sample);

// The pattern with each "%s" or "%d" replaced by the next value, in order.
QString FuelFormat(QString pattern, std::initializer_list<QString> values);
// The time of day of a moment, "hh:nn".
QString HourMinuteText(TDateTime moment);
// "1,789" / "1.789"; "–" for 0 or less.
QString PriceText(Currency price);
// "gerade eben", "vor 5 Min.", "vor 3 Std." or the date; empty for no stamp.
QString PriceAgeText(TDateTime stamp);
QString FuelTypeShortText(TKXFuelType type);
// "2,4 km"; empty for an unknown distance.
QString DistanceText(double km);
// "Schließt in 12 Min.", "Öffnet morgen 06:00" …, with its colour; empty when neither applies.
QString OpeningStateText(const TKXFuelStation& station, QRgb& color);
TKXDueStatus LevelDueStatus(TKXPriceLevel level);
// The level badge of an open station (none for an unknown level), or the grey "geschlossen" badge.
TKXRectangle* LevelBadge(QWidget* parent, bool open, TKXPriceLevel level);
// The data-source logo, height high.
TKXControl* SourceLogoImage(QWidget* parent, double height);
// The data-source block under price lists.
void AddPriceAttribution(QWidget* parent, const IKXFuelPriceProvider& provider);
// The data-source logo as a picture (drawn once). Main thread.
const QImage& FuelLogoImage();

// A painted price: the last (thousandth) digit raised and smaller, then a small euro sign; a dash for
// no price. Colour and size are the caller's. Main thread only.
class TKXPriceView : public TKXControl {
    Q_OBJECT
public:
    explicit TKXPriceView(QWidget* parent = nullptr);
    void Setup(Currency price, QRgb color, bool alignRight, double size);
    Currency Price() const { return FPrice; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Currency FPrice;
    QRgb FColor;
    double FSize = 24;
    bool FAlignRight = true;
};

// Registers the fuel pages' routes ("fuelprices", "fuelstation", "fuelcomplaint") and installs their
// price quotes for the entry editor. Main thread, at start.
void RegisterFuelPricePages();
void RegisterFuelPageTexts();

} // namespace kx
