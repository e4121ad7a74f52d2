/*
 * Decides whether a counter reading is lower than its reference and, if so, words the question and
 * the warning with both numbers formatted for the counter's kind.
 */
#include "logic/ReadingCheck.h"

#include "core/Format.h"
#include "core/Lang.h"
#include "logic/Texts.h"

namespace kx {

// Equal readings are not below: 500 against 500 gives false, 499 against 500 true.
bool ReadingBelowReference(double value, double reference) {
    return value > 0 && reference > 0 && value < reference;
}

std::optional<TKXLowerReading> LowerReadingOf(double value, double reference, TKXCounterKind kind) {
    if (!ReadingBelowReference(value, reference))
        return std::nullopt;
    const QString reading = FormatCounter(kind, value);
    const QString before = FormatCounter(kind, reference);
    return TKXLowerReading{
        Tr("Der Zählerstand %1 liegt unter dem vorigen Stand %2. Trotzdem speichern?").arg(reading, before),
        Tr("Kleiner als der letzte Stand (%1) – bitte prüfen").arg(before)};
}

void RegisterReadingCheckTexts() {
    // The German strings are the keys Tr looks up, so they must match the ones in LowerReadingOf
    // character for character.
    static const char* const pairs[] = {
        "Der Zählerstand %1 liegt unter dem vorigen Stand %2. Trotzdem speichern?",
        "The reading %1 is below the previous reading %2. Save anyway?",
        "Kleiner als der letzte Stand (%1) – bitte prüfen",
        "Lower than the last reading (%1) – please check",
    };
    RegisterTranslations(pairs);
}

} // namespace kx
