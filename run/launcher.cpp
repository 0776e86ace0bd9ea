#include "run/launcher.h"

#include <sqlite3.h>

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "core/picture.h"
#include "core/text.h"
#include "history/history_tables.h"
#include "history/review.h"
#include "history/run_recorder.h"
#include "host/connection.h"
#include "host/host.h"
#include "host/write_guard.h"
#include "run/driver.h"
#include "run/history_summary_rows.h"
#include "run/output_file.h"
#include "run/output_names.h"
#include "run/report.h"
#include "run/run_results.h"
#include "run/signatures.h"

namespace srfs4 {

namespace {

// A database the run cannot write (read-only, or locked by another writer
// past the wait) would lose every result: it is refused before the run.
Status checkWritable(Connection& db, const Lang& lang) {
  Status st = db.begin();
  if (st.ok()) st = db.execute("DELETE FROM RRU WHERE 1 = 0");
  db.rollback();
  if (!st.ok())
    return Status::error(trf(lang, "{} cannot be written: {}", db.describeIn(lang), st.text));
  return st;
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// What the run left behind, and what it should have left and did not.
void collectFiles(Run& r, RunOutcome& out, const Lang& lang) {
  if (r.explainRun) return;  // an explanation run leaves nothing behind
  const Destination dest = destinationOf(r.SYF.DESTINO);
  if (isFile(r.exportPath))
    out.files.push_back({"export", r.exportPath});
  else if (!r.exportPath.empty() && (isWebRun(r) || dest == Destination::Archivo))
    out.fileFailures.push_back(trf(lang, "the export file {} could not be written", r.exportPath));
  if (isFile(r.workbookPath)) out.files.push_back({"workbook", r.workbookPath});
  if (!r.workbookError.empty())
    out.fileFailures.push_back(trf(lang, "{}; the export file {} is complete",
                                   wordsIn(r.workbookErrorWords, r.workbookError, lang),
                                   r.exportPath));
  if (isFile(r.reportPath)) out.files.push_back({"report", r.reportPath});
  if (dest == Destination::MetaFile) {
    const std::string base = clip(r.SYF.TMPFILE);
    for (int n = 1; isFile(base + picture(n, "n03") + ".wmf"); ++n)
      out.files.push_back({"page", base + picture(n, "n03") + ".wmf"});
    if (isFile(base + ".wsy")) out.files.push_back({"index", base + ".wsy"});
  }
}

// The report a web run did not print, drawn from the details it kept,
// beside its export file. Not for a run that was ended or lost a file.
void writeReportAfter(Run& r, const RunResults& kept) {
  if (r.endRequested || !r.outputFailure.empty() || !isFile(r.exportPath)) return;
  if (r.watch != nullptr) r.watch->enter(RunProgress::Phase::Report);
  const std::string path = besideExport(r.exportPath, ".pdf");
  FileMessage failure;
  Status st = writeReportAfterRun(r, kept, path, &failure);
  if (st.ok())
    r.reportPath = path;
  else if (!failure.empty())
    noteOutputFailure(r, failure);
  else
    noteOutputFailure(r, st.text);
}

// The files of a run whose results are not all stored (it stopped, a
// commit or a write failed, nobody was calculated): they do not list what
// the database holds, and must not stand under a complete run's names (nor
// in place of one). Each is kept as INCOMPLETO-<name> beside it, or removed
// when it cannot be renamed.
void renameUnfinished(Run& r, RunOutcome& out) {
  if (out.stopped.empty() && out.lostTransaction.empty() && out.failedResults == 0 &&
      out.setupStop == SetupStop::None && out.allInError == 0)
    return;
  namespace fs = std::filesystem;
  std::vector<RunFile> kept;
  for (RunFile& f : out.files) {
    const fs::path from(f.path);
    const fs::path to = from.parent_path() / (kUnfinishedPrefix + from.filename().string());
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      fs::remove(from, ec);
      continue;
    }
    if (r.exportPath == f.path) r.exportPath = to.string();
    f.path = to.string();
    kept.push_back(f);
  }
  out.files = std::move(kept);
}

// A run that calculated nobody: because of its set-up (a failure), or over
// a selection that holds nobody (said apart). An explanation asks about one
// employee and says itself why it was not calculated.
void judgeNobodyCalculated(const Run& r, const RunSettings& settings,
                           const history::RunRecorder* recorder, RunOutcome& out) {
  if (settings.explain || !out.setup.ok() || !out.stopped.empty() || out.ended ||
      out.calculated > 0)
    return;
  if (r.setupStop != SetupStop::None && r.employeesRead == 0) {
    out.setupStop = r.setupStop;
    switch (r.setupStop) {
      case SetupStop::NoUvt:
        out.setupStopValue = clip(r.SYF.ANO);
        break;
      case SetupStop::NoTaxClass:
        out.setupStopValue = clip(r.PRF.Clase_TImp);
        break;
      case SetupStop::SelectionRefused:
        out.setupStopValue = clip(r.setupFailure);
        break;
      default:
        break;
    }
    return;
  }
  if (r.selectionRead && out.selected == 0) {
    out.emptySelection = true;
    return;
  }
  if (recorder == nullptr || out.selected == 0) return;
  const history::Summary s = recorder->summary();
  auto errors = s.skippedBy.find(history::Omission::Error);
  if (errors != s.skippedBy.end() && static_cast<long>(errors->second.size()) == out.selected)
    out.allInError = out.selected;
}

// What the procedure told of the run, from the figures it left.
ProcedureNotices noticesOf(const Run& r) {
  ProcedureNotices n;
  n.taxYear = clip(r.SYF.ANO);
  if (r.wb.periodError == 1) {
    n.periodMissing = r.GLO.F_I <= 0 || r.GLO.F_F <= 0;
    n.uvtMissing = !(r.RetVlrUVT > 0);
  }
  // A refused selection is not an empty one: the failure says it.
  n.nobodyCalculated =
      r.selectionDone && r.selectionRead && !r.endRequested && r.wb.employeeCounter <= 0;
  n.selected = r.employeesRead;
  return n;
}

// What a database's answer to a failed commit means for the way out. SQLite
// gives its result codes (extended: the primary code is the low byte);
// PostgreSQL its SQLSTATE, read in base 36.
RunOutcome::Lost lostKindOf(const std::string& backend, const Status& cause) {
  if (cause.ok()) return RunOutcome::Lost::Other;
  if (backend == "sqlite") {
    const long code = cause.number & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return RunOutcome::Lost::Damaged;
    if (code == SQLITE_FULL) return RunOutcome::Lost::DiskFull;
    return RunOutcome::Lost::Other;
  }
  auto state = [](const char* s) { return std::strtol(s, nullptr, 36); };
  if (cause.number == state("XX001") || cause.number == state("XX002"))
    return RunOutcome::Lost::Damaged;
  if (cause.number == state("53100")) return RunOutcome::Lost::DiskFull;
  return RunOutcome::Lost::Other;
}

// What the run did, read from it: how far it got, its writes, its files.
void judge(Run& r, const RunSettings& settings, const history::RunRecorder* recorder,
           RunOutcome& out) {
  out.ended = r.endRequested;
  out.stopMessage = r.endMessage;
  out.periodError = r.wb.periodError;
  out.notices = noticesOf(r);
  out.selected = r.employeesRead;
  out.calculated = r.wb.employeeCounter;
  out.skipped = out.selected > out.calculated ? out.selected - out.calculated : 0;
  out.lostTransaction = commitFailure(r);
  out.lostCause = commitFailureCause(r, &out.lostEmployee);
  if (r.db != nullptr) out.lostKind = lostKindOf(r.db->backend(), out.lostCause);
  out.failedResults = failedResults(r, &out.firstFailedResult);
  out.failedLogLines = failedLogLines(r, &out.firstFailedLogLine);
  out.outputFailure = outputFailureIn(r, settings.lang);
  collectFiles(r, out, settings.lang);
  judgeNobodyCalculated(r, settings, recorder, out);
}

// Before the report drawn after the run: the outcome so far, with the
// summary of changes so far, when nothing has failed up to there.
void announceResults(Run& r, const RunSettings& settings, const history::RunRecorder* recorder,
                     const RunOutcome& out, const RunHooks& hooks) {
  if (!hooks.resultsReady) return;
  RunOutcome sofar = out;
  judge(r, settings, recorder, sofar);
  if (recorder != nullptr) sofar.summary = recorder->summary();
  if (sofar.ok()) hooks.resultsReady(sofar);
}

}  // namespace

std::string RunOutcome::file(std::string_view kind) const {
  for (const RunFile& f : files)
    if (f.kind == kind) return f.path;
  return {};
}

std::string RunOutcome::setupStopText() const {
  switch (setupStop) {
    case SetupStop::None:
      return {};
    case SetupStop::NoPeriod:
      return tr(lang, "the period has no first or no last day");
    case SetupStop::NoUvt:
      return trf(lang, "the table ESSO has no UVT value for the year {}", setupStopValue);
    case SetupStop::NoPolicyRecord:
      return tr(lang, "the policy table PRF has no record");
    case SetupStop::NoTaxClass:
      return trf(
          lang, "the withholding table TIM has no rows of the policy's class '{}' (PRF.CLASE_TIMP)",
          setupStopValue);
    case SetupStop::SelectionRefused:
      return trf(lang, "the database refused the selection of employees: {}", setupStopValue);
  }
  return {};
}

std::string RunOutcome::lostTransactionText() const {
  // Without the database's own answer, the text the run kept.
  if (lostCause.ok())
    return trf(lang,
               "the run's last employees could not be saved ({}); the employees saved before stay "
               "saved, run it again",
               lostTransaction);
  const std::string said =
      lostEmployee.empty()
          ? lostCause.text
          : trf(lang, "the history of employee {} could not be stored: {}", lostEmployee,
                lostCause.text);
  switch (lostKind) {
    case Lost::Damaged:
      return trf(lang,
                 "the run's last employees could not be saved: the database file is damaged ({}); "
                 "the employees saved before stay saved; put the database's latest backup copy in "
                 "its place before running again",
                 said);
    case Lost::DiskFull:
      return trf(lang,
                 "the run's last employees could not be saved: the disk is full ({}); the "
                 "employees saved before stay saved; make room on the disk, then run it again",
                 said);
    case Lost::Other:
      break;
  }
  return trf(lang,
             "the run's last employees could not be saved ({}); the employees saved before stay "
             "saved, run it again",
             said);
}

std::string RunOutcome::failure(std::string_view logHint) const {
  const std::string hint = logHint.empty() ? tr(lang, "srfs4 log") : std::string(logHint);
  auto first = [&](const Status& st) {
    return st.table.empty() ? trf(lang, "the first: {}", st.text)
                            : trf(lang, "the first: {} in {}", st.text, st.table);
  };
  if (!setup.ok()) return setup.text;
  if (!stopped.empty()) return stopped;
  if (!refusedAtEnd.empty()) return refusedAtEnd;
  if (!lostTransaction.empty()) return lostTransactionText();
  if (ended) return trf(lang, "the run was ended at a stop message; see {}", hint);
  if (setupStop != SetupStop::None)
    return trf(lang,
               "nobody was calculated: the run stopped before its first employee ({}); put that "
               "right and run it again",
               setupStopText());
  if (allInError > 0)
    return trnf(lang,
                "nobody was calculated: the {} employee selected ended in an error; see {}",
                "nobody was calculated: all {} employees selected ended in an error; see {}",
                allInError, allInError, hint);
  if (failedResults > 0) {
    std::string text =
        trnf(lang, "{} write to the database failed ({}); the run's results are not all stored",
             "{} writes to the database failed ({}); the run's results are not all stored",
             failedResults, failedResults, first(firstFailedResult));
    if (failedLogLines > 0)
      text += trnf(lang, ", and {} log line could not be written",
                   ", and {} log lines could not be written", failedLogLines, failedLogLines);
    return text;
  }
  if (failedLogLines > 0 && simulation)
    return trnf(lang,
                "the simulation stored nothing; {} log line could not be written ({}): its log "
                "is incomplete",
                "the simulation stored nothing; {} log lines could not be written ({}): its log "
                "is incomplete",
                failedLogLines, failedLogLines, first(firstFailedLogLine));
  if (failedLogLines > 0)
    return trnf(
        lang, "results stored; {} log line could not be written ({}): the run's log is incomplete",
        "results stored; {} log lines could not be written ({}): the run's log is incomplete",
        failedLogLines, failedLogLines, first(firstFailedLogLine));
  // A simulation stores nothing: its failures never say results are stored.
  if (!outputFailure.empty() && simulation)
    return trf(lang,
               "{}; the simulation stored nothing; make room or choose another output folder and "
               "run it again",
               outputFailure);
  if (!outputFailure.empty())
    return trnf(lang,
                "{}; the results of the {} employee calculated are stored in the database; make "
                "room or choose another output folder and run it again",
                "{}; the results of the {} employees calculated are stored in the database; make "
                "room or choose another output folder and run it again",
                calculated, outputFailure, calculated);
  if (!fileFailures.empty()) return trf(lang, "{}; see {}", fileFailures.front(), hint);
  if (!historyFailure.empty()) return historyFailure;
  return {};
}

namespace {

// A real run of a semester a stored run covers is refused (the settings are
// applied: the concept and the period are the run's), before anything else
// is asked of the database; the run's record decides it again at its start.
Status semesterOpen(Connection& db, const Run& r, long long approves, const Lang& lang,
                    bool& closed) {
  Status st;
  if (!history::historyTablesExist(db, st)) return Status::success();
  // An approval of a simulation decided meanwhile is told so first.
  if (approves != 0) {
    Status decided = history::stillUndecided(db, approves, lang);
    if (!decided.ok()) return decided;
  }
  const history::RunRecord planned = history::describeRun(r, {});
  std::optional<history::RunRecord> stored = history::storedSemester(
      db, planned.conceptCode, planned.periodFrom, planned.periodTo, st);
  if (!st.ok()) return Status::error(trf(lang, "cannot read the history: {}", st.text));
  closed = stored.has_value();
  if (stored) return Status::error(history::semesterClosedText(*stored, lang));
  return Status::success();
}

// What a run that commits once is asked at its end (`simulated`: the
// results of the simulation it approves).
void prepareOneCommit(Run& r, const RunSettings& s,
                      const std::vector<history::PercentChange>& simulated,
                      history::RunRecorder& recorder) {
  if (s.approves != 0) {
    const history::Who approver{s.recordedUser.empty() ? s.user : s.recordedUser, s.origin};
    recorder.approves(s.approves, simulated, approver, s.approvalComment);
  }
  if (s.confirmStore)
    recorder.confirmWith(
        [ask = s.confirmStore](const history::Summary& sum) { return ask(sum.updated); });
  if (s.approves != 0 || s.confirmStore) commitOnlyAtEnd(r);
}

}  // namespace

RunOutcome launchRun(Connection& db, const RunSettings& settings, Ui* ui, const RunHooks& hooks) {
  RunOutcome out;
  out.lang = settings.lang;
  out.simulation = settings.simulate;
  // A simulation reads everything and writes only its log lines.
  LogOnlyConnection guard(db);
  Run r;
  r.db = settings.simulate ? static_cast<Connection*>(&guard) : &db;
  r.ui = ui;
  r.watch = hooks.watch;
  if (r.watch != nullptr) r.watch->begin();
  attachHost(r);
  // The run's record in the history (over the real connection), before the
  // first employee; every employee it updates gets its line in the update's
  // transaction.
  std::unique_ptr<history::RunRecorder> recorder;
  try {
    out.setup = applySettings(r, settings);
    // An explanation run writes nothing but its log lines.
    if (out.setup.ok() && !settings.explain) out.setup = checkWritable(db, settings.lang);
    const bool stores = settings.record && !settings.explain && !settings.simulate;
    if (out.setup.ok() && stores && !settings.again) out.setup = semesterOpen(db, r, settings.approves, settings.lang, out.semesterClosed);
    std::vector<history::PercentChange> simulated;
    if (out.setup.ok() && stores && settings.approves != 0) {
      Status st;
      simulated = history::simulatedResults(db, settings.approves, st);
      if (!st.ok()) out.setup = Status::error(trf(settings.lang, "cannot read the history: {}", st.text));
    }
    if (out.setup.ok() && hooks.mayStart) out.setup = hooks.mayStart(r);
    if (out.setup.ok() && settings.record && !settings.explain) {
      const history::Who who{settings.recordedUser.empty() ? settings.user : settings.recordedUser,
                             settings.origin};
      // A real run that stores claims its semester as its row is recorded:
      // the check above is the quick answer, this one decides against runs
      // started at the same moment.
      history::SemesterClaim claim;
      claim.check = stores && !settings.again;
      claim.approves = settings.approves;
      claim.waiting = [&settings, watch = r.watch](const std::string& text) {
        if (settings.notice) settings.notice(text);
        if (watch != nullptr) watch->line(text);
      };
      recorder = history::RunRecorder::start(db, settings.dbName, history::describeRun(r, who),
                                             settings.lang, out.setup, &claim);
      if (claim.closed) out.semesterClosed = true;
      if (recorder) {
        recorder->attach(r);
        out.runId = recorder->id();
        if (stores) prepareOneCommit(r, settings, simulated, *recorder);
        // The workbook and the report show the history's summary of changes.
        r.changeSummary = [rec = recorder.get(), simulation = settings.simulate]() {
          return summaryRows(rec->summary(), simulation);
        };
        // Who signs the report and the workbook, from the history.
        r.signatures = signaturesOf(db, r, settings, who.user);
      }
    }
    if (!out.setup.ok()) {
      abandonWrites(r);
      return out;
    }
    // What the run keeps of its employees for the files made after it.
    RunResults kept;
    kept.keepDetails = settings.reportAfterRun && isWebRun(r);
    if (hooks.beforeRun) hooks.beforeRun(r);
    if (!settings.explain) {
      // What runs killed earlier left half-written in the output folder.
      removeStaleTemporaries(settings.outDir);
      if (!settings.tmpfile.empty())
        removeStaleTemporaries(std::filesystem::path(settings.tmpfile).parent_path().string());
    }
    SRFS4(r, kept);
    finishWrites(r);
    if (kept.keepDetails) announceResults(r, settings, recorder.get(), out, hooks);
    if (kept.keepDetails) writeReportAfter(r, kept);
    if (hooks.afterRun) hooks.afterRun(r);
  } catch (const std::exception& e) {
    // The driver's closing has run; what was committed before stays.
    abandonWrites(r);
    out.stopped = e.what();
  }
  judge(r, settings, recorder.get(), out);
  if (!settings.explain) renameUnfinished(r, out);
  if (recorder) {
    out.refusedAtEnd = recorder->refusal();
    out.declined = recorder->declined();
    out.differing = recorder->differing();
  }
  if (recorder) {
    // The history keeps the run's outcome and summary; a failed run keeps
    // the one line that says why.
    const std::string why = out.failure();
    if (r.watch != nullptr) r.watch->enter(RunProgress::Phase::History);
    Status ended;
    out.summary = recorder->finish(r, why.empty() ? history::kDone : history::kFailed, why, ended);
    if (!ended.ok()) out.historyFailure = ended.text;
  }
  return out;
}

}  // namespace srfs4
