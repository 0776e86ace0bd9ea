// Exempt labour income: a percentage of the exempt base (or the value of an
// exempt concept group), capped at 240 UVT a month (or a monthly amount of the
// policy) times the months Denom_4$; with an exempt cut date the months before
// it are capped at the previous year's UVT.
#include <cmath>
#include <string>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "step/parameters.h"
#include "step/trace_log.h"
#include "tax/tax.h"

namespace srfs4 {

namespace {

// Monthly exempt cap in UVT.
constexpr double kExemptUvtPerMonth = 240;

double exemptBase(const Run& r) { return unpicture(r.RPT.BaseExc, "n15"); }

}  // namespace

// The exempt percentage: wPrcExn$ = Prf:Exn_Sem / 100, with 25 % when the
// policy record gives none (kept in the run's copy of the record). With a
// cut-off date the previous percentage "RetExcAnt" is read for the trace.
void VerPorcExc(Run& r) {
  auto& wb = r.wb;
  r.Prf_TipExe = parameterText(r, "Prf:TipExe", 15);
  wb.wPrcExn = 0;
  wb.wPrcExn11 = 0;
  if (!(r.PRF.Exn_Sem > 0)) r.PRF.Exn_Sem = 25;
  trace(r, blanks(32));
  trace(r, " VerPorcExc Prf:Exn_Sem ", r.PRF.Exn_Sem, " Prf:TipExe ", r.Prf_TipExe);
  wb.wPrcExn = r.PRF.Exn_Sem / 100;
  if (r.PrfFechaCorte > 0) {
    wb.wPrcExn12 = wb.wPrcExn;
    r.PrfRetExcAnt = parameterDiv100(r, "RetExcAnt");
    wb.wPrcExn11 = r.PrfRetExcAnt;
    trace(r, " VerPorcExc PrfRetExcAnt ", r.PrfRetExcAnt, " wPrcExn$ ", wb.wPrcExn, " wPrcExn11$ ",
          wb.wPrcExn11, " wPrcExn12$ ", wb.wPrcExn12);
  }
}

// The exempt income of the period, SalExcento$, from Rpt:BaseExc and
// wPrcExn$, replaced by a positive exempt group and lowered to the cap
// RetTopeExn when the base is positive. A base of 0 or less is not capped;
// its percentage share is 0 (exempt income is never negative).
void CalculaSalExc(Run& r) {
  auto& wb = r.wb;
  const double base = exemptBase(r);
  wb.SalExcento = base * wb.wPrcExn;
  if (wb.SalExcento < 0) wb.SalExcento = 0;
  ExentoAcu(r);
  r.PrfTopeExn1 = 0;
  r.PrfTopeExn2 = 0;
  trace(r, " CalculaSalExc Exento ", wb.SalExcento, " Base ", r.RPT.BaseExc, " % exento ",
        wb.wPrcExn);

  r.RetTopeExn = parameterTimes100(r, "RetTopeExn");
  trace(r, " VerTope RetTopeExn ", r.RetTopeExn, " Base ", r.RPT.BaseExc, " SalExcento$ ",
        wb.SalExcento, " PrfTopeExn1 ", r.PrfTopeExn1, " PrfTopeExn2 ", r.PrfTopeExn2);

  if (r.PrfFechaCorteE > 0) {
    // Split cap: previous year's UVT before the cut date, this year's after it.
    const long previousYear = static_cast<long>(textToLong(r.SYF.ANO)) - 1;
    r.RetVlrUVT1 = LEERESSO_P(r, "UVT", fixed(std::to_string(previousYear), 4), 1, 0, 0, 0);
    if (!std::isfinite(r.RetVlrUVT1)) r.RetVlrUVT1 = 0;
    trace(r, " VerTope RetVlrUVT1 ", r.RetVlrUVT1, " SYF:ANO - 1 ", previousYear);
    if (!(r.RetVlrUVT1 > 0)) {
      direct(r, "Tabla ESSO RetVlrUVT1 No encontrado , para el AÑO SYF:ANO - 1  ", previousYear);
      VerTope(r);
    } else {
      FECHA_CORTE(r);
      if (!(r.PrfTopeExn1 > 0)) r.PrfTopeExn1 = r.RetVlrUVT1 * kExemptUvtPerMonth;
      if (!(r.PrfTopeExn2 > 0)) r.PrfTopeExn2 = r.RetVlrUVT * kExemptUvtPerMonth;
      trace(r, " PrfTopeExn1 ", r.PrfTopeExn1, " RetVlrUVT1 ", r.RetVlrUVT1, " PrfTopeExn2 ",
            r.PrfTopeExn2, " RetVlrUVT ", r.RetVlrUVT, " DenomExc1$ ", wb.DenomExc1, " DenomExc2$ ",
            wb.DenomExc2);
      r.PrfTopeExn1 = r.PrfTopeExn1 * wb.DenomExc1;
      r.PrfTopeExn2 = r.PrfTopeExn2 * wb.DenomExc2;
      r.RetTopeExn = r.PrfTopeExn1 + r.PrfTopeExn2;
      trace(r, " PrfTopeExn1 ", r.PrfTopeExn1, " PrfTopeExn2 ", r.PrfTopeExn2, " RetVlrUVT ",
            r.RetVlrUVT, " DenomExc1$ ", wb.DenomExc1, " DenomExc2$ ", wb.DenomExc2, " PrfTopeExn ",
            r.RetTopeExn);
    }
    trace(r, " RetTopeExn ", r.RetTopeExn, " RetVlrUVT ", r.RetVlrUVT, " RteBaseMes ", r.RteBaseMes,
          " Denom_2$ ", wb.Denom_2, " Denom_4$ ", wb.Denom_4);
  } else {
    VerTope(r);
  }

  trace(r, " Rpt:BaseExc ", r.RPT.BaseExc, " PrfTopeExn ", r.RetTopeExn, " Denom_4$ ", wb.Denom_4,
        " Denom_2$ ", wb.Denom_2, " Denom_4$ ", wb.Denom_4);
  if (base > 0) {
    r.decisions.exempt = {true, wb.SalExcento, r.RetTopeExn, wb.SalExcento};
    if (r.RetTopeExn <= wb.SalExcento) wb.SalExcento = r.RetTopeExn;
    r.decisions.exempt.allowed = wb.SalExcento;
    trace(r, " Fin CalculaSalExc Exento Total ", wb.SalExcento, " Base Exento ", r.RPT.BaseExc,
          " tipo Tope : RetTpTopeExn ", "", " % exento ", wb.wPrcExn);
  }
}

// The exempt concept group "RetAgrupaExenta": a positive accumulation over the
// window replaces SalExcento$; otherwise W_VlrExc$ is 0 and nothing changes.
void ExentoAcu(Run& r) {
  auto& wb = r.wb;
  wb.W_VlrExc = 0;
  const std::string group = parameterText(r, "RetAgrupaExenta", 4);
  if (blank(group)) return;
  wb.W_VlrExc = groupAccumulation(r, group, truncDay(wb.F_I), r.LOC.F_FIN);
  trace(r, " Calcula Base Exenta Acumulada W_VlrExc$ ", wb.W_VlrExc, " de Agrupacion ", group,
        " entre el ", d6(wb.F_I), " y el ", d6(r.LOC.F_FIN), " LOC:DIASLAB ", r.LOC.DIASLAB);
  if (!(wb.W_VlrExc > 0)) {
    wb.W_VlrExc = 0;
    return;
  }
  wb.SalExcento = wb.W_VlrExc;
  trace(r, " ExentoAcu W_VlrExc$ ", wb.W_VlrExc, " SalExcento$ ", wb.SalExcento);
}

// Months of Denom_4$ before the exempt cut date (DenomExc1$, from the
// commercial days between the window start and the cut date) and after it
// (DenomExc2$).
void FECHA_CORTE(Run& r) {
  auto& wb = r.wb;
  wb.DenomExc1 = 0;
  wb.DenomExc2 = 0;
  trace(r, " FECHA_CORTE PrfFechaCorteE ", D6(r.PrfFechaCorteE), " F_I$ ", D6(wb.F_I),
        " LOC:F_FIN ", D6(r.LOC.F_FIN), " Denom_4$ ", wb.Denom_4);
  wb.DIAS = commercialDays(truncDay(wb.F_I), r.PrfFechaCorteE);
  wb.MesesExc1 = wb.DIAS / 30;
  wb.DenomExc1 = wb.MesesExc1 * wb.Denom_4 / 12;
  if (!(wb.DenomExc1 > 0)) wb.DenomExc1 = 0;
  wb.DenomExc2 = wb.Denom_4 - wb.DenomExc1;
  trace(r, " MesesExc1$ ", wb.MesesExc1, " DIAS$ ", wb.DIAS, " PrfFechaCorteE ",
        D6(r.PrfFechaCorteE), " F_I$ ", D6(wb.F_I), " Denom_4$ ", wb.Denom_4, " DenomExc1$ ",
        wb.DenomExc1, " DenomExc2$ ", wb.DenomExc2);
}

// The cap at one UVT value: RetTopeExn (a monthly amount, 240 UVT when not
// positive) times Denom_4$.
void VerTope(Run& r) {
  auto& wb = r.wb;
  if (!(r.RetTopeExn > 0)) r.RetTopeExn = r.RetVlrUVT * kExemptUvtPerMonth;
  trace(r, " RetTopeExn ", r.RetTopeExn, " RetVlrUVT ", r.RetVlrUVT, " RteBaseMes ", r.RteBaseMes,
        " Denom_2$ ", wb.Denom_2, " Denom_4$ ", wb.Denom_4);
  r.RetTopeExn = r.RetTopeExn * wb.Denom_4;
  trace(r, " CONVERTIDO ANUAL PrfTopeExn ", r.RetTopeExn);
}

}  // namespace srfs4
