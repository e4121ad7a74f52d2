// The program's window in the phone layout with the sample data: what the floating add button leaves
// in view when a page is scrolled to its end.
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "core/Store.h"
#include "online/FuelDemo.h"
#include "pages/Pages.h"
#include "pages/entries/EntryEdit.h"
#include "pages/fuel/FuelNearby.h"
#include "pages/fuel/FuelPrices.h"
#include "pages/fuel/FuelSettings.h"
#include "pages/vehicles/VehicleEdit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Hosts.h"
#include "ui/Main.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

#include <QLineEdit>

#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {
namespace {

// Runs the complete main window on a temporary data folder with idle sync and GPS hosts and a
// fixed clock. The fixture owns the store, the app object and the window; the window needs the
// other two, so they are built before it and freed after it. Tests that start several windows
// reset FWindow and flush the events between them.
class PhoneWindowTest : public ::testing::Test {
protected:
    PhoneWindowTest() {
        // Both languages are pinned, so the German captions looked up below do not depend on the
        // machine the test runs on.
        SetLanguage(QStringLiteral("de"));
        SetSystemLanguage(QStringLiteral("de"));
        // The root is moved before the store is opened, so that the program's files land in the
        // temporary folder.
        TKXPaths::SetRootForTests(FDir.Path());
        FStore = std::make_unique<TKXStore>(FDir.File(QStringLiteral("karvex.db")));
        TKXApp::SetCurrent(std::make_unique<TKXApp>(*FStore));
        RegisterPages();
    }
    ~PhoneWindowTest() override {
        // Taken down in the reverse order of building. The flush lets work queued by the window
        // run while the app and the store still exist, and the app goes before the store because
        // it was built on a reference to it.
        FWindow.reset();
        FlushEvents();
        TKXApp::FreeCurrent();
        FStore.reset();
        TKXPaths::SetRootForTests(QString());
        SetLanguage(QStringLiteral("de"));
        SetSystemLanguage(QString());
    }
    TfrmMain& Start(const QStringList& arguments) {
        TKXMainOptions options;
        options.Arguments = arguments;
        options.SystemLanguage = QStringLiteral("de");
        options.SyncHost = &FSync;
        options.GpsHost = &FGps;
        // The new window is constructed before the assignment frees an old one. A test that wants
        // only one at a time has to reset FWindow first.
        FWindow = std::make_unique<TfrmMain>(options);
        FWindow->show();
        // Handling one event can post another, as layouts do, so a single round may leave the
        // window half arranged.
        for (int i = 0; i < 3; ++i) {
            FlushEvents();
            QCoreApplication::processEvents();
        }
        return *FWindow;
    }
    // The page of the stack's top scrolled to its end.
    TKXPage* ScrolledToEnd() {
        TKXPage* page = FWindow->TopPage();
        EXPECT_NE(page, nullptr);
        // A position far beyond any content, which the scroll box limits to its real end.
        page->Scroll()->SetViewportPosition(QPointF(0, 1e9));
        FlushEvents();
        return page;
    }
    // The lowest clickable thing of the page (a row, a link, a button), in window coordinates.
    QRect LowestPressable(TKXPage* page) {
        // Starts as a null rectangle, which the first visible item replaces; after that only an
        // item with a lower edge further down does. It stays null if the page has nothing to
        // press, and the caller checks for that.
        QRect lowest;
        for (TKXPressable* pressable : page->Body()->findChildren<TKXPressable*>()) {
            if (!pressable->isVisibleTo(page->Body()))
                continue;
            // Mapped to the window because the floating button lies outside the page's body, and
            // only shared coordinates can be compared.
            const QRect rect(pressable->mapTo(FWindow.get(), QPoint(0, 0)), pressable->size());
            if (lowest.isNull() || rect.bottom() > lowest.bottom())
                lowest = rect;
        }
        return lowest;
    }

    // Members are destroyed in reverse order, so the clock declared first stays fixed until the
    // folder, the hosts, the store and the window are gone.
    TFixedClock FClock{QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())};
    TTempDir FDir;
    TKXIdleSyncHost FSync;
    TKXIdleGpsHost FGps;
    std::unique_ptr<TKXStore> FStore;
    std::unique_ptr<TfrmMain> FWindow;
};

TEST_F(PhoneWindowTest, TheFloatingButtonLeavesTheLastRowsInView) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        // The "demo" argument supplies the sample data, without which the pages would have no last
        // rows to test.
        Start({QStringLiteral("mobile"), QStringLiteral("demo"), QStringLiteral("lang=") + lang});
        for (const char* route : {"overview", "logbook"}) {
            SCOPED_TRACE(route);
            FWindow->Navigate(QString::fromLatin1(route), QString());
            FlushEvents();
            ASSERT_TRUE(FWindow->Fab()->isVisible());
            TKXPage* page = ScrolledToEnd();
            const QRect fab(FWindow->Fab()->mapTo(FWindow.get(), QPoint(0, 0)), FWindow->Fab()->size());
            const QRect lowest = LowestPressable(page);
            ASSERT_FALSE(lowest.isNull());
            // Stricter than not overlapping: the lowest item has to end above the button's top
            // edge, even if it would fit beside it.
            EXPECT_LT(lowest.bottom(), fab.top()) << "lowest " << lowest.bottom() << ", button " << fab.top();
            SaveScreenshot(FWindow.get(), QStringLiteral(KX_SCREENSHOT_DIR),
                           QStringLiteral("phone-%1-end-%2").arg(QLatin1String(route), QLatin1String(lang)));
        }
        FWindow.reset();
        FlushEvents();
    }
}

// Scrolled to its end, the overview shows the amount of every recent entry clear of the floating
// button, on phones small and large, for each kind of vehicle of the sample data.
TEST_F(PhoneWindowTest, TheFloatingButtonLeavesEveryRecentAmountClear) {
    const QSize sizes[] = {{320, 568}, {360, 640}, {375, 667}, {390, 844},
                           {400, 860}, {412, 915}, {430, 932}};
    for (const QSize& size : sizes) {
        // Used twice, as the value of the size argument, for example "320x568", and as part of the
        // image name.
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        Start({QStringLiteral("mobile"), QStringLiteral("demo"), QStringLiteral("size=") + name});
        for (const TKXVehicle& vehicle : TKXApp::Current().Repo().Vehicles(false)) {
            SCOPED_TRACE(vehicle.Name.toStdString());
            // The vehicle is chosen before Navigate, so that the overview is built for it.
            TKXApp::Current().SetCurrentVehicleId(vehicle.Id);
            FWindow->Navigate(QStringLiteral("overview"), QString());
            FlushEvents();
            ASSERT_TRUE(FWindow->Fab()->isVisible());
            TKXPage* page = ScrolledToEnd();
            const QRect fab(FWindow->Fab()->mapTo(FWindow.get(), QPoint(0, 0)), FWindow->Fab()->size());
            // The visible part of the scroll box in window coordinates, for the check that the
            // last amount is not cut off.
            const QRect view(page->Scroll()->mapTo(FWindow.get(), QPoint(0, 0)), page->Scroll()->size());
            // The newest five entries show their amounts; a small phone scrolls the first ones away.
            const size_t recent = TKXApp::Current().Repo().NewestEntries(vehicle.Id, 5).size();
            // A vehicle may have fewer than five entries, so the expected number comes from the
            // repository. Comparing it later keeps the test from passing when no amount was found
            // at all.
            std::vector<QRect> amounts;
            for (TKXListRow* row : page->Body()->findChildren<TKXListRow*>()) {
                const TKXLabel* value = row->ValueLabel();
                // Rows without a value, with a hidden one or with one that is no euro amount are
                // no recent entries and are passed over.
                if (!value || !value->isVisibleTo(page->Body()) || !value->Text().contains(u'€'))
                    continue;
                const QRect rect(value->mapTo(FWindow.get(), QPoint(0, 0)), value->size());
                SCOPED_TRACE(value->Text().toStdString());
                // Only the label with the amount is tested, not its row, so the row may reach
                // under the button as long as the two rectangles share no pixel.
                EXPECT_FALSE(rect.intersects(fab)) << "amount " << rect.bottom() << ", button " << fab.top();
                amounts.push_back(rect);
            }
            ASSERT_EQ(amounts.size(), recent);
            // Takes the last label found as the lowest one. A vehicle without entries has none,
            // and back() must not be called on an empty list.
            if (!amounts.empty())
                EXPECT_TRUE(view.contains(amounts.back())); // the last one whole in the view
            SaveScreenshot(FWindow.get(), QStringLiteral(KX_SCREENSHOT_DIR),
                           QStringLiteral("phone-overview-end-%1-%2").arg(name, vehicle.VehicleTypeId));
        }
        FWindow.reset();
        FlushEvents();
    }
}

// An editor left with a field error (discarded) and opened again starts without any error, on the
// desktop (as a dialog or a page) and on the phone.
TEST_F(PhoneWindowTest, ANewEditorStartsWithoutTheErrorsOfTheLastOne) {
    // Counts the fields that are visible and show an error. The condition binds before the
    // question mark, so each such field adds exactly one.
    const auto errors = [](TKXPage* page) {
        int shown = 0;
        for (TKXField* field : page->findChildren<TKXField*>())
            shown += field->isVisibleTo(page) && field->ErrorShown() ? 1 : 0;
        return shown;
    };
    for (const char* mode : {"desktop", "mobile"}) {
        SCOPED_TRACE(mode);
        Start({QString::fromLatin1(mode), QStringLiteral("demo")});
        for (const char* route : {"entry_edit", "vehicle_edit"}) {
            SCOPED_TRACE(route);
            const QString param = QString::fromLatin1(route) == "entry_edit" ? "new:fuel" : "new";
            FWindow->Push(QString::fromLatin1(route), param);
            FlushEvents();
            // The same route can open as a dialog or as a page, depending on the editor and the
            // layout, so the dialog is asked for first.
            TKXPage* editor = FWindow->DialogPage() ? FWindow->DialogPage() : FWindow->TopPage();
            ASSERT_NE(editor, nullptr);
            for (TKXNumberField* number : editor->findChildren<TKXNumberField*>()) {
                number->Edit()->setText("abc");
                // QLineEdit sends textEdited only for typing by the user and not for setText, so
                // the signal is sent by hand to make the field react as if someone had typed.
                emit number->Edit()->textEdited("abc");
            }
            // Only one of the two casts succeeds, the one for the route just opened. Saving is
            // meant to fail on the "abc" values, which leaves the editor open with its errors
            // showing.
            if (auto* entry = dynamic_cast<TKXEntryEditPage*>(editor))
                entry->SaveClick();
            if (auto* vehicle = dynamic_cast<TKXVehicleEditPage*>(editor))
                vehicle->SaveClick();
            FlushEvents();
            EXPECT_GT(errors(editor), 0);
            // Drops the mark for unsaved changes, so that leaving the editor discards the input.
            editor->ClearDirty();
            if (FWindow->DialogPage())
                FWindow->CloseDialog();
            else
                FWindow->Pop();
            FlushEvents();
            // Same route and same parameter as before, so an error kept from the first editor
            // would show up here.
            FWindow->Push(QString::fromLatin1(route), param);
            FlushEvents();
            TKXPage* again = FWindow->DialogPage() ? FWindow->DialogPage() : FWindow->TopPage();
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(errors(again), 0);
            SaveScreenshot(
                FWindow.get(), QStringLiteral(KX_SCREENSHOT_DIR),
                QStringLiteral("editor-again-%1-%2").arg(QLatin1String(route), QLatin1String(mode)));
            again->ClearDirty();
            if (FWindow->DialogPage())
                FWindow->CloseDialog();
            else
                FWindow->Pop();
            FlushEvents();
        }
        FWindow.reset();
        FlushEvents();
    }
}

// The phone's fuel page without a position: "Standort festlegen" opens the settings with the position
// in view; the example place and the sample prices chosen there fill the fuel page on the way back,
// without a refresh.
TEST_F(PhoneWindowTest, TheFuelPageShowsPricesOnceTheSettingsGiveAPosition) {
    // The fuel page keeps state outside the window. It is cleared at both ends, so that this test
    // neither inherits a position nor leaves one behind.
    ResetFuelPageState();
    // Started without "demo": the page must have neither a position nor prices at first.
    Start({QStringLiteral("mobile")});
    FWindow->Navigate(QStringLiteral("fuelprices"), QString());
    FlushEvents();
    // Looks at whichever page is on top at the time of the call, so it works on the fuel page and
    // on the settings. It returns right after the click, because the click may change pages and
    // the remaining buttons of the list may be gone.
    const auto click = [this](const QString& text) {
        for (TKXButton* button : FWindow->TopPage()->Body()->findChildren<TKXButton*>())
            if (button->isVisibleTo(FWindow->TopPage()) && VisibleTexts(button).contains(text)) {
                button->Click();
                FlushEvents();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(click(QStringLiteral("Standort festlegen")));
    TKXPage* settings = FWindow->TopPage();
    // The control is found by its object name, the same constant that serves as the parameter for
    // the place.
    auto* place = settings->Body()->findChild<TKXControl*>(QString::fromLatin1(KFuelPlaceParam));
    ASSERT_NE(place, nullptr);
    // The position in the body less the scrolled distance gives the position in the view: a
    // control at 700 with 500 scrolled away sits at 200. It has to lie in the view completely, so
    // the top and the bottom edge are both checked.
    const double top =
        place->mapTo(settings->Body(), QPoint(0, 0)).y() - settings->Scroll()->ViewportPosition().y();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + place->Height(), settings->Scroll()->Height());
    SaveScreenshot(FWindow.get(), QStringLiteral(KX_SCREENSHOT_DIR), QStringLiteral("phone-settings-place"));

    ASSERT_TRUE(click(QStringLiteral("Beispielort Kassel")));
    // The switch has no key of its own here and is picked by its German label, which works because
    // the fixture pins the language.
    for (TKXSwitchField* sample : FWindow->TopPage()->Body()->findChildren<TKXSwitchField*>())
        if (sample->Label()->Text() == QStringLiteral("Beispielpreise anzeigen"))
            sample->Switch()->Click();
    FlushEvents();
    FWindow->Pop();
    // Results reach the page through the event queue and can lead to further tasks, so waiting and
    // flushing take turns several times.
    for (int round = 0; round < 4; ++round) {
        WaitForFuelTasks(10000);
        FlushEvents();
    }
    // The cast also proves that Pop led back to the fuel page and not to some other one.
    auto* fuel = dynamic_cast<TKXFuelPricesPage*>(FWindow->TopPage());
    ASSERT_NE(fuel, nullptr);
    EXPECT_TRUE(fuel->HasData());
    EXPECT_FALSE(VisibleTexts(fuel).contains(QStringLiteral("Wo soll gesucht werden?")));
    // The source line of the demo provider shows that the prices come from the samples and not
    // from a live service.
    EXPECT_TRUE(VisibleTexts(fuel).contains(TKXDemoFuelProvider().SourceText()));
    SaveScreenshot(FWindow.get(), QStringLiteral(KX_SCREENSHOT_DIR),
                   QStringLiteral("phone-fuel-after-settings"));
    // The window goes before the state is cleared, so that no open page can fill it again.
    FWindow.reset();
    FlushEvents();
    ResetFuelPageState();
}

} // namespace
} // namespace kx::test
