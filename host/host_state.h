// The per-run state of the host layer (internal to host/): what one run has
// read once and keeps (PAR, AGR, ESSO, the tax table), the current
// employee's accumulations, the rows of the tables' SQL statements, and the
// open write transaction. Created by attachHost, owned by the Run.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/connection.h"
#include "host/employee_prefetch.h"
#include "host/employee_writes.h"
#include "host/host.h"
#include "host/write_sender.h"

namespace srfs4 {

// The rows of a table's SQL statement, read at once when the statement is
// set: the run then writes to the same tables while it walks the rows, and a
// statement kept open over a table being updated could skip or repeat rows.
//
// The cells are kept row by row in one text with their end offsets, so a
// selection of many employees costs a few bytes an employee, not a vector
// and a string each.
struct RowSet {
  std::vector<std::string> names;  // column names
  std::string text;                // every cell's text, one after the other
  std::vector<uint32_t> ends;      // end offset of each cell in `text`, row by row
  std::vector<bool> nulls;         // the cell is NULL
  std::size_t next = 0;            // index of the row fetched next
  bool active = false;             // a statement was set

  int find(std::string_view column) const;  // -1 when absent
  std::size_t rowCount() const { return names.empty() ? 0 : ends.size() / names.size(); }
  void addCell(std::optional<std::string_view> value);
  // The cell of a row and column; nullopt for NULL.
  std::optional<std::string_view> cell(std::size_t row, std::size_t column) const;
  void clear() { *this = RowSet{}; }
};

// One member of a code group.
struct GroupMember {
  std::string code;  // clipped
  double factor = 1;
};

// A write the run has handed to the host and not yet sent (see
// host/write_queue.cpp): its statement beside what to do when it fails.
struct QueuedWrite {
  enum class Kind { LogLine, Record, Variable };
  Kind kind = Kind::LogLine;
  const char* table = "";
  std::string notFound;    // the error's text when an update changes no row
  WriteFailure onFailure;  // the procedure's reaction (a log line), may be empty
  // A log line's: the line that takes its place when it cannot be added.
  std::function<std::string(const Status&)> replacement;
  // Its employee: HostSession::doneWrites[employee - HostSession::doneBase],
  // or the current employee's writes when past the end.
  std::size_t employee = 0;
};

// An employee update or variable stored in the run's open transaction.
struct StoredWrite {
  QueuedWrite::Kind kind;
  std::size_t employee;  // as QueuedWrite::employee
};

// Writes handed to the database on a thread of their own while the run
// calculates the next employees (a web run's batches): the server stores
// them meanwhile. Nothing else uses the run's connection until their
// answers are taken and handled in order (awaitWrites).
struct WritesInFlight {
  std::vector<Write> writes;
  std::vector<QueuedWrite> meta;
  bool commitAfter = false;    // the last writes of a batch: its history and commit follow
  bool commit = false;         // no writes: the commit of the run's transaction
  bool beginFirst = false;     // the writes begin a transaction, behind a commit on its way
  Status begun;                // ... and how that went (set on the sending thread)
  std::size_t historyEnd = 0;  // ... that batch's employees end here (as QueuedWrite::employee)
  std::future<std::vector<WriteResult>> results;
};

// A question put to VARCPTGEN: the parameter's name and key as asked.
struct ParQuestion {
  std::string name, key;
};
struct ParQuestionView {
  std::string_view name, key;
  ParQuestionView(std::string_view name, std::string_view key) : name(name), key(key) {}
  // Implicit: a question kept and one being asked compare alike.
  ParQuestionView(const ParQuestion& q) : name(q.name), key(q.key) {}  // NOLINT
  bool operator==(const ParQuestionView&) const = default;
};
struct ParQuestionHash {
  using is_transparent = void;
  std::size_t operator()(ParQuestionView q) const noexcept {
    const std::size_t a = std::hash<std::string_view>{}(q.name);
    return a ^ (std::hash<std::string_view>{}(q.key) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};
struct ParQuestionEqual {
  using is_transparent = void;
  bool operator()(ParQuestionView a, ParQuestionView b) const noexcept { return a == b; }
};

struct TaxRow {
  double desde = 0;
  std::optional<double> hasta;  // nullopt: no upper bound
  double tarifa = 0, descuento = 0, adicion = 0;
};

// A batch being read ahead: its rows to come, the selection's rows it
// covers [first, end), and the session aside that reads it (by its place).
struct AheadBatch {
  std::future<EmployeePrefetch> rows;
  std::size_t first = 0, end = 0;
  std::size_t session = 0;
};

// A session aside, opened by the thread of its first batch; one that could
// not be opened is not tried again. Touched only by the thread that reads
// its batch while one is on its way.
struct AsideSession {
  std::unique_ptr<Connection> db;
  bool failed = false;
};

class HostSession {
 public:
  explicit HostSession(Connection* db) : db(db) {}
  virtual ~HostSession();

  Connection* db;

  // ---- Read once per run, on first use ----
  bool parLoaded = false;
  // (clipped code, clipped upper-cased name) -> VALOR
  std::map<std::pair<std::string, std::string>, std::string> par;
  std::vector<std::pair<std::string, std::string>> parRows;  // (code, name) in table order
  // VARCPTGEN's answers so far: the steps ask the same few dozen questions
  // for every employee. Let go whenever `par` changes.
  std::unordered_map<ParQuestion, std::string, ParQuestionHash, ParQuestionEqual> parAnswers;
  bool agrLoaded = false;
  std::map<std::string, std::vector<GroupMember>> groups;  // clipped group code -> members
  bool essoLoaded = false;
  std::map<std::pair<std::string, std::string>, double> esso;  // (table, key) clipped
  std::map<std::string, std::vector<TaxRow>> taxTable;         // clipped class -> rows by DESDE
  // Payroll types found so far (clipped code -> NOMBRE): employees of a few
  // types, in any order, cost one look-up per type. A type not found is not
  // kept, so it is looked up (and reported) again for the next employee.
  std::map<std::string, std::string> payrollTypes;

  // ---- The current employee's accumulations (O_CARGARACU) ----
  std::optional<std::string> acuEmployee;  // clipped code whose rows are loaded
  AcuAmounts acu;                          // its amounts, by concept and day

  // ---- The current employee's worker variables (LEERVRBTRB) ----
  std::optional<std::string> vtrEmployee;  // clipped code whose variables are loaded
  std::map<int, double> vtr;               // NUMERO -> VALOR (the first row of a number)

  // ---- The batch of upcoming employees' rows ----
  EmployeePrefetch prefetch;
  // The next batches, read meanwhile on sessions of their own (a server far
  // away answers, and the rows are decoded, while the run calculates), one
  // batch per session at a time, in the selection's order. Declared in this
  // order so that the readings are awaited before their sessions close.
  bool asideTried = false;
  Connection::AsideOpener openAside;
  std::vector<AsideSession> asides;  // sized once: the reading threads hold their place
  std::deque<AheadBatch> ahead;

  // ---- Statements set on the tables (setSql) ----
  RowSet empRows, emrRows, prfRows;
  bool emrOpen = false;

  // ---- Writes ----
  bool writing = false;       // this session opened the write transaction
  long failedWrites = 0;      // writes that did not reach the database (failedWrites())
  Status firstFailedWrite;    // the first of them
  long failedLogLines = 0;    // those of them that were lines of RRU or RRUI
  Status firstFailedLogLine;  // the first of those
  Status firstFailedResult;   // the first of the others (results, commits)
  int employeesInBatch = 0;   // employees finished since the last commit
  // Employees written per transaction: large enough that a run of thousands
  // of employees does not wait on thousands of commits, small enough that a
  // lock is never held for long and a failed commit loses little.
  int employeesPerCommit = 500;
  // ... and never open for longer than this: another run over the same
  // database waits for this transaction (SQLite locks the whole file, and
  // PostgreSQL the employees' rows), so it is committed after the employee
  // that passes this time, whatever the count.
  std::chrono::milliseconds batchTime{100};
  // The run is stored whole or not at all (commitOnlyAtEnd): no batch is
  // committed on the way, and the observer's beforeLastCommit is asked once.
  bool commitAtEndOnly = false;
  bool lastCommitAsked = false;
  std::chrono::steady_clock::time_point batchStart;  // when the open transaction began
  std::string commitFailure;  // why a commit of the run's writes failed ("" = none did)
  // The same failure as the database gave it (its text and number), and the
  // employee whose history could not be stored when that was the cause.
  Status lostCause;
  std::string lostEmployee;

  // ---- Writes not yet sent ----
  // A web run hands its writes over in order and they are sent together
  // when the batch is committed (or the queue grows large); a run that may
  // ask the user about a failed write sends each one at once.
  bool deferWrites = false;             // see batchWrites
  std::vector<Write> queued;            // the statements, in order
  std::vector<QueuedWrite> queuedMeta;  // beside each of them
  std::size_t queuedBytes = 0;
  // What is queued is sent once it holds about this much memory (a traced
  // run writes a hundred lines or more an employee). Each send has a cost
  // of its own (on PostgreSQL its round trips and a COPY set up anew): at
  // 1 MB a traced run sends every twenty employees or so, and 100,000 of
  // them took a quarter longer on PostgreSQL than at 4 MB.
  std::size_t queueLimit = 4 << 20;
  bool sending = false;  // a reaction to a failed write is running: it writes at once
  // The writes of the employees finished since the last send, for their
  // history; the current employee's are `pending`. doneWrites[0] is the
  // run's employee number doneBase (numbers go on across batches, so that a
  // queued write keeps its employee while an earlier batch is still sent).
  std::vector<EmployeeWrites> doneWrites;
  std::size_t doneBase = 0;
  // A web run's batch being calculated has handed writes over (queued or
  // sent): its employees are counted towards its commit.
  bool batchHasWrites = false;
  // What is on its way, in order: one batch of writes, or a commit and the
  // next batch's first writes behind it (they begin a new transaction).
  std::deque<std::unique_ptr<WritesInFlight>> inFlight;
  // Writes sent and answered, kept to be filled again: a traced run writes a
  // million log lines, and reusing their buffers spares the run's thread
  // allocating and freeing each one.
  std::vector<Write> spareWrites;
  // What went through in the open transaction: if the database rolls it back
  // by itself, those writes leave their employees' history.
  std::vector<StoredWrite> storedInTransaction;
  WriteSender sender;  // after inFlight: its thread is done before the writes go

  // ---- The current employee's writes, for the run's observer ----
  EmployeeObserver* observer = nullptr;
  EmployeeWrites pending;                   // what the current employee wrote so far
  std::optional<std::string> variableRead;  // VALOR of the last getEMV (nullopt: none found)
  // The current employee's first amount that is not a number in the exact
  // range (a payroll row, a worker variable, a sum), in words; "" = none.
  std::string refusedAmount;
};

// A new host session for a run, with the deleter the run holds it by.
inline HostSessionPtr newHostSession(Connection* db) {
  return HostSessionPtr(new HostSession(db), [](HostSession* s) { delete s; });
}

}  // namespace srfs4
