// The history as tables (see history_export.h).
#include "cli/history_export.h"

#include <ctime>

#include "core/daynum.h"
#include "core/text.h"
#include "history/semester_text.h"
#include "history/summary_text.h"
#include "i18n/local_format.h"

namespace srfs4::app {

namespace {

using history::Percent;
using history::RunRecord;

TableCell dateCell(const std::string& iso) {
  // A text that is no date is shown as it stands, so an odd stored value stays visible in the
  // table.
  std::optional<int32_t> day = parseIsoDate(iso);
  return day ? TableCell::date(*day) : TableCell::textOf(iso);
}

// A stored UTC stamp as the zone's calendar reads it.
TableCell momentCell(const std::string& stored, const TimeZone& zone) {
  // An empty stamp gives an empty cell, and one that cannot be read is shown as stored.
  if (stored.empty()) return TableCell::empty();
  std::optional<UtcSeconds> t = parseUtcStamp(stored);
  if (!t) return TableCell::textOf(stored);
  // The day is taken after the shift to the zone, since the shift can change it: 02:00 UTC on 1
  // June is 21:00 on 31 May at UTC−5.
  const LocalTime l = localTimeOf(*t, zone);
  return TableCell::moment(l.day, l.seconds);
}

TableCell percentCell(const std::optional<Percent>& p) {
  // No percentage gives an empty cell, which a reader can tell from a percentage of 0.
  if (!p) return TableCell::empty();
  return TableCell::percent(Decimal::parse(p->text()).value_or(Decimal{}));
}

// A value the history stored as text: money as a number, else the text.
TableCell valueCell(const std::optional<std::string>& value) {
  if (!value) return TableCell::empty();
  // The clipped text is what is parsed and also what is shown when it is no number. A missing
  // value stays an empty cell, not a zero amount.
  std::optional<Decimal> d = Decimal::parse(clip(*value));
  return d ? TableCell::money(*d) : TableCell::textOf(clip(*value));
}

// "started (hora de Bogotá, UTC−5)": the zone the table's times are in.
std::string inZone(const std::string& title, const Lang& lang, const TimeZone& zone) {
  // The label is made for the moment of the export, while momentCell converts each stamp at its
  // own instant.
  return title + " (" + zoneLabel(lang, zone, static_cast<UtcSeconds>(std::time(nullptr))) + ")";
}

}  // namespace

// Makes one row for each run, in the order given, without sorting. Titles, widths and cells are
// three lists matched by position alone, 30 entries each: a new column must be added at the same
// place in all three.
Table runsTable(const std::vector<RunRecord>& runs,
                const std::map<long long, std::vector<history::Review>>& reviews,
                const Lang& lang, const TimeZone& zone) {
  Table t;
  t.sheet = tr(lang, "Runs");
  t.titles = {tr(lang, "run"),
              tr(lang, "kind"),
              tr(lang, "undoes run"),
              tr(lang, "concept"),
              tr(lang, "period from"),
              tr(lang, "period to"),
              tr(lang, "year"),
              tr(lang, "employees selected"),
              tr(lang, "user"),
              tr(lang, "origin"),
              inZone(tr(lang, "started"), lang, zone),
              inZone(tr(lang, "ended"), lang, zone),
              tr(lang, "outcome"),
              tr(lang, "state"),
              tr(lang, "message"),
              tr(lang, "read"),
              tr(lang, "calculated"),
              tr(lang, "skipped"),
              tr(lang, "updated"),
              tr(lang, "up"),
              tr(lang, "down"),
              tr(lang, "unchanged"),
              tr(lang, "procedure 1 to 2"),
              tr(lang, "procedure 2 to 1"),
              tr(lang, "mean before"),
              tr(lang, "mean after"),
              tr(lang, "median before"),
              tr(lang, "median after"),
              tr(lang, "still held by"),
              tr(lang, "export file")};
  t.widths = {7, 12, 9, 10, 12, 12, 7, 24, 12, 8, 18, 18, 12, 14, 40, 9, 10, 9, 10,
              8, 8, 10, 12, 12, 9, 9, 9, 9, 10, 40};
  // Stands in for a run without reviews, so that `list` below can be a plain reference in both
  // cases, with no copy made and nothing inserted in the map.
  static const std::vector<history::Review> kNone;
  // Worked out once from the whole list, before any row is made: with the oldest run first, the
  // undo comes after the run it undoes. An undo that the caller leaves out of `runs` cannot be
  // taken into account here.
  const std::map<long long, long long> undone = history::undoneRuns(runs);
  for (const RunRecord& r : runs) {
    auto rv = reviews.find(r.id);
    const std::vector<history::Review>& list = rv == reviews.end() ? kNone : rv->second;
    const std::string state = history::runState(r, list, undone.count(r.id) != 0);
    // For an undo the cells calculated, up, down and unchanged are left empty, so that they do not
    // read as counts of 0; read, skipped and updated are still written.
    const bool undo = r.kind == history::RunKind::Undo;
    const history::Summary& s = r.summary;
    // An `undoes` of 0 means that the run undoes none and gives an empty cell. `holding` is
    // optional instead, so there 0 is a real count and is written, while an absent one stays
    // empty. An empty state likewise gives an empty text without asking stateText.
    t.rows.push_back({
        TableCell::whole(r.id),
        TableCell::textOf(history::kindText(r.kind, lang)),
        r.undoes ? TableCell::whole(r.undoes) : TableCell::empty(),
        TableCell::codeOf(r.conceptCode),
        dateCell(r.periodFrom),
        dateCell(r.periodTo),
        TableCell::codeOf(r.taxYear),
        TableCell::textOf(r.filter),
        TableCell::textOf(r.who.user),
        TableCell::textOf(r.who.origin),
        momentCell(r.started, zone),
        momentCell(r.ended, zone),
        TableCell::textOf(history::outcomeText(r.outcome, lang)),
        TableCell::textOf(state.empty() ? "" : history::stateText(state, list, lang, zone)),
        TableCell::textOf(r.message),
        TableCell::whole(s.read),
        undo ? TableCell::empty() : TableCell::whole(s.calculated),
        TableCell::whole(s.skipped),
        TableCell::whole(s.updated),
        undo ? TableCell::empty() : TableCell::whole(s.up),
        undo ? TableCell::empty() : TableCell::whole(s.down),
        undo ? TableCell::empty() : TableCell::whole(s.same),
        // Runs recorded before the history counted them have none.
        s.procedures ? TableCell::whole(s.procedures->to2) : TableCell::empty(),
        s.procedures ? TableCell::whole(s.procedures->to1) : TableCell::empty(),
        percentCell(s.meanBefore),
        percentCell(s.meanAfter),
        percentCell(s.medianBefore),
        percentCell(s.medianAfter),
        r.holding ? TableCell::whole(*r.holding) : TableCell::empty(),
        TableCell::textOf(r.exportFile),
    });
  }
  return t;
}

// Makes one row for each semester row, in the order given; without rows the table has its titles
// alone. The code and name are repeated in each row, so a row still tells whose it is after
// sorting or copying. As in runsTable, titles, widths and cells match by position, here 20 of
// each.
Table employeeTable(const std::string& employee, const std::string& name,
                    const std::vector<history::SemesterRow>& rows, const Lang& lang,
                    const TimeZone& zone) {
  Table t;
  t.sheet = tr(lang, "Semesters");
  t.titles = {tr(lang, "employee"),
              tr(lang, "name"),
              tr(lang, "semester"),
              tr(lang, "concept"),
              tr(lang, "period from"),
              tr(lang, "period to"),
              tr(lang, "run"),
              tr(lang, "kind"),
              tr(lang, "by"),
              inZone(tr(lang, "on"), lang, zone),
              tr(lang, "base UVT"),
              tr(lang, "percentage before"),
              tr(lang, "percentage after"),
              tr(lang, "procedure before"),
              tr(lang, "procedure after"),
              tr(lang, "health variable"),
              tr(lang, "value before"),
              tr(lang, "value after"),
              tr(lang, "state"),
              tr(lang, "other runs of the semester")};
  t.widths = {12, 34, 14, 10, 12, 12, 7, 12, 12, 18, 10, 11, 11, 10, 10, 10, 14, 14, 40, 40};
  for (const history::SemesterRow& r : rows) {
    // A simulated row leaves both procedure cells empty but still shows its percentages before and
    // after.
    const bool simulated = r.state == history::SemesterState::Simulated;
    // The moment is the run's end, or its start when no end was stored. The health variable and
    // its two values depend together on variableWritten: without it the three cells are empty,
    // even if the row holds values. With it, a value that is absent still gives an empty cell
    // through valueCell. The semester is named from the last day of the period, not the first.
    t.rows.push_back({
        TableCell::codeOf(employee),
        TableCell::textOf(name),
        TableCell::textOf(history::semesterLabel(r.periodTo, lang)),
        TableCell::codeOf(r.conceptCode),
        dateCell(r.periodFrom),
        dateCell(r.periodTo),
        TableCell::whole(r.run.id),
        TableCell::textOf(history::kindText(r.run.kind, lang)),
        TableCell::textOf(r.run.who.user),
        momentCell(r.run.ended.empty() ? r.run.started : r.run.ended, zone),
        r.baseUvt ? TableCell::whole(*r.baseUvt) : TableCell::empty(),
        percentCell(r.before),
        percentCell(r.after),
        simulated ? TableCell::empty() : TableCell::codeOf(r.procedureBefore),
        simulated ? TableCell::empty() : TableCell::codeOf(r.procedureAfter),
        r.variableWritten ? TableCell::codeOf(clip(r.variable)) : TableCell::empty(),
        r.variableWritten ? valueCell(r.valueBefore) : TableCell::empty(),
        r.variableWritten ? valueCell(r.valueAfter) : TableCell::empty(),
        TableCell::textOf(history::rowStateText(r, lang, zone)),
        TableCell::textOf(history::otherRunsText(r, lang)),
    });
  }
  return t;
}

}  // namespace srfs4::app
