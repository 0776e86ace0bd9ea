// The pipe-separated export file: header line and one line per employee.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_sink.h"
#include "core/run.h"
#include "run/output_file.h"

namespace srfs4 {

// The open export file of a run. Lines end in CR LF, trailing blanks are not
// written, a record holds at most 5,000 characters. The lines go to a
// temporary file that takes the export file's name only once it is complete.
struct ExportFile {
  std::string path;
  std::unique_ptr<OutputFile> file;
};

// Creates the export file r.exportPath anew: the file of an earlier run is
// removed, and the new one is written under a temporary name.
std::unique_ptr<ExportFile> createExportFile(Run& r);
// Puts the complete export file under its name (and lets go of `file`).
// True when it is there whole. A file that could not be written whole is
// not kept: the failure goes to r.outputFailure (and the log), and the
// command reports it.
bool closeExportFile(Run& r, std::unique_ptr<ExportFile>& file);
// Gives up the export file of a run that keeps no output (an explanation).
void discardExportFile(std::unique_ptr<ExportFile>& file);

// The current employee's row of the export: the fields of its columns and
// its line, made once for each employee, whichever output of the row asks
// first (the export file's line, the workbook's row).
class ExportRow {
 public:
  struct Made {
    // Each column's field in the columns' order: a text made safe, a
    // figure in its picture, a date in its picture.
    std::vector<std::string> fields;
    std::string line;  // the record of the fields as the file gets it, CR LF included
  };
  const Made& of(const Run& r);

 private:
  const Run* run_ = nullptr;
  int32_t employee_ = -1;  // r.wb.employeeCounter of the row made
  Made made_;
};

// A text as a text column holds it: clipped, a "|" or a line break (which
// would split the column or the line for every reader) made a blank, bytes
// that are not UTF-8 written as U+FFFD.
std::string exportText(std::string_view text);

// Fields as one record of the export holds them: the same fields when they
// fit in its 5,000 characters (the usual case: nothing is joined), else
// what is left of them in the record cut at that length.
std::vector<std::string> fieldsAsRecord(std::vector<std::string> fields);

void writeExportHeader(ExportFile& file);
// The header line and the current employee's line as the file holds them,
// without their CR LF.
std::string exportHeaderLine();
std::string exportLineOf(const Run& r);
// The current employee's line (none once the user chose to end the run).
void writeExportLine(ExportFile& file, const Run& r);
void writeExportLine(ExportFile& file, const Run& r, ExportRow& row);

// The export file as a sink of the run: a line for each calculated employee.
class ExportLines : public ResultSink {
 public:
  ExportLines(ExportFile& file, ExportRow& row) : file_(file), row_(row) {}
  void calculated(const Run& r) override { writeExportLine(file_, r, row_); }

 private:
  ExportFile& file_;
  ExportRow& row_;
};

}  // namespace srfs4
