// The calculation pipeline of one employee: income of the period, bonus
// deduction, contributions, health, worker-declared deductions, exempt income
// and the overall cap, joined into the taxable base of the period, which the
// tax table turns into the new percentage. The report texts are filled on the
// way; each is read back through its picture, so the picture's rounding is
// part of the result.
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "core/picture.h"
#include "core/text.h"
#include "deductions/deductions.h"
#include "income/income.h"
#include "step/trace_log.h"
#include "tax/tax.h"
#include "variables/variables.h"

namespace srfs4 {

namespace {

// A picture text read back as an exact decimal: grouping commas and blanks
// removed, a blank text is 0.
Decimal amountOf(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != ',' && c != ' ') digits.push_back(c);
  return Decimal::parse(digits).value_or(Decimal());
}

// A decimal stored into a picture text (rounded to the picture's decimals).
std::string pictureOf(Decimal value, std::string_view pic) { return picture(value.toReal(), pic); }

}  // namespace

// Runs the steps of one employee in their fixed order. Sets ERR# to 1 and
// stops after the bonus deduction when the income left is not positive (line
// "Empleado sin acumulado "), or when the employee has no months to divide it
// by (Denom_1$ not positive: absences beyond the period's days, a negative
// month count in the policy; line "Empleado sin meses para dividir " with the
// value), each written whether or not tracing is on: the employee is not
// calculated and keeps the stored percentage, where a monthly base of 0 would
// store 0 % and stop the withholding. Otherwise fills the RPT: texts and
// LOC:VAR_ICETEX, LOC:VAR_INVEST and ends with the tax table.
void calculationPipeline(Run& r) {
  auto& wb = r.wb;
  auto& rpt = r.RPT;

  // Income of the period less the bonus deduction.
  CalculabaseAcum(r);
  // The bonus step may take its months from the health denominator, which
  // the health step computes later: this employee's is worked out ahead.
  if (!blank(r.RetAgTik)) wb.employeeDenom3 = employeeHealthMonths(r);
  calculaTIKE(r);
  trace(r, " despues de calculaTIKE wDedTIK$ ", wb.wDedTIK, " RteBaseMes ", r.RteBaseMes);
  trace(r, "DEVENGADOS AL FINAL ", r.LOC.BASEVLR, " wDedTIK$ ", wb.wDedTIK, " DivisorTiket$ ",
        wb.DivisorTiket);
  r.LOC.BASEVLR = r.LOC.BASEVLR - wb.wDedTIK;
  trace(r, "DEVENGADOS despues de Restar wDedTIK$ ");
  trace(r, "DEVENGADOS despues de Restar wDedTIK$ ", r.LOC.BASEVLR, " wDedTIK$ ", wb.wDedTIK);
  r.LOC.ING_BRUT = r.LOC.BASEVLR;
  always(r, "DEVENGADOS AL FINAL ", r.LOC.BASEVLR);
  if (!(r.LOC.BASEVLR > 0)) {
    wb.ERR = 1;
    r.decisions.skip = SkipRule::NoIncome;
    always(r, "Empleado sin acumulado ", r.EMP.EMPLEADO, " ", r.EMP.Apellidos);
    return;
  }
  if (!(wb.Denom_1 > 0)) {
    wb.ERR = 1;
    r.decisions.skip = SkipRule::NoMonths;
    always(r, "Empleado sin meses para dividir ", r.EMP.EMPLEADO, " ", r.EMP.Apellidos,
           " Denom_1$ ", wb.Denom_1);
    return;
  }

  // Contributions, health and the exempt percentage.
  calculaDeducObl(r);
  calculaDeducSTP(r);
  calculaTopDeducObl(r);
  TopeLegDeducciones(r);
  calculaDeducSL(r);
  VerPorcExc(r);
  DED_SAL(r);
  trace(r, " Total Deducible Salud obligatoria ", wb.wDedsld, " base ", rpt.BASESAL, " Prf:TipExe ",
        r.Prf_TipExe);

  // Worker-declared deductions.
  VAR_TRAB(r);
  rpt.VAR_VIV = picture(wb.DedViv, "n12");
  rpt.VAR_SAL = picture(wb.DedSld, "n12");
  rpt.VAR_DEP = picture(wb.DedDep, "n12");
  r.LOC.VAR_ICETEX = picture(wb.DedIcetex, "n12");
  r.LOC.VAR_INVEST = picture(wb.DedInvest, "n12");
  trace(r, " Total Deducible ", picture(wb.DedSld + wb.DedViv + wb.DedDep + wb.DedIcetex, "n12"),
        " Salud ", wb.DedSld, " Vivienda ", wb.DedViv, " Dependiente ", wb.DedDep, " DedIcetex$ ",
        wb.DedIcetex);
  rpt.DED_STP = picture(wb.WdedSTP, "n12");

  // Exempt income, on the base left after every deduction (unrounded values,
  // the health text as rounded).
  const double health = unpicture(rpt.BASESAL, "n-14.2b");
  rpt.BaseExc = picture(r.LOC.BASEVLR - wb.wDedObl - wb.DedViv - wb.DedSld - wb.DedDep -
                            wb.DedIcetex - health - wb.WdedSTP - wb.DedInvest,
                        "n15");
  trace(r, " Base Calcular Exento ", rpt.BaseExc, " Devengados ", r.LOC.BASEVLR,
        " Deducciones con Tope ", wb.wDedObl, " Salud ", wb.DedSld, " Vivienda ", wb.DedViv,
        " Dependiente ", wb.DedDep, " Salud obligatoria ", rpt.BASESAL, " Deducciones sin tope ",
        wb.WdedSTP, " DedIcetex$ ", wb.DedIcetex, " DedInvest$ ", wb.DedInvest);
  CalculaSalExc(r);
  trace(r, " RteBaseMes  ", r.RteBaseMes, " SalExcento$ ", wb.SalExcento, " LOC:BASEVLR ",
        r.LOC.BASEVLR, " wDedObl$ ", wb.wDedObl, " wDed$ ", wb.wDed, " RteBaseMes ", r.RteBaseMes,
        " Denom_1$ ", wb.Denom_1);

  rpt.DEDTOTAL = picture(0, "n15");
  rpt.TOPEDEDF = picture(0, "n15");
  rpt.SALARIO = picture(r.LOC.BASEVLR, "n13.2");
  rpt.DED_OBL = picture(wb.wDedObl, "n12");
  rpt.SLR_EXN = picture(wb.SalExcento, "n13.2");

  // Base before exempt income: the rounded texts in exact decimal, then the
  // contributions and the research deduction as they are, every digit (a
  // decimal of 4 places would round them first, and the picture again).
  const Decimal beforeExempt = amountOf(rpt.SALARIO) - amountOf(rpt.DED_OBL) -
                               amountOf(rpt.VAR_VIV) - amountOf(rpt.VAR_SAL) -
                               amountOf(rpt.VAR_DEP) - amountOf(rpt.BASESAL);
  rpt.BASE_GRAVA = picture(beforeExempt.toReal() - wb.WdedSTP - wb.DedInvest, "n15");

  // Base of the overall cap and of the final base.
  wb.w_Base_Vorg = unpicture(rpt.SALARIO, "n13.2") - wb.WdedSTP -
                   unpicture(rpt.BASESAL, "n-14.2b") - wb.DedInvest;
  trace(r, " Base tope deducciones w_Base_Vorg$ ", wb.w_Base_Vorg, " Ingresos ", rpt.SALARIO,
        " - Deducciones Obl (AFP y FSP) ", wb.WdedSTP, " Salud obligatoria ", rpt.BASESAL,
        " DedInvest$ ", wb.DedInvest);

  // Total deductions and exempt income, in exact decimal.
  const Decimal total = amountOf(rpt.DED_OBL) + amountOf(rpt.VAR_VIV) + amountOf(rpt.VAR_SAL) +
                        amountOf(rpt.VAR_DEP) + amountOf(rpt.SLR_EXN);
  rpt.TOTALDEDUC = pictureOf(total, "n15");
  trace(r, " Total Deducciones ", rpt.TOTALDEDUC, " Deducciones sin tope ", rpt.DED_OBL,
        " Var Vivienda ", rpt.VAR_VIV, " Var Prepagada ", rpt.VAR_SAL, " Variable dependiente ",
        rpt.VAR_DEP, " exento ", rpt.SLR_EXN);
  rpt.DEDTOTAL = pictureOf(amountOf(rpt.TOTALDEDUC), "n15");

  // Interim base (trace only), the overall cap, the final and monthly bases.
  rpt.BASE_GRAV = pictureOf(amountOf(rpt.BASE_GRAVA) - amountOf(rpt.SLR_EXN), "n15");
  trace(r, " Base Gravable antes tope decucciones ", rpt.BASE_GRAV, " Rpt:Base_gravA ",
        rpt.BASE_GRAVA, " - Exento ", rpt.SLR_EXN);
  TOPE_DEDUCC(r);
  rpt.TOPEDEDF = picture(wb.TOPDED, "n15");
  rpt.BASE_GRAV = picture(wb.w_Base_Vorg - unpicture(rpt.TOTALDEDUC, "n15"), "n15");
  traceDirect(r, "   Rpt:Base_grav final ", rpt.BASE_GRAV, " w_Base_Vorg$ ", wb.w_Base_Vorg,
              " - Rpt:TotalDeduc ", rpt.TOTALDEDUC, " Denom_1$ ", wb.Denom_1);
  // Denom_1$ is positive here (checked above); the guard keeps a division by
  // zero from any text.
  const double periodBase = unpicture(rpt.BASE_GRAV, "n15");
  rpt.BASE_GRAVM = picture(wb.Denom_1 > 0 ? periodBase / wb.Denom_1 : 0, "n15");
  trace(r, " Base Gravable ", clip(rpt.BASE_GRAV), " Ingresos ", clip(rpt.SALARIO),
        " - Deducciones ", clip(rpt.DED_OBL), " - Exento rpt:slr_exn ", clip(rpt.SLR_EXN),
        " Var Vivienda ", clip(rpt.VAR_VIV), " Var Prepagada ", clip(rpt.VAR_SAL),
        " Variable dependiente ", clip(rpt.VAR_DEP), " Salud obligatoria ",
        clip(picture(wb.wDedsld, "n12")));

  Ubica_RFT(r);
}

}  // namespace srfs4
