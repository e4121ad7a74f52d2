#pragma once
// KX.FarmTank: stock of the farm fuel tanks, the agricultural diesel refund rates and the yearly
// refund statement, and the withdrawal that a refuel from a farm tank causes.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Money.h"
#include "core/Repo.h"

#include <QString>
#include <vector>

namespace kx {

// A yearly refund below this amount is flagged (it is not paid out).
inline constexpr Currency KAgriMinimumRefund = Currency::Units(50);

// The litres one vehicle received in the year.
struct TKXAgriDieselLine {
    QString VehicleId;
    QString VehicleName;
    double Liters = 0;
};

// One stretch of a year with one refund rate.
struct TKXAgriDieselPeriod {
    TDate DateFrom = KNoDate;
    TDate DateTo = KNoDate;
    double Liters = 0;
    double RateExact = 0; // EUR per litre
    Currency Refund;      // Liters x RateExact, 2 decimals
};

// The refund statement of a calendar year. A value.
struct TKXAgriDieselReport {
    int Year = 0;
    std::vector<TKXAgriDieselLine> Lines; // vehicles with litres > 0, by name (ordinal)
    double TotalLiters = 0;
    Currency RatePerLiter; // RateExact, 4 decimals
    double RateExact = 0;  // the year's rate, or the litre-weighted mean over several periods
    Currency Refund;       // the unrounded period refunds summed, then 2 decimals
    std::vector<TKXAgriDieselPeriod> Periods;
    bool BelowMinimum = false; // Refund < KAgriMinimumRefund
    double OpeningStock = 0;   // all farm tanks at the end of 31 December of the year before
    double Purchases = 0;      // litres bought into all farm tanks in the year
    double Withdrawals = 0;    // litres taken out of them in the year
    double ClosingStock = 0;   // all farm tanks at the end of 31 December
};

// Litres in the farm tank at the end of date: purchases add, withdrawals subtract, a stock-take sets
// the stock (stock-takes count first on their day). May be negative. Repository errors propagate.
double FarmTankBalance(TKXRepo& repo, const QString& farmTankId, TDate date);

// The litres a withdrawal draws on: the tank's balance at the end of the withdrawal's date without the
// stored version of the same movement (an edited withdrawal or purchase is not counted twice).
// Repository errors propagate.
double FarmTankStockFor(TKXRepo& repo, const TKXFarmMove& withdrawal);

// Soft-deletes the farm tank with all its live movements in one transaction (joining one the caller
// holds), so a failure part-way leaves tank and movements as they were. An unknown id changes nothing.
// Repository errors propagate.
void DeleteFarmTankWithMoves(TKXRepo& repo, const QString& farmTankId);

// Refund rate in EUR per litre on date; dates before the table get its first rate.
double AgriRefundRate(TDate date);
// The rate on 31 December of the year.
double AgriRefundRateOfYear(int year);
// The periods of equal rate of the year, from 1 January to 31 December (litres and refunds 0).
std::vector<TKXAgriDieselPeriod> AgriRefundPeriods(int year);

// The refund statement of the year: withdrawals from the farm tanks (for whichever vehicle they name)
// plus the diesel refuels of flagged vehicles that did not come from a farm tank. Holds the store lock
// only while its entry query is open. Repository and store errors propagate.
TKXAgriDieselReport AgriDieselReport(TKXRepo& repo, int year);

// Brings the withdrawal that the entry causes in step with it: a live fuel entry with a farm tank has
// exactly one live withdrawal of that tank with the entry's date, quantity, unit price and vehicle;
// any other entry (deleted, not a refuel, no farm tank) has none. Call after saving the entry, and
// with the entry marked deleted before deleting it. Repository errors propagate (and undo the call's
// own changes when it runs outside a transaction).
void SyncFarmWithdrawal(TKXRepo& repo, const TKXEntry& entry);

} // namespace kx
