#include "core/Money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {
constexpr int64_t KPow10[] = {1, 10, 100, 1000, 10000};
}

int64_t RoundToMultiple(int64_t value, int64_t step) {
    if (step <= 1)
        return value;
    int64_t q = value / step;
    const int64_t r = value % step;
    // Compare 2|r| with the step without overflowing: |r| < step, so step - |r| is safe.
    const int64_t absR = r < 0 ? -r : r;
    // The multiple beyond the last one in range does not exist: the value stays at the last one.
    const int64_t lastQuotient = std::numeric_limits<int64_t>::max() / step;
    if (absR >= step - absR && (q < 0 ? -q : q) < lastQuotient)
        q += value >= 0 ? 1 : -1;
    return q * step;
}

Currency RoundCurrency(Currency amount, int decimals) {
    decimals = std::clamp(decimals, 0, 4);
    return Currency::FromRaw(RoundToMultiple(amount.Raw(), KPow10[4 - decimals]));
}

Currency CurrencyFromDouble(int decimals, double value) {
    decimals = std::clamp(decimals, 0, 4);
    // Not a number has no amount; values beyond the range of an amount saturate instead of wrapping.
    if (std::isnan(value))
        return Currency();
    const double m = std::fabs(value) * static_cast<double>(KPow10[decimals]);
    // The small addend lets values stored a hair below a 5 (2.675 -> 2.67499...) round up.
    const long double n = std::floor(static_cast<long double>(m) + 0.5L + 0.000000001L);
    const long double limit =
        static_cast<long double>(std::numeric_limits<int64_t>::max() / KPow10[4 - decimals]);
    int64_t raw = static_cast<int64_t>(std::min(n, limit)) * KPow10[4 - decimals];
    if (value < 0)
        raw = -raw;
    return Currency::FromRaw(raw);
}

Currency MulCurrency(Currency price, double quantity) {
    return CurrencyFromDouble(2, static_cast<double>(price.Raw()) * quantity / 10000.0);
}

} // namespace kx
