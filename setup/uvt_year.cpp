// Which year's UVT a run takes (see uvt_year.h).
#include "setup/uvt_year.h"

#include "core/daynum.h"
#include "core/text.h"
#include "i18n/local_format.h"

namespace srfs4 {

// Settles the year first, then reads its UVT and that of the year after the period in one query. A
// failed query returns the years with both UVTs at 0, so the caller has to look at st before using
// them.
UvtYear uvtYearOf(Connection& db, int32_t to, const std::string& yearOption, Status& st) {
  UvtYear u;
  u.periodEndYear = to > 0 ? yearOf(to) : 0;
  u.fromOption = !yearOption.empty();
  u.year = u.fromOption ? static_cast<int>(textToLong(yearOption)) : u.periodEndYear;
  u.decemberRun = to > 0 && monthOf(to) >= 11;
  // Year 0 means neither a period end nor a usable --year: the query is skipped, and uvtYearLines
  // then gives no lines.
  if (u.year == 0) return u;
  auto rows = db.selectFixed(
      "SELECT CLAVE, VALOR FROM ESSO WHERE UPPER(TABLA) = 'UVT' AND (RTRIM(CLAVE) = ? OR "
      "RTRIM(CLAVE) = ?)",
      {Param::of(std::to_string(u.year)), Param::of(std::to_string(u.periodEndYear + 1))}, st);
  if (!rows) return u;
  while (rows->next(st)) {
    const std::string key = clip(rows->text(0));
    // Two separate tests, not an else: for a period ending in 2026 with --year 2027 both keys are
    // 2027, and the one row has to fill both fields.
    if (key == std::to_string(u.year)) u.uvt = rows->real(1);
    if (key == std::to_string(u.periodEndYear + 1)) u.followingUvt = rows->real(1);
  }
  return u;
}

std::vector<std::string> uvtYearLines(const UvtYear& u, const Lang& lang) {
  std::vector<std::string> lines;
  if (u.year == 0) return lines;
  // A UVT of 0 means none was found, so it is said in words and not printed as a figure.
  const std::string uvt = u.uvt > 0 ? trf(lang, "{} in ESSO", localFigure(lang, u.uvt))
                                    : tr(lang, "ESSO has no UVT of that year");
  if (u.fromOption) {
    lines.push_back(
        u.year == u.periodEndYear
            ? trf(lang,
                  "UVT: the run takes the UVT of {} ({}), from --year {}, the year the "
                  "period ends",
                  u.year, uvt, u.year)
            : trf(lang,
                  "UVT: the run takes the UVT of {} ({}), from --year {}; without --year it "
                  "takes that of {}, the year the period ends",
                  u.year, uvt, u.year, u.periodEndYear));
  } else {
    lines.push_back(trf(lang,
                        "UVT: the run takes the UVT of {} ({}), the year the period ends, since "
                        "no --year is given; --year {} takes the following year's",
                        u.year, uvt, u.year + 1));
  }
  // Left out when --year is given, because the choice has then been made, and when ESSO lacks the
  // following year's UVT, because there is no figure to offer.
  if (u.decemberRun && u.followingUvt > 0 && !u.fromOption)
    lines.push_back(
        trf(lang,
            "note: a December run computes the percentage withheld from January {}, and ESSO also "
            "holds the UVT of {} ({}). The regulation of procedure 2 reads the year of the "
            "calculation ({}, taken now); to take the year the withholding is made, run with "
            "--year {}.",
            u.periodEndYear + 1, u.periodEndYear + 1, localFigure(lang, u.followingUvt),
            u.periodEndYear, u.periodEndYear + 1));
  return lines;
}

}  // namespace srfs4
