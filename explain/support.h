// The support of one employee's calculation: what an auditor reads. Each
// step has a plain title, its legal basis (the articles of the rules in
// force in the run's year, company/law_tables.h) and its figures, each with
// a plain label, its amount, how it was obtained, the cap that applied and
// whether it bound, and the column of the export line it is; then the
// months of the window, the result and the parameters in force. Made from
// the run's state for its employee (explain/support_model.cpp) and written
// as text (support_text.cpp) or as a PDF (support_pdf.cpp).
#pragma once

#include <string>
#include <vector>

#include "i18n/lang.h"
#include "run/employee_months.h"

namespace srfs4 {
struct Run;
}

namespace srfs4::app {

struct ExplainRequest;
struct Explanation;

enum class CapOutcome { None, Bound, NotBound };

struct SupportFigure {
  std::string label;  // plain words
  double value = 0;
  bool money = true;  // false: a count (months, days, UVT, percent)
  std::string shown;  // the value as written
  std::string how;    // the arithmetic with its figures ("" when the label says it all)
  std::string cap;    // the cap that applied, in words ("" none)
  CapOutcome capOutcome = CapOutcome::None;
  int exportColumn = -1;  // the column of the export line this figure is (0-based), else -1
};

struct SupportStep {
  std::string title;
  std::vector<std::string> basis;  // legal basis, one reference a line
  std::vector<SupportFigure> figures;
  std::vector<std::string> notes;
};

struct SupportParameter {
  std::string name, value, meaning;
};

// The run a support belongs to, when it is a stored one.
struct SupportRun {
  long long id = 0;
  std::string user, origin, started, ended;
  // The figures today's calculation gives differ from those the run
  // recorded: the columns that differ, as "title: recorded / today".
  std::vector<std::string> differences;
  bool recorded = false;  // the run recorded this employee's figures
};

struct Support {
  Lang lang = Lang::english();
  std::string company, conceptCode, periodFrom, periodTo, year, uvt;
  int law = 0;  // the version of the rules cited (0: none for the year)
  std::string employee, name, hired;
  bool calculated = false;
  std::string result;               // the outcome in one sentence
  std::vector<std::string> skip;    // a skipped employee: reason, rule, data
  std::vector<SupportStep> steps;   // a calculated employee's steps
  EmployeeMonths months;            // the window's months
  bool monthsShown = false;         // the months belong to the support
  std::vector<std::string> monthNotes;  // which months counted for the denominators
  std::vector<SupportParameter> parameters;
  std::vector<std::string> exportTitles, exportValues;  // the export line, column by column
  std::vector<std::string> exportMeanings;  // what each column holds, in the reader's language
  SupportRun run;
};

// The support of the explanation run's one employee, from the run's state
// (called while it is still there, after the run).
Support supportOf(const ExplainRequest& request, const Explanation& e, Run& r);

// The support as plain text (the default of `srfs4 explain`).
std::string supportText(const Support& s);

// The figures of a support as the explanation writes them: one place, so
// that their form changes in one place.
std::string supportMoney(const Lang& lang, double v);
std::string supportNumber(const Lang& lang, double v);
std::string supportDate(const Lang& lang, int32_t day);
std::string supportPercent(const Lang& lang, double v);

}  // namespace srfs4::app
