// The SQLite connection reuses compiled statements: a statement run again
// gives fresh answers for its new parameters, two cursors of one text can be
// open together, a cursor may outlive its connection, and a selection stays
// read-only however often its text was used before, also when the same text
// was run as a write.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "host/connection.h"
#include "tests/temp_dir.h"

namespace srfs4 {
namespace {

class StatementReuse : public ::testing::Test {
 protected:
  void SetUp() override {
    Status st;
    db_ = openDatabase(dir_ + "/t.db", true, st);
    ASSERT_TRUE(db_) << st.text;
    ASSERT_TRUE(db_->execute("CREATE TABLE T (K TEXT, V REAL)").ok());
    for (int i = 1; i <= 5; ++i)
      ASSERT_TRUE(db_->execute("INSERT INTO T (K, V) VALUES (?, ?)",
                               {Param::of("k" + std::to_string(i)), Param::of(i * 10.0)})
                      .ok());
  }
  void TearDown() override { db_.reset(); }

  double value(const std::string& key) {
    Status st;
    auto cur = db_->select("SELECT V FROM T WHERE K = ?", {Param::of(key)}, st);
    EXPECT_TRUE(cur) << st.text;
    if (!cur || !cur->next(st)) return -1;
    return cur->real(0);
  }

  srfs4::testing::TempDir tmp_{"srfs4-stmt"};
  const std::string dir_ = tmp_.path();
  std::unique_ptr<Connection> db_;
};

TEST_F(StatementReuse, RepeatedStatementsAnswerForTheirOwnParameters) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(value("k2"), 20);
    EXPECT_EQ(value("k5"), 50);
    EXPECT_EQ(value("none"), -1);
  }
  // A write repeated with new parameters, and its changes counted each time.
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(
        db_->execute("UPDATE T SET V = ? WHERE K = ?", {Param::of(i * 100.0), Param::of("k1")})
            .ok());
    EXPECT_EQ(db_->changes(), 1);
    EXPECT_EQ(value("k1"), i * 100.0);
  }
  ASSERT_TRUE(
      db_->execute("UPDATE T SET V = ? WHERE K = ?", {Param::of(1.0), Param::of("none")}).ok());
  EXPECT_EQ(db_->changes(), 0);
  // A wrong number of parameters is refused, and the text still works after.
  Status st;
  EXPECT_FALSE(db_->select("SELECT V FROM T WHERE K = ?", {}, st));
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(value("k3"), 30);
}

TEST_F(StatementReuse, CursorsOfOneTextAreIndependent) {
  Status st;
  const std::string sql = "SELECT K FROM T WHERE V >= ? ORDER BY K";
  auto a = db_->select(sql, {Param::of(30.0)}, st);
  ASSERT_TRUE(a) << st.text;
  auto b = db_->select(sql, {Param::of(50.0)}, st);
  ASSERT_TRUE(b) << st.text;
  ASSERT_TRUE(a->next(st));
  EXPECT_EQ(a->text(0), "k3");
  ASSERT_TRUE(b->next(st));
  EXPECT_EQ(b->text(0), "k5");
  EXPECT_FALSE(b->next(st));
  b.reset();
  ASSERT_TRUE(a->next(st));
  EXPECT_EQ(a->text(0), "k4");
  // A cursor left half-read does not disturb the next use of its text.
  auto c = db_->select(sql, {Param::of(10.0)}, st);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->next(st));
  EXPECT_EQ(c->text(0), "k1");
}

TEST_F(StatementReuse, ACursorMayOutliveItsConnection) {
  Status st;
  EXPECT_EQ(value("k1"), 10);  // the text has been used once before
  auto cur = db_->select("SELECT V FROM T WHERE K = ?", {Param::of("k4")}, st);
  ASSERT_TRUE(cur) << st.text;
  db_.reset();
  ASSERT_TRUE(cur->next(st)) << st.text;
  EXPECT_EQ(cur->real(0), 40);
  cur.reset();
  // The file is closed properly: it opens again with its rows.
  db_ = openDatabase(dir_ + "/t.db", false, st);
  ASSERT_TRUE(db_) << st.text;
  EXPECT_EQ(value("k4"), 40);
}

TEST_F(StatementReuse, SelectionsStayReadOnly) {
  Status st;
  // Used as a write first, then offered as a selection: refused.
  const std::string del = "DELETE FROM T WHERE K = 'k5'";
  ASSERT_TRUE(db_->execute(del).ok());
  EXPECT_FALSE(db_->select(del, {}, st));
  EXPECT_FALSE(st.ok());
  // A selection used many times, then a write in a selection's place.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(value("k1"), 10);
  EXPECT_FALSE(db_->select("UPDATE T SET V = 0", {}, st));
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(value("k1"), 10);
  // Writes still work after refused selections.
  ASSERT_TRUE(
      db_->execute("UPDATE T SET V = ? WHERE K = ?", {Param::of(11.0), Param::of("k1")}).ok());
  EXPECT_EQ(value("k1"), 11);
}

}  // namespace
}  // namespace srfs4

namespace srfs4 {
namespace {

// Statements that carry their values as quoted literals are compiled once
// with the literals as parameters; the answers and the refusals stay those
// of the text as written.
TEST_F(StatementReuse, LiteralsInTheTextAnswerAsWritten) {
  ASSERT_TRUE(db_->execute("INSERT INTO T (K, V) VALUES ('O''BRIEN', 7)").ok());
  struct Case {
    std::string sql;
    std::string first;  // first column of the first row, "" when no row
  } cases[] = {
      {"SELECT V FROM T WHERE K = 'k3'", "30.0"},
      {"SELECT V FROM T WHERE K = 'k4'", "40.0"},
      {"SELECT V FROM T WHERE K = 'O''BRIEN'", "7.0"},
      {"SELECT V FROM T WHERE K = 'none'", ""},
      {"SELECT K AS 'quoted alias' FROM T WHERE K = 'k1'", "k1"},
      {"SELECT 'it''s' || K FROM T WHERE K = 'k2' -- a 'comment'", "it'sk2"},
      {"SELECT \"K\" FROM T WHERE K = 'k5' /* 'x' */", "k5"},
      {"SELECT hex(X'41') FROM T WHERE K = 'k1'", "41"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      Status st;
      auto cur = db_->select(c.sql, {}, st);
      ASSERT_TRUE(cur) << st.text;
      if (cur->next(st)) {
        EXPECT_EQ(cur->text(0), c.first);
      } else {
        EXPECT_EQ(c.first, "");
      }
    }
  }
}

TEST_F(StatementReuse, LiteralsDoNotChangeWhatIsRefused) {
  struct Case {
    std::string sql;
    std::string message;  // part of the refusal
  } cases[] = {
      {"SELECT V FROM T WHERE K = 'k1'; DELETE FROM T WHERE K = 'k1'", "only one statement"},
      {"DELETE FROM T WHERE K = 'k1'", "read-only"},
      {"SELECT V FROM T WHERE K = 'k1' AND", "incomplete input"},
      {"SELECT V FROM T WHERE K = 'k1' AND AND 1", "syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Status st;
    EXPECT_FALSE(db_->select(c.sql, {}, st));
    EXPECT_NE(st.text.find(c.message), std::string::npos) << st.text;
  }
  EXPECT_EQ(value("k1"), 10);
}

}  // namespace
}  // namespace srfs4
