/*
 * Checks the vehicle list page: its groups, rows, counter readings, archive switch and what a tap
 * does. Each test saves vehicles, chooses the current one where that matters, opens the page by
 * route and then reads rows, texts and recorded shell calls. Rows are looked up by title, so
 * titles within a test must differ. Clicks only queue their effect, so Flush stands between a
 * click and its result; a rebuild may replace the rows, which is why they are looked up again
 * afterwards.
 */
#include "pages/vehicles/Vehicles.h"

#include "core/Lang.h"
#include "tests/pages/vehicles/VehiclesFixture.h"
#include "ui/PhotosAvatar.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Pressable.h"

namespace kx::test {

namespace {

// The rows of the list page in tree order.
QList<TKXListRow*> Rows(QWidget* page) {
    return page->findChildren<TKXListRow*>();
}

// Null when no row has this title, which tests use to show that a vehicle is not listed.
TKXListRow* RowOf(QWidget* page, const QString& title) {
    for (TKXListRow* row : Rows(page))
        if (row->TitleLabel()->Text() == title)
            return row;
    return nullptr;
}

TKXVehicleAvatar* AvatarOf(TKXListRow* row) {
    return row->findChild<TKXVehicleAvatar*>();
}

// A row without an avatar counts as not selected.
bool AvatarSelected(TKXListRow* row) {
    return AvatarOf(row) && AvatarOf(row)->Selected();
}

TEST_F(VehiclesPageTest, WithoutVehiclesOnlyTheFirstVehicleCard) {
    Show("vehicles", {}, ffDesktop, 1000);
    const QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("Noch keine Fahrzeuge"));
    EXPECT_FALSE(texts.contains("Archivierte zeigen"));
    EXPECT_TRUE(Rows(FPage.get()).isEmpty());
    EXPECT_EQ(ActionTexts(), QStringList{"Fahrzeug hinzufügen"});
    // The German plural is used for zero as well.
    EXPECT_EQ(FPage->Subtitle(), "0 Fahrzeuge");
}

TEST_F(VehiclesPageTest, GroupsInTheirOrderWithTypeNamesOrKeys) {
    // The vehicles are added in another order than the groups are expected in, so the order on the
    // page cannot simply come from the database.
    AddVehicle("Kipper", "vt.trailer");
    AddVehicle("Fendt", "vt.tractor");
    AddVehicle("Eigenbau", "vt.own_thing");
    AddVehicle("Golf", "vt.car");
    AddVehicle("Ohne Typ", "");
    AddVehicle("MT-07", "vt.motorcycle");
    Show("vehicles", {}, ffDesktop, 1000);
    const QStringList texts = VisibleTexts();
    QStringList sections;
    // The titles found are collected in the order of this table, so the list proves only which
    // headings exist. The order on the page is checked by the two index comparisons after it.
    for (const char* title :
         {"Pkw", "Zweirad", "Nutzfahrzeuge", "Anhänger", "Landtechnik", "Maschinen", "Sonstige"})
        if (texts.contains(QString::fromUtf8(title)))
            sections << QString::fromUtf8(title);
    EXPECT_EQ(sections, (QStringList{"Pkw", "Zweirad", "Anhänger", "Landtechnik", "Sonstige"}));
    EXPECT_LT(texts.indexOf("Pkw"), texts.indexOf("Zweirad"));
    EXPECT_LT(texts.indexOf("Landtechnik"), texts.indexOf("Sonstige"));
    // A type id unknown to the catalog is shown as it is, an empty one as an empty line; both
    // vehicles still get a row.
    EXPECT_EQ(RowOf(FPage.get(), "Eigenbau")->SubLabel()->Text(), "vt.own_thing");
    EXPECT_EQ(RowOf(FPage.get(), "Ohne Typ")->SubLabel()->Text(), "");
    EXPECT_EQ(RowOf(FPage.get(), "Golf")->SubLabel()->Text(), "Pkw");
    EXPECT_EQ(FPage->Subtitle(), "6 Fahrzeuge");
}

TEST_F(VehiclesPageTest, ReadingOnlyWithACountingMainCounter) {
    AddVehicle("Ohne Zähler", "vt.car");
    AddVehicle("Mit Zähler", "vt.car", false, ckKm);
    AddVehicle("Stunden", "vt.tractor", false, ckHours);
    const QString none = AddVehicle("Zählt nichts", "vt.trailer", false, ckKm);
    TKXRepo& repo = TKXApp::Current().Repo();
    // This vehicle keeps its main counter, but the counter's kind is changed to ckNone. That
    // differs from the first vehicle, which has no counter, and must not yield a reading either.
    TKXCounter counter = *repo.LoadCounter(repo.LoadVehicle(none)->MainCounterId);
    counter.Kind = ckNone;
    repo.Save(counter);
    Show("vehicles", {}, ffDesktop, 1000);
    EXPECT_FALSE(RowOf(FPage.get(), "Ohne Zähler")->ValueColumn()->Visible());
    EXPECT_EQ(RowOf(FPage.get(), "Mit Zähler")->ValueLabel()->Text(), "0 km");
    EXPECT_EQ(RowOf(FPage.get(), "Stunden")->ValueLabel()->Text(), "0 h");
    EXPECT_TRUE(RowOf(FPage.get(), "Zählt nichts")->ValueLabel()->Text().isEmpty());
}

TEST_F(VehiclesPageTest, ArchivedVehiclesBehindTheSwitch) {
    AddVehicle("Alt 1", "vt.car", true);
    const QString old = AddVehicle("Alt 2", "vt.car", true);
    // The current vehicle is itself archived, so the row marks below are checked where both states
    // meet.
    TKXApp::Current().SetCurrentVehicleId(old);
    Show("vehicles", {}, ffDesktop, 1000);
    QStringList texts = VisibleTexts();
    EXPECT_TRUE(texts.contains("2 archivierte Fahrzeuge"));
    EXPECT_TRUE(texts.contains("Alle Fahrzeuge sind archiviert"));
    EXPECT_TRUE(Rows(FPage.get()).isEmpty());
    EXPECT_EQ(FPage->Subtitle(), "0 Fahrzeuge");

    auto* field = FPage->findChild<TKXSwitchField*>();
    ASSERT_NE(field, nullptr);
    field->Switch()->Click();
    EXPECT_TRUE(RowOf(FPage.get(), "Alt 1") == nullptr); // the rebuild is queued
    Flush();
    // The cast holds because Show has just built the page of the route "vehicles".
    auto& page = static_cast<TKXVehiclesPage&>(*FPage);
    EXPECT_TRUE(page.ShowArchived());
    ASSERT_EQ(Rows(FPage.get()).size(), 2);
    EXPECT_FALSE(VisibleTexts().contains("Alle Fahrzeuge sind archiviert"));
    for (TKXListRow* row : Rows(FPage.get())) {
        SCOPED_TRACE(row->TitleLabel()->Text().toStdString());
        EXPECT_TRUE(row->SubLabel()->Text().endsWith(" · archiviert"));
        EXPECT_EQ(row->TitleLabel()->Color(), TKXTheme::TextMuted);
        EXPECT_FALSE(AvatarSelected(row)); // an archived current vehicle's avatar is not marked
        EXPECT_TRUE(AvatarOf(row)->Muted());
    }
    TKXListRow* current = RowOf(FPage.get(), "Alt 2");
    // The row keeps its mark and the word "aktuell" even though its avatar stays unmarked.
    EXPECT_TRUE(current->Selected());
    EXPECT_EQ(current->ValueSubLabel()->Text(), "aktuell");
    EXPECT_FALSE(RowOf(FPage.get(), "Alt 1")->Selected());
    // Showing the archived vehicles does not add them to the count.
    EXPECT_EQ(FPage->Subtitle(), "0 Fahrzeuge");

    FPage->Rebuild(); // the choice lives with the page
    EXPECT_EQ(Rows(FPage.get()).size(), 2);
}

TEST_F(VehiclesPageTest, SubtitleCountsActiveVehiclesOnly) {
    AddVehicle("Aktiv", "vt.car");
    AddVehicle("Alt", "vt.car", true);
    Show("vehicles", {}, ffDesktop, 1000);
    EXPECT_EQ(FPage->Subtitle(), "1 Fahrzeug");
    EXPECT_TRUE(VisibleTexts().contains("1 archiviertes Fahrzeug"));
    SetLanguage("en");
    // The subtitle must follow the language at once, before any rebuild; the texts in the page's
    // body are checked after one.
    EXPECT_EQ(FPage->Subtitle(), "1 vehicle");
    FPage->Rebuild();
    EXPECT_TRUE(VisibleTexts().contains("1 archived vehicle"));
}

TEST_F(VehiclesPageTest, CurrentRowIsMarkedWithItsAvatar) {
    AddVehicle("Eins", "vt.car");
    const QString two = AddVehicle("Zwei", "vt.car");
    TKXApp::Current().SetCurrentVehicleId(two);
    Show("vehicles", {}, ffDesktop, 1000);
    TKXListRow* row = RowOf(FPage.get(), "Zwei");
    EXPECT_TRUE(row->Selected());
    EXPECT_TRUE(AvatarSelected(row));
    EXPECT_EQ(row->ValueSubLabel()->Color(), TKXTheme::SoonStrong);
    EXPECT_TRUE(row->ValueSubLabel()->Style().Bold);
    // The other row is checked too, since marking every row would pass the checks above.
    EXPECT_FALSE(RowOf(FPage.get(), "Eins")->Selected());
    EXPECT_FALSE(AvatarSelected(RowOf(FPage.get(), "Eins")));
}

TEST_F(VehiclesPageTest, TapsChooseAndMoveOnAfterTheEvent) {
    const QString one = AddVehicle("Eins", "vt.car");
    const QString two = AddVehicle("Zwei", "vt.car");
    TKXApp::Current().SetCurrentVehicleId(one);
    Show("vehicles", {}, ffDesktop, 1000);

    RowOf(FPage.get(), "Zwei")->Click();
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), one); // queued: nothing yet
    EXPECT_TRUE(FShell.Calls.isEmpty());
    Flush();
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), two);
    EXPECT_EQ(FShell.Calls, QStringList{"navigate overview"});

    // The recorded calls are cleared before each step, so that each comparison sees the calls of
    // one click only.
    FShell.Calls.clear();
    RowOf(FPage.get(), "Zwei")->Click(); // already current: still goes to the overview
    Flush();
    EXPECT_EQ(FShell.Calls, QStringList{"navigate overview"});

    FShell.Calls.clear();
    // The search stops at the row's direct children, so a pressable nested deeper in the row is
    // not mistaken for the sheet button.
    auto* sheet = RowOf(FPage.get(), "Eins")->findChild<TKXPressable*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->toolTip(), "Fahrzeugdaten");
    sheet->Click();
    Flush();
    EXPECT_EQ(FShell.Calls, QStringList{"push vehicle " + one});
    EXPECT_EQ(TKXApp::Current().CurrentVehicleId(), two); // the sheet does not choose

    FShell.Calls.clear();
    FPage->Actions()[0]->Click();
    Flush();
    EXPECT_EQ(FShell.Calls, QStringList{"push vehicle_edit new"});
}

TEST_F(VehiclesPageTest, SheetButtonAtTheRightEdgeAndAvatarAtTheLeft) {
    AddVehicle("Golf", "vt.car", false, ckKm);
    Show("vehicles", {}, ffDesktop, 1000);
    TKXListRow* row = RowOf(FPage.get(), "Golf");
    auto* sheet = row->findChild<TKXPressable*>(QString(), Qt::FindDirectChildrenOnly);
    TKXVehicleAvatar* avatar = AvatarOf(row);
    ASSERT_TRUE(sheet && avatar);
    // The button stands right of the reading and ends where the row's right padding begins, with
    // half a unit of tolerance for rounding.
    EXPECT_GT(sheet->X(), row->ValueColumn()->X());
    EXPECT_NEAR(sheet->X() + sheet->Width(), row->Width() - row->Padding().Right, 0.5);
    // mapTo gives the title's left edge in the row's coordinates, however deep the label is
    // nested.
    EXPECT_LT(avatar->X() + avatar->Width(), row->TitleLabel()->mapTo(row, QPoint(0, 0)).x());
    EXPECT_EQ(sheet->Width(), 44);
    EXPECT_EQ(avatar->Width(), 40);
}

// The sample data with an archived vehicle, on both form factors in both languages; the pictures stay
// in the build's screenshot folder.
TEST_F(VehiclesPageTest, ListScreenshots) {
    AddDemo();
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXVehicle trailer = *repo.LoadVehicle(VehicleOfType("vt.trailer"));
    // Archiving the trailer gives the switch something to show and puts a muted row with its
    // longer subtitle into the pictures.
    trailer.Archived = true;
    repo.Save(trailer);
    TKXApp::Current().SetCurrentVehicleId(VehicleOfType("vt.car"));
    for (const char* lang : {"de", "en"}) {
        SetLanguage(QString::fromLatin1(lang));
        for (const auto& [factor, width, name] : KDesktopAndPhone) {
            auto& page = static_cast<TKXVehiclesPage&>(Show("vehicles", {}, factor, width));
            // Show builds a new page in each pass, with the switch off again. Flush must run
            // before the picture is taken, or the archived row would still be missing.
            page.findChild<TKXSwitchField*>()->Switch()->Click();
            Flush();
            Screenshot(QString("vehicles-%1-%2").arg(name, lang));
            EXPECT_EQ(CutPageTexts(), "")
                << name << " " << lang; // the archived trailer's subtitle among them
        }
    }
    EXPECT_TRUE(FShell.Toasts.isEmpty()) << FShell.Toasts.join("\n").toStdString();
}

} // namespace

} // namespace kx::test
