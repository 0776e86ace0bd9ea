// The tax table: the period's taxable base becomes a monthly base in UVT, is
// looked up in the host's withholding table, and the row's rate, UVT
// subtracted and UVT added give the tax of the month and the new percentage.
#include <cmath>

#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "step/trace_log.h"
#include "tax/tax.h"

namespace srfs4 {

// Writes RPT:RFTE_ANT (the current percentage), wBaseconvertir$, RPT:BASE
// (the monthly base in UVT) and RPT:RFTE_ACT (the new percentage, 0.00 when
// no row covers the base). With no months to divide by (Denom_1$ not
// positive) the monthly base is 0, so no infinity reaches the texts.
void Ubica_RFT(Run& r) {
  auto& wb = r.wb;
  r.RPT.RFTE_ANT = picture(r.EMP.Porc_Ret, "n7.2");
  r.RPT.RFTE_ACT = picture(0, "n7.2");
  const double periodBase = unpicture(r.RPT.BASE_GRAV, "n15");
  wb.wBaseconvertir = wb.Denom_1 > 0 ? periodBase / wb.Denom_1 : 0;
  trace(r, " wBaseconvertir$  ", wb.wBaseconvertir, " Rpt:Base_grav ", r.RPT.BASE_GRAV,
        " Denom_1$ ", wb.Denom_1);

  tableLookUp(r);

  r.RPT.BASE = picture(wb.wBaseTabla, "n-14.2b");
  r.RPT.RFTE_ACT = picture(wb.wTarifa, "n7.2");
  trace(r, " Ubica_RFT % Retencion  ", r.RPT.RFTE_ACT, " tasa marginal Variable 1 Tabla ",
        r.TIM.TARIFA, " el descuento de UVT Variable 2 Tabla ", r.TIM.DESCUENTO,
        " las UVT a adicionar Variable 3 Tabla ", r.TIM.ADICION, " Impuesto$ ", wb.Impuesto,
        " RPT:Base ", r.RPT.BASE);
}

// The look-up: wBaseTabla$ = wBaseconvertir$ / RetVlrUVTDiv rounded to 0.01
// (RetVlrUVTDiv replaced by RetVlrUVT for the rest of the run when not
// positive); with a row, Impuesto$ = (base - UVT subtracted) x rate + UVT
// added and wTarifa$ = Impuesto$ / base x 100. A base in UVT that is not
// positive gives a percentage of 0.
void tableLookUp(Run& r) {
  auto& wb = r.wb;
  wb.wTasaMarginal = 0;
  wb.wDescuentoUVT = 0;
  wb.wAdicionUVT = 0;
  wb.wTarifa = 0;
  if (!(r.RetVlrUVTDiv > 0)) r.RetVlrUVTDiv = r.RetVlrUVT;
  wb.wBaseTabla = r.RetVlrUVTDiv > 0 ? roundHalfAway(wb.wBaseconvertir / r.RetVlrUVTDiv, 2) : 0;
  wb.w_TImp = O_TABIMP(r, r.PRF.Clase_TImp, wb.wBaseTabla);
  traceDirect(r, " Base de Tabla ", wb.wBaseTabla, " wBaseconvertir$  ", wb.wBaseconvertir,
              " w_TImp#  ", wb.w_TImp, " PRF:Clase_TImp ", r.PRF.Clase_TImp, " VlrUVT ",
              r.RetVlrUVT, " RetVlrUVTDiv ", r.RetVlrUVTDiv);
  if (wb.w_TImp <= 0) return;

  wb.wTasaMarginal = r.TIM.TARIFA / 100;
  wb.wDescuentoUVT = r.TIM.DESCUENTO;
  wb.wAdicionUVT = r.TIM.ADICION;
  wb.Impuesto = (wb.wBaseTabla - wb.wDescuentoUVT) * wb.wTasaMarginal + wb.wAdicionUVT;
  wb.wTarifa = wb.wBaseTabla > 0 ? wb.Impuesto / wb.wBaseTabla * 100 : 0;
  if (!std::isfinite(wb.wTarifa)) wb.wTarifa = 0;
  traceDirect(r, " Base de Tabla ", wb.wBaseTabla, " Tasa Marginal  ", wb.wTasaMarginal,
              " Descuento UVT  ", wb.wDescuentoUVT, " Adicion UVT ", wb.wAdicionUVT, " Impuesto$ ",
              wb.Impuesto, " Tarifa ", wb.wTarifa, " VlrUVT ", r.RetVlrUVT);
}

}  // namespace srfs4
