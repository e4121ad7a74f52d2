/*
 * Pins how German deadline notes are turned into English by TranslateDeadlineText. One table pairs
 * German sentences with the expected result, including sentences that must come back unchanged
 * because a part of them does not fit the pattern. A second test covers the switched-off flag and
 * the empty text. The last one walks the notes of the real deadline templates, so a note without
 * an English form shows up here.
 */
#include "logic/Deadlines.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// The literals hold umlauts, section signs and en dashes, so they must be read as UTF-8. The fixed
// true asks for English.
QString En(const char* german) {
    return TranslateDeadlineText(QString::fromUtf8(german), true);
}

TEST(DeadlineTexts, PhrasesAndPatterns) {
    struct TCase {
        const char* German;
        const char* English;
    };
    // Rows check fixed phrases as well as patterns with a value in the middle. Numbers change
    // their decimal sign (0,75 becomes 0.75, 15.000 becomes 15,000) and dates their order
    // (30.06.2028 becomes 06/30/2028). Where the middle is missing, is not a number (3,5xy) or has
    // 13 digits, the sentence is expected back in German as a whole, not half translated.
    const TCase cases[] = {
        {"StVZO § 29 i. V. m. Anl. VIII Nr. 2.1 (Lkw über 12 t) + Anl. VIIIa (SP)",
         "StVZO § 29 in conjunction with Annex VIII No. 2.1 (truck over 12 t) + Annex VIIIa: safety "
         "inspection (SP)"},
        {"Gesamtmasse unbekannt – bis 3,5 t angenommen. Saisonkennzeichen: SP rückt in den ersten Monat der "
         "nächsten Saison.",
         "Gross weight unknown – up to 3.5 t assumed. Seasonal plate: the safety inspection (SP) moves to "
         "the first "
         "month of the next season."},
        // The longer phrase wins over the shorter one it contains.
        {"Gesamtmasse unbekannt – bis 3,5 t (M1) angenommen.",
         "Gross weight unknown – up to 3.5 t (M1) assumed."},
        {"Gesamtmasse unbekannt – 0,75 t angenommen.", "Gross weight unknown – 0.75 t assumed."},
        {"Gesamtmasse unbekannt – 12 t angenommen. Gesamtmasse unbekannt – 3,5 t angenommen.",
         "Gross weight unknown – 12 t assumed. Gross weight unknown – 3.5 t assumed."},
        {"Gesamtmasse unbekannt – 3,5xy t angenommen.", "Gesamtmasse unbekannt – 3,5xy t angenommen."},
        {"Gesamtmasse unbekannt – 1234567890123 t angenommen.",
         "Gesamtmasse unbekannt – 1234567890123 t angenommen."},
        {"Gesamtmasse unbekannt – t angenommen.", "Gesamtmasse unbekannt – t angenommen."},
        {"Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: "
         "30.06.2028. BGBl. I 79/2026 (kundgemacht 29.07.2026), § 57a Abs. 3 nF ab 19.05.2027.",
         "Until the replacement §57a inspection sticker is attached, the old date applies (§ 132 para. 37 "
         "KFG); with "
         "the replacement sticker: 06/30/2028. BGBl. I 79/2026 (published 07/29/2026), § 57a para. 3 new "
         "version "
         "from 05/19/2027."},
        // A middle that is no date keeps the sentence German.
        {"Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: "
         "30.06.",
         "Bis zur Anbringung der Austauschplakette gilt der alte Termin (§ 132 Abs. 37 KFG); mit "
         "Austauschplakette: "
         "30.06."},
        {"VTS Art. 33 (Personenwagen/Motorräder/Leichtmotorfahrzeuge/Transportanhänger: 5-3-2)",
         "VTS Art. 33 (cars/motorcycles/light motor vehicles/transport trailers: 5-3-2)"},
        {"ASTRA-Weisung Veteranenfahrzeuge (Veteranen: 6 Jahre)",
         "ASTRA directive on veteran vehicles (veteran vehicles: 6 years)"},
        {"KFG § 57a (3-2-1)", "KFG § 57a (3-2-1)"},
        {"KFG § 57a", "KFG § 57a"},
        {"KFG § 57a (nicht prüfpflichtig)", "KFG § 57a (no §57a inspection sticker required)"},
        {"Richtwert 12 Monate oder 15.000 km; Herstellerangabe hat Vorrang.",
         "Guide value 12 months or 15,000 km; the manufacturer's specification takes precedence."},
        {"Richtwert Oktober (\"von O bis O\").", "Guide value October (\"from October to Easter\")."},
        {"Lieferwagen bis 3,5 t: Intervall nach Vorgabe \"übrige Kfz\" (jährlich); Abweichung möglich.",
         "Vans up to 3.5 t: interval as for \"other motor vehicles\" (yearly); may differ."},
        {"Ein eigener Text.", "Ein eigener Text."},
    };
    for (const auto& c : cases) {
        // The expectation below sits on one source line for the whole table, so the trace is what
        // names the failing row.
        SCOPED_TRACE(c.German);
        EXPECT_EQ(En(c.German), QString::fromUtf8(c.English));
    }
}

TEST(DeadlineTexts, GermanOrEmptyStaysAsItIs) {
    // With the flag set this sentence would be translated, as the table above shows for the same
    // words. Getting it back unchanged therefore proves that the flag decides.
    const QString german = QString::fromUtf8("Gesamtmasse unbekannt – bis 3,5 t angenommen.");
    EXPECT_EQ(TranslateDeadlineText(german, false), german);
    EXPECT_EQ(TranslateDeadlineText(QString(), true), QString());
}

TEST(DeadlineTexts, EveryTemplateNoteHasAnEnglishForm) {
    // Only templates that apply to one of these types in one of the three countries are reached. A
    // template for another type needs its type added here to be covered.
    for (const char* type : {"vt.car", "vt.truck_heavy", "vt.tractor", "vt.motorcycle", "vt.forklift",
                             "vt.caravan", "vt.mofa", "vt.bus"})
        for (TKXCountry country : {cDE, cAT, cCH})
            for (const auto& t : DeadlineTemplatesFor(QString::fromLatin1(type), country)) {
                SCOPED_TRACE(t.Key.toStdString());
                const QString english = TranslateDeadlineText(t.Note, true);
                // Text without a known phrase comes back unchanged, so equality means a missing
                // translation. An empty note would fail here too.
                EXPECT_NE(english, t.Note);
                // Catches notes that are only partly translated: they differ from the German text
                // but still carry an umlaut or a typical German word.
                for (const char* german : {"ä", "ö", "ü", "Ä", "Ö", "Richtwert", "laut", "jährlich", "Monat"})
                    EXPECT_FALSE(english.contains(QString::fromUtf8(german))) << english.toStdString();
            }
}

} // namespace
} // namespace kx
