#pragma once
// Whether compaction removes a receipt version object that no row or mark of this device names.

#include <cstdint>

namespace kx {

// What compaction knows of one receipt object that no row or mark of this device names. Times are
// milliseconds by the program clock.
struct TKXUnnamedFacts {
    bool Regular = true;       // a regular file stands at its name
    int64_t UnnamedMs = 0;     // since this device first saw it named by nothing
    int64_t MinAgeMs = 0;      // how long that must be; 0 or less: no wait
    bool Read = false;         // compaction has read what the object says of its maker
    bool MakerKnown = false;   // it names the device that put it and the first package that may name it
    int64_t NamedFrom = 0;     // that package's number
    int64_t Applied = 0;       // the maker's highest package applied here (on the maker: its last one sent)
    int64_t OldestAwaited = 0; // the maker's oldest package awaited below Applied; 0: none
};

enum class TKXUnnamedStep {
    Keep,   // it stays this run
    Read,   // read the object to learn its maker, then decide again
    Remove, // it goes
};

// Anything at the name that is no regular file stays. The object stays until this device has seen it
// unnamed for the minimum age, whatever the object's own time; then it is read once, and goes only when
// every package of its maker that may name it has been applied here. An object that does not say who
// put it (put before objects said so, or damaged) goes on its age alone; one whose maker still has a
// package awaited here stays.
TKXUnnamedStep DecideUnnamedObject(const TKXUnnamedFacts& facts);

} // namespace kx
