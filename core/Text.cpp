/*
 * Folds only A-Z and a-z, by their fixed distance in the code table, and leaves every other UTF-16
 * unit as it is. The equality, prefix, suffix and key tests all end in CompareAscii, so a change
 * to its folding changes them all.
 */
#include "core/Text.h"

#include <algorithm>

namespace kx {

char16_t AsciiLowerChar(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

char16_t AsciiUpperChar(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

QString AsciiLower(QString text) {
    for (QChar& c : text)
        c = QChar(AsciiLowerChar(c.unicode()));
    return text;
}

QString AsciiUpper(QString text) {
    for (QChar& c : text)
        c = QChar(AsciiUpperChar(c.unicode()));
    return text;
}

// Folding never changes a length, so texts of different length are ruled out without comparing
// characters.
bool SameAscii(QStringView a, QStringView b) {
    return a.size() == b.size() && CompareAscii(a, b) == 0;
}

int CompareAscii(QStringView a, QStringView b) {
    // The first differing unit decides; if there is none, the shorter text comes first, so "ab"
    // sorts before "ABC".
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ca = AsciiLowerChar(a[i].unicode());
        const char16_t cb = AsciiLowerChar(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithAscii(QStringView text, QStringView prefix) {
    return text.size() >= prefix.size() && SameAscii(text.left(prefix.size()), prefix);
}

bool EndsWithAscii(QStringView text, QStringView suffix) {
    return text.size() >= suffix.size() && SameAscii(text.right(suffix.size()), suffix);
}

bool SameKey(QStringView key, const char* builtIn) {
    return SameAscii(key, QString::fromUtf8(builtIn));
}

bool IsOneOf(QStringView key, std::initializer_list<const char*> builtIns) {
    // An empty list matches nothing.
    return std::any_of(builtIns.begin(), builtIns.end(),
                       [key](const char* builtIn) { return SameKey(key, builtIn); });
}

} // namespace kx
