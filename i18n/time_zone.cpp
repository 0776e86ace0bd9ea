// Time-zone rules from zone files and POSIX TZ texts (see time_zone.h).
#include "i18n/time_zone.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace srfs4 {

namespace {

constexpr int64_t kDay = 86400;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from 1 March, which puts the leap day last. January and February therefore
  // belong to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. C++ division rounds toward zero, so negative years are
  // shifted first to round down: -1 falls in era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The day within the March-based year, from 0: 1 March gives 0 and 1 January gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the count of days from 1 March of year 0 to 1970-01-01, so that 1970-01-01 itself
  // comes out as 0.
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, for the year only. Day 0 gives March-based year 1969 and month
// index 10, January, so 1 is added and the answer is 1970.
int64_t yearOfDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The leap days are taken out before dividing by 365; otherwise the last days of a long year
  // would count as the next one.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  return yoe + era * 400 + (mp >= 10 ? 1 : 0);
}

bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table directly.
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Seconds from 1970-01-01 00:00 local to the rule's date in year y, local.
int64_t localInstant(const TimeZone::Rule::Date& d, int64_t y) {
  int64_t days = daysFromCivil(y, 1, 1);
  if (d.kind == 'J') {
    // A 'J' day never counts 29 February, so J60 is 1 March in every year. In a leap year, days
    // from 60 on move one further.
    days += d.day - 1 + (leapYear(y) && d.day >= 60 ? 1 : 0);
  } else if (d.kind == 'D') {
    // A 'D' day starts at 0 and does count 29 February: 59 is that day in a leap year and 1 March
    // in the others.
    days += d.day;
  } else {
    const int64_t first = daysFromCivil(y, d.month, 1);
    // 1970-01-01 was a Thursday, hence the 4. The second modulo keeps the result within 0 to 6 for
    // dates before 1970.
    const int weekdayOfFirst = static_cast<int>(((first + 4) % 7 + 7) % 7);  // 0 Sunday
    // The first such weekday of the month, then whole weeks. M3.2.0 in 2026: 1 March is a Sunday,
    // so 1 + 0 + 7 gives the 8th. Week 5 means the last one: M10.5.0 in 2026 gives 4 + 28 = 32,
    // which the loop brings back to the 25th.
    int dayOfMonth = 1 + (d.day - weekdayOfFirst + 7) % 7 + (d.week - 1) * 7;
    while (dayOfMonth > daysInMonth(y, d.month)) dayOfMonth -= 7;
    days = first + dayOfMonth - 1;
  }
  // The time may be negative or longer than a day, so the instant can fall on another date than
  // the rule's.
  return days * kDay + d.time;
}

// A small reader over a POSIX TZ text.
struct PosixReader {
  std::string_view s;
  // The methods move this past what they read. After a false it may stand midway through the text,
  // so the caller has to give up rather than try another reading.
  std::size_t at = 0;

  bool done() const { return at >= s.size(); }
  // The end reads as '\0', which lets callers test for a character without asking done() first.
  char peek() const { return done() ? '\0' : s[at]; }

  // A name in angle brackets may hold digits and signs, and loses the brackets: "<-05>5" gives
  // "-05". A bare name is letters only and needs at least three.
  bool name(std::string& out) {
    if (peek() == '<') {
      std::size_t close = s.find('>', at);
      if (close == std::string_view::npos) return false;
      out = std::string(s.substr(at + 1, close - at - 1));
      at = close + 1;
      return !out.empty();
    }
    std::size_t start = at;
    while (!done() && ((peek() >= 'A' && peek() <= 'Z') || (peek() >= 'a' && peek() <= 'z'))) ++at;
    out = std::string(s.substr(start, at - start));
    return out.size() >= 3;
  }

  bool number(int max, int& out) {
    std::size_t start = at;
    out = 0;
    while (!done() && peek() >= '0' && peek() <= '9') {
      out = out * 10 + (peek() - '0');
      // Checking after each digit also keeps a long run of digits from overflowing the int.
      if (out > max) return false;
      ++at;
    }
    return at > start;
  }

  // [+-]hh[:mm[:ss]] in seconds.
  bool clock(int maxHours, int64_t& out) {
    int sign = 1;
    if (peek() == '+' || peek() == '-') sign = s[at++] == '-' ? -1 : 1;
    int h = 0, m = 0, sec = 0;
    if (!number(maxHours, h)) return false;
    if (peek() == ':') {
      ++at;
      if (!number(59, m)) return false;
      if (peek() == ':') {
        ++at;
        if (!number(59, sec)) return false;
      }
    }
    // The sign covers the minutes and seconds too: "-5:30" is -19800, not -5 hours plus 30
    // minutes.
    out = sign * (h * 3600LL + m * 60LL + sec);
    return true;
  }

  bool date(TimeZone::Rule::Date& d) {
    if (peek() == 'J') {
      ++at;
      d.kind = 'J';
      if (!number(365, d.day) || d.day < 1) return false;
    } else if (peek() == 'M') {
      ++at;
      d.kind = 'M';
      if (!number(12, d.month) || d.month < 1 || peek() != '.') return false;
      ++at;
      if (!number(5, d.week) || d.week < 1 || peek() != '.') return false;
      ++at;
      if (!number(6, d.day)) return false;
    } else {
      d.kind = 'D';
      if (!number(365, d.day)) return false;
    }
    // A date without "/time" changes at 02:00.
    d.time = 7200;
    if (peek() == '/') {
      ++at;
      // Zone files may carry hours up to 167 with either sign, which lets a rule reach days away
      // from its date.
      if (!clock(167, d.time)) return false;
    }
    return true;
  }
};

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) return std::nullopt;
  // An empty file gives an empty string, not nullopt; fromTzif then refuses it as too short.
  return bytes.str();
}

// An IANA name only: parts of letters, digits, '_', '-', '+', none of them
// "." or "..", so that a name given on the command line cannot leave the
// zone folder.
bool zoneName(std::string_view name) {
  // A leading slash matters most: joining an absolute path to the zone folder would replace the
  // folder altogether.
  if (name.empty() || name.size() > 100 || name.front() == '/' || name.back() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == '+'))
        return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::filesystem::path zoneFolder() {
  const char* dir = std::getenv("TZDIR");
  // An empty TZDIR counts as unset.
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("/usr/share/zoneinfo");
}

uint32_t be32(const unsigned char* p) {
  // Each byte is widened to unsigned before the shift, since a byte of 128 or more shifted by 24
  // would not fit an int.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int64_t be64(const unsigned char* p) {
  return static_cast<int64_t>(uint64_t(be32(p)) << 32 | be32(p + 4));
}

// byName uses this list to answer without a zone file, and place() to know that a name is no
// place. The match is exact, capitals included.
bool isUtcName(std::string_view n) {
  for (std::string_view u :
       {"UTC", "Etc/UTC", "Etc/UCT", "UCT", "Etc/Universal", "Universal", "Etc/Zulu", "Zulu", "GMT",
        "Etc/GMT", "Etc/GMT0", "GMT0", "Etc/Greenwich", "Greenwich"})
    if (n == u) return true;
  return false;
}

}  // namespace

TimeZone TimeZone::utc() {
  TimeZone z;
  z.name_ = "UTC";
  // With no transitions and no rule, offsetAt always falls back to this one type.
  z.types_.push_back(Offset{0, "UTC", false});
  return z;
}

std::optional<TimeZone> TimeZone::fromPosix(std::string_view text, std::string& error) {
  PosixReader r{text};
  Rule rule;
  int64_t west = 0;
  // This is where an IANA name fails: "America/Bogota" reads as the name "America", and then '/'
  // is no hour.
  if (!r.name(rule.standard.abbrev) || !r.clock(24, west)) {
    error = "not a time zone: " + std::string(text);
    return std::nullopt;
  }
  // POSIX counts hours west of Greenwich as positive, the opposite of Offset: "EST5" becomes
  // -18000.
  rule.standard.seconds = static_cast<int>(-west);
  if (!r.done()) {
    if (!r.name(rule.summer.abbrev)) {
      error = "not a time zone: " + std::string(text);
      return std::nullopt;
    }
    rule.hasSummer = true;
    rule.summer.dst = true;
    // Summer time is one hour ahead of standard unless the text gives its own offset.
    rule.summer.seconds = rule.standard.seconds + 3600;
    if (!r.done() && r.peek() != ',') {
      if (!r.clock(24, west)) {
        error = "not a time zone: " + std::string(text);
        return std::nullopt;
      }
      rule.summer.seconds = static_cast<int>(-west);
    }
    if (r.peek() == ',') {
      ++r.at;
      bool ok = r.date(rule.start) && r.peek() == ',';
      if (ok) ++r.at;
      ok = ok && r.date(rule.end);
      if (!ok) {
        error = "not a time zone: " + std::string(text);
        return std::nullopt;
      }
    } else {
      // No dates: the United States' rules, as POSIX leaves it to the system.
      rule.start = Rule::Date{'M', 0, 2, 3, 7200};
      // The fields are kind, day, week, month, time: the second Sunday of March above and the
      // first Sunday of November here, both at 02:00.
      rule.end = Rule::Date{'M', 0, 1, 11, 7200};
    }
  }
  // Anything left over makes the whole text invalid, rather than being dropped.
  if (!r.done()) {
    error = "not a time zone: " + std::string(text);
    return std::nullopt;
  }
  TimeZone z;
  z.name_ = std::string(text);
  z.types_.push_back(rule.standard);
  z.rule_ = rule;
  return z;
}

std::optional<TimeZone> TimeZone::fromTzif(std::string_view name, std::string_view bytes,
                                           std::string& error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  auto fail = [&](const char* why) {
    error = "zone file " + std::string(name) + ": " + why;
    return std::nullopt;
  };
  // The length is tested first, because counts() reads the header up to byte 43 without checking.
  if (size < 44 || bytes.substr(0, 4) != "TZif") return fail("not a zone file");
  struct Counts {
    uint32_t isut, isstd, leap, time, type, chars;
  };
  auto counts = [&](std::size_t at) {
    return Counts{be32(p + at + 20), be32(p + at + 24), be32(p + at + 28),
                  be32(p + at + 32), be32(p + at + 36), be32(p + at + 40)};
  };
  auto blockSize = [](const Counts& c, std::size_t timeSize) {
    // Summed in 64 bits, since the counts come from the file and could overflow 32. Each
    // transition takes its time plus a one-byte index, each type 6 bytes. Leap seconds are
    // measured only to be skipped.
    return uint64_t(c.time) * (timeSize + 1) + uint64_t(c.type) * 6 + c.chars +
           uint64_t(c.leap) * (timeSize + 4) + c.isstd + c.isut;
  };
  std::size_t at = 0;
  std::size_t timeSize = 4;
  Counts c = counts(0);
  if (44 + blockSize(c, 4) > size) return fail("truncated");
  // From version 2 on, the file repeats its data with 64-bit times after the first block. The
  // first block still has to be measured, as its size tells where the second header begins.
  const bool v2 = bytes[4] >= '2';
  if (v2) {
    at = 44 + blockSize(c, 4);
    if (at + 44 > size || bytes.substr(at, 4) != "TZif") return fail("truncated");
    c = counts(at);
    timeSize = 8;
    if (at + 44 + blockSize(c, 8) > size) return fail("truncated");
  }
  // Transitions name their type in one byte, hence the limit of 256. At least one type is needed
  // because offsetAt uses types_[0].
  if (c.type == 0 || c.type > 256 || c.chars == 0) return fail("no local time types");
  const unsigned char* times = p + at + 44;
  const unsigned char* indices = times + std::size_t(c.time) * timeSize;
  const unsigned char* types = indices + c.time;
  const unsigned char* chars = types + std::size_t(c.type) * 6;

  TimeZone z;
  z.name_ = std::string(name);
  for (uint32_t i = 0; i < c.type; ++i) {
    const unsigned char* t = types + i * 6;
    Offset o;
    o.seconds = static_cast<int32_t>(be32(t));
    o.dst = t[4] != 0;
    const std::size_t from = t[5];
    if (from >= c.chars) return fail("bad abbreviation");
    const char* a = reinterpret_cast<const char*>(chars) + from;
    // Abbreviations end in a NUL and may start inside another one. The bound stops the scan at the
    // end of the table if the NUL is absent.
    o.abbrev = std::string(a, strnlen(a, c.chars - from));
    if (o.seconds < -25 * 3600 || o.seconds > 26 * 3600) return fail("offset out of range");
    z.types_.push_back(std::move(o));
  }
  for (uint32_t i = 0; i < c.time; ++i) {
    const int64_t when =
        timeSize == 8 ? be64(times + i * 8) : static_cast<int32_t>(be32(times + i * 4));
    // Checked here so that offsetAt can index types_ without a test of its own.
    if (indices[i] >= c.type) return fail("bad transition");
    // Times must strictly rise, because offsetAt searches them by halving.
    if (!z.transitions_.empty() && when <= z.transitions_.back().at) return fail("unordered");
    z.transitions_.push_back(Transition{when, indices[i]});
  }
  if (v2) {
    // After the second block comes a POSIX text between two newlines, for instants past the last
    // transition. If it is empty or cannot be read the zone still loads, and its last type then
    // holds for good.
    std::size_t footer = at + 44 + blockSize(c, 8);
    if (footer < size && bytes[footer] == '\n') {
      std::size_t end = bytes.find('\n', footer + 1);
      if (end != std::string_view::npos && end > footer + 1) {
        std::string ignored;
        std::optional<TimeZone> posix =
            fromPosix(bytes.substr(footer + 1, end - footer - 1), ignored);
        if (posix) z.rule_ = posix->rule_;
      }
    }
  }
  return z;
}

std::optional<TimeZone> TimeZone::byName(std::string_view name, std::string& error) {
  if (name.empty()) {
    error = "no time zone given";
    return std::nullopt;
  }
  if (zoneName(name)) {
    std::optional<std::string> bytes = readFile(zoneFolder() / std::string(name));
    // A file that exists decides the answer: if it is broken its error is returned, and no POSIX
    // reading is tried.
    if (bytes) return fromTzif(name, *bytes, error);
    // Reached only when the file could not be opened, so UTC works on a system without zone files.
    if (isUtcName(name)) {
      TimeZone z = utc();
      z.name_ = std::string(name);
      return z;
    }
  }
  std::string posixError;
  std::optional<TimeZone> posix = fromPosix(name, posixError);
  if (posix && posix->rule_) {
    // "America/Bogota" is not a POSIX text; "EST5EDT" and "<-05>5" are.
    error.clear();
    return posix;
  }
  error =
      "unknown time zone " + std::string(name) + " (an IANA name such as America/Bogota, or UTC)";
  return std::nullopt;
}

TimeZone TimeZone::fromEnvironment(std::string& error) {
  error.clear();
  const char* tz = std::getenv("TZ");
  if (tz && *tz) {
    std::string_view name(tz);
    // A TZ of just ":" leaves an empty name, which byName refuses, so the result is UTC with an
    // error.
    if (name.front() == ':') name.remove_prefix(1);
    std::string why;
    std::optional<TimeZone> z = byName(name, why);
    if (z) return *z;
    error = why;
    return utc();
  }
  std::optional<std::string> bytes = readFile("/etc/localtime");
  if (!bytes) return utc();
  // The name is the link's target below the zone folder ("America/Bogota").
  std::string name = "localtime";
  // With an error code, read_symlink does not throw when /etc/localtime is a plain file. The name
  // then stays "localtime", for which place() gives nothing.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    std::string t = target.string();
    std::size_t at = t.find("zoneinfo/");
    // 9 is the length of "zoneinfo/". Searching for it works for relative links as well as
    // absolute ones.
    if (at != std::string::npos) name = t.substr(at + 9);
  }
  std::string why;
  std::optional<TimeZone> z = fromTzif(name, *bytes, why);
  return z ? *z : utc();
}

TimeZone::Offset TimeZone::offsetAt(int64_t utc) const {
  // The table answers from its first transition up to its last. From the last one on the rule
  // takes over, if there is one.
  if (!transitions_.empty() && utc >= transitions_.front().at &&
      (utc < transitions_.back().at || !rule_)) {
    // This finds the first transition after the instant, and the one before it is in force. That
    // one exists because the instant is not before the first. An instant equal to a transition
    // already has the new type.
    auto it = std::upper_bound(transitions_.begin(), transitions_.end(), utc,
                               [](int64_t t, const Transition& tr) { return t < tr.at; });
    return types_[std::prev(it)->type];
  }
  if (!rule_ || (transitions_.empty() ? false : utc < transitions_.front().at)) return types_[0];
  const Rule& r = *rule_;
  if (!r.hasSummer) return r.standard;
  // The year is taken in local standard time. The remainder test rounds the day down before 1970:
  // second -1 belongs to day -1, and so to 1969.
  const int64_t year = yearOfDays((utc + r.standard.seconds) / kDay -
                                  ((utc + r.standard.seconds) % kDay < 0 ? 1 : 0));
  // The start is given in standard time, the end in summer time.
  const int64_t start = localInstant(r.start, year) - r.standard.seconds;
  // For New York in 2026 the start is 02:00 plus 5 hours, 07:00 UTC on 8 March, and the end is
  // 02:00 plus 4 hours, 06:00 UTC on 1 November.
  const int64_t end = localInstant(r.end, year) - r.summer.seconds;
  // In the southern hemisphere the start comes later in the year than the end, so summer is
  // whatever lies outside the stretch from end to start.
  const bool summer = start < end ? (utc >= start && utc < end) : !(utc >= end && utc < start);
  return summer ? r.summer : r.standard;
}

std::string TimeZone::place() const {
  if (isUtcName(name_) || name_ == "localtime" || !zoneName(name_) ||
      name_.find('/') == std::string::npos)
    return "";
  // Only the last part counts, however many there are. Underscores become spaces before the
  // lookup, so the table's keys are written with spaces.
  std::string last = name_.substr(name_.rfind('/') + 1);
  std::replace(last.begin(), last.end(), '_', ' ');
  // The places of this country's users, written as they write them.
  static constexpr std::pair<std::string_view, std::string_view> kWritten[] = {
      {"Bogota", "Bogotá"},
      {"Panama", "Panamá"},
      {"Mexico City", "Ciudad de México"},
      {"Sao Paulo", "São Paulo"},
      {"Asuncion", "Asunción"}};
  for (const auto& [plain, written] : kWritten)
    if (last == plain) return std::string(written);
  return last;
}

}  // namespace srfs4
