// Test fixture: a fresh SQLite database with every host table in a temporary
// folder (removed afterwards), helpers to fill it, and a real run of SRFS4
// over it whose log lines, progress lines and export file are read back.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run.h"
#include "core/ui.h"
#include "history/summary.h"
#include "host/connection.h"

namespace srfs4::testing {

// A Ui that answers from a script and records what it was shown.
class ScriptedUi : public Ui {
 public:
  std::vector<Answer> messageAnswers;   // consumed in order; Ok when exhausted
  std::vector<bool> stopAnswers;        // true = continue; true when exhausted
  std::string destination = "Archivo";  // device dialog answer; "" cancels
  std::string tmpfile;                  // SYF:TMPFILE answer ("" = keep)
  bool printAnswer = false;             // preview: ask to print?

  std::vector<std::string> messages;  // "caption: text" of each message box
  std::vector<std::string> stops;     // text of each stop message
  int previews = 0;

  Answer message(const std::string& text, const std::string& caption, bool withNo) override;
  bool stop(const std::string& text) override;
  bool deviceDialog(SYF_Globals& syf) override;
  bool preview(const std::string& pdfPath, const std::string& firstPage, int pages) override;

  std::vector<std::pair<long, long>> counts;  // progress window: (done, total) of each update
  void progressCount(long done, long total) override { counts.emplace_back(done, total); }
  std::vector<std::pair<int, int>> reportPages;  // (drawn, pages) of each page of the report
  void reportProgress(int drawn, int pages) override { reportPages.emplace_back(drawn, pages); }
  int previewPages = 0;  // the pages the preview was shown
};

// The database behind a fixture. PostgreSQL needs a server: the libpq
// keyword/value connection string of a user that may create databases in
// SRFS4_TEST_POSTGRES (scripts/test.sh starts one); each fixture then gets a
// fresh database of its own, dropped afterwards.
enum class Backend { Sqlite, Postgres };

// "sqlite" or "postgresql" (also a valid test-name suffix).
std::string backendName(Backend backend);
// Every backend, for value-parameterised suites.
std::vector<Backend> allBackends();
// Why the backend cannot be used here ("" when it can).
std::string backendMissing(Backend backend);
// True when a missing PostgreSQL server fails the tests that need it
// (SRFS4_REQUIRE_POSTGRES=1, set by the test command) instead of skipping them.
bool postgresRequired();
// The backend of Fixture(): SRFS4_FIXTURE_BACKEND=postgresql runs every
// fixture of the test binary on PostgreSQL (a second pass of chosen suites).
Backend defaultBackend();

// Skips the test when the backend is not available here, or fails it when
// the test command requires PostgreSQL.
#define SRFS4_NEED_BACKEND(backend)                                               \
  do {                                                                            \
    const std::string srfs4_missing_ = ::srfs4::testing::backendMissing(backend); \
    if (!srfs4_missing_.empty()) {                                                \
      if (::srfs4::testing::postgresRequired()) FAIL() << srfs4_missing_;         \
      GTEST_SKIP() << srfs4_missing_;                                             \
    }                                                                             \
  } while (0)

class Fixture {
 public:
  Fixture() : Fixture(defaultBackend()) {}
  // Throws when the backend cannot be used (check with SRFS4_NEED_BACKEND).
  explicit Fixture(Backend backend);
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  const std::string& dir() const { return dir_; }
  // What opens this database again (--db): the SQLite file or, on
  // PostgreSQL, the connection string of the fixture's own database.
  const std::string& dbPath() const { return dbPath_; }
  Connection& db() { return *db_; }
  Backend backend() const { return backend_; }
  // A second connection of its own to the same database (a concurrent run).
  std::unique_ptr<Connection> connect();

  // Runs a write statement; a failure fails the test.
  void sql(const std::string& statement);
  // The first column of the first row of a query, as text ("" when none).
  std::string scalar(const std::string& query);
  // Every line of a log table (RRU, RRUI) in order, trailing blanks removed.
  std::vector<std::string> logLines(const std::string& table = "RRU");

  // ---- Rows ----
  // The policy concept (CPT row). `concept` is a keyword of C++20.
  void policyConcept(const std::string& code = "RT01",
                     const std::string& name = "RETENCION SEMESTRAL");
  void param(const std::string& name, const std::string& value,
             const std::string& conceptCode = "RT01");
  void uvt(int year, double value);
  void esso(const std::string& table, const std::string& key, double value);
  void group(const std::string& group, const std::string& conceptCode, double factor = 1);
  void acu(const std::string& employee, const std::string& conceptCode, const std::string& date,
           double value);

  struct Employee {
    std::string code;
    std::string surnames = "PEREZ GOMEZ";
    std::string names = "ANA";
    std::string hired = "2020-01-01";  // F_ANTIGUEDAD
    std::string procedure = "2";       // PROCEDIMTO
    double percent = 0;                // PORC_RET
    std::string payrollType = "Q";     // TIPO_NOMINA
    std::string claveAcum = "1";
    std::string codAux = "";
    std::string relation = "1";  // REL_LABORAL
    double benefitFactor = 0;    // FACT_PREST
    std::string state = " ";     // ESTADO (one blank = active)
    std::string indPLiq = "1";   // IND_P_LIQ
  };
  void employee(const Employee& e);
  void history(const std::string& employee, const std::string& hired, const std::string& retired);
  void absence(const std::string& employee, const std::string& conceptCode, const std::string& from,
               const std::string& to, double days, const std::string& type = "M");
  void workerVariable(const std::string& employee, int number, double value);
  void payrollType(const std::string& code = "Q", const std::string& name = "QUINCENAL");
  // The policy record (PRF, one row).
  void policy(const std::string& taxClass = "T1", int vrbSld = 0, int nVarTrab = 0,
              double prcObl = 30, double exnSem = 25);
  // System values (VSY, one row); Rel_SalIn "2" marks integral salaries.
  void systemValues(double salMinLegal = 1423500, double salMinEmpresa = 1423500,
                    double salMinConv = 1423500, double porcSalInt = 30,
                    const std::string& relSalIn = "2",
                    const std::string& empresa = "EMPRESA DE PRUEBA S.A.S.");
  void taxRow(const std::string& cls, double from, std::optional<double> to, double rate,
              double subtract, double add);
  // The withholding table in UVT from 2020 on (0, 19, 28, 33, 35, 37, 39 %).
  void taxTable2020(const std::string& cls = "T1");

  // A minimal company: concept RT01, UVT 2026 = 52,374, the 2020 table in
  // class T1, policy record, system values, payroll type Q, 6 months
  // (RetSemDenB 6) and the salary group SALA with concept "001".
  void basicPolicy();

  // ---- Running ----
  struct Options {
    Connection* connection = nullptr;  // another connection to run over (connect())
    int perCommit = 0;                 // employees per transaction (0 = the host's default)
    std::size_t queueLimit = 0;        // bytes of writes queued before they are sent (0 = default)
    bool catchFailure = false;         // a run that throws: its error in Result::failure
                                       // (otherwise the exception goes on to the caller)
    std::string conceptCode = "RT01";
    std::string from = "2026-01-01";
    std::string to = "2026-06-30";
    std::string year;  // "" = year of `to`
    std::string filter;
    bool web = true;
    std::string user = "tester";
    Ui* ui = nullptr;  // interactive runs: defaults to a ScriptedUi
    bool explain = false;
    bool simulate = false;  // over the write guard of simulated runs
    bool record = false;    // recorded in the history, as the commands record a run
    ResultSink* sink = nullptr;  // told every employee too, besides the run's own sinks
  };
  struct Result {
    std::vector<std::string> rru;  // RRU lines added by the run, in order (trailing blanks removed)
    std::vector<std::string> rrui;  // RRUI lines added by the run
    std::string exportText;         // the export file's bytes ("" when none)
    std::string exportPath;
    Status setup;              // applySettings outcome
    std::string failure;       // catchFailure: the run stopped with this error ("" = it ended)
    long calculated = 0;       // employees calculated (the run's counter)
    long long runId = 0;       // record: the run's id in the history
    history::Summary summary;  // record: the run's summary of changes
    Status recorded;           // record: the start and end of the record
  };
  Result run(const Options& o);
  Result run() { return run(Options{}); }
  // The options of the last run (the defaults before any).
  const Options& lastRun() const { return last_; }

  // ---- Reading back ----
  double percentOf(const std::string& employee);
  std::string procedureOf(const std::string& employee);
  std::optional<std::string> variableOf(const std::string& employee, const std::string& name);

 private:
  Backend backend_ = Backend::Sqlite;
  std::string dir_, dbPath_;
  std::string admin_, pgName_;  // PostgreSQL: the server and the fixture's database
  std::unique_ptr<Connection> db_;
  // Runs of one fixture may go on two threads at once (concurrent-run
  // tests): the last options and the choice of an output folder are shared.
  std::mutex runMutex_;
  Options last_;
};

// True when some line of `lines` starts with `prefix`.
bool hasLineStarting(const std::vector<std::string>& lines, const std::string& prefix);
// The lines that start with `prefix`.
std::vector<std::string> linesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix);

}  // namespace srfs4::testing
