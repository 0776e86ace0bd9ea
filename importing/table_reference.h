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

// How the starter CSV files are written.
enum class TemplateFormat {
  Plain,  // ',' between fields, a decimal point, dates YYYY-MM-DD, UTF-8
  // What Excel in Spanish opens in columns: ';', a decimal comma, dates
  // dd/mm/yyyy, UTF-8 with its mark, CR LF, and codes of digits written as
  // ="001" so that Excel keeps their zeros.
  Excel,
};

// The starter set for the policy concept `conceptCode`: the company's
// employees, a year of payroll, the concept groups, the parameters that
// the preset does not write, the policy record, the worker variables, the
// system values, and a README saying in which order to load them.
// Its README is written in `lang`.
std::vector<TemplateFile> templateFiles(const std::string& conceptCode, const Lang& lang,
                                        TemplateFormat format = TemplateFormat::Plain);

// The name of the starter workbook.
constexpr const char* kTemplateWorkbook = "srfs4-template.xlsx";

// The same set as one workbook at `path`: the README as its first sheet,
// then a sheet per table named after it, code columns in the text format
// (typed codes keep their zeros), amounts as numbers, dates as dates.
// False and `error` when it cannot be written.
bool writeTemplateWorkbook(const std::string& path, const std::string& conceptCode,
                           const Lang& lang, std::string& error);

}  // namespace srfs4::app
