#pragma once
// The GPS portal as the pages read and change it, over the repository: the account key's caches and
// last run, the addresses and automatic fetching, device mappings and options, a vehicle's own key and
// the imported entries' marks and portal data. The import worker and the connection keep their own
// store functions (online/TrakkorRun.h); these call them, so each rule stays in one place.

#include "core/Dates.h"
#include "online/TrakkorApi.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorImport.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace kx {

class TKXRepo;
class TKXStore;

// An address the portal settings may hold: empty (the default), https, or plain http to this machine
// (127.0.0.0/8, localhost, ::1). A text without a scheme counts as https.
bool IsSafeTrakkorAddress(const QString& text);

// Bound to a repository it only references (which must outlive it); holds no other state. Writes here
// touch only the GPS page's own settings, so they announce nothing (the writes that change entries or
// vehicles are in online/TrakkorSave.h and online/TrakkorVehicles.h). Each raises what the store
// raises; any thread, one statement or one transaction at a time.
class TKXTrakkorPortal {
public:
    explicit TKXTrakkorPortal(TKXRepo& repo);

    // ---- the account key, its caches and the last run ----------------------------------------------
    bool HasAccountKey() const;
    // The stored account key, to check it again; a secret: pass it on, never show or log it.
    QString AccountKey() const;
    // Empty or unreadable caches: an empty record or list.
    TTrakkorMe CachedMe() const;
    std::vector<TTrakkorDevice> CachedDevices() const;
    // The last run's time stamp text, its result line and its error (German; show it through Tr);
    // each empty when there is none.
    QString LastRun() const;
    QString LastResult() const;
    QString LastError() const;
    // Forgets the account key with its caches and marks (DisconnectTrakkor).
    void Disconnect() const;

    // ---- addresses and automatic fetching ----------------------------------------------------------
    // On unless switched off.
    bool AutoFetch() const;
    void SetAutoFetch(bool on) const;
    // The addresses as typed; empty: the live portal.
    QString ApiAddress() const;
    QString PortalAddress() const;
    // Store the trimmed address; an unsafe one (IsSafeTrakkorAddress) is refused with false and
    // nothing is written.
    bool SetApiAddress(const QString& text) const;
    bool SetPortalAddress(const QString& text) const;
    // The portal's trips page (PortalTripsUrl of the portal address).
    QString PortalTripsAddress() const;
    // The portal's domain of the API address (TrakkorDomain), the customer part of imported ids.
    QString ImportDomain() const;

    // ---- devices -----------------------------------------------------------------------------------
    // A vehicle id, "-" (not imported) or empty (undecided).
    QString MappedVehicle(const QString& deviceId) const;
    // An empty vehicle id makes the device undecided again.
    void SetMappedVehicle(const QString& deviceId, const QString& vehicleId) const;
    // The device's options; the defaults for today when none are stored.
    TTrakkorOptions Options(const QString& deviceId, TDate today) const;
    // Unix time up to which the device's trips were read; 0 when never.
    qint64 SinceMark(const QString& deviceId) const;
    // The live imported entries of the device (empty id: of every device).
    int ImportedEntryCount(const QString& deviceId) const;
    // The live vehicles for matching devices, by sort number, then name.
    std::vector<TGpsVehicleRef> VehicleRefs() const;

    // ---- a vehicle's own device key ----------------------------------------------------------------
    bool HasVehicleKey(const QString& vehicleId) const;
    // The devices the vehicle's own key sees (its cache).
    std::vector<TTrakkorDevice> VehicleKeyDevices(const QString& vehicleId) const;
    // Those of its own key, then the account key's devices mapped to it.
    std::vector<TTrakkorDevice> VehicleDevices(const QString& vehicleId) const;
    // Forgets the vehicle's key, its devices' marks and their mappings to it (ForgetVehicleKey).
    void ForgetVehicleKey(const QString& vehicleId) const;

    // ---- imported entries --------------------------------------------------------------------------
    // The stored state of a live entry the portal import wrote; none for any other entry.
    std::optional<TGpsEntryState> ImportedEntry(const QString& entryId) const;
    // Entry id → title of the vehicle's live imported trip entries.
    QHash<QString, QString> TripTitles(const QString& vehicleId) const;

private:
    TKXStore& FStore;
};

} // namespace kx
