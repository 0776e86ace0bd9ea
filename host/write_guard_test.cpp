// The write guard of simulated runs: only the host's log-line inserts pass;
// every other write is held back and answered as done.
#include "host/write_guard.h"

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace srfs4 {
namespace {

TEST(WriteGuard, OnlyTheHostsLogLinesPass) {
  struct Case {
    const char* sql;
    bool passes;
  } cases[] = {
      {"INSERT INTO RRU (LINEA) VALUES (?)", true},
      {"insert  into rrui(LINEA)   values ( ? );", true},
      {"INSERT INTO RRU (LINEA) VALUES (?); DELETE FROM EMP", false},
      {"INSERT INTO RRU (LINEA) SELECT APELLIDOS FROM EMP", false},
      {"INSERT INTO RRUX (LINEA) VALUES (?)", false},
      {"UPDATE EMP SET PORC_RET = ?, PROCEDIMTO = ? WHERE EMPLEADO = ?", false},
      {"INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES (?, ?, ?, ?)", false},
      {"DELETE FROM RRU", false},
  };
  for (const Case& c : cases) EXPECT_EQ(addsLogLine(c.sql), c.passes) << c.sql;
}

TEST(WriteGuard, HeldBackWritesLookDoneAndChangeNothing) {
  testing::Fixture fx;
  fx.basicPolicy();
  testing::Fixture::Employee e;
  e.code = "E1";
  e.percent = 8.5;
  fx.employee(e);
  LogOnlyConnection guard(fx.db());
  ASSERT_TRUE(guard.begin().ok());
  EXPECT_TRUE(guard
                  .execute("UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?",
                           {Param::of(1.0), Param::of("E1")})
                  .ok());
  EXPECT_EQ(guard.changes(), 1) << "as the real update would answer";
  EXPECT_TRUE(guard.execute("INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("una linea")}).ok());
  EXPECT_TRUE(guard.executeScript("DROP TABLE EMP").ok());
  ASSERT_TRUE(guard.commit().ok());
  EXPECT_EQ(guard.heldBack(), 2);
  EXPECT_EQ(fx.percentOf("E1"), 8.5);
  EXPECT_EQ(fx.logLines().back(), "una linea");
}

}  // namespace
}  // namespace srfs4
