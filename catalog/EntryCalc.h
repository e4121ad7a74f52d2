#pragma once
// KX.EntryCalc: the small rules behind the entry editor and the entry lists (refuel triple, VAT,
// routes, logbook filter, clock times, distances, fuel cost category); stateless, no user interface.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"
#include "core/Types.h"

#include <QString>
#include <vector>

namespace kx {

// The three linked values of a refuel or charge.
enum TKXFuelValue {
    fvQuantity,  // in the tank's energy unit (double)
    fvUnitPrice, // Currency, 3 decimals
    fvAmount     // Currency, 2 decimals
};

// Which of the three values the user edited last: the third one is the value to compute. A value;
// the entry editor keeps one per open refuel.
struct TKXFuelTriple {
    TKXFuelValue Last1 = fvUnitPrice; // edited last
    TKXFuelValue Last2 = fvQuantity;  // edited before it

    // Unit price and quantity count as edited, so the amount is computed.
    void Reset();
    // Records an edit of value; an edit of the value already edited last changes nothing.
    void Touch(TKXFuelValue value);
    // The first of quantity, unit price and amount that is neither of the last two edits.
    TKXFuelValue Target() const;
};

// Computes target from the two other values when both are > 0: the quantity rounded to 2 decimals
// (ties to even), the unit price to 3 and the amount to 2 decimals (ties away from zero). Returns
// false and changes nothing when a given value is not above 0 (0, negative or not a number).
bool SolveFuelTriple(TKXFuelValue target, double& quantity, Currency& unitPrice, Currency& amount);

// x rounded to 2 decimals, ties to the even hundredth (the processor's default rounding).
double Round2(double x);

// Standard VAT rate of the country in percent (DE 19, AT 20, CH 8.1).
double DefaultVatRate(TKXCountry country);
// The selectable rates of the country, standard rate first and 0 last.
std::vector<double> VatRates(TKXCountry country);
// The net amount of a gross amount at rate percent, 2 decimals; rate <= 0 gives gross unchanged.
Currency NetFromGross(Currency gross, double rate);

// Sum of a service's positions: the price when the quantity is 0, else price x quantity rounded to
// 2 decimals per position.
Currency ServiceItemsTotal(const std::vector<TKXServiceItem>& items);

// The entry kinds of a logbook filter key ("fuel", "cost", "service", "trip", "other"), compared
// with case; any other key gives the empty set, which the entry list reads as all kinds.
TKXEntryKinds LogbookFilterKinds(const QString& key);

// Reads a route "new", "new:<kind>" or "new<kind>" (kind "fuel", "charge", "service", "trip", "tire",
// "fluid", "event", "cost" in any letter case). False for a route that does not start with "new";
// kind is then ekCost and charge false. An unknown kind opens a cost entry.
bool ParseNewEntryRoute(const QString& route, TKXEntryKind& kind, bool& charge);

// year x 100 + month (March 2024 gives 202403).
int YearMonthKey(TDate date);

// Reads a clock time typed as "h:m", "h.m", "hmm"/"hhmm" or "h"; true only for 0..23 and 0..59.
// When it fails, hour and minute are 0 for a text that does not read as numbers, else the values read
// (24:00 leaves 24 and 0).
bool TryParseTimeText(const QString& text, int& hour, int& minute);
// The empty text (no time) or a time that parses.
bool IsValidTimeText(const QString& text);
// "hh:mm" of a time that parses, else the text trimmed.
QString NormalizeTimeText(const QString& text);

// to - from when both readings are > 0 and to >= from; otherwise 0.
double CounterDistance(double from, double to);

// The cost-category key of a refuel or charge of that energy at that charging place (not looked up
// in the catalog): charging keys for energy.ac/dc, "cost.fuel.<rest>" for other energy keys, else
// "cost.fuel".
QString FuelCostCategory(const QString& energyId, TKXChargePlace place);

} // namespace kx
