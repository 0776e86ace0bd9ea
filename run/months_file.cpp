// The months file of a run (see months_file.h).
#include "run/months_file.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/daynum.h"
#include "core/text.h"
#include "run/workbook.h"

namespace srfs4 {

// Turns each calculated employee into bar-separated lines, one a month, and parses such a line
// back. The constructor settles the destination: the stream if given, else a scratch file that
// calculated() appends to. In file mode, read the file after close(), which flushes it, and before
// the sink is destroyed, which removes it. A failed open or write sticks, and close() then returns
// an empty path.
MonthsFile::MonthsFile(Run& r, std::string path, WorkbookStream* stream)
    : run_(r), path_(std::move(path)), stream_(stream) {
  if (stream_ != nullptr) {
    stream_->addMonths({});  // the workbook's months are these, also none
    return;
  }
  file_ = std::fopen(path_.c_str(), "wb");
  failed_ = file_ == nullptr;
}

MonthsFile::~MonthsFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (stream_ == nullptr) std::remove(path_.c_str());
}

void MonthsFile::calculated(const Run&) {
  if (failed_) return;
  // The run's own state: the sums read the accumulations it loaded.
  const EmployeeMonths m = employeeMonths(run_, true);
  std::string code = validUtf8(clip(run_.EMP.EMPLEADO));
  // A bar would add a field and a line break would split the record, so "A|1" is written as "A 1".
  for (char& c : code)
    if (c == '|' || c == '\n' || c == '\r') c = ' ';
  std::string line, lines;
  for (const EmployeeMonth& month : m.months) {
    line = code + "|" + isoDate(month.first) + "|";
    for (std::size_t f = 0; f < kMonthFigures; ++f) {
      if (m.has(static_cast<MonthFigure>(f))) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.2f", month.amounts[f]);
        line += buf;
      }
      // Written even after a blank figure, so that later fields keep their positions.
      line += "|";
    }
    char days[64];
    std::snprintf(days, sizeof days, "%.2f|%.2f\n", month.serviceDays, month.absenceDays);
    line += days;
    if (stream_ != nullptr)
      lines += line;
    else if (std::fwrite(line.data(), 1, line.size(), file_) != line.size())
      failed_ = true;
  }
  if (stream_ != nullptr) stream_->addMonths(lines);
}

std::string MonthsFile::close() {
  if (stream_ != nullptr) return {};
  // Buffered bytes may reach the disk only here, so a write error can first show now.
  if (file_ != nullptr && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return failed_ ? std::string() : path_;
}

bool readMonthLine(const std::string& text, MonthLine& out) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
    fields.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  fields.push_back(text.substr(start));
  // The writer puts kMonthFigures + 3 bars in a line, hence kMonthFigures + 4 fields.
  if (fields.size() != 2 + kMonthFigures + 2) return false;
  std::optional<int32_t> first = parseIsoDate(fields[1]);
  if (!first) return false;
  out.employee = fields[0];
  out.first = *first;
  auto number = [](const std::string& t) -> std::optional<double> {
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole field must be a finite number: "12.50x" gives none, and a line break left on the
    // text would turn the absence days into 0.
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
  };
  for (std::size_t f = 0; f < kMonthFigures; ++f) out.amounts[f] = number(fields[2 + f]);
  out.serviceDays = number(fields[2 + kMonthFigures]).value_or(0);
  out.absenceDays = number(fields[3 + kMonthFigures]).value_or(0);
  return true;
}

}  // namespace srfs4
