// The starter files of `srfs4 template`: a small company with a year of
// payroll whose first run, once `srfs4 preset` has written the caps of the
// law, calculates every employee. Figures are the published ones of 2025
// and 2026 (minimum wage, 4 % pension and health, 1 % solidarity fund from
// four minimum wages, the service bonus of half a month each semester).
#include <cstdio>
#include <utility>

#include "importing/table_reference.h"
#include "core/daynum.h"
#include "i18n/lang.h"
#include "step/parameter_table.h"

namespace srfs4::app {
namespace {

// Legal monthly minimum wage of 2025 and 2026.
constexpr double kMinimumWage2025 = 1423500;
constexpr double kMinimumWage2026 = 1750905;

struct StarterEmployee {
  const char* code;
  const char* surnames;
  const char* names;
  const char* hired;
  double percent;  // withholding percentage in force
  double salary;   // a month
  double apv;      // voluntary pension a month (concept 104)
  const char* nationalId;
};

constexpr StarterEmployee kEmployees[] = {
    {"T001", "GARCÍA RUIZ", "ANA MARÍA", "2019-03-01", 10.5, 12000000, 1000000, "52123456"},
    {"T002", "MUÑOZ PEÑA", "CARLOS ANDRÉS", "2021-08-17", 4, 10000000, 0, "80234567"},
    {"T003", "LÓPEZ DÍAZ", "LUISA FERNANDA", "2018-01-15", 0, 4000000, 0, "1020345678"},
    {"T004", "TORRES GÓMEZ", "JUAN PABLO", "2025-12-01", 0, 15000000, 0, "79456789"},
};

std::string money(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.0f", v);
  return s;
}

std::string empFile() {
  std::string s =
      "EMPLEADO,APELLIDOS,NOMBRES,F_ANTIGUEDAD,PROCEDIMTO,PORC_RET,TIPO_NOMINA,"
      "CLAVE_ACUM,COD_AUX,REL_LABORAL,FACT_PREST\n";
  for (const StarterEmployee& e : kEmployees) {
    char pct[16];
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
    const int32_t hired = *parseIsoDate(e.hired);
    for (int k = 0; k < 12; ++k) {
      const int year = k < 7 ? 2025 : 2026;
      const int month = (5 + k) % 12 + 1;
      const int32_t last =
          (month == 12 ? dayNumber(year + 1, 1, 1) : dayNumber(year, month + 1, 1)) - 1;
      if (hired > last) continue;
      const std::string date = isoDate(last);
      auto row = [&](const char* payrollConcept, double value, const std::string& day) {
        if (value > 0)
          s += std::string(e.code) + "," + payrollConcept + "," + day + "," + money(value) + "\n";
      };
      const double minimum = year == 2025 ? kMinimumWage2025 : kMinimumWage2026;
      row("001", e.salary, date);
      row("101", e.salary * 0.04, date);
      row("102", e.salary >= 4 * minimum ? e.salary * 0.01 : 0, date);
      row("103", e.salary * 0.04, date);
      row("104", e.apv, date);
      if (month == 6 || month == 12) {
        // Half a month's salary for a whole semester, in proportion otherwise.
        const int32_t semesterStart = dayNumber(year, month - 5, 1);
        const int days = hired <= semesterStart ? 180 : (month - monthOf(hired) + 1) * 30;
        row("020", e.salary * days / 360, month == 6 ? date : isoDate(dayNumber(year, 12, 20)));
      }
    }
  }
  return s;
}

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

std::string parFile(const std::string& conceptCode) {
  std::string s = "CONCEPTO,NOMBRE,VALOR\n";
  for (const StarterParameter& p : kParameters)
    s += conceptCode + "," + p.name + "," + p.value + "\n";
  return s;
}

std::string readme(const std::string& c, const Lang& lang) {
  const std::string period = " --from 2025-06-01 --to 2026-05-31";
  std::string s =
      trf(lang,
          "Starter files of srfs4: a company of four employees with a year of payroll (June 2025 "
          "to May 2026), ready for the June 2026 recalculation of policy concept {}. Replace the "
          "example rows with your own and load them in this order:",
          c) +
      "\n\n"
      "  srfs4 init   --db company.db\n"
      "  srfs4 preset --db company.db --concept " +
      c + " --law 2026 --year 2026\n";
  for (const char* t : {"EMP", "ACU", "AGR", "PAR", "VTR", "VSY", "ESSO"})
    s += std::string("  srfs4 import --db company.db --table ") + t + " " + t + ".csv\n";
  s += "  srfs4 import --db company.db --table PRF --mode update PRF.csv\n"
       "  srfs4 check  --db company.db --concept " +
       c + period +
       "\n"
       "  srfs4 run    --db company.db --concept " +
       c + period + " --web --out .\n\n";
  s += tr(lang,
          "The preset writes the policy record PRF with the law's tax-table class and "
          "percentages; PRF.csv then says which worker variables hold prepaid health and housing "
          "interest, so it is imported with --mode update. A payroll file of one more month is "
          "added with --mode add; the same months again are loaded with --mode replace.") +
       "\n\n" + tr(lang, "Files (srfs4 schema TABLE says what every column holds):") + "\n";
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
    shown.resize(10, ' ');
    s += "  " + shown + tr(lang, what) + "\n";
  }
  s += "\n" + tr(lang, "The parameters of PAR.csv:") + "\n";
  for (const StarterParameter& p : kParameters) {
    const ParameterInfo* info = findParameter(p.name);
    s += "  " + std::string(p.name) + " = " + p.value + ": " +
         (info ? tr(lang, info->meaning) : std::string()) + "\n";
  }
  return s;
}

}  // namespace

std::vector<TemplateFile> templateFiles(const std::string& c, const Lang& lang) {
  return {
      {"README.txt", "", "", readme(c, lang)},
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

}  // namespace srfs4::app
