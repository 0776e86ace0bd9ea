// Day numbers and times of day, as the host holds them.
//
// A day number counts days from the host's origin: day 1 is 28 December 1800,
// so 1 January 1801 is day 5 and every date from 1801 on is positive.
// Day number 0 means "no date". A time of day is held in seconds since
// midnight (0 to 86399).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace srfs4 {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Day number of a civil date; 0 when the date is not a real calendar date
// or falls before the origin.
int32_t dayNumber(int year, int month, int day);

// Civil date of a day number (proleptic Gregorian). Day 0 and negatives give {0,0,0}.
CivilDate civilDate(int32_t day);

int yearOf(int32_t day);
int monthOf(int32_t day);
int dayOf(int32_t day);

// Parses "YYYY-MM-DD" exactly (also the date part of "YYYY-MM-DD hh:mm:ss").
// Empty text gives 0; a malformed or impossible date gives nullopt.
std::optional<int32_t> parseIsoDate(std::string_view text);

// True when the text is a year of exactly four decimal digits ("2026").
bool isFourDigitYear(std::string_view text);

// "YYYY-MM-DD" of a day number; empty text for 0.
std::string isoDate(int32_t day);

// The day after `day`, saturated so that the largest day number cannot wrap.
int32_t dayAfter(int32_t day);

// Commercial (360-day) day count from day a to day b, both included:
// (Yb - Ya) * 360 + (Mb - Ma) * 30 + (Db - Da) + 1, day 31 counting as 31.
int32_t commercialDays(int32_t a, int32_t b);

// A REAL day number truncated towards zero into a day number, saturated.
int32_t truncDay(double day);

// Today's day number and the current time of day in seconds, local time.
int32_t today();
int32_t nowSeconds();

}  // namespace srfs4
