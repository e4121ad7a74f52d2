/*
 * Runs the text registration of the logic level first and then that of the reports units, behind
 * one once_flag. A second call does nothing; after a call that threw, the next one tries again.
 */
#include "reports/Texts.h"

#include "logic/Texts.h"
#include "reports/Backup.h"

#include <mutex>

namespace kx {

void RegisterReportsTexts() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLogicTexts();
        RegisterPdfWriterTexts();
        RegisterImportTexts();
        RegisterFleetLabelTexts();
        RegisterPdfBrandTexts();
        RegisterReportBaseTexts();
        RegisterReportFileTexts();
        RegisterReportModelTexts();
        RegisterVehicleReportTexts();
        RegisterVehicleReportDataTexts();
        RegisterAgriReportTexts();
        RegisterFleetReportTexts();
        RegisterBackupTexts();
    });
}

} // namespace kx
