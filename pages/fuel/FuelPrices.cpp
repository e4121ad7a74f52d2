/*
 * Gives the fuel pages their shared groundwork: background tasks, the search position and fuel
 * type from settings and vehicle, remembered stations and market figures, and the texts and badges
 * for prices, ages and opening times. Work runs on one private thread pool; a guard and its serial
 * tell whether the object that asked for it still exists when the answer arrives. FetchSafely
 * turns exceptions into failed results, so a caller handles them like a bad response. Guards,
 * station cache and market figures are static state without locks, so they have to be used from
 * one thread.
 */
#include "pages/fuel/FuelPrices.h"

#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "logic/SettingsSave.h"
#include "online/FuelDemo.h"
#include "pages/fuel/FuelPricesLook.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Layout.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <cmath>
#include <unordered_map>

namespace kx {

namespace {

// Guards that are still alive, with their serial. Main thread only.
std::unordered_map<const TKXAsyncGuard*, qint64>& GuardRegistry() {
    static std::unordered_map<const TKXAsyncGuard*, qint64> registry;
    return registry;
}

// Counts up with each new guard and is never reset, so no two guards of a run share a serial.
qint64 GNextSerial = 0;

// Both arrays are indexed by the fuel type's enum value, which therefore has to stay below
// KFuelTypeCount.
struct TMarketState {
    std::array<TKXMarketStats, KFuelTypeCount> Stats{};
    std::array<TDateTime, KFuelTypeCount> Stamps{};
};

TMarketState& Market() {
    static TMarketState state;
    return state;
}

void WaitAtExit() {
    // -1 sets no time limit, so a task that hangs also holds up the program's end.
    WaitForFuelTasks(-1);
}

QThreadPool& FuelPool() {
    // The static initialiser creates the pool and registers the exit routine once, at first use.
    // The pool is never deleted; WaitAtExit does the waiting that its destructor would otherwise
    // do.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(4);
        // The program's end waits for running tasks before the application object goes.
        qAddPostRoutine(WaitAtExit);
        return made;
    }();
    return *pool;
}

QString FuelBadResponseText(const QString& detail) {
    return FuelStatusText(fpBadResponse, 0) + QStringLiteral(" (") + detail + QLatin1Char(')');
}

bool IsPriceOnly(const TKXFuelStation& station) {
    // Such an entry carries prices and the open state only; MergeStationCache must not let it wipe
    // out known station details.
    return station.Name.isEmpty() && station.Street.isEmpty();
}

} // namespace

// ---- background runs ----

TKXAsyncGuard::TKXAsyncGuard(QObject* owner) : QObject(owner) {
    // The owner is the QObject parent and deletes the guard along with itself. The destructor then
    // removes the entry, which makes the serials held by running tasks invalid.
    FSerial = ++GNextSerial;
    GuardRegistry()[this] = FSerial;
}

TKXAsyncGuard::~TKXAsyncGuard() {
    GuardRegistry().erase(this);
}

bool GuardIsCurrent(const TKXAsyncGuard* guard, qint64 serial) {
    if (!guard)
        return false;
    // The pointer is only a lookup key and is never dereferenced, so it may dangle. The address
    // alone would not do, since a new guard can get the memory of a deleted one: if serial 7 is
    // gone and 8 now lives at the same address, a late answer carrying 7 is still refused.
    const auto found = GuardRegistry().find(guard);
    return found != GuardRegistry().end() && found->second == serial;
}

void SetWorkFailure(TKXFuelResult& result, const QString& detail) {
    result = TKXFuelResult::Error(fpBadResponse, 0, FuelBadResponseText(detail));
}

void SetWorkFailure(TKXFuelQuote& quote, const QString& detail) {
    // Only the flag and the message change; other fields of the quote keep what they held before
    // the failure.
    quote.Ok = false;
    quote.Message = FuelBadResponseText(detail);
}

void SetWorkFailure(TKXComplaintResult& result, const QString& detail) {
    result.Ok = false;
    result.HttpStatus = 0;
    result.Message = FuelBadResponseText(detail);
}

void SetWorkFailure(TKXFuelPageData& data, const QString& detail) {
    // One failure of the whole load marks both halves, so neither the nearby list nor the
    // favourites can pass for a successful answer.
    SetWorkFailure(data.Nearby, detail);
    SetWorkFailure(data.Favs, detail);
}

void StartFuelTask(std::function<void()> task) {
    // Up to four tasks run at once and further ones queue. The task runs off the main thread, so
    // it must not touch widgets, and it has to catch its own exceptions: one that escapes a pool
    // thread ends the program.
    FuelPool().start(std::move(task));
}

bool WaitForFuelTasks(int ms) {
    // Answers false when the time ran out with tasks still running.
    return FuelPool().waitForDone(ms);
}

QString FuelErrorText(const std::exception_ptr& error) {
    // The exception's own message: the service's text before it already says that something failed.
    if (!error)
        return {};
    // Rethrowing is the way to get at the type behind an exception_ptr. The program's own type
    // comes first because it brings a user message; the last branch takes thrown values that are
    // not exceptions of the standard library.
    try {
        std::rethrow_exception(error);
    } catch (const EKXError& own) {
        return own.UserMessage();
    } catch (const std::exception& foreign) {
        return QString::fromUtf8(foreign.what());
    } catch (...) {
        return UserMessageOf(std::current_exception());
    }
}

TKXFuelResult FetchSafely(const std::function<TKXFuelResult()>& fetch) {
    try {
        return fetch();
    } catch (...) {
        TKXFuelResult failed;
        SetWorkFailure(failed, FuelErrorText(std::current_exception()));
        return failed;
    }
}

// ---- settings, provider, position ----

TKXSettingGetter AppSettingGetter() {
    // The setting is read at each call, so a getter that is kept also sees later changes.
    return [](const QString& key, const QString& def) { return TKXApp::Current().Setting(key, def); };
}

std::shared_ptr<IKXFuelPriceProvider> PageFuelProvider() {
    return FuelPriceProvider(AppSettingGetter());
}

bool ReadFuelPos(const QString& latKey, const QString& lngKey, TKXFuelPos& pos) {
    // Reset first, so that a failure leaves an invalid position and not the caller's previous one.
    pos = TKXFuelPos();
    TKXApp& app = TKXApp::Current();
    double lat = 0, lng = 0;
    if (!TryParseDecimal(app.Setting(latKey), lat) || !TryParseDecimal(app.Setting(lngKey), lng))
        return false;
    // Zero for both values counts as unset, while a single zero is a real coordinate: 0 / 10
    // passes, 0 / 0 and 91 / 10 do not.
    if (std::abs(lat) > 90 || std::abs(lng) > 180 || (lat == 0 && lng == 0))
        return false;
    pos = {lat, lng, true};
    return true;
}

TKXFuelPos FuelPosFromSettings() {
    TKXFuelPos pos;
    // The pairs are tried as a whole: if just one value of the first pair is unusable, both come
    // from the last position, so the two places never mix. When both pairs fail, the result is the
    // reset, invalid position.
    if (!ReadFuelPos(QStringLiteral("fuel_lat"), QStringLiteral("fuel_lng"), pos))
        ReadFuelPos(QStringLiteral("fuel_last_lat"), QStringLiteral("fuel_last_lng"), pos);
    return pos;
}

void WriteExamplePosition() {
    // These are the keys FuelPosFromSettings tries first, so the example place takes precedence
    // over a stored last position.
    SaveSettings(TKXApp::Current(), {{QStringLiteral("fuel_lat"), FormatDecimals(6, KExamplePlace.Lat)},
                                     {QStringLiteral("fuel_lng"), FormatDecimals(6, KExamplePlace.Lng)}});
}

bool VehicleFuelType(TKXFuelType& type, QString& note) {
    // Answers true only when the type was derived from the vehicle; otherwise it stays at this
    // default. The note is independent of that: it can explain an approximation on true, or a fuel
    // without prices on false.
    type = ftE10;
    note.clear();
    TKXApp& app = TKXApp::Current();
    const QString vehicleId = app.CurrentVehicleId();
    if (vehicleId.isEmpty())
        return false;
    QString energyId;
    TKXFuelType found = ftE10;
    bool approx = false;
    const std::vector<TKXTank> tanks = app.Repo().TanksOf(vehicleId);
    // The first tank whose energy has a price type wins, so a vehicle with a tank for an unpriced
    // energy listed before a petrol tank still gets the petrol price.
    for (const TKXTank& tank : tanks)
        if (FuelTypeForEnergy(tank.EnergyId, found, approx)) {
            energyId = tank.EnergyId;
            break;
        }
    // No tank has a price type; the first one's energy is kept so that the note can name it.
    if (energyId.isEmpty() && !tanks.empty())
        energyId = tanks.front().EnergyId;
    if (energyId.isEmpty()) {
        // Reached when no tank yields an energy. The catalogue's default for the vehicle type
        // stands in, with an empty type if the vehicle cannot be loaded.
        const std::optional<TKXVehicle> vehicle = app.Repo().LoadVehicle(vehicleId);
        energyId = app.Catalog().DefaultItemId(QStringLiteral("energy"),
                                               vehicle ? vehicle->VehicleTypeId : QString(), vehicleId);
    }
    const QString energyName = app.Catalog().ItemName(energyId, IsEnglish());
    // Asked again because the id may come from the fallbacks above and not from the tank loop.
    if (FuelTypeForEnergy(energyId, found, approx)) {
        type = found;
        if (approx)
            note =
                FuelFormat(Tr("%s meldet die Markttransparenzstelle nicht – angezeigt wird %s als Näherung."),
                           {energyName, FuelTypeText(found)});
        return true;
    }
    if (!energyId.isEmpty())
        note = FuelFormat(Tr("Für %s gibt es keine Preisdaten – Sorte bitte selbst wählen."), {energyName});
    return false;
}

// ---- station cache and market ----

QHash<QString, TKXFuelStation>& FuelStationCache() {
    // Callers get the one shared cache by reference, so their changes are seen by everyone.
    static QHash<QString, TKXFuelStation> cache;
    return cache;
}

void MergeStationCache(const std::vector<TKXFuelStation>& stations) {
    QHash<QString, TKXFuelStation>& cache = FuelStationCache();
    for (const TKXFuelStation& station : stations) {
        const auto known = cache.find(station.Id);
        if (known != cache.end() && IsPriceOnly(station)) {
            // Name, address and distance stay. A price missing from the update keeps its older
            // value: with E10 1.70 and diesel 1.60 known, an update with only E10 1.72 leaves
            // diesel at 1.60.
            known->IsOpen = station.IsOpen;
            for (int t = 0; t < KFuelTypeCount; ++t)
                if (station.Prices[t].Available())
                    known->Prices[t] = station.Prices[t];
        } else if (known != cache.end() && station.Dist < 0) {
            // A negative distance means unknown. The new data replaces the old, but a known 3.2 km
            // is not overwritten by -1.
            TKXFuelStation kept = station;
            kept.Dist = known->Dist;
            *known = kept;
        } else {
            // Covers new stations, even those with prices only, and full records with a distance
            // of their own, which replace the old entry completely.
            cache.insert(station.Id, station);
        }
    }
}

TKXMarketStats LastMarketStats(TKXFuelType type) {
    // Before the first StoreMarketStats for this type these are default figures, with a
    // zero-initialised stamp beside them.
    return Market().Stats[type];
}

TDateTime LastMarketStamp(TKXFuelType type) {
    return Market().Stamps[type];
}

void StoreMarketStats(TKXFuelType type, const TKXMarketStats& stats, TDateTime stamp) {
    // Figures and stamp are written together, so the age shown always belongs to these figures.
    Market().Stats[type] = stats;
    Market().Stamps[type] = stamp;
}

void ResetFuelPageState() {
    // Forgets stations and market figures only; running tasks and registered guards are left
    // alone.
    FuelStationCache().clear();
    Market() = TMarketState();
}

// ---- display ----

QString FuelFormat(QString pattern, std::initializer_list<QString> values) {
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype s = pattern.indexOf(QStringLiteral("%s"), from);
        const qsizetype d = pattern.indexOf(QStringLiteral("%d"), from);
        // Takes whichever placeholder comes first; %s and %d are treated alike. Surplus values are
        // ignored, and placeholders without a value stay in the text.
        const qsizetype at = s < 0 ? d : (d < 0 ? s : std::min(s, d));
        if (at < 0)
            break;
        pattern.replace(at, 2, value);
        // The search goes on behind the inserted value, so a placeholder inside a value is not
        // filled: "%s: %d" with the values "%s" and "5" gives "%s: 5".
        from = at + value.size();
    }
    return pattern;
}

QString HourMinuteText(TDateTime moment) {
    // The fraction of the day becomes minutes: 0.3125 * 1440 = 450, which is 07:30. Rounding
    // absorbs inexact fractions, and the modulo turns a rounded-up 1440 into 00:00 instead of
    // 24:00.
    const int minuteOfDay = static_cast<int>(std::lround((moment - std::floor(moment)) * 1440.0)) % 1440;
    return QStringLiteral("%1:%2")
        .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

QString PriceText(Currency price) {
    if (price <= Currency())
        return QStringLiteral("–");
    QString head, tail;
    SplitPriceDigits(price, head, tail, CurrentFormatSettings());
    return head + tail;
}

QString PriceAgeText(TDateTime stamp) {
    if (stamp <= 0)
        return QString();
    const double minutes = (TKXClock::Now() - stamp) * 1440.0;
    // A stamp a hair before the whole minute still counts that minute (day fractions are inexact).
    const qint64 m = minutes <= 0 ? 0 : static_cast<qint64>(std::floor(minutes + 1e-6));
    // A stamp in the future was clamped to 0 above and also reads as just now.
    if (m <= 0)
        return Tr("gerade eben");
    if (m < 60)
        return Tr("vor %d Min.").replace(QStringLiteral("%d"), QString::number(m));
    if (m >= 1440)
        return FormatDateOrDash(DateOf(stamp));
    // Whole hours, rounded down: 119 minutes give 1 and 125 give 2. From 1440 minutes on, the date
    // has already been returned above.
    return Tr("vor %d Std.").replace(QStringLiteral("%d"), QString::number(m / 60));
}

QString FuelTypeShortText(TKXFuelType type) {
    switch (type) {
    case ftE5:
        return QStringLiteral("E5");
    case ftE10:
        return QStringLiteral("E10");
    case ftDiesel:
        break;
    }
    return Tr("Diesel");
}

QString DistanceText(double km) {
    // A negative value marks an unknown distance, as in MergeStationCache.
    if (km < 0)
        return QString();
    return FormatDecimal(1, km) + QStringLiteral(" km");
}

QString OpeningStateText(const TKXFuelStation& station, QRgb& color) {
    // Set before any return, so the caller has a defined colour even with an empty text.
    color = TFuelLook::Grey;
    if (station.ClosesSoon()) {
        color = TFuelLook::ClosingSoon;
        return Tr("Schließt in %d Min.").replace(QStringLiteral("%d"), QString::number(station.ClosesInMin));
    }
    // An open station that is not about to close needs no line, and a closed one without a known
    // opening time has nothing to tell.
    if (station.IsOpen || station.NextOpening <= 0)
        return QString();
    // Calendar days count, not 24-hour spans: seen at 23:00, an opening at 06:00 is one day away
    // and reads as tomorrow.
    const int days = DaysBetween(TKXClock::Today(), DateOf(station.NextOpening));
    const QString time = HourMinuteText(station.NextOpening);
    if (days <= 0)
        return Tr("Öffnet heute %s").replace(QStringLiteral("%s"), time);
    if (days == 1)
        return Tr("Öffnet morgen %s").replace(QStringLiteral("%s"), time);
    // QString::replace would put the same text into both placeholders; FuelFormat fills them one
    // after the other.
    return FuelFormat(Tr("Öffnet %s %s"), {FormatDateOrDash(DateOf(station.NextOpening)), time});
}

TKXDueStatus LevelDueStatus(TKXPriceLevel level) {
    switch (level) {
    case plCheap:
        return dsGood;
    case plMid:
        return dsSoon;
    case plExpensive:
        return dsDue;
    case plUnknown:
        break;
    }
    return dsNone;
}

TKXRectangle* LevelBadge(QWidget* parent, bool open, TKXPriceLevel level) {
    // Closed comes before the price level, so even a cheap station shows only that it is closed.
    if (!open) {
        TKXRectangle* badge = TKXKit::Badge(parent, Tr("geschlossen"), dsNone);
        badge->SetFill(TFuelLook::Divider);
        // The badge's text colour sits in its child labels, so they are recoloured along with the
        // fill.
        for (TKXLabel* label : badge->findChildren<TKXLabel*>())
            label->SetColor(TFuelLook::Grey);
        return badge;
    }
    // Without a level there is no badge; callers must expect null.
    if (level == plUnknown)
        return nullptr;
    return TKXKit::Badge(parent, PriceLevelText(level), LevelDueStatus(level));
}

void AddSampleNotice(QWidget* parent, const IKXFuelPriceProvider& provider) {
    // Returns before the row is created, so real prices leave no empty gap on the page.
    if (!provider.IsDemo())
        return;
    TKXControl* row = TKXKit::Row(parent, TFuelLook::BadgeRow);
    TKXKit::Badge(row, provider.SourceText(), dsSoon);
}

QString MarkerPriceText(const QString& text, bool sample) {
    return sample ? text + QStringLiteral(" · ") + SampleMarkerText() : text;
}

void AddPriceAttribution(QWidget* parent, const IKXFuelPriceProvider& provider) {
    // Sample prices name only their own source, because the official attribution below would be
    // untrue for them.
    if (provider.IsDemo()) {
        TKXKit::Text(parent, provider.SourceText(), TFuelLook::Note12);
        return;
    }
    TKXCard* card = TKXKit::Card(parent, TFuelLook::AttributionPadding, TKXTheme::CardGapTight);
    TKXControl* row = TKXKit::Row(card, TFuelLook::SourceRow);
    TKXControl* logo = SourceLogoImage(row, TFuelLook::SourceLogo);
    logo->SetAlign(alLeft);
    // Half of the spare height goes above and half below, which centres the logo: a row of 30 and
    // a logo of 20 would give 5 each.
    const double inset = (TFuelLook::SourceRow - TFuelLook::SourceLogo) / 2;
    logo->SetMargins(TKXMargins(0, inset, TFuelLook::SourceLogoGap, inset));
    auto* label = new TKXLabel(row);
    label->SetHitTest(false);
    label->SetStyle(TFuelLook::Strong13);
    label->SetTrimming(ttFit);
    label->SetText(Tr("Preisdaten: Markttransparenzstelle für Kraftstoffe (MTS-K)"));
    label->SetAlign(alClient);
    TKXKit::Text(card,
                 Tr("Quelle der zugrundeliegenden Daten: Markttransparenzstelle für Kraftstoffe des "
                    "Bundeskartellamtes. Abruf über die Zapfolux API. Alle Preise ohne Gewähr."),
                 TFuelLook::Note12);
}

} // namespace kx
