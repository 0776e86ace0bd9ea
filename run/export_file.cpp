// The pipe-separated export file: its creation, the header line and one line
// per calculated employee. A failed write is kept by the output file; the run
// goes on (the employees' results are stored) and the file is not kept.
#include "run/export_file.h"

#include <unistd.h>

#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "run/export_columns.h"
#include "run/file_message.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

constexpr std::size_t kRecordChars = 5000;  // ASC4:STRING

// The record ASC4:STRING being built: each piece is appended to its clipped
// content, and the record never holds more than 5,000 characters.
class Record {
 public:
  void append(std::string_view piece) {
    const std::size_t kept = text_.find_last_not_of(' ');
    text_.resize(kept == std::string::npos ? 0 : kept + 1);
    // Within 5,000 bytes there is nothing to cut (a character is at least a
    // byte): the usual line is only joined, never counted.
    if (text_.size() + piece.size() <= kRecordChars) {
      text_.append(piece);
      return;
    }
    text_ = cutText(text_ + std::string(piece), kRecordChars);
  }
  // The line as written: trailing blanks are not written, CR LF ends it.
  std::string line() const { return clip(text_) + "\r\n"; }

 private:
  std::string text_;
};

void writeRecord(ExportFile& ef, const Record& rec) {
  if (!ef.file) return;
  const std::string line = rec.line();
  ef.file->write(line);
  if (ef.workbook) ef.workbook->write(line);
}

// An employee's line: the file's, and the workbook's, which holds the name in
// full where the file keeps its first 30 characters.
void writeEmployeeRecord(ExportFile& ef, const Record& rec, const Record& forWorkbook) {
  if (!ef.file) return;
  ef.file->write(rec.line());
  if (ef.workbook) ef.workbook->write(forWorkbook.line());
}

// A text column: a "|" or a line break inside it would split the column or
// the line for every reader of the file, so each becomes a blank; bytes that
// are not UTF-8 (a name another program stored) are written as U+FFFD.
std::string textColumn(std::string_view text) {
  std::string out = validUtf8(clip(text));
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// The field of a column for the current employee: a text clipped and made
// safe, a date in its picture, a figure in the column's picture (leading
// blanks kept: the numbers are right-aligned in their width).
std::string field(const Run& r, const ExportColumn& column) {
  if (column.text != nullptr) return textColumn(column.text(r));
  const double figure = column.figure(r);
  if (column.kind == ColumnKind::Date)
    return pictureDate(static_cast<int32_t>(figure), column.picture);
  return picture(figure, column.picture);
}

}  // namespace

std::unique_ptr<ExportFile> createExportFile(Run& r) {
  auto ef = std::make_unique<ExportFile>();
  ef->path = r.exportPath;
  // The file of an earlier run goes (a file or a link: the link is removed,
  // never followed), so that no old file passes for this run's. The new one
  // is created under a temporary name of its own (O_EXCL, mode 0600).
  ::unlink(ef->path.c_str());
  ef->file = std::make_unique<OutputFile>(ef->path);
  if (!ef->file->ok()) {
    // Said in the log too: a web run's log is what its user reads.
    direct(r, "No se pudo crear el archivo ", ef->path, " ", ef->file->reason());
  } else if (!r.explainRun) {
    // The workbook's rows are made while the run goes on, from the same lines.
    ef->workbook = std::make_unique<WorkbookStream>(workbookPathFor(ef->path));
  }
  return ef;
}

std::unique_ptr<WorkbookStream> closeExportFile(Run& r, std::unique_ptr<ExportFile>& ef) {
  std::unique_ptr<WorkbookStream> workbook;
  if (!ef || !ef->file) {
    ef.reset();
    return workbook;
  }
  OutputFile& f = *ef->file;
  bool created = f.ok() || !f.temporaryPath().empty();
  if (!f.commit()) {
    if (created) direct(r, "No se pudo escribir el archivo ", f.path(), " ", f.reason());
    noteOutputFailure(r,
                      {N_("the export file {} could not be written ({})"), {f.path(), f.reason()}});
  } else {
    workbook = std::move(ef->workbook);
    if (r.watch != nullptr && r.outputFailure.empty() && commitFailure(r).empty()) {
      // Whole, and its employees' results saved: a watcher may show its rows
      // while the run makes its other files.
      r.watch->exportComplete(f.path());
    }
  }
  ef.reset();
  return workbook;
}

void discardExportFile(std::unique_ptr<ExportFile>& ef) {
  if (ef && ef->file) ef->file->discard();
  ef.reset();
}

void writeExportHeader(ExportFile& ef) {
  Record rec;
  for (const ExportColumn& column : exportColumns()) {
    rec.append(std::string(column.title) + "|");
  }
  writeRecord(ef, rec);
}

void writeExportLine(ExportFile& ef, const Run& r) {
  if (r.endRequested) return;
  if (!ef.workbook) {
    Record rec;
    for (const ExportColumn& column : exportColumns()) rec.append(field(r, column) + "|");
    writeRecord(ef, rec);
    return;
  }
  const std::size_t kName = columnOf("NOMBRE");
  Record rec, forWorkbook;
  for (std::size_t c = 0; c < exportColumns().size(); ++c) {
    const std::string f = field(r, exportColumns()[c]) + "|";
    rec.append(f);
    forWorkbook.append(c == kName ? textColumn(employeeFullName(r)) + "|" : f);
  }
  writeEmployeeRecord(ef, rec, forWorkbook);
}

}  // namespace srfs4
