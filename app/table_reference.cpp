// The words of `srfs4 schema`: what each host table and column holds.
#include "app/table_reference.h"

#include <algorithm>

#include "core/text.h"

namespace srfs4::app {
namespace {

// Holds the descriptions of the host tables and columns and sets them beside the schema to print a
// plain-text reference. schemaText picks one table or all of them, describeTable lays each one out
// in aligned columns, and the two lookups fetch the words by name. Names, kinds, widths and key
// marks come from the schema and only the meanings from the arrays here, so a column added to the
// schema alone is still printed, with an empty meaning.
struct TableWords {
  std::string_view table, meaning;
};
// The table name is part of each entry because a column name alone is ambiguous: VALOR is a text
// in EMV, the value of a UVT in ESSO and an amount in pesos in ACU.
struct ColumnWords {
  std::string_view table, column, meaning;
};

// Searched from the top and the first match wins, so a second entry for the same table would never
// be shown. The order here does not affect the output, which follows hostSchema().
constexpr TableWords kTables[] = {
    {"EMP", "Employees, one row each. A run selects the active ones (ESTADO one blank, IND_P_LIQ "
            "not 0) and writes their new percentage."},
    {"EMR", "Employment history: one row per period of service; read when the parameter "
            "Ret:VerEMR is S."},
    {"EMV", "Employee variables the run writes (the monthly health deduction, named by "
            "Prf:VaribSldObl)."},
    {"PRF", "The policy record: one row, the run reads the first. Import it with --mode update "
            "once srfs4 preset has written it."},
    {"CPT", "Policy concepts: the codes a run names with --concept."},
    {"TNM", "Payroll types; the absence adjustment looks the employee's type up here."},
    {"TIM", "Withholding table rows in UVT, by class (srfs4 preset writes those of the law)."},
    {"VSY", "System values: one row, the run reads the first."},
    {"RRU", "The log: one line per row, written by the runs (srfs4 log shows it)."},
    {"RRUI", "Progress lines of the web page's runs."},
    {"PAR", "Policy parameters as texts, per policy concept; CONCEPTO * holds defaults for every "
            "concept. srfs4 params lists the names the run reads."},
    {"ESSO", "Values by table and key; the UVT of a year is TABLA UVT, CLAVE the year."},
    {"AGR", "Concept groups: which payroll concepts each group adds up, and with what sign."},
    {"ACU", "Accumulated payroll: one row per concept paid to an employee on a date."},
    {"AUS", "Absences of the employees."},
    {"VTR", "Worker variables: what each employee declared (prepaid health, housing interest, "
            "dependents, ...), by number."},
};

// Keyed by table and column together. Where the words state a bound they state which side it
// belongs to: a TIM row excludes DESDE and includes HASTA, so with rows 0 to 100 and 100 to 200 a
// base of exactly 100 UVT belongs to the first.
constexpr ColumnWords kColumns[] = {
    {"EMP", "EMPLEADO", "employee code"},
    {"EMP", "APELLIDOS", "surnames, as the report and the export show them"},
    {"EMP", "NOMBRES", "first names"},
    {"EMP", "F_ANTIGUEDAD", "hire date; procedure-2 employees need one"},
    {"EMP", "PROCEDIMTO", "withholding procedure, 1 or 2; the run writes 2 with the percentage"},
    {"EMP", "PORC_RET", "withholding percentage in force; the run writes the new one"},
    {"EMP", "TIPO_NOMINA", "payroll type, a code of TNM"},
    {"EMP", "CLAVE_ACUM", "accumulation key handed to the payroll library (any code, e.g. 1)"},
    {"EMP", "COD_AUX", "auxiliary code (the national id), copied to the employee variables"},
    {"EMP", "REL_LABORAL", "labour relation; equal to VSY.REL_SALIN marks an integral salary"},
    {"EMP", "FACT_PREST", "own benefit share of an integral salary, percent (0 = VSY.PORC_SAL_INT)"},
    {"EMP", "ESTADO", "state: one blank = active; any other letter (R = retired) is not selected"},
    {"EMP", "IND_P_LIQ", "0 leaves the employee out of the run; default 1"},
    {"EMR", "EMPLEADO", "employee code"},
    {"EMR", "F_ANTIGUEDAD", "first day of the period of service"},
    {"EMR", "F_RETIRO", "last day of the period; empty while still employed"},
    {"EMV", "EMPLEADO", "employee code"},
    {"EMV", "VARIABLE", "variable name"},
    {"EMV", "VALOR", "value, as text"},
    {"EMV", "COD_AUX", "the employee's auxiliary code"},
    {"PRF", "CLASE_TIMP", "class of the withholding table (TIM.CLASE) the run uses"},
    {"PRF", "VRB_SLD", "worker-variable number (VTR.NUMERO) of prepaid health; 0 = none"},
    {"PRF", "N_VAR_TRAB", "worker-variable number of housing-loan interest; 0 = none"},
    {"PRF", "PRC_OBL", "voluntary pension and AFC savings: at most this percent of income"},
    {"PRF", "EXN_SEM", "exempt share of labour income, percent (25)"},
    {"CPT", "CONCEPTO", "policy concept code, up to 4 characters"},
    {"CPT", "NOMBRE", "its name"},
    {"TNM", "TIPO_NOMINA", "payroll type code"},
    {"TNM", "NOMBRE", "its name"},
    {"TIM", "CLASE", "table class (PRF.CLASE_TIMP picks one)"},
    {"TIM", "DESDE", "the row covers monthly bases above this many UVT ..."},
    {"TIM", "HASTA", "... up to this many, included; empty = no upper bound"},
    {"TIM", "TARIFA", "marginal rate, percent"},
    {"TIM", "DESCUENTO", "UVT subtracted from the base before the rate (the lower bound)"},
    {"TIM", "ADICION", "UVT of tax added"},
    {"VSY", "SAL_MIN_LEGA", "legal monthly minimum wage, pesos"},
    {"VSY", "SAL_MIN_EMPR", "the company's minimum wage, pesos"},
    {"VSY", "SAL_MIN_CONV", "the conventional minimum wage, pesos"},
    {"VSY", "PORC_SAL_INT", "benefit share of an integral salary, percent (30 by law)"},
    {"VSY", "REL_SALIN", "the EMP.REL_LABORAL code of integral salaries"},
    {"VSY", "EMPRESA", "company name, printed on the report"},
    {"RRU", "ID", "line number, given by the database"},
    {"RRU", "LINEA", "the line"},
    {"RRUI", "ID", "line number, given by the database"},
    {"RRUI", "LINEA", "the line"},
    {"PAR", "CONCEPTO", "policy concept code, or * for every concept"},
    {"PAR", "NOMBRE", "parameter name (case does not matter; srfs4 params lists them)"},
    {"PAR", "VALOR", "value as text: a number with a decimal point, a date YYYY-MM-DD, a code"},
    {"ESSO", "TABLA", "table name (UVT)"},
    {"ESSO", "CLAVE", "key (the year, for UVT)"},
    {"ESSO", "VALOR", "value (the UVT in pesos)"},
    {"AGR", "AGRUPACION", "group code, 4 characters, as the parameters name it"},
    {"AGR", "CONCEPTO", "payroll concept (ACU.CONCEPTO) in the group"},
    {"AGR", "FACTOR", "multiplies the concept's amounts: 1 (default) adds, -1 subtracts"},
    {"ACU", "EMPLEADO", "employee code"},
    {"ACU", "CONCEPTO", "payroll concept paid"},
    {"ACU", "FECHA", "date of the payment"},
    {"ACU", "VALOR", "amount, pesos"},
    {"AUS", "EMPLEADO", "employee code"},
    {"AUS", "CONCEPTO", "absence concept (grouped in AGR)"},
    {"AUS", "F_INICIO", "first day of the absence"},
    {"AUS", "F_FIN", "last day; empty = F_INICIO only"},
    {"AUS", "DIAS", "days absent; may hold fractions"},
    {"AUS", "TIPO", "absence type; blank = M"},
    {"VTR", "EMPLEADO", "employee code"},
    {"VTR", "NUMERO", "variable number, 1 to 255 (PRF and the parameters say which is which)"},
    {"VTR", "VALOR", "monthly amount in pesos (dependents: 1 = has dependents)"},
};

// Pads with blanks on the right, counting characters of UTF-8 text rather than bytes so that
// accented letters do not shift the columns. A text already at or over the width comes back
// unchanged, with no blank after it.
std::string padTo(std::string s, std::size_t width) {
  std::size_t chars = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted. The two bytes C3 B1 of an n
  // with tilde count once: C3 & C0 is C0, B1 & C0 is 80.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++chars;
  // The test also protects the subtraction, which is unsigned and would wrap to a huge count for a
  // text longer than the width.
  if (chars < width) s.append(width - chars, ' ');
  return s;
}

// Appends to the text it is given and never clears it, which lets schemaText put several tables
// one after another.
void describeTable(const TableSchema& t, std::string& out) {
  out += t.name + ": " + std::string(tableMeaning(t.name)) + "\n";
  // The heading uses the same widths as the rows below (14, 14, 7, 5), so both must change
  // together. With the indent of 2 the meanings start after 42 characters; a 12-letter name such
  // as F_ANTIGUEDAD still leaves two blanks before the next column.
  out += "  " + padTo("column", 14) + padTo("kind", 14) + padTo("width", 7) + padTo("key", 5) +
         "meaning\n";
  for (const ColumnDef& c : t.columns) {
    // A column counts as key when the schema lists its name among the table's required columns.
    const bool key = std::find(t.required.begin(), t.required.end(), c.name) != t.required.end();
    // A width of 0 is printed as blank rather than as a number; the padding keeps the later
    // columns in place.
    out += "  " + padTo(c.name, 14) + padTo(std::string(kindWords(c.kind)), 14) +
           padTo(c.width ? std::to_string(c.width) : "", 7) + padTo(key ? "key" : "", 5) +
           std::string(columnMeaning(t.name, c.name)) + "\n";
  }
}

}  // namespace

// The view returned points into a string literal, so it stays valid for the whole program. An
// unknown table gives an empty view, not an error.
std::string_view tableMeaning(std::string_view table) {
  for (const TableWords& t : kTables)
    if (sameTextUpper(t.table, table)) return t.meaning;
  return {};
}

// Both names must match, and the first matching entry is used. As with tableMeaning, an empty view
// means there are no words for that column.
std::string_view columnMeaning(std::string_view table, std::string_view column) {
  for (const ColumnWords& c : kColumns)
    if (sameTextUpper(c.table, table) && sameTextUpper(c.column, column)) return c.meaning;
  return {};
}

// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// kind added later.
std::string_view kindWords(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text: return "text";
    case ColumnKind::Code: return "code";
    case ColumnKind::Date: return "date";
    case ColumnKind::Real: return "number";
    case ColumnKind::Integer: return "whole number";
    case ColumnKind::Serial: return "serial";
  }
  // Reached only by a value outside the listed kinds, which is then shown as text.
  return "text";
}

// An empty name asks for every table. False is returned only for a name that findTable does not
// know, and out is then left empty because it was cleared first.
bool schemaText(std::string_view table, std::string& out) {
  out.clear();
  if (!table.empty()) {
    const TableSchema* t = findTable(table);
    if (!t) return false;
    describeTable(*t, out);
    return true;
  }
  for (const TableSchema& t : hostSchema()) {
    // Puts one blank line between tables and none before the first: out is empty only until
    // describeTable has written its first heading.
    if (!out.empty()) out += "\n";
    describeTable(t, out);
  }
  return true;
}

}  // namespace srfs4::app
