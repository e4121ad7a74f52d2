// The settings page in the program's window: the message of the CSV export, which names the whole path
// of the file, stays inside the window on the desktop and the phone.
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "pages/Pages.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

class SettingsWindowTest : public ShellTest {
protected:
    SettingsWindowTest() { RegisterPages(); }
};

TEST_F(SettingsWindowTest, TheCsvMessageNamesTheFolderInsideTheWindow) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    TKXApp::Current().SetCurrentVehicleId(vehicle);
    const struct {
        const char* Name;
        const char* Lang;
        QStringList Options;
        const char* Saved;
    } rows[] = {
        {"desktop-de", "de", {QStringLiteral("size=1360x860")}, "CSV gespeichert: "},
        {"desktop-en", "en", {QStringLiteral("size=1360x860")}, "CSV saved: "},
        {"phone-de", "de", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}, "CSV gespeichert: "},
        {"phone-en", "en", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}, "CSV saved: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Start(row.Options + QStringList{QStringLiteral("lang=") + QLatin1String(row.Lang)});
        Window().Navigate(QStringLiteral("settings"), QString());
        Flush();
        TKXPage* page = Window().TopPage();
        ASSERT_NE(page, nullptr);
        // The button lies below the first screen: the page is scrolled to it as a user would.
        page->Scroll()->SetViewportPosition(QPointF(0, 1e9));
        Flush();
        ClickButton(page, Tr("Einträge als CSV exportieren"));
        const QString saved = QString::fromLatin1(row.Saved);
        ASSERT_TRUE(WaitFor(
            [this, &saved] {
                Flush();
                return ToastText().startsWith(saved);
            },
            10000))
            << ToastText().toStdString();
        const QString text = ToastText();
        EXPECT_TRUE(text.startsWith(saved + QDir(TKXPaths::DataDir()).path() + u'/')) << text.toStdString();
        ASSERT_NE(Window().ToastControl(), nullptr);
        const QRect toast(Window().ToastControl()->mapTo(&Window(), QPoint(0, 0)),
                          Window().ToastControl()->size());
        EXPECT_TRUE(Window().rect().contains(toast));
        Screenshot(QStringLiteral("settings-csv-saved-%1").arg(QLatin1String(row.Name)));
        CloseWindow();
    }
}

} // namespace
} // namespace kx::test
