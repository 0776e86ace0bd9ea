// The host data module: SQL statements on tables and their rows, keyed
// reads, adds and puts of the run's records, the log tables, and the batched
// write transaction. Every operation leaves its outcome in r.err.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/daynum.h"
#include "core/text.h"
#include "core/trace_format.h"
#include "host/host.h"
#include "host/host_internal.h"

namespace srfs4 {
namespace hostimpl {

HostSession& session(Run& r) {
  if (!r.host) r.host = newHostSession(r.db);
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
void noteFailedWrite(Run& r, const Status& st, bool logLine) {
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
  awaitWrites(r);
  if (!s.writing || r.db == nullptr || r.db->inTransaction()) return false;
  s.writing = false;
  s.employeesInBatch = 0;
  unmarkLostTransaction(s);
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
  s.storedInTransaction.clear();
  if (!s.deferWrites) {
    s.employeesInBatch = 0;
    s.batchStart = std::chrono::steady_clock::now();
  }
  return true;
}

void refuseAmount(Run& r, const std::string& why) {
  HostSession& s = session(r);
  if (s.refusedAmount.empty()) s.refusedAmount = why;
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

// The employee code as the host's keys take it.
std::string employeeKey(const Run& r) { return clip(r.EMP.EMPLEADO); }

// The record of the batch read ahead, when it holds the employee.
PrefetchedEmp* heldRecord(Run& r, const std::string& employee) {
  EmployeePrefetch& p = session(r).prefetch;
  if (!p.emp.loaded) return nullptr;
  auto it = p.emp.rows.find(employee);
  return it == p.emp.rows.end() || it->second.empty() ? nullptr : &it->second.front();
}

// The variable about to be written, as the batch read ahead holds it from
// now on (a later read of it in this run sees the run's value). An add that
// meets a stored row keeps that row's COD_AUX, as its statement does.
void holdVariable(Run& r, bool adding) {
  EmployeePrefetch& p = session(r).prefetch;
  const std::string employee = clip(r.EMV.EMPLEADO);
  if (!p.emv.loaded || !p.covers(employee)) return;
  std::vector<PrefetchedEmv>& rows = p.emv.rows[employee];
  const std::string variable = clip(r.EMV.VARIABLE);
  const std::string value = clip(cutText(r.EMV.VALOR, 255));
  for (PrefetchedEmv& row : rows)
    if (row.variable == variable) {
      row.value = value;
      if (!adding) row.codAux = clip(r.EMV.COD_AUX);
      return;
    }
  rows.push_back(PrefetchedEmv{variable, value, clip(r.EMV.COD_AUX)});
}

// The health variable of the current employee was written: its value before
// (nullopt when the write created it) and after, for the run's observer.
void noteVariableWritten(Run& r, std::optional<std::string> before) {
  EmployeeWrites& w = session(r).pending;
  // The first value the run found, until it is read under the write.
  if (!w.variableWritten && !w.valueBeforeRead) w.valueBefore = std::move(before);
  w.variableWritten = true;
  w.variable = clip(r.EMV.VARIABLE);
  w.valueAfter = clip(cutText(r.EMV.VALOR, 255));
}

}  // namespace

void attachHost(Run& r) {
  r.host = newHostSession(r.db);
  r.err = Status::success();
}

void checkCondition(Run& r, Table table, const std::string& condition) {
  if (!haveDb(r, tableName(table))) return;
  // The condition alone after WHERE: a text that closes the procedure's
  // parentheses (") OR (1") or goes on with a statement of its own
  // (") UNION SELECT ...") does not compile here. LIMIT 0 on a line of its
  // own, so that a trailing "--" comment cannot hide it: nothing is read.
  const std::string name = tableName(table);
  awaitWrites(r);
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

std::string employmentHistorySql(Run& r, std::string_view employee) {
  return cutText(line("SELECT * FROM EMR  WHERE  EMR.EMPLEADO = ", FNSQLFMT(r, clip(employee)),
                      " ORDER BY EMR.F_ANTIGUEDAD"),
                 10040);
}

namespace {

// The employment history of the current employee from the batch read ahead,
// as its own statement would give it; false when the statement is another.
bool historyFromBatch(Run& r, const std::string& statement, RowSet& rows) {
  const std::string employee = employeeKey(r);
  if (clip(employmentHistorySql(r, employee)) != statement) return false;
  const std::vector<PrefetchedEmr>* periods = nullptr;
  if (!prefetchedEmr(r, employee, periods)) {
    r.err.table = "EMR";
    return true;
  }
  rows.names = {"EMPLEADO", "F_ANTIGUEDAD", "F_RETIRO"};
  if (periods != nullptr)
    for (const PrefetchedEmr& p : *periods) {
      rows.addCell(employee);
      rows.addCell(p.hired);
      rows.addCell(p.retired);
    }
  rows.active = true;
  r.err = Status::success();
  return true;
}

}  // namespace

void setSql(Run& r, Table table, const std::string& statement) {
  HostSession& s = session(r);
  RowSet& rows = rowsOf(s, table);
  rows.clear();
  if (!haveDb(r, tableName(table))) return;
  if (table == Table::EMR && historyFromBatch(r, clip(statement), rows)) return;
  // Any other statement sees the run's writes so far.
  sendQueued(r);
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
  // From the batch of the employees read next (one query per batch).
  std::vector<PrefetchedEmp>* rows = nullptr;
  if (!prefetchedEmp(r, employeeKey(r), rows)) {
    r.err.table = "EMP";
    return false;
  }
  if (rows == nullptr || rows->empty()) {
    r.err = Status::error("record not found: employee " + employeeKey(r), kRecordNotFound, "EMP");
    return false;
  }
  const PrefetchedEmp& row = rows->front();
  EMP_Record& e = r.EMP;
  e.EMPLEADO = padded(clip(row.code), 20);
  e.Apellidos = clip(row.apellidos);
  e.Nombres = clip(row.nombres);
  e.F_ANTIGUEDAD = dayOfText(row.antiguedad);
  e.Procedimto = fixed(row.procedimto, 1);
  e.Porc_Ret = row.porcRet;
  e.Tipo_Nomina = padded(clip(row.tipoNomina), 5);
  e.Clave_Acum = clip(row.claveAcum);
  e.Cod_Aux = padded(clip(row.codAux), 20);
  e.Rel_Laboral = clip(row.relLaboral);
  e.Fact_Prest = row.factPrest;
  // The record as read is what the employee's history keeps as "before".
  HostSession& s = session(r);
  s.pending = EmployeeWrites{};
  s.pending.employee = clip(e.EMPLEADO);
  s.pending.name = e.Apellidos.empty() || e.Nombres.empty() ? e.Apellidos + e.Nombres
                                                             : e.Apellidos + " " + e.Nombres;
  s.pending.percentBefore = e.Porc_Ret;
  s.pending.procedureBefore = clip(e.Procedimto);
  s.variableRead.reset();
  s.refusedAmount.clear();
  r.err = Status::success();
  return true;
}

std::string refusedAmount(Run& r) { return session(r).refusedAmount; }

bool putEMPResult(Run& r, WriteFailure onFailure) {
  if (r.explainRun) {
    r.err = Status::success();
    return true;
  }
  // Marked written now; a failure takes the mark back (write_queue.cpp).
  EmployeeWrites& w = session(r).pending;
  w.recordWritten = true;
  w.percentAfter = r.EMP.Porc_Ret;
  w.procedureAfter = clip(fixed(r.EMP.Procedimto, 1));
  const std::string key = employeeKey(r);
  if (PrefetchedEmp* held = heldRecord(r, key)) {
    held->porcRet = r.EMP.Porc_Ret;
    held->procedimto = fixed(r.EMP.Procedimto, 1);
  }
  // A refused update is a lost result: counted, so that the run's end does
  // not report it as stored.
  QueuedWrite meta;
  meta.kind = QueuedWrite::Kind::Record;
  meta.table = "EMP";
  meta.notFound = "record not found: employee " + key + " was removed by another user";
  meta.onFailure = std::move(onFailure);
  return submitWrite(
      r,
      Write{"UPDATE EMP SET PORC_RET = ?, PROCEDIMTO = ? WHERE EMPLEADO = ?",
            {Param::of(r.EMP.Porc_Ret), Param::of(fixed(r.EMP.Procedimto, 1)), Param::of(key)},
            true},
      std::move(meta));
}

bool getTNM(Run& r) {
  if (!haveDb(r, "TNM")) return false;
  const std::string code = clip(r.TNM.TIPO_NOMINA);
  auto& known = session(r).payrollTypes;
  if (auto found = known.find(code); found != known.end()) {
    r.TNM.NOMBRE = found->second;
    r.TNM.loaded = true;
    r.err = Status::success();
    return true;
  }
  awaitWrites(r);
  Status st;
  auto cur = r.db->selectFixed("SELECT TIPO_NOMINA, NOMBRE FROM TNM WHERE TIPO_NOMINA = ?",
                               {Param::of(code)}, st);
  if (cur && cur->next(st)) {
    r.TNM.NOMBRE = clip(cur->text(1));
    r.TNM.loaded = true;
    known.emplace(code, r.TNM.NOMBRE);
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
  session(r).variableRead.reset();
  std::vector<PrefetchedEmv>* rows = nullptr;
  if (!prefetchedEmv(r, clip(r.EMV.EMPLEADO), rows)) {
    r.err.table = "EMV";
    return false;
  }
  const std::string variable = clip(r.EMV.VARIABLE);
  if (rows != nullptr)
    for (const PrefetchedEmv& row : *rows) {
      if (row.variable != variable) continue;
      r.EMV.VALOR = row.value;
      r.EMV.COD_AUX = clip(row.codAux);
      session(r).variableRead = r.EMV.VALOR;
      r.err = Status::success();
      return true;
    }
  r.err =
      Status::error("record not found: employee variable " + clip(r.EMV.EMPLEADO) + " " + variable,
                    kRecordNotFound, "EMV");
  return false;
}

bool addEMV(Run& r, WriteFailure onFailure) {
  if (r.explainRun) {
    r.err = Status::success();
    return true;
  }
  noteVariableWritten(r, std::nullopt);
  holdVariable(r, true);
  QueuedWrite meta;
  meta.kind = QueuedWrite::Kind::Variable;
  meta.table = "EMV";
  meta.onFailure = std::move(onFailure);
  // One statement that adds or, when another run added the same variable
  // since the get, updates its value (that run's COD_AUX stays, as a put
  // keeps it): two runs over the same employees never fail on the key.
  return submitWrite(
      r,
      Write{"INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (EMPLEADO, VARIABLE) DO UPDATE SET VALOR = excluded.VALOR",
            {Param::of(clip(r.EMV.EMPLEADO)), Param::of(clip(r.EMV.VARIABLE)),
             Param::of(clip(cutText(r.EMV.VALOR, 255))), Param::of(clip(r.EMV.COD_AUX))},
            false},
      std::move(meta));
}

bool putEMV(Run& r, WriteFailure onFailure) {
  if (r.explainRun) {
    r.err = Status::success();
    return true;
  }
  noteVariableWritten(r, session(r).variableRead);
  holdVariable(r, false);
  QueuedWrite meta;
  meta.kind = QueuedWrite::Kind::Variable;
  meta.table = "EMV";
  meta.notFound =
      "record not found: employee variable " + clip(r.EMV.EMPLEADO) + " " + clip(r.EMV.VARIABLE);
  meta.onFailure = std::move(onFailure);
  return submitWrite(
      r,
      Write{"UPDATE EMV SET VALOR = ?, COD_AUX = ? WHERE EMPLEADO = ? AND VARIABLE = ?",
            {Param::of(clip(cutText(r.EMV.VALOR, 255))), Param::of(clip(r.EMV.COD_AUX)),
             Param::of(clip(r.EMV.EMPLEADO)), Param::of(clip(r.EMV.VARIABLE))},
            true},
      std::move(meta));
}

namespace {

// True when every byte is below 0x80, looked at eight bytes at a time.
bool plainAscii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

// The text a log line stores, into `out` (its buffer kept): what is not
// UTF-8 as U+FFFD, cut at 1,500 characters, without its trailing blanks;
// made in one copy when the text is already ASCII and short enough (nearly
// every line).
void setLogLineText(std::string& out, std::string_view text) {
  constexpr std::size_t kLineCharacters = 1500;
  // Nearly every line: plain ASCII and within the field.
  if (text.size() <= kLineCharacters && plainAscii(text)) {
    const std::size_t end = text.find_last_not_of(' ');
    out.assign(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    return;
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    // Plain ASCII, nearly every byte of a line, needs no decoding.
    const std::size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8Sequence(text, i);
    if (n == 0 || characters == kLineCharacters) {
      out = clip(cutText(validUtf8(text), kLineCharacters));
      return;
    }
    i += n;
  }
  out = clip(text);
}

bool addLog(Run& r, const char* table, std::string_view text,
            std::function<std::string(const Status&)> replacement) {
  QueuedWrite meta;
  meta.kind = QueuedWrite::Kind::LogLine;
  meta.table = table;
  meta.replacement = std::move(replacement);
  // The record is a 1,500-character field; trailing blanks are its padding.
  // A line carries texts of the database (names, codes, parameters) that
  // another program may have written in another encoding: what is not UTF-8
  // is stored as U+FFFD, so that every reader of the log can show the line.
  Write w = reusedWrite(session(r));
  const std::string_view sql = std::string_view(table) == "RRU"
                                   ? "INSERT INTO RRU (LINEA) VALUES (?)"
                                   : "INSERT INTO RRUI (LINEA) VALUES (?)";
  if (w.sql != sql) w.sql.assign(sql);
  w.params.resize(1);
  Param& line = w.params[0];
  line.kind = Param::Kind::Text;
  line.real = 0;
  line.integer = 0;
  setLogLineText(line.text, text);
  w.mustChangeRow = false;
  return submitWrite(r, std::move(w), std::move(meta));
}

}  // namespace

bool addRRU(Run& r, std::string_view text, std::function<std::string(const Status&)> replacement) {
  return addLog(r, "RRU", text, std::move(replacement));
}
bool addRRUI(Run& r, std::string_view text) { return addLog(r, "RRUI", text, {}); }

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
  awaitWrites(r);
  Status st;
  auto cur = r.db->selectFixed(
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

// Counts the employee just finished towards its batch; true when the batch
// is to be committed now (its count or its time is up).
bool batchDue(HostSession& s) {
  if (s.commitAtEndOnly) return false;
  return ++s.employeesInBatch >= s.employeesPerCommit ||
         std::chrono::steady_clock::now() - s.batchStart >= s.batchTime;
}

}  // namespace

void employeeDone(Run& r) {
  HostSession& s = session(r);
  // The employee's writes wait for their history beside the queue.
  s.doneWrites.push_back(std::move(s.pending));
  s.pending = EmployeeWrites{};
  if (s.observer != nullptr) {
    // Sent at once: the employee's history goes into the transaction of its
    // writes now; if it cannot be stored, neither may the writes.
    if (!s.deferWrites) {
      Status st = storeHistory(r, s.doneBase + s.doneWrites.size());
      if (!st.ok()) throw batchLost(st);
    }
  } else if (!s.deferWrites) {
    forgetDone(s, s.doneWrites.size());
  }
  if (s.deferWrites) {
    // The batch sent before is committed as soon as its answers are in, so
    // that no other run waits on it longer than it must.
    settleIfAnswered(r);
    if (!s.batchHasWrites) {
      // Employees without writes: nothing to record for them.
      if (s.inFlight.empty()) forgetDone(s, s.doneWrites.size());
      return;
    }
    if (batchDue(s)) commitBatch(r);
    return;
  }
  if (!s.writing) {
    if (s.queued.empty()) forgetDone(s, s.doneWrites.size());
    return;
  }
  if (!batchDue(s)) return;
  Status st = commitPending(r);
  if (st.ok()) return;
  // A batch that could not be committed is lost: the run must not go on as
  // if its employees were saved.
  r.err = st;
  failIfLost(r);
  throw batchLost(st);
}

void finishWrites(Run& r) {
  // A batch sent before that cannot be stored ends the run, as it would
  // have while the run went on.
  awaitWrites(r);
  Status st = commitPending(r);
  if (!st.ok()) {
    r.err = st;
    HostSession& s = session(r);
    if (s.commitFailure.empty()) s.commitFailure = st.text;
    if (s.lostCause.ok()) s.lostCause = st;
  }
}

void commitOnlyAtEnd(Run& r) { session(r).commitAtEndOnly = true; }

void finishWritesOnClose(Run& r) {
  try {
    finishWrites(r);
  } catch (const std::exception& e) {
    HostSession& s = session(r);
    if (s.commitFailure.empty()) s.commitFailure = e.what();
    if (s.lostCause.ok()) s.lostCause = Status::error(e.what());
    abandonWrites(r);
  }
}

std::string commitFailure(Run& r) { return session(r).commitFailure; }

Status commitFailureCause(Run& r, std::string* employee) {
  HostSession& s = session(r);
  if (employee != nullptr) *employee = s.lostEmployee;
  return s.lostCause;
}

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
  // What is on its way is waited for and let go: the open batch is rolled
  // back, and nothing is committed after the failure that ends the run. A
  // commit among them that failed leaves its transaction open: rolled back
  // too.
  bool ours = s.writing;
  while (!s.inFlight.empty()) {
    ours = ours || s.inFlight.front()->commit;
    s.inFlight.front()->results.wait();
    s.inFlight.pop_front();
  }
  dropQueued(r);
  if (!ours) return;
  s.writing = false;
  s.employeesInBatch = 0;
  s.storedInTransaction.clear();
  if (r.db && r.db->inTransaction()) r.db->rollback();
}

}  // namespace srfs4
