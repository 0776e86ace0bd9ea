// The pipe-separated export file: its creation, the header line and one line
// per calculated employee. Failed writes are not reported (the line is lost
// and the run goes on).
#include "run/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/picture.h"
#include "core/text.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

constexpr std::size_t kRecordChars = 5000;  // ASC4:STRING

// The record ASC4:STRING being built: each piece is appended to its clipped
// content, and the record never holds more than 5,000 characters.
class Record {
 public:
  void append(std::string_view piece) {
    text_ = cutText(clip(text_) + std::string(piece), kRecordChars);
  }
  // The line as written: trailing blanks are not written, CR LF ends it.
  std::string line() const { return clip(text_) + "\r\n"; }

 private:
  std::string text_;
};

void writeRecord(Run& r, const Record& rec) {
  if (!r.exportFile || r.exportFile->file == nullptr) return;
  std::string bytes = rec.line();
  std::fwrite(bytes.data(), 1, bytes.size(), r.exportFile->file);
}

// A text column: a "|" or a line break inside it would split the column or
// the line for every reader of the file, so each becomes a blank; bytes that
// are not UTF-8 (a name another program stored) are written as U+FFFD.
std::string textColumn(const std::string& text) {
  std::string out = validUtf8(clip(text));
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// A numeric column: the text read back through its source picture and
// formatted again with the output picture (leading blanks kept).
std::string number(const std::string& text, std::string_view source, std::string_view output) {
  return picture(unpicture(text, source), output);
}

}  // namespace

ExportFile::~ExportFile() {
  if (file != nullptr) std::fclose(file);
}

void recreateExportFile(Run& r) {
  r.exportFile.reset();
  auto ef = std::make_unique<ExportFile>();
  ef->path = r.exportPath;
  // Remove what is there (a file or a link) and create the file anew, never
  // following a link that appears in between.
  ::unlink(ef->path.c_str());
  int fd = ::open(ef->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    ef->file = ::fdopen(fd, "w+b");
    if (ef->file == nullptr) ::close(fd);
  }
  if (ef->file == nullptr) {
    // Not reported as a failure of the run, but said in the log: otherwise a
    // web run would end without its only output and without a word.
    direct(r, "No se pudo crear el archivo ", ef->path, " ", std::strerror(errno));
  }
  r.exportFile = std::move(ef);
}

void closeExportFile(Run& r) { r.exportFile.reset(); }

void writeExportHeader(Run& r) {
  static constexpr const char* kTitles[] = {
      "EMPLEADO",          "NOMBRE",           "PRO ANTERIOR",     "PRO ACTUAL",
      "PORC ANTERIOR",     "PORC ACTUAL",      "BASE TOTAL DEV",   "DED. SIN TOPE",
      "DED. CON TOPE",     "SALUD OBLIGATORIA", "DED INVESTIGACION", "DED. VIVIENDA",
      "DED. SALUD",        "DED. DEPENDIENTE", "DED. ICETEX",      "BASE ",
      "SAL EXCENTO",       "TOTAL DEDUCCIONES", "TOPE DEDUCCIONES", "TOTAL DED. FINAL",
      "BASE GRAVABLE",     "BASE MES",         "BASE UVT",         "F. ANTIGUEDAD",
      "DIV DEV"};
  Record rec;
  for (const char* title : kTitles) {
    rec.append(std::string(title) + "|");
  }
  writeRecord(r, rec);
}

void writeExportLine(Run& r) {
  if (r.endRequested) return;
  const std::string columns[] = {
      textColumn(r.EMP.EMPLEADO),
      textColumn(r.LOC.APENMB),
      textColumn(r.LOC.PROCEDIMTO),
      textColumn(r.LOC.PROCEDIMTO2),
      number(r.RPT.RFTE_ANT, "n7.2", "n5.2"),
      number(r.RPT.RFTE_ACT, "n7.2", "n5.2"),
      number(r.RPT.SALARIO, "n13.2", "n15"),
      number(r.RPT.DED_STP, "n12", "n15"),
      number(r.RPT.DED_OBL, "n12", "n15"),
      number(r.RPT.BASESAL, "n-14.2b", "n15"),
      number(r.LOC.VAR_INVEST, "n12", "n13"),
      number(r.RPT.VAR_VIV, "n12", "n13"),
      number(r.RPT.VAR_SAL, "n12", "n13"),
      number(r.RPT.VAR_DEP, "n12", "n13"),
      number(r.LOC.VAR_ICETEX, "n12", "n13"),
      number(r.RPT.BASE_GRAVA, "n15", "n15"),
      number(r.RPT.SLR_EXN, "n13.2", "n15"),
      number(r.RPT.DEDTOTAL, "n15", "n15"),
      number(r.RPT.TOPEDEDF, "n15", "n15"),
      number(r.RPT.TOTALDEDUC, "n15", "n15"),
      number(r.RPT.BASE_GRAV, "n15", "n15"),
      number(r.RPT.BASE_GRAVM, "n15", "n15"),
      number(r.RPT.BASE, "n-14.2b", "n15"),
      pictureDate(r.EMP.F_ANTIGUEDAD, "d6."),
      number(r.RPT.DENOM_1, "n7.2", "n5.2"),
  };
  Record rec;
  for (const std::string& value : columns) {
    rec.append(value + "|");
  }
  writeRecord(r, rec);
}

}  // namespace srfs4
