// What an employee held just before the run's writes, read inside the run's
// write transaction ahead of them: the history's "before". The read ahead
// of the batch may be older than another run's or a person's change that
// was committed since; a "before" taken from it would not be the previous
// change's "after", and undoing the run would put back a value that was no
// longer there. On SQLite the write transaction holds the file's write lock
// from its start (BEGIN IMMEDIATE), so a read inside it sees every commit
// and nothing can come in between. On PostgreSQL the employees' rows are
// locked first (FOR UPDATE, in the order of their codes, as the runs write
// them): a run that wrote them and has not committed is waited for, and
// no other run writes them until this one commits; the variables are read
// by a statement of their own after the lock, so that it sees what the run
// waited for.
#include <map>
#include <set>

#include "core/text.h"
#include "host/host_internal.h"

namespace srfs4::hostimpl {

namespace {

// Codes per statement: well within both backends' limits of bound values.
constexpr std::size_t kCodesPerRead = 256;

std::string placeholders(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "?" : ", ?";
  return text;
}

// The records of `codes`: PORC_RET and PROCEDIMTO into each one's writes.
Status readRecords(Connection& db, const std::vector<std::string>& codes,
                   const std::map<std::string, std::vector<EmployeeWrites*>>& owners) {
  const bool pg = db.backend() == "postgresql";
  for (std::size_t from = 0; from < codes.size(); from += kCodesPerRead) {
    const std::size_t n = std::min(kCodesPerRead, codes.size() - from);
    std::vector<Param> params;
    for (std::size_t i = 0; i < n; ++i) params.push_back(Param::of(codes[from + i]));
    Status st;
    auto cur = db.selectFixed("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP WHERE EMPLEADO IN (" +
                                  placeholders(n) + ")" +
                                  (pg ? " ORDER BY EMPLEADO FOR UPDATE" : ""),
                              params, st);
    while (cur && cur->next(st)) {
      auto it = owners.find(clip(cur->text(0)));
      if (it == owners.end()) continue;
      for (EmployeeWrites* w : it->second) {
        w->percentBefore = cur->real(1);
        w->procedureBefore = clip(cur->text(2));
      }
    }
    if (!st.ok()) return st;
  }
  return Status::success();
}

// The variables: for each name, the value each employee holds (none: the
// run's write creates it).
Status readVariables(Connection& db,
                     const std::map<std::string, std::map<std::string, EmployeeWrites*>>& wanted) {
  for (const auto& [variable, byCode] : wanted) {
    std::vector<std::string> codes;
    for (const auto& [code, w] : byCode) {
      w->valueBefore.reset();
      codes.push_back(code);
    }
    for (std::size_t from = 0; from < codes.size(); from += kCodesPerRead) {
      const std::size_t n = std::min(kCodesPerRead, codes.size() - from);
      std::vector<Param> params{Param::of(variable)};
      for (std::size_t i = 0; i < n; ++i) params.push_back(Param::of(codes[from + i]));
      Status st;
      auto cur = db.selectFixed("SELECT EMPLEADO, VALOR FROM EMV WHERE VARIABLE = ? AND EMPLEADO IN (" +
                                    placeholders(n) + ")",
                                params, st);
      while (cur && cur->next(st)) {
        auto it = byCode.find(clip(cur->text(0)));
        if (it != byCode.end()) it->second->valueBefore = cur->isNull(1) ? "" : cur->text(1);
      }
      if (!st.ok()) return st;
    }
  }
  return Status::success();
}

}  // namespace

Status readBefore(Run& r, const std::vector<QueuedWrite>& meta, std::size_t from, std::size_t to) {
  HostSession& s = session(r);
  if (s.observer == nullptr || !s.observer->keepsBefore() || r.db == nullptr) return Status::success();
  std::map<std::string, std::vector<EmployeeWrites*>> records;
  std::vector<std::string> codes;
  std::map<std::string, std::map<std::string, EmployeeWrites*>> variables;
  for (std::size_t i = from; i < to && i < meta.size(); ++i) {
    const QueuedWrite& m = meta[i];
    if (m.kind == QueuedWrite::Kind::LogLine) continue;
    EmployeeWrites* w = writesOf(s, m.employee);
    if (w == nullptr) continue;
    if (!w->beforeRead) {
      w->beforeRead = true;
      auto [it, added] = records.try_emplace(w->employee);
      if (added) codes.push_back(w->employee);
      it->second.push_back(w);
    }
    if (m.kind == QueuedWrite::Kind::Variable && !w->valueBeforeRead) {
      w->valueBeforeRead = true;
      variables[w->variable][w->employee] = w;
    }
  }
  if (codes.empty() && variables.empty()) return Status::success();
  std::sort(codes.begin(), codes.end());
  Status st = readRecords(*r.db, codes, records);
  if (st.ok()) st = readVariables(*r.db, variables);
  if (!st.ok()) {
    st.text = "what the employees held before the run's writes could not be read: " + st.text;
    st.table = "SRFS4_CHANGE";
  }
  return st;
}

}  // namespace srfs4::hostimpl
