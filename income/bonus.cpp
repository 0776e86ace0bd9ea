// The bonus deduction: bonuses of the group RetAgTik are taken out of the
// salary base while the employee's income stays under a base cap, and only up
// to a bonus cap. Both caps are units per month (a minimum salary, a value of
// the policy or the UVT) times the months DivisorTiket$.

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "income/income.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

// A unit-text parameter, keyed by the policy concept with both flags 0.
std::string unitParameter(Run& r, std::string_view name) {
  std::string unit = fixed(VARCPTGEN(r, name, "No", "No", r.CPT.Concepto, 0, 0), 20);
  if (blank(unit)) unit = fixed("UVT", 20);
  return unit;
}

// The value of one unit of a cap, chosen by its unit text (upper case,
// trailing blanks removed); a text that names no unit is worth 0.
double unitValue(const Run& r, const std::string& unit) {
  const std::string u = upper(clip(unit));
  if (u == upper("Convencional")) return r.VSY.SAL_MIN_CONV;
  if (u == upper("Legal")) return r.VSY.SAL_MIN_LEGA;
  if (u == upper("Empresa")) return r.VSY.SAL_MIN_EMPR;
  if (u == upper("Informado")) return r.RetTopTik > 0 ? r.RetTopTik : r.VSY.SAL_MIN_CONV;
  if (u == upper("UVT")) return r.RetVlrUVT;
  return 0;
}

}  // namespace

// Sets wDedTIK$ for every employee: 0 with a blank bonus group; the bonus
// total when it is not positive or when no income group is tested; 0 when the
// tested income exceeds the base cap; otherwise the bonus total lowered to the
// bonus cap. The parameters are read each time, as far as the step gets.
void calculaTIKE(Run& r) {
  auto& wb = r.wb;
  wb.wDedTIK = 0;
  trace(r, " calculaTIKE RetAgTik ", r.RetAgTik);
  if (blank(r.RetAgTik)) return;

  const int32_t first = truncDay(wb.F_I);
  wb.wDedTIK = groupAccumulation(r, r.RetAgTik, first, r.LOC.F_FIN);
  trace(r, " Bono wDedTIK$  ", wb.wDedTIK, " RetAgTik ", r.RetAgTik, " F_I$ ", d6(wb.F_I),
        " LOC:F_FIN ", d6(r.LOC.F_FIN));
  if (wb.wDedTIK <= 0) return;

  r.RetTipDivTik = parameterText(r, "RetTipDivTik", 5);
  const std::string kind = upper(clip(r.RetTipDivTik));
  // For "3" the health months of this employee, as the health step will give
  // them (the pipeline works them out ahead): Denom_3$ itself is computed
  // later and still holds another employee's figure here.
  const double healthMonths = wb.employeeDenom3;
  if (kind == "2")
    wb.DivisorTiket = wb.Denom_2;
  else if (kind == "3")
    wb.DivisorTiket = healthMonths;
  else
    wb.DivisorTiket = wb.Denom_1;
  if (kind == "3")
    trace(r, " Bono wDedTIK$  ", wb.wDedTIK, " DivisorTiket$ ", wb.DivisorTiket, " RetTipDivTik ",
          r.RetTipDivTik, " Denom_1$ ", wb.Denom_1, " Denom_2$ ", wb.Denom_2, " Denom_3$ ",
          wb.Denom_3, " Meses Salud Empleado ", healthMonths);
  else
    trace(r, " Bono wDedTIK$  ", wb.wDedTIK, " DivisorTiket$ ", wb.DivisorTiket, " RetTipDivTik ",
          r.RetTipDivTik, " Denom_1$ ", wb.Denom_1, " Denom_2$ ", wb.Denom_2, " Denom_3$ ",
          wb.Denom_3);

  r.RetDivTik = parameterReal(r, "RetDivTik");
  if (r.RetDivTik > 0) wb.DivisorTiket = r.RetDivTik;
  trace(r, " Bonos anual Tiket ", wb.wDedTIK, " de Agrupacion ", r.RetAgTik, " entre el ",
        d6(wb.F_I), " y el ", d6(r.LOC.F_FIN), " RetDivTik ", r.RetDivTik);
  trace(r, " wDedTIK$ ", wb.wDedTIK, " divisor ", wb.Denom_1, " RetDivTik ", r.RetDivTik,
        " DivisorTiket$ ", wb.DivisorTiket);

  wb.wBaseTIK = 0;
  r.RetAgBaseTik = parameterText(r, "RetAgBaseTik", 4);
  trace(r, " Agrupacion base bonos RetAgBaseTik ", r.RetAgBaseTik);
  if (blank(r.RetAgBaseTik)) return;  // no caps: the whole bonus is deducted

  r.RetFactPres = parameterText(r, "RetFactPres", 5);
  if (blank(r.RetFactPres)) r.RetFactPres = fixed("S", 5);
  wb.wBaseTIK = groupAccumulation(r, r.RetAgBaseTik, first, r.LOC.F_FIN);
  trace(r, " Tope de los devengos wBaseTIK$ ", wb.wBaseTIK, " de Agrupacion ", r.RetAgBaseTik,
        " entre el ", d6(wb.F_I), " y el ", d6(r.LOC.F_FIN));
  INTEGRAL(r);
  trace(r, " Tope de los devengos Mensual wBaseTIK$ ", wb.wBaseTIK, " divisor ", wb.Denom_1,
        " RetDivTik ", r.RetDivTik, " DivisorTiket$ ", wb.DivisorTiket);
  if (wb.wBaseTIK <= 0) {
    wb.wDedTIK = 0;
    return;
  }

  // Base cap: above it the employee gets no bonus deduction at all.
  wb.TopBase = 0;
  r.RetSalTopeBas = unitParameter(r, "RetSalTopeBas");
  r.RetNSalTopeBas = parameterReal(r, "RetNSalTopeBas", Form::B);
  if (r.RetNSalTopeBas <= 0) r.RetNSalTopeBas = 310;
  r.RetNSalTopeBas = r.RetNSalTopeBas * wb.DivisorTiket;
  r.RetTopTik = parameterDiv100(r, "RetTopTik");
  wb.TopBase = unitValue(r, r.RetSalTopeBas) * r.RetNSalTopeBas;
  // The common tail of the two cap lines.
  auto minimumSalaries = [&r, &wb] {
    return line(" Vsy:SAL_MIN_CONV ", r.VSY.SAL_MIN_CONV, " Vsy:SAL_MIN_LEGA ", r.VSY.SAL_MIN_LEGA,
                " Vsy:SAL_MIN_EMPR ", r.VSY.SAL_MIN_EMPR, " wBaseTIK$ ", wb.wBaseTIK, " TopBase$ ",
                wb.TopBase, " wDedTIK$ ", wb.wDedTIK, " RetTopTik ", r.RetTopTik, " RetVlrUVT ",
                r.RetVlrUVT);
  };
  if (r.traceFlag == 1)
    trace(r, " TopBase$ ", wb.TopBase, " RetSalTopeBas ", r.RetSalTopeBas, " RetNSalTopeBas ",
          r.RetNSalTopeBas, minimumSalaries());
  if (wb.wBaseTIK > wb.TopBase) {
    wb.wDedTIK = 0;
    return;
  }

  // Bonus cap: the deduction never exceeds it.
  wb.TopTik = 0;
  r.RetSalTopeTik = unitParameter(r, "RetSalTopeTik");
  r.RetNSalTopeTik = parameterReal(r, "RetNSalTopeTik", Form::B);
  if (r.RetNSalTopeTik <= 0) r.RetNSalTopeTik = 41;
  r.RetNSalTopeTik = r.RetNSalTopeTik * wb.DivisorTiket;
  wb.TopTik = unitValue(r, r.RetSalTopeTik) * r.RetNSalTopeTik;
  if (r.traceFlag == 1)
    trace(r, " TopTik$ ", wb.TopTik, " RetSalTopeTik ", r.RetSalTopeTik, " RetNSalTopeTik ",
          r.RetNSalTopeTik, minimumSalaries());
  if (wb.wDedTIK > wb.TopTik) wb.wDedTIK = wb.TopTik;
  trace(r, " wDedTIK$ ", wb.wDedTIK, " TopTik$ ", wb.TopTik);
}

// Removes the benefit share of an integral salary from the tested income
// wBaseTIK$ when the policy's "RetFactPres" is "S": the employee's own factor
// when positive, otherwise the system's share.
void INTEGRAL(Run& r) {
  auto& wb = r.wb;
  trace(r, " INTEGRAL EMP:Rel_Laboral ", r.EMP.Rel_Laboral, " VSY:Rel_SalIn ", r.VSY.Rel_SalIn,
        "RetFactPres ", r.RetFactPres, " EMP:Fact_Prest ", r.EMP.Fact_Prest, " VSY:Porc_Sal_Int ",
        r.VSY.Porc_Sal_Int);
  if (!sameText(r.EMP.Rel_Laboral, r.VSY.Rel_SalIn)) return;
  if (!sameText(r.RetFactPres, "S")) return;
  wb.integralShare = r.VSY.Porc_Sal_Int;
  if (r.EMP.Fact_Prest > 0) wb.integralShare = r.EMP.Fact_Prest;
  if (wb.integralShare <= 0) return;
  wb.wBaseTIK = wb.wBaseTIK * (1 - wb.integralShare / 100);
  trace(r, "      Tope de los devengos Integral wBaseTIK$ ", wb.wBaseTIK, " Factor Prestacional ",
        wb.integralShare / 100);
}

}  // namespace srfs4
