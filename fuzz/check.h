// Checks of the fuzz targets: a broken property prints what broke and aborts,
// so that libFuzzer keeps the input that shows it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace srfs4::fuzz {

[[noreturn]] inline void broken(const char* what, const char* file, int line,
                                const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s %s\n", file, line, what, detail.c_str());
  std::abort();
}

// A printable form of a text for the messages (bytes outside ASCII as \xNN).
inline std::string shown(std::string_view text) {
  std::string out = "'";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "'";
}

inline std::string shown(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace srfs4::fuzz

#define FUZZ_CHECK(cond, detail)                                           \
  do {                                                                     \
    if (!(cond)) ::srfs4::fuzz::broken(#cond, __FILE__, __LINE__, detail); \
  } while (0)

// A REAL that must be a finite number.
#define FUZZ_FINITE(v, detail) FUZZ_CHECK(std::isfinite(v), detail)
