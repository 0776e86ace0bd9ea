// The database behind the host layer, as a small interface that the SQLite
// and PostgreSQL backends both implement. Everything above it (the host data
// module, the payroll library, import, the command line) is backend-neutral.
//
// Values cross this interface as text or REAL; dates as "YYYY-MM-DD" text.
// Statements use "?" placeholders; a backend rewrites them for its dialect.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "i18n/lang.h"

namespace srfs4 {

// Error number of a Status when the connection to the database server was
// lost: nothing more can be read or written over it.
constexpr long kConnectionLost = -8006;

// A bound parameter: NULL, text or REAL.
struct Param {
  enum class Kind { Null, Text, Real, Integer } kind = Kind::Null;
  std::string text;
  double real = 0;
  long long integer = 0;

  bool operator==(const Param&) const = default;
  static Param null() { return {}; }
  static Param of(std::string_view s) {
    Param p;
    p.kind = Kind::Text;
    p.text = s;
    return p;
  }
  static Param of(const char* s) { return of(std::string_view(s)); }
  static Param of(const std::string& s) { return of(std::string_view(s)); }
  static Param of(std::string&& s) {
    Param p;
    p.kind = Kind::Text;
    p.text = std::move(s);
    return p;
  }
  static Param of(double v) {
    Param p;
    p.kind = Kind::Real;
    p.real = v;
    return p;
  }
  static Param of(long long v) {
    Param p;
    p.kind = Kind::Integer;
    p.integer = v;
    return p;
  }
  static Param of(int v) { return of(static_cast<long long>(v)); }
};

// One write of a batch (Connection::executeBatch).
struct Write {
  std::string sql;
  std::vector<Param> params;
  // An update that must change a row: changing none counts as its failure
  // (the record was removed by another user) and ends the batch there.
  bool mustChangeRow = false;
};

// What one write of a batch did: its outcome and the rows it changed (-1
// when unknown).
struct WriteResult {
  Status status;
  long long changes = -1;
};

// Error number of a write marked mustChangeRow that changed no row.
constexpr long kNoRowChanged = 35;

// Rows of a selection, delivered one at a time.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // Moves to the next row: true while a row is delivered; false at the end
  // or on failure (then `st` says what failed).
  virtual bool next(Status& st) = 0;
  virtual int columns() const = 0;
  virtual std::string name(int column) const = 0;  // as the database names it
  virtual bool isNull(int column) const = 0;
  virtual std::string text(int column) const = 0;  // NULL gives ""
  // The same text without a copy, valid until the next call of next().
  virtual std::string_view view(int column) const = 0;
  virtual double real(int column) const = 0;  // NULL or non-numeric gives 0
  // False when the cell holds something real() cannot give as itself: a
  // text that is not a number, NaN or an infinity (real() gives 0 for
  // them). NULL is a number here (no amount).
  virtual bool isNumber(int column) const {
    (void)column;
    return true;
  }
  // Index of a column by name, case-insensitive; -1 when absent.
  int find(std::string_view column) const;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Runs one SELECT. Refuses (with a clear message, nothing run) a text that
  // holds more than one statement or a statement that could write.
  virtual std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                         Status& st) = 0;
  // Runs one of the program's own SELECT statements: a text the program
  // fixes (never one holding outside input), only its bound values change
  // from call to call. PostgreSQL runs it without the read-only guard
  // select() puts around any text, prepared once on the session that reads
  // outside a transaction; this default is select().
  virtual std::unique_ptr<Cursor> selectFixed(const std::string& sql,
                                              const std::vector<Param>& params, Status& st) {
    return select(sql, params, st);
  }
  // Says which of the program's own statements come next, in this order
  // and with these values, so that a server far away can be sent them
  // together: each is still asked for by selectFixed, which then answers
  // from what came back (any other statement drops what was sent ahead).
  // PostgreSQL outside a transaction sends them in one round trip; this
  // default does nothing.
  struct FixedSelect {
    std::string sql;
    std::vector<Param> params;
  };
  virtual void expectFixed(const std::vector<FixedSelect>& next) { (void)next; }
  // Runs one statement that writes (or DDL).
  virtual Status execute(const std::string& sql, const std::vector<Param>& params = {}) = 0;
  // Runs the writes in order inside the open transaction, each as execute()
  // runs it, and stops at the first that fails: the results are those of the
  // writes run, in order, the last one the failure when one failed. The
  // writes before a failure stay applied; those after it are not run. A
  // backend that can sends them together (PostgreSQL: one round trip). This
  // default runs them one at a time through execute(), so that a wrapper
  // that looks at each write sees every one.
  virtual std::vector<WriteResult> executeBatch(const std::vector<Write>& writes);
  // Writes [from, to) of a batch one at a time through execute(), their
  // results added to `results`; false at the first that fails (its result
  // added last). What executeBatch does by default, and what a backend falls
  // back to when a batch sent together failed.
  bool executeEach(const std::vector<Write>& writes, std::size_t from, std::size_t to,
                   std::vector<WriteResult>& results);
  // Runs several DDL statements separated by ";" (schema creation only).
  virtual Status executeScript(const std::string& sql) = 0;
  // Rows changed by the last successful execute(); -1 when unknown.
  virtual long long changes() const { return -1; }

  virtual Status begin() = 0;
  virtual Status commit() = 0;
  virtual Status rollback() = 0;
  virtual bool inTransaction() const = 0;

  // The text as an SQL literal of this dialect, quotes doubled (FNSQLFMT).
  virtual std::string literal(std::string_view text) const = 0;
  // "sqlite" or "postgresql".
  virtual std::string backend() const = 0;
  // Which database this is, for messages; never holds a password.
  virtual std::string describe() const = 0;
  // The same in the language of a command's messages.
  virtual std::string describeIn(const Lang& lang) const {
    (void)lang;
    return describe();
  }
  // Names of the tables that exist (upper case).
  virtual std::vector<std::string> tables(Status& st) = 0;

  // SQLite: how long a statement waits, in small steps, for another
  // program's write transaction on the same file before it fails; `notice`
  // is called once a wait has lasted a second (and may be empty).
  // PostgreSQL waits for rows on the server and ignores it.
  virtual void setLockWait(std::chrono::seconds wait,
                           std::function<void(const std::string&)> notice) {
    (void)wait;
    (void)notice;
  }
  // PostgreSQL: the longest a statement may run on the server (0 = no
  // limit); a selection that runs longer is cancelled by the server.
  virtual Status setStatementTimeout(std::chrono::seconds limit) {
    (void)limit;
    return Status::success();
  }
  // PostgreSQL: true when the session's role is a superuser (who can call
  // functions that act outside any read-only transaction).
  virtual bool superuser() const { return false; }
  // Opens a second session on the same database, for reading ahead on
  // another thread while this one goes on: it sees what is committed and
  // never writes. The opener is made on this connection's thread and may be
  // called on any thread, at the same time as this connection is used (it
  // holds what it needs and never touches the connection); one opener for
  // every session aside. Empty when the backend has none.
  using AsideOpener = std::function<std::unique_ptr<Connection>(Status&)>;
  virtual AsideOpener asideOpener() { return {}; }
  // One session aside at once (nullptr when the backend has none; st then
  // stays success).
  std::unique_ptr<Connection> openAside(Status& st) {
    st = Status::success();
    AsideOpener open = asideOpener();
    return open ? open(st) : nullptr;
  }
  // Asks the statement that runs now (on another thread) to stop: the
  // server is told to cancel it. Safe to call from any thread at any time.
  virtual void interrupt() {}
};

// A connection that passes every call on to another one. Wrappers that watch
// or change a few calls (capture of log lines, refused writes, counters,
// failures in tests) derive from it and override only those.
class ForwardingConnection : public Connection {
 public:
  explicit ForwardingConnection(Connection& inner) : inner_(inner) {}

  std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                 Status& st) override {
    return inner_.select(sql, params, st);
  }
  std::unique_ptr<Cursor> selectFixed(const std::string& sql, const std::vector<Param>& params,
                                      Status& st) override {
    return inner_.selectFixed(sql, params, st);
  }
  void expectFixed(const std::vector<FixedSelect>& next) override { inner_.expectFixed(next); }
  Status execute(const std::string& sql, const std::vector<Param>& params = {}) override {
    return inner_.execute(sql, params);
  }
  // Not forwarded: the inherited executeBatch goes through this wrapper's
  // execute(), one write at a time. A wrapper on a run's path that can pass
  // a batch on whole overrides it (see LogOnlyConnection).
  Status executeScript(const std::string& sql) override { return inner_.executeScript(sql); }
  long long changes() const override { return inner_.changes(); }
  Status begin() override { return inner_.begin(); }
  Status commit() override { return inner_.commit(); }
  Status rollback() override { return inner_.rollback(); }
  bool inTransaction() const override { return inner_.inTransaction(); }
  std::string literal(std::string_view text) const override { return inner_.literal(text); }
  std::string backend() const override { return inner_.backend(); }
  std::string describe() const override { return inner_.describe(); }
  std::string describeIn(const Lang& lang) const override { return inner_.describeIn(lang); }
  std::vector<std::string> tables(Status& st) override { return inner_.tables(st); }
  void setLockWait(std::chrono::seconds wait,
                   std::function<void(const std::string&)> notice) override {
    inner_.setLockWait(wait, std::move(notice));
  }
  Status setStatementTimeout(std::chrono::seconds limit) override {
    return inner_.setStatementTimeout(limit);
  }
  void interrupt() override { inner_.interrupt(); }
  // Reads ahead go to the database itself: they are fixed selections of
  // committed rows that no wrapper needs to see.
  AsideOpener asideOpener() override { return inner_.asideOpener(); }
  bool superuser() const override { return inner_.superuser(); }

 protected:
  Connection& inner() const { return inner_; }

 private:
  Connection& inner_;
};

// Opens a database: a libpq connection string or URI (postgresql://...,
// "host=... dbname=...") selects PostgreSQL, anything else is an SQLite file.
// `create` allows a new SQLite file to be made (init, demo, gen).
// The failures srfs4 finds itself are said in `lang`; the server's own
// messages stay as the server says them.
std::unique_ptr<Connection> openDatabase(const std::string& db, bool create, Status& st,
                                         const Lang& lang = Lang::english());

// Every host table and its columns, key first, as the schema defines them.
struct TableDef {
  std::string name;
  std::vector<std::string> columns;
};
const std::vector<TableDef>& hostTables();

// Creates every host table (and the indexes the run needs) when missing.
Status createSchema(Connection& db, const Lang& lang = Lang::english());

// Checks that every host table exists; the message names the first missing one.
Status checkSchema(Connection& db, const Lang& lang = Lang::english());

}  // namespace srfs4
