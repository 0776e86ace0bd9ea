// What the host sets before it calls SRFS4: the period, the policy concept,
// the year, the employee filter, the user, the output folder, the kind of run
// and the print settings. The command line, the tests and the web process
// fill a RunSettings and apply it to a Run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/run.h"
#include "i18n/lang.h"

namespace srfs4 {

struct RunSettings {
  std::string conceptCode;             // CPT:Concepto (`concept` is a keyword)
  int32_t from = 0, to = 0;            // GLO:F_I, GLO:F_F (0 = missing)
  std::string year;                    // SYF:ANO; empty: the year of `to`
  std::string filter;                  // GLO:FILTRADO (an SQL condition) or empty
  std::vector<std::string> employees;  // employee codes: GLO:FILTRADO := employeeFilter of
                                       // them (not together with `filter`)
  std::string user;                    // GLO:USUARIO
  std::string outDir;                  // SYF:PATHKORVO (a folder; "" = current folder)
  bool web = false;                    // SYF:PROCESO_WEB := "Zarn.exe"
  std::string dest;                    // answer of the device dialog ("" = ask)
  std::string tmpfile;                 // SYF:TMPFILE of an interactive run ("" = default name)
  int copies = 1;                      // SYF:NCOPIAS
  std::string font;                    // SYF:SLCFONT with SYF:TYPEFACE ("" = the report's own)
  int fontSize = 8;
  bool landscape = false;       // SYF:LANDSCAPE
  std::string printer;          // the printer ("" = system default)
  int jobs = 0;                 // threads at work on the report's page pictures (0 = the
                                // machine's cores, see run/report.h)
  DrawingTurn* drawingTurn = nullptr;  // the process's turn at Cairo's text (null: the report
                                       // takes one of its own; core/drawing_turn.h)
  bool explain = false;         // explanation run: nothing updated, no export left behind
  bool reportAfterRun = false;  // a web run: its report drawn from its results once it ended
  Lang lang = Lang::english();  // of the messages the run's caller shows (not the procedure's)
  bool simulate = false;        // simulated run: everything as in a real run, with its log
                                // lines, but nothing stored (the launcher runs it over a
                                // LogOnlyConnection, host/write_guard.h); the export and
                                // report names start with "SIMULACION-"
  // The history (history/): a run with `record` set is recorded under
  // `dbName` (the --db text: the SQLite file or the connection string, for
  // the run lock), with who started it: `recordedUser` ("" = `user`) and
  // `origin` ("cli" or "web").
  bool record = false;
  std::string dbName;
  std::string recordedUser;
  std::string origin = "cli";
  // The semester's cycle (a recorded real run). A real run of a concept and
  // period that a stored run covers already is refused unless `again`. A run
  // that `approves` a simulation (its id in the history) stores exactly its
  // results or nothing, and records the approval with `approvalComment`. A
  // run with `confirmStore` asks it, with the number of records it would
  // write, before its one commit: false stores nothing. Either makes the run
  // commit once, at its end.
  bool again = false;
  long long approves = 0;
  std::string approvalComment;
  std::function<bool(long updated)> confirmStore;
  // Told the lines a run says while it waits (another real run of its
  // semester going on); none when empty.
  std::function<void(const std::string&)> notice;
};

// The mark a simulated run's output names start with.
inline constexpr const char* kSimulationPrefix = "SIMULACION-";
// The files of a run that did not finish (its results are not all stored)
// are kept under their names with this before them.
inline constexpr const char* kUnfinishedPrefix = "INCOMPLETO-";

// Sets the run's host globals from the settings, reads the policy concept
// record (CPT) and the system values (VSY). r.db must be set and attachHost
// called. Returns an error status (nothing set up) when the concept does not
// exist or the settings cannot be used.
Status applySettings(Run& r, const RunSettings& s);

// EMP.EMPLEADO IN ('A', 'B'), each code written as an SQL literal by FNSQLFMT.
std::string employeeFilter(Run& r, const std::vector<std::string>& codes);

}  // namespace srfs4
