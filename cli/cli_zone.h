// The time zone a command line shows its times in: --tz anywhere on the
// line, else the machine's (TZ, else /etc/localtime). Read before the
// options are parsed, like --lang, so that every command gets it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "i18n/lang.h"
#include "i18n/time_zone.h"

namespace srfs4::app {

// The zone of --tz ("--tz America/Bogota" or "--tz=UTC"), else the
// machine's. A --tz that names no zone: false, with `error` saying so in
// `lang`. A zone given is also made the process's TZ, before any thread
// starts, so that the procedure's own clock (the report's date and time)
// reads the same zone.
bool zoneOfArguments(int argc, const char* const* argv, TimeZone& zone, std::string& error,
                     const Lang& lang);

// Adds --tz to the application and to every subcommand already added
// (called last, like addLanguageOption); the zone itself was read by
// zoneOfArguments.
void addZoneOption(CLI::App& app, std::string& value, const Lang& lang);

}  // namespace srfs4::app
