#include "setup/proposed_period.h"

#include <optional>

#include "core/daynum.h"

namespace srfs4 {

ProposedPeriod periodOfLatest(const std::string& latest, int months) {
  std::optional<int32_t> day = parseIsoDate(latest.substr(0, 10));
  if (latest.size() < 10 || !day || *day <= 0 || months < 1 || months > 12) return {};
  const int y = yearOf(*day), m = monthOf(*day);
  // The month `months - 1` before the latest one, counted in months since year 0.
  const int first = y * 12 + (m - 1) - (months - 1);
  const int32_t start = dayNumber(first / 12, first % 12 + 1, 1);
  const int32_t end = (m == 12 ? dayNumber(y + 1, 1, 1) : dayNumber(y, m + 1, 1)) - 1;
  return {isoDate(start), isoDate(end)};
}

Status latestPayrollDate(Connection& db, std::string& latest) {
  latest.clear();
  Status st;
  // The index on ACU(FECHA) answers this without reading the table.
  auto cur = db.selectFixed("SELECT MAX(FECHA) FROM ACU", {}, st);
  if (cur && cur->next(st) && !cur->isNull(0)) latest = cur->text(0).substr(0, 10);
  return st;
}

}  // namespace srfs4
