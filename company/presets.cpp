// Presets of the rules by year (the law tables of company/law_tables.h
// expressed as parameters): their comparison with, and writing into, the
// database.
#include "company/presets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/decimal.h"
#include "core/picture.h"
#include "core/text.h"
#include "step/parameter_table.h"

namespace srfs4 {

namespace {

// A TopDedF that can never bind: the rules of 2023 have no cap in UVT, and a
// value of 0 would select the built-in 5,040 UVT.
constexpr double kNoUvtCap = 999999999;

// A money amount or a count for the explanations: thousands grouped.
std::string shown(double v, int decimals = 0) {
  // Values within 1e-9 of a whole number count as whole, so 3800 is shown without decimals even
  // when the caller allows four.
  bool hasFraction = std::fabs(v - std::round(v)) > 1e-9;
  std::string text =
      clip(picture(v, decimals > 0 && hasFraction ? "n20." + std::to_string(decimals) : "n20"));
  // For a text of blanks only, find_first_not_of returns npos, and substr would throw; the minimum
  // turns that into an empty string.
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

// Equal as numbers when both are numbers, else as codes.
bool sameValue(const std::string& a, const std::string& b) {
  // Both sides must parse for the numeric comparison, so that 25 and 25.0 agree. A number against
  // a code such as BSAL goes to the text comparison.
  std::optional<Decimal> x = Decimal::parse(clip(a)), y = Decimal::parse(clip(b));
  if (x && y) return *x == *y;
  return sameTextUpper(clip(a), clip(b));
}

// An absolute tolerance, for doubles that may carry rounding from storage or arithmetic and would
// fail an exact comparison.
bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Text for the reader only; sameTable decides whether two tables agree. The row from 95 to 150 at
// 19 % becomes ">95-150: 19 %, +0", and a row without an upper bound shows just its lower one, as
// in ">2300: 39 %, +770".
std::string rowsText(const std::vector<PresetTaxRow>& rows) {
  std::string out;
  for (const PresetTaxRow& row : rows) {
    if (!out.empty()) out += "; ";
    out += ">" + numberText(row.from) + (row.to ? "-" + numberText(*row.to) : "") + ": " +
           numberText(row.rate) + " %, +" + numberText(row.add);
    if (row.subtract) out += " less " + numberText(*row.subtract);
  }
  return out;
}

// Lets the read helpers return their data directly and leave any error in st, which applyPreset
// checks before it uses what they read.
struct Work {
  Connection& db;
  Status st;
};

// The parameters of a concept as VARCPTGEN finds them: the concept's own row,
// else the defaults row "*" (the first row of a name wins).
struct ParValues {
  std::map<std::string, std::string> own, defaults;  // upper-cased clipped name -> VALOR
};

// Own rows and defaults stay apart because the caller treats them differently: an own row is
// updated, while a default is left alone and gets a concept row beside it.
ParValues readPar(Work& w, const std::string& conceptCode) {
  ParValues p;
  auto cur = w.db.select("SELECT CONCEPTO, NOMBRE, VALOR FROM PAR", {}, w.st);
  while (cur && cur->next(w.st)) {
    std::string cpt = clip(cur->text(0));
    std::string name = upper(clip(cur->text(1)));
    // emplace leaves an existing key untouched, which is what makes the first row of a name win;
    // assigning through [] would let the last one win.
    if (cpt == conceptCode)
      p.own.emplace(name, cur->text(2));
    else if (cpt == "*")
      p.defaults.emplace(name, cur->text(2));
  }
  return p;
}

// Returns the rows in the form the law tables use, sorted by lower bound because sameTable
// compares position by position. A class without rows gives an empty vector, which the caller
// takes as a table still to be added.
std::vector<PresetTaxRow> readTable(Work& w, const std::string& cls) {
  std::vector<PresetTaxRow> rows;
  auto cur = w.db.select(
      "SELECT DESDE, HASTA, TARIFA, DESCUENTO, ADICION FROM TIM WHERE RTRIM(CLASE) = ? "
      "ORDER BY DESDE",
      {Param::of(cls)}, w.st);
  while (cur && cur->next(w.st)) {
    PresetTaxRow row;
    row.from = cur->real(0);
    // Both NULL and a blank HASTA mean that the row has no upper bound.
    if (!cur->isNull(1) && !clip(cur->text(1)).empty()) row.to = cur->real(1);
    row.rate = cur->real(2);
    // A DESCUENTO equal to the lower bound is left as nullopt, as in the preset rows, so rowsText
    // adds no "less" part. With DESDE 95 and DESCUENTO 0 the row would end in " less 0".
    if (!near(cur->real(3), row.from)) row.subtract = cur->real(3);
    row.add = cur->real(4);
    rows.push_back(row);
  }
  return rows;
}

bool sameTable(const std::vector<PresetTaxRow>& a, const std::vector<PresetTaxRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!near(a[i].from, b[i].from) || !near(a[i].rate, b[i].rate) || !near(a[i].add, b[i].add))
      return false;
    // nullopt means the lower bound, so a row that states it explicitly equals one that leaves it
    // out.
    if (!near(a[i].subtract.value_or(a[i].from), b[i].subtract.value_or(b[i].from))) return false;
    // Presence is compared first: once both sides agree on it, testing one of them is enough to
    // dereference both.
    if (a[i].to.has_value() != b[i].to.has_value()) return false;
    if (a[i].to && !near(*a[i].to, *b[i].to)) return false;
  }
  return true;
}

}  // namespace

// Four decimals at most, with trailing zeros removed: 5512.5 gives 5512.5000 and then 5512.5. The
// decimal point stops the loop, so 2010 keeps its own final zero and loses only the point.
std::string numberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Replaced counts as well as Differs, so the answer stays true after a forced write has turned one
// into the other. Values that were merely added do not count.
bool PresetOutcome::hasDifferences() const {
  for (const PresetItem& i : items)
    if (i.state == PresetItem::State::Differs || i.state == PresetItem::State::Replaced)
      return true;
  return false;
}

// Works in stages: check the request, read what the database holds, build the list of items with
// their states, and only then write. Items that are missing are written without asking; a single
// value that differs stops the whole write unless force is set, and the caller gets the list to
// look at. Each early return before the list is built carries its reason in status.
PresetOutcome applyPreset(Connection& db, const PresetRequest& req) {
  const Lang& lang = req.lang;
  PresetOutcome out;
  Work w{db, {}};
  const std::string cpt = clip(req.conceptCode);
  // req.law chooses the rules and req.year the UVT; the two are independent. The pointer may be
  // null and is tested below before its first use.
  const LawRules* law = lawRules(req.law);
  if (cpt.empty()) {
    out.status = Status::error(tr(lang, "no policy concept given"));
    return out;
  }
  if (cpt.size() > 4) {
    out.status = Status::error(trf(lang, "policy concept '{}' is longer than 4 characters", cpt));
    return out;
  }
  if (law == nullptr) {
    out.status = Status::error(
        trf(lang, "no preset for the rules of {}: the presets start with 2017", req.law));
    return out;
  }
  if (req.year < 1900 || req.year > 9999) {
    out.status = Status::error(trf(lang, "year {} is not a four-digit year", req.year));
    return out;
  }
  if (req.months < 1 || req.months > 24) {
    out.status = Status::error(trf(lang, "months {} must be 1 to 24", req.months));
    return out;
  }
  // The version found, not the year asked for: 2021 gives 2020, and 2025 gives 2024.
  out.law = law->law;
  const std::string year = std::to_string(req.year);
  const double months = req.months;

  // ---- What the database holds ----
  bool conceptExists = false;
  {
    auto cur =
        db.select("SELECT CONCEPTO FROM CPT WHERE RTRIM(CONCEPTO) = ?", {Param::of(cpt)}, w.st);
    conceptExists = cur && cur->next(w.st);
  }
  double esso = 0;
  bool essoExists = false;
  {
    auto cur = db.select("SELECT VALOR FROM ESSO WHERE RTRIM(TABLA) = ? AND RTRIM(CLAVE) = ?",
                         {Param::of("UVT"), Param::of(year)}, w.st);
    if (cur && cur->next(w.st)) {
      essoExists = true;
      esso = cur->real(0);
    }
  }
  ParValues par = readPar(w, cpt);
  long long prfRows = 0;
  std::string prfClass;
  double prfExn = 0, prfObl = 0;
  {
    // Only the first row is kept, but all are counted, because more than one row is refused below.
    auto cur = db.select("SELECT CLASE_TIMP, EXN_SEM, PRC_OBL FROM PRF", {}, w.st);
    while (cur && cur->next(w.st)) {
      if (prfRows == 0) {
        prfClass = clip(cur->text(0));
        prfExn = cur->real(1);
        prfObl = cur->real(2);
      }
      ++prfRows;
    }
  }
  // The versions 2020, 2023 and 2024 share class 2020, so moving between them finds the same table
  // and leaves TIM as it is.
  std::vector<PresetTaxRow> table = readTable(w, law->taxClass);
  // No item may be built from a failed read: a value that could not be read would look like one
  // that is missing and be added.
  if (!w.st.ok()) {
    out.status = w.st;
    return out;
  }
  // The UPDATE of PRF further down has no WHERE clause, so it relies on there being at most one
  // row.
  if (prfRows > 1) {
    out.status = Status::error(trf(lang,
                                   "the policy record PRF holds {} rows; the run reads only the "
                                   "first: remove the others first",
                                   prfRows));
    return out;
  }

  // ---- The UVT ----
  if (essoExists && esso > 0) {
    // A positive value in ESSO takes precedence over the published one, and every amount below is
    // computed from it.
    out.uvt = esso;
    out.uvtSource = "ESSO";
  } else {
    out.uvt = publishedUvt(req.year);
    // publishedUvt returns 0 outside 2017 to 2026, so for any other year the user has to supply
    // the value in ESSO.
    if (!(out.uvt > 0)) {
      out.status = Status::error(
          trf(lang, "no UVT for {0}: add it to ESSO (TABLA UVT, CLAVE {0}) first", year));
      return out;
    }
    out.uvtSource = tr(lang, "published");
  }
  const double uvt = out.uvt;

  auto add = [&](std::string where, std::string name, std::string value, std::string meaning,
                 std::optional<std::string> current) {
    PresetItem i;
    i.where = std::move(where);
    i.name = std::move(name);
    i.value = std::move(value);
    i.meaning = std::move(meaning);
    // Without a current value the state stays as PresetItem initialises it; with one, the item is
    // either Same or Differs.
    if (current) {
      i.current = *current;
      i.state = sameValue(*current, i.value) ? PresetItem::State::Same : PresetItem::State::Differs;
    }
    out.items.push_back(std::move(i));
  };

  // The item exists only when the concept is missing, so the name of an existing concept is
  // neither compared nor changed.
  if (!conceptExists)
    add("CPT", cpt, "RETENCION EN LA FUENTE PROCEDIMIENTO 2", tr(lang, "the policy concept, added"),
        std::nullopt);
  // A stored row with 0 is passed as the current value, so it counts as a difference and is
  // replaced only with force; a missing row is simply added.
  if (!(essoExists && esso > 0))
    add("ESSO", "UVT " + year, numberText(uvt), trf(lang, "the published UVT of {}", year),
        essoExists ? std::optional<std::string>(numberText(esso)) : std::nullopt);

  // The value VARCPTGEN answers today: the concept's own row, else the
  // defaults row "*" (a concept row written now would hide that default).
  // Parameters are named by the table of parameters, so a preset can only
  // set what the procedure reads.
  auto parameter = [&](std::string_view tableName, const std::string& value,
                       const std::string& meaning) {
    const std::string name(parameterInfo(tableName).name);
    std::string key = upper(name);
    std::optional<std::string> current;
    // Only the concept's own row counts as current here; a default is looked at afterwards,
    // because it needs a different state.
    if (auto own = par.own.find(key); own != par.own.end()) current = own->second;
    add("PAR", name, value, meaning, current);
    if (!current) {
      if (auto def = par.defaults.find(key); def != par.defaults.end()) {
        // back() is the item that add has just appended. A default with the same value gives
        // Added, since writing an own row changes nothing for the concept; another value gives
        // Differs, so overriding a default needs force. The comparison uses the raw default
        // because item.current now carries explanatory text.
        PresetItem& item = out.items.back();
        item.current = trf(lang, "{} (from the defaults '*')", def->second);
        item.state =
            sameValue(def->second, value) ? PresetItem::State::Added : PresetItem::State::Differs;
      }
    }
  };
  // A cap left to the procedure's built-in value: 0 and the table's fallback.
  auto builtIn = [&](std::string_view tableName, const std::string& what) {
    parameter(
        tableName, "0",
        trf(lang, "{}: 0 = the built-in {}", what, lang.text(parameterInfo(tableName).fallback)));
  };

  const int periodMonths = req.months;
  // The yearly cap scaled to the period: 3800 UVT stay 3800 for 12 months and become 5700 for 18.
  const double topDed = law->voluntaryCapUvtYear * months / 12;
  parameter("TopDed", numberText(topDed),
            trf(lang,
                "voluntary pension and AFC savings: at most {} UVT a year, {} UVT for a "
                "period of {} months",
                shown(law->voluntaryCapUvtYear, 4), shown(topDed, 4), periodMonths));
  parameter("Prf:ProcDed", numberText(law->overallPercent),
            trf(lang,
                "overall cap: deductions and exempt income at most {} % of the income net "
                "of mandatory contributions",
                shown(law->overallPercent, 2)));
  if (law->overallCapUvtYear) {
    // For 18 months 1340 UVT become 2010, which the explanation also shows as 105,271,740 at a UVT
    // of 52374.
    double capUvt = *law->overallCapUvtYear * months / 12;
    parameter("TopDedF", numberText(capUvt),
              trf(lang,
                  "overall cap also at most {} UVT a year: {} UVT for a period of {} months "
                  "({} at the UVT {})",
                  shown(*law->overallCapUvtYear, 4), shown(capUvt, 4), periodMonths,
                  shown(capUvt * uvt), shown(uvt)));
  } else {
    // Only the 2023 rules get here. The parameter is still written, so a cap left from other rules
    // does not stay in force.
    parameter("TopDedF", numberText(kNoUvtCap),
              trf(lang,
                  "no overall cap in UVT under the rules of {}: a value that never binds (0 "
                  "would mean the built-in 5,040 UVT)",
                  law->law));
  }
  {
    // With 790 UVT a year, a UVT of 52374 and 12 months this gives 41,375,460 / 12 = 3,447,955 a
    // month, stored as 34479.55. A monthly cap is not divided: 240 x 31859 = 7,646,160.
    double monthly =
        law->exemptCapPerYear ? law->exemptCapUvt * uvt / months : law->exemptCapUvt * uvt;
    // Rounding to two decimals first means the division by 100 leaves at most four, which is as
    // many as numberText keeps.
    monthly = roundHalfAway(monthly, 2);
    const std::string capUvt = shown(law->exemptCapUvt, 4);
    std::string how = law->exemptCapPerYear
                          ? trf(lang, "{0} UVT a year: {0} x {1} / {2} months = {3} a month",
                                capUvt, shown(uvt), req.months, shown(monthly, 2))
                          : trf(lang, "{0} UVT a month: {0} x {1} = {2} a month", capUvt,
                                shown(uvt), shown(monthly, 2));
    parameter("RetTopeExn", numberText(monthly / 100),
              trf(lang,
                  "exempt {} % of labour income capped at {} (the parameter holds the "
                  "monthly amount divided by 100; the run multiplies it by the employee's "
                  "exempt months Denom_4$)",
                  shown(law->exemptPercent, 2), how));
  }
  builtIn("TopSalud", tr(lang, "prepaid health"));
  builtIn("RetTopViv", tr(lang, "housing-loan interest"));
  builtIn("TopDepend", tr(lang, "dependents"));
  parameter("PorcDep", "10", tr(lang, "dependents: 10 % of gross labour income"));

  // Without a policy record the current value is left out, so the three columns count as missing
  // and not as different.
  auto prfItem = [&](const std::string& column, const std::string& value,
                     const std::string& meaning, const std::string& current) {
    add("PRF", column, value, meaning,
        prfRows > 0 ? std::optional<std::string>(current) : std::nullopt);
  };
  prfItem("CLASE_TIMP", law->taxClass, tr(lang, "tax-table class of the policy record"), prfClass);
  prfItem("EXN_SEM", numberText(law->exemptPercent),
          tr(lang, "exempt share of labour income, percent"), numberText(prfExn));
  prfItem("PRC_OBL", numberText(law->voluntaryPercent),
          tr(lang, "voluntary pension and AFC savings: at most this percent of income"),
          numberText(prfObl));

  {
    // Built by hand and not through add, because tables are compared row by row with a tolerance
    // and not by their text.
    PresetItem i;
    i.where = "TIM";
    i.name = trf(lang, "class {}", law->taxClass);
    i.value = rowsText(law->table);
    i.meaning = trf(lang,
                    "withholding table of art. 383 (rules of {}), monthly base in UVT: (base "
                    "- lower bound) x rate + UVT added",
                    law->law);
    if (!table.empty()) {
      i.current = rowsText(table);
      i.state = sameTable(table, law->table) ? PresetItem::State::Same : PresetItem::State::Differs;
    }
    out.items.push_back(std::move(i));
  }

  // ---- Writing ----
  if (out.hasDifferences() && !req.force) return out;

  // When the caller owns the transaction, this function neither begins, commits nor rolls back.
  // After an error the statements already executed stay pending, and the caller has to roll them
  // back.
  Status st = req.inCallerTransaction ? Status::success() : db.begin();
  bool prfInserted = false;  // a new policy record gets all its columns at once
  // After the first failure the remaining statements are skipped, so st keeps that first error and
  // the loop needs no checks of its own.
  auto exec = [&](const std::string& sql, const std::vector<Param>& params) {
    if (st.ok()) st = db.execute(sql, params);
  };
  for (PresetItem& i : out.items) {
    if (i.state == PresetItem::State::Same) continue;
    // Taken before the state changes at the end of the loop; the TIM branch uses it to decide
    // whether old rows must go.
    bool replace = i.state == PresetItem::State::Differs;
    if (i.where == "CPT") {
      exec("INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES (?, ?)",
           {Param::of(cpt), Param::of(i.value)});
    } else if (i.where == "ESSO") {
      // A row holding 0 already has this key, so it is updated; an INSERT would add a second row
      // for the same year.
      if (essoExists)
        exec("UPDATE ESSO SET VALOR = ? WHERE RTRIM(TABLA) = ? AND RTRIM(CLAVE) = ?",
             {Param::of(uvt), Param::of("UVT"), Param::of(year)});
      else
        exec("INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES (?, ?, ?)",
             {Param::of("UVT"), Param::of(year), Param::of(uvt)});
    } else if (i.where == "PAR") {
      // Decided by the own rows and not by the state: an item that differs only from a default has
      // no row to update, and the default row itself must stay for other concepts.
      if (par.own.count(upper(i.name)) > 0)
        exec("UPDATE PAR SET VALOR = ? WHERE RTRIM(CONCEPTO) = ? AND UPPER(RTRIM(NOMBRE)) = ?",
             {Param::of(i.value), Param::of(cpt), Param::of(upper(i.name))});
      else
        exec("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES (?, ?, ?)",
             {Param::of(cpt), Param::of(i.name), Param::of(i.value)});
    } else if (i.where == "PRF") {
      // The first PRF item inserts the whole record, and the flag makes the other two do nothing.
      if (prfRows == 0 && !prfInserted) {
        exec(
            "INSERT INTO PRF (CLASE_TIMP, VRB_SLD, N_VAR_TRAB, PRC_OBL, EXN_SEM) VALUES (?, 0, 0, "
            "?, ?)",
            {Param::of(law->taxClass), Param::of(law->voluntaryPercent),
             Param::of(law->exemptPercent)});
        prfInserted = true;
      } else if (!prfInserted) {
        // An existing record changes only in the columns that differ. A column name cannot be
        // bound as a parameter; this one comes from the literals given to prfItem.
        exec("UPDATE PRF SET " + i.name + " = ?",
             {i.name == "CLASE_TIMP" ? Param::of(i.value) : Param::of(textToReal(i.value))});
      }
    } else if (i.where == "TIM") {
      // The class is replaced as a whole, since old rows left beside the new ones would overlap
      // them. DESCUENTO receives the lower bound, which readTable turns back into nullopt, so a
      // later comparison finds the tables equal.
      if (replace) exec("DELETE FROM TIM WHERE RTRIM(CLASE) = ?", {Param::of(law->taxClass)});
      for (const PresetTaxRow& row : law->table)
        exec(
            "INSERT INTO TIM (CLASE, DESDE, HASTA, TARIFA, DESCUENTO, ADICION) VALUES (?, ?, ?, ?, "
            "?, ?)",
            {Param::of(law->taxClass), Param::of(row.from),
             row.to ? Param::of(*row.to) : Param::null(), Param::of(row.rate), Param::of(row.from),
             Param::of(row.add)});
    }
    if (replace) i.state = PresetItem::State::Replaced;
  }
  // A failed commit replaces st and so takes the same error path as a failed statement.
  if (st.ok() && !req.inCallerTransaction) st = db.commit();
  if (!st.ok()) {
    if (!req.inCallerTransaction) db.rollback();
    out.status = st;
    return out;
  }
  // Also true when every item was already Same and no statement ran: it means the database now
  // holds the preset.
  out.written = true;
  return out;
}

}  // namespace srfs4
