// A time zone's rules, read from the system's zone files (TZif, RFC 8536)
// or from a POSIX TZ text ("<-05>5", "EST5EDT,M3.2.0,M11.1.0").
//
// g++ 12's library has no chrono time zones, and localtime_r reads the
// process's TZ: a run or a web request that shows times in a zone of its own
// holds a TimeZone instead, an immutable value that any number of threads
// may share. Nothing process-wide (setenv, tzset) is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace srfs4 {

class TimeZone {
 public:
  // The offset in force at an instant.
  struct Offset {
    int seconds = 0;     // local time minus UTC (Bogotá: -18000)
    std::string abbrev;  // as the rules name it ("-05", "EST")
    bool dst = false;
  };

  static TimeZone utc();

  // A zone by its IANA name ("America/Bogota", "UTC"), read from TZDIR or
  // /usr/share/zoneinfo, else a POSIX TZ text. A name that is neither (or
  // that would leave the zone folder) gives nullopt and `error` says why.
  static std::optional<TimeZone> byName(std::string_view name, std::string& error);

  // The zone of the machine: TZ when set (as byName reads it, a leading ':'
  // dropped), else /etc/localtime, else UTC. A TZ that cannot be read gives
  // UTC and `error` says why; otherwise `error` is left empty.
  static TimeZone fromEnvironment(std::string& error);

  // From the bytes of a zone file; `name` is kept for display.
  static std::optional<TimeZone> fromTzif(std::string_view name, std::string_view bytes,
                                          std::string& error);
  // From a POSIX TZ text.
  static std::optional<TimeZone> fromPosix(std::string_view rule, std::string& error);

  // The offset in force at `utcSeconds` (seconds since 1970-01-01 00:00 UTC).
  Offset offsetAt(int64_t utcSeconds) const;

  // The name it was loaded by ("America/Bogota"; a POSIX text as written).
  const std::string& name() const { return name_; }
  // The place a person knows it by, from the last part of its name
  // ("Bogotá", "New York"); empty for UTC and for POSIX texts.
  std::string place() const;

  // A POSIX rule: standard time, and summer time between two dates.
  struct Rule {
    struct Date {
      char kind = 'M';  // 'J': day 1..365 without 29 Feb; 'D': day 0..365; 'M': month.week.day
      int day = 0, week = 0, month = 0;
      int64_t time = 7200;  // seconds after local midnight
    };
    Offset standard, summer;
    bool hasSummer = false;
    Date start, end;
  };

 private:
  struct Transition {
    int64_t at;  // UTC seconds from which the type holds
    uint8_t type;
  };

  std::string name_;
  std::vector<Transition> transitions_;  // ascending
  std::vector<Offset> types_;
  std::optional<Rule> rule_;  // after the last transition (or always, for a POSIX text)
};

}  // namespace srfs4
