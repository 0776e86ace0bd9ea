// Fuzz target: formatting numbers into every picture of the system and
// reading picture texts back as numbers; dates, times, texts and page numbers.
//
// Input: 8 bytes taken as a REAL, then a text. The REAL, the text read as a
// number and the text itself go through every picture. Properties: no crash,
// no sanitizer report, only picture characters in a numeric text, a finite
// value read back that equals the value rounded to the picture's decimals,
// formatting that value again gives the same text, and the fixed widths.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "fuzz/check.h"

namespace {

using namespace srfs4;
using srfs4::fuzz::shown;

struct Pic {
  const char* text;
  std::size_t width;
  int decimals;
  bool blankWhenZero;
  bool zeroFill;
};

constexpr Pic kPictures[] = {
    {"n15", 15, 0, false, false},    {"n12", 12, 0, false, false}, {"n13", 13, 0, false, false},
    {"N13", 13, 0, false, false},    {"N15", 15, 0, false, false}, {"n13.2", 13, 2, false, false},
    {"n7.2", 7, 2, false, false},    {"n5.2", 5, 2, false, false}, {"n10.2", 10, 2, false, false},
    {"n-14.2b", 14, 2, true, false}, {"n9.2b", 9, 2, true, false}, {"n03", 3, 0, false, true},
};

constexpr double kLargestExact = 1.7976931348623e308;

void numberThroughPicture(double v, const Pic& p) {
  const std::string s = picture(v, p.text);
  const std::string what = std::string(p.text) + " " + shown(v) + " -> " + shown(s);
  FUZZ_CHECK(s.find_first_not_of(" 0123456789,.-") == std::string::npos, what);

  const double back = unpicture(s, p.text);
  FUZZ_FINITE(back, what);
  // Within 3e-15 of the largest REAL the 15-digit decimal form rounds past
  // it and cannot be read back; no amount comes near that.
  if (std::isfinite(v) && std::fabs(v) >= kLargestExact) return;
  if (!std::isfinite(v)) {
    FUZZ_CHECK(back == 0, what);
  } else {
    const double rounded = roundHalfAway(v, p.decimals);
    FUZZ_FINITE(rounded, what);
    FUZZ_CHECK(back == rounded, what + " read back " + shown(back) + " rounded " + shown(rounded));
  }
  // Formatting the value read back gives the same text.
  FUZZ_CHECK(picture(back, p.text) == s, what + " again " + shown(picture(back, p.text)));

  if (p.blankWhenZero && back == 0) FUZZ_CHECK(s == std::string(p.width, ' '), what);
  if (p.zeroFill) {
    FUZZ_CHECK(s.size() >= p.width && s.find(' ') == std::string::npos, what);
  } else if (!(p.blankWhenZero && back == 0)) {
    // Right-aligned in the width; a wider value grows and then has no blanks.
    FUZZ_CHECK(s.size() >= p.width, what);
    if (s.size() > p.width) FUZZ_CHECK(s.front() != ' ', what);
    FUZZ_CHECK(s.back() != ' ', what);
  }
}

void textThroughPicture(std::string_view text, const Pic& p) {
  const double v = unpicture(text, p.text);
  FUZZ_FINITE(v, std::string(p.text) + " " + shown(text));
  numberThroughPicture(v, p);
}

int32_t int32Of(const uint8_t* data) {
  int32_t v = 0;
  std::memcpy(&v, data, sizeof v);
  return v;
}

void dates(int32_t day) {
  for (const char* pic : {"d6.", "D6."}) {
    const std::string s = pictureDate(day, pic);
    if (day <= 0) {
      FUZZ_CHECK(s.empty(), shown(s));
      continue;
    }
    FUZZ_CHECK(s.size() >= 10 && s[2] == '.' && s[5] == '.', shown(s));
    const CivilDate c = civilDate(day);
    if (c.year <= 9999) {
      FUZZ_CHECK(s.size() == 10, shown(s));
      FUZZ_CHECK(dayNumber(c.year, c.month, c.day) == day, shown(s));
      FUZZ_CHECK(parseIsoDate(isoDate(day)) == day, isoDate(day));
    }
  }
  for (const char* pic : {"T4", "t4."}) {
    const std::string s = pictureTime(day, pic);
    if (day >= 0 && day < 86400) FUZZ_CHECK(s.size() == 8, shown(s));
    FUZZ_CHECK(!s.empty(), shown(s));
  }
  FUZZ_CHECK(picturePage(day).rfind("Página ", 0) == 0, picturePage(day));
  FUZZ_FINITE(static_cast<double>(commercialDays(day, day)), "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  double value = 0;
  std::string_view text;
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    text =
        std::string_view(reinterpret_cast<const char*>(data) + sizeof value, size - sizeof value);
  } else {
    text = std::string_view(reinterpret_cast<const char*>(data), size);
  }

  for (const Pic& p : kPictures) {
    numberThroughPicture(value, p);
    numberThroughPicture(textToReal(text), p);
    textThroughPicture(text, p);
  }

  // A picture text from the input itself: whatever it says, no crash and a
  // finite number read back.
  const std::string odd(text.substr(0, 12));
  FUZZ_FINITE(unpicture(picture(value, odd), odd), shown(odd));

  for (std::size_t width : {1, 4, 12, 30, 40}) {
    const std::string pic = "s" + std::to_string(width);
    FUZZ_CHECK(characterCount(pictureText(text, pic)) == width, pic);
  }

  if (size >= 4) dates(int32Of(data));
  if (size >= 8) dates(int32Of(data + 4));
  return 0;
}
