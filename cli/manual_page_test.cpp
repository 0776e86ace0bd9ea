// The manual pages come from the command line itself: a page for srfs4 and
// one per command, each option of --help on its command's page with its
// text, the headings in the page's language, roff's special characters
// made plain.
#include "cli/manual_page.h"

#include <gtest/gtest.h>

#include <set>

#include "cli/command_line.h"

namespace srfs4::app {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The option's name as the page writes it (hyphens as minus signs).
std::string roffed(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(ManualPage, APageForSrfs4AndOneForEachCommandWithEveryOptionOfItsHelp) {
  for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
    std::unique_ptr<CommandLine> line = makeCommandLine(lang, TimeZone::utc());
    const std::vector<ManualPage> pages = manualPages(line->app, lang, "2026-06-01");
    std::set<std::string> files;
    for (const ManualPage& p : pages) files.insert(p.file);
    ASSERT_TRUE(files.count("srfs4.1"));
    for (const CLI::App* cmd : line->app.get_subcommands([](const CLI::App*) { return true; })) {
      const std::string file = "srfs4-" + cmd->get_name() + ".1";
      auto page = std::find_if(pages.begin(), pages.end(),
                               [&](const ManualPage& p) { return p.file == file; });
      ASSERT_NE(page, pages.end()) << file;
      EXPECT_TRUE(has(page->text, ".TH SRFS4-")) << file;
      EXPECT_TRUE(has(page->text, "\"2026-06-01\" \"srfs4 " SRFS4_VERSION "\"")) << file;
      for (const CLI::Option* opt : cmd->get_options()) {
        if (opt->get_group().empty()) continue;
        EXPECT_TRUE(has(page->text, roffed(opt->get_lnames().empty()
                                               ? opt->get_name()
                                               : "--" + opt->get_lnames().front())))
            << file << " " << opt->get_name();
        EXPECT_TRUE(has(page->text, roffText(opt->get_description())))
            << file << " " << opt->get_name();
      }
      // The main page lists the command and names its page.
      EXPECT_TRUE(has(pages.front().text, "\\fB" + roffed(cmd->get_name()) + "\\fR\n")) << file;
      EXPECT_TRUE(has(pages.front().text, ".BR " + roffed("srfs4-" + cmd->get_name()) + " (1)"))
          << file;
    }
  }
}

TEST(ManualPage, HeadingsInThePagesLanguage) {
  struct Case {
    Lang lang;
    std::vector<std::string> headings;
  };
  const Case cases[] = {
      {Lang::english(), {".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH FILES"}},
      {Lang::spanish(),
       {".SH NOMBRE", ".SH SINOPSIS", ".SH OPCIONES", ".SH ESTADO DE SALIDA", ".SH ARCHIVOS"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CommandLine> line = makeCommandLine(c.lang, TimeZone::utc());
    const std::string main = manualPages(line->app, c.lang, "2026-06-01").front().text;
    for (const std::string& h : c.headings) EXPECT_TRUE(has(main, h + "\n")) << h;
    EXPECT_TRUE(has(main, "/etc/srfs4/serve.conf"));
  }
}

TEST(ManualPage, ServeNamesItsConfigurationFileAndUpgradeSaysWhatItDoes) {
  for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
    std::unique_ptr<CommandLine> line = makeCommandLine(lang, TimeZone::utc());
    for (const ManualPage& p : manualPages(line->app, lang, "2026-06-01")) {
      if (p.file == "srfs4-serve.1") {
        EXPECT_TRUE(has(p.text, ".SH " + std::string(tr(lang, "FILES")) + "\n/etc/srfs4/serve.conf"))
            << p.text;
        EXPECT_TRUE(has(p.text, "SRFS4_TOKEN")) << p.text;
      }
      if (p.file == "srfs4-upgrade.1") {
        EXPECT_TRUE(has(p.text, lang == Lang::english() ? "one transaction" : "una sola transacción"))
            << p.text;
      }
    }
  }
}

TEST(ManualPage, RoffSpecialCharactersArePlainText) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {".TH at the start", "\\&.TH at the start"},
      {"'quote first", "\\&'quote first"},
      {"a.b and 'c'", "a.b and 'c'"},
      {"C:\\path", "C:\\epath"},
      {"one\n.two", "one\n\\&.two"},
  };
  for (const auto& [text, roff] : cases) EXPECT_EQ(roffText(text), roff) << text;
}

}  // namespace
}  // namespace srfs4::app
