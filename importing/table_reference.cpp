// The words of `srfs4 schema`: what each host table and column holds.
#include "importing/table_reference.h"

#include <algorithm>

#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4::app {
namespace {

// Prints the reference of the host tables by joining two sources: the schema gives names, kinds,
// widths and keys, and the constant arrays here give the sentences. schemaText picks one table or
// walks them all and has describeTable append a block for each, which asks tableMeaning,
// columnMeaning and kindWords for its words. Those three return English marked with N_, and tr
// translates it at printing, so the lookups need no Lang.
struct TableWords {
  std::string_view table, meaning;
};
// Table and column together form the key, because a column name repeats with different meanings:
// VALOR is text in EMV and pesos in ACU.
struct ColumnWords {
  std::string_view table, column, meaning;
};

// The order here does not reach the output, since schemaText follows hostSchema. The adjacent
// literals of an entry join into one sentence, and that whole sentence is what tr receives, so
// rewording it gives the catalog a different text to look up.
constexpr TableWords kTables[] = {
    {"EMP",
     N_("Employees, one row each. A run selects the active ones (ESTADO one blank, IND_P_LIQ "
        "not 0) and writes their new percentage.")},
    {"EMR", N_("Employment history: one row per period of service; read when the parameter "
               "Ret:VerEMR is S.")},
    {"EMV", N_("Employee variables the run writes (the monthly health deduction, named by "
               "Prf:VaribSldObl).")},
    {"PRF", N_("The policy record: one row, the run reads the first. Import it with --mode update "
               "once srfs4 preset has written it.")},
    {"CPT", N_("Policy concepts: the codes a run names with --concept.")},
    {"TNM", N_("Payroll types; the absence adjustment looks the employee's type up here.")},
    {"TIM", N_("Withholding table rows in UVT, by class (srfs4 preset writes those of the law).")},
    {"VSY", N_("System values: one row, the run reads the first.")},
    {"RRU", N_("The log: one line per row, written by the runs (srfs4 log shows it).")},
    {"RRUI", N_("Progress lines of the web page's runs.")},
    {"PAR",
     N_("Policy parameters as texts, per policy concept; CONCEPTO * holds defaults for every "
        "concept. srfs4 params lists the names the run reads.")},
    {"ESSO", N_("Values by table and key; the UVT of a year is TABLA UVT, CLAVE the year.")},
    {"AGR", N_("Concept groups: which payroll concepts each group adds up, and with what sign.")},
    {"ACU", N_("Accumulated payroll: one row per concept paid to an employee on a date.")},
    {"AUS", N_("Absences of the employees.")},
    {"VTR", N_("Worker variables: what each employee declared (prepaid health, housing interest, "
               "dependents, ...), by number.")},
};

// The first entry that matches a table and column wins, so a second entry for the same pair would
// never be read. The TIM sentences read together as a formula: tax in UVT is (base - DESCUENTO) *
// TARIFA / 100 + ADICION. With a base of 100, DESCUENTO 90, TARIFA 20 and ADICION 3, that is 10 *
// 0.20 + 3 = 5 UVT.
constexpr ColumnWords kColumns[] = {
    {"EMP", "EMPLEADO", N_("employee code")},
    {"EMP", "APELLIDOS", N_("surnames, as the report and the export show them")},
    {"EMP", "NOMBRES", N_("first names")},
    {"EMP", "F_ANTIGUEDAD", N_("hire date; procedure-2 employees need one")},
    {"EMP", "PROCEDIMTO",
     N_("withholding procedure, 1 or 2; the run writes 2 with the percentage")},
    {"EMP", "PORC_RET", N_("withholding percentage in force; the run writes the new one")},
    {"EMP", "TIPO_NOMINA", N_("payroll type, a code of TNM")},
    {"EMP", "CLAVE_ACUM", N_("accumulation key handed to the payroll library (any code, e.g. 1)")},
    {"EMP", "COD_AUX", N_("auxiliary code (the national id), copied to the employee variables")},
    {"EMP", "REL_LABORAL", N_("labour relation; equal to VSY.REL_SALIN marks an integral salary")},
    {"EMP", "FACT_PREST",
     N_("own benefit share of an integral salary, percent (0 = VSY.PORC_SAL_INT)")},
    {"EMP", "ESTADO",
     N_("state: one blank = active; any other letter (R = retired) is not selected")},
    {"EMP", "IND_P_LIQ", N_("0 leaves the employee out of the run; default 1")},
    {"EMR", "EMPLEADO", N_("employee code")},
    {"EMR", "F_ANTIGUEDAD", N_("first day of the period of service")},
    {"EMR", "F_RETIRO", N_("last day of the period; empty while still employed")},
    {"EMV", "EMPLEADO", N_("employee code")},
    {"EMV", "VARIABLE", N_("variable name")},
    {"EMV", "VALOR", N_("value, as text")},
    {"EMV", "COD_AUX", N_("the employee's auxiliary code")},
    {"PRF", "CLASE_TIMP", N_("class of the withholding table (TIM.CLASE) the run uses")},
    {"PRF", "VRB_SLD", N_("worker-variable number (VTR.NUMERO) of prepaid health; 0 = none")},
    {"PRF", "N_VAR_TRAB", N_("worker-variable number of housing-loan interest; 0 = none")},
    {"PRF", "PRC_OBL", N_("voluntary pension and AFC savings: at most this percent of income")},
    {"PRF", "EXN_SEM", N_("exempt share of labour income, percent (25)")},
    {"CPT", "CONCEPTO", N_("policy concept code, up to 4 characters")},
    {"CPT", "NOMBRE", N_("its name")},
    {"TNM", "TIPO_NOMINA", N_("payroll type code")},
    {"TNM", "NOMBRE", N_("its name")},
    {"TIM", "CLASE", N_("table class (PRF.CLASE_TIMP picks one)")},
    {"TIM", "DESDE", N_("the row covers monthly bases above this many UVT ...")},
    {"TIM", "HASTA", N_("... up to this many, included; empty = no upper bound")},
    {"TIM", "TARIFA", N_("marginal rate, percent")},
    {"TIM", "DESCUENTO", N_("UVT subtracted from the base before the rate (the lower bound)")},
    {"TIM", "ADICION", N_("UVT of tax added")},
    {"VSY", "SAL_MIN_LEGA", N_("legal monthly minimum wage, pesos")},
    {"VSY", "SAL_MIN_EMPR", N_("the company's minimum wage, pesos")},
    {"VSY", "SAL_MIN_CONV", N_("the conventional minimum wage, pesos")},
    {"VSY", "PORC_SAL_INT", N_("benefit share of an integral salary, percent (30 by law)")},
    {"VSY", "REL_SALIN", N_("the EMP.REL_LABORAL code of integral salaries")},
    {"VSY", "EMPRESA", N_("company name, printed on the report")},
    {"RRU", "ID", N_("line number, given by the database")},
    {"RRU", "LINEA", N_("the line")},
    {"RRUI", "ID", N_("line number, given by the database")},
    {"RRUI", "LINEA", N_("the line")},
    {"PAR", "CONCEPTO", N_("policy concept code, or * for every concept")},
    {"PAR", "NOMBRE", N_("parameter name (case does not matter; srfs4 params lists them)")},
    {"PAR", "VALOR", N_("value as text: a number with a decimal point, a date YYYY-MM-DD, a code")},
    {"ESSO", "TABLA", N_("table name (UVT)")},
    {"ESSO", "CLAVE", N_("key (the year, for UVT)")},
    {"ESSO", "VALOR", N_("value (the UVT in pesos)")},
    {"AGR", "AGRUPACION", N_("group code, 4 characters, as the parameters name it")},
    {"AGR", "CONCEPTO", N_("payroll concept (ACU.CONCEPTO) in the group")},
    {"AGR", "FACTOR", N_("multiplies the concept's amounts: 1 (default) adds, -1 subtracts")},
    {"ACU", "EMPLEADO", N_("employee code")},
    {"ACU", "CONCEPTO", N_("payroll concept paid")},
    {"ACU", "FECHA", N_("date of the payment")},
    {"ACU", "VALOR", N_("amount, pesos")},
    {"AUS", "EMPLEADO", N_("employee code")},
    {"AUS", "CONCEPTO", N_("absence concept (grouped in AGR)")},
    {"AUS", "F_INICIO", N_("first day of the absence")},
    {"AUS", "F_FIN", N_("last day; empty = F_INICIO only")},
    {"AUS", "DIAS", N_("days absent; may hold fractions")},
    {"AUS", "TIPO", N_("absence type; blank = M")},
    {"VTR", "EMPLEADO", N_("employee code")},
    {"VTR", "NUMERO", N_("variable number, 1 to 255 (PRF and the parameters say which is which)")},
    {"VTR", "VALOR", N_("monthly amount in pesos (dependents: 1 = has dependents)")},
};

std::string padTo(const std::string& s, std::size_t width) { return padded(s, width); }

// Appends to out and does not clear it, which lets schemaText build the text of many tables in one
// string. The block ends with a line break even when the table has no columns.
void describeTable(const TableSchema& t, const Lang& lang, std::string& out) {
  out += t.name + ": " + tr(lang, tableMeaning(t.name)) + "\n";
  // The header and the rows below must use the same widths. Two spaces plus 14, 14, 7 and 7 put
  // the meaning after 44 characters, as long as each entry fits its width; the meaning comes last
  // and is not padded.
  out += "  " + padTo(tr(lang, "column"), 14) + padTo(tr(lang, "kind"), 14) +
         padTo(tr(lang, "width"), 7) + padTo(tr(lang, "key"), 7) + tr(lang, "meaning") + "\n";
  for (const ColumnDef& c : t.columns) {
    // A column counts as key when its name stands in the table's required list. The comparison is
    // exact, so both lists of the schema must spell the name alike.
    const bool key = std::find(t.required.begin(), t.required.end(), c.name) != t.required.end();
    // A width of 0 prints as blank rather than as 0. The blank is still padded, as is the empty
    // key mark, so that the meaning stays in line.
    out += "  " + padTo(c.name, 14) + padTo(tr(lang, kindWords(c.kind)), 14) +
           padTo(c.width ? std::to_string(c.width) : "", 7) + padTo(key ? tr(lang, "key") : "", 7) +
           tr(lang, columnMeaning(t.name, c.name)) + "\n";
  }
}

}  // namespace

// The result points into the constant array, so it stays valid for the whole run and the caller
// has nothing to keep alive.
std::string_view tableMeaning(std::string_view table) {
  for (const TableWords& t : kTables)
    if (sameTextUpper(t.table, table)) return t.meaning;
  return {};
}

// Matching the column alone would not do: EMPLEADO appears under six tables.
std::string_view columnMeaning(std::string_view table, std::string_view column) {
  for (const ColumnWords& c : kColumns)
    if (sameTextUpper(c.table, table) && sameTextUpper(c.column, column)) return c.meaning;
  return {};
}

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when ColumnKind gains one.
std::string_view kindWords(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text:
      return N_("text");
    case ColumnKind::Code:
      return N_("code");
    case ColumnKind::Date:
      return N_("date");
    case ColumnKind::Real:
      return N_("number");
    case ColumnKind::Integer:
      return N_("whole number");
    case ColumnKind::Serial:
      return N_("serial");
  }
  // Reached when the value is none of the kinds above; it is then described as text, and the
  // function still returns on every path.
  return N_("text");
}

bool schemaText(std::string_view table, const Lang& lang, std::string& out) {
  // Clearing comes first for two reasons: a failed call leaves out empty instead of holding old
  // text, and the loop below takes an empty out to mean that no table has been written yet.
  out.clear();
  if (!table.empty()) {
    const TableSchema* t = findTable(table);
    // An unknown name is told apart from an empty one: the empty name asks for every table, while
    // this one returns false with nothing written.
    if (!t) return false;
    describeTable(*t, lang, out);
    return true;
  }
  for (const TableSchema& t : hostSchema()) {
    // A written block is never empty, so this holds back the blank line before the first table
    // only. Three tables get two blank lines, none at the start or the end.
    if (!out.empty()) out += "\n";
    describeTable(t, lang, out);
  }
  return true;
}

}  // namespace srfs4::app
