// Test entry point for the widget levels: a widget application on the offscreen platform.
// KX_TEST_TEXTS names the level's text registration (tests/support/CMakeLists.txt).
#include "ui/Page.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <ctime>

namespace kx {
void KX_TEST_TEXTS();
}

int main(int argc, char** argv) {
    // Every test runs in the German time zone, wherever the machine is: dates of local clock times
    // (summer time, the turn of the year) are checked against it.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Map views fetch their tiles from a closed port of this machine, never from the real server.
    if (qEnvironmentVariableIsEmpty("KARVEX_TILE_URL"))
        qputenv("KARVEX_TILE_URL", "http://127.0.0.1:1");
    QApplication app(argc, argv);
    kx::KX_TEST_TEXTS();
    kx::InstallShellKitHost();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
