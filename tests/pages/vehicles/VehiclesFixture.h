#pragma once
// The vehicle list and data sheet, opened by route on the page fixture's database and shell.

#include "tests/pages/PageTestSupport.h"

namespace kx::test {

class VehiclesPageTest : public PageTest {
protected:
    VehiclesPageTest();

    // Saves a vehicle with that name and type (and, with a counter kind, its main counter).
    QString AddVehicle(const QString& name, const QString& typeId, bool archived = false,
                       TKXCounterKind counter = ckNone);
    // Builds the page of route ("vehicles" or "vehicle") with param at that size and form factor.
    TKXPage& Show(const QString& route, const QString& param, TKXFormFactor factor, double width,
                  double height = 900);
    // Runs what the page queued.
    static void Flush();
    // The header action captions of the page.
    QStringList ActionTexts() const;
};

} // namespace kx::test
