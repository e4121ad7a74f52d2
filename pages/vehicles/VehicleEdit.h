#pragma once
// The vehicle editor (route "vehicle_edit", parameter "new" or a vehicle id): type with its defaults
// and quick tiles, the fields the type's mask shows, counters and tanks, the identification number
// with its live check, and saving, archiving and deleting. The decisions that need no widget (the
// identification hint, the power suffix, the tile table) are free functions, tested on their own.

#include "catalog/VehicleRules.h"
#include "core/Model.h"
#include "ui/Page.h"
#include "ui/PhotosStrip.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Layout.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

// One quick-type tile of a new vehicle: the type key and its names. The tile carries both, because
// the text table pairs the same German words with the plural names of the vehicle list's groups.
struct TKXTypeTile {
    const char* Key;
    const char* German;
    const char* English;
    // The name in the UI language.
    QString Name() const;
};
// The twelve tiles in their order.
const std::vector<TKXTypeTile>& TypeTiles();

// The line under the identification number and the state of its field.
struct TKXIdentHint {
    QString Text;         // in the UI language
    bool IsError = false; // the text is shown in the error colour
    QString FieldError;   // empty: the field shows no error
};
// The hint of a vehicle's identification number (kind, number and year of construction decide),
// checked against today's date of the program's clock.
TKXIdentHint IdentHintOf(const TKXVehicle& vehicle);

// The suffix of the power field: "kW", or "kW · 150 PS" for a power above 0 (metric horsepower,
// halves to even), in the UI language.
QString PowerSuffix(double kw);
// The key of a counter kind in the kind selector: "km", "mi", "h", "none".
QString CounterKindKey(TKXCounterKind kind);

// The editor page. Owns the vehicle being edited with its counters and tanks; every field writes
// into them at once, so a rebuild (after a change of type, country, energy ...) never loses an edit.
// Data changes announced while it is open leave the form alone: the later save wins. Main thread.
class TKXVehicleEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXVehicleEditPage(QWidget* parent);
    ~TKXVehicleEditPage() override;

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;
    // Keeps the form and its unsaved edits as they are.
    void DataChanged() override;

    // ---- actions ----
    // Checks the form; stores the vehicle, its counters and tanks in one transaction, closes the editor
    // and announces the change. Refused input or a failing write shows a toast and keeps the form.
    // A second call while a save runs or after it succeeded does nothing.
    void SaveClick();
    // Archives the stored vehicle, or restores an archived one, and closes the editor.
    void ArchiveClick();
    // Asks, then deletes the vehicle and opens the vehicle list.
    void DeleteClick();
    // Rebuilds the page on a later turn, unless it is closed by then.
    void QueueRebuild();

    // ---- type, make and name ----
    // Takes the defaults of the new type where the form still holds the old type's (or nothing).
    void ApplyVehicleType(const QString& typeId);
    // The type field's choice: a type is applied and the form rebuilt; a group or nothing is refused
    // on the field.
    void TypeChosen(const QString& key);
    // A quick-type tile: the type is applied, the page marked and rebuilt.
    void TypeTileClick(const QString& typeId);
    // The make field's choice: a catalog make, nothing, or "*own" for a make typed freely.
    void MakeChosen(const QString& key);
    // Lets the name follow make and model while it still is the automatic one.
    void RefreshNameSuggestion();
    // The kind selector of the main counter.
    void CounterKindChosen(const QString& key);
    // The identification kind selector ("0" FIN ... "3" HIN).
    void IdentKindChosen(const QString& key);

    // ---- counters and tanks ----
    // The main counter: the one the vehicle names, else the first marked main, else the first; a new
    // one (of the type's default kind) when there is none. Never null.
    TKXCounter& MainCounter();
    // Tank 1, or null.
    TKXTank* Tank1() const;
    // Tank 1, created in front of the others when missing.
    TKXTank& EnsureTank1();
    QString Tank1EnergyId() const;

    // ---- what the form holds (tests and the other editor routines) ----
    const TKXVehicle* Vehicle() const { return FV.get(); }
    TKXVehicle* Vehicle() { return FV.get(); }
    const std::vector<std::shared_ptr<TKXCounter>>& Counters() const { return FCounters; }
    const std::vector<std::shared_ptr<TKXTank>>& Tanks() const { return FTanks; }
    bool IsNew() const { return FIsNew; }
    bool NotFound() const { return FNotFound; }
    bool Saving() const { return FSaving; }
    TKXChoiceField* TypeField() const { return FTypeField; }
    TKXTextField* NameField() const { return FNameField; }
    TKXTextField* IdentField() const { return FIdentField; }
    TKXText* IdentHintText() const { return FIdentHint; }
    TKXTextField* YearField() const { return FYearField; }
    TKXChoiceField* SeasonFromField() const { return FSeasonFromField; }
    TKXNumberField* PowerField() const { return FPowerField; }
    TKXDateField* LastInspField() const { return FLastInspField; }
    // Photos picked before a new vehicle is saved; created by the first build, lives with the page.
    TKXPendingAttachments* PhotoPending() const { return FPhotoPending; }

    // The defaults of a vehicle type (empty ones, counter km, for an unknown or empty id).
    static TKXTypeDefaults TypeDefaultsOf(const QString& typeId);
    // The unit of an energy: that of its catalog item, kWh for an unknown electric one, else litres.
    static TKXEnergyUnit EnergyUnitOf(const QString& energyId);
    // The name of a catalog item in the UI language; the id itself when the catalog has no name.
    static QString CatalogItemText(const QString& id);

private:
    using TSetText = std::function<void(const QString&)>;
    using TSetInt = std::function<void(int)>;
    using TSetDouble = std::function<void(double)>;
    using TSetMoney = std::function<void(Currency)>;
    using TSetDate = std::function<void(TDate)>;
    using TSetBool = std::function<void(bool)>;

    void LoadData();
    void BuildTypeCard();
    void BuildTypeTiles(QWidget* card);
    void BuildGeneral();
    void BuildPhotos();
    void BuildIdentCard();
    void BuildRegistration();
    void BuildInspection(QWidget* card);
    void BuildTechnical();
    void BuildDimensions();
    void BuildCountersCard();
    void BuildPurchase();
    void BuildInsurance();
    void BuildFarming();
    void BuildNotes();
    void BuildButtons();
    void BuildTank1(QWidget* grid);
    void BindCounter(QWidget* parent, const std::shared_ptr<TKXCounter>& counter);
    void BindTank(QWidget* parent, const std::shared_ptr<TKXTank>& tank);

    // A card with its title; sections also get their field grid (AddSection).
    QWidget* AddCard(const QString& title);
    TKXGrid* AddSection(const QString& title);
    static TKXGrid* FieldGrid(QWidget* parent);

    // The field factories: each shows one value and writes every change back through its setter.
    TKXTextField* TextF(QWidget* parent, const QString& caption, const QString& value, TSetText setter,
                        bool upper);
    TKXNumberField* IntF(QWidget* parent, const QString& caption, const QString& unit, int value,
                         TSetInt setter);
    TKXNumberField* NumF(QWidget* parent, const QString& caption, const QString& unit, int decimals,
                         TSetDouble setter, double value);
    void MoneyF(QWidget* parent, const QString& caption, Currency value, TSetMoney setter);
    TKXDateField* DateF(QWidget* parent, const QString& caption, TSetDate setter, TDate value);
    TKXChoiceField* CatF(QWidget* parent, const QString& caption, const QString& catalog,
                         const QString& value, TSetText setter);
    TKXChoiceField* MonthF(QWidget* parent, const QString& caption, int value, TSetInt setter);
    void SwitchF(QWidget* parent, const QString& caption, const QString& hint, bool value, TSetBool setter);

    void YearChanged();
    void UpdatePowerSuffix();
    void UpdateIdentHint();
    QString MakeName() const;

    // Saving.
    struct TValidation {
        bool Ok = true;
    };
    // Marks every field that blocks the save; false when there is one.
    bool ValidateFields();
    static void MarkInvalid(TValidation& state, TKXField* field, const QString& message);
    void Save();
    void StoreVehicle();

    std::unique_ptr<TKXVehicle> FV;
    // Shared with the fields bound to them, so a field outlives nothing it writes into.
    std::vector<std::shared_ptr<TKXCounter>> FCounters;
    std::vector<std::shared_ptr<TKXTank>> FTanks;
    bool FIsNew = false;
    bool FLoaded = false;
    bool FNotFound = false;
    bool FHasEntries = false;
    TKXTypeDefaults FTypeDefaults;
    bool FMainKindSet = false;
    QString FNameSuggestion;
    bool FMakeOwn = false;
    bool FSaving = false;
    QPointer<TKXPendingAttachments> FPhotoPending; // a child of the page
    TKXVehicleFields FMask;
    bool FMotorized = true;

    // The controls of the current build that other routines read or update; null when not shown.
    QPointer<TKXChoiceField> FTypeField;
    QPointer<TKXTextField> FNameField;
    QPointer<TKXTextField> FIdentField;
    QPointer<TKXText> FIdentHint;
    QPointer<TKXTextField> FYearField;
    QPointer<TKXChoiceField> FSeasonFromField;
    QPointer<TKXNumberField> FPowerField;
    QPointer<TKXDateField> FLastInspField;
};

// Registers the page for route "vehicle_edit". Main thread, at start.
void RegisterVehicleEditPage();
// Registers the German/English pairs of the editor. Main thread, at start.
void RegisterVehicleEditTexts();

} // namespace kx
