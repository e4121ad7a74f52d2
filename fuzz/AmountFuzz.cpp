// Fuzz target: amounts and numbers typed into fields, and the money arithmetic they feed. The first
// byte chooses the language. Beyond "no crash": a parsed number is finite; a refused amount is 0; an
// amount shown with two decimals reads back as itself rounded to cents; sums and differences equal
// the exact result clamped to the range (never wrapped); a product keeps the sign of the exact one.

#include "core/Format.h"
#include "core/Lang.h"
#include "core/Money.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>

using namespace kx;
using kx::fuzz::Check;

namespace {

int64_t Clamped(__int128 exact) {
    if (exact > Currency::KMaxRaw)
        return Currency::KMaxRaw;
    if (exact < Currency::KMinRaw)
        return Currency::KMinRaw;
    return static_cast<int64_t>(exact);
}

void CheckParsing(const QString& text) {
    double value = -1;
    if (TryParseAmount(text, value))
        Check(std::isfinite(value), "a parsed number is finite");
    Currency amount = Currency::Units(5);
    if (!TryParseMoney(text, amount)) {
        Check(amount.IsZero(), "a refused amount is 0");
        return;
    }
    // Beyond 15 digits a double no longer holds every cent of the text that is shown.
    if (std::llabs(amount.Raw()) >= 1'000'000'000'000'000LL)
        return;
    Currency shown;
    Check(TryParseMoney(FormatMoney(amount, QStringLiteral("EUR")), shown), "a shown amount reads back");
    Check(shown == RoundCurrency(amount, 2), "a shown amount reads back as itself in cents");
    FormatMoneyWhole(amount, QStringLiteral("CHF"));
    FormatUnitPrice(amount, euLiter, QStringLiteral("USD"));
}

void CheckArithmetic(const uint8_t* data, size_t size) {
    if (size < 24)
        return;
    int64_t a = 0, b = 0;
    double quantity = 0;
    std::memcpy(&a, data, 8);
    std::memcpy(&b, data + 8, 8);
    std::memcpy(&quantity, data + 16, 8);
    const Currency x = Currency::FromRaw(a), y = Currency::FromRaw(b);
    Check((x + y).Raw() == Clamped(static_cast<__int128>(a) + b), "a sum saturates");
    Check((x - y).Raw() == Clamped(static_cast<__int128>(a) - b), "a difference saturates");
    Check((-x).Raw() == Clamped(-static_cast<__int128>(a)), "a negation saturates");
    const Currency product = MulCurrency(x, quantity);
    const double exact = static_cast<double>(a) * quantity;
    Check(!(exact > 0) || product.Raw() >= 0, "a positive product stays positive");
    Check(!(exact < 0) || product.Raw() <= 0, "a negative product stays negative");
    for (int decimals = -1; decimals <= 5; ++decimals)
        RoundCurrency(x, decimals);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    SetLanguage((data[0] & 1) ? QStringLiteral("en") : QStringLiteral("de"));
    CheckParsing(kx::fuzz::Text(data + 1, size - 1));
    CheckArithmetic(data + 1, size - 1);
    return 0;
}
