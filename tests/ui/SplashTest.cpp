/*
 * Checks the bar width and the remaining display time as plain functions, then takes the single
 * splash window through show, progress and close. The window, its label and its bar are reached
 * through global accessors, which return null while no splash exists.
 */
#include "ui/Splash.h"
#include "tests/support/WidgetTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kx;

TEST(Splash, BarWidthFollowsTheClampedFraction) {
    struct TRow {
        const char* Name;
        double Fraction;
        double Width;
    };
    // The fraction is clamped to 0..1 and the width never falls below 20: 0.01 of 544 would be
    // 5.44 and becomes 20, while 0.35 gives 190.4.
    const TRow rows[] = {
        {"negative", -0.5, 20}, {"zero", 0, 20},   {"tiny", 0.01, 20},      {"opening", 0.35, 190.4},
        {"lists", 0.8, 435.2},  {"ready", 1, 544}, {"above one", 1.7, 544},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_DOUBLE_EQ(SplashBarWidth(544, row.Fraction), row.Width);
    }
}

TEST(Splash, StaysAtLeast900Milliseconds) {
    struct TRow {
        qint64 Elapsed;
        int Remaining;
    };
    // A negative elapsed time counts as 0, so the result stays within 0 to 900.
    for (const TRow row :
         {TRow{-50, 900}, TRow{0, 900}, TRow{100, 800}, TRow{899, 1}, TRow{900, 0}, TRow{5000, 0}}) {
        SCOPED_TRACE(row.Elapsed);
        EXPECT_EQ(SplashRemainingMs(row.Elapsed), row.Remaining);
    }
}

TEST(Splash, ShowAndCloseAreIdempotent) {
    SplashProgress("vorher", 0.5); // before any splash: nothing
    EXPECT_EQ(SplashWindow(), nullptr);
    CloseSplash();

    ShowSplash();
    QWidget* first = SplashWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(640, 400));
    ShowSplash();
    EXPECT_EQ(SplashWindow(), first);

    SplashProgress("Datenbank wird geöffnet …", 0.35);
    EXPECT_EQ(SplashStatusLabel()->Text(), "Datenbank wird geöffnet …");
    EXPECT_DOUBLE_EQ(SplashBar()->Width(), 544 * 0.35);
    const QString folder = QStringLiteral(KX_SCREENSHOT_DIR);
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(first->grab().save(folder + "/splash.png"));

    CloseSplash();
    EXPECT_EQ(SplashWindow(), nullptr);
    CloseSplash();
    // Progress after closing must not bring the window back.
    SplashProgress("danach", 1);
    EXPECT_EQ(SplashStatusLabel(), nullptr);
}
