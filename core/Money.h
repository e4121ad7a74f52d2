#pragma once
// Fixed-point money: a signed 64-bit count of ten-thousandths of the currency unit.

#include <compare>
#include <cstdint>
#include <limits>

namespace kx {

// An amount of money (1.00 is 10,000 raw units). Stored in the database as the same raw integer.
// Arithmetic stays in raw units; conversions from floating point go through CurrencyFromDouble.
// Sums, differences and negation saturate at the ends of the range (about 922 trillion units) instead
// of wrapping, so a total of huge amounts stays huge and keeps its sign.
class Currency {
public:
    static constexpr int64_t KMaxRaw = std::numeric_limits<int64_t>::max();
    static constexpr int64_t KMinRaw = std::numeric_limits<int64_t>::min();

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) {
        Currency c;
        c.FRaw = raw;
        return c;
    }
    // Whole units for literals in code and tests: Currency::Units(12) is 12.00.
    static constexpr Currency Units(int64_t units) {
        constexpr int64_t KLimit = KMaxRaw / 10000;
        return FromRaw(units > KLimit ? KMaxRaw : units < -KLimit ? KMinRaw : units * 10000);
    }

    constexpr int64_t Raw() const { return FRaw; }
    constexpr double ToDouble() const { return static_cast<double>(FRaw) / 10000.0; }
    constexpr bool IsZero() const { return FRaw == 0; }

    constexpr Currency operator-() const { return FromRaw(FRaw == KMinRaw ? KMaxRaw : -FRaw); }
    constexpr Currency operator+(Currency o) const { return FromRaw(AddSaturated(FRaw, o.FRaw)); }
    constexpr Currency operator-(Currency o) const { return FromRaw(SubSaturated(FRaw, o.FRaw)); }
    constexpr Currency& operator+=(Currency o) { return *this = *this + o; }
    constexpr Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    static constexpr int64_t AddSaturated(int64_t a, int64_t b) {
        if (b > 0 && a > KMaxRaw - b)
            return KMaxRaw;
        if (b < 0 && a < KMinRaw - b)
            return KMinRaw;
        return a + b;
    }
    static constexpr int64_t SubSaturated(int64_t a, int64_t b) {
        if (b < 0 && a > KMaxRaw + b)
            return KMaxRaw;
        if (b > 0 && a < KMinRaw + b)
            return KMinRaw;
        return a - b;
    }

    int64_t FRaw = 0;
};

inline int64_t CurrencyToRaw(Currency c) {
    return c.Raw();
}
inline Currency CurrencyFromRaw(int64_t raw) {
    return Currency::FromRaw(raw);
}

// The value rounded to a multiple of step, half away from zero; a step of 1 or less returns it unchanged.
// Where the rounded multiple lies beyond the range, the last multiple inside it is returned.
int64_t RoundToMultiple(int64_t value, int64_t step);
// The amount rounded to 0..4 decimals (clamped), half away from zero.
Currency RoundCurrency(Currency amount, int decimals);
// A floating-point value rounded to 0..4 decimals (clamped) as an amount; 2.675 with 2 decimals is 2.68.
// Not a number gives 0; values beyond the range saturate.
Currency CurrencyFromDouble(int decimals, double value);
// Price times quantity, rounded to 2 decimals; saturates like CurrencyFromDouble.
Currency MulCurrency(Currency price, double quantity);

} // namespace kx
