#include "ui/Routines.h"

#include "core/Errors.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Layout.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace kx;
using namespace kx::test;

TEST(Routines, TextWidthInTheThemeFaces) {
    TKXTheme::LoadFonts();
    EXPECT_EQ(TextWidth("", 15, true, false), 0);
    const double regular = TextWidth("Kraftstoff", 15, false, false);
    EXPECT_EQ(regular,
              std::ceil(QFontMetricsF(TKXTheme::TextFont(15, false)).horizontalAdvance("Kraftstoff")));
    EXPECT_GT(TextWidth("Kraftstoff", 15, true, false), regular);
    EXPECT_LT(TextWidth("Kraftstoff", 15, true, true), TextWidth("Kraftstoff", 15, true, false)); // condensed
    EXPECT_EQ(TextWidth("ab\nlonger line", 15, false, false), TextWidth("longer line", 15, false, false));
}

TEST(Routines, TextHeightWrapsAtTwentyAtLeast) {
    TKXTheme::LoadFonts();
    const QString text = QStringLiteral("Ölwechsel mit Filter und Dichtring beim Händler");
    EXPECT_EQ(TextHeight("", 15, false, 300), 0);
    const double line = std::ceil(QFontMetricsF(TKXTheme::TextFont(15, false)).height());
    EXPECT_EQ(TextHeight("Öl", 15, false, 300), line);
    EXPECT_EQ(TextHeight(text, 15, false, 10), TextHeight(text, 15, false, 20));
    EXPECT_GT(TextHeight(text, 15, false, 120), TextHeight(text, 15, false, 1000));
    EXPECT_GT(TextHeight("Zeile eins\nZeile zwei", 15, false, 1000), line);
}

TEST(Routines, ControlMayFreeItselfFromItsOwnClickHandler) {
    TKXStack stack;
    stack.SetGap(10);
    stack.SetWidth(200);
    std::vector<TKXRectangle*> rows;
    for (int i = 0; i < 3; ++i) {
        auto* row = new TKXRectangle(&stack);
        row->SetHeight(40);
        row->SetParent(&stack);
        rows.push_back(row);
    }
    EXPECT_EQ(stack.Height(), 140);
    QPointer<TKXRectangle> middle = rows[1];
    bool stillListed = true;
    middle->OnClick = [&](QObject* sender) {
        FreeControlLater(static_cast<QWidget*>(sender));
        // The stack lets go at once and closes the gap while the handler is still running.
        stillListed = stack.children().contains(sender);
        EXPECT_EQ(stack.Height(), 90);
        EXPECT_EQ(rows[2]->Y(), 50);
    };
    ClickCentre(middle);
    EXPECT_FALSE(stillListed);
    ASSERT_FALSE(middle.isNull()); // freed only once the event is over
    EXPECT_EQ(middle->Owner(), nullptr);
    FlushEvents();
    EXPECT_TRUE(middle.isNull());
    FreeControlLater(nullptr);
}

TEST(Routines, HandlersLiveAsLongAsTheirOwner) {
    auto* owner = new QObject;
    int calls = 0;
    QObject* seen = nullptr;
    TKXNotifyEvent handler = MakeNotifyEvent(owner, [&](QObject* sender) {
        ++calls;
        seen = sender;
    });
    QObject sender;
    handler(&sender);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &sender);
    delete owner;
    handler(&sender);
    EXPECT_EQ(calls, 1);
}

TEST(Routines, QueuedWorkRunsLaterOnTheMainThreadWhileItsContextLives) {
    int runs = 0;
    QueueToMain(nullptr, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    FlushEvents();
    EXPECT_EQ(runs, 1);

    auto* context = new QObject;
    QueueToMain(context, [&] { ++runs; });
    delete context;
    FlushEvents();
    EXPECT_EQ(runs, 1);

    QueueToMain(nullptr, [] { throw EKXError("Fehler in später Arbeit"); }); // logged, not thrown
    FlushEvents();

    QThread* ranOn = nullptr;
    std::thread worker([&] { QueueToMain(nullptr, [&] { ranOn = QThread::currentThread(); }); });
    worker.join();
    FlushEvents();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}
