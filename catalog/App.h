#pragma once
// The application context: the process-wide owner of the repository and the catalog service, with the
// settings cache, the UI language, the country, the current vehicle and the change notification.

#include "catalog/Catalog.h"
#include "core/Repo.h"
#include "core/Store.h"
#include "core/Types.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace kx {

// The kind of a data change announced through TKXApp::Changed.
enum TKXChange {
    chVehicles,       // vehicles or their counters and tanks
    chCurrentVehicle, // another vehicle was chosen
    chEntries,
    chReminders,
    chCatalog, // catalog items or overrides
    chSettings,
    chLanguage, // the UI language
    chFarmTank, // farm tanks or their movements
    chAll,      // everything may have changed (restore, import, received sync)
    chTires,
    chContacts
};

// A listener of changes; may capture its owner (who removes it before dying).
using TKXChangeProc = std::function<void(TKXChange)>;

// The application context. Works on a store it does not own (the shared store for Current); owns the
// repository and the catalog service on that store, the settings cache and the listeners. Used on the
// main thread only: the cache, the listener map and the cached vehicle id take no lock; database work
// goes through the store's lock. Settings written by other code with its own SQL are seen only after
// the next Start.
class TKXApp {
public:
    // Creates the repository and the catalog service on the store; opens nothing.
    explicit TKXApp(TKXStore& store);
    ~TKXApp();
    TKXApp(const TKXApp&) = delete;
    TKXApp& operator=(const TKXApp&) = delete;

    // The singleton, created on first use on SharedStore() and not started.
    static TKXApp& Current();
    // Frees the singleton and forgets it (also done when the program ends).
    static void FreeCurrent();
    // Makes app the singleton; the previous one is freed first.
    static void SetCurrent(std::unique_ptr<TKXApp> app);

    TKXStore& Store() const { return FStore; }
    TKXRepo& Repo() { return *FRepo; }
    TKXCatalog& Catalog() { return *FCatalog; }
    // Start has succeeded at least once.
    bool Started() const { return FStarted; }

    // Opens the store when it is closed, migrates the schema, brings the built-in catalog items up to
    // date, empties the settings cache and applies the saved language (no change is sent). Never
    // raises: false with the user's message in the active language in error ("Datenbank konnte nicht
    // geöffnet werden: <the engine's message>", the refusal of a newer database ...), Started unchanged. May
    // run again after a restore; the cached current vehicle stays.
    bool Start(QString& error);

    // The stored value through the cache; def when it is missing or empty. Store errors pass on.
    QString Setting(const QString& key, const QString& def = QString());
    // "1" is true, any other stored value false, a missing or empty one def.
    bool SettingBool(const QString& key, bool def);
    // Stores the value (with the current time) and caches it; sends no change.
    void SetSetting(const QString& key, const QString& value);
    // Stores "language", applies it (empty: the system's choice) and sends chLanguage. A language
    // the user chooses ends the run's own (SetRunLanguage).
    void SetLanguage(const QString& code);
    // The language of this run ("lang=" on the command line; empty: none), not stored: Start applies it
    // over the stored one, so a restart of the context (after a restore) keeps it.
    void SetRunLanguage(const QString& code) { FRunLanguage = code; }
    const QString& RunLanguage() const { return FRunLanguage; }

    // The setting "country" ("DE" when missing; unknown codes are Germany).
    TKXCountry Country();
    // Stores the country code and sends chSettings.
    void SetCountry(TKXCountry country);
    // The chosen vehicle while it is live (an archived one stays chosen), else the first live,
    // unarchived vehicle by sort number and name; empty when there is none, and then asked again next
    // time. The setting is not rewritten by the fallback.
    QString CurrentVehicleId();
    // Caches and stores the id and sends chCurrentVehicle; the current id again does nothing.
    void SetCurrentVehicleId(const QString& id);
    // vehicle_type_id of the current vehicle; empty when there is none.
    QString CurrentVehicleType();

    // Registers a listener; handles are 1, 2, 3 ... and never reused while the context lives.
    int AddListener(TKXChangeProc proc);
    // An unknown handle is ignored.
    void RemoveListener(int handle);
    // Announces a change to every listener registered when the call starts, on the calling thread, in
    // no defined order; listeners added or removed meanwhile count from the next change. A listener
    // that raises is logged and the others are still called: the change itself has happened.
    // chVehicles and chAll make the next CurrentVehicleId choose again.
    void Changed(TKXChange change);

private:
    QString FindCurrentVehicle();

    TKXStore& FStore;
    std::unique_ptr<TKXRepo> FRepo;
    std::unique_ptr<TKXCatalog> FCatalog;
    bool FStarted = false;
    QString FRunLanguage;
    std::map<int, TKXChangeProc> FListeners;
    int FNextListener = 0;
    QHash<QString, QString> FSettingsCache;
    QString FCurrentVehicleId;
};

} // namespace kx
