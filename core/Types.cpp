#include "core/Types.h"

namespace kx {

TKXCountry CountryFromCode(const QString& code) {
    if (code.compare(QLatin1String("AT"), Qt::CaseInsensitive) == 0)
        return cAT;
    if (code.compare(QLatin1String("CH"), Qt::CaseInsensitive) == 0)
        return cCH;
    return cDE;
}

QString CountryCode(TKXCountry country) {
    switch (country) {
    case cAT:
        return QStringLiteral("AT");
    case cCH:
        return QStringLiteral("CH");
    default:
        return QStringLiteral("DE");
    }
}

} // namespace kx
