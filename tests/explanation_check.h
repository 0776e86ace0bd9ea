// Explains every employee of a fixture's database with the settings of its
// last run and checks that each explanation reads as figures: no
// placeholder where a figure stands, no label of the log or name of another
// parameter read as a parameter's value, no NaN or infinity.
#pragma once

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "explain/support_pass.h"
#include "core/daynum.h"
#include "core/text.h"
#include "step/parameter_table.h"
#include "tests/fixture.h"
#include "tests/support_check.h"

namespace srfs4::testing {

// Spanish words of the log's labels: the explanation's own text is English,
// so one of them in it is a piece of a log line taken for a figure.
inline bool isLogWord(const std::string& word) {
  static const std::set<std::string> kWords = {
      "entre",    "el",       "y",          "de",          "Agrupacion", "Procedimiento",
      "anterior", "Empleado", "Deduciones", "Deducciones", "Calculo",    "Dias"};
  return kWords.count(word) != 0;
}

// Words of the log's labels that must never stand where a value does (the
// faults of reading figures out of log text: "salary group entre",
// "new percentage Procedimiento", "PRf:NPAG CPT:Concepto").
inline bool isLabel(const std::string& word) {
  if (isLogWord(word)) return true;
  if (findParameter(word) != nullptr) return true;
  // A field of the procedure: LOC:F_FIN, EMP:EMPLEADO, Denom_1$, ERR#.
  static const std::regex field(R"(^([A-Za-z]+:[A-Za-z_0-9]+|[A-Za-z_0-9]+[$#])$)");
  return std::regex_match(word, field);
}

// The problems of one explanation ("" when none).
inline std::string explanationProblems(const std::string& text) {
  std::string problems;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t end = text.find('\n', lineStart);
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(lineStart, end - lineStart);
    lineStart = end + 1;
    // The parameters of the concept are listed with their meaning: only
    // their value is checked, below.
    // The export line and the parameters' own meanings are not figures of the steps.
    if (l.rfind("  the line: ", 0) == 0) continue;
    static const std::regex placeholder(R"((^|[ (])[-?]([,;)]|$)|: [-?]( |$))");
    static const std::regex notFinite(R"(\b(nan|inf|NaN|Inf)\b)");
    if (std::regex_search(l, placeholder)) problems += "placeholder: " + l + "\n";
    if (std::regex_search(l, notFinite)) problems += "not a number: " + l + "\n";
    // Each parameter named in the line: the word after it is its value,
    // blank or a figure, never another label.
    static const std::regex word(R"([^ ,;()]+)");
    std::vector<std::string> words;
    for (std::sregex_iterator m(l.begin(), l.end(), word), e; m != e; ++m)
      words.push_back(m->str());
    for (const std::string& w : words)
      if (isLogWord(w)) problems += "a word of the log's labels: " + l + "\n";
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (findParameter(words[i]) == nullptr) continue;
      // "RetSemBas SALA": the word right after the name, when it is on the
      // same stretch of text (a blank value leaves punctuation next).
      const std::size_t at = l.find(words[i] + " " + words[i + 1]);
      if (at == std::string::npos) continue;
      if (isLabel(words[i + 1]))
        problems += "label read as the value of " + words[i] + ": " + l + "\n";
    }
  }
  return problems;
}

// Explains every employee of the fixture with the settings of its last run.
inline void expectEveryEmployeeExplained(Fixture& fx, const std::string& about) {
  const Fixture::Options& o = fx.lastRun();
  std::vector<std::string> codes;
  {
    Status st;
    auto cur = fx.db().select("SELECT EMPLEADO FROM EMP ORDER BY EMPLEADO", {}, st);
    while (cur && cur->next(st)) codes.push_back(clip(cur->text(0)));
    ASSERT_TRUE(st.ok()) << st.text;
  }
  ASSERT_FALSE(codes.empty()) << about;
  // The supports of one pass over every employee, in both languages.
  std::map<std::string, std::map<std::string, app::PassedEmployee>> passed;
  for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
    app::SupportPassRequest q;
    q.conceptCode = o.conceptCode;
    q.from = parseIsoDate(o.from).value_or(0);
    q.to = parseIsoDate(o.to).value_or(0);
    q.year = o.year;
    q.employees = codes;
    q.lang = lang;
    auto& byCode = passed[std::string(lang.code())];
    const app::SupportPassOutcome out = app::supportPass(fx.db(), q, [&](app::PassedEmployee& p) {
      p.run = nullptr;
      EXPECT_TRUE(byCode.emplace(p.employee, std::move(p)).second) << p.employee;
    });
    ASSERT_TRUE(out.status.ok()) << about << ": " << out.status.text;
  }
  for (const std::string& code : codes) {
    SCOPED_TRACE(about + ", employee " + code);
    app::ExplainRequest q;
    q.conceptCode = o.conceptCode;
    q.from = parseIsoDate(o.from).value_or(0);
    q.to = parseIsoDate(o.to).value_or(0);
    q.year = o.year;
    q.employee = code;
    q.technical = true;
    app::Explanation e = app::explainEmployeeRun(fx.db(), q);
    ASSERT_TRUE(e.status.ok()) << e.status.text;
    EXPECT_EQ(explanationProblems(e.text), "") << e.text;
    if (e.calculated) {
      EXPECT_EQ(e.skip, app::SkipReason::None);
      EXPECT_NE(e.text.find("Tax table and percentage"), std::string::npos);
    } else {
      EXPECT_NE(e.skip, app::SkipReason::None);
      EXPECT_NE(e.skip, app::SkipReason::Unknown) << e.text;
      EXPECT_NE(e.text.find("Not calculated: "), std::string::npos);
    }
    // The plain words in both languages.
    for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
      q.technical = false;
      q.lang = lang;
      app::Explanation plain = app::explainEmployeeRun(fx.db(), q);
      ASSERT_TRUE(plain.status.ok()) << plain.status.text;
      EXPECT_EQ(plain.exportLine, e.exportLine);
      expectPlainSupport(plain, std::string(lang.code()));
      // The pass gives the same support, figure by figure; it reads only
      // the employees of the selection.
      const auto& byCode = passed[std::string(lang.code())];
      auto found = byCode.find(code);
      if (plain.skip == app::SkipReason::NotSelected || plain.skip == app::SkipReason::PeriodError) {
        EXPECT_EQ(found, byCode.end()) << code;
        continue;
      }
      ASSERT_NE(found, byCode.end()) << code;
      EXPECT_EQ(found->second.calculated, plain.calculated);
      EXPECT_EQ(found->second.skip, plain.skip);
      EXPECT_EQ(found->second.exportLine, plain.exportLine);
      expectSameSupport(found->second.support, plain.support);
    }
  }
}

}  // namespace srfs4::testing
