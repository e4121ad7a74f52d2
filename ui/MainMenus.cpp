// The choices the main window offers through its overlay: the vehicle chooser, the new-entry menu
// and the menu of a page's actions that find no room in the head.
#include "ui/Main.h"

#include "core/Lang.h"
#include "ui/MainMenuRules.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitBuilders.h"
#include "ui/kit/Pressable.h"
#include "ui/kit/Routines.h"
#include "ui/kit/Theme.h"

namespace kx {

// Fills the main window's overlay with choices and acts on the one taken. The vehicle chooser and
// the actions menu turn their choices into items for ShowPicker and get one key back, which each
// reads in its own way: as a vehicle id or the add key, or as an index into the buttons. The
// new-entry menu builds its own panel of tiles through ShowOverlay, and a tile's click pushes a
// page. The three entry points run their bodies in RunGuarded. The texts are registered in pairs,
// German before English, and the German one is also what the code passes to Tr.
void RegisterMainMenuTexts() {
    RegisterTranslations({
        "Suchen",
        "Search",
        "Nichts gefunden",
        "Nothing found",
        "Fahrzeug wählen",
        "Choose vehicle",
        "Fahrzeug hinzufügen",
        "Add vehicle",
        "Neuer Eintrag",
        "New entry",
        "Erinnerung",
        "Reminder",
        "Weitere Aktionen",
        "More actions",
    });
}

// ---- vehicle chooser ----

void TfrmMain::ChooseVehicle() {
    RunGuarded(this, "vehicle chooser", [this] {
        std::vector<TKXChoiceItem> items;
        for (const TKXVehicle& vehicle : TKXApp::Current().Repo().Vehicles(false))
            items.push_back({vehicle.Id, VehicleChoiceText(vehicle.Name, vehicle.Plate), 0,
                             TKXKit::VehicleIcon(vehicle.VehicleTypeId)});
        // The row's plus icon says "add"; its text carries no second one.
        items.push_back({KAddVehicleKey, Tr("Fahrzeug hinzufügen"), 0, QStringLiteral("plus")});
        // Read once, before the picker opens: it marks the selected row and lets the callback tell
        // a change from a click on the vehicle already in use, which does nothing. A real change
        // is handed to GuardLeave and not made directly.
        const QString current = TKXApp::Current().CurrentVehicleId();
        ShowPicker(Tr("Fahrzeug wählen"), items, current, [this, current](const QString& key) {
            if (key == KAddVehicleKey)
                Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
            else if (!key.isEmpty() && key != current)
                GuardLeave([key] { TKXApp::Current().SetCurrentVehicleId(key); }, true);
        });
    });
}

// ---- new-entry menu ----

void TfrmMain::NewEntry() {
    RunGuarded(this, "new entry", [this] {
        // Before the start is complete the app is not asked for a vehicle and the id stays empty.
        // An empty id, for this reason or because no vehicle is chosen, leads to the form for a
        // new vehicle instead of the menu.
        const QString vehicleId = FStarted ? TKXApp::Current().CurrentVehicleId() : QString();
        if (vehicleId.isEmpty()) {
            Push(QStringLiteral("vehicle_edit"), QStringLiteral("new"));
            return;
        }
        const QString name = TKXApp::Current().Repo().VehicleName(vehicleId);
        BuildNewEntryMenu(name);
    });
}

// Opens the panel at the height from the metrics, fills it from the top and fits its height to the
// contents at the end. ShowOverlay closes an overlay that is still open, so this must not be
// called to add to one.
void TfrmMain::BuildNewEntryMenu(const QString& vehicleName) {
    const TKXNewEntryMetrics& metrics = TKXTheme::NewEntry;
    TKXRectangle* panel = ShowOverlay(metrics.Width, metrics.Height);
    TKXStack* stack = TKXKit::Stack(panel, metrics.Gap);
    stack->SetAlign(alTop);
    stack->SetPadding(metrics.Padding);

    TKXControl* head = TKXKit::Row(stack, metrics.HeadHeight);
    TKXKit::IconButton(
        head, QStringLiteral("close"), [this](QObject*) { GuardedCloseOverlay(); }, TKXTheme::Brand, 0,
        metrics.CloseButton)
        ->SetAlign(alRight);
    auto* title = new TKXLabel(head);
    // The title takes the width the close button leaves, and a long vehicle name is trimmed to it.
    title->SetAlign(alClient);
    title->SetStyle(TKXTheme::MenuTitle);
    title->SetTrimming(ttCharacter);
    title->SetText(Tr("Neuer Eintrag") + QStringLiteral(" · ") + vehicleName);

    TKXGrid* grid = TKXKit::Grid(stack, metrics.MinColWidth, TKXMaxColumns(metrics.MaxCols), metrics.GridGap);
    for (const TKXMenuTile& tile : NewEntryTiles())
        AddNewEntryTile(grid, tile);
    // The stack knows its height only after this pass, with all tiles in the grid. The panel's
    // height is derived from it, so the two steps can't change places.
    stack->Relayout();
    panel->SetHeight(stack->Height() + metrics.PanelExtra);
}

void TfrmMain::AddNewEntryTile(QWidget* grid, const TKXMenuTile& tile) {
    const TKXNewEntryMetrics& metrics = TKXTheme::NewEntry;
    auto* pressable = new TKXPressable(grid);
    pressable->SetHeight(metrics.TileHeight);
    pressable->SetRadius(metrics.TileRadius);
    pressable->SetSelectedColor(TKXTheme::WindowBackground);
    pressable->SetSelected(true); // a light tile at rest
    // The overlay closes before the push, so that the new page does not open beneath it. The tile
    // belongs to that overlay, but CloseOverlay frees it only after the current event, so the
    // captured route can still be read here.
    OnClick(pressable, this, [this, route = tile.Route](QObject*) {
        CloseOverlay();
        const TKXPushTarget target = NewEntryTarget(route);
        Push(target.Route, target.Param);
    });
    auto* glyphBox = new TKXControl(pressable);
    glyphBox->SetAlign(alTop);
    glyphBox->SetHeight(metrics.GlyphBoxHeight);
    glyphBox->SetMargins(TKXMargins(0, metrics.GlyphTop, 0, 0));
    CreateIcon(glyphBox, tile.Icon, TKXTheme::Brand, metrics.Glyph)->SetAlign(alCenter);
    auto* caption = new TKXLabel(pressable);
    caption->SetAlign(alTop);
    caption->SetHeight(metrics.CaptionHeight);
    caption->SetStyle(TKXTheme::TileCaption);
    caption->SetHAlign(taCenter);
    caption->SetText(Tr(tile.Caption));
}

// ---- actions menu ----

void TfrmMain::ShowActionsMenu(TKXPage* page, const std::vector<TKXButton*>& actions) {
    RunGuarded(this, "actions menu", [&] {
        // The picker's callback runs after this method has returned, so it gets copies and not the
        // reference to actions. The pointers are guarded because the page may delete a button
        // while the menu is open.
        std::vector<QPointer<TKXButton>> buttons(actions.begin(), actions.end());
        std::vector<TKXChoiceItem> items;
        // An item's key is its position: the third button gets "2". A null action still gets an
        // item, as leaving it out would shift the later keys against buttons.
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const TKXButton* action = actions[i];
            const QString caption = action ? action->Caption() : QString();
            const QString icon = action ? action->IconName() : QString();
            items.push_back({QString::number(i), ActionMenuText(caption, icon), 0, icon});
        }
        QPointer<TKXPage> target(page);
        ShowPicker(Tr("Weitere Aktionen"), items, QString(), [this, target, buttons](const QString& key) {
            bool ok = false;
            // toInt fails on an empty key or one that is no number. With three buttons, just "0"
            // to "2" pass the check below.
            const int index = key.toInt(&ok);
            if (!ok || index < 0 || std::size_t(index) >= buttons.size())
                return;
            QPointer<TKXButton> button = buttons[std::size_t(index)];
            // The page may be gone or covered by another one when the answer comes. The test is a
            // closure because it runs twice, here and in the queued call, and the page can change
            // between the two.
            const auto stillOnTop = [this, target] { return target && target == TopPage(); };
            if (!stillOnTop() || !button)
                return;
            // Run from a later turn, so the action sees the closed overlay and may change the page.
            QueueToMain(this, [stillOnTop, button] {
                if (stillOnTop() && button)
                    button->Click();
            });
        });
    });
}

} // namespace kx
