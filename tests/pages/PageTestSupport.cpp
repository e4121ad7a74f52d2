/*
 * Gives page tests a started application context on a temporary store and data folder, and checks
 * pages through their visible widgets. Tests write vehicles and entries through the repository,
 * then show a page, which ShowNew creates, connects to the recording shell and builds. Since a
 * save may rebuild a page later, ProcessQueued has to run before widgets are looked up again.
 * ExpectBadNumbersRefused combines these steps into one check for a whole form. FPage owns the
 * single open page, and closing it comes before the context is freed.
 */
#include "tests/pages/PageTestSupport.h"

#include "core/Clock.h"
#include "core/Lang.h"
#include "core/Paths.h"
#include "logic/Demo.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/FormCheck.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Figures.h"
#include "ui/kit/Layout.h"
#include "ui/kit/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimeZone>
#include <algorithm>

namespace kx::test {

PageTest::PageTest() : FClock(QDateTime(QDate(2026, 10, 14), QTime(9, 0), QTimeZone::utc())) {
    // Comes before Start, so the start already sees the test's own data folder.
    TKXPaths::SetRootForTests(FData.Path());
    TKXApp::SetCurrent(std::make_unique<TKXApp>(FStore.Store()));
    QString error;
    EXPECT_TRUE(TKXApp::Current().Start(error)) << error.toStdString();
    SetLanguage(QStringLiteral("de")); // the start applies the system's language
    TKXTheme::LoadFonts();
}

PageTest::~PageTest() {
    // Also runs deferred deletes, so widgets the page left behind are gone before the context is.
    ClosePage();
    TKXApp::FreeCurrent();
    TKXPaths::SetRootForTests(QString());
    SetLanguage(QStringLiteral("de"));
}

QString PageTest::SaveVehicle(const TTestVehicle& spec) {
    TKXVehicle vehicle;
    vehicle.Name = spec.Name;
    vehicle.VehicleTypeId = spec.Type;
    vehicle.Archived = spec.Archived;
    vehicle.AgriDiesel = spec.AgriDiesel;
    vehicle.Country = spec.Country;
    Repo().Save(vehicle);
    if (spec.Counter) {
        TKXCounter counter;
        counter.VehicleId = vehicle.Id;
        counter.Kind = *spec.Counter;
        counter.IsMain = true;
        counter.StartValue = spec.CounterStart;
        Repo().Save(counter);
        // The counter needs the vehicle's id and the vehicle the counter's, hence the second save
        // of the vehicle.
        vehicle.MainCounterId = counter.Id;
        Repo().Save(vehicle);
    }
    int nr = 1;
    for (const TTestTank& tankSpec : spec.Tanks) {
        TKXTank tank;
        tank.VehicleId = vehicle.Id;
        // Numbers follow the order of the list: two tanks become 1 and 2.
        tank.Nr = nr++;
        tank.EnergyId = tankSpec.EnergyId;
        tank.EnergyUnit = tankSpec.Unit;
        tank.Capacity = tankSpec.Capacity;
        Repo().Save(tank);
    }
    return vehicle.Id;
}

QString PageTest::AddVehicle(const QString& typeId, TKXCounterKind kind,
                             const std::vector<TTestTank>& tanks) {
    TTestVehicle spec;
    spec.Type = typeId;
    // SaveVehicle asks whether the optional is filled, not what it holds. Passing ckNone on as a
    // value would write a counter of that kind, so it becomes an empty optional.
    spec.Counter = kind != ckNone ? std::optional(kind) : std::nullopt;
    spec.Tanks = tanks;
    const QString id = SaveVehicle(spec);
    TKXApp::Current().SetCurrentVehicleId(id);
    return id;
}

// Taken by value: the caller's entry stays as it was, and the returned copy is the one that went
// through SaveEntry. A vehicle id already set is kept.
TKXEntry PageTest::AddEntry(TKXEntry entry) {
    if (entry.VehicleId.isEmpty())
        entry.VehicleId = TKXApp::Current().CurrentVehicleId();
    Repo().SaveEntry(entry);
    return entry;
}

void PageTest::AddDemo() {
    CreateDemoData(Repo(), TKXClock::Now());
    // The data went straight to the repository, so the context is told afterwards that everything
    // changed.
    TKXApp::Current().Changed(chAll);
}

QString PageTest::VehicleOfType(const char* typeId) {
    for (const TKXVehicle& vehicle : Repo().Vehicles(true))
        if (vehicle.VehicleTypeId == QLatin1String(typeId))
            return vehicle.Id;
    return {};
}

TKXPage& PageTest::ShowNew(const TKXPageClass& pageClass, TKXFormFactor factor, double width,
                           const QString& param, double height) {
    // Destroys the old page before the new one is created. With the next line alone, pageClass
    // would run first and both pages would exist for a moment.
    FPage.reset();
    FPage.reset(pageClass(nullptr));
    FShell.Factor = factor;
    FPage->SetShell(&FShell);
    FPage->SetParam(param);
    FPage->SetSize(width, height);
    FPage->show();
    FPage->Rebuild();
    return *FPage;
}

void PageTest::ClosePage() {
    FPage.reset();
    ProcessQueued();
}

void PageTest::Type(TKXTextField* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->Edit()->setText(text);
    // setText sends no textEdited, so handlers for user input would not run without this.
    emit field->Edit()->textEdited(text);
}

namespace {

// A number or money field with the bad inputs it must refuse: text always, a negative value where
// the field takes none.
struct TCheckedInput {
    TKXTextField* Field = nullptr;
    bool AllowNegative = false;
};

std::vector<TCheckedInput> CheckedInputs(const std::vector<TKXNumberField*>& numbers,
                                         const std::vector<TKXMoneyField*>& amounts) {
    // Numbers come first, then amounts, each in tree order. An index therefore means the same
    // field in a later call as long as the page shows the same fields.
    std::vector<TCheckedInput> found;
    for (TKXNumberField* field : numbers)
        found.push_back({field, field->AllowNegative()});
    for (TKXMoneyField* field : amounts)
        found.push_back({field, field->AllowNegative()});
    return found;
}

} // namespace

void PageTest::ExpectBadNumbersRefused(const std::function<void()>& save,
                                       const std::function<int()>& written) {
    const int before = written();
    const size_t count = CheckedInputs(Visible<TKXNumberField>(), Visible<TKXMoneyField>()).size();
    // A page without such fields would otherwise pass with nothing checked.
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        for (const char* bad : {"abc", "-5"}) {
            std::vector<TCheckedInput> inputs =
                CheckedInputs(Visible<TKXNumberField>(), Visible<TKXMoneyField>());
            ASSERT_EQ(inputs.size(), count);
            // For a field that takes negative values "-5" is good input, so it gets "abc" alone.
            // Two fields of which one allows negatives make three cases.
            if (inputs[i].AllowNegative && QLatin1String(bad) == QLatin1String("-5"))
                continue;
            TKXTextField* field = inputs[i].Field;
            SCOPED_TRACE((field->Caption() + QStringLiteral(": ") + QString::fromLatin1(bad)).toStdString());
            const QString kept = field->Edit()->text();
            // Emptied for each case, so the calls and toasts checked below come from this save.
            FShell.Calls.clear();
            FShell.Toasts.clear();
            Type(field, QString::fromLatin1(bad));
            save();
            ProcessQueued();
            // The save may have rebuilt the page, which would leave the old field pointer
            // dangling; the field is found again by its index.
            inputs = CheckedInputs(Visible<TKXNumberField>(), Visible<TKXMoneyField>());
            ASSERT_EQ(inputs.size(), count);
            field = inputs[i].Field;
            EXPECT_TRUE(field->ErrorShown());
            EXPECT_EQ(field->Edit()->text(), QString::fromLatin1(bad)); // nothing typed is dropped
            EXPECT_FALSE(FShell.Calls.contains(QStringLiteral("pop")));
            ASSERT_FALSE(FShell.Toasts.isEmpty());
            EXPECT_TRUE(FShell.Toasts.back().startsWith(QStringLiteral("error: ")));
            // The toast says what the field says when the field is the only one marked, named as it
            // reads alone: never "(optional)".
            const std::vector<TKXField*> shown = Visible<TKXField>();
            // With several fields marked the toast may speak for another one, so its text is
            // compared when exactly one shows an error.
            if (std::count_if(shown.begin(), shown.end(), [](TKXField* f) { return f->ErrorShown(); }) == 1) {
                const QString& toast = FShell.Toasts.back();
                const QString name = StandaloneFieldName(field->Name());
                EXPECT_TRUE(toast.contains(name + QStringLiteral(": ")) && toast.endsWith(field->Error()))
                    << toast.toStdString();
                EXPECT_FALSE(toast.contains(QStringLiteral("(optional)"))) << toast.toStdString();
            }
            // before was read once at the start, so a row written in an earlier case would show
            // here too.
            EXPECT_EQ(written(), before);
            // Puts the text back as an edit, so the page sees it and the next case again has one
            // bad field.
            Type(field, kept);
        }
    }
}

void PageTest::ProcessQueued() {
    for (int round = 0; round < 3; ++round) {
        // processEvents does not carry out deleteLater when no event loop is running, so deferred
        // deletes are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QImage PageTest::Screenshot(const QString& name) {
    FPage->SetHeight(FPage->Body()->Height() + 20);
    return SaveScreenshot(FPage.get(), QStringLiteral(KX_SCREENSHOT_DIR), name);
}

std::string PageTest::CutPageTexts() const {
    return CutTexts(FPage.get()).join(QStringLiteral(" | ")).toStdString();
}

QStringList PageTest::KpiTexts() const {
    QStringList tiles;
    for (TKXKpi* tile : Visible<TKXKpi>())
        tiles << tile->Caption() + "=" + tile->Value();
    return tiles;
}

QStringList PageTest::VisibleTexts(QWidget* root) const {
    return kx::test::VisibleTexts(root ? root : FPage.get());
}

} // namespace kx::test
