#pragma once
// Helpers shared by the catalog units; not part of the catalog's public interface.

#include "core/Store.h"

#include <QString>

namespace kx::catalogimpl {

// Drops leading and trailing blanks and control characters (codes up to 32), as names and tokens are
// compared everywhere in the catalogs; other white space (such as a no-break space) is kept.
inline QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// A text bound as NULL when it is empty (the stored form of optional catalog texts).
inline TKXValue TextOrNull(const QString& text) {
    return text.isEmpty() ? TKXValue() : TKXValue(text);
}

} // namespace kx::catalogimpl
