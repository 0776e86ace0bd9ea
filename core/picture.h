// Picture texts: how numbers, dates, times and texts are formatted for the
// report, the export file and the working texts of the calculation, and how
// a formatted number is read back.
//
// Numeric pictures: "n15", "n12", "n13", "N13", "N15" (whole numbers),
// "n13.2", "n7.2", "n5.2", "n10.2" (two decimals), "n-14.2b", "n9.2b"
// (two decimals, blank when zero), "n03" (zero-filled). They right-align in
// their width, group thousands with commas and show a leading minus for a
// negative value. A value too wide for its picture keeps all its digits: the
// text grows past the width, so reading it back gives the value again.
//
// Rounding to the picture's decimals is half away from zero on the value's
// decimal form: the REAL is first written with 15 significant digits, so
// 0.005 gives 0.01 and 1.005 gives 1.01. NaN and infinity format as zero.
//
// Date pictures "d6." and "D6.": dd.mm.yyyy; day number 0 gives an empty text.
// Time pictures "T4": hh:mm:ss; "t4.": hh.mm.ss (seconds since midnight).
// Text pictures "s1" to "s40" (any "sN"): cut or padded to N characters.
// The page-number picture "pPágina <<<#p": "Página " and the number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace srfs4 {

// Formats a number into a numeric picture.
std::string picture(double value, std::string_view pic);

// Reads a text written with a numeric picture back into a number: blanks and
// commas are removed, a leading minus is honoured, a blank text is 0. Text
// that is not a number gives 0.
double unpicture(std::string_view text, std::string_view pic);

// The value rounded half away from zero to `decimals` places on its
// 15-significant-digit decimal form. Non-finite values give 0.
double roundHalfAway(double value, int decimals);

// Formats a day number with "d6." or "D6.".
std::string pictureDate(int32_t day, std::string_view pic = "d6.");

// Formats a time of day (seconds since midnight) with "T4" or "t4.".
std::string pictureTime(int32_t seconds, std::string_view pic = "T4");

// Formats a text with "sN".
std::string pictureText(std::string_view text, std::string_view pic);

// The page number in the picture "pPágina <<<#p".
std::string picturePage(int page);

}  // namespace srfs4
