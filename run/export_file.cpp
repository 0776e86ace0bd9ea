// The pipe-separated export file: its creation, the header line and one line
// per calculated employee. A failed write is kept by the output file; the run
// goes on (the employees' results are stored) and the file is not kept.
#include "run/export_file.h"

#include <unistd.h>

#include "core/export_line.h"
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

void writeRecord(ExportFile& ef, const std::string& line) {
  if (ef.file) ef.file->write(line);
}

// The field of a column for the current employee: a text clipped and made
// safe, a date in its picture, a figure in the column's picture (leading
// blanks kept: the numbers are right-aligned in their width).
std::string field(const Run& r, const ExportColumn& column) {
  if (column.text != nullptr) return exportText(column.text(r));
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
  }
  return ef;
}

bool closeExportFile(Run& r, std::unique_ptr<ExportFile>& ef) {
  if (!ef || !ef->file) {
    ef.reset();
    return false;
  }
  OutputFile& f = *ef->file;
  bool created = f.ok() || !f.temporaryPath().empty();
  const bool whole = f.commit();
  if (!whole) {
    if (created) direct(r, "No se pudo escribir el archivo ", f.path(), " ", f.reason());
    noteOutputFailure(r,
                      {N_("the export file {} could not be written ({})"), {f.path(), f.reason()}});
  } else {
    if (r.watch != nullptr && r.outputFailure.empty() && commitFailure(r).empty()) {
      // Whole, and its employees' results saved: a watcher may show its rows
      // while the run makes its other files.
      r.watch->exportComplete(f.path());
    }
  }
  ef.reset();
  return whole;
}

void discardExportFile(std::unique_ptr<ExportFile>& ef) {
  if (ef && ef->file) ef->file->discard();
  ef.reset();
}

std::string exportText(std::string_view text) {
  std::string out = validUtf8(clip(text));
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return out;
}

std::vector<std::string> fieldsAsRecord(std::vector<std::string> fields) {
  // Each piece is a field and its "|": the record only grows, and within
  // 5,000 bytes it holds every piece as it is.
  std::size_t bytes = 0;
  for (const std::string& f : fields) bytes += f.size() + 1;
  if (bytes <= kRecordChars) return fields;
  Record rec;
  for (const std::string& f : fields) rec.append(f + "|");
  return exportFields(rec.line());
}

const ExportRow::Made& ExportRow::of(const Run& r) {
  if (run_ == &r && employee_ == r.wb.employeeCounter) return made_;
  run_ = &r;
  employee_ = r.wb.employeeCounter;
  made_.fields.clear();
  Record rec;
  for (const ExportColumn& column : exportColumns()) {
    made_.fields.push_back(field(r, column));
    rec.append(made_.fields.back() + "|");
  }
  made_.line = rec.line();
  return made_;
}

void writeExportHeader(ExportFile& ef) {
  Record rec;
  for (const ExportColumn& column : exportColumns()) {
    rec.append(std::string(column.title) + "|");
  }
  writeRecord(ef, rec.line());
}

namespace {

std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

std::string exportHeaderLine() {
  Record rec;
  for (const ExportColumn& column : exportColumns()) rec.append(std::string(column.title) + "|");
  return withoutLineEnd(rec.line());
}

std::string exportLineOf(const Run& r) {
  ExportRow row;
  return withoutLineEnd(row.of(r).line);
}

void writeExportLine(ExportFile& ef, const Run& r) {
  ExportRow row;
  writeExportLine(ef, r, row);
}

void writeExportLine(ExportFile& ef, const Run& r, ExportRow& row) {
  if (r.endRequested) return;
  writeRecord(ef, row.of(r).line);
}

}  // namespace srfs4
