#pragma once
// The entry editor on a temporary database, shown by the recording editor shell; helpers that write
// vehicles and entries and type into fields the way a user does.

#include "catalog/App.h"
#include "pages/EntryEdit.h"
#include "tests/support/EditorShell.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kx {
class TKXChoiceField;
class TKXMoneyField;
class TKXNumberField;
class TKXTextField;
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

class EntryEditTest : public ::testing::Test {
protected:
    EntryEditTest();
    ~EntryEditTest() override;

    TKXRepo& Repo() { return TKXApp::Current().Repo(); }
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
    TKXEntryEditPage& Page() { return *FPage; }
    const TKXEntryControls& C() const { return FPage->Controls(); }
    // Runs queued work of the main thread (rebuilds, quotes).
    static void Settle();

    // What a user does: types a text (an edit event), picks a key in a choice field.
    static void Type(TKXTextField* field, const QString& text);
    void Pick(TKXChoiceField* field, const QString& key);

    // The stored entry of an id (with its parts); none when it is missing.
    std::optional<TKXEntry> Stored(const QString& id);
    int CountRows(const QString& sqlTail);
    // The changes announced since the test began.
    const std::vector<TKXChange>& Changes() const { return FChanges; }

    // Grows the page to its content, saves it as name.png in the screenshot folder and returns it.
    QImage Screenshot(const QString& name);
    // Texts of the visible labels and wrapped texts of the page, in tree order.
    QStringList VisibleTexts() const;

    TFixedClock FClock;
    TTempDir FData; // the data folder with the receipts
    TTempStore FStore;
    TEditorShell FShell;
    std::unique_ptr<TKXEntryEditPage> FPage;
    std::vector<TKXChange> FChanges;
};

} // namespace kx::test
