// srfs4 preset: writes the policy parameters, the policy record's law fields
// and the withholding table of a version of the rules for a policy concept,
// and prints what each value means. Values the user set are never
// overwritten without --force: the differences are listed and nothing is
// written.
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/preset_command.h"
#include "host/connection.h"
#include "host/presets.h"

namespace srfs4::app {

namespace {

bool fourDigits(const std::string& y) {
  if (y.size() != 4) return false;
  for (char c : y)
    if (c < '0' || c > '9') return false;
  return true;
}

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

// A number without exponent or trailing zeros ("52374", "49799.5").
std::string plain(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

int presetCommand(const PresetOptions& o, std::ostream& out) {
  if (!fourDigits(o.law)) return fail("--law '" + o.law + "' is not a year YYYY (2017 or later)");
  std::string year = o.year.empty() ? o.law : o.year;
  if (!fourDigits(year)) return fail("--year '" + year + "' is not a four-digit year");

  Status st;
  std::unique_ptr<Connection> db = openDatabase(o.db, false, st);
  if (!db) return fail("cannot open the database " + o.db + ": " + st.text);
  st = checkSchema(*db);
  if (!st.ok()) return fail(st.text);

  PresetRequest req;
  req.conceptCode = o.conceptCode;
  req.law = std::stoi(o.law);
  req.year = std::stoi(year);
  req.months = o.months;
  req.force = o.force;
  PresetOutcome res = applyPreset(*db, req);
  if (!res.status.ok()) return fail(res.status.text);

  out << "preset: rules of " << res.law << " for concept " << o.conceptCode << ", year " << year
      << " (UVT " << plain(res.uvt) << ", " << res.uvtSource << "), caps for a period of "
      << req.months << " months\n";
  for (const PresetItem& i : res.items) {
    out << "  " << stateWord(i.state) << ": " << i.where << " " << i.name << " = " << i.value
        << "\n"
        << "      " << i.meaning << "\n";
    if (i.state == PresetItem::State::Differs || i.state == PresetItem::State::Replaced)
      out << "      the database " << (i.state == PresetItem::State::Replaced ? "held" : "holds")
          << ": " << i.current << "\n";
  }
  if (!res.written) {
    out << "nothing written: the values marked DIFFERS were set by the user; "
           "give --force to overwrite them\n";
    return kExitDifferences;
  }
  out << (res.hasDifferences()
              ? "written (with --force: the values marked replaced were overwritten)\n"
              : "written\n");
  return kExitOk;
}

void addPresetCommand(CLI::App& app, Action& action) {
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
