// Full names of the employee record (see employee_names.h).
#include "host/employee_names.h"

#include "core/text.h"

namespace srfs4 {

namespace {

// "SURNAMES NAMES" of one row; "" when both are blank.
std::string fullName(const std::string& surnames, const std::string& names) {
  std::string name = clip(surnames) + " " + clip(names);
  // With blank surnames the joined text starts with the separator, so " ANA" becomes "ANA"; with
  // both blank only the separator is left and the name ends up empty.
  const std::size_t first = name.find_first_not_of(' ');
  name.erase(0, first == std::string::npos ? name.size() : first);
  return name.empty() ? name : validUtf8(clip(name));
}

}  // namespace

// A code with no row, or whose name is blank, has no entry in the map. A failed query gives an
// empty map, so callers cannot tell the two apart.
std::map<std::string, std::string> fullNames(Connection& db,
                                             const std::vector<std::string>& codes) {
  std::map<std::string, std::string> names;
  if (codes.empty()) return names;
  std::string sql =
      "SELECT RTRIM(EMPLEADO), APELLIDOS, NOMBRES FROM EMP WHERE RTRIM(EMPLEADO) IN (";
  std::vector<Param> params;
  for (const std::string& c : codes) {
    // Tested before the push, so three codes give "?, ?, ?".
    sql += params.empty() ? "?" : ", ?";
    params.push_back(Param::of(clip(c)));
  }
  sql += ")";
  Status st;
  std::unique_ptr<Cursor> rows = db.select(sql, params, st);
  if (!rows) return {};
  while (rows->next(st)) {
    std::string name = fullName(rows->text(1), rows->text(2));
    if (!name.empty()) names[clip(rows->text(0))] = std::move(name);
  }
  return st.ok() ? names : std::map<std::string, std::string>();
}

// Unlike fullNames, a failure partway returns the names read so far; check st before relying on
// them.
std::unordered_map<std::string, std::string> everyFullName(Connection& db, Status& st) {
  std::unordered_map<std::string, std::string> names;
  auto rows = db.selectFixed("SELECT EMPLEADO, APELLIDOS, NOMBRES FROM EMP", {}, st);
  while (rows && rows->next(st)) {
    std::string name = fullName(rows->text(1), rows->text(2));
    // The first row wins if two codes clip to the same key.
    if (!name.empty()) names.emplace(clip(rows->text(0)), std::move(name));
  }
  return names;
}

}  // namespace srfs4
