#include "host/employee_prefetch.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <limits>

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

std::span<const AcuAmount> AcuAmounts::of(std::string_view code) const {
  auto it = std::lower_bound(
      concepts.begin(), concepts.end(), code,
      [](const AcuConcept& c, std::string_view wanted) { return c.code < wanted; });
  if (it == concepts.end() || it->code != code) return {};
  return std::span<const AcuAmount>(amounts).subspan(it->first, it->end - it->first);
}

void PrefetchedAcu::copyTo(const std::string& employee, AcuAmounts& out) const {
  out.clear();
  auto it = employees.find(employee);
  if (it == employees.end() || it->second.first == it->second.second) return;
  const auto [first, end] = it->second;
  const std::size_t from = all.concepts[first].first, to = all.concepts[end - 1].end;
  for (std::size_t i = first; i < end; ++i) {
    const AcuConcept& c = all.concepts[i];
    out.concepts.push_back(AcuConcept{c.code, c.first - from, c.end - from});
  }
  out.amounts.assign(all.amounts.begin() + static_cast<std::ptrdiff_t>(from),
                     all.amounts.begin() + static_cast<std::ptrdiff_t>(to));
}

namespace hostimpl {

namespace {

// The tables of a batch: the statement's columns (EMPLEADO first) and how a
// row of the cursor becomes the table's row.
Status readEmp(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedEmp>& t);
Status readEmr(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedEmr>& t);
Status readEmv(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedEmv>& t);
Status readAcu(Connection& db, const std::vector<Param>& codes, PrefetchedAcu& t);
Status readVtr(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedVtr>& t);
Status readAus(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedAus>& t);

// A column's text without its trailing blanks (as clip(), without a copy).
std::string_view clipped(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The statement of each table a batch reads: the columns read (EMPLEADO
// first) and the order of an employee's rows when it matters.
struct BatchTable {
  const char* name;
  const char* columns;
  const char* order = nullptr;
};
constexpr BatchTable kEmpTable{"EMP",
                               "EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
                               "TIPO_NOMINA, CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST"};
constexpr BatchTable kEmrTable{"EMR", "EMPLEADO, F_ANTIGUEDAD, F_RETIRO", "F_ANTIGUEDAD"};
constexpr BatchTable kEmvTable{"EMV", "EMPLEADO, VARIABLE, VALOR, COD_AUX"};
constexpr BatchTable kAcuTable{"ACU", "EMPLEADO, CONCEPTO, FECHA, VALOR"};
constexpr BatchTable kVtrTable{"VTR", "EMPLEADO, NUMERO, VALOR"};
constexpr BatchTable kAusTable{"AUS", "EMPLEADO, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO"};

std::string batchSelect(const BatchTable& t, std::size_t count) {
  return srfs4::batchSelect(t.name, t.columns, count, t.order);
}

// Reads one table for the whole batch over `db`: `addRow(entry, cursor)`
// adds the cursor's row to its employee's entry. On failure the table is
// left empty and not loaded. Touches nothing but its arguments, so that a
// batch can be read ahead on another thread.
template <typename Entry, typename AddRow>
Status readEntries(Connection& db, const std::vector<Param>& codes, PrefetchedEntries<Entry>& table,
                   const BatchTable& from, AddRow addRow) {
  table.loaded = true;
  Status st;
  auto cur = db.selectFixed(batchSelect(from, codes.size()), codes, st);
  // The rows of an employee come together: its entry is looked up once.
  std::string employee;
  Entry* entry = nullptr;
  while (cur && cur->next(st)) {
    const std::string_view code = clipped(cur->view(0));
    if (entry == nullptr || code != employee) {
      employee.assign(code);
      entry = &table.rows[employee];
    }
    addRow(*entry, *cur);
  }
  if (st.ok()) return st;
  table.rows.clear();
  table.loaded = false;
  return Status::error(st.text, st.number, from.name);
}

// The same for a table whose entry is its employee's rows in order:
// `makeRow(cursor)` makes one.
template <typename Row, typename MakeRow>
Status readTable(Connection& db, const std::vector<Param>& codes, PrefetchedTable<Row>& table,
                 const BatchTable& from, MakeRow makeRow) {
  return readEntries(db, codes, table, from,
                     [&makeRow](std::vector<Row>& rows, Cursor& c) { rows.push_back(makeRow(c)); });
}

Status readEmp(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedEmp>& t) {
  return readTable(db, codes, t, kEmpTable, [](Cursor& c) {
    return PrefetchedEmp{c.text(0), c.text(1), c.text(2), c.text(3), c.text(4), c.text(6),
                         c.text(7), c.text(8), c.text(9), c.real(5), c.real(10)};
  });
}

Status readEmr(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedEmr>& t) {
  return readTable(db, codes, t, kEmrTable, [](Cursor& c) {
    return PrefetchedEmr{c.text(1), c.text(2)};
  });
}

Status readEmv(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedEmv>& t) {
  return readTable(db, codes, t, kEmvTable, [](Cursor& c) {
    return PrefetchedEmv{c.text(1), c.text(2), c.text(3)};
  });
}

Status readAcu(Connection& db, const std::vector<Param>& codes, PrefetchedAcu& t) {
  t = PrefetchedAcu{};
  // The rows of each employee as they come, their concepts numbered once
  // for the batch (a dozen codes come back for every employee); then laid
  // out by concept and day in one list. This runs on the thread that reads
  // a batch ahead, which on SQLite has little time to spare: no text is
  // made and no row sorted for a row that comes in order.
  struct Row {
    uint32_t concept_;  // number of the concept in `conceptCodes`
    int32_t day;
    double value;
  };
  constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  std::deque<std::string> conceptCodes;  // by number; a deque, so that the keys below stay valid
  std::unordered_map<std::string_view, uint32_t> conceptNumbers;
  // The rows come by day, their concepts in much the same order every day:
  // the concept that came after the previous row's concept last time is
  // tried first.
  std::vector<uint32_t> nextConcept;
  uint32_t previous = kNone;
  auto numberOf = [&](std::string_view code) -> uint32_t {
    if (previous != kNone) {
      const uint32_t guess = nextConcept[previous];
      if (guess != kNone && conceptCodes[guess] == code) return previous = guess;
    }
    uint32_t number = 0;
    auto known = conceptNumbers.find(code);
    if (known != conceptNumbers.end()) {
      number = known->second;
    } else {
      number = static_cast<uint32_t>(conceptCodes.size());
      conceptCodes.emplace_back(code);
      conceptNumbers.emplace(conceptCodes.back(), number);
      nextConcept.push_back(kNone);
    }
    if (previous != kNone) nextConcept[previous] = number;
    return previous = number;
  };
  std::size_t count = 0;
  PrefetchedTable<Row> read;
  auto addRow = [&](std::vector<Row>& rows, Cursor& c) {
    const int32_t day = dayOfText(c.view(2));
    if (day <= 0) return;  // a row without a (valid) date lies in no range
    const double value = c.real(3);
    if (!c.isNumber(3) || std::fabs(value) >= kLargestAmount) {
      // Not an amount: the employee is not calculated (never with it as 0).
      t.refused.try_emplace(
          clip(std::string(c.view(0))),
          "the amount of ACU row (employee " + clip(std::string(c.view(0))) + ", concept " +
              clip(std::string(c.view(1))) + ", date " + std::string(c.view(2)) + ") is " +
              (c.isNumber(3) ? "out of the exact range: " : "not a number: ") +
              validUtf8(std::string(c.view(3))));
      return;
    }
    rows.push_back(Row{numberOf(clipped(c.view(1))), day, value});
    ++count;
  };
  Status st = readEntries(db, codes, read, kAcuTable, addRow);
  if (!st.ok()) return st;
  // The concepts' places in the order of their codes.
  const std::size_t concepts = conceptCodes.size();
  std::vector<uint32_t> byCode(concepts);
  for (uint32_t i = 0; i < concepts; ++i) byCode[i] = i;
  std::sort(byCode.begin(), byCode.end(),
            [&](uint32_t a, uint32_t b) { return conceptCodes[a] < conceptCodes[b]; });
  std::vector<uint32_t> place(concepts);
  for (uint32_t i = 0; i < concepts; ++i) place[byCode[i]] = i;
  // Each employee's rows counted by concept, its concepts put in the order
  // of their codes, the rows placed in the order they came, then each
  // concept's amounts in order of day (the rows of one day as they came).
  std::vector<std::size_t> rowsOf(concepts, 0), next(concepts, 0);
  std::vector<uint32_t> used;  // the employee's concepts
  const auto byDay = [](const AcuAmount& a, const AcuAmount& b) { return a.day < b.day; };
  t.loaded = true;
  t.all.amounts.reserve(count);
  for (auto& [employee, rows] : read.rows) {
    used.clear();
    for (const Row& row : rows)
      if (rowsOf[row.concept_]++ == 0) used.push_back(row.concept_);
    std::sort(used.begin(), used.end(),
              [&](uint32_t a, uint32_t b) { return place[a] < place[b]; });
    const std::size_t first = t.all.concepts.size();
    std::size_t end = t.all.amounts.size();
    for (uint32_t c : used) {
      t.all.concepts.push_back(AcuConcept{conceptCodes[c], end, end + rowsOf[c]});
      next[c] = end;
      end += rowsOf[c];
      rowsOf[c] = 0;
    }
    t.all.amounts.resize(end);
    for (const Row& row : rows) t.all.amounts[next[row.concept_]++] = AcuAmount{row.day, row.value};
    for (std::size_t i = first; i < t.all.concepts.size(); ++i) {
      const auto from =
          t.all.amounts.begin() + static_cast<std::ptrdiff_t>(t.all.concepts[i].first);
      const auto to = t.all.amounts.begin() + static_cast<std::ptrdiff_t>(t.all.concepts[i].end);
      if (!std::is_sorted(from, to, byDay)) std::stable_sort(from, to, byDay);
    }
    t.employees.emplace(employee, std::make_pair(first, t.all.concepts.size()));
  }
  return st;
}

Status readVtr(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedVtr>& t) {
  return readTable(db, codes, t, kVtrTable, [](Cursor& c) {
    const bool amount = c.isNumber(2) && std::fabs(c.real(2)) < kLargestAmount;
    return PrefetchedVtr{c.real(1), c.real(2), amount, amount ? std::string() : c.text(2)};
  });
}

Status readAus(Connection& db, const std::vector<Param>& codes, PrefetchedTable<PrefetchedAus>& t) {
  return readTable(db, codes, t, kAusTable, [](Cursor& c) {
    return PrefetchedAus{clip(c.text(1)), c.text(5), c.text(2), c.text(3), c.real(4)};
  });
}

std::vector<Param> batchParams(const EmployeePrefetch& p) {
  std::vector<Param> params;
  params.reserve(p.codes.size());
  for (const std::string& code : p.codes) params.push_back(Param::of(code));
  return params;
}

// Every table of a batch, read on a session aside while the run works
// through the batch before it. A failure leaves it to the run to read the
// batch itself.
EmployeePrefetch readAhead(Connection* aside, std::unordered_set<std::string> codes) {
  EmployeePrefetch p;
  p.codes = std::move(codes);
  const std::vector<Param> params = batchParams(p);
  // The six statements go to a server far away together (one round trip),
  // each then read in turn as it answers.
  std::vector<Connection::FixedSelect> next;
  for (const BatchTable* t :
       {&kEmpTable, &kEmrTable, &kEmvTable, &kAcuTable, &kVtrTable, &kAusTable})
    next.push_back({batchSelect(*t, params.size()), params});
  aside->expectFixed(next);
  for (auto read : {+[](Connection&db, const std::vector<Param>&c, EmployeePrefetch&b) {
                      return readEmp(db, c, b.emp);
                    },
                    +[](Connection&db, const std::vector<Param>&c, EmployeePrefetch&b) {
                      return readEmr(db, c, b.emr);
                    },
                    +[](Connection&db, const std::vector<Param>&c, EmployeePrefetch&b) {
                      return readEmv(db, c, b.emv);
                    },
                    +[](Connection&db, const std::vector<Param>&c, EmployeePrefetch&b) {
                      return readAcu(db, c, b.acu);
                    },
                    +[](Connection&db, const std::vector<Param>&c, EmployeePrefetch&b) {
                      return readVtr(db, c, b.vtr);
                    },
                    +[](Connection&db, const std::vector<Param>&c, EmployeePrefetch&b) {
                      return readAus(db, c, b.aus);
                    }}) {
    if (!read(*aside, params, p).ok()) {
      p.clear();
      return p;
    }
  }
  return p;
}

// The codes of the batch that starts at row `first` of the selection: up to
// kBatch codes; `end` becomes the row after the batch.
std::unordered_set<std::string> batchCodes(const RowSet& rows, int column, std::size_t first,
                                           std::size_t& end) {
  std::unordered_set<std::string> codes;
  const std::size_t count = rows.rowCount();
  std::size_t row = first;
  for (; row < count && codes.size() < EmployeePrefetch::kBatch; ++row) {
    std::optional<std::string_view> code = rows.cell(row, static_cast<std::size_t>(column));
    if (code) codes.insert(clip(*code));
  }
  end = row;
  return codes;
}

// Keeps the batches after the one held being read ahead, one per session
// aside (opened on first use; none when the backend has none), from the
// selection's row `from` on.
void fillAhead(Run& r, const RowSet& rows, int column, std::size_t from) {
  HostSession& s = session(r);
  if (!s.asideTried && r.db != nullptr) {
    s.asideTried = true;
    awaitWrites(r);
    s.openAside = r.db->asideOpener();
    // Reading and decoding a batch takes a few times longer than calculating
    // one; each session holds a batch in memory. Each is opened by the
    // thread of its first batch, not in turn here: a server far away takes
    // a while to let a session in.
    constexpr std::size_t sessions = 4;
    if (s.openAside) s.asides.resize(sessions);
  }
  std::size_t next = s.ahead.empty() ? from : s.ahead.back().end;
  while (next < rows.rowCount()) {
    std::size_t idle = s.asides.size();
    for (std::size_t i = 0; i < s.asides.size() && idle == s.asides.size(); ++i) {
      bool busy = false;
      for (const AheadBatch& b : s.ahead) busy = busy || b.session == i;
      if (!busy && !s.asides[i].failed) idle = i;
    }
    if (idle == s.asides.size()) return;  // none free (none at all: read in turn)
    std::size_t end = 0;
    std::unordered_set<std::string> codes = batchCodes(rows, column, next, end);
    AsideSession& aside = s.asides[idle];
    auto read = [&aside, open = s.openAside](std::unordered_set<std::string> codes) {
      if (!aside.db && !aside.failed) {
        Status st;
        aside.db = open(st);
        aside.failed = aside.db == nullptr;  // its batches are read in turn
      }
      return aside.db ? readAhead(aside.db.get(), std::move(codes)) : EmployeePrefetch{};
    };
    s.ahead.push_back(
        AheadBatch{std::async(std::launch::async, read, std::move(codes)), next, end, idle});
    next = end;
  }
}

// The batch that starts with `employee`: it, then the employees the
// selection holds after it (the run reads them next), up to kBatch codes.
// When it was read ahead it is taken as it is; otherwise its tables are
// read as the steps first ask for them.
void startBatch(Run& r, const std::string& employee) {
  HostSession& s = session(r);
  s.prefetch.clear();
  const RowSet& rows = s.empRows;
  const int column = rows.active ? rows.find("EMPLEADO") : -1;
  const std::size_t first = rows.next > 0 ? rows.next - 1 : 0;
  if (!s.ahead.empty() && s.ahead.front().first != first)
    s.ahead.clear();  // out of step with the selection: the readings are awaited and let go
  if (!s.ahead.empty()) {
    EmployeePrefetch ahead = s.ahead.front().rows.get();
    const std::size_t after = s.ahead.front().end;
    s.ahead.pop_front();
    if (ahead.covers(employee) && ahead.emp.loaded) {
      s.prefetch = std::move(ahead);
      fillAhead(r, rows, column, after);
      return;
    }
    // The read ahead failed: this batch is read in turn, the next ones go on.
  }
  s.prefetch.codes.insert(employee);
  if (column < 0) return;
  std::size_t end = 0;
  for (const std::string& code : batchCodes(rows, column, first, end))
    s.prefetch.codes.insert(code);
  if (rows.rowCount() > EmployeePrefetch::kBatch) fillAhead(r, rows, column, end);
}

template <typename Row>
std::vector<Row> takeRows(PrefetchedTable<Row>& table, const std::string& employee) {
  auto it = table.rows.find(employee);
  if (it == table.rows.end()) return {};
  std::vector<Row> rows = std::move(it->second);
  table.rows.erase(it);  // each employee is read once: memory shrinks as the batch is used
  return rows;
}

// The rows of an employee that stay for the batch (null: none).
template <typename Row>
std::vector<Row>* heldRows(PrefetchedTable<Row>& table, const std::string& employee) {
  auto it = table.rows.find(employee);
  return it == table.rows.end() ? nullptr : &it->second;
}

// Starts a new batch when the employee is not in the one held.
void coverEmployee(Run& r, const std::string& employee) {
  if (!session(r).prefetch.covers(employee)) startBatch(r, employee);
}

// Reads a table of the held batch on the run's connection, when it was not
// read yet; false (r.err set) when the read failed.
template <typename Table>
bool ensureLoaded(Run& r, Table& table,
                  Status (*read)(Connection&, const std::vector<Param>&, Table&)) {
  if (table.loaded) return true;
  awaitWrites(r);
  Status st = read(*r.db, batchParams(session(r).prefetch), table);
  if (st.ok()) return true;
  r.err = st;
  failIfLost(r);
  return false;
}

}  // namespace

bool prefetchedEmp(Run& r, const std::string& employee, std::vector<PrefetchedEmp>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!ensureLoaded(r, s.prefetch.emp, readEmp)) return false;
  out = heldRows(s.prefetch.emp, employee);  // a step may read the record again
  return true;
}

bool prefetchedEmr(Run& r, const std::string& employee, const std::vector<PrefetchedEmr>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!ensureLoaded(r, s.prefetch.emr, readEmr)) return false;
  out = heldRows(s.prefetch.emr, employee);  // more than one step reads the history
  return true;
}

bool prefetchedEmv(Run& r, const std::string& employee, std::vector<PrefetchedEmv>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!ensureLoaded(r, s.prefetch.emv, readEmv)) return false;
  out = heldRows(s.prefetch.emv, employee);
  return true;
}

bool prefetchedAcu(Run& r, const std::string& employee, AcuAmounts& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!ensureLoaded(r, s.prefetch.acu, readAcu)) return false;
  s.prefetch.acu.copyTo(employee, out);
  if (auto bad = s.prefetch.acu.refused.find(employee); bad != s.prefetch.acu.refused.end())
    refuseAmount(r, bad->second);
  return true;
}

bool prefetchedVtr(Run& r, const std::string& employee, std::vector<PrefetchedVtr>& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!ensureLoaded(r, s.prefetch.vtr, readVtr)) return false;
  out = takeRows(s.prefetch.vtr, employee);
  return true;
}

bool prefetchedAus(Run& r, const std::string& employee, const std::vector<PrefetchedAus>*& out) {
  coverEmployee(r, employee);
  HostSession& s = session(r);
  if (!ensureLoaded(r, s.prefetch.aus, readAus)) return false;
  // Absences are asked for several times per employee (one range each).
  out = heldRows(s.prefetch.aus, employee);
  return true;
}

}  // namespace hostimpl
}  // namespace srfs4
