// Manual pages from the command line (see manual_page.h).
#include "cli/manual_page.h"

#include <sstream>
#include <string_view>

namespace srfs4::app {

namespace {

// An option name as roff wants it: its hyphens are minus signs.
std::string roffName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '-')
      out += "\\-";
    else if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

bool visible(const CLI::Option* opt) { return !opt->get_group().empty(); }

// ".TP" entries of the options of a command, as --help lists them: the
// names, the kind of value and whether it is required, then the text.
void writeOptions(std::ostringstream& out, const CLI::App& cmd, const Lang& lang) {
  const auto labels = cmd.get_formatter();
  for (const CLI::Option* opt : cmd.get_options(visible)) {
    out << ".TP\n";
    std::string names = opt->get_name(true, true);
    std::string first;
    bool separate = false;
    std::istringstream parts(names);
    std::string part;
    while (std::getline(parts, part, ',')) {
      if (separate) first += ", ";
      first += "\\fB" + roffName(part) + "\\fR";
      separate = true;
    }
    out << first;
    if (opt->get_type_size_max() > 0 && !opt->get_type_name().empty())
      out << " \\fI" << roffName(labels->get_label(opt->get_type_name())) << "\\fR";
    if (opt->get_required()) out << " (" << roffText(labels->get_label("REQUIRED")) << ")";
    out << "\n" << roffText(opt->get_description()) << "\n";
  }
}

std::string pageName(const CLI::App& cmd, bool top) {
  return top ? std::string("srfs4") : "srfs4-" + cmd.get_name();
}

// A sentence of the page from a text of --help, which starts in lower case.
std::string sentence(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void writeHeader(std::ostringstream& out, const std::string& name, const std::string& date,
                 const std::string& summary, const Lang& lang) {
  out << ".\\\" " << tr(lang, "Written from the command line of srfs4 at build time.") << "\n";
  out << ".TH " << upper(name) << " 1 \"" << date << "\" \"srfs4 " << SRFS4_VERSION << "\" \""
      << roffText(tr(lang, "User Commands")) << "\"\n";
  out << ".SH " << roffText(tr(lang, "NAME")) << "\n";
  out << roffName(name) << " \\- " << roffText(summary) << "\n";
}

// What a command's page says beyond its --help: sections of its own.
struct ExtraSection {
  const char* command;
  const char* heading;  // marked for translation
  const char* text;     // marked for translation
};
constexpr ExtraSection kExtraSections[] = {
    {"serve", N_("FILES"),
     N_("/etc/srfs4/serve.conf: the settings of the service srfs4-serve (systemctl start "
        "srfs4-serve), read with --config: one \"name = value\" a line, the names those of the "
        "options without their dashes (db, listen, token-file, out) and tz and lang; lines starting "
        "with # are comments. An option given on the command line takes precedence. A database "
        "password in a file every user can read is refused.")},
    {"serve", N_("ENVIRONMENT"),
     N_("SRFS4_TOKEN: the shared access token when no token file is given.")},
    {"upgrade", N_("DESCRIPTION"),
     N_("The program's own tables (the history of the runs) carry a version. A newer srfs4 "
        "brings those of an older database to its version in one transaction, the first time any "
        "command opens it, and says so; this command does it at a time of the administrator's "
        "choosing. An upgrade that fails leaves the database as it was; a database newer than the "
        "program is refused in one line and left alone.")},
};

ManualPage commandPage(const CLI::App& cmd, const Lang& lang, const std::string& date) {
  const std::string name = pageName(cmd, false);
  std::ostringstream out;
  writeHeader(out, name, date, cmd.get_description(), lang);
  out << ".SH " << roffText(tr(lang, "SYNOPSIS")) << "\n";
  out << ".B srfs4 " << roffName(cmd.get_name()) << "\n";
  out << "[\\fI" << roffText(cmd.get_formatter()->get_label("OPTIONS")) << "\\fR]\n";
  out << ".SH " << roffText(tr(lang, "DESCRIPTION")) << "\n";
  out << roffText(sentence(cmd.get_description())) << "\n";
  for (const ExtraSection& extra : kExtraSections)
    if (cmd.get_name() == extra.command && std::string_view(extra.heading) == "DESCRIPTION")
      out << ".PP\n" << roffText(tr(lang, extra.text)) << "\n";
  out << ".SH " << roffText(tr(lang, "OPTIONS")) << "\n";
  writeOptions(out, cmd, lang);
  for (const ExtraSection& extra : kExtraSections)
    if (cmd.get_name() == extra.command && std::string_view(extra.heading) != "DESCRIPTION")
      out << ".SH " << roffText(tr(lang, extra.heading)) << "\n"
          << roffText(tr(lang, extra.text)) << "\n";
  out << ".SH " << roffText(tr(lang, "SEE ALSO")) << "\n";
  out << ".BR srfs4 (1)\n";
  return {name + ".1", out.str()};
}

ManualPage mainPage(const CLI::App& app, const std::vector<const CLI::App*>& commands,
                    const Lang& lang, const std::string& date) {
  std::ostringstream out;
  writeHeader(out, "srfs4",  date,
              tr(lang, "semi-annual recalculation of the income-tax withholding percentage"), lang);
  out << ".SH " << roffText(tr(lang, "SYNOPSIS")) << "\n";
  out << ".B srfs4\n";
  out << "\\fI" << roffText(app.get_formatter()->get_label("SUBCOMMAND")) << "\\fR [\\fI"
      << roffText(app.get_formatter()->get_label("OPTIONS")) << "\\fR]\n";
  out << ".br\n.B srfs4 \\-\\-version\n";
  out << ".SH " << roffText(tr(lang, "DESCRIPTION")) << "\n";
  out << roffText(sentence(app.get_description())) << "\n";
  out << ".PP\n"
      << roffText(tr(lang,
                     "Every June and December it recalculates, for every employee of a Colombian "
                     "payroll, the fixed income-tax withholding percentage: the income of the "
                     "period by concept group, divided into months, less the contributions, the "
                     "declared deductions and the exempt income under their legal caps in UVT, "
                     "looked up in the withholding table. It stores the new percentage and leaves "
                     "a report, an export file, a workbook and a log of every figure."))
      << "\n";
  out << ".PP\n"
      << roffText(tr(lang, "Each command has a page of its own: srfs4-run(1), srfs4-serve(1)..."))
      << "\n";
  out << ".SH " << roffText(tr(lang, "COMMANDS")) << "\n";
  for (const CLI::App* cmd : commands) {
    out << ".TP\n\\fB" << roffName(cmd->get_name()) << "\\fR\n"
        << roffText(cmd->get_description()) << " (\\fB" << roffName(pageName(*cmd, false))
        << "\\fR(1))\n";
  }
  out << ".SH " << roffText(tr(lang, "OPTIONS")) << "\n";
  writeOptions(out, app, lang);
  out << ".SH " << roffText(tr(lang, "EXIT STATUS")) << "\n";
  out << roffText(tr(lang,
                     "0 when the command went through; 1 when a check or a preset found what "
                     "it reports; 2 for unusable arguments, a database that cannot be opened or "
                     "a failure, said in one line on standard error that names what failed and "
                     "what to do."))
      << "\n";
  out << ".SH " << roffText(tr(lang, "ENVIRONMENT")) << "\n";
  const std::pair<const char*, std::string> environment[] = {
      {"LANGUAGE, LC_ALL, LC_MESSAGES, LANG",
       tr(lang, "the language of the messages when --lang is not given: es... gives Spanish, "
                "anything else English")},
      {"TZ", tr(lang, "the time zone the times are shown in when --tz is not given")},
      {"SRFS4_TOKEN",
       tr(lang, "srfs4 serve: the shared access token when no token file is given")},
      {"PGPASSWORD, PGPASSFILE, PGSERVICE",
       tr(lang, "PostgreSQL: where libpq finds the password or the service of a connection "
                "string, so that the password stays out of --db")},
  };
  for (const auto& [names, text] : environment)
    out << ".TP\n\\fB" << roffName(names) << "\\fR\n" << roffText(text) << "\n";
  out << ".SH " << roffText(tr(lang, "FILES")) << "\n";
  const std::pair<const char*, std::string> files[] = {
      {"/etc/srfs4/serve.conf",
       tr(lang, "the settings of srfs4 serve as a service (srfs4-serve.service); srfs4 serve "
                "--config FILE reads them, the command line taking precedence")},
      {"/var/lib/srfs4", tr(lang, "the folder the service writes its runs' output in")},
  };
  for (const auto& [path, text] : files)
    out << ".TP\n\\fI" << roffName(path) << "\\fR\n" << roffText(text) << "\n";
  out << ".SH " << roffText(tr(lang, "SEE ALSO")) << "\n";
  for (std::size_t i = 0; i < commands.size(); ++i)
    out << ".BR " << roffName(pageName(*commands[i], false)) << " (1)"
        << (i + 1 < commands.size() ? "," : "") << "\n";
  return {"srfs4.1", out.str()};
}

}  // namespace

std::string roffText(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

std::vector<ManualPage> manualPages(const CLI::App& app, const Lang& lang, const std::string& date) {
  const std::vector<const CLI::App*> commands =
      app.get_subcommands([](const CLI::App*) { return true; });
  std::vector<ManualPage> pages{mainPage(app, commands, lang, date)};
  for (const CLI::App* cmd : commands) pages.push_back(commandPage(*cmd, lang, date));
  return pages;
}

}  // namespace srfs4::app
