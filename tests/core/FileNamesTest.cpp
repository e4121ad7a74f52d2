// File names from user text: the three safe forms, and the cut that keeps a name with the safe save's
// temporary suffix within what a file system takes.
#include "core/FileNames.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace Qt::StringLiterals;

// The text and word forms turn each refused character into one underscore, so nine of them give
// nine; the word form does this to inner blanks as well. The ASCII form joins a whole run into one
// dash, spells out umlauts and drops other foreign letters. Blanks and controls at the ends go
// before the check for an empty result, which is why three blanks give the fallback.
TEST(FileNames, FormsWriteEachRefusedCharacterSafely) {
    struct TRow {
        const char* Name;
        TKXNameForm Form;
        QString Text;
        QString Part;
    } const rows[] = {
        {"text: separators", nfText, u"AC/DC: Service"_s, u"AC_DC_ Service"_s},
        {"text: every refused character", nfText, u"\\/:*?\"<>|"_s, u"_________"_s},
        {"text: controls inside, trimmed at the ends", nfText, u"a\tb\u0001"_s, u"a_b"_s},
        {"text: DEL and C1 controls", nfText, u"a\u007Fb\u0085c"_s, u"a_b_c"_s},
        {"text: blanks and dots kept inside", nfText, u" Müller. GmbH "_s, u"Müller. GmbH"_s},
        {"text: no path", nfText, u"../x"_s, u".._x"_s},
        {"text: nothing left", nfText, u"   "_s, u"Fallback"_s},
        {"word: blanks too", nfWord, u"A/B: C"_s, u"A_B__C"_s},
        {"word: trimmed", nfWord, u"  Kosten 2024  "_s, u"Kosten_2024"_s},
        {"word: quotes and brackets", nfWord, u"a\"*<>?\\|b"_s, u"a_______b"_s},
        {"word: a control inside", nfWord, u"x\u0007y"_s, u"x_y"_s},
        {"word: letters beyond ASCII kept", nfWord, u"Fahrzeug-Übersicht €"_s, u"Fahrzeug-Übersicht_€"_s},
        {"word: nothing left", nfWord, u""_s, u"Fallback"_s},
        {"ascii: runs joined", nfAscii, u"Traktor Fendt 724 Vario (Hof)"_s, u"Traktor-Fendt-724-Vario-Hof"_s},
        {"ascii: umlauts spelled", nfAscii, u"Übergröße!"_s, u"Uebergroesse"_s},
        {"ascii: other letters dropped", nfAscii, u"Škoda"_s, u"koda"_s},
        {"ascii: trailing dot dropped", nfAscii, u"Golf 7."_s, u"Golf-7"_s},
        {"ascii: no path", nfAscii, u"../../etc/passwd"_s, u"..-..-etc-passwd"_s},
        {"ascii: nothing left", nfAscii, u"★"_s, u"Fallback"_s},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FileNamePart(row.Text, row.Form, u"Fallback"_s), row.Part);
    }
}

// Names over the limit keep head and tail whole and cut the text between two graphemes; the mark after
// the cut is "-" and eight hex digits.
TEST(FileNames, LongTextIsCutToTheLimitAndKeepsHeadAndTail) {
    // These two show that the limit counts UTF-8 bytes while QString counts UTF-16 units, and that
    // one visible character may be several of either.
    const QString sedan = u"\U0001F697"_s; // four bytes of UTF-8, two UTF-16 units
    const QString accented = u"e\u0301"_s; // one grapheme of two characters, three bytes
    // The limit is 240 bytes. With ".vcf" (4) and the mark (9) a cut text has 227 bytes left: 227
    // ASCII letters, 113 of two bytes, 56 of four, or 75 graphemes of three. A blank or dash that
    // ends up right before the mark is dropped, so such a name comes out shorter. If not even the
    // first grapheme fits, the fallback stands in for the text and the mark is still added.
    struct TRow {
        const char* Name;
        TKXFileNameParts Parts;
        QString Kept; // the beginning of the text that stays; the whole name when not cut
        bool Cut;
    } const rows[] = {
        {"short name untouched",
         {.Text = u"Werkstatt Huber"_s, .Tail = u".vcf"_s},
         u"Werkstatt Huber.vcf"_s,
         false},
        {"exactly at the limit",
         {.Text = QString(236, u'a'), .Tail = u".vcf"_s},
         QString(236, u'a') + ".vcf",
         false},
        {"one byte over", {.Text = QString(237, u'a'), .Tail = u".vcf"_s}, QString(227, u'a'), true},
        {"300 ASCII", {.Text = QString(300, u'a'), .Tail = u".vcf"_s}, QString(227, u'a'), true},
        {"two-byte letters", {.Text = QString(300, u'ä'), .Tail = u".vcf"_s}, QString(113, u'ä'), true},
        {"four-byte characters stay whole",
         {.Text = sedan.repeated(300), .Tail = u".vcf"_s},
         sedan.repeated(56),
         true},
        {"graphemes stay whole",
         {.Text = accented.repeated(100), .Tail = u".vcf"_s},
         accented.repeated(75),
         true},
        {"blanks at the cut dropped",
         {.Text = QString(226, u'b') + u"   "_s + QString(50, u'c'), .Tail = u".vcf"_s},
         QString(226, u'b'),
         true},
        {"head and the date kept",
         {.Head = u"Fahrzeugakte_"_s,
          .Text = QString(300, u'x'),
          .Tail = u"_2025-03-14.pdf"_s,
          .Form = nfAscii,
          .Fallback = u"Bericht"_s},
         QString(240 - 13 - 15 - 9, u'x'),
         true},
        {"ascii dash at the cut dropped",
         {.Head = u"F_"_s,
          .Text = QString(224, u'x') + u" ~ rest of it"_s,
          .Tail = u".pdf"_s,
          .Form = nfAscii},
         QString(224, u'x'),
         true},
        {"one grapheme longer than the room",
         {.Text = u"a"_s + QString(200, QChar(0x0301)), .Tail = u".vcf"_s, .Fallback = u"Kontakt"_s},
         u"Kontakt"_s,
         true},
    };
    const QRegularExpression mark(u"^-[0-9a-f]{8}$"_s);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString name = UserFileName(row.Parts);
        EXPECT_LE(name.toUtf8().size(), KMaxFileNameBytes);
        if (!row.Cut) {
            // An uncut name must match completely, without a mark.
            EXPECT_EQ(name, row.Kept);
            continue;
        }
        ASSERT_TRUE(name.startsWith(row.Parts.Head + row.Kept)) << name.toStdString();
        ASSERT_TRUE(name.endsWith(row.Parts.Tail)) << name.toStdString();
        // Counted in UTF-16 units, as mid() expects, and not in the bytes of the limit.
        const qsizetype from = row.Parts.Head.size() + row.Kept.size();
        // What lies between the kept text and the tail must be the mark and nothing else, so a
        // text cut too late or too early fails here.
        EXPECT_TRUE(mark.match(name.mid(from, name.size() - from - row.Parts.Tail.size())).hasMatch())
            << name.toStdString();
        EXPECT_EQ(UserFileName(row.Parts), name); // the same text always gives the same name
    }
}

TEST(FileNames, CutNamesOfDifferentTextsStayApart) {
    // Longer than the 227 bytes that survive, so the two texts differ only in the part cut away.
    const QString common = QString(260, u'a');
    const QString a = UserFileName({.Text = common + u"1"_s, .Tail = u".vcf"_s});
    const QString b = UserFileName({.Text = common + u"2"_s, .Tail = u".vcf"_s});
    EXPECT_NE(a, b);
    // The kept text is the same in both names; the difference must therefore come from the mark.
    EXPECT_EQ(a.left(227), b.left(227));
}

// A leading dot becomes an underscore in the whole name, while FileNamePart alone leaves it:
// "../x" is ".._x" there and "_._x" here. Later dots stay.
TEST(FileNames, NeverAHiddenFileOrADotName) {
    struct TRow {
        QString Text;
        QString Name;
    } const rows[] = {
        {u"."_s, u"_"_s},
        {u".."_s, u"_."_s},
        {u".profile"_s, u"_profile"_s},
        {u"../x"_s, u"_._x"_s},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        EXPECT_EQ(UserFileName({.Text = row.Text, .Fallback = u"Kontakt"_s}), row.Name);
    }
    // The tail does not change how the start is treated.
    EXPECT_EQ(UserFileName({.Text = u"../x"_s, .Tail = u".vcf"_s}), u"_._x.vcf"_s);
}

} // namespace
} // namespace kx
