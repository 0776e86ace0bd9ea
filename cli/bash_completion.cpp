// The bash completion script (see bash_completion.h).
#include "cli/bash_completion.h"

#include <set>
#include <sstream>
#include <vector>

namespace srfs4::app {

namespace {

// CLI11 leaves an option with an empty group out of --help, so the completion leaves it out too.
// An option that is only positional has no dashed name to offer.
bool visible(const CLI::Option* opt) { return !opt->get_group().empty() && opt->nonpositional(); }

// Every long and short name of the options of a command ("--db -h --help").
std::string optionWords(const CLI::App& cmd, std::set<std::string>& takingValue) {
  std::string words;
  for (const CLI::Option* opt : cmd.get_options(visible)) {
    std::vector<std::string> names;
    for (const std::string& s : opt->get_snames()) names.push_back("-" + s);
    for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
    for (const std::string& n : names) {
      if (!words.empty()) words += ' ';
      words += n;
      // A flag expects no value, so its maximum is 0 and it stays out of the set. Every spelling
      // goes in, because the script compares the word as typed, short or long. Names are only
      // added, so one set can gather those of several commands.
      if (opt->get_items_expected_max() > 0) takingValue.insert(n);
    }
  }
  return words;
}

}  // namespace

std::string bashCompletion(const CLI::App& app) {
  // Without a filter CLI11 gives the subcommands met in a parse, and nothing is parsed here; a
  // filter that accepts everything gives the registered ones.
  const std::vector<const CLI::App*> commands =
      app.get_subcommands([](const CLI::App*) { return true; });
  std::set<std::string> takingValue;
  std::string names;
  for (const CLI::App* cmd : commands) names += (names.empty() ? "" : " ") + cmd->get_name();
  const std::string topOptions = optionWords(app, takingValue);
  // Copied before the subcommands add their names, so it holds the application's own options. The
  // script uses it to step over values while it looks for the command: in "--lang es run --", es
  // is skipped and run becomes cmd.
  std::set<std::string> topTakingValue = takingValue;

  std::ostringstream cases;
  // optionWords fills takingValue while it writes each arm, so this loop has to run before valued
  // is built.
  for (const CLI::App* cmd : commands)
    cases << "    " << cmd->get_name() << ") opts=\"" << optionWords(*cmd, takingValue)
          << "\" ;;\n";
  std::string valued;
  // Joined with | into one case pattern, as in "--db|--out". The two names left out have arms of
  // their own, which bash tries first.
  for (const std::string& n : takingValue)
    if (n != "--concept" && n != "--lang") valued += (valued.empty() ? "" : "|") + n;
  std::string topValued;
  for (const std::string& n : topTakingValue) topValued += (topValued.empty() ? "" : "|") + n;

  std::ostringstream out;
  // The concepts are asked for only when a --db stands before the cursor, and the last one counts.
  // A leading ~ is replaced by $HOME by hand, since the shell does not expand a tilde that comes
  // out of a quoted variable. The last block offers file names when nothing else matched and the
  // word does not start with a dash.
  out << "# bash completion of srfs4, written from its command line at build time.\n"
         "# The concept codes after --concept come from the database of --db (srfs4 concepts).\n"
         "_srfs4() {\n"
         "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         "  local program=\"${COMP_WORDS[0]}\" cmd=\"\" opts=\"\" db=\"\" i\n"
         "  COMPREPLY=()\n"
         "  # The command: the first word that is no option nor an option's value.\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case \"${COMP_WORDS[i]}\" in\n"
      << "      " << topValued << ") ((i++)) ;;\n"
      << "      -*) ;;\n"
         "      *) cmd=\"${COMP_WORDS[i]}\"; break ;;\n"
         "    esac\n"
         "  done\n"
         "  case \"$prev\" in\n"
         "    --lang) COMPREPLY=($(compgen -W \"es en\" -- \"$cur\")); return ;;\n"
         "    --concept)\n"
         "      for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        case \"${COMP_WORDS[i]}\" in\n"
         "          --db) db=\"${COMP_WORDS[i+1]}\" ;;\n"
         "          --db=*) db=\"${COMP_WORDS[i]#--db=}\" ;;\n"
         "        esac\n"
         "      done\n"
         "      db=\"${db/#\\~/$HOME}\"\n"
         "      [[ -n $db ]] && COMPREPLY=($(compgen -W \"$(\"$program\" concepts --db \"$db\" "
         "2>/dev/null | cut -f1)\" -- \"$cur\"))\n"
         "      return ;;\n"
      << "    " << (valued.empty() ? "--db" : valued) << ")\n"
      << "      compopt -o filenames 2>/dev/null\n"
         "      COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
         "  esac\n"
         "  if [[ -z $cmd ]]; then\n"
      << "    COMPREPLY=($(compgen -W \"" << names << " " << topOptions << "\" -- \"$cur\"))\n"
      << "    return\n"
         "  fi\n"
         "  case \"$cmd\" in\n"
      << cases.str()
      << "  esac\n"
         "  if [[ $cur == -* || -n $opts ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
         "  fi\n"
         "  if [[ ${#COMPREPLY[@]} -eq 0 && $cur != -* ]]; then\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -F _srfs4 srfs4\n";
  return out.str();
}

}  // namespace srfs4::app
