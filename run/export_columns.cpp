// The table of the export's columns. Each numeric value is the report text
// read back through the picture the calculation wrote it with (its source
// picture here), to be written again in the column's own picture.
#include "run/export_columns.h"

#include <array>

#include "core/picture.h"
#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4 {

namespace {

using K = ColumnKind;

constexpr std::array<ExportColumn, 25> kColumns = {{
    {"EMPLEADO", K::Code, 12, "", N_("employee code"),
     [](const Run& r) -> std::string_view { return r.EMP.EMPLEADO; }},
    {"NOMBRE", K::Text, 34, "", N_("surnames and names, cut to 30 characters"),
     [](const Run& r) -> std::string_view { return r.LOC.APENMB; }},
    {"PRO ANTERIOR", K::Code, 10, "", N_("withholding procedure before the run"),
     [](const Run& r) -> std::string_view { return r.LOC.PROCEDIMTO; }},
    {"PRO ACTUAL", K::Code, 10, "", N_("withholding procedure after the run"),
     [](const Run& r) -> std::string_view { return r.LOC.PROCEDIMTO2; }},
    {"PORC ANTERIOR", K::Percent, 10, "n5.2", N_("withholding percentage before the run"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.RFTE_ANT, "n7.2"); }},
    {"PORC ACTUAL", K::Percent, 10, "n5.2", N_("new withholding percentage"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.RFTE_ACT, "n7.2"); }},
    {"BASE TOTAL DEV", K::Money, 16, "n15", N_("income of the period"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.SALARIO, "n13.2"); }},
    {"DED. SIN TOPE", K::Money, 15, "n15", N_("mandatory pension and solidarity fund"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.DED_STP, "n12"); }},
    {"DED. CON TOPE", K::Money, 15, "n15",
     N_("voluntary pension and AFC contributions after their caps"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.DED_OBL, "n12"); }},
    {"SALUD OBLIGATORIA", K::Money, 15, "n15", N_("mandatory health contribution"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.BASESAL, "n-14.2b"); }},
    {"DED INVESTIGACION", K::Money, 15, "n13", N_("research deduction"), nullptr,
     [](const Run& r) { return unpicture(r.LOC.VAR_INVEST, "n12"); }},
    {"DED. VIVIENDA", K::Money, 15, "n13", N_("housing-loan interest deduction"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.VAR_VIV, "n12"); }},
    {"DED. SALUD", K::Money, 15, "n13", N_("prepaid health deduction"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.VAR_SAL, "n12"); }},
    {"DED. DEPENDIENTE", K::Money, 15, "n13", N_("dependents deduction"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.VAR_DEP, "n12"); }},
    {"DED. ICETEX", K::Money, 15, "n13", N_("ICETEX student-loan interest deduction"), nullptr,
     [](const Run& r) { return unpicture(r.LOC.VAR_ICETEX, "n12"); }},
    {"BASE ", K::Money, 16, "n15", N_("taxable base before the exempt income"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.BASE_GRAVA, "n15"); }},
    {"SAL EXCENTO", K::Money, 15, "n15", N_("exempt income allowed"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.SLR_EXN, "n13.2"); }},
    {"TOTAL DEDUCCIONES", K::Money, 16, "n15", N_("deductions and exempt income before the cap"),
     nullptr, [](const Run& r) { return unpicture(r.RPT.DEDTOTAL, "n15"); }},
    {"TOPE DEDUCCIONES", K::Money, 16, "n15", N_("overall cap of deductions and exempt income"),
     nullptr, [](const Run& r) { return unpicture(r.RPT.TOPEDEDF, "n15"); }},
    {"TOTAL DED. FINAL", K::Money, 16, "n15", N_("deductions and exempt income after the cap"),
     nullptr, [](const Run& r) { return unpicture(r.RPT.TOTALDEDUC, "n15"); }},
    {"BASE GRAVABLE", K::Money, 16, "n15", N_("taxable base of the period"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.BASE_GRAV, "n15"); }},
    {"BASE MES", K::Money, 15, "n15", N_("taxable base of a month"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.BASE_GRAVM, "n15"); }},
    {"BASE UVT", K::Money, 10, "n15", N_("taxable base of a month in UVT, whole"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.BASE, "n-14.2b"); }},
    {"F. ANTIGUEDAD", K::Date, 12, "d6.", N_("hire date"), nullptr,
     [](const Run& r) { return static_cast<double>(r.EMP.F_ANTIGUEDAD); }},
    {"DIV DEV", K::Months, 8, "n5.2", N_("months the income of the period is divided by"), nullptr,
     [](const Run& r) { return unpicture(r.RPT.DENOM_1, "n7.2"); }},
}};

}  // namespace

// The names are string literals, so the returned view stays valid for the whole program. A value
// outside the enum reads as "text".
std::string_view kindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Code:
      return "code";
    case ColumnKind::Text:
      return "text";
    case ColumnKind::Percent:
      return "percent";
    case ColumnKind::Money:
      return "money";
    case ColumnKind::Months:
      return "months";
    case ColumnKind::Date:
      return "date";
  }
  return "text";
}

// The span points at the constant table itself, so it never dangles, and an entry's index can be
// had by subtracting data() from its address.
std::span<const ExportColumn> exportColumns() { return kColumns; }

namespace {

// Returns a view into `text`, so it is valid only as long as the caller's characters are. For
// "BASE " the last non-blank is at 3 and the first 4 characters are kept; a text of blanks alone
// gives an empty view.
std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t kept = text.find_last_not_of(' ');
  return kept == std::string_view::npos ? std::string_view() : text.substr(0, kept + 1);
}

}  // namespace

// Both sides are trimmed, so "BASE" and "BASE " both give 15. Case and leading blanks still count,
// and the first match wins, so two titles that differ just in trailing blanks would hide the
// second. An empty title finds nothing, as no column has a blank one; callers must check for the
// size, 25, before using the result as an index.
std::size_t columnOf(std::string_view title) {
  const std::string_view wanted = withoutTrailingBlanks(title);
  for (std::size_t i = 0; i < kColumns.size(); ++i)
    if (withoutTrailingBlanks(kColumns[i].title) == wanted) return i;
  return kColumns.size();
}

std::string employeeFullName(const Run& r) {
  // Each part is clipped before joining, so the padding of the surnames does not end up in the
  // middle of the name.
  std::string name = clip(r.EMP.Apellidos) + " " + clip(r.EMP.Nombres);
  // Empty surnames leave the joining blank in front: "" and "  ANA" make "   ANA", and the first 3
  // characters are erased. When both parts are blank there is no non-blank to find, so the whole
  // string is erased and the result is empty.
  const std::size_t first = name.find_first_not_of(' ');
  name.erase(0, first == std::string::npos ? name.size() : first);
  return clip(name);
}

}  // namespace srfs4
