// The checks of a plain explanation (a support): no internal name of the
// procedure in its words, every figure of the export line explained and
// equal to the line's column, the months adding up to the period's
// figures, and a legal basis for every step.
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "run/export_columns.h"
#include "step/parameter_table.h"

namespace srfs4::testing {

// The internal names found in a plain text: fields of the procedure
// (LOC:F_FIN, Denom_1$, ERR#), parameters, routines.
inline std::vector<std::string> internalNames(const std::string& text) {
  static const std::set<std::string> kRoutines = {
      "calculaDenominadores", "CalculabaseAcum", "calculaTIKE",     "calculaDeducObl",
      "calculaDeducSTP",      "calculaTopDeducObl", "TopeLegDeducciones", "calculaDeducSL",
      "VerPorcExc",           "DED_SAL",         "VAR_TRAB",        "CalculaSalExc",
      "TOPE_DEDUCC",          "Ubica_RFT",       "PROPDENO",        "BASEVLR"};
  std::vector<std::string> found;
  static const std::regex field(R"((^|[\s(])([A-Za-z]+:[A-Za-z_0-9]+|[A-Za-z_0-9]+[$#]))");
  for (std::sregex_iterator m(text.begin(), text.end(), field), e; m != e; ++m)
    found.push_back((*m)[2]);
  static const std::regex word(R"([A-Za-z_][A-Za-z_0-9:]*)");
  for (std::sregex_iterator m(text.begin(), text.end(), word), e; m != e; ++m) {
    const std::string w = m->str();
    if (kRoutines.count(w) != 0 || (w.size() > 5 && findParameter(w) != nullptr))
      found.push_back(w);
  }
  return found;
}

// The export line's number in column `i` ("  1,234" -> 1234).
inline double exportNumber(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits.push_back(c);
  return digits.empty() ? 0 : std::stod(digits);
}

inline void expectPlainSupport(const app::Explanation& e, const std::string& about) {
  SCOPED_TRACE(about);
  const app::Support& s = e.support;
  // Only the words: the export line's own titles and values are the
  // procedure's, and the employee's name is data.
  std::string words = e.text.substr(0, e.text.find("\n" + tr(s.lang, "Export line (as a normal run writes it)")));
  EXPECT_EQ(internalNames(words), std::vector<std::string>{}) << e.text;
  if (!e.calculated) {
    ASSERT_GE(s.skip.size(), 1u) << e.text;
    EXPECT_LE(s.skip.size(), 3u) << e.text;
    EXPECT_TRUE(s.steps.empty());
    EXPECT_TRUE(s.parameters.empty());
    return;
  }
  ASSERT_EQ(s.exportValues.size(), 25u) << e.exportLine;
  std::set<int> explained;
  for (const app::SupportStep& step : s.steps) {
    EXPECT_FALSE(step.basis.empty()) << step.title;
    for (const std::string& b : step.basis)
      EXPECT_TRUE(std::regex_search(b, std::regex(R"(arts?\. [0-9])"))) << step.title << ": " << b;
    for (const app::SupportFigure& f : step.figures) {
      EXPECT_NE(e.text.find(f.label + ": " + f.shown), std::string::npos) << f.label;
      EXPECT_TRUE(std::isfinite(f.value)) << f.label;
      if (f.exportColumn < 0) continue;
      explained.insert(f.exportColumn);
      const std::string& column = s.exportValues[static_cast<std::size_t>(f.exportColumn)];
      const bool twoDecimals = column.find('.') != std::string::npos;
      const double shown = std::round(f.value * (twoDecimals ? 100 : 1)) / (twoDecimals ? 100 : 1);
      EXPECT_NEAR(shown, exportNumber(column), 1e-6)
          << f.label << " against " << s.exportTitles[static_cast<std::size_t>(f.exportColumn)]
          << " '" << column << "'";
    }
  }
  // Every figure of the line but the codes, the name and the hire date.
  for (int c = 0; c < static_cast<int>(exportColumns().size()); ++c)
    if (numericColumn(exportColumns()[static_cast<std::size_t>(c)].kind)) {
      EXPECT_EQ(explained.count(c), 1u) << "column " << s.exportTitles[c] << " unexplained";
    }

  // The months add up to the period's figures.
  ASSERT_TRUE(s.monthsShown);
  const EmployeeMonths& m = s.months;
  for (const MonthColumn& c : m.columns) {
    double sum = 0;
    for (const EmployeeMonth& month : m.months) sum += month.amounts[static_cast<std::size_t>(c.figure)];
    EXPECT_NEAR(sum, m.totals[static_cast<std::size_t>(c.figure)], 0.005);
  }
  const app::SupportStep& income = s.steps.at(1);
  ASSERT_FALSE(income.figures.empty());
  if (m.has(MonthFigure::Salary)) {
    EXPECT_NEAR(income.figures.front().value,
                m.totals[static_cast<std::size_t>(MonthFigure::Salary)], 0.005);
  }
  double parts = 0;
  for (std::size_t i = 0; i + 1 < income.figures.size(); ++i) parts += income.figures[i].value;
  EXPECT_NEAR(std::round(parts * 100) / 100, income.figures.back().value, 0.006) << e.text;
  if (m.has(MonthFigure::Mandatory)) {
    EXPECT_NEAR(std::round(m.totals[static_cast<std::size_t>(MonthFigure::Mandatory)]),
                exportNumber(s.exportValues[columnOf("DED. SIN TOPE")]), 1e-6);
  }
  if (m.has(MonthFigure::Voluntary)) {
    EXPECT_GE(m.totals[static_cast<std::size_t>(MonthFigure::Voluntary)] + 0.5,
              exportNumber(s.exportValues[columnOf("DED. CON TOPE")]));
  }
}

// Two supports of the same employee alike, figure by figure: every text
// they show and every value behind a figure, a month or a total.
inline void expectSameSupport(const app::Support& got, const app::Support& want) {
  EXPECT_EQ(app::supportText(got), app::supportText(want));
  EXPECT_EQ(got.calculated, want.calculated);
  EXPECT_EQ(got.law, want.law);
  EXPECT_EQ(got.skip, want.skip);
  ASSERT_EQ(got.steps.size(), want.steps.size());
  for (std::size_t i = 0; i < got.steps.size(); ++i) {
    const app::SupportStep &a = got.steps[i], &b = want.steps[i];
    SCOPED_TRACE(b.title);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.basis, b.basis);
    EXPECT_EQ(a.notes, b.notes);
    ASSERT_EQ(a.figures.size(), b.figures.size());
    for (std::size_t f = 0; f < a.figures.size(); ++f) {
      const app::SupportFigure &x = a.figures[f], &y = b.figures[f];
      EXPECT_EQ(x.label, y.label);
      EXPECT_EQ(x.value, y.value) << y.label;
      EXPECT_EQ(x.shown, y.shown) << y.label;
      EXPECT_EQ(x.how, y.how) << y.label;
      EXPECT_EQ(x.cap, y.cap) << y.label;
      EXPECT_EQ(x.capOutcome, y.capOutcome) << y.label;
      EXPECT_EQ(x.exportColumn, y.exportColumn) << y.label;
    }
  }
  EXPECT_EQ(got.monthsShown, want.monthsShown);
  EXPECT_EQ(got.monthNotes, want.monthNotes);
  ASSERT_EQ(got.months.columns.size(), want.months.columns.size());
  for (std::size_t c = 0; c < got.months.columns.size(); ++c) {
    EXPECT_EQ(got.months.columns[c].group, want.months.columns[c].group);
    EXPECT_EQ(got.months.columns[c].first, want.months.columns[c].first);
    EXPECT_EQ(got.months.columns[c].last, want.months.columns[c].last);
  }
  ASSERT_EQ(got.months.months.size(), want.months.months.size());
  for (std::size_t m = 0; m < got.months.months.size(); ++m) {
    const EmployeeMonth &a = got.months.months[m], &b = want.months.months[m];
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.amounts, b.amounts) << "month " << m + 1;
    EXPECT_EQ(a.serviceDays, b.serviceDays);
    EXPECT_EQ(a.absenceDays, b.absenceDays);
  }
  EXPECT_EQ(got.months.totals, want.months.totals);
  ASSERT_EQ(got.parameters.size(), want.parameters.size());
  for (std::size_t p = 0; p < got.parameters.size(); ++p) {
    EXPECT_EQ(got.parameters[p].name, want.parameters[p].name);
    EXPECT_EQ(got.parameters[p].value, want.parameters[p].value) << want.parameters[p].name;
  }
  EXPECT_EQ(got.exportValues, want.exportValues);
}

}  // namespace srfs4::testing
