// The history and the summary as text (see summary_text.h).
#include "history/summary_text.h"

#include <algorithm>
#include <cstdio>

#include "core/daynum.h"
#include "core/text.h"
#include "i18n/local_format.h"

namespace srfs4::history {

namespace {

std::string codesList(const std::vector<std::string>& codes, std::size_t shown, const Lang& lang) {
  std::string out;
  // The separator goes before each code but the first, so a list cut at the limit has no trailing
  // comma.
  for (std::size_t i = 0; i < codes.size() && i < shown; ++i) out += (i ? ", " : "") + codes[i];
  // The rest is counted from the whole list: 12 codes with shown at 10 give ten codes and ", and 2
  // more".
  if (codes.size() > shown) out += trf(lang, ", and {} more", codes.size() - shown);
  return out;
}

std::string changesList(const std::vector<PercentChange>& list, const Lang& lang) {
  std::string out;
  // Each entry reads as code, old percentage, new percentage and signed points. The order is that
  // of the list, already sorted with the largest change first.
  for (const PercentChange& c : list)
    out += (out.empty() ? "" : ", ") + c.employee + " " +
           localPercentHundredths(lang, c.before.hundredths) + " -> " +
           localPercentHundredths(lang, c.after.hundredths) + " (" +
           localPoints(lang, c.points()) + ")";
  return out;
}

// The employees of one direction of procedure changes: "2" or "2 (E0003
// PÉREZ ANA, E0007 GÓMEZ LUIS, and 5 more)".
std::string movedText(long count, const std::vector<ProcedureMoves::Moved>& listed,
                      std::size_t shown, const Lang& lang) {
  std::string names;
  std::size_t n = 0;
  // n ends as the number of names written, which may be limited by `shown` or by the length of the
  // list.
  for (; n < listed.size() && n < shown; ++n)
    names += (n ? ", " : "") + listed[n].employee +
             (listed[n].name.empty() ? "" : " " + listed[n].name);
  // The remainder is taken from the full count, not from the list, which stops at kListed: 25
  // moves, 20 listed and 10 shown give "and 15 more". With no name written the phrase is left out,
  // since the count alone already says it.
  if (n > 0 && static_cast<long>(n) < count)
    names += trf(lang, ", and {} more", localCount(lang, count - static_cast<long>(n)));
  return names.empty() ? localCount(lang, count) : localCount(lang, count) + " (" + names + ")";
}

// Codes and values come from the tables as they are: bytes that are not
// UTF-8 are shown as U+FFFD, never sent raw to the terminal.
std::vector<std::string> shown(std::vector<std::string> lines) {
  // Runs on finished lines, so that translated text, names and codes pass through the same
  // conversion once.
  for (std::string& l : lines) l = validUtf8(l);
  return lines;
}

std::string percentOr(const std::optional<Percent>& p, const Lang& lang) {
  // A dash stands for a figure that was not computed, to keep it apart from 0.00.
  return p ? localPercentHundredths(lang, p->hundredths) : "-";
}

}  // namespace

std::string kindText(RunKind kind, const Lang& lang) {
  switch (kind) {
    case RunKind::Real:
      return tr(lang, "run");
    case RunKind::Simulation:
      return tr(lang, "simulation");
    case RunKind::Undo:
      return tr(lang, "undo");
  }
  // Reached only for a value outside the enumeration, which is then named as a plain run.
  return tr(lang, "run");
}

std::string outcomeText(const std::string& outcome, const Lang& lang) {
  // The outcome is a stored text, not an enumeration, so it is compared word by word, and an
  // unknown one is returned untranslated instead of being hidden.
  if (outcome == kDone) return tr(lang, "done");
  if (outcome == kFailed) return tr(lang, "failed");
  if (outcome == kRunning) return tr(lang, "running");
  if (outcome == "interrupted") return tr(lang, "interrupted");
  return outcome;
}

std::vector<std::string> summaryLines(const Summary& s, bool simulation, const Lang& lang,
                                      std::size_t codesShown) {
  std::vector<std::string> out;
  // The two wordings are whole sentences for the translation, with the same four figures in the
  // same order; a simulation only says what would be updated.
  out.push_back(simulation
                    ? trf(lang,
                          "employees read: {}, calculated: {}, skipped: {}, would be updated: {}",
                          localCount(lang, s.read), localCount(lang, s.calculated), localCount(lang, s.skipped),
                          localCount(lang, s.updated))
                    : trf(lang, "employees read: {}, calculated: {}, skipped: {}, updated: {}",
                          localCount(lang, s.read), localCount(lang, s.calculated), localCount(lang, s.skipped),
                          localCount(lang, s.updated)));
  // Walking kOmissions gives the rules a fixed order, and a rule absent from that array would have
  // its employees counted as skipped but never listed.
  for (Omission o : kOmissions) {
    auto it = s.skippedBy.find(o);
    // The lookup uses find because the summary is const and operator[] would have to insert. Rules
    // that left nobody out get no line.
    if (it == s.skippedBy.end() || it->second.empty()) continue;
    out.push_back(trf(lang, "  skipped, {}: {} ({})", omissionText(o, lang),
                      localCount(lang, static_cast<long long>(it->second.size())),
                      codesList(it->second, codesShown, lang)));
  }
  out.push_back(trf(lang, "percentages up: {}, down: {}, unchanged: {}", localCount(lang, s.up),
                    localCount(lang, s.down), localCount(lang, s.same)));
  // Without procedures the line is left out, since zeros would claim that no procedure changed in
  // a run that did not record it.
  if (s.procedures)
    out.push_back(trf(lang, "procedure changed from 1 to 2: {}; from 2 to 1: {}",
                      movedText(s.procedures->to2, s.procedures->listedTo2, codesShown, lang),
                      movedText(s.procedures->to1, s.procedures->listedTo1, codesShown, lang)));
  if (!s.rises.empty())
    out.push_back(trf(lang, "  largest rises in points: {}", changesList(s.rises, lang)));
  if (!s.falls.empty())
    out.push_back(trf(lang, "  largest falls in points: {}", changesList(s.falls, lang)));
  // SummaryBuilder::result sets the four figures together, so the first one decides for the line;
  // percentOr still covers one that is missing.
  if (s.meanBefore)
    out.push_back(trf(lang, "mean before {}, after {}; median before {}, after {}",
                      percentOr(s.meanBefore, lang), percentOr(s.meanAfter, lang), percentOr(s.medianBefore, lang),
                      percentOr(s.medianAfter, lang)));
  return shown(std::move(out));
}

std::string runLine(const RunRecord& r, const Lang& lang, const TimeZone& zone) {
  // The id comes first and is not formatted for the reader's language, so it can be typed back as
  // it stands.
  std::string line = std::to_string(r.id) + "  " + localStampOfUtc(lang, zone, r.started) + "  " +
                     kindText(r.kind, lang);
  if (r.kind == RunKind::Undo) line += trf(lang, " of run {}", r.undoes);
  line += "  " + r.who.user + " (" + r.who.origin + ")";
  // Without a concept the period is left out too, as the three are shown as one phrase.
  if (!r.conceptCode.empty())
    line +=
        "  " + trf(lang, "{} {} to {}", r.conceptCode, localDateOfIso(lang, r.periodFrom), localDateOfIso(lang, r.periodTo));
  // An undo fills the same Summary with other meanings: updated counts the employees put back and
  // skipped those left alone. That is why it needs its own wording and shows no rises or falls.
  if (r.kind == RunKind::Undo) {
    line += "  " + trf(lang, "restored {}, left alone {}", localCount(lang, r.summary.updated),
                       localCount(lang, r.summary.skipped));
    if (r.summary.procedures)
      line += "; " + trf(lang, "procedure 2 to 1: {}", localCount(lang, r.summary.procedures->to1));
  } else {
    line += "  " + trf(lang, "read {}, calculated {}, updated {}; up {}, down {}, same {}",
                       localCount(lang, r.summary.read), localCount(lang, r.summary.calculated),
                       localCount(lang, r.summary.updated), localCount(lang, r.summary.up),
                       localCount(lang, r.summary.down), localCount(lang, r.summary.same));
    if (r.summary.procedures)
      line += "; " + trf(lang, "procedure 1 to 2: {}, 2 to 1: {}",
                         localCount(lang, r.summary.procedures->to2),
                         localCount(lang, r.summary.procedures->to1));
    // Holding is optional, and zero is a value of its own: "still held by 0" is shown, while an
    // unknown figure is not.
    if (r.holding && r.kind == RunKind::Real)
      line += "; " + trf(lang, "still held by {}", localCount(lang, *r.holding));
  }
  line += "  " + outcomeText(r.outcome, lang);
  if (!r.message.empty()) line += ": " + r.message;
  // User, concept and message are stored text, so the whole line is converted at the end, as
  // shown() does for the lists.
  return validUtf8(line);
}

std::map<long long, long long> undoneRuns(const std::vector<RunRecord>& runs) {
  std::map<long long, long long> out;
  // Only an undo that ended as done counts, so a failed or unfinished one leaves its run standing.
  // The map goes from the undone run to its undo: if run 9 undid run 7, the entry is 7 -> 9.
  // Should two undos name the same run, emplace keeps the first in the list.
  for (const RunRecord& r : runs)
    if (r.kind == RunKind::Undo && r.undoes > 0 && r.outcome == kDone) out.emplace(r.undoes, r.id);
  return out;
}

std::string stateText(const std::string& state, const std::vector<Review>& reviews,
                      const Lang& lang, const TimeZone& zone) {
  auto at = [&](const Review& r) { return localStampOfUtc(lang, zone, r.at); };
  // Gives the first review with that action, or nullptr. The pointer leads into `reviews` and is
  // used only within this call.
  auto by = [&](ReviewAction a) -> const Review* {
    for (const Review& r : reviews)
      if (r.action == a) return &r;
    return nullptr;
  };
  // The text is taken by value, so the translated sentence can be extended without touching its
  // source.
  auto withComment = [](std::string text, const Review& r) {
    return r.comment.empty() ? text : text + ": " + r.comment;
  };
  // The state and its review arrive separately. Where the review is not in the list, the state is
  // still named, without who and when.
  if (state == "submitted") {
    const Review* r = by(ReviewAction::Submitted);
    return r ? trf(lang, "submitted by {} on {}", r->who.user, at(*r)) : tr(lang, "submitted");
  }
  if (state == "approved") {
    const Review* r = by(ReviewAction::Approved);
    return r ? withComment(trf(lang, "approved by {} on {} (stored by run {})", r->who.user, at(*r),
                               r->storedRun),
                           *r)
             : tr(lang, "approved");
  }
  if (state == "rejected") {
    const Review* r = by(ReviewAction::Rejected);
    return r ? withComment(trf(lang, "rejected by {} on {}", r->who.user, at(*r)), *r)
             : tr(lang, "rejected");
  }
  if (state == "simulated") return tr(lang, "simulated");
  if (state == "stored") return tr(lang, "stored");
  if (state == "undone") return tr(lang, "undone");
  if (state == "failed") return tr(lang, "failed");
  // A state without wording here is shown as it came.
  return state;
}

std::vector<std::string> semesterLines(const std::vector<RunRecord>& runs,
                                       const std::map<long long, std::vector<Review>>& reviews,
                                       const Lang& lang, const TimeZone& zone) {
  // Computed over the whole list before the loop, because the undo of a run comes later in the
  // list than the run itself.
  const std::map<long long, long long> undone = undoneRuns(runs);
  struct Semester {
    const RunRecord* stored = nullptr;  // the newest stored real run not undone
    const RunRecord* latest = nullptr;  // the newest run that did not fail
  };
  // A vector and not a map, because a map would sort the semesters by concept code and lose the
  // order of the history.
  std::vector<std::pair<std::string, Semester>> semesters;  // in the order first seen
  static const std::vector<Review> kNone;
  for (const RunRecord& r : runs) {
    // An undo is no state of the semester by itself; it acts through `undone`, by taking away the
    // run it undid.
    if (r.kind == RunKind::Undo || r.conceptCode.empty()) continue;
    const std::string key = r.conceptCode + "|" + r.periodFrom + "|" + r.periodTo;
    auto it = std::find_if(semesters.begin(), semesters.end(),
                           [&](const auto& s) { return s.first == key; });
    // insert may move the elements, so the iterator is taken anew from its result.
    if (it == semesters.end()) it = semesters.insert(semesters.end(), {key, Semester{}});
    // The semester gets its place before failed runs are passed over, so a first attempt that
    // failed still fixes where it appears.
    if (r.outcome == kFailed) continue;
    // Each later run replaces the one before, which makes the last in the list the newest: `runs`
    // must come oldest first. The pointers stay good because `runs` is not changed here.
    it->second.latest = &r;
    // With real runs 3 and 5 and run 5 undone by 6, run 3 is the stored one again. If 3 is undone
    // as well, none is stored and the line falls back to the latest run, 5.
    if (r.kind == RunKind::Real && undone.count(r.id) == 0) it->second.stored = &r;
  }
  std::vector<std::string> out;
  for (const auto& [key, s] : semesters) {
    const RunRecord* any = s.stored ? s.stored : s.latest;
    // Every run of this semester failed, so there is no state to show.
    if (any == nullptr) continue;
    const std::string semester =
        trf(lang, "{} {} to {}", any->conceptCode, localDateOfIso(lang, any->periodFrom), localDateOfIso(lang, any->periodTo));
    // A stored run wins over a newer simulation of the same semester, whose state is then not
    // shown.
    if (s.stored) {
      out.push_back(trf(lang, "{}: stored by run {} ({}, {})", semester, s.stored->id,
                        s.stored->who.user,
                        localStampOfUtc(lang, zone,
                                        s.stored->ended.empty() ? s.stored->started
                                                                : s.stored->ended)));
      continue;
    }
    auto rv = reviews.find(any->id);
    // Both sides are const vectors that outlive the loop, so the reference binds without a copy; a
    // run without reviews gets the shared empty list.
    const std::vector<Review>& list = rv == reviews.end() ? kNone : rv->second;
    const std::string state = runState(*any, list, undone.count(any->id) != 0);
    out.push_back(trf(lang, "{}: {} (run {})", semester, stateText(state, list, lang, zone), any->id));
  }
  return shown(std::move(out));
}

std::vector<std::string> undoLines(const UndoOutcome& out, const Lang& lang) {
  std::vector<std::string> lines;
  // Tested first, because undoRun reports an earlier undo as success with undoId at 0, and the
  // lines below would then name a run 0.
  if (out.undoneBefore != 0) {
    lines.push_back(trf(lang, "run {} was already undone by run {}; nothing was changed", out.runId,
                        out.undoneBefore));
    return lines;
  }
  lines.push_back(trf(lang, "undo of run {}: run {}", out.runId, out.undoId));
  lines.push_back(trf(lang, "employees restored: {}, left alone: {}",
                      localCount(lang, static_cast<long long>(out.restored.size())),
                      localCount(lang, static_cast<long long>(out.leftAlone.size()))));
  for (const auto& [employee, why] : out.leftAlone)
    lines.push_back(trf(lang, "  left alone {}: {}", employee, why));
  return shown(std::move(lines));
}

}  // namespace srfs4::history
