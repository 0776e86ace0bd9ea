// The history and the summary of changes as lines of text, for the command
// line (the page and the printed report draw the same figures their way).
#pragma once

#include <string>
#include <vector>

#include "history/review.h"
#include "history/run_record.h"
#include "history/summary.h"
#include "history/undo.h"
#include "i18n/lang.h"
#include "i18n/time_zone.h"

namespace srfs4::history {

// The summary, a few lines: counts, the skipped employees by rule (with at
// most `codesShown` codes each), up/down/same, the largest rises and falls,
// mean and median before and after.
std::vector<std::string> summaryLines(const Summary& s, bool simulation, const Lang& lang,
                                      std::size_t codesShown = 10);

// Figures and dates are the reader's (i18n/local_format.h); times are shown
// in `zone` with the zone named.

// One run on one line, its id first.
std::string runLine(const RunRecord& run, const Lang& lang, const TimeZone& zone);

// The state of a run (review.h: runState) in the reader's language, with
// who took it there: "submitted by ana on ...", "approved by luis on ...
// (stored by run 7): comment".
std::string stateText(const std::string& state, const std::vector<Review>& reviews,
                      const Lang& lang, const TimeZone& zone);

// The semesters of the history (concept and period), the oldest first, each
// on a line with its state: stored (by which run), else the state of its
// latest run.
std::vector<std::string> semesterLines(const std::vector<RunRecord>& runs,
                                       const std::map<long long, std::vector<Review>>& reviews,
                                       const Lang& lang, const TimeZone& zone);

// Which runs an undo that went through undid.
std::map<long long, long long> undoneRuns(const std::vector<RunRecord>& runs);

// What an undo did.
std::vector<std::string> undoLines(const UndoOutcome& out, const Lang& lang);

// The kind and outcome of a run as the reader's language names them.
std::string kindText(RunKind kind, const Lang& lang);
std::string outcomeText(const std::string& outcome, const Lang& lang);

}  // namespace srfs4::history
