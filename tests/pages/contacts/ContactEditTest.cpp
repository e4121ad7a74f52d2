// The contact editor: the parameter, the duplicate hint, saving and deleting, the visits list, the
// hand-over of a new contact to the picker's field, the action tiles and the vCard export.
#include "pages/contacts/ContactEdit.h"

#include "core/Lang.h"
#include "core/Paths.h"
#include "pages/contacts/ContactWidgets.h"
#include "tests/pages/contacts/ContactsFixture.h"
#include "ui/Opener.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

// A reading of vCard 3.0 text after RFC 6350 section 3.2/3.4, written here apart from the writer:
// lines end in CR LF, a line starting with a blank or tab continues the one before, the value follows
// the first colon, and "\\", "\;", "\," and "\n" are escapes inside a component.
struct TVCardLine {
    // Cut at the first ";" before the colon, so a line "TEL;TYPE=work:1" would be read as "TEL".
    QString Name;      // upper case, without parameters
    QStringList Parts; // the value split at unescaped ";", each unescaped
};

// Works in two passes. The first joins folded lines back into logical lines and drops empty ones
// such as the one after the last CR LF; the second splits each logical line into name and value.
// Unfolding has to come first, because a fold may fall inside the name, an escape pair or a
// component.
std::vector<TVCardLine> ReadVCard(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    for (const QString& raw : text.split(QStringLiteral("\r\n"))) {
        // Only the one leading blank is dropped, so a second blank is kept as text. A blank at the
        // very start of the card has no line to continue and is kept as a line of its own.
        if (!lines.isEmpty() && (raw.startsWith(u' ') || raw.startsWith(u'\t')))
            lines.last() += raw.mid(1);
        else if (!raw.isEmpty())
            lines << raw;
    }
    std::vector<TVCardLine> out;
    for (const QString& line : lines) {
        // Without a colon this is -1; left(-1) then gives the whole line as the name and mid(0)
        // the whole line as the value.
        const qsizetype colon = line.indexOf(u':');
        TVCardLine parsed;
        parsed.Name = line.left(colon).section(u';', 0, 0).toUpper();
        QString part;
        const QString value = line.mid(colon + 1);
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value[i];
            // The character after the backslash is consumed here, so an escaped ";" never reaches
            // the split below: "a\;b;c" gives the parts "a;b" and "c". A lone backslash at the end
            // of the value has no partner and is kept as it stands.
            if (c == u'\\' && i + 1 < value.size()) {
                const QChar n = value[++i];
                part += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
            } else if (c == u';') {
                parsed.Parts << part;
                part.clear();
            } else {
                part += c;
            }
        }
        // The last component has no ";" behind it. So two unescaped semicolons give three parts,
        // and an empty value gives one empty part.
        parsed.Parts << part;
        out.push_back(parsed);
    }
    return out;
}

// Returns the first match only. The pointer leads into the caller's vector and is valid no longer
// than that vector; the name must be given in upper case, as ReadVCard stores it.
const TVCardLine* Find(const std::vector<TVCardLine>& lines, const char* name) {
    for (const TVCardLine& line : lines)
        if (line.Name == QLatin1String(name))
            return &line;
    return nullptr;
}

} // namespace

// Adds the shortcuts for the editor to the contacts fixture: opening it by its parameter, finding
// a field by its caption and reading the captions of its actions.
class ContactEditTest : public ContactsTest {
protected:
    // The parameter is what the shell would pass with "contact_edit": an id, or "new" with or
    // without a kind. The width follows the form factor, so both layouts get a fitting one.
    TKXContactEditPage& Open(const QString& param, TKXFormFactor factor = ffDesktop) {
        return Show<TKXContactEditPage>(factor, factor == ffDesktop ? 1100 : 400, param);
    }
    // The text field with that caption.
    TKXTextField* Field(const QString& caption) {
        // Only visible fields are searched and the first one wins. The result is null when the
        // caption is not on the page, and it is compared with the text in the current language.
        for (TKXTextField* field : Visible<TKXTextField>())
            if (field->Caption() == caption)
                return field;
        return nullptr;
    }
    // The page holds its buttons through QPointer, which turns null once a button is destroyed;
    // such entries are skipped, so the list holds living buttons in the page's order.
    QStringList ActionTexts() {
        QStringList texts;
        for (const QPointer<TKXButton>& button : FPage->Actions())
            if (button)
                texts << button->Caption();
        return texts;
    }
};

// Covers both outcomes of the parameter: a new contact with its defaults, and an id that leads to
// no contact.
TEST_F(ContactEditTest, ParameterChoosesTheNewContactsKindAndTheCountry) {
    // Another country than the fixture's contacts have, so that "AT" below can only come from the
    // app's setting.
    TKXApp::Current().SetCountry(cAT);
    struct Row {
        const char* Param;
        const char* Kind;
    };
    // What follows the colon is the kind, even when it is empty: "new:" gives no kind at all.
    // Without a colon, as in "new" or an empty parameter, the kind is "ck.workshop".
    const Row rows[] = {
        {"new:ck.insurer", "ck.insurer"}, {"new:", ""}, {"new", "ck.workshop"}, {"", "ck.workshop"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Param);
        auto& page = Open(row.Param);
        // Must stop the test here, since the lines below dereference the contact.
        ASSERT_TRUE(page.Contact());
        EXPECT_TRUE(page.IsNew());
        EXPECT_EQ(page.Contact()->KindId, row.Kind);
        EXPECT_EQ(page.Contact()->Country, "AT");
        EXPECT_EQ(page.Title(), "Neuer Kontakt");
        EXPECT_EQ(ActionTexts(), QStringList({"Speichern"})); // no delete
        const QStringList texts = VisibleTexts();
        EXPECT_FALSE(texts.contains("Besuche"));
        EXPECT_FALSE(texts.contains("Noch keine Besuche erfasst")); // no head card
    }
    // Saved with the deleted mark set. The loop treats this id like "4711", which was never
    // stored: for both the page has no contact and offers no action.
    const QString gone = AddContact("Alte Werkstatt", "ck.workshop", {}, {}, {}, true);
    for (const QString& param : {gone, QStringLiteral("4711")}) {
        auto& page = Open(param);
        EXPECT_FALSE(page.Contact());
        EXPECT_TRUE(VisibleTexts().contains("Kontakt nicht gefunden"));
        EXPECT_TRUE(ActionTexts().isEmpty());
    }
}

// The hint compares name and postcode together, ignoring spelling differences, and is worked out
// anew after each typed value.
TEST_F(ContactEditTest, DuplicateHintFollowsNameAndPostcodeButNeverBlocksSaving) {
    // One contact with a postcode and one without, for the two wordings of the hint.
    AddContact("Autohaus Müller GmbH", "ck.dealer", "80331", "München");
    AddContact("Reifen Kraus", "ck.workshop");
    auto& page = Open("new");
    // Differs from the stored name in case, in "ue" for "ü" and in a hyphen for the blank, and
    // must still count as the same name.
    Type(Field("Name"), "autohaus mueller-gmbh");
    EXPECT_EQ(page.DuplicateHint(), ""); // the postcode differs (empty)
    // Blanks around and inside the postcode are ignored, so this equals the stored "80331".
    Type(Field("PLZ"), " 80 331 ");
    EXPECT_EQ(page.DuplicateHint(),
              "Hinweis: „Autohaus Müller GmbH“ mit PLZ 80331 gibt es schon (München · Händler).");
    Type(Field("PLZ"), "80332");
    EXPECT_EQ(page.DuplicateHint(), "");
    // The doubled blank is ignored too. With both postcodes empty they count as equal, and the
    // hint says "ohne PLZ" and leaves out the bracket with place and kind.
    Type(Field("Name"), "Reifen  Kraus");
    Type(Field("PLZ"), "");
    EXPECT_EQ(page.DuplicateHint(), "Hinweis: „Reifen Kraus“ ohne PLZ gibt es schon.");
    // The hint is still showing at this point. Saving goes through regardless, which makes three
    // contacts out of two.
    page.SaveClick();
    EXPECT_EQ(FShell.Toasts, QStringList({"Gespeichert"}));
    EXPECT_EQ(Repo().Contacts().size(), 3u);
}

// Goes through a refused and an accepted save on the same page, so it also shows that a refusal
// leaves the page usable.
TEST_F(ContactEditTest, NameIsRequiredAndStoredTrimmed) {
    auto& page = Open("new:ck.dealer");
    // Three blanks differ from the empty start, so the page is dirty, but they trim to nothing and
    // the save is refused.
    Type(Field("Name"), "   ");
    EXPECT_TRUE(page.Dirty());
    page.SaveClick();
    // The message appears twice, at the field and as a toast. The recorded toast has "error: " in
    // front, which sets it apart from a plain one such as "Gespeichert".
    EXPECT_EQ(page.NameField()->Error(), "Bitte einen Namen eingeben.");
    EXPECT_EQ(FShell.Toasts, QStringList({"error: Bitte einen Namen eingeben."}));
    EXPECT_TRUE(Repo().Contacts().empty());

    Type(Field("Name"), "  Autohaus Berger  ");
    Type(Field("Telefon"), " 089 1234 ");
    page.SaveClick();
    EXPECT_FALSE(page.Dirty());
    ASSERT_EQ(Repo().Contacts().size(), 1u);
    // Read from the repository, not from the page: outer blanks are gone, while the one inside
    // "089 1234" stays.
    EXPECT_EQ(Repo().Contacts()[0].Name, "Autohaus Berger");
    EXPECT_EQ(Repo().Contacts()[0].Phone, "089 1234");
    EXPECT_EQ(Repo().Contacts()[0].KindId, "ck.dealer");
    EXPECT_TRUE(FShell.Calls.isEmpty()); // the pop waits for the end of the click
    ProcessQueued();
    EXPECT_EQ(FShell.Calls, QStringList({"pop"}));
}

// Picker → "Neuer Kontakt" → editor → save: the field that opened the picker gets the new id, once.
TEST_F(ContactEditTest, NewContactFromThePickerReturnsToTheCallingField) {
    QStringList picked;
    // The hand-over slot holds the callback and the id of the contact chosen so far, which is
    // empty here. The callback collects ids in a list, so a repeated call would show up.
    PendingPick() = {[&](const QString& id) { picked << id; }, {}};
    auto& picker = Show<TKXContactPickPage>(ffDesktop, 900, "ck.dealer");
    // The picker takes the callback out of the slot when it is built. A click on this action must
    // put it back before the editor is pushed, otherwise the editor would find nothing to call.
    picker.Actions()[0]->Click(); // "Neuer Kontakt" of the head
    ProcessQueued();
    EXPECT_EQ(FShell.Calls, QStringList({"pop", "push contact_edit new:ck.dealer"}));
    ASSERT_TRUE(PendingPick().OnPicked);

    // The shell of the tests records the push, and the test opens the editor itself with the same
    // parameter.
    auto& page = Open("new:ck.dealer");
    EXPECT_FALSE(PendingPick().OnPicked); // taken by the editor
    Type(Field("Name"), "Autohaus Neu");
    page.SaveClick();
    // Both saves happen before the queue runs. The first one gives the page a stored contact, so
    // the second must neither add another nor report the id again.
    page.SaveClick(); // a second save updates and calls nothing more
    ProcessQueued();
    ASSERT_EQ(Repo().Contacts().size(), 1u);
    EXPECT_EQ(picked, QStringList({Repo().Contacts()[0].Id}));
}

// Checks the two limits of the visits card against each other: the summary counts all 150 entries,
// while the list stops at a hundred rows.
TEST_F(ContactEditTest, VisitsListAHundredRowsAndCountsTheRest) {
    // Needed before the entries, because a cost entry belongs to the current vehicle.
    AddVehicle("vt.car", ckKm, {});
    const QString id = AddContact("Werkstatt Huber", "ck.workshop", "86150", "Augsburg", "0821 123");
    // Years run from 2020 to 2025 and start over: i = 71 and i = 143 both give 2020 + 11 % 6 =
    // 2025 and month 12, the latest date. i = 0 costs nothing but is still a visit, so the total
    // is 149 × 10 = 1490. The untitled entry is i = 143, on that latest date, so that it lands
    // among the rows shown.
    for (int i = 0; i < 150; ++i)
        AddCostEntry(id, 2020 + i / 12 % 6, 1 + i % 12, i == 0 ? 0 : 10, i == 143 ? QString() : "Ölwechsel");
    auto& page = Open(id);
    EXPECT_EQ(page.Title(), "Werkstatt Huber");
    EXPECT_EQ(page.Subtitle(), "Werkstatt");
    EXPECT_EQ(ActionTexts(), QStringList({"Löschen", "Speichern"}));
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Besuche"));
    // 150 entries less the 100 rows shown.
    EXPECT_TRUE(texts.contains("und 50 weitere"));
    EXPECT_TRUE(texts.contains("150 Besuche · 1.490,00 € · zuletzt 10.12.2025"))
        << texts.join("|").toStdString();
    EXPECT_EQ(RowTitles(FPage->Body()).size(), 100);
    EXPECT_TRUE(RowTitles(FPage->Body()).contains("Wartung")); // an empty title shows the kind
}

// Deleting a contact must not lose the information in old entries: the link goes, the name moves
// into the title.
TEST_F(ContactEditTest, DeleteUnlinksTheEntriesAndKeepsTheNameInTheirTitles) {
    AddVehicle("vt.car", ckKm, {});
    const QString id = AddContact("Werkstatt Huber", "ck.workshop");
    const TKXEntry entry = AddCostEntry(id, 2026, 3, 99, "Inspektion");
    auto& page = Open(id);
    // Asks first and deletes within the same call, as the recorded question is answered with yes
    // here.
    page.DeleteClick();
    EXPECT_EQ(FShell.Questions,
              QStringList(
                  {"„Werkstatt Huber“ löschen? Verknüpfungen in Einträgen und Fahrzeugen werden gelöst, der "
                   "Name bleibt im Titel der Einträge erhalten."}));
    EXPECT_EQ(FShell.Toasts, QStringList({"Gelöscht"}));
    EXPECT_TRUE(Repo().Contacts().empty());
    // Loaded again, because the local copy in "entry" still holds the old link and title.
    const std::optional<TKXEntry> after = Repo().LoadEntry(entry.Id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->ContactId, "");
    EXPECT_EQ(after->Title, "Inspektion · Werkstatt Huber");
    // As after saving, the page is left only when the queue runs.
    ProcessQueued();
    EXPECT_EQ(FShell.Calls, QStringList({"pop"}));
}

// First looks at which tiles exist for a bare and a full contact, then at what the tiles of the
// full one open.
TEST_F(ContactEditTest, TilesExistByTheContactsDataAndReadTheCurrentFields) {
    // The phone text "keine" has no digit, so it counts as no number and gives no call tile. The
    // vCard tile needs none of these data.
    const QString bare = AddContact("Werkstatt Ohne", "ck.workshop", {}, {}, "keine");
    Open(bare);
    QStringList tiles;
    // The height of 76 tells the tiles from the other pressable controls on the page.
    for (TKXPressable* p : Visible<TKXPressable>())
        if (p->height() == 76)
            tiles << VisibleTexts(p);
    EXPECT_EQ(tiles, QStringList({"vCard"}));

    TKXContact full;
    full.Name = "Werkstatt Huber";
    full.KindId = "ck.workshop";
    full.Street = "Hauptstr. 1";
    full.Zip = "86150";
    full.City = "Augsburg";
    full.Country = "DE";
    full.Phone = "0821 123";
    full.Email = "info@huber.de";
    full.Web = "huber.de";
    Repo().Save(full);
    // The id is read after Save, so it is the one the contact was stored under.
    Open(full.Id);
    std::vector<TKXPressable*> tileControls;
    tiles.clear();
    for (TKXPressable* p : Visible<TKXPressable>())
        if (p->height() == 76) {
            // Texts and controls are collected side by side. Each tile has one text, so the
            // position of a text in the list is also the index of its control.
            tiles << VisibleTexts(p);
            tileControls.push_back(p);
        }
    EXPECT_EQ(tiles, QStringList({"Anrufen", "E-Mail", "Route", "Website", "vCard"}));
    EXPECT_TRUE(VisibleTexts().contains("Hauptstr. 1, 86150 Augsburg"));

    std::vector<QStringList> launched;
    // Stands in for starting a program as long as "fake" lives. Returning false reports a failed
    // start, so each click gives both the recorded arguments and an error toast.
    TKXLauncherOverride fake([&](const QString&, const QStringList& args) {
        launched.push_back(args);
        return false;
    });
    Type(Field("E-Mail"), "neu@huber.de"); // unsaved edits count
    // Tile 0, the call, is left out, so the first recorded launch is the mail.
    tileControls[1]->Click();
    tileControls[2]->Click();
    tileControls[3]->Click();
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[0], QStringList({"mailto:neu@huber.de"}));
    // Only the start of the address is compared; the search text behind it is left open.
    EXPECT_TRUE(launched[1][0].startsWith("https://www.openstreetmap.org/"));
    EXPECT_EQ(launched[2], QStringList({"https://huber.de"}));
    EXPECT_EQ(FShell.Toasts, QStringList({"error: Kein E-Mail-Programm gefunden",
                                          "error: Karte konnte nicht geöffnet werden",
                                          "error: Website konnte nicht geöffnet werden"}));
}

// Checks the export from the outside: the toast and the opened folder first, then the raw bytes,
// then the content as ReadVCard understands it.
TEST_F(ContactEditTest, VCardIsWrittenIntoContactsAndReadsBack) {
    std::vector<QStringList> launched;
    TKXLauncherOverride fake([&](const QString&, const QStringList& args) {
        launched.push_back(args);
        return true;
    });
    TKXContact c;
    c.Id = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
    // Comma and semicolon have a meaning inside a vCard value and must be escaped there, but they
    // are kept in the file name.
    c.Name = "Müller, Schmidt; Partner";
    c.KindId = "ck.workshop";
    c.Street = "Hauptstraße 1";
    c.Zip = "80331";
    c.City = "München";
    c.Country = "DE";
    // Comes out as "+49891234": blanks and slash are dropped, and the leading 0 gives way to the
    // prefix of the contact's country.
    c.Phone = "089 / 12 34";
    c.Note =
        "Zeile eins\nZeile zwei, mit Komma; und Semikolon – und ein langer Text, der gefaltet werden muss, "
        "weil er länger als fünfundsiebzig Bytes ist";
    const QString path = ExportContactVCard(&FShell, c);
    const QString folder = QDir(TKXPaths::DataDir()).filePath("Kontakte");
    EXPECT_EQ(path, QDir(folder).filePath("Müller, Schmidt; Partner.vcf"));
    EXPECT_EQ(FShell.Toasts, QStringList({"vCard gespeichert: " + QDir::toNativeSeparators(path)}));
    // canonicalPath resolves symbolic links and is empty for a folder that does not exist, so it
    // can be asked only after the export has made the folder.
    EXPECT_EQ(launched,
              std::vector<QStringList>({{QDir(folder).canonicalPath()}})); // the folder, not the file

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // In Qt's permission flags the two lower hex digits belong to the group (0x0070) and to others
    // (0x0007); both must be zero.
    EXPECT_EQ(file.permissions() & 0x0077, 0); // readable by its owner only
    EXPECT_TRUE(bytes.endsWith("END:VCARD\r\n"));
    // Equal counts mean that no LF stands without a CR before it.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")); // every line ends in CR LF
    // Splitting at LF leaves the CR on each piece. The limit counts bytes, not characters, so "ü"
    // takes two of them.
    for (const QByteArray& line : bytes.split('\n'))
        EXPECT_LE(line.size(), 76); // 75 bytes and the CR
    const std::vector<TVCardLine> card = ReadVCard(bytes);
    ASSERT_TRUE(Find(card, "FN"));
    // One single part shows that the semicolon in the name was escaped; unescaped it would have
    // given two.
    EXPECT_EQ(Find(card, "FN")->Parts, QStringList({"Müller, Schmidt; Partner"}));
    // The seven components of ADR have fixed places: post box, extended address, street, city,
    // region, postcode, country. Unused ones stay as empty parts, or the city would move to the
    // wrong place.
    EXPECT_EQ(Find(card, "ADR")->Parts,
              QStringList({"", "", "Hauptstraße 1", "München", "", "80331", "Deutschland"}));
    EXPECT_EQ(Find(card, "TEL")->Parts, QStringList({"+49891234"}));
    EXPECT_EQ(Find(card, "CATEGORIES")->Parts, QStringList({"Werkstatt"}));
    EXPECT_TRUE(
        Find(card, "NOTE")->Parts.join(";").contains("Zeile eins\nZeile zwei, mit Komma; und Semikolon"));

    // Names that are only separators or blanks.
    for (const auto& [name, file] :
         {std::pair<QString, QString>{"a/b:c", "a_b_c.vcf"}, {"   ", "Kontakt.vcf"}}) {
        // Separators become underscores one by one. A name of blanks leaves nothing to call the
        // file by, so "Kontakt" takes its place.
        c.Name = name;
        EXPECT_EQ(QFileInfo(ExportContactVCard(&FShell, c)).fileName(), file);
    }
}

// A long name exports, and exports again over its first file: the safe save's temporary file beside
// it ("<name>.XXXXXX") must fit the file system too. Each card reads back with the whole name.
TEST_F(ContactEditTest, LongNamesExportTwiceAndReadBack) {
    TKXLauncherOverride fake([](const QString&, const QStringList&) { return true; });
    // The names take 300, 600, 1200 and 600 bytes in UTF-8, so shortening has to count bytes. The
    // last row has the length of the second but another letter, and must get a file of its own.
    const struct {
        const char* Label;
        QString Name;
    } rows[] = {
        {"300 ASCII", QString(300, u'a')},
        {"300 two-byte letters", QString(300, u'ä')},
        {"300 four-byte characters", QStringLiteral("\U0001F697").repeated(300)},
        {"300 other two-byte letters", QString(300, u'ö')},
    };
    QStringList files;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        TKXContact c;
        c.Id = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
        c.Name = row.Name;
        const QString first = ExportContactVCard(&FShell, c);
        // The same contact again: the path must be the first one, not a numbered second file.
        const QString second = ExportContactVCard(&FShell, c);
        ASSERT_FALSE(first.isEmpty()) << FShell.Toasts.join("\n").toStdString();
        EXPECT_EQ(second, first);
        const QString file = QFileInfo(second).fileName();
        // left(100) counts UTF-16 units. The four-byte character takes two of them, so that is 50
        // whole characters or 200 bytes, which fits the limit below.
        EXPECT_TRUE(file.startsWith(row.Name.left(100))) << file.toStdString();
        // A temporary file adds a dot and six characters, which makes 247 bytes at most and stays
        // under the 255 that common file systems allow for a name.
        EXPECT_LE(file.toUtf8().size(), 240);
        files << file;
        QFile read(second);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        const std::vector<TVCardLine> card = ReadVCard(read.readAll());
        ASSERT_TRUE(Find(card, "FN"));
        // Only the file name is shortened. The card itself carries all 300 characters, folded over
        // many lines.
        EXPECT_EQ(Find(card, "FN")->Parts, QStringList({row.Name}));
    }
    for (const QString& toast : FShell.Toasts)
        EXPECT_TRUE(toast.startsWith("vCard gespeichert: ")) << toast.toStdString();
    // Hidden files are listed as well, so that a leftover temporary file would be seen even with a
    // leading dot.
    QStringList listed =
        QDir(QDir(TKXPaths::DataDir()).filePath("Kontakte")).entryList(QDir::Files | QDir::Hidden);
    // Both lists are sorted, since the folder's order has nothing to do with the order of the
    // exports.
    listed.sort();
    files.sort();
    EXPECT_EQ(listed, files); // one file each, no temporary file left over
}

TEST_F(ContactEditTest, VCardFailureIsShownWithItsReason) {
    // A file where the folder belongs makes the folder impossible.
    QFile blocker(QDir(TKXPaths::DataDir()).filePath("Kontakte"));
    // Opening for writing creates the empty file; its content does not matter.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TKXContact c;
    c.Name = "Werkstatt";
    // An empty path is how the export reports failure to its caller; the user gets the toast.
    EXPECT_EQ(ExportContactVCard(&FShell, c), "");
    ASSERT_EQ(FShell.Toasts.size(), 1);
    // Only the fixed beginning is compared, because the reason behind it depends on the system.
    EXPECT_TRUE(FShell.Toasts[0].startsWith("error: vCard konnte nicht gespeichert werden: "))
        << FShell.Toasts[0].toStdString();
}

} // namespace kx::test
