// Which year's UVT a run takes, and why: the UVT turns the monthly base into
// UVT for the withholding table. Without --year the run takes the year its
// period ends, the year of the calculation (the reading of the regulation of
// procedure 2 today); a December run computes the percentage withheld from
// January, and some read the rules as asking for the UVT of that following
// year instead: --year chooses it. The command line says the choice before
// a check and after a run, so that it is made knowingly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4 {

struct UvtYear {
  int year = 0;             // whose UVT the run takes
  bool fromOption = false;  // chosen with --year; else the year the period ends
  int periodEndYear = 0;
  double uvt = 0;            // ESSO's UVT of `year`; 0 when ESSO has none
  bool decemberRun = false;  // the period ends in November or December
  double followingUvt = 0;   // ESSO's UVT of periodEndYear + 1; 0 when none
};

// Reads ESSO's UVT for the run whose period ends on day `to` with the text
// of --year (empty: not given; otherwise four digits, as the options check).
UvtYear uvtYearOf(Connection& db, int32_t to, const std::string& yearOption, Status& st);

// The lines that say it: the year, its UVT and where the choice comes from,
// how to choose the other; in a December run whose following year's UVT is
// in ESSO, a note on the two readings.
std::vector<std::string> uvtYearLines(const UvtYear& u, const Lang& lang);

}  // namespace srfs4
