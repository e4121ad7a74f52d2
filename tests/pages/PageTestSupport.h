#pragma once
// A page on a temporary database behind the application context, shown by a recording shell, with
// helpers that write vehicles and entries and read back what the page shows. Every page fixture
// derives from PageTest, so the start (clock, data folder, store, context, shell) is written once.

#include "catalog/App.h"
#include "core/Model.h"
#include "tests/support/EditorShell.h"
#include "tests/support/TestSupport.h"
#include "ui/Page.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {
class TKXTextField;
} // namespace kx

namespace kx::test {

// One tank of a test vehicle.
struct TTestTank {
    QString EnergyId;
    TKXEnergyUnit Unit = euLiter;
    double Capacity = 0;
};

// A vehicle to write with its main counter and its tanks (numbered from 1).
struct TTestVehicle {
    QString Name = QStringLiteral("Testwagen");
    QString Type = QStringLiteral("vt.car");
    std::optional<TKXCounterKind> Counter = ckKm; // none: no counter at all
    double CounterStart = 0;
    std::vector<TTestTank> Tanks = {};
    bool Archived = false;
    bool AgriDiesel = false;
    TKXCountry Country = cDE;
};

// A layout the pages are checked and grabbed in: its form factor, the window's width and its name in
// the screenshots' file names.
struct TTestLayout {
    TKXFormFactor Factor;
    double Width;
    const char* Name;
};
inline constexpr TTestLayout KDesktopAndPhone[] = {{ffDesktop, 1100.0, "desktop"},
                                                   {ffMobile, 400.0, "phone"}};

// The clock stands at 14 October 2026, 09:00 UTC; the data folder (receipts, thumbnails, reports) is
// the test's own; the context is started on the temporary store and the language is German.
class PageTest : public ::testing::Test {
protected:
    PageTest();
    ~PageTest() override;

    TKXRepo& Repo() { return TKXApp::Current().Repo(); }
    // Writes the vehicle, its main counter and its tanks; returns its id. The current vehicle stays.
    QString SaveVehicle(const TTestVehicle& spec);
    // A vehicle "Testwagen" with one main counter of that kind (none for ckNone) and tanks numbered
    // from 1; it becomes the current vehicle.
    QString AddVehicle(const QString& typeId, TKXCounterKind kind, const std::vector<TTestTank>& tanks);
    // Saves the entry for the vehicle and returns it with its id.
    TKXEntry AddEntry(TKXEntry entry);
    // The sample data (car, tractor, motorcycle, trailer) for today.
    void AddDemo();
    // The id of the live vehicle of that type (vt.car ...); empty when there is none.
    QString VehicleOfType(const char* typeId);

    // Creates the page, gives it the shell and the parameter, shows it at that size and builds it.
    template <class TPage>
    TPage& Show(TKXFormFactor factor, double width, const QString& param = {}, double height = 900) {
        return static_cast<TPage&>(
            ShowNew([](QWidget* parent) { return new TPage(parent); }, factor, width, param, height));
    }
    // The same for a page that pageClass creates (the page before is closed first).
    TKXPage& ShowNew(const TKXPageClass& pageClass, TKXFormFactor factor, double width, const QString& param,
                     double height);
    // Closes the page and runs what its closing queued; the fixture does so at its end.
    void ClosePage();
    // Types the text into the field as the user does (an edit event).
    static void Type(TKXTextField* field, const QString& text);
    // Runs the work queued to the main thread (rebuilds, deferred frees).
    static void ProcessQueued();
    // Grows the page to its whole content and saves it as name.png in the screenshot folder.
    QImage Screenshot(const QString& name);
    // For every number and money field the page shows, one at a time: types text ("abc") and, where the
    // field takes no negative value, a negative value ("-5"), runs save and expects the field to show an
    // error, an error toast, no closing of the page and written() unchanged; the field's text is put
    // back after each case. Fields are found anew for each case (a save may rebuild the page).
    void ExpectBadNumbersRefused(const std::function<void()>& save, const std::function<int()>& written);
    // Texts of the visible labels and wrapped texts under root (the page when null), in tree order.
    QStringList VisibleTexts(QWidget* root = nullptr) const;
    // "caption=value" of each visible key-figure tile, in tree order.
    QStringList KpiTexts() const;
    // The page's texts shown cut (CutTexts), joined for a readable failure: "" when every one is whole.
    std::string CutPageTexts() const;
    // The visible widgets of that type under root (the page when null), in tree order.
    template <class T>
    std::vector<T*> Visible(QWidget* root = nullptr) const {
        QWidget* under = root ? root : FPage.get();
        std::vector<T*> found;
        for (T* widget : under->findChildren<T*>())
            if (widget->isVisibleTo(under))
                found.push_back(widget);
        return found;
    }

    TFixedClock FClock;
    TTempDir FData;
    TTempStore FStore;
    TEditorShell FShell;
    std::unique_ptr<TKXPage> FPage;
};

} // namespace kx::test
