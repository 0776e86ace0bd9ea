#include "cli/cli_zone.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>

namespace srfs4::app {

bool zoneOfArguments(int argc, const char* const* argv, TimeZone& zone, std::string& error,
                     const Lang& lang) {
  std::string_view chosen;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--tz") {
      if (i + 1 >= argc) break;  // CLI11 reports the missing value
      chosen = argv[++i];
    } else if (a.substr(0, 5) == "--tz=") {
      chosen = a.substr(5);
    }
  }
  if (chosen.empty()) {
    std::string why;
    zone = TimeZone::fromEnvironment(why);
    // A TZ the zone files do not know: the times are shown in UTC, and said so.
    if (!why.empty())
      std::cerr << "srfs4: "
                << trf(lang,
                       "TZ '{}' is not a time zone this machine knows; times are shown in UTC "
                       "(set TZ or --tz to a zone such as America/Bogota)",
                       std::getenv("TZ"))
                << "\n";
    return true;
  }
  std::string why;
  std::optional<TimeZone> z = TimeZone::byName(chosen, why);
  if (!z) {
    error =
        trf(lang, "--tz '{}' is not a time zone: use a name such as America/Bogota or UTC", chosen);
    return false;
  }
  zone = *z;
  // Once, on the only thread there is yet: the procedure reads its date and
  // time of day through the C library, which follows TZ.
  setenv("TZ", std::string(chosen).c_str(), 1);
  tzset();
  return true;
}

void addZoneOption(CLI::App& app, std::string& value, const Lang& lang) {
  std::string text =
      tr(lang,
         "time zone the times are shown in, such as America/Bogota; default: TZ, else the "
         "machine's");
  app.add_option("--tz", value, text)->type_name(tr(lang, "ZONE"));
  for (CLI::App* sub : app.get_subcommands({}))
    sub->add_option("--tz", value, text)->type_name(tr(lang, "ZONE"));
}

}  // namespace srfs4::app
