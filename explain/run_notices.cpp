// The notices of a stored run (see run_notices.h): what is read from the
// database, and the files written from it.
#include "explain/run_notices.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/export_line.h"
#include "core/text.h"
#include "explain/run_supports.h"
#include "explain/history_run.h"
#include "history/run_figures.h"
#include "history/run_record.h"
#include "host/employee_names.h"
#include "run/export_columns.h"
#include "run/output_file.h"
#include "run/workbook.h"

namespace srfs4::app {

namespace {

// Threads that draw the letters at most.
constexpr unsigned kMostThreads = 8;

// Whether an undo that went through undid the run.
bool undone(Connection& db, long long id, Status& st) {
  // An undo that did not end as 'done' does not count. A failed query also returns false, so the
  // caller has to look at `st` before it believes the answer.
  auto cur = db.selectFixed(
      "SELECT COUNT(*) FROM SRFS4_RUN WHERE KIND = 'undo' AND UNDOES = ? AND OUTCOME = 'done'",
      {Param::of(id)}, st);
  return cur && cur->next(st) && cur->real(0) > 0;
}

// The run, refused unless its percentages stand stored.
std::optional<history::RunRecord> storedRun(Connection& db, long long id, const Lang& L,
                                            Status& st) {
  // The refusals go from the cheap to the costly: kind and outcome are in the record already read,
  // and the undo takes a second query.
  std::optional<history::RunRecord> run = historyRun(db, id, L, st);
  if (!run) return std::nullopt;
  if (run->kind != history::RunKind::Real) {
    st = Status::error(trf(L,
                           "run {} stored nothing (a simulation or an undo): only a stored run "
                           "has notices; approve the simulation first",
                           id));
    return std::nullopt;
  }
  if (run->outcome != history::kDone) {
    st = Status::error(trf(L,
                           "run {} did not end well ({}): its percentages are not all stored; "
                           "make the run again and write the notices of that one",
                           id, run->outcome));
    return std::nullopt;
  }
  const bool wasUndone = undone(db, id, st);
  // Must stand before the use of wasUndone: after a failed query it is false, and an undone run
  // would pass for one still in force.
  if (!st.ok()) {
    st = Status::error(trf(L, "cannot read the history: {}", st.text));
    return std::nullopt;
  }
  if (wasUndone) {
    st = Status::error(trf(L,
                           "run {} was undone: its percentages are no longer the employees'; "
                           "no notices are written for it",
                           id));
    return std::nullopt;
  }
  return run;
}

// The employees whose record the run wrote (percentage and procedure).
std::unordered_set<std::string> writtenEmployees(Connection& db, long long id, Status& st) {
  // A set, so an employee with several changes in the run counts once. runNotices looks the codes
  // up by equality, so they must have the same form as those of the figures.
  std::unordered_set<std::string> out;
  auto cur = db.selectFixed(
      "SELECT EMPLEADO FROM SRFS4_CHANGE WHERE RUN_ID = ? AND RECORD_WRITTEN = 1",
      {Param::of(id)}, st);
  while (cur && cur->next(st)) out.insert(clip(cur->text(0)));
  return out;
}

// The company's name: VSY's first row, as the run reads it.
std::string companyName(Connection& db, Status& st) {
  // A table without rows is no error: the name stays empty and the letter leaves the company out.
  auto cur = db.selectFixed("SELECT EMPRESA FROM VSY", {}, st);
  std::string name;
  if (cur && cur->next(st)) name = validUtf8(clip(cur->text(0)));
  return name;
}

// Finds the figure by its column's title. A line too short to reach that column gives nullopt,
// which the letter shows as "-".
std::optional<Decimal> figure(const std::vector<std::string>& fields, std::string_view title) {
  const std::size_t at = columnOf(title);
  if (at >= fields.size()) return std::nullopt;
  return exportDecimal(fields[at]);
}

// Unlike figure(), falls back to a default Percent when the field is missing or cannot be parsed.
history::Percent percent(const std::vector<std::string>& fields, std::string_view title) {
  const std::size_t at = columnOf(title);
  if (at >= fields.size()) return {};
  return history::Percent::parse(fields[at]).value_or(history::Percent{});
}

}  // namespace

// The month and the year, in that order, of the first payroll under the new percentage. A period
// that ends in January to June applies from July, a later one from January of the next year:
// "2024-05-31" gives {7, 2024} and "2024-11-30" gives {1, 2025}. {0, 0} stands for an end that
// cannot be read.
std::pair<int, int> firstPayrollAfter(const std::string& periodTo) {
  // Seven characters, "YYYY-MM", are all that is read; the test keeps both substr calls inside the
  // text. The day plays no part.
  if (periodTo.size() < 7 || periodTo[4] != '-') return {0, 0};
  const int year = static_cast<int>(textToReal(periodTo.substr(0, 4)));
  const int month = static_cast<int>(textToReal(periodTo.substr(5, 2)));
  if (year <= 0 || month < 1 || month > 12) return {0, 0};
  return month <= 6 ? std::pair{7, year} : std::pair{1, year + 1};
}

// The same check that runNotices begins with, for a caller that wants the answer before writing.
// It does not look at the employees, so runNotices can still refuse a run that passes here.
Status noticesAllowed(Connection& db, long long runId, const Lang& L) {
  Status st;
  storedRun(db, runId, L, st);
  return st;
}

// Joins four readings by employee code: who was written, the recorded figures, the full names and
// the company. The figures lead: each of their rows whose employee was written becomes a notice,
// in their order. An empty result comes with an error in `st`, which writeRunNotices relies on.
std::vector<Notice> runNotices(Connection& db, long long runId, const Lang& L, Status& st) {
  std::vector<Notice> out;
  std::optional<history::RunRecord> run = storedRun(db, runId, L, st);
  if (!run) return out;
  // The database's own message is read from st.text while the new one is built, and then replaced
  // by it.
  auto readFailed = [&](const std::string& what) {
    st = Status::error(trf(L, "cannot read {} of run {}: {}", what, runId, st.text));
    return std::vector<Notice>{};
  };
  const std::unordered_set<std::string> written = writtenEmployees(db, runId, st);
  if (!st.ok()) return readFailed("SRFS4_CHANGE");
  if (written.empty()) {
    st = Status::error(trf(L,
                           "run {} stored nobody's percentage (every employee calculated was "
                           "left as it was): there is nobody to notify",
                           runId));
    return out;
  }
  std::vector<history::RecordedFigures> figures = history::runFigures(db, runId, st);
  if (!st.ok()) return readFailed("SRFS4_FIGURES");
  const std::unordered_map<std::string, std::string> names = everyFullName(db, st);
  if (!st.ok()) return readFailed("EMP");
  const std::string company = companyName(db, st);
  if (!st.ok()) return readFailed("VSY");

  // Worked out once, since the period is the run's and the same for all its notices.
  const auto [month, year] = firstPayrollAfter(run->periodTo);
  const std::size_t nameColumn = columnOf("NOMBRE");
  out.reserve(written.size());
  for (const history::RecordedFigures& f : figures) {
    // An employee who was calculated but whose record was left as it was has no new percentage to
    // be told of.
    if (written.count(f.employee) == 0) continue;
    std::vector<std::string> fields;
    // The fields keep the order of the export's columns, blanks trimmed, because figure() and
    // percent() reach them by the position columnOf gives.
    for (const std::string& field : exportFields(f.line)) fields.emplace_back(trimmedField(field));
    Notice n;
    n.employee = f.employee;
    auto full = names.find(f.employee);
    // The full name comes first, then the export line's NOMBRE, then nothing, in which case the
    // letter addresses the employee by code.
    n.name = full != names.end()                ? full->second
             : nameColumn < fields.size() ? validUtf8(fields[nameColumn])
                                          : std::string();
    n.company = company;
    n.conceptCode = run->conceptCode;
    n.periodFrom = run->periodFrom;
    n.periodTo = run->periodTo;
    n.runId = run->id;
    // The letter is dated by the run's end; a run without one falls back to its start.
    n.stored = run->ended.empty() ? run->started : run->ended;
    n.before = percent(fields, "PORC ANTERIOR");
    n.after = percent(fields, "PORC ACTUAL");
    n.appliesMonth = month;
    n.appliesYear = year;
    n.income = figure(fields, "BASE TOTAL DEV");
    n.pension = figure(fields, "DED. SIN TOPE");
    n.health = figure(fields, "SALUD OBLIGATORIA");
    n.deductionsBefore = figure(fields, "TOTAL DEDUCCIONES");
    n.exempt = figure(fields, "SAL EXCENTO");
    n.deductionsAfter = figure(fields, "TOTAL DED. FINAL");
    n.taxable = figure(fields, "BASE GRAVABLE");
    n.months = figure(fields, "DIV DEV");
    n.monthlyBase = figure(fields, "BASE MES");
    n.baseUvt = figure(fields, "BASE UVT");
    // Each notice carries its language, so noticeBands needs nothing else to write the letter.
    n.lang = L;
    out.push_back(std::move(n));
  }
  // Employees were written, as checked above, but none of them has figures: a different case from
  // a run that stored nothing.
  if (out.empty())
    st = Status::error(trf(L,
                           "run {} recorded no employee's figures (it wrote no export file, or "
                           "was made before srfs4 kept them): its notices cannot be written",
                           runId));
  return out;
}

RunNoticesOutcome writeRunNotices(Connection& db, const RunNoticesRequest& q) {
  RunNoticesOutcome out;
  const Lang& L = q.lang;
  const std::vector<Notice> notices = runNotices(db, q.runId, L, out.status);
  // Past this point there is at least one notice, since runNotices reports an empty list as an
  // error; the use of notices[0] below depends on it.
  if (!out.status.ok()) return out;
  // The letters hold names and salaries: a new folder is the owner's only.
  if (std::string why = createPrivateFolder(q.outDir); !why.empty()) {
    out.status = Status::error(trf(L, "cannot create the folder of the notices: {}", L.text(why)));
    return out;
  }
  const std::filesystem::path dir(q.outDir);
  const std::string run = std::to_string(q.runId);
  // All the paths are settled before a thread starts, so the threads just read them.
  std::vector<std::string> paths(notices.size());
  std::map<std::string, int> taken;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    std::string name = "notice-" + supportFileName(notices[i].employee);
    // Two codes may give the same file name, and the second letter would replace the first. The
    // count sets them apart: "notice-A1.pdf", then "notice-A1-2.pdf".
    if (int n = ++taken[name]; n > 1) name += "-" + std::to_string(n);
    paths[i] = (dir / (name + ".pdf")).string();
  }
  // The first letter alone: a folder that takes no file says so once.
  std::vector<Status> written(notices.size());
  // One turn for all the threads, the caller's if there is one. It is declared outside the block
  // below, so it outlives them.
  DrawingTurn ownTurn;
  DrawingTurn& turn = turnOr(q.turn, ownTurn);
  written[0] = writeNoticePdf(paths[0], {&notices[0]}, L, &turn);
  if (!written[0].ok()) {
    out.status = written[0];
    return out;
  }
  // Then the others on a few threads (each file is synced to the disk before
  // it is renamed: the threads wait for the disk together, while they draw
  // in turn), and the letters in one PDF beside them.
  out.combined = (dir / ("notices-run-" + run + ".pdf")).string();
  Status combined;
  {
    // Starts at 1 because letter 0 is already written. fetch_add hands each index to a single
    // thread, so each element of `written` has one writer and needs no lock.
    std::atomic<std::size_t> next{1};
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < notices.size();)
        written[i] = writeNoticePdf(paths[i], {&notices[i]}, L, &turn);
    };
    // hardware_concurrency may return 0 when it cannot tell; the clamp makes that 2, one thread
    // for the letters and one for the joint PDF. With 16 it gives 8, seven of them for the
    // letters.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, kMostThreads);
    // A jthread joins when it is destroyed, so the end of the block waits for all the work. The
    // vector comes after `next` and `work`, and is therefore gone before them; `written` and
    // `combined` are read after the block.
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t + 1 < threads; ++t) workers.emplace_back(work);
    workers.emplace_back([&] {
      std::vector<const Notice*> all;
      all.reserve(notices.size());
      for (const Notice& n : notices) all.push_back(&n);
      combined = writeNoticePdf(out.combined, all, L, &turn);
    });
  }
  // Parallel to `notices`, and left empty for a letter that failed, so that the employee keeps a
  // row in the workbook without a file.
  std::vector<std::string> fileOf(notices.size());
  for (std::size_t i = 0; i < notices.size(); ++i) {
    if (!written[i].ok()) {
      out.failed.push_back(notices[i].employee + ": " + written[i].text);
      continue;
    }
    out.files.push_back(paths[i]);
    fileOf[i] = std::filesystem::path(paths[i]).filename().string();
  }
  // The path is cleared on failure so that the caller does not announce a file that is not there;
  // the single letters already listed in out.files stay.
  Status st = combined;
  if (!st.ok()) {
    out.status = st;
    out.combined.clear();
    return out;
  }
  // Comes last because its rows name the letters that were really written. If it fails, the
  // letters and the joint PDF remain in the outcome.
  out.workbook = (dir / ("notices-run-" + run + ".xlsx")).string();
  st = writeNoticeWorkbook(out.workbook, notices, fileOf, L);
  if (!st.ok()) {
    out.status = st;
    out.workbook.clear();
  }
  return out;
}

}  // namespace srfs4::app
