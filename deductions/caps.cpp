// The legal caps in UVT: the cap of the voluntary contributions
// (TopeLegDeducciones, TopDed UVT) and the overall cap of deductions and
// exempt income (TOPE_DEDUCC, Prf:ProcDed percent of w_Base_Vorg$ and at most
// TopDedF UVT). With the exempt cut date PrfFechaCorteE both caps are money
// amounts taken from "Ret:TopDed" and "Ret:TopDedF" instead.
#include "core/picture.h"
#include "deductions/deductions.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

// Lowers wDedObl$ to the cap TopDed UVT (3,800 when not positive) in money,
// or to the money amount "Ret:TopDed" when PrfFechaCorteE is set. The cap is
// worked out on a copy: TopDed keeps the figure the employee pass read, so
// the conversion to money can never be applied twice.
void TopeLegDeducciones(Run& r) {
  auto& wb = r.wb;
  trace(r, " Inicia TopeLegDeducciones ");
  double topDed = r.TopDed;
  trace(r, " Inicia TopeLegDeducciones ", 0.0, " TopDed ", topDed, " valor uvt ", r.RetVlrUVT);
  if (!(topDed > 0)) {
    topDed = 3800;
    trace(r, " TopDed ", topDed, " RteBaseMes ", r.RteBaseMes);
  }
  topDed = topDed * r.RetVlrUVT;
  trace(r, " Deduciones ", wb.wDedObl, " TopDed ", topDed, " PrfFechaCorteE ",
        d6(r.PrfFechaCorteE));
  if (r.PrfFechaCorteE > 0) {
    topDed = parameterReal(r, "Ret:TopDed");
    trace(r, " Ret:TopDed ", topDed, " PrfFechaCorteE ", D6(r.PrfFechaCorteE));
  }
  r.decisions.voluntaryUvt = {true, wb.wDedObl, topDed, wb.wDedObl};
  if (topDed < wb.wDedObl) {
    wb.wDedObl = topDed;
    r.decisions.voluntaryUvt.allowed = wb.wDedObl;
    trace(r, " Deducciones con tope Comparado Con Maximo Legal Obligatorio wDedTop$ ", wb.wDedObl,
          " Tope Maximo Legaol ", topDed);
  }
  trace(r, " Deducciones final ", wb.wDedObl);
}

// The overall cap TOPDED$: Prf:ProcDed percent (40 when not positive) of
// w_Base_Vorg$, at most TopDedF UVT (5,040 when not positive) in money, or the
// money amount "Ret:TopDedF" when PrfFechaCorteE is set. RPT:TOTALDEDUC is
// lowered to it. Prf:ProcDed exactly 100 means no overall cap: TOPDED$ and
// RPT:TOTALDEDUC are left as they are.
void TOPE_DEDUCC(Run& r) {
  auto& wb = r.wb;
  r.Prf_ProcDed = parameterReal(r, "Prf:ProcDed", Form::B);
  if (!(r.Prf_ProcDed > 0)) r.Prf_ProcDed = 40;
  traceDirect(r, blanks(16));
  traceDirect(r, " --TOPE_DEDUCC Prf:ProcDed ", r.Prf_ProcDed, " Rpt:TotalDeduc ", r.RPT.TOTALDEDUC,
              " w_Base_Vorg$ ", wb.w_Base_Vorg);
  if (r.Prf_ProcDed == 100) return;

  wb.TOPDED = wb.w_Base_Vorg * r.Prf_ProcDed / 100;
  r.decisions.overallPercentCap = wb.TOPDED;
  traceDirect(r, "   TOPDED$ ", wb.TOPDED, " Prf:ProcDed ", r.Prf_ProcDed, " w_Base_V$ ",
              wb.w_Base_V, " Rpt:TotalDeduc ", r.RPT.TOTALDEDUC);

  r.TopDedF = parameterReal(r, "TopDedF", Form::B);
  traceDirect(r, "   Rpt:TotalDeduc ", r.RPT.TOTALDEDUC, " valor uvt ", r.RetVlrUVT, " TopDedF ",
              r.TopDedF);
  if (!(r.TopDedF > 0)) r.TopDedF = 5040;
  traceDirect(r, "   Total Deduciones ", r.RPT.TOTALDEDUC, " TopDedF ", r.TopDedF);

  r.TopDedF = r.TopDedF * r.RetVlrUVT;
  traceDirect(r, "   1. Tope Deduciones Salario TOPDED$ ", wb.TOPDED, " TopDedF ", r.TopDedF);
  traceDirect(r, "   2. Tope deducciones Salario TOPDED$ ", wb.TOPDED, " TopDedF UVT ", r.TopDedF);

  if (r.PrfFechaCorteE > 0) {
    r.TopDedF = parameterReal(r, "Ret:TopDedF");
    trace(r, "    Ret:TopDedF ", r.TopDedF, " PrfFechaCorteE ", D6(r.PrfFechaCorteE));
  }
  if (r.TopDedF < wb.TOPDED) {
    wb.TOPDED = r.TopDedF;
    r.decisions.overallByUvt = true;
    traceDirect(r, "   Tope deducciones Finales despues Maximo por UVT TOPDED$ ", wb.TOPDED);
  }
  traceDirect(r, "   3. Tope deducciones Finales TOPDED$ ", wb.TOPDED,
              " Total deducciones Rpt:TotalDeduc ", r.RPT.TOTALDEDUC);

  const double total = unpicture(r.RPT.TOTALDEDUC, "n15");
  r.decisions.overall = {true, total, wb.TOPDED, total};
  if (wb.TOPDED < total) {
    r.RPT.TOTALDEDUC = picture(wb.TOPDED, "n15");
    r.decisions.overall.allowed = unpicture(r.RPT.TOTALDEDUC, "n15");
  }
  traceDirect(r, "   Rpt:TotalDeduc ", r.RPT.TOTALDEDUC, " TOPDED$ ", wb.TOPDED);
}

}  // namespace srfs4
