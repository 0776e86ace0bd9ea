// Shared checks of the adversarial, fault and crash tests: a run ended
// normally, its export file holds a finite number in every numeric column,
// and no stored figure or log line holds a NaN or an infinity.
#pragma once

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "company/sample_company.h"
#include "core/text.h"
#include "tests/export_text.h"
#include "tests/fixture.h"

namespace srfs4::testing {

// The sample company of the demo in the fixture's database, and the options
// of a web run over it.
inline Fixture::Options sampleRun(Fixture& fx) {
  Status st = buildSampleCompany(fx.db(), samplePeriod().from, samplePeriod().to);
  EXPECT_TRUE(st.ok()) << st.text;
  Fixture::Options o;
  o.conceptCode = kSampleConcept;
  o.from = "2025-06-01";
  o.to = "2026-05-31";
  return o;
}

// The lines of a text, split at CR LF (or LF).
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string l = text.substr(start, nl - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    start = nl + 1;
  }
  return out;
}

// The run's timing line is in the log.
inline bool hasTimingLine(const std::vector<std::string>& rru) {
  for (const std::string& l : rru)
    if (l.rfind(" Concepto ", 0) == 0 && l.find(" POLITICA SFRS4 ") != std::string::npos &&
        l.find(" LOC:HTTL ") != std::string::npos)
      return true;
  return false;
}

// A text that shows a NaN or an infinity as a word of its own.
inline bool showsNonFinite(const std::string& text) {
  static const std::regex kWord("(^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$)", std::regex::icase);
  return std::regex_search(text, kWord);
}

// Every line of the export: the header, then every column of the export
// followed by "|"; the numeric columns hold a finite number in their
// picture (two decimals for percentages and months), the date column a date
// or nothing.
inline void expectSoundExport(const std::string& text, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_FALSE(text.empty()) << "no export file";
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines = splitLines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("EMPLEADO|NOMBRE|", 0), 0u) << lines[0];
  static const std::regex kWhole(" *-?[0-9]{1,3}(,[0-9]{3})*");
  static const std::regex kCents(" *-?[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}");
  static const std::regex kDate("([0-9]{2}\\.[0-9]{2}\\.[0-9]{4})?");
  const std::span<const ExportColumn> columns = exportColumns();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::vector<std::string> f = exportFields(l);
    ASSERT_EQ(f.size(), columns.size()) << "line " << i << ": " << l;
    EXPECT_EQ(l.back(), '|') << l;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& v = f[c];
      const ColumnKind kind = columns[c].kind;
      if (kind == ColumnKind::Date) {
        EXPECT_TRUE(std::regex_match(v, kDate)) << columns[c].title << " '" << v << "' in " << l;
        continue;
      }
      if (!numericColumn(kind)) continue;
      const bool cents = kind == ColumnKind::Percent || kind == ColumnKind::Months;
      EXPECT_TRUE(std::regex_match(v, cents ? kCents : kWhole))
          << columns[c].title << " '" << v << "' in " << l;
      std::string digits;
      for (char ch : v)
        if (ch != ' ' && ch != ',') digits.push_back(ch);
      EXPECT_TRUE(std::isfinite(std::strtod(digits.c_str(), nullptr))) << v;
    }
  }
}

// Every stored percentage and employee variable is a finite number.
inline void expectFiniteStore(Fixture& fx) {
  Status st;
  auto cur = fx.db().select("SELECT EMPLEADO, PORC_RET, typeof(PORC_RET) FROM EMP", {}, st);
  ASSERT_TRUE(cur) << st.text;
  while (cur->next(st)) {
    EXPECT_FALSE(showsNonFinite(cur->text(1))) << cur->text(0) << " " << cur->text(1);
    const std::string type = cur->text(2);
    EXPECT_TRUE(type == "real" || type == "integer" || type == "null")
        << cur->text(0) << " " << type;
  }
  auto emv = fx.db().select("SELECT EMPLEADO, VALOR FROM EMV", {}, st);
  ASSERT_TRUE(emv) << st.text;
  while (emv->next(st))
    EXPECT_FALSE(showsNonFinite(emv->text(1))) << emv->text(0) << " " << emv->text(1);
}

inline void expectNoNonFiniteLines(const std::vector<std::string>& lines,
                                   const std::string& where) {
  int shown = 0;
  for (const std::string& l : lines)
    if (showsNonFinite(l) && shown++ < 5) ADD_FAILURE() << where << ": " << l;
}

}  // namespace srfs4::testing
