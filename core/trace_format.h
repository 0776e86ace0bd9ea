// Building a trace line: the plain concatenation of its pieces, with no
// separator of its own. Labels and texts go in as they are; whole numbers
// (int, long) as plain digits with a leading minus; REAL values (double) in
// plain decimal notation, without grouping or exponent, at most 15
// significant digits, trailing zeros dropped ("6", "6.0333333333333", "-0.5");
// a non-finite REAL is written as "0". Dates and times are formatted by the
// caller with pictureDate / pictureTime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace srfs4 {

// A REAL in the trace's number form.
std::string realText(double value);

// A whole number in the trace's number form.
std::string longText(long long value);

// A date piece (pictureDate of the day with the picture): the date text is
// made only when its line is built, not for a line that is not written.
struct DatePiece {
  int32_t day;
  const char* pic;
};

namespace detail {
void appendPiece(std::string& out, const DatePiece& d);
inline void appendPiece(std::string& out, std::string_view s) { out.append(s); }
inline void appendPiece(std::string& out, const char* s) { out.append(s); }
inline void appendPiece(std::string& out, const std::string& s) { out.append(s); }
inline void appendPiece(std::string& out, char c) { out.push_back(c); }
void appendPiece(std::string& out, double v);     // as realText(v)
void appendPiece(std::string& out, long long v);  // as longText(v)
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, char> &&
         !std::is_same_v<T, bool>) inline void appendPiece(std::string& out, T v) {
  appendPiece(out, static_cast<long long>(v));
}
}  // namespace detail

// line(" RetVlrUVT ", r.RetVlrUVT, " SYF:ANO ", r.SYF.ANO)
template <typename... Pieces>
std::string line(const Pieces&... pieces) {
  std::string out;
  out.reserve(128);  // most lines: one allocation
  (detail::appendPiece(out, pieces), ...);
  return out;
}

// A line of n blanks.
inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace srfs4
