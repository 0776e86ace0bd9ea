// The employees' names in full, for the page's table: the export file cuts
// NOMBRE at 30 characters (its column's width), the page shows the
// surnames and names of the employee record.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/connection.h"

namespace srfs4::app {

// Code -> "SURNAMES NAMES" from EMP for the given codes (blanks around them
// ignored); a code EMP does not hold, or a read that fails, is left out, and
// the caller keeps the name it has.
std::map<std::string, std::string> fullNames(Connection& db, const std::vector<std::string>& codes);

// Puts the full names into rows of the export's fields: the column `name`
// of each row whose column `code` has one.
void putFullNames(std::vector<std::vector<std::string>>& rows, std::size_t code, std::size_t name,
                  const std::map<std::string, std::string>& names);

}  // namespace srfs4::app
