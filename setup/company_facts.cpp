/*
 * Fills a CompanyFacts from the company's tables, one selection after another, for the
 * configuration check to judge. readCompanyFacts runs the readers in a fixed order, because later
 * ones use what earlier ones stored: the group probes need the parameter values and AGR's groups.
 * Each reader passes its rows through eachRow, which turns a failure into a Status naming the
 * table, and the first failure stops the reading. Long lists keep a few examples beside a full
 * count. The functions at the end are shared rules on groups, concept codes and months that the
 * check applies too.
 */
#include "setup/company_facts.h"

#include "core/daynum.h"
#include "core/text.h"
#include "step/parameter_table.h"

namespace srfs4 {

namespace {

// Runs one selection and hands every row to `row`; the status says what failed.
template <typename Row>
Status eachRow(Connection& db, const std::string& sql, const std::vector<Param>& params,
               const char* table, Row row) {
  // A null cursor or a failing next() ends the loop, and st then holds the cause. Rows already
  // handed over stay in the facts, so after a failure the facts are incomplete.
  Status st;
  // The checks' own statements: fixed texts with bound values.
  std::unique_ptr<Cursor> cur = db.selectFixed(sql, params, st);
  while (cur && cur->next(st)) row(*cur);
  if (!st.ok()) st.text = "cannot read table " + std::string(table) + ": " + st.text;
  return st;
}

// The count goes on after the list is full: seven codes leave five in `shown` and 7 in `count`,
// from which the message can say "and 2 more". List and count must therefore change together,
// here.
template <class T>
void remember(std::vector<T>& shown, long& count, const T& code) {
  if (shown.size() < CompanyFacts::kExamples) shown.push_back(code);
  ++count;
}

// The test for empty comes first because front() and back() need a character. A code of blanks
// only is not counted as padded.
bool hasBlanksAround(const std::string& code) {
  return !code.empty() && (code.front() == ' ' || code.back() == ' ') && !blank(code);
}

// First and last day of the calendar month of `day`.
int32_t firstOfMonth(int32_t day) { return dayNumber(yearOf(day), monthOf(day), 1); }
// The last day is the day before the first of the next month, so the length of a month and leap
// years need no table. December goes to 1 January of the next year.
int32_t lastOfMonth(int32_t day) {
  const int y = yearOf(day), m = monthOf(day);
  return m == 12 ? dayNumber(y + 1, 1, 1) - 1 : dayNumber(y, m + 1, 1) - 1;
}

// Names are stored in upper case, the form in which parameterValue looks them up, so the case used
// in PAR does not matter. If a name occurs twice for one concept, the row read last stays in the
// map, while `par` keeps both.
Status readParameters(Connection& db, const CheckRequest& rq, CompanyFacts& f) {
  return eachRow(db, "SELECT CONCEPTO, NOMBRE, VALOR FROM PAR", {}, "PAR", [&](Cursor& c) {
    ParRow row{clip(c.text(0)), c.text(1), c.text(2)};
    const std::string key = upper(clip(row.name));
    if (row.conceptCode == clip(rq.conceptCode)) f.ownValues[key] = row.value;
    if (row.conceptCode == "*") f.defaultValues[key] = row.value;
    // The row is moved only after both maps have copied its value; moved earlier, they would get
    // what is left of an emptied string.
    f.par.push_back(std::move(row));
  });
}

Status readPolicy(Connection& db, const CheckRequest& rq, CompanyFacts& f) {
  Status st = eachRow(db, "SELECT CONCEPTO FROM CPT ORDER BY CONCEPTO", {}, "CPT", [&](Cursor& c) {
    if (clip(c.text(0)) == clip(rq.conceptCode)) f.conceptExists = true;
    f.policyConcepts.push_back(clip(c.text(0)));
  });
  if (!st.ok()) return st;
  st = eachRow(db, "SELECT CLASE_TIMP, VRB_SLD, N_VAR_TRAB, EXN_SEM FROM PRF", {}, "PRF",
               [&](Cursor& c) {
                 // Rows after the first are counted but not read: prfRows tells the check there
                 // are several, while f.prf keeps the first row the database returned.
                 if (f.prfRows++ > 0) return;
                 f.prf.taxClass = clip(c.text(0));
                 f.prf.prepaidHealthVariable = toShort(c.real(1));
                 f.prf.housingVariable = toShort(c.real(2));
                 f.prf.exemptPercent = c.real(3);
               });
  if (!st.ok()) return st;
  // Needs f.prf.taxClass from the selection above. The comparison is made here on clipped codes,
  // and a blank class matches nothing, so timRows stays 0 for it.
  st = eachRow(db, "SELECT CLASE FROM TIM", {}, "TIM", [&](Cursor& c) {
    if (!blank(f.prf.taxClass) && clip(c.text(0)) == f.prf.taxClass) ++f.timRows;
  });
  if (!st.ok()) return st;
  // The year asked for wins over the year of the period's last day: a period ending 2026-05-31
  // gives year 2026 and previousYear 2025. With neither, both stay empty and the UVT is not
  // checked.
  if (!rq.year.empty()) {
    f.year = rq.year;
  } else if (rq.to > 0) {
    f.year = std::to_string(yearOf(rq.to));
  }
  if (!f.year.empty()) f.previousYear = std::to_string(textToLong(f.year) - 1);
  return eachRow(db, "SELECT TABLA, CLAVE, VALOR FROM ESSO", {}, "ESSO", [&](Cursor& c) {
    if (upper(clip(c.text(0))) != "UVT") return;
    const std::string key = clip(c.text(1));
    if (key == f.year) f.uvtOfYear = c.real(2);
    if (key == f.previousYear) f.uvtOfYearBefore = c.real(2);
  });
}

// Groups, grouped concepts and each group's list come from the same rows. A concept in two groups
// stands in both lists but once in groupedConcepts. A null FACTOR counts as 1.
Status readGroupsAndVariables(Connection& db, CompanyFacts& f) {
  Status st = eachRow(db, "SELECT AGRUPACION, CONCEPTO, FACTOR FROM AGR ORDER BY AGRUPACION, CONCEPTO",
                      {}, "AGR", [&](Cursor& c) {
                        const std::string group = clip(c.text(0)), code = clip(c.text(1));
                        f.groups.insert(group);
                        f.groupedConcepts.insert(code);
                        f.groupConcepts[group].emplace_back(code,
                                                            c.isNull(2) ? 1.0 : c.real(2));
                      });
  if (!st.ok()) return st;
  // Counts employees, not rows, and leaves out values of 0, so a variable declared only with zeros
  // looks like one nobody has.
  return eachRow(
      db, "SELECT NUMERO, COUNT(DISTINCT EMPLEADO) FROM VTR WHERE VALOR <> 0 GROUP BY NUMERO", {},
      "VTR",
      [&](Cursor& c) { f.vtrEmployees[textToLong(c.text(0))] = static_cast<long>(c.real(1)); });
}

Status readEmployees(Connection& db, CompanyFacts& f) {
  return eachRow(db, "SELECT EMPLEADO, F_ANTIGUEDAD, PROCEDIMTO, ESTADO FROM EMP", {}, "EMP",
                 [&](Cursor& c) {
                   ++f.employees;
                   // The code is kept as stored, since the blanks around it are what the padded
                   // list has to show.
                   const std::string code = c.text(0);
                   if (hasBlanksAround(code))
                     remember(f.paddedEmployeeCodes, f.paddedEmployeeCodeCount, code);
                   // A blank ESTADO is taken as active. Only active employees in procedure 2 are
                   // listed when the hire date is blank.
                   const bool active = blank(c.text(3));
                   const bool procedure2 = clip(c.text(2)) == "2";
                   if (active && procedure2 && blank(c.text(1)))
                     remember(f.withoutHireDate, f.withoutHireDateCount, clip(code));
                 });
}

// Each month of the period is probed for one payroll row, so that a period
// with payroll costs a few index look-ups (ACU is indexed by FECHA).
Status readPayrollMonths(Connection& db, const CheckRequest& rq, CompanyFacts& f) {
  // Without a valid period there is nothing to probe: monthsInWindow stays 0 and no month is
  // reported as missing.
  if (rq.from <= 0 || rq.to <= 0 || rq.from > rq.to) return Status::success();
  const std::string probe = "SELECT 1 FROM ACU WHERE FECHA BETWEEN ? AND ? LIMIT 1";
  struct Month {
    int32_t first;
    std::vector<Param> range;
  };
  std::vector<Month> months;
  for (int32_t month = firstOfMonth(rq.from); month > 0 && month <= rq.to;
       month = dayAfter(lastOfMonth(month))) {
    // The first and last month are cut to the period: from 2026-01-15 to 2026-02-10 the ranges are
    // 15 to 31 January and 1 to 10 February, so payroll outside the period does not hide an empty
    // month.
    const int32_t first = std::max(month, rq.from), last = std::min(lastOfMonth(month), rq.to);
    months.push_back({month, {Param::of(isoDate(first)), Param::of(isoDate(last))}});
    if (months.size() > 240) break;  // a period of decades: enough said
  }
  // A server far away gets the probes together: one round trip.
  std::vector<Connection::FixedSelect> probes;
  for (const Month& m : months) probes.push_back({probe, m.range});
  // The probes are announced first and then run below with the same text, the same values and in
  // the same order.
  db.expectFixed(probes);
  for (const Month& m : months) {
    ++f.monthsInWindow;
    bool found = false;
    Status st = eachRow(db, probe, m.range, "ACU", [&](Cursor&) { found = true; });
    if (!st.ok()) return st;
    if (!found) f.monthsWithoutPayroll.push_back(isoDate(m.first).substr(0, 7));
  }
  // The last payroll day is looked up only when a month is missing, as only that message uses it.
  // It covers the whole of ACU, not just the period; a text that is no date gives 0, meaning
  // unknown.
  if (f.monthsWithoutPayroll.empty()) return Status::success();
  return eachRow(db, "SELECT MAX(FECHA) FROM ACU", {}, "ACU",
                 [&](Cursor& c) { f.lastPayrollDay = parseIsoDate(c.text(0)).value_or(0); });
}

// For every group a parameter in force names (and AGR holds), whether the
// period has a payroll row of one of its concepts: one probe each, which
// the index on FECHA answers at the first row when there is one.
Status readGroupPayroll(Connection& db, const CheckRequest& rq, CompanyFacts& f) {
  // groupHasPayroll stays empty without a valid period, which readers of the map must take as "not
  // probed", not as "no payroll".
  if (rq.from <= 0 || rq.to <= 0 || rq.from > rq.to) return Status::success();
  const std::string probe =
      "SELECT 1 FROM ACU WHERE FECHA BETWEEN ? AND ? AND RTRIM(CONCEPTO) IN (SELECT "
      "RTRIM(CONCEPTO) FROM AGR WHERE RTRIM(AGRUPACION) = ?) LIMIT 1";
  std::vector<std::string> groups;
  for (const ParameterInfo& p : parameterTable()) {
    // Absences are read from AUS, not ACU; the trace-only health group adds nothing.
    if (p.unit != ParameterUnit::Group || p.name == "RteAgrup_Cpt_Au" || p.name == "PrfAgr_Ded_Sl")
      continue;
    const std::string g = groupOfParameter(f, p.name);
    // Two parameters that name the same group share one probe. Groups without rows in AGR are left
    // out, as the check reports them separately.
    if (g.empty() || f.groups.count(g) == 0 || f.groupHasPayroll.count(g) > 0) continue;
    // Starts as false and is set to true only by a row found, so a probe that returns nothing
    // leaves the right answer.
    f.groupHasPayroll[g] = false;
    groups.push_back(g);
  }
  std::vector<Connection::FixedSelect> probes;
  for (const std::string& g : groups)
    probes.push_back({probe, {Param::of(isoDate(rq.from)), Param::of(isoDate(rq.to)), Param::of(g)}});
  db.expectFixed(probes);
  for (const Connection::FixedSelect& pr : probes) {
    // The third bound value is the group, which tells the callback whose entry to set.
    Status st = eachRow(db, probe, pr.params, "ACU",
                        [&](Cursor&) { f.groupHasPayroll[pr.params[2].text] = true; });
    if (!st.ok()) return st;
  }
  return Status::success();
}

// The payroll of the period by concept, and the keys it holds twice.
Status readPeriodConcepts(Connection& db, const CheckRequest& rq, CompanyFacts& f, bool keys) {
  // periodConceptsRead is left false here, so an unread period is told apart from one without
  // rows.
  if (rq.from <= 0 || rq.to <= 0 || rq.from > rq.to) return Status::success();
  const std::vector<Param> range = {Param::of(isoDate(rq.from)), Param::of(isoDate(rq.to))};
  Status st = eachRow(db,
                      "SELECT CONCEPTO, COUNT(*), SUM(VALOR) FROM ACU WHERE FECHA BETWEEN ? AND ? "
                      "GROUP BY CONCEPTO ORDER BY CONCEPTO",
                      range, "ACU", [&](Cursor& c) {
                        // Added up rather than assigned, because the database may group apart
                        // codes that become the same once clipped.
                        CompanyFacts::ConceptPayroll& p = f.periodConcepts[clip(c.text(0))];
                        p.rows += static_cast<long>(c.real(1));
                        p.amount += c.real(2);
                      });
  if (!st.ok()) return st;
  f.periodConceptsRead = true;
  // The check before a run needs only the totals by concept; the two row-by-row searches below
  // belong to the full check.
  if (!keys) return st;
  // Amounts the run refuses (it leaves their employees out): found by the
  // database, so that only they come back.
  const std::string notAmounts =
      db.backend() == "postgresql"
          ? "VALOR = 'NaN' OR ABS(VALOR) >= 1e30"
          : "TYPEOF(VALOR) NOT IN ('integer', 'real', 'null') OR ABS(VALOR) >= 1e30";
  st = eachRow(db,
               "SELECT EMPLEADO, CONCEPTO, FECHA, VALOR FROM ACU WHERE FECHA BETWEEN ? AND ? AND (" +
                   notAmounts + ") ORDER BY EMPLEADO, CONCEPTO, FECHA",
               range, "ACU", [&](Cursor& c) {
                 remember(f.refusedAmounts, f.refusedAmountCount,
                          CompanyFacts::PayrollRow{clip(c.text(0)), clip(c.text(1)),
                                                   c.text(2).substr(0, 10),
                                                   ": " + validUtf8(c.text(3))});
               });
  if (!st.ok()) return st;
  // Grouping by the full key and keeping counts above 1 returns only the repeated keys; the count
  // goes into the detail, as " (2)".
  return eachRow(db,
                 "SELECT EMPLEADO, CONCEPTO, FECHA, COUNT(*) FROM ACU WHERE FECHA BETWEEN ? AND ? "
                 "GROUP BY EMPLEADO, CONCEPTO, FECHA HAVING COUNT(*) > 1 ORDER BY EMPLEADO, "
                 "CONCEPTO, FECHA",
                 range, "ACU", [&](Cursor& c) {
                   remember(f.sharedPayrollKeys, f.sharedPayrollKeyCount,
                            CompanyFacts::PayrollRow{
                                clip(c.text(0)), clip(c.text(1)), c.text(2).substr(0, 10),
                                " (" + std::to_string(static_cast<long>(c.real(3))) + ")"});
                 });
}

// The scans that read every payroll row: codes of employees that are not in
// EMP, codes with blanks before them (trailing blanks never count in a
// code), and concepts of the period in no group.
Status readWholePayroll(Connection& db, const CheckRequest& rq, CompanyFacts& f) {
  // The left join keeps payroll rows with no partner in EMP. The row total covers all such
  // employees, also those past the few examples.
  Status st = eachRow(db,
                      "SELECT A.EMPLEADO, COUNT(*) FROM ACU A LEFT JOIN EMP E ON E.EMPLEADO = "
                      "A.EMPLEADO WHERE E.EMPLEADO IS NULL GROUP BY A.EMPLEADO ORDER BY A.EMPLEADO",
                      {}, "ACU", [&](Cursor& c) {
                        remember(f.payrollOfUnknownEmployees, f.payrollOfUnknownEmployeeCount,
                                 clip(c.text(0)));
                        f.payrollRowsOfUnknownEmployees += static_cast<long>(c.real(1));
                      });
  if (!st.ok()) return st;
  // These codes are not clipped, so that the message can show them in quotes with their blanks.
  st = eachRow(
      db, "SELECT DISTINCT EMPLEADO FROM ACU WHERE EMPLEADO LIKE ' %' ORDER BY EMPLEADO", {}, "ACU",
      [&](Cursor& c) { remember(f.paddedPayrollCodes, f.paddedPayrollCodeCount, c.text(0)); });
  if (!st.ok()) return st;
  return readPeriodConcepts(db, rq, f, true);
}

}  // namespace

// The concept's own row wins even when its value is blank: an own row with "" hides a * row with
// "13". The pointer leads into the maps, so it holds only while the facts live and that entry
// stays.
const std::string* CompanyFacts::parameterValue(std::string_view name) const {
  const std::string key = upper(clip(name));
  if (auto it = ownValues.find(key); it != ownValues.end()) return &it->second;
  if (auto it = defaultValues.find(key); it != defaultValues.end()) return &it->second;
  return nullptr;
}

// Must look in the same order as parameterValue, or the source named would not be that of the
// value in force.
std::string CompanyFacts::parameterSource(std::string_view name) const {
  const std::string key = upper(clip(name));
  if (ownValues.count(key) > 0) return "concept";
  if (defaultValues.count(key) > 0) return "*";
  return "";
}

// Each step runs only while the status is good. The facts must come in empty, since the readers
// add to lists and counters and reset nothing.
Status readCompanyFacts(Connection& db, const CheckRequest& rq, CompanyFacts& f) {
  Status st = readParameters(db, rq, f);
  if (st.ok()) st = readPolicy(db, rq, f);
  if (st.ok()) st = readGroupsAndVariables(db, f);
  if (st.ok()) st = readEmployees(db, f);
  if (st.ok()) st = readPayrollMonths(db, rq, f);
  if (st.ok()) st = readGroupPayroll(db, rq, f);
  if (st.ok() && rq.scanAllPayroll) st = readWholePayroll(db, rq, f);
  // to_regprocedure gives null when the function does not exist, so without the extension the
  // first part returns no row instead of an error.
  if (st.ok() && db.backend() == "postgresql")
    // dblink_exec and a postgres_fdw foreign table write through a
    // connection of their own, outside the read-only transaction of a filter.
    st = eachRow(db,
                 "SELECT 'dblink' WHERE has_function_privilege("
                 "to_regprocedure('dblink_exec(text,text)'), 'EXECUTE') "
                 "UNION ALL SELECT 'postgres_fdw' FROM pg_foreign_data_wrapper "
                 "WHERE fdwname = 'postgres_fdw' AND has_foreign_data_wrapper_privilege(oid, 'USAGE')",
                 {}, "pg_extension", [&](Cursor& c) { f.writesAround.push_back(c.text(0)); });
  // A group the run needs without payroll: the concepts of the period say why.
  bool needed = false;
  // A group that is absent from the map was not probed and does not count as lacking payroll; only
  // an entry that is false does.
  for (const ParameterInfo& p : parameterTable())
    if (p.unit == ParameterUnit::Group && groupNeedsPayroll(p.name)) {
      auto it = f.groupHasPayroll.find(groupOfParameter(f, p.name));
      needed = needed || (it != f.groupHasPayroll.end() && !it->second);
    }
  // Skipped when the full check has read the concepts already; a second reading would double the
  // rows and amounts, which are summed.
  if (st.ok() && !f.periodConceptsRead && needed) st = readPeriodConcepts(db, rq, f, false);
  // Comes after both places that can fill periodConcepts. If neither did, the map is empty and no
  // concept is listed.
  if (st.ok())
    for (const auto& [code, payroll] : f.periodConcepts) {
      (void)payroll;
      if (f.groupedConcepts.count(code) == 0)
        remember(f.conceptsInNoGroup, f.conceptsInNoGroupCount, code);
    }
  return st;
}

// The value is cut to the width before the lookup, so a longer text can still name a group: with a
// width of 4, "BSALX" gives "BSAL". An unknown parameter, one without a value and a blank one all
// give "".
std::string groupOfParameter(const CompanyFacts& f, std::string_view parameter) {
  const ParameterInfo* p = findParameter(parameter);
  const std::string* v = f.parameterValue(parameter);
  if (p == nullptr || v == nullptr) return {};
  const std::string g = clip(fixed(clip(*v), static_cast<std::size_t>(p->width)));
  return blank(g) ? std::string() : g;
}

bool groupNeedsPayroll(std::string_view parameter) {
  return parameter == "RetSemBas" || parameter == "RetDed_STP" || parameter == "PrfAgrup_Cpt_Sl";
}

// Leading blanks go first, then zeros, so " 001" gives "1". Zeros inside stay: "A01" is unchanged.
// A code of zeros only keeps one, and one of blanks only gives "".
std::string conceptWithoutZeros(const std::string& code) {
  std::size_t a = code.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::string s = clip(code.substr(a));
  std::size_t z = s.find_first_not_of('0');
  return z == std::string::npos ? std::string("0") : s.substr(z);
}

// Both end months count, hence the + 1: 2025-06-01 to 2026-05-31 is 12 + 5 - 6 + 1 = 12. A period
// that starts on the 15th gives 0, as does a reversed one.
int wholeMonths(int32_t from, int32_t to) {
  if (from <= 0 || to < from) return 0;
  if (dayOf(from) != 1 || to != lastOfMonth(to)) return 0;
  return (yearOf(to) - yearOf(from)) * 12 + monthOf(to) - monthOf(from) + 1;
}

}  // namespace srfs4
