// Helpers shared by the files of the host session (internal to host/).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/run.h"
#include "host/employee_prefetch.h"
#include "host/host_state.h"

namespace srfs4::hostimpl {

// Error number of a keyed read that finds no record.
constexpr long kRecordNotFound = 35;
// Error number of an operation that needs a database and has none.
constexpr long kNoDatabase = 90;

// The run's host session; attachHost creates it when missing.
HostSession& session(Run& r);

// False (and r.err set) when the run has no database.
bool haveDb(Run& r, const char* table);

// Day number of a date column's text ("YYYY-MM-DD", also with a time after
// it); NULL, empty or malformed gives 0 ("no date").
int32_t dayOfText(std::string_view text);

// Loads PAR, AGR and ESSO once per run. Failures leave r.err set and the
// table empty for the run.
void loadPar(Run& r);
void loadGroups(Run& r);
void loadEsso(Run& r);

// Ends the run with an exception when the last operation (r.err) failed
// because the connection to the database server was lost: nothing more can
// be read or written, and going on would pass every remaining employee by as
// if it had no record. The driver's closing rolls back the open batch; the
// employees committed before stay committed.
void failIfLost(Run& r);

// The rows of an employee in ACU, VTR and AUS, from the batch of the
// employees the selection holds next (read in one query per table when the
// batch starts). False when the read failed (r.err says why).
// The employee record, its history and its variables stay in the batch
// (null: none); the run's own writes update the record and the variables
// there, so that a step that reads them again sees what the run wrote.
bool prefetchedEmp(Run& r, const std::string& employee, std::vector<PrefetchedEmp>*& out);
bool prefetchedEmr(Run& r, const std::string& employee, const std::vector<PrefetchedEmr>*& out);
bool prefetchedEmv(Run& r, const std::string& employee, std::vector<PrefetchedEmv>*& out);
bool prefetchedAcu(Run& r, const std::string& employee, AcuAmounts& out);
bool prefetchedVtr(Run& r, const std::string& employee, std::vector<PrefetchedVtr>& out);
// Absences stay in the batch (the steps ask for several ranges); `out` is
// null when the employee has none.
bool prefetchedAus(Run& r, const std::string& employee, const std::vector<PrefetchedAus>*& out);

// Notes an amount of the current employee that is not a number in the
// exact range (the first one is kept): the employee is then not calculated.
void refuseAmount(Run& r, const std::string& why);

// Opens the run's write transaction when none is open; false (r.err set)
// when it cannot be opened.
bool beginWrite(Run& r, const char* table);

// Counts a write that did not reach the database (a log line also apart).
void noteFailedWrite(Run& r, const Status& st, bool logLine = false);

// True (and counted) when the database rolled back the run's open
// transaction by itself; the next write opens a new one.
bool transactionLost(Run& r);

// The queue of the run's writes (host/write_queue.cpp). submitWrite hands a
// write over, opening the run's transaction when none is open: a web run queues it (true, r.err
// success), another run sends it at once (false, r.err set and the reaction
// run, when it failed).
bool submitWrite(Run& r, Write w, QueuedWrite meta);
// A write to fill: one sent before, with its buffers, when there is one.
Write reusedWrite(HostSession& s);
// Sends every queued write, each failure handled in its place.
void sendQueued(Run& r);
// Takes the answers of the writes being sent aside (none: nothing to do)
// and handles them in order; for the last writes of a batch, then stores
// its history and commits it. Everything that uses the run's connection
// calls it first. A batch that cannot be stored ends the run (batchLost).
void awaitWrites(Run& r);
// awaitWrites when the answers are already in, without waiting.
void settleIfAnswered(Run& r);
// A web run's batch is complete: its queued writes go aside, its history
// and commit follow their answers.
void commitBatch(Run& r);
// Sends what is queued, stores the history of the finished employees and
// commits, at once; the failure (the batch is then rolled back), or success
// when nothing was pending. A history that cannot be stored is a failure of
// table SRFS4_CHANGE whose text says it all.
Status commitPending(Run& r);
// Commits the run's open transaction (success when none is open).
Status commitOpen(Run& r);
// The exception that ends a run whose batch could not be stored.
std::runtime_error batchLost(const Status& st);
// Stores the history of the finished employees numbered below `end` (see
// QueuedWrite::employee), after their writes were sent; a failure is the
// run's end (table SRFS4_CHANGE, the text says what failed and what stays).
Status storeHistory(Run& r, std::size_t end);
Status historyFailure(Run& r, const std::string& employee, Status st);
// Takes every write stored in the open transaction off its employee's
// writes: the database rolled the transaction back by itself.
void unmarkLostTransaction(HostSession& s);
// The writes of the employee numbered `employee` (see QueuedWrite); null
// when its history is stored already.
EmployeeWrites* writesOf(HostSession& s, std::size_t employee);
// Reads, inside the run's write transaction, what the employees of writes
// [from, to) hold before those writes, for their history (host/write_before.cpp).
// Each employee's record is read ahead of its first write, its variable
// ahead of its first variable write. A failure leaves the writes unsent.
Status readBefore(Run& r, const std::vector<QueuedWrite>& meta, std::size_t from, std::size_t to);
// Forgets the first `count` finished employees' writes (their history is
// stored, or they have none).
void forgetDone(HostSession& s, std::size_t count);
// Forgets what was queued (the batch is being rolled back).
void dropQueued(Run& r);

}  // namespace srfs4::hostimpl
