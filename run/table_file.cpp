// A table as a CSV file or a workbook (see table_file.h).
#include "run/table_file.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>

#include "core/daynum.h"
#include "core/text.h"
#include "run/file_message.h"
#include "run/output_file.h"
#include "run/workbook.h"

namespace srfs4 {

namespace {

// Decides the whole local format here: Spanish gets the semicolon, decimal comma and day-first
// dates, every other language the comma, decimal point and ISO dates.
bool spanish(const Lang& lang) { return lang.code() == "es"; }

// A decimal with exactly `decimals` places, no grouping, the language's mark.
std::string plainNumber(Decimal v, int decimals, char mark) {
  // Rounding comes before the split so that a carry reaches the whole part. 1234.5 with two
  // decimals and a comma gives whole 1234 and fraction 50, hence "1234,50". `decimals` must lie
  // between 0 and Decimal::kScale.
  const __int128 units = v.rounded(decimals).scaled();
  // The sign is set apart because the remainder of a negative number is negative in C++ and would
  // spoil the digits. A value that rounds to zero gets no minus sign.
  __int128 magnitude = units < 0 ? -units : units;
  __int128 unit = 1;
  for (int i = 0; i < Decimal::kScale; ++i) unit *= 10;
  const __int128 whole = magnitude / unit;
  __int128 fraction = magnitude % unit;
  // Drops the places beyond `decimals`, which the rounding has already made zero.
  for (int i = decimals; i < Decimal::kScale; ++i) fraction /= 10;
  std::string digits;
  // Digits are taken from the low end and put in front. Zero yields none, so the next line
  // supplies "0".
  for (__int128 w = whole; w > 0; w /= 10) digits.insert(digits.begin(), char('0' + int(w % 10)));
  if (digits.empty()) digits = "0";
  std::string out = (units < 0 ? "-" : "") + digits;
  if (decimals > 0) {
    std::string f;
    // Counts places instead of stopping at zero, which keeps leading zeros: a fraction of 5 with
    // two decimals becomes "05".
    for (int i = 0; i < decimals; ++i, fraction /= 10) f.insert(f.begin(), char('0' + int(fraction % 10)));
    out += mark + f;
  }
  return out;
}

std::string dateText(int32_t day, bool spanish) {
  const CivilDate c = civilDate(day);
  char text[32];
  if (spanish)
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", c.day, c.month, c.year);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

std::string clockText(int32_t seconds) {
  // Hours wrap at 24, so 3661 gives "01:01:01" and 86400 gives "00:00:00".
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// A text field: control characters as blanks and bytes that are not UTF-8
// as U+FFFD (the workbook's rule), kept from being read as a formula, and
// quoted when it holds the separator, a quote or a line break.
std::string textField(const std::string& raw, char separator, bool code) {
  std::string v = workbookText(raw);
  // A spreadsheet would take an all-digit code for a number, losing its leading zeros or showing a
  // long one in exponent form. "00123" therefore becomes ="00123", while "12345" stays as it is.
  // Only digits are inside, so the separator cannot occur.
  if (code && !v.empty() && v.find_first_not_of("0123456789") == std::string::npos &&
      (v[0] == '0' || v.size() > 11))
    return "=\"" + v + "\"";
  // Applies to text only: negative amounts come from plainNumber and keep their bare minus sign.
  if (!v.empty() && std::strchr("=+-@", v[0]) != nullptr) v.insert(0, "'");
  // Quoting comes last so that it encloses the apostrophe too: in Spanish, =a;b becomes "'=a;b".
  // Inner quotes are doubled.
  if (v.find_first_of(std::string(1, separator) + "\"\r\n") != std::string::npos) {
    std::string q = "\"";
    for (char ch : v) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    v = q + "\"";
  }
  return v;
}

// Numbers are written unquoted, which works because the separator and the decimal mark differ in
// both formats.
std::string csvField(const TableCell& c, const Lang& lang) {
  const bool es = spanish(lang);
  const char separator = es ? ';' : ',';
  const char mark = es ? ',' : '.';
  switch (c.kind) {
    case TableCell::Kind::Empty:
      return "";
    case TableCell::Kind::Text:
      return textField(c.text, separator, false);
    case TableCell::Kind::Code:
      return textField(c.text, separator, true);
    case TableCell::Kind::Whole:
    case TableCell::Kind::Money:
      return plainNumber(c.number, 0, mark);
    case TableCell::Kind::Percent:
      return plainNumber(c.number, 2, mark);
    case TableCell::Kind::Date:
      return dateText(c.day, es);
    case TableCell::Kind::Moment:
      return dateText(c.day, es) + " " + clockText(c.seconds);
  }
  return "";
}

// Collects the results of many library calls and keeps the first error, so the message names the
// original cause and not a later consequence.
struct Errors {
  lxw_error first = LXW_NO_ERROR;
  void operator()(lxw_error e) {
    if (first == LXW_NO_ERROR && e != LXW_NO_ERROR) first = e;
  }
};

lxw_datetime datetimeOf(const TableCell& c) {
  const CivilDate d = civilDate(c.day);
  // Seconds count only for a Moment; a Date is written as midnight whatever its `seconds` holds.
  const int s = c.kind == TableCell::Kind::Moment ? c.seconds : 0;
  return {d.year, d.month, d.day, s / 3600 % 24, s / 60 % 60, static_cast<double>(s % 60)};
}

// Spreadsheets count their dates from 1900.
bool spreadsheetDate(int32_t day) {
  const CivilDate d = civilDate(day);
  return d.year >= 1900 && d.year <= 9999;
}

}  // namespace

std::string tableCsv(const Table& table, const Lang& lang) {
  const char separator = spanish(lang) ? ';' : ',';
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of accented
  // text.
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < table.titles.size(); ++i)
    out += (i ? std::string(1, separator) : "") + textField(table.titles[i], separator, false);
  out += "\r\n";
  for (const auto& row : table.rows) {
    for (std::size_t i = 0; i < row.size(); ++i)
      out += (i ? std::string(1, separator) : "") + csvField(row[i], lang);
    out += "\r\n";
  }
  return out;
}

// The write is not checked on its own; commit decides whether it succeeded, and the reason is then
// taken from `out`.
Status writeTableCsv(const Table& table, const Lang& lang, const std::string& path) {
  OutputFile out(path);
  out.write(tableCsv(table, lang));
  if (!out.commit())
    return Status::error(
        FileMessage{N_("the file {} could not be written ({})"), {path, out.reason()}}.in(lang));
  return Status::success();
}

// The library builds the workbook at the temporary path of `out`, and commit comes only after
// every cell and the closing have succeeded.
Status writeTableWorkbook(const Table& table, const Lang& lang, const std::string& path) {
  OutputFile out(path);
  // Records the reason, discards the output and words the error. Once the workbook exists, close
  // it before calling this, since closing is what frees it.
  auto failed = [&](const std::string& why) {
    out.fail(why);
    out.discard();
    return Status::error(
        FileMessage{N_("the workbook {} could not be written: {}"), {path, out.reason()}}.in(lang));
  };
  if (!out.ok()) return failed(out.reason());
  lxw_workbook* wb = workbook_new(out.temporaryPath().c_str());
  if (wb == nullptr) return failed(std::strerror(errno));
  const bool es = spanish(lang);
  lxw_format* title = workbook_add_format(wb);
  format_set_bold(title);
  format_set_text_wrap(title);
  format_set_align(title, LXW_ALIGN_CENTER);
  format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
  format_set_bg_color(title, 0xD9E1F2);
  format_set_bottom(title, LXW_BORDER_THIN);
  // Formats belong to the workbook and are freed with it. Cells keep real numbers and dates; the
  // picture only governs how they are shown.
  auto numberFormat = [&](const char* picture) {
    lxw_format* f = workbook_add_format(wb);
    format_set_num_format(f, picture);
    return f;
  };
  lxw_format* whole = numberFormat("0");
  lxw_format* money = numberFormat("#,##0");
  lxw_format* percent = numberFormat("0.00");
  lxw_format* date = numberFormat(es ? "dd/mm/yyyy" : "yyyy-mm-dd");
  lxw_format* moment = numberFormat(es ? "dd/mm/yyyy hh:mm" : "yyyy-mm-dd hh:mm");

  Errors check;
  lxw_worksheet* ws = workbook_add_worksheet(wb, workbookText(table.sheet).c_str());
  if (ws == nullptr) {
    workbook_close(wb);
    return failed(lxw_strerror(LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED));
  }
  for (std::size_t c = 0; c < table.titles.size(); ++c) {
    // Columns without a width of their own get 12.
    const double width = c < table.widths.size() ? table.widths[c] : 12;
    const auto col = static_cast<lxw_col_t>(c);
    check(worksheet_set_column(ws, col, col, width, nullptr));
    check(worksheet_write_string(ws, 0, col, workbookText(table.titles[c]).c_str(), title));
  }
  check(worksheet_set_row(ws, 0, 30, nullptr));
  // Index of the last row written, with the titles in row 0. The autofilter below needs its final
  // value, which is still 0 for a table without rows.
  lxw_row_t row = 0;
  for (const auto& cells : table.rows) {
    // Row indexes end at LXW_ROW_MAX - 1, so filling stops there and any further rows are left
    // out.
    if (row + 1 >= LXW_ROW_MAX) break;
    ++row;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const TableCell& v = cells[c];
      const auto col = static_cast<lxw_col_t>(c);
      switch (v.kind) {
        case TableCell::Kind::Empty:
          break;
        case TableCell::Kind::Text:
        case TableCell::Kind::Code:
          if (!v.text.empty())
            check(worksheet_write_string(ws, row, col, workbookText(v.text).c_str(), nullptr));
          break;
        case TableCell::Kind::Whole:
          check(worksheet_write_number(ws, row, col, v.number.toReal(), whole));
          break;
        case TableCell::Kind::Money:
          check(worksheet_write_number(ws, row, col, v.number.toReal(), money));
          break;
        case TableCell::Kind::Percent:
          check(worksheet_write_number(ws, row, col, v.number.toReal(), percent));
          break;
        case TableCell::Kind::Date:
        case TableCell::Kind::Moment: {
          // Leaves the cell blank for a day the sheet cannot hold, whereas the CSV writes such a
          // day as text. The break leaves the switch, not the loop over the cells.
          if (!spreadsheetDate(v.day)) break;
          lxw_datetime dt = datetimeOf(v);
          check(worksheet_write_datetime(ws, row, col, &dt,
                                         v.kind == TableCell::Kind::Date ? date : moment));
          break;
        }
      }
    }
  }
  // Without titles, size() - 1 would wrap around to a huge column number.
  if (!table.titles.empty()) {
    worksheet_freeze_panes(ws, 1, 0);
    check(worksheet_autofilter(ws, 0, 0, row, static_cast<lxw_col_t>(table.titles.size() - 1)));
  }
  worksheet_set_landscape(ws);
  // One page wide and, with 0, as many pages tall as the rows need.
  worksheet_fit_to_pages(ws, 1, 0);
  check(worksheet_repeat_rows(ws, 0, 0));
  // Closing writes the file and frees the workbook, so it happens before either error is looked
  // at. A cell's error is reported ahead of one from closing, being the earlier.
  const lxw_error closed = workbook_close(wb);
  if (check.first != LXW_NO_ERROR) return failed(lxw_strerror(check.first));
  if (closed != LXW_NO_ERROR) return failed(lxw_strerror(closed));
  if (!out.commit()) return failed(out.reason());
  return Status::success();
}

}  // namespace srfs4
