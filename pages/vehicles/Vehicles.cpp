/*
 * Builds the vehicle list and its rows. BuildContent reads the vehicles, their main counter kinds
 * and title photos, splits the vehicles by group and gives each group's card a TKXLazyRows, whose
 * callback calls AddRow for a row once it is needed. Presses on a row, its sheet button and the
 * add button go through QueueSelectVehicle with a route. The archive switch stores its state in
 * FShowArchived and queues a rebuild, which reads that state again. The free functions for texts
 * and grouping work on their arguments alone, apart from the translation lookup.
 */
#include "pages/vehicles/Vehicles.h"

#include "catalog/App.h"
#include "catalog/VehicleGroups.h"
#include "core/Format.h"
#include "core/Lang.h"
#include "pages/reports/ReportExport.h"
#include "pages/vehicles/VehicleChoice.h"
#include "pages/vehicles/VehiclesSheet.h"
#include "reports/FleetLabels.h"
#include "ui/PhotosAvatar.h"
#include "ui/kit/Fields.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/LazyRows.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"

#include <QHash>
#include <map>
#include <memory>
#include <utility>

namespace kx {

namespace {

const QString KSep = QStringLiteral(" · ");

// The looks of the list beyond the kit's defaults.
struct TListLook {
    static constexpr double GridMinCol = 420;
    static constexpr int GridMaxCols = 2;
    static constexpr double GridGap = 16;
    static constexpr double GroupGap = 8;
    static constexpr TKXMargins SwitchCardPadding{16, 4, 14, 4};
    static constexpr double Avatar = 40;
    static constexpr TKXMargins AvatarMargins{0, 2, 12, 2};
    static constexpr double SheetButton = 44;
    static constexpr TKXMargins SheetButtonMargins{8, 0, 0, 0};
    static constexpr QRgb CurrentMark = TKXTheme::SoonStrong; // "aktuell" under the reading
    static constexpr QRgb ArchivedTitle = TKXTheme::TextMuted;
    // Rows are made this many view heights beyond the view: a row with its avatar, reading and sheet
    // button costs a dozen controls, and the desktop's two columns would make twice the rows in view.
    static constexpr double RowsMarginViews = 0.25;
};

// The kinds of the vehicles' main counters by vehicle id, read in one query for the whole list.
QHash<QString, TKXCounterKind> MainCounterKinds(TKXRepo& repo) {
    // A vehicle without main counter gets no entry here; RowReading relies on that and reads it as
    // ckNone. Should a vehicle come twice, the later counter replaces the earlier one.
    QHash<QString, TKXCounterKind> kinds;
    for (const TKXCounter& counter : repo.MainCountersOfVehicles())
        kinds.insert(counter.VehicleId, counter.Kind);
    return kinds;
}

// The reading shown on the right of a row: the latest reading of the main counter in its kind;
// empty without main counter or for a counter that counts nothing.
QString RowReading(TKXRepo& repo, const TKXVehicle& vehicle, const QHash<QString, TKXCounterKind>& kinds) {
    // The default ckNone folds two cases into one: no main counter, and a counter that counts
    // nothing. Both leave before the repo is asked for a reading.
    const TKXCounterKind kind = kinds.value(vehicle.Id, ckNone);
    if (kind == ckNone)
        return {};
    return FormatCounter(kind, repo.LastCounterValue(vehicle.Id, QString()));
}

int64_t CountVehicles(bool archived) {
    return TKXApp::Current().Repo().VehicleCount(archived);
}

} // namespace

// For the plate "B-X 12", the type "Pkw" and an archived vehicle this gives "B-X 12 · Pkw ·
// archiviert"; without a plate it starts at the type name, with no separator before it.
QString VehicleRowSub(const QString& plate, const QString& typeName, bool archived) {
    QString sub = plate.isEmpty() ? typeName : plate + KSep + typeName;
    if (archived)
        sub += KSep + Tr("archiviert");
    return sub;
}

QString VehicleCountLine(int64_t count) {
    return VehicleCountText(int(count));
}

// Exactly 1 takes the singular. A count of 0 would give the plural form, but BuildContent asks for
// this line only when the count is above 0.
QString ArchivedCountLine(int64_t count) {
    return count == 1 ? Tr("1 archiviertes Fahrzeug") : Tr("%1 archivierte Fahrzeuge").arg(count);
}

// The lists hold pointers into the given vector, so it must outlive the result and must not change
// meanwhile. Vehicles whose groups are car, other, car come out as two lists: vgCar with the first
// and third, vgOther with the second.
std::vector<TKXVehicleGroupList> GroupVehicles(const std::vector<TKXVehicle>& vehicles) {
    std::vector<TKXVehicleGroupList> groups;
    // Walks the enum by number, so vgCar must stay the first group and vgOther the last, with no
    // gaps between. Vehicles of a group outside that range would not appear in the list.
    for (int g = vgCar; g <= vgOther; ++g) {
        TKXVehicleGroupList list{static_cast<TKXVehicleGroup>(g), {}};
        for (const TKXVehicle& vehicle : vehicles)
            if (VehicleGroupOf(vehicle.VehicleTypeId) == list.Group)
                list.Vehicles.push_back(&vehicle);
        if (!list.Vehicles.empty())
            groups.push_back(std::move(list));
    }
    return groups;
}

// ---- TKXVehiclesPage ----

TKXVehiclesPage::TKXVehiclesPage(QWidget* parent) : TKXPage(parent) {}

QString TKXVehiclesPage::Title() const {
    return Tr("Alle Fahrzeuge");
}

QString TKXVehiclesPage::Subtitle() const {
    return VehicleCountLine(CountVehicles(false));
}

void TKXVehiclesPage::AddVehicle(QObject*) {
    // The editor's route gets "new" where the sheet button in AddRow passes a vehicle id to its
    // route.
    QueueSelectVehicle(this, FShell, QString(), QStringLiteral("vehicle_edit"), QStringLiteral("new"), true);
}

// With a sender that is no switch field the stored choice stays as it is, but the rebuild is
// queued all the same.
void TKXVehiclesPage::ArchivedChange(QObject* sender) {
    if (auto* field = qobject_cast<TKXSwitchField*>(sender))
        FShowArchived = field->Checked();
    // Not inside the switch's own event: the rebuild frees the switch.
    QueueToMain(this, [this] { Rebuild(); });
}

// Has three outcomes: no vehicles at all gives just a hint, only archived ones with the switch off
// give the switch card and another hint, anything else gives the grid. With 0 live and 3 archived
// vehicles and the switch off, the list is empty but the count is 3, so the second case applies.
void TKXVehiclesPage::BuildContent() {
    // Runs on each rebuild, so the old actions go first; otherwise the plus button could pile up
    // in the header.
    ClearHeaderActions();
    AddHeaderAction(
        QStringLiteral("plus"), Tr("Fahrzeug hinzufügen"), [this](QObject* s) { AddVehicle(s); },
        TKXTheme::PrimaryButton);
    TKXApp& app = TKXApp::Current();
    const QString currentId = app.CurrentVehicleId();
    const int64_t archived = CountVehicles(true);
    const std::vector<TKXVehicle> vehicles = app.Repo().Vehicles(FShowArchived);
    const auto add = [this](QObject* s) { AddVehicle(s); };
    // An empty list alone does not mean there are no vehicles, since it leaves archived ones out
    // while the switch is off. Hence the separate count.
    if (vehicles.empty() && archived == 0) {
        TKXKit::Empty(FBody, QStringLiteral("car"), Tr("Noch keine Fahrzeuge"),
                      Tr("Lege dein erstes Fahrzeug an – vom Pkw über Motorrad und Anhänger bis zu Traktor, "
                         "Bagger oder Boot."),
                      Tr("Fahrzeug hinzufügen"), add);
        return;
    }
    // Comes before the second check for an empty list, so that the switch is there to bring
    // archived vehicles back when no others exist.
    if (archived > 0) {
        TKXCard* card = TKXKit::Card(FBody, 0, 0);
        card->SetPadding(TListLook::SwitchCardPadding);
        TKXSwitchField* field =
            TKXKit::SwitchField(card, Tr("Archivierte zeigen"), ArchivedCountLine(archived), FShowArchived);
        Listen(field, &TKXSwitchField::Changed, this, [this](QObject* s) { ArchivedChange(s); });
    }
    if (vehicles.empty()) {
        TKXKit::Empty(FBody, QStringLiteral("archive"), Tr("Alle Fahrzeuge sind archiviert"),
                      Tr("Blende archivierte Fahrzeuge ein oder lege ein neues an."),
                      Tr("Fahrzeug hinzufügen"), add);
        return;
    }
    TKXGrid* grid =
        TKXKit::Grid(FBody, TListLook::GridMinCol, TKXMaxColumns(TListLook::GridMaxCols), TListLook::GridGap);
    // The row callbacks run after BuildContent has returned, so they share ownership of the kinds
    // and photos. One copy of each serves all groups.
    auto kinds = std::make_shared<const QHash<QString, TKXCounterKind>>(MainCounterKinds(app.Repo()));
    auto photos = std::make_shared<const std::map<QString, TKXAttachment>>(ListTitlePhotos(vehicles));
    for (const TKXVehicleGroupList& group : GroupVehicles(vehicles)) {
        TKXStack* stack = TKXKit::Stack(grid, TListLook::GroupGap);
        TKXKit::Section(stack, VehicleGroupName(group.Group), QString(), nullptr);
        TKXCard* card = TKXKit::ListCard(stack);
        // The group's pointers lead into the local vector, which ends with this method. The rows
        // therefore work on copies that live as long as the callback.
        auto shown = std::make_shared<std::vector<TKXVehicle>>();
        for (const TKXVehicle* vehicle : group.Vehicles)
            shown->push_back(*vehicle);
        // Rows (and their readings) are made as the list scrolls into view; every row has a subtitle.
        new TKXLazyRows(
            card, Scroll(), static_cast<int>(shown->size()), TKXTheme::ListRowHeight,
            [this, shown, kinds, photos, currentId](int index, TKXStack* list) {
                // The inner lambda takes the index and the list by reference, which requires that
                // it runs before the callback returns.
                RunGuarded(this, "vehicle row", [&] {
                    const TKXVehicle& vehicle = (*shown)[static_cast<size_t>(index)];
                    // A vehicle without title photo has no entry in the map, and the avatar then
                    // gets nullopt.
                    const auto photo = photos->find(vehicle.Id);
                    AddRow(list, vehicle, currentId, RowReading(TKXApp::Current().Repo(), vehicle, *kinds),
                           photo == photos->end() ? std::nullopt : std::optional(photo->second));
                });
            },
            TListLook::RowsMarginViews);
    }
}

// Builds the row first, then puts the avatar at its left edge and the sheet button at its right.
// Pressing the row selects the vehicle and leads to its overview; the sheet button passes the id
// as the argument of the data sheet's route instead.
void TKXVehiclesPage::AddRow(QWidget* card, const TKXVehicle& vehicle, const QString& currentId,
                             const QString& reading, std::optional<TKXAttachment> photo) {
    TKXApp& app = TKXApp::Current();
    const bool current = vehicle.Id == currentId;
    const QString sub =
        VehicleRowSub(vehicle.Plate, VehicleTypeName(app.Catalog(), vehicle.VehicleTypeId), vehicle.Archived);
    // The press handlers run long after this call, so they capture a copy of the id rather than
    // the reference to the vehicle.
    const QString id = vehicle.Id;
    TKXListRow* row = TKXKit::ListRow(
        card, QString(), 0, 0, vehicle.Name, sub, reading, current ? Tr("aktuell") : QString(),
        [this, id](QObject*) {
            QueueSelectVehicle(this, FShell, id, QStringLiteral("overview"), QString(), false);
        },
        false);

    // An archived vehicle passes false here even when it is the current one. It still gets the
    // selected row and the "aktuell" mark below, while its avatar is muted.
    TKXVehicleAvatar* avatar =
        CreateVehicleAvatar(row, vehicle.Id, vehicle.VehicleTypeId, current && !vehicle.Archived,
                            TListLook::Avatar, std::move(photo));
    avatar->SetMuted(vehicle.Archived);
    avatar->SetMargins(TListLook::AvatarMargins);
    avatar->SetAlign(alLeft);
    avatar->lower(); // first in child order: the outermost item at the left edge

    if (current) {
        row->SetSelected(true);
        // Starts from the label's own style, so that only colour and weight change and the font
        // size stays.
        TKXTextStyle style = row->ValueSubLabel()->Style();
        style.Color = TListLook::CurrentMark;
        style.Bold = true;
        row->ValueSubLabel()->SetStyle(style);
    }
    if (vehicle.Archived)
        row->TitleLabel()->SetColor(TListLook::ArchivedTitle);

    TKXPressable* sheet = TKXKit::IconButton(
        row, QStringLiteral("file"),
        [this, id](QObject*) {
            QueueSelectVehicle(this, FShell, QString(), QStringLiteral("vehicle"), id, true);
        },
        TKXTheme::Accent, 0, TListLook::SheetButton);
    sheet->SetHoverColor(TKXTheme::AccentPale);
    sheet->setToolTip(Tr("Fahrzeugdaten"));
    sheet->SetMargins(TListLook::SheetButtonMargins);
    sheet->SetAlign(alRight);
    sheet->lower(); // first in child order: the outermost item at the right edge
}

// Each call of a factory makes a new page, whose archive switch therefore starts off again.
void RegisterVehiclesPages() {
    RegisterPage(QStringLiteral("vehicles"), [](QWidget* parent) { return new TKXVehiclesPage(parent); });
    RegisterPage(QStringLiteral("vehicle"), [](QWidget* parent) { return new TKXVehiclePage(parent); });
}

void RegisterVehiclesTexts() {
    // German and English alternate, so entries must be added or removed in pairs; a single missing
    // one would shift all that follow. The German text must match the one given to Tr character
    // for character, including the dash and "%1". The long hint is split over two literals in
    // BuildContent, but the compiler joins them into this same string.
    static const char* const pairs[] = {
        "Alle Fahrzeuge",
        "All vehicles",
        "Fahrzeug hinzufügen",
        "Add vehicle",
        "Noch keine Fahrzeuge",
        "No vehicles yet",
        "Lege dein erstes Fahrzeug an – vom Pkw über Motorrad und Anhänger bis zu Traktor, Bagger oder Boot.",
        "Add your first vehicle – from car, motorcycle and trailer to tractor, excavator or boat.",
        "Archivierte zeigen",
        "Show archived",
        "1 archiviertes Fahrzeug",
        "1 archived vehicle",
        "%1 archivierte Fahrzeuge",
        "%1 archived vehicles",
        "Alle Fahrzeuge sind archiviert",
        "All vehicles are archived",
        "Blende archivierte Fahrzeuge ein oder lege ein neues an.",
        "Show archived vehicles or add a new one.",
        "archiviert",
        "archived",
        "aktuell",
        "current",
        "Fahrzeugdaten",
        "Vehicle data",
    };
    RegisterTranslations(pairs);
    RegisterFleetLabelTexts();
    RegisterVehicleSheetTexts();
    RegisterReportExportTexts();
}

} // namespace kx
