// The sample company: INDUSTRIAS ANDINAS DEL CAFE S.A.S., a coffee processor
// with office, sales and plant staff, set up for the June recalculation of
// the withholding percentage (procedure 2): income of the last twelve
// months divided by 13, or by the months worked for employees with less
// than a year.
#include "company/sample_company.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "company/presets.h"
#include "core/daynum.h"

namespace srfs4 {

SamplePeriod samplePeriod() { return {dayNumber(2025, 6, 1), dayNumber(2026, 5, 31)}; }

namespace {

// ---------------------------------------------------------------------------
// Public figures of Colombian payroll.

// Legal monthly minimum wage (SMMLV) by year.
double minimumWage(int year) {
  static constexpr struct {
    int year;
    double wage;
  } kWages[] = {{2017, 737717},  {2018, 781242},  {2019, 828116},  {2020, 877803},
                {2021, 908526},  {2022, 1000000}, {2023, 1160000}, {2024, 1300000},
                {2025, 1423500}, {2026, 1750905}};
  if (year <= kWages[0].year) return kWages[0].wage;
  for (const auto& w : kWages)
    if (w.year == year) return w.wage;
  return kWages[std::size(kWages) - 1].wage;
}

// Payroll concepts and the concept groups each belongs to (AGR; empty: in no group).
struct SampleConcept {
  const char* code;
  const char* groups[3];
};
constexpr SampleConcept kConcepts[] = {
    {"001", {"BSAL"}},          // sueldo basico
    {"002", {"BSAL"}},          // horas extras y recargos
    {"003", {"BSAL"}},          // comisiones
    {"020", {"BSAL"}},          // prima de servicios
    {"040", {"BSAL", "ALIM"}},  // bono de alimentacion
    {"050", {"BSAL"}},          // salario integral
    {"030", {}},                // cesantias: never part of the base
    {"101", {"AFPS"}},          // aporte obligatorio pension empleado
    {"102", {"AFPS"}},          // fondo de solidaridad pensional
    {"103", {"SALU"}},          // aporte obligatorio salud empleado
    {"104", {"VOLU"}},          // aporte voluntario a pension (APV)
    {"105", {"VOLU"}},          // ahorro AFC
    {"201", {"AUSN"}},          // licencia no remunerada
    {"202", {}},                // incapacidad general (paid, does not shorten the year)
    {"203", {"AUSN"}},          // suspension disciplinaria
};

// ---------------------------------------------------------------------------
// The employees.

enum PayKind : unsigned {
  kOrdinary = 0,
  kIntegral = 1 << 0,     // salario integral (REL_LABORAL "I")
  kOwnFactor = 1 << 1,    // integral with its own benefit factor of 25 %
  kOvertime = 1 << 2,     // plant staff: overtime every month
  kCommission = 1 << 3,   // sales staff: commissions every month
  kFood = 1 << 4,         // food bonus of 280,000 a month
  kNoIncome = 1 << 5,     // on unpaid leave for the whole window: no payroll
  kRetired = 1 << 6,      // left the company inside the window (ESTADO "R")
  kNoLiq = 1 << 7,        // excluded from settlements (IND_P_LIQ "0")
  kHireLastDay = 1 << 8,  // hired on the last day of the window
  kHireNearEnd = 1 << 9,  // hired ten days before the end of the window
};

struct Person {
  const char* code;
  const char* surnames;
  const char* names;
  double salary;  // monthly salary in the window's last year; 0 = the legal minimum
  int hire;       // hire date: months from the window start (negative: before) ...
  int hireDay;    // ... on this day of the month
  const char* procedure;
  double percent;       // withholding percentage in force
  const char* payroll;  // TIPO_NOMINA
  unsigned kind;
  double apv, afc;  // voluntary pension and AFC savings a month
  double prepaid;   // worker variable 1: prepaid health a month
  double housing;   // worker variable 2: housing-loan interest a month
  bool dependents;  // worker variable 3: has dependents
};

// clang-format off
const Person kPeople[] = {
  // Management: integral salaries and high earners.
  {"E0001", "GARCIA LOPEZ", "MARIA FERNANDA", 32000000, -(13 * 12 + 3), 1, "2", 17.84, "MEN", kIntegral, 3000000, 2000000, 1100000, 6200000, true},
  {"E0002", "RESTREPO MEJIA", "CARLOS ANDRES", 26500000, -(8 * 12 + 10), 16, "2", 15.20, "MEN", kIntegral | kOwnFactor, 1500000, 0, 650000, 0, true},
  {"E0003", "OSPINA CARDONA", "LUIS FELIPE", 14800000, -(11 * 12 + 4), 20, "2", 9.87, "MEN", kOrdinary, 0, 1200000, 0, 2400000, false},
  {"E0004", "MUÑOZ PEÑA", "ANDREA CAROLINA", 11200000, -(7 * 12 + 1), 2, "2", 6.45, "MEN", kOrdinary, 0, 0, 480000, 0, true},
  {"E0005", "JARAMILLO VELEZ", "JUAN PABLO", 9600000, -(5 * 12 + 7), 12, "2", 4.90, "MEN", kCommission, 0, 0, 0, 0, false},
  {"E0006", "CASTRO ROJAS", "DIANA MARCELA", 8400000, -(5 * 12 + 4), 3, "2", 3.12, "MEN", kOrdinary, 800000, 0, 0, 0, false},
  {"E0007", "HERRERA SALAZAR", "JORGE IVAN", 7800000, -(7 * 12 + 11), 10, "2", 2.75, "MEN", kOrdinary, 0, 0, 0, 1900000, true},
  {"E0008", "RODRIGUEZ VILLAMIZAR", "JUAN SEBASTIAN", 6900000, -(4 * 12 + 2), 5, "2", 1.98, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0009", "GOMEZ ARANGO", "PAULA ANDREA", 6200000, -(9 * 12 + 9), 14, "2", 1.20, "MEN", kOrdinary, 0, 0, 520000, 0, false},
  {"E0010", "MARTINEZ SUAREZ", "OSCAR EDUARDO", 5800000, -(12 * 12 + 4), 18, "2", 0.95, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0011", "LOPEZ HENAO", "CLAUDIA PATRICIA", 5400000, -(9 * 12 + 3), 1, "2", 0.60, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0012", "RAMIREZ TORO", "ANDRES FELIPE", 4900000, -(3 * 12), 1, "2", 0.35, "MEN", kCommission, 0, 0, 0, 0, false},
  {"E0013", "SANCHEZ BEDOYA", "NATALIA", 4600000, -(6 * 12 + 5), 15, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, true},
  {"E0014", "VARGAS QUINTERO", "MAURICIO", 4200000, -(4 * 12 + 8), 1, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0015", "MORALES GIRALDO", "LINA MARIA", 3900000, -(6 * 12 + 10), 21, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0016", "TORRES AGUDELO", "SERGIO ALEJANDRO", 3600000, -(4 * 12 + 5), 12, "2", 0, "QUI", kOvertime, 0, 0, 0, 0, false},
  {"E0017", "JIMENEZ CARDENAS", "VIVIANA", 3300000, -(8 * 12 + 2), 3, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0018", "ALVAREZ MONTOYA", "CAMILO", 3100000, -(3 * 12 + 6), 8, "2", 0, "QUI", kOvertime | kFood, 0, 0, 0, 0, false},
  {"E0019", "ROJAS PATIÑO", "ESTEFANIA", 2900000, -(2 * 12 + 9), 1, "2", 0, "QUI", kFood, 0, 0, 0, 0, false},
  {"E0020", "CARDONA RIOS", "DAVID SANTIAGO", 2750000, -(2 * 12 + 1), 16, "2", 0, "QUI", kOvertime | kFood, 0, 0, 0, 0, false},
  // Plant staff.
  {"E0021", "GUTIERREZ OROZCO", "JOHN JAIRO", 0, -(10 * 12 + 1), 4, "2", 0, "QUI", kOvertime | kFood, 0, 0, 0, 0, false},
  {"E0022", "MEJIA ZAPATA", "LUZ AMPARO", 2100000, -(6 * 12), 1, "2", 0, "QUI", kFood, 0, 0, 0, 0, false},
  {"E0023", "BETANCUR ARIAS", "WILSON", 0, -(5 * 12 + 3), 10, "2", 0, "QUI", kOvertime, 0, 0, 0, 0, false},
  {"E0024", "CASTAÑO LONDOÑO", "YESICA PAOLA", 0, -(1 * 12 + 7), 1, "2", 0, "QUI", kOrdinary, 0, 0, 0, 0, false},
  {"E0025", "OSORIO GALLEGO", "FREDY ALONSO", 2300000, -(9 * 12 + 6), 15, "2", 0, "QUI", kOvertime | kFood, 0, 0, 0, 0, false},
  {"E0026", "PINEDA CORREA", "MARTHA LUCIA", 2450000, -(14 * 12 + 2), 1, "2", 0, "QUI", kOrdinary, 0, 0, 0, 0, false},
  {"E0027", "SALAZAR DUQUE", "HERNAN DARIO", 0, -(3 * 12 + 11), 20, "2", 0, "QUI", kOvertime, 0, 0, 0, 0, false},
  {"E0028", "VALENCIA RUIZ", "KAREN DAYANA", 1950000, -(2 * 12 + 4), 1, "2", 0, "QUI", kFood, 0, 0, 0, 0, false},
  {"E0029", "AGUIRRE POSADA", "RUBEN DARIO", 3450000, -(11 * 12 + 8), 9, "2", 0, "QUI", kOvertime, 0, 0, 0, 0, false},
  // Hired inside the window.
  {"E0030", "ECHEVERRI LOAIZA", "MARIANA", 7200000, 3, 1, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0031", "CIFUENTES MARIN", "ALEJANDRO", 12500000, 8, 16, "2", 0, "MEN", kOrdinary, 0, 500000, 0, 0, true},
  {"E0032", "NARANJO VILLA", "SOFIA", 3000000, 0, 0, "2", 0, "MEN", kHireNearEnd, 0, 0, 0, 0, false},
  {"E0033", "QUINTERO SOTO", "MATEO", 2500000, 0, 0, "2", 0, "QUI", kHireLastDay, 0, 0, 0, 0, false},
  {"E0034", "ZULUAGA RENDON", "JULIANA", 4400000, 1, 10, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  // Rehired: earlier periods in the employment history (see history()).
  {"E0035", "CORREA BUITRAGO", "ADRIANA", 5100000, 4, 1, "2", 0.40, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0036", "ARBELAEZ MONSALVE", "RICARDO", 4000000, 2, 4, "2", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0037", "LONDOÑO GIL", "ISABEL CRISTINA", 6600000, 6, 1, "2", 1.10, "MEN", kOrdinary, 0, 0, 350000, 0, false},
  {"E0038", "LOAIZA PARRA", "DIEGO ARMANDO", 18500000, -(6 * 12 + 6), 1, "2", 12.31, "MEN", kCommission, 0, 0, 900000, 3000000, true},
  {"E0039", "POSADA HINCAPIE", "CATALINA", 0, -(1 * 12 + 2), 1, "2", 0, "QUI", kFood, 0, 0, 0, 0, false},
  // Still in withholding procedure 1.
  {"E0040", "PEREZ CASTILLO", "GLORIA INES", 3200000, -(2 * 12 + 3), 1, "1", 0, "MEN", kOrdinary, 0, 0, 0, 0, false},
  {"E0041", "MONTOYA URIBE", "FELIPE", 2600000, 3, 15, "1", 0, "QUI", kFood, 0, 0, 0, 0, false},
  {"E0042", "RIVERA OCAMPO", "DANIELA", 9000000, -(1 * 12 + 5), 10, "1", 0, "MEN", kOrdinary, 0, 0, 0, 0, true},
  // Other cases the rules tell apart.
  {"E0043", "DUQUE SERNA", "ALBERTO", 15800000, -(10 * 12 + 3), 1, "2", 10.65, "MEN", kOrdinary, 0, 4000000, 0, 0, false},
  {"E0044", "HOYOS ESCOBAR", "MONICA", 6000000, -(5 * 12 + 1), 1, "2", 1.45, "MEN", kOrdinary, 2200000, 0, 0, 0, false},
  {"E0045", "CARMONA TABARES", "GUSTAVO", 3500000, -(8 * 12 + 9), 1, "2", 2.10, "MEN", kNoIncome, 0, 0, 0, 0, false},
  {"E0046", "ARANGO PELAEZ", "TATIANA", 3800000, -(3 * 12 + 3), 1, "2", 0, "MEN", kOrdinary, 0, 0, 300000, 0, true},
  {"E0047", "BEDOYA CANO", "ESTEBAN", 2200000, -(1 * 12 + 9), 1, "2", 0, "TEMP", kOrdinary, 0, 0, 0, 0, false},
  {"E0048", "VILLEGAS MORA", "ROSA ELENA", 4100000, -(7 * 12 + 4), 1, "2", 0, "MEN", kRetired, 0, 0, 0, 0, false},
  {"E0049", "SIERRA FRANCO", "ARMANDO", 3700000, -(4 * 12 + 4), 1, "2", 0, "MEN", kNoLiq, 0, 0, 0, 0, false},
  {"E0050", "NIETO BARRERA", "LAURA VALENTINA", 5000000, -7, 1, "2", 0.15, "MEN", kOrdinary, 0, 0, 250000, 0, false},
};
// clang-format on

// ---------------------------------------------------------------------------
// Dates.

int32_t addMonths(int32_t day, int months, int dayOfMonth = 0) {
  CivilDate c = civilDate(day);
  int index = c.year * 12 + (c.month - 1) + months;
  int y = index / 12;
  int m = index % 12 + 1;
  int d = dayOfMonth > 0 ? dayOfMonth : c.day;
  while (d > 28 && dayNumber(y, m, d) == 0) --d;
  return dayNumber(y, m, d);
}

int32_t monthEnd(int y, int m) { return addMonths(dayNumber(y, m, 1), 1, 1) - 1; }

// One employment period; `to` 0 = still employed.
struct Period {
  int32_t from = 0, to = 0;
};

// An absence of the employee: concept, first and last day, days.
struct Absence {
  const char* cpt;
  int32_t from, to;
  double days;
};

// Everything derived from the window for one employee.
struct Employee {
  const Person* p = nullptr;
  int index = 0;
  int32_t hired = 0;
  std::vector<Period> periods;  // earliest first; the last is the current one
  std::vector<Absence> absences;
};

Employee employeeOf(const Person& p, int index, int32_t start, int32_t end) {
  Employee e;
  e.p = &p;
  e.index = index;
  if (p.kind & kHireLastDay) {
    e.hired = end;
  } else if (p.kind & kHireNearEnd) {
    e.hired = end - 9;
  } else {
    e.hired = addMonths(start, p.hire, p.hireDay);
  }
  std::string code = p.code;
  // Employment history of the rehired employees.
  if (code == "E0035") {  // left two months into the window, back two months later
    e.periods.push_back({addMonths(start, -76, 1), addMonths(start, 2, 1) - 1});
  } else if (code == "E0036") {  // an earlier period that ended years before the window
    e.periods.push_back({addMonths(start, -111, 1), addMonths(start, -42, 15)});
  } else if (code == "E0037") {  // left the day before coming back
    e.periods.push_back({addMonths(start, -61, 4), e.hired - 1});
  }
  Period current{e.hired, 0};
  if (p.kind & kRetired) current.to = addMonths(start, 7, 1) - 1;
  e.periods.push_back(current);

  if (code == "E0010") {  // a month of unpaid leave
    int32_t from = addMonths(start, 3, 1);
    e.absences.push_back({"201", from, addMonths(from, 1, 1) - 1, 30});
  } else if (code == "E0011") {  // twelve and a half days of unpaid leave
    int32_t from = addMonths(start, 8, 10);
    e.absences.push_back({"201", from, from + 12, 12.5});
  } else if (code == "E0016") {  // sick leave: paid, not counted against the year
    int32_t from = addMonths(start, 5, 6);
    e.absences.push_back({"202", from, from + 4, 5});
  } else if (code == "E0029") {  // a three-day suspension
    int32_t from = addMonths(start, 10, 2);
    e.absences.push_back({"203", from, from + 2, 3});
  } else if (code == "E0045") {  // unpaid leave for the whole window
    e.absences.push_back({"201", start, end, 360});
  }
  return e;
}

// Days paid in a month (30-day months, as payroll pays them).
int paidDays(const Employee& e, int y, int m) {
  int32_t ms = dayNumber(y, m, 1);
  int32_t me = monthEnd(y, m);
  int days = 0;
  for (const Period& p : e.periods) {
    int32_t a = std::max(p.from, ms);
    int32_t b = p.to > 0 ? std::min(p.to, me) : me;
    if (a > b) continue;
    int first = dayOf(a);
    int last = b == me ? 30 : std::min(dayOf(b), 30);
    days += std::max(0, last - first + 1);
  }
  return std::min(days, 30);
}

double unpaidDays(const Employee& e, int y, int m) {
  double days = 0;
  for (const Absence& a : e.absences) {
    std::string c = a.cpt;
    if (c != "201" && c != "203") continue;
    if (yearOf(a.from) == y && monthOf(a.from) == m) days += a.days;
  }
  return days;
}

// Monthly salary in a year: the last year's salary with 7 % less for every
// year before, in thousands, never under the legal minimum (thirteen minimum
// wages for an integral salary).
double salaryIn(const Person& p, int year, int lastYear) {
  if (p.salary <= 0) return minimumWage(year);
  double level = p.salary * std::pow(1.07, year - lastYear);
  level = std::round(level / 1000) * 1000;
  double floor = (p.kind & kIntegral) ? 13 * minimumWage(year) : minimumWage(year);
  return std::max(level, floor);
}

// ---------------------------------------------------------------------------
// Writing.

class Writer {
 public:
  explicit Writer(Connection& db) : db_(db) {}

  void insert(const char* table, const std::string& columns, std::vector<Param> values,
              const std::string& row) {
    if (!st_.ok()) return;
    std::string marks;
    for (std::size_t i = 0; i < values.size(); ++i) marks += i ? ", ?" : "?";
    st_ = db_.execute(
        std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")", values);
    if (!st_.ok()) {
      st_.text = std::string("sample company: ") + table + " " + row + ": " + st_.text;
      if (st_.table.empty()) st_.table = table;
    }
  }
  const Status& status() const { return st_; }

 private:
  Connection& db_;
  Status st_;
};

Param date(int32_t day) { return day > 0 ? Param::of(isoDate(day)) : Param::null(); }

void writeTables(Writer& w) {
  for (int y = 2017; y <= 2026; ++y)
    w.insert("ESSO", "TABLA, CLAVE, VALOR",
             {Param::of("UVT"), Param::of(std::to_string(y)), Param::of(publishedUvt(y))},
             std::to_string(y));
  for (int y = 2017; y <= 2026; ++y)
    w.insert("ESSO", "TABLA, CLAVE, VALOR",
             {Param::of("SMMLV"), Param::of(std::to_string(y)), Param::of(minimumWage(y))},
             std::to_string(y));

  // The withholding tables of art. 383 as the presets hold them, each in its class.
  for (int law : {2017, 2019, 2020}) {
    const LawRules* rules = lawRules(law);
    for (const PresetTaxRow& row : rules->table)
      w.insert("TIM", "CLASE, DESDE, HASTA, TARIFA, DESCUENTO, ADICION",
               {Param::of(rules->taxClass), Param::of(row.from),
                row.to ? Param::of(*row.to) : Param::null(), Param::of(row.rate),
                Param::of(row.subtract.value_or(row.from)), Param::of(row.add)},
               rules->taxClass + " from " + std::to_string(row.from));
  }

  for (const SampleConcept& c : kConcepts)
    for (const char* g : c.groups)
      if (g != nullptr)
        w.insert("AGR", "AGRUPACION, CONCEPTO, FACTOR",
                 {Param::of(g), Param::of(c.code), Param::of(1.0)}, std::string(g) + " " + c.code);

  w.insert(
      "CPT", "CONCEPTO, NOMBRE",
      {Param::of(kSampleConcept), Param::of("RETENCION EN LA FUENTE PROCEDIMIENTO 2 SEMESTRAL")},
      kSampleConcept);
  w.insert("CPT", "CONCEPTO, NOMBRE", {Param::of("NOM1"), Param::of("NOMINA QUINCENAL Y MENSUAL")},
           "NOM1");

  w.insert("TNM", "TIPO_NOMINA, NOMBRE", {Param::of("MEN"), Param::of("NOMINA MENSUAL")}, "MEN");
  w.insert("TNM", "TIPO_NOMINA, NOMBRE", {Param::of("QUI"), Param::of("NOMINA QUINCENAL")}, "QUI");

  // Policy record: tax table of 2020 onwards, prepaid health in worker
  // variable 1, housing interest in variable 2, voluntary savings capped at
  // 30 % of income, 25 % of labour income exempt.
  w.insert("PRF", "CLASE_TIMP, VRB_SLD, N_VAR_TRAB, PRC_OBL, EXN_SEM",
           {Param::of("2020"), Param::of(1), Param::of(2), Param::of(30.0), Param::of(25.0)},
           "policy");
}

void writeSystemValues(Writer& w, int year, const std::string& company) {
  double smmlv = minimumWage(year);
  w.insert("VSY", "SAL_MIN_LEGA, SAL_MIN_EMPR, SAL_MIN_CONV, PORC_SAL_INT, REL_SALIN, EMPRESA",
           {Param::of(smmlv), Param::of(smmlv), Param::of(std::round(smmlv * 1.06 / 100) * 100),
            Param::of(30.0), Param::of("I"), Param::of(company)},
           "system values");
}

// The policy parameters of the semi-annual recalculation.
void writeParameters(Writer& w) {
  const struct {
    const char* name;
    const char* value;
  } params[] = {
      // Tracing off; the default for every concept.
      {"RetDebugEmp", ""},
      // Income: salary base group, bonus group and its caps (food payments of
      // workers earning up to 310 UVT a month are not income up to 41 UVT a month).
      {"RetSemBas", "BSAL"},
      {"RetAgrupa_2", ""},
      {"RetSemDev", ""},
      {"RetAgrupa_Int", ""},
      {"RetSemPm1Ps1", "I"},  // integral salaries lose their benefit share
      {"RetSemPm1Ps2", "E"},  // an employee's own benefit factor wins
      {"RetAgTik", "ALIM"},
      {"RetTipDivTik", "2"},
      {"RetAgBaseTik", "BSAL"},
      {"RetFactPres", "S"},
      {"RetSalTopeBas", "UVT"},
      {"RetNSalTopeBas", "310"},
      {"RetSalTopeTik", "UVT"},
      {"RetNSalTopeTik", "41"},
      // Denominators: the year's income divided by 13; months worked for an
      // employee with less than a year ("PM").
      {"RetSemDenB", "13"},
      {"RetSemDenP", "12"},
      {"RetSemDenS", "12"},
      {"RetSemDenD", "12"},
      {"RetDen1Prop", "PM"},
      {"Prf:TipCld", "C"},
      {"RetFechaCorte", "0"},
      {"RetSinDivDen", "N"},
      {"Ret:VerEMR", "S"},
      // Absences: unpaid leave and suspensions shorten the year.
      {"RetSemPm1Ps3", "A"},
      {"RteAgrup_Cpt_Au", "AUSN"},
      {"RetTipAu", "M"},
      // Employees: procedure 1 moves to 2 after a year of service. No minimum
      // of days in the window: that test would start the window at the hire
      // date and so leave the earlier periods of rehired employees uncounted.
      {"RetSinActEMP", "N"},
      {"RetSemPm1Ps4", "A"},
      {"RettopProc1", "360"},
      {"PRf:NPAG", "N"},
      {"RteTopDias", "0"},
      {"RteBaseMes", "N"},
      // Contributions: mandatory pension and solidarity, voluntary pension and AFC.
      {"RetDed_STP", "AFPS"},
      {"RetSemPen", "VOLU"},
      {"RetTopeDedObl", "S"},
      // Mandatory health, stored monthly in an employee variable.
      {"PrfAgr_Ded_Sl", "SALU"},
      {"PrfAgrup_Cpt_Sl", "SALU"},
      {"Prf:VaribSldObl", "SALUD_OBLIGATORIA"},
      {"Prf:NoVerAnt", "N"},
      {"Prf:SldVlrCero", "N"},
      {"Prf:VerPerAct", "N"},
      {"RetTopeSalud", "0"},
      // Worker variables: prepaid health 1 and housing 2 (policy record),
      // dependents 3; ICETEX interest is a deduction of the annual return, not
      // of withholding, and the company has no research contributions.
      {"PRF:Vrb_Sld_A", "0"},
      {"PRF:N_Var_Trab_A", "0"},
      {"PRF:VarAnual", "N"},
      {"PRF:Vrb_Dep", "3"},
      {"PRF:Vrb_Icetex", "0"},
      {"PRF:Vrb_Invest", "0"},
      {"Ret:DenDep", "DV"},
      {"Ret:TipoTopDep", "U"},
      {"RetAgrupBaseSal", ""},
      {"RetAgrupBaseViv", ""},
      {"RetAgrupBaseDep", ""},
      {"RetAgrupBaseIcetex", ""},
      // Exempt income; its cap, the overall cap, the cap of voluntary savings
      // and of the declared deductions come from the preset of the year's
      // rules (writeSamplePolicy).
      {"Prf:TipExe", "PORCENTAJE"},
      {"RetAgrupaExenta", ""},
      {"PrfFechaCorteE", "0"},
      {"RetVlrUVTDiv", "0"},
  };
  w.insert("PAR", "CONCEPTO, NOMBRE, VALOR",
           {Param::of("*"), Param::of("RetDebug"), Param::of("0")}, "* RetDebug");
  for (const auto& p : params)
    w.insert("PAR", "CONCEPTO, NOMBRE, VALOR",
             {Param::of(kSampleConcept), Param::of(p.name), Param::of(p.value)},
             std::string(kSampleConcept) + " " + p.name);
}

// A national identity number (cedula) for the auxiliary code.
std::string cedula(int index) { return std::to_string(43000000 + index * 104729 % 9000000); }

void writeEmployee(Writer& w, const Employee& e, int32_t start, int32_t end) {
  const Person& p = *e.p;
  bool integral = p.kind & kIntegral;
  w.insert(
      "EMP",
      "EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, TIPO_NOMINA, CLAVE_ACUM, "
      "COD_AUX, REL_LABORAL, FACT_PREST, ESTADO, IND_P_LIQ",
      {Param::of(p.code), Param::of(p.surnames), Param::of(p.names), date(e.hired),
       Param::of(p.procedure), Param::of(p.percent), Param::of(p.payroll), Param::of("1"),
       Param::of(cedula(e.index)), Param::of(integral ? "I" : "O"),
       Param::of((p.kind & kOwnFactor) ? 25.0 : 0.0), Param::of((p.kind & kRetired) ? "R" : " "),
       Param::of((p.kind & kNoLiq) ? "0" : "1")},
      p.code);
  for (const Period& period : e.periods)
    w.insert("EMR", "EMPLEADO, F_ANTIGUEDAD, F_RETIRO",
             {Param::of(p.code), date(period.from), date(period.to)}, p.code);
  for (const Absence& a : e.absences)
    w.insert("AUS", "EMPLEADO, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO",
             {Param::of(p.code), Param::of(a.cpt), date(a.from), date(a.to), Param::of(a.days),
              Param::of("M")},
             p.code);
  auto variable = [&](int number, double value) {
    if (value > 0)
      w.insert("VTR", "EMPLEADO, NUMERO, VALOR",
               {Param::of(p.code), Param::of(number), Param::of(value)}, p.code);
  };
  variable(1, p.prepaid);
  variable(2, p.housing);
  variable(3, p.dependents ? 1 : 0);

  if (p.kind & kNoIncome) return;

  // Payroll of every month from six months before the window to its end.
  int lastYear = yearOf(end);
  int32_t first = addMonths(start, -6, 1);
  int k = 0;
  for (int32_t ms = first; ms <= end; ms = addMonths(ms, 1, 1), ++k) {
    int y = yearOf(ms), m = monthOf(ms);
    int32_t me = monthEnd(y, m);
    int days = paidDays(e, y, m);
    if (days <= 0) continue;
    double s = salaryIn(p, y, lastYear);
    double smmlv = minimumWage(y);
    double worked = std::max(0.0, days - unpaidDays(e, y, m));
    auto acu = [&](const char* cpt, int32_t day, double value) {
      value = std::round(value);
      if (value > 0)
        w.insert("ACU", "EMPLEADO, CONCEPTO, FECHA, VALOR",
                 {Param::of(p.code), Param::of(cpt), date(day), Param::of(value)},
                 std::string(p.code) + " " + cpt + " " + isoDate(day));
    };
    double salary = s * worked / 30;
    double overtime = (p.kind & kOvertime) ? salary * 0.02 * ((e.index * 7 + k * 3) % 5) : 0;
    double commission = (p.kind & kCommission) ? salary * 0.05 * ((e.index + k) % 4 + 1) : 0;
    acu(integral ? "050" : "001", me, salary);
    acu("002", me, overtime);
    acu("003", me, commission);
    if (p.kind & kFood) acu("040", me, 280000.0 * worked / 30);

    if (salary > 0) {
      double ibc = integral ? salary * 0.7 : salary + overtime + commission;
      ibc = std::min(std::max(ibc, smmlv * worked / 30), 25 * smmlv);
      acu("101", me, contribution(ibc, 0.04));
      acu("102", me, contribution(ibc, solidarityRate(ibc, smmlv)));
      acu("103", me, contribution(ibc, 0.04));
      acu("104", me, p.apv);
      acu("105", me, p.afc);
    }
    // Service bonus in June and December: half a month for a full semester.
    if (!integral && (m == 6 || m == 12)) {
      int semesterDays = 0;
      for (int i = 0; i < 6; ++i) {
        int32_t sm = addMonths(ms, -i, 1);
        semesterDays += paidDays(e, yearOf(sm), monthOf(sm));
      }
      acu("020", m == 6 ? me : dayNumber(y, 12, 20), s * semesterDays / 360);
    }
    // Severance paid into the fund in February: not income for withholding.
    if (!integral && m == 2) {
      int yearDays = 0;
      for (int i = 1; i <= 12; ++i) yearDays += paidDays(e, y - 1, i);
      acu("030", dayNumber(y, 2, 14), salaryIn(p, y - 1, lastYear) * yearDays / 360);
    }
  }
}

}  // namespace

Status writeSamplePolicy(Connection& db, int year, const std::string& company) {
  Writer w(db);
  writeTables(w);
  writeSystemValues(w, year, company);
  writeParameters(w);
  if (!w.status().ok()) return w.status();
  // The caps of the rules in force in `year`, at that year's UVT, for a
  // window of twelve months (2026: exempt 25 % up to 790 UVT a year, overall
  // cap 40 % and 1,340 UVT).
  PresetRequest rules;
  rules.conceptCode = kSampleConcept;
  rules.law = year;
  rules.year = year;
  rules.months = 12;
  rules.inCallerTransaction = true;
  PresetOutcome o = applyPreset(db, rules);
  if (!o.status.ok())
    return Status::error("sample company: preset: " + o.status.text, o.status.number, "PAR");
  if (!o.written)
    return Status::error("sample company: the preset differs from the sample policy", 1, "PAR");
  return Status::success();
}

double sampleMinimumWage(int year) { return minimumWage(year); }

double solidarityRate(double ibc, double smmlv) {
  double n = ibc / smmlv;
  if (n < 4) return 0;
  if (n < 16) return 0.01;
  if (n < 17) return 0.012;
  if (n < 18) return 0.014;
  if (n < 19) return 0.016;
  if (n < 20) return 0.018;
  return 0.02;
}

double contribution(double base, double rate) { return std::ceil(base * rate / 100) * 100; }

Status buildSampleCompany(Connection& db, int32_t periodStart, int32_t periodEnd) {
  if (periodStart <= 0 || periodEnd < periodStart)
    return Status::error("sample company: the window " + isoDate(periodStart) + " to " +
                         isoDate(periodEnd) + " is not a period");
  Status st = db.begin();
  if (!st.ok()) return st;
  st = writeSamplePolicy(db, yearOf(periodEnd));
  if (!st.ok()) {
    db.rollback();
    return st;
  }
  Writer w(db);
  // A value stored earlier in the employee variable of the health deduction:
  // the run replaces it.
  w.insert("EMV", "EMPLEADO, VARIABLE, VALOR, COD_AUX",
           {Param::of("E0001"), Param::of("SALUD_OBLIGATORIA"), Param::of("1000000"),
            Param::of(cedula(0))},
           "E0001");
  int index = 0;
  for (const Person& p : kPeople) {
    writeEmployee(w, employeeOf(p, index, periodStart, periodEnd), periodStart, periodEnd);
    ++index;
  }
  if (!w.status().ok()) {
    db.rollback();
    return w.status();
  }
  return db.commit();
}

}  // namespace srfs4
