// The workbook of a run that wrote the export file: built from the export
// file and the run's settings once the file is closed.
#pragma once

#include <memory>
#include <vector>

#include "core/run.h"
#include "run/workbook.h"

namespace srfs4 {

// The run's settings as the settings sheet lists them (Spanish labels).
std::vector<LabelValue> runSettingsRows(const Run& r);

// The summary of changes of an export file: employees calculated, whose
// percentage rose, fell or stayed, and the largest rise and fall in points.
std::vector<LabelValue> changeSummaryRows(const std::string& exportPath);

// Writes the workbook beside r.exportPath, with the employees the run left
// out: finishes `stream` (begun with the export file) when it is that
// workbook's, else makes it from the file. On success sets r.workbookPath;
// on failure sets r.workbookError and says it in the log.
// `monthsPath` is the run's months file (run/months_file.h), "" when none.
void writeRunWorkbook(Run& r, std::unique_ptr<WorkbookStream> stream,
                      const std::vector<SkippedEmployee>& skipped,
                      const std::string& monthsPath = {});

}  // namespace srfs4
