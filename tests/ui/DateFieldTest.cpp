// The date field typed into, left, cleared and picked from its calendar on a page that tracks changes.
#include "ui/kit/DateField.h"
#include "core/Dates.h"
#include "core/Lang.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/KitTestSupport.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Theme.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Goes through a real key press because the field tells the user's edits from text set by code;
// QLineEdit::clear() would not count as typing.
void Erase(QLineEdit* edit) {
    edit->selectAll();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

// Runs the event loop for ms milliseconds (the calendar closes on a timer).
void Wait(int ms) {
    // Timers fire only while events are processed, so this loops in slices of at most 5 ms and
    // does not sleep.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    FlushEvents();
}

TDate Day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Gives each test a page with a fake shell, a fixed "today" and a count of change events. Shell is
// declared before Page because Page is constructed with its address, and members are built in the
// order of declaration.
class DateFieldTest : public ::testing::Test {
protected:
    // With the clock fixed at 14 December 2026, the default date of a new field and the year added
    // to a short date stay the same on every run.
    DateFieldTest() : Clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)), Page(&Shell) {
        TKXTheme::LoadFonts();
        SetLanguage("de");
    }
    // The language is global, so a test that switched to English must not leave it that way for
    // the next one.
    ~DateFieldTest() override { SetLanguage("de"); }

    // Builds the field on the given page, or on the fixture's own if there is none. The handler is
    // attached after the builder has set the value, so Changes counts from 0 for what the test
    // does.
    TKXDateField* Field(TDate value, TKXPage* page = nullptr) {
        TKXDateField* field = TKXKit::DateField((page ? page : &Page)->Body(), "Datum", value);
        OnChange(field, &Page, [this](QObject*) { ++Changes; });
        return field;
    }

    TFixedClock Clock;
    TEditorShell Shell;
    TEditPage Page;
    int Changes = 0;
};

} // namespace

TEST_F(DateFieldTest, StartsWithTheGivenDateOrEmptyWithoutAnEvent) {
    TKXDateField fresh;
    EXPECT_EQ(fresh.Value(), Day(2026, 12, 14)); // a new field shows today
    TKXDateField* field = Field(Day(2024, 4, 3));
    EXPECT_EQ(field->Edit()->text(), "03.04.2024");
    EXPECT_EQ(field->Edit()->placeholderText(), "");
    field->SetValue(0);
    EXPECT_EQ(field->Edit()->text(), "");
    EXPECT_EQ(field->Edit()->placeholderText(), "–");
    // A negative day number is stored as KNoDate, the same as no date.
    field->SetValue(-5);
    EXPECT_EQ(field->Value(), KNoDate);
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(Page.Dirty());
    EXPECT_EQ(field->Height(), 70);
}

TEST_F(DateFieldTest, TypingTakesADateAsSoonAsItReadsAsOne) {
    TKXDateField* field = Field(Day(2024, 1, 1));
    field->Edit()->clear();
    // The text grows key by key. "3" and "3." are no dates yet, but "3.4" reads as 3 April and
    // takes its year from the clock, 2026.
    Type(field->Edit(), "3");
    Type(field->Edit(), ".");
    EXPECT_EQ(Changes, 0);
    Type(field->Edit(), "4");
    EXPECT_EQ(field->Value(), Day(2026, 4, 3));
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Page.Dirty());
    EXPECT_EQ(field->Edit()->text(), "3.4"); // left as typed
    // Leaving the edit rewrites the text in the full form. Doing so earlier would change the text
    // under the user's cursor.
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Edit()->text(), "03.04.2026");
    EXPECT_EQ(Changes, 1); // the same day again changes nothing

    Erase(field->Edit());
    // There is no 31 February, so the last good value stays while the text is wrong.
    Type(field->Edit(), "31.2");
    EXPECT_EQ(field->Value(), Day(2026, 4, 3));
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Edit()->text(), "03.04.2026"); // invalid text restored
    EXPECT_EQ(Changes, 1);

    // Without empty dates, an emptied edit gets its date back on leaving.
    Erase(field->Edit());
    // The value does not follow an emptied edit, because empty dates are off unless
    // SetAllowEmpty(true) was called.
    EXPECT_EQ(field->Value(), Day(2026, 4, 3));
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Edit()->text(), "03.04.2026");
}

TEST_F(DateFieldTest, SlashFormFollowsTheLanguage) {
    SetLanguage("en");
    TKXDateField* field = Field(Day(2024, 1, 1));
    EXPECT_EQ(field->Edit()->text(), "01/01/2024");
    Erase(field->Edit());
    // With slashes English reads the month first, so 4/3/24 is 3 April 2024.
    Type(field->Edit(), "4/3/24");
    EXPECT_EQ(field->Value(), Day(2024, 4, 3));
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Edit()->text(), "04/03/2024");
    Erase(field->Edit());
    Type(field->Edit(), "4.3.24"); // a point reads day first in English too
    Focus(field->Edit(), false);
    EXPECT_EQ(field->Value(), Day(2024, 3, 4));
    EXPECT_EQ(field->Edit()->text(), "03/04/2024");
}

TEST_F(DateFieldTest, ClearButtonAndEmptyDates) {
    TKXDateField* field = Field(Day(2024, 4, 3));
    EXPECT_FALSE(field->ClearButton()->Visible());
    field->SetAllowEmpty(true);
    EXPECT_TRUE(field->ClearButton()->Visible());
    Erase(field->Edit());
    EXPECT_EQ(field->Value(), KNoDate); // at once, not only on leaving
    EXPECT_FALSE(field->ClearButton()->Visible());
    EXPECT_EQ(Changes, 1);

    // Setting a value by code raises no event, so the step from 1 to 2 below comes from the button
    // alone.
    field->SetValue(Day(2024, 4, 3));
    field->ClearButton()->Click();
    EXPECT_EQ(field->Value(), KNoDate);
    EXPECT_EQ(field->Edit()->placeholderText(), "–");
    EXPECT_EQ(Changes, 2);
    field->ClearButton()->Click(); // already empty
    EXPECT_EQ(Changes, 2);
}

TEST_F(DateFieldTest, CalendarCommitsAfterItsDelayAndTheBackdropCancels) {
    TKXControl window;
    window.SetSize(800, 600);
    auto* page = new TEditPage(&Shell);
    // The window takes over the page and frees it, with its field, at the end of the test, while
    // the fixture's shell is still alive.
    page->SetParent(&window);
    window.show();
    TKXDateField* field = Field(Day(2024, 4, 3), page);
    FlushEvents();

    field->CalendarButton()->Click();
    TKXRectangle* backdrop = field->Overlay();
    ASSERT_NE(backdrop, nullptr);
    // The backdrop hangs on the outermost control, not on the page, so it covers everything in the
    // window.
    EXPECT_EQ(backdrop->parentWidget(), &window);
    EXPECT_EQ(backdrop->Bounds(), QRectF(0, 0, 800, 600));
    EXPECT_EQ(backdrop->Fill(), TKXTheme::Scrim);
    QCalendarWidget* calendar = field->Calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 4, 3));
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
    auto* panel = qobject_cast<TKXRectangle*>(calendar->parentWidget());
    ASSERT_NE(panel, nullptr);
    // The 340 by 330 panel is centred in the window: (800 - 340) / 2 = 230 and (600 - 330) / 2 =
    // 135.
    EXPECT_EQ(panel->Bounds(), QRectF(230, 135, 340, 330));
    field->CalendarButton()->Click(); // already open
    EXPECT_EQ(field->Overlay(), backdrop);

    ClickAt(panel, QPointF(5, 5)); // the panel's margin
    // Waits past the closing delay; a click that wrongly closed the calendar would have removed
    // the overlay by then.
    Wait(60);
    EXPECT_EQ(field->Overlay(), backdrop);
    EXPECT_TRUE(backdrop->Visible());

    ClickAt(backdrop, QPointF(10, 10));
    EXPECT_FALSE(backdrop->Visible()); // hidden at once, freed after the delay
    Wait(60);
    EXPECT_EQ(field->Overlay(), nullptr);
    EXPECT_EQ(Changes, 0);

    field->CalendarButton()->Click();
    // setSelectedDate() emits no clicked signal, so the test emits it by hand to stand for the
    // user's click.
    field->Calendar()->setSelectedDate(QDate(2024, 4, 3));
    emit field->Calendar()->clicked(QDate(2024, 4, 3)); // the day already set
    Wait(60);
    EXPECT_EQ(field->Overlay(), nullptr);
    EXPECT_EQ(Changes, 0);

    field->CalendarButton()->Click();
    field->Calendar()->setSelectedDate(QDate(2024, 5, 17));
    emit field->Calendar()->clicked(QDate(2024, 5, 17));
    // The pick is taken over only when the delay has passed, so code that reads the value straight
    // after the click still sees the old date.
    EXPECT_EQ(field->Value(), Day(2024, 4, 3)); // not yet: the calendar is still in its own event
    Wait(60);
    EXPECT_EQ(field->Value(), Day(2024, 5, 17));
    EXPECT_EQ(field->Edit()->text(), "17.05.2024");
    EXPECT_EQ(Changes, 1);
    // The page that holds the field becomes dirty, although the counting handler was registered
    // with the fixture's Page.
    EXPECT_TRUE(page->Dirty());
}

TEST_F(DateFieldTest, EnglishCalendarStartsOnSunday) {
    SetLanguage("en");
    TKXControl window;
    window.SetSize(400, 700);
    auto* page = new TEditPage(&Shell);
    page->SetParent(&window);
    TKXDateField* field = Field(KNoDate, page);
    field->CalendarButton()->Click();
    ASSERT_NE(field->Calendar(), nullptr);
    EXPECT_EQ(field->Calendar()->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(field->Calendar()->selectedDate(), QDate(2026, 12, 14)); // no date: today
    // Deletes the field while its calendar is still open. The backdrop is a child of the window,
    // not of the field, so Qt's parent rule alone would leave it behind.
    delete field;                                                      // the backdrop goes with the field
    FlushEvents();
    EXPECT_TRUE(window.findChildren<TKXRectangle*>(Qt::FindDirectChildrenOnly).isEmpty());
}
