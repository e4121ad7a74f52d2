/*
 * Checks when a counter reading counts as lower than the one before its date, and which texts the
 * user then gets. A table in German runs each pair of readings through both the yes/no check and
 * the function that builds the texts, so the two have to agree. One pair is repeated in English,
 * because the wording and the digit grouping depend on the language set beforehand.
 */
#include "logic/ReadingCheck.h"

#include "core/Lang.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(ReadingCheck, AReadingBelowTheOneBeforeItsDateGetsTheQuestionAndTheWarning) {
    struct Row {
        const char* Name;
        double Value;
        double Before;
        TKXCounterKind Kind;
        const char* Question; // empty: none
        const char* Warning;
    };
    const Row rows[] = {
        {"below", 15000, 21000, ckKm,
         "Der Zählerstand 15.000 km liegt unter dem vorigen Stand 21.000 km. Trotzdem speichern?",
         "Kleiner als der letzte Stand (21.000 km) – bitte prüfen"},
        {"just below", 20999, 21000, ckKm,
         "Der Zählerstand 20.999 km liegt unter dem vorigen Stand 21.000 km. Trotzdem speichern?",
         "Kleiner als der letzte Stand (21.000 km) – bitte prüfen"},
        {"hours with a tenth", 1000.5, 1100, ckHours,
         "Der Zählerstand 1.000,5 h liegt unter dem vorigen Stand 1.100 h. Trotzdem speichern?",
         "Kleiner als der letzte Stand (1.100 h) – bitte prüfen"},
        {"miles", 9000, 9500, ckMiles,
         "Der Zählerstand 9.000 mi liegt unter dem vorigen Stand 9.500 mi. Trotzdem speichern?",
         "Kleiner als der letzte Stand (9.500 mi) – bitte prüfen"},
        {"the same reading", 21000, 21000, ckKm, "", ""},
        {"above", 21500, 21000, ckKm, "", ""},
        {"no reading typed", 0, 21000, ckKm, "", ""},
        {"none before", 15000, 0, ckKm, "", ""},
    };
    SetLanguage("de");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::optional<TKXLowerReading> lower = LowerReadingOf(row.Value, row.Before, row.Kind);
        // Question starts with the character 0 only when it is empty, so this expression says
        // whether the row expects a hit: 20,999 against 21,000 does, 21,000 against 21,000 does
        // not.
        EXPECT_EQ(ReadingBelowReference(row.Value, row.Before), *row.Question != 0);
        ASSERT_EQ(lower.has_value(), *row.Question != 0);
        if (!lower)
            continue;
        EXPECT_EQ(lower->Question, QString::fromUtf8(row.Question));
        EXPECT_EQ(lower->Warning, QString::fromUtf8(row.Warning));
    }

    SetLanguage("en");
    const std::optional<TKXLowerReading> english = LowerReadingOf(15000, 21000, ckKm);
    ASSERT_TRUE(english);
    EXPECT_EQ(english->Question,
              "The reading 15,000 km is below the previous reading 21,000 km. Save anyway?");
    EXPECT_EQ(english->Warning, "Lower than the last reading (21,000 km) – please check");
    // LowerReadingOf takes no language argument and reads shared state, so German is set again for
    // whatever runs next.
    SetLanguage("de");
}

} // namespace
