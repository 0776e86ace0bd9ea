// The supports of a stored run (see run_supports.h).
#include "explain/run_supports.h"

#include <filesystem>
#include <map>

#include "core/daynum.h"
#include "core/export_line.h"
#include "core/text.h"
#include "explain/explain.h"
#include "explain/support_pdf.h"
#include "history/run_figures.h"
#include "history/run_record.h"
#include "i18n/local_format.h"
#include "run/export_columns.h"

namespace srfs4::app {

namespace {

std::vector<std::string> trimmed(const std::string& line) {
  std::vector<std::string> out;
  for (const std::string& f : exportFields(line)) out.emplace_back(trimmedField(f));
  return out;
}

double fieldNumber(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits.push_back(c);
  return textToReal(digits);
}

// The run's row, refused unless it is a stored (not simulated, not undo) run.
std::optional<history::RunRecord> storedRun(Connection& db, long long id, const Lang& L,
                                            Status& st) {
  if (id <= 0) {
    st = Status::error(tr(L, "--run must be the id of a run (srfs4 history --runs lists them)"));
    return std::nullopt;
  }
  std::optional<history::RunRecord> run = history::readRun(db, id, st);
  if (!st.ok()) {
    st = Status::error(trf(L, "cannot read the history: {}", st.text));
    return std::nullopt;
  }
  if (!run) {
    st = Status::error(trf(L, "no run {} in the history (srfs4 history --runs lists them)", id));
    return std::nullopt;
  }
  if (run->kind != history::RunKind::Real) {
    st = Status::error(trf(L,
                           "run {} stored nothing (a simulation or an undo): only a stored run "
                           "has supports; srfs4 explain --pdf writes today's",
                           id));
    return std::nullopt;
  }
  return run;
}

// The support of one recorded employee: today's calculation set against the
// run's line.
Support supportFor(Connection& db, const history::RunRecord& run,
                   const history::RecordedFigures& recorded, const Lang& L, Status& st) {
  const std::vector<std::string> was = trimmed(recorded.line);
  ExplainRequest q;
  q.lang = L;
  q.conceptCode = run.conceptCode;
  q.from = parseIsoDate(run.periodFrom).value_or(0);
  q.to = parseIsoDate(run.periodTo).value_or(0);
  q.year = run.taxYear;
  q.employee = recorded.employee;
  q.user = "support";
  const std::size_t before = columnOf("PORC ANTERIOR");
  if (before < was.size()) q.previousPercent = fieldNumber(was[before]);
  Explanation e = explainEmployeeRun(db, q);
  st = e.status;
  Support s = std::move(e.support);
  if (!st.ok()) return s;
  s.run.id = run.id;
  s.run.user = run.who.user;
  s.run.origin = run.who.origin;
  s.run.started = localDateOfIso(L, run.started) + run.started.substr(std::min<std::size_t>(10, run.started.size())) + " UTC";
  s.run.ended = run.ended.empty() ? std::string()
                                  : localDateOfIso(L, run.ended) +
                                        run.ended.substr(std::min<std::size_t>(10, run.ended.size())) +
                                        " UTC";
  s.run.recorded = true;
  // The columns a run changes itself (the procedure and percentage before
  // it, which it stored) are not today's data.
  const std::vector<std::string> now = trimmed(e.exportLine);
  const std::size_t procedureBefore = columnOf("PRO ANTERIOR");
  if (!e.calculated) {
    s.run.differences.push_back(
        tr(L, "Today the employee is not calculated; the run calculated it."));
  } else {
    for (std::size_t i = 0; i < was.size(); ++i) {
      if (i == before || i == procedureBefore) continue;
      const std::string today = i < now.size() ? now[i] : std::string();
      if (today == was[i]) continue;
      s.run.differences.push_back(trf(L, "{}: the run recorded {}, today {}",
                                      i < exportColumns().size() ? clip(exportColumns()[i].title) : std::to_string(i + 1),
                                      was[i], today));
    }
  }
  // The support shows the line the run wrote.
  s.exportTitles.clear();
  for (const ExportColumn& c : exportColumns()) s.exportTitles.emplace_back(clip(c.title));
  s.exportValues = was;
  if (!s.run.differences.empty()) {
    s.run.differences.insert(
        s.run.differences.begin(),
        tr(L,
           "The company's data changed after the run: a calculation today gives other figures "
           "than the run recorded. The figures below are the run's; today's steps and months "
           "are not shown as the run's."));
    s.calculated = true;
    s.skip.clear();
    s.steps.clear();
    s.months = {};
    s.monthsShown = false;
    s.monthNotes.clear();
    s.parameters.clear();
    const std::size_t after = columnOf("PORC ACTUAL");
    s.result = trf(L, "The run calculated a withholding percentage of {} (previous {}).",
                   localPercent(L, after < was.size() ? fieldNumber(was[after]) : 0),
                   localPercent(L, before < was.size() ? fieldNumber(was[before]) : 0));
  }
  return s;
}

}  // namespace

std::string supportFileName(const std::string& employee) {
  std::string out;
  for (unsigned char c : employee)
    out.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_');
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

Support runSupport(Connection& db, long long runId, const std::string& employee, const Lang& L,
                   Status& st) {
  std::optional<history::RunRecord> run = storedRun(db, runId, L, st);
  if (!run) return {};
  for (const history::RecordedFigures& f : history::runFigures(db, runId, st))
    if (f.employee == clip(employee)) return supportFor(db, *run, f, L, st);
  if (st.ok())
    st = Status::error(trf(L, "run {} recorded no figures of employee '{}'", runId, clip(employee)));
  return {};
}

RunSupportsOutcome writeRunSupports(Connection& db, const RunSupportsRequest& q) {
  RunSupportsOutcome out;
  const Lang& L = q.lang;
  std::optional<history::RunRecord> run = storedRun(db, q.runId, L, out.status);
  if (!run) return out;
  std::vector<history::RecordedFigures> figures = history::runFigures(db, q.runId, out.status);
  if (!out.status.ok()) {
    out.status = Status::error(trf(L, "cannot read the figures of run {}: {}", q.runId, out.status.text));
    return out;
  }
  if (!q.employee.empty()) {
    std::erase_if(figures, [&](const history::RecordedFigures& f) { return f.employee != clip(q.employee); });
    if (figures.empty()) {
      out.status = Status::error(trf(L, "run {} recorded no figures of employee '{}'", q.runId, clip(q.employee)));
      return out;
    }
  }
  if (figures.empty()) {
    out.status = Status::error(trf(L,
                                   "run {} recorded no employee's figures (it calculated nobody, "
                                   "wrote no export file, or was made before srfs4 kept them)",
                                   q.runId));
    return out;
  }
  std::error_code ec;
  std::filesystem::create_directories(q.outDir, ec);
  if (ec) {
    out.status = Status::error(trf(L, "cannot create the folder {}: {}", q.outDir, ec.message()));
    return out;
  }
  const std::filesystem::path dir(q.outDir);
  out.combined = (dir / ("supports-run-" + std::to_string(q.runId) + ".pdf")).string();
  SupportPdfWriter all(out.combined, L);
  std::map<std::string, int> names;
  for (const history::RecordedFigures& f : figures) {
    Status st;
    Support s = supportFor(db, *run, f, L, st);
    if (!st.ok()) {
      out.failed.push_back(f.employee + ": " + st.text);
      continue;
    }
    if (!s.run.differences.empty()) out.changed.push_back(f.employee);
    std::string name = "support-" + supportFileName(f.employee);
    if (int n = ++names[name]; n > 1) name += "-" + std::to_string(n);
    const std::string file = (dir / (name + ".pdf")).string();
    st = writeSupportPdf(file, {&s}, L);
    if (!st.ok()) {
      out.failed.push_back(f.employee + ": " + st.text);
      continue;
    }
    out.files.push_back(file);
    all.add(s);
  }
  Status st = all.finish();
  if (!st.ok()) {
    out.status = st;
    out.combined.clear();
  }
  return out;
}

}  // namespace srfs4::app
