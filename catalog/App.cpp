/*
 * Ties one store to a repository, a catalog service, a settings cache and a list of change
 * listeners, and keeps one such context for the whole process. Start has to succeed before
 * settings and vehicles are asked for, because it opens the database and brings its schema up to
 * date. Reads then go through the cache to the settings table; writes go to the table first and
 * then to the cache. The setters for language, country and vehicle end in Changed, so listeners
 * already find the new value.
 */
#include "catalog/App.h"

#include "core/Lang.h"
#include "core/Migrate.h"
#include "core/RestoreJournal.h"

#include <QtDebug>
#include <exception>
#include <vector>

namespace kx {

namespace {

// Returns the owner by reference so that the static functions can fill, replace or empty the same
// slot.
std::unique_ptr<TKXApp>& Singleton() {
    static std::unique_ptr<TKXApp> app;
    return app;
}

const QString KLanguageKey = QStringLiteral("language");
const QString KCountryKey = QStringLiteral("country");
const QString KCurrentVehicleKey = QStringLiteral("current_vehicle");

void LogListenerFailure(TKXChange change, const QString& message) {
    // The message is filled in last, so a "%1" inside it stays plain text.
    qWarning().noquote() << QStringLiteral("KX Änderungen: Empfänger von Art %1 fehlgeschlagen: %2")
                                .arg(static_cast<int>(change))
                                .arg(message);
}

} // namespace

TKXApp::TKXApp(TKXStore& store)
    : FStore(store), FRepo(std::make_unique<TKXRepo>(store)), FCatalog(std::make_unique<TKXCatalog>(store)) {}

TKXApp::~TKXApp() = default;

TKXApp& TKXApp::Current() {
    std::unique_ptr<TKXApp>& app = Singleton();
    if (!app)
        app = std::make_unique<TKXApp>(SharedStore());
    return *app;
}

void TKXApp::FreeCurrent() {
    Singleton().reset();
}

void TKXApp::SetCurrent(std::unique_ptr<TKXApp> app) {
    std::unique_ptr<TKXApp>& current = Singleton();
    // Emptying the slot first destroys the old context before the new one can be reached. A null
    // app leaves the slot empty, and the next Current creates a context on the shared store.
    current.reset();
    current = std::move(app);
}

bool TKXApp::Start(QString& error) {
    error.clear();
    try {
        // A restore cut off by a kill is finished or undone before the database opens.
        if (!FStore.IsOpen())
            RecoverInterruptedRestore(FStore.FileName());
        // The store's own reason is the message; the shell puts its heading before it.
        if (!FStore.Open())
            throw EKXStore(FStore.LastError());
        // The order matters: the catalog sync and the language lookup below both need the migrated
        // tables.
        MigrateSchema(FStore);
        FCatalog->SyncSystemCatalog(false);
        // After a restore the cache may still hold values of the previous database, so it is
        // emptied before the language is read.
        FSettingsCache.clear();
        kx::SetLanguage(NormalizeLanguage(FRunLanguage.isEmpty() ? Setting(KLanguageKey) : FRunLanguage));
        // Reached only when every step succeeded; a later failing Start does not take it back.
        FStarted = true;
        return true;
    } catch (...) {
        error = UserMessageOf(std::current_exception());
    }
    return false;
}

QString TKXApp::Setting(const QString& key, const QString& def) {
    auto it = FSettingsCache.constFind(key);
    if (it == FSettingsCache.constEnd()) {
        const QString stored =
            FStore.ScalarStr(QStringLiteral("SELECT value FROM settings WHERE key = :p0"), {key}, QString());
        // A missing key is cached as an empty string, so it costs one query only. The default
        // stays out of the cache: Setting("country", "DE") gives "DE", and a following
        // Setting("country") still gives an empty string.
        it = FSettingsCache.insert(key, stored);
    }
    return it->isEmpty() ? def : *it;
}

bool TKXApp::SettingBool(const QString& key, bool def) {
    const QString value = Setting(key);
    return value.isEmpty() ? def : value == QLatin1String("1");
}

void TKXApp::SetSetting(const QString& key, const QString& value) {
    // Written before the cache is touched: if Exec raises, the cache keeps the old value.
    FStore.Exec(
        QStringLiteral("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (:p0, :p1, :p2)"),
        {key, value, NowUtcIso()});
    FSettingsCache.insert(key, value);
}

void TKXApp::SetLanguage(const QString& code) {
    // Otherwise the next Start would put the run's language over the one just chosen.
    FRunLanguage.clear();
    SetSetting(KLanguageKey, code);
    kx::SetLanguage(NormalizeLanguage(code));
    Changed(chLanguage);
}

TKXCountry TKXApp::Country() {
    return CountryFromCode(Setting(KCountryKey, QStringLiteral("DE")));
}

void TKXApp::SetCountry(TKXCountry country) {
    SetSetting(KCountryKey, CountryCode(country));
    Changed(chSettings);
}

QString TKXApp::CurrentVehicleId() {
    if (FCurrentVehicleId.isEmpty())
        FCurrentVehicleId = FindCurrentVehicle();
    return FCurrentVehicleId;
}

QString TKXApp::FindCurrentVehicle() {
    const QString chosen = Setting(KCurrentVehicleKey);
    if (!chosen.isEmpty() &&
        FStore.ScalarInt(QStringLiteral("SELECT COUNT(*) FROM vehicle WHERE id = :p0 AND deleted = 0"),
                         {chosen}, 0) > 0)
        return chosen;
    return FStore.ScalarStr(QStringLiteral("SELECT id FROM vehicle WHERE deleted = 0 AND archived = 0 "
                                           "ORDER BY sort, name COLLATE NOCASE LIMIT 1"),
                            {}, QString());
}

void TKXApp::SetCurrentVehicleId(const QString& id) {
    // Compared with the cached id, not with the stored setting: while the cache is empty, even the
    // id already stored is written and announced again.
    if (id == FCurrentVehicleId)
        return;
    FCurrentVehicleId = id;
    SetSetting(KCurrentVehicleKey, id);
    Changed(chCurrentVehicle);
}

QString TKXApp::CurrentVehicleType() {
    const QString id = CurrentVehicleId();
    if (id.isEmpty())
        return {};
    return FStore.ScalarStr(QStringLiteral("SELECT vehicle_type_id FROM vehicle WHERE id = :p0"), {id},
                            QString());
}

int TKXApp::AddListener(TKXChangeProc proc) {
    // Counting up before use makes 1 the first handle, so 0 never names a listener.
    FListeners.emplace(++FNextListener, std::move(proc));
    return FNextListener;
}

void TKXApp::RemoveListener(int handle) {
    FListeners.erase(handle);
}

void TKXApp::Changed(TKXChange change) {
    // Cleared before the listeners run, so one that asks for the current vehicle gets a fresh
    // answer.
    if (change == chVehicles || change == chAll)
        FCurrentVehicleId.clear();
    // The calls run on copies because a listener may add or remove listeners, itself included;
    // erasing its map entry during the loop would destroy the running function and invalidate the
    // iterator.
    std::vector<TKXChangeProc> listeners;
    listeners.reserve(FListeners.size());
    for (const auto& [handle, proc] : FListeners)
        listeners.push_back(proc);
    // The data are already saved: one failing listener must neither silence the others nor turn the
    // caller's save into a failure.
    for (const TKXChangeProc& proc : listeners) {
        try {
            proc(change);
        } catch (const std::exception& e) { // the program's own errors too: what() is their message
            LogListenerFailure(change, QString::fromUtf8(e.what()));
        } catch (...) {
            LogListenerFailure(change, QStringLiteral("unbekannte Ausnahme"));
        }
    }
}

} // namespace kx
