#pragma once
// The editor of every kind of entry of a vehicle (route "entry_edit"): the frame with its parameter,
// loading, title, header actions and the change cycle that all sections share, the shared cards, the
// refuel and charging sections with the station price quote, and the checks, saving and deleting.
//
// How a kind's sections are added: each kind has one member function that builds its cards into the
// body, defined in a file of its own (EntryEditFuel.cpp builds ekFuel; a new kind gets
// EntryEditCost.cpp, EntryEditTrip.cpp ...), and BuildKindSections in EntryEdit.cpp calls it. A
// section builds its fields through the shared cards (SectionCard, FieldGrid, AddDateCounter,
// AddPayment, AddVat, AddContactField, AddFurtherDetails in EntryEditCards.cpp) and keeps each field it reads
// back in FC, the control references of the current build: ReadFields copies every present one into the
// entry, and the checks of the first stage look at every present one. A plain field uses FieldChanged as its
// change handler; a handler that writes the entry itself returns at once while FUpdating is set. A
// section's hint lines are refreshed from RefreshHints, each skipping its absent controls. The checks
// and the completion of every kind are pure functions in EntryEditRules.h.

#include "core/Model.h"
#include "logic/VehicleInfo.h"
#include "pages/entries/EntryEditRules.h"
#include "pages/entries/EntryServices.h"
#include "ui/Page.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx {

class TKXCard;
class TKXChoiceField;
class TKXDateField;
class TKXGrid;
class TKXMemoField;
class TKXMoneyField;
class TKXNumberField;
class TKXPendingAttachments;
class TKXSegmented;
class TKXSwitchField;
class TKXText;
class TKXTextField;

// A farm tank offered to a refuel, with the unit price of its last purchase that has one (0: none).
struct TKXFarmTankChoice {
    QString Id;
    QString Name;
    QString EnergyId;
    Currency LastPrice;
};

// The controls of the current build that the editor reads back or writes hints into. Every build
// starts with all of them null; a null one is not shown for the entry's kind, and every reader and hint
// skips it. The page owns them through its body.
struct TKXEntryControls {
    TKXDateField* Date = nullptr;
    TKXTextField* Time = nullptr;
    TKXNumberField* Counter = nullptr;
    TKXText* CounterHint = nullptr;
    TKXMoneyField* Amount = nullptr;
    TKXChoiceField* Payment = nullptr;
    TKXMemoField* Note = nullptr;
    TKXChoiceField* Category = nullptr;
    TKXTextField* TitleF = nullptr;
    TKXChoiceField* Vat = nullptr;
    TKXText* NetText = nullptr;
    TKXChoiceField* Energy = nullptr;
    TKXChoiceField* Farm = nullptr;
    TKXTextField* Station = nullptr;
    TKXSegmented* Place = nullptr;
    TKXSwitchField* Full = nullptr;
    TKXSwitchField* Missed = nullptr;
    TKXText* Preview = nullptr;
    TKXNumberField* Qty = nullptr;
    TKXMoneyField* Price = nullptr;
    TKXMoneyField* Market = nullptr;
    TKXText* CalcHint = nullptr;
    TKXText* Saving = nullptr;
    TKXControl* QuoteRow = nullptr;
    TKXNumberField* From = nullptr;
    TKXNumberField* To = nullptr;
    TKXText* DistText = nullptr;
    TKXTextField* PlaceFrom = nullptr;
    TKXTextField* PlaceTo = nullptr;
    TKXChoiceField* Purpose = nullptr;
    TKXTextField* Driver = nullptr;
    TKXNumberField* Area = nullptr;
    TKXTextField* Client = nullptr;
    TKXText* SumText = nullptr;
};

// The entry editor page. Created by the shell for route "entry_edit" with a parameter that names a
// kind to create ("new:fuel", "new:charge", "new:service", "new:trip", "new:tire", "new:fluid",
// "new:event", "new:cost", "new", "new:fuel:station=<id>") or the id of an entry. Loads once, on its
// first build; later builds (a rebuild after a change of energy or farm tank) keep the entry and every
// value typed, and data changes announced meanwhile leave the form alone but renew the reading it is
// checked against. Without a live current vehicle a new entry is not created: the page shows "Noch
// kein Fahrzeug" and offers no saving.
// Owns its entry; main thread only. No handler lets an exception through: failures show as toasts.
class TKXEntryEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXEntryEditPage(QWidget* parent);

    void BuildContent() override;
    double ContentMaxWidth() const override;
    QString Title() const override;
    QString Subtitle() const override;
    // Leaves the form as it is (the base would rebuild it); only the reading the counter is checked
    // against is read again, as another editor (one opened over this one) may have saved one.
    void DataChanged() override;

    // ---- the change cycle of all sections ----
    // Requests one rebuild on a later turn of the main thread; requests before it runs are dropped.
    void QueueRebuild();
    // The change handler of plain fields: ReadFields, then RefreshHints (nothing while FUpdating).
    void FieldChanged();
    // Copies every present control into the entry; number and money fields only while they hold an
    // empty or readable text (empty reads as 0). A new date reads the reference reading again.
    void ReadFields();
    // Recomputes every hint line of the current build.
    void RefreshHints();
    // Show a value in a field without raising its change handler; nothing for a null field.
    void SetMoneyQuiet(TKXMoneyField* field, Currency value);
    void SetNumberQuiet(TKXNumberField* field, double value);

    // ---- header actions ----
    // Checks the form, asks when the reading lies below the one before it in the store now, completes
    // the entry by its kind and writes it with its farm-tank withdrawal and tyre link in one
    // transaction, then attaches the receipts picked meanwhile; announces what was
    // written and closes the editor. A refusal marks the fields and keeps the form as typed; a failure
    // of the store keeps the form open and as typed and is shown as "Speichern fehlgeschlagen: %1".
    // Never raises.
    void SaveClick();
    // After the confirmation, removes the entry and its farm-tank withdrawal in one transaction and
    // closes the editor. Nothing for a new entry.
    void DeleteClick();
    // Both stages of the check; marks the failing fields. True when the entry may be saved.
    bool Validate();

    // ---- the station price quote ----
    // Asks for the quote of the entry's station, or of a favourite chosen in the picker.
    void FuelQuoteClick();
    void FetchFuelQuote(const QString& stationId);
    // The result handler of a quote: applies it and reports it as a toast.
    void QuoteArrived(const TKXFuelQuote& quote);

    // ---- state (read by tests) ----
    // The entry being edited; null when none was loaded (not found, or no vehicle).
    const TKXEntry* Entry() const { return FEntry ? &*FEntry : nullptr; }
    const TKXEntryControls& Controls() const { return FC; }
    const TKXVehicleInfo& Info() const { return FInfo; }
    bool IsNew() const { return FIsNew; }
    bool AmountManual() const { return FAmountManual; }
    bool NotFound() const { return FNotFound; }
    bool Charge() const { return FCharge; }
    double LastCounter() const { return FLastCounter; }
    // The counter of the entry's reading: its own, or the main counter for a new entry.
    const TKXEntryCounter& Counter() const { return FCounter; }
    const TKXFuelTriple& Triple() const { return FTriple; }
    const std::vector<TKXFarmTankChoice>& FarmTanks() const { return FFarmTanks; }
    const QString& FuelStation() const { return FFuelStation; }
    // The receipts picked before the entry is saved; null before the first build with an entry.
    TKXPendingAttachments* Receipts() const { return FReceipts; }

private:
    // Sets FUpdating for a scope and restores it after, also when the scope raises.
    class TUpdating {
    public:
        explicit TUpdating(TKXEntryEditPage& page) : FPage(page), FWas(page.FUpdating) {
            FPage.FUpdating = true;
        }
        ~TUpdating() { FPage.FUpdating = FWas; }
        TUpdating(const TUpdating&) = delete;
        TUpdating& operator=(const TUpdating&) = delete;

    private:
        TKXEntryEditPage& FPage;
        bool FWas;
    };

    // ---- loading (EntryEdit.cpp) ----
    void LoadEntry();
    void LoadNewEntry(const TKXEntryParam& param);
    void LoadExistingEntry(const QString& id);
    void LoadDerivedState();
    // FLastCounter for the entry's date and counter (ReferenceReading); ReadFields calls it again when the
    // date moves, DataChanged and the save always.
    void ReadLastCounter();
    void AddHeaderActions();
    void BuildKindSections();

    // ---- saving and deleting (EntryEdit.cpp) ----
    bool ValidateFormats();
    void ShowProblem(TKXEntryField field, const QString& text);
    // SaveClick's work; raises the failure for the guarded runner.
    void Save();
    // The write of the checked entry with its links and receipts; closes the editor. Raises the
    // failure for the guarded runner.
    void Write();
    void DeleteConfirmed();

    // ---- shared cards (EntryEditCards.cpp) ----
    // A card appended to the body with a heading row: the icon on a pale badge and the title.
    TKXCard* SectionCard(const QString& icon, const QString& title);
    // A grid of at most 3 columns of at least 240 in the card.
    TKXGrid* FieldGrid(TKXCard* card);
    void AddDateCounter(TKXGrid* grid, bool withTime, bool withCounter);
    void AddPayment(TKXGrid* grid);
    void AddVat(TKXGrid* grid);
    void AddFurtherDetails();
    // The receipts strip at the end of every kind; a new entry's receipts wait in FReceipts.
    void AddReceipts();
    // The contact field "Werkstatt / Anbieter" offering the contacts of that kind (empty: all).
    // Choosing one writes it into the entry, marks the page dirty and rebuilds.
    void AddContactField(TKXGrid* grid, const QString& contactKind);
    TKXText* AddHintText(QWidget* parent, const TKXTextStyle& style);
    void ShowHint(TKXText* text, const TKXHint& hint);
    void RefreshCounterHint();
    void RefreshNetText();

    // ---- refuel and charging (EntryEditFuel.cpp) ----
    void BuildFuelSections();
    void BuildFuelCard();
    void BuildPriceCard();
    void AddQuoteRow(TKXCard* card);
    void EnergyChanged();
    void FarmTankChanged();
    void ChargePlaceChanged();
    // A value of the triple was edited: it counts as edited last and the third value is solved.
    void TripleValueChanged(TKXFuelValue value);
    void SolveTriple();
    TKXEnergyUnit UnitOfEntry() const;
    void RefreshFuelTriple();
    void RefreshPreview();
    void RefreshMarketText();
    void ApplyQuote(const TKXFuelQuote& quote);

    // ---- costs, tyres, services and fluids (EntryEditCost.cpp) ----
    void BuildCostSections();
    void BuildCostCard();
    void BuildServiceCard();
    void AddCategoryTitle(TKXGrid* grid, const QString& caption, const QString& prompt);
    void BuildItemsCard(const QString& catalog);
    void AddItemRow(TKXCard* card, const QString& catalog, int index);
    void BuildCostPriceCard(bool total);
    void ItemChoiceChanged(int index, const QString& key);
    void ItemQuantityChanged(int index, TKXNumberField* field);
    void ItemPriceChanged(int index, TKXMoneyField* field);
    void DeleteItemClick(int index);
    void AddItemClick();
    void TotalChanged();
    void RefreshItemSum();

    // ---- trips and events (EntryEditTrip.cpp) ----
    void BuildTripSections();
    void BuildTripCard();
    void BuildEventSections();
    void AddAmountField(TKXGrid* grid, const QString& caption);
    void RefreshDistance();

    std::optional<TKXEntry> FEntry;
    bool FLoaded = false;
    bool FNotFound = false;
    bool FIsNew = false;
    bool FCharge = false;
    QString FOrigFarmTankId;
    TKXEntryTireLink FTireLink; // the tyre card's choice; never read while the card was not shown
    TKXVehicleInfo FInfo;
    TKXEntryCounter FCounter;
    double FLastCounter = -1;
    TDate FLastCounterDate = KNoDate; // the date FLastCounter was read for
    std::vector<TKXFillPoint> FFills;
    std::vector<TKXFarmTankChoice> FFarmTanks;
    TKXFuelTriple FTriple;
    bool FAmountManual = false;
    bool FUpdating = false;
    bool FIsAgri = false;
    bool FRebuildQueued = false;
    QString FFuelStation;
    TKXPendingAttachments* FReceipts = nullptr; // a child of the page, made on the first build
    // The GPS portal's distance of an imported trip (0: none) and the readings it belongs to, taken
    // once when the trip is first built.
    bool FGpsRecorded = false;
    int64_t FGpsDistM = 0;
    double FGpsFrom = 0;
    double FGpsTo = 0;
    TKXEntryControls FC;
};

// Registers the page for route "entry_edit". Main thread, at start.
void RegisterEntryEditPage();
// Registers the German/English pairs of the editor. Main thread, at start.
void RegisterEntryEditTexts();

} // namespace kx
