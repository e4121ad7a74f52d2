/*
 * Checks the text helpers that fold only the 26 ASCII letters and leave every other character as
 * it is. Comparison, case conversion, prefix and suffix tests and the lookup of built-in keys must
 * agree on that rule. Unicode letters whose case partner is an ASCII letter serve as the critical
 * input.
 */
#include "core/Text.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Letters whose Unicode case rules reach ASCII: the long s (upper case 'S'), the Kelvin sign (lower
// case 'k') and the dotted capital I (lower case 'i' plus a dot). None may match an ASCII key.
const QString KLongS = QString(QChar(0x017F));
const QString KKelvin = QString(QChar(0x212A));
const QString KDottedI = QString(QChar(0x0130));

TEST(Text, KeysCompareByAsciiCaseOnly) {
    struct TRow {
        const char* Name;
        QString A, B;
        bool Same;
    } const rows[] = {
        {"ASCII case folds", "Energy.DC", "energy.dc", true},
        {"different length", "energy.dc", "energy.d", false},
        {"long s is no s", "vt.bu" + KLongS, "vt.bus", false},
        {"Kelvin sign is no k", KKelvin + "m", "km", false},
        {"dotted I is no i", KDottedI + "d", "id", false},
        {"umlauts stay apart", QStringLiteral("Ä"), QStringLiteral("ä"), false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Equality and ordering must give the same verdict, or a sorted lookup would disagree with
        // a direct one.
        EXPECT_EQ(SameAscii(row.A, row.B), row.Same);
        EXPECT_EQ(CompareAscii(row.A, row.B) == 0, row.Same);
    }
    // The first letters count as equal, so the third one decides. Below, a longer text sorts after
    // its own prefix.
    EXPECT_LT(CompareAscii(u"Abc", u"abd"), 0);
    EXPECT_GT(CompareAscii(u"abc", u"AB"), 0);
}

TEST(Text, CaseOfAsciiLettersOnly) {
    EXPECT_EQ(AsciiLower(QStringLiteral("ÄBC-") + KDottedI), QStringLiteral("Äbc-") + KDottedI);
    EXPECT_EQ(AsciiUpper(QStringLiteral("äbc-") + KLongS), QStringLiteral("äBC-") + KLongS);
    EXPECT_EQ(AsciiUpperChar(u'q'), u'Q');
    // A full Unicode conversion would give 'S' here and 'k' below.
    EXPECT_EQ(AsciiUpperChar(0x017F), 0x017F);
    EXPECT_EQ(AsciiLowerChar(0x212A), 0x212A);
}

TEST(Text, PrefixAndSuffixByAsciiCase) {
    EXPECT_TRUE(StartsWithAscii(u"NEW:fuel", u"new"));
    EXPECT_TRUE(StartsWithAscii(u"g.Car", u"G."));
    EXPECT_FALSE(StartsWithAscii(u"ne", u"new"));
    EXPECT_FALSE(StartsWithAscii(KKelvin + "m", u"k"));
    EXPECT_TRUE(EndsWithAscii(u"id_THUMB.JPG", u".jpg"));
    // The text is shorter than the suffix and must be refused without reading before its start.
    EXPECT_FALSE(EndsWithAscii(u"jpg", u".jpg"));
    EXPECT_TRUE(StartsWithAscii(u"", u""));
}

TEST(Text, BuiltInKeysByAsciiCase) {
    EXPECT_TRUE(SameKey(u"PK.Season", "pk.season"));
    EXPECT_FALSE(SameKey(QStringLiteral("pk.sea") + KLongS + "on", "pk.season"));
    EXPECT_TRUE(SameKey(QStringLiteral("Öl"), "Öl")); // built-in keys are UTF-8
    EXPECT_FALSE(SameKey(QStringLiteral("öl"), "Öl"));
    EXPECT_TRUE(IsOneOf(u"Cost.Fuel", {"cost.service", "cost.fuel"}));
    EXPECT_FALSE(IsOneOf(u"cost.fue", {"cost.service", "cost.fuel"}));
    // An empty list matches nothing, not even an empty key.
    EXPECT_FALSE(IsOneOf(u"", {}));
}

} // namespace
} // namespace kx
