// The configuration file of srfs4 serve (--config FILE; the service reads
// /etc/srfs4/serve.conf): one "name = value" a line, the names those of the
// command's options without their dashes (db, listen, token-file, out) and
// tz and lang; blank lines and lines starting with # are skipped. An option
// given on the command line takes precedence over the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "i18n/lang.h"

namespace srfs4::app {

struct ServeConfig {
  std::optional<std::string> db, listen, tokenFile, out, tz, lang;
};

// Reads the text of a configuration file named `fileName` (for messages).
// False at the first line that is not a setting, names an unknown one,
// gives one twice, has no value, or names no language (lang) or time zone
// (tz) srfs4 knows; `error` then says which line and what to write instead.
bool parseServeConfig(std::string_view text, const std::string& fileName, ServeConfig& config,
                      std::string& error, const Lang& lang);

// Reads and parses the file. A database setting that holds a password in a
// file every user can read is refused: the password belongs in a file only
// its owner reads (chmod 600) or in the service user's .pgpass.
bool readServeConfig(const std::string& path, ServeConfig& config, std::string& error,
                     const Lang& lang);

}  // namespace srfs4::app
