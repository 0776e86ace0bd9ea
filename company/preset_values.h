// What one version of the rules writes as the procedure's parameters and as
// the policy record's law fields: one table, each entry with its value and
// the arithmetic that explains it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "company/law_tables.h"
#include "i18n/lang.h"

namespace srfs4 {

// What a value is computed from.
struct PresetContext {
  const LawRules& law;
  double uvt;   // of the year the money values are computed for
  int months;   // of the accumulation period the caps apply to
  const Lang& lang;
};

// One value a preset writes, before it is compared with the database.
struct PresetValue {
  enum class Where { Parameter, PolicyRecord } where;
  std::string name;     // the parameter's name (from the table of parameters) or PRF's column
  std::string value;    // as written
  std::string meaning;  // what it means, with the arithmetic, in the context's language
};

// The parameters of PAR and the columns of PRF the rules ask for, in the
// order they are shown and written.
std::vector<PresetValue> presetValues(const PresetContext& context);

// A number as a parameter text: no grouping, at most four decimals, no
// trailing zeros ("40", "34479.55", "52374").
std::string numberText(double v);

// A money amount or a count for the meanings, in the reader's form
// (i18n/local_format.h): thousands grouped, at most `decimals` places.
std::string shownNumber(const Lang& lang, double v, int decimals = 0);

}  // namespace srfs4
