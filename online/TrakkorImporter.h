#pragma once
// The import of one portal device's trips and refuels into the logbook of one vehicle: incremental
// reads with a weekly full read, one entry per local day or per trip, merged with what an earlier import
// stored, the user's edits and deletions left alone, routes of new or changed trips, own refuels not
// duplicated, and every step counted.

#include "core/Errors.h"
#include "core/Store.h"
#include "online/TrakkorApi.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorImport.h"

#include <QString>
#include <functional>
#include <vector>

namespace kx {

// What one import (or a whole run) did.
struct TTrakkorImportResult {
    int TripsNew = 0;       // trips in the logbook for the first time
    int TripsUpdated = 0;   // trips whose portal data changed in an existing entry
    int TripsUnchanged = 0; // trips present unchanged
    int TripsLocal = 0;     // new or changed trips not written: the user edited the entry
    int TripsSkipped = 0;   // incomplete, before the start day, private with "skip", in a user-deleted entry
    int EntriesNew = 0;     // trip entries inserted or revived
    int EntriesUpdated = 0;
    int EntriesRemoved = 0; // trip entries none of whose trips is left
    int FuelNew = 0;        // refuel entries inserted or revived
    int FuelUpdated = 0;
    int FuelDuplicates = 0; // portal refuels matching one the user recorded
    int FuelDeleted = 0;    // refuel entries removed because the portal deleted the refuel
    int FuelLocal = 0;      // refuel entries left alone: the user edited them
    int Tracks = 0;         // routes fetched and stored

    void Add(const TTrakkorImportResult& r);
    // Some entry was written or removed.
    bool Wrote() const;
};

// A cancelled import: "Abruf abgebrochen". What was written before stays (one transaction per entry).
class EGpsCancelled : public EKXError {
public:
    EGpsCancelled();
};

// Imports devices of one key. References the store and the client (both outlive it); used on one
// thread (the GPS host's worker), which is also the thread OnProgress and Cancelled are called on.
class TTrakkorImporter {
public:
    // api may be null (no routes are fetched then; the customer is that of an empty address).
    TTrakkorImporter(TKXStore& store, TTrakkorApi* api, TTrakkorMe me);

    // Fetches and applies the trips and refuels of the device changed since its marks (settings
    // "trakkor.since.", "trakkor.full.", "trakkor.fsince." + device id) and advances the marks of each
    // part that succeeded. Portal errors propagate (a refused refuel list counts as empty); EGpsCancelled
    // at a cancel point; database errors propagate.
    TTrakkorImportResult ImportDevice(const TTrakkorDevice& device, const QString& vehicleId,
                                      const TTrakkorOptions& opts);
    TTrakkorImportResult ApplyTrips(const QString& deviceId, const QString& vehicleId,
                                    const std::vector<TTrakkorTrip>& trips, const TTrakkorOptions& opts);
    TTrakkorImportResult ApplyFuelings(const QString& deviceId, const QString& vehicleId,
                                       const std::vector<TTrakkorFueling>& fuelings,
                                       const TTrakkorOptions& opts);

    const QString& Customer() const { return FCustomer; }

    // Progress texts for the user; may be empty.
    std::function<void(const QString&)> OnProgress;
    // The run's cancel check; may be empty.
    std::function<bool()> Cancelled;

private:
    struct TTripGroup;
    void CancelPoint() const;
    void Progress(const QString& text) const;
    bool ScopeAllows(const char* scope) const;
    void FetchRoute(TGpsTripData& trip, const TTrakkorOptions& opts, TTrakkorImportResult& result);
    void ApplyGroup(TTripGroup& group, const QString& deviceId, const TGpsVehicleCounter& counter,
                    const TTrakkorOptions& opts, TTrakkorImportResult& result);

    TKXStore& FStore;
    TTrakkorApi* FApi;
    TTrakkorMe FMe;
    QString FCustomer;
    bool FNoTracks = false; // the portal refused a route for rate reasons: no more routes
};

void RegisterTrakkorImporterTexts();

} // namespace kx
