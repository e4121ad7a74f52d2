/*
 * Starts the real window once per table row, grabs it twice and checks a few chosen pixels against
 * colours and control positions. The first grab shows the start page with a toast, the second the
 * discard question that a dirty editor provokes. Each row closes its window before the next one
 * starts, so no page or toast carries over.
 */
#include "tests/ui/ShellFixture.h"
#include "ui/kit/Theme.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

class ShellScreenshot : public ShellTest {};

// Takes window coordinates and scales them to image pixels: in an image 800 pixels wide with a
// device-independent width of 400, x = 10 reads pixel 20. Without this the checks would hit wrong
// spots on scaled displays.
QRgb PixelAt(const QImage& image, int x, int y) {
    return image.pixel(x * image.width() / image.deviceIndependentSize().width(),
                       y * image.height() / image.deviceIndependentSize().height());
}

} // namespace

// Renders the window on both form factors in both languages: the start page of a data folder
// with a vehicle, a toast, and a question over it. The images stay in the build's screenshot folder.
TEST_F(ShellScreenshot, DesktopAndPhoneInGermanAndEnglish) {
    // Without a vehicle the start page would be the welcome page instead of the overview.
    AddVehicle("Golf");
    struct TRow {
        const char* Name;
        QStringList Arguments;
        QSize Size;
        const char* Toast;
        const char* Question;
    };
    const TRow rows[] = {
        {"shell-desktop-de", {"lang=de"}, QSize(1360, 880), "Eintrag gespeichert", "Änderungen verwerfen?"},
        {"shell-desktop-en", {"lang=en"}, QSize(1360, 880), "Entry saved", "Discard changes?"},
        {"shell-phone-de",
         {"mobile", "lang=de"},
         QSize(400, 860),
         "Eintrag gespeichert",
         "Änderungen verwerfen?"},
        {"shell-phone-en", {"mobile", "lang=en"}, QSize(400, 860), "Entry saved", "Discard changes?"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TfrmMain& window = Start(row.Arguments);
        window.Toast(row.Toast, false);
        const QImage page = Screenshot(row.Name);
        EXPECT_EQ(page.deviceIndependentSize().toSize(), row.Size);
        const QPointF hostAt = window.Host()->mapTo(&window, QPointF(2, window.Host()->Height() - 2));
        EXPECT_EQ(PixelAt(page, int(hostAt.x()), int(hostAt.y())), 0xFFF4F6FAu); // window background
        const TKXRectangle* toast = window.ToastControl();
        EXPECT_EQ(PixelAt(page, toast->X() + toast->Width() / 2, toast->Y() + 3), TKXTheme::Brand);

        // Navigate would replace the stack, so the dirty editor makes it stop and ask, which puts
        // the question on screen.
        window.Push("t_edit", QString());
        MarkPageDirty(TopTestPage()->Field());
        window.Navigate("overview", QString());
        const QImage question = Screenshot(QString(row.Name) + "-question");
        EXPECT_TRUE(VisibleTexts(window.OverlayPanel()).contains(row.Question));
        const QRgb dimmed = PixelAt(question, 2, 2);
        EXPECT_LT(qRed(dimmed), 0xF4); // the background under the scrim
        const TKXRectangle* panel = window.OverlayPanel();
        EXPECT_EQ(PixelAt(question, panel->X() + 30, panel->Y() + panel->Height() - 3), 0xFFFFFFFFu);
        CloseWindow();
    }
}
