// The bash completion of srfs4, written from its command line at build
// time (cli/command_line.h): the commands, each command's options, the
// values of --lang, the concept codes of the database named by --db (srfs4
// concepts) after --concept, and file names after the other options that
// take a value.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace srfs4::app {

// The script, installed as /usr/share/bash-completion/completions/srfs4.
std::string bashCompletion(const CLI::App& app);

}  // namespace srfs4::app
