// The number forms of a trace line.
#include "core/trace_format.h"

#include "core/decimal_form.h"

namespace srfs4 {

std::string realText(double value) { return detail::plainReal(value); }

std::string longText(long long value) { return std::to_string(value); }

}  // namespace srfs4
