// Full names of the employee record (see employee_names.h).
#include "host/employee_names.h"

#include "core/text.h"

namespace srfs4 {

std::map<std::string, std::string> fullNames(Connection& db,
                                             const std::vector<std::string>& codes) {
  std::map<std::string, std::string> names;
  if (codes.empty()) return names;
  std::string sql =
      "SELECT RTRIM(EMPLEADO), APELLIDOS, NOMBRES FROM EMP WHERE RTRIM(EMPLEADO) IN (";
  std::vector<Param> params;
  for (const std::string& c : codes) {
    sql += params.empty() ? "?" : ", ?";
    params.push_back(Param::of(clip(c)));
  }
  sql += ")";
  Status st;
  std::unique_ptr<Cursor> rows = db.select(sql, params, st);
  if (!rows) return {};
  while (rows->next(st)) {
    std::string name = clip(rows->text(1)) + " " + clip(rows->text(2));
    const std::size_t first = name.find_first_not_of(' ');
    name.erase(0, first == std::string::npos ? name.size() : first);
    if (!name.empty()) names[clip(rows->text(0))] = validUtf8(clip(name));
  }
  return st.ok() ? names : std::map<std::string, std::string>();
}

}  // namespace srfs4
