// Fuzz target: a policy parameter with any text as its value, read through
// the host library in every form the pass uses (text of a width, REAL, LONG,
// SHORT, exact hundredths), for the run's concept and for the default
// concept "*".
//
// Properties: no crash, no sanitizer report, every REAL finite, the whole
// numbers in their ranges, texts exactly their width.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run.h"
#include "core/text.h"
#include "fuzz/check.h"
#include "host/connection.h"
#include "host/host.h"
#include "step/parameters.h"

namespace {

using namespace srfs4;
using srfs4::fuzz::shown;

void readAll(Run& r, std::string_view name, const std::string& what) {
  for (Form form : {Form::A, Form::B}) {
    for (std::size_t width : {1, 4, 5, 20, 35}) {
      const std::string t = parameterText(r, name, width, form);
      FUZZ_CHECK(characterCount(t) == width, what);
    }
    const double real = parameterReal(r, name, form);
    FUZZ_FINITE(real, what);
    const int32_t whole = parameterLong(r, name, form);
    (void)whole;
    const int s = parameterShort(r, name, form);
    FUZZ_CHECK(s >= -32768 && s <= 32767, what);
    FUZZ_FINITE(parameterDiv100(r, name, form), what);
    FUZZ_FINITE(parameterTimes100(r, name, form), what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  const std::string value(reinterpret_cast<const char*>(data), size);

  Status st;
  std::unique_ptr<Connection> db = openDatabase(":memory:", true, st);
  FUZZ_CHECK(db != nullptr, st.text);
  st = createSchema(*db);
  FUZZ_CHECK(st.ok(), st.text);
  // The same text under the run's concept, under "*", and as a name.
  st = db->execute("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('RT01', 'RetVal', ?)",
                   {Param::of(value)});
  FUZZ_CHECK(st.ok(), st.text);
  st = db->execute("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('*', 'RetDef', ?)",
                   {Param::of(value)});
  FUZZ_CHECK(st.ok(), st.text);
  st = db->execute("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('RT01', ?, '7')",
                   {Param::of(value)});
  FUZZ_CHECK(st.ok(), st.text);

  Run r;
  r.db = db.get();
  attachHost(r);
  r.CPT.Concepto = "RT01";
  r.GLO.TAB_C = fixed("     RT01", 9);

  const std::string what = shown(value);
  readAll(r, "RetVal", what);
  readAll(r, "RetDef", what);
  readAll(r, value, what);
  readAll(r, "RetMissing", what);
  return 0;
}
