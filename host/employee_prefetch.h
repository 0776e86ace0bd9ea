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
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "host/connection.h"

namespace srfs4 {

struct PrefetchedAcu {
  std::string concept_;  // clipped CONCEPTO
  int32_t day = 0;       // FECHA (0: no valid date)
  double value = 0;
};

struct PrefetchedVtr {
  double number = 0;
  double value = 0;
};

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

// Rows of one table for the employees of a batch, by clipped employee code,
// in the order the database gave them for that employee.
template <typename Row>
struct PrefetchedTable {
  bool loaded = false;
  std::unordered_map<std::string, std::vector<Row>> rows;
};

struct EmployeePrefetch {
  // Employees per batch: a hundred keeps the rows held small (the run holds
  // five batches, the current one and four read ahead, and a PostgreSQL
  // session holds a whole batch's answer while it is decoded: about 42 MB in
  // all at 100, 62 MB at 200) and the statement within every backend's limit
  // of bound parameters.
  static constexpr std::size_t kBatch = 100;

  std::unordered_set<std::string> codes;  // clipped codes of the batch
  PrefetchedTable<PrefetchedEmp> emp;
  PrefetchedTable<PrefetchedEmr> emr;
  PrefetchedTable<PrefetchedEmv> emv;
  PrefetchedTable<PrefetchedAcu> acu;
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
