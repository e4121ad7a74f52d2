#pragma once
// The decisions of the entry editor as pure functions, tested without widgets: reading the page
// parameter, the reference counter reading, the hint lines under the fields, the VAT choice, the
// checks of each entry kind and the completion of an entry before it is written.

#include "catalog/EntryCalc.h"
#include "core/Model.h"
#include "core/Store.h"
#include "core/Types.h"
#include "logic/Consumption.h"
#include "logic/ReadingCheck.h"
#include "logic/VehicleInfo.h"
#include "ui/Page.h"

#include <QString>
#include <functional>
#include <vector>

namespace kx {

class TKXRepo;

// What the page parameter of route "entry_edit" asks for.
struct TKXEntryParam {
    bool IsNew = false;
    TKXEntryKind Kind = ekCost;
    bool Charge = false; // a charging session
    QString StationId;   // the filling station after ":station="
    QString EntryId;     // the whole parameter when it asks for no new entry
};

// "new", "new:<kind>" (any letter case; an unknown kind is a cost entry), optionally followed by
// ":station=<id>"; anything else is the id of an entry.
TKXEntryParam ParseEntryParam(const QString& param);

// The counter an entry's reading is read, compared and stored on, with its kind.
struct TKXEntryCounter {
    QString Id;
    TKXCounterKind Kind = ckKm;
};
// The entry's own counter when it names one (a deleted counter keeps its readings and its kind; one
// not stored here yet keeps its id with the main counter's kind); else, as for a new entry or a
// reading without counter, the vehicle's main counter. Store errors pass on.
TKXEntryCounter EntryCounterOf(TKXRepo& repo, const TKXEntry& entry, const TKXVehicleInfo& info);

// The reading an entry's reading is checked against: the newest reading of counterId before the
// entry's date (CounterReadingBefore). A new entry counts the readings of its own day (as a rule taken
// before it); an edited one leaves out itself and its day, whose other readings may have been taken
// after it. A reading dated after the entry never counts; without one before the date, the counter's
// start value. Store errors pass on.
double ReferenceReading(TKXRepo& repo, const TKXEntry& entry, bool isNew, const QString& counterId);

// The look of a hint line: heading blue, grey, warning red or saving green.
enum TKXHintTone { htHeading, htMuted, htWarning, htGood };

struct TKXHint {
    QString Text;
    TKXHintTone Tone = htMuted;
    bool operator==(const TKXHint&) const = default;
};

// The line under the counter field: valid is false when the field holds text that is no number;
// value is the reading typed, lastCounter the reference reading (<= 0: none).
TKXHint CounterHint(bool valid, double value, double lastCounter, TKXCounterKind kind);
// The net amount and VAT line of a gross amount at rate percent, money in the currency.
QString NetVatText(Currency amount, double vatRate, const QString& currencyCode);
// The line that says which of the three refuel values is computed.
QString FuelTripleHintText(TKXFuelValue computed);

// What the consumption preview needs besides the entry.
struct TKXPreviewInput {
    bool IsNew = false;
    TKXCounterKind CounterKind = ckKm;
    TKXEnergyUnit Unit = euLiter;
    double TankCapacity = 0;
    QString TankEnergyId;            // the energy of the tank the entry fills: it decides charge or refuel
    TKXFillKind Entering = fkRefuel; // what the user is entering in the editor: a refuel or a charge
};
// The consumption the edited refuel would close, against the tank's stored fill points. The fill's
// energy decides whether it is a charge or a refuel (FillKindOf); before one is chosen the kind the user
// is entering does, not the tank's as for a stored fill. A fill of another kind than its tank's (a charge
// of a fuel tank) closes none and says so once its energy is chosen; before that it previews nothing.
// A tank of no known energy takes every fill. A battery's texts speak of charges.
TKXHint ConsumptionPreviewHint(const TKXEntry& entry, const std::vector<TKXFillPoint>& fills,
                               const TKXPreviewInput& input);
// The comparison with the market price; an empty text unless market price, unit price and quantity are
// all above 0.
TKXHint MarketPriceHint(Currency marketPrice, Currency unitPrice, double quantity,
                        const QString& currencyCode);

// Two rates count as equal within max(1e-12, 1e-12 x the smaller magnitude).
bool SameVatRate(double a, double b);
// The key of a rate: the number in invariant form ("19", "8.1").
QString VatKey(double rate);
// The VAT choice: the country's rates, and the entry's rate after them when it is none of them; keyed
// by VatKey, shown as a percentage (one decimal for a fractional rate).
std::vector<TKXChoiceItem> VatChoiceItems(TKXCountry country, double entryRate);

// The fields a check can point at.
enum TKXEntryField {
    efDate,
    efTime,
    efCounter,
    efEnergy,
    efQuantity,
    efPrice,
    efAmount,
    efMarket,
    efCategory,
    efTitle,
    efFrom,
    efTo,
    efArea
};

// One failed check: the field it is shown under and its text (in the UI language).
struct TKXEntryProblem {
    TKXEntryField Field = efDate;
    QString Text;
};

// The checks of the entry's kind on the values read from the form (the second stage of the check;
// the first, the formats of the typed texts, belongs to the form). Empty: the entry may be saved.
// A counter reading below the last one is only a hint and never a problem.
std::vector<TKXEntryProblem> EntryKindProblems(const TKXEntry& entry);

// What completing an entry needs of the page.
struct TKXEntryCompletion {
    bool Charge = false;       // the refuel is a charging session
    QString MainCounterId;     // the vehicle's main counter, for a reading of no counter
    bool AmountManual = false; // the total of a service or fluid entry was typed
    // Whether the catalog knows a cost category; empty: every category counts as known.
    std::function<bool(const QString& categoryId)> CategoryKnown;
};

// Completes a checked entry by the rules of its kind before it is written: the time as hh:mm, the
// main counter for a reading of no counter (a reading on a counter of its own keeps it), the parts and items
// that belong to the kind, a refuel's missing amount or unit price and its fuel category, a service's items
// without content dropped and its total, a trip's end reading as the entry's reading, and the net amount.
void CompleteEntry(TKXEntry& entry, const TKXEntryCompletion& how);

} // namespace kx
