// Fuzz target: the check of outside SQL text. The employee filter is joined
// to the selection as the employee pass builds it, a whole statement is set
// on a table, or a list of employee codes becomes a filter through the SQL
// literal of the host.
//
// Input: the first byte picks the way, the rest is the text.
// Properties: no crash, no sanitizer report; whatever the text, no table,
// row or schema object of the database changes; a refused text leaves an
// error text; a list of codes is always accepted and selects only those codes.
#include <cstdint>
#include <set>
#include <string>

#include "cli/run_command.h"
#include "core/run.h"
#include "core/text.h"
#include "fuzz/check.h"
#include "host/connection.h"
#include "host/host.h"
#include "host/schema.h"
#include "pass/pass.h"
#include "run/run_settings.h"

namespace {

using namespace srfs4;
using srfs4::fuzz::shown;

constexpr int kMaxRows = 2000;

// Everything the database holds, as one text.
std::string contents(Connection& db) {
  std::string out;
  Status st;
  auto cur = db.select("SELECT type, name, sql FROM sqlite_master ORDER BY type, name", {}, st);
  FUZZ_CHECK(cur != nullptr, st.text);
  while (cur->next(st)) out += cur->text(0) + "|" + cur->text(1) + "|" + cur->text(2) + "\n";
  for (const TableSchema& t : hostSchema()) {
    auto rows = db.select("SELECT * FROM " + t.name, {}, st);
    FUZZ_CHECK(rows != nullptr, st.text);
    while (rows->next(st)) {
      for (int c = 0; c < rows->columns(); ++c) out += rows->text(c) + "|";
      out += "\n";
    }
  }
  return out;
}

void fill(Connection& db) {
  const char* statements[] = {
      "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
      "ESTADO, IND_P_LIQ) VALUES ('E1', 'PEREZ', 'ANA', '2020-01-01', '2', 4.5, ' ', '1')",
      "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
      "ESTADO, IND_P_LIQ) VALUES ('O''BRIEN', 'O''BRIEN', 'JOHN', '2019-05-01', '2', 0, ' ', '1')",
      "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
      "ESTADO, IND_P_LIQ) VALUES ('E%3;', 'X', 'Y', '2021-02-03', '1', 10, ' ', '1')",
      "INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) VALUES ('E1', '2010-01-01', "
      "'2015-01-01')",
      "INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('RT01', 'RetDebug', '1')",
      "INSERT INTO RRU (LINEA) VALUES ('a line')",
  };
  for (const char* s : statements) {
    Status st = db.execute(s);
    FUZZ_CHECK(st.ok(), st.text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int way = data[0] % 3;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string what = std::to_string(way) + " " + shown(text.substr(0, 300));

  Status st;
  std::unique_ptr<Connection> db = openDatabase(":memory:", true, st);
  FUZZ_CHECK(db != nullptr, st.text);
  st = createSchema(*db);
  FUZZ_CHECK(st.ok(), st.text);
  fill(*db);
  const std::string before = contents(*db);

  Run r;
  r.db = db.get();
  attachHost(r);

  std::set<std::string> wanted;
  std::string statement;
  Table table = Table::EMP;
  if (way == 0) {
    r.GLO.FILTRADO = text;
    statement = clip(selectionText(r));
  } else if (way == 1) {
    statement = text;
    table = Table::EMR;
  } else {
    std::vector<std::string> codes = app::splitEmployees(text);
    if (codes.empty()) return 0;
    // The SQL literal leaves out NUL characters (they would end the text).
    for (const std::string& c : codes) {
      std::string code;
      for (char ch : clip(c))
        if (ch != '\0') code.push_back(ch);
      wanted.insert(clip(code));
    }
    r.GLO.FILTRADO = srfs4::employeeFilter(r, codes);
    statement = clip(selectionText(r));
  }

  setSql(r, table, statement);
  const bool accepted = r.err.ok();
  const std::string refusal = r.err.text;
  int rows = 0;
  while (rows < kMaxRows && fetchNext(r, table)) {
    if (way == 2) FUZZ_CHECK(wanted.count(clip(r.EMP.EMPLEADO)) == 1, what + " " + r.EMP.EMPLEADO);
    ++rows;
  }
  if (way == 2) FUZZ_CHECK(accepted, what + " " + refusal + " in " + shown(statement));
  if (!accepted) FUZZ_CHECK(!r.err.text.empty(), what);
  FUZZ_CHECK(!db->inTransaction(), what);
  FUZZ_CHECK(contents(*db) == before, what);
  return 0;
}
