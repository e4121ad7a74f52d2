/*
 * Drives the main window's chrome (side bar, page head, sync button, phone bars and touch
 * handling) through its public accessors and compares what it shows with data the test has
 * written. A test usually saves vehicles first, opens the window with StartChrome, then changes
 * something and reads rows, tabs, texts or the page stack back. Writes to the repository are
 * announced by hand with Changed, and Flush lets queued work run before the checks. Sync states
 * come from a fake host owned by the fixture, and the clock is fixed so that due dates and
 * "minutes ago" texts stay constant.
 */
#include "catalog/App.h"
#include "core/Clock.h"
#include "core/Lang.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MainTouch.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// The same day the ShellChrome constructor fixes the clock to. Reminders are dated relative to
// this constant while the window reckons from the clock, so the two must be changed together.
const TDate KToday = EncodeDate(2026, 5, 10);

// A sync host whose state the test sets; it tells its listeners like the real host.
class TChromeSyncHost : public TFakeSyncHost {
public:
    bool Active() override { return IsActive; }
    TKXSyncStatus Status() override { return State; }
    // Keeps one listener at a time: a second registration would replace the first, and both would
    // get the handle 7.
    int AddListener(TKXSyncListener listener) override {
        Listener = std::move(listener);
        return 7;
    }
    // Answers only to the handle AddListener gave out. Clearing the listener matters because it
    // may refer to a window that is being destroyed, and Tell would otherwise still call it.
    void RemoveListener(int handle) override {
        if (handle == 7)
            Listener = nullptr;
    }
    // Calls the listener directly, before returning. Changing IsActive or State alone notifies
    // nobody, so a test sets those first and then calls this.
    void Tell(TKXSyncEvent event) {
        if (Listener)
            Listener(event);
    }
    bool IsActive = false;
    TKXSyncStatus State;
    TKXSyncListener Listener;
};

// A page with header actions: its parameter is the number of secondary actions; one primary "check"
// action follows. Clicks are counted.
class TActionsPage : public TKXPage {
public:
    using TKXPage::TKXPage;
    QString Title() const override { return QStringLiteral("Aktionen"); }
    // Clears the earlier actions first, so that building the page again does not double them. The
    // parameter "3" gives three outline buttons plus the primary one, four in all; an empty
    // parameter converts to 0 and leaves just the primary.
    void BuildContent() override {
        ClearHeaderActions();
        const int secondary = Param().toInt();
        for (int i = 0; i < secondary; ++i)
            AddHeaderAction(
                "file", QStringLiteral("Als PDF exportieren %1").arg(i), [this](QObject*) { ++Clicks; },
                TKXTheme::OutlineButton);
        AddHeaderAction(
            "check", QStringLiteral("Speichern"), [this](QObject*) { ++Clicks; }, TKXTheme::PrimaryButton);
    }
    int Clicks = 0;
};

// A long list of clickable rows with a text input at its top.
class TListPage : public TKXPage {
public:
    using TKXPage::TKXPage;
    QString Title() const override { return QStringLiteral("Liste"); }
    // Forty rows of 60 make 2400 of content, far more than the 860 high phone window, so the page
    // can really be scrolled. The input is a plain Qt widget and is shown explicitly, because a
    // child added to an already visible parent stays hidden until then.
    void BuildContent() override {
        Input = new QLineEdit(FBody);
        Input->show();
        for (int i = 0; i < 40; ++i) {
            auto* row = new TKXPressable(FBody);
            row->SetHeight(60);
            OnClick(row, this, [this](QObject*) { ++Clicks; });
            Rows.push_back(row);
        }
    }
    QLineEdit* Input = nullptr;
    std::vector<TKXPressable*> Rows;
    int Clicks = 0;
};

// The constructor of the fixture runs for each test, but the static initialiser runs once per
// process, so the routes are registered a single time.
void RegisterChromePages() {
    static const bool done = [] {
        RegisterPage("t_actions", [](QWidget* parent) { return new TActionsPage(parent); });
        RegisterPage("t_list", [](QWidget* parent) { return new TListPage(parent); });
        return true;
    }();
    Q_UNUSED(done);
}

// Adds the controllable sync host, the fixed clock and helpers that find chrome parts by object
// name. The base constructor has already set up language, store and application when this one
// runs.
class ShellChrome : public ShellTest {
protected:
    ShellChrome() {
        RegisterChromePages();
        TKXClock::Fix(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
    }
    ~ShellChrome() override {
        // FHost is a member of this class and is destroyed before the base destructor runs. The
        // window was given a pointer to it, so leaving the closing to the base would let the
        // window outlive its host. The base closes again afterwards, which then finds no window.
        CloseWindow(); // before the host below goes
        TKXClock::Reset();
    }

    TfrmMain& StartChrome(const QStringList& arguments = {}) { return Start(arguments, &FHost); }
    // AddVehicle saves a car, so the type and plate are written in a second step on the loaded
    // record. Nothing is announced here: with a window already open, the caller has to follow with
    // Changed(chVehicles) and Flush before the chrome can be expected to show the vehicle.
    QString AddTyped(const QString& name, const QString& type) {
        const QString id = AddVehicle(name);
        std::optional<TKXVehicle> vehicle = TKXApp::Current().Repo().LoadVehicle(id);
        vehicle->VehicleTypeId = type;
        vehicle->Plate = QStringLiteral("B-KX 1");
        TKXApp::Current().Repo().Save(*vehicle);
        return id;
    }
    // A done reminder gets today as its completion date, an open one KNoDate. A deleted one is
    // saved first and then removed through the repository, so it takes the same path as a real
    // deletion.
    void AddReminder(const QString& vehicleId, TDate due, bool done = false, bool deleted = false) {
        TKXReminder reminder;
        reminder.VehicleId = vehicleId;
        reminder.Title = QStringLiteral("HU");
        reminder.DueDate = due;
        reminder.DoneAt = done ? KToday : KNoDate;
        TKXApp::Current().Repo().Save(reminder);
        if (deleted)
            TKXApp::Current().Repo().DeleteReminder(reminder.Id);
    }
    // Rows are found by object name: "side:" followed by the route, or by "v:" and the id for a
    // vehicle. Answers nullptr when there is no such row, which the tests use to check absence.
    TKXPressable* SideRow(const QString& route) const {
        return Window().SideStack()->findChild<TKXPressable*>(QStringLiteral("side:") + route);
    }
    // The fill of the due marker in a vehicle's row. 0 means that no dot was found, and also that
    // the row itself is missing.
    QRgb DotOf(const QString& vehicleId) const {
        TKXPressable* row = SideRow("v:" + vehicleId);
        auto* dot = row ? row->findChild<TKXRectangle*>("dot") : nullptr;
        return dot ? dot->Fill() : 0;
    }
    // Reads the direct children in their order and cuts the four characters of "tab:" from the
    // object name, so "tab:stats" becomes "stats". Visibility is judged relative to the bar, so
    // the result does not depend on whether the bar itself is on screen.
    QStringList TabRoutes(QWidget* bar) const {
        QStringList routes;
        for (QObject* child : bar->children()) {
            if (auto* tab = qobject_cast<TKXPressable*>(child); tab && tab->isVisibleTo(bar))
                routes << tab->objectName().mid(4);
        }
        return routes;
    }
    TfrmMain& Window() const { return *FWindow; }

    TChromeSyncHost FHost;
};

} // namespace

TEST_F(ShellChrome, SideBarFollowsTheDatabase) {
    const QString golf = AddTyped("Golf", "vt.car");
    StartChrome();
    EXPECT_EQ(SideRow("fleet"), nullptr); // one vehicle only
    ASSERT_NE(SideRow("v:" + golf), nullptr);
    EXPECT_TRUE(SideRow("v:" + golf)->Selected());

    const QString polo = AddTyped("Polo", "vt.car");
    const QString vespa = AddTyped("Vespa", "vt.scooter");
    const QString fendt = AddTyped("Fendt", "vt.tractor");
    // The dates sit on both sides of the limits: 30 days ahead still gets a dot, 31 days does not,
    // and one day overdue gets the stronger colour. The tractor's two reminders are overdue, but
    // one is done and the other deleted, so neither may count.
    AddReminder(golf, KToday + 30);
    AddReminder(polo, KToday - 1);
    AddReminder(vespa, KToday + 31);
    AddReminder(fendt, KToday - 5, /*done=*/true);
    AddReminder(fendt, KToday - 5, /*done=*/false, /*deleted=*/true);
    TKXApp::Current().Changed(chVehicles);
    Flush();
    EXPECT_NE(SideRow("fleet"), nullptr);
    EXPECT_EQ(DotOf(golf), TKXTheme::Action);
    EXPECT_EQ(DotOf(polo), TKXTheme::DueStrong);
    EXPECT_EQ(DotOf(vespa), 0u);
    EXPECT_EQ(DotOf(fendt), 0u);
    // Texts come in tree order, so comparing positions checks the grouping: the car heading, a car
    // below it, then the headings for two-wheelers and farm machines.
    const QStringList texts = VisibleTexts(Window().SideStack());
    EXPECT_LT(texts.indexOf("PKW"), texts.indexOf("Polo"));
    EXPECT_LT(texts.indexOf("Polo"), texts.indexOf("ZWEIRAD"));
    EXPECT_LT(texts.indexOf("ZWEIRAD"), texts.indexOf("LANDTECHNIK"));

    // A vehicle row makes its vehicle current; a detail page gives way to the overview.
    Window().Push("t_page", QString());
    ClickCentre(SideRow("v:" + polo));
    Flush();
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), polo);
    EXPECT_EQ(Stack(), QStringList({"overview"}));
    EXPECT_TRUE(SideRow("v:" + polo)->Selected());
    ClickCentre(SideRow("settings"));
    Flush();
    EXPECT_EQ(Stack(), QStringList({"settings"}));
    EXPECT_FALSE(SideRow("v:" + polo)->Selected());
}

TEST_F(ShellChrome, PageHeadShowsVehicleTabsOnlyOnVehicleRoots) {
    AddTyped("Golf", "vt.car");
    StartChrome();
    EXPECT_TRUE(Window().Tabs()->Visible());
    EXPECT_FALSE(Window().PageHeadBack()->Visible());
    EXPECT_EQ(Window().PageHeadTitle()->Text(), "Golf");
    EXPECT_EQ(Window().PageHeadMeta()->Text(), "Pkw · B-KX 1");
    EXPECT_NE(Window().PageHeadAvatar(), nullptr);
    EXPECT_EQ(TabRoutes(Window().Tabs()),
              QStringList({"overview", "logbook", "stats", "deadlines", "vehicle", "tires"}));

    Window().Push("t_page", QString());
    EXPECT_FALSE(Window().Tabs()->Visible());
    EXPECT_TRUE(Window().PageHeadBack()->Visible());
    EXPECT_EQ(Window().PageHeadTitle()->Text(), "t_page");
    EXPECT_EQ(Window().PageHead()->Height(), 74);

    Window().Navigate("settings", QString());
    // No page is registered for this route here, so a placeholder stands in with its own title. It
    // is a root page but not one of the vehicle pages, hence no tabs.
    EXPECT_FALSE(Window().Tabs()->Visible());
    EXPECT_EQ(Window().PageHeadTitle()->Text(), "In Vorbereitung");

    Window().Navigate("t_page", QString());
    // TitleText is a plain field and changing it notifies nobody; Rebuild makes the head take up
    // the empty title. Without a title the head shrinks from 74 to 30.
    TopTestPage()->TitleText.clear();
    TopTestPage()->Rebuild();
    EXPECT_EQ(Window().PageHead()->Height(), 30);

    // A boat has no tyres.
    const QString boat = AddTyped("Möwe", "vt.boat");
    // The current vehicle is switched before navigating, so the logbook opens for the boat and its
    // tab row is made without "tires".
    TKXApp::Current().SetCurrentVehicleId(boat);
    Window().Navigate("logbook", QString());
    EXPECT_EQ(TabRoutes(Window().Tabs()),
              QStringList({"overview", "logbook", "stats", "deadlines", "vehicle"}));
    ClickCentre(Window().Tabs()->findChild<TKXPressable*>("tab:stats"));
    Flush();
    EXPECT_EQ(Stack(), QStringList({"stats"}));
}

TEST_F(ShellChrome, HeadActionsOverflowWhenSpaceIsShort) {
    StartChrome();
    // Three secondary actions and the primary make four buttons, and at the window's initial width
    // all of them fit without an overflow button. Searching direct children only keeps nested
    // buttons out of the count.
    Window().Navigate("t_actions", "3");
    auto* page = static_cast<TActionsPage*>(Window().TopPage());
    EXPECT_EQ(Window().HeadMore(), nullptr);
    EXPECT_EQ(Window().PageHeadActions()->findChildren<TKXButton*>(Qt::FindDirectChildrenOnly).size(), 4);

    // At 900 wide the three secondary actions fold into one overflow button without a caption,
    // while the primary keeps its own. The layout has to settle through Flush before the buttons
    // are read.
    Window().SetSize(900, 700);
    Flush();
    ASSERT_NE(Window().HeadMore(), nullptr);
    const auto shown = Window().PageHeadActions()->findChildren<TKXButton*>(Qt::FindDirectChildrenOnly);
    QStringList captions;
    for (TKXButton* button : shown)
        captions << button->Caption();
    EXPECT_EQ(captions, QStringList({"", "Speichern"})); // the overflow button and the primary action
    ClickButton(Window().PageHeadActions(), "Speichern");
    EXPECT_EQ(page->Clicks, 1);

    // Still at 900 wide: one secondary and the primary fit, so the overflow depends on the space
    // the actions need and not on the width alone.
    Window().Navigate("t_actions", "1");
    EXPECT_EQ(Window().HeadMore(), nullptr);
}

TEST_F(ShellChrome, ChangesFollowTheVehicles) {
    const QString golf = AddTyped("Golf", "vt.car");
    StartChrome();
    ASSERT_EQ(Stack(), QStringList({"overview"}));
    // Removing the last vehicle replaces the overview with the welcome page, and adding one brings
    // the overview back. That swap happens here because a root page is on top; below, an open
    // detail page prevents it.
    TKXApp::Current().Repo().DeleteVehicle(golf);
    TKXApp::Current().Changed(chVehicles);
    Flush();
    EXPECT_EQ(Stack(), QStringList({"welcome"}));

    const QString polo = AddTyped("Polo", "vt.car");
    TKXApp::Current().Changed(chVehicles);
    Flush();
    EXPECT_EQ(Stack(), QStringList({"overview"}));

    // With a detail page open the stack stays; only the top page refreshes.
    Window().Push("t_page", QString());
    // Counted after the push, so that only notifications from the changes below are measured: one
    // for the deleted vehicle, a second for the contacts.
    const int changes = TopTestPage()->DataChanges;
    TKXApp::Current().Repo().DeleteVehicle(polo);
    TKXApp::Current().Changed(chVehicles);
    Flush();
    EXPECT_EQ(Stack(), QStringList({"overview", "t_page"}));
    EXPECT_EQ(TopTestPage()->DataChanges, changes + 1);

    // A contacts change leaves the side bar alone; an entries change that changes nothing it shows
    // keeps its rows; a vehicles change makes them again.
    QPointer<QObject> firstRow = Window().SideStack()->children().value(0);
    // A QPointer turns null when its object is deleted, which shows whether the rows were kept or
    // made anew. It is also null if the side bar was empty, so this is checked before relying on
    // it.
    ASSERT_TRUE(firstRow);
    TKXApp::Current().Changed(chContacts);
    Flush();
    EXPECT_TRUE(firstRow);
    EXPECT_EQ(TopTestPage()->DataChanges, changes + 2);
    TKXApp::Current().Changed(chEntries);
    Flush();
    EXPECT_TRUE(firstRow);
    TKXApp::Current().Changed(chVehicles);
    Flush();
    EXPECT_FALSE(firstRow);
}

TEST_F(ShellChrome, LanguageToggleRewritesTheChrome) {
    AddTyped("Golf", "vt.car");
    StartChrome();
    // The caption of the toggle is the same in both languages, so the second click below finds the
    // button by the same text. The language is global state; the base destructor sets it back to
    // German for the next test.
    ClickButton(Window().Header(), "DE | EN");
    EXPECT_TRUE(IsEnglish());
    EXPECT_EQ(TKXApp::Current().Setting("language"), "en");
    const QStringList header = VisibleTexts(Window().Header());
    EXPECT_TRUE(header.contains("Costs, Maintenance & Fuel"));
    EXPECT_TRUE(header.contains("New entry"));
    EXPECT_TRUE(VisibleTexts(Window().SideStack()).contains("All vehicles"));
    EXPECT_TRUE(VisibleTexts(Window().Tabs()).contains("Vehicle data"));
    ClickButton(Window().Header(), "DE | EN");
    EXPECT_FALSE(IsEnglish());
    EXPECT_TRUE(VisibleTexts(Window().Header()).contains("Neuer Eintrag"));
}

TEST_F(ShellChrome, SyncButtonShowsTheHostsState) {
    AddTyped("Golf", "vt.car");
    StartChrome();
    // The indicator is refreshed every 30 seconds, besides the host's own status events.
    const QTimer* timer = Window().SyncTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(Window().SyncButton()->Visible()); // not set up on this device
    // Width of the button's parent while the button is hidden. Showing the button must widen it by
    // 50, and hiding it again at the end must give that back.
    const double narrow = Window().SyncButton()->parentWidget()->width();

    // One host state and what the button must show for it. Dot 0 stands for a hidden dot, whose
    // fill is then not compared.
    struct TRow {
        const char* Name;
        bool Enabled;
        bool Running;
        const char* State;
        QString Icon;
        QRgb Dot; // 0: hidden
        bool Spins;
        QString Hint;
    };
    const TRow rows[] = {
        {"synced", true, false, "ok", "sync", TKXTheme::GoodStrong, false,
         "Alles synchronisiert · Zuletzt synchronisiert: vor 10 Min."},
        {"running", true, true, "running", "sync", 0, true, "Synchronisiere …"},
        {"offline", true, false, "error", "sync", TKXTheme::Action, false,
         "Gerade keine Verbindung · Zuletzt synchronisiert: vor 10 Min."},
        {"sign-in", true, false, "auth", "sync", TKXTheme::DueStrong, false,
         "Anmeldung nötig · Zuletzt synchronisiert: vor 10 Min."},
        {"switched off", false, false, "off", "cloud", 0, false, "Synchronisation – nicht eingerichtet"},
    };
    // All rows run on the same window, so each state must also undo the one before: "running"
    // hides the dot of "synced" and starts the icon turning, "offline" stops it again. Since
    // IsActive stays true, the button remains visible even in "switched off", where just the icon
    // and hint change.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        FHost.IsActive = true;
        FHost.State.Enabled = row.Enabled;
        FHost.State.Running = row.Running;
        FHost.State.State = SyncStateOf(row.State);
        // 600 seconds before the fixed clock, which gives the "vor 10 Min." in the hints. While
        // syncing or switched off the hint leaves the time out.
        FHost.State.LastOk = TKXClock::NowUtc().addSecs(-600).toString("yyyy-MM-ddTHH:mm:ssZ");
        FHost.Tell(seStatus);
        EXPECT_TRUE(Window().SyncButton()->Visible());
        EXPECT_EQ(Window().SyncButton()->parentWidget()->width(), narrow + 50);
        EXPECT_EQ(Window().SyncIcon()->Icon(), row.Icon);
        EXPECT_EQ(Window().SyncDot()->Visible(), row.Dot != 0);
        if (row.Dot) {
            EXPECT_EQ(Window().SyncDot()->Fill(), row.Dot);
        }
        EXPECT_EQ(Window().SyncAnimation()->state() == QAbstractAnimation::Running, row.Spins);
        EXPECT_EQ(Window().SyncButton()->toolTip(), row.Hint);
    }
    EXPECT_EQ(Window().SyncIcon()->RotationAngle(), 0); // stopped upright

    // Progress and device events leave it alone; the timer's refresh picks the state up.
    FHost.IsActive = false;
    // The host is inactive by now, but a progress event does not make the window look at that, so
    // the button stays. The refresh is then called directly instead of waiting 30 seconds for the
    // timer.
    FHost.Tell(seProgress);
    EXPECT_TRUE(Window().SyncButton()->Visible());
    Window().UpdateSyncIndicator();
    EXPECT_FALSE(Window().SyncButton()->Visible());
    EXPECT_EQ(Window().SyncButton()->parentWidget()->width(), narrow);
}

TEST_F(ShellChrome, DatabaseNotOpenLeavesTheSideBarEmptyAndSyncHidden) {
    // The file is spoilt before the window starts, since the database is opened at start. The host
    // reports itself active, so a hidden sync button can be put down to the database and not to
    // sync being absent.
    BreakDatabase();
    FHost.IsActive = true;
    StartChrome();
    EXPECT_EQ(Stack(), QStringList({"welcome"}));
    EXPECT_TRUE(Window().SideStack()->findChildren<TKXControl*>().isEmpty());
    EXPECT_FALSE(Window().SyncButton()->Visible());
}

// ---- phone ----

TEST_F(ShellChrome, PhoneBarsFollowThePage) {
    AddTyped("Golf", "vt.car");
    StartChrome({"mobile"});
    // Finds the highlighted tab by the fill of its pill and reads the route from the parent's
    // object name, less the "tab:" prefix. Empty when no tab is highlighted, as on the welcome
    // page.
    const auto activeTab = [&] {
        for (TKXRectangle* pill : Window().TabBar()->findChildren<TKXRectangle*>()) {
            if (pill->Fill() == TKXTheme::SelectedFill)
                return pill->parentWidget()->objectName().mid(4);
        }
        return QString();
    };
    EXPECT_EQ(Window().Header(), nullptr);
    EXPECT_TRUE(Window().AppBar()->Visible());
    EXPECT_FALSE(Window().AppBarBack()->Visible());
    EXPECT_TRUE(Window().TabBar()->Visible());
    EXPECT_EQ(activeTab(), "overview");
    EXPECT_TRUE(Window().Fab()->Visible());
    // The button lands at 322, 710 with a size of 60. That leaves 18 to the right edge of a 400
    // wide window and 18 above the lowest 72 of its 860 height.
    EXPECT_EQ(Window().Fab()->Bounds(), QRectF(400 - 78, 860 - 72 - 78, 60, 60));

    // Four actions: the primary as an icon and a "more" icon; the floating button goes with the tabs.
    Window().Push("t_actions", "3");
    EXPECT_TRUE(Window().AppBarBack()->Visible());
    EXPECT_FALSE(Window().TabBar()->Visible());
    EXPECT_FALSE(Window().Fab()->Visible());
    Flush();
    const auto icons = [&] {
        QStringList names;
        for (TKXIcon* icon : Window().AppBarActions()->findChildren<TKXIcon*>())
            names << icon->Icon();
        return names;
    };
    EXPECT_EQ(icons(), QStringList({"more", "check"}));
    EXPECT_EQ(Window().AppBarActions()->Width(), 88);
    auto* page = static_cast<TActionsPage*>(Window().TopPage());
    // The primary action comes last in the child order, as the icon list above shows, so the last
    // pressable is "check".
    ClickCentre(Window().AppBarActions()->findChildren<TKXPressable*>().last());
    Flush();
    EXPECT_EQ(page->Clicks, 1);
    // Two secondary actions and the primary make three icons, which fit without a "more" icon.
    // With the four actions before, the secondary ones were folded.
    Window().Push("t_actions", "2");
    Flush();
    EXPECT_EQ(icons(), QStringList({"file", "file", "check"}));

    Window().Navigate("settings", QString());
    EXPECT_EQ(activeTab(), "more");
    EXPECT_FALSE(Window().Fab()->Visible());
    Window().Navigate("logbook", QString());
    EXPECT_TRUE(Window().Fab()->Visible());
    Window().Navigate("welcome", QString());
    EXPECT_EQ(activeTab(), "");
}

TEST_F(ShellChrome, PhoneTapClicksWhileDragAndScrollDoNot) {
    AddTyped("Golf", "vt.car");
    StartChrome({"mobile"});
    Window().Navigate("t_list", QString());
    auto* page = static_cast<TListPage*>(Window().TopPage());
    auto* filter = Window().findChild<TKXTouchFilter*>();
    ASSERT_NE(filter, nullptr);
    TKXPressable* row = page->Rows[2];
    const QPointF at(40, 30);

    ClickAt(row, at);
    Flush();
    EXPECT_EQ(page->Clicks, 1);

    // A press is held back until it is clear whether it is a tap or the start of a scroll. The
    // pointer moves 20 down and returns to where it began, so it is the movement in between that
    // cancels the click, not the place of the release.
    MouseTo(row, QEvent::MouseButtonPress, at);
    EXPECT_TRUE(filter->Pending());
    EXPECT_FALSE(row->Pressed()); // held back
    MouseTo(row, QEvent::MouseMove, at + QPointF(0, 20));
    MouseTo(row, QEvent::MouseButtonRelease, at);
    Flush();
    EXPECT_EQ(page->Clicks, 1);

    // Here the pointer stays still but the content moves by 5 under it. That cancels the click
    // too, so the count remains at 1.
    MouseTo(row, QEvent::MouseButtonPress, at);
    page->Scroll()->SetViewportPosition(QPointF(0, 5));
    MouseTo(row, QEvent::MouseButtonRelease, at);
    Flush();
    EXPECT_EQ(page->Clicks, 1);

    // A focused text input takes its press at once.
    QApplication::setActiveWindow(&Window());
    // A widget reports focus only inside an active window, which is why the window is activated
    // first. The asserts below confirm the focus, since the check on the press means nothing
    // without it.
    page->Input->setFocus();
    Flush();
    ASSERT_TRUE(page->Input->isVisible());
    ASSERT_TRUE(page->Input->hasFocus());
    MouseTo(page->Input, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_FALSE(filter->Pending());
    MouseTo(page->Input, QEvent::MouseButtonRelease, QPointF(5, 5));
    // The scroll bar is dragged directly and is recognised as such, while an ordinary row is not.
    EXPECT_TRUE(TKXTouchFilter::HandlesOwnDragging(page->ScrollBar(), &Window()));
    EXPECT_FALSE(TKXTouchFilter::HandlesOwnDragging(row, &Window()));
}

// The chrome with a few vehicles of several kinds, a due reminder, a farm tank and sync set up, on
// both form factors in both languages. The images stay in the build's screenshot folder.
TEST_F(ShellChrome, ScreenshotsWithAFewVehicles) {
    const QString golf = AddTyped("Golf Variant", "vt.car");
    const QString vespa = AddTyped("Vespa GTS", "vt.scooter");
    const QString fendt = AddTyped("Fendt 724", "vt.tractor");
    AddTyped("Anhänger", "vt.trailer_light");
    // One overdue and one upcoming reminder, so that both dot colours appear in the images.
    AddReminder(vespa, KToday - 3);
    AddReminder(fendt, KToday + 12);
    TKXFarmTank tank;
    tank.Name = QStringLiteral("Hoftank");
    TKXApp::Current().Repo().Save(tank);
    TKXApp::Current().SetCurrentVehicleId(golf);
    FHost.IsActive = true;
    FHost.State.Enabled = true;
    FHost.State.State = TKXSyncState::ssOk;
    FHost.State.LastOk = TKXClock::NowUtc().addSecs(-300).toString("yyyy-MM-ddTHH:mm:ssZ");
    struct TRow {
        const char* Name;
        QStringList Arguments;
        const char* Subtitle; // desktop header, or the phone's tab caption
    };
    const TRow rows[] = {
        {"chrome-desktop-de", {"lang=de"}, "Kosten, Wartung & Tanken"},
        {"chrome-desktop-en", {"lang=en"}, "Costs, Maintenance & Fuel"},
        {"chrome-phone-de", {"mobile", "lang=de"}, "Übersicht"},
        {"chrome-phone-en", {"mobile", "lang=en"}, "Overview"},
    };
    // A new window is made for each row because form factor and language are start arguments.
    // CloseWindow ends the round, and the reference to the window must not be used after it.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TfrmMain& window = StartChrome(row.Arguments);
        const bool phone = row.Arguments.contains("mobile");
        window.Navigate("overview", QString());
        Flush();
        const QImage image = Screenshot(row.Name);
        EXPECT_TRUE(VisibleTexts(&window).contains(row.Subtitle));
        // The phone form has no header, so these checks would use a null pointer there. The image
        // is measured in device pixels and the header in logical units: at a ratio of 2, the
        // middle of a 1000 wide header is pixel 1000.
        if (!phone) {
            EXPECT_TRUE(window.SyncButton()->Visible());
            EXPECT_EQ(image.pixel(int(window.Header()->Width() / 2 * image.devicePixelRatio()), 2),
                      TKXTheme::Brand);
        }
        window.Push("t_actions", "3");
        Flush();
        Screenshot(QString(row.Name) + "-detail");
        CloseWindow();
    }
}
