// The supports of one explanation pass (see support_pass.h).
#include "explain/support_pass.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "core/picture.h"
#include "core/result_sink.h"
#include "core/text.h"
#include "explain/explain_capture.h"
#include "host/host.h"
#include "run/export_file.h"
#include "run/launcher.h"
#include "step/trace_log.h"

namespace srfs4::app {

namespace {

// A folder of its own for the run's outputs, removed with everything in it:
// the pass never writes over the export file of a normal run.
class PassFolder {
 public:
  PassFolder() {
    std::error_code ec;
    std::string base = (std::filesystem::temp_directory_path(ec) / "srfs4-support-XXXXXX").string();
    if (ec) base = "/tmp/srfs4-support-XXXXXX";
    if (::mkdtemp(base.data()) != nullptr) path_ = base;
  }
  ~PassFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  PassFolder(const PassFolder&) = delete;
  PassFolder& operator=(const PassFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The sink that makes each employee's support as the pass finishes it: the
// figures an explanation of that employee alone reads after its run.
class SupportSink : public ResultSink {
 public:
  SupportSink(Run& r, const SupportPassRequest& q, const std::function<void(PassedEmployee&)>& each)
      : run_(r), q_(q), each_(each), header_(exportHeaderLine()) {}

  void calculated(const Run& r) override {
    // Before the result step stores the new percentage in the record.
    previous_ = r.EMP.Porc_Ret;
    line_ = exportLineOf(r);
    seen_ = true;
  }

  void finished(const EmployeeOutcome& o) override {
    PassedEmployee p;
    p.employee = clip(run_.EMP.EMPLEADO);
    p.calculated = o.calculated && seen_;
    p.run = &run_;
    Explanation e;
    e.calculated = p.calculated;
    e.skip = skipReasonOf(run_, p.calculated);
    p.skip = e.skip;
    if (p.calculated) {
      std::optional<double> before;
      if (q_.previousPercent) before = q_.previousPercent(p.employee);
      e.previousPercent = before.value_or(previous_);
      e.newPercent = unpicture(run_.RPT.RFTE_ACT, "n7.2");
      e.wouldStore = o.updated;
      e.exportHeader = header_;
      e.exportLine = line_;
      p.exportLine = line_;
    }
    ExplainRequest request;
    request.conceptCode = q_.conceptCode;
    request.from = q_.from;
    request.to = q_.to;
    request.year = q_.year;
    request.employee = p.employee;
    request.lang = q_.lang;
    p.support = supportOf(request, e, run_);
    seen_ = false;
    line_.clear();
    each_(p);
  }

 private:
  Run& run_;
  const SupportPassRequest& q_;
  const std::function<void(PassedEmployee&)>& each_;
  const std::string header_;
  std::string line_;
  double previous_ = 0;
  bool seen_ = false;
};

}  // namespace

SupportPassOutcome supportPass(Connection& db, const SupportPassRequest& q,
                               const std::function<void(PassedEmployee&)>& each) {
  SupportPassOutcome out;
  PassFolder folder;
  if (folder.path().empty()) {
    out.status =
        Status::error(tr(q.lang, "cannot create a temporary folder for the explanation run"));
    return out;
  }
  ExplainConnection cx(db);
  cx.keepLines = false;
  RunSettings s;
  s.conceptCode = q.conceptCode;
  s.from = q.from;
  s.to = q.to;
  s.year = q.year;
  s.filter = q.filter;
  s.employees = q.employees;
  s.user = q.user;
  s.outDir = folder.path();
  s.web = true;
  s.explain = true;
  s.lang = q.lang;
  const std::string mark = q.mark.empty() ? std::string("srfs4 support") : q.mark;
  // The sink outlives the run; it is taken off the run's list at its end.
  std::optional<SupportSink> sink;
  RunHooks hooks;
  hooks.beforeRun = [&](Run& r) {
    addRRU(r, line(" EXPLICACION ", mark, " : corrida de explicacion, no se actualiza nada "));
    sink.emplace(r, q, each);
    r.sinks.push_back(&*sink);
  };
  hooks.afterRun = [&](Run& r) {
    std::erase(r.sinks, static_cast<ResultSink*>(&*sink));
    addRRU(r, line(" FIN EXPLICACION ", mark));
    finishWrites(r);
    // The run's own values, without an employee's.
    Explanation none;
    none.skip = SkipReason::NotSelected;
    ExplainRequest request;
    request.conceptCode = q.conceptCode;
    request.from = q.from;
    request.to = q.to;
    request.year = q.year;
    request.lang = q.lang;
    out.runValues = supportOf(request, none, r);
    out.runValues.skip.clear();
    out.runValues.name.clear();
    out.runValues.hired.clear();
  };
  const RunOutcome ro = launchRun(cx, s, nullptr, hooks);
  out.read = ro.selected;
  if (!ro.ok()) out.status = ro.setup.ok() ? Status::error(ro.failure()) : ro.setup;
  return out;
}

}  // namespace srfs4::app
