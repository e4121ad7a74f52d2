// The reminder editor in the program's window: the toast of a refused save over the form.
#include "core/Lang.h"
#include "pages/Pages.h"
#include "pages/deadlines/Deadlines.h"
#include "tests/ui/ShellFixture.h"
#include "ui/kit/Button.h"
#include "ui/kit/Fields.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

class ReminderEditWindowTest : public ShellTest {
protected:
    ReminderEditWindowTest() { RegisterPages(); }
};

// A repeat or warning field typed wrongly: the toast names that field apart from its neighbour of the
// same caption, in English and in German.
TEST_F(ReminderEditWindowTest, TheToastNamesTheFieldAtFault) {
    struct Row {
        const char* Lang;
        const char* Name;
        const char* Toast;
        const char* Shot;
    };
    const Row rows[] = {
        {"en", "Warn (km)", "Warn (km): Not a valid number", "warn-en"},
        {"de", "Vorwarnung (km)", "Vorwarnung (km): Keine gültige Zahl", "warn-de"},
        {"en", "Repeat every (km)", "Repeat every (km): Not a valid number", "repeat-en"},
        {"de", "Vorwarnung (Tage)", "Vorwarnung (Tage): Keine gültige Zahl", "warn-days-de"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Start({QStringLiteral("demo"), QStringLiteral("lang=") + QLatin1String(row.Lang)});
        Window().Push(QStringLiteral("reminder_edit"), QStringLiteral("new:dl.oil_service"));
        Flush();
        auto* page = qobject_cast<TKXReminderEditPage*>(Window().TopPage());
        ASSERT_NE(page, nullptr);
        TKXNumberField* warn = nullptr;
        for (TKXNumberField* field : page->findChildren<TKXNumberField*>())
            if (field->Name() == QString::fromUtf8(row.Name))
                warn = field;
        ASSERT_NE(warn, nullptr);
        warn->Edit()->setText(QStringLiteral("abc"));
        emit warn->Edit()->textEdited(QStringLiteral("abc"));
        page->Actions().back()->Click();
        Flush();
        EXPECT_EQ(ToastText(), QString::fromUtf8(row.Toast));
        Screenshot(QStringLiteral("reminder-edit-toast-%1").arg(QLatin1String(row.Shot)));
        CloseWindow();
    }
}

} // namespace
} // namespace kx::test
