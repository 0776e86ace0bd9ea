// Figures, dates and times as a reader of the language writes them: the one
// place where srfs4 shapes the figures it shows for itself (terminal,
// summary, history, check, params, presets, explanation, notices, supports,
// the workbook's texts). The procedure's own outputs (export file, printed
// report, log lines, pictures) keep their pictures (core/picture.h).
//
//                 Spanish (Colombia)          English
//   amount        1.234.567,89                1,234,567.89
//   percentage    14,45 %                     14.45 %
//   date          01/12/2025                  2025-12-01
//   time          08:09 (hora de Bogotá, UTC−5)   08:09 (Bogotá time, UTC−5)
//
// Rounding is half away from zero on the exact decimal; a value that is not
// finite reads 0, never "nan" or "inf". Money that a person reads is shown in
// whole pesos (localMoney); a figure being explained keeps its cents
// (localFigure).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "i18n/lang.h"
#include "i18n/time_zone.h"

namespace srfs4 {

// A number with `decimals` places (0..4), thousands grouped.
std::string localNumber(const Lang& lang, Decimal value, int decimals);
std::string localNumber(const Lang& lang, double value, int decimals);

// A count: "2.328.745.438" / "2,328,745,438".
std::string localCount(const Lang& lang, long long value);

// Money for a person to read: whole pesos.
std::string localMoney(const Lang& lang, Decimal value);
std::string localMoney(const Lang& lang, double value);

// A figure being explained: whole when it is whole to the cent, else with
// two decimals ("1.340", "3.447.955,17").
std::string localFigure(const Lang& lang, Decimal value);
std::string localFigure(const Lang& lang, double value);

// A percentage with its sign: "14,45 %" / "14.45 %"; `decimals` places.
std::string localPercent(const Lang& lang, Decimal value, int decimals = 2);
std::string localPercent(const Lang& lang, double value, int decimals = 2);
// A percentage held in hundredths of a point (1445 is 14.45 %).
std::string localPercentHundredths(const Lang& lang, int64_t hundredths);
// A change in points with its sign: "+1,70" / "-0.25" / "0,00".
std::string localPoints(const Lang& lang, int64_t hundredths);

// A day number (core/daynum.h): "01/12/2025" / "2025-12-01"; "" for day 0.
std::string localDate(const Lang& lang, int32_t day);
// A date written "YYYY-MM-DD" (also the date of "YYYY-MM-DD hh:mm:ss"),
// or the text itself when it is no date.
std::string localDateOfIso(const Lang& lang, std::string_view iso);

// A month: "06/2025" / "2025-06"; of "YYYY-MM" (or a date "YYYY-MM-DD"),
// or the text itself when it is no month.
std::string localMonth(const Lang& lang, int year, int month);
std::string localMonthOfIso(const Lang& lang, std::string_view iso);
// A month by its name: "junio 2026" / "June 2026".
std::string localMonthName(const Lang& lang, int year, int month);

// An instant: seconds since 1970-01-01 00:00 UTC.
using UtcSeconds = int64_t;

// "YYYY-MM-DD hh:mm:ss" read as UTC (how the history stores its times;
// "T" in place of the blank and a final "Z" are taken too).
std::optional<UtcSeconds> parseUtcStamp(std::string_view text);
// The instant written "YYYY-MM-DD hh:mm:ss", in UTC (for storing).
std::string utcStamp(UtcSeconds t);

// An instant in a zone, as a calendar reads it there.
struct LocalTime {
  int32_t day = 0;      // day number (core/daynum.h)
  int32_t seconds = 0;  // since local midnight, 0..86399
  TimeZone::Offset offset;
};
LocalTime localTimeOf(UtcSeconds t, const TimeZone& zone);

// The zone as a reader names it at that instant: "hora de Bogotá, UTC−5",
// "Bogotá time, UTC−5", "UTC" (the offset written with a true minus sign).
std::string zoneLabel(const Lang& lang, const TimeZone& zone, UtcSeconds t);
// The offset alone: "UTC−5", "UTC+5:30", "UTC".
std::string offsetLabel(int offsetSeconds);

// "08:09" (with `seconds`: "08:09:11"), 24-hour, in the zone.
std::string localClock(const TimeZone& zone, UtcSeconds t, bool seconds = false);
// "01/12/2025 08:09" / "2025-12-01 08:09", in the zone, without its name.
std::string localDateTime(const Lang& lang, const TimeZone& zone, UtcSeconds t,
                          bool seconds = false);
// The same with the zone named: "01/12/2025 08:09 (hora de Bogotá, UTC−5)".
std::string localStamp(const Lang& lang, const TimeZone& zone, UtcSeconds t, bool seconds = false);
// A stored UTC stamp shown as localStamp; a text that is no stamp as it is.
std::string localStampOfUtc(const Lang& lang, const TimeZone& zone, std::string_view stored,
                            bool seconds = false);

// What a reader of the language and a zone need to format: handed together
// to whatever writes for a person.
struct LocalFormat {
  Lang lang;
  const TimeZone* zone;  // never null; outlives the format

  std::string number(Decimal v, int decimals) const { return localNumber(lang, v, decimals); }
  std::string count(long long v) const { return localCount(lang, v); }
  std::string money(double v) const { return localMoney(lang, v); }
  std::string figure(double v) const { return localFigure(lang, v); }
  std::string percent(double v, int decimals = 2) const { return localPercent(lang, v, decimals); }
  std::string date(int32_t day) const { return localDate(lang, day); }
  std::string stamp(UtcSeconds t) const { return localStamp(lang, *zone, t); }
  std::string stampOfUtc(std::string_view stored) const {
    return localStampOfUtc(lang, *zone, stored);
  }
};

}  // namespace srfs4
