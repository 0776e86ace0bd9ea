// Writes sent as a batch: which statements become one insert of many rows,
// and, on both backends, that a batch stops exactly at its first failing
// write with the writes before it stored, the rest not run, and the
// transaction still usable.
#include "host/write_batch.h"

#include <gtest/gtest.h>
#include <limits>

#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

// The scan after " VALUES (" accepts only question marks, commas and blanks up to the closing
// bracket, which must be the statement's last character. So 'x' fails at its quote, RETURNING and
// ON CONFLICT because text follows the bracket, and INSERT ... SELECT for want of a VALUES row.
TEST(WriteBatch, OnlyOneRowOfBoundValuesIsRepeated) {
  struct Case {
    const char* sql;
    bool plain;
  } cases[] = {
      {"INSERT INTO RRU (LINEA) VALUES (?)", true},
      {"INSERT INTO T (A, B) VALUES (?, ?)", true},
      {"INSERT INTO T (A, B) VALUES (?, 'x')", false},
      {"INSERT INTO EMV (A) VALUES (?) ON CONFLICT (A) DO UPDATE SET A = excluded.A", false},
      {"INSERT INTO T (A) VALUES (?) RETURNING A", false},
      {"INSERT INTO T (A) SELECT ?", false},
      {"UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainInsert(c.sql), c.plain) << c.sql;
  // The text already holds the first row, so three rows mean two more copies of it.
  EXPECT_EQ(manyRowInsert("INSERT INTO T (A, B) VALUES (?, ?)", 3),
            "INSERT INTO T (A, B) VALUES (?, ?), (?, ?), (?, ?)");
  struct Upsert {
    const char* sql;
    // False when a placeholder follows the row: each write would bring its own value for it, but a
    // statement of many rows holds it once.
    bool upsert;
  } upserts[] = {
      {"INSERT INTO EMV (A, B) VALUES (?, ?) ON CONFLICT (A) DO UPDATE SET B = excluded.B", true},
      {"INSERT INTO EMV (A, B) VALUES (?, ?) ON CONFLICT (A) DO UPDATE SET B = ?", false},
      {"INSERT INTO EMV (A) VALUES (?) RETURNING A", false},
      {"INSERT INTO EMV (A) VALUES (?)", false},
  };
  for (const Upsert& u : upserts) EXPECT_EQ(isUpsert(u.sql), u.upsert) << u.sql;
  EXPECT_EQ(manyRowInsert("INSERT INTO T (A) VALUES (?) ON CONFLICT (A) DO NOTHING", 2),
            "INSERT INTO T (A) VALUES (?), (?) ON CONFLICT (A) DO NOTHING");
}

// Expected groups list indexes into the batch and stand in the order of their first write, so {2,
// 4} comes before {3}: write 4 joined a group opened earlier.
TEST(WriteBatch, GroupsTheInsertsOfOneStatementWithinTheLimits) {
  const Write line{"INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("x")}, false};
  const Write progress{"INSERT INTO RRUI (LINEA) VALUES (?)", {Param::of("p")}, false};
  const Write two{"INSERT INTO T (A, B) VALUES (?, ?)", {Param::of(1), Param::of(2)}, false};
  // A write that must change a row gets a group of its own. It names EMP only, so the open groups
  // of other tables stay open across it.
  const Write update{"UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?", {}, true};
  // Names T as a whole word in its subquery, which closes T's open group: a row added later must
  // not move ahead of this read.
  const Write readsT{"UPDATE EMP SET PORC_RET = (SELECT MAX(A) FROM T)", {}, false};
  const Write otherIntoT{"INSERT INTO T (B, A) VALUES (?, ?)", {Param::of(1), Param::of(2)}, false};
  using Groups = std::vector<std::vector<std::size_t>>;
  struct Case {
    const char* id;
    std::vector<Write> writes;
    // Both limits hold at once. At two values a row and maxParams 6, a fourth row would need 8, so
    // five rows split into three and two.
    std::size_t maxRows, maxParams;
    Groups groups;
  } cases[] = {
      {"lines across updates and another table's lines",
       {progress, line, update, line, progress, line},
       100,
       1000,
       {{0, 4}, {1, 3, 5}, {2}}},
      {"at most two rows each", {line, line, line, update, line}, 2, 1000, {{0, 1}, {2, 4}, {3}}},
      {"at most 6 bound values", {two, two, two, two, two}, 100, 6, {{0, 1, 2}, {3, 4}}},
      {"a write that names the table keeps the rows after it apart",
       {two, readsT, two, line, two},
       100,
       1000,
       {{0}, {1}, {2, 4}, {3}}},
      {"another statement into the same table keeps its place",
       {two, otherIntoT, two},
       100,
       1000,
       {{0}, {1}, {2}}},
      {"a table whose name holds another's", {line, progress, line}, 100, 1000, {{0, 2}, {1}}},
  };
  for (const Case& c : cases) {
    Groups got;
    for (const WriteGroup& g : groupWrites(c.writes, 0, c.writes.size(), c.maxRows, c.maxParams))
      got.push_back(g.members);
    EXPECT_EQ(got, c.groups) << c.id;
  }
}

class WriteBatchRun : public ::testing::TestWithParam<testing::Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, WriteBatchRun, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<testing::Backend>& info) {
                           return testing::backendName(info.param);
                         });

// 1,500 log lines around two updates, then one failing write at `failAt`.
std::vector<Write> batchFailingAt(std::size_t failAt, const Write& failing) {
  std::vector<Write> writes;
  for (std::size_t i = 0; i < 1500; ++i) {
    if (i == failAt) {
      writes.push_back(failing);
      continue;
    }
    if (i == 10 || i == 1200)
      writes.push_back(Write{"UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?",
                             {Param::of(i == 10 ? 1.5 : 2.5), Param::of("E1")},
                             true});
    else
      writes.push_back(Write{
          "INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("line " + std::to_string(i))}, false});
  }
  return writes;
}

// Grouping can put lines from after the failing write into one statement with lines from before
// it. The outcome must still be that of writes run singly: results up to and including the
// failure, and rows only from the writes before it.
TEST_P(WriteBatchRun, StopsAtTheFirstFailingWriteWithTheWritesBeforeItStored) {
  SRFS4_NEED_BACKEND(GetParam());
  // No employee has this key, yet the UPDATE itself is valid SQL that matches nothing. The failure
  // comes from the demand that a row change, and is reported as kNoRowChanged.
  const Write missing{"UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?",
                      {Param::of(9.0), Param::of("NOBODY")},
                      true};
  const Write duplicate{
      "INSERT INTO EMP (EMPLEADO, ESTADO) VALUES (?, ?)", {Param::of("E1"), Param::of(" ")}, false};
  const Write infinite{"INSERT INTO RRU (LINEA) VALUES (?)",
                       {Param::of(std::numeric_limits<double>::infinity())},
                       false};
  struct Case {
    const char* id;
    std::size_t at;
    Write failing;
    long number;  // the failure's error number, when it is ours
  } cases[] = {
      {"no row to update, inside a run of lines", 700, missing, kNoRowChanged},
      {"a key already there, right after the first update", 11, duplicate, 0},
      {"a value that is not a finite number, near the end", 1498, infinite, 0},
      {"a key already there, first of all", 0, duplicate, 0},
  };
  for (const Case& c : cases) {
    Fixture fx(GetParam());
    fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, PORC_RET) VALUES ('E1', ' ', 0)");
    ASSERT_TRUE(fx.db().begin().ok());
    const std::vector<Write> writes = batchFailingAt(c.at, c.failing);
    std::vector<WriteResult> res = fx.db().executeBatch(writes);
    ASSERT_EQ(res.size(), c.at + 1) << c.id;
    for (std::size_t i = 0; i < c.at; ++i) ASSERT_TRUE(res[i].status.ok()) << c.id << " " << i;
    EXPECT_FALSE(res.back().status.ok()) << c.id;
    if (c.number != 0) {
      EXPECT_EQ(res.back().status.number, c.number) << c.id;
    }
    // Index 10 holds the first update, which ran only if the failure lies after it.
    if (c.at > 10) {
      EXPECT_EQ(res[10].changes, 1) << c.id;
    }
    // The transaction goes on: one more write, then the commit.
    std::vector<WriteResult> more = fx.db().executeBatch(
        {Write{"INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("after")}, false}});
    ASSERT_EQ(more.size(), 1u) << c.id;
    // Some databases, PostgreSQL among them, refuse further statements in a transaction after an
    // error unless it returns to a savepoint, so this write shows that the transaction can still
    // be used.
    EXPECT_TRUE(more[0].status.ok()) << c.id << ": " << more[0].status.text;
    ASSERT_TRUE(fx.db().commit().ok()) << c.id;
    // For a failure at 700 this gives one update and 699 lines, so 700 rows with the "after" line;
    // at 1498 it gives two updates and 1496 lines, so 1497 rows.
    const std::size_t updates = (c.at > 10 ? 1 : 0) + (c.at > 1200 ? 1 : 0);
    const std::size_t lines = c.at - updates;
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM RRU"), std::to_string(lines + 1)) << c.id;
    EXPECT_EQ(
        fx.scalar("SELECT COUNT(*) FROM RRU WHERE LINEA = 'line " + std::to_string(c.at + 1) + "'"),
        "0")
        << c.id << ": nothing after the failure";
    // Scaled and cast to an integer so that the compared text has no decimal part: 1.5 reads as
    // 15, and a value no update reached as 0 rather than 0.0.
    EXPECT_EQ(fx.scalar("SELECT CAST(PORC_RET * 10 AS INTEGER) FROM EMP WHERE EMPLEADO = 'E1'"),
              updates == 2   ? "25"
              : updates == 1 ? "15"
                             : "0")
        << c.id;
  }
}

TEST_P(WriteBatchRun, AWholeBatchIsStoredInOrder) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, PORC_RET) VALUES ('E1', ' ', 0)");
  ASSERT_TRUE(fx.db().begin().ok());
  // Index 5000 lies past the 1,500 writes, so the empty Write is never placed and nothing in the
  // batch fails.
  const std::vector<Write> writes = batchFailingAt(5000, Write{});
  std::vector<WriteResult> res = fx.db().executeBatch(writes);
  ASSERT_EQ(res.size(), writes.size());
  for (const WriteResult& w : res) ASSERT_TRUE(w.status.ok()) << w.status.text;
  EXPECT_EQ(res[1200].changes, 1);
  ASSERT_TRUE(fx.db().commit().ok());
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM RRU"), "1498");
  // Offset 1300 is the 1,301st line. Indexes 0 to 1302 are 1,303 writes, two of them updates, so
  // that line carries number 1302. The sum counts on IDs without gaps.
  EXPECT_EQ(fx.scalar("SELECT LINEA FROM RRU WHERE ID = (SELECT MIN(ID) + 1300 FROM RRU)"),
            "line 1302")
      << "the lines keep their order across the inserts of many rows";
  EXPECT_EQ(fx.scalar("SELECT PORC_RET FROM EMP WHERE EMPLEADO = 'E1'"), "2.5");
}

// More statements than one pipeline sends (10,000 updates) among 30,000 log
// lines that go by COPY: the batch is cut where the statements allow, the
// lines keep their order, and a failure past the first cut still stops the
// batch exactly there.
TEST_P(WriteBatchRun, ABatchOfMoreStatementsThanOnePipelineHoldsIsCutAndStopsAtItsFailure) {
  SRFS4_NEED_BACKEND(GetParam());
  constexpr std::size_t kWrites = 40000;
  const Write missing{"UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?",
                      {Param::of(-1.0), Param::of("NOBODY")},
                      true};
  // The loop never reaches kWrites, so that value means no failure. Index 25001 is not a multiple
  // of four, so there the failing update takes the place of a line.
  for (std::size_t failAt : {kWrites, std::size_t{25001}}) {
    SCOPED_TRACE(failAt == kWrites ? "no failure" : "a failure past the first cut");
    Fixture fx(GetParam());
    fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, PORC_RET) VALUES ('E1', ' ', 0)");
    std::vector<Write> writes;
    std::size_t lastUpdate = 0, lines = 0;
    for (std::size_t i = 0; i < kWrites; ++i) {
      if (i == failAt) {
        writes.push_back(missing);
      } else if (i % 4 == 0) {
        // The value is the index, so the stored PORC_RET tells which update ran last. The first
        // one writes 0 over 0 and must still count as a changed row.
        writes.push_back(Write{"UPDATE EMP SET PORC_RET = ? WHERE EMPLEADO = ?",
                               {Param::of(static_cast<double>(i)), Param::of("E1")},
                               true});
        // Writes past the failure are in the batch but not counted, as they must leave nothing.
        // With the failure at 25001, lastUpdate ends at 25000 and lines at 18750; without one, at
        // 39996 and 30000.
        if (i < failAt) lastUpdate = i;
      } else {
        writes.push_back(Write{
            "INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("line " + std::to_string(i))}, false});
        if (i < failAt) ++lines;
      }
    }
    ASSERT_TRUE(fx.db().begin().ok());
    std::vector<WriteResult> res = fx.db().executeBatch(writes);
    ASSERT_EQ(res.size(), std::min(kWrites, failAt + 1));
    for (std::size_t i = 0; i + 1 < res.size(); ++i)
      ASSERT_TRUE(res[i].status.ok()) << i << ": " << res[i].status.text;
    if (failAt < kWrites) {
      EXPECT_EQ(res.back().status.number, kNoRowChanged);
    } else {
      EXPECT_TRUE(res.back().status.ok());
    }
    EXPECT_EQ(res[24000].changes, 1);
    ASSERT_TRUE(fx.db().commit().ok());
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM RRU"), std::to_string(lines));
    EXPECT_EQ(fx.scalar("SELECT CAST(PORC_RET AS INTEGER) FROM EMP WHERE EMPLEADO = 'E1'"),
              std::to_string(lastUpdate));
    // Line 22,001 is the 16,501st line (three in every four writes).
    EXPECT_EQ(fx.scalar("SELECT LINEA FROM RRU WHERE ID = (SELECT MIN(ID) + 16500 FROM RRU)"),
              "line 22001");
  }
}

// Adds of employee variables go as one statement: each stored as the same
// adds one by one would leave it, also when one variable comes twice.
TEST_P(WriteBatchRun, UpsertsOfManyRowsLeaveWhatOneByOneWould) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  // E3 is stored beforehand so that its add takes the DO UPDATE branch. That branch sets VALOR
  // alone, so KEEP must survive the AUX that each add brings.
  fx.sql(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('E3', 'SALUD', '1', 'KEEP')");
  const std::string upsert =
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (EMPLEADO, VARIABLE) DO UPDATE SET VALOR = excluded.VALOR";
  auto add = [&](const char* employee, const char* value) {
    return Write{upsert,
                 {Param::of(employee), Param::of("SALUD"), Param::of(value), Param::of("AUX")},
                 false};
  };
  const Write line{"INSERT INTO RRU (LINEA) VALUES (?)", {Param::of("x")}, false};
  struct Case {
    const char* id;
    // PostgreSQL refuses a single ON CONFLICT DO UPDATE statement that meets the same row twice,
    // whereas adds run singly let the later one win. The second case holds the batch to that: E1
    // ends with 11. In the first, the adds can share a group across the lines, which name another
    // table.
    std::vector<Write> writes;
  } cases[] = {
      {"distinct employees among log lines",
       {add("E1", "10"), line, add("E2", "20"), line, add("E3", "30")}},
      {"one employee twice", {add("E1", "10"), add("E2", "20"), add("E1", "11"), add("E3", "30")}},
  };
  for (const Case& c : cases) {
    // Both cases use one database, so it goes back to E3 alone with its first values; otherwise
    // the second case would find E1 and E2 already stored.
    fx.sql("DELETE FROM EMV WHERE EMPLEADO <> 'E3'");
    fx.sql("UPDATE EMV SET VALOR = '1', COD_AUX = 'KEEP'");
    ASSERT_TRUE(fx.db().begin().ok()) << c.id;
    std::vector<WriteResult> res = fx.db().executeBatch(c.writes);
    ASSERT_EQ(res.size(), c.writes.size()) << c.id;
    for (const WriteResult& w : res) ASSERT_TRUE(w.status.ok()) << c.id << ": " << w.status.text;
    ASSERT_TRUE(fx.db().commit().ok()) << c.id;
    const bool twice = c.writes.size() == 4;
    EXPECT_EQ(fx.variableOf("E1", "SALUD"), std::optional<std::string>(twice ? "11" : "10"))
        << c.id;
    EXPECT_EQ(fx.variableOf("E2", "SALUD"), std::optional<std::string>("20")) << c.id;
    EXPECT_EQ(fx.variableOf("E3", "SALUD"), std::optional<std::string>("30")) << c.id;
    EXPECT_EQ(fx.scalar("SELECT COD_AUX FROM EMV WHERE EMPLEADO = 'E3'"), "KEEP")
        << c.id << ": the stored row's COD_AUX stays";
  }
}

// Many rows of one insert: the texts come back exactly as written, the
// characters that end a field or a row and the backslash included, also
// first, last and one after another.
TEST_P(WriteBatchRun, TextsOfManyRowsComeBackAsWritten) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  // In the text format of PostgreSQL's COPY a tab ends a field, a newline ends a row, \N stands
  // for null and a line holding only \. ends the data, so such texts survive only if they are
  // escaped on the way.
  const std::vector<std::string> odd = {
      "tab\there", "new\nline",  "back\\slash \\N",      "carriage\rreturn",
      "\\.",       "Ñandú ñame", std::string(1490, 'x'), "  blanks before",
      "\\",        "\t\r\n\\\\"};
  std::vector<Write> writes;
  for (int i = 0; i < 300; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const std::string& text = odd[at % odd.size()];
    // The number after each text, then before it (the text ends the line).
    const std::string n = std::to_string(i);
    // Alternates in blocks of ten, the size of odd: write 8 is a backslash, a blank and 8, while
    // write 18 is 18 with the backslash last, right against the end of the row.
    const bool numberAfter = at / odd.size() % 2 == 0;
    writes.push_back(Write{"INSERT INTO RRU (LINEA) VALUES (?)",
                           {Param::of(numberAfter ? text + " " + n : n + text)},
                           false});
  }
  ASSERT_TRUE(fx.db().begin().ok());
  std::vector<WriteResult> res = fx.db().executeBatch(writes);
  ASSERT_EQ(res.size(), writes.size());
  ASSERT_TRUE(res.back().status.ok()) << res.back().status.text;
  ASSERT_TRUE(fx.db().commit().ok());
  Status st;
  auto cur = fx.db().select("SELECT LINEA FROM RRU ORDER BY ID", {}, st);
  ASSERT_NE(cur, nullptr) << st.text;
  std::size_t i = 0;
  for (; cur->next(st); ++i) {
    // Keeps the next check from reading past the end of writes if too many rows come back; the
    // check after the loop catches too few.
    ASSERT_LT(i, writes.size());
    EXPECT_EQ(cur->text(0), writes[i].params[0].text) << i;
  }
  EXPECT_EQ(i, writes.size());
}

// A database that fills up in the middle of a batch (SQLite with a page
// limit): the batch stops at the write that did not fit, and what it says
// was stored is what the database holds after the commit.
TEST(WriteBatchSqlite, ADatabaseThatFillsUpStopsTheBatchWhereItFilled) {
  Fixture fx(testing::Backend::Sqlite);
  // No page more than it has now (SQLite keeps the limit at the file's size).
  fx.sql("PRAGMA max_page_count = 1");
  std::vector<Write> writes;
  for (int i = 0; i < 3000; ++i)
    writes.push_back(Write{"INSERT INTO RRU (LINEA) VALUES (?)",
                           {Param::of(std::to_string(i) + std::string(400, 'x'))},
                           false});
  ASSERT_TRUE(fx.db().begin().ok());
  std::vector<WriteResult> res = fx.db().executeBatch(writes);
  ASSERT_FALSE(res.empty());
  ASSERT_LT(res.size(), writes.size()) << "the database cannot hold them all";
  EXPECT_FALSE(res.back().status.ok());
  for (std::size_t i = 0; i + 1 < res.size(); ++i) ASSERT_TRUE(res[i].status.ok()) << i;
  // SQLite may roll back the whole transaction by itself when the database is full, and then there
  // is nothing to commit. Either outcome passes, as long as the count at the end agrees with it.
  const bool kept = fx.db().inTransaction();
  if (kept) {
    ASSERT_TRUE(fx.db().commit().ok());
  }
  fx.sql("PRAGMA max_page_count = 1000000");
  // The last result belongs to the write that failed, so a kept transaction holds one row fewer
  // than there are results: 41 results mean 40 rows.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM RRU"), kept ? std::to_string(res.size() - 1) : "0")
      << (kept ? "the writes before the full page are stored"
               : "the database rolled the transaction back");
}

}  // namespace
}  // namespace srfs4
