// srfs4 import --db DB --table NAME FILE.csv: loads a CSV file into a host
// table; the file is stored whole or not at all.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/commands.h"
#include "app/import.h"
#include "core/daynum.h"
#include "core/text.h"
#include "host/schema.h"

namespace srfs4::app {

bool parseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error) {
  records.clear();
  std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int line = 1;
  while (i < text.size()) {
    CsvRecord rec;
    rec.line = line;
    std::string field;
    bool recordDone = false;
    bool anyContent = false;
    while (!recordDone) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        // Quoted field: up to the closing quote; "" is one quote.
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            error = "line " + std::to_string(opened) + ": a quoted field is not closed";
            return false;
          }
          char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field.push_back('"');
              ++i;
            } else {
              break;
            }
          } else {
            if (c == '\n') ++line;
            field.push_back(c);
          }
        }
        anyContent = true;
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\n') {
          error = "line " + std::to_string(line) + ": text after a closing quote";
          return false;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n') field.push_back(text[i++]);
        if (!field.empty() && field.back() == '\r') field.pop_back();
        if (field.find('"') != std::string::npos) {
          error = "line " + std::to_string(line) +
                  ": a quote inside an unquoted field (put the field in quotes and double it)";
          return false;
        }
        if (!field.empty()) anyContent = true;
      }
      rec.fields.push_back(field);
      if (i < text.size() && text[i] == ',') {
        ++i;
        anyContent = true;
      } else {
        if (i < text.size()) ++i;  // the '\n'
        ++line;
        recordDone = true;
      }
    }
    if (anyContent) records.push_back(std::move(rec));
  }
  return true;
}

namespace {

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A plain decimal number: sign, digits, optional fraction and exponent.
bool isNumber(const std::string& s, bool wholeOnly) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (!wholeOnly && i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (!wholeOnly && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

std::string where(int line, const std::string& column) {
  return "line " + std::to_string(line) + ", column " + column + ": ";
}

// The value of one field as the column stores it, or an error text.
bool convert(const ColumnDef& c, bool required, const std::string& raw, int line, Param& out,
             std::string& error) {
  const std::string v = trimmed(raw);
  if (required && v.empty()) {
    error = where(line, c.name) + "empty, but the row cannot be stored without it";
    return false;
  }
  switch (c.kind) {
    case ColumnKind::Date: {
      if (v.empty()) {
        out = Param::null();
        return true;
      }
      std::optional<int32_t> day = parseIsoDate(v);
      if (v.size() != 10 || !day || *day <= 0) {
        error = where(line, c.name) + "'" + v + "' is not a date YYYY-MM-DD";
        return false;
      }
      out = Param::of(v);
      return true;
    }
    case ColumnKind::Real:
    case ColumnKind::Integer: {
      if (v.empty()) {
        out = Param::null();
        return true;
      }
      const bool whole = c.kind == ColumnKind::Integer;
      errno = 0;
      double d = std::strtod(v.c_str(), nullptr);
      if (!isNumber(v, whole) || !std::isfinite(d) || errno == ERANGE) {
        error = where(line, c.name) + "'" + v + "' is not " + (whole ? "a whole number" : "a number");
        return false;
      }
      if (whole) {
        errno = 0;
        long long n = std::strtoll(v.c_str(), nullptr, 10);
        if (errno == ERANGE) {
          error = where(line, c.name) + "'" + v + "' is out of range";
          return false;
        }
        out = Param::of(n);
      } else {
        out = Param::of(d);
      }
      return true;
    }
    case ColumnKind::Code: {
      // Codes compare with trailing blanks ignored; they are stored without
      // them, except one-character flags where a single blank is a value.
      const std::string code = c.width == 1 && !raw.empty() && blank(raw) ? std::string(" ") : clip(raw);
      if (c.width > 0 && characterCount(code) > static_cast<std::size_t>(c.width)) {
        error = where(line, c.name) + "'" + code + "' is longer than " + std::to_string(c.width) +
                " characters";
        return false;
      }
      out = Param::of(code);
      return true;
    }
    case ColumnKind::Text:
      if (c.width > 0 && characterCount(raw) > static_cast<std::size_t>(c.width)) {
        error = where(line, c.name) + "longer than " + std::to_string(c.width) + " characters";
        return false;
      }
      out = Param::of(raw);
      return true;
    case ColumnKind::Serial:
      break;
  }
  error = where(line, c.name) + "cannot be imported";
  return false;
}

}  // namespace

Status importCsv(Connection& db, const std::string& tableName, const std::string& text,
                 long& rows) {
  rows = 0;
  const TableSchema* table = findTable(trimmed(tableName));
  if (!table) {
    std::string names;
    for (const TableSchema& t : hostSchema()) names += (names.empty() ? "" : ", ") + t.name;
    return Status::error("unknown table '" + tableName + "'; the host tables are " + names);
  }
  std::vector<CsvRecord> records;
  std::string error;
  if (!parseCsv(text, records, error)) return Status::error(error);
  if (records.empty()) return Status::error("the file is empty: the first line must name the columns");

  // The header: known columns, each once, the required ones present.
  const CsvRecord& header = records.front();
  std::vector<const ColumnDef*> columns;
  for (const std::string& raw : header.fields) {
    const std::string name = trimmed(raw);
    const ColumnDef* c = findColumn(*table, name);
    if (!c)
      return Status::error("line " + std::to_string(header.line) + ": unknown column '" + name +
                           "' for table " + table->name);
    if (c->kind == ColumnKind::Serial)
      return Status::error("line " + std::to_string(header.line) + ": column " + c->name +
                           " is assigned by the database and cannot be imported");
    for (const ColumnDef* seen : columns)
      if (seen == c)
        return Status::error("line " + std::to_string(header.line) + ": column " + c->name +
                             " appears twice");
    columns.push_back(c);
  }
  auto isRequired = [&](const ColumnDef* c) {
    for (const std::string& k : table->required)
      if (k == c->name) return true;
    return false;
  };
  for (const std::string& k : table->required) {
    bool present = false;
    for (const ColumnDef* c : columns) present = present || c->name == k;
    if (!present)
      return Status::error("line " + std::to_string(header.line) + ": the key column " + k +
                           " of table " + table->name + " is missing");
  }

  // Every row is checked before anything is stored.
  std::vector<std::pair<int, std::vector<Param>>> values;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& rec = records[i];
    if (rec.fields.size() != columns.size())
      return Status::error("line " + std::to_string(rec.line) + ": " +
                           std::to_string(rec.fields.size()) + " fields, but the header names " +
                           std::to_string(columns.size()) + " columns");
    std::vector<Param> params;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      Param p;
      if (!convert(*columns[c], isRequired(columns[c]), rec.fields[c], rec.line, p, error))
        return Status::error(error);
      params.push_back(std::move(p));
    }
    values.emplace_back(rec.line, std::move(params));
  }

  std::string sql = "INSERT INTO " + table->name + " (";
  for (std::size_t c = 0; c < columns.size(); ++c) sql += (c ? ", " : "") + columns[c]->name;
  sql += ") VALUES (";
  for (std::size_t c = 0; c < columns.size(); ++c) sql += c ? ", ?" : "?";
  sql += ")";

  Status st = db.begin();
  if (!st.ok()) return st;
  for (const auto& [line, params] : values) {
    st = db.execute(sql, params);
    if (!st.ok()) {
      db.rollback();
      st.text = "line " + std::to_string(line) + ": " + st.text + "; nothing was imported";
      return st;
    }
  }
  st = db.commit();
  if (!st.ok()) {
    db.rollback();
    return st;
  }
  rows = static_cast<long>(values.size());
  return Status::success();
}

namespace {

struct ImportOptions {
  std::string db, table, file;
};

int importCommand(const ImportOptions& o) {
  std::ifstream in(o.file, std::ios::binary);
  if (!in) return fail("cannot read the file " + o.file + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  std::unique_ptr<Connection> db = openHostDatabase(o.db, Lang::english());
  if (!db) return kExitUsage;
  Status st;
  long rows = 0;
  st = importCsv(*db, o.table, text.str(), rows);
  if (!st.ok()) return fail(o.file + ": " + st.text);
  std::cout << "imported " << rows << (rows == 1 ? " row" : " rows") << " into "
            << upper(trimmed(o.table)) << "\n";
  return kExitOk;
}

}  // namespace

void addImportCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<ImportOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import", "load a CSV file (header row = column names) into a host table");
  cmd->add_option("--db", o->db, "SQLite file or PostgreSQL connection string")->required();
  cmd->add_option("--table", o->table, "host table (EMP, ACU, PAR, ...)")->required();
  cmd->add_option("file", o->file, "the CSV file")->required();
  cmd->callback([o, &action] { action = [o] { return importCommand(*o); }; });
}

}  // namespace srfs4::app
