/*
 * Checks the texts, levels and actions that the sync page shows for a given status. Most tests are
 * tables: a row fills a status, the view functions turn it into headline, detail, action or lines,
 * and the result is compared with the German text and often the English one. The language is a
 * global setting, so a guard object at the start of each test registers the texts and puts German
 * back at the end. Times are measured against a fixed moment passed in, not against the clock.
 * Names that come from other devices or from the storage are expected cleaned and wrapped in the
 * isolate characters U+2068 and U+2069.
 */
#include "sync/SyncView.h"

#include "core/Lang.h"
#include "sync/SyncEngineTexts.h"
#include "sync/Texts.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <vector>

namespace kx {
namespace {

// Leaves the test in German, whatever it switched to.
struct TGerman {
    // The texts have to be registered before a view function is called, so each test creates this
    // guard first.
    TGerman() {
        RegisterSyncViewTexts();
        SetLanguage("de");
    }
    // Runs on an early return by a failed ASSERT as well, so a test that stopped in English does
    // not spoil the next one.
    ~TGerman() { SetLanguage("de"); }
};

// A status with fixed storages: the details in the tables name Google Drive because of Provider,
// and the move names Dropbox because of MovedTo. The state goes through SyncStateOf, so the tables
// also cover how a stored word is read.
TKXSyncStatus StatusOf(const QString& state, bool enabled = true, bool running = false) {
    TKXSyncStatus status;
    status.State = SyncStateOf(state);
    status.Enabled = enabled;
    status.Running = running;
    status.Provider = "gdrive";
    status.MovedTo = "dropbox";
    return status;
}

TEST(SyncView, StatusTableForComputerAndPhone) {
    TGerman german;
    // Three things decide, in this order: a status that is not enabled is off whatever its state,
    // a running one is busy even if its state is "ok", and only then the state itself counts. The
    // last two rows show words that are not known: "OK" in capitals is not "ok", and both get the
    // general failure text with an automatic retry.
    const struct {
        const char* State;
        bool Enabled;
        bool Running;
        TKXSyncLevel Level;
        const char* Headline;
        const char* Detail; // on the computer
        TKXSyncAction Desktop;
        // Differs from the computer's action only for a full storage, where the phone offers none.
        TKXSyncAction Phone;
    } rows[] = {
        {"ok", false, false, slOff, "Synchronisation aus",
         "Richte die Synchronisation ein, um deine Daten auf Handy, Tablet und weiteren Rechnern zu haben.",
         saNone, saNone},
        {"off", true, false, slOff, "Synchronisation aus",
         "Richte die Synchronisation ein, um deine Daten auf Handy, Tablet und weiteren Rechnern zu haben.",
         saNone, saNone},
        {"ok", true, true, slBusy, "Synchronisiere …", "Du kannst währenddessen weiterarbeiten.", saNone,
         saNone},
        {"running", true, false, slBusy, "Synchronisiere …", "Du kannst währenddessen weiterarbeiten.",
         saNone, saNone},
        {"ok", true, false, slOk, "Alles synchronisiert",
         "Deine Daten sind auf dem Stand aller Geräte – verschlüsselt über Google Drive.", saSyncNow,
         saSyncNow},
        {"idle", true, false, slBusy, "Bereit", "Der erste Abgleich startet gleich von selbst.", saSyncNow,
         saSyncNow},
        {"error", true, false, slWarn, "Gerade keine Verbindung",
         "Google Drive war nicht erreichbar. Karvex versucht es automatisch wieder – deine Änderungen "
         "bleiben "
         "sicher auf diesem Gerät.",
         saSyncNow, saSyncNow},
        {"cancelled", true, false, slWarn, "Abgebrochen",
         "Der letzte Abgleich wurde abgebrochen und wird automatisch wiederholt.", saSyncNow, saSyncNow},
        {"auth", true, false, slError, "Anmeldung nötig",
         "Melde dich erneut bei Google Drive an, damit dieses Gerät weiter synchronisiert.", saSignIn,
         saSignIn},
        {"wrong_code", true, false, slError, "Sync-Code passt nicht",
         "Der Code gehört nicht zu den Daten in diesem Speicher. Prüfe den Code und gib ihn gegebenenfalls "
         "neu ein.",
         saCheckCode, saCheckCode},
        {"space_missing", true, false, slError, "Keine Daten zu diesem Code",
         "Bei Google Drive liegt zu diesem Code nichts. Wahrscheinlich wurde der Code auf einem anderen "
         "Gerät geändert: gib den neuen Code ein – oder wähle den Speicherort, den deine anderen Geräte "
         "benutzen.",
         saChooseProvider, saChooseProvider},
        {"provider_moved", true, false, slWarn, "Speicherort wurde auf Dropbox umgestellt",
         "Ein Rechner hat die Daten an einen neuen Speicherort gebracht. Folge ihm, damit dieses Gerät "
         "weiter "
         "synchronisiert.",
         saAcceptMove, saAcceptMove},
        {"quota", true, false, slError, "Speicher voll",
         "Bei Google Drive ist kein Platz mehr. Gib dort Platz frei oder wechsle den Speicherort.",
         saSwitchProvider, saNone},
        {"OK", true, false, slWarn, "Synchronisation fehlgeschlagen",
         "Der nächste Versuch läuft automatisch.", saSyncNow, saSyncNow},
        {"future_state", true, false, slWarn, "Synchronisation fehlgeschlagen",
         "Der nächste Versuch läuft automatisch.", saSyncNow, saSyncNow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.State);
        const TKXSyncStatus status = StatusOf(row.State, row.Enabled, row.Running);
        const TKXSyncView desktop = SyncViewOf(status, true);
        EXPECT_EQ(desktop.Level, row.Level);
        EXPECT_EQ(desktop.Headline, QString::fromUtf8(row.Headline));
        EXPECT_EQ(desktop.Detail, QString::fromUtf8(row.Detail));
        EXPECT_EQ(desktop.Action, row.Desktop);
        // The phone shares level and headline with the computer; its detail can differ, as the
        // check after the loop shows for a sync that is off.
        const TKXSyncView phone = SyncViewOf(status, false);
        EXPECT_EQ(phone.Level, row.Level);
        EXPECT_EQ(phone.Headline, desktop.Headline);
        EXPECT_EQ(phone.Action, row.Phone);
    }
    // On a phone the way in is a code from the computer, so the text for "off" asks for it instead
    // of suggesting a setup.
    EXPECT_EQ(SyncViewOf(StatusOf("off", false), false).Detail,
              QString::fromUtf8("Gib den Sync-Code von deinem Rechner ein, um die Daten hierher zu holen."));
    SetLanguage("en");
    // The storage's name is put into the sentence in each language, here from MovedTo, while the
    // next check uses Provider.
    const TKXSyncView english = SyncViewOf(StatusOf("provider_moved"), true);
    EXPECT_EQ(english.Headline, "Storage location was changed to Dropbox");
    EXPECT_EQ(
        SyncViewOf(StatusOf("error"), true).Detail,
        QString::fromUtf8(
            "Google Drive could not be reached. Karvex will retry automatically – your changes stay safe on "
            "this device."));
}

// Receipts not synchronised (left out by the last run, above the upload limit) turn a successful
// state's "Alles synchronisiert" into a warning that counts them; the detail and action stay, and every
// other state keeps its view.
TEST(SyncView, HeadlineCountsReceiptsNotSynced) {
    TGerman german;
    // Skipped and TooLarge name receipts, split at blanks.
    const struct {
        // The receipts of both lists are counted by name and each name once: "a b" with "big"
        // gives 3, "big" on both lists gives 1. The count shows only in a state that would
        // otherwise read "Alles synchronisiert"; a running, disabled, idle or failed status keeps
        // its headline with the same lists filled.
        const char* State;
        bool Enabled;
        bool Running;
        const char* Skipped;
        const char* TooLarge;
        TKXSyncLevel Level;
        const char* German;
        const char* English;
    } rows[] = {
        {"ok", true, false, "", "", slOk, "Alles synchronisiert", "All synced"},
        {"ok", true, false, "a", "", slWarn, "Daten synchronisiert, 1 Beleg nicht",
         "Data synced, 1 receipt not"},
        {"ok", true, false, "a b", "", slWarn, "Daten synchronisiert, 2 Belege nicht",
         "Data synced, 2 receipts not"},
        {"ok", true, false, "", "big", slWarn, "Daten synchronisiert, 1 Beleg nicht",
         "Data synced, 1 receipt not"},
        {"ok", true, false, "a b", "big", slWarn, "Daten synchronisiert, 3 Belege nicht",
         "Data synced, 3 receipts not"},
        {"ok", true, false, "big", "big", slWarn, "Daten synchronisiert, 1 Beleg nicht",
         "Data synced, 1 receipt not"}, // one receipt on both lists
        {"ok", true, true, "a b", "big", slBusy, "Synchronisiere …", "Syncing …"},
        {"ok", false, false, "a b", "", slOff, "Synchronisation aus", "Sync off"},
        {"idle", true, false, "a b", "", slBusy, "Bereit", "Ready"},
        {"error", true, false, "a b", "big", slWarn, "Gerade keine Verbindung", "No connection right now"},
        {"cancelled", true, false, "a", "", slWarn, "Abgebrochen", "Canceled"},
        {"auth", true, false, "a b", "", slError, "Anmeldung nötig", "Sign-in required"},
        {"quota", true, false, "", "big", slError, "Speicher voll", "Storage full"},
        {"future_state", true, false, "a b", "", slWarn, "Synchronisation fehlgeschlagen", "Sync failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.State) + " / " + row.Skipped + " / " + row.TooLarge);
        // The same status without any receipts. It supplies the detail and the action that the
        // filled one must keep.
        const TKXSyncStatus plain = StatusOf(row.State, row.Enabled, row.Running);
        TKXSyncStatus status = plain;
        // SkipEmptyParts makes an empty string an empty list; without it, "" would count as one
        // receipt with an empty name.
        for (const QString& label : QString(row.Skipped).split(' ', Qt::SkipEmptyParts))
            status.Skipped.push_back({label, QString::fromUtf8("beschädigt")});
        status.TooLarge = QString(row.TooLarge).split(' ', Qt::SkipEmptyParts);
        // Set in each row to show that conflict copies do not add to the count.
        status.ConflictCopies = {"c (Konfliktkopie).pdf"}; // their receipts are synchronised
        for (const bool desktop : {true, false}) {
            SCOPED_TRACE(desktop ? "computer" : "phone");
            const TKXSyncView view = SyncViewOf(status, desktop);
            const TKXSyncView without = SyncViewOf(plain, desktop);
            EXPECT_EQ(view.Level, row.Level);
            EXPECT_EQ(view.Headline, QString::fromUtf8(row.German));
            const bool named = view.Headline.contains(QString::fromUtf8("unterwegs"));
            // No row here awaits packages, so the detail is that of the plain status.
            EXPECT_EQ(view.Detail, named ? QString::fromUtf8("Deine Änderungen sind gesendet – verschlüsselt "
                                                             "über Google Drive.")
                                         : without.Detail);
            EXPECT_EQ(view.Action, without.Action);
        }
        // The German checks of the next row need the language put back right after this one.
        SetLanguage("en");
        EXPECT_EQ(SyncViewOf(status, true).Headline, QString::fromUtf8(row.English));
        SetLanguage("de");
    }
}

// The packages awaited as "<count> <name>" for each device, the devices split at "|".
std::vector<TKXAwaitedPackages> AwaitedOf(const char* list) {
    // An entry has the device's name, the number of packages awaited, how many of them a damaged
    // object holds up, and the device that can replace it. The last two stay 0 and empty here.
    std::vector<TKXAwaitedPackages> awaited;
    for (const QString& device : QString::fromUtf8(list).split('|', Qt::SkipEmptyParts)) {
        // Only the first blank separates, so a name may hold blanks itself: "1 %d%s 100%" is one
        // package from "%d%s 100%". A second blank belongs to the name, which is how the rows get
        // names with blanks in front.
        const qsizetype blank = device.indexOf(' ');
        awaited.push_back({device.mid(blank + 1), device.left(blank).toLongLong(), 0, QString()});
    }
    return awaited;
}

// Packages of another device the last pull still awaits turn a successful state's "Alles
// synchronisiert" into a warning that names them, before any receipts not synchronised, whose detail no
// longer says the data is up to date everywhere; the action stays, and every other state keeps its view. A
// device's name is shown on one line and as text, whatever placeholders it holds.
TEST(SyncView, HeadlineNamesThePackagesOnTheirWay) {
    TGerman german;
    // Counts are added over the devices that have any, and the number of those decides the
    // wording. "0 Werkstatt|2 Büro-PC" is 2 packages of one device, which is named; "1 Werkstatt|2
    // Büro-PC" is 3 packages of 2 devices, which are only counted. The sum stops at the largest
    // qint64: 9223372036854775807 and 5 more still read 9.223.372.036.854.775.807, where a plain
    // addition would overflow.
    const struct {
        const char* Name;
        const char* State;
        bool Running;
        const char* Awaited; // as AwaitedOf reads it
        // These come second: with 2 packages and 3 receipts the headline names only the packages.
        // The receipts appear when no package is awaited.
        int Receipts;        // left out by the last run
        TKXSyncLevel Level;
        // The isolates around a name keep its writing direction from reordering the sentence. A
        // name that is empty after cleaning is replaced by the word for a device, which stands
        // without isolates.
        const char* German;
        const char* English;
    } rows[] = {
        {"none awaited", "ok", false, "", 0, slOk, "Alles synchronisiert", "All synced"},
        {"a device with none", "ok", false, "0 Werkstatt", 0, slOk, "Alles synchronisiert", "All synced"},
        {"one package", "ok", false, "1 Werkstatt", 0, slWarn,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 unterwegs",
         "Data synced, 1 package from \u2068Werkstatt\u2069 on its way"},
        {"three packages", "ok", false, "3 Werkstatt", 0, slWarn,
         "Daten synchronisiert, 3 Pakete von \u2068Werkstatt\u2069 unterwegs",
         "Data synced, 3 packages from \u2068Werkstatt\u2069 on their way"},
        {"a thousand packages", "ok", false, "1000 Werkstatt", 0, slWarn,
         "Daten synchronisiert, 1.000 Pakete von \u2068Werkstatt\u2069 unterwegs",
         "Data synced, 1,000 packages from \u2068Werkstatt\u2069 on their way"},
        {"two devices", "ok", false, "1 Werkstatt|2 Büro-PC", 0, slWarn,
         "Daten synchronisiert, 3 Pakete von 2 Geräten unterwegs",
         "Data synced, 3 packages from 2 devices on their way"},
        {"two devices, one with none", "ok", false, "0 Werkstatt|2 Büro-PC", 0, slWarn,
         "Daten synchronisiert, 2 Pakete von \u2068Büro-PC\u2069 unterwegs",
         "Data synced, 2 packages from \u2068Büro-PC\u2069 on their way"},
        {"packages before receipts", "ok", false, "2 Werkstatt", 3, slWarn,
         "Daten synchronisiert, 2 Pakete von \u2068Werkstatt\u2069 unterwegs",
         "Data synced, 2 packages from \u2068Werkstatt\u2069 on their way"},
        {"receipts alone", "ok", false, "", 3, slWarn, "Daten synchronisiert, 3 Belege nicht",
         "Data synced, 3 receipts not"},
        {"no connection", "error", false, "2 Werkstatt", 0, slWarn, "Gerade keine Verbindung",
         "No connection right now"},
        {"sign-in", "auth", false, "1 Werkstatt", 0, slError, "Anmeldung nötig", "Sign-in required"},
        {"failed", "future_state", false, "1 Werkstatt", 0, slWarn, "Synchronisation fehlgeschlagen",
         "Sync failed"},
        {"running", "ok", true, "1 Werkstatt", 0, slBusy, "Synchronisiere …", "Syncing …"},
        {"placeholders in a name", "ok", false, "1 %d%s 100%", 0, slWarn,
         "Daten synchronisiert, 1 Paket von \u2068%d%s 100%\u2069 unterwegs",
         "Data synced, 1 package from \u2068%d%s 100%\u2069 on its way"},
        {"placeholders in a name, plural", "ok", false, "4 %s und %d", 0, slWarn,
         "Daten synchronisiert, 4 Pakete von \u2068%s und %d\u2069 unterwegs",
         "Data synced, 4 packages from \u2068%s und %d\u2069 on their way"},
        {"a name over lines", "ok", false, "2  Werkstatt\n\tLaptop ", 0, slWarn,
         "Daten synchronisiert, 2 Pakete von \u2068Werkstatt Laptop\u2069 unterwegs",
         "Data synced, 2 packages from \u2068Werkstatt Laptop\u2069 on their way"},
        {"no name", "ok", false, "1  \r\n ", 0, slWarn, "Daten synchronisiert, 1 Paket von Gerät unterwegs",
         "Data synced, 1 package from Device on its way"},
        {"a name that turns the text around", "ok", false, "2 \u202Egpj.exe", 0, slWarn,
         "Daten synchronisiert, 2 Pakete von \u2068gpj.exe\u2069 unterwegs",
         "Data synced, 2 packages from \u2068gpj.exe\u2069 on their way"},
        {"the largest count", "ok", false, "9223372036854775807 Werkstatt", 0, slWarn,
         "Daten synchronisiert, 9.223.372.036.854.775.807 Pakete von \u2068Werkstatt\u2069 unterwegs",
         "Data synced, 9,223,372,036,854,775,807 packages from \u2068Werkstatt\u2069 on their way"},
        {"counts that sum beyond the largest", "ok", false, "9223372036854775807 Werkstatt|5 Büro", 0, slWarn,
         "Daten synchronisiert, 9.223.372.036.854.775.807 Pakete von 2 Geräten unterwegs",
         "Data synced, 9,223,372,036,854,775,807 packages from 2 devices on their way"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TKXSyncStatus plain = StatusOf(row.State, true, row.Running);
        TKXSyncStatus status = plain;
        status.Awaited = AwaitedOf(row.Awaited);
        // The names differ by number because equal names would count as one receipt.
        for (int n = 0; n < row.Receipts; ++n)
            status.Skipped.push_back({QString("r%1.pdf").arg(n), QString::fromUtf8("beschädigt")});
        for (const bool desktop : {true, false}) {
            SCOPED_TRACE(desktop ? "computer" : "phone");
            const TKXSyncView view = SyncViewOf(status, desktop);
            const TKXSyncView without = SyncViewOf(plain, desktop);
            EXPECT_EQ(view.Level, row.Level);
            EXPECT_EQ(view.Headline, QString::fromUtf8(row.German));
            // Tells from the headline which detail to expect. While packages are on their way the
            // detail says only that the own changes were sent; otherwise it has to equal that of
            // the plain status.
            const bool named = view.Headline.contains(QString::fromUtf8("unterwegs"));
            EXPECT_EQ(view.Detail, named ? QString::fromUtf8("Deine Änderungen sind gesendet – verschlüsselt "
                                                             "über Google Drive.")
                                         : without.Detail);
            // Awaited packages do not change what the button offers, in a successful state or in a
            // failed one.
            EXPECT_EQ(view.Action, without.Action);
        }
        SetLanguage("en");
        EXPECT_EQ(SyncViewOf(status, true).Headline, QString::fromUtf8(row.English));
        SetLanguage("de");
    }
}

// The status card's lines: one per device with packages on their way, in the status's order, its name
// on one line and as text, its count exact.
TEST(SyncView, AwaitedLinesNameEachDevice) {
    TGerman german;
    TKXSyncStatus status = StatusOf("ok");
    EXPECT_TRUE(SyncAwaitedTexts(status).isEmpty());
    // The device with 0 packages gets no line, the line break inside a name becomes one blank, and
    // %s stays as text. The last count is 2^53 + 1, which a double cannot hold: a detour through
    // one would end in 992.
    status.Awaited = AwaitedOf("1 Werkstatt|0 Alter PC|3 Büro\r\nPC %s|9007199254740993 Lager");
    const struct {
        const char* Language;
        // In the status's order and not sorted; singular and plural change the verb as well as the
        // noun.
        QStringList Lines;
    } rows[] = {
        {"de",
         {"1 Paket von \u2068Werkstatt\u2069 ist noch unterwegs",
          QString::fromUtf8("3 Pakete von \u2068Büro PC %s\u2069 sind noch unterwegs"),
          "9.007.199.254.740.993 Pakete von \u2068Lager\u2069 sind noch unterwegs"}},
        {"en",
         {"1 package from \u2068Werkstatt\u2069 is still on its way",
          QString::fromUtf8("3 packages from \u2068Büro PC %s\u2069 are still on their way"),
          "9,007,199,254,740,993 packages from \u2068Lager\u2069 are still on their way"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Language);
        SetLanguage(row.Language);
        EXPECT_EQ(SyncAwaitedTexts(status), row.Lines);
    }
}

// Packages a damaged object holds up are not on their way: the headline names them as missing before any
// on their way, never "Alles synchronisiert"; each device's lines say what is missing and who replaces
// it, the rest on their way keep that wording, and where no device can replace it the way out names the
// objects in the storage, or a new code where the storage cannot be reached.
TEST(SyncView, PackagesADamagedObjectHoldsUpAreMissingNotOnTheirWay) {
    TGerman german;
    const QString place = "/home/u/Sync/Karvex-Sync/s1";
    const QString object = "pk/0a1b2c3d4e5f6071/0000000007.kxp";
    // Wraps a text the way names from outside are shown: U+2068 opens an isolate that takes its
    // direction from its own content, and U+2069 closes it.
    const auto isolated = [](const QString& text) { return QChar(0x2068) + text + QChar(0x2069); };
    // The sentence that follows a missing package if some device still holds a copy; noOne takes
    // its place if the entry names no such device.
    const QString heals = QString::fromUtf8(" \u2068Büro-PC\u2069 ersetzt es bei seinem nächsten Abgleich.");
    const QString noOne = QString::fromUtf8(" Kein Gerät kann es ersetzen.");
    const QString missingOne = QString::fromUtf8(
        "1 Paket von \u2068Werkstatt\u2069 fehlt: ein beschädigtes Objekt im Speicher hält es auf.");
    // The way out where the storage can be opened by the user: the full path is shown as one
    // isolated text, so place and object name are not torn apart.
    const QString removeIt = QString::fromUtf8("Entferne oder ersetze das beschädigte Objekt im Speicher: ") +
                             isolated(place + "/" + object);
    const struct {
        const char* Name;
        // Each entry reads name, awaited, held up by damage, and the device that replaces the
        // object. Held up means missing and the remainder is on its way: 5 awaited with 2 held up
        // gives one line for 2 missing and one for 3 on their way.
        std::vector<TKXAwaitedPackages> Awaited;
        // Empty stands for the maker's cloud, whose storage the user cannot open. There the way
        // out is a new sync code, worded by whether the reader is at the computer or on the phone.
        QString Place;
        QStringList Damaged;
        bool Desktop;
        // Missing packages go before those on their way, and are added over the devices that have
        // any: 1 of Werkstatt and 3 of Laptop read "4 Pakete von 2 Geräten fehlen", though Laptop
        // also has one on its way.
        const char* Headline;
        QStringList Lines;
        // Empty as long as each missing package has a device that replaces it; one entry without
        // such a device is enough to show it. Up to three objects are named and the rest counted,
        // so four end in "und 1 weitere".
        QString WayOut;
        // Whether some awaited package is not held up by damage. A damaged count above the awaited
        // one is cut down to it: 1 awaited and 7 damaged is 1 missing and 0 on their way, not a
        // negative rest.
        bool OnTheWay;
    } rows[] = {
        {"one in the middle, healed by another device",
         {{"Werkstatt", 1, 1, QString::fromUtf8("Büro-PC")}},
         place,
         {object},
         true,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {missingOne + heals},
         "",
         false},
        {"one that no device holds, in a folder",
         {{"Werkstatt", 1, 1, ""}},
         place,
         {object},
         true,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {missingOne + noOne},
         removeIt,
         false},
        {"one that no device holds, on a cloud drive, several objects",
         {{"Werkstatt", 1, 1, ""}},
         "Dropbox: Karvex-Sync/s1",
         {object, "snap/1-x.kxs", "pk/a.kxp", "pk/b.kxp"},
         false,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {missingOne + noOne},
         QString::fromUtf8("Entferne oder ersetze die beschädigten Objekte im Speicher: ") +
             isolated("Dropbox: Karvex-Sync/s1/" + object) + ", " +
             isolated("Dropbox: Karvex-Sync/s1/snap/1-x.kxs") + ", " +
             isolated("Dropbox: Karvex-Sync/s1/pk/a.kxp") + " und 1 weitere",
         false},
        {"in the maker's cloud on the computer",
         {{"Werkstatt", 1, 1, ""}},
         "",
         {object},
         true,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {missingOne + noOne},
         QString::fromUtf8("In der Velteric Cloud hilft dann nur ein neuer Sync-Code: unten unter "
                           "„Verwalten“ › „Code ändern“."),
         false},
        {"in the maker's cloud on the phone",
         {{"Werkstatt", 1, 1, ""}},
         "",
         {object},
         false,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {missingOne + noOne},
         QString::fromUtf8("In der Velteric Cloud hilft dann nur ein neuer Sync-Code: am Rechner unter "
                           "Synchronisation › Verwalten › Code ändern."),
         false},
        {"some missing, the rest on their way",
         {{"Werkstatt", 5, 2, QString::fromUtf8("Werkstatt")}},
         place,
         {object},
         true,
         "Daten synchronisiert, 2 Pakete von \u2068Werkstatt\u2069 fehlen",
         {QString::fromUtf8(
              "2 Pakete von \u2068Werkstatt\u2069 fehlen: ein beschädigtes Objekt im Speicher hält "
              "sie auf. \u2068Werkstatt\u2069 ersetzt es bei seinem nächsten Abgleich."),
          QString::fromUtf8("3 Pakete von \u2068Werkstatt\u2069 sind noch unterwegs")},
         "",
         true},
        {"missing of one device, on their way of another",
         {{QString::fromUtf8("Büro-PC"), 2, 0, ""}, {"Werkstatt", 1, 1, ""}},
         place,
         {object},
         true,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {QString::fromUtf8("2 Pakete von \u2068Büro-PC\u2069 sind noch unterwegs"), missingOne + noOne},
         removeIt,
         true},
        {"missing of two devices",
         {{"Werkstatt", 1, 1, "Laptop"}, {"Laptop", 4, 3, ""}},
         place,
         {object},
         true,
         "Daten synchronisiert, 4 Pakete von 2 Geräten fehlen",
         {missingOne + QString::fromUtf8(" \u2068Laptop\u2069 ersetzt es bei seinem nächsten Abgleich."),
          QString::fromUtf8(
              "3 Pakete von \u2068Laptop\u2069 fehlen: ein beschädigtes Objekt im Speicher hält "
              "sie auf.") +
              noOne,
          "1 Paket von \u2068Laptop\u2069 ist noch unterwegs"},
         removeIt,
         true},
        {"more damaged than awaited, as a damaged setting may read",
         {{"Werkstatt", 1, 7, ""}},
         place,
         {object},
         true,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 fehlt",
         {missingOne + noOne},
         removeIt,
         false},
        {"none damaged: on their way as before",
         {{"Werkstatt", 1, 0, ""}},
         place,
         {},
         true,
         "Daten synchronisiert, 1 Paket von \u2068Werkstatt\u2069 unterwegs",
         {"1 Paket von \u2068Werkstatt\u2069 ist noch unterwegs"},
         "",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXSyncStatus status = StatusOf("ok");
        // The provider follows from the place, so a row cannot combine a storage path with the
        // maker's cloud.
        status.Provider = row.Place.isEmpty() ? "velteric" : "folder";
        status.Awaited = row.Awaited;
        status.StoragePlace = row.Place;
        status.Damaged = row.Damaged;
        const TKXSyncView view = SyncViewOf(status, row.Desktop);
        EXPECT_EQ(view.Level, slWarn);
        EXPECT_EQ(view.Headline, QString::fromUtf8(row.Headline));
        // Missing packages turn the level to a warning but leave the action of a successful state.
        EXPECT_EQ(view.Action, saSyncNow);
        EXPECT_EQ(SyncAwaitedTexts(status), row.Lines);
        EXPECT_EQ(SyncDamagedWayOutText(status, row.Desktop), row.WayOut);
        EXPECT_EQ(SyncAwaitsOnTheWay(status), row.OnTheWay);
    }

    TKXSyncStatus status = StatusOf("ok");
    status.Awaited = {{"Werkstatt", 3, 3, ""}};
    status.StoragePlace = place;
    // The first name loses its direction override and its line break. The second is only a
    // zero-width character; nothing visible remains, so it shows as "?" without the place in
    // front.
    status.Damaged = {QString::fromUtf8("\u202Epk/x.kxp\n"), "\u200B"};
    // The objects' names come from the storage: cleaned and isolated like a device's name.
    EXPECT_EQ(SyncDamagedWayOutText(status, true),
              QString::fromUtf8("Entferne oder ersetze die beschädigten Objekte im Speicher: ") +
                  isolated(place + "/pk/x.kxp") + ", ?");
    SetLanguage("en");
    EXPECT_EQ(SyncViewOf(status, true).Headline,
              "Data synced, 3 packages from \u2068Werkstatt\u2069 missing");
    // Three packages take the plural "are missing" and "holds them up"; the single one below takes
    // "is missing" and "holds it up".
    EXPECT_EQ(
        SyncAwaitedTexts(status),
        QStringList{"3 packages from \u2068Werkstatt\u2069 are missing: a damaged object in the storage "
                    "holds them up. No device can replace it."});
    // Now Laptop is named as holding a copy, and its sentence replaces "No device can replace it."
    status.Awaited = {{"Werkstatt", 1, 1, "Laptop"}};
    EXPECT_EQ(SyncAwaitedTexts(status),
              QStringList{"1 package from \u2068Werkstatt\u2069 is missing: a damaged object in the storage "
                          "holds it up. \u2068Laptop\u2069 replaces it on its next sync."});
    status.Awaited = {{"Werkstatt", 1, 1, ""}};
    status.Damaged = {object};
    EXPECT_EQ(SyncDamagedWayOutText(status, true),
              "Remove or replace the damaged object in the storage: " + isolated(place + "/" + object));
    // The empty place alone selects this text; Provider is still that of StatusOf.
    status.StoragePlace.clear();
    EXPECT_EQ(
        SyncDamagedWayOutText(status, false),
        QString::fromUtf8("In Velteric Cloud only a new sync code helps then: on your computer under Sync › "
                          "Manage › Change code."));
}

// Only where the space of the code is gone are the devices shown as last known, with a line that says so.
TEST(SyncView, DevicesOfAGoneSpaceAreTheLastKnown) {
    TGerman german;
    // Both conditions are needed: "space_missing" on a status that is not enabled does not count,
    // and neither does another error such as a wrong code.
    const struct {
        const char* State;
        bool Enabled;
        bool LastKnown;
    } rows[] = {
        {"space_missing", true, true},   {"ok", true, false},
        {"wrong_code", true, false},     {"error", true, false},
        {"space_missing", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.State);
        EXPECT_EQ(SyncShowsLastKnownDevices(StatusOf(row.State, row.Enabled)), row.LastKnown);
    }
    // The argument says whether any device is known: without one the text cannot speak of a last
    // known list and says so.
    EXPECT_EQ(SyncLastKnownDevicesText(true),
              QString::fromUtf8("Zuletzt bekannt – zu diesem Code liegt nichts mehr im Speicher."));
    EXPECT_EQ(SyncLastKnownDevicesText(false),
              QString::fromUtf8("Keine Geräte bekannt – zu diesem Code liegt nichts im Speicher."));
    SetLanguage("en");
    EXPECT_EQ(SyncLastKnownDevicesText(true),
              QString::fromUtf8("As last known – there is nothing left in the storage for this code."));
    // The English counterpart of the "space_missing" row in the first table.
    EXPECT_EQ(
        SyncViewOf(StatusOf("space_missing"), true).Detail,
        QString::fromUtf8("There is nothing for this code at Google Drive. The code was probably changed "
                          "on another device: enter the new code – or choose the storage location your "
                          "other devices use."));
}

// A name another device gave itself stands in a sentence as text of that device: what could reorder or
// hide the sentence goes, it is cut to 40 characters as the user sees them, and it is isolated.
TEST(SyncView, ForeignDeviceNameIsCleanShortAndIsolated) {
    TGerman german;
    const QString emoji = QString::fromUtf8("😀");
    // Three emoji joined by U+200D, which the user sees as one character but which takes eight
    // UTF-16 units: two for each emoji and one for each joiner.
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧");
    const auto isolated = [](const QString& text) { return QChar(0x2068) + text + QChar(0x2069); };
    const struct {
        const char* Name;
        // The name as the other device wrote it. Direction controls go, among them U+2069, which
        // would close the isolate too early and let the rest of the name act on the sentence.
        // Letters written from right to left stay, and so do the joiners U+200C and U+200D, which
        // Persian words and joined emoji need.
        QString Given;
        // Used when nothing visible is left of the name. If it is empty too, the word for a device
        // in the current language is shown.
        QString Fallback;
        // A shown name is isolated, a fallback is not. The 40 characters include the ellipsis: 41
        // letters become 39 and "…", and 38 letters with 5 emoji become 38, one emoji and "…".
        // There is also a bound on units, which fits 120: one letter with 118 marks and "…" is
        // exactly that, and 14 families are 112 and one more, where a fifteenth would give 121.
        QString Shown;
    } rows[] = {
        {"ordinary", "Werkstatt", "", isolated("Werkstatt")},
        {"umlauts and blanks at the ends", QString::fromUtf8("  Büro-PC "), "",
         isolated(QString::fromUtf8("Büro-PC"))},
        {"right-to-left override", QString::fromUtf8("\u202Egpj.exe"), "", isolated("gpj.exe")},
        {"embeddings, isolates and marks", QString::fromUtf8("A\u202AB\u2066C\u2069\u200F\u061CD\uFEFF"), "",
         isolated("ABCD")},
        {"right-to-left letters stay", QString::fromUtf8("ورشة"), "", isolated(QString::fromUtf8("ورشة"))},
        {"joiners stay", QString::fromUtf8("لپ\u200Cتاپ ") + family, "",
         isolated(QString::fromUtf8("لپ\u200Cتاپ ") + family)},
        {"newline and tab", "Werkstatt\n\tLaptop\r\n", "", isolated("Werkstatt Laptop")},
        {"other controls", QString::fromUtf8("Bü\u0001ro\u007F\u0085PC\u00AD"), "",
         isolated(QString::fromUtf8("Büro PC"))},
        {"a half of a surrogate pair", QString("A") + QChar(0xD83D) + "B" + QChar(0xDE00), "",
         isolated("AB")},
        {"empty", "", "", QString::fromUtf8("Gerät")},
        {"only controls and blanks", QString::fromUtf8(" \u202E\u200B\n"), "", QString::fromUtf8("Gerät")},
        {"empty with a fallback", "", "iPhone/iPad", "iPhone/iPad"},
        {"placeholders stay", "%s 100% %d", "", isolated("%s 100% %d")},
        {"40 characters", QString(40, 'x'), "", isolated(QString(40, 'x'))},
        {"41 characters", QString(41, 'x'), "", isolated(QString(39, 'x') + QString::fromUtf8("…"))},
        {"5,000 characters", QString(5000, 'W'), "", isolated(QString(39, 'W') + QString::fromUtf8("…"))},
        {"40 surrogate pairs", emoji.repeated(40), "", isolated(emoji.repeated(40))},
        {"a cut after a surrogate pair", QString(38, 'a') + emoji.repeated(5), "",
         isolated(QString(38, 'a') + emoji + QString::fromUtf8("…"))},
        {"a cut between joined emoji", family.repeated(50), "",
         isolated(family.repeated(14) + QString::fromUtf8("…"))},
        {"a letter under thousands of marks", "e" + QString(5000, QChar(0x0301)), "",
         isolated("e" + QString(118, QChar(0x0301)) + QString::fromUtf8("…"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Blanks and line breaks in a row shrink to one blank, and those at the ends go. U+0001
        // and the soft hyphen vanish without a trace, while U+007F and U+0085 together leave one
        // blank, so "ro" and "PC" stay two words.
        EXPECT_EQ(ForeignDeviceName(row.Given, row.Fallback), row.Shown);
    }
    SetLanguage("en");
    EXPECT_EQ(ForeignDeviceName("\t"), "Device");
}

// A hold of a device long away, or of a record that cannot be read, is said with the way out the
// layout, the storage and the device list offer; devices seen within the days are not named, and the
// view stays.
TEST(SyncView, HoldsSayWhatKeepsOldDataAndTheWayOut) {
    TGerman german;
    // A fixed moment, so that the number of days in the texts does not depend on when the test
    // runs.
    const QDateTime now(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc());
    // A stamp in the form the status stores. A negative number gives a time in the future.
    const auto daysAgo = [&](int days) { return now.addDays(-days).toString("yyyy-MM-ddTHH:mm:ssZ"); };
    // Offered where the reader can sign the device out on this very page: on the computer, with
    // the maker's cloud, and with the device in the list or the list not loaded.
    const QString below =
        QString::fromUtf8("Wenn das Gerät nicht mehr synchronisiert, melde es unten unter „Geräte“ ab.");
    // The same way out read on a phone, which sends the user to the computer.
    const QString computer = QString::fromUtf8(
        "Wenn das Gerät nicht mehr synchronisiert, melde es am Rechner unter Synchronisation › Geräte ab.");
    // For a storage without a device list to sign out from, and also for the maker's cloud when
    // the loaded list does not have the device: then there is nothing to sign out, and only a new
    // code frees the old data.
    const QString newCode = QString::fromUtf8(
        "Wenn das Gerät nicht mehr synchronisiert, hilft nur ein neuer Sync-Code: unten unter „Verwalten“ › "
        "„Code ändern“.");
    const QString newCodeThere = QString::fromUtf8(
        "Wenn das Gerät nicht mehr synchronisiert, hilft nur ein neuer Sync-Code: am Rechner unter "
        "Synchronisation › Verwalten › Code ändern.");
    // The name is filled in before the days, so a name in a row must not hold a place marker such
    // as %2, which the second arg would replace. A "%d" is no such marker and stays.
    const auto away = [](const char* name, int days) {
        return QString::fromUtf8(
                   "„\u2068%1\u2069“ war seit %2 Tagen nicht aktiv und hält alte Daten im Speicher. ")
            .arg(QString::fromUtf8(name))
            .arg(days);
    };
    // Needs no number of days: a record that cannot be read gives no time, so the hold is reported
    // whatever its stamp.
    const auto unreadable = [](const char* name) {
        return QString::fromUtf8("Der Gerätedatensatz von „\u2068%1\u2069“ ist nicht lesbar und hält alte "
                                 "Daten im Speicher. Der nächste Abgleich des Geräts schreibt ihn neu. ")
            .arg(QString::fromUtf8(name));
    };
    // Used when neither the hold nor the device list yields a name with something visible in it.
    const QString unknown =
        QString::fromUtf8("Der Gerätedatensatz, den ein unbekanntes Gerät geschrieben hat, ist nicht lesbar "
                          "und hält alte Daten "
                          "im Speicher. Der nächste Abgleich des Geräts schreibt ihn neu. ");
    // Id, name and platform. The entries cover the three cases of a lookup: the same name as the
    // hold, a name that differs or is missing in the hold, and no name at all, where the
    // platform's "iPhone/iPad" stands in.
    const std::vector<TKXSyncDevice> listed{
        {"d1", "Werkstatt", "android", ""}, {"d9", "Lager-PC", "win", ""}, {"d7", "", "ios", ""}};
    const struct {
        const char* Name;
        // A hold has the name, the device id, the time last seen and whether its record is
        // unreadable. The line starts at 60 days: 59 gives none and 60 gives one. A future time
        // gives none, and an empty time gets its own wording, as no days can be counted.
        std::vector<TKXStoreHold> Holds;
        const char* Provider;
        bool Desktop;
        // In the order of the holds, with those seen recently left out: of the four in the last
        // row the one from yesterday has no line. The list's name goes before the hold's, so
        // "Alter Name" with id d9 reads "Lager-PC".
        QStringList Lines;
        // False passes no list at all. That is not the same as a list without the device: an
        // unloaded list proves nothing, so signing out is still offered, while a loaded one
        // without the device leads to the new code.
        bool Listed = true; // the device list is loaded
    } rows[] = {
        {"none", {}, "velteric", true, {}},
        {"seen 59 days ago", {{"Werkstatt", "d1", daysAgo(59), false}}, "velteric", true, {}},
        {"seen 60 days ago",
         {{"Werkstatt", "d1", daysAgo(60), false}},
         "velteric",
         true,
         {away("Werkstatt", 60) + below}},
        {"a year on the phone",
         {{"Werkstatt", "d1", daysAgo(365), false}},
         "velteric",
         false,
         {away("Werkstatt", 365) + computer}},
        {"another storage on the computer",
         {{"Werkstatt", "d1", daysAgo(90), false}},
         "dropbox",
         true,
         {away("Werkstatt", 90) + newCode}},
        {"another storage on the phone",
         {{"Werkstatt", "d1", daysAgo(90), false}},
         "folder",
         false,
         {away("Werkstatt", 90) + newCodeThere}},
        {"a record that cannot be read, the list not loaded",
         {{"Kellerrechner", "d5", "", true}},
         "velteric",
         true,
         {unreadable("Kellerrechner") + below},
         false},
        {"a record that cannot be read, not in the list",
         {{"Kellerrechner", "d5", "", true}},
         "velteric",
         true,
         {unreadable("Kellerrechner") + newCode}},
        {"a record that cannot be read of a device never named",
         {{"", "d5", "", true}},
         "folder",
         true,
         {unknown + newCode}},
        {"a record that cannot be read, its name only controls",
         {{QString::fromUtf8("\u202E\n"), "d5", "", true}},
         "velteric",
         false,
         {unknown + computer},
         false},
        {"a device not in the list, on the phone",
         {{"Werkstatt", "d6", daysAgo(61), false}},
         "velteric",
         false,
         {away("Werkstatt", 61) + newCodeThere}},
        {"a record that cannot be read, named by the device list",
         {{"", "d9", "", true}},
         "velteric",
         true,
         {unreadable("Lager-PC") + below}},
        {"the device list's name wins",
         {{"Alter Name", "d9", daysAgo(61), false}},
         "velteric",
         true,
         {away("Lager-PC", 61) + below}},
        {"a device listed without a name",
         {{"Handy", "d7", daysAgo(61), false}},
         "velteric",
         true,
         {QString::fromUtf8("„iPhone/iPad“ war seit 61 Tagen nicht aktiv und hält alte Daten im Speicher. ") +
          below}},
        {"no time",
         {{"Werkstatt", "d1", "", false}},
         "velteric",
         true,
         {QString::fromUtf8(
              "„\u2068Werkstatt\u2069“ meldet nicht, wann es zuletzt aktiv war, und hält alte Daten "
              "im Speicher. ") +
          below}},
        {"a time in the future", {{"Werkstatt", "d1", daysAgo(-3), false}}, "velteric", true, {}},
        {"a name that turns the text around",
         {{QString::fromUtf8("\u202E%d Tage"), "d6", daysAgo(70), false}},
         "velteric",
         true,
         {away("%d Tage", 70) + below},
         false},
        {"several in their order",
         {{"B", "d2", daysAgo(100), false},
          {"young", "d3", daysAgo(1), false},
          {"A", "d4", "", true},
          {"", "d8", "", true}},
         "velteric",
         true,
         {away("B", 100) + below, unreadable("A") + below, unknown + below},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Kept without holds and damaged objects, to compare the view with.
        TKXSyncStatus plain = StatusOf("ok");
        plain.Provider = row.Provider;
        TKXSyncStatus status = plain;
        status.Holds = row.Holds;
        // Damaged objects are set as well, and still the view must equal the plain one: with no
        // package awaited they do not touch headline, level or detail.
        status.Damaged = {"pk/d1/0000000002.kxp"};
        EXPECT_EQ(SyncHoldTexts(status, row.Listed ? &listed : nullptr, now, row.Desktop), row.Lines);
        const TKXSyncView view = SyncViewOf(status, row.Desktop), without = SyncViewOf(plain, row.Desktop);
        EXPECT_EQ(view.Level, without.Level);
        EXPECT_EQ(view.Headline, without.Headline);
        EXPECT_EQ(view.Detail, without.Detail);
    }
    TKXSyncStatus status = StatusOf("ok");
    status.Provider = "velteric";
    // Without a list each of the three gets the sentence about signing out, with the last one
    // worded for an unknown device.
    status.Holds = {
        {"Werkstatt", "d1", daysAgo(75), false}, {"Kellerrechner", "d5", "", true}, {"", "d6", "", true}};
    SetLanguage("en");
    EXPECT_EQ(
        SyncHoldTexts(status, nullptr, now, true),
        (QStringList{
            QString::fromUtf8("“\u2068Werkstatt\u2069” has not been active for 75 days and keeps old "
                              "data in the storage. If the device no longer syncs, sign it out "
                              "below under “Devices”."),
            QString::fromUtf8("The device record of “\u2068Kellerrechner\u2069” cannot be read and "
                              "keeps old data in the storage. The device's next sync writes it anew. If "
                              "the device no longer syncs, sign it out below under “Devices”."),
            QString::fromUtf8("The device record an unknown device wrote cannot be read and keeps old "
                              "data in the storage. The device's next sync writes it anew. If the "
                              "device no longer syncs, sign it out below under “Devices”.")}));
    // The detail above these lines says this device has every device's changes, not that every device
    // is up to date.
    EXPECT_EQ(SyncViewOf(status, true).Detail,
              QString::fromUtf8("Your data has the latest changes from all devices – encrypted via Velteric "
                                "Cloud."));
    status.Provider = "gdrive";
    EXPECT_EQ(
        SyncHoldTexts(status, nullptr, now, false).value(0),
        QString::fromUtf8("“\u2068Werkstatt\u2069” has not been active for 75 days and keeps old data in the "
                          "storage. If the device no longer syncs, only a new sync code helps: on your "
                          "computer under Sync › Manage › Change code."));
}

// The damaged objects the last run skipped: counted, the first three named as text of the storage, the
// rest counted.
TEST(SyncView, DamagedObjectsAreCountedAndNamed) {
    TGerman german;
    const auto isolated = [](const char* text) {
        return QChar(0x2068) + QString::fromUtf8(text) + QChar(0x2069);
    };
    const struct {
        const char* Name;
        // Names come from the storage, so they are cleaned like a device's name: the override
        // goes, a line break inside becomes a blank, and a name with nothing left shows as "?". At
        // most three are named: of five the first three appear and "und 2 weitere" follows.
        QStringList Damaged;
        QString German;
        QString English;
    } rows[] = {
        {"none", {}, "", ""},
        {"one",
         {"pk/d1/0000000002.kxp"},
         QString::fromUtf8("1 beschädigtes Objekt im Speicher wurde übersprungen: ") +
             isolated("pk/d1/0000000002.kxp"),
         "1 damaged object in the storage was skipped: " + isolated("pk/d1/0000000002.kxp")},
        {"three",
         {"pk/d1/2.kxp", "snap/x.kxs", "pk/junk"},
         QString::fromUtf8("3 beschädigte Objekte im Speicher wurden übersprungen: ") +
             isolated("pk/d1/2.kxp") + ", " + isolated("snap/x.kxs") + ", " + isolated("pk/junk"),
         "3 damaged objects in the storage were skipped: " + isolated("pk/d1/2.kxp") + ", " +
             isolated("snap/x.kxs") + ", " + isolated("pk/junk")},
        {"five",
         {"a", "b", "c", "d", "e"},
         QString::fromUtf8("5 beschädigte Objekte im Speicher wurden übersprungen: ") + isolated("a") + ", " +
             isolated("b") + ", " + isolated("c") + " und 2 weitere",
         "5 damaged objects in the storage were skipped: " + isolated("a") + ", " + isolated("b") + ", " +
             isolated("c") + " and 2 more"},
        {"names that turn the text around or hold placeholders",
         {QString::fromUtf8("pk/\u202E%d.kxp"), "\n", "x\n%s"},
         QString::fromUtf8("3 beschädigte Objekte im Speicher wurden übersprungen: ") +
             isolated("pk/%d.kxp") + ", ?, " + isolated("x %s"),
         "3 damaged objects in the storage were skipped: " + isolated("pk/%d.kxp") + ", ?, " +
             isolated("x %s")},
        {"a long name",
         {"pk/" + QString(200, 'f')},
         QString::fromUtf8("1 beschädigtes Objekt im Speicher wurde übersprungen: ") + QChar(0x2068) + "pk/" +
             QString(76, 'f') + QString::fromUtf8("…") + QChar(0x2069),
         QString("1 damaged object in the storage was skipped: ") + QChar(0x2068) + "pk/" + QString(76, 'f') +
             QString::fromUtf8("…") + QChar(0x2069)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TKXSyncStatus status = StatusOf("ok");
        status.Damaged = row.Damaged;
        EXPECT_EQ(SyncDamagedText(status), row.German);
        // Only the words around the names change with the language; the names and their order
        // stay.
        SetLanguage("en");
        EXPECT_EQ(SyncDamagedText(status), row.English);
        SetLanguage("de");
    }
    TKXSyncStatus many = StatusOf("ok");
    // Both numbers are grouped in the German way: 1234 objects read 1.234, and less the three
    // named ones 1.231 remain.
    for (int n = 0; n < 1234; ++n)
        many.Damaged << QString("pk/%1").arg(n);
    EXPECT_TRUE(SyncDamagedText(many).startsWith(QString::fromUtf8("1.234 beschädigte Objekte")));
    EXPECT_TRUE(SyncDamagedText(many).endsWith(" und 1.231 weitere"));
}

TEST(SyncView, RelativeTimesAtTheirBoundaries) {
    TGerman german;
    // 20:00 in Berlin (summer time).
    const QDateTime now(QDate(2026, 5, 10), QTime(18, 0, 0), QTimeZone::utc());
    // Seconds before the fixed moment as a UTC stamp; a negative number lies after it.
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString("yyyy-MM-ddTHH:mm:ssZ"); };
    // The steps are below 60 seconds, below an hour, below six hours, and then the day with the
    // clock time. 21599 seconds are still "vor 5 Std." since hours are cut and not rounded; 21600
    // is 12:00 UTC and reads 14:00 in Berlin. A stamp two minutes ahead, as from a clock that runs
    // fast, counts as just now.
    const struct {
        QString Stamp;
        const char* Text;
    } rows[] = {
        {ago(59), "gerade eben"},
        {ago(60), "vor 1 Min."},
        {ago(3599), "vor 59 Min."},
        {ago(3600), "vor 1 Std."},
        {ago(21599), "vor 5 Std."},
        {ago(21600), "heute, 14:00"},
        {ago(-120), "gerade eben"},
        {"2026-05-09T21:55:00Z", "gestern, 23:55"},
        {"2026-05-09T22:05:00Z", "heute, 00:05"},
        {"2026-05-10T10:00", ""},
        {"kaputt-kaputt-kaputt", ""},
        {"2026-02-30T10:00:00Z", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Stamp.toStdString());
        // The day changes at local midnight, not at that of UTC: 21:55 UTC on the 9th is 23:55 and
        // yesterday, while ten minutes later it is 00:05 and today. A stamp without seconds and
        // zone, a text of the right length that is no date, and the 30th of February give an empty
        // text.
        EXPECT_EQ(RelativeTimeText(row.Stamp, now), QString::fromUtf8(row.Text));
    }
    // Before yesterday the date takes the place of the word for the day; 08:30 UTC is shown as
    // 10:30.
    EXPECT_EQ(RelativeTimeText("2026-05-08T08:30:00Z", now),
              FormatDateLocalized(EncodeDate(2026, 5, 8)) + ", 10:30");
    EXPECT_EQ(LocalStampText("2026-05-08T08:30:00Z"),
              FormatDateLocalized(EncodeDate(2026, 5, 8)) + ", 10:30");
    EXPECT_EQ(LocalStampText("2026-05-08T08:30"), "");

    TKXSyncStatus status;
    // No stamp and a stamp that cannot be read are told the same way, so the line does not end
    // after its colon.
    EXPECT_EQ(LastSyncText(status, now), "Noch nicht synchronisiert");
    status.LastOk = "2026-05-10T18:00";
    EXPECT_EQ(LastSyncText(status, now), "Noch nicht synchronisiert");
    status.LastOk = ago(600);
    EXPECT_EQ(LastSyncText(status, now), "Zuletzt synchronisiert: vor 10 Min.");
    SetLanguage("en");
    EXPECT_EQ(LastSyncText(status, now), "Last synced: 10 min ago");
    // English uses the clock of twelve hours, so 23:55 becomes 11:55 PM.
    EXPECT_EQ(RelativeTimeText("2026-05-09T21:55:00Z", now), "yesterday, 11:55 PM");
    EXPECT_EQ(RelativeTimeText(ago(21600), now), "today, 2:00 PM");
    EXPECT_EQ(LocalStampText("2026-05-08T08:30:00Z"),
              FormatDateLocalized(EncodeDate(2026, 5, 8)) + ", 10:30 AM");
}

TEST(SyncView, SummaryRunsAndDisplayHelpers) {
    TGerman german;
    // Not enabled goes before the provider: the storage set by StatusOf is not mentioned.
    TKXSyncStatus status = StatusOf("ok", false);
    EXPECT_EQ(SyncSummaryText(status), "nicht eingerichtet");
    status.Enabled = true;
    status.Provider = "velteric";
    EXPECT_EQ(SyncSummaryText(status), QString::fromUtf8("aktiv über Velteric Cloud"));
    status.Provider = "onedrive";
    EXPECT_EQ(SyncSummaryText(status), QString::fromUtf8("aktiv über OneDrive"));

    TKXSyncRun run;
    // A successful run with both counts at 0 is said as "no changes"; as soon as one is above 0
    // both are shown, so the 0 received appears next to the 3 sent.
    run.Ok = true;
    EXPECT_EQ(SyncRunText(run), QString::fromUtf8("keine Änderungen"));
    run.Sent = 3;
    EXPECT_EQ(SyncRunText(run), QString::fromUtf8("3 gesendet · 0 empfangen"));
    run.Ok = false;
    run.Status = "quota";
    EXPECT_EQ(SyncRunText(run), SyncStatusText("quota")); // a failed run shows its status even with rows sent
    SetLanguage("en");
    run.Ok = true;
    // Status still holds "quota" from the failed run, but with Ok set it is ignored and the counts
    // are shown again.
    run.Received = 12;
    EXPECT_EQ(SyncRunText(run), QString::fromUtf8("3 sent · 12 received"));
    EXPECT_EQ(SyncSummaryText(status), "active via OneDrive");
    EXPECT_EQ(PlatformText(""), "Device");
    SetLanguage("de");

    // Blanks at the ends go, and the doubled hyphen makes no empty group. The last group may be
    // shorter than the others.
    EXPECT_EQ(CodeGroups("  KXS-ABCD--EFGH-12 "), (QStringList{"KXS", "ABCD", "EFGH", "12"}));
    EXPECT_EQ(PlatformText("win"), "Windows");
    EXPECT_EQ(PlatformText("ios"), "iPhone/iPad");
    EXPECT_EQ(PlatformText(""), QString::fromUtf8("Gerät"));
    // Ids are compared with their case: "Win" is not "win", and an unknown id is shown as it
    // stands, while an empty one becomes the word for a device.
    EXPECT_EQ(PlatformText("Win"), "Win");
    // One icon for phones and one for computers; for storages a folder differs from a cloud drive
    // in the same way.
    EXPECT_EQ(PlatformIcon("android"), "smartphone");
    EXPECT_EQ(PlatformIcon("linux"), "monitor");
    EXPECT_EQ(ProviderIcon("folder"), "archive");
    EXPECT_EQ(ProviderIcon("gdrive"), "cloud");
}

// The receipts a run left out: counted, and each named with why in the language of the moment, which
// the status keeps apart from the name.
TEST(SyncView, ReceiptsLeftOutAreCountedAndNamedWithWhy) {
    TGerman german;
    // The reasons are texts of the engine and not of the view, so without this call their English
    // wording would not be registered.
    RegisterSyncEngineTexts();
    TKXSyncStatus status = StatusOf("ok");
    EXPECT_EQ(SyncSkippedText(status), "");
    EXPECT_TRUE(SyncSkippedNames(status).isEmpty());
    // The status stores the reason as the engine's constant and translates it only for display.
    // The name has brackets and a slash of its own, to show that it is taken whole and not
    // searched for a reason.
    status.Skipped = {{"Rechnung (2026/a1.pdf)", QString::fromUtf8(synctext::KReceiptDamaged)}};
    EXPECT_EQ(SyncSkippedText(status), "1 Beleg wurde ausgelassen");
    EXPECT_EQ(SyncSkippedNames(status), QStringList{QString::fromUtf8("Rechnung (2026/a1.pdf): beschädigt")});
    const struct {
        const char* Reason;
        const char* German;
        const char* English;
    } reasons[] = {
        {synctext::KReceiptNotAFile, "hier keine Datei", "not a file here"},
        {synctext::KReceiptNotAFileStored, "im Speicher keine Datei", "not a file in the storage"},
        {synctext::KReceiptUnreadable, "nicht lesbar", "cannot be read"},
        {synctext::KReceiptNotStored, "hier nicht speicherbar", "cannot be stored here"},
        {synctext::KReceiptWaiting, "wartet auf die Datei eines anderen Geräts",
         "waiting for its file from another device"},
    };
    // Five reasons under one name. With the damaged receipt from above the list has six entries:
    // this text counts entries and does not merge equal names as the headline does.
    for (const auto& row : reasons)
        status.Skipped.push_back({"r.pdf", QString::fromUtf8(row.Reason)});
    EXPECT_EQ(SyncSkippedText(status), "6 Belege wurden ausgelassen");
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        const QStringList names = SyncSkippedNames(status);
        // Has to stop on another count, since the loop reads up to index 5.
        ASSERT_EQ(names.size(), 6);
        // Entry 0 is the damaged receipt, so the reasons start one further on.
        for (size_t i = 0; i < std::size(reasons); ++i)
            EXPECT_EQ(names[static_cast<qsizetype>(i) + 1],
                      "r.pdf: " + QString::fromUtf8(language == QLatin1String("de") ? reasons[i].German
                                                                                    : reasons[i].English));
    }
    // The loop ended with English, and the same status that read "beschädigt" before now reads
    // "damaged".
    EXPECT_EQ(SyncSkippedNames(status).front(), "Rechnung (2026/a1.pdf): damaged");
    EXPECT_EQ(SyncSkippedText(status), "6 receipts were left out");
    // Cut back to one entry to check the English singular.
    status.Skipped.resize(1);
    EXPECT_EQ(SyncSkippedText(status), "1 receipt was left out");
}

} // namespace
} // namespace kx
