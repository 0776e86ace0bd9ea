// What the page shows around its runs: the period it proposes (from the
// payroll rows), the history of runs with their summaries, the undo of a
// run, and the employees whose stored results differ from the simulation
// that preceded them.
#pragma once

#include <string>
#include <vector>

#include "server/web_jobs.h"
#include "setup/proposed_period.h"
#include "i18n/lang.h"
#include "i18n/time_zone.h"

namespace srfs4::app {

// {"from":..,"to":..} read from the database `db`; "" and `error` set when
// it cannot be read.
std::string periodJson(const std::string& db, const Lang& lang, std::string& error);

// Who reads the history, for the actions each run offers them (the server
// checks each action all the same).
struct HistoryReader {
  std::string person;
  bool maySubmit = true, mayDecide = true, mayUndo = true;
};

// The history's runs, newest first (at most `limit`), each with its summary
// in the reader's language, its state (simulated, submitted, approved,
// rejected, stored, undone) and reviews, the downloads and the page's run
// id of the runs the server still holds, and what `reader` may do with it;
// their times in `zone`, the zone named ("startedText"). "" and `error` set
// when the history cannot be read.
std::string historyJson(const std::string& db, const WebRuns& runs, const Lang& lang,
                        const TimeZone& zone, std::string& error,
                        const HistoryReader& reader = {}, std::size_t limit = 30);

// Undoes run `id` for `person`: returns the HTTP status and fills `json`
// (the undo's lines, or {"error":...}). Refused, nothing changed, while a
// run is going or waiting, for an unknown run, a simulation or an undo.
int undoJson(const std::string& db, const WebRuns& runs, long long id, const std::string& person,
             const Lang& lang, std::string& json);

// The employees whose new percentage (PORC ACTUAL) differs between two
// export tables, or who are in one of them only, in the order of `stored`
// then of `simulated`.
std::vector<std::string> differingEmployees(const ResultTable& simulated,
                                            const ResultTable& stored);

// The columns of a result table for the page, in the file's order: each
// one's title, kind ("code", "text", "percent", "money", "months", "date")
// and meaning in the reader's language, from the table of export columns.
std::string columnsJson(const ResultTable& t, const Lang& lang);

// The summary's lines for the page, as the command line says them.
std::string summaryLinesJson(const history::Summary& s, bool simulation, const Lang& lang);

}  // namespace srfs4::app
