// The write-ahead log of a database file is copied back while the run keeps
// writing: every row committed is in the database, the file sound, and the
// log does not grow without end however much is written.
#include "host/wal_checkpointer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

#include "host/sqlite_connection.h"
#include "tests/temp_dir.h"

namespace srfs4 {
namespace {

// PRAGMA integrity_check's answer, on a handle of its own.
std::string integrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer = "(cannot open)";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close_v2(db);
  return answer;
}

std::string scalarOf(Connection& db, const std::string& sql) {
  Status st;
  auto cur = db.select(sql, {}, st);
  return cur && cur->next(st) ? cur->text(0) : "(" + st.text + ")";
}

TEST(WalCheckpointer, ManyLargeCommitsStayWholeAndTheLogBounded) {
  testing::TempDir dir("srfs4-wal-");
  const std::string path = dir.path() + "/log.db";
  Status st;
  auto db = openSqlite(path, true, st);
  ASSERT_TRUE(db) << st.text;
  ASSERT_TRUE(db->execute("CREATE TABLE RRU (ID INTEGER PRIMARY KEY, LINEA VARCHAR(1500))").ok());
  // 40 commits of about 2.4 MB each: every commit leaves more than a
  // thousand pages in the log, 96 MB in all.
  const std::string line(1200, 'x');
  std::uintmax_t largestLog = 0;
  for (int commit = 0; commit < 40; ++commit) {
    ASSERT_TRUE(db->begin().ok());
    std::vector<Write> rows(2000, Write{"INSERT INTO RRU (LINEA) VALUES (?)", {Param::of(line)}});
    std::vector<WriteResult> done = db->executeBatch(rows);
    ASSERT_EQ(done.size(), rows.size());
    ASSERT_TRUE(done.back().status.ok()) << done.back().status.text;
    ASSERT_TRUE(db->commit().ok());
    std::error_code ec;
    largestLog = std::max(largestLog, std::filesystem::file_size(path + "-wal", ec));
  }
  EXPECT_LT(largestLog, std::uintmax_t{80} << 20) << "the log starts over";
  Status other;
  auto reader = openSqlite(path, false, other);
  ASSERT_TRUE(reader) << other.text;
  EXPECT_EQ(scalarOf(*reader, "SELECT COUNT(*) FROM RRU"), "80000");
  db.reset();
  EXPECT_EQ(integrityOf(path), "ok");
  EXPECT_EQ(scalarOf(*reader, "SELECT COUNT(*) FROM RRU"), "80000");
}

TEST(WalCheckpointer, AsksWhileItCopiesAndGoesAwayCleanly) {
  testing::TempDir dir("srfs4-wal-");
  const std::string path = dir.path() + "/none.db";
  // A file that is no database: the copies fail quietly, the thread ends.
  {
    WalCheckpointer checkpointer(path);
    for (int i = 0; i < 100; ++i) checkpointer.ask();
  }
  WalCheckpointer unused(path);  // never asked: no thread to end
}

}  // namespace
}  // namespace srfs4
