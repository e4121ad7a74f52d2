#pragma once
// A page on a temporary database behind the application context, shown by a recording shell, with
// helpers that write vehicles and entries and read back what the page shows.

#include "catalog/App.h"
#include "core/Model.h"
#include "tests/pages/OverviewPageFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Page.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kx::test {

// One tank of a test vehicle.
struct TTestTank {
    QString EnergyId;
    TKXEnergyUnit Unit = euLiter;
    double Capacity = 0;
};

class PageTest : public ::testing::Test {
protected:
    PageTest();
    ~PageTest() override;

    TKXRepo& Repo() { return TKXApp::Current().Repo(); }
    // A vehicle with one main counter of that kind (none for ckNone) and tanks numbered from 1; it
    // becomes the current vehicle.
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
        FPage.reset();
        auto* page = new TPage(nullptr);
        FPage.reset(page);
        ShowPage(factor, width, param, height);
        return *page;
    }
    // Runs the work queued to the main thread (rebuilds, deferred frees).
    static void ProcessQueued();
    // Grows the page to its whole content and saves it as name.png in the screenshot folder.
    QImage Screenshot(const QString& name);
    // Texts of the visible labels and wrapped texts of the page, in tree order.
    QStringList VisibleTexts() const;
    // The visible widgets of that type on the page, in tree order.
    template <class T>
    std::vector<T*> Visible() const {
        std::vector<T*> found;
        for (T* widget : FPage->findChildren<T*>())
            if (widget->isVisibleTo(FPage.get()))
                found.push_back(widget);
        return found;
    }

    TFixedClock FClock;
    TTempStore FStore;
    TEditorShell FShell;
    std::unique_ptr<TKXPage> FPage;

private:
    void ShowPage(TKXFormFactor factor, double width, const QString& param, double height);
};

} // namespace kx::test
