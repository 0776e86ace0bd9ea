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

// Recreates the export file r.exportPath: the file of an earlier run is
// removed, and the new one is written under a temporary name.
void recreateExportFile(Run& r);
// Puts the complete export file under its name. A file that could not be
// written whole is not kept: the failure goes to r.outputFailure (and the
// log), and the command reports it. The workbook begun with a complete file
// goes to r.workbookStream, for writeRunWorkbook to finish.
void closeExportFile(Run& r);
// Gives up the export file of a run that keeps no output (an explanation).
void discardExportFile(Run& r);

void writeExportHeader(Run& r);
void writeExportLine(Run& r);

// The export file as a sink of the run: a line for each calculated employee.
class ExportLines : public ResultSink {
 public:
  explicit ExportLines(Run& r) : r_(r) {}
  void calculated(const Run&) override { writeExportLine(r_); }

 private:
  Run& r_;
};

}  // namespace srfs4
