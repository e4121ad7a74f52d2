#pragma once
// The farm tank pages: every farm tank with its stock, fill level and movements beside the agricultural
// diesel figures of a consumption year (route "farmtank"), the tank editor (route "farmtank_edit") and
// the movement editor (route "farmtank_move_edit"). The texts and decisions that need no widget are free
// functions, tested alone.

#include "core/Dates.h"
#include "core/Model.h"
#include "core/Types.h"
#include "logic/FarmTank.h"
#include "logic/FarmTankSave.h"
#include "ui/Page.h"

#include <QRgb>
#include <QString>
#include <memory>
#include <set>
#include <vector>

namespace kx {

class TKXChoiceField;
class TKXDateField;
class TKXMemoField;
class TKXMoneyField;
class TKXNumberField;
class TKXSegmented;
class TKXText;
class TKXTextField;

// ---- decisions ----------------------------------------------------------------------------------

// "purchase", "withdrawal", "inventory"; the kind of a key ignoring ASCII case, fmPurchase for any other.
QString FarmMoveKindKey(TKXFarmMoveKind kind);
TKXFarmMoveKind FarmMoveKindOfKey(const QString& key);
// "Zukauf", "Entnahme", "Inventur" in the UI language.
QString FarmMoveKindName(TKXFarmMoveKind kind);
// Litres without decimal, or with one when the quantity has a fraction ("1.200 l", "1.200,5 l").
QString LitreText(double litres);

// What the level row of a tank shows.
struct TKXFillView {
    double Ratio = -1; // stock / capacity, -1 without capacity
    bool Low = false;  // 0 <= ratio < 0.2
    bool Over = false; // stock above capacity + 0.5 l
    QString Badge;     // "niedrig" or the percentage; empty without capacity
    TKXDueStatus Status = dsGood;
};
TKXFillView FillViewOf(double stock, double capacity);

// The refund's sub text: the below-minimum note, or the litres-times-rate terms (one per period with
// litres when the year has several rates); empty without periods.
QString AgriRefundNote(const TKXAgriDieselReport& report);
// One line per rate period ("01.01.2024–29.02.2024: 1.000 l × 0,21486 €/l = 214,86 €") when the year
// has two or more; none otherwise.
std::vector<QString> AgriPeriodLines(const TKXAgriDieselReport& report);

// The value text of a movement row: "+", "−" (U+2212) or "= " and the litres.
QString FarmMoveValueText(const TKXFarmMove& move);

// The parameter of a new movement of a kind for a tank: "new:<kind>:<tank id>".
QString NewFarmMoveParam(TKXFarmMoveKind kind, const QString& tankId);

// ---- the fill bar -------------------------------------------------------------------------------

// A rounded track with the fill level from the left in a colour. Paint only; main thread.
class TKXFillBar : public TKXControl {
    Q_OBJECT
public:
    explicit TKXFillBar(QWidget* parent = nullptr);
    double Level() const { return FLevel; }
    QRgb Color() const { return FColor; }
    void SetLevel(double level, QRgb color);
    // Width of the filled part: none at 0 or below, at least the bar's height, at most its width.
    static double FillWidth(double level, double width, double height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double FLevel = 0;
    QRgb FColor;
};

// ---- the farm tank page -------------------------------------------------------------------------

// The tanks and the agricultural diesel section; keeps which lists show all movements and the chosen
// year while the page lives. Rebuilt on every data change. Main thread.
class TKXFarmTankPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXFarmTankPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    QString Subtitle() const override;

    // Shows all movements of the tank, or six again; the rebuild waits until after the click.
    void ToggleShowAll(const QString& tankId);
    // The consumption year of the agricultural diesel section; the rebuild waits until after the click.
    void YearChange(int year);

    int Year() const { return FYear; }

private:
    void BuildTank(QWidget* parent, const TKXFarmTank& tank, bool showTankName, TDate today);
    void BuildLevel(QWidget* card, const TKXFarmTank& tank, TDate today);
    void BuildMoves(QWidget* parent, const TKXFarmTank& tank, bool showTankName);
    void AddMoveRow(QWidget* card, const TKXFarmMove& move);
    void BuildAgriDiesel(QWidget* parent, TDate today);
    TKXNotifyEvent MoveAction(const QString& tankId, TKXFarmMoveKind kind);

    std::set<QString> FShowAll;
    int FYear = 0;
    std::map<QString, QString> FVehicleNames;
};

// ---- the tank editor ----------------------------------------------------------------------------

// Creates or edits one farm tank ("new" or an id; a missing or deleted id opens a new tank). Main thread.
class TKXFarmTankEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXFarmTankEditPage(QWidget* parent);
    ~TKXFarmTankEditPage() override;

    void BuildContent() override;
    QString Title() const override;
    double ContentMaxWidth() const override;
    void DataChanged() override;

    void SaveClick();
    // Asks, then deletes the tank with its movements in one transaction.
    void DeleteClick();

    const TKXFarmTank& Tank() const { return *FTank; }
    bool IsNew() const { return FIsNew; }

private:
    std::unique_ptr<TKXFarmTank> FTank;
    bool FIsNew = false;
    TKXTextField* FName = nullptr;
    TKXChoiceField* FEnergy = nullptr;
    TKXNumberField* FCapacity = nullptr;
    TKXTextField* FLocation = nullptr;
};

// ---- the movement editor ------------------------------------------------------------------------

// Records or edits one movement ("new", "new:<kind>:<tank id>" or an id; a missing or deleted id opens
// a new purchase). A withdrawal booked by a fuel entry is shown read-only with the way to the entry.
// Main thread.
class TKXFarmMoveEditPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXFarmMoveEditPage(QWidget* parent);
    ~TKXFarmMoveEditPage() override;

    void BuildContent() override;
    QString Title() const override;
    double ContentMaxWidth() const override;
    void DataChanged() override;

    void SaveClick();
    void DeleteClick();
    // "Summe: …" of quantity and price of a purchase; empty when either is 0.
    void UpdateSum();

    const TKXFarmMove& Move() const { return *FMove; }
    bool IsNew() const { return FIsNew; }
    TKXText* Sum() const { return FSum; }

private:
    void LoadMove();
    void BuildReadOnly();
    void BuildForm();
    void KindChange(const QString& key);
    // Writes the checked movement and closes the editor; a withdrawal above the stock the save reads
    // is not written with odRefuse but asked about (AskOverdraw).
    void WriteMove(TKXOverdraw overdraw);
    void AskOverdraw(double stock);

    std::unique_ptr<TKXFarmMove> FMove;
    bool FIsNew = false;
    TKXSegmented* FKind = nullptr;
    TKXChoiceField* FTankField = nullptr;
    TKXDateField* FDate = nullptr;
    TKXNumberField* FQty = nullptr;
    TKXMoneyField* FPrice = nullptr;
    TKXTextField* FNote = nullptr;
    TKXChoiceField* FVehicle = nullptr;
    TKXMemoField* FMemo = nullptr;
    TKXText* FSum = nullptr;
};

// Registers the routes "farmtank", "farmtank_edit" and "farmtank_move_edit". Main thread, at start.
void RegisterFarmTankPages();
// Registers the German/English pairs of the three pages. Main thread, at start.
void RegisterFarmTankTexts();

} // namespace kx
