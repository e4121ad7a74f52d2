/*
 * Checks a sync code as it travels in text: a link is built from a code and a storage kind, a link
 * or free text is read back into both, and the query part is decoded. The helpers derive each
 * notation of the code from one payload, so the expected values follow a change of that payload.
 */
#include "sync/SyncLink.h"

#include "sync/SyncCode.h"
#include "sync/SyncStore.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

const QString KPayload = QStringLiteral("10AB2CD3EF4GH5JK6MN7");

QString Display() {
    return FormatSyncCode(KPayload);
}

QString Compact() {
    return QStringLiteral("KXS") + KPayload + SyncCodeCheckChars(KPayload);
}

// The display code with one check character changed.
QString WrongCheck() {
    // Three prefix characters and twenty of payload come first, so the check characters start at
    // index 23 and index 24 is the second of them. A '0' becomes '1' and anything else becomes
    // '0', so the result differs whatever the right character is.
    QString compact = Compact();
    compact[24] = compact[24] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return compact;
}

TEST(SyncLink, BuildsTheLinkOfTheCodeAndKind) {
    const QString expected = "com.velteric.karvex://sync?c=" + Compact() + "&p=gdrive";
    EXPECT_EQ(BuildSyncLink(Display(), "gdrive"), expected);
    EXPECT_EQ(BuildSyncLink(Display().toLower(), " GDrive\t"), expected);
    EXPECT_EQ(BuildSyncLink(Compact(), ""), "com.velteric.karvex://sync?c=" + Compact() + "&p=velteric");
}

TEST(SyncLink, RefusesAWrongCodeOrKindWithARegisteredText) {
    struct TRow {
        const char* Name;
        QString Code;
        QString Kind;
        QString Message;
    };
    const TRow rows[] = {
        {"the folder kind is no link kind", Display(), "folder", "Unbekannter Speicherort: folder"},
        {"a wrong check character", WrongCheck(), "gdrive", "Ungültiger Sync-Code"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        try {
            BuildSyncLink(row.Code, row.Kind);
            // Reached when nothing was thrown, so a code or kind that is quietly accepted fails
            // the row.
            ADD_FAILURE() << "no error";
        } catch (const EKXSync& e) {
            // The message may carry the refused value, as in the folder row, while the text looked
            // up among the registered ones is a separate member.
            EXPECT_EQ(e.Message(), row.Message);
            EXPECT_TRUE(RegisteredErrorTexts().contains(e.Text()));
        }
    }
}

TEST(SyncLink, ParsesLinksAndBareCodes) {
    QString typo = Compact();
    // Mistypes the whole code, check characters included; the row that uses it still expects the
    // proper display form back.
    typo.replace(QLatin1Char('1'), QLatin1Char('l')).replace(QLatin1Char('0'), QLatin1Char('O'));
    const struct {
        QString Text;
        bool Ok;
        const char* Kind;
    } rows[] = {
        {BuildSyncLink(Display(), "gdrive"), true, "gdrive"},
        {"com.velteric.karvex://sync?c=" + Compact(), true, "velteric"},
        {"com.velteric.karvex://sync?c=" + Compact() + "&p=", true, "velteric"},
        {"  COM.VELTERIC.KARVEX://SYNC/?C=" + Compact() + ";P=Dropbox#top \n", true, "dropbox"},
        {"com.velteric.karvex:sync?p=onedrive&c=" + Compact(), true, "onedrive"},
        {"com.velteric.karvex://sync?c=" + Display() + "&p=%6Fnedrive", true, "onedrive"},
        {"com.velteric.karvex://sync?c=" + typo + "&p=gdrive", true, "gdrive"},
        {"com.velteric.karvex://sync?c=" + Compact() + "&p=folder", false, ""},
        {"com.velteric.karvex://sync?c=" + Compact() + "&p=icloud", false, ""},
        {"com.velteric.karvex://sync?c=" + WrongCheck() + "&p=gdrive", false, ""},
        {"com.velteric.karvex://join?c=" + Compact(), false, ""},
        {"https://example.org/sync?c=" + Compact(), false, ""},
        {"Code: " + Display() + " (" + "https://x)", false, ""},
        {Display(), true, ""},
        {Compact(), true, ""},
        {Display().toLower(), true, ""},
        {"Mein Code ist " + Compact() + ", bitte eintragen.", true, ""},
        {"kxs kxs " + Display() + " danke", true, ""},
        {"KXS-1234 ohne Code", false, ""},
        {WrongCheck(), false, ""},
        {"   ", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        // Both outputs start with leftovers, so a refused text must clear them: code and kind are
        // then expected empty. A bare code is accepted with an empty kind, whereas a link without
        // a kind gets the default one.
        QString code = "stale";
        QString kind = "stale";
        EXPECT_EQ(ParseSyncLink(row.Text, code, kind), row.Ok);
        EXPECT_EQ(code, row.Ok ? Display() : QString());
        EXPECT_EQ(kind, QString::fromLatin1(row.Kind));
    }
}

TEST(SyncLink, DecodesQueryParts) {
    // A plus becomes a space, and an escape that is broken or cut short stays as it stands. Keys
    // match in any case and after decoding, and the first match wins.
    EXPECT_EQ(UrlDecode("a%20b+c%zz%4"), "a b c%zz%4");
    EXPECT_EQ(UrlDecode("%C3%BC"), QString::fromUtf8("ü"));
    EXPECT_EQ(QueryValue("x=1;C=zwei&c=drei", "c"), "zwei");
    EXPECT_EQ(QueryValue("c&d=4", "c"), "");
    EXPECT_EQ(QueryValue("%63=encoded", "C"), "encoded");
    EXPECT_EQ(QueryValue("a=1", "c"), "");
    EXPECT_TRUE(FindCodeInText("nichts hier").isEmpty());
}

} // namespace
} // namespace kx
