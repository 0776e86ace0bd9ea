/*
 * Finds the language of a command line in the raw arguments, then puts CLI11's help and refusals
 * into it. The scan has to come before the parse, because the help texts are fixed when the
 * options are registered. The other functions take the chosen Lang as a parameter and keep nothing
 * between calls. Refusals are recognised by their English wording, so the patterns depend on the
 * sentences CLI11 writes.
 */
#include "cli/cli_language.h"

#include <regex>
#include <string_view>

namespace srfs4::app {

bool languageOfArguments(int argc, const char* const* argv, Lang& lang, std::string& error) {
  lang = Lang::fromEnvironment();
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    std::string_view value;
    if (a == "--lang") {
      if (i + 1 >= argc) break;  // CLI11 reports the missing value
      value = argv[++i];
    } else if (a.substr(0, 7) == "--lang=") {
      value = a.substr(7);
    } else {
      continue;
    }
    std::optional<Lang> chosen = Lang::byCode(value);
    if (!chosen) {
      error = trf(lang, "--lang '{}' is not a language of srfs4: use es (español) or en (English)",
                  value);
      return false;
    }
    // The scan goes on, so the last --lang wins. An error met later is worded in this language:
    // "--lang en --lang fr" is refused in English.
    lang = *chosen;
  }
  return true;
}

void translateHelp(CLI::App& app, const Lang& lang) {
  std::shared_ptr<CLI::FormatterBase> f = app.get_formatter();
  // The keys are the words CLI11 looks up and keep its spelling; the second argument is what
  // --help shows.
  f->label("Usage", tr(lang, "Usage"));
  f->label("OPTIONS", tr(lang, "OPTIONS"));
  f->label("SUBCOMMAND", tr(lang, "COMMAND"));
  f->label("SUBCOMMANDS", tr(lang, "COMMANDS"));
  f->label("Positionals", tr(lang, "Positionals"));
  f->label("REQUIRED", tr(lang, "REQUIRED"));
  f->label("Env", tr(lang, "Env"));
  f->label("Needs", tr(lang, "Needs"));
  f->label("Excludes", tr(lang, "Excludes"));
  // TRANSLATORS: the kinds of value of an option in --help, in capitals.
  f->label("TEXT", tr(lang, "TEXT"));
  f->label("INT", tr(lang, "INT"));
  f->label("UINT", tr(lang, "UINT"));
  f->label("FLOAT", tr(lang, "NUMBER"));
  app.option_defaults()->group(tr(lang, "Options"));
  app.group(tr(lang, "Commands"));
  // Made after the option defaults are set, so this flag falls into the translated group.
  app.set_help_flag("-h,--help", tr(lang, "print this help and exit"));
}

void addLanguageOption(CLI::App& app, std::string& value, const Lang& lang) {
  std::string text = tr(lang,
                        "language of the messages: es (español) or en (English); "
                        "default: LANGUAGE, LC_ALL, LC_MESSAGES, LANG");
  app.add_option("--lang", value, text)->type_name("es|en");
  // An empty filter gives every registered subcommand. All these options write to the same value,
  // so --lang is accepted before or after the command.
  for (CLI::App* sub : app.get_subcommands({})) {
    sub->add_option("--lang", value, text)->type_name("es|en");
    // A subcommand's --help flag is made before it inherits the group name.
    if (CLI::Option* help = sub->get_help_ptr()) help->group(tr(lang, "Options"));
  }
}

// CLI11 words its refusals in English; the usual ones are said again in the
// chosen language, keeping the option names and values they quote. Anything
// else is shown as CLI11 wrote it.
std::string parseErrorText(const CLI::ParseError& e, const Lang& lang) {
  const std::string what = e.what();
  std::smatch m;
  // Tested before the general "is required" pattern, which would match this sentence too and take
  // "A subcommand" for the name of an option.
  if (what == "A subcommand is required") return tr(lang, "a command is required");
  if (std::regex_match(what, m, std::regex(R"((.+) is required)")))
    return trf(lang, "{} is required", m[1].str());
  if (std::regex_match(what, m,
                       std::regex(R"(The following arguments? (?:was|were) not expected: (.*))")))
    return trf(lang, "unexpected arguments: {}", m[1].str());
  // "--tail: 1 required INT missing" becomes "--tail needs a value".
  if (std::regex_match(what, m, std::regex(R"((\S+): \d+ required \S+ missing)")))
    return trf(lang, "{} needs a value", m[1].str());
  if (std::regex_match(what, m, std::regex(R"(Could not convert: (\S+) = (.*))")))
    return trf(lang, "{} does not take '{}'", m[1].str(), m[2].str());
  if (std::regex_match(what, m, std::regex(R"((\S+) requires (\S+))")))
    return trf(lang, "{} requires {}", m[1].str(), m[2].str());
  if (std::regex_match(what, m, std::regex(R"((\S+) excludes (\S+))")))
    return trf(lang, "{} excludes {}", m[1].str(), m[2].str());
  return what;
}

}  // namespace srfs4::app
