// The host data module: SQL statements on tables and their rows, keyed
// reads, adds and puts of the run's records, the log tables, and the batched
// write transaction. Every operation leaves its outcome in r.err.
#include <cmath>
#include <stdexcept>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "host/host_internal.h"

namespace srfs4 {
namespace hostimpl {

HostSession& session(Run& r) {
  if (!r.host) r.host = std::make_unique<HostSession>(r.db);
  return *r.host;
}

bool haveDb(Run& r, const char* table) {
  if (r.db) return true;
  r.err = Status::error("no database is open", kNoDatabase, table);
  return false;
}

int32_t dayOfText(std::string_view text) {
  if (blank(text)) return 0;
  std::optional<int32_t> day = parseIsoDate(text);
  return day ? *day : 0;
}

// Counts a write that did not reach the database; a log line is also
// counted apart, so that the run's end can tell lost lines from lost results.
void noteFailedWrite(Run& r, const Status& st, bool logLine = false) {
  HostSession& s = session(r);
  if (s.failedWrites++ == 0) s.firstFailedWrite = st;
  if (logLine) {
    if (s.failedLogLines++ == 0) s.firstFailedLogLine = st;
  } else if (s.firstFailedResult.ok()) {
    s.firstFailedResult = st;
  }
}

// True (and counted) when the database has rolled back the run's open
// transaction by itself (a full disk, an I/O error, a trigger's ROLLBACK):
// what was written since the last commit is gone; the next write opens a
// new transaction instead of writing outside any.
bool transactionLost(Run& r) {
  HostSession& s = session(r);
  if (!s.writing || r.db == nullptr || r.db->inTransaction()) return false;
  s.writing = false;
  s.employeesInBatch = 0;
  noteFailedWrite(r, Status::error("the database rolled back the run's open transaction; the "
                                   "writes since the last commit are lost"));
  return true;
}

bool beginWrite(Run& r, const char* table) {
  if (!haveDb(r, table)) return false;
  HostSession& s = session(r);
  transactionLost(r);
  if (s.writing || r.db->inTransaction()) return true;
  Status st = r.db->begin();
  if (!st.ok()) {
    st.table = table;
    r.err = st;
    failIfLost(r);
    return false;
  }
  s.writing = true;
  s.employeesInBatch = 0;
  s.batchStart = std::chrono::steady_clock::now();
  return true;
}

void failIfLost(Run& r) {
  if (r.err.ok() || r.err.number != kConnectionLost) return;
  const std::string where = r.db ? " (" + r.db->describe() + ")" : std::string();
  throw std::runtime_error("the connection to the database was lost during the run" + where + ": " +
                           r.err.text +
                           "; the employees saved before it stay saved, the others are unchanged");
}

}  // namespace hostimpl

using namespace hostimpl;

// The session never touches the connection when it goes: the connection may
// already be gone. Writes still pending (finishWrites not called) stay in the
// connection's open transaction, which closing the connection rolls back.
HostSession::~HostSession() = default;

void RowSet::addCell(std::optional<std::string_view> value) {
  if (value) text.append(*value);
  ends.push_back(static_cast<uint32_t>(text.size()));
  nulls.push_back(!value);
}

std::optional<std::string_view> RowSet::cell(std::size_t row, std::size_t column) const {
  std::size_t i = row * names.size() + column;
  if (nulls[i]) return std::nullopt;
  std::size_t begin = i == 0 ? 0 : ends[i - 1];
  return std::string_view(text).substr(begin, ends[i] - begin);
}

int RowSet::find(std::string_view column) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (sameTextUpper(names[i], column)) return static_cast<int>(i);
  return -1;
}

namespace {

const char* tableName(Table t) {
  switch (t) {
    case Table::EMP:
      return "EMP";
    case Table::EMR:
      return "EMR";
    case Table::PRF:
      return "PRF";
  }
  return "";
}

RowSet& rowsOf(HostSession& s, Table t) {
  switch (t) {
    case Table::EMP:
      return s.empRows;
    case Table::EMR:
      return s.emrRows;
    case Table::PRF:
      return s.prfRows;
  }
  return s.empRows;
}

// The text of a column of the current row ("" when absent or NULL).
std::string field(const RowSet& rows, std::size_t row, std::string_view column,
                  bool* present = nullptr) {
  int i = rows.find(column);
  if (present) *present = i >= 0;
  if (i < 0) return {};
  auto value = rows.cell(row, static_cast<std::size_t>(i));
  return value ? std::string(*value) : std::string();
}

// A write that failed (r.err says why): counted, also when its failure took
// the open transaction with it. Always false, for the caller to return.
bool failed(Run& r, bool logLine = false) {
  transactionLost(r);
  noteFailedWrite(r, r.err, logLine);
  return false;
}

// The employee code as the host's keys take it.
std::string employeeKey(const Run& r) { return clip(r.EMP.EMPLEADO); }

// The health variable of the current employee was written: its value before
// (nullopt when the write created it) and after, for the run's observer.
void noteVariableWritten(Run& r, std::optional<std::string> before) {
  EmployeeWrites& w = session(r).pending;
  if (!w.variableWritten) w.valueBefore = std::move(before);  // the first value the run found
  w.variableWritten = true;
  w.variable = clip(r.EMV.VARIABLE);
  w.valueAfter = clip(cutText(r.EMV.VALOR, 255));
}

}  // namespace

void attachHost(Run& r) {
  r.host = std::make_unique<HostSession>(r.db);
  r.err = Status::success();
}

void checkCondition(Run& r, Table table, const std::string& condition) {
  if (!haveDb(r, tableName(table))) return;
  // The condition alone after WHERE: a text that closes the procedure's
  // parentheses (") OR (1") or goes on with a statement of its own
  // (") UNION SELECT ...") does not compile here. LIMIT 0 on a line of its
  // own, so that a trailing "--" comment cannot hide it: nothing is read.
  const std::string name = tableName(table);
  Status st;
  auto cur = r.db->select(
      "SELECT " + name + ".* FROM " + name + " WHERE " + condition + "\nLIMIT 0", {}, st);
  while (cur && cur->next(st)) {
  }
  if (!st.ok()) {
    st.text = "the filter is not one condition on " + name + ": " + st.text;
    st.table = name;
    r.err = st;
    failIfLost(r);
    return;
  }
  r.err = Status::success();
}

void observeEmployees(Run& r, EmployeeObserver* observer) { session(r).observer = observer; }

void setSql(Run& r, Table table, const std::string& statement) {
  HostSession& s = session(r);
  RowSet& rows = rowsOf(s, table);
  rows.clear();
  if (!haveDb(r, tableName(table))) return;
  Status st;
  auto cur = r.db->select(clip(statement), {}, st);
  if (!cur) {
    st.table = tableName(table);
    r.err = st;
    failIfLost(r);
    return;
  }
  for (int c = 0; c < cur->columns(); ++c) rows.names.push_back(cur->name(c));
  while (cur->next(st)) {
    for (int c = 0; c < cur->columns(); ++c) {
      if (cur->isNull(c)) {
        rows.addCell(std::nullopt);
      } else {
        rows.addCell(cur->text(c));
      }
    }
  }
  if (!st.ok()) {
    rows.clear();
    st.table = tableName(table);
    r.err = st;
    failIfLost(r);
    return;
  }
  rows.active = true;
  r.err = Status::success();
}

bool fetchNext(Run& r, Table table) {
  HostSession& s = session(r);
  RowSet& rows = rowsOf(s, table);
  if (!rows.active) {
    r.err = Status::error("no SQL statement is set on the table", 33, tableName(table));
    return false;
  }
  if (rows.next >= rows.rowCount()) {
    r.err = Status::success();
    return false;
  }
  const std::size_t row = rows.next++;
  switch (table) {
    case Table::EMP: {
      int i = rows.find("EMPLEADO");
      if (i < 0) i = 0;
      auto code = rows.names.empty() ? std::nullopt : rows.cell(row, static_cast<std::size_t>(i));
      r.EMP.EMPLEADO = padded(clip(code ? *code : std::string_view()), 20);
      break;
    }
    case Table::EMR:
      r.EMR.F_Antiguedad = dayOfText(field(rows, row, "F_ANTIGUEDAD"));
      r.EMR.F_Retiro = dayOfText(field(rows, row, "F_RETIRO"));
      break;
    case Table::PRF: {
      // Only the policy record's own columns; the PRF: parameters beside
      // them are not touched.
      bool has = false;
      std::string v = field(rows, row, "CLASE_TIMP", &has);
      if (has) r.PRF.Clase_TImp = clip(v);
      v = field(rows, row, "VRB_SLD", &has);
      if (has) r.PRF.Vrb_Sld = toShort(textToReal(v));
      v = field(rows, row, "N_VAR_TRAB", &has);
      if (has) r.PRF.N_Var_Trab = toShort(textToReal(v));
      v = field(rows, row, "PRC_OBL", &has);
      if (has) r.PRF.Prc_Obl = textToReal(v);
      v = field(rows, row, "EXN_SEM", &has);
      if (has) r.PRF.Exn_Sem = textToReal(v);
      break;
    }
  }
  r.err = Status::success();
  return true;
}

bool getEMP(Run& r) {
  if (!haveDb(r, "EMP")) return false;
  Status st;
  auto cur = r.db->select(
      "SELECT EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, TIPO_NOMINA, "
      "CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST FROM EMP WHERE EMPLEADO = ?",
      {Param::of(employeeKey(r))}, st);
  if (cur && cur->next(st)) {
    EMP_Record& e = r.EMP;
    e.EMPLEADO = padded(clip(cur->text(0)), 20);
    e.Apellidos = clip(cur->text(1));
    e.Nombres = clip(cur->text(2));
    e.F_ANTIGUEDAD = dayOfText(cur->text(3));
    e.Procedimto = fixed(cur->text(4), 1);
    e.Porc_Ret = cur->real(5);
    e.Tipo_Nomina = padded(clip(cur->text(6)), 5);
    e.Clave_Acum = clip(cur->text(7));
    e.Cod_Aux = padded(clip(cur->text(8)), 20);
    e.Rel_Laboral = clip(cur->text(9));
    e.Fact_Prest = cur->real(10);
    // The record as read is what the employee's history keeps as "before".
    HostSession& s = session(r);
    s.pending = EmployeeWrites{};
    s.pending.employee = clip(e.EMPLEADO);
    s.pending.percentBefore = e.Porc_Ret;
    s.pending.procedureBefore = clip(e.Procedimto);
    s.variableRead.reset();
    r.err = Status::success();
    return true;
  }
  r.err = st.ok() ? Status::error("record not found: employee " + employeeKey(r), kRecordNotFound,
                                  "EMP")
                  : Status::error(st.text, st.number, "EMP");
  failIfLost(r);
  return false;
}

bool putEMPResult(Run& r) {
  if (r.explainRun) {
    r.err = Status::success();
    return true;
  }
  if (!beginWrite(r, "EMP")) return failed(r);
  Status st = r.db->execute("UPDATE EMP SET PORC_RET = ?, PROCEDIMTO = ? WHERE EMPLEADO = ?",
                            {Param::of(r.EMP.Porc_Ret), Param::of(fixed(r.EMP.Procedimto, 1)),
                             Param::of(employeeKey(r))});
  if (st.ok() && r.db->changes() == 0)
    st = Status::error(
        "record not found: employee " + employeeKey(r) + " was removed by another user",
        kRecordNotFound);
  st.table = st.ok() ? "" : "EMP";
  r.err = st;
  failIfLost(r);
  if (st.ok()) {
    EmployeeWrites& w = session(r).pending;
    w.recordWritten = true;
    w.percentAfter = r.EMP.Porc_Ret;
    w.procedureAfter = clip(fixed(r.EMP.Procedimto, 1));
  }
  // A refused update is a lost result: counted, so that the run's end
  // does not report it as stored.
  return st.ok() || failed(r);
}

bool getTNM(Run& r) {
  if (!haveDb(r, "TNM")) return false;
  Status st;
  auto cur = r.db->select("SELECT TIPO_NOMINA, NOMBRE FROM TNM WHERE TIPO_NOMINA = ?",
                          {Param::of(clip(r.TNM.TIPO_NOMINA))}, st);
  if (cur && cur->next(st)) {
    r.TNM.NOMBRE = clip(cur->text(1));
    r.TNM.loaded = true;
    r.err = Status::success();
    return true;
  }
  r.TNM.loaded = false;
  r.err = st.ok() ? Status::error("record not found: payroll type " + clip(r.TNM.TIPO_NOMINA),
                                  kRecordNotFound, "TNM")
                  : Status::error(st.text, st.number, "TNM");
  failIfLost(r);
  return false;
}

bool getEMV(Run& r) {
  if (!haveDb(r, "EMV")) return false;
  Status st;
  auto cur = r.db->select("SELECT VALOR, COD_AUX FROM EMV WHERE EMPLEADO = ? AND VARIABLE = ?",
                          {Param::of(clip(r.EMV.EMPLEADO)), Param::of(clip(r.EMV.VARIABLE))}, st);
  session(r).variableRead.reset();
  if (cur && cur->next(st)) {
    r.EMV.VALOR = cur->text(0);
    r.EMV.COD_AUX = clip(cur->text(1));
    session(r).variableRead = r.EMV.VALOR;
    r.err = Status::success();
    return true;
  }
  r.err = st.ok() ? Status::error("record not found: employee variable " + clip(r.EMV.EMPLEADO) +
                                      " " + clip(r.EMV.VARIABLE),
                                  kRecordNotFound, "EMV")
                  : Status::error(st.text, st.number, "EMV");
  failIfLost(r);
  return false;
}

bool addEMV(Run& r) {
  if (r.explainRun) {
    r.err = Status::success();
    return true;
  }
  if (!beginWrite(r, "EMV")) return failed(r);
  // One statement that adds or, when another run added the same variable
  // since the get, updates its value (that run's COD_AUX stays, as a put
  // keeps it): two runs over the same employees never fail on the key.
  Status st = r.db->execute(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (EMPLEADO, VARIABLE) DO UPDATE SET VALOR = excluded.VALOR",
      {Param::of(clip(r.EMV.EMPLEADO)), Param::of(clip(r.EMV.VARIABLE)),
       Param::of(clip(cutText(r.EMV.VALOR, 255))), Param::of(clip(r.EMV.COD_AUX))});
  st.table = st.ok() ? "" : "EMV";
  r.err = st;
  if (st.ok()) noteVariableWritten(r, std::nullopt);
  return st.ok() || failed(r);
}

bool putEMV(Run& r) {
  if (r.explainRun) {
    r.err = Status::success();
    return true;
  }
  if (!beginWrite(r, "EMV")) return failed(r);
  Status st =
      r.db->execute("UPDATE EMV SET VALOR = ?, COD_AUX = ? WHERE EMPLEADO = ? AND VARIABLE = ?",
                    {Param::of(clip(cutText(r.EMV.VALOR, 255))), Param::of(clip(r.EMV.COD_AUX)),
                     Param::of(clip(r.EMV.EMPLEADO)), Param::of(clip(r.EMV.VARIABLE))});
  if (st.ok() && r.db->changes() == 0)
    st = Status::error(
        "record not found: employee variable " + clip(r.EMV.EMPLEADO) + " " + clip(r.EMV.VARIABLE),
        kRecordNotFound);
  st.table = st.ok() ? "" : "EMV";
  r.err = st;
  if (st.ok()) noteVariableWritten(r, session(r).variableRead);
  return st.ok() || failed(r);
}

namespace {

bool addLog(Run& r, const char* table, std::string_view text) {
  if (!beginWrite(r, table)) return failed(r, true);
  // The record is a 1,500-character field; trailing blanks are its padding.
  // A line carries texts of the database (names, codes, parameters) that
  // another program may have written in another encoding: what is not UTF-8
  // is stored as U+FFFD, so that every reader of the log can show the line.
  Status st = r.db->execute(std::string("INSERT INTO ") + table + " (LINEA) VALUES (?)",
                            {Param::of(clip(cutText(validUtf8(text), 1500)))});
  st.table = st.ok() ? "" : table;
  r.err = st;
  failIfLost(r);
  return st.ok() || failed(r, true);
}

}  // namespace

bool addRRU(Run& r, std::string_view text) { return addLog(r, "RRU", text); }
bool addRRUI(Run& r, std::string_view text) { return addLog(r, "RRUI", text); }

void openEMR(Run& r) {
  HostSession& s = session(r);
  s.emrOpen = true;
  s.emrRows.clear();
  r.err = Status::success();
}

void closeEMR(Run& r) {
  HostSession& s = session(r);
  s.emrOpen = false;
  s.emrRows.clear();
  r.err = Status::success();
}

bool readVSY(Run& r) {
  if (!haveDb(r, "VSY")) return false;
  Status st;
  auto cur = r.db->select(
      "SELECT SAL_MIN_LEGA, SAL_MIN_EMPR, SAL_MIN_CONV, PORC_SAL_INT, REL_SALIN, EMPRESA "
      "FROM VSY LIMIT 1",
      {}, st);
  if (cur && cur->next(st)) {
    r.VSY.SAL_MIN_LEGA = cur->real(0);
    r.VSY.SAL_MIN_EMPR = cur->real(1);
    r.VSY.SAL_MIN_CONV = cur->real(2);
    r.VSY.Porc_Sal_Int = cur->real(3);
    r.VSY.Rel_SalIn = clip(cur->text(4));
    r.VSY.EMPRESA = clip(cur->text(5));
    r.GLO.EMPRESA = r.VSY.EMPRESA;
    r.err = Status::success();
    return true;
  }
  r.err = st.ok()
              ? Status::error("the system values (table VSY) have no row", kRecordNotFound, "VSY")
              : Status::error(st.text, st.number, "VSY");
  failIfLost(r);
  return false;
}

namespace {

// Commits what is pending; the failure of the commit (the batch is then
// rolled back), or success when nothing was pending.
Status commitPending(Run& r) {
  HostSession& s = session(r);
  transactionLost(r);
  if (!s.writing) return Status::success();
  s.writing = false;
  s.employeesInBatch = 0;
  if (!r.db || !r.db->inTransaction()) return Status::success();
  Status st = r.db->commit();
  if (!st.ok()) {
    r.db->rollback();
    st.text = "the run's changes could not be saved: " + st.text;
    if (s.commitFailure.empty()) s.commitFailure = st.text;
    noteFailedWrite(r, st);
  }
  return st;
}

}  // namespace

void employeeDone(Run& r) {
  HostSession& s = session(r);
  if (s.observer != nullptr) {
    EmployeeWrites writes = std::move(s.pending);
    s.pending = EmployeeWrites{};
    // A transaction the database rolled back by itself took the writes
    // with it (counted already): there is nothing to record.
    transactionLost(r);
    if (writes.any() && r.db != nullptr && s.writing) {
      // The employee's history goes into the transaction of its writes; if
      // it cannot be stored, neither may the writes.
      Status st = s.observer->written(*r.db, writes);
      if (!st.ok()) {
        r.err = st;
        noteFailedWrite(r, st);
        failIfLost(r);
        throw std::runtime_error("the history of employee " + writes.employee +
                                 " could not be stored (" + st.text +
                                 "); the employees saved before stay saved, the others are "
                                 "unchanged");
      }
    }
    s.observer->finished(r);
  }
  if (!s.writing) return;
  if (++s.employeesInBatch < s.employeesPerCommit &&
      std::chrono::steady_clock::now() - s.batchStart < s.batchTime)
    return;
  Status st = commitPending(r);
  if (st.ok()) return;
  // A batch that could not be committed is lost: the run must not go on as
  // if its employees were saved.
  r.err = st;
  failIfLost(r);
  throw std::runtime_error(st.text +
                           "; the employees saved before stay saved, the others are unchanged");
}

void finishWrites(Run& r) {
  Status st = commitPending(r);
  if (!st.ok()) r.err = st;
}

std::string commitFailure(Run& r) { return session(r).commitFailure; }

long failedWrites(Run& r, Status* first) {
  HostSession& s = session(r);
  if (first != nullptr) *first = s.firstFailedWrite;
  return s.failedWrites;
}

long failedLogLines(Run& r, Status* first) {
  HostSession& s = session(r);
  if (first != nullptr) *first = s.firstFailedLogLine;
  return s.failedLogLines;
}

long failedResults(Run& r, Status* first) {
  HostSession& s = session(r);
  if (first != nullptr) *first = s.firstFailedResult;
  return s.failedWrites - s.failedLogLines;
}

void abandonWrites(Run& r) {
  HostSession& s = session(r);
  if (!s.writing) return;
  s.writing = false;
  s.employeesInBatch = 0;
  if (r.db && r.db->inTransaction()) r.db->rollback();
}

}  // namespace srfs4
