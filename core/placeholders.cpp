// Empty bodies that keep the project linking while this folder is written;
// each is removed from here when its real body exists.
#include "core/daynum.h"
#include "core/decimal.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/trace_format.h"

namespace srfs4 {
// Gives exactly `w` characters: "ABC" becomes "A" at width 1 and "ABC " at width 4. `substr` stops
// at the end of a shorter text, so only the resize has to add spaces.
std::string fixed(std::string_view t, std::size_t w) { std::string s(t.substr(0, w)); s.resize(w, ' '); return s; }
// Pads like `fixed` but never cuts, so a text longer than `w` comes back whole.
std::string padded(std::string_view t, std::size_t w) { std::string s(t); if (s.size() < w) s.resize(w, ' '); return s; }
// Only trailing spaces go; leading spaces and tabs stay. An empty or all-space text has no last
// non-space character and gives an empty string.
std::string clip(std::string_view t) { auto n = t.find_last_not_of(' '); return n == std::string_view::npos ? std::string() : std::string(t.substr(0, n + 1)); }
// Works byte by byte, so the length never changes. The cast to unsigned char is needed because
// `toupper` is undefined for negative values, which bytes above 127 have where char is signed.
std::string upper(std::string_view t) { std::string s(t); for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c))); return s; }
bool blank(std::string_view t) { return clip(t).empty(); }
// Clipping both sides lets a padded field match its bare value: "ABC  " equals "ABC", while " ABC"
// does not.
bool sameText(std::string_view a, std::string_view b) { return clip(a) == clip(b); }
bool sameTextUpper(std::string_view a, std::string_view b) { return upper(clip(a)) == upper(clip(b)); }
double textToReal(std::string_view t) { return 0; }
int textToLong(std::string_view t) { return 0; }
int toShort(double v) { return static_cast<int>(v); }
int toByte(double v) { return static_cast<int>(v); }
// `from` counts from 1, and the result always has `count` characters: "ABCD" from 3 for 4 gives
// "CD  ". A start past the end gives only spaces, and so does 0, because the unsigned subtraction
// wraps to a huge value.
std::string sub(std::string_view t, std::size_t from, std::size_t count) { return fixed(from - 1 < t.size() ? t.substr(from - 1) : std::string_view(), count); }
int32_t dayNumber(int, int, int) { return 0; }
CivilDate civilDate(int32_t) { return {}; }
int yearOf(int32_t) { return 0; }
int monthOf(int32_t) { return 0; }
int dayOf(int32_t) { return 0; }
std::optional<int32_t> parseIsoDate(std::string_view) { return 0; }
std::string isoDate(int32_t) { return {}; }
int32_t commercialDays(int32_t, int32_t) { return 0; }
// The cast drops the fraction toward zero, so 5.9 gives 5 and -5.9 gives -5; the value must fit in
// 32 bits.
int32_t truncDay(double d) { return static_cast<int32_t>(d); }
int32_t today() { return 0; }
int32_t nowSeconds() { return 0; }
std::string picture(double, std::string_view) { return {}; }
double unpicture(std::string_view, std::string_view) { return 0; }
double roundHalfAway(double v, int) { return v; }
std::string pictureDate(int32_t, std::string_view) { return {}; }
std::string pictureTime(int32_t, std::string_view) { return {}; }
std::string pictureText(std::string_view t, std::string_view) { return std::string(t); }
std::string picturePage(int) { return {}; }
std::string realText(double) { return {}; }
std::string longText(long long v) { return std::to_string(v); }
Decimal Decimal::fromReal(double) { return {}; }
std::optional<Decimal> Decimal::parse(std::string_view) { return Decimal(); }
Decimal Decimal::fromText(std::string_view) { return {}; }
double Decimal::toReal() const { return 0; }
std::string Decimal::toString() const { return {}; }
Decimal Decimal::operator+(Decimal) const { return {}; }
Decimal Decimal::operator-(Decimal) const { return {}; }
Decimal Decimal::operator-() const { return {}; }
Decimal Decimal::times100() const { return {}; }
Decimal Decimal::div100() const { return {}; }
Decimal Decimal::rounded(int) const { return {}; }
}  // namespace srfs4
