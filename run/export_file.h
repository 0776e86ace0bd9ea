// The pipe-separated export file: header line and one line per employee.
#pragma once

#include <memory>
#include <string>

#include "core/result_sink.h"
#include "core/run.h"
#include "run/output_file.h"
#include "run/workbook.h"

namespace srfs4 {

// The open export file of a run. Lines end in CR LF, trailing blanks are not
// written, a record holds at most 5,000 characters. The lines go to a
// temporary file that takes the export file's name only once it is complete.
struct ExportFile {
  std::string path;
  std::unique_ptr<OutputFile> file;
  // The run's workbook, made from the same lines while they are written.
  std::unique_ptr<WorkbookStream> workbook;
};

// Creates the export file r.exportPath anew: the file of an earlier run is
// removed, and the new one is written under a temporary name.
std::unique_ptr<ExportFile> createExportFile(Run& r);
// Puts the complete export file under its name (and lets go of `file`). A
// file that could not be written whole is not kept: the failure goes to
// r.outputFailure (and the log), and the command reports it. Returns the
// workbook begun with a complete file, for writeRunWorkbook to finish.
std::unique_ptr<WorkbookStream> closeExportFile(Run& r, std::unique_ptr<ExportFile>& file);
// Gives up the export file of a run that keeps no output (an explanation).
void discardExportFile(std::unique_ptr<ExportFile>& file);

void writeExportHeader(ExportFile& file);
// The current employee's line (none once the user chose to end the run).
void writeExportLine(ExportFile& file, const Run& r);

// The export file as a sink of the run: a line for each calculated employee.
class ExportLines : public ResultSink {
 public:
  explicit ExportLines(ExportFile& file) : file_(file) {}
  void calculated(const Run& r) override { writeExportLine(file_, r); }

 private:
  ExportFile& file_;
};

}  // namespace srfs4
