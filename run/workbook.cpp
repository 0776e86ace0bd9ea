// The run's workbook written with libxlsxwriter. The employee sheet is made
// from the export's own fields (the run's rows as the export file holds
// them, or the lines of a finished file), so that the workbook shows
// exactly what the export shows; rows are streamed (constant memory),
// whatever the size of the run.
#include "run/workbook.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/daynum.h"
#include "core/decimal.h"
#include "core/export_line.h"
#include "core/text.h"
#include "i18n/lang.h"
#include "run/export_columns.h"
#include "run/months_file.h"
#include "run/output_file.h"
#include "run/output_names.h"
#include "run/workbook_summary_cell.h"

namespace srfs4 {

namespace {

constexpr const char* kDifferenceTitle = "DIFERENCIA (PUNTOS)";

std::string trimmed(std::string_view s) { return std::string(trimmedField(s)); }

}  // namespace

std::optional<Decimal> exportDecimal(const std::string& field) { return groupedDecimal(field); }

namespace {

bool parseDate(const std::string& field, int& y, int& m, int& d) {
  std::string t = trimmed(field);
  if (t.size() != 10 || t[2] != '.' || t[5] != '.') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  d = std::stoi(t.substr(0, 2));
  m = std::stoi(t.substr(3, 2));
  y = std::stoi(t.substr(6, 4));
  // Spreadsheets count dates from 1900.
  return y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// The formats of the workbook, created once per workbook.
struct Formats {
  lxw_format* title;
  lxw_format* label;
  lxw_format* percent;
  lxw_format* money;
  lxw_format* date;
  lxw_format* months;
  lxw_format* points;
  lxw_format* section;
  lxw_format* wrap;
  // The summary sheet's values and the employees' totals.
  lxw_format* whole;            // 46, 2026
  lxw_format* grouped;          // 19.720
  lxw_format* decimals;         // 14,85
  lxw_format* groupedDecimals;  // 52.374,00
  lxw_format* totalLabel;
  lxw_format* totalMoney;

  explicit Formats(lxw_workbook* wb) {
    title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_text_wrap(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(title, 0xD9E1F2);
    format_set_bottom(title, LXW_BORDER_THIN);
    label = workbook_add_format(wb);
    format_set_bold(label);
    percent = workbook_add_format(wb);
    format_set_num_format(percent, "0.00");
    money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0");
    date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    months = workbook_add_format(wb);
    format_set_num_format(months, "0.00");
    points = workbook_add_format(wb);
    format_set_num_format(points, "+0.00;-0.00;0.00");
    section = workbook_add_format(wb);
    format_set_bold(section);
    format_set_font_size(section, 12);
    wrap = workbook_add_format(wb);
    format_set_text_wrap(wrap);
    format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
    whole = numberFormat(wb, "0");
    grouped = numberFormat(wb, "#,##0");
    decimals = numberFormat(wb, "0.00");
    groupedDecimals = numberFormat(wb, "#,##0.00");
    totalLabel = workbook_add_format(wb);
    format_set_bold(totalLabel);
    format_set_top(totalLabel, LXW_BORDER_THIN);
    totalMoney = numberFormat(wb, "#,##0");
    format_set_bold(totalMoney);
    format_set_top(totalMoney, LXW_BORDER_THIN);
  }

  // A figure of the summary sheet, left-aligned under its label.
  static lxw_format* numberFormat(lxw_workbook* wb, const char* picture) {
    lxw_format* f = workbook_add_format(wb);
    format_set_num_format(f, picture);
    format_set_align(f, LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    return f;
  }

  lxw_format* of(ColumnKind k) const {
    switch (k) {
      case ColumnKind::Percent:
        return percent;
      case ColumnKind::Money:
        return money;
      case ColumnKind::Date:
        return date;
      case ColumnKind::Months:
        return months;
      case ColumnKind::Code:
      case ColumnKind::Text:
        return nullptr;
    }
    return nullptr;
  }
};

// Collects the first error of the library's calls.
struct Errors {
  lxw_error first = LXW_NO_ERROR;
  void operator()(lxw_error e) {
    if (first == LXW_NO_ERROR && e != LXW_NO_ERROR) first = e;
  }
};

// Printed across: landscape pages, one page wide, the title row on each.
void printOnLandscapePages(lxw_worksheet* ws, Errors& check) {
  worksheet_set_landscape(ws);
  worksheet_fit_to_pages(ws, 1, 0);
  check(worksheet_repeat_rows(ws, 0, 0));
}

void writeText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text,
               lxw_format* f, Errors& check) {
  if (text.empty()) return;
  check(worksheet_write_string(ws, row, col, workbookText(text).c_str(), f));
}

void writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const CellValue& v, lxw_format* f,
               Errors& check) {
  switch (v.kind) {
    case CellValue::Kind::Empty:
      return;
    case CellValue::Kind::Number:
      check(worksheet_write_number(ws, row, col, v.number, f));
      return;
    case CellValue::Kind::Date: {
      lxw_datetime dt = {v.year, v.month, v.day, 0, 0, 0};
      check(worksheet_write_datetime(ws, row, col, &dt, f));
      return;
    }
    case CellValue::Kind::Text:
      check(worksheet_write_string(ws, row, col, v.text.c_str(), nullptr));
      return;
  }
}

// The employee sheet, one export row after the other: the header's fields
// give the titles, every other row's a row.
class EmployeeSheet {
 public:
  // `rowsWritten` (may be empty) is told the rows written every few hundred rows.
  EmployeeSheet(lxw_workbook* wb, const Formats& fm, Errors& check,
                std::function<void(long)> rowsWritten = {})
      : fm_(fm),
        check_(check),
        ws_(workbook_add_worksheet(wb, "Empleados calculados")),
        rowsWritten_(std::move(rowsWritten)) {
    for (std::size_t c = 0; c < columns_; ++c)
      check(worksheet_set_column(ws_, c, c, exportColumns()[c].width, nullptr));
    check(worksheet_set_column(ws_, columns_, columns_, 12, nullptr));
    check(worksheet_set_row(ws_, 0, 30, nullptr));
  }

  // One line of the export file, without its "\n".
  void add(std::string_view line) { add(exportFields(line)); }

  // The fields of one row (the first: the titles), as the export's line holds them.
  void add(const std::vector<std::string>& fields) {
    if (full_) return;
    if (header_) {
      for (std::size_t c = 0; c < fields.size() && c < columns_; ++c)
        writeText(ws_, 0, c, trimmed(fields[c]), fm_.title, check_);
      writeText(ws_, 0, columns_, kDifferenceTitle, fm_.title, check_);
      header_ = false;
      return;
    }
    if (row_ + 1 >= LXW_ROW_MAX) {
      full_ = true;
      return;
    }
    ++row_;
    if (rowsWritten_ && row_ % kRowsPerNotice == 0) rowsWritten_(static_cast<long>(row_));
    for (std::size_t c = 0; c < fields.size() && c < columns_; ++c) {
      CellValue v = exportCell(c, fields[c]);
      if (exportColumns()[c].kind == ColumnKind::Money && v.kind == CellValue::Kind::Number)
        if (std::optional<Decimal> d = exportDecimal(fields[c])) totals_[c] = totals_[c] + *d;
      writeCell(ws_, row_, c, v,
                v.kind == CellValue::Kind::Text ? nullptr : fm_.of(exportColumns()[c].kind),
                check_);
    }
    // The change of the percentage in points, worked out on the exact decimals.
    if (fields.size() > after_) {
      std::optional<Decimal> before = exportDecimal(fields[before_]);
      std::optional<Decimal> after = exportDecimal(fields[after_]);
      if (before && after)
        check_(
            worksheet_write_number(ws_, row_, columns_, (*after - *before).toReal(), fm_.points));
    }
  }

  long rows() const { return static_cast<long>(row_); }

  void finish() {
    if (rowsWritten_) rowsWritten_(static_cast<long>(row_));
    worksheet_freeze_panes(ws_, 1, 0);
    check_(worksheet_autofilter(ws_, 0, 0, row_, columns_));
    if (row_ > 0 && row_ + 1 < LXW_ROW_MAX) writeTotals();
    printOnLandscapePages(ws_, check_);
  }

  // Gives up the rows written so far: their temporary file is closed (the
  // library closes it only when it writes the workbook out).
  void abandon() {
    if (ws_->optimize_tmpfile != nullptr) std::fclose(ws_->optimize_tmpfile);
    ws_->optimize_tmpfile = nullptr;
    ws_->file = nullptr;
  }

 private:
  const Formats& fm_;
  Errors& check_;
  lxw_worksheet* ws_;
  std::function<void(long)> rowsWritten_;
  static constexpr lxw_row_t kRowsPerNotice = 500;
  // The export's columns, and the two whose difference the last column shows.
  const std::size_t columns_ = exportColumns().size();
  const std::size_t before_ = columnOf("PORC ANTERIOR"), after_ = columnOf("PORC ACTUAL");
  std::vector<Decimal> totals_ = std::vector<Decimal>(columns_);  // of the money columns, exact

  // The row after the employees: the sum of each money column, as a formula
  // over the rows the filter shows (SUBTOTAL) with its value for a reader
  // that does not calculate.
  void writeTotals() {
    const lxw_row_t total = row_ + 1;
    writeText(ws_, total, 0, "TOTAL", fm_.totalLabel, check_);
    for (std::size_t c = 0; c < columns_; ++c) {
      if (exportColumns()[c].kind != ColumnKind::Money) continue;
      char range[LXW_MAX_CELL_RANGE_LENGTH];
      lxw_rowcol_to_range(range, 1, static_cast<lxw_col_t>(c), row_, static_cast<lxw_col_t>(c));
      const std::string formula = std::string("=SUBTOTAL(9,") + range + ")";
      check_(worksheet_write_formula_num(ws_, total, static_cast<lxw_col_t>(c), formula.c_str(),
                                         fm_.totalMoney, totals_[c].toReal()));
    }
  }
  lxw_row_t row_ = 0;
  bool header_ = true;
  bool full_ = false;  // the sheet has as many rows as a sheet takes: the rest is left out
};

// The lines of the export file into the sheet. Returns false when the file
// cannot be read.
bool readEmployees(const std::string& exportPath, EmployeeSheet& sheet) {
  std::ifstream in(exportPath, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) sheet.add(std::move(line));
  return !in.bad();
}

// The label and its value: numbers as numbers, dates as dates, in the
// formats of the sheet's language (the spreadsheet writes the marks).
void writeLabelValues(lxw_worksheet* ws, lxw_row_t& row, const Formats& fm,
                      const std::string& heading, const std::vector<LabelValue>& rows,
                      Errors& check) {
  writeText(ws, row++, 0, heading, fm.section, check);
  for (const LabelValue& lv : rows) {
    writeText(ws, row, 0, lv.first, fm.label, check);
    const SummaryCell cell = summaryCell(lv.second);
    switch (cell.kind) {
      case SummaryCell::Kind::Empty:
        break;
      case SummaryCell::Kind::Number: {
        lxw_format* f = cell.places > 0 ? (cell.grouped ? fm.groupedDecimals : fm.decimals)
                                        : (cell.grouped ? fm.grouped : fm.whole);
        check(worksheet_write_number(ws, row, 1, cell.number, f));
        break;
      }
      case SummaryCell::Kind::Date: {
        lxw_datetime dt = {cell.year, cell.month, cell.day, 0, 0, 0};
        check(worksheet_write_datetime(ws, row, 1, &dt, fm.date));
        break;
      }
      case SummaryCell::Kind::Text:
        writeText(ws, row, 1, cell.text, fm.wrap, check);
        break;
    }
    ++row;
  }
}

void writeSettings(lxw_workbook* wb, const Formats& fm, const WorkbookContent& content,
                   Errors& check) {
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Parámetros y resumen");
  check(worksheet_set_column(ws, 0, 0, 38, nullptr));
  check(worksheet_set_column(ws, 1, 1, 70, nullptr));
  lxw_row_t row = 0;
  writeLabelValues(ws, row, fm, "Parámetros de la ejecución", content.settings, check);
  ++row;
  writeLabelValues(ws, row, fm, "Resumen de cambios", content.summary, check);
  if (!content.signatures.empty()) {
    ++row;
    writeLabelValues(ws, row, fm, tr(Lang::spanish(), "Signatures"), content.signatures, check);
  }
  printOnLandscapePages(ws, check);
}

// The sheets of months: one row an employee and month, the groups' sums as
// numbers, the month as a date, days of service and absence. Every month is
// written: past a sheet's rows the next sheet takes them on, with the same
// titles, "Meses por empleado (2)" and so on. Rows go straight to the
// library's temporary file of their sheet (constant memory).
class MonthSheets {
 public:
  MonthSheets(lxw_workbook* wb, const Formats& fm, Errors& check, long sheetRows)
      : wb_(wb), fm_(fm), check_(check), sheetRows_(std::max(2L, sheetRows)) {}

  void add(const MonthLine& m) {
    if (failed_) return;
    if (ws_ == nullptr || row_ + 1 >= static_cast<lxw_row_t>(sheetRows_)) next();
    if (ws_ == nullptr) return;
    ++row_;
    writeText(ws_, row_, 0, m.employee, nullptr, check_);
    lxw_datetime dt = {yearOf(m.first), monthOf(m.first), dayOf(m.first), 0, 0, 0};
    check_(worksheet_write_datetime(ws_, row_, 1, &dt, fm_.date));
    for (std::size_t f = 0; f < kMonthFigures; ++f)
      if (m.amounts[f])
        check_(worksheet_write_number(ws_, row_, static_cast<lxw_col_t>(2 + f), *m.amounts[f],
                                      fm_.money));
    check_(worksheet_write_number(ws_, row_, static_cast<lxw_col_t>(2 + kMonthFigures),
                                  m.serviceDays, fm_.months));
    check_(worksheet_write_number(ws_, row_, static_cast<lxw_col_t>(3 + kMonthFigures),
                                  m.absenceDays, fm_.months));
  }

  // The last sheet closed (the first is there, with its titles, also
  // without a month).
  void finish() {
    if (sheets_ == 0) next();
    close();
  }

  // Gives up the rows written so far: their temporary files are closed (the
  // library closes them only when it writes the workbook out).
  void abandon() {
    for (lxw_worksheet* ws : all_) {
      if (ws->optimize_tmpfile != nullptr) std::fclose(ws->optimize_tmpfile);
      ws->optimize_tmpfile = nullptr;
      ws->file = nullptr;
    }
  }

 private:
  static constexpr const char* kTitles[] = {
      "SALARIO",           "OTROS INGRESOS",    "DEVENGADO", "INTERESES", "BONO",
      "PENSION OBLIGATORIA", "VOLUNTARIOS Y AFC", "SALUD OBLIGATORIA", "EXENTOS"};
  static_assert(std::size(kTitles) == kMonthFigures);
  static constexpr lxw_col_t kLastColumn = 3 + kMonthFigures;

  void next() {
    close();
    ++sheets_;
    const std::string name = sheets_ == 1 ? std::string("Meses por empleado")
                                          : "Meses por empleado (" + std::to_string(sheets_) + ")";
    ws_ = workbook_add_worksheet(wb_, name.c_str());
    row_ = 0;
    if (ws_ == nullptr) {
      failed_ = true;
      check_(LXW_ERROR_MEMORY_MALLOC_FAILED);
      return;
    }
    all_.push_back(ws_);
    check_(worksheet_set_column(ws_, 0, 0, 14, nullptr));
    check_(worksheet_set_column(ws_, 1, 1, 11, nullptr));
    check_(worksheet_set_column(ws_, 2, kLastColumn, 16, nullptr));
    check_(worksheet_set_row(ws_, 0, 30, nullptr));
    writeText(ws_, 0, 0, "EMPLEADO", fm_.title, check_);
    writeText(ws_, 0, 1, "MES", fm_.title, check_);
    for (std::size_t f = 0; f < kMonthFigures; ++f)
      writeText(ws_, 0, static_cast<lxw_col_t>(2 + f), kTitles[f], fm_.title, check_);
    writeText(ws_, 0, 2 + kMonthFigures, "DIAS", fm_.title, check_);
    writeText(ws_, 0, kLastColumn, "AUSENCIAS", fm_.title, check_);
  }

  void close() {
    if (ws_ == nullptr) return;
    worksheet_freeze_panes(ws_, 1, 0);
    check_(worksheet_autofilter(ws_, 0, 0, row_, kLastColumn));
    printOnLandscapePages(ws_, check_);
  }

  lxw_workbook* wb_;
  const Formats& fm_;
  Errors& check_;
  const long sheetRows_;
  lxw_worksheet* ws_ = nullptr;
  std::vector<lxw_worksheet*> all_;  // every sheet begun, the current one last
  lxw_row_t row_ = 0;
  int sheets_ = 0;
  bool failed_ = false;  // a sheet could not be added: the workbook fails
};

void writeMonths(lxw_workbook* wb, const Formats& fm, const WorkbookContent& content,
                 Errors& check) {
  if (content.monthsPath.empty()) return;
  std::ifstream in(content.monthsPath, std::ios::binary);
  if (!in) return;
  MonthSheets sheets(wb, fm, check, std::min(content.sheetRows, kSheetRows));
  std::string text;
  MonthLine m;
  while (std::getline(in, text))
    if (readMonthLine(text, m)) sheets.add(m);
  sheets.finish();
}

void writeSkipped(lxw_workbook* wb, const Formats& fm, const WorkbookContent& content,
                  Errors& check) {
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Empleados omitidos");
  check(worksheet_set_column(ws, 0, 0, 14, nullptr));
  check(worksheet_set_column(ws, 1, 1, 34, nullptr));
  check(worksheet_set_column(ws, 2, 2, 90, nullptr));
  writeText(ws, 0, 0, "EMPLEADO", fm.title, check);
  writeText(ws, 0, 1, "NOMBRE", fm.title, check);
  writeText(ws, 0, 2, "MOTIVO", fm.title, check);
  lxw_row_t row = 0;
  for (const SkippedEmployee& s : content.skipped) {
    if (row + 1 >= LXW_ROW_MAX) break;
    ++row;
    writeText(ws, row, 0, s.code, nullptr, check);
    writeText(ws, row, 1, s.name, nullptr, check);
    writeText(ws, row, 2, s.reason, nullptr, check);
  }
  worksheet_freeze_panes(ws, 1, 0);
  check(worksheet_autofilter(ws, 0, 0, row, 2));
  printOnLandscapePages(ws, check);
}

}  // namespace

std::string workbookPathFor(const std::string& exportPath) {
  return besideExport(exportPath, ".xlsx");
}

std::string workbookText(const std::string& text) {
  // Bytes that are not UTF-8 are U+FFFD, as in every output of the run.
  const std::string valid = validUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t n = utf8Sequence(valid, i);
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    if (n == 1) {
      out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    } else if (n == 3 && c == 0xEF && static_cast<unsigned char>(valid[i + 1]) == 0xBF &&
               static_cast<unsigned char>(valid[i + 2]) >= 0xBE) {
      out += "\xEF\xBF\xBD";  // U+FFFE and U+FFFF may not stand in the file
    } else {
      out.append(valid, i, n);
    }
    i += n;
  }
  // A cell holds at most 32,767 characters (the library refuses more): a
  // longer text, such as the filter of a list of thousands of employees, is
  // cut between two characters and ends with "...".
  constexpr std::size_t kMaxCell = 32767;
  if (characterCount(out) > kMaxCell) out = cutText(out, kMaxCell - 3) + "...";
  return out;
}

CellValue exportCell(std::size_t column, const std::string& field) {
  CellValue v;
  std::string t = trimmed(field);
  if (t.empty()) return v;
  const std::span<const ExportColumn> columns = exportColumns();
  ColumnKind kind = column < columns.size() ? columns[column].kind : ColumnKind::Text;
  if (kind == ColumnKind::Date) {
    if (parseDate(t, v.year, v.month, v.day)) {
      v.kind = CellValue::Kind::Date;
      return v;
    }
  } else if (numericColumn(kind)) {
    if (std::optional<Decimal> d = exportDecimal(t)) {
      double x = d->toReal();
      if (std::isfinite(x)) {
        v.kind = CellValue::Kind::Number;
        v.number = x;
        return v;
      }
    }
  }
  v.kind = CellValue::Kind::Text;
  v.text = workbookText(t);
  return v;
}

namespace {

// The failure of a workbook: its temporary file removed, the reason kept.
Status workbookFailed(OutputFile& out, const std::string& xlsxPath, const std::string& why,
                      FileMessage* failure) {
  out.fail(why);
  out.discard();
  if (failure != nullptr)
    *failure = {N_("the workbook {} could not be written: {}"), {xlsxPath, out.reason()}};
  return Status::error("the workbook " + xlsxPath + " could not be written: " + out.reason());
}

lxw_workbook* openWorkbook(const OutputFile& out) {
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  return workbook_new_opt(out.temporaryPath().c_str(), &options);
}

// The sheets after the employees', the file closed and put in place.
// `months`: the sheets of months written while the run went on (nullptr:
// they are read from content.monthsPath).
Status completeWorkbook(lxw_workbook* wb, const Formats& fm, Errors& check, bool read,
                        const WorkbookContent& content, OutputFile& out,
                        const std::string& xlsxPath, FileMessage* failure,
                        MonthSheets* months = nullptr) {
  if (months != nullptr)
    months->finish();
  else
    writeMonths(wb, fm, content, check);
  writeSettings(wb, fm, content, check);
  writeSkipped(wb, fm, content, check);
  lxw_error closed = workbook_close(wb);
  auto failed = [&](const std::string& why) { return workbookFailed(out, xlsxPath, why, failure); };
  if (!read) return failed("the export file " + content.exportPath + " cannot be read");
  if (check.first != LXW_NO_ERROR) return failed(lxw_strerror(check.first));
  if (closed != LXW_NO_ERROR) return failed(lxw_strerror(closed));
  if (!out.commit()) return failed(out.reason());
  return Status::success();
}

}  // namespace

Status writeWorkbook(const WorkbookContent& content, const std::string& xlsxPath,
                     FileMessage* failure) {
  // Written under a temporary name in the same folder and renamed once
  // whole (OutputFile): a reader never sees half a workbook.
  OutputFile out(xlsxPath);
  if (!out.ok()) return workbookFailed(out, xlsxPath, out.reason(), failure);
  lxw_workbook* wb = openWorkbook(out);
  if (wb == nullptr) return workbookFailed(out, xlsxPath, std::strerror(errno), failure);
  Formats fm(wb);
  Errors check;
  bool read = false;
  {
    EmployeeSheet sheet(wb, fm, check, content.rowsWritten);
    read = readEmployees(content.exportPath, sheet);
    if (read) sheet.finish();
  }
  return completeWorkbook(wb, fm, check, read, content, out, xlsxPath, failure);
}

// The stream's state, shared by the run's thread (which hands over the
// bytes) and the worker (which turns the lines into rows). The workbook
// itself is only touched by the worker until it has ended, then by finish().
struct WorkbookStream::State {
  explicit State(std::string path) : xlsxPath(std::move(path)), out(xlsxPath) {}

  std::string xlsxPath;
  OutputFile out;
  lxw_workbook* wb = nullptr;
  std::string openFailure;  // why the workbook could not be begun
  std::optional<Formats> fm;
  Errors check;
  std::optional<EmployeeSheet> sheet;
  long sheetRows = kSheetRows;
  std::optional<MonthSheets> months;  // begun with the first month handed over
  bool closed = false;

  std::mutex m;
  std::condition_variable more, room;
  std::vector<std::vector<std::string>> pending;  // rows handed over, not yet taken
  std::size_t pendingBytes = 0;                   // ... the bytes of their fields
  std::string pendingMonths;                      // lines of months handed over, not yet taken
  bool monthsHanded = false;                      // the run hands its months over
  bool ended = false;
  std::string broken;  // why the worker stopped early (out of memory)
  std::thread worker;

  void work() {
    try {
      std::vector<std::vector<std::string>> taken;
      std::string takenMonths;
      MonthLine month;
      for (;;) {
        {
          std::unique_lock lock(m);
          more.wait(lock, [&] { return !pending.empty() || !pendingMonths.empty() || ended; });
          if (pending.empty() && pendingMonths.empty()) break;  // ended, and nothing left
          taken.swap(pending);
          takenMonths.swap(pendingMonths);
          pending.clear();
          pendingMonths.clear();
          pendingBytes = 0;
          room.notify_one();
        }
        for (const std::vector<std::string>& row : taken) sheet->add(row);
        taken.clear();
        // The months' sheets beside the employees', each in its own rows;
        // the lines are whole ones (an employee's months are handed at once).
        if (!takenMonths.empty() && !months) months.emplace(wb, *fm, check, sheetRows);
        std::size_t start = 0;
        for (std::size_t nl; (nl = takenMonths.find('\n', start)) != std::string::npos;
             start = nl + 1)
          if (readMonthLine(takenMonths.substr(start, nl - start), month)) months->add(month);
        takenMonths.clear();
      }
    } catch (const std::exception& e) {
      std::lock_guard lock(m);
      broken = e.what();
      pending.clear();
      pendingMonths.clear();
      pendingBytes = 0;
      room.notify_all();
    }
  }

  void endWorker() {
    {
      std::lock_guard lock(m);
      ended = true;
    }
    more.notify_one();
    if (worker.joinable()) worker.join();
  }
};

namespace {
constexpr std::size_t kHandOver = 64 * 1024;          // bytes of rows handed over at once
constexpr std::size_t kMaxPending = 8 * 1024 * 1024;  // the run waits beyond this
}  // namespace

WorkbookStream::WorkbookStream(std::string xlsxPath, long sheetRows)
    : s_(std::make_unique<State>(std::move(xlsxPath))) {
  State& s = *s_;
  s.sheetRows = std::min(sheetRows, kSheetRows);
  if (!s.out.ok()) {
    s.openFailure = s.out.reason();
    return;
  }
  s.wb = openWorkbook(s.out);
  if (s.wb == nullptr) {
    s.openFailure = std::strerror(errno);
    return;
  }
  s.fm.emplace(s.wb);
  s.sheet.emplace(s.wb, *s.fm, s.check);
  // The titles, as the export file's header names the columns.
  std::vector<std::string> titles;
  for (const ExportColumn& column : exportColumns()) titles.emplace_back(column.title);
  s.sheet->add(titles);
  s.worker = std::thread([&s] { s.work(); });
}

WorkbookStream::~WorkbookStream() {
  State& s = *s_;
  s.endWorker();
  // An unfinished workbook is given up without writing it (the export it
  // comes from may have failed for a full disk): freed, its file removed.
  if (s.wb != nullptr && !s.closed) {
    if (s.sheet) s.sheet->abandon();
    if (s.months) s.months->abandon();
    lxw_workbook_free(s.wb);
  }
  s.out.discard();
}

void WorkbookStream::addRow(std::vector<std::string> fields) {
  State& s = *s_;
  if (!s.worker.joinable()) return;
  std::size_t bytes = 0;
  for (const std::string& f : fields) bytes += f.size() + 1;
  std::unique_lock lock(s.m);
  if (!s.broken.empty()) return;
  s.pending.push_back(std::move(fields));
  s.pendingBytes += bytes;
  if (s.pendingBytes >= kHandOver) s.more.notify_one();
  // A worker that falls behind holds the run back rather than the memory growing.
  if (s.pendingBytes > kMaxPending)
    s.room.wait(lock, [&] { return s.pendingBytes <= kMaxPending || !s.broken.empty(); });
}

void WorkbookStream::addMonths(std::string_view lines) {
  State& s = *s_;
  if (!s.worker.joinable()) return;
  std::unique_lock lock(s.m);
  s.monthsHanded = true;
  if (!s.broken.empty() || lines.empty()) return;
  s.pendingMonths.append(lines);
  s.pendingBytes += lines.size();
  if (s.pendingBytes >= kHandOver) s.more.notify_one();
  // A worker that falls behind holds the run back rather than the memory growing.
  if (s.pendingBytes > kMaxPending)
    s.room.wait(lock, [&] { return s.pendingBytes <= kMaxPending || !s.broken.empty(); });
}

Status WorkbookStream::finish(const WorkbookContent& content, FileMessage* failure) {
  State& s = *s_;
  s.endWorker();
  if (!s.openFailure.empty()) return workbookFailed(s.out, s.xlsxPath, s.openFailure, failure);
  if (!s.broken.empty()) {
    workbook_close(s.wb);
    s.closed = true;
    return workbookFailed(s.out, s.xlsxPath, s.broken, failure);
  }
  // The rows were written while the run went on: told once, all of them.
  if (content.rowsWritten) content.rowsWritten(s.sheet->rows());
  s.sheet->finish();
  s.closed = true;
  // Months handed over were written meanwhile (the first sheet of them is
  // there also when none came); else they are read from the file.
  if (s.monthsHanded && !s.months) s.months.emplace(s.wb, *s.fm, s.check, s.sheetRows);
  return completeWorkbook(s.wb, *s.fm, s.check, true, content, s.out, s.xlsxPath, failure,
                          s.monthsHanded ? &*s.months : nullptr);
}

const std::string& WorkbookStream::path() const { return s_->xlsxPath; }

}  // namespace srfs4
