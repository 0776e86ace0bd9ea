// Reviews of simulations and closed semesters (see review.h).
#include "history/review.h"

#include "core/text.h"
#include "history/history_tables.h"
#include "i18n/local_format.h"

namespace srfs4::history {

// Keeps the reviews of simulations as rows of SRFS4_REVIEW and works out from them what may happen
// to a run next. Submitting and approvable load the run through endedSimulation, and a decision
// found by decisionOf stops any further one. Rejecting runs approvable itself, while
// recordApproval relies on its caller having done so. Checking and inserting are separate steps,
// so the table's unique index settles two decisions made at once. The semester functions look
// instead at real runs in SRFS4_RUN whose period overlaps the one asked for.
std::string actionCode(ReviewAction a) {
  switch (a) {
    case ReviewAction::Submitted:
      return "submitted";
    case ReviewAction::Approved:
      return "approved";
    case ReviewAction::Rejected:
      return "rejected";
  }
  // Reached only by a value outside the three enumerators.
  return "submitted";
}

namespace {

// Compares against actionCode, so each code is spelled in one place. A new action has to join this
// list too, or its rows read back as no action and reviewOf takes them for submissions.
std::optional<ReviewAction> actionOfCode(const std::string& code) {
  for (ReviewAction a : {ReviewAction::Submitted, ReviewAction::Approved, ReviewAction::Rejected})
    if (actionCode(a) == code) return a;
  return std::nullopt;
}

long long whole(const Cursor& c, int i) { return static_cast<long long>(c.real(i)); }

// reviewOf reads these columns by position, 0 to 6, so a change of order here must be made there
// as well.
constexpr const char* kReviewColumns =
    "RUN_ID, ACTION, USER_NAME, ORIGIN, REVIEWED_AT, REVIEW_COMMENT, STORED_RUN";

Review reviewOf(const Cursor& c) {
  Review r;
  r.runId = whole(c, 0);
  // An unknown code reads as a submission, so it never counts as a decision.
  r.action = actionOfCode(c.text(1)).value_or(ReviewAction::Submitted);
  r.who = {c.text(2), c.text(3)};
  r.at = c.text(4);
  r.comment = c.text(5);
  // Null and 0 both mean that no run was stored; insertReview writes 0 back as null.
  r.storedRun = c.isNull(6) ? 0 : whole(c, 6);
  return r;
}

// FINAL is 0 for a submission and 1 for an approval or a rejection, which sets the deciding rows
// apart in the table. An empty comment and a storedRun of 0 are written as null. The time is taken
// here, in UTC, and the readers sort by it.
Status insertReview(Connection& db, long long id, ReviewAction action, const Who& who,
                    const std::string& comment, long long storedRun) {
  return db.execute(
      "INSERT INTO SRFS4_REVIEW (RUN_ID, ACTION, FINAL, USER_NAME, ORIGIN, REVIEWED_AT, "
      "REVIEW_COMMENT, STORED_RUN) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {Param::of(id), Param::of(actionCode(action)),
       Param::of(action == ReviewAction::Submitted ? 0 : 1), Param::of(who.user),
       Param::of(who.origin), Param::of(utcNow()),
       comment.empty() ? Param::null() : Param::of(comment),
       storedRun ? Param::of(storedRun) : Param::null()});
}

// A time the history stored (UTC) as the history shows it: the reader's
// date and clock in the machine's zone (TZ, which --tz and the server's tz
// set), the zone named.
std::string shownStamp(const std::string& stored, const Lang& lang) {
  std::string ignored;
  return localStampOfUtc(lang, TimeZone::fromEnvironment(ignored), stored);
}

// `d` must be a decision, as decisionOf returns it: whatever is not an approval is worded as a
// rejection.
std::string decidedText(long long id, const Review& d, const Lang& lang) {
  if (d.action == ReviewAction::Approved)
    return trf(lang, "run {} was approved already by {} on {} (stored by run {})", id,
               d.who.user, shownStamp(d.at, lang), d.storedRun);
  return trf(lang, "run {} was rejected by {} on {}; simulate again", id, d.who.user,
             shownStamp(d.at, lang));
}

// The simulation `id` with its reviews, when it is one that ended.
std::optional<RunRecord> endedSimulation(Connection& db, long long id, std::vector<Review>& reviews,
                                         const Lang& lang, Status& st) {
  // Upgrading first matters: on an older database without the review tables, reviewsOf would give
  // an empty list and the later insert would have no table to go to.
  st = ensureHistoryTables(db, lang);
  if (!st.ok()) return std::nullopt;
  std::optional<RunRecord> run = readRun(db, id, st);
  // The status is tested before the empty result, so that a failed read is not reported as a run
  // that does not exist.
  if (!st.ok()) {
    st = Status::error(trf(lang, "cannot read the history: {}", st.text));
    return std::nullopt;
  }
  if (!run) {
    st = Status::error(
        trf(lang, "there is no run {} in the history; srfs4 history --runs lists them", id));
    return std::nullopt;
  }
  if (run->kind != RunKind::Simulation) {
    st = Status::error(trf(lang, "run {} is not a simulation: only a simulation is reviewed", id));
    return std::nullopt;
  }
  if (run->outcome != kDone) {
    st = Status::error(
        trf(lang, "simulation {} did not end well ({}): simulate again", id, run->outcome));
    return std::nullopt;
  }
  // `reviews` is filled only once the run has passed the checks above; on an earlier return it
  // stays as the caller gave it.
  reviews = reviewsOf(db, id, st);
  if (!st.ok()) {
    st = Status::error(trf(lang, "cannot read the history: {}", st.text));
    return std::nullopt;
  }
  return run;
}

}  // namespace

// A run without reviews has no entry in the map. Within a run the reviews stand oldest first, the
// order decisionOf and submitterOf search in. A database without the review tables gives an empty
// map and no error.
std::map<long long, std::vector<Review>> allReviews(Connection& db, Status& st) {
  std::map<long long, std::vector<Review>> out;
  if (!reviewTablesExist(db, st)) return out;
  auto cur = db.select(std::string("SELECT ") + kReviewColumns +
                           " FROM SRFS4_REVIEW ORDER BY RUN_ID, REVIEWED_AT",
                       {}, st);
  while (cur && cur->next(st)) {
    Review r = reviewOf(*cur);
    out[r.runId].push_back(std::move(r));
  }
  return out;
}

// Missing review tables read as no reviews, as in allReviews. After a failed read the list may be
// empty or cut short, so check `st` before concluding that nothing was decided.
std::vector<Review> reviewsOf(Connection& db, long long runId, Status& st) {
  std::vector<Review> out;
  if (!reviewTablesExist(db, st)) return out;
  auto cur = db.select(std::string("SELECT ") + kReviewColumns +
                           " FROM SRFS4_REVIEW WHERE RUN_ID = ? ORDER BY REVIEWED_AT",
                       {Param::of(runId)}, st);
  while (cur && cur->next(st)) out.push_back(reviewOf(*cur));
  return out;
}

// A simulation of origin "cli" needs no submission row: its own user counts as the submitter. For
// any other origin the result is empty until someone submits, and approvable takes that as not yet
// submitted.
std::string submitterOf(const RunRecord& simulation, const std::vector<Review>& reviews) {
  for (const Review& r : reviews)
    if (r.action == ReviewAction::Submitted) return r.who.user;
  return simulation.who.origin == "cli" ? simulation.who.user : std::string();
}

// The pointer leads into the caller's vector, so the vector must outlive it and stay unchanged
// while it is used.
const Review* decisionOf(const std::vector<Review>& reviews) {
  for (const Review& r : reviews)
    if (r.action != ReviewAction::Submitted) return &r;
  return nullptr;
}

// A decided run is refused before a submitted one, so the message names the latest state. Anyone
// may submit, including the person who ran the simulation, but approvable then bars that submitter
// from deciding.
Status submitSimulation(Connection& db, long long id, const Who& who, const Lang& lang) {
  Status st;
  std::vector<Review> reviews;
  std::optional<RunRecord> sim = endedSimulation(db, id, reviews, lang, st);
  if (!sim) return st;
  if (const Review* d = decisionOf(reviews)) return Status::error(decidedText(id, *d, lang));
  for (const Review& r : reviews)
    if (r.action == ReviewAction::Submitted)
      return Status::error(trf(lang, "run {} was submitted already by {} on {}", id,
                               r.who.user, shownStamp(r.at, lang)));
  st = insertReview(db, id, ReviewAction::Submitted, who, "", 0);
  if (!st.ok())
    return Status::error(
        trf(lang, "cannot record the submission in the history (table SRFS4_REVIEW): {}", st.text));
  return st;
}

// Gives the simulation when `person` may decide on it; otherwise nothing, with the reason in `st`.
// It records no decision, so the answer can be outdated by the time a row is inserted. Both
// approval and rejection are held to these rules.
std::optional<RunRecord> approvable(Connection& db, long long id, const std::string& person,
                                    const Lang& lang, Status& st) {
  std::vector<Review> reviews;
  std::optional<RunRecord> sim = endedSimulation(db, id, reviews, lang, st);
  if (!sim) return std::nullopt;
  if (const Review* d = decisionOf(reviews)) {
    st = Status::error(decidedText(id, *d, lang));
    return std::nullopt;
  }
  const std::string submitter = submitterOf(*sim, reviews);
  if (submitter.empty()) {
    st = Status::error(trf(lang, "run {} was not submitted for approval yet", id));
    return std::nullopt;
  }
  // The four eyes: whoever prepared or submitted the figures cannot approve them.
  if (person == submitter || person == sim->who.user) {
    // This refusal carries its own code, kSamePerson, by which a caller can tell it from the
    // others.
    st = Status::error(trf(lang,
                           "{} prepared or submitted run {}: another person must approve or "
                           "reject it",
                           person, id),
                       kSamePerson);
    return std::nullopt;
  }
  return sim;
}

Status rejectSimulation(Connection& db, long long id, const Who& who, const std::string& comment,
                        const Lang& lang) {
  Status st;
  // `st` already holds the reason when approvable gives nothing.
  if (!approvable(db, id, who.user, lang, st)) return st;
  st = insertReview(db, id, ReviewAction::Rejected, who, comment, 0);
  if (!st.ok()) {
    // Decided by someone else at the same moment: the unique index refused it.
    Status again;
    // The reviews are read again with a separate status, so that the insert's own error is still
    // in `st` for the message below if no decision turns up.
    std::vector<Review> now = reviewsOf(db, id, again);
    if (const Review* d = decisionOf(now)) return Status::error(decidedText(id, *d, lang));
    return Status::error(
        trf(lang, "cannot record the rejection in the history (table SRFS4_REVIEW): {}", st.text));
  }
  return st;
}

// Looks only for an earlier decision. Whether the run was submitted and whether this person may
// approve it is approvable's part, to be called before. `storedRun` is the real run that stored
// the figures, and a later refusal names it.
Status recordApproval(Connection& db, long long id, const Who& who, const std::string& comment,
                      long long storedRun, const Lang& lang) {
  Status st;
  std::vector<Review> now = reviewsOf(db, id, st);
  if (!st.ok()) return st;
  if (const Review* d = decisionOf(now)) return Status::error(decidedText(id, *d, lang));
  st = insertReview(db, id, ReviewAction::Approved, who, comment, storedRun);
  if (st.ok()) return st;
  // Another approval committed first (the unique index): it is said as such.
  Status again;
  now = reviewsOf(db, id, again);
  if (const Review* d = decisionOf(now)) return Status::error(decidedText(id, *d, lang));
  return Status::error(
      trf(lang, "cannot record the approval in the history (table SRFS4_REVIEW): {}", st.text));
}

// All rows go in one batch. It counts as stored when there are as many results as writes and the
// last one is good.
Status storeSimulated(Connection& db, long long id, const std::vector<PercentChange>& results) {
  std::vector<Write> writes;
  writes.reserve(results.size());
  for (const PercentChange& c : results)
    writes.push_back({"INSERT INTO SRFS4_SIMULATED (RUN_ID, EMPLEADO, PERCENT_BEFORE, "
                      "PERCENT_AFTER) VALUES (?, ?, ?, ?)",
                      {Param::of(id), Param::of(c.employee), Param::of(c.before.text()),
                       Param::of(c.after.text())}});
  // A simulation without results succeeds without sending an empty batch.
  if (writes.empty()) return Status::success();
  std::vector<WriteResult> res = db.executeBatch(writes);
  if (res.size() == writes.size() && res.back().status.ok()) return Status::success();
  return res.empty() ? Status::error("the simulated results were not stored") : res.back().status;
}

// The rows come in no set order, as the query sorts nothing. A percentage that does not parse
// becomes a default Percent, and the employee stays in the list.
std::vector<PercentChange> simulatedResults(Connection& db, long long id, Status& st) {
  std::vector<PercentChange> out;
  if (!reviewTablesExist(db, st)) return out;
  auto cur = db.select(
      "SELECT EMPLEADO, PERCENT_BEFORE, PERCENT_AFTER FROM SRFS4_SIMULATED WHERE RUN_ID = ?",
      {Param::of(id)}, st);
  while (cur && cur->next(st))
    out.push_back({clip(cur->text(0)), Percent::parse(cur->text(1)).value_or(Percent{}),
                   Percent::parse(cur->text(2)).value_or(Percent{})});
  return out;
}

std::optional<RunRecord> storedSemester(Connection& db, const std::string& conceptCode,
                                        const std::string& from, const std::string& to,
                                        Status& st) {
  // Without a full concept and period there is nothing to look for: the answer is empty and `st`
  // is left as it was.
  if (conceptCode.empty() || from.empty() || to.empty()) return std::nullopt;
  // A real run stored the semester when it ended well (a run stopped part
  // way is made again to complete it); an undo that went through opens it
  // again.
  auto cur = db.select(
      "SELECT MAX(R.ID) FROM SRFS4_RUN R WHERE R.KIND = 'run' AND R.CONCEPT = ? "
      "AND R.PERIOD_FROM <= ? AND R.PERIOD_TO >= ? AND R.OUTCOME = 'done' "
      "AND NOT EXISTS (SELECT 1 FROM SRFS4_RUN U WHERE U.KIND = 'undo' AND U.UNDOES = R.ID "
      "AND U.OUTCOME = 'done')",
      {Param::of(conceptCode), Param::of(to), Param::of(from)}, st);
  // MAX over no rows still returns one row, holding null, so the null test is what finds that no
  // run stored the semester.
  if (!cur || !cur->next(st) || cur->isNull(0)) return std::nullopt;
  const long long id = whole(*cur, 0);
  // The cursor is released before readRun queries the same connection.
  cur.reset();
  return readRun(db, id, st);
}

// Uses the same overlap test as storedSemester, but for runs still marked running, newest first.
std::vector<RunRecord> runningSemester(Connection& db, const std::string& conceptCode,
                                       const std::string& from, const std::string& to,
                                       Status& st) {
  std::vector<RunRecord> out;
  if (conceptCode.empty() || from.empty() || to.empty()) return out;
  // The ids are collected first, so that the cursor is closed before readRun is called for each of
  // them.
  std::vector<long long> ids;
  auto cur = db.select(
      "SELECT ID FROM SRFS4_RUN WHERE KIND = 'run' AND CONCEPT = ? AND PERIOD_FROM <= ? "
      "AND PERIOD_TO >= ? AND OUTCOME = 'running' ORDER BY ID DESC",
      {Param::of(conceptCode), Param::of(to), Param::of(from)}, st);
  while (cur && cur->next(st)) ids.push_back(whole(*cur, 0));
  cur.reset();
  for (long long id : ids) {
    // The first failed read ends the loop; the list then holds the runs read so far and `st` the
    // reason.
    if (!st.ok()) break;
    if (std::optional<RunRecord> run = readRun(db, id, st)) out.push_back(std::move(*run));
  }
  return out;
}

std::string semesterGoingText(const RunRecord& going, const Lang& lang) {
  return trf(lang,
             "run {} ({}, started {}) is storing the semester {} {} to {}; waiting for it to end",
             going.id, going.who.user, shownStamp(going.started, lang), going.conceptCode,
             localDateOfIso(lang, going.periodFrom), localDateOfIso(lang, going.periodTo));
}

// Reads the reviews afresh, for a caller whose earlier check may be outdated. It reserves nothing:
// a decision can still arrive afterwards, and recordApproval looks again.
Status stillUndecided(Connection& db, long long id, const Lang& lang) {
  Status st;
  std::vector<Review> now = reviewsOf(db, id, st);
  if (!st.ok()) return Status::error(trf(lang, "cannot read the history: {}", st.text));
  if (const Review* d = decisionOf(now)) return Status::error(decidedText(id, *d, lang));
  return Status::success();
}

// A run with no end time is shown with its start time instead.
std::string semesterClosedText(const RunRecord& stored, const Lang& lang) {
  return trf(lang,
             "the semester {} {} to {} was stored already by run {} ({}, {}); a simulation is "
             "always allowed; to store it again give --again (on the page: confirm)",
             stored.conceptCode, localDateOfIso(lang, stored.periodFrom),
             localDateOfIso(lang, stored.periodTo), stored.id, stored.who.user,
             shownStamp(stored.ended.empty() ? stored.started : stored.ended, lang));
}

// The tests run from the run itself to its reviews, and the first that fits wins. An undo, or a
// run that neither ended well nor failed, has an empty state. `undone` matters only for a real
// run. A "cli" simulation without a submission row shows as "simulated", although submitterOf
// already names a submitter for it.
std::string runState(const RunRecord& run, const std::vector<Review>& reviews, bool undone) {
  if (run.kind == RunKind::Undo) return {};
  if (run.outcome != kDone) return run.outcome == kFailed ? "failed" : "";
  if (run.kind == RunKind::Real) return undone ? "undone" : "stored";
  // A decision outranks the submission before it: submitted and then rejected gives "rejected".
  if (const Review* d = decisionOf(reviews))
    return d->action == ReviewAction::Approved ? "approved" : "rejected";
  for (const Review& r : reviews)
    if (r.action == ReviewAction::Submitted) return "submitted";
  return "simulated";
}

}  // namespace srfs4::history
