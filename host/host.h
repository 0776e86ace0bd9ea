// The host layer of one run: the host data module (tables, current records,
// keyed reads, adds and puts) and the host payroll library (parameters, UVT,
// accumulations, absences, worker variables, tax table, SQL literals, device
// dialog), as free functions over the Run with the host's names.
//
// Reads that repeat are served from memory: PAR, AGR and the tax table are
// read once per run; the per-employee tables are read for a batch of the
// employees the selection holds next (host/employee_prefetch.h), the next
// four batches on sessions aside while the run works. Writes (employee
// updates, employee variables, log lines, history rows) are committed in
// transactions of many employees (see employeeDone); a web run queues them
// and sends each batch together on a thread of its own while it calculates
// the next (host/write_queue.cpp); an employee's writes are always committed
// together.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/run.h"

namespace srfs4 {

class HostSession;

// What the procedure does when one of its writes fails: it says so in the
// log. A web run sends its writes in batches, so the reaction runs when the
// batch is sent, in the place of the log the failed write had.
using WriteFailure = std::function<void(Run&, const Status&)>;

// Creates the run's host session over r.db. Must be called once before SRFS4;
// reads nothing yet.
void attachHost(Run& r);

// ---------------------------------------------------------------------------
// Host data module. Each operation leaves its outcome in r.err (an empty text
// is success; otherwise the error text, the error number and the table).

enum class Table { EMP, EMR, PRF };

// Sends an SQL statement to a table (the statement selects rows of that
// table); the rows are then fetched one at a time with fetchNext. Only a
// single read-only SELECT is accepted.
void setSql(Run& r, Table table, const std::string& statement);

// Checks that the text is one SQL condition on the table by itself, as the
// WHERE condition of a selection of that table, before it is joined to other
// conditions; r.err says why not. Nothing is read.
void checkCondition(Run& r, Table table, const std::string& condition);

// Fetches the next row of the table's statement into the table's record
// (EMP: only EMP.EMPLEADO; EMR: its two dates; PRF: the policy record's
// columns). False at the end of the rows or on failure.
bool fetchNext(Run& r, Table table);

// Gets the employee record by the key EMP:EMPLLAVE from r.EMP.EMPLEADO.
bool getEMP(Run& r);
// The current employee's first amount that is not a number in the exact
// range (a payroll row of ACU, a worker variable of VTR, a group's sum), in
// words naming the row; "" when there is none. Such an amount is never
// taken as 0: the pass leaves the employee out as an error.
std::string refusedAmount(Run& r);
// Writes the result of the run into the employee record: only PORC_RET and
// PROCEDIMTO from r.EMP, never the other fields. Nothing in an explanation run.
// False (r.err says why) when the write failed at once; a failure found when
// a web run's batch is sent calls `onFailure` (also called at once).
bool putEMPResult(Run& r, WriteFailure onFailure = {});

// Gets the payroll type by the key TNM:TNMLLAVE from r.TNM.TIPO_NOMINA.
bool getTNM(Run& r);

// Employee variables by the key EMV:EMVLLAVE (r.EMV.EMPLEADO, r.EMV.VARIABLE).
// The add and the put report a failure as putEMPResult does.
bool getEMV(Run& r);
bool addEMV(Run& r, WriteFailure onFailure = {});
bool putEMV(Run& r, WriteFailure onFailure = {});

// Adds a line to the log table RRU or RRUI: cut at 1,500 characters, bytes
// that are not UTF-8 stored as U+FFFD. `replacement`, when given, makes the
// line that takes the place of this one if it cannot be added (a second
// failure is counted, not replaced).
bool addRRU(Run& r, std::string_view text,
            std::function<std::string(const Status&)> replacement = {});
bool addRRUI(Run& r, std::string_view text);

// The statement that selects the employment history of an employee (EMR),
// its periods by hire date. setSql answers it from the rows read ahead for
// the employees of the batch.
std::string employmentHistorySql(Run& r, std::string_view employee);

// Opens and closes EMR for the run.
void openEMR(Run& r);
void closeEMR(Run& r);

// Reads the system values VSY (first row) into r.VSY and GLO:EMPRESA.
bool readVSY(Run& r);

// Whether the run's writes from now on are queued and sent in batches (a
// web run's employee loop: nobody is asked about a failed write) or each
// sent at once. Turning it off sends what is queued.
void batchWrites(Run& r, bool on);

// Marks the end of an employee's writes: every few hundred employees (and
// always at the end of the run, see finishWrites) the open transaction is
// committed, so an employee is either fully written or untouched.
void employeeDone(Run& r);
// Sends and commits what is pending. Called by the driver when the run
// ends; a lost connection ends it with an exception, as any host call.
void finishWrites(Run& r);
// Makes the run store its writes whole or not at all: nothing is committed
// until the end, where the observer of its employees (beforeLastCommit)
// may still refuse, and a run stopped on the way rolls everything back.
// Another writer waits for the whole run. Called before SRFS4.
void commitOnlyAtEnd(Run& r);
// The same for a run that is closing (from a destructor): never throws; a
// failure is the run's commit failure and the batch is rolled back.
void finishWritesOnClose(Run& r);
// Why a commit of the run's writes failed ("" when every one went through):
// a caller that reports the run's end checks it, since the driver's last
// commit cannot throw.
std::string commitFailure(Run& r);
// The database's own answer behind commitFailure (ok when none failed), and
// the employee whose history could not be stored, when that was the cause:
// for the caller to say the failure in its language.
Status commitFailureCause(Run& r, std::string* employee = nullptr);
// Rolls back what is pending since the last commit (a run that cannot go on:
// nothing of a half-written employee is kept).
void abandonWrites(Run& r);

// The writes of the run that did not reach the database (employee updates,
// employee variables, log lines, a commit, or a transaction the database
// rolled back by itself), and the first of them in `first`; 0 when every
// write was stored. The caller decides what to report: a failed write is
// not a failure of the procedure, but the run's results are not all kept.
long failedWrites(Run& r, Status* first = nullptr);

// The failed writes split in two: log lines (RRU, RRUI), and the rest, what
// the run lost of its results (employee updates, employee variables,
// commits, a transaction the database rolled back); each with its first.
long failedLogLines(Run& r, Status* first = nullptr);
long failedResults(Run& r, Status* first = nullptr);

// ---------------------------------------------------------------------------
// Host payroll library.

// The parameter `name` of the policy concept `key` (or of the concept "*"),
// as text; "" when not defined. A value written as a date YYYY-MM-DD is
// answered as its day number. Texts 2, 3 and the bytes select nothing here.
std::string VARCPTGEN(Run& r, std::string_view name, std::string_view t2, std::string_view t3,
                      std::string_view key, int b1, int b2);

// Makes the parameter `name` of the policy concept answer `value` for the
// rest of the run, as if it were the first row of PAR (an explanation run
// traces its one employee this way, without writing to PAR).
void setRunParameter(Run& r, std::string_view conceptCode, std::string_view name,
                     std::string value);

// The parameter as PAR holds it (the concept's own row, else the defaults
// "*"), unconverted, from the run's cache; nullopt when neither holds it.
std::optional<std::string> storedParameter(Run& r, std::string_view conceptCode,
                                           std::string_view name);

// ESSO VALOR for (table, key), else 0. The UVT of a year: ("UVT", "2026").
double LEERESSO_P(Run& r, std::string_view table, std::string_view key, int b1 = 1, int b2 = 0,
                  int b3 = 0, int b4 = 0);

// Loads the accumulations of the employee for the following O_SALPRO calls.
void O_CARGARACU(Run& r, int32_t first, int32_t last, std::string_view one,
                 std::string_view employee);

// Sum of VALOR x FACTOR of the current employee's ACU rows whose concept is in
// the group and whose date lies in [first, last]; 0 for a blank or unknown
// group or first > last. Correct for any range.
double O_SALPRO(Run& r, std::string_view group, int32_t first, int32_t last);

// O_SALPRO for the calculation steps: a non-finite answer counts as 0, so
// that no NaN reaches a comparison, a text or the database.
double groupAccumulation(Run& r, std::string_view group, int32_t first, int32_t last);

// Fill GLO:QCPR, GLO:QCAD, GLO:QCVR from CPT, AGR and PAR.
void O_CARGARCPR(Run& r);
void O_CARGARCAD(Run& r);
void O_CARGARCVR(Run& r, std::string_view pattern, int b);

// Absence days of the current employee for the concepts of the group in
// [first, last] (rule in host/absence_lookup.cpp).
double O_REVAPE(Run& r, std::string_view group, int32_t first, int32_t last, std::string_view type,
                int traceFlag);

// The worker variable `number` (1..255) of the current employee, else 0.
double LEERVRBTRB(Run& r, int number);

// The TIM row of the class with DESDE < value <= HASTA (HASTA NULL: no upper
// bound; a row with DESDE 0 also covers 0) into r.TIM: answers 1, else 0.
int O_TABIMP(Run& r, std::string_view cls, double value);

// True when the tax table has at least one row of the class (checked once per
// run, so that a run with an unusable class stores nothing).
bool taxClassExists(Run& r, std::string_view cls);

// The text as an SQL literal of the database's dialect, quotes doubled.
std::string FNSQLFMT(Run& r, std::string_view text);

// The output-device dialog: GLOBALRESPONSE 1 when the run goes on.
void O_GETDEV(Run& r);

}  // namespace srfs4
