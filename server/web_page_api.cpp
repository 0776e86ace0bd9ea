// The page's list of runs, proposed period, undo and the comparison of a
// stored run with its simulation.
#include "server/web_page_api.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "server/web_history.h"
#include "server/web_json.h"
#include "server/web_table.h"
#include "core/daynum.h"
#include "history/history_tables.h"
#include "history/review.h"
#include "history/run_record.h"
#include "history/summary_text.h"
#include "history/undo.h"
#include "host/connection.h"
#include "i18n/local_format.h"

namespace srfs4::app {

namespace {

std::vector<std::string> jsonStrings(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& s : texts) out.push_back(jsonString(s));
  return out;
}

// The new percentage of each employee of a result table.
std::unordered_map<std::string, std::string> newPercentages(const ResultTable& t) {
  const std::size_t column = titleColumn(t, "PORC ACTUAL", t.titles.size()),
                    code = titleColumn(t, "EMPLEADO", 0);
  std::unordered_map<std::string, std::string> out;
  out.reserve(t.lines.size());
  for (const std::string& line : t.lines) out[lineField(line, code)] = lineField(line, column);
  return out;
}

// The member name in the JSON and the end of the link. historyJson walks this table and its own
// list of paths by the same index, so both must keep the same order.
const char* kRunFileNames[][2] = {
    {"export", "/export"}, {"workbook", "/workbook"}, {"report", "/report"}};

}  // namespace

// On failure the result is empty and error holds the reason; a success is never empty, since an
// object has at least its braces.
std::string periodJson(const std::string& dbName, const Lang& lang, std::string& error) {
  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, false, st);
  if (!db) {
    error = trf(lang, "Cannot open the database: {}", st.text);
    return {};
  }
  // The index on ACU(FECHA) answers this without reading the table.
  auto cur = db->select("SELECT MAX(FECHA) FROM ACU", {}, st);
  std::string latest;
  // MAX over an empty table gives one row holding NULL, so latest stays empty and that is not an
  // error. The status is checked after this, as both select and next report through it.
  if (cur && cur->next(st) && !cur->isNull(0)) latest = cur->text(0);
  if (!st.ok()) {
    error = trf(lang, "Cannot read the payroll dates (ACU): {}", st.text);
    return {};
  }
  const ProposedPeriod p = periodOfLatest(latest);
  JsonObject o;
  o.add("from", jsonString(p.from));
  o.add("to", jsonString(p.to));
  // Keeps at most ten characters, enough for a YYYY-MM-DD day, and drops what follows, such as a
  // time.
  o.add("latest", jsonString(latest.substr(0, std::min<std::size_t>(latest.size(), 10))));
  return o.text();
}

std::string columnsJson(const ResultTable& t, const Lang& lang) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < t.titles.size(); ++i) {
    // The index is checked against exportColumns() before it is used; a title outside that list
    // gets an empty meaning.
    const std::size_t c = columnOf(t.titles[i]);
    JsonObject one;
    one.add("title", jsonString(t.titles[i]));
    one.add("kind", jsonString(kindName(columnKind(t, i))));
    one.add("meaning",
            jsonString(c < exportColumns().size() ? lang.text(exportColumns()[c].meaning) : ""));
    out.push_back(one.text());
  }
  return jsonArray(out);
}

std::string summaryLinesJson(const history::Summary& s, bool simulation, const Lang& lang) {
  return jsonArray(jsonStrings(history::summaryLines(s, simulation, lang)));
}

// Reads the list of runs and all reviews first, then goes through the list from its end until
// limit items are made, reading each run in full. Undo records count towards the limit like the
// others. Any failed read gives up the whole answer: the result is empty and error says why.
std::string historyJson(const std::string& dbName, const WebRuns& runs, const Lang& lang,
                        const TimeZone& zone, std::string& error,
                        const HistoryReader& reader, std::size_t limit) {
  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, false, st);
  if (!db) {
    error = trf(lang, "Cannot open the database: {}", st.text);
    return {};
  }
  st = history::ensureHistoryTables(*db, lang);
  std::vector<history::RunRecord> all;
  if (st.ok()) all = history::listRuns(*db, st);
  if (!st.ok()) {
    error = trf(lang, "Cannot read the history of runs: {}", st.text);
    return {};
  }
  // Which runs were undone, and by which undo.
  std::map<long long, long long> undoneBy;
  // Keyed by the undone run, so that each item can look up its undo below. If two records undo the
  // same run, the later in the list stays.
  for (const auto& r : all)
    if (r.kind == history::RunKind::Undo && r.undoes > 0) undoneBy[r.undoes] = r.id;
  const auto reviews = history::allReviews(*db, st);
  if (!st.ok()) {
    error = trf(lang, "Cannot read the history of runs: {}", st.text);
    return {};
  }
  // Stands in for a run without reviews. It is a named object so that list below can refer to it
  // without copying the reviews of other runs.
  static const std::vector<history::Review> kNone;
  std::vector<std::string> items;
  for (auto it = all.rbegin(); it != all.rend() && items.size() < limit; ++it) {
    std::optional<history::RunRecord> full = history::readRun(*db, it->id, st);
    if (!st.ok()) {
      error = trf(lang, "Cannot read the history of runs: {}", st.text);
      return {};
    }
    // If readRun finds no record but reports no error, the entry from the list is used.
    const history::RunRecord& r = full ? *full : *it;
    JsonObject o;
    o.add("id", std::to_string(r.id));
    o.add("kind", jsonString(history::kindCode(r.kind)));
    o.add("kindText", jsonString(history::kindText(r.kind, lang)));
    o.add("undoes", std::to_string(r.undoes));
    auto u = undoneBy.find(r.id);
    o.add("undoneBy", std::to_string(u == undoneBy.end() ? 0 : u->second));
    addRunSettings(o, r);
    o.add("ended", jsonString(r.ended));
    o.add("startedText", jsonString(localStampOfUtc(lang, zone, r.started)));
    o.add("outcome", jsonString(r.outcome));
    o.add("outcomeText", jsonString(history::outcomeText(r.outcome, lang)));
    o.add("message", jsonString(r.message));
    // An undo gets no summary member, only its one line. With 3 employees updated and 1 left alone
    // it reads "3 employees restored, 1 left alone."
    if (r.kind == history::RunKind::Undo) {
      o.add(
          "summaryLines",
          jsonArray(jsonStrings({trnf(lang, "{} employee restored, {} left alone.",
                                      "{} employees restored, {} left alone.", r.summary.updated,
                                      r.summary.updated, static_cast<long>(r.leftAlone.size()))})));
    } else {
      o.add("summary", summaryJson(r.summary, lang));
      o.add("summaryLines",
            summaryLinesJson(r.summary, r.kind == history::RunKind::Simulation, lang));
    }
    // The files of a run this server still holds.
    JsonObject files;
    // The shared_ptr keeps the run alive while it is read, and its mutex is held while the paths
    // are looked at. The page gets links such as /api/runs/7/export for the id 7, not the paths on
    // disk, and none for an empty path.
    if (std::shared_ptr<WebRun> web = runs.byHistoryId(r.id)) {
      std::lock_guard<std::mutex> lock(web->mutex);
      const std::string* paths[] = {&web->exportPath, &web->workbookPath, &web->reportPath};
      for (std::size_t i = 0; i < 3; ++i)
        if (!paths[i]->empty())
          files.add(kRunFileNames[i][0], jsonString("/api/runs/" + web->id + kRunFileNames[i][1]));
    }
    o.add("files", files.text());
    auto rv = reviews.find(r.id);
    const std::vector<history::Review>& list = rv == reviews.end() ? kNone : rv->second;
    const std::string state = history::runState(r, list, u != undoneBy.end());
    o.add("state", jsonString(state));
    o.add("stateText", jsonString(history::stateText(state, list, lang, zone)));
    // Empty for anything but a simulation, which alone makes mayDecide false below.
    const std::string submitter =
        r.kind == history::RunKind::Simulation ? history::submitterOf(r, list) : "";
    const bool open = state == "simulated" || state == "submitted";
    o.add("maySubmit", open && state == "simulated" && r.who.origin == "web" &&
                               reader.maySubmit
                           ? "true"
                           : "false");
    // The reader can decide neither on what they submitted nor on a run they made. With user A
    // running and B submitting, a third reader C who has the right gets true, while A and B get
    // false.
    o.add("mayDecide", open && !submitter.empty() && reader.mayDecide &&
                               reader.person != submitter && reader.person != r.who.user
                           ? "true"
                           : "false");
    o.add("mayUndo", state == "stored" && reader.mayUndo ? "true" : "false");
    std::shared_ptr<WebRun> held = runs.byHistoryId(r.id);
    o.add("webRun", held ? jsonString(held->id) : "null");
    items.push_back(o.text());
  }
  return "{\"runs\":" + jsonArray(items) + "}";
}

int undoJson(const std::string& dbName, const WebRuns& runs, long long id,
             const std::string& person, const Lang& lang, std::string& json) {
  // Every failure goes through here, so json holds an error object whenever the status is not 200.
  auto refuse = [&](int status, const std::string& text) {
    json = "{\"error\":" + jsonString(text) + "}";
    return status;
  };
  if (runs.busy())
    return refuse(409, tr(lang,
                          "A run is going or waiting on this server: undo it when the run "
                          "has ended. Nothing was changed."));
  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, false, st);
  if (!db) return refuse(500, trf(lang, "Cannot open the database: {}", st.text));
  std::optional<history::RunRecord> run = history::readRun(*db, id, st);
  // The status comes first: no run with a good status means the id is unknown (404), while a bad
  // status means that reading failed (500).
  if (!st.ok()) return refuse(500, trf(lang, "Cannot read the history of runs: {}", st.text));
  if (!run)
    return refuse(404, trf(lang, "There is no run {} in the history. Nothing was changed.", id));
  history::UndoOutcome out;
  st = history::undoRun(*db, dbName, id, history::Who{person, "web"}, false, lang, out);
  if (!st.ok()) return refuse(409, st.text);
  JsonObject o;
  o.add("undoId", std::to_string(out.undoId));
  o.add("undoneBefore", std::to_string(out.undoneBefore));
  o.add("restored", std::to_string(out.restored.size()));
  o.add("lines", jsonArray(jsonStrings(history::undoLines(out, lang))));
  json = o.text();
  return 200;
}

// Compares the new percentages as text, so "10" and "10.0" differ. First come the stored table's
// employees whose value changed or who were not simulated, then the simulated ones that were not
// stored. Simulated A=10, B=20, C=5 against stored A=10, B=25, D=7 gives B, D, C.
std::vector<std::string> differingEmployees(const ResultTable& simulated,
                                            const ResultTable& stored) {
  const auto before = newPercentages(simulated), after = newPercentages(stored);
  std::vector<std::string> out;
  const std::size_t storedCode = titleColumn(stored, "EMPLEADO", 0),
                    simulatedCode = titleColumn(simulated, "EMPLEADO", 0);
  for (const std::string& line : stored.lines) {
    const std::string code = lineField(line, storedCode);
    auto it = before.find(code);
    // at() finds every code here, because after was built from these same lines with the same code
    // column.
    if (it == before.end() || it->second != after.at(code)) out.push_back(code);
  }
  for (const std::string& line : simulated.lines) {
    const std::string code = lineField(line, simulatedCode);
    if (after.count(code) == 0) out.push_back(code);
  }
  return out;
}

}  // namespace srfs4::app
