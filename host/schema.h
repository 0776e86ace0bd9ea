// What the host tables hold, column by column: the kind of each value (for
// the schema, import and the backends) and the columns that identify a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/connection.h"

namespace srfs4 {

enum class ColumnKind {
  Text,     // free text (names, values, log lines)
  Code,     // fixed-length code or flag: compared with trailing blanks ignored
  Date,     // YYYY-MM-DD text in SQLite, DATE in PostgreSQL; NULL or "" = no date
  Real,     // REAL / DOUBLE PRECISION
  Integer,  // whole number
  Serial,   // the growing ID of the log tables, assigned by the database
};

struct ColumnDef {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  int width = 0;  // the host's width of a code or text (0 = not fixed)
};

struct TableSchema {
  std::string name;
  std::vector<ColumnDef> columns;  // key first
  std::vector<std::string> key;    // primary key columns (empty = none)
  // Columns a row cannot be stored without (the key, or what names the row
  // when the table has no key).
  std::vector<std::string> required;
};

// Every host table with its columns' kinds, in the order of hostTables().
const std::vector<TableSchema>& hostSchema();

// The table by name (case-insensitive), or nullptr.
const TableSchema* findTable(std::string_view name);

// The column of a table by name (case-insensitive), or nullptr.
const ColumnDef* findColumn(const TableSchema& table, std::string_view column);

// The SQL type of a column in a backend ("sqlite" or "postgresql"), as the
// host tables declare it (a serial column: its growing key).
std::string columnType(const std::string& backend, const ColumnDef& column);

// The DDL that creates every table and index for a backend ("sqlite" or
// "postgresql"); each statement uses IF NOT EXISTS.
std::vector<std::string> schemaStatements(const std::string& backend);

}  // namespace srfs4
