// srfs4 explain: an explanation run of SRFS4 for one employee (traced,
// nothing updated, no export file left behind) and the explanation of its
// figures on the terminal.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "explain/explain.h"
#include "explain/explain_capture.h"
#include "explain/support_pdf.h"
#include "cli/run_command.h"
#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "pass/pass.h"
#include "run/export_file.h"
#include "run/launcher.h"
#include "step/trace_log.h"

namespace srfs4::app {

namespace {

// A folder of its own for the run's outputs, removed with everything in it:
// the run never writes over the export file of a normal run.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    std::string base = (std::filesystem::temp_directory_path(ec) / "srfs4-explain-XXXXXX").string();
    if (ec) base = "/tmp/srfs4-explain-XXXXXX";
    if (::mkdtemp(base.data()) != nullptr) path_ = base;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

struct ExplainOptions {
  std::string db;
  std::string conceptCode;
  std::string from, to;
  std::string year;
  std::string employee;
  bool raw = false;
  bool technical = false;
  std::string pdf;  // the support as a PDF, besides the text
  Lang lang = Lang::english();
};

int explainCommand(const ExplainOptions& o) {
  const Lang& lang = o.lang;
  ExplainRequest req;
  req.lang = lang;
  std::string error;
  if (!readPeriodOptions(o.from, o.to, o.year, req.from, req.to, error, lang)) return fail(error);
  if (blank(o.employee)) return fail(tr(lang, "--employee names no employee"));

  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  if (refuseNotUtf8Code("--concept", o.conceptCode, *db, lang) != kExitOk) return kExitUsage;
  if (refuseNotUtf8Code("--employee", o.employee, *db, lang) != kExitOk) return kExitUsage;
  if (refuseMissingPeriod(o.from, o.to, *db, lang) != kExitOk) return kExitUsage;

  req.conceptCode = o.conceptCode;
  req.year = o.year;
  req.employee = clip(o.employee);
  req.raw = o.raw;
  req.technical = o.technical;
  Explanation e = explainEmployeeRun(*db, req);
  if (!e.status.ok()) return fail(e.status.text);
  // Names, codes and the trace lines are texts of the database: their
  // control characters are shown, not obeyed by the terminal.
  std::cout << escapeControlsByLine(e.text);
  if (!o.pdf.empty()) {
    Status st = writeSupportPdf(o.pdf, {&e.support}, lang);
    if (!st.ok()) return fail(st.text);
    std::cout << trf(lang, "support: {}", o.pdf) << "\n";
  }
  return kExitOk;
}

// The support and the text asked for, while the run's state is there.
void finishExplanation(const ExplainRequest& request, Explanation& e, Run& r) {
  e.support = supportOf(request, e, r);
  e.text = request.technical || request.raw ? explanationText(request, e, r) : supportText(e.support);
}

}  // namespace

Explanation explainEmployeeRun(Connection& db, const ExplainRequest& request) {
  Explanation e;
  const std::string code = clip(request.employee);

  // The employee as the host holds it, before the run.
  {
    Status st;
    auto cur = db.select("SELECT EMPLEADO, PORC_RET FROM EMP WHERE RTRIM(EMPLEADO) = ?",
                         {Param::of(code)}, st);
    if (!cur || !cur->next(st)) {
      e.status = st.ok()
                     ? Status::error(trf(request.lang, "no employee '{}' in the table EMP", code))
                     : st;
      return e;
    }
    e.previousPercent = request.previousPercent.value_or(cur->real(1));
  }

  TempFolder folder;
  if (folder.path().empty()) {
    e.status =
        Status::error(tr(request.lang, "cannot create a temporary folder for the explanation run"));
    return e;
  }

  ExplainConnection cx(db);
  RunSettings s;
  s.conceptCode = request.conceptCode;
  s.from = request.from;
  s.to = request.to;
  s.year = request.year;
  s.employees = {code};
  s.user = request.user;
  s.outDir = folder.path();
  s.web = true;
  s.explain = true;
  s.lang = request.lang;
  RunHooks hooks;
  // The run's lines stay in the log, between these two.
  hooks.beforeRun = [&](Run& r) {
    // The one employee is traced: the run's parameter cache answers its
    // code for "RetDebugEmp", whatever PAR holds.
    setRunParameter(r, r.CPT.Concepto, "RetDebugEmp", code);
    addRRU(r, line(" EXPLICACION srfs4 explain Empleado ", code,
                   " : corrida de explicacion, no se actualiza nada "));
    cx.rru.clear();
  };
  hooks.afterRun = [&](Run& r) {
    e.lines = cx.rru;
    addRRU(r, line(" FIN EXPLICACION srfs4 explain Empleado ", code));
    finishWrites(r);
    e.calculated = r.wb.employeeCounter > 0;
    e.skip = skipReasonOf(r, e.calculated);
    e.wouldStore = e.calculated && r.decisions.updated;
    e.blockedWrites = cx.blocked;
    if (!e.calculated) {
      if (e.skip == SkipReason::NotSelected) e.notSelectedWhy = outsideSelection(r, code, request.lang);
      finishExplanation(request, e, r);
      return;
    }
    e.newPercent = unpicture(r.RPT.RFTE_ACT, "n7.2");
    // The export line of this employee, written by the export step itself
    // into the run's own folder and read back.
    r.exportPath = folder.path() + "/export.txt";
    std::unique_ptr<ExportFile> file = createExportFile(r);
    writeExportHeader(*file);
    writeExportLine(*file, r);
    closeExportFile(r, file);
    std::vector<std::string> lines = fileLines(r.exportPath);
    if (lines.size() >= 2) {
      e.exportHeader = lines[0];
      e.exportLine = lines[1];
    }
    finishWrites(r);
    finishExplanation(request, e, r);
  };
  const RunOutcome out = launchRun(cx, s, nullptr, hooks);
  if (!out.ok()) {
    e.status = out.setup.ok() ? Status::error(out.failure()) : out.setup;
    return e;
  }
  return e;
}

void addExplainCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<ExplainOptions>();
  CLI::App* cmd = app.add_subcommand(
      "explain",
      tr(lang, "explain one employee's recalculation (an explanation run: nothing updated)"));
  addPeriodOptions(*cmd, o->db, o->conceptCode, o->from, o->to, o->year, lang);
  cmd->add_option("--employee", o->employee, tr(lang, "the employee's code (EMP.EMPLEADO)"))
      ->required();
  cmd->add_flag("--technical", o->technical,
                tr(lang, "the procedure's own names and figures instead of plain words"));
  cmd->add_option("--pdf", o->pdf,
                  tr(lang, "also write the support of the calculation to this PDF file"));
  cmd->add_flag("--raw", o->raw,
                tr(lang, "the technical explanation with each step's own trace lines"));
  cmd->callback([o, lang, &action]() {
    o->lang = lang;
    action = [o]() { return explainCommand(*o); };
  });
}

}  // namespace srfs4::app
