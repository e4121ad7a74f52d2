/*
 * Drives the vehicle editor through the widgets a user would see and prepares the data behind it.
 * The look-ups walk the tree under FPage and pass over hidden branches, so an action can't reach a
 * control that isn't shown. Each action finds its widget, asserts that it exists, acts and then
 * calls Flush, so the queued rebuild is done on return; look widgets up again after an action. A
 * failed ASSERT leaves only the helper, and the calling test runs on.
 */
#include "tests/pages/vehicles/VehicleEditFixture.h"

#include "ui/kit/Chips.h"
#include "ui/kit/Pressable.h"

namespace kx::test {

namespace {

// Visibility is judged relative to root, so the look-ups work even while the page itself isn't on
// screen. Root is let through separately because isVisibleTo only answers for a widget below the
// given ancestor.
bool Shown(QWidget* root, QWidget* widget) {
    return widget == root || widget->isVisibleTo(root);
}

template <class F>
void Walk(QWidget* root, QWidget* widget, const F& visit) {
    // Returning before the children are visited drops the whole branch under a hidden widget.
    if (!Shown(root, widget))
        return;
    visit(widget);
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            Walk(root, childWidget, visit);
}

// The first shown widget of type T under root (in tree order) that matches; nullptr when none.
template <class T, class F>
T* FirstShown(QWidget* root, const F& matches) {
    T* found = nullptr;
    Walk(root, root, [&](QWidget* widget) {
        auto* candidate = qobject_cast<T*>(widget);
        // Walk can't stop early, so the test of found keeps a later match from replacing the
        // first.
        if (!found && candidate && matches(candidate))
            found = candidate;
    });
    return found;
}

} // namespace

TKXVehicleEditPage& VehicleEditTest::Show(const QString& param, TKXFormFactor factor, double width,
                                          double height) {
    return PageTest::Show<TKXVehicleEditPage>(factor, width, param, height);
}

TKXField* VehicleEditTest::Field(const QString& caption) const {
    return FirstShown<TKXField>(FPage.get(), [&](TKXField* field) { return field->Caption() == caption; });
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

TKXButton* VehicleEditTest::Button(const QString& caption) const {
    return FirstShown<TKXButton>(FPage.get(),
                                 [&](TKXButton* button) { return button->Caption() == caption; });
}

TKXSegmented* VehicleEditTest::ChipsWith(const QString& key) const {
    return FirstShown<TKXSegmented>(FPage.get(), [&](TKXSegmented* chips) { return chips->Chip(key); });
}

void VehicleEditTest::Type(const QString& caption, const QString& text) {
    auto* field = FieldAs<TKXTextField>(caption);
    ASSERT_NE(field, nullptr) << caption.toStdString();
    PageTest::Type(field, text);
    Flush();
}

void VehicleEditTest::Choose(const QString& caption, const QString& key) {
    auto* field = FieldAs<TKXChoiceField>(caption);
    ASSERT_NE(field, nullptr) << caption.toStdString();
    // The count proves that this click opened exactly one picker before PickerResult answers it.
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
    // A tile is the pressable whose name label shows the type's name.
    QString name;
    for (const TKXTypeTile& each : TypeTiles())
        if (QString::fromLatin1(each.Key) == typeKey)
            name = each.Name();
    TKXControl* tile = FirstShown<TKXControl>(FPage.get(), [&](TKXControl* control) {
        // A widget without its own cursor takes its parent's, so the hand alone doesn't identify a
        // tile; its direct label must match too.
        if (control->cursor().shape() != Qt::PointingHandCursor)
            return false;
        for (const TKXLabel* label : control->findChildren<TKXLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->Text() == name)
                return true;
        return false;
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
    TTestVehicle spec;
    spec.Name = name;
    spec.Type = typeId;
    spec.Counter = kind; // a main counter even of kind ckNone
    spec.Country = country;
    const QString id = SaveVehicle(spec);
    for (int i = 0; i < entries; ++i) {
        TKXEntry entry;
        entry.VehicleId = id;
        // One entry per day from 1 January: three entries fall on 1, 2 and 3 January 2026. January
        // has room for 31.
        entry.Date = EncodeDate(2026, 1, 1 + i);
        Repo().SaveEntry(entry);
    }
    return id;
}

void VehicleEditTest::BreakWrites(const QString& table, const QString& operation) {
    // A temporary trigger lives only as long as this database connection. Its name holds just the
    // table, so a second call for the same table clashes even with another operation. It fires per
    // row, so an update that matches no row still succeeds.
    FStore.Store().Exec(
        QStringLiteral("CREATE TEMP TRIGGER break_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                       "'Schreibfehler'); END")
            .arg(table, operation));
}

int64_t VehicleEditTest::Count(const QString& sql) const {
    return TKXApp::Current().Store().ScalarInt(sql, {}, -1);
}

} // namespace kx::test
