#pragma once
// The vehicle editor on the page fixture's database and shell, with helpers that act as the user
// does: typing into a field, choosing in a choice field, clicking a chip or a tile.

#include "pages/vehicles/VehicleEdit.h"
#include "tests/pages/PageTestSupport.h"
#include "ui/kit/Chips.h"

namespace kx::test {

class VehicleEditTest : public PageTest {
protected:
    // Builds the editor for the parameter at that size and form factor.
    TKXVehicleEditPage& Show(const QString& param, TKXFormFactor factor = ffDesktop, double width = 1100,
                             double height = 900);
    TKXVehicleEditPage& Page() { return static_cast<TKXVehicleEditPage&>(*FPage); }
    // Runs queued work (rebuilds, the closing steps of an action).
    void Flush() { TEditorShell::Flush(); }

    // The visible field with that caption (without the required mark); nullptr when none.
    TKXField* Field(const QString& caption) const;
    template <class T>
    T* FieldAs(const QString& caption) const {
        return qobject_cast<T*>(Field(caption));
    }
    // Captions of every visible field, in tree order.
    QStringList Captions() const;
    // The visible button with that caption; nullptr when none.
    TKXButton* Button(const QString& caption) const;
    // The chip strip that offers that key.
    TKXSegmented* ChipsWith(const QString& key) const;

    // User actions; each runs the queued rebuild it causes.
    void Type(const QString& caption, const QString& text);
    void Choose(const QString& caption, const QString& key);
    void ClickChip(const QString& key);
    void ClickTile(const QString& typeKey);
    void Click(const QString& buttonCaption);

    // A vehicle written directly, with one main counter of the kind (and entries when asked).
    QString AddVehicle(const QString& name, const QString& typeId, TKXCounterKind kind, int entries = 0,
                       TKXCountry country = cDE);
    // Makes the next insert into table (or update of it) fail inside the store.
    void BreakWrites(const QString& table, const QString& operation);
    int64_t Count(const QString& sql) const;
};

} // namespace kx::test
