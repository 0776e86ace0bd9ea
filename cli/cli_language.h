// The language of a command line: chosen before the options are registered,
// since their --help texts are written in it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "i18n/lang.h"

namespace srfs4::app {

// The language of --lang (given anywhere on the line, "--lang es" or
// "--lang=es"), else the one the environment asks for (Lang::fromEnvironment).
// An unknown --lang value: false, with `error` saying so in `lang` (the
// environment's language).
bool languageOfArguments(int argc, const char* const* argv, Lang& lang, std::string& error);

// Puts CLI11's own words of --help (Usage, OPTIONS, REQUIRED...) and the
// --help flag into `lang`. Called on the application before any option or
// subcommand is added: subcommands and options inherit these settings.
void translateHelp(CLI::App& app, const Lang& lang);

// Adds --lang to the application and to every subcommand already added
// (called last), and files each subcommand's --help under "Options".
// `value` receives it (the language itself was read by languageOfArguments).
void addLanguageOption(CLI::App& app, std::string& value, const Lang& lang);

// The line for a command line that CLI11 refused, in `lang`.
std::string parseErrorText(const CLI::ParseError& e, const Lang& lang);

}  // namespace srfs4::app
