// The export lines of a stored run (see run_figures.h).
#include "history/run_figures.h"

#include <algorithm>
#include <fstream>

#include "core/export_line.h"
#include "core/text.h"

namespace srfs4::history {

namespace {

// Rows go out in groups of this size: 1,200 employees become batches of 500 and 500 inside the
// loop, then 200 from the final call in storeRunFigures.
constexpr std::size_t kWritesPerBatch = 500;

const char* const kInsert = "INSERT INTO SRFS4_FIGURES (RUN_ID, PLACE, EMPLEADO, EXPORT_LINE) VALUES (?, ?, ?, ?)";

// Empties `writes` whatever the outcome, so the caller refills the same vector. An empty batch
// succeeds without reaching the database, which covers a file whose line count is an exact
// multiple of the batch size.
Status sent(Connection& db, std::vector<Write>& writes) {
  if (writes.empty()) return Status::success();
  std::vector<WriteResult> res = db.executeBatch(writes);
  writes.clear();
  if (res.empty()) return Status::error("SRFS4_FIGURES: no answer");
  return res.back().status;
}

}  // namespace

Status storeRunFigures(Connection& db, long long runId, const std::string& exportPath) {
  std::ifstream in(exportPath, std::ios::binary);
  if (!in) return Status::success();
  std::string line;
  bool header = true;
  long long place = 0;
  std::vector<Write> writes;
  writes.reserve(kWritesPerBatch);
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so getline leaves the CR of a CR LF ending on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line is dropped whatever it holds. Blank lines are dropped too and use up no place
    // number.
    if (header || line.empty()) {
      header = false;
      continue;
    }
    // The employee's code is the line's first field.
    const std::string code(trimmedField(exportField(line, 0)));
    // Places start at 1 and follow the file's order, which runFigures relies on to give the lines
    // back as written.
    writes.push_back(
        {kInsert, {Param::of(runId), Param::of(++place), Param::of(code), Param::of(line)}});
    if (writes.size() == kWritesPerBatch) {
      Status st = sent(db, writes);
      if (!st.ok()) return st;
    }
  }
  return sent(db, writes);
}

// Rows read before a failure stay in the result, so check `st` before taking a short or empty list
// as complete.
std::vector<RecordedFigures> runFigures(Connection& db, long long runId, Status& st) {
  std::vector<RecordedFigures> out;
  auto cur = db.selectFixed(
      "SELECT EMPLEADO, EXPORT_LINE FROM SRFS4_FIGURES WHERE RUN_ID = ? ORDER BY PLACE",
      {Param::of(runId)}, st);
  while (cur && cur->next(st)) out.push_back({clip(cur->text(0)), cur->text(1)});
  return out;
}

// The map holds one line a run: if a run had two rows for the employee, the one read last would
// stay.
std::map<long long, std::string> employeeFigures(Connection& db, const std::string& employee,
                                                 Status& st) {
  std::map<long long, std::string> out;
  auto cur = db.selectFixed("SELECT RUN_ID, EXPORT_LINE FROM SRFS4_FIGURES WHERE EMPLEADO = ?",
                            {Param::of(clip(employee))}, st);
  while (cur && cur->next(st)) out[static_cast<long long>(cur->real(0))] = cur->text(1);
  return out;
}

std::vector<RecordedSkip> runSkips(Connection& db, long long runId, Status& st) {
  std::vector<RecordedSkip> out;
  auto cur = db.selectFixed(
      "SELECT EMPLEADO, SKIP_RULE, DETAIL FROM SRFS4_SKIP WHERE RUN_ID = ? ORDER BY EMPLEADO",
      {Param::of(runId)}, st);
  while (cur && cur->next(st)) {
    RecordedSkip s;
    s.employee = clip(cur->text(0));
    // A rule code that is not recognised is reported as Omission::Error, so the employee still
    // appears in the list.
    s.rule = omissionOfCode(clip(cur->text(1))).value_or(Omission::Error);
    if (!cur->isNull(2)) s.data = skipDataOfText(cur->text(2));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace srfs4::history
