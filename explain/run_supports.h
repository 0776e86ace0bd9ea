// The supports of every employee a stored run calculated: the calculation
// made again over today's data in one explanation pass over the run's
// selection (explain/support_pass.h: nothing updated, no run per employee)
// and each employee's set against the export line the run recorded
// (history/run_figures.h). Where they agree, the support's steps and months
// are the run's; where the company's data changed after the run so that
// today's calculation gives other figures, the support says so, shows the
// run's recorded figures and leaves today's steps out rather than show them
// as the run's. One PDF for each employee and one with all of them.
#pragma once

#include <string>
#include <vector>

#include "core/drawing_turn.h"
#include "explain/support.h"
#include "host/connection.h"

namespace srfs4::app {

struct RunSupportsRequest {
  long long runId = 0;
  std::string outDir;
  std::string employee;  // "" = every employee the run recorded
  Lang lang = Lang::english();
  bool combinedOnly = false;  // only the PDF with all of them (the page's)
  DrawingTurn* turn = nullptr;  // the process's turn at Cairo's text (null: one of their own)
};

struct RunSupportsOutcome {
  Status status;                    // the run or the folder unusable: nothing written
  std::vector<std::string> files;   // each employee's PDF, in the run's order
  std::string combined;             // the PDF with all of them
  std::vector<std::string> changed;     // employees whose figures differ today
  std::vector<std::string> failed;      // "code: why" of the supports that could not be made
};

RunSupportsOutcome writeRunSupports(Connection& db, const RunSupportsRequest& request);

// The support of one employee of a stored run (the page's), or why not.
Support runSupport(Connection& db, long long runId, const std::string& employee, const Lang& lang,
                   Status& st);

// A file name made of the employee's code: letters, digits, '-', '_' and
// '.' kept, anything else (a '/', a blank, a quote) '_'; never "." or "..".
std::string supportFileName(const std::string& employee);

}  // namespace srfs4::app
