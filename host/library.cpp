// The host payroll library: parameters (PAR), tables of values (ESSO),
// accumulations by concept group (ACU, AGR), worker variables (VTR), the
// tax table (TIM), the concept-group lists, SQL literals and the device
// dialog. PAR, AGR, ESSO and TIM are read once per run; an employee's
// accumulations in one query.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/daynum.h"
#include "core/decimal.h"
#include "core/text.h"
#include "core/trace_format.h"
#include "host/host.h"
#include "host/host_internal.h"

namespace srfs4 {
namespace hostimpl {

void loadPar(Run& r) {
  HostSession& s = session(r);
  if (s.parLoaded || !haveDb(r, "PAR")) return;
  awaitWrites(r);
  s.parLoaded = true;
  s.parAnswers.clear();
  Status st;
  auto cur = r.db->selectFixed("SELECT CONCEPTO, NOMBRE, VALOR FROM PAR", {}, st);
  while (cur && cur->next(st)) {
    std::string cpt = clip(cur->text(0));
    std::string name = upper(clip(cur->text(1)));
    // The first row of a name wins when two differ only in case.
    if (s.par.emplace(std::make_pair(cpt, name), cur->text(2)).second)
      s.parRows.emplace_back(cpt, clip(cur->text(1)));
  }
  if (!st.ok()) {
    r.err = Status::error(st.text, st.number, "PAR");
    failIfLost(r);
  }
}

void loadGroups(Run& r) {
  HostSession& s = session(r);
  if (s.agrLoaded || !haveDb(r, "AGR")) return;
  awaitWrites(r);
  s.agrLoaded = true;
  Status st;
  auto cur = r.db->selectFixed("SELECT AGRUPACION, CONCEPTO, FACTOR FROM AGR", {}, st);
  while (cur && cur->next(st)) {
    // FACTOR NULL is the default factor 1.
    double factor = cur->isNull(2) ? 1.0 : cur->real(2);
    s.groups[clip(cur->text(0))].push_back(GroupMember{clip(cur->text(1)), factor});
  }
  if (!st.ok()) {
    r.err = Status::error(st.text, st.number, "AGR");
    failIfLost(r);
  }
}

void loadEsso(Run& r) {
  HostSession& s = session(r);
  if (s.essoLoaded || !haveDb(r, "ESSO")) return;
  awaitWrites(r);
  s.essoLoaded = true;
  Status st;
  auto cur = r.db->selectFixed("SELECT TABLA, CLAVE, VALOR FROM ESSO", {}, st);
  while (cur && cur->next(st))
    s.esso.emplace(std::make_pair(clip(cur->text(0)), clip(cur->text(1))), cur->real(2));
  if (!st.ok()) {
    r.err = Status::error(st.text, st.number, "ESSO");
    failIfLost(r);
  }
}

}  // namespace hostimpl

using namespace hostimpl;

namespace {

// A parameter value written as a date YYYY-MM-DD (blanks around allowed).
std::optional<int32_t> dateValue(std::string_view value) {
  std::string_view v = value;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return std::nullopt;
  std::optional<int32_t> day = parseIsoDate(v);
  if (!day || *day <= 0) return std::nullopt;
  return day;
}

// SQL LIKE over ASCII, case-insensitive: '%' any run, '_' any one character.
bool like(std::string_view text, std::string_view pattern) {
  std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  while (t < text.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '_' || (pattern[p] != '%' && same(pattern[p], text[t])))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '%') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

void loadTaxTable(Run& r) {
  HostSession& s = session(r);
  if (!s.taxTable.empty() || !haveDb(r, "TIM")) return;
  awaitWrites(r);
  Status st;
  auto cur = r.db->selectFixed(
      "SELECT CLASE, DESDE, HASTA, TARIFA, DESCUENTO, ADICION FROM TIM "
      "ORDER BY DESDE",
      {}, st);
  while (cur && cur->next(st)) {
    TaxRow row;
    row.desde = cur->real(1);
    if (!cur->isNull(2) && !blank(cur->text(2))) row.hasta = cur->real(2);
    row.tarifa = cur->real(3);
    row.descuento = cur->real(4);
    row.adicion = cur->real(5);
    s.taxTable[clip(cur->text(0))].push_back(row);
  }
  if (!st.ok()) {
    r.err = Status::error(st.text, st.number, "TIM");
    failIfLost(r);
  }
  // An empty table is marked so that it is not read again for every employee.
  if (s.taxTable.empty()) s.taxTable[std::string("\x01")];
}

}  // namespace

namespace {

// VARCPTGEN's answer from the table: the key's row, else the row of "*".
std::string parAnswer(const HostSession& s, std::string_view name, std::string_view key) {
  const std::string wanted = upper(clip(name));
  auto it = s.par.find({clip(key), wanted});
  if (it == s.par.end()) it = s.par.find({std::string("*"), wanted});
  if (it == s.par.end()) return {};
  if (std::optional<int32_t> day = dateValue(it->second)) return std::to_string(*day);
  return it->second;
}

}  // namespace

std::string VARCPTGEN(Run& r, std::string_view name, std::string_view, std::string_view,
                      std::string_view key, int, int) {
  loadPar(r);
  HostSession& s = session(r);
  auto known = s.parAnswers.find(ParQuestionView(name, key));
  if (known != s.parAnswers.end()) return known->second;
  std::string answer = parAnswer(s, name, key);
  s.parAnswers.emplace(ParQuestion{std::string(name), std::string(key)}, answer);
  return answer;
}

void setRunParameter(Run& r, std::string_view conceptCode, std::string_view name,
                     std::string value) {
  loadPar(r);
  HostSession& s = session(r);
  const std::string cpt = clip(conceptCode);
  const std::string key = upper(clip(name));
  s.par[{cpt, key}] = std::move(value);
  s.parAnswers.clear();
  // As the first row of PAR: listed once, in front.
  auto& rows = s.parRows;
  for (auto it = rows.begin(); it != rows.end();)
    it = it->first == cpt && upper(it->second) == key ? rows.erase(it) : it + 1;
  rows.insert(rows.begin(), {cpt, clip(name)});
}

std::optional<std::string> storedParameter(Run& r, std::string_view conceptCode,
                                           std::string_view name) {
  loadPar(r);
  HostSession& s = session(r);
  const std::string wanted = upper(clip(name));
  auto it = s.par.find({clip(conceptCode), wanted});
  if (it == s.par.end()) it = s.par.find({std::string("*"), wanted});
  if (it == s.par.end()) return std::nullopt;
  return it->second;
}

double LEERESSO_P(Run& r, std::string_view table, std::string_view key, int, int, int, int) {
  loadEsso(r);
  HostSession& s = session(r);
  auto it = s.esso.find({clip(table), clip(key)});
  return it == s.esso.end() ? 0 : it->second;
}

void O_CARGARACU(Run& r, int32_t, int32_t, std::string_view, std::string_view employee) {
  // Every row of the employee is loaded, whatever the period: O_SALPRO must
  // answer for any range, and the range a step asks for may start before the
  // run's period (the health window may start at the hire date).
  // The batch's rows of the employee come by concept and in order of day.
  HostSession& s = session(r);
  const std::string code = clip(employee);
  s.acu.clear();
  s.acuEmployee = code;
  if (!haveDb(r, "ACU")) return;
  if (!prefetchedAcu(r, code, s.acu)) return;  // r.err says why
  r.err = Status::success();
}

namespace {

// True when the REAL, read as the system reads one (15 significant digits),
// has at most the four decimals that Decimal holds exactly.
bool isMoney(double value) {
  // A whole number below 10^15 is its own 15-digit form (most amounts are
  // whole pesos): no text needed.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) return true;
  const std::string t = realText(value);
  const std::size_t point = t.find('.');
  return point == std::string::npos ||
         t.size() - point - 1 <= static_cast<std::size_t>(Decimal::kScale);
}

}  // namespace

double O_SALPRO(Run& r, std::string_view group, int32_t first, int32_t last) {
  const std::string g = clip(group);
  if (g.empty() || first > last) return 0;
  HostSession& s = session(r);
  const std::string employee = clip(r.EMP.EMPLEADO);
  if (!s.acuEmployee || *s.acuEmployee != employee) O_CARGARACU(r, first, last, "1", employee);
  loadGroups(r);
  auto members = s.groups.find(g);
  if (members == s.groups.end()) return 0;
  // Amounts of money (at most four decimals, factor or not) are added exactly
  // in decimal: many of them are added. An amount with more digits (a factor
  // such as 0.33335, a fine amount) is added as it is, in extended precision:
  // no row is rounded, only the sum becomes a REAL once.
  Decimal sum;
  long double rest = 0;
  for (const GroupMember& m : members->second) {
    const std::span<const AcuAmount> v = s.acu.of(m.code);
    auto from = std::lower_bound(v.begin(), v.end(), first,
                                 [](const AcuAmount& a, int32_t d) { return a.day < d; });
    for (auto it = from; it != v.end() && it->day <= last; ++it) {
      const long double amount = static_cast<long double>(it->value) * m.factor;
      const double real = static_cast<double>(amount);
      if (isMoney(real))
        sum = sum + Decimal::fromReal(real);
      else
        rest += amount;
    }
  }
  const double total = static_cast<double>(static_cast<long double>(sum.toReal()) + rest);
  if (!std::isfinite(total) || std::fabs(total) >= kLargestAmount) {
    refuseAmount(r, "the income of group " + g + " of employee " + employee +
                        " leaves the exact range of amounts");
    return 0;
  }
  return total;
}

double groupAccumulation(Run& r, std::string_view group, int32_t first, int32_t last) {
  const double value = O_SALPRO(r, group, first, last);
  return std::isfinite(value) ? value : 0;
}

void O_CARGARCPR(Run& r) {
  r.GLO.QCPR.clear();
  if (!haveDb(r, "CPT")) return;
  awaitWrites(r);
  Status st;
  auto cur = r.db->selectFixed("SELECT CONCEPTO FROM CPT ORDER BY CONCEPTO", {}, st);
  while (cur && cur->next(st)) r.GLO.QCPR.push_back(clip(cur->text(0)));
  r.err = st.ok() ? Status::success() : Status::error(st.text, st.number, "CPT");
  failIfLost(r);
}

void O_CARGARCAD(Run& r) {
  loadGroups(r);
  r.GLO.QCAD.clear();
  for (const auto& [code, members] : session(r).groups) r.GLO.QCAD.push_back(code);
}

void O_CARGARCVR(Run& r, std::string_view pattern, int) {
  // The parameters of the policy concepts that match the pattern ("%" and
  // the concept code).
  loadPar(r);
  r.GLO.QCVR.clear();
  for (const auto& [cptCode, name] : session(r).parRows)
    if (like(cptCode, pattern)) r.GLO.QCVR.push_back(name);
}

double LEERVRBTRB(Run& r, int number) {
  if (number < 1 || number > 255 || !haveDb(r, "VTR")) return 0;
  // The employee's variables in one query, read when its first one is asked.
  HostSession& s = session(r);
  const std::string employee = clip(r.EMP.EMPLEADO);
  if (!s.vtrEmployee || *s.vtrEmployee != employee) {
    s.vtr.clear();
    std::vector<PrefetchedVtr> rows;
    if (!prefetchedVtr(r, employee, rows)) {  // r.err says why
      s.vtrEmployee.reset();
      return 0;
    }
    for (const PrefetchedVtr& row : rows) {
      const double n = row.number;
      if (!row.valueIsAmount)
        refuseAmount(r, "the value of VTR row (employee " + employee + ", variable " +
                            realText(n) + ") is not a number in the exact range: " +
                            validUtf8(row.valueText));
      if (n >= 1 && n <= 255 && n == std::floor(n)) s.vtr.emplace(static_cast<int>(n), row.value);
    }
    s.vtrEmployee = employee;
  }
  auto it = s.vtr.find(number);
  return it == s.vtr.end() ? 0 : it->second;
}

int O_TABIMP(Run& r, std::string_view cls, double value) {
  if (!std::isfinite(value)) return 0;
  loadTaxTable(r);
  HostSession& s = session(r);
  auto rows = s.taxTable.find(clip(cls));
  if (rows == s.taxTable.end()) return 0;
  // Rows are in ascending DESDE; the first that covers the value wins. A row
  // covers DESDE < value <= HASTA; the row starting at 0 also covers 0.
  for (const TaxRow& row : rows->second) {
    bool above = value > row.desde || (row.desde == 0 && value == 0);
    bool below = !row.hasta || value <= *row.hasta;
    if (above && below) {
      r.TIM.CLASE = clip(cls);
      r.TIM.DESDE = row.desde;
      r.TIM.HASTA = row.hasta ? *row.hasta : 0;
      r.TIM.TARIFA = row.tarifa;
      r.TIM.DESCUENTO = row.descuento;
      r.TIM.ADICION = row.adicion;
      return 1;
    }
  }
  return 0;
}

bool taxClassExists(Run& r, std::string_view cls) {
  loadTaxTable(r);
  HostSession& s = session(r);
  auto rows = s.taxTable.find(clip(cls));
  return rows != s.taxTable.end() && !rows->second.empty();
}

std::string FNSQLFMT(Run& r, std::string_view text) {
  if (r.db) return r.db->literal(text);
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "''";
    else
      out.push_back(c);
  }
  return out + "'";
}

void O_GETDEV(Run& r) {
  // Without a terminal or script to ask, the dialog counts as cancelled.
  r.GLOBALRESPONSE = r.ui && r.ui->deviceDialog(r.SYF) ? 1 : 0;
}

}  // namespace srfs4
