// The workbook of a run that writes the export file: a sink of the run that
// takes each calculated employee's row while the run goes on, finished with
// the run's settings once the export file is closed whole.
#pragma once

#include <memory>
#include <vector>

#include "core/result_sink.h"
#include "core/run.h"
#include "run/export_columns.h"
#include "run/export_file.h"
#include "run/workbook.h"

namespace srfs4 {

// The workbook begun beside the export file `file` (when it could be
// created and the run keeps its outputs), its rows to come from the run's
// sink; null otherwise.
std::unique_ptr<WorkbookStream> beginRunWorkbook(const Run& r, const ExportFile& file);

// The workbook as a sink of the run: each calculated employee's row, the
// export's fields made once (`row`), with the name in full where the export
// keeps its first 30 characters.
class WorkbookRows : public ResultSink {
 public:
  WorkbookRows(WorkbookStream& workbook, ExportRow& row) : workbook_(workbook), row_(row) {}
  void calculated(const Run& r) override;

 private:
  WorkbookStream& workbook_;
  ExportRow& row_;
  const std::size_t name_ = columnOf("NOMBRE");
};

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
