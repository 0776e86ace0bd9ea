// Connection over SQLite's C API. Selections are compiled under an
// authorizer that allows reading only, so that an SQL condition supplied by
// the user (the employee filter) can restrict a selection and nothing else.
#include "host/sqlite_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/text.h"
#include "host/wal_checkpointer.h"
#include "host/write_batch.h"
#include "i18n/system_error.h"

namespace srfs4 {
namespace {

// A statement that finds the file locked by another writer retries in small
// steps (another run commits every fraction of a second) for this long by
// default; the command line may change it.
constexpr std::chrono::seconds kDefaultLockWait{120};
constexpr std::chrono::milliseconds kLockStep{2};
constexpr std::chrono::seconds kLockNoticeAfter{1};

Status sqliteError(sqlite3* db, int rc, std::string_view context = {}) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (!context.empty()) text = std::string(context) + ": " + text;
  long number = db ? sqlite3_extended_errcode(db) : rc;
  return Status::error(text, number == 0 ? 1 : number);
}

// A selection whose values are written into its text as quoted literals (the
// procedure's own statements carry the employee code that way) with each
// literal replaced by a "?" and its value apart, so that one compiled
// statement serves every employee. Quoted identifiers, blob literals and
// comments are left as they are; nullopt when the text holds no literal.
struct HoistedLiterals {
  std::string sql;
  std::vector<Param> values;
};

std::optional<HoistedLiterals> hoistLiterals(const std::string& sql) {
  HoistedLiterals out;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  auto skipQuoted = [&](char close) {
    std::size_t j = i + 1;
    while (j < n) {
      if (sql[j] == close) {
        if (j + 1 < n && sql[j + 1] == close && close != ']') {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    return std::min(j + 1, n);
  };
  while (i < n) {
    char c = sql[i];
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      std::size_t e = sql.find('\n', i);
      e = e == std::string::npos ? n : e;
      out.sql.append(sql, i, e - i);
      i = e;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t e = sql.find("*/", i + 2);
      e = e == std::string::npos ? n : e + 2;
      out.sql.append(sql, i, e - i);
      i = e;
    } else if (c == '"' || c == '`' || c == '[') {
      std::size_t e = skipQuoted(c == '[' ? ']' : c);
      out.sql.append(sql, i, e - i);
      i = e;
    } else if (c == '\'') {
      std::size_t e = skipQuoted('\'');
      bool blob = i > 0 && (sql[i - 1] == 'x' || sql[i - 1] == 'X');
      if (blob || e > n || sql[e - 1] != '\'' || e - i < 2) {
        out.sql.append(sql, i, e - i);
      } else {
        std::string value;
        for (std::size_t k = i + 1; k + 1 < e; ++k) {
          value.push_back(sql[k]);
          if (sql[k] == '\'') ++k;  // a doubled quote stands for one
        }
        out.values.push_back(Param::of(value));
        out.sql.push_back('?');
      }
      i = e;
    } else if (c == '?' || c == ':' || c == '@' || c == '$') {
      return std::nullopt;  // the text has parameters of its own
    } else {
      out.sql.push_back(c);
      ++i;
    }
  }
  if (out.values.empty()) return std::nullopt;
  return out;
}

// True when the text holds only blanks, semicolons and SQL comments.
bool onlyTrivia(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c) || c == ';') {
      ++i;
    } else if (s.compare(i, 2, "--") == 0) {
      std::size_t nl = s.find('\n', i);
      i = nl == std::string_view::npos ? s.size() : nl + 1;
    } else if (s.compare(i, 2, "/*") == 0) {
      std::size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) return false;  // unterminated comment
      i = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

// The authorizer of selections: reading tables and calling ordinary
// functions is allowed; any write, schema change, ATTACH/DETACH, PRAGMA,
// transaction control and extension loading is denied.
int readOnlyAuthorizer(void*, int action, const char* a1, const char* a2, const char*,
                       const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION: {
      std::string name = upper(a2 ? a2 : "");
      if (name == "LOAD_EXTENSION" || name == "FTS3_TOKENIZER" || name == "WRITEFILE" ||
          name == "READFILE" || name == "EDIT")
        return SQLITE_DENY;
      return SQLITE_OK;
    }
    default:
      (void)a1;
      return SQLITE_DENY;
  }
}

Status bindOne(sqlite3* db, sqlite3_stmt* stmt, int idx, const Param& p);

// Binds the values of `rows` parameter lists one after the other.
template <typename Rows>
Status bindRows(sqlite3* db, sqlite3_stmt* stmt, const Rows& rows, std::size_t count) {
  int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(count))
    return Status::error("the statement takes " + std::to_string(expected) + " parameters but " +
                         std::to_string(count) + " were given");
  int idx = 1;
  for (const std::vector<Param>* params : rows)
    for (const Param& p : *params)
      if (Status st = bindOne(db, stmt, idx++, p); !st.ok()) return st;
  return Status::success();
}

Status bindAll(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Param>& params) {
  const std::vector<Param>* one[] = {&params};
  return bindRows(db, stmt, one, params.size());
}

Status bindOne(sqlite3* db, sqlite3_stmt* stmt, int idx, const Param& p) {
  int rc = SQLITE_OK;
  switch (p.kind) {
    case Param::Kind::Null:
      rc = sqlite3_bind_null(stmt, idx);
      break;
    case Param::Kind::Text:
      rc = sqlite3_bind_text64(stmt, idx, p.text.data(), p.text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    case Param::Kind::Real:
      // A non-finite REAL never reaches the database.
      if (!std::isfinite(p.real)) return Status::error("a value to store is not a finite number");
      rc = sqlite3_bind_double(stmt, idx, p.real);
      break;
    case Param::Kind::Integer:
      rc = sqlite3_bind_int64(stmt, idx, p.integer);
      break;
  }
  if (rc != SQLITE_OK) return sqliteError(db, rc);
  return Status::success();
}

// Compiled statements kept for reuse, by their text: a run repeats the same
// few statements for every employee and every log line, and compiling a
// statement costs more than running it. Selections and writes keep separate
// caches, so that a text compiled without the read-only authorizer never
// serves as a selection. A statement is in the cache only while nobody uses
// it; one that outlives the connection is finalized by its user.
class StatementCache {
 public:
  static constexpr std::size_t kMaxStatements = 64;

  // An idle statement of that text (reset, no bindings), or nullptr.
  sqlite3_stmt* take(const std::string& sql) {
    auto it = idle_.find(sql);
    if (it == idle_.end()) return nullptr;
    sqlite3_stmt* stmt = it->second;
    idle_.erase(it);
    return stmt;
  }
  // Takes a statement back once its user is done with it.
  void give(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (closed_ || idle_.size() >= kMaxStatements || !idle_.emplace(sql, stmt).second)
      sqlite3_finalize(stmt);
  }
  // The connection closes: every idle statement is finalized, the others
  // when their users give them back.
  void close() {
    closed_ = true;
    for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
    idle_.clear();
  }

 private:
  std::unordered_map<std::string, sqlite3_stmt*> idle_;
  bool closed_ = false;
};

class SqliteCursor : public Cursor {
 public:
  SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache,
               std::string sql)
      : db_(db), stmt_(stmt), cache_(std::move(cache)), sql_(std::move(sql)) {}
  ~SqliteCursor() override { cache_->give(sql_, stmt_); }

  bool next(Status& st) override {
    st = Status::success();
    if (done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) st = sqliteError(db_, rc);
    return false;
  }
  int columns() const override { return sqlite3_column_count(stmt_); }
  std::string name(int c) const override {
    const char* n = sqlite3_column_name(stmt_, c);
    return n ? n : "";
  }
  bool isNull(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::string text(int c) const override { return std::string(view(c)); }
  std::string_view view(int c) const override {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    if (!t) return {};
    return std::string_view(reinterpret_cast<const char*>(t),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)));
  }
  double real(int c) const override {
    double v = 0;
    switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        v = sqlite3_column_double(stmt_, c);
        break;
      case SQLITE_TEXT:
        v = textToReal(text(c));
        break;
      default:
        v = 0;
    }
    return std::isfinite(v) ? v : 0;
  }
  bool isNumber(int c) const override {
    switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_NULL:
        return true;
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        return std::isfinite(sqlite3_column_double(stmt_, c));
      case SQLITE_TEXT:
        return isPlainNumber(text(c));
      default:
        return false;
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  std::shared_ptr<StatementCache> cache_;
  std::string sql_;
  bool done_ = false;
};

// The connection's authorizer: the read-only rules while a selection is
// compiled, everything allowed otherwise. It is installed once: installing an
// authorizer expires every compiled statement, which would defeat the
// statement caches.
int connectionAuthorizer(void* readOnly, int action, const char* a1, const char* a2, const char* a3,
                         const char* a4) {
  if (!*static_cast<bool*>(readOnly)) return SQLITE_OK;
  return readOnlyAuthorizer(nullptr, action, a1, a2, a3, a4);
}

class SqliteConnection : public Connection {
 public:
  SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {
    sqlite3_set_authorizer(db_, connectionAuthorizer, &compilingSelection_);
    sqlite3_busy_handler(db_, busyHandler, this);
    // A database file copies its write-ahead log back aside (walCommitted).
    if (onDisk()) sqlite3_wal_hook(db_, walCommitted, this);
  }
  AsideOpener asideOpener() override {
    // Another handle on the same file: with write-ahead logging it reads the
    // committed rows while this one writes. An in-memory database has none.
    if (!onDisk()) return {};
    // Under the rollback journal a reader aside would make the run's commits
    // wait for it: the batches are then read in turn.
    if (!writeAheadLog()) return {};
    return [path = path_](Status& st) {
      std::unique_ptr<Connection> aside = openSqlite(path, false, st);
      // It reads each page once: a small page cache keeps the run's memory
      // low.
      if (aside) aside->executeScript("PRAGMA cache_size = -1024");
      return aside;
    };
  }
  ~SqliteConnection() override {
    checkpointer_.reset();
    selects_->close();
    writes_->close();
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Statements still held by cursors keep the connection open until they
    // are finalized.
    sqlite3_close_v2(db_);
  }

  std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                 Status& st) override {
    if (params.empty()) {
      if (auto hoisted = hoistLiterals(sql)) {
        if (auto cur = compiledSelect(hoisted->sql, hoisted->values, st)) return cur;
        // Not every literal may become a parameter (an alias written in
        // quotes): the text as it was says what is wrong, if anything.
      }
    }
    return compiledSelect(sql, params, st);
  }

  // Bound values only: nothing to hoist; compiled once, as every selection.
  std::unique_ptr<Cursor> selectFixed(const std::string& sql, const std::vector<Param>& params,
                                      Status& st) override {
    return compiledSelect(sql, params, st);
  }

  std::unique_ptr<Cursor> compiledSelect(const std::string& sql, const std::vector<Param>& params,
                                         Status& st) {
    if (sqlite3_stmt* cached = selects_->take(sql)) {
      st = bindAll(db_, cached, params);
      if (!st.ok()) {
        selects_->give(sql, cached);
        return nullptr;
      }
      return std::make_unique<SqliteCursor>(db_, cached, selects_, sql);
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    compilingSelection_ = true;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    compilingSelection_ = false;
    if (rc != SQLITE_OK) {
      st = rc == SQLITE_AUTH ? Status::error("only a read-only SELECT is accepted here (" +
                                                 std::string(sqlite3_errmsg(db_)) + ")",
                                             rc)
                             : sqliteError(db_, rc);
      sqlite3_finalize(stmt);
      return nullptr;
    }
    if (!stmt) {
      st = Status::error("the statement is empty");
      return nullptr;
    }
    std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (!onlyTrivia(rest)) {
      sqlite3_finalize(stmt);
      st = Status::error("only one statement is accepted here; the text goes on after it: " +
                         std::string(rest.substr(0, 60)));
      return nullptr;
    }
    if (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0) {
      sqlite3_finalize(stmt);
      st = Status::error("only a read-only SELECT is accepted here");
      return nullptr;
    }
    st = bindAll(db_, stmt, params);
    if (!st.ok()) {
      selects_->give(sql, stmt);
      return nullptr;
    }
    return std::make_unique<SqliteCursor>(db_, stmt, selects_, sql);
  }

  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    const std::vector<Param>* one[] = {&params};
    return executeRows(sql, one, params.size());
  }

  // Runs a statement whose bound values are those of `rows` one after the
  // other (`count` in all): a write, or an insert of many rows.
  template <typename Rows>
  Status executeRows(const std::string& sql, const Rows& rows, std::size_t count) {
    changes_ = -1;
    int rc = SQLITE_OK;
    sqlite3_stmt* stmt = writes_->take(sql);
    if (!stmt) {
      const char* tail = nullptr;
      rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return sqliteError(db_, rc);
      }
      if (!stmt) return Status::error("the statement is empty");
      std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
      if (!onlyTrivia(rest)) {
        sqlite3_finalize(stmt);
        return Status::error("only one statement is accepted here");
      }
    }
    Status st = bindRows(db_, stmt, rows, count);
    if (st.ok()) {
      do rc = sqlite3_step(stmt);
      while (rc == SQLITE_ROW);
      if (rc != SQLITE_DONE)
        st = sqliteError(db_, rc);
      else
        changes_ = sqlite3_changes64(db_);
    }
    writes_->give(sql, stmt);
    return st;
  }

  // In a transaction the writes go in chunks inside one savepoint, the
  // plain inserts of one statement as inserts of many rows (of 256, 64, 16
  // or 4 rows, so that few statements are kept prepared). If a write fails,
  // the chunk is rolled back to its savepoint and run again one write at a
  // time in its order, so that the batch stops exactly at the failing write.
  std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override {
    if (!inTransaction()) return Connection::executeBatch(writes);
    constexpr std::size_t kWritesPerChunk = 4000;
    std::vector<WriteResult> results;
    results.reserve(writes.size());
    for (std::size_t from = 0; from < writes.size(); from += kWritesPerChunk) {
      const std::size_t to = std::min(writes.size(), from + kWritesPerChunk);
      if (!sendChunk(writes, from, to, results)) break;
    }
    return results;
  }

  Status executeScript(const std::string& sql) override {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return Status::success();
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return Status::error(text, sqlite3_extended_errcode(db_));
  }

  long long changes() const override { return changes_; }

  // IMMEDIATE takes the write lock at once, so a batch never fails half-way
  // because another writer got there between our read and our write.
  Status begin() override { return simple("BEGIN IMMEDIATE"); }
  Status commit() override { return simple("COMMIT"); }
  Status rollback() override {
    if (sqlite3_get_autocommit(db_)) return Status::success();
    return simple("ROLLBACK");
  }
  bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  std::string literal(std::string_view text) const override {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'')
        out += "''";
      else if (c != '\0')
        out.push_back(c);  // a NUL would end the statement text
    }
    return out + "'";
  }

  std::string backend() const override { return "sqlite"; }

  void setLockWait(std::chrono::seconds wait,
                   std::function<void(const std::string&)> notice) override {
    lockWait_ = wait;
    lockNotice_ = std::move(notice);
  }

  void interrupt() override { sqlite3_interrupt(db_); }
  std::string describe() const override { return "SQLite database " + path_; }
  std::string describeIn(const Lang& lang) const override {
    return trf(lang, "SQLite database {}", path_);
  }

  std::vector<std::string> tables(Status& st) override {
    std::vector<std::string> out;
    auto cur = select("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')", {}, st);
    if (!cur) return out;
    while (cur->next(st)) out.push_back(upper(cur->text(0)));
    return out;
  }

 private:
  Status simple(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Status::success() : sqliteError(db_, rc);
  }

  // SQLite's busy handler: called while another connection holds the lock;
  // each call sleeps one small step (so the lock is taken soon after the
  // other writer commits) until the wait is over. `count` is 0 on the first
  // call of a wait. The notice is given once for the connection.
  static int busyHandler(void* self, int count) {
    auto* c = static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) c->waitStart_ = now;
    const auto waited = now - c->waitStart_;
    if (waited >= c->lockWait_) return 0;
    if (!c->noticed_ && waited >= kLockNoticeAfter && c->lockNotice_) {
      c->noticed_ = true;
      c->lockNotice_("the database " + c->path_ +
                     " is being written by another program; waiting for it (up to " +
                     std::to_string(c->lockWait_.count()) + " s)");
    }
    std::this_thread::sleep_for(kLockStep);
    return 1;
  }

  // A database file by its name (not in memory, not a URI).
  bool onDisk() const {
    return !path_.empty() && path_ != ":memory:" && path_.rfind("file:", 0) != 0;
  }

  // After each commit into the write-ahead log: from a thousand pages the log
  // is copied back on the checkpointer's thread, and the commit goes on; the
  // writer copies it itself only once it is about 64 MB long (what the
  // checkpointer could not copy while the writer kept writing), so that the
  // log starts over and stays that size on disk.
  static int walCommitted(void* self, sqlite3* db, const char* name, int frames) {
    constexpr int kAside = 1000, kAtOnce = 16384;
    auto* connection = static_cast<SqliteConnection*>(self);
    if (frames >= kAtOnce) {
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= kAside) {
      if (!connection->checkpointer_)
        connection->checkpointer_ = std::make_unique<WalCheckpointer>(connection->path_);
      connection->checkpointer_->ask();
    }
    return SQLITE_OK;
  }

  bool writeAheadLog() const {
    sqlite3_stmt* stmt = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* mode = sqlite3_column_text(stmt, 0);
      wal = mode != nullptr && std::string_view(reinterpret_cast<const char*>(mode)) == "wal";
    }
    sqlite3_finalize(stmt);
    return wal;
  }

  // Writes [from, to) of a batch (see executeBatch); false when one failed
  // (its result added last).
  bool sendChunk(const std::vector<Write>& writes, std::size_t from, std::size_t to,
                 std::vector<WriteResult>& results) {
    if (!simple("SAVEPOINT srfs4_batch").ok()) return executeEach(writes, from, to, results);
    const std::size_t limit =
        static_cast<std::size_t>(sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    const std::vector<WriteGroup> groups =
        groupWrites(writes, from, to, std::numeric_limits<std::size_t>::max(),
                    std::numeric_limits<std::size_t>::max());
    std::vector<WriteResult> done(to - from);
    Status failure;
    std::size_t failedGroup = groups.size();
    for (std::size_t g = 0; g < groups.size() && failure.ok(); ++g) {
      const std::vector<std::size_t>& members = groups[g].members;
      const Write& w = writes[members.front()];
      std::size_t at = 0;
      while (at < members.size() && failure.ok()) {
        std::size_t rows = 1;
        for (std::size_t size : {256, 64, 16, 4})
          if (members.size() - at >= size && size * w.params.size() <= limit) {
            rows = size;
            break;
          }
        if (rows == 1) {
          failure = execute(w.sql, writes[members[at]].params);
          if (failure.ok() && writes[members[at]].mustChangeRow && changes_ == 0)
            failure = Status::error("no row was changed", kNoRowChanged);
          done[members[at] - from] = {Status::success(), changes_};
        } else {
          std::vector<const std::vector<Param>*> values;
          values.reserve(rows);
          for (std::size_t k = at; k < at + rows; ++k) values.push_back(&writes[members[k]].params);
          failure = executeRows(manyRowInsert(w.sql, rows), values, rows * w.params.size());
          for (std::size_t k = at; k < at + rows; ++k)
            done[members[k] - from] = {Status::success(), 1};
        }
        at += rows;
      }
      if (!failure.ok()) failedGroup = g;
    }
    if (failure.ok() && simple("RELEASE SAVEPOINT srfs4_batch").ok()) {
      for (WriteResult& d : done) results.push_back(std::move(d));
      return true;
    }
    if (inTransaction()) {
      simple("ROLLBACK TO SAVEPOINT srfs4_batch");
      simple("RELEASE SAVEPOINT srfs4_batch");
      return executeEach(writes, from, to, results);
    }
    // The database rolled the whole transaction back with the failure: the
    // writes before the failing one were run (and went with it).
    const std::size_t failed =
        failedGroup < groups.size() ? groups[failedGroup].members.front() : from;
    for (std::size_t i = from; i < failed; ++i) results.push_back({Status::success(), 1});
    results.push_back(
        {failure.ok() ? Status::error("the savepoint could not be released") : failure, -1});
    return false;
  }

  sqlite3* db_;
  std::string path_;
  long long changes_ = -1;
  bool compilingSelection_ = false;  // the authorizer applies the read-only rules
  std::chrono::seconds lockWait_ = kDefaultLockWait;
  std::function<void(const std::string&)> lockNotice_;
  std::chrono::steady_clock::time_point waitStart_;  // of the wait in progress
  bool noticed_ = false;                             // the notice was given (once)
  std::shared_ptr<StatementCache> selects_ = std::make_shared<StatementCache>();
  std::shared_ptr<StatementCache> writes_ = std::make_shared<StatementCache>();
  std::unique_ptr<WalCheckpointer> checkpointer_;  // started at the first long log
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path, bool create, Status& st,
                                       const Lang& lang) {
  st = Status::success();
  if (path.empty()) {
    st = Status::error(tr(lang, "no database given (use --db FILE)"), 2);
    return nullptr;
  }
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  if (!exists && !create) {
    st = Status::error(
        trf(lang, "the database file {} does not exist; create it with: srfs4 init --db {}", path,
            path),
        2);
    return nullptr;
  }
  if (exists && std::filesystem::is_directory(path, ec)) {
    st = Status::error(trf(lang, "{} is a folder, not a database file", path), 2);
    return nullptr;
  }
  if (!exists && create) {
    // A new database holds names and salaries: readable by its owner only,
    // whatever the umask (SQLite gives its journal and WAL files the mode
    // of the database file).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      ::close(fd);
    } else if (errno != EEXIST) {
      // Said here, with the system's reason: SQLite would only say that it
      // cannot open the file.
      st = Status::error(
          trf(lang, "cannot create the database file {}: {}", path, systemErrorText(lang, errno)),
          2);
      return nullptr;
    }
  }
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    st = Status::error(trf(lang, "cannot open the database file {}: {}", path,
                           db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                       rc);
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // While it opens; the connection then waits in its own small steps.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // The first read of the schema tells a database from any other file.
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    int code = sqlite3_errcode(db);
    std::string why;
    if (code == SQLITE_NOTADB)
      why = trf(lang, "{} is not an SQLite database", path);
    else if ((code & 0xff) == SQLITE_CORRUPT)
      // Damaged pages are not mended by running again: the way out is the copy.
      why = trf(lang,
                "the database file {} is damaged (SQLite: {}); nothing was changed: put its "
                "latest backup copy in its place (docs/admin.md, backups)",
                path, sqlite3_errmsg(db));
    else
      why = trf(lang, "cannot read the database file {}: {}", path, sqlite3_errmsg(db));
    st = Status::error(why, code);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // WAL lets other readers go on while a run writes; a file system that
  // cannot hold it keeps the rollback journal, which is still correct.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return std::make_unique<SqliteConnection>(db, path);
}

}  // namespace srfs4
