/*
 * Does the arithmetic and text reading behind refuel, cost and logbook entries. For a refuel,
 * TKXFuelTriple remembers the last two values edited, its Target names the third, and
 * SolveFuelTriple computes that one from the other two. The remaining functions are independent
 * lookups and conversions for tax rates, routes, clock times, distances and cost categories.
 * Nothing is kept between calls except in the triple that the caller owns, and bad input is
 * answered with false, 0 or a default value.
 */
#include "catalog/EntryCalc.h"

#include "core/Text.h"

#include <cmath>

namespace kx {

namespace {

// An optionally signed decimal integer, surrounding blanks allowed.
bool ReadInt(const QString& text, int& value) {
    bool ok = false;
    // A text that is not a number sets value to 0, so callers must go by the result and not by
    // value.
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

} // namespace

void TKXFuelTriple::Reset() {
    Last1 = fvUnitPrice;
    Last2 = fvQuantity;
}

void TKXFuelTriple::Touch(TKXFuelValue value) {
    // Without this check, a second edit of the same value would fill both places and lose the edit
    // before it. From the reset state, editing the amount gives amount and unit price, so the
    // quantity is computed next.
    if (value == Last1)
        return;
    Last2 = Last1;
    Last1 = value;
}

TKXFuelValue TKXFuelTriple::Target() const {
    for (TKXFuelValue value : {fvQuantity, fvUnitPrice, fvAmount})
        if (value != Last1 && value != Last2)
            return value;
    return fvAmount; // only reached when Last1 equals Last2, which Touch never produces
}

double Round2(double x) {
    // Extended precision for the product, then the processor's default rounding (half to even).
    const long double rounded = std::nearbyintl(static_cast<long double>(x) * 100.0L);
    return static_cast<double>(rounded / 100.0L);
}

bool SolveFuelTriple(TKXFuelValue target, double& quantity, Currency& unitPrice, Currency& amount) {
    const Currency zero;
    switch (target) {
    case fvQuantity:
        if (unitPrice <= zero || amount <= zero)
            return false;
        // The ratio of two amounts is the ratio of their raw ten-thousandths.
        quantity = Round2(static_cast<double>(amount.Raw()) / static_cast<double>(unitPrice.Raw()));
        return true;
    case fvUnitPrice:
        // Written as "not above zero" so that a quantity that is not a number is refused as well.
        if (!(quantity > 0) || amount <= zero)
            return false;
        // An amount of 70.00 for a quantity of 40 gives a unit price of 1.750.
        unitPrice = CurrencyFromDouble(3, amount.ToDouble() / quantity);
        return true;
    case fvAmount:
        if (!(quantity > 0) || unitPrice <= zero)
            return false;
        amount = MulCurrency(unitPrice, quantity);
        return true;
    }
    return false;
}

double DefaultVatRate(TKXCountry country) {
    switch (country) {
    case cAT:
        return 20;
    case cCH:
        return 8.1;
    case cDE:
        break;
    }
    return 19;
}

std::vector<double> VatRates(TKXCountry country) {
    switch (country) {
    case cAT:
        return {20, 13, 10, 0};
    case cCH:
        return {8.1, 3.8, 2.6, 0};
    case cDE:
        break;
    }
    return {19, 7, 0};
}

Currency NetFromGross(Currency gross, double rate) {
    if (rate <= 0)
        return gross;
    // The rate is contained in the gross amount, so it is divided out and not subtracted: 119.00
    // at 19 percent is 119 / 1.19 = 100.00.
    return CurrencyFromDouble(2, gross.ToDouble() / (1 + rate / 100));
}

Currency ServiceItemsTotal(const std::vector<TKXServiceItem>& items) {
    Currency total;
    // Each position is rounded before it is added, so the total equals the sum of the single
    // amounts. A price of 2.50 with quantity 3 and a price of 40.00 with quantity 0 give 47.50.
    for (const TKXServiceItem& item : items)
        total += item.Quantity == 0 ? item.Price : MulCurrency(item.Price, item.Quantity);
    return total;
}

TKXEntryKinds LogbookFilterKinds(const QString& key) {
    if (key == QLatin1String("fuel"))
        return {ekFuel};
    if (key == QLatin1String("cost"))
        return {ekCost};
    if (key == QLatin1String("service"))
        return {ekService};
    if (key == QLatin1String("trip"))
        return {ekTrip};
    if (key == QLatin1String("other"))
        return {ekTire, ekFluid, ekEvent};
    return {};
}

bool ParseNewEntryRoute(const QString& route, TKXEntryKind& kind, bool& charge) {
    // Set before anything can return. "new", "new:cost" and unknown words find no row in the table
    // below and keep these values.
    kind = ekCost;
    charge = false;
    if (!StartsWithAscii(route, u"new"))
        return false;
    QString rest = route.mid(3);
    while (rest.startsWith(u':'))
        rest.remove(0, 1);
    rest = AsciiLower(rest);
    struct TRoute {
        const char* Word;
        TKXEntryKind Kind;
    };
    static const TRoute KRoutes[] = {{"fuel", ekFuel},  {"charge", ekFuel}, {"service", ekService},
                                     {"trip", ekTrip},  {"tire", ekTire},   {"fluid", ekFluid},
                                     {"event", ekEvent}};
    for (const TRoute& entry : KRoutes) {
        if (rest == QLatin1String(entry.Word)) {
            kind = entry.Kind;
            // A charge shares the kind of a refuel, so only this flag tells the two apart:
            // "new:charge" gives ekFuel with charge true.
            charge = rest == QLatin1String("charge");
            break;
        }
    }
    return true;
}

int YearMonthKey(TDate date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // Keys sort in time order across years (202312 before 202401), but their difference is not a
    // number of months.
    return year * 100 + month;
}

bool TryParseTimeText(const QString& text, int& hour, int& minute) {
    hour = 0;
    minute = 0;
    QString s = text.trimmed();
    s.replace(u'.', u':');
    const qsizetype colon = s.indexOf(u':');
    if (colon >= 0) {
        if (!ReadInt(s.left(colon), hour) || !ReadInt(s.mid(colon + 1), minute)) {
            // The hour may already have been read when the minute fails, as in "9:", so both are
            // cleared. A second colon, as in "9:30:15", fails here as well.
            hour = minute = 0;
            return false;
        }
    } else {
        int value = 0;
        if (!ReadInt(s, value))
            return false;
        // The length decides, not the value: "0930" is 9:30, whereas "17" is the full hour 17.
        // Five digits count as an hour too and fail the range check.
        if (s.size() == 3 || s.size() == 4) {
            hour = value / 100; // 930 is 9:30, 1745 is 17:45
            minute = value % 100;
        } else {
            hour = value;
        }
    }
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

bool IsValidTimeText(const QString& text) {
    int hour = 0, minute = 0;
    return text.trimmed().isEmpty() || TryParseTimeText(text, hour, minute);
}

QString NormalizeTimeText(const QString& text) {
    int hour = 0, minute = 0;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !TryParseTimeText(trimmed, hour, minute))
        return trimmed;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
}

double CounterDistance(double from, double to) {
    return from > 0 && to > 0 && to >= from ? to - from : 0;
}

QString FuelCostCategory(const QString& energyId, TKXChargePlace place) {
    const QString id = AsciiLower(energyId);
    const bool ac = id == QLatin1String("energy.ac");
    const bool dc = id == QLatin1String("energy.dc");
    if (ac || dc) {
        // Home comes first, whatever the current. A public DC place makes even energy.ac a DC
        // charge, and energy.dc without a place or at work counts as DC; what is left is AC.
        if (place == cpHome)
            return QStringLiteral("cost.fuel.charge_home");
        if (place == cpPublicDC || (dc && (place == cpNone || place == cpWork)))
            return QStringLiteral("cost.fuel.charge_dc");
        return QStringLiteral("cost.fuel.charge_ac");
    }
    const QString prefix = QStringLiteral("energy.");
    // The rest of the key is carried over unchecked, so "energy.e5" gives "cost.fuel.e5".
    if (id.startsWith(prefix))
        return QStringLiteral("cost.fuel.") + id.mid(prefix.size());
    return QStringLiteral("cost.fuel");
}

} // namespace kx
