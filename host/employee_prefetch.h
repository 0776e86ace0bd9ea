// The per-employee rows the run reads (the employee record, its employment
// history and variables, ACU, VTR, AUS), fetched for a batch of the
// employees the selection holds next: one query per table per batch instead
// of one per employee, so that a server far away is asked a few times per
// thousand employees. Memory holds the batch in use and the two read ahead
// (see kBatch). Internal to host/.
//
// The run writes only the employees it has read, so a batch read ahead never
// misses a write of the run itself; a change another program makes to an
// employee of the batch after the batch was read is not seen by this run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "host/connection.h"

namespace srfs4 {

// One accumulated amount (a row of ACU).
struct AcuAmount {
  int32_t day = 0;  // FECHA
  double value = 0;
};

// The amounts of one concept: [first, end) of a list of amounts.
struct AcuConcept {
  std::string code;  // clipped CONCEPTO
  std::size_t first = 0, end = 0;
};

// Rows of ACU as the run sums them: by concept in the order of their codes,
// each concept's amounts in order of day, the rows of one day in the order
// the database gave them. A row without a (valid) date lies in no range and
// is left out.
struct AcuAmounts {
  std::vector<AcuConcept> concepts;
  std::vector<AcuAmount> amounts;

  // The amounts of a concept (none when it has no row).
  std::span<const AcuAmount> of(std::string_view code) const;
  // Emptied, the room kept for the next employee's.
  void clear() {
    concepts.clear();
    amounts.clear();
  }
};

// ACU for the employees of a batch: every employee's amounts in one list,
// each employee's concepts a range of it. Made on the thread that reads the
// batch and freed as a whole, so that the run only copies an employee's
// amounts out.
struct PrefetchedAcu {
  bool loaded = false;
  AcuAmounts all;
  // clipped employee code -> its concepts [first, end) of all.concepts
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> employees;
  // clipped employee code -> its first row whose amount is not a number in
  // the exact range, said in words (the row is not among its amounts).
  std::unordered_map<std::string, std::string> refused;

  // The employee's amounts into `out` (emptied first; none when it has no row).
  void copyTo(const std::string& employee, AcuAmounts& out) const;
};

struct PrefetchedVtr {
  double number = 0;
  double value = 0;
  bool valueIsAmount = true;  // VALOR is a number in the exact range (see amountRefused)
  std::string valueText;      // ... and what it holds when it is not
};

// The largest amount the run takes as one, and the largest sum: the exact
// sums (Decimal) hold far more, so that no sum of such amounts saturates.
// Larger ones, NaN, infinities and texts are refused, never read as 0.
inline constexpr double kLargestAmount = 1e30;

struct PrefetchedAus {
  std::string concept_, type;  // clipped CONCEPTO, TIPO as stored
  std::string from, to;        // F_INICIO, F_FIN as stored
  double days = 0;
};

// The employee record's columns the run reads (getEMP).
struct PrefetchedEmp {
  std::string code, apellidos, nombres, antiguedad, procedimto, tipoNomina, claveAcum, codAux,
      relLaboral;
  double porcRet = 0, factPrest = 0;
};

// One period of the employment history, its dates as stored.
struct PrefetchedEmr {
  std::string hired, retired;
};

// One employee variable, as stored.
struct PrefetchedEmv {
  std::string variable, value, codAux;
};

// What one table holds for the employees of a batch, by clipped employee
// code.
template <typename Entry>
struct PrefetchedEntries {
  bool loaded = false;
  std::unordered_map<std::string, Entry> rows;
};

// Rows of one table for the employees of a batch, in the order the database
// gave them for that employee.
template <typename Row>
using PrefetchedTable = PrefetchedEntries<std::vector<Row>>;

struct EmployeePrefetch {
  // Employees per batch: a hundred keeps the rows held small (the run holds
  // the current batch and up to four read ahead, and a PostgreSQL session
  // holds a whole batch's answer while it is decoded: about 42 MB in all at
  // 100, 62 MB at 200) and the statement within every backend's limit of
  // bound parameters.
  static constexpr std::size_t kBatch = 100;

  std::unordered_set<std::string> codes;  // clipped codes of the batch
  PrefetchedTable<PrefetchedEmp> emp;
  PrefetchedTable<PrefetchedEmr> emr;
  PrefetchedTable<PrefetchedEmv> emv;
  PrefetchedAcu acu;
  PrefetchedTable<PrefetchedVtr> vtr;
  PrefetchedTable<PrefetchedAus> aus;

  bool covers(const std::string& code) const { return codes.count(code) > 0; }
  void clear() { *this = EmployeePrefetch{}; }
};

// The statement that reads `columns` (EMPLEADO first) of `table` for `count`
// employees: "SELECT EMPLEADO, ... FROM T WHERE EMPLEADO IN (?, ..., ?)".
// `order`, when given, is added as the ORDER BY of the rows.
std::string batchSelect(const char* table, const char* columns, std::size_t count,
                        const char* order = nullptr);

}  // namespace srfs4
