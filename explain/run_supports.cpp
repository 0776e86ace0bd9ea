// The supports of a stored run (see run_supports.h).
#include "explain/run_supports.h"

#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>

#include "company/law_tables.h"
#include "core/daynum.h"
#include "core/export_line.h"
#include "core/text.h"
#include "explain/explain.h"
#include "explain/support_files.h"
#include "explain/support_pass.h"
#include "explain/support_pdf.h"
#include "explain/history_run.h"
#include "history/run_figures.h"
#include "history/run_record.h"
#include "i18n/local_format.h"
#include "i18n/system_error.h"
#include "run/export_columns.h"

namespace srfs4::app {

namespace {

// Splits an export line into its fields in column order, so an index from columnOf also indexes
// the result.
std::vector<std::string> trimmed(const std::string& line) {
  std::vector<std::string> out;
  for (const std::string& f : exportFields(line)) out.emplace_back(trimmedField(f));
  return out;
}

// Reads a figure as the export writes it: commas group thousands and the point marks decimals, so
// "258,544,300" is read as 258544300 and "14.80" as 14.8. Blanks are dropped with the commas
// before textToReal sees the text.
double fieldNumber(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits.push_back(c);
  return textToReal(digits);
}

// The run's row, refused unless it is a stored (not simulated, not undo) run.
std::optional<history::RunRecord> storedRun(Connection& db, long long id, const Lang& L,
                                            Status& st) {
  std::optional<history::RunRecord> run = historyRun(db, id, L, st);
  if (!run) return std::nullopt;
  // The kind is that of the run's own row, so simulations and undo runs both stop here, with the
  // reason in `st`; callers test the returned optional.
  if (run->kind != history::RunKind::Real) {
    st = Status::error(trf(L,
                           "run {} stored nothing (a simulation or an undo): only a stored run "
                           "has supports; srfs4 explain --pdf writes today's",
                           id));
    return std::nullopt;
  }
  return run;
}

// The run's row and who stored it, on the support.
void markRun(Support& s, const history::RunRecord& run, const Lang& L) {
  // The history's UTC times as the history shows them: in the machine's
  // zone (TZ, which --tz sets), to the second, the zone named once, after
  // the end.
  std::string ignored;
  const TimeZone zone = TimeZone::fromEnvironment(ignored);
  auto when = [&](const std::string& iso, bool named) {
    const std::optional<UtcSeconds> t = parseUtcStamp(iso);
    // A time that does not parse is shown exactly as it was recorded.
    if (!t) return iso;
    return named ? localStamp(L, zone, *t, true) : localDateTime(L, zone, *t, true);
  };
  s.run.id = run.id;
  s.run.user = run.who.user;
  s.run.origin = run.who.origin;
  // The start names the zone only when the run has no end, since the line below would otherwise
  // name it a second time.
  s.run.started = when(run.started, run.ended.empty());
  s.run.ended = when(run.ended, true);
  s.run.recorded = true;
}

// The support of one recorded employee: today's calculation (`today`, from
// the pass; nullptr when the pass did not read the employee) set against
// the line the run recorded. Where they differ the support says so and
// shows the run's figures only.
Support supportFor(const history::RunRecord& run, const history::RecordedFigures& recorded,
                   PassedEmployee* today, const Support& runValues, const Lang& L) {
  // The recorded line is split once; the comparison, the values shown and the result sentence
  // below all read this copy.
  const std::vector<std::string> was = trimmed(recorded.line);
  const std::size_t before = columnOf("PORC ANTERIOR");
  Support s;
  if (today != nullptr) {
    // Only the support is moved out of `today`; its export line and its calculated flag are still
    // read further down and must stay untouched here.
    s = std::move(today->support);
  } else {
    // Without an employee from the pass, the support starts from the values common to the run and
    // takes just the code from the record.
    s = runValues;
    s.employee = validUtf8(recorded.employee);
  }
  markRun(s, run, L);
  // The columns a run changes itself (the procedure and percentage before
  // it, which it stored) are not today's data.
  const std::vector<std::string> now =
      today != nullptr ? trimmed(today->exportLine) : std::vector<std::string>{};
  const std::size_t procedureBefore = columnOf("PRO ANTERIOR");
  // An employee the pass read but did not calculate counts the same as one it did not read: there
  // is no line to compare, so a single difference is noted.
  if (today == nullptr || !today->calculated) {
    s.run.differences.push_back(
        tr(L, "Today the employee is not calculated; the run calculated it."));
  } else {
    // Fields are compared as trimmed text, not as numbers, so "14.80" against "14.8" would count
    // as a difference. A field missing from today's line counts as empty.
    for (std::size_t i = 0; i < was.size(); ++i) {
      if (i == before || i == procedureBefore) continue;
      const std::string now_i = i < now.size() ? now[i] : std::string();
      if (now_i == was[i]) continue;
      // A field beyond the known columns has no title and is named by its position counted from 1.
      s.run.differences.push_back(trf(L, "{}: the run recorded {}, today {}",
                                      i < exportColumns().size() ? clip(exportColumns()[i].title) : std::to_string(i + 1),
                                      was[i], now_i));
    }
  }
  // The support shows the line the run wrote.
  s.exportTitles.clear();
  for (const ExportColumn& c : exportColumns()) s.exportTitles.emplace_back(clip(c.title));
  // The recorded values are shown even when today's agree, so the support does not depend on the
  // outcome of the comparison.
  s.exportValues = was;
  // Meanings pair with titles by position; a list of another length, such as one from a support
  // that was not calculated, is rebuilt from the columns.
  if (s.exportMeanings.size() != s.exportTitles.size()) {
    s.exportMeanings.clear();
    for (const ExportColumn& c : exportColumns()) s.exportMeanings.emplace_back(L.text(c.meaning));
  }
  // A non-empty list of differences is also the mark that eachRunSupport reads to report the
  // employee as changed. The general sentence goes in front of the particular ones, and is added
  // only when there are some.
  if (!s.run.differences.empty()) {
    s.run.differences.insert(
        s.run.differences.begin(),
        tr(L,
           "The company's data changed after the run: a calculation today gives other figures "
           "than the run recorded. The figures below are the run's; today's steps and months "
           "are not shown as the run's."));
    // The run did calculate this employee, so the support says so even if today's calculation
    // leaves the employee out; the reasons for that, like today's steps, months and parameters,
    // are cleared.
    s.calculated = true;
    s.skip.clear();
    s.steps.clear();
    s.months = {};
    s.monthsShown = false;
    s.monthNotes.clear();
    s.parameters.clear();
    const std::size_t after = columnOf("PORC ACTUAL");
    // Both percentages come from the recorded line; a line too short to hold one of the columns
    // gives 0 for it.
    s.result = trf(L, "The run calculated a withholding percentage of {} (previous {}).",
                   localPercent(L, after < was.size() ? fieldNumber(was[after]) : 0),
                   localPercent(L, before < was.size() ? fieldNumber(was[before]) : 0));
  }
  return s;
}

// What the run recorded of its employees: the lines of those it calculated
// (in its order) and those it left out.
struct Recorded {
  std::vector<history::RecordedFigures> figures;
  std::vector<history::RecordedSkip> skips;
  bool empty() const { return figures.empty() && skips.empty(); }
  // Narrows both lists to one employee by exact comparison, which is why callers pass the code
  // through clip first.
  void only(const std::string& employee) {
    std::erase_if(figures, [&](const history::RecordedFigures& f) { return f.employee != employee; });
    std::erase_if(skips, [&](const history::RecordedSkip& f) { return f.employee != employee; });
  }
};

// The skips are read only if the figures were, so `st` keeps the first failure. Callers check `st`
// before using the result, which may be partial.
Recorded readRecorded(Connection& db, long long runId, Status& st) {
  Recorded r;
  r.figures = history::runFigures(db, runId, st);
  if (st.ok()) r.skips = history::runSkips(db, runId, st);
  return r;
}

// Translates the recorded omission into the reason skipReasonLines words. An omission by error
// leaves the switch and becomes Unknown, which skippedSupportFor answers by pointing to the run's
// log.
SkipReason reasonOf(history::Omission o) {
  switch (o) {
    case history::Omission::HiredAfterPeriod:
      return SkipReason::HiredAfter;
    case history::Omission::Procedure1:
      return SkipReason::Procedure1;
    case history::Omission::NPag:
      return SkipReason::NotPaidHere;
    case history::Omission::TooFewDays:
      return SkipReason::TooFewDays;
    case history::Omission::NoIncome:
      return SkipReason::NoIncome;
    case history::Omission::NoMonths:
      return SkipReason::NoMonths;
    case history::Omission::Error:
      break;
  }
  return SkipReason::Unknown;
}

// The recorded tax year wins. If it is empty or not a number, the year of the period's end is
// used, so a period to 2026-05-31 gives 2026; 0 means neither could be read.
int yearOfRun(const history::RunRecord& run) {
  try {
    if (!run.taxYear.empty()) return std::stoi(run.taxYear);
  } catch (...) {
  }
  const int32_t to = parseIsoDate(run.periodTo).value_or(0);
  return to > 0 ? yearOf(to) : 0;
}

// The support of an employee the run left out: the reason, the rule and the
// data the run recorded, set against today's calculation (`today`; nullptr
// when the pass did not read the employee).
Support skippedSupportFor(const history::RunRecord& run, const history::RecordedSkip& recorded,
                          PassedEmployee* today, const Support& runValues, const Lang& L) {
  const SkipReason reason = reasonOf(recorded.rule);
  Support s;
  if (today != nullptr) {
    s = std::move(today->support);
  } else {
    s = runValues;
    s.employee = validUtf8(recorded.employee);
  }
  markRun(s, run, L);
  // The rules are those of the run's year, so a support made later still quotes what applied to
  // the run.
  const LawRules* rules = lawRules(yearOfRun(run));
  std::vector<std::string> lines;
  if (recorded.data) lines = skipReasonLines(reason, *recorded.data, rules, L);
  // Compares today's reason with the recorded one, not their wording; two employees' worth of
  // changed data under the same rule is handled by the line comparison below.
  const bool sameToday = today != nullptr && !today->calculated && today->skip == reason;
  if (lines.empty() && reason == SkipReason::Unknown) {
    lines = {tr(L, "Not calculated: the run left the employee out with an error; the run's log "
                   "(srfs4 log) says why.")};
  } else if (lines.empty()) {
    // A run made before srfs4 kept the data: the rule is the run's, the
    // data today's when today's calculation leaves the employee out alike.
    lines = skipReasonLines(reason, history::SkipData{}, rules, L);
    // The reason and the rule are the first two lines; what follows would be worded from the empty
    // data passed above, so it is cut and replaced by today's data, marked as such, or by a note
    // that there are none.
    if (lines.size() > 2) lines.resize(2);
    if (sameToday && s.skip.size() > 2)
      lines.push_back(trf(L, "{} (today's: the run did not record the data)", s.skip[2]));
    else
      lines.push_back(tr(L, "Data: the run did not record them (it was made before srfs4 kept them)."));
  }
  // Until `skip` is replaced further down, `s.skip` still holds today's lines and `lines` the
  // run's, so these comparisons have to come before that assignment.
  if (today == nullptr) {
    s.run.differences.push_back(tr(L, "Today the employee is not in the run's selection."));
  } else if (today->calculated) {
    s.run.differences.push_back(tr(L, "Today the employee is calculated; the run left it out."));
  } else if (!sameToday) {
    s.run.differences.push_back(trf(L, "Today: {}", s.skip.empty() ? std::string() : s.skip.front()));
  } else if (recorded.data && s.skip != lines) {
    // Reached when the reason is the same and the run kept its data: each pair of lines that
    // differs is reported with today's wording.
    for (std::size_t i = 0; i < s.skip.size() && i < lines.size(); ++i)
      if (s.skip[i] != lines[i]) s.run.differences.push_back(trf(L, "Today: {}", s.skip[i]));
  }
  // The hire date the run recorded replaces today's, which may have been corrected since.
  if (recorded.data && recorded.data->hired > 0) s.hired = supportDate(L, recorded.data->hired);
  s.calculated = false;
  s.skip = std::move(lines);
  s.result.clear();
  // With no differences, today's months and parameters stay on the support; with some, they are
  // removed along with the export line, leaving the recorded reason.
  if (!s.run.differences.empty()) {
    s.run.differences.insert(
        s.run.differences.begin(),
        tr(L,
           "The company's data changed after the run: a calculation today decides otherwise "
           "than the run. What is below is what the run recorded; today's figures and months "
           "are not shown as the run's."));
    s.steps.clear();
    s.months = {};
    s.monthsShown = false;
    s.monthNotes.clear();
    s.parameters.clear();
    s.exportTitles.clear();
    s.exportValues.clear();
    s.exportMeanings.clear();
  }
  return s;
}

// The supports of the run's recorded employees, each handed to `each` as it
// is made: from one pass over the run's selection (or over `employee`
// alone), in the run's order, then those the pass did not read. `changed`
// gets the employees whose figures differ today.
Status eachRunSupport(Connection& db, const history::RunRecord& run, const Recorded& rec,
                      const std::string& employee, const Lang& L,
                      const std::function<void(const std::string&, Support&)>& each,
                      std::vector<std::string>& changed) {
  const std::vector<history::RecordedFigures>& figures = rec.figures;
  // Both maps lead from an employee's code to a position in the recorded lists, and the flags
  // below are kept by that same position, so a record handed during the pass is not handed again
  // after it.
  std::unordered_map<std::string, std::size_t> recorded, skipped;
  recorded.reserve(figures.size());
  for (std::size_t i = 0; i < figures.size(); ++i) recorded.emplace(figures[i].employee, i);
  skipped.reserve(rec.skips.size());
  for (std::size_t i = 0; i < rec.skips.size(); ++i) skipped.emplace(rec.skips[i].employee, i);
  std::vector<bool> met(figures.size(), false), skipMet(rec.skips.size(), false);
  const std::size_t before = columnOf("PORC ANTERIOR");

  SupportPassRequest q;
  q.conceptCode = run.conceptCode;
  q.from = parseIsoDate(run.periodFrom).value_or(0);
  q.to = parseIsoDate(run.periodTo).value_or(0);
  q.year = run.taxYear;
  // A single employee is asked for by code instead of through the run's filter, so the employee is
  // looked up even if the filter would no longer select them.
  if (employee.empty())
    q.filter = run.filter;
  else
    q.employees = {employee};
  q.mark = "srfs4 support Corrida " + std::to_string(run.id);
  q.lang = L;
  // The run has since stored a new percentage, so the pass is given the one recorded as previous;
  // otherwise its calculation would start from the run's own result. Codes without a recorded line
  // get nullopt.
  q.previousPercent = [&](const std::string& code) -> std::optional<double> {
    auto it = recorded.find(code);
    if (it == recorded.end()) return std::nullopt;
    const std::string was(trimmedField(exportField(figures[it->second].line, before)));
    return fieldNumber(was);
  };
  // The code is noted as changed before the support is handed over, because the receiver may move
  // the support away.
  auto hand = [&](const std::string& code, Support& s) {
    if (!s.run.differences.empty()) changed.push_back(code);
    each(code, s);
  };
  // Employees the pass reads but the run recorded in neither list are ignored: they joined the
  // selection after the run.
  SupportPassOutcome pass = supportPass(db, q, [&](PassedEmployee& p) {
    if (auto it = recorded.find(p.employee); it != recorded.end() && !met[it->second]) {
      met[it->second] = true;
      Support s = supportFor(run, figures[it->second], &p, Support{}, L);
      hand(p.employee, s);
    } else if (auto sk = skipped.find(p.employee); sk != skipped.end() && !skipMet[sk->second]) {
      skipMet[sk->second] = true;
      Support s = skippedSupportFor(run, rec.skips[sk->second], &p, Support{}, L);
      hand(p.employee, s);
    }
  });
  // After a failed pass the unmet employees were perhaps just not reached, so they are not handed
  // on as if they were missing today. Supports handed before the failure stay with the receiver.
  if (!pass.status.ok()) return pass.status;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (met[i]) continue;
    Support s = supportFor(run, figures[i], nullptr, pass.runValues, L);
    hand(figures[i].employee, s);
  }
  for (std::size_t i = 0; i < rec.skips.size(); ++i) {
    if (skipMet[i]) continue;
    Support s = skippedSupportFor(run, rec.skips[i], nullptr, pass.runValues, L);
    hand(rec.skips[i].employee, s);
  }
  return Status::success();
}

}  // namespace

// Makes a code usable as a file name by turning other characters into "_": "A/12" gives "A_12".
// Different codes can end up alike, as "A 1" and "A/1" do, so a caller writing several files must
// tell them apart.
std::string supportFileName(const std::string& employee) {
  std::string out;
  for (unsigned char c : employee)
    out.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_');
  // An empty name and the two folder names "." and ".." get a leading "_", so the result is a
  // plain file name even when used without a prefix.
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

// Makes one employee's support in memory, with the same steps as the files. The result means
// something only if `st` is well on return, since a failed pass can leave it empty.
Support runSupport(Connection& db, long long runId, const std::string& employee, const Lang& L,
                   Status& st) {
  std::optional<history::RunRecord> run = storedRun(db, runId, L, st);
  if (!run) return {};
  Recorded rec = readRecorded(db, runId, st);
  if (!st.ok()) return {};
  rec.only(clip(employee));
  if (rec.empty()) {
    st = Status::error(trf(L, "run {} recorded no figures of employee '{}'", runId, clip(employee)));
    return {};
  }
  Support found;
  std::vector<std::string> changed;
  st = eachRunSupport(db, *run, rec, clip(employee), L,
                      [&](const std::string&, Support& s) { found = std::move(s); }, changed);
  return found;
}

// Every refusal comes before the folder is created, so a refused request leaves nothing on disk.
// After that, supports go to the files one by one as the pass makes them, without being gathered
// here first.
RunSupportsOutcome writeRunSupports(Connection& db, const RunSupportsRequest& q) {
  RunSupportsOutcome out;
  const Lang& L = q.lang;
  std::optional<history::RunRecord> run = storedRun(db, q.runId, L, out.status);
  if (!run) return out;
  Recorded rec = readRecorded(db, q.runId, out.status);
  if (!out.status.ok()) {
    out.status = Status::error(trf(L, "cannot read the figures of run {}: {}", q.runId, out.status.text));
    return out;
  }
  if (!q.employee.empty()) {
    rec.only(clip(q.employee));
    if (rec.empty()) {
      out.status = Status::error(trf(L, "run {} recorded no figures of employee '{}'", q.runId, clip(q.employee)));
      return out;
    }
  }
  // A request for the whole run needs at least one calculated employee, while a request for one
  // employee is also met by a recorded omission.
  if (q.employee.empty() && rec.figures.empty()) {
    out.status = Status::error(trf(L,
                                   "run {} recorded no employee's figures (it calculated nobody, "
                                   "wrote no export file, or was made before srfs4 kept them)",
                                   q.runId));
    return out;
  }
  std::error_code ec;
  std::filesystem::create_directories(q.outDir, ec);
  if (ec) {
    out.status = Status::error(
        trf(L, "cannot create the folder {}: {}", q.outDir, systemErrorText(L, ec.value())));
    return out;
  }
  const std::filesystem::path dir(q.outDir);
  out.combined = (dir / ("supports-run-" + std::to_string(q.runId) + ".pdf")).string();
  SupportFiles files(out.combined, !q.combinedOnly, L, q.turn);
  // Counts how often a file name was used: the second employee whose name comes out as
  // "support-A_1" gets "support-A_1-2", so the first one's file is not overwritten.
  std::map<std::string, int> names;
  Status passed = eachRunSupport(
      db, *run, rec, clip(q.employee), L,
      [&](const std::string& code, Support& s) {
        std::string file;
        if (!q.combinedOnly) {
          std::string name = "support-" + supportFileName(code);
          if (int n = ++names[name]; n > 1) name += "-" + std::to_string(n);
          file = (dir / (name + ".pdf")).string();
        }
        // The file name is empty when only the combined PDF is wanted. The support is moved away
        // here, so nothing may read it afterwards.
        files.add(std::move(s), std::move(file), code);
      },
      out.changed);
  // The files are finished even after a failed pass, with that failure passed on, and the lists of
  // written and failed files are returned in both cases.
  SupportFiles::Result written = files.finish(!passed.ok());
  out.files = std::move(written.files);
  out.failed = std::move(written.failed);
  // A failed pass takes precedence over the combined PDF's own status. In either failure
  // `combined` is emptied, so a caller is not given the path of a PDF that was not completed.
  if (!passed.ok()) {
    out.status = passed;
    out.combined.clear();
    return out;
  }
  if (!written.combined.ok()) {
    out.status = written.combined;
    out.combined.clear();
  }
  return out;
}

}  // namespace srfs4::app
