// Fuzz target: identification numbers typed or imported (VIN, PIN, serial number, HIN). The first
// byte chooses the type and the pre-1981 rule, the rest is the number. Beyond "no crash": the check
// reports the normalised number, normalising is idempotent, a valid number is never empty, and there
// are at most two model years in ascending order.

#include "core/Dates.h"
#include "core/Ident.h"
#include "fuzz/FuzzSupport.h"

using namespace kx;
using kx::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const auto type = static_cast<TKXIdentType>(data[0] % 4);
    const bool builtBefore1981 = (data[0] & 0x80) != 0;
    const QString text = kx::fuzz::Text(data + 1, size - 1);

    const TKXIdentCheck check = CheckIdent(text, type, builtBefore1981, EncodeDate(2025, 6, 1));
    const QString normalized = NormalizeIdent(text);
    Check(check.Normalized == normalized, "the check reports the normalised number");
    Check(NormalizeIdent(normalized) == normalized, "normalising twice changes nothing");
    Check(!check.IsValid() || !normalized.isEmpty(), "an empty number is never valid");
    Check(check.ModelYears.size() <= 2, "at most two model years");
    Check(check.ModelYears.size() < 2 || check.ModelYears[0] < check.ModelYears[1], "model years ascend");
    Check(check.CheckDigit == cdNotApplicable || check.CheckDigit == cdOk || check.CheckDigit == cdMismatch,
          "the check-digit state is one of its values");
    return 0;
}
