/*
 * Drives the welcome, more and about pages through a real window and reads back what a user would
 * see. The fixture registers the pages and installs a sync host whose answers the tests control. A
 * test sets the data and the host state, calls Start with the program arguments, goes to a route
 * with Navigate and Flush, and then compares visible texts, the page stack or stored settings.
 * Loops over several cases close the window at the end of each pass before the next Start. Texts,
 * rows and chips are looked up on the dialog if one is open, otherwise on the top page.
 */
#include "pages/start/PagesCore.h"
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "core/SelfTest.h"
#include "online/FuelLive.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/Manual.h"
#include "ui/Opener.h"
#include "ui/Page.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Pressable.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// A sync host whose status the test sets.
class TStatusSyncHost : public TKXIdleSyncHost {
public:
    bool Active() override { return IsActive; }
    TKXSyncStatus Status() override { return State; }
    // Separate from State.Enabled: the test of the more page's sync row sets only Enabled, while
    // the tests of the about page's sync row and the screenshots set both.
    bool IsActive = false;
    TKXSyncStatus State;
};

// Holds the fake sync host and the lookup helpers. The helpers search the current page anew on
// every call, so they stay valid after a click that rebuilds the page; a pointer kept from before
// such a click does not.
class CorePages : public ShellTest {
protected:
    CorePages() {
        RegisterCorePages();
        // The host is handed over as a plain pointer to a member, so the destructor has to take it
        // back before the member dies.
        SetSyncHost(&FHost);
        FHost.State.State = TKXSyncState::ssOk;
        // The about page turns this provider into "aktiv über Ordner", which the test of its sync
        // row relies on.
        FHost.State.Provider = "folder";
    }
    // Each variant starts from a fresh data folder: a window that already wrote to the
    // database leaves readable pages in its write-ahead log.
    void ExpectWelcomeVariant(bool broken) {
        // The damage has to be done before Start, because the page gets its "error" parameter from
        // the failed opening while the window comes up.
        if (broken)
            BreakDatabase();
        Start({"lang=de"});
        ASSERT_EQ(Stack(), QStringList{"welcome"});
        // Each expectation below is tied to the flag, so one helper proves both directions: the
        // error text appears with the parameter, and the start button and the country question
        // appear without it.
        EXPECT_EQ(Top()->Param(), broken ? "error" : "");
        const QStringList texts = Texts();
        EXPECT_TRUE(texts.contains("Karvex"));
        EXPECT_EQ(texts.contains("Datenbank konnte nicht geöffnet werden"), broken);
        EXPECT_EQ(texts.contains("Los geht's"), !broken);
        EXPECT_EQ(texts.contains("Wo ist dein Fuhrpark zugelassen?"), !broken);
        CloseWindow();
    }
    // The window goes first, while the host it may still ask is alive. FHost is destroyed only
    // after this body has run, so the global pointer is cleared in between.
    ~CorePages() override {
        CloseWindow();
        SetSyncHost(nullptr);
    }

    // The about page is a dialog on the desktop and an ordinary page on the phone; this lets the
    // same checks run on both.
    TKXPage* Top() { return Window().DialogPage() ? Window().DialogPage() : Window().TopPage(); }
    QStringList Texts() { return VisibleTexts(Top()); }
    template <class T>
    std::vector<T*> All() {
        // Visibility is asked relative to the page, so a control counts as hidden only if it or a
        // parent below the page was hidden. The result keeps the order of findChildren, which the
        // lookups by index depend on.
        std::vector<T*> found;
        for (T* item : Top()->findChildren<T*>())
            if (item->isVisibleTo(Top()))
                found.push_back(item);
        return found;
    }
    QStringList RowTitles() {
        QStringList titles;
        for (TKXListRow* row : All<TKXListRow>())
            titles << row->TitleLabel()->Text();
        return titles;
    }
    // Titles are compared in the language now shown, so a caller that switches the language has to
    // ask for the translated title afterwards. A missing row is recorded as a failure and gives
    // null, and the test itself runs on.
    TKXListRow* Row(const QString& title) {
        for (TKXListRow* row : All<TKXListRow>())
            if (row->TitleLabel()->Text() == title)
                return row;
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }
    // On the welcome page index 0 is the country and index 1 the language. The at() call throws if
    // the page has fewer chip groups than that.
    TKXSegmented* Chips(int index) { return All<TKXSegmented>().at(index); }
    void ClickChip(TKXSegmented* chips, const QString& key) {
        ClickCentre(chips->Chip(key));
        // The page is rebuilt in answer to the choice, so the events have to run before anything
        // is read, and the chips passed in should not be used again.
        Flush();
    }

    TStatusSyncHost FHost;
};

const QString KNewWordingDe = "Deine Einträge liegen in einer verschlüsselten Datenbank auf diesem Gerät.";
const QString KNewWordingEn = "Your records are kept in an encrypted database on this device.";

} // namespace

TEST_F(CorePages, WelcomeShowsNoErrorVariantWhenTheDatabaseOpened) {
    ExpectWelcomeVariant(false);
}

TEST_F(CorePages, WelcomeShowsTheErrorVariantOnlyForTheErrorParameter) {
    ExpectWelcomeVariant(true);
}

TEST_F(CorePages, WelcomeSaysWhereTheRecordsAreKeptInBothLanguages) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Start({QString("lang=") + lang});
        const QString sentence = QString(lang) == "de" ? KNewWordingDe : KNewWordingEn;
        // The filter matches parts of a text, so this finds the one label that contains the
        // sentence even when other words stand before it. The size check also rules out the
        // sentence appearing twice.
        const QStringList intro = Texts().filter(sentence);
        ASSERT_EQ(intro.size(), 1);
        EXPECT_TRUE(intro[0].endsWith(sentence));
        // Both phrases are looked for in both languages, so a text left untranslated would be
        // caught as well.
        EXPECT_TRUE(Texts().filter("Alle Daten bleiben").isEmpty());
        EXPECT_TRUE(Texts().filter("All data stays").isEmpty());
        CloseWindow();
    }
}

TEST_F(CorePages, WelcomeCountryChipWritesTheSettingAtOnce) {
    Start({"lang=de"});
    TKXSegmented* country = Chips(0);
    EXPECT_EQ(country->Keys(), (std::vector<QString>{"DE", "AT", "CH"}));
    // The test has stored no country, so this is the preselected one.
    EXPECT_EQ(country->Selected(), "DE");
    ClickChip(country, "AT");
    EXPECT_EQ(TKXApp::Current().Setting("country"), "AT");
    EXPECT_EQ(Chips(0)->Selected(), "AT"); // the rebuilt page shows the stored country
}

TEST_F(CorePages, WelcomeLanguageChipSwitchesTheTexts) {
    Start({"lang=de"});
    ClickChip(Chips(1), "en");
    // The switch has to reach three places: the active language, the stored setting and the texts
    // of the page that is already open.
    EXPECT_TRUE(IsEnglish());
    EXPECT_EQ(TKXApp::Current().Setting("language"), "en");
    const QStringList texts = Texts();
    EXPECT_TRUE(texts.contains("Let's go"));
    EXPECT_NE(FindButton(Top(), "Add first vehicle"), nullptr);
    EXPECT_EQ(Top()->Title(), "Welcome");
    EXPECT_EQ(Chips(1)->Selected(), "en");
}

TEST_F(CorePages, WelcomeSampleDataCountsTheEntriesOfTheRun) {
    Start({"lang=de"});
    ClickButton(Top(), "Mit Beispieldaten ausprobieren");
    TKXStore& store = TKXApp::Current().Store();
    // The expected number is counted in the database after the click, so the toast is checked
    // against what was really stored, and the sample data can grow without a change here. Entries
    // marked as deleted are left out.
    const int entries = int(store.ScalarInt("SELECT COUNT(*) FROM entry WHERE deleted = 0", {}, 0));
    EXPECT_GT(entries, 0);
    ASSERT_NE(Window().ToastControl(), nullptr);
    EXPECT_EQ(Window().ToastControl()->Text(),
              QString("Beispieldaten angelegt: 4 Fahrzeuge, %1 Einträge").arg(entries));
    // Loading the samples also has to choose a vehicle.
    EXPECT_FALSE(TKXApp::Current().CurrentVehicleId().isEmpty());
}

TEST_F(CorePages, WelcomeButtonsShareRowsOnTheDesktopAndStackOnThePhone) {
    const char* captions[] = {"Erstes Fahrzeug anlegen", "Mit Beispieldaten ausprobieren",
                              "Daten aus anderer App übernehmen", "Mit Sync-Code verbinden"};
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "phone" : "desktop");
        Start(mobile ? QStringList{"mobile", "lang=de"} : QStringList{"lang=de"});
        std::vector<QRectF> boxes;
        for (const char* caption : captions) {
            TKXButton* button = FindButton(Top(), caption);
            ASSERT_NE(button, nullptr) << caption;
            // The buttons may sit in different row containers, so their positions are mapped to
            // the page before they are compared.
            boxes.push_back(QRectF(button->mapTo(Top(), QPoint(0, 0)), button->size()));
        }
        // The phone gives all four buttons the width of the first and puts the second below it.
        // The desktop has two rows of two.
        if (mobile) {
            for (const QRectF& box : boxes)
                EXPECT_EQ(box.width(), boxes[0].width());
            EXPECT_LT(boxes[0].bottom(), boxes[1].top());
        } else {
            EXPECT_EQ(boxes[0].top(), boxes[1].top());
            // QRectF::right() is left plus width, without the minus one of QRect, so the gap is
            // exactly 10: a button from 0 to 200 is followed by one starting at 210.
            EXPECT_EQ(boxes[1].left(), boxes[0].right() + 10);
            EXPECT_LT(boxes[1].bottom(), boxes[2].top());
            EXPECT_EQ(boxes[2].top(), boxes[3].top());
        }
        ClickButton(Top(), captions[0]);
        EXPECT_EQ(Stack().last(), "vehicle_edit");
        EXPECT_EQ(Window().TopPage()->Param(), "new");
        CloseWindow();
    }
}

TEST_F(CorePages, MoreRowsFollowTheCurrentVehicle) {
    struct TRow {
        const char* Name;
        const char* Type; // nullptr: no vehicle
        QStringList Rows;
    };
    // The rows after the vehicle block, the same for each case. Only the part in front of them
    // depends on the vehicle.
    const QStringList tail = {
        "Hoftank & Agrardiesel", "Spritpreise", "Werkstätten & Kontakte", "Auswahllisten", "Einstellungen",
        "Synchronisation",       "Sprache",     "Handbuch (PDF)",         "Über Karvex"};
    // "Mein Fahrzeug" is the name the test gives its vehicle, not a fixed caption. The car has a
    // tyre row, the boat has none, and without a vehicle both the name and the tyre row are
    // missing.
    const TRow rows[] = {
        {"no vehicle", nullptr, QStringList{"Fuhrpark", "Fahrzeug wechseln", "Alle Fahrzeuge"} + tail},
        {"car", "vt.car",
         QStringList{"Fuhrpark", "Mein Fahrzeug", "Reifen", "Fahrzeug wechseln", "Alle Fahrzeuge"} + tail},
        {"boat", "vt.boat",
         QStringList{"Fuhrpark", "Mein Fahrzeug", "Fahrzeug wechseln", "Alle Fahrzeuge"} + tail},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.Type) {
            const QString id = AddVehicle("Mein Fahrzeug");
            // AddVehicle returns only the id, so the type is changed by loading the record,
            // editing it and saving it back before the window starts.
            TKXVehicle vehicle = *TKXApp::Current().Repo().LoadVehicle(id);
            vehicle.VehicleTypeId = row.Type;
            TKXApp::Current().Repo().Save(vehicle);
        }
        Start({"lang=de"});
        Window().Navigate("more", QString());
        Flush();
        EXPECT_EQ(RowTitles(), row.Rows);
        CloseWindow();
        // All cases share one data folder. Without removing the vehicle and clearing the current
        // one, the boat case would still find the car of the case before it.
        for (const TKXVehicle& vehicle : TKXApp::Current().Repo().Vehicles(true))
            TKXApp::Current().Repo().DeleteVehicle(vehicle.Id);
        TKXApp::Current().SetCurrentVehicleId(QString());
    }
}

TEST_F(CorePages, MoreSyncRowByState) {
    // Ten minutes after the LastOk of the rows below, which gives "vor 10 Min." whatever the real
    // time is.
    TKXClock::Fix(QDateTime(QDate(2026, 12, 14), QTime(10, 10), QTimeZone::utc()));
    struct TRow {
        const char* Name;
        bool Enabled;
        QString LastOk;
        const char* State;
        QString Sub;
        QString Badge;
    };
    // The time of the last sync shows only in the ok state: the warning row has one too, yet its
    // line names the missing connection. A badge appears only for the warning and the error.
    const TRow rows[] = {
        {"off", false, "", "off", "Mit deinem Rechner abgleichen", ""},
        {"ok, never synced", true, "", "ok", "Alles synchronisiert", ""},
        {"ok with a last sync", true, "2026-12-14T10:00:00Z", "ok", "Zuletzt synchronisiert: vor 10 Min.",
         ""},
        {"warning", true, "2026-12-14T10:00:00Z", "error", "Gerade keine Verbindung", "Hinweis"},
        {"error", true, "", "auth", "Anmeldung nötig", "Aktion nötig"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The host is filled before Start, so the page finds the state of this case when it is
        // built. This also replaces the ok state set by the constructor.
        FHost.State.Enabled = row.Enabled;
        FHost.State.LastOk = row.LastOk;
        FHost.State.State = SyncStateOf(row.State);
        Start({"lang=de"});
        Window().Navigate("more", QString());
        Flush();
        TKXListRow* sync = Row("Synchronisation");
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->SubLabel()->Text(), row.Sub);
        const QStringList badge = VisibleTexts(sync->BadgeBox());
        EXPECT_EQ(badge.join(""), row.Badge);
        CloseWindow();
    }
    // The clock was fixed through a static call and not in the fixture, so it has to be released
    // by hand.
    TKXClock::Reset();
}

TEST_F(CorePages, MoreLanguageRowTogglesAndRowsOpenTheirTargets) {
    const QString id = AddVehicle("Golf");
    Start({"lang=de"});
    Window().Navigate("more", QString());
    Flush();
    EXPECT_EQ(Row("Sprache")->SubLabel()->Text(), "Deutsch");
    // One tap switches to the other language, and the row's own title changes with it. That is why
    // the second lookup asks for "Language".
    ClickCentre(Row("Sprache"));
    Flush();
    EXPECT_TRUE(IsEnglish());
    EXPECT_EQ(Row("Language")->SubLabel()->Text(), "English");
    ClickCentre(Row("Language"));
    Flush();
    EXPECT_FALSE(IsEnglish());

    ClickCentre(Row("Golf"));
    Flush();
    EXPECT_EQ(Stack().last(), "vehicle");
    EXPECT_EQ(Window().TopPage()->Param(), id);
    Window().Navigate("more", QString());
    Flush();
    ClickCentre(Row("Spritpreise"));
    Flush();
    // The vehicle page opened before is gone from the stack: Navigate starts a new one with
    // "more", and a tap on a row puts its target on top.
    EXPECT_EQ(Stack(), (QStringList{"more", "fuelprices"}));
}

TEST_F(CorePages, AboutVersionLineAndButtonsByFormFactor) {
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "phone" : "desktop");
        Start(mobile ? QStringList{"mobile", "lang=de"} : QStringList{"lang=de"});
        Window().Navigate("about", QString());
        Flush();
        ASSERT_NE(Top(), nullptr);
        // Both sides are bools, so this demands a dialog on the desktop and forbids one on the
        // phone.
        EXPECT_EQ(Top() == Window().DialogPage(), !mobile);
        const QStringList texts = Texts();
        const QString platform = PlatformDescription();
        if (mobile) {
            // The phone splits version and platform into two texts, the desktop joins them in one
            // line with a middle dot.
            EXPECT_TRUE(texts.contains("Version 1.0.0 (Build 56)"));
            EXPECT_TRUE(texts.contains(platform));
        } else {
            EXPECT_TRUE(texts.contains("Version 1.0.0 (Build 56) · " + platform));
        }
        EXPECT_TRUE(texts.contains("Schema 9 · AES-256 verschlüsselt"));
        EXPECT_TRUE(texts.filter("Synchronisation").isEmpty()); // sync not set up
        TKXButton* manual = FindButton(Top(), "Handbuch (PDF)");
        ASSERT_NE(manual, nullptr);
        TKXButton* close = FindButton(Top(), "Schließen");
        TKXButton* licenses = FindButton(Top(), "Lizenzen");
        if (mobile) {
            EXPECT_EQ(close, nullptr);
            EXPECT_EQ(licenses, nullptr);
        } else {
            ASSERT_NE(close, nullptr);
            ASSERT_NE(licenses, nullptr);
            const QWidget* footer = close->parentWidget();
            // QRect::right() is the last pixel inside, hence the extra 1. In a footer 500 wide
            // with a margin of 26 the button ends at pixel 473, which leaves 474 to 499 free.
            EXPECT_EQ(close->geometry().right(), footer->width() - 26 - 1);
            // The same counting for the gap of 10: if the close button starts at 400, the licenses
            // button ends at 389.
            EXPECT_EQ(licenses->geometry().right(), close->geometry().left() - 10 - 1);
            EXPECT_EQ(manual->geometry().left(), 26);
            ClickButton(Top(), "Schließen");
            EXPECT_EQ(Window().DialogPage(), nullptr);
        }
        CloseWindow();
    }
}

TEST_F(CorePages, AboutShowsTheSyncRowOnlyWhenSyncIsSetUp) {
    FHost.IsActive = true;
    FHost.State.Enabled = true;
    Start({"mobile", "lang=de"});
    Window().Navigate("about", QString());
    Flush();
    const QStringList texts = Texts();
    EXPECT_TRUE(texts.contains("Synchronisation"));
    EXPECT_TRUE(texts.contains("aktiv über Ordner"));
    // Relies on the sync row being the first visible pressable of the page.
    TKXPressable* row = All<TKXPressable>().at(0);
    ClickCentre(row);
    Flush();
    EXPECT_EQ(Stack().last(), "sync");
}

// The fuel price row names the address the price service sends to, as the service resolves it: the
// run's environment before the setting before the default; never a query that may hold a key.
TEST_F(CorePages, AboutNamesTheFuelPriceAddressInUse) {
    // Covers the whole test. The guard inside the loop sets the value of each case on top of it
    // and is undone first.
    TEnvGuard env("KARVEX_FUEL_API_URL", nullptr);
    const struct {
        const char* Name;
        const char* Environment;
        const char* Setting;
        const char* Demo;
        const char* Language;
        QString Shown;
    } rows[] = {
        {"default", nullptr, "", "0", "de", QString::fromLatin1(KFuelDefaultUrl) + " · Daten der MTS-K"},
        {"setting", nullptr, "https://preise.example/v2/api.php?key=k1", "0", "de",
         "https://preise.example/v2/api.php · Daten der MTS-K"},
        {"environment first", "https://env.example/api.php", "https://preise.example/v2/api.php", "0", "en",
         "https://env.example/api.php · MTS-K data"},
        {"sample prices", nullptr, "", "1", "de", "Beispieldaten – keine echten Preise"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TEnvGuard run("KARVEX_FUEL_API_URL", row.Environment);
        Start({"mobile", QStringLiteral("lang=") + row.Language});
        // Each case writes both settings, also the empty and "0" ones, so nothing stored by the
        // row before carries over. They have to be written before Navigate, because the page reads
        // them when it is built.
        TKXApp::Current().SetSetting("fuel_api_url", row.Setting);
        TKXApp::Current().SetSetting("fuel_demo", row.Demo);
        Window().Navigate("about", QString());
        Flush();
        EXPECT_TRUE(Texts().contains(row.Shown)) << Texts().join(" | ").toStdString();
        CloseWindow();
    }
}

TEST_F(CorePages, AboutLicensesNameTheThreeNotices) {
    SetLanguage("en");
    // The text is static and needs no window. The notices are separated by blank lines, so a blank
    // line inside one of them would break the count.
    const QStringList lines = TKXAboutPage::LicenseText().split("\n\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Font Barlow: SIL Open Font License · Icons: own drawings");
    EXPECT_TRUE(lines[1].contains("ZXing") && lines[1].contains("Apache License 2.0"));
    EXPECT_TRUE(lines[2].contains("ISO/IEC 18004"));
}

// The welcome page (normal and error), the more page with a vehicle and the about page at desktop and
// phone size in both languages; the images stay in the build's screenshot folder.
TEST_F(CorePages, Screenshots) {
    struct TRun {
        QString Suffix;
        QStringList Arguments;
    };
    std::vector<TRun> runs;
    for (const char* lang : {"de", "en"}) {
        runs.push_back({QString("-desktop-") + lang, {"size=1280x860", QString("lang=") + lang}});
        runs.push_back({QString("-phone-") + lang, {"mobile", QString("lang=") + lang}});
    }
    // Takes one image per size and language. An empty route stays on the page the window opens
    // with, which is how both welcome images are made.
    const auto shoot = [&](const QString& route, const QString& name) {
        for (const TRun& run : runs) {
            SCOPED_TRACE((name + run.Suffix).toStdString());
            Start(run.Arguments);
            if (!route.isEmpty()) {
                Window().Navigate(route, QString());
                Flush();
            }
            Screenshot(name + run.Suffix);
            CloseWindow();
        }
    };
    // The order matters: the first welcome images need the empty database, the more and about
    // images need the vehicle and the sync state, and the broken database has to come last because
    // it would spoil the others.
    shoot(QString(), "welcome");
    AddVehicle("VW Golf");
    FHost.IsActive = true;
    FHost.State.Enabled = true;
    FHost.State.State = TKXSyncState::ssAuth;
    shoot("more", "more");
    shoot("about", "about");
    BreakDatabase();
    shoot(QString(), "welcome-error");
}

TEST_F(CorePages, MoreManualRowHandsTheAddressToTheOpener) {
    Start({"lang=de"});
    Window().Navigate("more", QString());
    Flush();
    EXPECT_EQ(Row("Handbuch (PDF)")->SubLabel()->Text(), "Anleitung auf " + ProductSiteHost() + " öffnen");
    QStringList opened;
    // Stands in for the system's launcher, so no program is started. It notes the arguments and
    // returns false, which makes the page report the failure in a toast. The list is declared
    // first so that it outlives the override writing to it.
    TKXLauncherOverride refused([&](const QString&, const QStringList& arguments) {
        opened << arguments;
        return false;
    });
    ClickCentre(Row("Handbuch (PDF)"));
    Flush();
    // Comparing the whole list proves that there was a single call with the address as its only
    // argument.
    EXPECT_EQ(opened, QStringList{ManualUrl()});
    EXPECT_EQ(Window().ToastControl()->Text(), "Handbuch konnte nicht geöffnet werden: " + ManualUrl());
}
