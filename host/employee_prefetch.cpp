#include "host/employee_prefetch.h"

#include "core/text.h"
#include "host/host_internal.h"

namespace srfs4 {

std::string batchSelect(const char* table, const char* columns, std::size_t count,
                        const char* order) {
  std::string sql = std::string("SELECT ") + columns + " FROM " + table + " WHERE EMPLEADO IN (";
  for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ", ?";
  sql += ")";
  if (order != nullptr) sql += std::string(" ORDER BY ") + order;
  return sql;
}

namespace hostimpl {

namespace {

// The batch that starts with `employee`: it, then the employees the
// selection holds after it (the run reads them next), up to kBatch codes.
void startBatch(Run& r, const std::string& employee) {
  HostSession& s = session(r);
  s.prefetch.clear();
  s.prefetch.codes.insert(employee);
  const RowSet& rows = s.empRows;
  const int column = rows.active ? rows.find("EMPLEADO") : -1;
  if (column < 0) return;
  const std::size_t count = rows.rowCount();
  for (std::size_t row = rows.next > 0 ? rows.next - 1 : 0;
       row < count && s.prefetch.codes.size() < EmployeePrefetch::kBatch; ++row) {
    std::optional<std::string_view> code = rows.cell(row, static_cast<std::size_t>(column));
    if (code) s.prefetch.codes.insert(clip(*code));
  }
}

std::vector<Param> batchParams(const EmployeePrefetch& p) {
  std::vector<Param> params;
  params.reserve(p.codes.size());
  for (const std::string& code : p.codes) params.push_back(Param::of(code));
  return params;
}

// Reads one table for the whole batch; `row` turns a cursor row into the
// table's row. On failure the table is left empty and r.err says why.
template <typename Row, typename MakeRow>
bool loadTable(Run& r, PrefetchedTable<Row>& table, const char* name, const char* columns,
               MakeRow makeRow, const char* order = nullptr) {
  HostSession& s = session(r);
  table.loaded = true;
  Status st;
  auto cur = r.db->select(batchSelect(name, columns, s.prefetch.codes.size(), order),
                          batchParams(s.prefetch), st);
  while (cur && cur->next(st)) table.rows[clip(cur->text(0))].push_back(makeRow(*cur));
  if (st.ok()) return true;
  table.rows.clear();
  table.loaded = false;
  r.err = Status::error(st.text, st.number, name);
  failIfLost(r);
  return false;
}

template <typename Row>
std::vector<Row> takeRows(PrefetchedTable<Row>& table, const std::string& employee) {
  auto it = table.rows.find(employee);
  if (it == table.rows.end()) return {};
  std::vector<Row> rows = std::move(it->second);
  table.rows.erase(it);  // each employee is read once: memory shrinks as the batch is used
  return rows;
}

// Starts a new batch when the employee is not in the one held.
void coverEmployee(Run& r, const std::string& employee) {
  if (!session(r).prefetch.covers(employee)) startBatch(r, employee);
}

}  // namespace

bool prefetchedEmp(Run& r, const std::string& employee, std::vector<PrefetchedEmp>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!s.prefetch.emp.loaded &&
      !loadTable(r, s.prefetch.emp, "EMP",
                 "EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, TIPO_NOMINA, "
                 "CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST",
                 [](Cursor& c) {
                   return PrefetchedEmp{c.text(0), c.text(1), c.text(2),  c.text(3),
                                        c.text(4), c.text(6), c.text(7),  c.text(8),
                                        c.text(9), c.real(5), c.real(10)};
                 }))
    return false;
  // Kept for the batch: a step may read the record again.
  auto it = s.prefetch.emp.rows.find(employee);
  out = it == s.prefetch.emp.rows.end() ? nullptr : &it->second;
  return true;
}

bool prefetchedEmr(Run& r, const std::string& employee, const std::vector<PrefetchedEmr>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!s.prefetch.emr.loaded &&
      !loadTable(
          r, s.prefetch.emr, "EMR", "EMPLEADO, F_ANTIGUEDAD, F_RETIRO",
          [](Cursor& c) { return PrefetchedEmr{c.text(1), c.text(2)}; }, "F_ANTIGUEDAD"))
    return false;
  // Kept for the batch: the history is read by more than one step.
  auto it = s.prefetch.emr.rows.find(employee);
  out = it == s.prefetch.emr.rows.end() ? nullptr : &it->second;
  return true;
}

bool prefetchedEmv(Run& r, const std::string& employee, std::vector<PrefetchedEmv>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!s.prefetch.emv.loaded &&
      !loadTable(r, s.prefetch.emv, "EMV", "EMPLEADO, VARIABLE, VALOR, COD_AUX", [](Cursor& c) {
        return PrefetchedEmv{c.text(1), c.text(2), c.text(3)};
      }))
    return false;
  auto it = s.prefetch.emv.rows.find(employee);
  out = it == s.prefetch.emv.rows.end() ? nullptr : &it->second;
  return true;
}

bool prefetchedAcu(Run& r, const std::string& employee, std::vector<PrefetchedAcu>& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!s.prefetch.acu.loaded &&
      !loadTable(r, s.prefetch.acu, "ACU", "EMPLEADO, CONCEPTO, FECHA, VALOR", [](Cursor& c) {
        return PrefetchedAcu{clip(c.text(1)), dayOfText(c.text(2)), c.real(3)};
      }))
    return false;
  out = takeRows(s.prefetch.acu, employee);
  return true;
}

bool prefetchedVtr(Run& r, const std::string& employee, std::vector<PrefetchedVtr>& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!s.prefetch.vtr.loaded &&
      !loadTable(r, s.prefetch.vtr, "VTR", "EMPLEADO, NUMERO, VALOR", [](Cursor& c) {
        return PrefetchedVtr{c.real(1), c.real(2)};
      }))
    return false;
  out = takeRows(s.prefetch.vtr, employee);
  return true;
}

bool prefetchedAus(Run& r, const std::string& employee, const std::vector<PrefetchedAus>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!s.prefetch.aus.loaded &&
      !loadTable(
          r, s.prefetch.aus, "AUS", "EMPLEADO, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO",
          [](Cursor& c) {
            return PrefetchedAus{clip(c.text(1)), c.text(5), c.text(2), c.text(3), c.real(4)};
          }))
    return false;
  // Absences are asked for several times per employee (one range each): they stay for the batch.
  auto it = s.prefetch.aus.rows.find(employee);
  out = it == s.prefetch.aus.rows.end() ? nullptr : &it->second;
  return true;
}

}  // namespace hostimpl
}  // namespace srfs4
