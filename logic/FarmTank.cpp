#include "logic/FarmTank.h"

#include "core/FarmTankRows.h"
#include "core/Store.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace kx {

namespace {

struct TRateRow {
    int Date; // year x 10000 + month x 100 + day
    int Rate; // 0.00001 EUR per litre
};

// A rate applies from its date until the next row's date.
constexpr std::array<TRateRow, 4> KRates = {{
    {20230101, 21480},
    {20240301, 12888},
    {20250101, 6444},
    {20260101, 21480},
}};

constexpr double KRateScale = 100000.0;
constexpr double KSameRate = 0.000000001;

int DateKey(TDate date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return year * 10000 + month * 100 + day;
}

TDate RowDate(const TRateRow& row) {
    return EncodeDate(row.Date / 10000, row.Date / 100 % 100, row.Date % 100);
}

// One quantity of diesel that a vehicle received on a day.
struct TAgriQty {
    QString VehicleId;
    TDate Date = KNoDate;
    double Liters = 0;
};

struct TAgriTally {
    QHash<QString, double> LitersByVehicle;
    std::vector<TAgriQty> Quantities;

    void Add(const QString& vehicleId, TDate date, double liters) {
        LitersByVehicle[vehicleId] += liters;
        Quantities.push_back({vehicleId, date, liters});
    }
};

void AddFarmTankFigures(TKXRepo& repo, int year, TKXAgriDieselReport& report, TAgriTally& tally) {
    const TDate first = EncodeDate(year, 1, 1);
    const TDate last = EncodeDate(year, 12, 31);
    for (const TKXFarmTank& tank : repo.FarmTanks()) {
        report.OpeningStock += FarmTankBalance(repo, tank.Id, first - 1);
        report.ClosingStock += FarmTankBalance(repo, tank.Id, last);
        for (const TKXFarmMoveFact& move : repo.FarmMoveFacts(tank.Id, first, last)) {
            if (move.Kind == fmPurchase) {
                report.Purchases += move.Quantity;
            } else if (move.Kind == fmWithdrawal) {
                report.Withdrawals += move.Quantity;
                // A withdrawal counts for the vehicle it names, whatever that vehicle's refund flag.
                if (!move.VehicleId.isEmpty())
                    tally.Add(move.VehicleId, move.Date, move.Quantity);
            }
        }
    }
}

// Refuels of flagged vehicles that did not come from a farm tank: those from a farm tank are counted
// through their withdrawal instead.
void AddRefuels(TKXRepo& repo, int year, TAgriTally& tally) {
    for (const TKXAgriRefuelRow& row :
         AgriRefuelRows(repo.Store(), EncodeDate(year, 1, 1), EncodeDate(year, 12, 31)))
        tally.Add(row.VehicleId, row.Date, row.Quantity);
}

void AddLines(TKXRepo& repo, const TAgriTally& tally, TKXAgriDieselReport& report) {
    for (auto it = tally.LitersByVehicle.constBegin(); it != tally.LitersByVehicle.constEnd(); ++it) {
        if (it.value() <= 0)
            continue;
        const QString stored = repo.VehicleName(it.key());
        const QString name = stored.isEmpty() ? it.key() : stored;
        report.Lines.push_back({it.key(), name, it.value()});
        report.TotalLiters += it.value();
    }
    std::stable_sort(report.Lines.begin(), report.Lines.end(),
                     [](const TKXAgriDieselLine& a, const TKXAgriDieselLine& b) {
                         return a.VehicleName < b.VehicleName; // UTF-16 code units
                     });
}

// Returns the unrounded refund of the year, the sum of the periods' exact values.
double FillPeriods(int year, const TAgriTally& tally, TKXAgriDieselReport& report) {
    report.Periods = AgriRefundPeriods(year);
    for (const TAgriQty& qty : tally.Quantities) {
        if (tally.LitersByVehicle.value(qty.VehicleId) <= 0)
            continue;
        for (TKXAgriDieselPeriod& period : report.Periods) {
            if (qty.Date >= period.DateFrom && qty.Date <= period.DateTo) {
                period.Liters += qty.Liters;
                break;
            }
        }
    }
    double sum = 0;
    for (TKXAgriDieselPeriod& period : report.Periods) {
        const double value = period.Liters * period.RateExact;
        period.Refund = CurrencyFromDouble(2, value);
        sum += value;
    }
    return sum;
}

void WriteWithdrawal(TKXRepo& repo, const TKXEntry& entry, const QStringList& liveIds) {
    const bool wanted =
        !entry.Deleted && entry.Kind == ekFuel && entry.HasFuel && !entry.Fuel.FarmTankId.isEmpty();
    // Only one withdrawal may stay live: any second one (from an older sync conflict, say) would
    // count the same litres twice in the stock and the refund.
    for (qsizetype i = wanted ? 1 : 0; i < liveIds.size(); ++i)
        repo.DeleteFarmMove(liveIds.at(i));
    if (!wanted)
        return;
    TKXFarmMove move;
    if (!liveIds.isEmpty())
        move = repo.LoadFarmMove(liveIds.first()).value_or(TKXFarmMove());
    move.FarmTankId = entry.Fuel.FarmTankId;
    move.Date = entry.Date;
    move.Kind = fmWithdrawal;
    move.Quantity = entry.Fuel.Quantity;
    move.Price = entry.Fuel.UnitPrice;
    move.VehicleId = entry.VehicleId;
    move.EntryId = entry.Id;
    move.Deleted = false;
    repo.Save(move);
}

} // namespace

double FarmTankBalance(TKXRepo& repo, const QString& farmTankId, TDate date) {
    double stock = 0;
    // The list comes by date with the stock-takes first on their day, so a purchase or withdrawal of
    // the same day applies on top of the counted stock.
    for (const TKXFarmMoveFact& move : repo.FarmMoveFacts(farmTankId, KNoDate, date)) {
        switch (move.Kind) {
        case fmPurchase:
            stock += move.Quantity;
            break;
        case fmWithdrawal:
            stock -= move.Quantity;
            break;
        case fmInventory:
            stock = move.Quantity;
            break;
        }
    }
    return stock;
}

double FarmTankStockFor(TKXRepo& repo, const TKXFarmMove& withdrawal) {
    double stock = FarmTankBalance(repo, withdrawal.FarmTankId, withdrawal.Date);
    if (withdrawal.Id.isEmpty())
        return stock;
    const std::optional<TKXFarmMove> stored = repo.LoadFarmMove(withdrawal.Id);
    if (!stored || stored->Deleted || stored->FarmTankId != withdrawal.FarmTankId ||
        stored->Date > withdrawal.Date)
        return stock;
    if (stored->Kind == fmWithdrawal)
        stock += stored->Quantity;
    else if (stored->Kind == fmPurchase)
        stock -= stored->Quantity;
    return stock;
}

double AgriRefundRate(TDate date) {
    const int key = DateKey(date);
    int rate = KRates.front().Rate;
    for (const TRateRow& row : KRates)
        if (row.Date <= key)
            rate = row.Rate;
    return rate / KRateScale;
}

double AgriRefundRateOfYear(int year) {
    return AgriRefundRate(EncodeDate(year, 12, 31));
}

std::vector<TKXAgriDieselPeriod> AgriRefundPeriods(int year) {
    const TDate first = EncodeDate(year, 1, 1);
    const TDate last = EncodeDate(year, 12, 31);
    std::vector<TKXAgriDieselPeriod> periods;
    periods.push_back({first, last, 0, AgriRefundRate(first), Currency()});
    for (const TRateRow& row : KRates) {
        const TDate from = RowDate(row);
        const double rate = row.Rate / KRateScale;
        if (from <= first || from > last || std::fabs(rate - periods.back().RateExact) < KSameRate)
            continue;
        periods.back().DateTo = from - 1;
        periods.push_back({from, last, 0, rate, Currency()});
    }
    return periods;
}

TKXAgriDieselReport AgriDieselReport(TKXRepo& repo, int year) {
    TKXAgriDieselReport report;
    report.Year = year;
    TAgriTally tally;
    AddFarmTankFigures(repo, year, report, tally);
    AddRefuels(repo, year, tally);
    AddLines(repo, tally, report);
    const double sum = FillPeriods(year, tally, report);
    if (report.Periods.size() == 1)
        report.RateExact = report.Periods.front().RateExact;
    else
        report.RateExact = report.TotalLiters > 0 ? sum / report.TotalLiters : AgriRefundRateOfYear(year);
    report.RatePerLiter = CurrencyFromDouble(4, report.RateExact);
    // Rounded once from the exact sum, so it may differ by a cent from the periods' rounded refunds.
    report.Refund = CurrencyFromDouble(2, sum);
    report.BelowMinimum = report.Refund < KAgriMinimumRefund;
    return report;
}

void SyncFarmWithdrawal(TKXRepo& repo, const TKXEntry& entry) {
    // An entry that was never saved cannot own a withdrawal; one made for it would have no link back
    // and a new one would appear on every call.
    if (entry.Id.isEmpty())
        return;
    TKXStore& store = repo.Store();
    // The lookup and the writes form one step, so no sync can slip a withdrawal in between.
    JoinOrRunInTransaction(store, [&] { WriteWithdrawal(repo, entry, LiveWithdrawalIds(store, entry.Id)); });
}

} // namespace kx

namespace kx {

void DeleteFarmTankWithMoves(TKXRepo& repo, const QString& farmTankId) {
    JoinOrRunInTransaction(repo.Store(), [&] {
        for (const TKXFarmMove& move : repo.FarmMoves(farmTankId, KNoDate, KNoDate))
            repo.DeleteFarmMove(move.Id);
        repo.DeleteFarmTank(farmTankId);
    });
}

} // namespace kx
