#pragma once
// Letter case of ASCII letters only: keys and names compare this way, so that no Unicode case rule can make
// an umlaut or a foreign letter match a built-in key by accident.

#include <QString>
#include <QStringView>
#include <initializer_list>

namespace kx {

char16_t AsciiLowerChar(char16_t c);
char16_t AsciiUpperChar(char16_t c);
QString AsciiLower(QString text);
QString AsciiUpper(QString text);
// Equal when only the case of ASCII letters differs.
bool SameAscii(QStringView a, QStringView b);
// Ordinal comparison with ASCII letters folded to lower case (< 0, 0, > 0).
int CompareAscii(QStringView a, QStringView b);
// Whether text starts or ends with affix when only the case of ASCII letters differs.
bool StartsWithAscii(QStringView text, QStringView prefix);
bool EndsWithAscii(QStringView text, QStringView suffix);
// A key against a built-in key (UTF-8): equal when only the case of ASCII letters differs.
bool SameKey(QStringView key, const char* builtIn);
// Whether key is SameKey to one of the built-in keys.
bool IsOneOf(QStringView key, std::initializer_list<const char*> builtIns);

} // namespace kx
