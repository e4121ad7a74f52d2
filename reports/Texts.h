#pragma once
// The text pairs of reports' units: each unit registers its own, RegisterReportsTexts calls them all.

namespace kx {

// Registers the pairs of the levels below and of every unit of reports. Main thread, at start; again
// is harmless.
void RegisterReportsTexts();

void RegisterPdfWriterTexts();
void RegisterImportTexts();
void RegisterFleetLabelTexts();
void RegisterPdfBrandTexts();
void RegisterReportBaseTexts();
void RegisterReportFileTexts();
void RegisterReportModelTexts();
void RegisterVehicleReportTexts();
void RegisterVehicleReportDataTexts();
void RegisterAgriReportTexts();
void RegisterFleetReportTexts();

} // namespace kx
