#pragma once
// Fixed-point money: a signed 64-bit count of ten-thousandths of the currency unit.

#include <compare>
#include <cstdint>

namespace kx {

// An amount of money (1.00 is 10,000 raw units). Stored in the database as the same raw integer.
// Arithmetic stays in raw units; conversions from floating point go through CurrencyFromDouble.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) {
        Currency c;
        c.FRaw = raw;
        return c;
    }
    // Whole units and ten-thousandths for literals in code and tests: Currency::Units(12) is 12.00.
    static constexpr Currency Units(int64_t units) { return FromRaw(units * 10000); }

    constexpr int64_t Raw() const { return FRaw; }
    constexpr double ToDouble() const { return static_cast<double>(FRaw) / 10000.0; }
    constexpr bool IsZero() const { return FRaw == 0; }

    constexpr Currency operator-() const { return FromRaw(-FRaw); }
    constexpr Currency operator+(Currency o) const { return FromRaw(FRaw + o.FRaw); }
    constexpr Currency operator-(Currency o) const { return FromRaw(FRaw - o.FRaw); }
    constexpr Currency& operator+=(Currency o) {
        FRaw += o.FRaw;
        return *this;
    }
    constexpr Currency& operator-=(Currency o) {
        FRaw -= o.FRaw;
        return *this;
    }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t FRaw = 0;
};

inline int64_t CurrencyToRaw(Currency c) {
    return c.Raw();
}
inline Currency CurrencyFromRaw(int64_t raw) {
    return Currency::FromRaw(raw);
}

// The value rounded to a multiple of step, half away from zero; a step of 1 or less returns it unchanged.
int64_t RoundToMultiple(int64_t value, int64_t step);
// The amount rounded to 0..4 decimals (clamped), half away from zero.
Currency RoundCurrency(Currency amount, int decimals);
// A floating-point value rounded to 0..4 decimals (clamped) as an amount; 2.675 with 2 decimals is 2.68.
Currency CurrencyFromDouble(int decimals, double value);
// Price times quantity, rounded to 2 decimals.
Currency MulCurrency(Currency price, double quantity);

} // namespace kx
