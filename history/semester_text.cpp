// An employee's semesters as text (see semester_text.h).
#include "history/semester_text.h"

#include <algorithm>

#include "core/daynum.h"
#include "core/decimal.h"
#include "core/text.h"
#include "history/summary_text.h"
#include "i18n/local_format.h"

namespace srfs4::history {

namespace {

// A stored value of the variable: a number is money a person reads (whole
// pesos), anything else as it is.
std::string storedValue(const std::optional<std::string>& value, const Lang& lang) {
  if (!value) return tr(lang, "(none)");
  // Only text that parses as a decimal is shown as money; a code or a word comes back clipped but
  // otherwise unchanged.
  std::optional<Decimal> d = Decimal::parse(clip(*value));
  return d ? localMoney(lang, *d) : clip(*value);
}

// When a run ended (or started, when it has no end), in the zone, without
// the zone's name.
std::string whenText(const RunRecord& run, const Lang& lang, const TimeZone& zone) {
  // A stamp that cannot be parsed is returned as stored, so the reader still sees something.
  const std::string& stored = run.ended.empty() ? run.started : run.ended;
  std::optional<UtcSeconds> t = parseUtcStamp(stored);
  return t ? localDateTime(lang, zone, *t) : stored;
}

// The width counts characters, not bytes: an accented letter takes two bytes in UTF-8 and would
// otherwise shift the columns after it. Text already as wide as the column is returned whole,
// never cut.
std::string padded(const std::string& s, std::size_t width, bool right) {
  const std::size_t chars = characterCount(s);
  if (chars >= width) return s;
  return right ? std::string(width - chars, ' ') + s : s + std::string(width - chars, ' ');
}

}  // namespace

std::string semesterLabel(const std::string& periodTo, const Lang& lang) {
  std::optional<int32_t> end = parseIsoDate(periodTo);
  // Without a usable end date, the stored text itself is the label.
  if (!end || *end == 0) return periodTo;
  // The day after the end gives the month: 2026-05-31 becomes 1 June 2026, and 2026-12-31 moves on
  // to January 2027. This relies on periods ending on the last day of a month.
  const CivilDate month = civilDate(*end + 1);
  return localMonthName(lang, month.year, month.month);
}

std::string rowStateText(const SemesterRow& row, const Lang& lang, const TimeZone& zone) {
  // A run that failed part way stored the employees it committed: said with them.
  if (row.state != SemesterState::Simulated && row.run.outcome == kFailed) {
    // The copy is marked done so that the call below skips this branch and returns the ordinary
    // wording, to which the note is added. Passing the row unchanged would recurse without end.
    SemesterRow done = row;
    done.run.outcome = kDone;
    return rowStateText(done, lang, zone) + " (" + tr(lang, "the run failed part way") + ")";
  }
  switch (row.state) {
    case SemesterState::InEffect:
      return tr(lang, "in effect");
    case SemesterState::Replaced:
      // A heldBy of 0 means that no replacing run is known, so no number is shown.
      return row.heldBy != 0 ? trf(lang, "replaced by run {}", row.heldBy) : tr(lang, "replaced");
    case SemesterState::Undone:
      // With no record of the undoing run, only its number can be given; its user and time come
      // from that record.
      if (row.undo.id == 0) return trf(lang, "undone by run {}", row.undoneBy);
      return trf(lang, "undone by run {} ({}, {})", row.undoneBy, row.undo.who.user,
                 whenText(row.undo, lang, zone));
    case SemesterState::Simulated:
      if (row.reviewState == "submitted") return tr(lang, "simulated and submitted, nothing stored");
      if (row.reviewState == "rejected") return tr(lang, "simulated and rejected, nothing stored");
      return tr(lang, "simulated, nothing stored");
  }
  return "";
}

std::string otherRunsText(const SemesterRow& row, const Lang& lang) {
  std::string out;
  for (const OtherRun& o : row.others) {
    std::string one;
    // The kind is tested first, so a simulation is always described by its state, whatever
    // undoneBy holds.
    if (o.kind == RunKind::Simulation)
      one = trf(lang, "simulation {} ({})", o.id, stateText(o.state, {}, lang, TimeZone::utc()));
    else if (o.undoneBy != 0)
      one = trf(lang, "run {} undone by run {}", o.id, o.undoneBy);
    else
      one = trf(lang, "run {}", o.id);
    out += (out.empty() ? "" : ", ") + one;
  }
  return out;
}

std::string variableText(const SemesterRow& row, const Lang& lang) {
  // The dash means the run did not write the variable. A written one with no earlier value reads
  // "(none) -> 1.250.000" after its name.
  if (!row.variableWritten) return "-";
  return clip(row.variable) + " " + storedValue(row.valueBefore, lang) + " -> " +
         storedValue(row.valueAfter, lang);
}

// Works in two passes, because a column's width is known only when every row's text exists: first
// all cells are built, then they are measured and padded.
std::vector<std::string> employeeLines(const std::string& employee, const std::string& name,
                                       const std::vector<SemesterRow>& rows, const Lang& lang,
                                       const TimeZone& zone) {
  std::vector<std::string> out;
  const std::string who = name.empty() ? employee : employee + " " + name;
  if (rows.empty()) {
    // Returning here also guarantees that rows.back() at the end has a row to refer to.
    out.push_back(validUtf8(trf(lang, "employee {}: no run of the history changed it", who)));
    return out;
  }
  out.push_back(validUtf8(tr(lang, "employee") + " " + who));
  // A title line, then a line a semester; the figures right-aligned.
  std::vector<std::vector<std::string>> table;
  // The title line sets the number of columns: `widths` is sized from it, so every row added below
  // must have the same twelve cells in the same order.
  table.push_back({tr(lang, "semester"), tr(lang, "concept"), tr(lang, "period"), tr(lang, "run"),
                   tr(lang, "by"), tr(lang, "on"), tr(lang, "base UVT"), tr(lang, "before"),
                   tr(lang, "after"), tr(lang, "procedure"), tr(lang, "health variable"),
                   tr(lang, "state")});
  // Zero-based positions of base UVT, before and after. Inserting a column ahead of them means
  // changing these numbers too.
  constexpr std::size_t kFigures[] = {6, 7, 8};
  for (const SemesterRow& r : rows) {
    std::string state = rowStateText(r, lang, zone);
    if (!r.others.empty()) state += "; " + trf(lang, "also {}", otherRunsText(r, lang));
    std::string procedure = "-";
    if (!r.procedureBefore.empty())
      procedure = r.after ? r.procedureBefore + " -> " + r.procedureAfter : r.procedureBefore;
    // An absent `after` means the percentage was kept: the cell says so, and the procedure shows
    // only its earlier value instead of a change.
    table.push_back(
        {semesterLabel(r.periodTo, lang), r.conceptCode,
         trf(lang, "{} to {}", localDateOfIso(lang, r.periodFrom), localDateOfIso(lang, r.periodTo)),
         std::to_string(r.run.id) + " " + kindText(r.run.kind, lang), r.run.who.user,
         whenText(r.run, lang, zone), r.baseUvt ? localCount(lang, *r.baseUvt) : "-",
         localPercentHundredths(lang, r.before.hundredths),
         r.after ? localPercentHundredths(lang, r.after->hundredths) : tr(lang, "kept"), procedure,
         variableText(r, lang), state});
  }
  std::vector<std::size_t> widths(table[0].size(), 0);
  for (auto& line : table)
    for (std::size_t c = 0; c < line.size(); ++c) {
      // Repaired before it is measured, since replacing invalid bytes can change the number of
      // characters.
      line[c] = validUtf8(line[c]);
      widths[c] = std::max(widths[c], characterCount(line[c]));
    }
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::string text;
    for (std::size_t c = 0; c < table[i].size(); ++c) {
      // Row 0 holds the titles, which stay left-aligned even above right-aligned figures.
      const bool right = i > 0 && std::find(std::begin(kFigures), std::end(kFigures), c) !=
                                      std::end(kFigures);
      text += (c ? "  " : "") + padded(table[i][c], widths[c], right);
    }
    out.push_back(clip(text));
  }
  // The zone's label is taken at the moment the last row's run started; a stamp that does not
  // parse counts as time 0.
  out.push_back(trf(lang, "times in {}", zoneLabel(lang, zone, parseUtcStamp(rows.back().run.started).value_or(0))));
  return out;
}

}  // namespace srfs4::history
