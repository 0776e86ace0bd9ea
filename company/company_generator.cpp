// The generated company: N employees drawn from a seeded random sequence,
// their employment history, absences and declared deductions, and their
// monthly payroll: salary, overtime, commissions, food bonus, transport
// allowance, the employee's and the employer's contributions and the
// monthly provisions for benefits, plus the service bonus in June and
// December and the severance paid in February.
//
// Rows are written in multi-row INSERT statements of a few hundred rows
// each, all in one transaction, in the order of the ACU index (employee,
// date), so that tens of millions of rows load in minutes.
#include "company/company_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "company/sample_company.h"
#include "core/daynum.h"

namespace srfs4 {
namespace {

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, the same sequence on every platform (the
// standard library's distributions are not).

struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  long long below(long long n) { return static_cast<long long>(next() % static_cast<uint64_t>(n)); }
  // lo .. hi, both included.
  long long between(long long lo, long long hi) { return lo + below(hi - lo + 1); }
  // True `perMille` times in a thousand.
  bool chance(int perMille) { return below(1000) < perMille; }
};

// The sequence of one employee: independent of the others, so that an
// employee's data does not depend on how many come before it.
Random employeeRandom(uint64_t seed, long long index) {
  Random mix{seed};
  uint64_t a = mix.next();
  Random r{a ^ (static_cast<uint64_t>(index) * 0xD1B54A32D192ED03ull)};
  r.next();
  return r;
}

// ---------------------------------------------------------------------------
// Names.

constexpr const char* kSurnames[] = {
    "GARCIA",    "RODRIGUEZ", "MARTINEZ", "LOPEZ",   "GONZALEZ", "HERNANDEZ", "SANCHEZ",
    "RAMIREZ",   "PEREZ",     "TORRES",   "GOMEZ",   "DIAZ",     "MORENO",    "ROJAS",
    "VARGAS",    "JIMENEZ",   "CASTRO",   "RUIZ",    "ORTIZ",    "SUAREZ",    "CARDONA",
    "RESTREPO",  "OSORIO",    "MEJIA",    "GIRALDO", "AGUDELO",  "ZAPATA",    "MUÑOZ",
    "CASTAÑO",   "PATIÑO",    "QUINTERO", "ARANGO",  "BEDOYA",   "HENAO",     "VELEZ",
    "JARAMILLO", "ECHEVERRI", "LONDOÑO",  "OCAMPO",  "SALAZAR",
};
constexpr const char* kNames[] = {
    "MARIA",   "JUAN",     "LUIS",       "ANDREA",     "CARLOS", "PAULA",    "JORGE",
    "DIANA",   "ANDRES",   "NATALIA",    "SANTIAGO",   "LAURA",  "CAMILO",   "VALENTINA",
    "FELIPE",  "CAROLINA", "SEBASTIAN",  "ALEJANDRA",  "DAVID",  "CATALINA", "MATEO",
    "DANIELA", "OSCAR",    "LUZ MARINA", "JOHN JAIRO", "YESICA", "WILSON",   "MARTHA",
    "HERNAN",  "ISABEL",   "RICARDO",    "SOFIA",
};

template <std::size_t N>
const char* pick(Random& rng, const char* const (&list)[N]) {
  return list[rng.below(static_cast<long long>(N))];
}

// ---------------------------------------------------------------------------
// Dates.

int32_t monthStart(int32_t day) { return dayNumber(yearOf(day), monthOf(day), 1); }

int32_t addMonths(int32_t firstOfMonth, int months) {
  int index = yearOf(firstOfMonth) * 12 + (monthOf(firstOfMonth) - 1) + months;
  return dayNumber(index / 12, index % 12 + 1, 1);
}

int32_t monthEnd(int32_t firstOfMonth) { return addMonths(firstOfMonth, 1) - 1; }

// ---------------------------------------------------------------------------
// One employee.

struct Period {
  int32_t from = 0, to = 0;  // to 0: still employed
};

struct Absence {
  const char* cpt;
  int32_t from, to;
  double days;
};

struct Person {
  std::string code, surnames, names;
  double salary = 0;  // monthly salary in the window's last year
  bool integral = false, ownFactor = false;
  bool overtime = false, commission = false, food = false;
  std::string procedure = "2";
  double percent = 0;
  const char* payroll = "MEN";
  const char* state = " ";
  const char* liq = "1";
  std::vector<Period> periods;  // earliest first; the last is the current one
  std::vector<Absence> absences;
  double apv = 0, afc = 0, prepaid = 0, housing = 0;
  bool dependents = false;
  std::string cedula;
  uint64_t monthSeed = 0;  // the sequence of the month-to-month amounts
};

// Transport allowance of a year (for salaries up to two minimum wages).
double transportAllowance(int year) {
  if (year <= 2024) return 162000;
  if (year == 2025) return 200000;
  return 249095;
}

double roundTo(double v, double unit) { return std::round(v / unit) * unit; }

Person makePerson(uint64_t seed, long long index, int32_t payrollFrom, int32_t periodFrom,
                  int32_t periodTo) {
  Random rng = employeeRandom(seed, index);
  Person p;
  char code[24];
  std::snprintf(code, sizeof code, "G%08lld", index + 1);
  p.code = code;
  p.surnames = std::string(pick(rng, kSurnames)) + " " + pick(rng, kSurnames);
  p.names = pick(rng, kNames);
  p.cedula = std::to_string(10000000 + rng.below(1'090'000'000));

  // Salary: most near the minimum wage, a long tail of higher earners and a
  // few integral salaries.
  const double smmlv = sampleMinimumWage(yearOf(periodTo));
  long long tier = rng.below(1000);
  if (tier < 450) {
    p.salary = roundTo(smmlv * (100 + rng.below(90)) / 100, 1000);
  } else if (tier < 800) {
    p.salary = rng.between(2000, 5000) * 1000.0;
  } else if (tier < 950) {
    p.salary = rng.between(5000, 15000) * 1000.0;
  } else if (tier < 985) {
    p.salary = rng.between(15000, 30000) * 1000.0;
  } else {
    p.integral = true;
    p.ownFactor = rng.chance(300);
    p.salary = std::max(13 * smmlv, rng.between(23000, 60000) * 1000.0);
  }
  p.salary = std::max(p.salary, smmlv);
  p.overtime = !p.integral && p.salary <= 3 * smmlv && rng.chance(400);
  p.commission = !p.integral && p.salary >= 2'000'000 && p.salary <= 15'000'000 && rng.chance(150);
  p.food = !p.integral && p.salary <= 2 * smmlv && rng.chance(600);
  p.payroll = p.salary < 3'000'000 ? "QUI" : "MEN";

  // Hire date: most before the payroll months, some inside the window,
  // some in its last days.
  long long h = rng.below(1000);
  int32_t hired;
  if (h < 30) {
    hired = static_cast<int32_t>(rng.between(periodFrom + 1, periodTo - 16));
  } else if (h < 40) {
    hired = static_cast<int32_t>(rng.between(payrollFrom, periodFrom));
  } else if (h < 43) {
    hired = static_cast<int32_t>(rng.between(periodTo - 15, periodTo));
  } else {
    hired = static_cast<int32_t>(payrollFrom - rng.between(30, 25 * 365));
  }
  if (rng.chance(40)) {  // rehired: an earlier period of service
    int32_t to = static_cast<int32_t>(hired - 1 - rng.below(400));
    int32_t from = static_cast<int32_t>(to - rng.between(200, 3000));
    if (from > 0) p.periods.push_back({from, to});
  }
  Period current{hired, 0};
  if (rng.chance(10)) {  // left inside the window
    p.state = "R";
    current.to = static_cast<int32_t>(rng.between(std::max(hired, periodFrom), periodTo));
  }
  p.periods.push_back(current);
  if (rng.chance(5)) p.liq = "0";
  if (rng.chance(80)) p.procedure = "1";
  if (p.procedure == "2" && p.salary > 5'000'000) p.percent = rng.below(2000) / 100.0;

  // Absences inside the window: unpaid leave, a suspension or sick leave.
  long long a = rng.below(1000);
  const int32_t firstAbsence = std::max(hired, periodFrom);
  if (a < 40 && firstAbsence <= periodTo - 31) {
    int32_t from = static_cast<int32_t>(rng.between(firstAbsence, periodTo - 31));
    int days = static_cast<int>(rng.between(1, 30));
    p.absences.push_back(
        {a < 30 ? "201" : "203", from, from + days - 1, static_cast<double>(days)});
  } else if (a >= 40 && a < 50 && firstAbsence <= periodTo - 11) {
    int32_t from = static_cast<int32_t>(rng.between(firstAbsence, periodTo - 11));
    int days = static_cast<int>(rng.between(2, 10));
    p.absences.push_back({"202", from, from + days - 1, static_cast<double>(days)});
  }

  // Voluntary savings and declared deductions.
  if (rng.chance(40)) p.apv = rng.between(200, 3000) * 1000.0;
  if (rng.chance(40)) p.afc = rng.between(200, 3000) * 1000.0;
  if (rng.chance(120)) p.prepaid = rng.between(200, 1200) * 1000.0;
  if (rng.chance(70)) p.housing = rng.between(500, 5000) * 1000.0;
  p.dependents = rng.chance(300);
  p.monthSeed = rng.next();
  return p;
}

// Days paid in the month (30-day months, as payroll pays them).
int paidDays(const Person& p, int32_t ms) {
  int32_t me = monthEnd(ms);
  int days = 0;
  for (const Period& period : p.periods) {
    int32_t a = std::max(period.from, ms);
    int32_t b = period.to > 0 ? std::min(period.to, me) : me;
    if (a > b) continue;
    int last = b == me ? 30 : std::min(dayOf(b), 30);
    days += std::max(0, last - dayOf(a) + 1);
  }
  return std::min(days, 30);
}

// Unpaid days in the month: leave and suspensions, counted in the month they start.
double unpaidDays(const Person& p, int32_t ms) {
  double days = 0;
  for (const Absence& a : p.absences)
    if (std::string_view(a.cpt) != "202" && monthStart(a.from) == ms) days += a.days;
  return days;
}

double salaryIn(const Person& p, int year, int lastYear) {
  double smmlv = sampleMinimumWage(year);
  double level = roundTo(p.salary / std::pow(1.07, lastYear - year), 1000);
  return std::max(level, p.integral ? 13 * smmlv : smmlv);
}

// ---------------------------------------------------------------------------
// Writing: rows gathered into multi-row INSERT statements.

class BulkInsert {
 public:
  BulkInsert(Connection& db, Status& st, const char* table,
             std::initializer_list<const char*> columns)
      : db_(db), st_(st), table_(table), columns_(columns.size()) {
    for (const char* c : columns) head_ += (head_.empty() ? "" : ", ") + std::string(c);
    head_ = "INSERT INTO " + table_ + " (" + head_ + ") VALUES ";
    // At most 999 parameters a statement: the oldest SQLite limit.
    batch_ = std::max<std::size_t>(1, 999 / columns_);
    values_.reserve(batch_ * columns_);
    full_ = statement(batch_);
  }

  void row(std::initializer_list<Param> values) {
    if (!st_.ok()) return;
    for (const Param& v : values) values_.push_back(v);
    if (values_.size() >= batch_ * columns_) flush();
  }

  void flush() {
    if (!st_.ok() || values_.empty()) return;
    std::size_t rows = values_.size() / columns_;
    Status st = db_.execute(rows == batch_ ? full_ : statement(rows), values_);
    if (!st.ok()) {
      st.text = "generator: " + table_ + ": " + st.text;
      if (st.table.empty()) st.table = table_;
      st_ = st;
    }
    rows_ += static_cast<long long>(rows);
    values_.clear();
  }

  long long rows() const { return rows_; }

 private:
  std::string statement(std::size_t rows) const {
    std::string one = "(";
    for (std::size_t i = 0; i < columns_; ++i) one += i ? ", ?" : "?";
    one += ")";
    std::string sql = head_;
    sql.reserve(head_.size() + rows * (one.size() + 2));
    for (std::size_t i = 0; i < rows; ++i) sql += (i ? ", " : "") + one;
    return sql;
  }

  Connection& db_;
  Status& st_;
  std::string table_;
  std::size_t columns_;
  std::string head_, full_;
  std::size_t batch_ = 1;
  std::vector<Param> values_;
  long long rows_ = 0;
};

Param date(int32_t day) { return day > 0 ? Param::of(isoDate(day)) : Param::null(); }

struct Tables {
  Tables(Connection& db, Status& st)
      : emp(db, st, "EMP",
            {"EMPLEADO", "APELLIDOS", "NOMBRES", "F_ANTIGUEDAD", "PROCEDIMTO", "PORC_RET",
             "TIPO_NOMINA", "CLAVE_ACUM", "COD_AUX", "REL_LABORAL", "FACT_PREST", "ESTADO",
             "IND_P_LIQ"}),
        emr(db, st, "EMR", {"EMPLEADO", "F_ANTIGUEDAD", "F_RETIRO"}),
        aus(db, st, "AUS", {"EMPLEADO", "CONCEPTO", "F_INICIO", "F_FIN", "DIAS", "TIPO"}),
        vtr(db, st, "VTR", {"EMPLEADO", "NUMERO", "VALOR"}),
        acu(db, st, "ACU", {"EMPLEADO", "CONCEPTO", "FECHA", "VALOR"}) {}
  BulkInsert emp, emr, aus, vtr, acu;
  void flush() {
    emp.flush();
    emr.flush();
    aus.flush();
    vtr.flush();
    acu.flush();
  }
};

void writePerson(Tables& t, const Person& p, int32_t payrollFrom, int32_t periodTo) {
  const Param code = Param::of(p.code);
  t.emp.row({code, Param::of(p.surnames), Param::of(p.names), date(p.periods.back().from),
             Param::of(p.procedure), Param::of(p.percent), Param::of(p.payroll), Param::of("1"),
             Param::of(p.cedula), Param::of(p.integral ? "I" : "O"),
             Param::of(p.ownFactor ? 25.0 : 0.0), Param::of(p.state), Param::of(p.liq)});
  for (const Period& period : p.periods) t.emr.row({code, date(period.from), date(period.to)});
  for (const Absence& a : p.absences)
    t.aus.row(
        {code, Param::of(a.cpt), date(a.from), date(a.to), Param::of(a.days), Param::of("M")});
  if (p.prepaid > 0) t.vtr.row({code, Param::of(1), Param::of(p.prepaid)});
  if (p.housing > 0) t.vtr.row({code, Param::of(2), Param::of(p.housing)});
  if (p.dependents) t.vtr.row({code, Param::of(3), Param::of(1.0)});

  const int lastYear = yearOf(periodTo);
  for (int32_t ms = payrollFrom; ms <= periodTo; ms = addMonths(ms, 1)) {
    int days = paidDays(p, ms);
    if (days <= 0) continue;
    const int y = yearOf(ms), m = monthOf(ms);
    const int32_t me = monthEnd(ms);
    const Param payDay = date(me);
    auto acu = [&](const char* cpt, double value, const Param& day) {
      value = std::round(value);
      if (value > 0) t.acu.row({code, Param::of(cpt), day, Param::of(value)});
    };
    const double s = salaryIn(p, y, lastYear);
    const double smmlv = sampleMinimumWage(y);
    const double worked = std::max(0.0, days - unpaidDays(p, ms));
    const double salary = s * worked / 30;
    // Overtime and commissions change from month to month.
    Random month{p.monthSeed ^ (static_cast<uint64_t>(ms) * 0x9E3779B97F4A7C15ull)};
    const double overtime = p.overtime ? salary * (1 + month.below(15)) / 100 : 0;
    const double commission = p.commission ? salary * (5 + month.below(21)) / 100 : 0;

    acu(p.integral ? "050" : "001", salary, payDay);
    acu("002", overtime, payDay);
    acu("003", commission, payDay);
    if (p.food) acu("040", 280000.0 * worked / 30, payDay);
    if (s <= 2 * smmlv) acu("006", transportAllowance(y) * worked / 30, payDay);
    if (salary > 0) {
      double ibc = p.integral ? salary * 0.7 : salary + overtime + commission;
      ibc = std::min(std::max(ibc, smmlv * worked / 30), 25 * smmlv);
      acu("101", contribution(ibc, 0.04), payDay);
      acu("102", contribution(ibc, solidarityRate(ibc, smmlv)), payDay);
      acu("103", contribution(ibc, 0.04), payDay);
      acu("104", p.apv, payDay);
      acu("105", p.afc, payDay);
      // The employer's side: pension, health above ten minimum wages, the
      // occupational risk insurance and the family compensation fund.
      acu("301", contribution(ibc, 0.12), payDay);
      if (ibc >= 10 * smmlv) acu("302", contribution(ibc, 0.085), payDay);
      acu("303", contribution(ibc, 0.00522), payDay);
      acu("304", contribution(ibc, 0.04), payDay);
      // Monthly provisions for benefits.
      const double base = salary + overtime + commission;
      if (!p.integral) {
        acu("305", base * 0.0833, payDay);  // service bonus
        acu("306", base * 0.0833, payDay);  // severance
        acu("307", base * 0.01, payDay);    // interest on severance
      }
      acu("308", base * 0.0417, payDay);  // holidays
    }
    // Service bonus in June and December: half a month for a full semester.
    if (!p.integral && (m == 6 || m == 12)) {
      int semesterDays = 0;
      for (int i = 0; i < 6; ++i) semesterDays += paidDays(p, addMonths(ms, -i));
      acu("020", s * semesterDays / 360, m == 6 ? payDay : date(dayNumber(y, 12, 20)));
    }
    // Severance paid into the fund in February: not income for withholding.
    if (!p.integral && m == 2) {
      int yearDays = 0;
      for (int i = 1; i <= 12; ++i) yearDays += paidDays(p, dayNumber(y - 1, i, 1));
      acu("030", salaryIn(p, y - 1, lastYear) * yearDays / 360, date(dayNumber(y, 2, 14)));
    }
  }
}

}  // namespace

std::string checkGeneratorOptions(const GeneratorOptions& o, const Lang& lang) {
  if (o.employees < 1 || o.employees > kMaxGeneratedEmployees)
    return trf(lang, "--employees must be between 1 and {}, not {}", kMaxGeneratedEmployees,
               o.employees);
  if (o.months < 1 || o.months > kMaxGeneratedMonths)
    return trf(lang, "--months must be between 1 and {}, not {}", kMaxGeneratedMonths, o.months);
  return {};
}

Status generateCompany(Connection& db, const GeneratorOptions& o, GeneratorSummary* summary) {
  std::string problem = checkGeneratorOptions(o, Lang::english());
  if (!problem.empty()) return Status::error(problem, 2);
  Status st = createSchema(db);
  if (!st.ok()) return st;
  auto cur = db.select("SELECT COUNT(*) FROM EMP", {}, st);
  if (!cur || !cur->next(st)) return st.ok() ? Status::error("cannot count the employees") : st;
  if (cur->real(0) > 0)
    return Status::error(
        db.describe() + " already holds employees; the generator needs an empty database", 2,
        "EMP");
  cur.reset();

  SamplePeriod period = samplePeriod();
  const int32_t periodTo = period.to;
  const int32_t payrollFrom = addMonths(monthStart(periodTo), -(o.months - 1));

  // SQLite: a fresh file loads faster with a rollback journal than through
  // the write-ahead log, which would first receive every page once more.
  const bool sqlite = db.backend() == "sqlite";
  if (sqlite) db.executeScript("PRAGMA journal_mode=DELETE");

  st = db.begin();
  if (!st.ok()) return st;
  st = writeSamplePolicy(db, yearOf(periodTo), "COMPAÑIA GENERADA S.A.S.");
  Tables t(db, st);
  for (long long i = 0; i < o.employees && st.ok(); ++i)
    writePerson(t, makePerson(o.seed, i, payrollFrom, period.from, periodTo), payrollFrom,
                periodTo);
  t.flush();
  if (!st.ok()) {
    db.rollback();
    if (sqlite) db.executeScript("PRAGMA journal_mode=WAL");
    return st;
  }
  st = db.commit();
  if (sqlite) db.executeScript("PRAGMA journal_mode=WAL");
  if (!st.ok()) return st;
  // PostgreSQL plans from statistics that its autovacuum would gather only
  // later. SQLite is left without them, as `srfs4 init` leaves it (with them
  // it plans the join of ACU and AGR worse).
  if (!sqlite) db.executeScript("ANALYZE");

  if (summary) {
    summary->employees = t.emp.rows();
    summary->acuRows = t.acu.rows();
    summary->otherRows = t.emr.rows() + t.aus.rows() + t.vtr.rows();
    summary->payrollFrom = payrollFrom;
    summary->periodFrom = period.from;
    summary->periodTo = periodTo;
  }
  return Status::success();
}

}  // namespace srfs4
