/*
 * Turns the history's summary of a run into label and value rows in Spanish, in the order they are
 * shown. summaryRows adds the counts first, then the procedure changes, the comparison of
 * percentages and the averages. Plain counts appear even at 0, while lists and averages without
 * data are left out. One list of moved employees may take several rows, which addMoved breaks by
 * width.
 */
#include "run/history_summary_rows.h"

#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4 {

namespace {

std::string changes(const std::vector<history::PercentChange>& list) {
  std::string out;
  for (const history::PercentChange& c : list) {
    if (!out.empty()) out += ", ";
    out += c.employee + " " + history::pointsText(c.points());
  }
  return out;
}

// Both values must be present: they are read without a check, so the caller tests them first.
std::string beforeAfter(const std::optional<history::Percent>& before,
                        const std::optional<history::Percent>& after) {
  return before->text() + " antes, " + after->text() + " después";
}

// The employees moved in one direction, as many as the history lists, then
// how many more: rows of at most kListChars characters, so that each is a
// line of the report (the first under `label`, the others under none).
constexpr std::size_t kListChars = 90;
void addMoved(std::vector<LabelValue>& rows, const std::string& label, long count,
              const std::vector<history::ProcedureMoves::Moved>& listed, const Lang& es) {
  std::vector<std::string> pieces;
  for (const history::ProcedureMoves::Moved& m : listed)
    pieces.push_back(m.employee + (m.name.empty() ? "" : " " + cutText(m.name, 40)));
  // The list may be shorter than the count: 25 moved and 20 listed give "y 5 más".
  const long more = count - static_cast<long>(listed.size());
  // Must come before pieces.back(), which needs at least one piece.
  if (pieces.empty()) return;
  if (more > 0) pieces.back() += trf(es, ", and {} more", countText(more));
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The comma belongs to the piece, so it counts towards the line's width.
    const std::string piece = pieces[i] + (i + 1 < pieces.size() ? "," : "");
    // Two pieces of 46 characters would need 46 + 1 + 46 = 93, so the second starts a new line. A
    // piece too long by itself still goes on an empty line, never after a blank one.
    if (!lines.back().empty() &&
        characterCount(lines.back()) + 1 + characterCount(piece) > kListChars)
      lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + piece;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) rows.push_back({i == 0 ? label : "", lines[i]});
}

}  // namespace

std::vector<LabelValue> summaryRows(const history::Summary& s, bool simulation) {
  const Lang es = Lang::spanish();
  std::vector<LabelValue> rows;
  if (simulation) rows.push_back({"Simulación", "no se guardó ningún porcentaje"});
  rows.push_back({"Empleados leídos", countText(s.read)});
  rows.push_back({"Empleados calculados", countText(s.calculated)});
  rows.push_back({"Empleados no calculados", countText(s.skipped)});
  // The reasons follow the order of kOmissions; one without employees gets no row.
  for (history::Omission o : history::kOmissions) {
    auto it = s.skippedBy.find(o);
    if (it == s.skippedBy.end() || it->second.empty()) continue;
    rows.push_back(
        {"    " + history::omissionText(o, es), countText(static_cast<long>(it->second.size()))});
  }
  rows.push_back({simulation ? "Empleados que se actualizarían" : "Empleados actualizados",
                  countText(s.updated)});
  // Without procedure figures there are no such rows; with them, a count of 0 is shown.
  if (s.procedures) {
    const history::ProcedureMoves& p = *s.procedures;
    rows.push_back({tr(es, "Procedure changed from 1 to 2"), countText(p.to2)});
    addMoved(rows, "    " + tr(es, "Employees"), p.to2, p.listedTo2, es);
    rows.push_back({tr(es, "Procedure changed from 2 to 1"), countText(p.to1)});
    addMoved(rows, "    " + tr(es, "Employees"), p.to1, p.listedTo1, es);
  }
  rows.push_back({"Porcentaje mayor que el anterior", countText(s.up)});
  rows.push_back({"Porcentaje menor que el anterior", countText(s.down)});
  rows.push_back({"Porcentaje igual al anterior", countText(s.same)});
  if (!s.rises.empty()) rows.push_back({"Mayores aumentos (puntos)", changes(s.rises)});
  if (!s.falls.empty()) rows.push_back({"Mayores disminuciones (puntos)", changes(s.falls)});
  // beforeAfter reads both values, so one alone gives no row.
  if (s.meanBefore && s.meanAfter)
    rows.push_back({"Porcentaje promedio", beforeAfter(s.meanBefore, s.meanAfter)});
  if (s.medianBefore && s.medianAfter)
    rows.push_back({"Porcentaje mediano", beforeAfter(s.medianBefore, s.medianAfter)});
  return rows;
}

}  // namespace srfs4
