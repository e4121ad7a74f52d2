// Two devices through the maker's service (its fake on 127.0.0.1), each driven through its sync page
// in turn on its own database: the computer sets up sync, the phone joins with the computer's code
// (read from a picture of the computer's QR code, then typed), both list each other, and a refuel
// saved on the computer arrives on the phone.
#include "pages/sync/SyncPage.h"

#include "core/Lang.h"
#include "core/SyncLocal.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/FakeSyncService.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/FilePick.h"
#include "ui/QrScan.h"
#include "ui/SyncHost.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class SyncTwoDevicesTest : public PageTest {
protected:
    SyncTwoDevicesTest() { RegisterSyncPageTexts(); }
    ~SyncTwoDevicesTest() override {
        ClosePage();
        TheSyncHost().Shutdown();
        SetOpenFileChooser(nullptr);
        TKXApp::FreeCurrent(); // before the phone's database goes
    }
    // The program of one device: its context and sync host on its database, talking to the fake service.
    void StartDevice(TKXStore& store) {
        ClosePage();
        TheSyncHost().Shutdown();
        TKXApp::SetCurrent(std::make_unique<TKXApp>(store));
        QString error;
        ASSERT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
        SetLanguage("de");
        SetSyncSetting(store, "sync.base_url", FService.BaseUrl());
        TheSyncHost().Start();
        ASSERT_TRUE(TheSyncHost().Active());
    }
    TKXSyncPage& ShowSync(TKXFormFactor factor) {
        TKXSyncPage& page = Show<TKXSyncPage>(factor, factor == ffMobile ? 390 : 1000);
        ProcessQueued();
        return page;
    }
    // Waits until the device has finished at least that many runs and none is going.
    static bool WaitForRuns(size_t runs) {
        return WaitFor(
            [&] { return !TheSyncHost().Status().Running && TheSyncHost().History().size() >= runs; }, 10000);
    }
    // The device rows the page shows once the host has loaded the list. A device that has just started
    // may still be busy with its first run while the list loads, so the list is asked for again until
    // it shows the expected number of devices (or ten seconds have gone).
    QStringList DeviceRows(TKXSyncPage& page, int expected) {
        QStringList titles;
        WaitFor(
            [&] {
                TheSyncHost().LoadDevices(true);
                if (!WaitFor([] { return TheSyncHost().DevicesLoad() == dlLoaded; }, 10000))
                    return false;
                page.Rebuild();
                ProcessQueued();
                titles.clear();
                for (TKXListRow* row : Visible<TKXListRow>())
                    if (row->parentWidget()->objectName() == QLatin1String("devices"))
                        titles << row->TitleLabel()->Text();
                return titles.size() == expected;
            },
            10000);
        titles.sort();
        return titles;
    }

    TFakeSyncService FService{QString(), QString()}; // takes the space the computer creates
    TTempStore FPhoneDb;
};

TEST_F(SyncTwoDevicesTest, ComputerAndPhoneShareARefuelThroughTheMakersService) {
    // The computer: set-up, its name, a refuel, and a picture of its QR code.
    StartDevice(FStore.Store());
    TKXSyncPage* page = &ShowSync(ffDesktop);
    page->SetupClick();
    ProcessQueued();
    ASSERT_TRUE(TheSyncHost().Status().Enabled);
    ASSERT_TRUE(WaitForRuns(1));
    ASSERT_TRUE(TheSyncHost().History().front().Ok) << TheSyncHost().History().front().Message.toStdString();
    page->EditNameClick();
    ProcessQueued();
    Type(page->NameField(), QString::fromUtf8("Büro-PC"));
    page->SaveNameClick();
    ASSERT_TRUE(WaitForRuns(2)); // a new name is announced at once

    const QString vehicleId = AddVehicle("vt.car", ckKm, {{"energy.diesel", euLiter, 60}});
    TKXEntry refuel;
    refuel.Kind = ekFuel;
    refuel.Date = EncodeDate(2026, 10, 13);
    refuel.CounterValue = 12500;
    refuel.HasFuel = true;
    refuel.Fuel.EnergyId = "energy.diesel";
    refuel.Fuel.Quantity = 42.5;
    refuel.Amount = Currency::Units(76);
    refuel.CategoryId = "cost.fuel.diesel";
    const QString refuelId = AddEntry(refuel).Id;
    page->SyncNowClick();
    ASSERT_TRUE(WaitForRuns(3));
    EXPECT_GT(TheSyncHost().History().front().Sent, 0);

    const QString code = TheSyncHost().Status().Code;
    page->Rebuild();
    ProcessQueued();
    const std::vector<TKXQrView*> qr = Visible<TKXQrView>();
    ASSERT_EQ(qr.size(), 1u);
    const QString picture = FData.Path() + "/qr.png";
    ASSERT_TRUE(qr.front()->grab().save(picture));

    // The phone: the code from the picture, then typed, and the join.
    StartDevice(FPhoneDb.Store());
    page = &ShowSync(ffMobile);
    SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return picture; });
    page->ScanClick();
    ASSERT_TRUE(WaitFor([] { return !QrScanBusy(); }, 10000));
    ProcessQueued();
    ASSERT_NE(page->CodeField(), nullptr);
    EXPECT_EQ(page->CodeField()->Text(), code);
    EXPECT_EQ(page->Provider(), "velteric");
    Screenshot("sync-join-scanned-phone");
    Type(page->CodeField(), "");
    Type(page->CodeField(), code);
    page->ConnectClick();
    EXPECT_EQ(FShell.Toasts.last(), "Verbunden – die Daten werden jetzt abgeglichen.");
    ASSERT_TRUE(TheSyncHost().Status().Enabled);
    ASSERT_TRUE(WaitForRuns(1));
    ASSERT_TRUE(TheSyncHost().History().front().Ok) << TheSyncHost().History().front().Message.toStdString();

    const std::optional<TKXEntry> arrived = Repo().LoadEntry(refuelId);
    ASSERT_TRUE(arrived.has_value());
    EXPECT_EQ(arrived->Kind, ekFuel);
    EXPECT_EQ(arrived->VehicleId, vehicleId);
    const std::vector<TKXFuelLine> lines = Repo().FuelLinesOf(vehicleId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines.front().Quantity, 42.5);
    EXPECT_EQ(DeviceRows(*page, 2), (QStringList{QString::fromUtf8("\u2068Büro-PC\u2069"),
                                                 QString::fromUtf8("\u2068Linux\u2069 · dieses Gerät")}));
    EXPECT_EQ(TheSyncHost().Status().Code, code);
    Screenshot("sync-active-phone");

    // The computer again: it lists the phone and may sign it out.
    StartDevice(FStore.Store());
    page = &ShowSync(ffDesktop);
    EXPECT_EQ(DeviceRows(*page, 2),
              (QStringList{QString::fromUtf8("\u2068Büro-PC\u2069 · dieses Gerät"), "\u2068Linux\u2069"}));
    int signOut = 0;
    for (TKXButton* button : Visible<TKXButton>())
        signOut += button->Caption() == QLatin1String("Abmelden") ? 1 : 0;
    EXPECT_EQ(signOut, 1);
}

} // namespace
} // namespace kx::test
