// The review of a simulation before its percentages are stored: the person
// who prepared it (ran it) or another submits it for approval, and someone
// other than the one who submitted (and than the one who prepared it)
// approves or rejects it, with a comment. The approval is a real run of the
// same settings that must find every simulated result again: it stores them
// whole, and its row in SRFS4_REVIEW is written in the transaction of its
// writes, so that a killed approval leaves the simulation submitted and
// nothing stored. A simulation has at most one decision (a unique index).
//
// Also here: the semester a real run closes. A stored real run of a concept
// and period (not undone) closes that semester; another real run of the same
// concept over an overlapping period is refused unless asked for again, and
// waits for one that goes on (see RunRecorder::start, which decides it in
// the transaction that records the run).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/run_record.h"
#include "history/summary.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::history {

enum class ReviewAction { Submitted, Approved, Rejected };
// "submitted", "approved", "rejected": the ACTION column.
std::string actionCode(ReviewAction a);

struct Review {
  long long runId = 0;  // the simulation
  ReviewAction action = ReviewAction::Submitted;
  Who who;
  std::string at;  // UTC "YYYY-MM-DD HH:MM:SS"
  std::string comment;
  long long storedRun = 0;  // an approval: the real run that stored the percentages
};

// The reviews of every run (empty when the tables are not there yet), by run
// id, oldest first.
std::map<long long, std::vector<Review>> allReviews(Connection& db, Status& st);
std::vector<Review> reviewsOf(Connection& db, long long runId, Status& st);

// Who submitted the simulation: the person of its "submitted" review, or,
// for a simulation made on the command line, the user who made it (it
// counts as submitted by them). "" when it is not submitted.
std::string submitterOf(const RunRecord& simulation, const std::vector<Review>& reviews);
// The decision taken on it, if any.
const Review* decisionOf(const std::vector<Review>& reviews);

// Submits simulation `id` for approval. Refused (st) for an unknown run, one
// that is not a simulation that ended, one already submitted or decided.
Status submitSimulation(Connection& db, long long id, const Who& who, const Lang& lang);

// Rejects simulation `id` with a comment. Refused for the same reasons as
// an approval (see approvable).
Status rejectSimulation(Connection& db, long long id, const Who& who, const std::string& comment,
                        const Lang& lang);

// The simulation `id` when `person` may approve (or reject) it now: a
// simulation that ended, submitted, not decided, neither prepared nor
// submitted by `person`. Otherwise nullopt and `st` says why; its number is
// kSamePerson when `person` prepared or submitted it.
inline constexpr long kSamePerson = 403;
std::optional<RunRecord> approvable(Connection& db, long long id, const std::string& person,
                                    const Lang& lang, Status& st);

// The approval's row, written in the approval's own transaction (before its
// one commit); refused, saying who took it, when the simulation was decided
// meanwhile.
Status recordApproval(Connection& db, long long id, const Who& who, const std::string& comment,
                      long long storedRun, const Lang& lang);

// A simulation's calculated employees and the percentages it found, in the
// order it calculated them; stored with its end.
Status storeSimulated(Connection& db, long long id, const std::vector<PercentChange>& results);
std::vector<PercentChange> simulatedResults(Connection& db, long long id, Status& st);

// The stored real run (one that ended well and was not undone) of the
// concept whose period overlaps from..to (YYYY-MM-DD), the newest; nullopt
// when the semester is open.
std::optional<RunRecord> storedSemester(Connection& db, const std::string& conceptCode,
                                        const std::string& from, const std::string& to,
                                        Status& st);

// The real runs of the concept over a period that overlaps from..to still
// marked "running" in the history: going, or killed part way (their marks
// tell, see RunMark), the newest first.
std::vector<RunRecord> runningSemester(Connection& db, const std::string& conceptCode,
                                       const std::string& from, const std::string& to,
                                       Status& st);

// The refusal of a second real run of a closed semester.
std::string semesterClosedText(const RunRecord& stored, const Lang& lang);
// What a real run says while it waits for another real run of its semester
// to end.
std::string semesterGoingText(const RunRecord& going, const Lang& lang);

// Refused (st) when simulation `id` was approved or rejected already,
// saying by whom and, of an approval, which run stored it.
Status stillUndecided(Connection& db, long long id, const Lang& lang);

// The state of a run as the history lists it: "simulated", "submitted",
// "approved", "rejected" (simulations), "stored", "undone" (real runs),
// "failed", "" for an undo.
std::string runState(const RunRecord& run, const std::vector<Review>& reviews, bool undone);

}  // namespace srfs4::history
