// Test support of the run driver's tests: a fresh SQLite database with every
// host table in a temporary folder, and (from tests/failing_connection.h) a
// connection that forwards to it but fails the adds that a test chooses.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/connection.h"
#include "tests/failing_connection.h"

namespace srfs4::testing {

// A temporary folder with a fresh database holding every host table.
class TempDatabase {
 public:
  TempDatabase() {
    dir_ = std::filesystem::temp_directory_path() /
           ("srfs4_run_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Status st;
    db_ = openDatabase((dir_ / "host.db").string(), true, st);
    EXPECT_TRUE(db_ != nullptr) << st.text;
    if (db_) {
      st = createSchema(*db_);
      EXPECT_TRUE(st.ok()) << st.text;
    }
  }
  ~TempDatabase() {
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  Connection& db() { return *db_; }
  const std::filesystem::path& dir() const { return dir_; }

  void sql(const std::string& statement, const std::vector<Param>& params = {}) {
    Status st = db_->execute(statement, params);
    ASSERT_TRUE(st.ok()) << statement << ": " << st.text;
  }
  // The LINEA values of a log table, in order, trailing blanks removed.
  std::vector<std::string> lines(const std::string& table) {
    std::vector<std::string> out;
    Status st;
    auto cur = db_->select("SELECT LINEA FROM " + table + " ORDER BY ID", {}, st);
    while (cur && cur->next(st)) {
      std::string s = cur->text(0);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Connection> db_;
};

}  // namespace srfs4::testing
