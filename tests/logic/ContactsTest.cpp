// Contact search, links and vCard: pure functions of their arguments.
#include "logic/Contacts.h"
#include "tests/support/QStringPrint.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kx;
using namespace Qt::StringLiterals;

namespace {

// Checks contact search, links and vCard output with tables of inputs and expected results, so a
// new case is mostly one more row. Each loop puts its row into a trace, which names the failing
// case while the rest still run. Search builds on one folded form of the text: first the folding
// itself is pinned down, then the scores, the ranked filter and the duplicate search that depend
// on it. The vCard tests read a card either as physical lines, where folding shows, or as logical
// lines, where it is undone and only the content counts.
TKXContact Contact(const QString& name, const QString& city = {}, const QString& zip = {},
                   const QString& kind = {}) {
    TKXContact c;
    c.Name = name;
    c.City = city;
    c.Zip = zip;
    c.KindId = kind;
    return c;
}

// Turns a filter result into names, so that membership and order are compared in one step. The
// pointers are followed here, so the list they point into must still be alive; a temporary list
// passed to the filter would leave them dangling.
QStringList Names(const std::vector<const TKXContact*>& contacts) {
    QStringList names;
    for (const TKXContact* c : contacts)
        names << c->Name;
    return names;
}

// The physical lines of a vCard text, without their CR LF.
QStringList PhysicalLines(const QString& card) {
    // A text that ends with CR LF leaves one empty element after the last break; that element is
    // checked and dropped. Splitting an empty text also gives one element, so last() is valid even
    // then. A bare LF is no separator here and would stay visible inside a line.
    QStringList lines = card.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty()) << "the card ends with CR LF";
    lines.removeLast();
    return lines;
}

// The logical lines: continuation lines (starting with a blank) joined to the line before.
QStringList LogicalLines(const QString& card) {
    // Undoes the folding: "FN:ab" followed by " cd" becomes "FN:abcd".
    QStringList logical;
    for (const QString& line : PhysicalLines(card)) {
        // Just the one blank that marks a continuation is removed, so a further blank belonging to
        // the value survives. A blank at the start of the very first line has nothing to join and
        // is kept as a line of its own.
        if (line.startsWith(u' ') && !logical.isEmpty())
            logical.last() += line.mid(1);
        else
            logical << line;
    }
    return logical;
}

} // namespace

// ---- search form -------------------------------------------------------------------------------

TEST(ContactSearch, SearchFormFoldsLettersAndSeparators) {
    // In the first row the outer blanks vanish, each ü becomes "ue" and the hyphen becomes a
    // blank. In "A&B--C" the two hyphens together give one blank, so words are parted by exactly
    // one.
    struct Row {
        const char* name;
        QString text, form;
    } rows[] = {
        {"example with separators at both ends", u"  Müller-Lüdenscheidt GmbH "_s,
         u"mueller luedenscheidt gmbh"_s},
        {"sharp s", u"Straße 12"_s, u"strasse 12"_s},
        {"runs of separators", u"A&B--C"_s, u"a b c"_s},
        {"separators only", u"---"_s, u""_s},
        {"empty", u""_s, u""_s},
        {"umlauts", u"ÄÖÜ äöü ß"_s, u"aeoeue aeoeue ss"_s},
        {"a", u"ÀÁÂÃÅàáâãå"_s, u"aaaaaaaaaa"_s},
        {"c, n", u"Çédric Ñoño"_s, u"cedric nono"_s},
        {"e, i", u"ÈÉÊËèéêë ÌÍÎÏìíîï"_s, u"eeeeeeee iiiiiiii"_s},
        {"o, u", u"ÒÓÔÕØòóôõø ÙÚÛùúû"_s, u"oooooooooo uuuuuu"_s},
        {"other Latin letters lower-cased, not transliterated", u"Œuvre ÆÝŸÐÞ"_s, u"œuvre æýÿðþ"_s},
        {"Greek and Cyrillic", u"ΑΘΗΝΑ Москва"_s, u"αθηνα москва"_s},
        {"digits, also other scripts", u"A1 b22 ٣"_s, u"a1 b22 ٣"_s},
        {"symbols, controls, other blanks", u"a\tb\u00A0c€d×e\u0001f"_s, u"a b c d e f"_s},
        {"letter outside the BMP", u"-\U00010400x-"_s, u"\U00010428x"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole form is compared, not just its words, so a doubled or trailing blank in the
        // result fails the row.
        EXPECT_EQ(NormalizeSearch(row.text), row.form);
    }
    // A lone surrogate is no letter: it separates.
    EXPECT_EQ(NormalizeSearch(u"a"_s + QChar(0xD800) + u"b"_s), u"a b"_s);
}

// ---- scores ------------------------------------------------------------------------------------

TEST(ContactSearch, ScoresOfOneContact) {
    // The folded words to match against are "autowerkstatt", "schulz", "musterstadt" and "12345".
    // Every expected score below depends on these values, so changing the contact means working
    // out the table again.
    const TKXContact workshop = Contact(u"Autowerkstatt Schulz"_s, u"Musterstadt"_s, u"12345"_s);
    // The scores add up per query word: 3 for the start of a word, 2 for a hit further inside, 1
    // for a match with typing errors, and 5 more when the name starts with the whole query. So
    // "auto" gives 3 + 5 = 8, "schulz auto" 3 + 3 = 6 and "autowerkstatt sch" 3 + 3 + 5 = 11. A
    // score of 0 means no match.
    struct Row {
        const char* query;
        int score;
    } rows[] = {
        {"auto", 8},               // word prefix and name prefix
        {"werk", 2},               // substring
        {"schulz auto", 6},        // two word prefixes, the name does not start with the query
        {"12345", 3},              // postcode
        {"sch", 3},                // short word prefix
        {"SCHULZ, Auto!", 6},      // the query is folded like the contact
        {"autowerkstatt sch", 11}, // name prefix counts with the blank
        {"mustr", 1},              // one typing error against the start of a word
        {"schluz", 0},             // a swap costs two
        {"schulz reifen", 0},      // every word must match
        {"auxo", 1},               // 4 characters: one error
        {"axo", 0},                // 3 characters: no errors
        {"auxowxr", 0},            // 7 characters: still one error
        {"auxowxrk", 1},           // 8 characters: two errors
        {"atowerk", 1},            // compared with a word start one character longer
        {"schulzx", 1},            // and one character shorter
        {"stadx", 0},              // only word starts are compared
        {"", 1},
        {"---", 1},
    };
    // The error rows sit on both sides of each length limit: "auxowxr" has 7 characters and two
    // errors against "autower", one too many, while "auxowxrk" has 8 and may have two against
    // "autowerk". A query without letters or digits scores 1, so it matches instead of excluding
    // the contact.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        EXPECT_EQ(ContactSearchScore(workshop, QString::fromUtf8(row.query)), row.score);
    }
}

TEST(ContactSearch, FilterRanksAndKeepsTheListOrderOnTies) {
    // The list is a named variable because the result holds pointers to its elements. "Schulze A"
    // and "Schulze B" get the same score and stand apart in the list, so their order in the result
    // shows whether ties are kept stable. "Baumarkt" scores 0 and has to drop out.
    const std::vector<TKXContact> list = {
        Contact(u"Reifen Schulze"_s),
        Contact(u"Schulze A"_s),
        Contact(u"Baumarkt"_s),
        Contact(u"Schulze B"_s),
        Contact(u"Meier"_s, u"Schulzendorf"_s),
    };
    // Name prefixes (8) before a word prefix in the name (3) and in the town (3), ties by list order.
    const auto found = FilterContacts(list, u"schulze", {});
    EXPECT_EQ(Names(found), (QStringList{"Schulze A", "Schulze B", "Reifen Schulze", "Meier"}));
    // Index 1 is the place of "Schulze A" in the source list, while 0 is its rank in the result.
    // Comparing addresses rules out a copy, which a comparison of names would not notice.
    EXPECT_EQ(found[0], &list[1]) << "the result points into the list";

    // These queries fold to an empty form, so each contact gets the same score and the ranking
    // leaves the list as it was, "Baumarkt" included.
    for (const char* empty : {"", "---", "  "}) {
        SCOPED_TRACE(empty);
        EXPECT_EQ(Names(FilterContacts(list, QString::fromUtf8(empty), {})),
                  (QStringList{"Reifen Schulze", "Schulze A", "Baumarkt", "Schulze B", "Meier"}));
    }
    EXPECT_TRUE(FilterContacts(list, u"xyz", {}).empty());
}

// The second contact differs from the wanted kind in letter case alone. Kinds are ids and are not
// folded the way names are, so it must not appear.
TEST(ContactSearch, KindFilterIsExact) {
    const std::vector<TKXContact> list = {
        Contact(u"Nord"_s, {}, {}, u"ck.dealer"_s),
        Contact(u"Süd"_s, {}, {}, u"CK.DEALER"_s),
        Contact(u"Ost"_s, {}, {}, u"ck.inspection"_s),
        Contact(u"West"_s, {}, {}, u"ck.dealer"_s),
    };
    // With an empty query the kind alone decides, and the two dealers keep their list order.
    EXPECT_EQ(Names(FilterContacts(list, {}, u"ck.dealer"_s)), (QStringList{"Nord", "West"}));
    // Query and kind must both hold; "Nord" has the right kind but does not match the text.
    EXPECT_EQ(Names(FilterContacts(list, u"west", u"ck.dealer"_s)), QStringList{"West"});
    // An empty kind means no restriction, not a search for contacts without one.
    EXPECT_EQ(Names(FilterContacts(list, {}, {})).size(), 4);
}

// ---- duplicates ----------------------------------------------------------------------------------

TEST(ContactSearch, DuplicatesBySearchFormAndPostcodeKey) {
    // Stored postcodes carry a blank and lower-case letters on purpose: "12 345" must equal
    // "12345", and "ab1 2cd" must equal "AB12CD".
    std::vector<TKXContact> list = {
        Contact(u"Müller GmbH"_s, {}, u"12 345"_s),
        Contact(u"Garage"_s, {}, u"ab1 2cd"_s),
        Contact(u"Ohne PLZ"_s),
        Contact(u"Gelöscht"_s, {}, u"1010"_s),
    };
    // Ids count from 1 while the list counts from 0, so id "1" in the table below belongs to
    // list[0] and "2" to list[1].
    for (size_t i = 0; i < list.size(); ++i)
        list[i].Id = QString::number(i + 1);
    // Name and postcode of this contact match its row exactly, so the deleted mark is the one
    // reason left for finding nothing.
    list[3].Deleted = true;

    // The expected pointers lead into the list, which therefore must not grow or be replaced once
    // the rows are built. nullptr stands for no duplicate.
    struct Row {
        const char* name;
        // exceptId is the contact being edited. Without it, saving a contact unchanged would
        // report the contact as its own duplicate; the id of some other contact must not hide the
        // match.
        QString contactName, zip, exceptId;
        const TKXContact* expected;
    } rows[] = {
        {"blanks in the postcode", u"MÜLLER  gmbh"_s, u"12345"_s, {}, &list[0]},
        {"letter case in the postcode", u"Garage"_s, u"AB12CD"_s, {}, &list[1]},
        {"other postcode", u"Müller GmbH"_s, u"12346"_s, {}, nullptr},
        {"both without postcode", u"ohne-plz"_s, u" "_s, {}, &list[2]},
        {"the edited contact itself", u"Müller GmbH"_s, u"12345"_s, u"1"_s, nullptr},
        {"another contact's id", u"Müller GmbH"_s, u"12345"_s, u"2"_s, &list[0]},
        {"deleted contact", u"Gelöscht"_s, u"1010"_s, {}, nullptr},
        {"empty search form", u"--"_s, {}, {}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindDuplicateContact(list, row.contactName, row.zip, row.exceptId), row.expected);
    }
}

// ---- phone, mail, web ------------------------------------------------------------------------------

TEST(ContactLinks, PhoneNumbersByCountry) {
    // In "0171 1234567" the blank goes, the leading 0 gives way to the calling code, and DE yields
    // "+491711234567". A leading "00" turns into "+", and the "(0)" after a calling code is
    // dropped. Length matters as well: "012" stays as it is, while "0123" already becomes
    // "+49123".
    struct Row {
        const char* phone;
        const char* country;
        const char* normal;
    } rows[] = {
        {"0171 1234567", "DE", "+491711234567"},
        {"0171 1234567", "AT", "+431711234567"},
        {"0171 1234567", "CH", "+411711234567"},
        {"0171 1234567", "", "+491711234567"},
        {"0171 1234567", "at", "+491711234567"}, // codes are exact
        {"+49 (0)40 123456", "AT", "+4940123456"},
        {"  0043 1 234 ", "DE", "+431234"},
        {"040/123456", "DE", "+4940123456"},
        {"112", "DE", "112"},
        {"012", "DE", "012"},
        {"0123", "DE", "+49123"},
        {"Tel. 1234-5", "DE", "12345"},
        {"keine", "DE", ""},
        {"+", "DE", ""},
        {"", "DE", ""},
    };
    for (const Row& row : rows) {
        // The country belongs in the trace because the same number appears in five rows with
        // different countries.
        SCOPED_TRACE(row.phone + std::string(" ") + row.country);
        const QString country = QString::fromUtf8(row.country);
        const QString normal = QString::fromUtf8(row.normal);
        EXPECT_EQ(NormalizePhone(QString::fromUtf8(row.phone), country), normal);
        // The link is built from the normalised number, so both functions are held to the same
        // table. An input without digits must give no link at all, not a bare "tel:".
        EXPECT_EQ(TelLink(QString::fromUtf8(row.phone), country),
                  normal.isEmpty() ? QString() : "tel:" + normal);
    }
}

TEST(ContactLinks, MailLinks) {
    // An empty link means the text is not accepted as an address: a part before or after the @ is
    // missing, there is no @, or a blank stands inside. Surrounding blanks and tabs are trimmed
    // first.
    struct Row {
        QString email, link;
    } rows[] = {
        {u"info@example.com"_s, u"mailto:info@example.com"_s},
        {u"  info@example.com \t"_s, u"mailto:info@example.com"_s},
        {u"@example.com"_s, {}},
        {u"info@"_s, {}},
        {u"info.example.com"_s, {}},
        {u"in fo@example.com"_s, {}},
        {u""_s, {}},
        // What would add recipients, a subject, a body or a fragment stays part of the address.
        {u"a@b.de?cc=x@y.de&body=Hallo"_s, u"mailto:a@b.de%3Fcc=x@y.de&body=Hallo"_s},
        {u"a@b.de#frag"_s, u"mailto:a@b.de%23frag"_s},
        {u"a%3F@b.de"_s, u"mailto:a%253F@b.de"_s},
        {u"a@b.de\nbcc:x@y.de"_s, u"mailto:a@b.de%0Abcc:x@y.de"_s},
        {u"a@b.de\u0085x"_s, u"mailto:a@b.de%C2%85x"_s},
        {u"jörg@müller.de"_s, u"mailto:jörg@müller.de"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.email.toStdString());
        EXPECT_EQ(MailLink(row.email), row.link);
    }
}

TEST(ContactLinks, WebLinks) {
    struct Row {
        QString web, link;
    } rows[] = {
        {u"www.example.com"_s, u"https://www.example.com"_s},
        {u" HTTP://Example.com/a "_s, u"HTTP://Example.com/a"_s},
        {u"https://example.com"_s, u"https://example.com"_s},
        {u"Https://x.de"_s, u"Https://x.de"_s},
        {u"httpx.de"_s, u"https://httpx.de"_s},
        {u"   "_s, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.web.toStdString());
        EXPECT_EQ(WebLink(row.web), row.link);
    }
}

// ---- address and route ---------------------------------------------------------------------------

TEST(ContactLinks, AddressLine) {
    // The arguments follow the order street, postcode, town, country. All four have the same type,
    // so a mix-up would compile and show up only in the expected lines.
    const auto address = [](const char* street, const char* zip, const char* city, const char* country) {
        TKXContact c;
        c.Street = QString::fromUtf8(street);
        c.Zip = QString::fromUtf8(zip);
        c.City = QString::fromUtf8(city);
        c.Country = QString::fromUtf8(country);
        return c;
    };
    // The country is named when it differs from home, so Vienna seen from DE ends in ",
    // Österreich" and a German address there has no country. Empty parts leave no comma behind: a
    // blank street and " Wien " give just "Wien".
    struct Row {
        const char* name;
        TKXContact contact;
        const char* home;
        // Chooses the language of the country name, as in Österreich or Austria. A code without a
        // name, such as FR here, is printed as it is.
        bool english;
        QString line;
    } rows[] = {
        {"home country", address("Hauptstraße 5", "12345", "Musterstadt", "DE"), "DE", false,
         u"Hauptstraße 5, 12345 Musterstadt"_s},
        {"abroad", address("Ringstraße 1", "1010", "Wien", "AT"), "DE", false,
         u"Ringstraße 1, 1010 Wien, Österreich"_s},
        {"abroad in English", address("Ringstraße 1", "1010", "Wien", "AT"), "DE", true,
         u"Ringstraße 1, 1010 Wien, Austria"_s},
        {"Switzerland", address("", "8001", "Zürich", "CH"), "AT", false, u"8001 Zürich, Schweiz"_s},
        {"other code as it is", address("1 rue de Rivoli", "75001", "Paris", "FR"), "DE", false,
         u"1 rue de Rivoli, 75001 Paris, FR"_s},
        {"town only", address(" ", "", " Wien ", ""), "DE", false, u"Wien"_s},
        {"no country named", address("Weg 1", "", "", ""), "DE", false, u"Weg 1"_s},
        {"nothing", address("", "", "", "DE"), "AT", true, u"Germany"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AddressLine(row.contact, QString::fromUtf8(row.home), row.english), row.line);
    }
}

TEST(ContactLinks, RouteLinksArePercentEncoded) {
    TKXContact c;
    c.Name = u"Autohaus Nord"_s;
    c.Street = u"Hauptstraße 5"_s;
    c.Zip = u"12345"_s;
    c.City = u"Musterstadt"_s;
    // This is "Hauptstraße 5, 12345 Musterstadt" percent-encoded as UTF-8: ß becomes %C3%9F, a
    // blank %20 and the comma %2C. The route targets below share this one text and differ only in
    // what precedes it.
    const QString place = u"Hauptstra%C3%9Fe%205%2C%2012345%20Musterstadt"_s;
    EXPECT_EQ(RouteLink(c, rtGeo, false), "geo:0,0?q=" + place);
    EXPECT_EQ(RouteLink(c, rtOsm, false), "https://www.openstreetmap.org/search?query=" + place);
    EXPECT_EQ(RouteLink(c, rtAppleMaps, false), "https://maps.apple.com/?daddr=" + place);

    c.Country = u"DE"_s; // always named, whatever the user's country
    EXPECT_EQ(RouteLink(c, rtGeo, true), "geo:0,0?q=" + place + "%2C%20Germany");

    // Hyphen, dot, underscore and tilde are unreserved in URLs and stay. The characters &, /, ?
    // and # must be encoded, because left bare they could end the query value or start another
    // part of the link.
    c.Street = u"A-Str._~1 & Co/?#"_s;
    // Cleared so that the expected text ends with the town again.
    c.Country.clear();
    EXPECT_EQ(RouteLink(c, rtGeo, false),
              u"geo:0,0?q=A-Str._~1%20%26%20Co%2F%3F%23%2C%2012345%20Musterstadt"_s);

    // With neither street nor postcode the town alone would be a vague target, so the name goes in
    // front: "Autohaus Nord, Wien".
    c.Street.clear();
    c.Zip.clear();
    c.City = u"Wien"_s;
    EXPECT_EQ(RouteLink(c, rtGeo, false), u"geo:0,0?q=Autohaus%20Nord%2C%20Wien"_s);
    // A blank town leaves no address at all. The name by itself is not enough for a route, so the
    // link is empty.
    c.City = u"  "_s;
    EXPECT_EQ(RouteLink(c, rtGeo, false), QString());
}

// ---- vCard --------------------------------------------------------------------------------------

TEST(ContactVCard, LinesInOrder) {
    // Fills all the fields the card can show, so that each optional line appears and the order of
    // the whole card can be compared.
    TKXContact c;
    c.Id = u"5f0c6d1e-0000-4000-8000-000000000001"_s;
    c.Name = u"Autohaus Nord"_s;
    c.Street = u"Hauptstraße 5"_s;
    c.Zip = u"12345"_s;
    c.City = u"Musterstadt"_s;
    c.Country = u"AT"_s;
    c.Phone = u"0171 1234567"_s;
    c.Email = u" info@nord.de "_s;
    c.Web = u"nord.de"_s;
    c.CustomerNo = u" K-4711 "_s;
    c.Note = u"Zeile 1\nZeile 2"_s;
    // The text is compared to the last character, including CR LF. ADR always has seven
    // components, so the unused ones leave empty places between semicolons. The country also acts
    // on the phone number: AT turns 0171 into +43171. The customer number leads the note, and line
    // breaks become a backslash and an n.
    EXPECT_EQ(ContactVCard(c, u"Händler"_s, false),
              u"BEGIN:VCARD\r\n"
              "VERSION:3.0\r\n"
              "N:Autohaus Nord;;;;\r\n"
              "FN:Autohaus Nord\r\n"
              "ORG:Autohaus Nord\r\n"
              "CATEGORIES:Händler\r\n"
              "ADR;TYPE=WORK:;;Hauptstraße 5;Musterstadt;;12345;Österreich\r\n"
              "TEL;TYPE=WORK,VOICE:+431711234567\r\n"
              "EMAIL;TYPE=INTERNET,WORK:info@nord.de\r\n"
              "URL:https://nord.de\r\n"
              "NOTE:Kundennummer: K-4711\\nZeile 1\\nZeile 2\r\n"
              "UID:urn:uuid:5f0c6d1e-0000-4000-8000-000000000001\r\n"
              "END:VCARD\r\n"_s);
    // The English flag changes the country name and the label of the customer number. The empty
    // category must drop its line, not leave "CATEGORIES:" without a value.
    const QStringList english = LogicalLines(ContactVCard(c, {}, true));
    EXPECT_TRUE(english.contains(u"ADR;TYPE=WORK:;;Hauptstraße 5;Musterstadt;;12345;Austria"_s));
    EXPECT_TRUE(english.contains(u"NOTE:Customer no.: K-4711\\nZeile 1\\nZeile 2"_s));
    EXPECT_FALSE(english.join('\n').contains(u"CATEGORIES"_s));
}

TEST(ContactVCard, OptionalLines) {
    // Fields left empty and fields holding only blanks are treated alike: six lines remain, and
    // there is no UID line because the id is empty too.
    TKXContact bare;
    bare.Name = u"X"_s;
    bare.Country = u"DE"_s; // no address: no ADR line, even with a country
    bare.Email = u"  "_s;
    bare.Web = u" "_s;
    EXPECT_EQ(LogicalLines(ContactVCard(bare, {}, false)),
              (QStringList{"BEGIN:VCARD", "VERSION:3.0", "N:X;;;;", "FN:X", "ORG:X", "END:VCARD"}));

    TKXContact c;
    c.Name = u"Y"_s;
    c.Zip = u"12345"_s;
    c.Phone = u"0171 123"_s; // no country: calling code 49
    c.Note = u" nur Notiz "_s;
    c.Country = u"FR"_s;
    const QStringList lines = LogicalLines(ContactVCard(c, {}, false));
    // One part of the address is enough for an ADR line. The five semicolons before 12345 hold the
    // places of the empty components, without which the postcode would be read as something else.
    EXPECT_TRUE(lines.contains(u"ADR;TYPE=WORK:;;;;;12345;FR"_s));
    EXPECT_TRUE(lines.contains(u"NOTE:nur Notiz"_s));
    // Without a country the last ADR component is empty but its semicolon stays, and the phone
    // number falls back to calling code 49.
    c.Country.clear();
    const QStringList noCountry = LogicalLines(ContactVCard(c, {}, false));
    EXPECT_TRUE(noCountry.contains(u"TEL;TYPE=WORK,VOICE:+49171123"_s));
    EXPECT_TRUE(noCountry.contains(u"ADR;TYPE=WORK:;;;;;12345;"_s));
}

TEST(ContactVCard, EscapingOrder) {
    // The literals are escaped once more for C++: the second name is really a\;b and its card text
    // a\\\;b. In the third row a real backslash before an n is doubled, so a reader does not take
    // it for a line break.
    struct Row {
        QString name, escaped;
    } rows[] = {
        {u"Müller; Söhne, Hamburg"_s, u"Müller\\; Söhne\\, Hamburg"_s},
        {u"a\\;b"_s, u"a\\\\\\;b"_s}, // the backslash is doubled before the semicolon gets one
        {u"a\\nb"_s, u"a\\\\nb"_s},
        {u"x\r\ny\rz\nw"_s, u"x\\ny\\nz\\nw"_s}, // CR LF is one line break
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        TKXContact c;
        c.Name = row.name;
        const QStringList lines = LogicalLines(ContactVCard(c, {}, false));
        // An assertion, because the next lines use the indexes 2 and 3 and would read past the end
        // of a shorter card.
        ASSERT_GE(lines.size(), 4);
        // The four semicolons at the end separate the parts of N and must stay bare, while those
        // inside the name are escaped.
        EXPECT_EQ(lines[2], "N:" + row.escaped + ";;;;");
        EXPECT_EQ(lines[3], "FN:" + row.escaped);
    }
}

TEST(ContactVCard, FoldsByUtf8BytesWithoutSplittingACharacter) {
    // The limit is 75 bytes per line without the line break. "FN:" takes 3, so 72 ASCII letters or
    // 36 two-byte letters fit. In the last row 3 + 71 = 74 bytes are used, and an ß would make 76,
    // so it moves to the next line whole.
    struct Row {
        const char* name;
        QString value;
        QStringList fnLines;
    } rows[] = {
        {"72 bytes stay whole", QString(72, u'a'), {"FN:" + QString(72, u'a')}},
        {"100 ASCII letters", QString(100, u'a'), {"FN:" + QString(72, u'a'), " " + QString(28, u'a')}},
        {"40 two-byte letters", QString(40, u'ä'), {"FN:" + QString(36, u'ä'), " " + QString(4, u'ä')}},
        {"a two-byte letter across the limit",
         QString(71, u'a') + QString(3, u'ß'),
         {"FN:" + QString(71, u'a'), " " + QString(3, u'ß')}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TKXContact c;
        c.Name = row.value;
        // Physical lines are needed here, since joining them would hide where the breaks fall.
        const QStringList lines = PhysicalLines(ContactVCard(c, {}, false));
        qsizetype fn = 0;
        // The search stops at the end of the list, so a card without FN fails the comparison below
        // and is not read out of range.
        while (fn < lines.size() && !lines[fn].startsWith(u"FN:"))
            ++fn;
        EXPECT_EQ(lines.mid(fn, row.fnLines.size()), row.fnLines);
    }

    // Characters of four bytes (surrogate pairs): every physical line within its limit, none split.
    TKXContact wide;
    // Each of these characters takes four bytes in UTF-8 and two units in a QString, so counting
    // units instead of bytes would make the lines too long. The name has 50 * 4 + 2 = 202 bytes
    // and needs several lines.
    wide.Name = QString::fromUcs4(std::u32string(50, U'\U00010400').data(), 50) + "xy";
    wide.Note = QString(300, u'ü');
    const QString card = ContactVCard(wide, {}, false);
    for (const QString& line : PhysicalLines(card)) {
        SCOPED_TRACE(line.toStdString());
        // The blank at the start of a continuation line counts towards the 75 bytes.
        EXPECT_LE(line.toUtf8().size(), 75);
        // A low surrogate in front, or a high one at the end, would mean that a pair was torn
        // apart by the fold.
        EXPECT_FALSE(line.front().isLowSurrogate());
        EXPECT_FALSE(line.back().isHighSurrogate());
    }
    // Short lines alone do not prove much; joining them again must give back name and note without
    // loss.
    const QStringList logical = LogicalLines(card);
    EXPECT_TRUE(logical.contains("FN:" + wide.Name));
    EXPECT_TRUE(logical.contains("NOTE:" + wide.Note));
}

TEST(ContactVCard, LineBreaksInWebAndIdAddNoLine) {
    TKXContact c;
    c.Name = u"Nord"_s;
    // The address tries to end the card and begin another one. Its control characters, the NUL at
    // the end included, must be removed, so that what is left runs together in a single URL line.
    c.Web = u"nord.de\r\nEND:VCARD\r\nBEGIN:VCARD\nFN:Fremd\u0000"_s;
    c.Id = u"1234\r\nNOTE:eingeschleust"_s;
    EXPECT_EQ(LogicalLines(ContactVCard(c, {}, false)),
              (QStringList{"BEGIN:VCARD", "VERSION:3.0", "N:Nord;;;;", "FN:Nord", "ORG:Nord",
                           "URL:https://nord.deEND:VCARDBEGIN:VCARDFN:Fremd",
                           "UID:urn:uuid:1234NOTE:eingeschleust", "END:VCARD"}));
    // When removing the control characters leaves nothing, the URL and UID lines disappear too:
    // the eight lines above become six.
    c.Web = u"\r\n"_s;
    c.Id = u"\n"_s;
    EXPECT_EQ(LogicalLines(ContactVCard(c, {}, false)).size(), 6);
}

TEST(ContactVCard, FileName) {
    // The nine reserved characters of the third row give nine underscores, one each. A tab between
    // letters becomes an underscore, but a control character at the end leaves nothing. A leading
    // dot is replaced while later dots stay, and a blank name falls back to "Kontakt".
    struct Row {
        QString name, file;
    } rows[] = {
        {u"AC/DC: Service"_s, u"AC_DC_ Service.vcf"_s}, {u"   "_s, u"Kontakt.vcf"_s},
        {u"\\/:*?\"<>|"_s, u"_________.vcf"_s},         {u"a\tb\u0001"_s, u"a_b.vcf"_s},
        {u" Müller. GmbH "_s, u"Müller. GmbH.vcf"_s},   {u"../x"_s, u"_._x.vcf"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        TKXContact c;
        c.Name = row.name;
        EXPECT_EQ(VCardFileName(c), row.file);
    }
}

// A name longer than a file system takes with the safe save's temporary suffix is cut at a whole
// character: 227 bytes, "-" and eight hex digits, and ".vcf" make 240 at most.
TEST(ContactVCard, LongNamesFitTheFileSystem) {
    // Kept is what must remain of the name within 227 bytes. 113 ü take 226 and one more would
    // need 228; one a and 56 four-byte characters take 225 and the next would need 229. In the
    // last row the cut falls after a blank, which is then trimmed, leaving 226 letters.
    struct Row {
        const char* Label;
        QString Name;
        QString Kept;
    } rows[] = {
        {"300 ASCII", QString(300, u'a'), QString(227, u'a')},
        {"two-byte letters, cut before half", QString(200, u'ü'), QString(113, u'ü')},
        {"four-byte characters stay whole", QString(u"a"_s) + QString(u"😀"_s).repeated(80),
         QString(u"a"_s) + QString(u"😀"_s).repeated(56)},
        {"spaces at the cut", QString(226, u'b') + u"   tail"_s + QString(20, u'c'), QString(226, u'b')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Label);
        TKXContact c;
        c.Name = row.Name;
        const QString file = VCardFileName(c);
        // The hyphen right after the kept part shows that the cut is exactly there. The eight
        // digits are not compared, only their number through the length below.
        EXPECT_TRUE(file.startsWith(row.Kept + u'-')) << file.toStdString();
        EXPECT_EQ(file.size(), row.Kept.size() + 13) << file.toStdString(); // "-", 8 digits, ".vcf"
        EXPECT_TRUE(file.endsWith(u".vcf"_s));
        // Counts bytes, whereas size() above counts UTF-16 units: the four-byte row has 113 + 13 =
        // 126 units but 225 + 13 = 238 bytes.
        EXPECT_LE(file.toUtf8().size(), 240);
    }
}
