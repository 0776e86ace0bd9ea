// srfs4 params [--db DB --concept C] [NAME...]: every parameter the
// recalculation reads, from the one table of parameters: its name, how it is
// keyed and converted, its unit, what a blank value stands for and what it
// means; with a database, the value in force for the concept and where it
// comes from (the concept's own row, the * row, or the built-in default).
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "core/text.h"
#include "setup/company_facts.h"
#include "step/parameter_table.h"

namespace srfs4::app {

namespace {

struct ParamsOptions {
  std::string db, conceptCode;
  std::vector<std::string> names;
};

std::string typeAndWidth(const ParameterInfo& p, const Lang& lang) {
  if (p.type == ParameterType::Text) return trf(lang, "text of {}", p.width);
  return tr(lang, typeWords(p.type));
}

int paramsCommand(const ParamsOptions& o, const Lang& lang) {
  if (!o.db.empty() && o.conceptCode.empty())
    return fail(
        tr(lang, "--db needs --concept: the values in force are those of one policy concept"));
  for (const std::string& n : o.names)
    if (findParameter(n) == nullptr)
      return fail(
          trf(lang, "the recalculation reads no parameter \"{}\"; srfs4 params lists them all", n));
  CompanyFacts facts;
  std::unique_ptr<Connection> db;
  if (!o.db.empty()) {
    db = openHostDatabase(o.db, lang);
    if (!db) return kExitUsage;
    CheckRequest rq;
    rq.conceptCode = o.conceptCode;
    rq.scanAllPayroll = false;
    Status st = readCompanyFacts(*db, rq, facts);
    if (!st.ok()) return fail(st.text);
  }
  for (const ParameterInfo& p : parameterTable()) {
    if (!o.names.empty()) {
      bool wanted = false;
      for (const std::string& n : o.names) wanted = wanted || findParameter(n) == &p;
      if (!wanted) continue;
    }
    // The table's own words (key, type, unit, meaning) are translated when the
    // catalog has them.
    std::cout << trf(lang, "{}  ({} key, {}, {}, read per {})", p.name, tr(lang, keyWords(p.key)),
                     typeAndWidth(p, lang), tr(lang, unitWords(p.unit)),
                     tr(lang, scopeWords(p.scope)))
              << "\n    " << tr(lang, p.meaning) << "\n    "
              << trf(lang, "blank: {}",
                     p.fallback.empty() ? tr(lang, "off / none") : tr(lang, p.fallback))
              << "\n";
    if (db) {
      const std::string source = facts.parameterSource(p.name);
      const std::string* value = facts.parameterValue(p.name);
      std::cout << "    ";
      if (value == nullptr)
        std::cout << trf(lang, "value for {}: not set (the built-in default)", o.conceptCode);
      else if (source == "concept")
        std::cout << trf(lang, "value for {}: \"{}\" (the concept's own row)", o.conceptCode,
                         clip(*value));
      else
        std::cout << trf(lang, "value for {}: \"{}\" (the * row of every concept)", o.conceptCode,
                         clip(*value));
      std::cout << "\n";
    }
  }
  return kExitOk;
}

}  // namespace

void addParamsCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<ParamsOptions>();
  CLI::App* cmd = app.add_subcommand(
      "params", tr(lang, "list the policy parameters the recalculation reads, and their values"));
  cmd->add_option("--db", o->db, tr(lang, "database: SQLite file or PostgreSQL connection string"));
  cmd->add_option("--concept", o->conceptCode, tr(lang, "policy concept whose values are shown"));
  // TRANSLATORS: the name of the parameters argument in the usage line; one word, no blanks.
  cmd->add_option(tr(lang, "names"), o->names, tr(lang, "only these parameters"));
  cmd->callback([o, lang, &action] { action = [o, lang] { return paramsCommand(*o, lang); }; });
}

}  // namespace srfs4::app
