#pragma once
// The vehicle data sheet (route "vehicle"): everything stored about one vehicle, read-only. A dark head
// card with picture, name, type, plate, identification number and three key figures, then section
// cards laid out like the fields of a registration certificate, the cards of other areas, the notes
// and the documents. What the sheet shows is decided by the pure functions below; the page only lays
// it out.

#include "core/Model.h"
#include "core/Types.h"
#include "ui/Page.h"

#include <QRgb>
#include <QString>
#include <functional>
#include <vector>

namespace kx {

class TKXCatalog;
class TKXRepo;

// The cards other areas add to the sheet, and the call button of a contact: the tyre, GPS portal and
// contact pages install theirs when they are registered; until then stand-ins add nothing. Each
// installs one, leaving the others as they are; empty puts the stand-in back. Main thread.
// The tyre card of the vehicle (mounted set, tread, DOT age, other sets), added to parent.
void SetVehicleTireCard(
    std::function<void(IKXShell* shell, QWidget* parent, const TKXVehicle& vehicle)> build);
// The GPS portal card of the vehicle, added to parent.
void SetVehicleGpsCard(std::function<void(IKXShell* shell, QWidget* parent, const QString& vehicleId)> build);
// A call button on the last row of container when the contact is live and has a phone number; attach
// answers whether it added one.
void SetVehicleContactCall(std::function<bool(QWidget* container, const QString& contactId)> attach);

// The tank with number 1 (the last such), else the first; -1 without tanks.
int PrimaryTankIndex(const std::vector<TKXTank>& tanks);
// The unit a tank's quantities are shown in: litres of an electric energy are kWh.
TKXEnergyUnit TankDisplayUnit(const TKXTank& tank);
// The distance the cost per unit is taken over: the latest reading minus the largest of the counter's
// start value, the reading at purchase and the lowest reading in the entries.
double SheetDistance(double latest, double startValue, double atPurchase, double lowestEntry);

// One row of a section: an optional field code (shown only where the section shows codes), the
// caption, the value and its colour (0: the normal text colour). CallContactId: a contact whose call
// button goes on this row.
struct TKXSheetRow {
    QString Code;
    QString Caption;
    QString Value;
    QRgb Color = 0;
    QString CallContactId;
};

// The slots of the sheet's grid in order: sections of rows and the cards of other areas.
enum TKXSheetSlot {
    ssRegistration,
    ssTechnical,
    ssTires,
    ssDimensions,
    ssPurchase,
    ssCounters,
    ssGps,
    ssFarming
};

struct TKXSheetSection {
    TKXSheetSlot Slot = ssRegistration;
    QString Title;
    bool Codes = false; // field codes are shown (German vehicles, code sections only)
    std::vector<TKXSheetRow> Rows;
};

// What the sections are made of: the vehicle with its counters, tanks and latest readings, and the
// names that need the catalog or the contacts, already looked up.
struct TKXSheetFacts {
    TKXVehicle Vehicle;
    std::vector<TKXCounter> Counters;
    std::vector<double> Readings; // the latest reading of each counter, in counter order
    int Main = -1;                // index of the main counter
    std::vector<TKXTank> Tanks;
    int Primary = -1; // index of the primary tank
    // The catalog name of an item in the UI language, the id when the catalog has none, empty for "".
    std::function<QString(const QString& id)> ItemName;
    QString SellerContactId; // the contact the seller's name finds, dealers first
    QString InsurerName;     // the name of the insurer contact; empty when it is gone

    TKXCounterKind CounterKind() const { return Main >= 0 ? Counters[Main].Kind : ckNone; }
};

// Every slot of the grid in order, sections with the rows that have a value; the farming section
// only for the agricultural and machine groups. The page leaves out sections without rows.
std::vector<TKXSheetSection> SheetSections(const TKXSheetFacts& facts);
// Reads the vehicle's counters, tanks, readings and contact names (the vehicle must exist).
TKXSheetFacts LoadSheetFacts(TKXRepo& repo, TKXCatalog& catalog, const TKXVehicle& vehicle);

// The head card's type line: type name, group name (not on the phone, not when equal to the type
// name), EG class name before its " – ", "archiviert".
QString SheetTypeLine(TKXCatalog& catalog, const TKXVehicle& vehicle, bool phone);
// The label before the identification number: "FIN", "PIN", "Serien-Nr.", "HIN".
QString IdentPrefix(TKXIdentType type);
// The badge of the identification number's check: text and state.
struct TKXIdentBadge {
    QString Text;
    TKXDueStatus Status = dsNone;
};
TKXIdentBadge IdentBadge(const TKXVehicle& vehicle);

// The three key figures of the head card.
struct TKXSheetFigure {
    QString Caption;
    QString Value;
    bool Highlight = false; // the cost figure's value colour
};
std::vector<TKXSheetFigure> SheetKeyFigures(TKXRepo& repo, const TKXSheetFacts& facts);
// The value size of a key figure on the phone: the largest of 18 .. 13 at which the value fits into
// (formWidth - 102) / 3 - 20; 12 when none fits.
double PhoneFigureSize(const QString& value, double formWidth);

// The data sheet page. The parameter is a vehicle id; empty means the current vehicle. Built by the
// shell's page factory; rebuilt on every data change; main thread.
class TKXVehiclePage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXVehiclePage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;

    // The vehicle of the last build.
    const QString& VehicleId() const { return FVehicleId; }

private:
    void BuildHead(const TKXVehicle& vehicle, const TKXSheetFacts& facts);
    void BuildHeadLines(QWidget* row, const TKXVehicle& vehicle, bool large, bool photos);
    void BuildIdentRow(QWidget* card, const TKXVehicle& vehicle);
    void BuildKeyFigures(QWidget* card, const TKXSheetFacts& facts);
    void BuildSection(QWidget* grid, const TKXSheetSection& section);
    void BuildNotes(const TKXVehicle& vehicle);
    void BuildDocuments();

    QString FVehicleId;
};

// Registers the German/English pairs of the data sheet. Main thread, at start.
void RegisterVehicleSheetTexts();

} // namespace kx
