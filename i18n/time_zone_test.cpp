// Zone rules from the system's zone files and from POSIX TZ texts.
#include "i18n/time_zone.h"

#include <gtest/gtest.h>

#include "i18n/local_format.h"

namespace srfs4 {
namespace {

// The optional is dereferenced unchecked, so the stamps in this file must be valid.
UtcSeconds at(const char* stamp) { return *parseUtcStamp(stamp); }

// The rows stand in pairs one second apart around a change, to pin the exact second at which the
// new offset begins. New York in March 2026: 02:00 at five hours behind is 07:00 UTC, so 06:59:59
// is still standard time.
TEST(TimeZone, OffsetsAroundTheirChanges) {
  struct Case {
    const char* zone;
    const char* utc;
    int offset;
    bool dst;
  } cases[] = {
      {"America/Bogota", "2025-12-01 13:09:11", -5 * 3600, false},
      {"America/Bogota", "1992-06-01 12:00:00", -4 * 3600, true},  // the 1992 power-saving hour
      {"America/Bogota", "2090-01-01 00:00:00", -5 * 3600, false},
      {"UTC", "2026-06-30 12:00:00", 0, false},
      // Both from the file and, past its last change, from its rule.
      {"America/New_York", "2026-03-08 06:59:59", -5 * 3600, false},
      {"America/New_York", "2026-03-08 07:00:00", -4 * 3600, true},
      {"America/New_York", "2026-11-01 05:59:59", -4 * 3600, true},
      {"America/New_York", "2026-11-01 06:00:00", -5 * 3600, false},
      {"America/New_York", "2080-07-01 00:00:00", -4 * 3600, true},
      {"EST5EDT,M3.2.0,M11.1.0", "2026-03-08 06:59:59", -5 * 3600, false},
      {"EST5EDT,M3.2.0,M11.1.0", "2026-03-08 07:00:00", -4 * 3600, true},
      {"EST5EDT,M3.2.0,M11.1.0", "2026-11-01 06:00:00", -5 * 3600, false},
      // Summer across the new year, southern hemisphere.
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2026-04-04 15:59:59", 11 * 3600, true},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2026-04-04 16:00:00", 10 * 3600, false},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2026-10-03 16:00:00", 11 * 3600, true},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "2026-12-31 23:00:00", 11 * 3600, true},
      {"<-05>5", "2026-06-30 12:00:00", -5 * 3600, false},
      {"<+0530>-5:30", "2026-06-30 12:00:00", 19800, false},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<TimeZone> z = TimeZone::byName(c.zone, error);
    // Ends the test at the first zone that does not load, since z is dereferenced next.
    ASSERT_TRUE(z) << c.zone << ": " << error;
    TimeZone::Offset o = z->offsetAt(at(c.utc));
    EXPECT_EQ(o.seconds, c.offset) << c.zone << " at " << c.utc;
    // Checked apart from the offset, which alone does not tell summer time from a zone whose
    // standard time is the same.
    EXPECT_EQ(o.dst, c.dst) << c.zone << " at " << c.utc;
  }
}

TEST(TimeZone, ANameThatIsNoZoneOrLeavesTheZoneFolderIsRefused) {
  // The names fail at different steps. The ones with ".." or a leading slash are stopped before
  // any file is opened, as is the one with a semicolon. "5" is well formed but names no zone file
  // and has no abbreviation for the POSIX reader, and "EST5EDT,M3" breaks off inside its first
  // date.
  for (const char* name : {"", "Nowhere/City", "../../etc/passwd", "America/../../etc/passwd",
                           "/etc/passwd", "America/Bogota; rm", "5", "EST5EDT,M3"}) {
    std::string error;
    EXPECT_FALSE(TimeZone::byName(name, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

TEST(TimeZone, AZoneFileThatIsBrokenIsRefused) {
  // The first two are shorter than the 44-byte header. The third is long enough, so it is the
  // check of the opening "TZif" that refuses it.
  for (std::string_view bytes : {std::string_view(""), std::string_view("TZif2"),
                                 std::string_view("not a zone file at all, but long enough to read "
                                                  "a header from it")}) {
    std::string error;
    EXPECT_FALSE(TimeZone::fromTzif("x", bytes, error));
    // The message has to carry the name passed in, so that a user can tell which zone failed.
    EXPECT_NE(error.find("zone file x"), std::string::npos) << error;
  }
}

TEST(TimeZone, PlacesAsTheirPeopleWriteThem) {
  std::string error;
  EXPECT_EQ(TimeZone::byName("America/Bogota", error)->place(), "Bogotá");
  EXPECT_EQ(TimeZone::byName("America/New_York", error)->place(), "New York");
  // The name has a slash, so without the list of UTC names its last part would be shown as a place
  // called "UTC".
  EXPECT_EQ(TimeZone::byName("Etc/UTC", error)->place(), "");
  EXPECT_EQ(TimeZone::byName("<-05>5", error)->place(), "");
  EXPECT_EQ(TimeZone::utc().place(), "");
}

}  // namespace
}  // namespace srfs4
