// Fixed-length texts of the host: how the procedure stores, cuts, pads and
// compares them. Every fixed-length text of the procedure is held in a
// std::string padded with blanks to its width, as the host's fields are.
//
// Widths count characters, not bytes: a character is one UTF-8 code point,
// and a byte that begins no valid UTF-8 sequence (text another program wrote)
// counts as one character of its own. A cut therefore never lands inside a
// character ("Ñ" is two bytes), and a text that was valid UTF-8 stays valid.
// Every cut and pad of the system goes through fixed(), cutText(), padded()
// and sub() below.
#pragma once

#include <string>
#include <string_view>

namespace srfs4 {

// Bytes of the valid UTF-8 sequence that starts at text[i] (1 to 4); 0 when
// none starts there (a stray continuation byte, a cut sequence, an overlong
// form, a surrogate, a value past U+10FFFF).
std::size_t utf8Sequence(std::string_view text, std::size_t i);

// The number of characters of the text.
std::size_t characterCount(std::string_view text);

// The first `count` characters of the text (the whole text when shorter).
std::string cutText(std::string_view text, std::size_t count);

// The text cut to `width` characters and padded with blanks to exactly that width.
std::string fixed(std::string_view text, std::size_t width);

// The text padded with blanks to at least `width` characters; never cut.
// For host keys (employee codes) whose full value must survive.
std::string padded(std::string_view text, std::size_t width);

// The text without trailing blanks (the host's CLIP).
std::string clip(std::string_view text);

// The text in upper case (ASCII letters and the Spanish accented capitals of UTF-8).
std::string upper(std::string_view text);

// True when the text holds only blanks (or nothing).
bool blank(std::string_view text);

// Equality with trailing blanks ignored on both sides.
bool sameText(std::string_view a, std::string_view b);

// Equality with trailing blanks ignored and both sides upper-cased.
bool sameTextUpper(std::string_view a, std::string_view b);

// The host's number conversion of a parameter text: leading and trailing
// blanks allowed, an optional sign, digits with an optional decimal point.
// Anything else (empty, letters, "No", "1e999") gives 0. Never NaN or infinite.
double textToReal(std::string_view text);
// True when textToReal reads the text as itself: a plain decimal number
// (not a word, an exponent form, NaN or an infinity).
bool isPlainNumber(std::string_view text);

// The same conversion with the number multiplied by 10^exp10 in exact decimal
// arithmetic ("PorcDep" / 100 is exp10 -2): the decimal point moves, every
// digit the text has is kept, and the result is the REAL nearest to that
// decimal. Not numeric gives 0; never NaN or infinite.
double textToRealScaled(std::string_view text, int exp10);

// The same, truncated towards zero into a whole number and saturated to the
// range of a 32-bit LONG.
int textToLong(std::string_view text);

// A whole number saturated into a SHORT (16 bits) or a BYTE (0..255).
int toShort(double value);
int toByte(double value);

// Characters [from, from+count) of a text, 1-based as the host counts them,
// padded with blanks when the text is shorter.
std::string sub(std::string_view text, std::size_t from, std::size_t count);

// The text as it may be shown or written out: every byte that is not part of
// a valid UTF-8 sequence becomes U+FFFD (the replacement character), one for
// one, so the character count stays. Valid text comes back unchanged.
std::string validUtf8(std::string_view text);

}  // namespace srfs4
