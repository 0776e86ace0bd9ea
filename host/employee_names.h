// The employees' names in full from the employee record (EMP's surnames and
// names), for the outputs that show them whole: the export file and the
// printed report cut NOMBRE at 30 characters, the page's table, the history
// and its exports do not.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/connection.h"

namespace srfs4 {

// Code -> "SURNAMES NAMES" from EMP for the given codes (blanks around them
// ignored), the surnames first and a blank surname not pushing the names
// right; bytes that are not UTF-8 shown as U+FFFD. A code EMP does not hold,
// or a read that fails, is left out, and the caller keeps the name it has.
std::map<std::string, std::string> fullNames(Connection& db, const std::vector<std::string>& codes);

// The same of every employee of EMP, in one read (for the outputs of a whole
// run, whatever its size); `st` says why the read failed.
std::unordered_map<std::string, std::string> everyFullName(Connection& db, Status& st);

}  // namespace srfs4
