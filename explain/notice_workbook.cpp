// The notices' workbook for mail merge (see run_notices.h): one sheet, a
// row an employee, its percentages and change as numbers, written with
// libxlsxwriter under a temporary name and renamed once whole.
#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

#include "explain/run_notices.h"
#include "run/output_file.h"
#include "run/workbook.h"

namespace srfs4::app {

namespace {

// 1234 becomes 12.34: the sheet holds the percentage as a number, which can be sorted and summed.
double points(int64_t hundredths) { return static_cast<double>(hundredths) / 100; }

}  // namespace

// `files` runs parallel to `notices`: the name at i belongs to the notice at i. An empty name, or
// a list that ends early, leaves that cell blank and keeps the row.
Status writeNoticeWorkbook(const std::string& path, const std::vector<Notice>& notices,
                           const std::vector<std::string>& files, const Lang& L) {
  OutputFile out(path);
  // The way out of each failure below: it gives up the temporary file and puts the reason, in the
  // reader's language, into the status.
  auto failed = [&](const std::string& why) {
    out.fail(why);
    out.discard();
    return Status::error(trf(L, "cannot write the workbook {}: {}", path, L.text(out.reason())));
  };
  if (!out.ok()) return failed(out.reason());
  lxw_workbook_options options = {};
  // In this mode libxlsxwriter keeps just the current row in memory, so the cells must be written
  // row after row; a cell of an earlier row can no longer be set.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(out.temporaryPath().c_str(), &options);
  if (wb == nullptr) return failed(std::strerror(errno));
  lxw_worksheet* ws = workbook_add_worksheet(wb, workbookText(tr(L, "Notices")).c_str());
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_format* hundredths = workbook_add_format(wb);
  format_set_num_format(hundredths, "0.00");
  lxw_format* whole = workbook_add_format(wb);
  format_set_num_format(whole, "#,##0");
  // The date as a reader of the language writes it (i18n/local_format.h).
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, L == Lang::spanish() ? "dd/mm/yyyy" : "yyyy-mm-dd");
  lxw_error first = LXW_NO_ERROR;
  // Keeps the first error and lets the writing go on, so that the workbook is closed on one path,
  // whatever happened to the cells.
  auto check = [&](lxw_error e) {
    if (first == LXW_NO_ERROR) first = e;
  };
  // Titles, widths, the bound 8 below and the column numbers of the rows go together: a new column
  // changes all four.
  const std::string titles[] = {tr(L, "Employee"),      tr(L, "Name"),
                                tr(L, "Previous percentage"), tr(L, "New percentage"),
                                tr(L, "Change in points"),    tr(L, "Applies from"),
                                tr(L, "Monthly base in UVT"), tr(L, "Notice file")};
  const double widths[] = {14, 40, 12, 12, 12, 16, 14, 28};
  for (lxw_col_t c = 0; c < 8; ++c) {
    check(worksheet_set_column(ws, c, c, widths[c], nullptr));
    check(worksheet_write_string(ws, 0, c, workbookText(titles[c]).c_str(), bold));
  }
  lxw_row_t row = 1;
  for (std::size_t i = 0; i < notices.size(); ++i, ++row) {
    const Notice& n = notices[i];
    check(worksheet_write_string(ws, row, 0, workbookText(n.employee).c_str(), nullptr));
    check(worksheet_write_string(ws, row, 1, workbookText(n.name).c_str(), nullptr));
    check(worksheet_write_number(ws, row, 2, points(n.before.hundredths), hundredths));
    check(worksheet_write_number(ws, row, 3, points(n.after.hundredths), hundredths));
    // The difference is taken in hundredths before the division: 1310 - 1234 gives 0.76, where
    // 13.10 - 12.34 as doubles could leave a residue.
    check(worksheet_write_number(ws, row, 4, points(n.after.hundredths - n.before.hundredths),
                                 hundredths));
    // A year of 0 means that the period's end could not be read; the cell stays empty.
    if (n.appliesYear > 0) {
      lxw_datetime firstDay = {n.appliesYear, n.appliesMonth, 1, 0, 0, 0};
      check(worksheet_write_datetime(ws, row, 5, &firstDay, date));
    }
    // The format rounds what is shown, not what is stored: 123.6 reads 124 and the cell still
    // holds 123.6.
    if (n.baseUvt) check(worksheet_write_number(ws, row, 6, n.baseUvt->toReal(), whole));
    if (i < files.size() && !files[i].empty())
      check(worksheet_write_string(ws, row, 7, workbookText(files[i]).c_str(), nullptr));
  }
  // Comes before the test of `first`, because closing also frees the workbook with its sheet and
  // formats; none of them may be used after this.
  const lxw_error closed = workbook_close(wb);
  if (first != LXW_NO_ERROR) return failed(lxw_strerror(first));
  if (closed != LXW_NO_ERROR) return failed(lxw_strerror(closed));
  // Last of all, so that a workbook with a failed cell does not take the place of the final file.
  if (!out.commit()) return failed(out.reason());
  return Status::success();
}

}  // namespace srfs4::app
