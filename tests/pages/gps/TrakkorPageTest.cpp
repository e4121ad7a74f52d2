// The GPS portal page on the process-wide portal host over the test's database: the connection view,
// connecting against a fake portal, the status card, disconnecting, removing imported entries, the
// devices with their vehicles and options, and the vehicle mode.
#include "pages/gps/Trakkor.h"

#include "core/Lang.h"
#include "core/TrakkorRows.h"
#include "online/TrakkorContent.h"
#include "online/TrakkorRun.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/FakeTrakkorPortal.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/GpsHost.h"
#include "ui/kit/Button.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Layout.h"
#include "ui/kit/ScrollBox.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <atomic>
#include <thread>

namespace kx::test {
namespace {

// The prefix trk_live_ is followed by exactly 40 characters, the length the page's own error text
// asks for. A test that needs an implausible key cuts one character off, which leaves 39.
const QString KKey = QStringLiteral("trk_live_0123456789abcdefghijABCDEFGHIJ0123456789");

// Model, vehicle type and odometer are the same for every device made here, so the tests tell
// devices apart by id, name, plate and VIN. The odometer is in metres: 12345600 m is 12345.6 km,
// which the page shows rounded as 12.346 km.
TTrakkorDevice Device(const QString& id, const QString& name, const QString& plate = {},
                      const QString& vin = {}) {
    TTrakkorDevice device;
    device.Id = id;
    device.Name = name;
    device.Plate = plate;
    device.Vin = vin;
    device.Model = QStringLiteral("Golf VIII");
    device.VehicleType = QStringLiteral("car");
    device.OdometerM = 12345600;
    return device;
}

// The GPS host is one object for the whole process, while the store and the fake portal belong to
// a single test. The fixture therefore points the settings at its own portal at the start and
// stops the host at the end.
class TrakkorPageTest : public PageTest {
protected:
    // The three text tables must be registered before a page is built, because the tests compare
    // the visible texts word for word.
    TrakkorPageTest() {
        RegisterTrakkorTexts();
        RegisterTrakkorRunTexts();
        RegisterTrakkorContentTexts();
        InstallPortalAddress();
    }
    // The body runs before the members and the base class are destroyed, so the page closes and
    // the host shuts down while FPortal and the store still exist. The runner is reset last,
    // because a test's runner captures that test's locals and must not stay in the process-wide
    // host for the next test.
    ~TrakkorPageTest() override {
        ClosePage();
        TheGpsHost().Shutdown();
        TheGpsHost().SetRunner(nullptr);
    }
    void InstallPortalAddress() { Set("trakkor.base_url", FPortal.BaseUrl()); }
    // Writes straight to the store without telling the page. A page that is already showing has to
    // be rebuilt with Reshow before its texts are compared.
    void Set(const QString& key, const QString& value) { SetSetting(FStore.Store(), key, value); }
    QString Get(const QString& key) { return GetSetting(FStore.Store(), key); }
    // Phone pages are 390 wide and desktop pages 1000. The queue is run before returning, so the
    // caller sees the page after its queued work. Tests that drop the returned reference reach the
    // page through FPage instead.
    TKXTrakkorPage& ShowPortal(TKXFormFactor factor = ffDesktop, const QString& param = {}) {
        FShell.Factor = factor;
        TKXTrakkorPage& page = Show<TKXTrakkorPage>(factor, factor == ffMobile ? 390 : 1000, param);
        ProcessQueued();
        return page;
    }
    void Reshow(TKXTrakkorPage& page) {
        page.Rebuild();
        ProcessQueued();
    }
    // The account key as a connection stores it, without asking the portal.
    void Connected(const std::vector<TTrakkorDevice>& devices,
                   const QStringList& scopes = {"trips", "track", "fuel"}) {
        // The limits and the use of today are chosen to show up in the status card as "12 von 1000
        // (höchstens 60 je Minute)".
        TTrakkorMe me;
        me.CustomerName = QStringLiteral("Spedition Mertens");
        me.Scopes = scopes;
        me.KeyName = QStringLiteral("Karvex");
        me.KeyPrefix = QStringLiteral("trk_live_01");
        me.LimitPerDay = 1000;
        me.LimitPerMinute = 60;
        me.UsedToday = 12;
        // Key, account data and device list are three separate settings, and the tests write all
        // three to stand for a connection. Calling this again replaces the device list, which is
        // how a test changes a plate later on.
        Set("trakkor.key", KKey);
        Set("trakkor.me", MeToJson(me));
        Set("trakkor.devices", DevicesToJson(devices));
    }
    // An imported trip entry of the device on that day.
    QString AddImported(const QString& vehicleId, const QString& deviceId, int day) {
        const TDate date = FromQDate(QDate(2026, 10, day));
        TGpsTripData trip;
        trip.Id = QStringLiteral("t%1").arg(day);
        // Trips of consecutive days start 86400 seconds apart and last 1800 seconds, so entries
        // added for different days differ in trip id and times as well as in their date.
        trip.StartAt = 1791961200 + day * 86400;
        trip.EndAt = trip.StartAt + 1800;
        trip.DistanceM = 12300;
        TGpsExtData data;
        data.Customer = QStringLiteral("127.0.0.1");
        data.Device = deviceId;
        data.Mode = QStringLiteral("day");
        data.Day = ToQDate(date).toString(Qt::ISODate);
        data.Trips = {trip};
        TGpsEntryContent content;
        // The id is made from the customer, the device and the date, so days 1 and 2 of one device
        // give two entries. The customer must be the same one that goes into the ExtData.
        content.Id = TrakkorDayEntryId(data.Customer, deviceId, date);
        content.VehicleId = vehicleId;
        content.Kind = ekTrip;
        content.Date = date;
        content.Title = QStringLiteral("Fahrt · 12 km");
        content.HasTrip = true;
        // The import id carries the device, which ties the entry to the device it came from and
        // not just to the vehicle.
        content.ImportId = TrakkorImportId(deviceId);
        content.ExtData = ExtDataToJson(data);
        UpsertTrakkorEntry(FStore.Store(), content);
        return content.Id;
    }
    // Compares the whole caption, including a count in brackets, and looks at visible buttons
    // alone. It returns null when nothing matches, which tests use both to find a button and to
    // prove that it is gone.
    TKXButton* ButtonOf(const QString& caption) {
        for (TKXButton* button : Visible<TKXButton>())
            if (button->Caption() == caption)
                return button;
        return nullptr;
    }
    int CountImported() { return CountTrakkorEntries(FStore.Store(), QString()); }

    // Being a member of the derived fixture, the portal outlives the destructor's body and goes
    // before the store of the base class.
    TFakeTrakkorPortal FPortal;
};

// These rules are plain functions, so no page or store is needed. The filter takes the number of
// devices, the number of important ones and the stored choice. Up to six devices the stored choice
// is ignored; with seven it wins, and without one the list starts on the important devices if
// there are some, otherwise on all.
TEST(TrakkorPageRules, DeviceFilterDetailAndOptionsStatus) {
    RegisterTrakkorTexts();
    SetLanguage("de");
    EXPECT_EQ(TrakkorDeviceFilter(6, 0, "mapped"), "all") << "six devices need no filter";
    EXPECT_EQ(TrakkorDeviceFilter(7, 0, ""), "all");
    EXPECT_EQ(TrakkorDeviceFilter(7, 1, ""), "main");
    EXPECT_EQ(TrakkorDeviceFilter(7, 1, "mapped"), "mapped");

    // The plate has spaces around it and the VIN has small letters, a hyphen and a space. The
    // detail line trims the plate and turns the VIN into WVWZZZ1K. The short form leaves out model
    // and VIN but keeps number, odometer and privacy mode.
    TTrakkorDevice device = Device("7", "Golf", " B-AB 123 ", "wvw-zzz 1k");
    device.PrivacyActive = true;
    EXPECT_EQ(TrakkorDeviceDetail(device, false),
              "B-AB 123 · Golf VIII · FIN WVWZZZ1K · Nr. 7 · 12.346 km · Privatmodus aktiv");
    EXPECT_EQ(TrakkorDeviceDetail(device, true), "B-AB 123 · Nr. 7 · 12.346 km · Privatmodus aktiv");

    // The defaults start at the day passed in, so the status names 14.10.2026. With all trips
    // chosen there is no start day to name.
    TTrakkorOptions options = TTrakkorOptions::Defaults(FromQDate(QDate(2026, 10, 14)));
    EXPECT_EQ(TrakkorOptionsStatus(0, 0, options), "Noch nicht abgerufen · Fahrten ab 14.10.2026");
    options.SetFromKind(gfAll, FromQDate(QDate(2026, 10, 14)));
    EXPECT_EQ(TrakkorOptionsStatus(0, 0, options), "Noch nicht abgerufen · alle Fahrten");
    // The expected time comes from the same function the page text uses, so the check is about the
    // sentence around it and the singular and plural: 1 Eintrag, but 0 Einträge.
    EXPECT_EQ(TrakkorOptionsStatus(1791961200, 1, options),
              "Stand: Änderungen bis " + TrakkorUnixTimeText(1791961200) + " · 1 Eintrag übernommen");
    EXPECT_EQ(TrakkorOptionsStatus(1791961200, 0, options),
              "Stand: Änderungen bis " + TrakkorUnixTimeText(1791961200) + " · 0 Einträge übernommen");
}

TEST_F(TrakkorPageTest, KeyIsCleanedAndCheckedBeforeAnythingIsSent) {
    TKXTrakkorPage& page = ShowPortal();
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Mit Trakkor verbinden"));
    EXPECT_TRUE(texts.contains("Erweitert"));
    // The next lines dereference the field, so a missing one has to end the test here.
    ASSERT_NE(page.KeyField(), nullptr);
    EXPECT_EQ(page.KeyField()->Edit()->echoMode(), QLineEdit::Password);
    Screenshot("trakkor-connect-desktop");

    // The pasted text has a leading tab, the word Bearer, a line break with a space in the middle
    // of the key and a trailing space. The draft and the field must both end up with the bare key.
    QGuiApplication::clipboard()->setText("\tBearer  " + KKey.left(20) + "\n " + KKey.mid(20) + " ");
    page.PasteClick();
    EXPECT_EQ(page.KeyDraft(), KKey);
    EXPECT_EQ(page.KeyField()->Edit()->text(), KKey);
    // With an empty clipboard the paste reports an error. The shell records error toasts with the
    // prefix "error: ", which many checks rely on.
    QGuiApplication::clipboard()->clear();
    page.PasteClick();
    EXPECT_EQ(FShell.Toasts.last(), "error: Die Zwischenablage enthält keinen Text.");

    // One character too few: the prefix is right, but 39 characters follow it instead of 40.
    Type(page.KeyField(), KKey.chopped(1));
    page.ConnectClick();
    EXPECT_TRUE(
        page.KeyField()->Error().startsWith("Der Schlüssel beginnt mit trk_live_ und hat danach 40 Zeichen"));
    // The fixture has already set the fake portal's address, so a request that did go out would be
    // recorded there. An empty request list and an idle host together show that the key stopped at
    // the page.
    EXPECT_FALSE(TheGpsHost().Checking());
    EXPECT_TRUE(FPortal.Requests().empty()) << "an implausible key is never sent";

    ShowPortal(ffMobile);
    Screenshot("trakkor-connect-phone");
    SetLanguage("en");
    Reshow(static_cast<TKXTrakkorPage&>(*FPage));
    EXPECT_TRUE(VisibleTexts().contains("Connect to Trakkor"));
    Screenshot("trakkor-connect-phone-en");
    ShowPortal(ffDesktop);
    Screenshot("trakkor-connect-desktop-en");
}

TEST_F(TrakkorPageTest, ConnectingAgainstThePortalShowsTheStatusAndTheDevices) {
    FPortal.AddDevice(
        QJsonObject{{"id", "7"}, {"name", "Golf"}, {"plate", "B-AB 123"}, {"vehicle_type", "car"}});
    FPortal.AddDevice(QJsonObject{{"id", "8"}, {"name", "Traktor"}, {"vehicle_type", "tractor"}});
    // The key covers both devices but has no right to positions. That gap produces the note about
    // trips without routes further down.
    FPortal.AddKey(KKey, {"7", "8"}, {"trips", "fuel"});
    std::atomic<bool> hold{true};
    // Holds the portal's answer back so that the page can be seen while the check is still
    // running. The wait ends by itself after 2000 steps of 5 ms, about ten seconds, and returning
    // nullopt leaves the answer to the portal's normal handling.
    FPortal.SetOverride(
        [&](const TFakeTrakkorPortal::TRequest&) -> std::optional<TFakeTrakkorPortal::TAnswer> {
            for (int i = 0; i < 2000 && hold.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::nullopt;
        });
    TKXTrakkorPage& page = ShowPortal();
    Type(page.KeyField(), "Bearer " + KKey);
    page.ConnectClick();
    ProcessQueued();
    // This has to be checked before hold is cleared; afterwards the answer may arrive at any
    // moment and replace the text.
    EXPECT_TRUE(VisibleTexts().contains("Wird geprüft …"));
    hold = false;
    ASSERT_TRUE(WaitFor([] { return !TheGpsHost().Checking(); }, 10000));
    // The host being done does not mean the page has caught up, so the queue is run before
    // settings, toasts and texts are read.
    ProcessQueued();
    EXPECT_EQ(Get("trakkor.key"), KKey);
    ASSERT_FALSE(FShell.Toasts.isEmpty());
    EXPECT_FALSE(FShell.Toasts.last().startsWith("error:")) << FShell.Toasts.last().toStdString();
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Konto-Schlüssel · 2 Geräte"));
    EXPECT_TRUE(texts.contains("Geräte (2)"));
    EXPECT_TRUE(texts.contains("Golf"));
    EXPECT_TRUE(texts.contains("Traktor"));
    // The key was added without a limit, and no fetch has run yet, hence "unbegrenzt" and "noch
    // nicht".
    EXPECT_TRUE(texts.contains("unbegrenzt"));
    EXPECT_TRUE(texts.contains("noch nicht"));
    EXPECT_TRUE(texts.contains("Fahrten, Tankvorgänge"));
    EXPECT_TRUE(
        texts.contains("Routen nicht freigegeben (Recht „Positionen“ fehlt) – Fahrten werden ohne Route "
                       "übernommen."));
    EXPECT_FALSE(texts.contains("Mit Trakkor verbinden"));
    Screenshot("trakkor-connected-desktop");
    ShowPortal(ffMobile);
    Screenshot("trakkor-connected-phone");
    SetLanguage("en");
    Reshow(static_cast<TKXTrakkorPage&>(*FPage));
    EXPECT_TRUE(VisibleTexts().contains("Account key · 2 devices"));
    Screenshot("trakkor-connected-phone-en");
    ShowPortal(ffDesktop);
    Screenshot("trakkor-connected-desktop-en");

    // A key the portal refuses stays in the connection view with the portal's message.
    FPortal.RevokeKey(KKey);
    TKXTrakkorPage& again = ShowPortal();
    // The page is connected, so the key field has to be opened for editing before the same key can
    // be typed again.
    again.EditKeyClick();
    ProcessQueued();
    Type(again.KeyField(), KKey);
    again.ConnectClick();
    ASSERT_TRUE(WaitFor([] { return !TheGpsHost().Checking(); }, 10000));
    ProcessQueued();
    EXPECT_TRUE(FShell.Toasts.last().startsWith("error: Trakkor:")) << FShell.Toasts.last().toStdString();
    // The refusal must not close the editor, so the user can correct the key in place.
    EXPECT_TRUE(again.EditKey());
}

TEST_F(TrakkorPageTest, StatusCardDisconnectAndRemovingImportedEntries) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    Connected({Device("7", "Golf", "B-AB 123")});
    // The setting's name ends in the device id and its value is the vehicle id.
    Set("trakkor.map.7", car);
    AddImported(car, "7", 1);
    AddImported(car, "7", 2);
    Set("trakkor.last_run", "2026-10-14T07:05:00Z");
    Set("trakkor.last_result", "2 Fahrten übernommen");
    TKXTrakkorPage& page = ShowPortal();
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Spedition Mertens"));
    EXPECT_TRUE(texts.contains("Konto-Schlüssel · 1 Gerät"));
    EXPECT_TRUE(texts.contains("Karvex · trk_live_01…"));
    EXPECT_TRUE(texts.contains("12 von 1000 (höchstens 60 je Minute)"));
    EXPECT_TRUE(texts.contains("2 Fahrten übernommen"));
    // One device gives the plain heading "Gerät"; with two the heading becomes "Geräte (2)".
    EXPECT_TRUE(texts.contains("Gerät"));
    ASSERT_NE(ButtonOf("Übernommene Einträge entfernen (2)"), nullptr);

    // The last result is left in the store on purpose. The error must win over it, so that the
    // card does not show a success and a failure together.
    Set("trakkor.last_error", "Trakkor: Zu viele Abrufe.");
    Reshow(page);
    EXPECT_TRUE(VisibleTexts().contains("Trakkor: Zu viele Abrufe."));
    EXPECT_FALSE(VisibleTexts().contains("2 Fahrten übernommen")) << "no result line beside an error";

    // First the answer is no, and both entries must still be there. The same click with yes then
    // removes them, which shows that the question decides.
    FShell.ConfirmAnswer = false;
    page.RemoveEntriesClick();
    EXPECT_EQ(CountImported(), 2);
    FShell.ConfirmAnswer = true;
    page.RemoveEntriesClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Questions.last(), "Übernommene Einträge entfernen?");
    EXPECT_EQ(CountImported(), 0);
    EXPECT_EQ(FShell.Toasts.last(), "2 Einträge entfernt");
    // The caption contains the count, so this looks for the button as it was before the removal.
    EXPECT_EQ(ButtonOf("Übernommene Einträge entfernen (2)"), nullptr);

    page.DisconnectClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.last(), "Verbindung getrennt");
    EXPECT_TRUE(Get("trakkor.key").isEmpty());
    // Disconnecting clears the key but keeps the choice of vehicle for the device.
    EXPECT_EQ(Get("trakkor.map.7"), car) << "mappings stay";
    EXPECT_TRUE(VisibleTexts().contains("Mit Trakkor verbinden"));
}

TEST_F(TrakkorPageTest, AdvancedAddressesAcceptOnlySecureOnes) {
    // Takes out the address the fixture stored, so the page opens with its advanced section
    // folded; the card does not exist until the link is clicked.
    Set("trakkor.base_url", "");
    TKXTrakkorPage& page = ShowPortal();
    EXPECT_EQ(page.findChild<TKXCard*>("advanced"), nullptr);
    // The click goes to the label's parent, the widget that reacts to it; the label just
    // identifies the link.
    for (TKXLabel* label : Visible<TKXLabel>())
        if (label->Text() == "Anzeigen")
            ClickCentre(label->parentWidget()); // the section's link
    ProcessQueued();
    auto* api = page.findChild<TKXTextField*>("api");
    ASSERT_NE(api, nullptr);
    // Secure addresses, a bare host name, plain http to the own machine and an empty field are
    // accepted. Plain http to another host and a foreign scheme are refused.
    const struct {
        QString Typed;
        bool Stored;
    } rows[] = {
        {"https://test.example", true}, {"api.example", true},        {"http://127.0.0.1:9", true},
        {"http://example.com", false},  {"ftp://example.com", false}, {"", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Typed.toStdString());
        // A known value is put in before every row. A refused address must leave it untouched,
        // while an accepted one must replace it exactly as typed, without a scheme being added.
        Set("trakkor.base_url", "before");
        Type(api, row.Typed);
        EXPECT_EQ(Get("trakkor.base_url"), row.Stored ? row.Typed : QString("before"));
        EXPECT_EQ(api->Error().isEmpty(), row.Stored);
    }
    auto* autoFetch = page.findChild<TKXSwitchField*>("auto");
    ASSERT_NE(autoFetch, nullptr);
    // Automatic fetching is on although this test has not written the setting; switching it off
    // stores "0".
    EXPECT_TRUE(autoFetch->Checked());
    ClickCentre(autoFetch);
    EXPECT_EQ(Get("trakkor.auto"), "0");
}

TEST_F(TrakkorPageTest, DevicesAreMappedSuggestedAndCreated) {
    TTestVehicle golf;
    golf.Name = "Golf";
    const QString car = SaveVehicle(golf);
    // The plate is written directly into the table, and it is what the suggestion goes by: the
    // device is called Firmenwagen, so its name does not match the vehicle.
    FStore.Store().Exec("UPDATE vehicle SET plate = 'B-AB 123' WHERE id = :p0", {car});
    // Three situations at once: device 7 has the vehicle's plate, device 8 has no plate, and
    // device 9 has a plate that fits no vehicle.
    Connected(
        {Device("7", "Firmenwagen", "B-AB 123"), Device("8", "Tracker 8"), Device("9", "Bagger", "B-XY 9")});
    TKXTrakkorPage& page = ShowPortal();
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Vorschlag: Golf (Kennzeichen stimmt überein)"));
    EXPECT_TRUE(
        texts.contains("Kein passendes Fahrzeug gefunden – wähle eines oder lege es aus dem Gerät an."));
    TKXButton* use = ButtonOf("Golf übernehmen");
    ASSERT_NE(use, nullptr);
    ClickCentre(use);
    ProcessQueued();
    EXPECT_EQ(Get("trakkor.map.7"), car);
    EXPECT_TRUE(VisibleTexts().contains("Fahrten ab")) << "a mapped device shows its options";

    // An empty choice is stored as "-", which marks a deliberate no and is different from a device
    // nobody has decided on. The hint disappears with it, although device 8 is still undecided:
    // without a plate it shows none.
    page.MapChanged("9", "");
    ProcessQueued();
    EXPECT_EQ(Get("trakkor.map.9"), "-");
    EXPECT_FALSE(VisibleTexts().contains(
        "Kein passendes Fahrzeug gefunden – wähle eines oder lege es aus dem Gerät an."));

    // The key "+new" creates a vehicle from the device and stores the new vehicle's id as the
    // mapping, so the setting must be neither empty nor "-".
    page.MapChanged("8", "+new");
    ProcessQueued();
    const QString created = Get("trakkor.map.8");
    ASSERT_FALSE(created.isEmpty());
    ASSERT_NE(created, "-");
    EXPECT_TRUE(Repo().LoadVehicle(created).has_value());
    EXPECT_EQ(FShell.Toasts.last(), "Fahrzeug „" + Repo().LoadVehicle(created)->Name + "“ angelegt");

    // A device mapped to a vehicle that is gone shows an empty choice and no options.
    Repo().DeleteVehicle(created);
    Reshow(page);
    auto* choice = page.findChild<TKXChoiceField*>("map_8");
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->Key().isEmpty());
    EXPECT_EQ(page.findChild<TKXSwitchField*>("counter_8"), nullptr);
}

TEST_F(TrakkorPageTest, OptionsAskBeforeImportedEntriesAreRebuilt) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    // The key has the trips right alone, so the fuel switch stays off and the page says which
    // right is missing.
    Connected({Device("7", "Golf", "B-AB 123")}, {"trips"});
    Set("trakkor.map.7", car);
    AddImported(car, "7", 1);
    AddImported(car, "7", 2);
    TKXTrakkorPage& page = ShowPortal();
    auto* fuel = page.findChild<TKXSwitchField*>("fuel_7");
    ASSERT_NE(fuel, nullptr);
    EXPECT_FALSE(fuel->Checked()) << "the key lacks the refuel right";
    EXPECT_TRUE(VisibleTexts().contains("Dem Schlüssel fehlt das Recht „Tankvorgänge“."));

    const TDate today = FromQDate(QDate(2026, 10, 14));
    TTrakkorOptions options = LoadTrakkorOptions(FStore.Store(), "7", today);
    // Moving the start day does not change how existing entries are built. No question is asked,
    // even though two imported entries exist.
    options.SetFromKind(gf30, today);
    page.ApplyOptions("7", options);
    ProcessQueued();
    EXPECT_TRUE(FShell.Questions.isEmpty()) << "a new start day is stored at once";
    EXPECT_EQ(LoadTrakkorOptions(FStore.Store(), "7", today).FromKind, gf30);

    // Per day or per trip decides how the entries are cut, so the existing ones would no longer
    // fit. With the answer no, neither the stored option nor the entries change.
    options.PerDay = false;
    FShell.ConfirmAnswer = false;
    page.ApplyOptions("7", options);
    ProcessQueued();
    EXPECT_EQ(FShell.Questions, QStringList{"Einträge neu aufbauen?"});
    EXPECT_TRUE(LoadTrakkorOptions(FStore.Store(), "7", today).PerDay);
    EXPECT_EQ(CountImported(), 2);

    FShell.ConfirmAnswer = true;
    // The same options again, now with yes: the option is stored and both old entries are removed,
    // so the next fetch can bring them in anew.
    page.ApplyOptions("7", options);
    ProcessQueued();
    EXPECT_FALSE(LoadTrakkorOptions(FStore.Store(), "7", today).PerDay);
    EXPECT_EQ(CountImported(), 0);
    EXPECT_EQ(FShell.Toasts.last(), "2 bisherige Einträge entfernt – der nächste Abruf übernimmt neu.");
}

TEST_F(TrakkorPageTest, ManyDevicesStartOnTheImportantOnes) {
    std::vector<TTrakkorDevice> devices;
    // Seven is the smallest number of devices at which the list is filtered.
    for (int i = 1; i <= 7; ++i) {
        TTrakkorDevice device = Device(QString::number(i), QStringLiteral("Tracker %1").arg(i));
        device.OdometerM = 0;
        devices.push_back(device);
    }
    // Index 2 is the device with id 3. Its plate makes it the one important device, which leaves
    // six hidden.
    devices[2].Plate = "B-AB 3";
    Connected(devices);
    ShowPortal();
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Wichtige (1)"));
    EXPECT_TRUE(texts.contains("Tracker 3"));
    EXPECT_FALSE(texts.contains("Tracker 1"));
    EXPECT_TRUE(
        texts.contains("6 weitere Geräte ausgeblendet (ohne Kennzeichen bzw. nicht zugeordnet) – „Alle“ "
                       "zeigt sie. Sie werden nicht abgerufen."));
    // With no plate and no mapping left there is nothing important, and an empty starting list
    // would look like a lost connection; the page falls back to all seven.
    devices[2].Plate.clear();
    Connected(devices);
    Reshow(static_cast<TKXTrakkorPage&>(*FPage));
    texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Alle (7)"));
    EXPECT_TRUE(texts.contains("Tracker 1")) << "without an important device the list starts on all";
}

TEST_F(TrakkorPageTest, DeviceCardsAreMadeAsTheyComeIntoViewAndARebuildKeepsThemInPlace) {
    std::vector<TTrakkorDevice> devices;
    // Every device gets a plate, so all 40 count as important and the starting filter hides none
    // of them. The names are padded to two digits, as in Tracker 01.
    for (int i = 1; i <= 40; ++i)
        devices.push_back(Device(QString::number(i), QStringLiteral("Tracker %1").arg(i, 2, 10, QChar('0')),
                                 QStringLiteral("B-AB %1").arg(i)));
    Connected(devices);
    TKXTrakkorPage& page = ShowPortal();
    const auto card = [&page](int i) { return page.findChild<TKXCard*>(QStringLiteral("device_%1").arg(i)); };
    ASSERT_NE(card(1), nullptr);
    EXPECT_EQ(card(40), nullptr) << "a card far below the view is not made";

    // Scrolled down to card 25, a rebuild (a data change) shows it where it was.
    const auto top = [&page](TKXCard* c) { return c->mapTo(page.Scroll()->Content(), QPoint(0, 0)).y(); };
    // Cards are made on the way down, so card 25 has to be approached in steps of 300. The limit
    // of 60 steps ends the loop if the card never appears.
    for (int step = 0; step < 60 && !card(25); ++step) {
        page.Scroll()->SetViewportPosition(QPointF(0, page.Scroll()->ViewportPosition().y() + 300));
        ProcessQueued();
    }
    ASSERT_NE(card(25), nullptr);
    page.Scroll()->SetViewportPosition(QPointF(0, top(card(25))));
    ProcessQueued();
    // Taken after the queue has run, when cards made by the last jump have found their place.
    const int before = top(card(25));
    Reshow(page);
    // A rebuild replaces the cards, so the card is looked up again instead of keeping the old
    // pointer.
    ASSERT_NE(card(25), nullptr);
    EXPECT_EQ(top(card(25)), before);
    EXPECT_EQ(page.Scroll()->ViewportPosition().y(), before);
}

TEST_F(TrakkorPageTest, VehicleModeShowsTheAccountDevicesOrItsOwnKey) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    Connected({Device("7", "Golf", "B-AB 123")});
    Set("trakkor.map.7", car);
    // The parameter "vehicle:" plus an id switches the page to a single vehicle. The advanced
    // section is then left out, and a link leads to the account page instead.
    TKXTrakkorPage& page = ShowPortal(ffDesktop, "vehicle:" + car);
    QStringList texts = VisibleTexts();
    EXPECT_EQ(page.Subtitle(), "Geräte-Schlüssel für Testwagen");
    EXPECT_TRUE(texts.contains("Über den Konto-Schlüssel zugeordnet: Golf"));
    EXPECT_TRUE(texts.contains("Eigener Geräte-Schlüssel"));
    EXPECT_NE(page.KeyField(), nullptr);
    EXPECT_FALSE(texts.contains("Erweitert"));
    page.SettingsLinkClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Calls.last(), "push trakkor ");

    // The vehicle's own key and its device are stored under names ending in the vehicle id, apart
    // from the account's settings. Once they exist, the line about the account's device gives way
    // to the own connection.
    Set("trakkor.vkey." + car, KKey);
    Set("trakkor.vdev." + car, DevicesToJson({Device("21", "Golf Tracker", "B-AB 123")}));
    Reshow(page);
    texts = VisibleTexts();
    EXPECT_FALSE(texts.contains("Über den Konto-Schlüssel zugeordnet: Golf"));
    EXPECT_TRUE(texts.contains("Verbunden mit Golf Tracker"));
    EXPECT_TRUE(texts.contains("Fahrten ab"));
    Screenshot("trakkor-vehicle-key-desktop");
    page.VehicleKeyRemoveClick();
    ProcessQueued();
    EXPECT_EQ(FShell.Toasts.last(), "Geräte-Schlüssel entfernt");
    EXPECT_TRUE(Get("trakkor.vkey." + car).isEmpty());
}

TEST_F(TrakkorPageTest, HostEventsRebuildOnceAndProgressOnlyMovesItsLine) {
    const QString car = AddVehicle("vt.car", ckKm, {});
    Connected({Device("7", "Golf", "B-AB 123")});
    Set("trakkor.map.7", car);
    // Two flags steer the runner from the test. It waits for hold to fall, reports progress and
    // sets progressed, then waits until the test clears progressed again. Both are atomic because
    // the runner works while the test goes on.
    std::atomic<bool> hold{true};
    std::atomic<bool> progressed{false};
    TheGpsHost().SetRunner([&](TKXStore&, TKXCloudHttp, std::function<void(const QString&)> progress,
                               std::function<bool()>, TDate) {
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        progress(QStringLiteral("Golf: 3 Fahrten"));
        progressed = true;
        while (progressed.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        TTrakkorRunResult result;
        result.Ok = true;
        result.Total.TripsNew = 3;
        return result;
    });
    TKXTrakkorPage& page = ShowPortal();
    int builds = 0;
    // The counter is attached after the page was first built, so it counts later rebuilds alone.
    page.OnRebuilt = [&builds](TKXPage*) { ++builds; };
    page.FetchClick();
    // The second click comes while the first fetch is still held. It must not start another run,
    // so there is one rebuild for the start.
    page.FetchClick();
    ProcessQueued();
    EXPECT_EQ(builds, 1);
    ASSERT_NE(page.ProgressLabel(), nullptr);
    EXPECT_TRUE(VisibleTexts().contains("Abruf läuft …"));
    hold = false;
    ASSERT_TRUE(WaitFor([&] { return progressed.load(); }, 5000));
    // The runner is still waiting here, so the text can come from the progress call alone. The
    // build count must remain 1 while the line changes.
    ASSERT_TRUE(WaitFor([&] { return page.ProgressLabel()->Text() == "Golf: 3 Fahrten"; }, 5000));
    EXPECT_EQ(builds, 1) << "progress changes only the progress line";
    // Lets the runner return its result. The end of the run causes the second rebuild and the
    // toast.
    progressed = false;
    ASSERT_TRUE(WaitFor([] { return !TheGpsHost().Running(); }, 5000));
    ProcessQueued();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(FShell.Toasts.last(), TrakkorResultText(TheGpsHost().LastResult().Total));
}

} // namespace
} // namespace kx::test
