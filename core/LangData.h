#pragma once
// The German/English pairs the language table holds from the start, before any unit registers its own.

#include <span>

namespace kx {

// One German text and its English pair (UTF-8 literals).
struct TKXTextPair {
    const char* German;
    const char* English;
};

// The built-in pairs: program name, language names and every line of the database self test.
std::span<const TKXTextPair> BuiltInTextPairs();

} // namespace kx
