// Reading policy parameters through VARCPTGEN in the two forms of the pass:
//   form A: the key is CPT:Concepto, byte flags 0 and 1;
//   form B: the key is characters 6 to 9 of GLO:TAB_C, byte flags 0 and 0.
// and converting the answer: to a number (not numeric gives 0), to a REAL,
// or to a fixed-length text (cut or padded; "No" held in 1 character is "N").
// Every name read must stand in the table of parameters (step/parameter_table.h)
// with the same key, conversion and width: a test compares them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/run.h"

namespace srfs4 {

enum class Form { A, B };

// The raw answer. `texts` is the pair of texts 2 and 3: "No" or "AG".
std::string parameter(Run& r, std::string_view name, Form form = Form::A,
                      std::string_view texts = "No");

// The answer as a fixed-length text of `width` characters.
std::string parameterText(Run& r, std::string_view name, std::size_t width, Form form = Form::A,
                          std::string_view texts = "No");

// The answer as a REAL (not numeric gives 0).
double parameterReal(Run& r, std::string_view name, Form form = Form::A,
                     std::string_view texts = "No");

// The answer as a whole number (LONG; a date YYYY-MM-DD gives its day number).
int32_t parameterLong(Run& r, std::string_view name, Form form = Form::A,
                      std::string_view texts = "No");

// The answer as a SHORT.
int parameterShort(Run& r, std::string_view name, Form form = Form::A,
                   std::string_view texts = "No");

// The answer in exact decimal arithmetic divided by 100 ("PorcDep",
// "RetExcAnt", "RetTopTik") or multiplied by 100 ("RetTopeExn"), then REAL:
// every digit of the text is kept (no rounding to a fixed number of places).
double parameterDiv100(Run& r, std::string_view name, Form form = Form::A,
                       std::string_view texts = "No");
double parameterTimes100(Run& r, std::string_view name, Form form = Form::A,
                         std::string_view texts = "No");

}  // namespace srfs4
