// Whether a policy parameter's text is of the kind the recalculation reads it
// as: a number, a date, a code of a few characters. The run itself reads a
// text that is not numeric as 0 without a word; the check says it.
#pragma once

#include <string>
#include <string_view>

#include "i18n/lang.h"
#include "step/parameter_table.h"

namespace srfs4 {

struct ValueProblem {
  enum Kind {
    None,       // the value reads as meant
    NotOfType,  // the run reads something else than was written (0, or no date)
    Suspicious  // the run reads it, but not all of it (cut, truncated, out of range)
  } kind = None;
  std::string text;  // what the run makes of it, in words
};

// `text` is written in `lang`.
ValueProblem checkParameterValue(const ParameterInfo& parameter, std::string_view value,
                                 const Lang& lang);

// True when the text is a number as the run reads numbers: blanks around, an
// optional sign, digits with an optional decimal point.
bool plainNumberText(std::string_view text);

// A value of the parameter's kind, for the examples of a fix.
std::string exampleValue(const ParameterInfo& parameter);

}  // namespace srfs4
