// The settings page in the program's window: the messages of the CSV export and of the backup, which
// name the whole path of their file, stay inside the window on the desktop and the phone.
#include "catalog/App.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "pages/Pages.h"
#include "pages/settings/Settings.h"
#include "reports/Backup.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

class SettingsWindowTest : public ShellTest {
protected:
    SettingsWindowTest() { RegisterPages(); }
};

TEST_F(SettingsWindowTest, TheSavedMessagesNameTheFolderInsideTheWindow) {
    const QString vehicle = AddVehicle(QStringLiteral("Golf"));
    TKXApp::Current().SetCurrentVehicleId(vehicle);
    const struct {
        const char* Name;
        const char* Lang;
        QStringList Options;
    } layouts[] = {
        {"desktop-de", "de", {QStringLiteral("size=1360x860")}},
        {"desktop-en", "en", {QStringLiteral("size=1360x860")}},
        {"phone-de", "de", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}},
        {"phone-en", "en", {QStringLiteral("mobile"), QStringLiteral("size=390x844")}},
    };
    const struct {
        const char* Name;
        const char* Button;
        const char* Saved; // the German text before the path
        std::function<QString()> Folder;
    } messages[] = {
        {"csv", "Einträge als CSV exportieren", "CSV gespeichert: %s", [] { return TKXPaths::DataDir(); }},
        {"backup", "Jetzt sichern", "Gesichert: %s (%s)",
         [] { return BackupFolderOf(TKXApp::Current().Repo()); }},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        Start(layout.Options + QStringList{QStringLiteral("lang=") + QLatin1String(layout.Lang)});
        Window().Navigate(QStringLiteral("settings"), QString());
        Flush();
        for (const auto& message : messages) {
            SCOPED_TRACE(message.Name);
            TKXPage* page = Window().TopPage();
            ASSERT_NE(page, nullptr);
            // The buttons lie below the first screen: the page is scrolled to them as a user would.
            page->Scroll()->SetViewportPosition(QPointF(0, 1e9));
            Flush();
            // The page runs one piece of work at a time: the export before may still be winding up.
            auto* settings = dynamic_cast<TKXSettingsPage*>(page);
            ASSERT_NE(settings, nullptr);
            ASSERT_TRUE(WaitFor(
                [this, settings] {
                    Flush();
                    return !settings->Working();
                },
                30000));
            ClickButton(page, Tr(QString::fromUtf8(message.Button)));
            const QString saved = Tr(QString::fromUtf8(message.Saved)).section(QStringLiteral("%s"), 0, 0);
            // The backup runs off the main thread beside the start's own: on a machine busy with the
            // whole suite it may take a while.
            QString lastToast; // an error's toast is gone again long before the wait ends
            ASSERT_TRUE(WaitFor(
                [this, &saved, &lastToast] {
                    Flush();
                    if (!ToastText().isEmpty())
                        lastToast = ToastText();
                    return ToastText().startsWith(saved);
                },
                30000))
                << lastToast.toStdString();
            const QString text = ToastText();
            EXPECT_TRUE(text.startsWith(saved + QDir(message.Folder()).path() + u'/')) << text.toStdString();
            ASSERT_NE(Window().ToastControl(), nullptr);
            const QRect toast(Window().ToastControl()->mapTo(&Window(), QPoint(0, 0)),
                              Window().ToastControl()->size());
            EXPECT_TRUE(Window().rect().contains(toast));
            Screenshot(QStringLiteral("settings-%1-saved-%2")
                           .arg(QLatin1String(message.Name), QLatin1String(layout.Name)));
        }
        CloseWindow();
    }
}

} // namespace
} // namespace kx::test
