// The subcommands of the command line. Each add*Command registers its
// options on the application and sets `action` to the function that runs it
// when it is the chosen subcommand; the action returns the exit status.
// Every text a command writes (its --help, messages, errors) is in `lang`,
// the language chosen for the run (i18n/lang.h); the procedure's own texts
// stay as they are.
//
// Exit status: 0 when the command went through; 2 for unusable arguments or
// a database that cannot be opened, with one line saying what is wrong.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "history/schema_version.h"
#include "host/connection.h"
#include "i18n/lang.h"
#include "i18n/time_zone.h"

namespace srfs4::app {

using Action = std::function<int()>;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
// The command did part of what was asked and left the rest, listed (undo).
constexpr int kExitPartly = 3;

void addInitCommand(CLI::App& app, Action& action, const Lang& lang);
void addImportCommand(CLI::App& app, Action& action, const Lang& lang);
void addLogCommand(CLI::App& app, Action& action, const Lang& lang);
void addRunCommand(CLI::App& app, Action& action, const Lang& lang);
void addDemoCommand(CLI::App& app, Action& action, const Lang& lang);
void addExplainCommand(CLI::App& app, Action& action, const Lang& lang);
void addPresetCommand(CLI::App& app, Action& action, const Lang& lang);
void addServeCommand(CLI::App& app, Action& action, const Lang& lang, const TimeZone& zone);
void addGenCommand(CLI::App& app, Action& action, const Lang& lang);
void addCheckCommand(CLI::App& app, Action& action, const Lang& lang);
void addParamsCommand(CLI::App& app, Action& action, const Lang& lang);
// srfs4 schema and srfs4 template.
void addSchemaCommand(CLI::App& app, Action& action, const Lang& lang);
// The commands that show times show them in `zone` (--tz, else the machine's).
void addHistoryCommand(CLI::App& app, Action& action, const Lang& lang, const TimeZone& zone);
void addUndoCommand(CLI::App& app, Action& action, const Lang& lang);
void addUpgradeCommand(CLI::App& app, Action& action, const Lang& lang);
void addSupportCommand(CLI::App& app, Action& action, const Lang& lang);
void addNoticesCommand(CLI::App& app, Action& action, const Lang& lang);
void addConceptsCommand(CLI::App& app, Action& action, const Lang& lang);
// srfs4 approve and srfs4 reject.
void addReviewCommands(CLI::App& app, Action& action, const Lang& lang);

// Prints "srfs4: <message>" on standard error and returns kExitUsage.
int fail(const std::string& message);

// The options of a run of the recalculation: --db and --concept (required),
// --from, --to and --year.
void addPeriodOptions(CLI::App& cmd, std::string& db, std::string& conceptCode, std::string& from,
                      std::string& to, std::string& year, const Lang& lang);

// The options --from and --to (each empty for "no date", 0, or YYYY-MM-DD)
// and --year (empty for the year of the period, or four digits). On refusal
// `error` names the first unusable option and its text.
bool readPeriodOptions(const std::string& from, const std::string& to, const std::string& year,
                       int32_t& first, int32_t& last, std::string& error, const Lang& lang);

// An option that names codes of the database (--concept, --employee,
// --employees): kExitOk when its text is UTF-8 or `db` may hold such codes;
// else prints the one line that names the option (its bytes that are not
// UTF-8 shown as U+FFFD) and returns kExitUsage. PostgreSQL holds UTF-8
// text only and refuses other bytes with an error of its own; an SQLite
// file may hold codes another program wrote in another character set, and
// these are still found as they are written.
int refuseNotUtf8Code(const char* option, const std::string& text, const Connection& db,
                      const Lang& lang);
// The same for a text the history keeps (--user, --comment): on PostgreSQL
// refused before anything is run or recorded.
int refuseNotUtf8Text(const char* option, const std::string& text, const Connection& db,
                      const Lang& lang);

// When --from or --to is not given: prints the one line that proposes the
// period of the company's payroll (the twelve months up to the latest date
// of ACU, and the six) as the exact options to add, and returns kExitUsage;
// kExitOk, printing nothing, when both are given.
int refuseMissingPeriod(const std::string& from, const std::string& to, Connection& db,
                        const Lang& lang);

// Warns on standard error when --db holds a password (ps shows it).
void warnIfPasswordGiven(const std::string& db, const Lang& lang);

// Warns on standard error when the database role is a PostgreSQL superuser.
void warnIfSuperuser(const Connection& db, const Lang& lang);

// Opens the database of --db, checks that every host table exists and
// brings the program's tables of an older version to this one (saying so on
// standard error; a database without them is left so). On failure, also a
// database newer than the program, prints the one line (fail) and returns
// null: the command then ends with kExitUsage.
std::unique_ptr<Connection> openHostDatabase(const std::string& db, const Lang& lang);

// Brings the program's tables to this program's version
// (history::upgradeSchema) and writes the line that says so to `notice`
// when it upgraded them. On failure prints the one line (fail) and returns
// false.
bool upgradeOnFirstUse(Connection& db, history::MissingTables missing, std::ostream& notice,
                       const Lang& lang);

}  // namespace srfs4::app
