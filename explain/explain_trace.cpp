// Reading the trace lines of an explanation run, for --raw: the lines cut
// into the procedure's steps.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "explain/explain.h"
#include "core/text.h"

namespace srfs4::app {

namespace {

// Strips blanks only, at both ends: a tab or a line end stays. A string of nothing but blanks
// gives an empty one, which traceSteps and logNumber take as "nothing there".
std::string trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// A line starts with a prefix when both do after their leading blanks: the
// indentation of a line tells nothing.
bool startsWith(std::string_view line, std::string_view prefix) {
  // On a blank line find_first_not_of gives npos, and remove_prefix past the size is undefined;
  // the min turns that into removing the whole line.
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
  prefix.remove_prefix(std::min(prefix.size(), prefix.find_first_not_of(' ')));
  // An empty or all-blank prefix matches no line; without the first test it would match each of
  // them.
  return !prefix.empty() && line.substr(0, prefix.size()) == prefix;
}

// The second text may stand anywhere in the line and its own blanks count, unlike those before the
// prefix.
bool matches(const std::string& line, const std::string& prefix, const std::string& contains) {
  return startsWith(line, prefix) && (contains.empty() || line.find(contains) != std::string::npos);
}

// Where each step of the procedure starts in the log: the first line the
// step writes (a prefix, and a text the line must also hold when the prefix
// is shared with another step's line).
struct StepStart {
  const char* prefix;
  const char* contains;
  const char* title;
};
// A step's kind is its place here plus one, so an entry put in the middle renumbers those after
// it. traceSteps tries the entries from the top and opens a step at the first match whose kind is
// not the current one.
constexpr StepStart kSteps[] = {
    {" ------------------------------------INICIA CALCULO EMPLEADO ", "",
     "Employee: record, per-employee parameters and skip rules"},
    {" Inicia calculaDenominadores", "", "Denominators (calculaDenominadores)"},
    {" Inicia CalculabaseAcum", "", "Income bases (CalculabaseAcum)"},
    {" calculaTIKE", "", "Bonus deduction (calculaTIKE)"},
    {" calculaDeducObl", "",
     "Voluntary and mandatory contributions (calculaDeducObl, calculaDeducSTP, "
     "calculaTopDeducObl)"},
    {" Inicia TopeLegDeducciones", "",
     "Cap of voluntary contributions in UVT (TopeLegDeducciones)"},
    {" calculaDeducSL", "", "Health contributions (calculaDeducSL)"},
    {" VerPorcExc", "", "Exempt percentage (VerPorcExc)"},
    {" Para el Empleado ", "EN DED_SAL", "Health deduction (DED_SAL)"},
    {" VAR_TRAB", "", "Worker-declared deductions (VAR_TRAB)"},
    {" Base Calcular Exento", "", "Exempt income (CalculaSalExc)"},
    {" Base tope deducciones", "", "Total deductions and the overall cap (TOPE_DEDUCC)"},
    {" wBaseconvertir$", "", "Tax table and percentage (Ubica_RFT)"},
    {" Despues de politica", "", "Result and employee update"},
    {" Concepto ", "POLITICA SFRS4", "End of the run"},
};

}  // namespace

// The text between the first `label` and the first `next` after it, trimmed: "Base: 100 UVT: 5"
// with "Base:" and "UVT:" gives "100". When `next` is empty or not found the text runs to the
// line's end; nullopt means the label itself is missing.
std::optional<std::string> between(const std::string& line, const std::string& label,
                                   const std::string& next) {
  std::size_t at = line.find(label);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = at + label.size();
  std::size_t end = next.empty() ? std::string::npos : line.find(next, start);
  return trimmed(std::string_view(line).substr(
      start, end == std::string::npos ? std::string::npos : end - start));
}

// Here an empty string means the label is there with nothing but blanks after it, and nullopt that
// the label is not in the line.
std::optional<std::string> wordAfter(const std::string& line, const std::string& label) {
  std::size_t at = line.find(label);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = line.find_first_not_of(' ', at + label.size());
  if (start == std::string::npos) return std::string();
  std::size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Commas are dropped as thousands separators: "1,234.50" gives 1234.5. Blank text gives nullopt.
std::optional<double> logNumber(const std::string& text) {
  std::string digits;
  for (char c : trimmed(text))
    if (c != ',') digits.push_back(c);
  if (digits.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(digits.c_str(), &end);
  // The whole text must be the number: "12x" or "1 2" stops strtod early and is refused. A value
  // too large for a double comes back infinite and is refused too.
  if (end == nullptr || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The pointer leads into lines_, so it must not outlive the log; nullptr when no line matches.
const std::string* TraceLog::first(const std::string& prefix, const std::string& contains) const {
  for (const std::string& l : lines_)
    if (matches(l, prefix, contains)) return &l;
  return nullptr;
}

const std::string* TraceLog::last(const std::string& prefix, const std::string& contains) const {
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
    if (matches(*it, prefix, contains)) return &*it;
  return nullptr;
}

// Returns an index rather than a pointer, so that a caller can go on from a line already found; -1
// when none is left, also when `from` lies past the end.
long TraceLog::find(const std::string& prefix, std::size_t from) const {
  for (std::size_t i = from; i < lines_.size(); ++i)
    if (startsWith(lines_[i], prefix)) return static_cast<long>(i);
  return -1;
}

// An empty result does not tell a missing line from a missing label or from a label with nothing
// after it.
std::string TraceLog::word(const std::string& prefix, const std::string& label,
                           const std::string& contains) const {
  const std::string* l = first(prefix, contains);
  if (l == nullptr) return {};
  // The label may be the prefix itself: look for it from the line's start.
  return wordAfter(*l, label).value_or("");
}

std::string TraceLog::lastWord(const std::string& prefix, const std::string& label,
                               const std::string& contains) const {
  const std::string* l = last(prefix, contains);
  if (l == nullptr) return {};
  return wordAfter(*l, label).value_or("");
}

// One pass over the log: a line that matches kSteps opens a new step, and each line that is not
// blank goes to the step open at that moment. The same kind may come up again later, as when the
// next employee begins, and then gets a step of its own.
std::vector<TraceStep> traceSteps(const TraceLog& log) {
  std::vector<TraceStep> steps;
  steps.push_back({"Run set-up", {}, 0});
  for (const std::string& l : log.lines()) {
    for (const StepStart& s : kSteps) {
      // The entry's place in the table, from 1, since 0 is the run's set-up: the second entry,
      // calculaDenominadores, has kind 2.
      int kind = static_cast<int>(&s - kSteps) + 1;
      // A step may open with two lines of the same start (" Inicia TopeLegDeducciones ").
      if (matches(l, s.prefix, s.contains) && steps.back().kind != kind) {
        steps.push_back({s.title, {}, kind});
        break;
      }
    }
    // Runs after the match, so the line that opens a step is also its first line.
    if (!trimmed(l).empty()) steps.back().lines.push_back(l);
  }
  // An opening line is not blank, so the one step that can be empty here is the set-up, when the
  // log begins with a step's line.
  std::vector<TraceStep> kept;
  for (TraceStep& s : steps)
    if (!s.lines.empty()) kept.push_back(std::move(s));
  return kept;
}

}  // namespace srfs4::app
