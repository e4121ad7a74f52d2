#pragma once
// The entry editor on the page fixture's database and shell; helpers that write vehicles and entries
// and type into fields the way a user does.

#include "pages/entries/EntryEdit.h"
#include "tests/pages/PageTestSupport.h"

#include <optional>
#include <vector>

namespace kx {
class TKXChoiceField;
class TKXMoneyField;
class TKXNumberField;
} // namespace kx

namespace kx::test {

// One vehicle as the tests need it.
struct TVehicleSpec {
    QString Name = QStringLiteral("Golf");
    QString Type = QStringLiteral("vt.car");
    TKXCounterKind Counter = ckKm; // ckNone: no counter at all
    double CounterStart = 0;
    QString Energy = QStringLiteral("energy.diesel"); // empty: no tank
    TKXEnergyUnit Unit = euLiter;
    double Capacity = 50;
    bool AgriDiesel = false;
};

class EntryEditTest : public PageTest {
protected:
    EntryEditTest();
    ~EntryEditTest() override;

    // Adds a vehicle and makes it the current one; returns its id.
    QString AddVehicle(const TVehicleSpec& spec = {});
    // The main counter of the vehicle.
    QString MainCounter(const QString& vehicleId);
    // Saves a refuel of the vehicle and returns its id.
    QString AddRefuel(const QString& vehicleId, TDate date, double counter, double quantity, bool full = true,
                      const QString& farmTankId = {});
    // Saves an entry of another kind with a reading; returns its id.
    QString AddEntry(const QString& vehicleId, TKXEntryKind kind, TDate date, double counter);
    // A farm tank with one purchase at that unit price (0: none); returns its id.
    QString AddFarmTank(const QString& name, Currency purchasePrice);

    // Opens the editor with the parameter at that size and form factor, built once.
    TKXEntryEditPage& Open(const QString& param, TKXFormFactor factor = ffDesktop, double width = 1100);
    TKXEntryEditPage& Page() { return static_cast<TKXEntryEditPage&>(*FPage); }
    const TKXEntryControls& C() const { return static_cast<TKXEntryEditPage&>(*FPage).Controls(); }
    // Runs queued work of the main thread (rebuilds, quotes).
    static void Settle();

    // What a user does: picks a key in a choice field.
    void Pick(TKXChoiceField* field, const QString& key);

    // The stored entry of an id (with its parts); none when it is missing.
    std::optional<TKXEntry> Stored(const QString& id);
    int CountRows(const QString& sqlTail);
    // The changes announced since the test began.
    const std::vector<TKXChange>& Changes() const { return FChanges; }

    std::vector<TKXChange> FChanges;
};

} // namespace kx::test
