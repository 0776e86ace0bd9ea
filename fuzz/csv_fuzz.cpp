// Fuzz target: CSV import into a host table of an in-memory database.
//
// Input: the first byte picks the table, the rest is the CSV text.
// Properties: no crash, no sanitizer report; the file is stored whole or not
// at all (the table grows by exactly the rows reported, or not at all); every
// stored REAL is finite and every stored date is a real YYYY-MM-DD date.
#include <cstdint>
#include <string>
#include <vector>

#include "importing/import.h"
#include "core/daynum.h"
#include "core/text.h"
#include "fuzz/check.h"
#include "host/connection.h"
#include "host/schema.h"

namespace {

using namespace srfs4;
using srfs4::fuzz::shown;

long long count(Connection& db, const std::string& table) {
  Status st;
  auto cur = db.select("SELECT COUNT(*) FROM " + table, {}, st);
  FUZZ_CHECK(cur && cur->next(st), st.text);
  return static_cast<long long>(cur->real(0));
}

void storedValuesSound(Connection& db, const TableSchema& t, const std::string& what) {
  for (const ColumnDef& c : t.columns) {
    if (c.kind != ColumnKind::Real && c.kind != ColumnKind::Date) continue;
    Status st;
    auto cur = db.select("SELECT " + c.name + ", typeof(" + c.name + ") FROM " + t.name, {}, st);
    FUZZ_CHECK(cur != nullptr, st.text);
    while (cur->next(st)) {
      if (cur->isNull(0)) continue;
      const std::string type = cur->text(1);
      if (c.kind == ColumnKind::Real) {
        FUZZ_CHECK(type == "real" || type == "integer", what + " " + c.name + " " + type);
        // real() would hide a non-finite value; read the text SQLite keeps.
        const std::string shownValue = cur->text(0);
        FUZZ_CHECK(shownValue.find("Inf") == std::string::npos &&
                       shownValue.find("NaN") == std::string::npos,
                   what + " " + c.name + " " + shownValue);
      } else {
        const std::optional<int32_t> day = parseIsoDate(cur->text(0));
        FUZZ_CHECK(day && *day > 0, what + " " + c.name + " " + shown(cur->text(0)));
      }
    }
    FUZZ_CHECK(st.ok(), st.text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const std::vector<TableSchema>& schema = hostSchema();
  const TableSchema& table = schema[data[0] % schema.size()];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string what = table.name + " " + shown(text.substr(0, 200));

  // The parser alone (separator found from the first line, as import
  // finds it): records in line order.
  std::vector<app::CsvRecord> records;
  std::string error;
  if (app::parseCsv(text, records, error)) {
    int last = 0;
    for (const app::CsvRecord& rec : records) {
      FUZZ_CHECK(rec.line > last && !rec.fields.empty(), what);
      last = rec.line;
    }
  } else {
    FUZZ_CHECK(!error.empty(), what);
  }

  Status st;
  std::unique_ptr<Connection> db = openDatabase(":memory:", true, st);
  FUZZ_CHECK(db != nullptr, st.text);
  st = createSchema(*db);
  FUZZ_CHECK(st.ok(), st.text);

  // Twice: the second import of the same rows may collide with the first on
  // a key, and must then store nothing.
  for (int round = 0; round < 2; ++round) {
    const long long before = count(*db, table.name);
    long rows = -1;
    st = app::importCsv(*db, table.name, text, rows);
    const long long after = count(*db, table.name);
    if (st.ok()) {
      FUZZ_CHECK(rows >= 0 && after == before + rows, what);
      // A UTF-16 file is converted first: its records are not the raw text's.
      const bool utf16 = text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0;
      FUZZ_CHECK(utf16 || static_cast<std::size_t>(rows) + 1 == records.size(), what);
    } else {
      FUZZ_CHECK(!st.text.empty() && after == before && rows == 0, what + " " + st.text);
    }
    FUZZ_CHECK(!db->inTransaction(), what);
  }
  storedValuesSound(*db, table, what);
  return 0;
}
