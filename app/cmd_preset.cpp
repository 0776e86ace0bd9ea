// srfs4 preset: writes the policy parameters, the policy record's law fields
// and the withholding table of a version of the rules for a policy concept,
// and prints what each value means. Values the user set are never
// overwritten without --force: the differences are listed and nothing is
// written.
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/preset_command.h"
#include "core/daynum.h"
#include "host/connection.h"
#include "company/presets.h"

namespace srfs4::app {

namespace {

// Checks the years given, lets applyPreset compare or store the values, and prints each PresetItem
// with its state, place, value and meaning. stateWord supplies the word in front of each line. The
// list is printed before the outcome is looked at, so the user sees the differences even when
// nothing was written. The exit code tells the cases apart: kExitOk when written, kExitDifferences
// when values held the preset back.
const char* stateWord(PresetItem::State s) {
  switch (s) {
    case PresetItem::State::Added:
      return "set";
    case PresetItem::State::Same:
      return "already so";
    case PresetItem::State::Differs:
      return "DIFFERS";
    case PresetItem::State::Replaced:
      return "replaced";
  }
  return "";
}

}  // namespace

// The report goes to the stream passed in, while errors go through fail; the command line passes
// std::cout.
int presetCommand(const PresetOptions& o, std::ostream& out) {
  if (!isFourDigitYear(o.law)) return fail("--law '" + o.law + "' is not a year YYYY (2017 or later)");
  // Without --year the caps use the year of the rules: --law 2023 alone gives law 2023 and year
  // 2023.
  std::string year = o.year.empty() ? o.law : o.year;
  if (!isFourDigitYear(year)) return fail("--year '" + year + "' is not a four-digit year");

  std::unique_ptr<Connection> db = openHostDatabase(o.db, Lang::english());
  if (!db) return kExitUsage;

  PresetRequest req;
  req.conceptCode = o.conceptCode;
  // std::stoi throws on text that is not a number; the four-digit checks above have to stay in
  // front of it.
  req.law = std::stoi(o.law);
  req.year = std::stoi(year);
  req.months = o.months;
  req.force = o.force;
  PresetOutcome res = applyPreset(*db, req);
  if (!res.status.ok()) return fail(res.status.text);

  out << "preset: rules of " << res.law << " for concept " << o.conceptCode << ", year " << year
      << " (UVT " << numberText(res.uvt) << ", " << res.uvtSource << "), caps for a period of "
      << req.months << " months\n";
  for (const PresetItem& i : res.items) {
    out << "  " << stateWord(i.state) << ": " << i.where << " " << i.name << " = " << i.value
        << "\n"
        << "      " << i.meaning << "\n";
    // Only these two states have another stored value to show. "held" is for a value already
    // overwritten, "holds" for one still in the database.
    if (i.state == PresetItem::State::Differs || i.state == PresetItem::State::Replaced)
      out << "      the database " << (i.state == PresetItem::State::Replaced ? "held" : "holds")
          << ": " << i.current << "\n";
  }
  if (!res.written) {
    out << "nothing written: the values marked DIFFERS were set by the user; "
           "give --force to overwrite them\n";
    // A code of its own lets a script tell refused differences from an error and from success.
    return kExitDifferences;
  }
  // Once written, any differences left in the result are values that --force replaced.
  out << (res.hasDifferences()
              ? "written (with --force: the values marked replaced were overwritten)\n"
              : "written\n");
  return kExitOk;
}

void addPresetCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<PresetOptions>();
  CLI::App* cmd = app.add_subcommand(
      "preset", "write the policy parameters and tax table of a version of the rules");
  cmd->add_option("--db", o->db, "database: SQLite file or PostgreSQL connection string")
      ->required();
  cmd->add_option("--concept", o->conceptCode, "policy concept code (added to CPT when missing)")
      ->required();
  cmd->add_option("--law", o->law,
                  "the rules in force in this year: 2017, 2019, 2020, 2023, 2024 ...")
      ->required();
  cmd->add_option("--year", o->year, "year of the UVT the money caps use (default: --law)");
  cmd->add_option("--months", o->months, "months of the accumulation period (default 12)");
  cmd->add_flag("--force", o->force, "overwrite values the user set (the differences are listed)");
  cmd->callback([o, &action]() { action = [o]() { return presetCommand(*o, std::cout); }; });
}

}  // namespace srfs4::app
