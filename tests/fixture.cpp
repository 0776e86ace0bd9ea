// The test fixture: a temporary SQLite database with every host table, row
// helpers, and a real run of SRFS4 whose log lines and export file are read
// back.
#include "tests/fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

#include "core/daynum.h"
#include "core/result_sink.h"
#include "core/text.h"
#include "history/run_recorder.h"
#include "host/host.h"
#include "host/host_state.h"
#include "host/write_guard.h"
#include "run/driver.h"
#include "run/run_settings.h"

namespace srfs4::testing {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// ScriptedUi

Ui::Answer ScriptedUi::message(const std::string& text, const std::string& caption, bool) {
  // The caption and text are joined as "caption: text", so a test compares against that one
  // string. Answers are consumed from the front, one per message; once the script runs out, each
  // further message gets Ok, so a test lists only the answers up to the last one that matters.
  messages.push_back(caption + ": " + text);
  if (messageAnswers.empty()) return Answer::Ok;
  Answer a = messageAnswers.front();
  messageAnswers.erase(messageAnswers.begin());
  return a;
}

// Works through its own queue, separate from the message answers. An exhausted or empty queue
// answers true.
bool ScriptedUi::stop(const std::string& text) {
  stops.push_back(text);
  if (stopAnswers.empty()) return true;
  bool a = stopAnswers.front();
  stopAnswers.erase(stopAnswers.begin());
  return a;
}

// An empty destination makes the dialog return false and leaves syf untouched. TMPFILE is
// overwritten only when the test gave one, so whatever value the run had set otherwise stays.
bool ScriptedUi::deviceDialog(SYF_Globals& syf) {
  if (destination.empty()) return false;
  syf.DESTINO = destination;
  if (!tmpfile.empty()) syf.TMPFILE = tmpfile;
  return true;
}

// The counter adds up over calls, while previewPages keeps only the page count of the latest one.
bool ScriptedUi::preview(const std::string&, const std::string&, int pages) {
  ++previews;
  previewPages = pages;
  return printAnswer;
}

// ---------------------------------------------------------------------------
// Fixture

namespace {

// A date parameter: "" is NULL (no date).
Param dateParam(const std::string& d) { return d.empty() ? Param::null() : Param::of(d); }

}  // namespace

std::string backendName(Backend backend) {
  return backend == Backend::Postgres ? "postgresql" : "sqlite";
}

std::vector<Backend> allBackends() { return {Backend::Sqlite, Backend::Postgres}; }

namespace {

// An unset variable and an empty one both come back as "", which the callers take as no server.
std::string postgresServer() {
  const char* admin = std::getenv("SRFS4_TEST_POSTGRES");
  return admin ? admin : "";
}

}  // namespace

// An empty result means the backend can be used; otherwise the text is the reason, and the
// constructor throws it. Only the setting is looked at, no connection is tried, so a server that
// is down shows up later, when the fixture is built.
std::string backendMissing(Backend backend) {
  if (backend == Backend::Sqlite || !postgresServer().empty()) return {};
  return "no PostgreSQL server: SRFS4_TEST_POSTGRES is not set (scripts/test.sh starts one)";
}

// Only the exact value "1" counts; "true" or "yes" leaves PostgreSQL optional.
bool postgresRequired() {
  const char* v = std::getenv("SRFS4_REQUIRE_POSTGRES");
  return v && std::string(v) == "1";
}

// Any value other than "postgresql", including a misspelt one, selects SQLite.
Backend defaultBackend() {
  const char* v = std::getenv("SRFS4_FIXTURE_BACKEND");
  return v && std::string(v) == "postgresql" ? Backend::Postgres : Backend::Sqlite;
}

// Builds in a fixed order: the folder first, since the SQLite file lives in it and the PostgreSQL
// name is derived from it, then the database, then the host tables. Failures throw, so a
// constructed fixture has an open connection and a complete schema.
Fixture::Fixture(Backend backend) : backend_(backend) {
  std::string templ = (fs::temp_directory_path() / "srfs4-test-XXXXXX").string();
  // mkdtemp replaces the six X characters inside templ itself, so templ holds the real folder name
  // from here on.
  if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
  dir_ = templ;
  Status st;
  if (backend_ == Backend::Sqlite) {
    dbPath_ = dir_ + "/host.db";
    db_ = openDatabase(dbPath_, true, st);
  } else {
    admin_ = postgresServer();
    if (admin_.empty()) {
      fs::remove_all(dir_);
      throw std::runtime_error(backendMissing(backend_));
    }
    // A database of its own: named after the folder (unique while it
    // exists) and the process.
    pgName_ = "srfs4_fx_" + std::to_string(static_cast<long long>(::getpid())) + "_" +
              templ.substr(templ.size() - 6);
    // The suffix from mkdtemp can hold capitals. PostgreSQL folds unquoted names in SQL to lower
    // case, but not the dbname of a connection string, so the name is lowered here to make both
    // agree. Process 4242 with suffix aB3xYz gives srfs4_fx_4242_ab3xyz.
    for (char& c : pgName_)
      c = std::isalnum(static_cast<unsigned char>(c))
              ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
              : '_';
    auto server = openDatabase(admin_, false, st);
    if (server) {
      // Clears a leftover database of the same name. Its status is dropped on purpose: the CREATE
      // that follows decides whether the setup worked.
      server->execute("DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)");
      st = server->execute("CREATE DATABASE " + pgName_);
    }
    // Covers both cases: st holds the error of opening the server if that failed, otherwise the
    // result of CREATE DATABASE.
    if (!st.ok()) {
      fs::remove_all(dir_);
      throw std::runtime_error("cannot create the test database on PostgreSQL: " + st.text);
    }
    // The database name is appended as one more keyword=value pair, so the server setting has to
    // be written in that form and not as a URI.
    dbPath_ = admin_ + " dbname=" + pgName_;
    db_ = openDatabase(dbPath_, false, st);
  }
  if (!db_) throw std::runtime_error("cannot create the test database: " + st.text);
  st = createSchema(*db_);
  if (!st.ok()) throw std::runtime_error("cannot create the host tables: " + st.text);
}

Fixture::~Fixture() {
  // The fixture's own connection has to close first: the database is dropped and the folder
  // removed below.
  db_.reset();
  if (!pgName_.empty()) {
    Status st;
    // PostgreSQL refuses to drop the database a session is connected to, so the drop goes through
    // a fresh connection to the server setting. FORCE ends sessions a test left open. For SQLite
    // pgName_ is empty and removing the folder is enough.
    if (auto server = openDatabase(admin_, false, st))
      server->execute("DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// Opens a second connection to the same database, for tests that need two sessions. On failure the
// test is marked failed but goes on, so the caller still has to expect a null pointer.
std::unique_ptr<Connection> Fixture::connect() {
  Status st;
  auto db = openDatabase(dbPath_, false, st);
  if (!db) ADD_FAILURE() << "cannot open the fixture's database again: " << st.text;
  return db;
}

void Fixture::sql(const std::string& statement) {
  Status st = db_->execute(statement);
  if (!st.ok()) ADD_FAILURE() << "SQL failed: " << statement << ": " << st.text;
}

// The table name goes into the SQL text as it is, because a name cannot be a bound parameter; pass
// only fixed table names. Sorting by ID returns the lines in ID order.
std::vector<std::string> Fixture::logLines(const std::string& table) {
  std::vector<std::string> out;
  Status st;
  auto cur = db_->select("SELECT LINEA FROM " + table + " ORDER BY ID", {}, st);
  while (cur && cur->next(st)) out.push_back(clip(cur->text(0)));
  if (!st.ok()) ADD_FAILURE() << "cannot read the log table " << table << ": " << st.text;
  return out;
}

// Returns the first column of the first row. A query that finds no row gives "" without failing
// the test; an SQL error also gives "" but is reported.
std::string Fixture::scalar(const std::string& query) {
  Status st;
  auto cur = db_->select(query, {}, st);
  if (!cur) {
    ADD_FAILURE() << "query failed: " << query << ": " << st.text;
    return {};
  }
  if (!cur->next(st)) {
    if (!st.ok()) ADD_FAILURE() << "query failed: " << query << ": " << st.text;
    return {};
  }
  return cur->text(0);
}

namespace {

// Reports a failed statement without stopping the test, so one broken helper call can be followed
// by further failures that stem from it.
void exec(Connection& db, const std::string& statement, const std::vector<Param>& params) {
  Status st = db.execute(statement, params);
  if (!st.ok()) ADD_FAILURE() << "SQL failed: " << statement << ": " << st.text;
}

}  // namespace

// Deleting before inserting makes the call a replacement: a test can set up the usual data and
// then call again with the same key to change one row. The other helpers that delete first work
// the same way.
void Fixture::policyConcept(const std::string& code, const std::string& name) {
  exec(*db_, "DELETE FROM CPT WHERE CONCEPTO = ?", {Param::of(code)});
  exec(*db_, "INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES (?, ?)",
       {Param::of(code), Param::of(name)});
}

void Fixture::param(const std::string& name, const std::string& value,
                    const std::string& conceptCode) {
  exec(*db_, "DELETE FROM PAR WHERE CONCEPTO = ? AND NOMBRE = ?",
       {Param::of(conceptCode), Param::of(name)});
  exec(*db_, "INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES (?, ?, ?)",
       {Param::of(conceptCode), Param::of(name), Param::of(value)});
}

// The value is an ordinary ESSO row with the year as its key: uvt(2026, 52374) stores TABLA "UVT",
// CLAVE "2026", VALOR 52374.
void Fixture::uvt(int year, double value) { esso("UVT", std::to_string(year), value); }

void Fixture::esso(const std::string& table, const std::string& key, double value) {
  exec(*db_, "DELETE FROM ESSO WHERE TABLA = ? AND CLAVE = ?", {Param::of(table), Param::of(key)});
  exec(*db_, "INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES (?, ?, ?)",
       {Param::of(table), Param::of(key), Param::of(value)});
}

void Fixture::group(const std::string& group, const std::string& conceptCode, double factor) {
  exec(*db_, "DELETE FROM AGR WHERE AGRUPACION = ? AND CONCEPTO = ?",
       {Param::of(group), Param::of(conceptCode)});
  exec(*db_, "INSERT INTO AGR (AGRUPACION, CONCEPTO, FACTOR) VALUES (?, ?, ?)",
       {Param::of(group), Param::of(conceptCode), Param::of(factor)});
}

// Adds a row on every call and replaces nothing, so two calls with the same employee, concept and
// date leave two rows.
void Fixture::acu(const std::string& employee, const std::string& conceptCode,
                  const std::string& date, double value) {
  exec(*db_, "INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR) VALUES (?, ?, ?, ?)",
       {Param::of(employee), Param::of(conceptCode), dateParam(date), Param::of(value)});
}

void Fixture::employee(const Employee& e) {
  exec(*db_, "DELETE FROM EMP WHERE EMPLEADO = ?", {Param::of(e.code)});
  // Values are bound by position: the thirteen parameters must stay in the order of the column
  // list, and a new column needs a new placeholder as well. An empty hired date is stored as NULL.
  exec(*db_,
       "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
       "TIPO_NOMINA, CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST, ESTADO, IND_P_LIQ) "
       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {Param::of(e.code), Param::of(e.surnames), Param::of(e.names), dateParam(e.hired),
        Param::of(e.procedure), Param::of(e.percent), Param::of(e.payrollType),
        Param::of(e.claveAcum), Param::of(e.codAux), Param::of(e.relation),
        Param::of(e.benefitFactor), Param::of(e.state), Param::of(e.indPLiq)});
}

// Rows accumulate, so several calls build up several periods for one employee. An empty retired
// date becomes NULL.
void Fixture::history(const std::string& employee, const std::string& hired,
                      const std::string& retired) {
  exec(*db_, "INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) VALUES (?, ?, ?)",
       {Param::of(employee), dateParam(hired), dateParam(retired)});
}

// The days are stored as given and not worked out from the two dates, so a test can make them
// differ.
void Fixture::absence(const std::string& employee, const std::string& conceptCode,
                      const std::string& from, const std::string& to, double days,
                      const std::string& type) {
  exec(
      *db_,
      "INSERT INTO AUS (EMPLEADO, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO) VALUES (?, ?, ?, ?, ?, ?)",
      {Param::of(employee), Param::of(conceptCode), dateParam(from), dateParam(to), Param::of(days),
       Param::of(type)});
}

void Fixture::workerVariable(const std::string& employee, int number, double value) {
  exec(*db_, "DELETE FROM VTR WHERE EMPLEADO = ? AND NUMERO = ?",
       {Param::of(employee), Param::of(number)});
  exec(*db_, "INSERT INTO VTR (EMPLEADO, NUMERO, VALOR) VALUES (?, ?, ?)",
       {Param::of(employee), Param::of(number), Param::of(value)});
}

void Fixture::payrollType(const std::string& code, const std::string& name) {
  exec(*db_, "DELETE FROM TNM WHERE TIPO_NOMINA = ?", {Param::of(code)});
  exec(*db_, "INSERT INTO TNM (TIPO_NOMINA, NOMBRE) VALUES (?, ?)",
       {Param::of(code), Param::of(name)});
}

void Fixture::policy(const std::string& taxClass, int vrbSld, int nVarTrab, double prcObl,
                     double exnSem) {
  // Empties the whole table, not one key: PRF holds a single row after this call.
  exec(*db_, "DELETE FROM PRF", {});
  exec(*db_,
       "INSERT INTO PRF (CLASE_TIMP, VRB_SLD, N_VAR_TRAB, PRC_OBL, EXN_SEM) VALUES (?, ?, ?, ?, ?)",
       {Param::of(taxClass), Param::of(vrbSld), Param::of(nVarTrab), Param::of(prcObl),
        Param::of(exnSem)});
}

void Fixture::systemValues(double salMinLegal, double salMinEmpresa, double salMinConv,
                           double porcSalInt, const std::string& relSalIn,
                           const std::string& empresa) {
  // As with the policy, the table is emptied first so that exactly one row of system values
  // remains.
  exec(*db_, "DELETE FROM VSY", {});
  exec(*db_,
       "INSERT INTO VSY (SAL_MIN_LEGA, SAL_MIN_EMPR, SAL_MIN_CONV, PORC_SAL_INT, REL_SALIN, "
       "EMPRESA) VALUES (?, ?, ?, ?, ?, ?)",
       {Param::of(salMinLegal), Param::of(salMinEmpresa), Param::of(salMinConv),
        Param::of(porcSalInt), Param::of(relSalIn), Param::of(empresa)});
}

// A missing upper limit is stored as NULL, which marks the open top bracket. Rows are added
// without deleting, so filling the same class twice doubles its brackets.
void Fixture::taxRow(const std::string& cls, double from, std::optional<double> to, double rate,
                     double subtract, double add) {
  exec(
      *db_,
      "INSERT INTO TIM (CLASE, DESDE, HASTA, TARIFA, DESCUENTO, ADICION) VALUES (?, ?, ?, ?, ?, ?)",
      {Param::of(cls), Param::of(from), to ? Param::of(*to) : Param::null(), Param::of(rate),
       Param::of(subtract), Param::of(add)});
}

void Fixture::taxTable2020(const std::string& cls) {
  // Art. 383, from 2020 on: tax in UVT = (base - DESCUENTO) x TARIFA % + ADICION.
  taxRow(cls, 0, 95, 0, 0, 0);
  taxRow(cls, 95, 150, 19, 95, 0);
  // For a base of 200 UVT this row gives (200 - 150) x 28 % + 10 = 24 UVT.
  taxRow(cls, 150, 360, 28, 150, 10);
  taxRow(cls, 360, 640, 33, 360, 69);
  taxRow(cls, 640, 945, 35, 640, 162);
  taxRow(cls, 945, 2300, 37, 945, 268);
  taxRow(cls, 2300, std::nullopt, 39, 2300, 770);
}

// Call this first and override afterwards: the replacing helpers then change single values.
// Calling it twice would repeat the tax rows, which are only added.
void Fixture::basicPolicy() {
  policyConcept("RT01");
  uvt(2026, 52374);
  taxTable2020("T1");
  policy();
  systemValues();
  payrollType();
  param("RetSemDenB", "6");
  param("RetSemBas", "SALA");
  group("SALA", "001");
}

// Notes the highest log IDs, runs once in a new output folder, then returns the log lines written
// after those IDs together with the export file. Setup errors come back in Result::setup; an
// exception from the run is rethrown unless catchFailure is set.
Fixture::Result Fixture::run(const Options& o) {
  {
    // Runs may be started from several threads, so the shared copy of the options is written under
    // the lock.
    std::lock_guard<std::mutex> lock(runMutex_);
    last_ = o;
  }
  Result res;
  // The run's own connection reads its lines back: another thread may be
  // using the fixture's connection for a run of its own.
  Connection& conn = o.connection ? *o.connection : *db_;
  // MAX over an empty table still yields one row, so an empty log does not count as a read
  // failure.
  auto lastId = [&](const char* table) {
    Status st;
    auto cur = conn.select(std::string("SELECT MAX(ID) FROM ") + table, {}, st);
    if (!cur || !cur->next(st)) ADD_FAILURE() << "cannot read " << table << ": " << st.text;
    return cur ? static_cast<long long>(cur->real(0)) : 0LL;
  };
  // Both marks have to be taken before the run starts, since they are what separates its lines
  // from older ones.
  const long long lastRru = lastId("RRU");
  const long long lastRrui = lastId("RRUI");

  // A fresh output folder for every run, also for two runs at once.
  std::string outDir;
  {
    // The search and the creation share one lock; otherwise two runs could both find the same
    // number free. With out1 and out2 present, the next run gets out3.
    std::lock_guard<std::mutex> lock(runMutex_);
    for (int n = 1;; ++n) {
      outDir = dir_ + "/out" + std::to_string(n);
      if (!fs::exists(outDir)) break;
    }
    fs::create_directories(outDir);
  }

  // Declared outside the block so that it outlives the Run, which holds a pointer to it.
  ScriptedUi defaultUi;
  {
    Connection& real = o.connection ? *o.connection : *db_;
    // Declared before the Run for the same reason: in a simulation r.db points at it.
    LogOnlyConnection guard(real);
    Run r;
    r.db = o.simulate ? &guard : &real;
    // A UI given by the test wins; without one, a web run gets none and any other run gets the
    // scripted default.
    r.ui = o.ui ? o.ui : (o.web ? nullptr : &defaultUi);
    attachHost(r);
    // Must follow attachHost, because the limits are written through r.host. Zero or less keeps
    // the host's own value.
    if (o.perCommit > 0) r.host->employeesPerCommit = o.perCommit;
    if (o.queueLimit > 0) r.host->queueLimit = o.queueLimit;

    RunSettings s;
    s.conceptCode = o.conceptCode;
    // A date that cannot be parsed, an empty one included, is passed on as day 0.
    s.from = parseIsoDate(o.from).value_or(0);
    s.to = parseIsoDate(o.to).value_or(0);
    s.year = o.year;
    s.filter = o.filter;
    s.user = o.user;
    s.outDir = outDir;
    s.web = o.web;
    s.explain = o.explain;
    s.simulate = o.simulate;
    res.setup = applySettings(r, s);
    std::unique_ptr<history::RunRecorder> recorder;
    if (res.setup.ok() && o.record) {
      // The recorder gets the real connection even in a simulation, so its own writes do not pass
      // through the guard.
      recorder = history::RunRecorder::start(real, dbPath_,
                                             history::describeRun(r, history::Who{o.user, "test"}),
                                             Lang::english(), res.recorded);
      // A recorder that could not start is treated as a setup error, which skips the calculation
      // below.
      if (!recorder) res.setup = res.recorded;
    }
    if (recorder) {
      recorder->attach(r);
      res.runId = recorder->id();
    }
    if (res.setup.ok()) {
      // A run that cannot go on (its connection lost, for one) ends with an
      // exception, as it does for the command line and the web process.
      try {
        // The extra sink lives only inside the try block, so it is detached before the recorder
        // finishes, on the normal path and on an exception alike.
        std::optional<SinkInRun> extra;
        if (o.sink != nullptr) extra.emplace(r, *o.sink);
        SRFS4(r);
        finishWrites(r);
        if (o.catchFailure) res.failure = commitFailure(r);
      } catch (const std::exception& e) {
        // The failure is recorded before any rethrow. Resetting the recorder then keeps the code
        // after the handler from finishing the same run a second time.
        if (recorder) res.summary = recorder->finish(r, history::kFailed, e.what(), res.recorded);
        recorder.reset();
        if (!o.catchFailure) throw;
        res.failure = e.what();
      }
      // Reached when nothing was thrown. A failed commit picked up through catchFailure still ends
      // the record as failed.
      if (recorder)
        res.summary = recorder->finish(r, res.failure.empty() ? history::kDone : history::kFailed,
                                       res.failure, res.recorded);
      // Copied out here because r ends with this block.
      res.exportPath = r.exportPath;
      res.calculated = r.wb.employeeCounter;
    } else {
      abandonWrites(r);
    }
  }

  auto readLines = [&](const char* table, long long after) {
    std::vector<std::string> lines;
    Status st;
    // A run that stopped may have lost its connection: then the fixture's own.
    auto cur = (res.failure.empty() ? conn : *db_)
                   .select(std::string("SELECT LINEA FROM ") + table + " WHERE ID > ? ORDER BY ID",
                           {Param::of(after)}, st);
    while (cur && cur->next(st)) lines.push_back(clip(cur->text(0)));
    if (!st.ok()) ADD_FAILURE() << "cannot read " << table << ": " << st.text;
    return lines;
  };
  res.rru = readLines("RRU", lastRru);
  res.rrui = readLines("RRUI", lastRrui);

  // Binary mode keeps the bytes and line ends exactly as written. If the file cannot be opened,
  // exportText stays empty while exportPath is still set, so a test can tell the two apart.
  if (!res.exportPath.empty()) {
    std::ifstream in(res.exportPath, std::ios::binary);
    if (in) {
      std::ostringstream bytes;
      bytes << in.rdbuf();
      res.exportText = bytes.str();
    }
  }
  return res;
}

// A missing employee returns 0 as well, but fails the test, so a stored 0 is not confused with it.
double Fixture::percentOf(const std::string& employee) {
  Status st;
  auto cur = db_->select("SELECT PORC_RET FROM EMP WHERE EMPLEADO = ?", {Param::of(employee)}, st);
  if (!cur || !cur->next(st)) {
    ADD_FAILURE() << "no employee " << employee;
    return 0;
  }
  return cur->real(0);
}

std::string Fixture::procedureOf(const std::string& employee) {
  Status st;
  auto cur =
      db_->select("SELECT PROCEDIMTO FROM EMP WHERE EMPLEADO = ?", {Param::of(employee)}, st);
  if (!cur || !cur->next(st)) {
    ADD_FAILURE() << "no employee " << employee;
    return {};
  }
  return clip(cur->text(0));
}

// No row is a normal answer here and gives nullopt without failing the test; a variable stored as
// empty text gives "" instead.
std::optional<std::string> Fixture::variableOf(const std::string& employee,
                                               const std::string& name) {
  Status st;
  auto cur = db_->select("SELECT VALOR FROM EMV WHERE EMPLEADO = ? AND VARIABLE = ?",
                         {Param::of(employee), Param::of(name)}, st);
  if (!cur || !cur->next(st)) return std::nullopt;
  return cur->text(0);
}

// rfind with position 0 compares only at the start of the line and does not search further. An
// empty prefix matches any line, yet an empty list still gives false.
bool hasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// Returns copies in their original order, so a test can check both the number of matching lines
// and their sequence.
std::vector<std::string> linesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace srfs4::testing
