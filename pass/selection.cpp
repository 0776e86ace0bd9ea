// The employee selection: its statement, its size, and why it leaves an
// employee out. The conditions stand here once; the statement and the
// reason are both built from them.
#include <string>
#include <vector>

#include "core/text.h"
#include "host/connection.h"
#include "host/host.h"
#include "i18n/lang.h"
#include "pass/pass.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

// One condition of the selection and the words for an employee it refuses.
struct Condition {
  std::string sql;
  std::string column;  // the EMP column it tests
  // The reason in the reader's language, from the column's text as stored
  // (`null`: the column is NULL).
  std::string (*why)(const std::string& value, bool null, const Lang& lang);
};

std::vector<Condition> conditions(Run& r) {
  return {
      {line("EMP.ESTADO = ", FNSQLFMT(r, " ")), "ESTADO",
       [](const std::string& value, bool null, const Lang& lang) {
         return trf(lang, "its state ESTADO is '{}' (an active employee has one blank)",
                    null ? std::string("NULL") : value);
       }},
      {line("EMP.IND_P_LIQ <> ", FNSQLFMT(r, "0")), "IND_P_LIQ",
       [](const std::string&, bool null, const Lang& lang) {
         return null ? tr(lang,
                          "IND_P_LIQ is empty (NULL), which the selection's IND_P_LIQ "
                          "<> '0' does not pass")
                     : tr(lang, "it is excluded from settlements (IND_P_LIQ 0)");
       }},
  };
}

}  // namespace

std::string selectionText(Run& r) {
  std::string sql = "SELECT EMP.EMPLEADO FROM EMP WHERE ";
  const std::vector<Condition> all = conditions(r);
  for (std::size_t i = 0; i < all.size(); ++i) sql += (i > 0 ? " AND " : "") + all[i].sql;
  if (!blank(r.GLO.FILTRADO)) sql = line(clip(sql), " AND (", clip(r.GLO.FILTRADO), ")");
  return sql;
}

std::string selectionInOrder(Run& r) {
  // Byte order on both backends (PostgreSQL would otherwise sort by the
  // database's collation), trailing blanks not counted on either.
  const bool postgres = r.db != nullptr && r.db->backend() == "postgresql";
  return line(clip(selectionText(r)), " ORDER BY EMP.EMPLEADO", postgres ? " COLLATE \"C\"" : "");
}

long countSelected(Run& r) {
  Status st;
  auto rows =
      r.db->select(line("SELECT COUNT(*) FROM (", clip(selectionText(r)), ") AS selected"), {}, st);
  if (!rows || !rows->next(st)) return 0;
  return static_cast<long>(rows->real(0));
}

std::string outsideSelection(Run& r, const std::string& code, const Lang& lang) {
  for (const Condition& c : conditions(r)) {
    Status st;
    auto rows = r.db->select("SELECT CASE WHEN " + c.sql + " THEN 1 ELSE 0 END, EMP." + c.column +
                                 " FROM EMP WHERE RTRIM(EMP.EMPLEADO) = ?",
                             {Param::of(clip(code))}, st);
    if (!rows || !rows->next(st)) return {};
    if (rows->real(0) != 1) return c.why(rows->text(1), rows->isNull(1), lang);
  }
  return {};
}

}  // namespace srfs4
