// The language of the command line: chosen from --lang or the environment
// (without any locale installed), the same messages in Spanish and English,
// and the catalog check that keeps every message of the code translated.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/program.h"
#include "tests/temp_dir.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;

struct Result {
  // The exit code, or -1 when the shell that ran the command did not exit normally.
  int status;
  std::string out;
};

// Runs `command` (the program is $SRFS4) in an environment that holds only
// PATH and the given variables, standard output and error together.
Result runWith(const std::string& env, const std::string& command, const std::string& dir) {
  // The same file is overwritten by each call in a directory, so the output has to be read before
  // the next call, as the return below does.
  const std::string out = dir + "/out.txt";
  // The outer shell expands $PATH before env -i clears the environment, while $SRFS4 in the
  // command is expanded by the inner sh, which receives it from env. The command is pasted between
  // single quotes, so it cannot contain one itself. Input from /dev/null means that a program that
  // reads its input meets the end at once instead of waiting.
  const std::string cmd = "cd '" + dir + "' && env -i PATH=\"$PATH\" SRFS4='" +
                          std::string(SRFS4_BINARY) + "' " + env + " sh -c '" + command +
                          "' </dev/null >'" + out + "' 2>&1";
  int rc = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code: an exit with 2 has to be unpacked by
  // WEXITSTATUS before it can be compared with 2.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testing::readFile(out)};
}

// All cases share one directory and run in order, so a file made by one is there for the next. The
// second init over c.db and over h.db therefore meets a database that already exists. Neither
// missing.db nor x.db is created by a command of the table: the first has to be absent for its
// messages, and the cases with x.db expect a complaint about an option, not about the absent file.
// A new case should keep both names free.
TEST(CliLanguage, TheSameMessagesInSpanishAndEnglish) {
  testing::TempDir dir("srfs4-lang");
  struct Case {
    // `env` is pasted into the shell line as it stands: several variables are separated by blanks,
    // and an empty text leaves the program with no language variable at all.
    const char *env, *command;
    int status;
    const char* expected;  // a part of the output
  } cases[] = {
      {"LANG=es_CO.UTF-8", "$SRFS4 --help", 0, "Uso: "},
      {"LANG=es_CO.UTF-8", "$SRFS4 --help", 0, "muestra esta ayuda y termina"},
      {"LANG=C", "$SRFS4 --help", 0, "Usage: "},
      {"", "$SRFS4 --help", 0, "print this help and exit"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --help", 0, "muestra solo las últimas N líneas"},
      {"LANG=C", "$SRFS4 log --help", 0, "print only the last N lines"},
      // --lang on every command, before or after it, over the environment.
      {"LANG=C", "$SRFS4 --lang es log --help", 0, "OBLIGATORIO"},
      {"LANG=C", "$SRFS4 log --lang=es --help", 0, "OBLIGATORIO"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --lang en --help", 0, "REQUIRED"},
      {"LANGUAGE=es LANG=fr_FR.UTF-8", "$SRFS4 init --help", 0, "crea las tablas del sistema"},
      {"LC_ALL=es_CO.UTF-8 LANG=C", "$SRFS4 --help", 0, "Comandos:"},
      {"LC_MESSAGES=es LANG=en_US.UTF-8", "$SRFS4 --help", 0, "Comandos:"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --db missing.db", 2,
       "srfs4: no se puede abrir la base de datos missing.db: "},
      {"LANG=C", "$SRFS4 log --db missing.db", 2, "srfs4: cannot open the database missing.db: "},
      // The database's own refusals, and the description of a database.
      {"LANG=es_CO.UTF-8", "$SRFS4 log --db missing.db", 2,
       "el archivo de base de datos missing.db no existe; créelo con: srfs4 init --db "
       "missing.db\n"},
      {"LANG=C", "$SRFS4 log --db missing.db", 2,
       "the database file missing.db does not exist; create it with: srfs4 init --db missing.db\n"},
      {"LANG=es_CO.UTF-8", "mkdir -p folder.db && $SRFS4 log --db folder.db", 2,
       "folder.db es una carpeta, no un archivo de base de datos\n"},
      {"LANG=es_CO.UTF-8", "echo not a database, only text > text.db && $SRFS4 log --db text.db", 2,
       "text.db no es una base de datos SQLite\n"},
      {"LANG=C", "echo not a database, only text > text.db && $SRFS4 log --db text.db", 2,
       "text.db is not an SQLite database\n"},
      {"LANG=es_CO.UTF-8", ": > empty.db && $SRFS4 log --db empty.db", 2,
       "srfs4: a la base de datos SQLite empty.db le falta la tabla EMP; cree las tablas del "
       "sistema "
       "con: srfs4 init --db BD\n"},
      {"LANG=C", ": > empty.db && $SRFS4 log --db empty.db", 2,
       "srfs4: SQLite database empty.db has no table EMP; create the host tables with: srfs4 init "
       "--db DB\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 init --db nueva.db", 0,
       "tablas del sistema listas en la base de datos SQLite nueva.db\n"},
      {"LANG=C", "$SRFS4 init --db new.db", 0, "host tables ready in SQLite database new.db\n"},
      {"LANG=es_CO.UTF-8",
       "$SRFS4 init --db c.db >/dev/null && $SRFS4 run --db c.db --concept NOPE --from 2025-06-01 --to 2026-05-31 --web", 2,
       "srfs4: concepto de política desconocido 'NOPE' (no está en la tabla CPT)\n"},
      {"LANG=C", "$SRFS4 init --db c.db >/dev/null && $SRFS4 run --db c.db --concept NOPE --from 2025-06-01 --to 2026-05-31 --web", 2,
       "srfs4: unknown policy concept 'NOPE' (not in table CPT)\n"},
      // A run is a "cálculo" in every Spanish message.
      {"LANG=es_CO.UTF-8", "$SRFS4 init --db h.db >/dev/null && $SRFS4 history --db h.db --runs", 0,
       "todavía no hay cálculos en el historial"},
      {"LANG=C", "$SRFS4 init --db h.db >/dev/null && $SRFS4 history --db h.db --runs", 0,
       "no run in the history yet"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --db x.db --tail -1", 2,
       "srfs4: --tail debe ser 0 o más líneas\n"},
      {"LANG=C", "$SRFS4 log --db x.db --tail -1", 2, "srfs4: --tail must be 0 or more lines\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 --lang fr log", 2,
       "srfs4: --lang 'fr' no es un idioma de srfs4: use es (español) o en (English)\n"},
      // Each command's own refusals.
      {"LANG=es_CO.UTF-8", "$SRFS4 run --db x.db --concept C --copies 0", 2,
       "srfs4: --copies debe ser al menos 1\n"},
      {"LANG=C", "$SRFS4 run --db x.db --concept C --copies 0", 2,
       "srfs4: --copies must be at least 1\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 run --db x.db --concept C --from 2026-02-30", 2,
       "srfs4: --from '2026-02-30' no es una fecha AAAA-MM-DD\n"},
      // A date written day first is given back in the form the option takes.
      {"LANG=es_CO.UTF-8", "$SRFS4 run --db x.db --concept C --from 01/06/2025", 2,
       "srfs4: --from '01/06/2025' no es una fecha AAAA-MM-DD: escriba --from 2025-06-01\n"},
      {"LANG=C", "$SRFS4 check --db x.db --concept C --to 31-5-2026", 2,
       "srfs4: --to '31-5-2026' is not a date YYYY-MM-DD: write --to 2026-05-31\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 run --db x.db --concept C --to 31/02/2026", 2,
       "srfs4: --to '31/02/2026' no es una fecha AAAA-MM-DD\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 preset --db x.db --concept C --law 20x4", 2,
       "srfs4: --law '20x4' no es un año AAAA (2017 o posterior)\n"},
      {"LANG=C", "$SRFS4 preset --db x.db --concept C --law 20x4", 2,
       "srfs4: --law '20x4' is not a year YYYY (2017 or later)\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 explain --db x.db --concept C --employee \" \"", 2,
       "srfs4: --employee no nombra ningún empleado\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 gen --db x.db --employees 0", 2,
       "srfs4: --employees debe estar entre 1 y 10000000, no 0\n"},
      {"LANG=C", "$SRFS4 gen --db x.db --employees 0", 2,
       "srfs4: --employees must be between 1 and 10000000, not 0\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 serve --db x.db --listen nada", 2,
       "srfs4: --listen 'nada' no es DIRECCIÓN:PUERTO\n"},
      {"LANG=C", "$SRFS4 serve --db x.db --listen nada", 2,
       "srfs4: --listen 'nada' is not ADDRESS:PORT\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 run --help", 0, "responde sí a todas las preguntas"},
      {"LANG=es_CO.UTF-8", "$SRFS4 serve --help", 0, "sirve la página web"},
      // CLI11's refusals, said again in the chosen language.
      {"LANG=es_CO.UTF-8", "$SRFS4 log", 2, "srfs4: --db es obligatorio (vea srfs4 --help)\n"},
      {"LANG=C", "$SRFS4 log", 2, "srfs4: --db is required (see srfs4 --help)\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --db", 2, "srfs4: --db necesita un valor (vea"},
      {"LANG=C", "$SRFS4 log --lang", 2, "srfs4: --lang needs a value (see"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --db x.db de_mas", 2,
       "srfs4: argumentos inesperados: de_mas"},
      {"LANG=es_CO.UTF-8", "$SRFS4 log --db x.db --tail abc", 2, "srfs4: --tail no admite 'abc'"},
      {"LANG=C", "$SRFS4 log --db x.db --tail abc", 2, "srfs4: --tail does not take 'abc'"},
      {"LANG=es_CO.UTF-8", "$SRFS4", 2, "srfs4: falta el comando (vea srfs4 --help)\n"},
      {"LANG=es_CO.UTF-8", "$SRFS4 --lang es nosuch", 2,
       "srfs4: comando desconocido 'nosuch' (vea srfs4 --help)\n"},
      {"LANG=C", "$SRFS4 nosuch", 2, "srfs4: unknown command 'nosuch' (see srfs4 --help)\n"},
  };
  // EXPECT rather than ASSERT, so one wrong message does not hide the cases after it. The command
  // and its output are added to the failure because the line number is the same for all of them.
  for (const Case& c : cases) {
    Result r = runWith(c.env, c.command, dir.path());
    EXPECT_EQ(r.status, c.status) << c.env << " " << c.command << "\n" << r.out;
    // Finds the text anywhere in the joined output, so a case passes whether the program wrote it
    // to standard output or to standard error.
    EXPECT_NE(r.out.find(c.expected), std::string::npos)
        << c.env << " " << c.command << "\nwanted: " << c.expected << "\ngot: " << r.out;
  }
}

// scripts/messages.sh over a small tree of its own: one source file, the
// catalogs made by "update", then the faults "check" must catch.
TEST(CliLanguage, TheCatalogCheckCatchesUntranslatedAndStaleMessages) {
  // Each stage starts from the catalogs the one before it left, at a point where "check" has just
  // passed. A refusal can then be put down to the single change made since. Stages cannot be
  // reordered or removed without restoring that starting point.
  testing::TempDir dir("srfs4-po");
  const fs::path root = dir.path();
  fs::create_directories(root / "scripts");
  fs::create_directories(root / "cli");
  fs::create_directories(root / "po");
  // copy_file carries the permissions over with the contents. That matters here, because the
  // script is started by its path and needs its execute bit.
  fs::copy_file(fs::path(SRFS4_SOURCE_DIR) / "scripts/messages.sh", root / "scripts/messages.sh");
  // Both catalogs start as copies of the project's own, full of messages that the small tree does
  // not contain. Only es.po is edited below, so a passing "check" also shows that "update" leaves
  // nothing to fill in by hand in en.po.
  for (const char* lang : {"es", "en"})
    fs::copy_file(fs::path(SRFS4_SOURCE_DIR) / "po" / (std::string(lang) + ".po"),
                  root / "po" / (std::string(lang) + ".po"));
  // Replaces the whole file, so each new text of cli/a.cpp also removes the messages of the former
  // one.
  auto write = [&](const std::string& file, const std::string& text) {
    std::ofstream(root / file) << text;
  };
  // Runs from the root of the small tree with no language variable set. The out.txt of runWith
  // lands in that root too.
  auto script = [&](const std::string& what) {
    return runWith("", "scripts/messages.sh " + what, root.string());
  };
  auto spanish = [&](const std::string& msgid, const std::string& msgstr) {
    // Replaces the msgstr that follows the msgid line.
    std::string po = testing::readFile((root / "po/es.po").string());
    // The searched text ends with the opening quote of msgstr, so the translation starts right
    // after it. This finds only entries whose msgid fits on one line and is followed directly by a
    // plain msgstr, without plural forms. The msgid is compared as the catalog writes it, escapes
    // included.
    std::string line = "msgid \"" + msgid + "\"\nmsgstr \"";
    std::size_t at = po.find(line);
    // ASSERT in a lambda leaves only the lambda. The test goes on with es.po unchanged, and the
    // next "check" that should pass fails as well.
    ASSERT_NE(at, std::string::npos) << po;
    // The end is the next quote that closes a line. For a new entry, msgstr "", start and end are
    // equal, so the replacement of length 0 is a plain insertion; an existing translation is
    // overwritten.
    std::size_t start = at + line.size(), end = po.find("\"\n", start);
    po.replace(start, end - start, msgstr);
    write("po/es.po", po);
  };

  // This source is only searched for messages and never compiled, so it needs no includes or
  // declarations.
  write("cli/a.cpp", "void f(const Lang& l) { tr(l, \"the first message\"); }\n");
  // ASSERT, because without fresh catalogs none of the later steps would mean anything.
  ASSERT_EQ(script("update").status, 0);
  // "update" has added the message with an empty translation, which "check" must refuse until
  // spanish() fills it in.
  EXPECT_NE(script("check").status, 0) << "a message without its Spanish text";
  spanish("the first message", "el primer mensaje");
  Result r = script("check");
  EXPECT_EQ(r.status, 0) << r.out;

  // A new message in the code, not yet in the catalogs.
  write("cli/a.cpp",
        "void f(const Lang& l) { tr(l, \"the first message\"); "
        "trf(l, \"{} new\", 1); }\n");
  // The code now has two messages and the template one. The stale template is expected in the
  // output here; the missing translation is looked for only after "update" has brought the
  // template level with the code.
  r = script("check");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("po/srfs4.pot is stale"), std::string::npos) << r.out;
  ASSERT_EQ(script("update").status, 0);
  r = script("check");
  EXPECT_NE(r.out.find("po/es.po: messages of the code without a translation"), std::string::npos)
      << r.out;
  // The placeholder is kept in the translation, as the first message's text needs none.
  spanish("{} new", "{} nuevo");
  EXPECT_EQ(script("check").status, 0);

  // A message the code no longer says, left in the catalogs.
  write("cli/a.cpp", "void f(const Lang& l) { tr(l, \"the first message\"); }\n");
  // The opposite direction: every message still in the code has its translation, so the refusal
  // can only come from the template holding one too many.
  r = script("check");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("po/srfs4.pot is stale"), std::string::npos) << r.out;
  ASSERT_EQ(script("update").status, 0);
  EXPECT_EQ(script("check").status, 0) << "update drops what the code no longer says";

  // A fuzzy entry (a guess of msgmerge) is no translation.
  std::string po = testing::readFile((root / "po/es.po").string());
  // A replacement of length 0 inserts the flag on a line of its own just above the msgid, where it
  // belongs to that entry. The Spanish text stays in place, so the flag alone has to make "check"
  // fail.
  po.replace(po.find("msgid \"the first message\""), 0, "#, fuzzy\n");
  write("po/es.po", po);
  r = script("check");
  EXPECT_NE(r.status, 0);
  // Only the name of the catalog is required in the output, which leaves the wording of this
  // refusal free to change.
  EXPECT_NE(r.out.find("po/es.po"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace srfs4::app
