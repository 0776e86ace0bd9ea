// The notices of a stored run: for every employee whose percentage the run
// stored, a one-page letter with the previous and the new percentage, from
// which payroll it applies and the run's main figures (its recorded export
// line, history/run_figures.h), never a calculation made again. One PDF with
// a page per employee, one PDF each, and a workbook for mail merge (one row
// an employee: code, name, percentages and change as numbers).
//
// Everything is read once: the run's record, its written employees, its
// recorded lines, the employees' names and the company's (a few statements
// whatever the number of employees); the letters are then drawn one after
// the other into the files.
#pragma once

#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "core/decimal.h"
#include "core/drawing_turn.h"
#include "history/summary.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::app {

// One employee's letter, with the figures as the run recorded them.
struct Notice {
  std::string employee;  // the code, clipped
  std::string name;      // surnames and names in full from EMP (else the export's)
  std::string company;   // VSY's EMPRESA
  std::string conceptCode, periodFrom, periodTo;  // periods as YYYY-MM-DD
  long long runId = 0;
  std::string stored;    // when the run ended, UTC "YYYY-MM-DD HH:MM:SS"
  history::Percent before, after;
  int appliesMonth = 0, appliesYear = 0;  // the first payroll it applies to
  // The run's figures, as exact decimals of its export line; nullopt when
  // the line's field is not a number.
  std::optional<Decimal> income, pension, health, deductionsBefore, exempt, deductionsAfter,
      taxable, months, monthlyBase, baseUvt;
  Lang lang = Lang::english();
};

// The first payroll a percentage of a period ending on `periodTo`
// (YYYY-MM-DD) applies to: procedure 2 fixes it every June and December for
// the next six months, so a period that ends in the first half of a year
// applies from July, one that ends in the second half from January of the
// next year. {0, 0} for a text that is no date.
std::pair<int, int> firstPayrollAfter(const std::string& periodTo);

struct RunNoticesRequest {
  long long runId = 0;
  std::string outDir;
  Lang lang = Lang::english();
  DrawingTurn* turn = nullptr;  // the process's turn at Cairo's text (null: one of their own)
};

struct RunNoticesOutcome {
  Status status;                   // the run or the folder unusable: nothing written
  std::vector<std::string> files;  // each employee's PDF, in the run's order
  std::string combined;            // the PDF with a page per employee
  std::string workbook;            // the workbook for mail merge
  std::vector<std::string> failed;  // "code: why" of the notices that could not be made
};

// The notices of the stored run, read in one pass. Refused (status, nothing
// written) for a run that is not a real run, did not end well or was
// undone, one that stored nobody's percentage or recorded no figures, and a
// folder that cannot be made.
std::vector<Notice> runNotices(Connection& db, long long runId, const Lang& lang, Status& st);

// Whether the run has notices (the run's refusals above, without reading
// its figures): a run undone after its notices were written has none.
Status noticesAllowed(Connection& db, long long runId, const Lang& lang);

RunNoticesOutcome writeRunNotices(Connection& db, const RunNoticesRequest& request);

// The letters of `notices` (one page each) as one PDF at `path`. Cairo's
// work is done holding `turn` (a band at a time; null: one of its own), so
// that threads writing other PDFs take turns at Cairo, whose glyph cache of
// version 1.16 can deadlock two threads drawing text at once; the file is
// synced and renamed without it.
Status writeNoticePdf(const std::string& path, const std::vector<const Notice*>& notices,
                      const Lang& lang, DrawingTurn* turn = nullptr);

// The mail-merge workbook of the notices at `path`: a row each, with the
// file of its letter (`files`, by position; "" for none).
Status writeNoticeWorkbook(const std::string& path, const std::vector<Notice>& notices,
                           const std::vector<std::string>& files, const Lang& lang);

}  // namespace srfs4::app
