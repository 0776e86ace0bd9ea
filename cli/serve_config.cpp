// Reading the configuration file of srfs4 serve (see serve_config.h).
#include "cli/serve_config.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "host/pg_connection.h"
#include "i18n/time_zone.h"

namespace srfs4::app {

namespace {

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

constexpr const char* kNames = "db, listen, token-file, out, tz, lang";

std::optional<std::string>* settingNamed(ServeConfig& c, std::string_view name) {
  if (name == "db") return &c.db;
  if (name == "listen") return &c.listen;
  if (name == "token-file") return &c.tokenFile;
  if (name == "out") return &c.out;
  if (name == "tz") return &c.tz;
  if (name == "lang") return &c.lang;
  return nullptr;
}

}  // namespace

bool parseServeConfig(std::string_view text, const std::string& fileName, ServeConfig& config,
                      std::string& error, const Lang& lang) {
  config = ServeConfig{};
  std::map<std::string, int> lineOf;
  std::istringstream in{std::string(text)};
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const std::string_view line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = trf(lang, "{} line {}: '{}' is not a setting; write name = value ({})", fileName,
                  number, hidePasswords(line), kNames);
      return false;
    }
    const std::string name(trimmed(line.substr(0, eq)));
    const std::string value(trimmed(line.substr(eq + 1)));
    std::optional<std::string>* setting = settingNamed(config, name);
    if (setting == nullptr) {
      error = trf(lang, "{} line {}: unknown setting '{}'; the settings are {}", fileName, number,
                  name, kNames);
      return false;
    }
    if (auto seen = lineOf.find(name); seen != lineOf.end()) {
      error = trf(lang, "{} line {}: {} is set twice (also on line {}); keep one", fileName,
                  number, name, seen->second);
      return false;
    }
    if (value.empty()) {
      error = trf(lang, "{} line {}: {} has no value; give one or remove the line", fileName,
                  number, name);
      return false;
    }
    if (name == "lang" && !Lang::byCode(value)) {
      error = trf(lang, "{} line {}: lang '{}' is not a language of srfs4: use es or en", fileName,
                  number, value);
      return false;
    }
    if (name == "tz") {
      std::string why;
      if (!TimeZone::byName(value, why)) {
        error = trf(lang, "{} line {}: tz '{}' is not a time zone: use a name such as "
                          "America/Bogota or UTC",
                    fileName, number, value);
        return false;
      }
    }
    lineOf[name] = number;
    *setting = value;
  }
  return true;
}

bool readServeConfig(const std::string& path, ServeConfig& config, std::string& error,
                     const Lang& lang) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = trf(lang, "cannot read the configuration file {}", path);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!parseServeConfig(text.str(), path, config, error, lang)) return false;
  struct stat info {};
  if (config.db && hidePasswords(*config.db) != *config.db && stat(path.c_str(), &info) == 0 &&
      (info.st_mode & S_IROTH) != 0) {
    error = trf(lang,
                "{} holds a database password and every user can read it: chmod 640 (or 600) "
                "the file, or put the password in the service user's .pgpass",
                path);
    return false;
  }
  return true;
}

}  // namespace srfs4::app
