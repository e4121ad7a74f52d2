/*
 * Keeps the portal keys, cached answers, device mappings, options and read marks in the settings
 * store and runs the import over them. A run takes the account key first, then the keys of live
 * vehicles; for each it refreshes the caches, finds the vehicle each device belongs to, hands the
 * device to the importer and sums the counts. The marks tie the parts together: changed options,
 * removed entries and forgotten keys clear them, so the next import does not continue from the old
 * position. Errors of a run end up in its result and in the settings, not with the caller.
 */
#include "online/TrakkorRun.h"

#include "core/Lang.h"
#include "core/Repo.h"
#include "core/Text.h"
#include "online/TrakkorContent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <set>

namespace kx {

namespace {

// The German text is also the key its translation is found by, so the run and the table in
// RegisterTrakkorRunTexts share this one constant.
const char* const KNoKey = "Noch kein Trakkor-Schlüssel eingetragen.";

const QString KKey = QStringLiteral("trakkor.key");
const QString KRunBaseUrl = QStringLiteral("trakkor.base_url");
const QString KMe = QStringLiteral("trakkor.me");
const QString KDevices = QStringLiteral("trakkor.devices");
// A name ending in a dot is a prefix: a vehicle id follows trakkor.vkey. and trakkor.vdev., a
// device id follows the others.
const QString KVehicleKey = QStringLiteral("trakkor.vkey.");
const QString KVehicleDevices = QStringLiteral("trakkor.vdev.");
const QString KMap = QStringLiteral("trakkor.map.");
const QString KOptions = QStringLiteral("trakkor.opt.");
const QString KSince = QStringLiteral("trakkor.since.");
const QString KFull = QStringLiteral("trakkor.full.");
const QString KFuelSince = QStringLiteral("trakkor.fsince.");
const QString KLastRun = QStringLiteral("trakkor.last_run");
const QString KLastResult = QStringLiteral("trakkor.last_result");
const QString KLastError = QStringLiteral("trakkor.last_error");
// Written only after a run without an error, so it keeps the time of the last good run while
// trakkor.last_run moves on with failed ones too.
const QString KLastOk = QStringLiteral("trakkor.last_ok");

QString Compact(const QJsonObject& o) {
    // Non-ASCII characters escaped, as every cached portal answer is written.
    const QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    QString out;
    for (const QChar c : text)
        out += c.unicode() > 0x7E ? QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'))
                                  : QString(c);
    return out;
}

QJsonValue JsonOf(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Empty text, broken JSON and a bare array all give a null value, which the callers tell apart
    // by isObject.
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
}

std::vector<TTrakkorDevice> ReadDeviceList(const QString& text) {
    const QJsonValue value = JsonOf(text);
    if (!value.isObject())
        return {};
    try {
        return ReadTrakkorDevices(value);
    } catch (const ETrakkor&) {
        return {}; // an unreadable cache is no cache
    }
}

// One key of a run: the account key has no vehicle.
struct TRunKey {
    QString Key;
    // Decides two things in a run: which cache the portal's answers go to, and whether a device's
    // target comes from its mapping (empty) or is this vehicle.
    QString VehicleId;
};

std::vector<TRunKey> RunKeys(TKXStore& store) {
    std::vector<TRunKey> keys;
    const QString account = GetSetting(store, KKey);
    if (!account.isEmpty())
        keys.push_back({account, {}});
    // The key of a vehicle that is no longer live stays stored but takes no part in the run.
    for (const TGpsVehicleKey& key : TrakkorVehicleKeys(store))
        if (LiveVehicleExists(store, key.VehicleId))
            keys.push_back({key.Key, key.VehicleId});
    return keys;
}

// The run's record of its first error.
class TRunErrors {
public:
    explicit TRunErrors(TTrakkorRunResult& result) : FResult(result) {}
    void Record(TGpsRunError kind, const QString& text) {
        // The first error wins: after a refused device, a later network failure leaves geForbidden
        // and its text in place.
        if (FResult.ErrorKind != geNone)
            return;
        FResult.ErrorKind = kind;
        FResult.Error = text;
    }
    // Records the exception in flight; false when it stops the run.
    bool RecordCurrent() {
        try {
            // Rethrows to sort the exception by type, so this may be called only from inside a
            // catch block; with no exception in flight, throw; ends the program.
            throw;
        } catch (const ETrakkorForbidden& e) {
            // Handlers are tried from top to bottom, so the special types have to stay above
            // EKXError: EGpsCancelled derives from it and would otherwise be recorded as geOther.
            Record(geForbidden, e.UserMessage());
            return true;
        } catch (const ETrakkorAuth& e) {
            Record(geAuth, e.UserMessage());
            return true;
        } catch (const EGpsCancelled& e) {
            Record(geCancelled, e.UserMessage());
        } catch (const ETrakkorCancelled& e) {
            Record(geCancelled, e.UserMessage());
        } catch (const ETrakkorServer& e) {
            Record(e.Code() == QLatin1String("not_configured") ? geNotConfigured : geOther, e.UserMessage());
        } catch (const ETrakkorRateLimit& e) {
            Record(geRateLimit, e.UserMessage());
        } catch (const ETrakkorNetwork& e) {
            Record(geNetwork, e.UserMessage());
        } catch (const EKXError& e) {
            Record(geOther, e.UserMessage());
        } catch (const std::exception& e) {
            Record(geOther, QString::fromUtf8(e.what()));
        } catch (...) {
            Record(geOther, QStringLiteral("?"));
        }
        return false;
    }

private:
    TTrakkorRunResult& FResult;
};

// Resets the portal client's process-wide cancel check when the run ends, however it ends.
struct TCancelCheckScope {
    explicit TCancelCheckScope(std::function<bool()> check) { SetTrakkorCancelCheck(std::move(check)); }
    ~TCancelCheckScope() { SetTrakkorCancelCheck(nullptr); }
};

} // namespace

std::vector<TGpsVehicleKey> TrakkorVehicleKeys(TKXStore& store) {
    std::vector<TGpsVehicleKey> keys;
    // The vehicle id is what follows the prefix: "trakkor.vkey.7" gives "7", and the setting's
    // value is the key itself.
    for (const auto& [key, value] : SettingsWithPrefix(store, KVehicleKey))
        keys.push_back({key.mid(KVehicleKey.size()), value});
    return keys;
}

bool HasTrakkorKey(TKXStore& store) {
    // Counts vehicle keys whose vehicle is no longer live too, so a run can still end with geNoKey
    // although this returns true.
    return !GetSetting(store, KKey).isEmpty() || !TrakkorVehicleKeys(store).empty();
}

QString MappedVehicle(TKXStore& store, const QString& deviceId) {
    return GetSetting(store, KMap + deviceId);
}

void SetMappedVehicle(TKXStore& store, const QString& deviceId, const QString& vehicleId) {
    // Undecided is stored as no setting at all, whereas "-" is stored like a vehicle id.
    if (vehicleId.isEmpty())
        DeleteSettings(store, {KMap + deviceId});
    else
        SetSetting(store, KMap + deviceId, vehicleId);
}

TTrakkorOptions LoadTrakkorOptions(TKXStore& store, const QString& deviceId, TDate today) {
    return TTrakkorOptions::Decode(GetSetting(store, KOptions + deviceId), today);
}

int SaveTrakkorOptions(TKXStore& store, const QString& deviceId, const TTrakkorOptions& opts, TDate today) {
    // Has to be read before the new options overwrite it, because the comparisons below decide
    // what is removed and which marks are cleared.
    const TTrakkorOptions old = LoadTrakkorOptions(store, deviceId, today);
    SetSetting(store, KOptions + deviceId, opts.Encode());
    int removed = 0;
    // Entries per day and per trip group the trips differently, so the unedited ones go and the
    // trips are read again in the new form. Refuels do not depend on the grouping and are not
    // listed.
    if (old.PerDay != opts.PerDay) {
        for (const QString& id : TrakkorEntryIds(store, deviceId, true)) {
            const TKXStoreLock lock(store); // the check and the removal see one state
            const TGpsEntryState state = LoadEntryState(store, id);
            // The state is loaded again under the lock because the entry may have changed since
            // the ids were listed. An edited entry stays and is not counted.
            if (state.Exists && !state.Deleted && !state.LocallyChanged()) {
                MarkEntryRemoved(store, id);
                ++removed;
            }
        }
    }
    // An option that shapes trip entries clears the trip mark, one that concerns refuels the
    // refuel mark. Changing only Counter clears trakkor.since., only Fuel clears trakkor.fsince.,
    // and FromDate clears both because it limits both.
    if (old.PerDay != opts.PerDay || old.FromDate != opts.FromDate || old.PrivateMode != opts.PrivateMode ||
        old.Counter != opts.Counter || old.Track != opts.Track)
        DeleteSettings(store, {KSince + deviceId});
    if (old.Fuel != opts.Fuel || old.FromDate != opts.FromDate)
        DeleteSettings(store, {KFuelSince + deviceId});
    return removed;
}

QStringList TrakkorEntryIds(TKXStore& store, const QString& deviceId, bool tripsOnly) {
    // Without a device id the import id is left empty and the general prefix selects the entries
    // of every device.
    return ImportedEntryIds(store, deviceId.isEmpty() ? QString() : TrakkorImportId(deviceId),
                            QStringLiteral("trakkor:"), tripsOnly);
}

int CountTrakkorEntries(TKXStore& store, const QString& deviceId) {
    return int(TrakkorEntryIds(store, deviceId, false).size());
}

QHash<QString, QString> TrakkorTripTitles(TKXStore& store, const QString& vehicleId) {
    return ImportedTripTitles(store, vehicleId, QStringLiteral("trakkor:"));
}

int RemoveTrakkorEntries(TKXStore& store, const QString& deviceId) {
    QStringList ids;
    {
        // Held over the listing and the removal, so that no entry is added or changed in between.
        // Unlike SaveTrakkorOptions, this removes entries the user edited as well.
        const TKXStoreLock lock(store);
        ids = TrakkorEntryIds(store, deviceId, false);
        JoinOrRunInTransaction(store, [&] {
            for (const QString& id : ids)
                MarkEntryRemoved(store, id);
        });
    }
    // With the marks left in place, the next import would continue after the removed trips and
    // refuels instead of reading them again.
    if (deviceId.isEmpty()) {
        DeleteSettingsWithPrefix(store, KSince);
        DeleteSettingsWithPrefix(store, KFuelSince);
    } else {
        DeleteSettings(store, {KSince + deviceId, KFuelSince + deviceId});
    }
    return int(ids.size());
}

bool LiveVehicleExists(TKXStore& store, const QString& vehicleId) {
    return !vehicleId.isEmpty() && TKXRepo(store).LiveVehicleExists(vehicleId);
}

// CachedTrakkorMe reads this text back through ReadTrakkorMe, so the field names must be those
// that reader expects.
QString MeToJson(const TTrakkorMe& me) {
    QJsonObject o;
    o.insert(QStringLiteral("type"), me.KeyType);
    o.insert(QStringLiteral("customer_name"), me.CustomerName);
    if (!me.GroupName.isEmpty())
        o.insert(QStringLiteral("group"), QJsonObject{{QStringLiteral("name"), me.GroupName}});
    o.insert(QStringLiteral("key"),
             QJsonObject{{QStringLiteral("name"), me.KeyName}, {QStringLiteral("prefix"), me.KeyPrefix}});
    o.insert(QStringLiteral("limits"), QJsonObject{{QStringLiteral("per_minute"), me.LimitPerMinute},
                                                   {QStringLiteral("per_day"), me.LimitPerDay},
                                                   {QStringLiteral("used_today"), me.UsedToday}});
    o.insert(QStringLiteral("server_time"), me.ServerTime);
    o.insert(QStringLiteral("scopes"), QJsonArray::fromStringList(me.Scopes));
    o.insert(QStringLiteral("expires_at"), me.ExpiresAt);
    o.insert(QStringLiteral("devices_count"), me.DevicesCount);
    return Compact(o);
}

QString DevicesToJson(const std::vector<TTrakkorDevice>& devices) {
    QJsonArray items;
    for (const TTrakkorDevice& d : devices)
        items.append(QJsonObject{{QStringLiteral("id"), d.Id},
                                 {QStringLiteral("name"), d.Name},
                                 {QStringLiteral("plate"), d.Plate},
                                 {QStringLiteral("vin"), d.Vin},
                                 {QStringLiteral("model"), d.Model},
                                 {QStringLiteral("model_year"), d.ModelYear},
                                 {QStringLiteral("tracker_model"), d.TrackerModel},
                                 {QStringLiteral("vehicle_type"), d.VehicleType},
                                 {QStringLiteral("drivetrain"), d.Drivetrain},
                                 {QStringLiteral("odometer_m"), d.OdometerM},
                                 {QStringLiteral("engine_hours_s"), d.EngineHoursS},
                                 {QStringLiteral("last_seen"), d.LastSeen},
                                 {QStringLiteral("privacy_active"), d.PrivacyActive}});
    // The list is wrapped in an object because JsonOf accepts nothing else; a bare array would
    // later read as an empty cache.
    return Compact(QJsonObject{{QStringLiteral("items"), items}});
}

TTrakkorMe CachedTrakkorMe(TKXStore& store) {
    const QJsonValue value = JsonOf(GetSetting(store, KMe));
    if (!value.isObject())
        return {};
    try {
        return ReadTrakkorMe(value);
    } catch (const ETrakkor&) {
        return {};
    }
}

std::vector<TTrakkorDevice> CachedTrakkorDevices(TKXStore& store) {
    return ReadDeviceList(GetSetting(store, KDevices));
}

std::vector<TTrakkorDevice> TrakkorDevicesFromJson(const QString& text) {
    return ReadDeviceList(text);
}

std::vector<TTrakkorDevice> VehicleDevices(TKXStore& store, const QString& vehicleId) {
    std::vector<TTrakkorDevice> devices;
    if (vehicleId.isEmpty())
        return devices;
    // The cached list counts only while the vehicle's key is stored.
    if (!GetSetting(store, KVehicleKey + vehicleId).isEmpty())
        devices = ReadDeviceList(GetSetting(store, KVehicleDevices + vehicleId));
    // The devices can be moved out because CachedTrakkorDevices returns a temporary list, which
    // the loop keeps alive until it ends.
    if (!GetSetting(store, KKey).isEmpty())
        for (TTrakkorDevice& d : CachedTrakkorDevices(store))
            if (MappedVehicle(store, d.Id) == vehicleId)
                devices.push_back(std::move(d));
    return devices;
}

TTrakkorMe ConnectTrakkorKey(TKXStore& store, TKXCloudHttp http, const QString& key,
                             const QString& vehicleId) {
    const QString normalized = NormalizeTrakkorKey(key);
    TTrakkorMe me;
    std::vector<TTrakkorDevice> devices;
    {
        // Both requests have to succeed before anything is stored: a refused key or a network
        // failure raises here and leaves the former key and its caches as they were.
        TTrakkorApi api(GetSetting(store, KRunBaseUrl), normalized, std::move(http));
        me = api.Me();
        devices = api.Devices();
    }
    if (vehicleId.isEmpty()) {
        SetSetting(store, KKey, normalized);
        SetSetting(store, KMe, MeToJson(me));
        SetSetting(store, KDevices, DevicesToJson(devices));
    } else {
        SetSetting(store, KVehicleKey + vehicleId, normalized);
        SetSetting(store, KVehicleDevices + vehicleId, DevicesToJson(devices));
        // Overrides an earlier mapping, even "-". In a run the account key then leaves these
        // devices to the vehicle's own key.
        for (const TTrakkorDevice& d : devices)
            SetMappedVehicle(store, d.Id, vehicleId);
    }
    return me;
}

void DisconnectTrakkor(TKXStore& store) {
    // Mappings, options and vehicle keys stay, so an account key entered again finds its devices
    // assigned as before. The marks below go for every device, including those read with a
    // vehicle's own key.
    DeleteSettings(store, {KKey, KMe, KDevices, KLastResult, KLastError});
    DeleteSettingsWithPrefix(store, KSince);
    DeleteSettingsWithPrefix(store, KFuelSince);
    DeleteSettingsWithPrefix(store, KFull);
}

void ForgetVehicleKey(TKXStore& store, const QString& vehicleId) {
    // The cached list is the only record of which devices belong to the key, so it has to be read
    // before it is deleted at the end.
    for (const TTrakkorDevice& d : ReadDeviceList(GetSetting(store, KVehicleDevices + vehicleId))) {
        DeleteSettings(store, {KSince + d.Id, KFuelSince + d.Id});
        // A device mapped to another vehicle in the meantime keeps that mapping.
        if (MappedVehicle(store, d.Id) == vehicleId)
            SetMappedVehicle(store, d.Id, {});
    }
    DeleteSettings(store, {KVehicleKey + vehicleId, KVehicleDevices + vehicleId});
}

TTrakkorRunResult RunTrakkorImport(TKXStore& store, TKXCloudHttp http,
                                   std::function<void(const QString&)> onProgress,
                                   std::function<bool()> cancelled, TDate today) {
    TTrakkorRunResult result;
    TRunErrors errors(result);
    std::vector<TRunKey> keys;
    try {
        keys = RunKeys(store);
    } catch (...) {
        errors.RecordCurrent();
        return result;
    }
    // Returns before trakkor.last_run is written, so the record of the previous run stays as it
    // is.
    if (keys.empty()) {
        result.ErrorKind = geNoKey;
        result.Error = Tr(KNoKey);
        return result;
    }
    // Devices already imported in this run. If two keys see the same device, the first to import
    // it wins; a refused device is not entered, so a later key may still try it.
    std::set<QString> done;
    try {
        // Stamped before the work, so a cancelled or failed run counts as the last run too.
        SetSetting(store, KLastRun, NowUtcIso());
        // Belongs to the try block, so the check is reset before the handler below runs and before
        // the result is stored.
        const TCancelCheckScope cancelScope(cancelled);
        for (const TRunKey& key : keys) {
            // No inner handler covers this throw, so it reaches the outermost one, which records
            // geCancelled; the counts gathered so far stay in the result.
            if (cancelled && cancelled())
                throw EGpsCancelled();
            // http has to be passed without a move, since the next key needs it again.
            TTrakkorApi api(GetSetting(store, KRunBaseUrl), key.Key, http);
            try {
                const TTrakkorMe me = api.Me();
                const std::vector<TTrakkorDevice> devices = api.Devices();
                if (key.VehicleId.isEmpty()) {
                    SetSetting(store, KMe, MeToJson(me));
                    SetSetting(store, KDevices, DevicesToJson(devices));
                } else {
                    SetSetting(store, KVehicleDevices + key.VehicleId, DevicesToJson(devices));
                }
                // One importer per key, because it holds that key's client and customer. Its stop
                // on routes after a rate refusal therefore ends with the key.
                TTrakkorImporter importer(store, &api, me);
                importer.OnProgress = onProgress;
                importer.Cancelled = cancelled;
                for (const TTrakkorDevice& d : devices) {
                    if (done.count(d.Id))
                        continue;
                    QString target;
                    if (key.VehicleId.isEmpty()) {
                        target = MappedVehicle(store, d.Id);
                        if (!target.isEmpty() && target != QLatin1String("-") &&
                            !GetSetting(store, KVehicleKey + target).isEmpty())
                            continue; // the vehicle's own key imports it
                    } else {
                        // The key decides the vehicle, whatever the mapping said; a device still
                        // marked "-" is mapped to this vehicle and imported.
                        target = key.VehicleId;
                        if (MappedVehicle(store, d.Id) != target)
                            SetMappedVehicle(store, d.Id, target);
                    }
                    // Skips a device that is undecided, marked as not imported or mapped to a
                    // vehicle that is no longer live. A skipped device is not an error.
                    if (target.isEmpty() || target == QLatin1String("-") || !LiveVehicleExists(store, target))
                        continue;
                    try {
                        // The counts are added only when the whole device succeeded. If it fails
                        // halfway, the entries already written stay in the logbook but are missing
                        // from the total.
                        result.Total.Add(
                            importer.ImportDevice(d, target, LoadTrakkorOptions(store, d.Id, today)));
                        ++result.Devices;
                        done.insert(d.Id);
                    } catch (const ETrakkorForbidden& e) {
                        errors.Record(geForbidden, e.UserMessage()); // this device only
                    }
                }
            } catch (const ETrakkorAuth&) {
                // Leaves out the remaining devices of this key and goes on with the next one.
                errors.RecordCurrent(); // this key only
            } catch (const ETrakkorForbidden&) {
                // Comes from Me or Devices, since a refusal during a device's import is caught
                // inside the loop.
                errors.RecordCurrent();
            }
        }
    } catch (...) {
        // Network, rate limit, cancelling and store errors end up here and drop the remaining keys
        // as well.
        errors.RecordCurrent();
    }
    // One refused device is enough for false: with three devices and one refusal, Devices is 2 and
    // ErrorKind is geForbidden, though two were imported.
    result.Ok = result.ErrorKind == geNone;
    try {
        // Stored after a failed run too, so the line shows what was imported up to then. The empty
        // error text of a good run clears the previous one.
        SetSetting(store, KLastResult, TrakkorResultText(result.Total));
        SetSetting(store, KLastError, result.Error);
        if (result.Ok)
            SetSetting(store, KLastOk, NowUtcIso());
    } catch (...) {
        // The run never raises: a store that fails here failed the run.
        result.Ok = false;
        // If the run had already failed, its first error stays the one reported.
        errors.RecordCurrent();
    }
    return result;
}

QString TrakkorResultText(const TTrakkorImportResult& r) {
    QStringList parts;
    // One trip and two refuels already recorded give "1 Fahrt übernommen, 2 Tankvorgänge schon
    // erfasst"; parts with a count of zero are left out.
    if (r.TripsNew == 1)
        parts += Tr("1 Fahrt übernommen");
    else if (r.TripsNew > 1)
        parts += FillTrakkorText(Tr("%d Fahrten übernommen"), {QString::number(r.TripsNew)});
    if (r.TripsUpdated > 0)
        parts += FillTrakkorText(Tr("%d aktualisiert"), {QString::number(r.TripsUpdated)});
    if (r.FuelNew == 1)
        parts += Tr("1 Tankvorgang übernommen");
    else if (r.FuelNew > 1)
        parts += FillTrakkorText(Tr("%d Tankvorgänge übernommen"), {QString::number(r.FuelNew)});
    if (r.FuelDuplicates > 0)
        parts += FillTrakkorText(Tr("%d Tankvorgänge schon erfasst"), {QString::number(r.FuelDuplicates)});
    if (r.TripsLocal + r.FuelLocal > 0)
        parts += FillTrakkorText(Tr("%d lokal geänderte Einträge behalten"),
                                 {QString::number(r.TripsLocal + r.FuelLocal)});
    // Unchanged, skipped and removed entries have no part of their own, so a run with nothing else
    // also reads "Keine neuen Fahrten".
    return parts.isEmpty() ? Tr("Keine neuen Fahrten") : parts.join(QStringLiteral(", "));
}

QString PortalTripsUrl(const QString& portalUrl) {
    QString url = portalUrl.trimmed();
    if (url.isEmpty())
        url = TrakkorLivePortalUrl();
    // Strips every trailing slash, so an address ending in one or several still gets exactly one
    // before "fahrten".
    while (url.endsWith(u'/'))
        url.chop(1);
    return url + QStringLiteral("/fahrten");
}

QString KeyScopeText(const QString& scope) {
    static const std::pair<const char*, const char*> texts[] = {{"trips", "Fahrten"},
                                                                {"track", "Positionen (Route)"},
                                                                {"odometer", "Zählerstand"},
                                                                {"fuel", "Tankvorgänge"},
                                                                {"driver", "Fahrername"}};
    for (const auto& [key, text] : texts)
        if (SameAscii(scope, QString::fromLatin1(key)))
            return Tr(text);
    // A scope without an entry in the table is shown under its own name instead of being dropped.
    return scope;
}

void RegisterTrakkorRunTexts() {
    // German and English texts alternate, so a line left out would shift the pairs after it. Each
    // German text has to match the one passed to Tr character for character, placeholders
    // included.
    static const char* const pairs[] = {
        KNoKey,
        "No Trakkor key entered yet.",
        "1 Fahrt übernommen",
        "1 trip imported",
        "%d Fahrten übernommen",
        "%d trips imported",
        "%d aktualisiert",
        "%d updated",
        "1 Tankvorgang übernommen",
        "1 refuel imported",
        "%d Tankvorgänge übernommen",
        "%d refuels imported",
        "%d Tankvorgänge schon erfasst",
        "%d refuels already recorded",
        "%d lokal geänderte Einträge behalten",
        "%d locally edited entries kept",
        "Keine neuen Fahrten",
        "No new trips",
        "Fahrten",
        "Trips",
        "Positionen (Route)",
        "Positions (route)",
        "Zählerstand",
        "Counter reading",
        "Tankvorgänge",
        "Refuels",
        "Fahrername",
        "Driver name",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
