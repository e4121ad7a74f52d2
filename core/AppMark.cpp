/*
 * Hands out the two embedded streams, still compressed, as separate copies; N is deduced from each
 * array, so lengths follow the data.
 */
#include "core/AppMark.h"

namespace kx {

namespace {
#include "core/AppMarkData.inc"

template <size_t N>
QByteArray CopyOf(const unsigned char (&data)[N]) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(N));
}
} // namespace

QByteArray AppMarkRgb() {
    return CopyOf(KAppMarkRgbZ);
}

QByteArray AppMarkAlpha() {
    return CopyOf(KAppMarkAlphaZ);
}

} // namespace kx
