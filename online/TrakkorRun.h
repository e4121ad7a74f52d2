#pragma once
// The outward face of the GPS portal import: its "trakkor." settings (keys, cached portal answers,
// device mappings, options, marks, last-run results), connecting and forgetting keys, counting and
// removing imported entries, and the import run over the account key and every vehicle key.
//
// Settings keys: "trakkor.key" (account key), "trakkor.base_url", "trakkor.portal_url", "trakkor.me",
// "trakkor.devices" (caches of the account key), "trakkor.vkey." / "trakkor.vdev." + vehicle id (a
// vehicle's device key and its cached devices), "trakkor.map." + device id (vehicle id, or "-": not
// imported; no row: undecided), "trakkor.opt." + device id (options text), "trakkor.since.",
// "trakkor.full.", "trakkor.fsince." + device id (marks), "trakkor.last_run", "trakkor.last_result",
// "trakkor.last_error", "trakkor.last_ok", "trakkor.auto" (owned by the GPS host).
//
// Every function taking the store goes through its lock one statement or one transaction at a time,
// so the interface thread may call the settings functions while a run or a connection works on a
// worker thread. Store failures propagate (EKXStore, EKXDatabase) unless stated otherwise.

#include "core/Dates.h"
#include "core/Store.h"
#include "core/TrakkorRows.h"
#include "online/TrakkorApi.h"
#include "online/TrakkorImport.h"
#include "online/TrakkorImporter.h"
#include "sync/CloudHttp.h"

#include <QHash>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace kx {

enum TGpsRunError {
    geNone,
    geNoKey,
    geAuth,
    geForbidden,
    geRateLimit,
    geNetwork,
    geOther,
    geCancelled,
    geNotConfigured
};

// The outcome of one run: the first error only (its message as Error, German; show it through Tr).
struct TTrakkorRunResult {
    bool Ok = false;
    TTrakkorImportResult Total;
    TGpsRunError ErrorKind = geNone;
    QString Error;
    int Devices = 0; // devices imported
};

// One vehicle key: the vehicle id and its normalised key.
struct TGpsVehicleKey {
    QString VehicleId;
    QString Key;
};

// GetSetting, SetSetting, DeleteSettingsWithPrefix: core/TrakkorRows.h.

// The vehicle keys in setting-key order (empty values left out).
std::vector<TGpsVehicleKey> TrakkorVehicleKeys(TKXStore& store);
// An account key or at least one vehicle key is stored.
bool HasTrakkorKey(TKXStore& store);
// The mapping of a device: a vehicle id, "-" or empty (undecided).
QString MappedVehicle(TKXStore& store, const QString& deviceId);
// Stores the mapping; an empty vehicle id deletes it (undecided).
void SetMappedVehicle(TKXStore& store, const QString& deviceId, const QString& vehicleId);
// The device's options (the defaults for today when none are stored).
TTrakkorOptions LoadTrakkorOptions(TKXStore& store, const QString& deviceId, TDate today);
// Stores the options. When the entry form (per day / per trip) changed, the device's untouched trip
// entries are removed at once (edited ones stay); changed options drop the marks they invalidate, so
// the next run reads the device in full. Returns the number of entries removed.
int SaveTrakkorOptions(TKXStore& store, const QString& deviceId, const TTrakkorOptions& opts, TDate today);
// Ids of the live imported entries of the device (empty id: of every device), all kinds or trips only.
QStringList TrakkorEntryIds(TKXStore& store, const QString& deviceId, bool tripsOnly);
int CountTrakkorEntries(TKXStore& store, const QString& deviceId);
// Entry id → title of the vehicle's live imported trip entries (the logbook's marks).
QHash<QString, QString> TrakkorTripTitles(TKXStore& store, const QString& vehicleId);
// Removes every live imported entry of the device (empty id: of all devices), edited ones too, in one
// transaction or the caller's (all or nothing; a later import may bring them back), then drops the
// since marks.
// Returns the number removed.
int RemoveTrakkorEntries(TKXStore& store, const QString& deviceId);
// Id not empty and a live vehicle has it.
bool LiveVehicleExists(TKXStore& store, const QString& vehicleId);

// The cached forms of the key information and the device list (compact JSON, non-ASCII escaped).
QString MeToJson(const TTrakkorMe& me);
QString DevicesToJson(const std::vector<TTrakkorDevice>& devices);
// The caches of the account key; empty or unreadable: an empty record or list (never raises for that).
TTrakkorMe CachedTrakkorMe(TKXStore& store);
std::vector<TTrakkorDevice> CachedTrakkorDevices(TKXStore& store);
// A cached device list text; empty or unreadable: an empty list.
std::vector<TTrakkorDevice> TrakkorDevicesFromJson(const QString& text);
// The devices that import into the vehicle: those of its own key, then the account key's devices
// mapped to it.
std::vector<TTrakkorDevice> VehicleDevices(TKXStore& store, const QString& vehicleId);

// Reads the key information and the devices with the key (any portal error propagates, ETrakkor, and
// nothing is stored), then stores the key and the caches: as the account key without a vehicle id,
// else as that vehicle's key with every device mapped to it. Returns the key information to show.
// Worker thread: it waits for the portal.
TTrakkorMe ConnectTrakkorKey(TKXStore& store, TKXCloudHttp http, const QString& key,
                             const QString& vehicleId);
// Forgets the account key with its caches, last result and error and all marks; mappings, options,
// vehicle keys, addresses and imported entries stay.
void DisconnectTrakkor(TKXStore& store);
// Forgets a vehicle's key: its devices' marks and mappings to it, the key and its device cache.
void ForgetVehicleKey(TKXStore& store, const QString& vehicleId);

// The import run over the account key and every vehicle key of a live vehicle, each mapped device
// once. Never raises: every failure ends in ErrorKind/Error and in "trakkor.last_error"; what was
// imported before an error stays. onProgress and cancelled are called on the run's thread and may be
// empty; cancelled is also the portal client's cancel check for its waits while the run lasts.
// today is the local date (the default start day of devices without options).
TTrakkorRunResult RunTrakkorImport(TKXStore& store, TKXCloudHttp http,
                                   std::function<void(const QString&)> onProgress,
                                   std::function<bool()> cancelled, TDate today);
// "1 Fahrt übernommen, 2 aktualisiert, …" or "Keine neuen Fahrten", in the UI language.
QString TrakkorResultText(const TTrakkorImportResult& r);
// The portal's trips page: the address trimmed (the default when empty), without trailing "/", plus
// "/fahrten".
QString PortalTripsUrl(const QString& portalUrl);
// "Fahrten", "Positionen (Route)", … in the UI language; an unknown scope as it came.
QString KeyScopeText(const QString& scope);

void RegisterTrakkorRunTexts();

} // namespace kx
