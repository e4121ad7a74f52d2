#pragma once
// Small helpers shared by the fuzz targets: the input as text, and a check that stops the run.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kx::fuzz {

// The fuzzer's bytes as text, read as UTF-8 (invalid sequences become replacement characters, as
// they do when the program reads a file). Reads caller-owned bytes.
inline QString Text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken invariant is a finding: print it and abort, so libFuzzer keeps the input.
inline void Check(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace kx::fuzz
