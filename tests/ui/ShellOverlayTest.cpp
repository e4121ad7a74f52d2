/*
 * Checks how toasts, overlay panels and questions are sized, placed, replaced and closed. The
 * first test works on the geometry rules alone; the others read the same numbers from a real
 * window, by default 1360 by 880 on the desktop and 400 by 860 on the phone. A question normally
 * takes over the overlay, but above a dialog page it gets a separate ConfirmLayer so that the
 * dialog and its edits survive. QPointer is used where a widget must be shown to be gone, as it
 * turns null on destruction.
 */
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/MainRules.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

TEST(MainRules, OverlayAndToastGeometry) {
    const QSizeF desktop(1360, 880);
    // A panel that fits keeps the size asked for.
    EXPECT_EQ(OverlayPanelSize(false, 600, 580, desktop), QSizeF(600, 580));
    // The desktop keeps 60 of the height free, 480 - 60 = 420, and 40 of the width, 700 - 40 = 660
    // in the next case.
    EXPECT_EQ(OverlayPanelSize(false, 600, 580, QSizeF(640, 480)), QSizeF(600, 420));
    EXPECT_EQ(OverlayPanelSize(false, 700, 300, QSizeF(700, 480)), QSizeF(660, 300));
    // On the phone the width asked for does not count, 440 and 600 both become 400; the height is
    // capped at 860 - 48 = 812.
    EXPECT_EQ(OverlayPanelSize(true, 440, 220, QSizeF(400, 860)), QSizeF(400, 220));
    EXPECT_EQ(OverlayPanelSize(true, 600, 900, QSizeF(400, 860)), QSizeF(400, 812));
    EXPECT_EQ(ConfirmPanelWidth(1360), 440);
    // 440 does not fit, so 400 - 40 = 360 is used.
    EXPECT_EQ(ConfirmPanelWidth(400), 360);

    // Text width plus 48, but at most the window width less 32: 400 - 32 = 368 in the next case.
    EXPECT_EQ(ToastWidth(1360, 100), 148);
    EXPECT_EQ(ToastWidth(400, 900), 368);
    EXPECT_EQ(ToastWrapWidth(368), 336);
    // 90 - 32 would be 58; the wrap width does not fall below 80.
    EXPECT_EQ(ToastWrapWidth(90), 80);
    // The text height plus 2 counts as at least 22, and 24 is added: 22 + 24 = 46, while a height
    // of 40 gives 42 + 24 = 66.
    EXPECT_EQ(ToastHeight(18), 46);
    EXPECT_EQ(ToastHeight(40), 66);
    // 880 - 46 leaves a gap of 24 at the bottom. With 64 taken up there, the gap above it is 16:
    // 860 - 64 - 46 - 16 = 734.
    EXPECT_EQ(ToastTop(880, 46, 0), 810);
    EXPECT_EQ(ToastTop(860, 46, 64), 734);
    EXPECT_EQ(WindowCaption(""), "Karvex");
    EXPECT_EQ(WindowCaption("Logbuch"), "Karvex – Logbuch");
}

class ShellToast : public ShellTest {};

TEST_F(ShellToast, ColoursWidthAndPlace) {
    TfrmMain& window = Start();
    window.Toast("Gespeichert", false);
    const TKXRectangle* toast = window.ToastControl();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->Fill(), TKXTheme::Brand);
    EXPECT_EQ(toast->Corners(), TKXCornerRadii(12));
    // The toast must not catch clicks meant for the page beneath it.
    EXPECT_FALSE(toast->HitTest());
    EXPECT_EQ(toast->Width(), TextWidth("Gespeichert", TKXTheme::ToastText) + 48);
    EXPECT_DOUBLE_EQ(toast->X() + toast->Width() / 2, 1360 / 2.0);
    EXPECT_EQ(toast->Y() + toast->Height(), 880 - 24);
    const double singleLine = toast->Height();

    const QString longText =
        QString("Der Beleg konnte nicht gelesen werden, weil die Datei beschädigt ist. ").repeated(4);
    window.Toast(longText, true);
    // Fetch the control again after every Toast call: the old one is deleted, so the earlier
    // pointer must not be used.
    toast = window.ToastControl();
    EXPECT_EQ(toast->Fill(), 0xFFC4362Cu);
    EXPECT_EQ(toast->Width(), 1360 - 32);
    EXPECT_GT(toast->Height(), singleLine); // wrapped
    // The same rule as ToastHeight, with the text wrapped at the toast width less 32.
    EXPECT_EQ(toast->Height(),
              std::max(22.0, TextHeight(longText, TKXTheme::ToastText, 1360 - 32 - 32) + 2) + 24);
}

TEST_F(ShellToast, ANewToastReplacesTheOldAndGetsItsFullTime) {
    TfrmMain& window = Start();
    window.Toast("Erster", false);
    QPointer<TKXRectangle> first = window.ToastControl();
    // Long enough that a time limit left over from the first toast would end clearly before the
    // second one's own.
    Wait(400);
    QElapsedTimer clock;
    // Started before the second toast, so the measured time cannot come out shorter than the
    // toast's life.
    clock.start();
    window.Toast("Zweiter", false);
    EXPECT_TRUE(first.isNull()); // freed at once
    QPointer<TKXRectangle> second = window.ToastControl();
    EXPECT_EQ(window.findChildren<TKXRectangle*>().count(second.data()), 1);
    EXPECT_EQ(window.ToastTimer()->interval(), 2600);

    // The bound of 8000 ms keeps the test from hanging if the toast never goes away.
    while (!second.isNull() && clock.elapsed() < 8000)
        Wait(20);
    EXPECT_TRUE(second.isNull());
    // The first toast's time ended 2200 ms after the second came; the second had its own 2600
    // (a coarse timer may fire up to 5 % early).
    EXPECT_GE(clock.elapsed(), 2470);
    EXPECT_EQ(window.ToastControl(), nullptr);
    EXPECT_FALSE(window.ToastTimer()->isActive());
}

class ShellOverlay : public ShellTest {};

TEST_F(ShellOverlay, DesktopDialogIsCentred) {
    TfrmMain& window = Start({"size=700x500"});
    TKXRectangle* panel = window.ShowOverlay(600, 580);
    Flush();
    EXPECT_EQ(window.Overlay()->Bounds(), QRectF(0, 0, 700, 500));
    EXPECT_EQ(window.Overlay()->Fill(), TKXTheme::Scrim);
    // The height is cut to 500 - 60 = 440; centring then gives x = (700 - 600) / 2 = 50 and y =
    // (500 - 440) / 2 = 30.
    EXPECT_EQ(panel->Bounds(), QRectF(50, 30, 600, 440));
    EXPECT_EQ(panel->Corners(), TKXCornerRadii(16));
    EXPECT_EQ(panel->Fill(), TKXTheme::Surface);
}

TEST_F(ShellOverlay, PhoneSheetSitsAtTheBottom) {
    TfrmMain& window = Start({"mobile"});
    QPointer<TKXRectangle> tall = window.ShowOverlay(600, 2000);
    // 2000 is cut to 812, which leaves 48 free at the top; the sheet of 300 below starts at 860 -
    // 300 = 560.
    EXPECT_EQ(tall->Bounds(), QRectF(0, 48, 400, 812));
    TKXRectangle* panel = window.ShowOverlay(600, 300);
    EXPECT_EQ(panel->Bounds(), QRectF(0, 560, 400, 300));
    EXPECT_EQ(panel->Corners(), TKXCornerRadii(16, 16, 0, 0));
    Flush();
    EXPECT_TRUE(tall.isNull()); // the first overlay went with the second
}

TEST_F(ShellOverlay, QuestionWithoutTextShowsTitleAndButtons) {
    TfrmMain& window = Start();
    int answers = 0;
    window.Confirm("Eintrag löschen?", [&answers] { ++answers; });
    TKXRectangle* panel = window.OverlayPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(VisibleTexts(panel), (QStringList{"Eintrag löschen?", "OK", "Abbrechen"}));
    EXPECT_EQ(panel->Width(), 440);

    TKXRectangle* ok = FindButton(panel, "OK");
    TKXRectangle* cancel = FindButton(panel, "Abbrechen");
    EXPECT_EQ(ok->Width(), 110);
    EXPECT_EQ(ok->Fill(), TKXTheme::Action);
    EXPECT_EQ(cancel->Fill(), TKXTheme::Surface);
    // The positions are relative to the button row, which is 440 - 2 * 24 = 392 wide, so OK ends
    // at its right edge and cancel stands 10 to the left of it.
    EXPECT_EQ(ok->X() + ok->Width(), 440 - 24 - 24); // row inside the padding of 24
    EXPECT_EQ(cancel->X() + cancel->Width() + 10, ok->X());
    // The panel is as high as the question: padding, title, gap 20, buttons.
    const TKXText* title = panel->findChild<TKXText*>();
    EXPECT_EQ(panel->Height(), 24 + title->Height() + 20 + 44 + 20);

    // Cancelling closes the question without calling the handler; the second round shows that OK
    // calls it once.
    ClickButton(panel, "Abbrechen");
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(window.Overlay(), nullptr);
    window.Confirm("Eintrag löschen?", [&answers] { ++answers; });
    ClickButton(window.OverlayPanel(), "OK");
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(window.Overlay(), nullptr);
}

TEST_F(ShellOverlay, QuestionWithTextOnThePhoneIsABottomSheet) {
    TfrmMain& window = Start({"mobile"});
    window.ConfirmEx("Fahrzeug archivieren?", "Es bleibt mit allen Einträgen erhalten.", "Archivieren",
                     "Zurück", nullptr);
    // No dialog page is open, so the question is the overlay itself and is found in OverlayPanel.
    TKXRectangle* panel = window.OverlayPanel();
    EXPECT_EQ(VisibleTexts(panel),
              (QStringList{"Fahrzeug archivieren?", "Es bleibt mit allen Einträgen erhalten.", "Archivieren",
                           "Zurück"}));
    const auto* stack = panel->findChild<TKXStack*>();
    EXPECT_EQ(stack->Gap(), 8);
    // The sheet is as high as its stack plus 24 and ends at the lower edge of the window.
    EXPECT_EQ(panel->Height(), stack->Height() + 24);
    EXPECT_EQ(panel->Y() + panel->Height(), 860);
    EXPECT_EQ(panel->Width(), 400);
}

TEST_F(ShellOverlay, QuestionReplacesAnOpenPanel) {
    TfrmMain& window = Start();
    QPointer<TKXRectangle> picker = window.ShowOverlay(520, 600); // as the picker opens one
    window.Confirm("Weiter?", nullptr);
    Flush();
    EXPECT_TRUE(picker.isNull());
    // A plain panel is not kept under a question, unlike a dialog page, so no separate layer comes
    // into being.
    EXPECT_EQ(window.ConfirmLayer(), nullptr);
    EXPECT_TRUE(VisibleTexts(window.OverlayPanel()).contains("Weiter?"));
}

TEST_F(ShellOverlay, QuestionAboveTheDialogLeavesTheDialogOpen) {
    AddVehicle("Golf");
    TfrmMain& window = Start();
    window.Navigate("about", QString());
    QPointer<TKXPage> dialog = window.DialogPage();
    // A page such as "about" opens as DialogPage inside the overlay, and that is what makes
    // Confirm use the separate layer.
    ASSERT_FALSE(dialog.isNull());
    bool confirmed = false;
    window.Confirm("Handbuch öffnen?", [&confirmed] { confirmed = true; });
    ASSERT_NE(window.ConfirmLayer(), nullptr);
    // Qt draws later siblings over earlier ones, so a higher index among the window's children
    // means the question lies on top.
    EXPECT_GT(window.children().indexOf(window.ConfirmLayer()), window.children().indexOf(window.Overlay()));
    const auto* panel = window.ConfirmLayer()->findChild<TKXRectangle*>();
    EXPECT_EQ(panel->Width(), 440);
    EXPECT_DOUBLE_EQ(panel->X() + panel->Width() / 2, 1360 / 2.0);

    ClickButton(window.ConfirmLayer(), "OK");
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(window.ConfirmLayer(), nullptr);
    // Answering takes away the question layer only; the dialog is still the same object, not a
    // rebuilt one.
    EXPECT_EQ(window.DialogPage(), dialog.data());
    EXPECT_NE(window.Overlay(), nullptr);
}

TEST_F(ShellOverlay, BackdropClickOnADirtyDialogAsksFirst) {
    AddVehicle("Golf");
    TfrmMain& window = Start();
    window.Navigate("about", QString());
    QPointer<TKXPage> dialog = window.DialogPage();
    // The cast relies on the fixture's page behind "about" being a TTestPage.
    MarkPageDirty(static_cast<TTestPage*>(dialog.data())->Field());
    ASSERT_TRUE(dialog->Dirty());

    ClickAt(window.OverlayPanel(), QPointF(20, 20)); // inside the panel: nothing closes
    Flush();
    EXPECT_EQ(window.DialogPage(), dialog.data());
    EXPECT_EQ(window.ConfirmLayer(), nullptr);

    ClickBackdrop(window.Overlay());
    // The question opens over the dialog, so either answer can be given while the edits are still
    // there.
    ASSERT_NE(window.ConfirmLayer(), nullptr);
    EXPECT_TRUE(VisibleTexts(window.ConfirmLayer()).contains("Änderungen verwerfen?"));
    ClickButton(window.ConfirmLayer(), "Weiter bearbeiten");
    EXPECT_EQ(window.DialogPage(), dialog.data());
    EXPECT_TRUE(dialog->Dirty());

    ClickBackdrop(window.Overlay());
    ClickButton(window.ConfirmLayer(), "Verwerfen");
    EXPECT_EQ(window.Overlay(), nullptr);
    EXPECT_EQ(window.ConfirmLayer(), nullptr);
    // Discarding destroys the dialog page along with the overlay; the stack below was never
    // touched.
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(Stack(), QStringList{"overview"});

    window.Navigate("about", QString()); // a clean dialog closes without a question
    ClickBackdrop(window.Overlay());
    EXPECT_EQ(window.Overlay(), nullptr);
}
