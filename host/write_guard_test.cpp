// The write guard of simulated runs: only the host's log-line inserts pass;
// every other write is held back and answered as done.
#include "host/write_guard.h"

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace srfs4 {
namespace {

// The second row passes because squeezed() drops white space and closing semicolons and
// upper-cases the rest. The third keeps its inner semicolon and DELETE, so the whole-text
// comparison fails.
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
  // Differs from the 1.0 the update below carries, so the final check can tell a held write from a
  // stored one.
  e.percent = 8.5;
  fx.employee(e);
  LogOnlyConnection guard(fx.db());
  ASSERT_TRUE(guard.begin().ok());
  EXPECT_TRUE(guard
                  .execute("UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?",
                           {Param::of(1.0), Param::of("E1")})
                  .ok());
  // Must be asked before the log line goes through: that insert clears lastHeld_, and changes()
  // would then ask the inner connection.
  EXPECT_EQ(guard.changes(), 1) << "as the real update would answer";
  EXPECT_TRUE(guard.execute("INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("una linea")}).ok());
  // A script is held whatever its text says, so EMP is still there to be read below.
  EXPECT_TRUE(guard.executeScript("DROP TABLE EMP").ok());
  ASSERT_TRUE(guard.commit().ok());
  // The update and the script count; the log line does not.
  EXPECT_EQ(guard.heldBack(), 2);
  EXPECT_EQ(fx.percentOf("E1"), 8.5);
  EXPECT_EQ(fx.logLines().back(), "una linea");
}

// A batch through the guard: its log lines are added together, the other
// writes held; a log line that fails ends the batch there, as in a real run.
TEST(WriteGuard, ABatchAddsItsLinesAndStopsAtAFailedOne) {
  // Log lines whose text is "falla" are refused, as a full log would.
  class RefusingLines : public ForwardingConnection {
   public:
    using ForwardingConnection::ForwardingConnection;
    Status execute(const std::string& sql, const std::vector<Param>& params) override {
      // The empty check comes first because params[0] needs an element.
      if (!params.empty() && params[0].text == "falla") return Status::error("log lleno", 28);
      return ForwardingConnection::execute(sql, params);
    }
  };
  const Write update{
      "UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?", {Param::of(1.0), Param::of("E1")}, true};
  auto line = [](const char* text) {
    return Write{"INSERT INTO RRU (LINEA) VALUES (?)", {Param::of(text)}, false};
  };
  // `results` counts the answers up to and including a failed line; `heldBack` counts only the
  // held writes before that point.
  struct Case {
    const char* id;
    std::vector<Write> writes;
    std::size_t results;
    bool lastOk;
    long heldBack;
    std::vector<std::string> stored;
  } cases[] = {
      {"all through",
       {line("a"), update, line("b"), update, line("c")},
       5,
       true,
       2,
       {"a", "b", "c"}},
      {"a line fails after an update",
       {line("a"), update, line("falla"), update, line("c")},
       3,
       false,
       1,
       {"a"}},
      {"only held writes", {update, update}, 2, true, 2, {}},
  };
  for (const Case& c : cases) {
    // A new database for each case, since the whole log is compared at the end.
    testing::Fixture fx;
    RefusingLines refusing(fx.db());
    LogOnlyConnection guard(refusing);
    ASSERT_TRUE(guard.begin().ok()) << c.id;
    // In the second case the lines stand at places 0, 2 and 4. The inner batch stops after two
    // answers, so the results end at 2 + 1 = 3 and the later update is never counted as held.
    std::vector<WriteResult> res = guard.executeBatch(c.writes);
    // Stops here on a wrong size, before back() could be called on an empty vector.
    ASSERT_EQ(res.size(), c.results) << c.id;
    EXPECT_EQ(res.back().status.ok(), c.lastOk) << c.id;
    for (std::size_t i = 0; i + 1 < res.size(); ++i) EXPECT_TRUE(res[i].status.ok()) << c.id;
    ASSERT_TRUE(guard.commit().ok()) << c.id;
    EXPECT_EQ(guard.heldBack(), c.heldBack) << c.id;
    // The commit after a failed line still keeps "a", the line stored before it.
    EXPECT_EQ(fx.logLines(), c.stored) << c.id;
  }
}

}  // namespace
}  // namespace srfs4
