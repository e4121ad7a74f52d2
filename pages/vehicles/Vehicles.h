#pragma once
// The vehicle list (route "vehicles"): all vehicles by vehicle group, the current one marked, archived
// ones on request; the place where the current vehicle is chosen. The unit also registers the data
// sheet (route "vehicle", pages/VehiclesSheet.h); the plate badge is in pages/VehiclesPlate.h.

#include "core/Model.h"
#include "core/Types.h"
#include "ui/Page.h"

#include <QString>
#include <optional>
#include <vector>

namespace kx {

// The sub line of a vehicle row: plate and type name joined by " · " (the plate only when there is
// one), then " · archiviert" for an archived vehicle.
QString VehicleRowSub(const QString& plate, const QString& typeName, bool archived);
// "1 Fahrzeug" or "%d Fahrzeuge", and "1 archiviertes Fahrzeug" or "%d archivierte Fahrzeuge".
QString VehicleCountLine(int64_t count);
QString ArchivedCountLine(int64_t count);

// The vehicles of each group that holds any, groups in the order of TKXVehicleGroup, vehicles in list
// order within their group.
struct TKXVehicleGroupList {
    TKXVehicleGroup Group = vgOther;
    std::vector<const TKXVehicle*> Vehicles;
};
std::vector<TKXVehicleGroupList> GroupVehicles(const std::vector<TKXVehicle>& vehicles);

// The list page. Built by the shell's page factory; rebuilt on every data change; main thread.
class TKXVehiclesPage : public TKXPage {
    Q_OBJECT
public:
    explicit TKXVehiclesPage(QWidget* parent);

    void BuildContent() override;
    QString Title() const override;
    // Counts the live vehicles that are not archived, whatever the switch shows.
    QString Subtitle() const override;

    bool ShowArchived() const { return FShowArchived; }

private:
    void ArchivedChange(QObject* sender);
    void AddVehicle(QObject* sender);
    void AddRow(QWidget* card, const TKXVehicle& vehicle, const QString& currentId, const QString& reading,
                std::optional<TKXAttachment> photo);

    bool FShowArchived = false; // lives with the page, so the choice survives rebuilds
};

// Registers the routes "vehicles" and "vehicle". Main thread, at start.
void RegisterVehiclesPages();
// Registers the German/English pairs of the list, the data sheet and the report export. Main thread.
void RegisterVehiclesTexts();

} // namespace kx
