// Accumulated income of the employee's window by concept group: the salary
// base LOC:BASEVLR, the gross income LOC:ING_BRUT, the earned-income base, the
// interest income and the salary income before and after the cut-off date,
// less the benefit share of an integral salary.

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "income/income.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

// The window start as the whole day number the host library takes.
int32_t windowStart(const Run& r) { return truncDay(r.wb.F_I); }

}  // namespace

// Income of the period. Writes LOC:BASEVLR, LOC:ING_BRUT, W_VLR11$, W_VLR12$,
// W_VLRAG2$ and, past a positive salary total, W_VLRAGDEV$, W_VLRAGint$ and
// the integral share. A salary total of 0 or less leaves LOC:BASEVLR at 0 and
// asks for nothing else.
void CalculabaseAcum(Run& r) {
  auto& wb = r.wb;
  trace(r, "");
  wb.W_VLR11 = 0;
  wb.W_VLR12 = 0;
  wb.W_VLRAG2 = 0;

  r.LOC.BASEVLR = groupAccumulation(r, r.RetSemBas, windowStart(r), r.LOC.F_FIN);
  r.LOC.ING_BRUT = r.LOC.BASEVLR;
  trace(r, " Inicia CalculabaseAcum LOC:BASEVLR ", r.LOC.BASEVLR, " de Agrupacion ", r.RetSemBas,
        " entre el ", d6(wb.F_I), " y el ", d6(r.LOC.F_FIN), " DENOM_1$ ", wb.Denom_1);
  if (r.LOC.BASEVLR <= 0) {
    r.LOC.BASEVLR = 0;
    return;
  }

  trace(r, " ANTES de BASE2 ", r.LOC.BASEVLR, " divisor ", wb.Denom_1, " RteBaseMes ",
        r.RteBaseMes);
  wb.W_VLRAGDEV = 0;
  CalculaBase2(r);
  CalculaBaseDev(r);
  trace(r, " DESPUES Base Acumulada BASE2 ", r.LOC.BASEVLR, " W_VLRAG2$ ", wb.W_VLRAG2,
        " BASE DEVENGADO ", wb.W_VLRAGDEV);

  r.LOC.BASEVLR = r.LOC.BASEVLR + wb.W_VLRAG2;
  trace(r, " Base Total Acumulada LOC:BASEVLR ", r.LOC.BASEVLR, " W_VLRAG2$ ", wb.W_VLRAG2);

  BASEINT(r);
  r.LOC.ING_BRUT = r.LOC.ING_BRUT + wb.W_VLRAGint;
  trace(r, " Base Ingresos brutos Total LOC:ING_BRUT ", r.LOC.ING_BRUT, " valor intereses ",
        wb.W_VLRAGint);

  if (splitAtCutOff(r)) {
    if (wb.Denom11 > 0) {
      wb.W_VLR11 = groupAccumulation(r, r.RetSemBas, windowStart(r), r.PrfFechaCorte);
      trace(r, " W_VLR11$ ", wb.W_VLR11, " de Agrupacion ", r.RetSemBas, " entre el ", d6(wb.F_I),
            " y el ", d6(r.PrfFechaCorte), " DENOM_1$ ", wb.Denom_1);
    }
    if (wb.Denom12 > 0) {
      wb.W_VLR12 = groupAccumulation(r, r.RetSemBas, dayAfter(r.PrfFechaCorte), r.LOC.F_FIN);
      trace(r, " W_VLR12$ ", wb.W_VLR12, " de Agrupacion ", r.RetSemBas, " entre el ",
            d6(dayAfter(r.PrfFechaCorte)), " y el ", d6(r.LOC.F_FIN), " DENOM_1$ ", wb.Denom_1);
    }
  }
  trace(r, " LOC:BASEVLR ", r.LOC.BASEVLR, " W_VLR11$ ", wb.W_VLR11, " W_VLR12$ ", wb.W_VLR12);

  // Integral salary: the benefit share is not income for withholding.
  if (!sameText(r.EMP.Rel_Laboral, r.VSY.Rel_SalIn)) return;
  if (upper(clip(r.RetSemPm1Ps1)) != "I") return;
  wb.integralShare = r.VSY.Porc_Sal_Int;
  if (sameText(r.RetSemPm1Ps2, "E") && r.EMP.Fact_Prest > 0) wb.integralShare = r.EMP.Fact_Prest;

  const double kept = 1 - wb.integralShare / 100;
  r.LOC.BASEVLR = r.LOC.BASEVLR * kept;
  trace(r, " Base Acumulada LOC:BASEVLR ", r.LOC.BASEVLR, " % Prestacional Integral ",
        wb.integralShare);
  wb.W_VLR11 = wb.W_VLR11 * kept;
  wb.W_VLR12 = wb.W_VLR12 * kept;
  trace(r, " LOC:BASEVLR ", r.LOC.BASEVLR, " W_VLR11$ ", wb.W_VLR11, " W_VLR12$ ", wb.W_VLR12);
}

// Second salary group, spread per month: W_VLRAG2$ = group total / Denom_1$,
// 0 when the total is not positive or the group is blank. With no months to
// divide by (Denom_1$ not positive) there is no monthly share: 0.
void CalculaBase2(Run& r) {
  auto& wb = r.wb;
  wb.W_VLRAG2 = 0;
  if (blank(r.RetAgrupa_2)) return;
  wb.W_VLRAG2 = groupAccumulation(r, r.RetAgrupa_2, windowStart(r), r.LOC.F_FIN);
  trace(r, " Calcula Base 2 Acumulada W_VLRAG2$ ", wb.W_VLRAG2, " de Agrupacion ", r.RetAgrupa_2,
        " entre el ", d6(wb.F_I), " y el ", d6(r.LOC.F_FIN), " LOC:DIASLAB ", r.LOC.DIASLAB);
  if (wb.W_VLRAG2 <= 0) {
    wb.W_VLRAG2 = 0;
    return;
  }
  wb.W_VLRAG2 = wb.Denom_1 > 0 ? wb.W_VLRAG2 / wb.Denom_1 : 0;
  trace(r, " RteBaseMes ", r.RteBaseMes, " LOC:DIASLAB ", r.LOC.DIASLAB, " W_VLRAG2$ ",
        wb.W_VLRAG2);
}

// Earned income: W_VLRAGDEV$ = group total (not divided), 0 when not positive.
void CalculaBaseDev(Run& r) {
  auto& wb = r.wb;
  wb.W_VLRAGDEV = 0;
  if (blank(r.RetSemDev)) return;
  wb.W_VLRAGDEV = groupAccumulation(r, r.RetSemDev, windowStart(r), r.LOC.F_FIN);
  trace(r, " Calcula Base Dev Acumulada W_VLRAGDEV$ ", wb.W_VLRAGDEV, " de Agrupacion RetSemDev ",
        r.RetSemDev, " entre el ", d6(wb.F_I), " y el ", d6(r.LOC.F_FIN), " LOC:DIASLAB ",
        r.LOC.DIASLAB);
  if (wb.W_VLRAGDEV <= 0) wb.W_VLRAGDEV = 0;
}

// Interest income: W_VLRAGint$ = group total (not divided), 0 when not positive.
void BASEINT(Run& r) {
  auto& wb = r.wb;
  wb.W_VLRAGint = 0;
  trace(r, " BASEINT RetAgrupa_Int ", r.RetAgrupa_Int);
  if (blank(r.RetAgrupa_Int)) return;
  wb.W_VLRAGint = groupAccumulation(r, r.RetAgrupa_Int, windowStart(r), r.LOC.F_FIN);
  trace(r, " Calcula Base Intereses Acumulada W_VLRAGint$ ", wb.W_VLRAGint, " de Agrupacion ",
        r.RetAgrupa_Int, " entre el ", d6(wb.F_I), " y el ", d6(r.LOC.F_FIN), " LOC:DIASLAB ",
        r.LOC.DIASLAB);
  if (wb.W_VLRAGint <= 0) {
    wb.W_VLRAGint = 0;
    return;
  }
  trace(r, " RteBaseMes ", r.RteBaseMes, " LOC:DIASLAB ", r.LOC.DIASLAB, " W_VLRAGint$ ",
        wb.W_VLRAGint, " DENOM_1$ ", wb.Denom_1);
}

}  // namespace srfs4
