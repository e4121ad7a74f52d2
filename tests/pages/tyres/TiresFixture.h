/*
 * Builds on the page fixture so a test can put tyre data into its repository and open the tyre
 * page on it. The order is vehicle, then set, then events, because an event names its set by the
 * id AddSet returns. Events go through SaveTireEvent, which also moves the fitted flag, so a test
 * gets a fitted set by adding a mount event.
 */
#pragma once
// The tyre pages on the page fixture's database: helpers that write tyre sets and events.

#include "core/Dates.h"
#include "logic/Tires.h"
#include "pages/tyres/Tires.h"
#include "pages/tyres/TiresPage.h"
#include "tests/pages/PageTestSupport.h"

namespace kx::test {

class TiresPageTest : public PageTest {
protected:
    TiresPageTest() { RegisterTiresTexts(); }

    // Leaves the set's Active flag at its default. The id is read after Save and is what AddEvent
    // expects.
    QString AddSet(const QString& vehicleId, const char* kind, const char* maker, TDate bought,
                   const char* storage = "", const char* dot = "") {
        TKXTireSet set;
        set.VehicleId = vehicleId;
        set.KindId = QString::fromUtf8(kind);
        set.Maker = QString::fromUtf8(maker);
        set.Model = QStringLiteral("Modell");
        set.BoughtAt = bought;
        set.Storage = QString::fromUtf8(storage);
        set.Dot = QString::fromUtf8(dot);
        Repo().Save(set);
        return set.Id;
    }
    QString AddEvent(const QString& setId, int kind, TDate date, const TKXTread& tread = {},
                     double counter = 0) {
        TKXTireEvent event;
        event.TireSetId = setId;
        event.Kind = kind;
        event.Date = date;
        event.CounterValue = counter;
        SetEventTread(event, tread);
        // A plain Repo().Save would store the event without moving the fitted flag.
        SaveTireEvent(Repo(), event);
        return event.Id;
    }
    // A cost of 10 € that carries a reading of the current vehicle's main counter.
    void AddReading(TDate date, double value) {
        TKXEntry reading;
        reading.Kind = ekCost;
        reading.Date = date;
        reading.CounterValue = value;
        reading.Amount = Currency::Units(10);
        AddEntry(reading);
    }
    TKXTiresPage& ShowTires(const QString& param = {}, TKXFormFactor factor = ffDesktop,
                            double width = 1100) {
        return Show<TKXTiresPage>(factor, width, param);
    }

    // Passed to rules that depend on the day, so results don't change with the real date.
    const TDate KToday = EncodeDate(2026, 10, 14);
};

} // namespace kx::test
