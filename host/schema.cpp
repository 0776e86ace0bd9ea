// The host tables: their columns (key first), the DDL of both dialects, the
// check that a database holds them, and the choice of backend when a
// database is opened.
#include "host/schema.h"

#include <algorithm>

#include "core/text.h"
#include "host/pg_connection.h"
#include "host/sqlite_connection.h"

namespace srfs4 {
namespace {

using K = ColumnKind;

// Each entry lists the table name, its columns, its primary key and its required columns, in that
// order. Entry order is the order in which tables are created and checked. Spell names in upper
// case and repeat key names exactly as in the column list: isKey compares byte for byte, and
// checkSchema looks for the exact table name among the upper-case names the SQLite connection
// reports.
std::vector<TableSchema> buildSchema() {
  // A width left at 0 means no fixed width; in PostgreSQL such a code becomes VARCHAR(60).
  auto code = [](const char* n, int w = 0) { return ColumnDef{n, K::Code, w}; };
  auto text = [](const char* n, int w = 0) { return ColumnDef{n, K::Text, w}; };
  auto date = [](const char* n) { return ColumnDef{n, K::Date, 0}; };
  auto real = [](const char* n) { return ColumnDef{n, K::Real, 0}; };
  auto integer = [](const char* n) { return ColumnDef{n, K::Integer, 0}; };
  auto serial = [](const char* n) { return ColumnDef{n, K::Serial, 0}; };
  return {
      {"EMP",
       {code("EMPLEADO", 20), text("APELLIDOS"), text("NOMBRES"), date("F_ANTIGUEDAD"),
        code("PROCEDIMTO", 1), real("PORC_RET"), code("TIPO_NOMINA", 5), code("CLAVE_ACUM"),
        code("COD_AUX", 20), code("REL_LABORAL"), real("FACT_PREST"), code("ESTADO", 1),
        code("IND_P_LIQ", 1)},
       {"EMPLEADO"},
       {"EMPLEADO"}},
      {"EMR", {code("EMPLEADO", 20), date("F_ANTIGUEDAD"), date("F_RETIRO")}, {}, {"EMPLEADO"}},
      {"EMV",
       {code("EMPLEADO", 20), code("VARIABLE", 35), text("VALOR", 255), code("COD_AUX", 20)},
       {"EMPLEADO", "VARIABLE"},
       {"EMPLEADO", "VARIABLE"}},
      {"PRF",
       {code("CLASE_TIMP"), integer("VRB_SLD"), integer("N_VAR_TRAB"), real("PRC_OBL"),
        real("EXN_SEM")},
       {},
       {}},
      {"CPT", {code("CONCEPTO"), text("NOMBRE")}, {"CONCEPTO"}, {"CONCEPTO"}},
      {"TNM", {code("TIPO_NOMINA", 5), text("NOMBRE")}, {"TIPO_NOMINA"}, {"TIPO_NOMINA"}},
      {"TIM",
       {code("CLASE"), real("DESDE"), real("HASTA"), real("TARIFA"), real("DESCUENTO"),
        real("ADICION")},
       {},
       {"CLASE", "DESDE"}},
      {"VSY",
       {real("SAL_MIN_LEGA"), real("SAL_MIN_EMPR"), real("SAL_MIN_CONV"), real("PORC_SAL_INT"),
        code("REL_SALIN"), text("EMPRESA")},
       {},
       {}},
      {"RRU", {serial("ID"), text("LINEA", 1500)}, {"ID"}, {"LINEA"}},
      {"RRUI", {serial("ID"), text("LINEA", 1500)}, {"ID"}, {"LINEA"}},
      {"PAR",
       {code("CONCEPTO"), code("NOMBRE"), text("VALOR")},
       {"CONCEPTO", "NOMBRE"},
       {"CONCEPTO", "NOMBRE"}},
      {"ESSO",
       {code("TABLA"), code("CLAVE"), real("VALOR")},
       {"TABLA", "CLAVE"},
       {"TABLA", "CLAVE"}},
      {"AGR",
       {code("AGRUPACION"), code("CONCEPTO"), real("FACTOR")},
       {"AGRUPACION", "CONCEPTO"},
       {"AGRUPACION", "CONCEPTO"}},
      {"ACU",
       {code("EMPLEADO", 20), code("CONCEPTO"), date("FECHA"), real("VALOR")},
       {},
       {"EMPLEADO", "CONCEPTO", "FECHA"}},
      {"AUS",
       {code("EMPLEADO", 20), code("CONCEPTO"), date("F_INICIO"), date("F_FIN"), real("DIAS"),
        code("TIPO")},
       {},
       {"EMPLEADO", "CONCEPTO", "F_INICIO"}},
      {"VTR",
       {code("EMPLEADO", 20), integer("NUMERO"), real("VALOR")},
       {"EMPLEADO", "NUMERO"},
       {"EMPLEADO", "NUMERO"}},
  };
}

// Case-sensitive, unlike findColumn; a key name spelled in another case would lose its NOT NULL.
bool isKey(const TableSchema& t, const std::string& column) {
  return std::find(t.key.begin(), t.key.end(), column) != t.key.end();
}

// Widths play no part here, since SQLite does not enforce a declared text length.
std::string sqliteType(const TableSchema& t, const ColumnDef& c) {
  switch (c.kind) {
    case K::Code:
      // The collation carries over to the primary key index, so 'A1' and 'A1  ' are the same key
      // and cannot both be stored.
      return "TEXT COLLATE RTRIM";  // trailing blanks do not count
    case K::Text:
      return "TEXT";
    case K::Date:
      return "TEXT";  // YYYY-MM-DD
    case K::Real:
      return "REAL";
    case K::Integer:
      return "INTEGER";
    case K::Serial:
      // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the
      // key clause has to be part of the type.
      return "INTEGER PRIMARY KEY AUTOINCREMENT";
  }
  return "TEXT";
}

std::string postgresType(const TableSchema& t, const ColumnDef& c) {
  switch (c.kind) {
    // Fixed-width codes (the employee code, the flags, ...) are CHAR(n):
    // trailing blanks do not count when they are compared, as in SQLite
    // (COLLATE RTRIM), so that a code stored padded by another program is
    // still found by its clipped key; a blank and an empty flag compare equal.
    case K::Code:
      // EMPLEADO with width 20 gives CHAR(20); CONCEPTO with width 0 gives VARCHAR(60), which
      // rejects longer values.
      return c.width ? "CHAR(" + std::to_string(c.width) + ")" : "VARCHAR(60)";
    case K::Text:
      return c.width ? "VARCHAR(" + std::to_string(c.width) + ")" : "TEXT";
    case K::Date:
      return "DATE";
    case K::Real:
      return "DOUBLE PRECISION";
    case K::Integer:
      return "INTEGER";
    case K::Serial:
      return "BIGSERIAL PRIMARY KEY";
  }
  return "TEXT";
}

}  // namespace

// The type depends on the column alone, so an empty table is passed. Any backend name other than
// exactly "postgresql" gets the SQLite type.
std::string columnType(const std::string& backend, const ColumnDef& column) {
  static const TableSchema none;
  return backend == "postgresql" ? postgresType(none, column) : sqliteType(none, column);
}

const std::vector<TableSchema>& hostSchema() {
  // Built once, on first use. findTable and findColumn hand out pointers into this vector, which
  // stay valid because it is never modified afterwards.
  static const std::vector<TableSchema> schema = buildSchema();  // immutable after start
  return schema;
}

// Derived from hostSchema() rather than written out again, so names and order cannot drift apart
// between the two lists.
const std::vector<TableDef>& hostTables() {
  static const std::vector<TableDef> tables = [] {
    std::vector<TableDef> out;
    for (const TableSchema& t : hostSchema()) {
      TableDef d{t.name, {}};
      for (const ColumnDef& c : t.columns) d.columns.push_back(c.name);
      out.push_back(std::move(d));
    }
    return out;
  }();
  return tables;
}

const TableSchema* findTable(std::string_view name) {
  for (const TableSchema& t : hostSchema())
    if (sameTextUpper(t.name, name)) return &t;
  return nullptr;
}

// The result points into the given table, so it must not outlive that table.
const ColumnDef* findColumn(const TableSchema& table, std::string_view column) {
  for (const ColumnDef& c : table.columns)
    if (sameTextUpper(c.name, column)) return &c;
  return nullptr;
}

// One statement per table, then the indexes, which need their tables to exist. A table that is
// already there is left as it is, even if its columns differ; checkSchema is what notices a
// missing column.
std::vector<std::string> schemaStatements(const std::string& backend) {
  const bool pg = backend == "postgresql";
  std::vector<std::string> out;
  for (const TableSchema& t : hostSchema()) {
    std::string ddl = "CREATE TABLE IF NOT EXISTS " + t.name + " (";
    bool first = true;
    for (const ColumnDef& c : t.columns) {
      if (!first) ddl += ", ";
      first = false;
      ddl += c.name + " " + (pg ? postgresType(t, c) : sqliteType(t, c));
      // SQLite allows NULL in a primary key that is not an INTEGER one, so the rule is spelled
      // out. A serial column already carries its own key clause.
      if (isKey(t, c.name) && c.kind != K::Serial) ddl += " NOT NULL";
      // Defaults where a missing value would silently change the run: a
      // concept's factor is 1; an employee loaded without a state is active
      // (one blank) and not excluded by IND_P_LIQ.
      if (t.name == "AGR" && c.name == "FACTOR") ddl += " DEFAULT 1";
      if (t.name == "EMP" && c.name == "ESTADO") ddl += " DEFAULT ' '";
      if (t.name == "EMP" && c.name == "IND_P_LIQ") ddl += " DEFAULT '1'";
    }
    // The size test comes first because key[0] does not exist for a table without a key. The key
    // must name a real column, as the result of findColumn is dereferenced unchecked.
    bool serialKey = t.key.size() == 1 && findColumn(t, t.key[0])->kind == K::Serial;
    // A serial key was declared with its column type, and a second PRIMARY KEY clause would be
    // refused. For EMV this adds ", PRIMARY KEY (EMPLEADO, VARIABLE)".
    if (!t.key.empty() && !serialKey) {
      ddl += ", PRIMARY KEY (";
      for (std::size_t i = 0; i < t.key.size(); ++i) ddl += (i ? ", " : "") + t.key[i];
      ddl += ")";
    }
    ddl += ")";
    out.push_back(ddl);
  }
  // ACU, EMR and AUS have no primary key, hence no index of their own; without these, finding one
  // employee's rows would scan the whole table.
  out.push_back("CREATE INDEX IF NOT EXISTS ACU_EMPLEADO_FECHA ON ACU (EMPLEADO, FECHA)");
  // The configuration check probes each month of a period for payroll rows.
  out.push_back("CREATE INDEX IF NOT EXISTS ACU_FECHA ON ACU (FECHA)");
  out.push_back("CREATE INDEX IF NOT EXISTS EMR_EMPLEADO ON EMR (EMPLEADO)");
  out.push_back("CREATE INDEX IF NOT EXISTS AUS_EMPLEADO ON AUS (EMPLEADO)");
  return out;
}

// All statements succeed or none stays when the transaction is opened here. Inside a caller's
// transaction nothing is committed or rolled back, so after a failure the caller must decide.
Status createSchema(Connection& db, const Lang& lang) {
  const bool ownTransaction = !db.inTransaction();
  if (ownTransaction) {
    Status st = db.begin();
    if (!st.ok()) return st;
  }
  for (const std::string& ddl : schemaStatements(db.backend())) {
    Status st = db.executeScript(ddl);
    if (!st.ok()) {
      if (ownTransaction) db.rollback();
      // Only the text is replaced; the error number from the database is kept.
      st.text = trf(lang, "cannot create the host tables in {}: {}", db.describeIn(lang), st.text);
      return st;
    }
  }
  return ownTransaction ? db.commit() : Status::success();
}

// Compares table and column names only, not types, keys or indexes, and tolerates extra columns.
// It stops at the first difference, in schema order.
Status checkSchema(Connection& db, const Lang& lang) {
  Status st;
  std::vector<std::string> present = db.tables(st);
  if (!st.ok()) return st;
  // The columns of every table, asked of a server far away together.
  auto columnsOf = [](const TableSchema& t) { return "SELECT * FROM " + t.name + " WHERE 1 = 0"; };
  // Absent tables are left out, since selecting from one would fail; the loop below reports them
  // by name.
  std::vector<Connection::FixedSelect> all;
  for (const TableSchema& t : hostSchema())
    if (std::find(present.begin(), present.end(), t.name) != present.end())
      all.push_back({columnsOf(t), {}});
  // Announced and executed selections both get their text from columnsOf, which keeps them
  // identical.
  db.expectFixed(all);
  for (const TableSchema& t : hostSchema()) {
    if (std::find(present.begin(), present.end(), t.name) == present.end())
      return Status::error(
          trf(lang, "{} has no table {}; create the host tables with: srfs4 init --db DB",
              db.describeIn(lang), t.name),
          2, t.name);
    // The condition is never true, so no row is read, yet the cursor still knows the column names.
    auto cur = db.selectFixed(columnsOf(t), {}, st);
    if (!cur) return st;
    for (const ColumnDef& c : t.columns) {
      if (cur->find(c.name) < 0)
        return Status::error(
            trf(lang, "{}: table {} has no column {}; it was not created by srfs4 init",
                db.describeIn(lang), t.name, c.name),
            2, t.name);
    }
  }
  return Status::success();
}

std::unique_ptr<Connection> openDatabase(const std::string& db, bool create, Status& st,
                                         const Lang& lang) {
  // Tested first, because anything that is not a PostgreSQL connection string is taken as a file
  // path. The create flag matters only for SQLite.
  if (isPostgresConnectionString(db)) return openPostgres(db, st, lang);
  return openSqlite(db, create, st, lang);
}

// Returns the first match, ignoring case, or -1. Each call walks the columns again, so look an
// index up once before a loop over rows.
int Cursor::find(std::string_view column) const {
  const int n = columns();
  for (int i = 0; i < n; ++i)
    if (sameTextUpper(name(i), column)) return i;
  return -1;
}

}  // namespace srfs4
