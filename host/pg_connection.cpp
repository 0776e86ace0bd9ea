#include "host/pg_connection.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <libpq-fe.h>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.h"
#include "host/write_batch.h"

namespace srfs4 {
namespace {

// Rewrites "?" placeholders as $1, $2, ... outside quoted literals and identifiers.
std::string numberPlaceholders(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      out.push_back(c);
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
    } else if (c == '?') {
      out += "$" + std::to_string(++n);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string realToText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The parameter texts of a statement, kept alive for the call.
struct ParamTexts {
  std::vector<std::string> texts;
  std::vector<const char*> values;
  explicit ParamTexts(const std::vector<Param>& params) {
    texts.reserve(params.size());
    for (const Param& p : params) {
      switch (p.kind) {
        case Param::Kind::Null:
          texts.emplace_back();
          break;
        case Param::Kind::Text:
          texts.push_back(p.text);
          break;
        case Param::Kind::Real:
          texts.push_back(realToText(p.real));
          break;
        case Param::Kind::Integer:
          texts.push_back(std::to_string(p.integer));
          break;
      }
    }
    for (std::size_t i = 0; i < params.size(); ++i)
      values.push_back(params[i].kind == Param::Kind::Null ? nullptr : texts[i].c_str());
  }
};

// One line of the server's message, without the trailing newline.
std::string firstLine(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\n' || c == '\t') c = ' ';
    // Blank runs of the server's layout ("FATAL:  ...") become one blank.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  return out.empty() ? "unknown PostgreSQL error" : out;
}

bool lowerStartsWith(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

// The [begin, end) spans of the passwords in a connection string, a URI or a
// message that quotes one.
std::vector<std::pair<std::size_t, std::size_t>> passwordSpans(std::string_view t) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // postgres://user:PASSWORD@host...
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
      if (!lowerStartsWith(t, i, scheme)) continue;
      std::size_t from = i + scheme.size();
      std::size_t end = t.find_first_of("/?# \t\r\n\"'", from);
      if (end == std::string_view::npos) end = t.size();
      std::size_t at = t.rfind('@', end == 0 ? 0 : end - 1);
      if (at == std::string_view::npos || at < from) break;
      std::size_t colon = t.find(':', from);
      if (colon != std::string_view::npos && colon < at && colon + 1 < at)
        spans.emplace_back(colon + 1, at);
      break;
    }
    // password=VALUE, password = 'VAL\'UE', ?password=VALUE&...
    if (lowerStartsWith(t, i, "password") &&
        (i == 0 || !(std::isalnum(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '_'))) {
      std::size_t j = i + 8;
      while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
      if (j >= t.size() || t[j] != '=') continue;
      ++j;
      while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
      std::size_t from = j;
      if (j < t.size() && t[j] == '\'') {
        ++j;
        while (j < t.size() && t[j] != '\'') j += t[j] == '\\' ? 2 : 1;
        j = std::min(j + 1, t.size());
      } else {
        const bool query = i > 0 && (t[i - 1] == '?' || t[i - 1] == '&');
        while (j < t.size() && !std::isspace(static_cast<unsigned char>(t[j])) &&
               !(query && t[j] == '&'))
          ++j;
      }
      if (j > from) spans.emplace_back(from, j);
    }
  }
  return spans;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& by) {
  if (what.empty()) return text;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

// A message of libpq about a connection string: every password of the string
// is hidden, also where the message quotes it without its keyword (a token
// that did not decode, for one).
std::string hideSecretsOf(std::string message, const std::string& conninfo) {
  message = hidePasswords(message);
  for (auto [from, to] : passwordSpans(conninfo)) {
    std::string secret = conninfo.substr(from, to - from);
    if (secret.size() >= 2 && secret.front() == '\'' && secret.back() == '\'')
      secret = secret.substr(1, secret.size() - 2);
    if (secret.size() >= 2) message = replaceAll(message, secret, "****");
  }
  if (PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), nullptr)) {
    for (PQconninfoOption* o = opts; o->keyword; ++o)
      if (std::string_view(o->keyword) == "password" && o->val && std::strlen(o->val) >= 2)
        message = replaceAll(message, o->val, "****");
    PQconninfoFree(opts);
  }
  return message;
}

Status resultError(PGconn* conn, PGresult* res) {
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  long number = 1;
  if (state) number = std::strtol(state, nullptr, 36);
  std::string text = firstLine(res && *PQresultErrorMessage(res) ? PQresultErrorMessage(res)
                                                                 : PQerrorMessage(conn));
  if (PQstatus(conn) != CONNECTION_OK) {
    text = "the connection to the PostgreSQL server was lost: " + text;
    number = kConnectionLost;
  }
  return Status::error(text, number);
}

// A non-finite REAL never reaches the database (PostgreSQL would store it).
Status nonFinite(const std::vector<Param>& params) {
  for (const Param& p : params)
    if (p.kind == Param::Kind::Real && !std::isfinite(p.real))
      return Status::error("a value to store is not a finite number");
  return Status::success();
}

class PgCursor : public Cursor {
 public:
  explicit PgCursor(PGresult* res) : res_(res), rows_(PQntuples(res)) {
    // A fixed-width code (CHAR(n), n > 1) comes back without the blanks that
    // pad it, as SQLite gives back the clipped code it stored; a one-character
    // flag keeps its blank.
    constexpr Oid kBpchar = 1042;
    constexpr int kTypmodHeader = 4;
    for (int c = 0; c < PQnfields(res_); ++c)
      unpad_.push_back(PQftype(res_, c) == kBpchar && PQfmod(res_, c) - kTypmodHeader > 1);
  }
  ~PgCursor() override { PQclear(res_); }

  bool next(Status& st) override {
    st = Status::success();
    if (row_ + 1 >= rows_) {
      row_ = rows_;
      return false;
    }
    ++row_;
    return true;
  }
  int columns() const override { return PQnfields(res_); }
  std::string name(int c) const override { return PQfname(res_, c); }
  bool isNull(int c) const override { return PQgetisnull(res_, row_, c) != 0; }
  std::string text(int c) const override { return std::string(view(c)); }
  std::string_view view(int c) const override {
    if (isNull(c)) return {};
    std::string_view v(PQgetvalue(res_, row_, c),
                       static_cast<std::size_t>(PQgetlength(res_, row_, c)));
    if (unpad_[static_cast<std::size_t>(c)])
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  }
  double real(int c) const override {
    if (isNull(c)) return 0;
    const char* v = PQgetvalue(res_, row_, c);
    // Numbers come in the server's float format (exponent for very large or
    // small values); other texts follow the host's conversion.
    char* end = nullptr;
    double d = std::strtod(v, &end);
    if (end != v && *end == '\0' && std::isfinite(d) &&
        !std::isalpha(static_cast<unsigned char>(*v)))
      return d;
    // Infinity and NaN (which a DOUBLE PRECISION column can hold) never
    // leave the database, as in SQLite.
    const double t = textToReal(v);
    return std::isfinite(t) ? t : 0;
  }
  bool isNumber(int c) const override {
    if (isNull(c)) return true;
    const char* v = PQgetvalue(res_, row_, c);
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    if (end != v && *end == '\0' && std::isfinite(d) &&
        !std::isalpha(static_cast<unsigned char>(*v)))
      return true;
    return isPlainNumber(v);
  }

 private:
  PGresult* res_;
  int rows_;
  int row_ = -1;
  std::vector<bool> unpad_;  // by column: a padded CHAR(n) code
};

// One statement of a pipeline (its parameters, if any, kept alive by the caller).
struct Step {
  Step(std::string text, const ParamTexts* values = nullptr, std::string name = {},
       bool preparing = false)
      : sql(std::move(text)), params(values), prepared(std::move(name)), prepare(preparing) {}
  std::string sql;
  const ParamTexts* params;
  // A statement prepared on the session: `sql` is its text when `prepare`
  // (the step prepares it), else the step runs it by this name.
  std::string prepared;
  bool prepare;
};

// The results of a pipeline, one per statement (a statement skipped after an
// earlier failure has the status PGRES_PIPELINE_ABORTED).
class Results {
 public:
  Results() = default;
  Results(const Results&) = delete;
  Results& operator=(const Results&) = delete;
  Results(Results&& o) noexcept : all_(std::move(o.all_)) {}
  Results& operator=(Results&& o) noexcept {
    std::swap(all_, o.all_);
    return *this;
  }
  ~Results() {
    for (PGresult* r : all_) PQclear(r);
  }
  void add(PGresult* r) { all_.push_back(r); }
  std::size_t size() const { return all_.size(); }
  PGresult* at(std::size_t i) const { return all_[i]; }
  // Hands one result over to the caller.
  PGresult* release(std::size_t i) {
    PGresult* r = all_[i];
    all_[i] = nullptr;
    return r;
  }

 private:
  std::vector<PGresult*> all_;
};

// Sends the statements in pipeline mode and reads their results after one
// synchronisation: one round trip to the server for all of them. A failure to
// talk to the server leaves `st` set (the connection is then lost).
Results pipeline(PGconn* conn, const std::vector<Step>& steps, Status& st) {
  Results out;
  st = Status::success();
  if (PQenterPipelineMode(conn) != 1) {
    st = resultError(conn, nullptr);
    return out;
  }
  bool sent = true;
  for (const Step& step : steps) {
    const int n = step.params ? static_cast<int>(step.params->values.size()) : 0;
    const char* const* values = n ? step.params->values.data() : nullptr;
    if (step.prepare)
      sent = sent && PQsendPrepare(conn, step.prepared.c_str(), step.sql.c_str(), 0, nullptr) == 1;
    else if (!step.prepared.empty())
      sent = sent &&
             PQsendQueryPrepared(conn, step.prepared.c_str(), n, values, nullptr, nullptr, 0) == 1;
    else
      sent = sent && PQsendQueryParams(conn, step.sql.c_str(), n, nullptr, values, nullptr, nullptr,
                                       0) == 1;
  }
  sent = sent && PQpipelineSync(conn) == 1;
  if (sent) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      PGresult* r = PQgetResult(conn);
      if (!r) break;
      out.add(r);
      // Each statement's results end with a null.
      while (PGresult* extra = PQgetResult(conn)) PQclear(extra);
    }
    PGresult* sync = out.size() == steps.size() ? PQgetResult(conn) : nullptr;
    const bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    sent = synced && out.size() == steps.size();
  }
  if (!sent || PQexitPipelineMode(conn) != 1) {
    // Only a broken connection gets here; make sure it counts as lost.
    st = resultError(conn, nullptr);
    if (PQstatus(conn) == CONNECTION_OK) {
      st.text =
          "the PostgreSQL server's answers were out of step; the connection was closed: " + st.text;
      st.number = kConnectionLost;
    }
  }
  return out;
}

// The result of the statement that failed first (a skipped one if none
// failed itself).
PGresult* firstFailure(const Results& results) {
  for (std::size_t i = 0; i < results.size(); ++i)
    if (PQresultStatus(results.at(i)) == PGRES_FATAL_ERROR) return results.at(i);
  for (std::size_t i = 0; i < results.size(); ++i) {
    ExecStatusType s = PQresultStatus(results.at(i));
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) return results.at(i);
  }
  return nullptr;
}

PGconn* connect(const std::string& conninfo, const std::string& options, Status& st,
                const Lang& lang = Lang::english());

// The options of a session that only reads beside `writer`: the writer's own
// (search_path, for one: both must see the same tables), and every
// transaction read-only.
std::string readOnlyOptions(PGconn* writer) {
  std::string options = PQoptions(writer) ? PQoptions(writer) : "";
  return options + (options.empty() ? "" : " ") + "-c default_transaction_read_only=on";
}

class PgConnection : public Connection {
 public:
  PgConnection(PGconn* writer, PGconn* reader, std::string conninfo)
      : conninfo_(std::move(conninfo)),
        writer_(writer),
        reader_(reader),
        cancelWriter_(writer == reader ? nullptr : PQgetCancel(writer)),
        cancelReader_(PQgetCancel(reader)) {
    // The reader's prepared statements are planned at every run: a plan
    // kept from the start of a run would still scan a table the run has
    // since filled (EMV, nearly empty before a first run, takes a row for
    // every employee), read by read. A server that does not know the
    // setting (before PostgreSQL 12) has its statements parsed each time.
    PGresult* res = PQexec(reader_, "SET plan_cache_mode = force_custom_plan");
    readerPlansEachTime_ = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
  }
  ~PgConnection() override {
    dropSentAhead();
    if (inTransaction_) rollback();
    PQfreeCancel(cancelReader_);
    if (cancelWriter_ != nullptr) PQfreeCancel(cancelWriter_);
    if (writer_ != reader_) PQfinish(writer_);
    PQfinish(reader_);
  }

  // The cancel requests go over connections of their own (PQcancel is
  // thread-safe), so this may be called while another thread waits for a
  // statement on either session. A session that runs nothing ignores it.
  void interrupt() override {
    char error[256];
    for (PGcancel* c : {cancelReader_, cancelWriter_})
      if (c != nullptr) PQcancel(c, error, sizeof error);
  }

  // One read-only session with this connection's options, serving as both
  // of its sessions: a session aside only reads (what is committed), so a
  // run's read-ahead costs the server one backend each, and one connection
  // to open.
  AsideOpener asideOpener() override {
    return [conninfo = conninfo_, options = readOnlyOptions(writer_),
            timeout = timeout_](Status& st) -> std::unique_ptr<Connection> {
      st = Status::success();
      PGconn* reader = connect(conninfo, options, st);
      if (!reader) return nullptr;
      std::unique_ptr<Connection> aside = std::make_unique<PgConnection>(reader, reader, conninfo);
      if (timeout) st = aside->setStatementTimeout(*timeout);
      if (!st.ok()) return nullptr;
      return aside;
    };
  }

  Status setStatementTimeout(std::chrono::seconds limit) override {
    timeout_ = limit;
    const std::string sql = "SET statement_timeout = " + std::to_string(limit.count() * 1000);
    // A session aside is both sessions at once: set once.
    const std::size_t sessions = writer_ == reader_ ? 1 : 2;
    PGconn* const each[] = {reader_, writer_};
    for (std::size_t i = 0; i < sessions; ++i) {
      PGconn* conn = each[i];
      PGresult* res = PQexec(conn, sql.c_str());
      Status st;
      if (PQresultStatus(res) != PGRES_COMMAND_OK) st = resultError(conn, res);
      PQclear(res);
      if (!st.ok()) return st;
    }
    return Status::success();
  }

  bool superuser() const override {
    const char* su = PQparameterStatus(writer_, "is_superuser");
    return su != nullptr && std::string_view(su) == "on";
  }

  std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                 Status& st) override {
    // Every selection runs read-only and leaves nothing behind: on the
    // reader inside a READ ONLY transaction that is rolled back; inside this
    // connection's write transaction (so that it sees the run's own writes)
    // in a savepoint made read-only and rolled back. A function called by a
    // filter can then neither write nor change a setting that outlives the
    // statement (set_config, setval, lo_create, ...). The statements go to
    // the server in one pipeline: one round trip.
    if (Status bad = nonFinite(params); !bad.ok()) {
      st = bad;
      return nullptr;
    }
    const bool inner = inTransaction_;
    PGconn* conn = inner ? writer_ : reader_;
    ParamTexts p(params);
    const std::string text = numberPlaceholders(sql);
    std::vector<Step> steps;
    if (inner) {
      steps = {{"SAVEPOINT srfs4_select"},
               {"SET LOCAL transaction_read_only = on"},
               {text, &p},
               {"ROLLBACK TO SAVEPOINT srfs4_select"},
               {"RELEASE SAVEPOINT srfs4_select"}};
    } else {
      steps = {{"BEGIN TRANSACTION READ ONLY"}, {text, &p}, {"ROLLBACK"}};
    }
    const std::size_t query = inner ? 2 : 1;
    Results results = pipeline(conn, steps, st);
    if (!st.ok()) return nullptr;
    // The extended protocol takes exactly one statement.
    PGresult* res = results.at(query);
    const bool rows = PQresultStatus(res) == PGRES_TUPLES_OK;
    const bool isSelect = rows && std::string_view(PQcmdStatus(res)).rfind("SELECT", 0) == 0;
    bool closed = true;
    for (std::size_t i = query + 1; i < results.size(); ++i)
      closed = closed && PQresultStatus(results.at(i)) == PGRES_COMMAND_OK;
    if (!isSelect) {
      st = PQresultStatus(res) == PGRES_COMMAND_OK || rows
               ? Status::error("only a SELECT statement is accepted here", 1)
               : resultError(conn, firstFailure(results));
    } else if (!closed) {
      st = resultError(conn, firstFailure(results));
    }
    if (!closed)
      // The statement failed and the rest of the pipeline was skipped.
      PQclear(PQexec(conn, inner ? "ROLLBACK TO SAVEPOINT srfs4_select; "
                                   "RELEASE SAVEPOINT srfs4_select"
                                 : "ROLLBACK"));
    if (!st.ok()) return nullptr;
    st = Status::success();
    return std::make_unique<PgCursor>(results.release(query));
  }

  // The program's own statements need no read-only guard (their texts hold
  // no outside input): on the reader, where a run reads its batches, each
  // is prepared once and then run by name, one statement instead of three.
  // Inside the write transaction (the first batch, a batch read in turn)
  // it is parsed each time, since the writer keeps its plans (see the
  // constructor), and a savepoint still keeps a failure (a statement
  // timeout) from aborting the transaction.
  std::unique_ptr<Cursor> selectFixed(const std::string& sql, const std::vector<Param>& params,
                                      Status& st) override {
    if (Status bad = nonFinite(params); !bad.ok()) {
      st = bad;
      return nullptr;
    }
    const bool inner = inTransaction_;
    if (!inner && !sentAhead_.empty()) {
      SentAhead next = std::move(sentAhead_.front());
      sentAhead_.pop_front();
      if (next.sql == sql && next.params == params &&
          PQresultStatus(next.result) == PGRES_TUPLES_OK) {
        st = Status::success();
        return std::make_unique<PgCursor>(next.result);
      }
      // Out of step, or it failed (and those after it were skipped): asked
      // again, one at a time.
      PQclear(next.result);
      dropSentAhead();
    }
    PGconn* conn = inner ? writer_ : reader_;
    ParamTexts p(params);
    std::vector<Step> steps;
    Preparing preparing;
    if (inner) steps.push_back({"SAVEPOINT srfs4_select"});
    const std::size_t query = addFixedSteps(sql, p, !inner, steps, preparing);
    if (inner) steps.push_back({"RELEASE SAVEPOINT srfs4_select"});
    Results results = pipeline(conn, steps, st);
    forgetFailedPrepares(results, st, preparing);
    bool ok = st.ok();
    for (std::size_t i = 0; ok && i < results.size(); ++i) {
      const ExecStatusType s = PQresultStatus(results.at(i));
      ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    if (!ok) {
      if (!st.ok()) return nullptr;
      st = resultError(conn, firstFailure(results));
      if (inner)
        PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT srfs4_select; RELEASE SAVEPOINT srfs4_select"));
      return nullptr;
    }
    return std::make_unique<PgCursor>(results.release(query));
  }

  // The statements go in one pipeline on the reader; their answers wait
  // for selectFixed. Inside a transaction nothing is sent ahead (a read
  // there must see the writes made until it is asked for).
  void expectFixed(const std::vector<FixedSelect>& next) override {
    dropSentAhead();
    if (inTransaction_ || next.empty()) return;
    for (const FixedSelect& f : next)
      if (!nonFinite(f.params).ok()) return;
    std::vector<ParamTexts> texts;
    texts.reserve(next.size());  // the steps point into it
    std::vector<Step> steps;
    std::vector<std::size_t> queryOf;
    Preparing preparing;
    for (const FixedSelect& f : next) {
      texts.emplace_back(f.params);
      queryOf.push_back(addFixedSteps(f.sql, texts.back(), true, steps, preparing));
    }
    Status st;
    Results results = pipeline(reader_, steps, st);
    forgetFailedPrepares(results, st, preparing);
    if (!st.ok()) return;  // the connection is lost: each selection says so
    for (std::size_t i = 0; i < next.size(); ++i)
      sentAhead_.push_back({next[i].sql, next[i].params, results.release(queryOf[i])});
  }

  long long changes() const override { return changes_; }

  // The statements a pipeline prepares: each one's step and text.
  using Preparing = std::vector<std::pair<std::size_t, std::string>>;

  // Adds the steps that run one of the program's own statements with
  // `values`: on the reader (`onReader`) prepared the first time (that step
  // noted in `preparing`) and then run by name; otherwise, or on a server
  // that keeps its plans, parsed where it runs. Returns the step whose
  // answer holds the rows.
  std::size_t addFixedSteps(const std::string& sql, const ParamTexts& values, bool onReader,
                            std::vector<Step>& steps, Preparing& preparing) {
    if (!onReader || !readerPlansEachTime_) {
      steps.push_back({numberPlaceholders(sql), &values});
      return steps.size() - 1;
    }
    auto it = readerPrepared_.find(sql);
    if (it == readerPrepared_.end()) {
      // A new name every time: one prepared by a pipeline that failed later
      // may exist on the server.
      it = readerPrepared_.emplace(sql, "srfs4_s" + std::to_string(++preparedCount_)).first;
      preparing.emplace_back(steps.size(), sql);
      steps.push_back({numberPlaceholders(sql), nullptr, it->second, true});
    }
    steps.push_back({std::string(), &values, it->second, false});
    return steps.size() - 1;
  }

  // A statement whose preparing step did not succeed (or whose pipeline was
  // lost) is prepared again, under a new name, when next needed.
  void forgetFailedPrepares(const Results& results, const Status& st, const Preparing& preparing) {
    for (const auto& [step, sql] : preparing)
      if (!st.ok() || PQresultStatus(results.at(step)) != PGRES_COMMAND_OK)
        readerPrepared_.erase(sql);
  }

  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    changes_ = -1;
    if (Status bad = nonFinite(params); !bad.ok()) return bad;
    ParamTexts p(params);
    const std::string text = numberPlaceholders(sql);
    // Inside a transaction a failed statement would abort the whole
    // transaction (every later write of the batch would fail); a savepoint
    // keeps the failure to this one statement, as in SQLite. One round trip.
    // Outside a transaction the statement goes alone (CREATE DATABASE, for
    // one, cannot run in a pipeline).
    Status st;
    Results results;
    if (inTransaction_) {
      results = pipeline(
          writer_, {{"SAVEPOINT srfs4_write"}, {text, &p}, {"RELEASE SAVEPOINT srfs4_write"}}, st);
      if (!st.ok()) return st;
    } else {
      results.add(PQexecParams(writer_, text.c_str(), static_cast<int>(p.values.size()), nullptr,
                               p.values.data(), nullptr, nullptr, 0));
    }
    const std::size_t statement = inTransaction_ ? 1 : 0;
    PGresult* res = results.at(statement);
    ExecStatusType s = PQresultStatus(res);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
      st = resultError(writer_, firstFailure(results));
    else if (*PQcmdTuples(res))
      changes_ = std::atoll(PQcmdTuples(res));
    if (inTransaction_ && PQresultStatus(results.at(2)) != PGRES_COMMAND_OK) {
      if (st.ok()) st = resultError(writer_, firstFailure(results));
      PQclear(PQexec(writer_, "ROLLBACK TO SAVEPOINT srfs4_write; RELEASE SAVEPOINT srfs4_write"));
    }
    if (!st.ok()) changes_ = -1;
    return st;
  }

  // In a transaction the writes go in pipelines of a few thousand inside
  // one savepoint, the plain inserts of one statement as inserts of many
  // rows: a round trip per pipeline. If any statement of a pipeline fails,
  // its savepoint is rolled back and its writes are run again one at a time
  // in their order, so that the batch stops exactly at the first failing
  // write with the writes before it applied.
  std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override {
    if (!inTransaction_) return Connection::executeBatch(writes);
    // A pipeline sends at most this many statements before it reads their
    // answers, so that the server never waits to send answers while this
    // side still sends statements. The rows that go by COPY are not among
    // them: a pipeline takes up to kWritesPerPipeline writes, so that the
    // log lines of a whole batch go in one COPY (the server sets up each
    // COPY anew, about a tenth of its cost when it holds two thousand rows).
    constexpr std::size_t kStatementsPerPipeline = 4000;
    constexpr std::size_t kWritesPerPipeline = 65536;
    std::vector<WriteResult> results;
    results.reserve(writes.size());
    for (std::size_t from = 0; from < writes.size();) {
      std::size_t to = std::min(writes.size(), from + kWritesPerPipeline);
      std::vector<WriteGroup> groups = groupsOf(writes, from, to);
      while (to - from > kStatementsPerPipeline &&
             pipelineStatements(writes, groups) > kStatementsPerPipeline) {
        to = from + (to - from) / 2;
        groups = groupsOf(writes, from, to);
      }
      if (!sendPipeline(writes, from, to, groups, results)) break;
      from = to;
    }
    return results;
  }

  Status executeScript(const std::string& sql) override {
    PGresult* res = PQexec(writer_, sql.c_str());
    Status st;
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK)
      st = resultError(writer_, res);
    PQclear(res);
    return st;
  }

  Status begin() override {
    dropSentAhead();
    Status st = simple("BEGIN");
    if (st.ok()) inTransaction_ = true;
    return st;
  }
  Status commit() override {
    PGresult* res = PQexec(writer_, "COMMIT");
    Status st;
    if (PQresultStatus(res) != PGRES_COMMAND_OK) st = resultError(writer_, res);
    // A transaction the server had already aborted answers COMMIT with ROLLBACK.
    else if (std::string_view(PQcmdStatus(res)) == "ROLLBACK")
      st = Status::error("the server rolled the transaction back instead of committing it");
    PQclear(res);
    inTransaction_ = false;
    return st;
  }
  Status rollback() override {
    // A failed COMMIT has already ended the transaction.
    Status st =
        PQtransactionStatus(writer_) == PQTRANS_IDLE ? Status::success() : simple("ROLLBACK");
    inTransaction_ = false;
    return st;
  }
  bool inTransaction() const override { return inTransaction_; }

  // With standard-conforming strings a backslash is an ordinary character:
  // only the quotes are doubled, as in SQLite. A NUL cannot be part of a text
  // in PostgreSQL and would end the statement: it is left out.
  std::string literal(std::string_view text) const override {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'')
        out += "''";
      else if (c != '\0')
        out.push_back(c);
    }
    return out + "'";
  }

  std::string backend() const override { return "postgresql"; }

  std::string describe() const override {
    std::string host = PQhost(writer_) ? PQhost(writer_) : "";
    return "PostgreSQL database \"" + std::string(PQdb(writer_)) + "\" as user \"" +
           PQuser(writer_) + "\" on " + (host.empty() ? "the local socket" : host) +
           (PQport(writer_) && *PQport(writer_) ? std::string(":") + PQport(writer_) : "");
  }
  std::string describeIn(const Lang& lang) const override {
    std::string host = PQhost(writer_) ? PQhost(writer_) : "";
    const std::string where =
        (host.empty() ? tr(lang, "the local socket") : host) +
        (PQport(writer_) && *PQport(writer_) ? std::string(":") + PQport(writer_) : "");
    return trf(lang, "PostgreSQL database \"{}\" as user \"{}\" on {}", std::string(PQdb(writer_)),
               std::string(PQuser(writer_)), where);
  }

  std::vector<std::string> tables(Status& st) override {
    std::vector<std::string> out;
    auto cur = select(
        "SELECT upper(table_name) FROM information_schema.tables "
        "WHERE table_schema = current_schema()",
        {}, st);
    if (!cur) return out;
    while (cur->next(st)) out.push_back(cur->text(0));
    return out;
  }

 private:
  Status simple(const char* sql) {
    PGresult* res = PQexec(writer_, sql);
    Status st;
    if (PQresultStatus(res) != PGRES_COMMAND_OK) st = resultError(writer_, res);
    PQclear(res);
    return st;
  }

  // The writes [from, to) grouped: the inserts of one statement together.
  // Groups too small for COPY stay within the protocol's 65,535 bound values.
  static std::vector<WriteGroup> groupsOf(const std::vector<Write>& writes, std::size_t from,
                                          std::size_t to) {
    return groupWrites(writes, from, to, std::numeric_limits<std::size_t>::max(),
                       std::numeric_limits<std::size_t>::max());
  }
  // A group of plain inserts of this many rows goes by COPY.
  static bool byCopy(const std::vector<Write>& writes, const WriteGroup& g) {
    constexpr std::size_t kCopyRows = 64;
    return g.members.size() >= kCopyRows && isPlainInsert(writes[g.members.front()].sql);
  }
  static std::size_t pipelineStatements(const std::vector<Write>& writes,
                                        const std::vector<WriteGroup>& groups) {
    std::size_t n = 0;
    for (const WriteGroup& g : groups) n += byCopy(writes, g) ? 0 : 1;
    return n;
  }

  // Sends writes [from, to), grouped as `groups`, in one pipeline and adds
  // one result per write; false when a write failed (its result is the last
  // one added). The inserts of many rows of one statement go by COPY after
  // the pipeline, inside the same savepoint.
  bool sendPipeline(const std::vector<Write>& writes, std::size_t from, std::size_t to,
                    const std::vector<WriteGroup>& groups, std::vector<WriteResult>& results) {
    auto byCopy = [&](const WriteGroup& g) { return PgConnection::byCopy(writes, g); };
    for (std::size_t i = from; i < to; ++i)
      if (!nonFinite(writes[i].params).ok()) {
        // Never sent: the writes before it, then it alone, which fails.
        if (i > from && !sendPipeline(writes, from, i, groupsOf(writes, from, i), results))
          return false;
        return executeEach(writes, i, i + 1, results);
      }
    std::vector<ParamTexts> texts;
    texts.reserve(groups.size());
    std::vector<std::string> preparedNow;  // statements this pipeline prepares
    std::vector<Step> steps;
    steps.reserve(2 * groups.size() + 1);
    std::vector<std::size_t> resultOf(groups.size(), 0);  // each group's result in the pipeline
    steps.push_back({"SAVEPOINT srfs4_batch"});
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const WriteGroup& group = groups[g];
      const Write& w = writes[group.members.front()];
      if (byCopy(group)) continue;
      std::string sql;
      if (group.members.size() > 1) {
        sql = manyRowInsert(w.sql, group.members.size());
        std::vector<Param> all;
        all.reserve(group.members.size() * w.params.size());
        for (std::size_t m : group.members)
          for (const Param& p : writes[m].params) all.push_back(p);
        texts.emplace_back(all);
        resultOf[g] = steps.size();
        steps.push_back({numberPlaceholders(sql), &texts.back()});
        continue;
      }
      // An update that must change a row fails when it changes none, so
      // that the pipeline stops there as at any other failure.
      sql = w.mustChangeRow ? "WITH srfs4_changed AS (" + w.sql +
                                  " RETURNING 1) SELECT 1 / COUNT(*) FROM srfs4_changed"
                            : w.sql;
      texts.emplace_back(w.params);
      // The statements of one write each (an update, an upsert) come back
      // in every batch: parsed once per session.
      auto known = prepared_.find(sql);
      if (known == prepared_.end()) {
        const std::string name = "srfs4_w" + std::to_string(++preparedCount_);
        known = prepared_.emplace(sql, name).first;
        preparedNow.push_back(sql);
        steps.push_back({numberPlaceholders(sql), nullptr, name, true});
      }
      resultOf[g] = steps.size();
      steps.push_back({std::string(), &texts.back(), known->second, false});
    }
    Status st;
    Results res = pipeline(writer_, steps, st);
    if (!st.ok()) {
      for (const std::string& sql : preparedNow) prepared_.erase(sql);
      results.push_back({st, -1});
      return false;
    }
    bool allOk = true;
    for (std::size_t i = 0; i < res.size(); ++i) {
      const ExecStatusType s = PQresultStatus(res.at(i));
      allOk = allOk && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
    }
    for (std::size_t g = 0; allOk && g < groups.size(); ++g)
      if (byCopy(groups[g])) allOk = copyRows(writes, groups[g]).ok();
    if (allOk) allOk = simple("RELEASE SAVEPOINT srfs4_batch").ok();
    if (!allOk) {
      // A statement prepared by a pipeline that failed may not exist: it is
      // prepared again, under a new name, when next needed.
      for (const std::string& sql : preparedNow) prepared_.erase(sql);
      // Back to before the pipeline; then its halves, in order, find the
      // write that fails and apply those before it.
      PQclear(PQexec(writer_, "ROLLBACK TO SAVEPOINT srfs4_batch; RELEASE SAVEPOINT srfs4_batch"));
      return sendHalves(writes, from, to, results);
    }
    std::vector<WriteResult> done(to - from);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const WriteGroup& group = groups[g];
      long long changed = 1;
      if (group.members.size() == 1 && !writes[group.members.front()].mustChangeRow) {
        PGresult* r = res.at(resultOf[g]);
        changed = *PQcmdTuples(r) ? std::atoll(PQcmdTuples(r)) : -1;
      }
      for (std::size_t m : group.members) done[m - from] = {Status::success(), changed};
    }
    for (WriteResult& d : done) results.push_back(std::move(d));
    return true;
  }

  // Writes [from, to) of a pipeline that failed: each half again in a
  // pipeline of its own, the first before the second, so that the failing
  // write is found in a few round trips (a pipeline holds up to 65,536
  // writes, one round trip each would take seconds on a distant server);
  // the last few go one at a time, so that the failure is that of the write
  // run alone.
  bool sendHalves(const std::vector<Write>& writes, std::size_t from, std::size_t to,
                  std::vector<WriteResult>& results) {
    constexpr std::size_t kOneAtATime = 16;
    if (to - from <= kOneAtATime) return executeEach(writes, from, to, results);
    const std::size_t half = from + (to - from) / 2;
    return sendPipeline(writes, from, half, groupsOf(writes, from, half), results) &&
           sendPipeline(writes, half, to, groupsOf(writes, half, to), results);
  }

  // The rows of a group of plain inserts by COPY, in their order. They go
  // in pieces smaller than the socket's buffer, so that the server stores
  // one piece while the next is made.
  static constexpr std::size_t kCopyChunk = 64 * 1024;
  Status copyRows(const std::vector<Write>& writes, const WriteGroup& group) {
    const std::string& sql = writes[group.members.front()].sql;
    const std::size_t values = sql.rfind(" VALUES (");
    const std::string copy = "COPY " + sql.substr(12, values - 12) + " FROM STDIN";
    PGresult* res = PQexec(writer_, copy.c_str());
    Status st;
    if (PQresultStatus(res) != PGRES_COPY_IN) st = resultError(writer_, res);
    PQclear(res);
    if (!st.ok()) return st;
    std::string data;
    data.reserve(kCopyChunk + 4096);
    bool sent = true;
    auto escaped = [&data](std::string_view text) {
      // COPY's text form: a backslash and the characters that end a field
      // or a row are written as escapes; the runs between them (nearly
      // every line is one run) are copied whole.
      std::size_t run = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const char* escape = ch == '\\' ? "\\\\"
                             : ch == '\t' ? "\\t"
                             : ch == '\n' ? "\\n"
                             : ch == '\r' ? "\\r"
                                          : nullptr;
        if (escape == nullptr) continue;
        data.append(text.data() + run, i - run);
        data.append(escape, 2);
        run = i + 1;
      }
      data.append(text.data() + run, text.size() - run);
    };
    for (std::size_t m : group.members) {
      bool first = true;
      for (const Param& p : writes[m].params) {
        if (!first) data.push_back('\t');
        first = false;
        switch (p.kind) {
          case Param::Kind::Null:
            data += "\\N";
            break;
          case Param::Kind::Text:
            escaped(p.text);
            break;
          case Param::Kind::Real:
            data += realToText(p.real);
            break;
          case Param::Kind::Integer:
            data += std::to_string(p.integer);
            break;
        }
      }
      data.push_back('\n');
      if (data.size() >= kCopyChunk) {
        sent = sent && PQputCopyData(writer_, data.data(), static_cast<int>(data.size())) == 1;
        data.clear();
      }
    }
    if (!data.empty())
      sent = sent && PQputCopyData(writer_, data.data(), static_cast<int>(data.size())) == 1;
    sent = PQputCopyEnd(writer_, sent ? nullptr : "the rows could not be sent") == 1 && sent;
    while (PGresult* r = PQgetResult(writer_)) {
      if (st.ok() && PQresultStatus(r) != PGRES_COMMAND_OK) st = resultError(writer_, r);
      PQclear(r);
    }
    if (st.ok() && !sent) st = resultError(writer_, nullptr);
    return st;
  }

  // The write statements prepared on the writer session and the program's
  // own selections prepared on the reader, by their text.
  std::unordered_map<std::string, std::string> prepared_;
  std::unordered_map<std::string, std::string> readerPrepared_;
  bool readerPlansEachTime_ = false;
  // The program's own statements sent ahead (expectFixed) with their
  // answers, in the order they are to be asked for.
  struct SentAhead {
    std::string sql;
    std::vector<Param> params;
    PGresult* result;
  };
  std::deque<SentAhead> sentAhead_;
  void dropSentAhead() {
    for (SentAhead& a : sentAhead_) PQclear(a.result);
    sentAhead_.clear();
  }
  long preparedCount_ = 0;
  // Kept to open a session aside (openAside); never shown.
  std::string conninfo_;
  std::optional<std::chrono::seconds> timeout_;
  PGconn* writer_;
  PGconn* reader_;
  PGcancel* cancelWriter_;
  PGcancel* cancelReader_;
  bool inTransaction_ = false;
  long long changes_ = -1;
};

// Opens one session. `options` are server options added to those the
// connection string gives (which are kept); the session then uses ISO dates
// and floats in their exact shortest form.
PGconn* connect(const std::string& conninfo, const std::string& options, Status& st,
                const Lang& lang) {
  // Defaults the connection string may override come before it; what must
  // hold for every session comes after it.
  const bool envTimeout = std::getenv("PGCONNECT_TIMEOUT") != nullptr;
  const char* keys[] = {"connect_timeout", "application_name", "dbname", "options", nullptr};
  const char* vals[] = {envTimeout ? "" : "10", "srfs4", conninfo.c_str(),
                        options.empty() ? nullptr : options.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, vals, 1);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    st = Status::error(
        trf(lang, "cannot connect to PostgreSQL: {}",
            hideSecretsOf(firstLine(conn ? PQerrorMessage(conn) : "out of memory"), conninfo)),
        2);
    if (conn) PQfinish(conn);
    return nullptr;
  }
  // The server's notices (warnings included) are not for the terminal: what
  // matters comes back as an error of the statement.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  // UTF-8 and standard-conforming strings make a literal with its quotes
  // doubled (literal()) exact and safe whatever the server's defaults.
  PGresult* res = PQexec(conn,
                         "SET client_min_messages = warning; SET extra_float_digits = 3; "
                         "SET DateStyle = ISO; SET IntervalStyle = iso_8601; "
                         "SET client_encoding = 'UTF8'; "
                         "SET standard_conforming_strings = on; "
                         // A runaway filter stops on the server, also when this
                         // program is gone; a command may set another limit.
                         "SET statement_timeout = 600000");
  if (PQresultStatus(res) != PGRES_COMMAND_OK) {
    st = Status::error("cannot set up the PostgreSQL session: " +
                           hideSecretsOf(firstLine(PQerrorMessage(conn)), conninfo),
                       2);
    PQclear(res);
    PQfinish(conn);
    return nullptr;
  }
  PQclear(res);
  return conn;
}

}  // namespace

bool isPostgresConnectionString(const std::string& db) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return true;
  // A keyword/value connection string: "host=... dbname=..."
  for (const char* key : {"host=", "dbname=", "user=", "port=", "service=", "hostaddr="}) {
    if (db.rfind(key, 0) == 0 || db.find(std::string(" ") + key) != std::string::npos) return true;
  }
  return false;
}

std::string hidePasswords(std::string_view text) {
  std::string out(text);
  auto spans = passwordSpans(text);
  // From the last span back, so that earlier offsets stay valid.
  std::sort(spans.begin(), spans.end());
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it != spans.rbegin() && it->second > std::prev(it)->first) continue;  // overlapping
    out.replace(it->first, it->second - it->first, "****");
  }
  return out;
}

std::unique_ptr<Connection> openPostgres(const std::string& conninfo, Status& st,
                                         const Lang& lang) {
  st = Status::success();
  PGconn* writer = connect(conninfo, "", st, lang);
  if (!writer) return nullptr;
  PGconn* reader = connect(conninfo, readOnlyOptions(writer), st, lang);
  if (!reader) {
    PQfinish(writer);
    return nullptr;
  }
  return std::make_unique<PgConnection>(writer, reader, conninfo);
}

}  // namespace srfs4
