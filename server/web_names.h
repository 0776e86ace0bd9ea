// The employees' names in full in the page's table: the export file cuts
// NOMBRE at 30 characters (its column's width), the page shows the
// surnames and names of the employee record (host/employee_names.h).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/employee_names.h"

namespace srfs4::app {

// Puts the full names into rows of the export's fields: the column `name`
// of each row whose column `code` has one.
void putFullNames(std::vector<std::vector<std::string>>& rows, std::size_t code, std::size_t name,
                  const std::map<std::string, std::string>& names);

}  // namespace srfs4::app
