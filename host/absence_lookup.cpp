// O_REVAPE: the current employee's absence days (AUS) for a concept group
// inside a range of days.
//
// Counting rule:
// - A row counts when its CONCEPTO belongs to the group (AGR) and its TIPO
//   matches the type asked for. Types compare in upper case with trailing
//   blanks ignored; a blank TIPO in a row, and a blank type asked for, are
//   "M". The type selects rows of exactly that type: "M" rows are not
//   counted when another type is asked for.
// - A row lasts from F_INICIO to F_FIN, both included (calendar days); a row
//   without F_FIN lasts its F_INICIO only; a row without F_INICIO, or whose
//   F_FIN is before F_INICIO, is not counted.
// - A row wholly inside [first, last] counts its DIAS as stored, fractions
//   kept (half days). A row partly inside counts DIAS prorated by its
//   calendar days inside the range: DIAS x days inside / days of the row.
//   A row outside the range counts nothing.
// - The group's FACTOR does not apply to days (it signs amounts, not time).
// - A blank or unknown group, or first > last, gives 0.
#include <algorithm>

#include "core/text.h"
#include "host/host.h"
#include "host/host_internal.h"

namespace srfs4 {

using namespace hostimpl;

namespace {

std::string absenceType(std::string_view t) {
  std::string u = upper(clip(t));
  return u.empty() ? "M" : u;
}

}  // namespace

double O_REVAPE(Run& r, std::string_view group, int32_t first, int32_t last, std::string_view type,
                int) {
  const std::string g = clip(group);
  if (g.empty() || first > last || !haveDb(r, "AUS")) return 0;
  loadGroups(r);
  HostSession& s = session(r);
  auto members = s.groups.find(g);
  if (members == s.groups.end()) return 0;
  const std::string wantedType = absenceType(type);

  const std::vector<PrefetchedAus>* rows = nullptr;
  if (!prefetchedAus(r, clip(r.EMP.EMPLEADO), rows)) return 0;  // r.err says why
  const std::vector<PrefetchedAus> none;
  double days = 0;
  for (const PrefetchedAus& row : rows ? *rows : none) {
    const std::string& cpt = row.concept_;
    bool inGroup = std::any_of(members->second.begin(), members->second.end(),
                               [&](const GroupMember& m) { return m.code == cpt; });
    if (!inGroup || absenceType(row.type) != wantedType) continue;
    int32_t from = dayOfText(row.from);
    int32_t to = dayOfText(row.to);
    if (from <= 0) continue;
    if (to <= 0) to = from;
    if (to < from) continue;
    int32_t a = std::max(from, first), b = std::min(to, last);
    if (a > b) continue;
    double rowDays = row.days;
    double length = static_cast<double>(to) - from + 1;
    double inside = static_cast<double>(b) - a + 1;
    days += inside == length ? rowDays : rowDays * inside / length;
  }
  return days;
}

}  // namespace srfs4
