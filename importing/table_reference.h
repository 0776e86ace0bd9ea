// What each host table and column holds, in words, for `srfs4 schema` and
// the starter files of `srfs4 template`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/schema.h"
#include "i18n/lang.h"

namespace srfs4::app {

// One sentence on what the table holds ("" for a table without one), in
// English: the catalog translates it (tr).
std::string_view tableMeaning(std::string_view table);
// One sentence on what the column holds ("" when none is written).
std::string_view columnMeaning(std::string_view table, std::string_view column);
// The kind of a column in words, in English: "code", "text", "date", ...
std::string_view kindWords(ColumnKind kind);

// The reference of one table (or of every table when `table` is empty):
// each column with its kind, width, whether it identifies the row, and its
// meaning. False when there is no such table.
bool schemaText(std::string_view table, const Lang& lang, std::string& out);

// A starter file of `srfs4 template`.
struct TemplateFile {
  std::string name;   // "EMP.csv"
  std::string table;  // "EMP" ("" for the instructions)
  std::string mode;   // the --mode to import it with ("add" or "update")
  std::string content;
};

// The starter set for the policy concept `conceptCode`: the company's
// employees, a year of payroll, the concept groups, the parameters that
// the preset does not write, the policy record, the worker variables, the
// system values, and a README saying in which order to load them.
// Its README is written in `lang`.
std::vector<TemplateFile> templateFiles(const std::string& conceptCode, const Lang& lang);

}  // namespace srfs4::app
