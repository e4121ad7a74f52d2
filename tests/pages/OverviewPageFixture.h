#pragma once
// The overview page on a temporary database with the sample data, shown by a shell that records
// where the page sends the user.

#include "catalog/App.h"
#include "pages/Overview.h"
#include "tests/support/EditorShell.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

class OverviewPageTest : public ::testing::Test {
protected:
    OverviewPageTest();
    ~OverviewPageTest() override;

    // Writes the sample data (car, tractor, motorcycle, trailer) for today.
    void AddDemo();
    // The id of the live vehicle of that type (vt.car ...); empty when there is none.
    QString VehicleOfType(const char* typeId);
    // Builds the page for the current vehicle at that size and form factor in language lang.
    TKXOverviewPage& Show(TKXFormFactor factor, double width, double height = 900);
    // Grows the page to its whole content and saves it as name.png in the screenshot folder.
    QImage Screenshot(const QString& name);

    // Texts of the visible labels and wrapped texts of the page, in tree order.
    QStringList VisibleTexts() const;

    TFixedClock FClock;
    TTempStore FStore;
    TEditorShell FShell;
    std::unique_ptr<TKXOverviewPage> FPage;
};

} // namespace kx::test
