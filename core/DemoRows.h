#pragma once
// The rows of the sample data that the repository's record calls do not reach: the setting that lists
// what a run created, the links a run sets between its rows, and the soft delete of everything a run
// created.

#include "core/Dates.h"
#include "core/Store.h"

#include <QString>

namespace kx {

// The comma text of what the sample data created (the setting "demo_ids"); empty when there is none.
QString DemoIdsText(TKXStore& store);
// Replaces that setting's value.
void WriteDemoIdsText(TKXStore& store, const QString& value);
// Removes that setting.
void DeleteDemoIdsText(TKXStore& store);

// The highest reading of the vehicle's live entries dated on or before date, in whole units; 0 without
// any.
int64_t HighestReadingUpTo(TKXStore& store, const QString& vehicleId, TDate date);
// Gives the vehicle's live entries whose title is LIKE titlePattern the contact.
void LinkEntriesToContact(TKXStore& store, const QString& contactId, const QString& vehicleId,
                          const QString& titlePattern);
// Makes the contact the vehicle's insurer.
void SetVehicleInsurer(TKXStore& store, const QString& vehicleId, const QString& contactId);
// The id of the vehicle's newest live entry of a tyre cost category; empty without one.
QString NewestTyreChangeEntryId(TKXStore& store, const QString& vehicleId);
// The id of the first live vehicle of the type (by sort, then creation); empty without one.
QString FirstVehicleOfType(TKXStore& store, const QString& vehicleTypeId);
// The type of the vehicle (deleted or not); empty for an id that is no vehicle.
QString VehicleTypeOf(TKXStore& store, const QString& vehicleId);
// How many live tyre sets the vehicle has.
int64_t LiveTireSetCount(TKXStore& store, const QString& vehicleId);

// Soft-deletes (stamp = updated_at) the contact and unlinks it from entries and vehicles.
void RemoveContactRows(TKXStore& store, const QString& contactId, const QString& stamp);
// Soft-deletes the farm tank and its moves.
void RemoveFarmTankRows(TKXStore& store, const QString& farmTankId, const QString& stamp);
// Soft-deletes the vehicle with its entries, service items, reminders, tyre sets and events, counters
// and tanks.
void RemoveVehicleRows(TKXStore& store, const QString& vehicleId, const QString& stamp);

} // namespace kx
