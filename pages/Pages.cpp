#include "pages/Pages.h"

#include "logic/Texts.h"
#include "pages/Catalogs.h"
#include "pages/Contacts.h"
#include "pages/Deadlines.h"
#include "pages/EntryEdit.h"
#include "pages/EntryEditKinds.h"
#include "pages/FarmTank.h"
#include "pages/Fleet.h"
#include "pages/FuelPrices.h"
#include "pages/Import.h"
#include "pages/Logbook.h"
#include "pages/Overview.h"
#include "pages/OverviewRoutines.h"
#include "pages/PagesCore.h"
#include "pages/PhotosGallery.h"
#include "pages/ReportExport.h"
#include "pages/Series.h"
#include "pages/Settings.h"
#include "pages/Stats.h"
#include "pages/SyncPage.h"
#include "pages/Tires.h"
#include "pages/Trakkor.h"
#include "pages/VehicleEdit.h"
#include "pages/Vehicles.h"
#include "ui/Texts.h"

namespace kx {

void RegisterPageTexts() {
    RegisterUiTexts();
    RegisterLogicTexts();
    RegisterOverviewTexts();
    RegisterOverviewPageTexts();
    RegisterContactTexts();
    RegisterCatalogPageTexts();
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
