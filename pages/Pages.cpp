#include "pages/Pages.h"

#include "logic/Texts.h"
#include "pages/ContactField.h"
#include "pages/Overview.h"
#include "pages/OverviewRoutines.h"
#include "pages/ReportExport.h"
#include "ui/PagesCore.h"
#include "ui/Texts.h"

namespace kx {

void RegisterPageTexts() {
    RegisterUiTexts();
    RegisterLogicTexts();
    RegisterOverviewTexts();
    RegisterOverviewPageTexts();
    RegisterContactFieldTexts();
    RegisterReportExportTexts();
}

void RegisterPages() {
    RegisterPageTexts();
    RegisterOverviewPage();
    RegisterCorePages();
    // Each page unit adds its registration routine here as it joins the program; until then every
    // route opens the placeholder page.
}

} // namespace kx
