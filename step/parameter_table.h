// The table of every policy parameter the procedure reads: its name, how it
// is keyed, how its text is converted, what a blank or non-positive value
// stands for, its unit and what it means. The steps read parameters by these
// names (step/parameters.h); the preset, the explanation, the configuration
// check and the parameter reference take names, units and meanings from here.
#pragma once

#include <span>
#include <string_view>

namespace srfs4 {

// How the look-up is keyed (VARCPTGEN's key and byte flags).
enum class ParameterKey {
  Concept,        // form A: CPT:Concepto, byte flags 0 and 1
  TabC,           // form B: characters 6 to 9 of GLO:TAB_C, byte flags 0 and 0
  ConceptFlags00  // the cap units of the bonus step: CPT:Concepto, byte flags 0 and 0
};

// How the answer is converted and held.
enum class ParameterType {
  Text,     // fixed-length text of `width` characters (cut or padded)
  Byte,     // whole number held as a BYTE
  Short,    // whole number held as a SHORT
  Long,     // whole number (LONG); a date YYYY-MM-DD gives its day number
  Real,     // REAL; a text that is not numeric gives 0
  Div100,   // exact decimal divided by 100, then REAL
  Times100  // exact decimal multiplied by 100, then REAL
};

// What the value counts.
enum class ParameterUnit {
  Switch,    // a letter that turns a rule on ("S", "A", ...)
  Choice,    // a code that picks one of several rules
  Group,     // a concept group code (AGR); blank turns the step off
  Employee,  // an employee code
  Variable,  // a worker-variable number (VTR) or an employee-variable name (EMV)
  Months,
  Days,
  Date,  // YYYY-MM-DD (or a day number)
  Uvt,
  Money,  // pesos
  Percent,
  UnitName,  // the name of a cap's unit: "UVT", "Legal", "Convencional", ...
  Number,    // a count of a cap's units
  Text       // shown in the trace only
};

// When the procedure reads it.
enum class ParameterScope {
  Run,       // once, at the start of the run
  Employee,  // for every employee, before the calculation
  Step       // by the calculation step that uses it, for every employee
};

struct ParameterInfo {
  std::string_view name;    // the parameter's name in PAR ("RetSemDenB")
  std::string_view heldIn;  // the run value that holds it ("PrfDenomina_1")
  ParameterScope scope;
  ParameterKey key;
  std::string_view texts;  // texts 2 and 3 of the look-up: "No" or "AG"
  ParameterType type;
  int width;  // characters held, for a Text; 0 otherwise
  ParameterUnit unit;
  std::string_view fallback;  // what a blank (or, for a number, non-positive) value
                              // stands for; "" when blank just turns the rule off
  std::string_view meaning;   // one sentence
};

// Every parameter, in the order the procedure first reads them.
std::span<const ParameterInfo> parameterTable();

// The parameter of that name, compared as the look-up does (case and
// trailing blanks ignored); nullptr when the procedure reads no such name.
const ParameterInfo* findParameter(std::string_view name);

// The entry of a name the code itself uses; a name missing from the table is
// a programming error (std::logic_error).
const ParameterInfo& parameterInfo(std::string_view name);

// Short words for the columns of a reference.
std::string_view keyWords(ParameterKey key);        // "concept", "GLO:TAB_C", ...
std::string_view typeWords(ParameterType type);     // "text", "number", ...
std::string_view unitWords(ParameterUnit unit);     // "UVT", "money", "months", ...
std::string_view scopeWords(ParameterScope scope);  // "run", "employee", "step"

}  // namespace srfs4
