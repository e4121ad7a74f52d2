// The catalogs page in the program's window with the sample data: the header above the tree and the
// desktop's list of catalogs beside it.
#include "catalog/AdminView.h"
#include "catalog/App.h"
#include "core/Lang.h"
#include "pages/Pages.h"
#include "pages/catalogs/Catalogs.h"
#include "tests/support/WidgetTestSupport.h"
#include "tests/ui/ShellFixture.h"
#include "ui/kit/Chips.h"
#include "ui/kit/Pressable.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

class CatalogsWindowTest : public ShellTest {
protected:
    CatalogsWindowTest() { RegisterPages(); }
};

// With the page's scope on the current vehicle's type, the header and the list of catalogs name the
// same number of entries for the chosen catalog: that of the list the tree shows.
TEST_F(CatalogsWindowTest, AScopedPageNamesOneCountInHeaderAndPane) {
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        Start({QStringLiteral("demo"), QStringLiteral("lang=") + QLatin1String(lang)});
        Window().Navigate(QStringLiteral("catalogs"), QStringLiteral("make"));
        Flush();
        auto* page = qobject_cast<TKXCatalogsPage*>(Window().TopPage());
        ASSERT_NE(page, nullptr);
        page->ScopeChips()->Chip(QStringLiteral("1"))->Click();
        Flush();
        ASSERT_EQ(page->Scope(), 1);
        const QString count = QString::number(CatalogStats(page->Items()).Positions);
        const QString global = QString::number(EntryCount(TKXApp::Current().Catalog().Items(
            QStringLiteral("make"), {}, {}, /*includeHidden=*/true, /*english=*/false)));
        ASSERT_NE(count, global); // the scope narrows the makes
        const QString words =
            count + (IsEnglish() ? QStringLiteral(" entries") : QStringLiteral(" Einträge"));
        EXPECT_TRUE(VisibleTexts(&Window()).contains(page->Subtitle()));
        EXPECT_TRUE(page->Subtitle().contains(QStringLiteral(" · ") + words + QStringLiteral(" · ")))
            << page->Subtitle().toStdString();
        QStringList paneRow; // the texts of the pane's row of the makes
        for (TKXPressable* row : page->LeftPane()->findChildren<TKXPressable*>())
            if (const QStringList texts = VisibleTexts(row); texts.contains(page->Title()))
                paneRow = texts;
        EXPECT_TRUE(paneRow.contains(count)) << paneRow.join(QStringLiteral(" | ")).toStdString();
        Screenshot(QStringLiteral("catalogs-window-scoped-%1").arg(QLatin1String(lang)));
        EXPECT_EQ(CutTexts(&Window()).join(QStringLiteral(" | ")).toStdString(), "");
        CloseWindow();
    }
}

// In the current vehicle's view, with a new own entry open (the desktop's pane at 1360 and at a narrower
// width, the phone's item page): every scope chip stands whole, the vehicle's marked, the editor says the
// entry is for this vehicle, and no text is cut.
TEST_F(CatalogsWindowTest, TheVehiclesViewWithANewEntryOpen) {
    struct TRow {
        const char* Name;
        const char* Size;
        bool Phone;
    };
    const TRow rows[] = {
        {"1360", "1360x860", false}, {"1280", "1280x800", false}, {"phone", "400x820", true}};
    for (const char* lang : {"de", "en"})
        for (const TRow& row : rows) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(row.Name), QLatin1String(lang));
            SCOPED_TRACE(name.toStdString());
            QStringList arguments{QStringLiteral("demo"), QStringLiteral("lang=") + QLatin1String(lang),
                                  QStringLiteral("size=") + QLatin1String(row.Size)};
            if (row.Phone)
                arguments << QStringLiteral("mobile");
            Start(arguments);
            Window().Navigate(QStringLiteral("catalogs"), QStringLiteral("make"));
            Flush();
            auto* page = qobject_cast<TKXCatalogsPage*>(Window().TopPage());
            ASSERT_NE(page, nullptr);
            page->ScopeChips()->Chip(QStringLiteral("2"))->Click();
            Flush();
            ASSERT_EQ(page->Scope(), 2);
            TKXSegmented* chips = page->ScopeChips();
            EXPECT_EQ(chips->Selected(), QStringLiteral("2"));
            const auto whole = [&] {
                for (const QString& key : chips->Keys()) {
                    const TKXRectangle* chip = chips->Chip(key);
                    EXPECT_TRUE(chips->rect().contains(QRect(chip->mapTo(chips, QPoint()), chip->size())))
                        << key.toStdString();
                }
            };
            whole();
            if (row.Phone)
                Screenshot(QStringLiteral("catalogs-window-vehicle-view-") + name);
            page->AddClick();
            Flush();
            const QString badge =
                (IsEnglish() ? QStringLiteral("Only vehicle: ") : QStringLiteral("Nur Fahrzeug: ")) +
                TKXApp::Current().Repo().VehicleName(TKXApp::Current().CurrentVehicleId());
            const QString caption = IsEnglish()
                                        ? QStringLiteral("Applies to (none selected: this vehicle only)")
                                        : QStringLiteral("Gilt für (ohne Auswahl: nur dieses Fahrzeug)");
            const QStringList texts = VisibleTexts(Window().TopPage());
            EXPECT_TRUE(texts.contains(badge)) << badge.toStdString();
            EXPECT_TRUE(texts.contains(caption));
            if (!row.Phone)
                whole();
            Screenshot(QStringLiteral("catalogs-window-vehicle-") + name);
            EXPECT_EQ(CutTexts(&Window()).join(QStringLiteral(" | ")).toStdString(), "");
            CloseWindow();
        }
}

} // namespace
} // namespace kx::test
