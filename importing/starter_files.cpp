// The starter files of `srfs4 template`: a small company with a year of
// payroll whose first run, once `srfs4 preset` has written the caps of the
// law, calculates every employee. Figures are the published ones of 2025
// and 2026 (minimum wage, 4 % pension and health, 1 % solidarity fund from
// four minimum wages, the service bonus of half a month each semester).
#include <xlsxwriter.h>

#include <cstdio>
#include <utility>

#include "host/schema.h"
#include "importing/import.h"
#include "importing/table_reference.h"
#include "core/daynum.h"
#include "i18n/lang.h"
#include "step/parameter_table.h"

namespace srfs4::app {
namespace {

// Legal monthly minimum wage of 2025 and 2026.
constexpr double kMinimumWage2025 = 1423500;
// Both minimum wages set the solidarity fund threshold in acuFile(); this one also fills the three
// minimum-wage columns of VSY in plainFiles(), so the example payroll and the system values stay
// in step.
constexpr double kMinimumWage2026 = 1750905;

// One entry feeds a row of EMP and up to twelve months of ACU, joined by the code. The VTR rows in
// plainFiles() repeat T001 and T002 by hand, so a code changed in this table has to be changed
// there too.
struct StarterEmployee {
  const char* code;
  const char* surnames;
  const char* names;
  // Must be a real YYYY-MM-DD date, because acuFile() dereferences the parsed day without testing
  // it.
  const char* hired;
  double percent;  // withholding percentage in force
  double salary;   // a month
  // With 0 the employee gets no rows of concept 104, since acuFile() leaves out amounts that are
  // not positive.
  double apv;      // voluntary pension a month (concept 104)
  const char* nationalId;
};

// The entries cover different cases: T001 has voluntary pension, T003 earns less than four minimum
// wages and so pays no solidarity fund, and T004 starts in the middle of the year of payroll. The
// texts go into the CSV without quotes, so none may hold a comma or a quote.
constexpr StarterEmployee kEmployees[] = {
    {"T001", "GARCÍA RUIZ", "ANA MARÍA", "2019-03-01", 10.5, 12000000, 1000000, "52123456"},
    {"T002", "MUÑOZ PEÑA", "CARLOS ANDRÉS", "2021-08-17", 4, 10000000, 0, "80234567"},
    {"T003", "LÓPEZ DÍAZ", "LUISA FERNANDA", "2018-01-15", 0, 4000000, 0, "1020345678"},
    {"T004", "TORRES GÓMEZ", "JUAN PABLO", "2025-12-01", 0, 15000000, 0, "79456789"},
};

// An amount rounded to a whole number, with no thousands marks and no exponent (480000.0 gives
// "480000"), so that it reads the same whichever decimal mark a file uses.
std::string money(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.0f", v);
  return s;
}

// Fields are joined by hand in the order of the header, so a column added to one must be added to
// the other. The columns that are the same for everybody (procedure 2, MEN, 1, O, 0) are written
// as constants.
std::string empFile() {
  std::string s =
      "EMPLEADO,APELLIDOS,NOMBRES,F_ANTIGUEDAD,PROCEDIMTO,PORC_RET,TIPO_NOMINA,"
      "CLAVE_ACUM,COD_AUX,REL_LABORAL,FACT_PREST\n";
  for (const StarterEmployee& e : kEmployees) {
    char pct[16];
    // Two decimals, so 10.5 becomes "10.50" and no percentage still gives "0.00" instead of an
    // empty field.
    std::snprintf(pct, sizeof pct, "%.2f", e.percent);
    s += std::string(e.code) + "," + e.surnames + "," + e.names + "," + e.hired + ",2," + pct +
         ",MEN,1," + e.nationalId + ",O,0\n";
  }
  return s;
}

// A year of payroll, June 2025 to May 2026, paid on the last day of each
// month: salary, the employee's mandatory pension, solidarity fund and
// health, voluntary pension; the service bonus in June and December.
std::string acuFile() {
  std::string s = "EMPLEADO,CONCEPTO,FECHA,VALOR\n";
  for (const StarterEmployee& e : kEmployees) {
    // As a day number the hire date can be compared directly with month ends and semester starts.
    const int32_t hired = *parseIsoDate(e.hired);
    for (int k = 0; k < 12; ++k) {
      // k from 0 to 6 is June to December 2025, and 7 to 11 is January to May 2026. The month
      // wraps the same way: k = 6 gives 11 % 12 + 1 = 12, and k = 7 gives 12 % 12 + 1 = 1.
      const int year = k < 7 ? 2025 : 2026;
      const int month = (5 + k) % 12 + 1;
      // The last day of a month is the day before the first of the next, which gets February right
      // without a table of lengths (2026-03-01 less one is 2026-02-28). December has to step into
      // January of the next year.
      const int32_t last =
          (month == 12 ? dayNumber(year + 1, 1, 1) : dayNumber(year, month + 1, 1)) - 1;
      // Months that ended before the hire date have no pay. T004, hired on 2025-12-01, is skipped
      // up to November and gets rows from December on. The month of hire is paid in full, whatever
      // its day.
      if (hired > last) continue;
      const std::string date = isoDate(last);
      // Zero amounts write no row at all, which lets the calls below pass 0 for a concept that
      // does not apply to the employee.
      auto row = [&](const char* payrollConcept, double value, const std::string& day) {
        if (value > 0)
          s += std::string(e.code) + "," + payrollConcept + "," + day + "," + money(value) + "\n";
      };
      // Four minimum wages are 5694000 in 2025 and 7003620 in 2026. A salary between the two would
      // pay the solidarity fund only in the 2025 months.
      const double minimum = year == 2025 ? kMinimumWage2025 : kMinimumWage2026;
      row("001", e.salary, date);
      row("101", e.salary * 0.04, date);
      row("102", e.salary >= 4 * minimum ? e.salary * 0.01 : 0, date);
      row("103", e.salary * 0.04, date);
      row("104", e.apv, date);
      if (month == 6 || month == 12) {
        // Half a month's salary for a whole semester, in proportion otherwise.
        const int32_t semesterStart = dayNumber(year, month - 5, 1);
        // The semester starts in January for June and in July for December. Someone hired later
        // counts 30 days for each month from the hire month on, that one included: T004 in
        // December has (12 - 12 + 1) * 30 = 30 days, so 15000000 * 30 / 360 = 1250000. A whole
        // semester of T001 gives 12000000 * 180 / 360 = 6000000.
        const int days = hired <= semesterStart ? 180 : (month - monthOf(hired) + 1) * 30;
        // The June bonus carries the date of that month's salary; the December one is dated the
        // 20th, ahead of the salary.
        row("020", e.salary * days / 360, month == 6 ? date : isoDate(dayNumber(year, 12, 20)));
      }
    }
  }
  return s;
}

// The group names must be the ones kParameters gives as values (BSAL, AFPS, SALU, VOLU), and the
// concepts those acuFile() writes. Concept 105 is grouped although the example payroll has no row
// of it.
std::string agrFile() {
  return "AGRUPACION,CONCEPTO,FACTOR\n"
         "BSAL,001,1\n"   // salary
         "BSAL,020,1\n"   // service bonus
         "AFPS,101,1\n"   // mandatory pension
         "AFPS,102,1\n"   // solidarity fund
         "SALU,103,1\n"   // mandatory health
         "VOLU,104,1\n"   // voluntary pension
         "VOLU,105,1\n";  // AFC savings
}

// The parameters a company sets that the preset does not (the preset
// writes the caps of the law: TopDed, Prf:ProcDed, TopDedF, RetTopeExn,
// TopSalud, RetTopViv, TopDepend, PorcDep).
struct StarterParameter {
  const char* name;
  const char* value;
};
// Read twice, for the rows of PAR.csv and for the list that closes the README, so an entry added
// here appears in both.
constexpr StarterParameter kParameters[] = {
    {"RetSemBas", "BSAL"},
    {"RetSemPm1Ps1", "I"},
    {"RetSemPm1Ps2", "E"},
    {"RetSemDenB", "13"},
    {"RetSemDenP", "12"},
    {"RetSemDenS", "12"},
    {"RetSemDenD", "12"},
    {"RetDen1Prop", "PM"},
    {"Prf:TipCld", "C"},
    {"RetSinDivDen", "N"},
    {"Ret:VerEMR", "N"},
    {"RetSinActEMP", "N"},
    {"RetSemPm1Ps4", "A"},
    {"RettopProc1", "360"},
    {"PRf:NPAG", "N"},
    {"RteBaseMes", "N"},
    {"RetDed_STP", "AFPS"},
    {"RetSemPen", "VOLU"},
    {"RetTopeDedObl", "S"},
    {"PrfAgr_Ded_Sl", "SALU"},
    {"PrfAgrup_Cpt_Sl", "SALU"},
    {"Prf:VaribSldObl", "SALUD_OBLIGATORIA"},
    {"PRF:VarAnual", "N"},
    {"PRF:Vrb_Dep", "3"},
    {"Ret:DenDep", "DV"},
    {"Ret:TipoTopDep", "U"},
    {"Prf:TipExe", "PORCENTAJE"},
};

// The concept code goes unquoted into the first column of each row, so it must hold no comma or
// quote.
std::string parFile(const std::string& conceptCode) {
  std::string s = "CONCEPTO,NOMBRE,VALOR\n";
  for (const StarterParameter& p : kParameters)
    s += conceptCode + "," + p.name + "," + p.value + "\n";
  return s;
}

// Where the README's import commands read the files from.
enum class ReadmeFor { Plain, Excel, Workbook };

// What payroll concepts usually make each group, for the analyst who maps
// the company's own concept codes.
std::string groupGuide(const Lang& lang) {
  std::string s = tr(lang, "Which payroll concepts usually go in which group (AGR):") + "\n";
  const char* lines[] = {
      N_("income (RetSemBas, BSAL here): salary, overtime and night or holiday surcharges, "
         "commissions, vacations (enjoyed or paid out), the service bonus (prima), bonuses "
         "that are salary, the transport allowance (auxilio de transporte)"),
      N_("mandatory pension and solidarity fund (RetDed_STP, AFPS here): the employee's "
         "deductions for them, as they are taken from the pay"),
      N_("mandatory health (PrfAgrup_Cpt_Sl, SALU here): the employee's health deduction"),
      N_("voluntary pension and AFC savings (RetSemPen, VOLU here): what the employee asked "
         "to save from the pay"),
      N_("in no group: severance (cesantias) and its interest, which the base of procedure 2 "
         "leaves out, and payments that are not the employee's income (reimbursed expenses)"),
  };
  // N_ only marks the literals for translation; the text is looked up here, in the reader's
  // language.
  for (const char* l : lines) s += "  - " + tr(lang, l) + "\n";
  return s;
}

std::string readme(const std::string& c, const Lang& lang, ReadmeFor how) {
  // These are the twelve months acuFile() writes; the two have to change together.
  const std::string period = " --from 2025-06-01 --to 2026-05-31";
  // The reader's own word for the database file the commands below create.
  // TRANSLATORS: the file name of the example database in the README's commands; no blanks.
  const std::string db = " --db " + tr(lang, "company.db");
  std::string s =
      trf(lang,
          "Starter files of srfs4: a company of four employees with a year of payroll (June 2025 "
          "to May 2026), ready for the June 2026 recalculation of policy concept {}. Replace the "
          "example rows with your own and load them in this order:",
          c) +
      "\n\n"
      "  srfs4 init  " + db + "\n"
      "  srfs4 preset" + db + " --concept " + c + " --law 2026 --year 2026\n";
  // For EMP this gives "EMP.csv", "--date-format dd/mm/yyyy EMP.csv" or "--sheet EMP" and the
  // workbook's name. The Excel files need the date option because excelCsv() writes days first,
  // while import takes YYYY-MM-DD by default.
  auto source = [&](const std::string& t) {
    if (how == ReadmeFor::Workbook) return "--sheet " + t + " " + kTemplateWorkbook;
    if (how == ReadmeFor::Excel) return "--date-format dd/mm/yyyy " + t + ".csv";
    return t + ".csv";
  };
  // The tables loaded with the default mode. PRF is left for a command of its own, because the
  // preset has already written its record and the import only updates it.
  for (const char* t : {"EMP", "ACU", "AGR", "PAR", "VTR", "VSY", "ESSO"})
    s += "  srfs4 import" + db + " --table " + t + " " + source(t) + "\n";
  s += "  srfs4 import" + db + " --table PRF --mode update " + source("PRF") + "\n" +
       "  srfs4 check " + db + " --concept " + c + period + "\n" +
       "  srfs4 run   " + db + " --concept " + c + period + " --web --out .\n\n";
  s += tr(lang,
          "The preset writes the policy record PRF with the law's tax-table class and "
          "percentages; PRF.csv then says which worker variables hold prepaid health and housing "
          "interest, so it is imported with --mode update. A payroll file of one more month is "
          "added with --mode add; the same months again are loaded with --mode replace.") +
       "\n\n";
  // This paragraph describes what excelCsv() writes, so a change to that format has to be told
  // here too.
  if (how == ReadmeFor::Excel)
    s += tr(lang,
            "The files are written as Excel in Spanish saves them: fields separated by ';', "
            "amounts with a decimal comma, dates dd/mm/yyyy, UTF-8 text with its mark; codes "
            "of digits are written =\"001\" so that Excel keeps their zeros. Save them from "
            "Excel as \"CSV UTF-8 (delimitado por comas)\"; a file saved as \"CSV "
            "(delimitado por comas)\" is Windows-1252 text: import it with --encoding "
            "windows-1252.") +
         "\n\n";
  if (how == ReadmeFor::Workbook)
    s += tr(lang,
            "The workbook holds one sheet per table, named after it; the code columns are "
            "formatted as text, so that codes typed into them keep their zeros (001 stays "
            "001). Keep the first row: it names the columns.") +
         "\n\n";
  s += groupGuide(lang) + "\n";
  s += tr(lang, "Files (srfs4 schema TABLE says what every column holds):") + "\n";
  const std::pair<const char*, const char*> files[] = {
      {"EMP.csv", N_("the employees: code, names, hire date, procedure 2, percentage in force.")},
      {"ACU.csv", N_("a year of payroll: salary 001, service bonus 020, mandatory pension 101, "
                     "solidarity fund 102 (from four minimum wages), health 103, voluntary "
                     "pension 104.")},
      {"AGR.csv", N_("the concept groups: BSAL income, AFPS pension and solidarity, SALU health, "
                     "VOLU voluntary pension and AFC savings.")},
      {"PAR.csv", N_("the parameters of the concept that the preset does not write.")},
      {"VTR.csv", N_("what the employees declared: variable 1 prepaid health a month, 2 "
                     "housing-loan interest a month, 3 dependents (1 = yes).")},
      {"VSY.csv", N_("the system values: minimum wages of 2026, integral salaries, company name.")},
      {"ESSO.csv", N_("the UVT of 2025 (the preset writes that of 2026).")},
      {"PRF.csv", N_("the policy record.")},
  };
  for (const auto& [name, what] : files) {
    std::string shown = name;
    // Pads the name to a column of ten characters ("EMP.csv" gets three blanks). A longer name
    // would be cut.
    shown.resize(10, ' ');
    s += "  " + shown + tr(lang, what) + "\n";
  }
  s += "\n" + tr(lang, "The parameters of PAR.csv:") + "\n";
  for (const StarterParameter& p : kParameters) {
    // A name the parameter table does not know is still listed, with nothing after the colon.
    const ParameterInfo* info = findParameter(p.name);
    s += "  " + std::string(p.name) + " = " + p.value + ": " +
         (info ? tr(lang, info->meaning) : std::string()) + "\n";
  }
  return s;
}

}  // namespace

namespace {

// A plain starter CSV file as Excel in Spanish writes one: ';', a decimal
// comma, day-first dates, codes of digits as ="001", CR LF, the UTF-8 mark.
std::string excelCsv(const std::string& table, const std::string& plain) {
  std::vector<CsvRecord> records;
  std::string error;
  parseCsv(plain, records, error, ',');
  // Without a schema every column is unknown: values then keep their form, and only the separator,
  // the quoting and the line ends change.
  const TableSchema* t = findTable(table);
  std::vector<const ColumnDef*> cols;
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t r = 0; r < records.size(); ++r) {
    std::string line;
    for (std::size_t i = 0; i < records[r].fields.size(); ++i) {
      std::string v = records[r].fields[i];
      if (r == 0) {
        // Unknown columns get a null entry too, so that cols[i] stays lined up with field i of the
        // later rows.
        cols.push_back(t ? findColumn(*t, v) : nullptr);
      } else if (i < cols.size() && cols[i] && !v.empty()) {
        const ColumnDef& c = *cols[i];
        // "2019-03-01" becomes "01/03/2019". The decimal comma put into Real values needs no
        // quotes, since ';' separates the fields.
        if (c.kind == ColumnKind::Date && v.size() == 10)
          v = v.substr(8, 2) + "/" + v.substr(5, 2) + "/" + v.substr(0, 4);
        else if (c.kind == ColumnKind::Real)
          for (char& ch : v)
            if (ch == '.') ch = ',';
        // Excel turns a text of digits into a number: "001" into 1, a long
        // one into 1,02E+15; written as a formula, it stays the text.
        if (c.kind == ColumnKind::Code && v.find_first_not_of("0123456789") == std::string::npos &&
            (v[0] == '0' || v.size() > 11))
          v = "=\"" + v + "\"";
      }
      // Quotes inside a field are doubled, so the formula ="001" is stored as "=""001""". Reading
      // the CSV gives back ="001", and convertField() takes the code 001 out of it.
      if (v.find_first_of(";\"") != std::string::npos) {
        std::string q = "\"";
        for (char ch : v) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        v = q + "\"";
      }
      line += (i ? ";" : "") + v;
    }
    out += line + "\r\n";
  }
  return out;
}

// The README must come first, because writeTemplateWorkbook() takes it from the front, and its
// empty table name is how callers tell it from the data files.
std::vector<TemplateFile> plainFiles(const std::string& c, const Lang& lang, ReadmeFor how) {
  return {
      {"README.txt", "", "", readme(c, lang, how)},
      {"EMP.csv", "EMP", "add", empFile()},
      {"ACU.csv", "ACU", "add", acuFile()},
      {"AGR.csv", "AGR", "add", agrFile()},
      {"PAR.csv", "PAR", "add", parFile(c)},
      {"VTR.csv", "VTR", "add", "EMPLEADO,NUMERO,VALOR\nT001,1,600000\nT001,3,1\nT002,2,1500000\n"},
      {"VSY.csv", "VSY", "add",
       "SAL_MIN_LEGA,SAL_MIN_EMPR,SAL_MIN_CONV,PORC_SAL_INT,REL_SALIN,EMPRESA\n" +
           money(kMinimumWage2026) + "," + money(kMinimumWage2026) + "," + money(kMinimumWage2026) +
           ",30,I,MI EMPRESA S.A.S.\n"},
      // The UVT of the year before (the preset writes the run's year).
      {"ESSO.csv", "ESSO", "add", "TABLA,CLAVE,VALOR\nUVT,2025,49799\n"},
      {"PRF.csv", "PRF", "update",
       "CLASE_TIMP,VRB_SLD,N_VAR_TRAB,PRC_OBL,EXN_SEM\n2020,1,2,30,25\n"},
  };
}

}  // namespace

std::vector<TemplateFile> templateFiles(const std::string& c, const Lang& lang,
                                        TemplateFormat format) {
  if (format == TemplateFormat::Plain) return plainFiles(c, lang, ReadmeFor::Plain);
  std::vector<TemplateFile> files = plainFiles(c, lang, ReadmeFor::Excel);
  // The README is no CSV, so it only gets the UTF-8 mark in front; the data files are rewritten
  // whole.
  for (TemplateFile& f : files)
    f.content = f.table.empty() ? "\xEF\xBB\xBF" + f.content : excelCsv(f.table, f.content);
  return files;
}

bool writeTemplateWorkbook(const std::string& path, const std::string& c, const Lang& lang,
                           std::string& error) {
  // From here until workbook_close() the workbook is held by this function, so a new early return
  // in between would have to close it first.
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) {
    error = trf(lang, "cannot create the workbook {}", path);
    return false;
  }
  // The formats belong to the workbook and are released with it. "@" is Excel's format for text.
  lxw_format* textFormat = workbook_add_format(wb);
  format_set_num_format(textFormat, "@");
  lxw_format* dateFormat = workbook_add_format(wb);
  format_set_num_format(dateFormat, "dd/mm/yyyy");
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  // The sheets are filled from the plain files, whose decimal points and YYYY-MM-DD dates are
  // simple to turn into real numbers and dates.
  const std::vector<TemplateFile> files = plainFiles(c, lang, ReadmeFor::Workbook);
  // The README, a line a row.
  lxw_worksheet* readmeSheet = workbook_add_worksheet(wb, "README");
  worksheet_set_column(readmeSheet, 0, 0, 120, nullptr);
  lxw_row_t row = 0;
  std::string text = files.front().content;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty()) worksheet_write_string(readmeSheet, row, 0, line.c_str(), nullptr);
    // The row advances for empty lines as well, which keeps the blank lines between paragraphs.
    ++row;
    start = end + 1;
  }
  for (const TemplateFile& f : files) {
    if (f.table.empty()) continue;
    const TableSchema* t = findTable(f.table);
    std::vector<CsvRecord> records;
    std::string parseError;
    parseCsv(f.content, records, parseError, ',');
    // The sheet's name is the table's, as the --sheet option in the README's commands expects.
    lxw_worksheet* ws = workbook_add_worksheet(wb, f.table.c_str());
    std::vector<const ColumnDef*> cols;
    for (std::size_t r = 0; r < records.size(); ++r)
      for (std::size_t i = 0; i < records[r].fields.size(); ++i) {
        const std::string& v = records[r].fields[i];
        const lxw_row_t rr = static_cast<lxw_row_t>(r);
        const lxw_col_t cc = static_cast<lxw_col_t>(i);
        if (r == 0) {
          const ColumnDef* col = t ? findColumn(*t, v) : nullptr;
          cols.push_back(col);
          worksheet_write_string(ws, rr, cc, v.c_str(), bold);
          // Codes and texts typed later keep their zeros: the column is text.
          const bool textual =
              col && (col->kind == ColumnKind::Code || col->kind == ColumnKind::Text);
          worksheet_set_column(ws, cc, cc, col && col->kind == ColumnKind::Text ? 24 : 14,
                               textual ? textFormat : nullptr);
          continue;
        }
        const ColumnDef* col = i < cols.size() ? cols[i] : nullptr;
        // An empty field leaves the cell out instead of storing an empty text in it.
        if (v.empty()) continue;
        if (col && (col->kind == ColumnKind::Real || col->kind == ColumnKind::Integer)) {
          worksheet_write_number(ws, rr, cc, std::strtod(v.c_str(), nullptr), nullptr);
        } else if (col && col->kind == ColumnKind::Date) {
          const std::optional<int32_t> day = parseIsoDate(v);
          // Excel counts dates in days from 1899-12-30, so 2019-03-01 is stored as 43525 and the
          // format shows it as 01/03/2019.
          worksheet_write_number(ws, rr, cc,
                                 day ? static_cast<double>(*day - dayNumber(1899, 12, 30)) : 0,
                                 dateFormat);
        } else {
          // Codes, texts and fields of unknown columns are written as strings, so "001" is not
          // turned into 1.
          worksheet_write_string(ws, rr, cc, v.c_str(), textFormat);
        }
      }
    // Keeps the row of column names in view while scrolling.
    worksheet_freeze_panes(ws, 1, 0);
  }
  // Closing is what writes the file and frees the workbook, so a path that cannot be written may
  // show up only at this point.
  if (workbook_close(wb) != LXW_NO_ERROR) {
    error = trf(lang, "cannot write the workbook {}", path);
    return false;
  }
  return true;
}

}  // namespace srfs4::app
