#pragma once
// The vehicle list and data sheet on a temporary database, shown by a shell that records where the
// pages send the user and what they toast.

#include "catalog/App.h"
#include "tests/pages/OverviewPageFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Page.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

class VehiclesPageTest : public ::testing::Test {
protected:
    VehiclesPageTest();
    ~VehiclesPageTest() override;

    // Writes the sample data (car, tractor, motorcycle, trailer) for today.
    void AddDemo();
    // The id of the first live vehicle of that type (vt.car ...); empty when there is none.
    QString VehicleOfType(const char* typeId);
    // Saves a vehicle with that name and type (and, with a counter kind, its main counter).
    QString AddVehicle(const QString& name, const QString& typeId, bool archived = false,
                       TKXCounterKind counter = ckNone);
    // Builds the page of route ("vehicles" or "vehicle") with param at that size and form factor.
    TKXPage& Show(const QString& route, const QString& param, TKXFormFactor factor, double width,
                  double height = 900);
    // Grows the page to its whole content and saves it as name.png in the screenshot folder.
    QImage Screenshot(const QString& name);
    // Runs what the page queued.
    static void Flush();

    // Texts of the visible labels and wrapped texts under root (the page when null), in tree order.
    QStringList VisibleTexts(QWidget* root = nullptr) const;
    // The header action captions of the page.
    QStringList ActionTexts() const;

    TFixedClock FClock;
    TTempDir FData; // the data folder
    TTempStore FStore;
    TEditorShell FShell;
    std::unique_ptr<TKXPage> FPage;
};

} // namespace kx::test
