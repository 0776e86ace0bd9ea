// The number forms of a trace line.
#include "core/trace_format.h"

#include <charconv>

#include "core/decimal_form.h"
#include "core/picture.h"

namespace srfs4 {

std::string realText(double value) { return detail::plainReal(value); }

std::string longText(long long value) { return std::to_string(value); }

void detail::appendPiece(std::string& out, double v) { detail::appendPlainReal(out, v); }

void detail::appendPiece(std::string& out, long long v) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating null: res.ptr marks the end of the digits.
  out.append(buf, res.ptr);
}

void detail::appendPiece(std::string& out, const DatePiece& d) {
  // Day 0 with "d6." adds nothing to the line.
  out.append(pictureDate(d.day, d.pic));
}

}  // namespace srfs4
