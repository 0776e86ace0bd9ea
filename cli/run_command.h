// The options of `srfs4 run` and the command itself, apart from CLI11 so
// that tests can call them.
#pragma once

#include <string>
#include <vector>

#include "core/run.h"
#include "i18n/lang.h"
#include "run/run_settings.h"

namespace srfs4::app {

struct RunOptions {
  std::string db;
  std::string conceptCode;  // --concept
  std::string from, to;     // YYYY-MM-DD; empty = no date (0)
  std::string year;
  std::string filter;
  std::string employees;  // codes separated by commas
  std::string dest;       // impresora | disco | archivo | metafile
  std::string tmpfile;
  bool web = false;
  bool simulate = false;  // nothing stored; the outputs' names and the report say so
  std::string out;
  std::string user;
  bool yes = false, no = false;
  bool force = false;  // run even when the set-up check finds errors
  bool again = false;  // store a semester that a stored run covers already
  int copies = 1;
  std::string font;
  int fontSize = 8;
  bool landscape = false;
  std::string printer;
  Lang lang = Lang::english();  // of the program's messages (--lang, the locale)
  int lockWait = 120;           // --lock-wait: seconds to wait for another writer (SQLite)
  int statementTimeout = 600;   // --statement-timeout: seconds a statement may run (PostgreSQL)
  int jobs = 0;                 // --jobs: threads for the report's page pictures (0 = the cores)
};

// Runs the command: exit status 0 when the run went through, 2 (one line on
// standard error) for unusable options or a database that cannot be opened.
int runCommand(const RunOptions& o);

// The user's login name (the default user of a run).
std::string loginName();

// "A, B,,C" -> {"A", "B", "C"}.
std::vector<std::string> splitEmployees(const std::string& list);

}  // namespace srfs4::app
