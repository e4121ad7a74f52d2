/*
 * Runs the vehicle edit page against a temporary store, a fixed clock and a recording shell, and
 * lets tests work it by captions and keys as a user would. Show builds a fresh page, and the
 * finders walk its visible widget tree, so a hidden control counts as absent. The input helpers
 * build on those finders, act on the control and then flush, so a test sees the settled page. Show
 * must come before any finder, input helper or screenshot, since they all use FPage; AddVehicle,
 * BreakWrites and Count work on the data without a page.
 */
#include "tests/pages/VehicleEditFixture.h"

#include "core/Lang.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/Chips.h"
#include "ui/Pressable.h"
#include "ui/Theme.h"

#include <QDir>
#include <QLineEdit>
#include <QTimeZone>

namespace kx::test {

namespace {

// The root counts as shown by definition. For the rest, isVisibleTo asks whether the widget would
// show if the root did, so the answer does not depend on the root itself being on screen.
bool Shown(QWidget* root, QWidget* widget) {
    return widget == root || widget->isVisibleTo(root);
}

// Visits a parent before its children, in child order. A hidden widget ends its branch, so nothing
// below it is visited. The visitor must not add or remove children, because the loop runs over the
// live child list.
template <class F>
void Walk(QWidget* root, QWidget* widget, const F& visit) {
    if (!Shown(root, widget))
        return;
    visit(widget);
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            Walk(root, childWidget, visit);
}

} // namespace

VehicleEditTest::VehicleEditTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    // Set after Start, which applies the system's language; the tests look for German captions.
    SetLanguage(QStringLiteral("de"));
    TKXTheme::LoadFonts();
}

VehicleEditTest::~VehicleEditTest() {
    // The page is destroyed and the queue flushed while the current app still exists, since the
    // page works on that app.
    FPage.reset();
    Flush();
    TKXApp::FreeCurrent();
    SetLanguage(QStringLiteral("de"));
}

TKXVehicleEditPage& VehicleEditTest::Show(const QString& param, TKXFormFactor factor, double width,
                                          double height) {
    // The old page goes before the shell changes its form factor, so it never sees the new one.
    // Shell, parameter and size are in place before Rebuild makes the content. The returned
    // reference ends with the next Show.
    FPage.reset();
    FShell.Factor = factor;
    FPage = std::make_unique<TKXVehicleEditPage>(nullptr);
    FPage->SetShell(&FShell);
    FPage->SetParam(param);
    FPage->SetSize(width, height);
    FPage->show();
    FPage->Rebuild();
    return *FPage;
}

// Returns the first visible match in tree order, or nullptr; with equal captions the later fields
// cannot be reached this way.
TKXField* VehicleEditTest::Field(const QString& caption) const {
    TKXField* found = nullptr;
    Walk(FPage.get(), FPage.get(), [&](QWidget* widget) {
        auto* field = qobject_cast<TKXField*>(widget);
        if (!found && field && field->Caption() == caption)
            found = field;
    });
    return found;
}

QStringList VehicleEditTest::Captions() const {
    QStringList captions;
    Walk(FPage.get(), FPage.get(), [&](QWidget* widget) {
        if (auto* field = qobject_cast<TKXField*>(widget))
            captions << field->Caption();
        else if (auto* switchField = qobject_cast<TKXSwitchField*>(widget))
            captions << switchField->Label()->Text();
    });
    return captions;
}

QStringList VehicleEditTest::VisibleTexts() const {
    // The qualified name is needed because this member hides the free function of the same name.
    return kx::test::VisibleTexts(FPage.get());
}

TKXButton* VehicleEditTest::Button(const QString& caption) const {
    TKXButton* found = nullptr;
    Walk(FPage.get(), FPage.get(), [&](QWidget* widget) {
        auto* button = qobject_cast<TKXButton*>(widget);
        if (!found && button && button->Caption() == caption)
            found = button;
    });
    return found;
}

// The key identifies the group: the first visible one that has such a chip wins, so a key used in
// two groups finds only the first.
TKXSegmented* VehicleEditTest::ChipsWith(const QString& key) const {
    TKXSegmented* found = nullptr;
    Walk(FPage.get(), FPage.get(), [&](QWidget* widget) {
        auto* chips = qobject_cast<TKXSegmented*>(widget);
        if (!found && chips && chips->Chip(key))
            found = chips;
    });
    return found;
}

void VehicleEditTest::Type(const QString& caption, const QString& text) {
    auto* field = FieldAs<TKXTextField>(caption);
    ASSERT_NE(field, nullptr) << caption.toStdString();
    field->Edit()->setText(text);
    // In Qt, setText emits textChanged but not textEdited, so the signal for a user's typing is
    // sent by hand.
    emit field->Edit()->textEdited(text);
    Flush();
}

void VehicleEditTest::Choose(const QString& caption, const QString& key) {
    auto* field = FieldAs<TKXChoiceField>(caption);
    ASSERT_NE(field, nullptr) << caption.toStdString();
    // The click must open exactly one new picker. Without this check, PickerResult could answer a
    // picker left from an earlier step.
    const int before = FShell.Pickers;
    field->Button()->Click();
    ASSERT_EQ(FShell.Pickers, before + 1);
    FShell.PickerResult(key);
    Flush();
}

void VehicleEditTest::ClickChip(const QString& key) {
    TKXSegmented* chips = ChipsWith(key);
    ASSERT_NE(chips, nullptr) << key.toStdString();
    chips->Chip(key)->Click();
    Flush();
}

void VehicleEditTest::ClickTile(const QString& typeKey) {
    TKXControl* tile = nullptr;
    Walk(FPage.get(), FPage.get(), [&](QWidget* widget) {
        // A widget without the property yields an empty string, so typeKey must not be empty or it
        // would match the first such control.
        if (!tile && widget->property("kxTile").toString() == typeKey)
            tile = qobject_cast<TKXControl*>(widget);
    });
    ASSERT_NE(tile, nullptr) << typeKey.toStdString();
    tile->Click();
    Flush();
}

void VehicleEditTest::Click(const QString& buttonCaption) {
    TKXButton* button = Button(buttonCaption);
    ASSERT_NE(button, nullptr) << buttonCaption.toStdString();
    button->Click();
    Flush();
}

QString VehicleEditTest::AddVehicle(const QString& name, const QString& typeId, TKXCounterKind kind,
                                    int entries, TKXCountry country) {
    TKXRepo& repo = TKXApp::Current().Repo();
    TKXVehicle vehicle;
    vehicle.Name = name;
    vehicle.VehicleTypeId = typeId;
    vehicle.Country = country;
    // Vehicle and counter refer to each other, so the vehicle is saved first, then the counter
    // with the vehicle's id, then the vehicle again with its main counter.
    repo.Save(vehicle);
    TKXCounter counter;
    counter.VehicleId = vehicle.Id;
    counter.Kind = kind;
    counter.IsMain = true;
    repo.Save(counter);
    vehicle.MainCounterId = counter.Id;
    repo.Save(vehicle);
    for (int i = 0; i < entries; ++i) {
        TKXEntry entry;
        entry.VehicleId = vehicle.Id;
        // One entry per day from 1 January 2026: three entries fall on the 1st, 2nd and 3rd. More
        // than 31 would run past the month.
        entry.Date = EncodeDate(2026, 1, 1 + i);
        repo.SaveEntry(entry);
    }
    return vehicle.Id;
}

void VehicleEditTest::BreakWrites(const QString& table, const QString& operation) {
    // For table vehicle and operation UPDATE this makes trigger break_vehicle, which aborts each
    // update of that table. Being a TEMP trigger, it belongs to the connection and is not stored
    // in the database file. The name holds only the table, so a table can be broken once per
    // store.
    FStore.Store().Exec(
        QStringLiteral("CREATE TEMP TRIGGER break_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                       "'Schreibfehler'); END")
            .arg(table, operation));
}

int64_t VehicleEditTest::Count(const QString& sql) const {
    return TKXApp::Current().Store().ScalarInt(sql, {}, -1);
}

QImage VehicleEditTest::Screenshot(const QString& name) {
    // The page keeps this height afterwards, so later layout checks see the grown page.
    FPage->SetHeight(FPage->Body()->Height() + 20);
    return SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

} // namespace kx::test
