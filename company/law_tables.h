// The law tables: the withholding table of art. 383 and the caps of art. 336
// of the Estatuto Tributario as each version of the rules set them, and the
// published UVT of each year.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace srfs4 {

// One row of a withholding table in UVT: bases above `from` up to `to`
// (nullopt: no upper bound) pay (base - from) x rate % + add.
struct PresetTaxRow {
  double from = 0;
  std::optional<double> to;
  double rate = 0;                 // percent
  double add = 0;                  // UVT added
  std::optional<double> subtract;  // UVT subtracted before the rate; nullopt: `from`
};

// A version of the rules.
struct LawRules {
  int law = 0;           // first year of the version: 2017, 2019, 2020, 2023, 2024
  std::string taxClass;  // TIM class that holds its table
  std::vector<PresetTaxRow> table;
  double exemptPercent = 25;                // share of labour income that is exempt
  double exemptCapUvt = 0;                  // cap of the exempt share in UVT ...
  bool exemptCapPerYear = false;            // ... a year (true) or a month (false)
  double overallPercent = 40;               // deductions + exempt income, percent of net income
  std::optional<double> overallCapUvtYear;  // and at most this many UVT a year
  double voluntaryPercent = 30;             // voluntary pension + AFC, percent of income
  double voluntaryCapUvtYear = 3800;
  // The laws that set each rule of this version, as the law names itself:
  // what a support cites beside the article.
  std::string tableLaw;    // the table of art. 383
  std::string exemptLaw;   // the cap of the exempt 25 % (art. 206 num. 10)
  std::string overallLaw;  // the limit of deductions and exempt income (art. 336)
  std::string savingsLaw;  // the caps of voluntary pension and AFC (arts. 126-1, 126-4)
};

// The version of the rules in force in `year` (2017 and later); nullptr
// before 2017. 2017-2018 -> 2017, 2019, 2020-2022 -> 2020, 2023, 2024 on -> 2024.
const LawRules* lawRules(int year);

// The published UVT of a year (2017 to 2026), else 0.
double publishedUvt(int year);

}  // namespace srfs4
