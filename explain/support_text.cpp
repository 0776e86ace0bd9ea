// A support as plain text: the words of `srfs4 explain` and of the page.
#include <algorithm>
#include <sstream>

#include "core/text.h"
#include "explain/support.h"

namespace srfs4::app {

namespace {

// "12/2025" / "2025-12": the date without its day.
std::string monthName(const Lang& L, int32_t first) {
  const std::string d = supportDate(L, first);
  // The slices below need a ten-character date, so a text of another length is returned whole
  // rather than cut at the wrong place.
  if (d.size() != 10) return d;
  // A slash at index 2 means the day comes first: "31/12/2025" loses three characters and gives
  // "12/2025", while "2025-12-31" keeps its first seven.
  return d[2] == '/' ? d.substr(3) : d.substr(0, 7);
}

// The months as a table of fixed-width columns, amounts right-aligned.
void monthsTable(std::ostringstream& out, const Support& s) {
  const Lang& L = s.lang;
  const EmployeeMonths& m = s.months;
  // Rows are collected before anything is printed, because a column's width depends on its title,
  // its months and its total alike.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head = {tr(L, "Month")};
  for (const MonthColumn& c : m.columns) head.push_back(tr(L, monthFigureShortTitle(c.figure)));
  head.push_back(tr(L, "Days"));
  head.push_back(tr(L, "Absences"));
  rows.push_back(head);
  for (const EmployeeMonth& month : m.months) {
    std::vector<std::string> row = {monthName(L, month.first)};
    // Amounts are indexed by the column's figure, not by its position, so a figure left out of the
    // columns does not shift the others.
    for (const MonthColumn& c : m.columns)
      row.push_back(supportMoney(L, month.amounts[static_cast<std::size_t>(c.figure)]));
    row.push_back(supportNumber(L, month.serviceDays));
    row.push_back(supportNumber(L, month.absenceDays));
    rows.push_back(row);
  }
  // Totals are taken as the support holds them, not added up here; the cells must follow the order
  // of the title row.
  std::vector<std::string> totals = {tr(L, "Total")};
  for (const MonthColumn& c : m.columns)
    totals.push_back(supportMoney(L, m.totals[static_cast<std::size_t>(c.figure)]));
  totals.push_back(supportNumber(L, m.serviceDays));
  totals.push_back(supportNumber(L, m.absenceDays));
  rows.push_back(totals);
  // Sized from the title row, so a row with more cells than it would index past the end.
  std::vector<std::size_t> width(head.size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i)
      width[i] = std::max(width[i], characterCount(row[i]));
  for (const auto& row : rows) {
    std::string line = "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The width is the largest count in this column, so the unsigned subtraction cannot wrap:
      // width 7 and a cell of 5 give 2 spaces.
      const std::string pad(width[i] - characterCount(row[i]), ' ');
      line += i == 0 ? row[i] + pad : "  " + pad + row[i];
    }
    out << clip(line) << "\n";
  }
}

}  // namespace

// Builds the text from top to bottom out of what the support already holds, calculating no figure
// itself; a part without data is left out along with its heading.
std::string supportText(const Support& s) {
  const Lang& L = s.lang;
  std::ostringstream out;
  out << (s.name.empty() ? trf(L, "Explanation of employee {}", s.employee)
                         : trf(L, "Explanation of employee {} ({})", s.employee, s.name))
      << "\n";
  out << trf(L, "Policy concept {}, period {} to {}, year {}, UVT {}", s.conceptCode,
             s.periodFrom.empty() ? tr(L, "(none)") : s.periodFrom,
             s.periodTo.empty() ? tr(L, "(none)") : s.periodTo, s.year, s.uvt);
  if (!s.company.empty()) out << trf(L, "; company {}", s.company);
  out << "\n";
  if (!s.hired.empty() && !s.name.empty()) out << trf(L, "Hired on {}", s.hired) << "\n";
  if (s.run.id > 0) {
    out << trf(L, "Run {} stored by {} ({}) from {} to {}", s.run.id, s.run.user, s.run.origin,
               s.run.started, s.run.ended)
        << "\n";
    for (const std::string& d : s.run.differences) out << "  " << d << "\n";
  }
  out << "\n";
  // Only the result or the skip reasons are printed, but the steps and months below depend on
  // their own contents, not on this flag.
  if (s.calculated) {
    out << s.result << "\n";
  } else {
    for (const std::string& l : s.skip) out << l << "\n";
  }
  int n = 0;
  for (const SupportStep& step : s.steps) {
    out << "\n" << ++n << ". " << step.title << "\n";
    for (const std::string& b : step.basis) out << "   " << trf(L, "Legal basis: {}", b) << "\n";
    for (const SupportFigure& f : step.figures) {
      out << "   " << f.label << ": " << f.shown << "\n";
      if (!f.how.empty()) out << "       " << f.how << "\n";
      // With no cap outcome the cap line is dropped, even if the figure carries a cap text.
      if (f.capOutcome != CapOutcome::None)
        out << "       "
            << (f.capOutcome == CapOutcome::Bound ? trf(L, "Cap: {}; it bound.", f.cap)
                                                  : trf(L, "Cap: {}; it did not bind.", f.cap))
            << "\n";
    }
    for (const std::string& note : step.notes) out << "   " << note << "\n";
  }
  if (s.monthsShown && !s.months.months.empty()) {
    out << "\n" << tr(L, "Months of the period") << "\n";
    monthsTable(out, s);
    for (const std::string& note : s.monthNotes) out << "  " << note << "\n";
  }
  if (!s.exportValues.empty()) {
    out << "\n" << tr(L, "Export line (as a normal run writes it)") << "\n";
    // The values drive the loop, and titles or meanings may be fewer: a third value without a
    // title is labelled "3", and one without a meaning gets no parentheses.
    for (std::size_t i = 0; i < s.exportValues.size(); ++i) {
      const std::string title =
          i < s.exportTitles.size() ? s.exportTitles[i] : std::to_string(i + 1);
      const std::string meaning = i < s.exportMeanings.size() ? s.exportMeanings[i] : "";
      out << "  "
          << (meaning.empty() ? title + ": " + s.exportValues[i]
                              : trf(L, "{}: {}  ({})", title, s.exportValues[i], meaning))
          << "\n";
    }
  }
  return validUtf8(out.str());
}

}  // namespace srfs4::app
