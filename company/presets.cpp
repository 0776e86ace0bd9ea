// Presets of the rules by year (the law tables of company/law_tables.h
// expressed as parameters): their comparison with, and writing into, the
// database.
#include "company/presets.h"

#include "company/preset_values.h"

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

// Equal as numbers when both are numbers, else as codes.
bool sameValue(const std::string& a, const std::string& b) {
  // A stored "40.00" matches a preset "40", so a value the user wrote in another form is not
  // reported as a difference. If either side fails to parse, as with "MINE" against "2020", both
  // are compared as text.
  std::optional<Decimal> x = Decimal::parse(clip(a)), y = Decimal::parse(clip(b));
  if (x && y) return *x == *y;
  return sameTextUpper(clip(a), clip(b));
}

// Absolute tolerance for table bounds, rates and added UVT read back as doubles, where exact
// equality could fail on rounding alone.
bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The rows of a withholding table for the reader: ">95-150: 19 %, +0".
std::string rowsText(const std::vector<PresetTaxRow>& rows, const Lang& lang) {
  // A row without an upper bound prints only its lower one, as in ">95: ...". The subtracted
  // amount appears only when it is set, which for rows from readTable means it departs from the
  // lower bound.
  std::string out;
  auto n = [&](double v) { return shownNumber(lang, v, 4); };
  for (const PresetTaxRow& row : rows) {
    if (!out.empty()) out += "; ";
    out += ">" + n(row.from) + (row.to ? "-" + n(*row.to) : "") + ": " + n(row.rate) + " %, +" +
           n(row.add);
    // TRANSLATORS: "less" before the UVT a row of the withholding table subtracts.
    if (row.subtract) out += " " + tr(lang, "less") + " " + n(*row.subtract);
  }
  return out;
}

// The connection and the status that the reading helpers report into; applyPreset checks st after
// readHeld and before it uses anything that was read.
struct Work {
  Connection& db;
  Status st;
};

// The parameters of a concept as VARCPTGEN finds them: the concept's own row,
// else the defaults row "*" (the first row of a name wins).
struct ParValues {
  std::map<std::string, std::string> own, defaults;  // upper-cased clipped name -> VALOR
};

// Reads the whole of PAR and sorts the rows in memory, so one pass collects both the concept's own
// values and the defaults. conceptCode must already be clipped, since it is compared with clipped
// text; emplace leaves an existing key alone, which is how the first row of a name wins.
ParValues readPar(Work& w, const std::string& conceptCode) {
  ParValues p;
  auto cur = w.db.select("SELECT CONCEPTO, NOMBRE, VALOR FROM PAR", {}, w.st);
  while (cur && cur->next(w.st)) {
    std::string cpt = clip(cur->text(0));
    std::string name = upper(clip(cur->text(1)));
    if (cpt == conceptCode)
      p.own.emplace(name, cur->text(2));
    else if (cpt == "*")
      p.defaults.emplace(name, cur->text(2));
  }
  return p;
}

std::vector<PresetTaxRow> readTable(Work& w, const std::string& cls) {
  std::vector<PresetTaxRow> rows;
  auto cur = w.db.select(
      "SELECT DESDE, HASTA, TARIFA, DESCUENTO, ADICION FROM TIM WHERE RTRIM(CLASE) = ? "
      "ORDER BY DESDE",
      {Param::of(cls)}, w.st);
  while (cur && cur->next(w.st)) {
    PresetTaxRow row;
    row.from = cur->real(0);
    // A null or blank HASTA means the row has no upper bound, so `to` stays unset.
    if (!cur->isNull(1) && !clip(cur->text(1)).empty()) row.to = cur->real(1);
    row.rate = cur->real(2);
    // The subtracted UVT normally equals the lower bound and is then left unset. A row with DESDE
    // 150 and DESCUENTO 0 keeps subtract = 0, which makes the table differ and shows as "less 0".
    if (!near(cur->real(3), row.from)) row.subtract = cur->real(3);
    row.add = cur->real(4);
    rows.push_back(row);
  }
  return rows;
}

bool sameTable(const std::vector<PresetTaxRow>& a, const std::vector<PresetTaxRow>& b) {
  // Rows are paired by position, which works because readTable sorts by lower bound; the preset's
  // rows must be in that same ascending order.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!near(a[i].from, b[i].from) || !near(a[i].rate, b[i].rate) || !near(a[i].add, b[i].add))
      return false;
    // An unset subtract stands for the lower bound, so an unset one and an explicit one equal to
    // `from` compare as the same.
    if (!near(a[i].subtract.value_or(a[i].from), b[i].subtract.value_or(b[i].from))) return false;
    if (a[i].to.has_value() != b[i].to.has_value()) return false;
    if (a[i].to && !near(*a[i].to, *b[i].to)) return false;
  }
  return true;
}

}  // namespace

bool PresetOutcome::hasDifferences() const {
  // Replaced counts as well as Differs, so this still returns true after a forced write; it does
  // not tell whether differences remain in the database.
  for (const PresetItem& i : items)
    if (i.state == PresetItem::State::Differs || i.state == PresetItem::State::Replaced)
      return true;
  return false;
}

namespace {

// What the database holds of what a preset writes.
struct Held {
  // These fields are a snapshot taken before any write. compare() derives the item states from it,
  // and write() uses it again to choose between inserting and updating.
  bool conceptExists = false;
  bool essoExists = false;
  double esso = 0;
  ParValues par;
  // Counts all the rows of PRF, while the three fields below hold the first row only and mean
  // nothing when the count is 0.
  long long prfRows = 0;
  std::string prfClass;
  double prfExn = 0, prfObl = 0;
  std::vector<PresetTaxRow> table;
};

Status checkRequest(const PresetRequest& req, const std::string& cpt, const LawRules* law) {
  const Lang& lang = req.lang;
  // The checks run in order and the first failure is returned. The null check on law matters most:
  // applyPreset dereferences the pointer as soon as this succeeds.
  if (cpt.empty()) return Status::error(tr(lang, "no policy concept given"));
  if (cpt.size() > 4)
    return Status::error(trf(lang, "policy concept '{}' is longer than 4 characters", cpt));
  if (law == nullptr)
    return Status::error(
        trf(lang, "no preset for the rules of {}: the presets start with 2017", req.law));
  if (req.year < 1900 || req.year > 9999)
    return Status::error(trf(lang, "year {} is not a four-digit year", req.year));
  if (req.months < 1 || req.months > 24)
    return Status::error(trf(lang, "months {} must be 1 to 24", req.months));
  return Status::success();
}

Held readHeld(Work& w, const std::string& cpt, const std::string& year, const LawRules& law) {
  Held h;
  {
    // Each query sits in its own block so that its cursor is destroyed before the next query
    // starts.
    auto cur =
        w.db.select("SELECT CONCEPTO FROM CPT WHERE RTRIM(CONCEPTO) = ?", {Param::of(cpt)}, w.st);
    h.conceptExists = cur && cur->next(w.st);
  }
  {
    auto cur = w.db.select("SELECT VALOR FROM ESSO WHERE RTRIM(TABLA) = ? AND RTRIM(CLAVE) = ?",
                           {Param::of("UVT"), Param::of(year)}, w.st);
    if (cur && cur->next(w.st)) {
      h.essoExists = true;
      h.esso = cur->real(0);
    }
  }
  h.par = readPar(w, cpt);
  {
    auto cur = w.db.select("SELECT CLASE_TIMP, EXN_SEM, PRC_OBL FROM PRF", {}, w.st);
    while (cur && cur->next(w.st)) {
      if (h.prfRows == 0) {
        h.prfClass = clip(cur->text(0));
        h.prfExn = cur->real(1);
        h.prfObl = cur->real(2);
      }
      ++h.prfRows;
    }
  }
  h.table = readTable(w, law.taxClass);
  return h;
}

// The items of the preset, each compared with what the database holds.
void compare(PresetOutcome& out, const Held& h, const std::string& cpt, const std::string& year,
             const LawRules& law, const PresetRequest& req) {
  const Lang& lang = req.lang;
  auto add = [&](std::string where, std::string name, std::string value, std::string meaning,
                 std::optional<std::string> current) {
    PresetItem i;
    i.where = std::move(where);
    i.name = std::move(name);
    i.value = std::move(value);
    i.meaning = std::move(meaning);
    // Without a current value the item keeps its default state, Added, and an empty `current`.
    if (current) {
      i.current = *current;
      i.state = sameValue(*current, i.value) ? PresetItem::State::Same : PresetItem::State::Differs;
    }
    out.items.push_back(std::move(i));
  };

  // The concept is listed only when it is missing, so an existing concept with another name is
  // never a difference.
  if (!h.conceptExists)
    add("CPT", cpt, "RETENCION EN LA FUENTE PROCEDIMIENTO 2", tr(lang, "the policy concept, added"),
        std::nullopt);
  // out.uvt must be set before this runs. A stored UVT of 0 or less is listed with its current
  // value and so becomes Differs, which needs force to be overwritten; a missing row is simply
  // Added.
  if (!(h.essoExists && h.esso > 0))
    add("ESSO", "UVT " + year, numberText(out.uvt), trf(lang, "the published UVT of {}", year),
        h.essoExists ? std::optional<std::string>(numberText(h.esso)) : std::nullopt);

  for (PresetValue& v : presetValues({law, out.uvt, req.months, lang})) {
    if (v.where == PresetValue::Where::PolicyRecord) {
      // Every name other than CLASE_TIMP and EXN_SEM is compared with PRC_OBL, so another policy
      // column would need its own branch here and its own field in Held.
      std::string current = v.name == "CLASE_TIMP" ? h.prfClass
                            : v.name == "EXN_SEM"  ? numberText(h.prfExn)
                                                   : numberText(h.prfObl);
      add("PRF", v.name, v.value, v.meaning,
          h.prfRows > 0 ? std::optional<std::string>(current) : std::nullopt);
      continue;
    }
    // The value VARCPTGEN answers today: the concept's own row, else the
    // defaults row "*" (a concept row written now would hide that default).
    const std::string key = upper(v.name);
    std::optional<std::string> current;
    if (auto own = h.par.own.find(key); own != h.par.own.end()) current = own->second;
    add("PAR", v.name, v.value, v.meaning, current);
    // Adjusts the item that add() has just pushed. A default equal to the preset leaves it Added,
    // so the concept still gets its own row; a default of 1000 against 34479.55 makes it Differs.
    if (!current) {
      if (auto def = h.par.defaults.find(key); def != h.par.defaults.end()) {
        PresetItem& item = out.items.back();
        item.current = trf(lang, "{} (from the defaults '*')", def->second);
        item.state =
            sameValue(def->second, v.value) ? PresetItem::State::Added : PresetItem::State::Differs;
      }
    }
  }

  PresetItem t;
  t.where = "TIM";
  t.name = trf(lang, "class {}", law.taxClass);
  t.value = rowsText(law.table, lang);
  t.meaning = trf(lang,
                  "withholding table of art. 383 (rules of {}), monthly base in UVT: (base "
                  "- lower bound) x rate + UVT added",
                  law.law);
  // The table is one item for the whole class: a single deviating row marks all of it as Differs,
  // and a class without rows stays Added.
  if (!h.table.empty()) {
    t.current = rowsText(h.table, lang);
    t.state = sameTable(h.table, law.table) ? PresetItem::State::Same : PresetItem::State::Differs;
  }
  out.items.push_back(std::move(t));
}

// Writes every item that is not the same already; Status of the first
// failure.
Status write(Connection& db, PresetOutcome& out, const Held& h, const std::string& cpt,
             const std::string& year, const LawRules& law, const PresetRequest& req) {
  Status st = req.inCallerTransaction ? Status::success() : db.begin();
  bool prfInserted = false;  // a new policy record gets all its columns at once
  auto exec = [&](const std::string& sql, const std::vector<Param>& params) {
    // After the first failure the remaining statements are skipped, so st keeps the error that
    // stopped the write.
    if (st.ok()) st = db.execute(sql, params);
  };
  for (PresetItem& i : out.items) {
    if (i.state == PresetItem::State::Same) continue;
    bool replace = i.state == PresetItem::State::Differs;
    if (i.where == "CPT") {
      exec("INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES (?, ?)",
           {Param::of(cpt), Param::of(i.value)});
    } else if (i.where == "ESSO") {
      if (h.essoExists)
        exec("UPDATE ESSO SET VALOR = ? WHERE RTRIM(TABLA) = ? AND RTRIM(CLAVE) = ?",
             {Param::of(out.uvt), Param::of("UVT"), Param::of(year)});
      else
        exec("INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES (?, ?, ?)",
             {Param::of("UVT"), Param::of(year), Param::of(out.uvt)});
    } else if (i.where == "PAR") {
      // The choice rests on the concept's own row and not on `replace`: an item that differs only
      // from a "*" default has no own row to update, and the default must stay for the other
      // concepts.
      if (h.par.own.count(upper(i.name)) > 0)
        exec("UPDATE PAR SET VALOR = ? WHERE RTRIM(CONCEPTO) = ? AND UPPER(RTRIM(NOMBRE)) = ?",
             {Param::of(i.value), Param::of(cpt), Param::of(upper(i.name))});
      else
        exec("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES (?, ?, ?)",
             {Param::of(cpt), Param::of(i.name), Param::of(i.value)});
    } else if (i.where == "PRF") {
      // The first PRF item inserts the complete record from the law's values; prfInserted then
      // makes the other PRF items do nothing.
      if (h.prfRows == 0 && !prfInserted) {
        exec(
            "INSERT INTO PRF (CLASE_TIMP, VRB_SLD, N_VAR_TRAB, PRC_OBL, EXN_SEM) VALUES (?, 0, 0, "
            "?, ?)",
            {Param::of(law.taxClass), Param::of(law.voluntaryPercent),
             Param::of(law.exemptPercent)});
        prfInserted = true;
      } else if (!prfInserted) {
        // The column's name comes from the preset's own table, never from input.
        exec("UPDATE PRF SET " + i.name + " = ?",
             {i.name == "CLASE_TIMP" ? Param::of(i.value) : Param::of(textToReal(i.value))});
      }
    } else if (i.where == "TIM") {
      // Old rows go first, or the class would hold both tables. An Added table needs no delete,
      // since no rows of the class were found.
      if (replace) exec("DELETE FROM TIM WHERE RTRIM(CLASE) = ?", {Param::of(law.taxClass)});
      // DESCUENTO receives the lower bound, which the tax formula subtracts: a base of 150 UVT in
      // the row from 95 at 19 % gives (150 - 95) x 0.19 + 0 = 10.45 UVT.
      for (const PresetTaxRow& row : law.table)
        exec(
            "INSERT INTO TIM (CLASE, DESDE, HASTA, TARIFA, DESCUENTO, ADICION) VALUES (?, ?, ?, ?, "
            "?, ?)",
            {Param::of(law.taxClass), Param::of(row.from),
             row.to ? Param::of(*row.to) : Param::null(), Param::of(row.rate), Param::of(row.from),
             Param::of(row.add)});
    }
    if (replace) i.state = PresetItem::State::Replaced;
  }
  if (st.ok() && !req.inCallerTransaction) st = db.commit();
  // A failed commit is rolled back too. Inside a caller's transaction the error is only returned,
  // and the caller must roll back, as buildSampleCompany does.
  if (!st.ok() && !req.inCallerTransaction) db.rollback();
  return st;
}

}  // namespace

PresetOutcome applyPreset(Connection& db, const PresetRequest& req) {
  const Lang& lang = req.lang;
  PresetOutcome out;
  const std::string cpt = clip(req.conceptCode);
  const LawRules* law = lawRules(req.law);
  out.status = checkRequest(req, cpt, law);
  if (!out.status.ok()) return out;
  out.law = law->law;
  const std::string year = std::to_string(req.year);

  Work w{db, {}};
  const Held held = readHeld(w, cpt, year, *law);
  if (!w.st.ok()) {
    out.status = w.st;
    return out;
  }
  // Force does not lift this refusal, because the column updates in write() would change every
  // row.
  if (held.prfRows > 1) {
    out.status = Status::error(trf(lang,
                                   "the policy record PRF holds {} rows; the run reads only the "
                                   "first: remove the others first",
                                   held.prfRows));
    return out;
  }

  // The UVT: the year's in ESSO, else the published one (which is written).
  if (held.essoExists && held.esso > 0) {
    out.uvt = held.esso;
    out.uvtSource = "ESSO";
  } else {
    out.uvt = publishedUvt(req.year);
    // publishedUvt gives 0 for a year it does not know, and the caps in money cannot be computed
    // from that.
    if (!(out.uvt > 0)) {
      out.status = Status::error(
          trf(lang, "no UVT for {0}: add it to ESSO (TABLA UVT, CLAVE {0}) first", year));
      return out;
    }
    out.uvtSource = tr(lang, "published");
  }

  compare(out, held, cpt, year, *law, req);
  // All or nothing: one difference also holds back the values that were merely missing. The status
  // stays a success here, so callers must look at `written` as well.
  if (out.hasDifferences() && !req.force) return out;
  out.status = write(db, out, held, cpt, year, *law, req);
  // Also true when every item was already the same and no row had to change.
  out.written = out.status.ok();
  return out;
}

}  // namespace srfs4
