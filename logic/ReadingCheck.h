#pragma once
// The check every editor that saves a counter reading makes before it writes: a reading below the
// one before its date is possible (a typing slip or a replaced counter) but rare, and it changes the
// figures of the entries around it, so the user confirms it first. One rule for the entry editor, the
// tyre change and the tyre event editor.

#include "core/Types.h"

#include <QString>
#include <optional>

namespace kx {

// Whether a reading lies below the reading before its date: both above 0 (0 or less: none).
bool ReadingBelowReference(double value, double reference);

// What the editors say about a reading below the one before its date, both readings in the counter's
// unit and the UI language. A value.
struct TKXLowerReading {
    QString Question; // asked before the save: "Der Zählerstand … liegt unter dem vorigen Stand …"
    QString Warning;  // shown beside the reading until then: "Kleiner als der letzte Stand (…)"
};

// The question and warning for value against reference (the reading before its date) on a counter
// of that kind; none when the reading is not below it (ReadingBelowReference).
std::optional<TKXLowerReading> LowerReadingOf(double value, double reference, TKXCounterKind kind);

} // namespace kx
