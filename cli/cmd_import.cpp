// srfs4 import --db DB --table NAME [--mode add|update|replace] FILE.csv:
// loads a CSV file into a host table; the file is stored whole or not at all.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "importing/import.h"
#include "core/text.h"

namespace srfs4::app {
namespace {

// Holds the command line as CLI11 writes it; importCommand turns it into ImportOptions. An empty
// string means the option was not given. mode alone starts with a value, so parseImportMode gets
// "add" when --mode is absent.
struct ImportCommandOptions {
  std::string db, table, file, mode = "add", dateFormat, encoding, decimal, sheet;
  bool allowDuplicates = false, ignoreColumns = false;
};

// The count goes to trnf twice: the first selects the singular or the plural text, the second
// fills the {}.
std::string modeDone(const ImportReport& r, const ImportOptions& o, const std::string& table,
                     const Lang& lang) {
  std::string s =
      trnf(lang, "imported {} row into {}", "imported {} rows into {}", r.rows, r.rows, table);
  switch (o.mode) {
    case ImportMode::Add:
      break;
    case ImportMode::Update:
      // Stored rows either gave way to the file's (removed) or were changed in place (updated).
      // When 3 rows were read and all 3 were new, neither branch adds anything and the line stays
      // "imported 3 rows into ...".
      if (r.removed > 0)
        s += ": " + trnf(lang, "{} row added", "{} rows added", r.added, r.added) + ", " +
             trnf(lang, "{} stored row replaced", "{} stored rows replaced", r.removed, r.removed);
      else if (r.updated > 0 || r.added != r.rows)
        s += ": " + trnf(lang, "{} row added", "{} rows added", r.added, r.added) + ", " +
             trnf(lang, "{} stored row updated", "{} stored rows updated", r.updated, r.updated);
      break;
    case ImportMode::Replace:
      // The comparison is exact. It also holds for "--table acu" because importCommand passes the
      // name trimmed and in upper case.
      s += table == "ACU"
               ? trnf(lang, " after deleting {} stored row of the file's months",
                      " after deleting {} stored rows of the file's months", r.removed, r.removed)
               : trnf(lang, " after deleting {} stored row", " after deleting {} stored rows",
                      r.removed, r.removed);
      break;
  }
  return s;
}

// Why a file cannot be opened, in the run's language.
std::string fileError(int error, const Lang& lang) {
  // Only the common causes have a translated text; other errors show the system's own words, which
  // do not follow lang.
  switch (error) {
    case ENOENT:
      return tr(lang, "there is no such file (check the name and the folder)");
    case EACCES:
    case EPERM:
      return tr(lang, "permission denied: this user may not read it");
    default:
      return std::strerror(error);
  }
}

int importCommand(const ImportCommandOptions& c, const Lang& lang) {
  ImportOptions o;
  o.lang = lang;
  o.table = c.table;
  o.fileName = c.file;
  o.allowDuplicates = c.allowDuplicates;
  o.dateFormat = c.dateFormat;
  o.encoding = c.encoding;
  o.sheet = c.sheet;
  o.ignoreColumns = c.ignoreColumns;
  // The options are checked before the file or the database is opened, so a mistyped one ends the
  // command without touching either.
  if (!parseImportMode(c.mode, o.mode))
    return fail(trf(lang, "--mode {}: use add, update or replace", c.mode));
  if (!knownDateFormat(c.dateFormat))
    return fail(trf(lang, "--date-format {}: use yyyy-mm-dd, dd/mm/yyyy, mm/dd/yyyy or dd-mm-yyyy",
                    c.dateFormat));
  // Both the word and the sign are accepted. When --decimal is absent no branch assigns
  // decimalMark, and the importer finds the mark from the file itself.
  if (c.decimal == "comma" || c.decimal == ",")
    o.decimalMark = ',';
  else if (c.decimal == "point" || c.decimal == ".")
    o.decimalMark = '.';
  else if (!c.decimal.empty())
    return fail(trf(lang, "--decimal {}: use comma or point", c.decimal));

  std::error_code ec;
  // Opening a folder as a stream can succeed on Linux and fail only at the first read, which would
  // look like an empty file. With ec the check does not throw: a missing file gives false here and
  // gets its reason from the open below.
  if (std::filesystem::is_directory(c.file, ec))
    return fail(
        trf(lang, "cannot read the file {}: it is a folder; name the file to import", c.file));
  // Binary mode hands over the bytes unchanged, which UTF-16 files and the importer's own handling
  // of line ends depend on.
  std::ifstream in(c.file, std::ios::binary);
  // errno still holds the reason of the failed open here; a call put between the open and this
  // line could overwrite it.
  if (!in) return fail(trf(lang, "cannot read the file {}: {}", c.file, fileError(errno, lang)));
  std::unique_ptr<Connection> db = openHostDatabase(c.db, lang);
  if (!db) return kExitUsage;
  ImportReport r = importStream(*db, o, in);
  if (!r.status.ok()) {
    // One problem is the one line; more are listed under it.
    const int status = fail(c.file + ": " + r.status.text);
    // A single problem is already in the status text printed above, so listing it again would say
    // it twice.
    if (r.problemCount > 1)
      for (const std::string& p : r.problems) std::cerr << "  " << p << "\n";
    // problemCount counts every distinct problem, while problems holds just those listed: with 25
    // found and 20 listed this prints "... and 5 more".
    if (r.problemCount > static_cast<long>(r.problems.size()))
      std::cerr << "  "
                << trf(lang, "... and {} more",
                       r.problemCount - static_cast<long>(r.problems.size()))
                << "\n";
    return status;
  }
  std::cout << modeDone(r, o, upper(clip(c.table)), lang);
  if (!r.sheet.empty()) std::cout << " " << trf(lang, "(sheet {})", r.sheet);
  std::cout << "\n";
  for (const std::string& n : r.notes) std::cout << n << "\n";
  return kExitOk;
}

}  // namespace

void addImportCommand(CLI::App& app, Action& action, const Lang& lang) {
  // CLI11 writes into these fields when it parses, after this function has returned. The shared
  // pointer held by the callback keeps them alive until then and until the import has run.
  auto o = std::make_shared<ImportCommandOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import", tr(lang,
                   "load a CSV file or an Excel workbook (first row = column names, see srfs4 "
                   "schema) into a host table; the file is stored whole or not at all"));
  cmd->add_option("--db", o->db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--table", o->table, tr(lang, "host table (EMP, ACU, AGR, PAR, PRF, VTR, ...)"))
      ->required();
  // default_str changes just the help text. The value in effect is the initializer in
  // ImportCommandOptions, so the two must be kept the same.
  cmd->add_option("--mode", o->mode,
                  tr(lang,
                     "add: new rows only (a key already stored is refused); update: rows "
                     "whose key is stored are changed, the others added; replace: the "
                     "table's rows are deleted first (ACU: only those of the months the "
                     "file covers)"))
      ->default_str("add");
  cmd->add_flag("--allow-duplicates", o->allowDuplicates,
                tr(lang,
                   "store payroll rows (ACU, AUS, EMR) identical to stored rows or to other "
                   "rows of the file; refused by default, since a file imported twice "
                   "doubles its amounts"));
  cmd->add_option("--date-format", o->dateFormat,
                  tr(lang,
                     "how the file writes dates: yyyy-mm-dd (default), dd/mm/yyyy, "
                     "mm/dd/yyyy, dd-mm-yyyy"));
  cmd->add_option("--encoding", o->encoding,
                  tr(lang,
                     "the file's character set when it is not UTF-8, e.g. windows-1252 (what "
                     "Excel writes as plain CSV); UTF-16 files with a byte-order mark are "
                     "read as they are"));
  cmd->add_option("--decimal", o->decimal,
                  tr(lang,
                     "decimal mark of numbers: comma or point (default: comma when the file "
                     "is separated by ';', point when by ',', else as the file's numbers "
                     "show it)"));
  cmd->add_option("--sheet", o->sheet,
                  tr(lang, "the sheet of a workbook (.xlsx) to read (default: the first one)"));
  cmd->add_flag("--ignore-columns", o->ignoreColumns,
                tr(lang,
                   "leave out the file's columns that the table does not have (a payroll "
                   "export's NOMBRE CONCEPTO), naming them, instead of refusing the file"));
  // TRANSLATORS: the name of the file argument in the usage line; one word, no blanks.
  cmd->add_option(tr(lang, "file"), o->file,
                  tr(lang,
                     "the file: an Excel workbook (.xlsx: its first sheet, or --sheet), or a "
                     "CSV text separated by ',', ';' or tabs (found from the first line, or "
                     "named by a first line sep=;)"))
      ->required();
  // Parsing does not import anything; it stores the import in action for the caller to run. action
  // is captured by reference and must outlive the parse, while the inner function keeps its own
  // lang and a share of the options.
  cmd->callback([o, lang, &action] { action = [o, lang] { return importCommand(*o, lang); }; });
}

}  // namespace srfs4::app
