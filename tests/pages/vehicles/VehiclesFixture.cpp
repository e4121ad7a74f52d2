/*
 * Saves test vehicles, opens a vehicle page by its route and reads back its header actions. The
 * constructor registers the pages so that Show can find a page class by route. Tests save their
 * vehicles before Show and call Flush between a click and the checks on what it queued.
 */
#include "tests/pages/vehicles/VehiclesFixture.h"

#include "pages/Pages.h"

#include <QCoreApplication>

namespace kx::test {

VehiclesPageTest::VehiclesPageTest() {
    RegisterPages();
}

QString VehiclesPageTest::AddVehicle(const QString& name, const QString& typeId, bool archived,
                                     TKXCounterKind counter) {
    TTestVehicle spec;
    spec.Name = name;
    spec.Type = typeId;
    spec.Archived = archived;
    spec.Counter = counter != ckNone ? std::optional(counter) : std::nullopt;
    return SaveVehicle(spec);
}

TKXPage& VehiclesPageTest::Show(const QString& route, const QString& param, TKXFormFactor factor,
                                double width, double height) {
    return ShowNew(FindPageClass(route), factor, width, param, height);
}

void VehiclesPageTest::Flush() {
    // Further rounds pick up events that were posted while an earlier one ran.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QStringList VehiclesPageTest::ActionTexts() const {
    QStringList texts;
    for (const QPointer<TKXButton>& button : FPage->Actions())
        if (button)
            texts << button->Caption();
    return texts;
}

} // namespace kx::test
