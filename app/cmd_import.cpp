// srfs4 import --db DB --table NAME [--mode add|update|replace] FILE.csv:
// loads a CSV file into a host table; the file is stored whole or not at all.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/import.h"
#include "core/text.h"

namespace srfs4::app {
namespace {

// Translates the command's text options into ImportOptions, hands the open file and database to
// importStream, and turns the ImportReport into messages and an exit code. Options are checked
// first, then the file is opened, then the database, so a mistyped option touches neither. Success
// goes to standard output through modeDone; problems go to standard error.
struct ImportCommandOptions {
  std::string db, table, file, mode = "add", dateFormat, encoding, decimal;
  bool allowDuplicates = false;
};

// Builds the success line from the counts in the report. An update of 5 rows with 3 added and 2
// updated reads "imported 5 rows into EMP: 3 rows added, 2 stored rows updated".
std::string modeDone(const ImportReport& r, const ImportOptions& o, const std::string& table) {
  std::string s = "imported " + std::to_string(r.rows) + (r.rows == 1 ? " row" : " rows") +
                  " into " + table;
  auto n = [](long v, const char* one, const char* many) {
    return std::to_string(v) + " " + (v == 1 ? one : many);
  };
  switch (o.mode) {
    case ImportMode::Add: break;
    case ImportMode::Update:
      // When each row was added and no stored row was touched, the counts would only repeat the
      // total, so the sentence stays short.
      if (r.updated > 0 || r.removed > 0 || r.added != r.rows)
        s += ": " + n(r.added, "row added", "rows added") +
             (r.removed > 0 ? ", " + n(r.removed, "stored row", "stored rows") + " replaced"
                            : ", " + n(r.updated, "stored row", "stored rows") + " updated");
      break;
    case ImportMode::Replace:
      // The comparison is with upper-case ACU, so the caller has to pass the table name already in
      // upper case.
      s += " after deleting " + n(r.removed, "stored row", "stored rows") +
           (table == "ACU" ? " of the file's months" : "");
      break;
  }
  return s;
}

int importCommand(const ImportCommandOptions& c, const Lang& lang) {
  ImportOptions o;
  o.table = c.table;
  o.fileName = c.file;
  o.allowDuplicates = c.allowDuplicates;
  o.dateFormat = c.dateFormat;
  o.encoding = c.encoding;
  if (!parseImportMode(c.mode, o.mode))
    return fail("--mode " + c.mode + ": use add, update or replace");
  if (!knownDateFormat(c.dateFormat))
    return fail("--date-format " + c.dateFormat +
                ": use yyyy-mm-dd, dd/mm/yyyy, mm/dd/yyyy or dd-mm-yyyy");
  // An empty --decimal passes through all three tests and leaves decimalMark at its initial value,
  // so the import can choose by the file's separator.
  if (c.decimal == "comma" || c.decimal == ",") o.decimalMark = ',';
  else if (c.decimal == "point" || c.decimal == ".") o.decimalMark = '.';
  else if (!c.decimal.empty()) return fail("--decimal " + c.decimal + ": use comma or point");

  // Binary mode hands the bytes over unchanged, so line ends and a byte-order mark reach the
  // importer as stored.
  std::ifstream in(c.file, std::ios::binary);
  if (!in) return fail("cannot read the file " + c.file + ": " + std::strerror(errno));
  std::unique_ptr<Connection> db = openHostDatabase(c.db, lang);
  if (!db) return kExitUsage;
  ImportReport r = importStream(*db, o, in);
  if (!r.status.ok()) {
    // The exit code is kept while the detail lines follow the main message.
    const int status = fail(c.file + ": " + r.status.text);
    // A single problem is covered by the status text; the list is printed from two problems on.
    if (r.problemCount > 1)
      for (const std::string& p : r.problems) std::cerr << "  " << p << "\n";
    // The count can exceed the list kept: 50 problems with 20 listed end in "... and 30 more".
    if (r.problemCount > static_cast<long>(r.problems.size()))
      std::cerr << "  ... and " << r.problemCount - static_cast<long>(r.problems.size())
                << " more\n";
    return status;
  }
  std::cout << modeDone(r, o, upper(clip(c.table))) << "\n";
  for (const std::string& n : r.notes) std::cout << n << "\n";
  return kExitOk;
}

}  // namespace

void addImportCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<ImportCommandOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import",
      "load a CSV file (first line = column names, see srfs4 schema) into a host table; the "
      "file is stored whole or not at all");
  cmd->add_option("--db", o->db, "SQLite file or PostgreSQL connection string")->required();
  cmd->add_option("--table", o->table, "host table (EMP, ACU, AGR, PAR, PRF, VTR, ...)")->required();
  cmd->add_option("--mode", o->mode,
                  "add: new rows only (a key already stored is refused); update: rows whose "
                  "key is stored are changed, the others added; replace: the table's rows are "
                  "deleted first (ACU: only those of the months the file covers)")
      ->default_str("add");
  cmd->add_flag("--allow-duplicates", o->allowDuplicates,
                "store payroll rows (ACU, AUS, EMR) identical to stored rows or to other rows "
                "of the file; refused by default, since a file imported twice doubles its amounts");
  cmd->add_option("--date-format", o->dateFormat,
                  "how the file writes dates: yyyy-mm-dd (default), dd/mm/yyyy, mm/dd/yyyy, "
                  "dd-mm-yyyy");
  cmd->add_option("--encoding", o->encoding,
                  "the file's character set when it is not UTF-8, e.g. windows-1252 (what Excel "
                  "writes as plain CSV); UTF-16 files with a byte-order mark are read as they are");
  cmd->add_option("--decimal", o->decimal,
                  "decimal mark of numbers: comma or point (default: comma when the file is "
                  "separated by ';', else point)");
  cmd->add_option("file", o->file,
                  "the CSV file; separated by ',', ';' or tabs (found from the first line, or "
                  "named by a first line sep=;)")
      ->required();
  // lang is copied into both lambdas, since the reference passed in need not last until the action
  // runs.
  cmd->callback([o, lang, &action] { action = [o, lang] { return importCommand(*o, lang); }; });
}

}  // namespace srfs4::app
