// The history in JSON for the page (see web_history.h).
#include "server/web_history.h"

#include <vector>

#include "server/web_json.h"

namespace srfs4::app {

namespace {

// Turns a run and its summary into nested JSON. The small helpers return finished JSON fragments,
// and values go into a JsonObject already encoded: texts pass through jsonString first, while
// numbers and null are added bare. runRecordJson embeds the object that summaryJson returns, so
// nothing here encodes a fragment twice. Keys are added in a fixed order, and the test matches
// runs of neighbouring keys, so reordering them can break it.
std::string percentJson(const std::optional<history::Percent>& p) {
  return p ? jsonString(p->text()) : "null";
}

std::string changesJson(const std::vector<history::PercentChange>& list) {
  std::vector<std::string> out;
  for (const history::PercentChange& c : list) {
    JsonObject o;
    o.add("employee", jsonString(c.employee));
    o.add("before", jsonString(c.before.text()));
    o.add("after", jsonString(c.after.text()));
    o.add("points", jsonString(history::pointsText(c.points())));
    out.push_back(o.text());
  }
  return jsonArray(out);
}

std::string movedJson(const std::vector<history::ProcedureMoves::Moved>& list) {
  std::vector<std::string> out;
  for (const history::ProcedureMoves::Moved& m : list) {
    JsonObject o;
    o.add("employee", jsonString(m.employee));
    o.add("name", jsonString(m.name));
    out.push_back(o.text());
  }
  return jsonArray(out);
}

// The procedure changes (null for a run recorded before they were kept).
std::string proceduresJson(const std::optional<history::ProcedureMoves>& p) {
  if (!p) return "null";
  JsonObject o;
  o.add("oneToTwo", std::to_string(p->to2));
  o.add("twoToOne", std::to_string(p->to1));
  o.add("listedOneToTwo", movedJson(p->listedTo2));
  o.add("listedTwoToOne", movedJson(p->listedTo1));
  return o.text();
}

}  // namespace

std::string summaryJson(const history::Summary& s, const Lang& lang) {
  JsonObject o;
  o.add("read", std::to_string(s.read));
  o.add("calculated", std::to_string(s.calculated));
  o.add("skipped", std::to_string(s.skipped));
  o.add("updated", std::to_string(s.updated));
  o.add("up", std::to_string(s.up));
  o.add("down", std::to_string(s.down));
  o.add("same", std::to_string(s.same));
  std::vector<std::string> rules;
  // Walking kOmissions instead of the skippedBy map fixes the order of the rules in the array; a
  // rule absent from that list would not be shown even if it had employees.
  for (history::Omission rule : history::kOmissions) {
    auto it = s.skippedBy.find(rule);
    // A rule that skipped nobody gets no entry, so the page never receives an empty employees
    // list.
    if (it == s.skippedBy.end() || it->second.empty()) continue;
    JsonObject r;
    r.add("rule", jsonString(history::omissionCode(rule)));
    r.add("text", jsonString(history::omissionText(rule, lang)));
    std::vector<std::string> codes;
    for (const std::string& c : it->second) codes.push_back(jsonString(c));
    r.add("employees", jsonArray(codes));
    rules.push_back(r.text());
  }
  o.add("skippedBy", jsonArray(rules));
  o.add("rises", changesJson(s.rises));
  o.add("falls", changesJson(s.falls));
  // A missing mean or median becomes a bare null, distinct from a real zero, which is a quoted
  // text.
  o.add("meanBefore", percentJson(s.meanBefore));
  o.add("meanAfter", percentJson(s.meanAfter));
  o.add("medianBefore", percentJson(s.medianBefore));
  o.add("medianAfter", percentJson(s.medianAfter));
  o.add("procedures", proceduresJson(s.procedures));
  return o.text();
}

void addRunSettings(JsonObject& o, const history::RunRecord& run) {
  o.add("concept", jsonString(run.conceptCode));
  o.add("from", jsonString(run.periodFrom));
  o.add("to", jsonString(run.periodTo));
  o.add("user", jsonString(run.who.user));
  o.add("origin", jsonString(run.who.origin));
  o.add("started", jsonString(run.started));
}

std::string runRecordJson(const history::RunRecord& run, const Lang& lang) {
  JsonObject o;
  o.add("id", std::to_string(run.id));
  o.add("kind", jsonString(history::kindCode(run.kind)));
  // Zero means this run undoes no other, and is sent as null so that it can't be read as a run id.
  o.add("undoes", run.undoes ? std::to_string(run.undoes) : "null");
  addRunSettings(o, run);
  // An empty end time becomes null, whereas an empty start time stays an empty string.
  o.add("ended", run.ended.empty() ? "null" : jsonString(run.ended));
  o.add("outcome", jsonString(run.outcome));
  o.add("message", jsonString(run.message));
  o.add("summary", summaryJson(run.summary, lang));
  return o.text();
}

}  // namespace srfs4::app
