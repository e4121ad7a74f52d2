/*
 * Converts between country codes and TKXCountry, falling back to Germany in both directions.
 */
#include "core/Types.h"

#include "core/Text.h"

namespace kx {

TKXCountry CountryFromCode(const QString& code) {
    if (SameAscii(code, u"AT"))
        return cAT;
    if (SameAscii(code, u"CH"))
        return cCH;
    return cDE;
}

QString CountryCode(TKXCountry country) {
    switch (country) {
    case cAT:
        return QStringLiteral("AT");
    case cCH:
        return QStringLiteral("CH");
    // Besides cDE, an ordinal outside the enum, such as 7, ends here.
    default:
        return QStringLiteral("DE");
    }
}

} // namespace kx
