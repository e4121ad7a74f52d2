/*
 * Pins down the kit's helpers for measuring text, attaching handlers, freeing controls and
 * queueing work. Measurements are compared with Qt's own font metrics, so they hold for whichever
 * font is loaded. The other tests split each action into what must be true at once and what may
 * happen only after FlushEvents has run the event loop, and they delete context objects to show
 * that handlers and queued work end with them.
 */
#include "ui/kit/Routines.h"

#include "core/Errors.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Theme.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace kx;
using namespace kx::test;

TEST(Routines, TextWidthInTheThemeFaces) {
    TKXTheme::LoadFonts();
    const TKXTextStyle body = TKXTheme::Body;
    const TKXTextStyle strong = TKXTheme::BodyStrong;
    const TKXTextStyle display{15, TKXTheme::Text, true, true};
    EXPECT_EQ(TextWidth("", strong), 0);
    const double regular = TextWidth("Kraftstoff", body);
    EXPECT_EQ(regular, std::ceil(QFontMetricsF(TKXTheme::Font(body)).horizontalAdvance("Kraftstoff")));
    EXPECT_GT(TextWidth("Kraftstoff", strong), regular);
    EXPECT_LT(TextWidth("Kraftstoff", display), TextWidth("Kraftstoff", strong)); // condensed
    // With line breaks the widest line counts, not the sum.
    EXPECT_EQ(TextWidth("ab\nlonger line", body), TextWidth("longer line", body));
}

TEST(Routines, TextHeightWrapsAtTwentyAtLeast) {
    TKXTheme::LoadFonts();
    const QString text = QStringLiteral("Ölwechsel mit Filter und Dichtring beim Händler");
    const TKXTextStyle body = TKXTheme::Body;
    EXPECT_EQ(TextHeight("", body, 300), 0);
    const double line = std::ceil(QFontMetricsF(TKXTheme::Font(body)).height());
    EXPECT_EQ(TextHeight("Öl", body, 300), line);
    // Widths below 20 are treated as 20, so a nearly collapsed control does not wrap into an
    // endless column.
    EXPECT_EQ(TextHeight(text, body, 10), TextHeight(text, body, 20));
    EXPECT_GT(TextHeight(text, body, 120), TextHeight(text, body, 1000));
    EXPECT_GT(TextHeight("Zeile eins\nZeile zwei", body, 1000), line);
}

TEST(Routines, ControlMayFreeItselfFromItsOwnClickHandler) {
    TKXStack stack;
    stack.SetGap(10);
    stack.SetWidth(200);
    std::vector<TKXRectangle*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* row = new TKXRectangle(&stack);
        row->SetHeight(40);
        rows.push_back(row);
    }
    // Three rows of 40 and two gaps of 10. Without the middle row it is 40 + 10 + 40 = 90, and the
    // last row moves from 100 to 50.
    EXPECT_EQ(stack.Height(), 140);
    QPointer<TKXRectangle> middle = rows[1];
    // Starts as true so that the test also fails if the handler never runs.
    bool stillListed = true;
    OnClick(middle, middle, [&](QObject* sender) {
        FreeControlLater(static_cast<QWidget*>(sender));
        // The stack lets go at once and closes the gap while the handler is still running.
        stillListed = stack.children().contains(sender);
        EXPECT_EQ(stack.Height(), 90);
        EXPECT_EQ(rows[2]->Y(), 50);
    });
    ClickCentre(middle);
    EXPECT_FALSE(stillListed);
    ASSERT_FALSE(middle.isNull()); // freed only once the event is over
    EXPECT_EQ(middle->parentWidget(), nullptr);
    FlushEvents();
    EXPECT_TRUE(middle.isNull());
    // Null is accepted and does nothing.
    FreeControlLater(nullptr);
}

TEST(Routines, HandlersRunOnlyWhileTheirContextLives) {
    TKXControl button;
    button.SetHitTest(true);
    auto* context = new QObject;
    int calls = 0;
    QObject* seen = nullptr;
    OnClick(&button, context, [&](QObject* sender) {
        ++calls;
        seen = sender;
    });
    OnClick(&button, &button, nullptr); // no handler: nothing attached
    button.Click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &button);
    // Deleting the context detaches the handler, so the next click leaves the count at 1.
    delete context;
    button.Click();
    EXPECT_EQ(calls, 1);

    // Any signal attaches the same way, and a failure stays out of Qt.
    int resized = 0;
    Listen(&button, &TKXControl::Resized, &button, [&](QObject*) {
        ++resized;
        throw std::runtime_error("kaputt");
    });
    button.SetSize(10, 10);
    EXPECT_EQ(resized, 1);
}

TEST(Routines, QueuedWorkRunsLaterOnTheMainThreadWhileItsContextLives) {
    int runs = 0;
    QueueToMain(nullptr, [&] { ++runs; });
    // Even when called on the main thread, the work waits for the event loop.
    EXPECT_EQ(runs, 0);
    FlushEvents();
    EXPECT_EQ(runs, 1);

    auto* context = new QObject;
    QueueToMain(context, [&] { ++runs; });
    // Deleted while the work is still queued, which drops it.
    delete context;
    FlushEvents();
    EXPECT_EQ(runs, 1);

    QueueToMain(nullptr, [] { throw EKXError("Fehler in später Arbeit"); }); // logged, not thrown
    FlushEvents();

    QThread* ranOn = nullptr;
    std::thread worker([&] { QueueToMain(nullptr, [&] { ranOn = QThread::currentThread(); }); });
    // Joining first guarantees that the work is queued before the events are run.
    worker.join();
    FlushEvents();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}
