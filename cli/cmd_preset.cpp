// srfs4 preset: writes the policy parameters, the policy record's law fields
// and the withholding table of a version of the rules for a policy concept,
// and prints what each value means. Values the user set are never
// overwritten without --force: the differences are listed and nothing is
// written.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/preset_command.h"
#include "company/presets.h"
#include "core/daynum.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

// Sets up a policy concept with a version of the rules and reports it item by item. The parser's
// callback keeps the options in an action; presetCommand then checks the years, opens the
// database, leaves the comparing and writing to applyPreset and prints the outcome to the stream
// it is given, so a caller can collect the text. Each item's state picks its word through
// stateWord, and the written flag decides the exit status.
std::string stateWord(PresetItem::State s, const Lang& lang) {
  switch (s) {
    case PresetItem::State::Added:
      return tr(lang, "set");
    case PresetItem::State::Same:
      return tr(lang, "already so");
    case PresetItem::State::Differs:
      // TRANSLATORS: in capitals, it marks a value the user set that the preset would change.
      return tr(lang, "DIFFERS");
    case PresetItem::State::Replaced:
      return tr(lang, "replaced");
  }
  // Reached only by a value that is none of the enumerators above. The switch has no default, so a
  // compiler can warn when a new state gets no word.
  return "";
}

}  // namespace

int presetCommand(const PresetOptions& o, std::ostream& out, const Lang& lang) {
  // Both texts are checked before std::stoi reads them below: it throws on text that does not
  // start with a number and would take 20x4 as 20. An empty --year becomes --law, so --law 2020
  // alone also uses the UVT of 2020.
  if (!isFourDigitYear(o.law))
    return fail(trf(lang, "--law '{}' is not a year YYYY (2017 or later)", o.law));
  std::string year = o.year.empty() ? o.law : o.year;
  if (!isFourDigitYear(year)) return fail(trf(lang, "--year '{}' is not a four-digit year", year));

  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;

  PresetRequest req;
  req.conceptCode = o.conceptCode;
  req.law = std::stoi(o.law);
  req.year = std::stoi(year);
  req.months = o.months;
  req.force = o.force;
  req.lang = lang;
  PresetOutcome res = applyPreset(*db, req);
  if (!res.status.ok()) return fail(res.status.text);

  out << trf(lang,
             "preset: rules of {} for concept {}, year {} (UVT {}, {}), caps for a period of "
             "{} months",
             res.law, o.conceptCode, year, shownNumber(lang, res.uvt, 2), res.uvtSource, req.months)
      << "\n";
  // The items are listed even when nothing was written, because the user decides about --force
  // from this list. The database's own value is shown only where it is not the preset's: as past
  // for Replaced, as present for Differs.
  for (const PresetItem& i : res.items) {
    out << "  " << stateWord(i.state, lang) << ": " << i.where << " " << i.name << " = " << i.value
        << "\n"
        << "      " << i.meaning << "\n";
    if (i.state == PresetItem::State::Replaced)
      out << "      " << trf(lang, "the database held: {}", i.current) << "\n";
    else if (i.state == PresetItem::State::Differs)
      out << "      " << trf(lang, "the database holds: {}", i.current) << "\n";
  }
  // Stopping at the user's own values has its own exit status and does not go through fail, so a
  // script can tell it from an unusable option.
  if (!res.written) {
    out << trf(lang,
               "nothing written: the values marked {} were set by the user; "
               "give --force to overwrite them",
               stateWord(PresetItem::State::Differs, lang))
        << "\n";
    return kExitDifferences;
  }
  out << (res.hasDifferences()
              ? trf(lang, "written (with --force: the values marked {} were overwritten)",
                    stateWord(PresetItem::State::Replaced, lang))
              : tr(lang, "written"))
      << "\n";
  return kExitOk;
}

void addPresetCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<PresetOptions>();
  CLI::App* cmd = app.add_subcommand(
      "preset", tr(lang, "write the policy parameters and tax table of a version of the rules"));
  cmd->add_option("--db", o->db, tr(lang, "database: SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--concept", o->conceptCode,
                  tr(lang, "policy concept code (added to CPT when missing)"))
      ->required();
  cmd->add_option("--law", o->law,
                  tr(lang, "the rules in force in this year: 2017, 2019, 2020, 2023, 2024 ..."))
      ->required();
  cmd->add_option("--year", o->year,
                  tr(lang, "year of the UVT the money caps use (default: --law)"));
  cmd->add_option("--months", o->months,
                  tr(lang, "months of the accumulation period (default 12)"));
  cmd->add_flag("--force", o->force,
                tr(lang, "overwrite values the user set (the differences are listed)"));
  // The parser fills the options after this function has returned, so the lambdas hold copies of
  // the shared pointer to keep them alive. The action is captured by reference and must outlive
  // the parsing.
  cmd->callback([o, lang, &action]() {
    action = [o, lang]() { return presetCommand(*o, std::cout, lang); };
  });
}

}  // namespace srfs4::app
