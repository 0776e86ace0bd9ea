// Presets: the policy parameters, the policy record's law fields and the
// withholding table that one version of the rules (art. 383 and 336 of the
// Estatuto Tributario as they stood in a year) asks for, expressed through
// the parameters the procedure reads, and their writing into a database
// without overwriting what the user set unless asked to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/connection.h"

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
};

// The version of the rules in force in `year` (2017 and later); nullptr
// before 2017. 2017-2018 -> 2017, 2019, 2020-2022 -> 2020, 2023, 2024 on -> 2024.
const LawRules* lawRules(int year);

// A number as a parameter text: no grouping, at most four decimals, no
// trailing zeros ("40", "34479.55", "52374").
std::string numberText(double v);

// The published UVT of a year (2017 to 2026), else 0.
double publishedUvt(int year);

// What a preset is asked to do.
struct PresetRequest {
  std::string conceptCode;           // CPT:Concepto
  int law = 0;                       // a year: the version of the rules in force then
  int year = 0;                      // year of the UVT (the run's SYF:ANO)
  int months = 12;                   // months of the accumulation period the caps apply to
  bool force = false;                // overwrite values the user set
  bool inCallerTransaction = false;  // write inside the caller's open transaction
};

// One value the preset sets.
struct PresetItem {
  std::string where;    // "PAR", "PRF", "TIM", "ESSO", "CPT"
  std::string name;     // parameter, column, "class C", ...
  std::string value;    // as written
  std::string meaning;  // what it means, in words
  std::string current;  // what the database holds ("" when nothing)
  enum class State { Added, Same, Differs, Replaced } state = State::Added;
};

struct PresetOutcome {
  Status status;                  // failure of the database or of the request
  std::vector<PresetItem> items;  // in the order they are written
  bool written = false;           // false: nothing was changed (differences without force)
  double uvt = 0;                 // the UVT the money values were computed with
  std::string uvtSource;          // "ESSO" or "published (added to ESSO)"
  int law = 0;                    // the version of the rules applied
  bool hasDifferences() const;
};

// Compares the preset with the database and, when nothing the user set
// differs (or `force` is given), writes it in one transaction: the policy
// concept when missing, the UVT of the year when ESSO lacks it, the
// parameters of the concept in PAR, the tax-table class and the exempt and
// voluntary percentages in the policy record PRF, and the table rows of the
// class in TIM. A parameter that the concept lacks but the defaults ("*")
// hold with another value counts as a difference (the concept's own value
// would hide it). Nothing is deleted except, with `force`, the rows of a
// table class that differ, which are replaced. With inCallerTransaction the
// writes go into the caller's transaction, which the caller ends.
PresetOutcome applyPreset(Connection& db, const PresetRequest& request);

}  // namespace srfs4
