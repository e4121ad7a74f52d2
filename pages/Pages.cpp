/*
 * Lists by hand the registration routines of the units: RegisterPageTexts for the text pairs,
 * RegisterPages for the pages. RegisterPages runs the texts first, so a program that calls it
 * needs no separate text call, while RegisterPageTexts alone supplies the texts without the pages.
 * Neither checks for a repeated call or catches an error, so a routine that raises ends the list
 * there.
 */
#include "pages/Pages.h"

#include "logic/Texts.h"
#include "pages/catalogs/Catalogs.h"
#include "pages/contacts/Contacts.h"
#include "pages/deadlines/Deadlines.h"
#include "pages/entries/EntryEdit.h"
#include "pages/entries/EntryEditKinds.h"
#include "pages/farmtank/FarmTank.h"
#include "pages/vehicles/Fleet.h"
#include "pages/fuel/FuelPrices.h"
#include "pages/import/Import.h"
#include "pages/logbook/Logbook.h"
#include "pages/start/Overview.h"
#include "pages/start/OverviewRoutines.h"
#include "pages/start/PagesCore.h"
#include "pages/photos/PhotosGallery.h"
#include "pages/reports/ReportExport.h"
#include "pages/series/Series.h"
#include "pages/settings/Settings.h"
#include "pages/statistics/Stats.h"
#include "pages/sync/SyncPage.h"
#include "pages/tyres/Tires.h"
#include "pages/gps/Trakkor.h"
#include "pages/vehicles/VehicleEdit.h"
#include "pages/vehicles/Vehicles.h"
#include "ui/Texts.h"

namespace kx {

void RegisterPageTexts() {
    // The levels below the pages come first: the shared UI texts, then those of the logic.
    RegisterUiTexts();
    RegisterLogicTexts();
    RegisterOverviewTexts();
    RegisterOverviewPageTexts();
    RegisterContactTexts();
    RegisterCatalogPageTexts();
    // Has no counterpart in RegisterPages: the export is started by calls from other code, not
    // opened as a page. Its routine also registers the texts of the reports.
    RegisterReportExportTexts();
    RegisterVehiclesTexts();
    RegisterLogbookTexts();
    RegisterEntryEditTexts();
    RegisterEntryKindTexts();
    RegisterVehicleEditTexts();
    RegisterStatsPageTexts();
    RegisterFleetPageTexts();
    RegisterCorePagesTexts();
    RegisterPhotoPagesTexts();
    RegisterTiresTexts();
    RegisterFuelPageTexts();
    RegisterDeadlinesTexts();
    RegisterSeriesTexts();
    RegisterFarmTankTexts();
    RegisterSyncPageTexts();
    RegisterSettingsTexts();
    RegisterImportPageTexts();
    RegisterTrakkorTexts();
}

void RegisterPages() {
    RegisterPageTexts();
    RegisterOverviewPage();
    RegisterCorePages();
    RegisterVehiclesPages();
    RegisterLogbookPage();
    RegisterEntryEditPage();
    RegisterVehicleEditPage();
    RegisterStatsPage();
    RegisterPhotoPages();
    RegisterFleetPage();
    RegisterTiresPages();
    RegisterSyncPage();
    RegisterFuelPricePages();
    RegisterDeadlinesPages();
    RegisterSeriesPages();
    RegisterFarmTankPages();
    RegisterContactPages();
    RegisterCatalogPages();
    RegisterSettingsPage();
    RegisterImportPage();
    RegisterTrakkorPage();
    // Each page unit adds its registration routine here as it joins the program; until then every
    // route opens the placeholder page.
}

} // namespace kx
