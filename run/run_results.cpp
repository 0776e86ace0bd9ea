// Keeping a run's results as the employees go by.
#include "run/run_results.h"

#include <algorithm>

#include "core/text.h"

namespace srfs4 {

void RunResults::calculated(const Run& r) {
  if (keepDetails && !r.endRequested) details.add(r);
}

std::string skipReasonText(const Run& r) {
  switch (r.decisions.skip) {
    case SkipRule::HiredAfter:
      return "Ingresó el último día del período o después, sin un período anterior en él";
    case SkipRule::NotPaidHere:
      return "Se calcula en otra parte (PRf:NPAG S)";
    case SkipRule::Procedure1:
      return "Procedimiento 1, y la política calcula solo el procedimiento 2 (RetSemPm1Ps4 S)";
    case SkipRule::TooFewDays:
      return "Menos días de servicio en el período (" +
             std::to_string(static_cast<long>(r.wb.daysInWindow)) +
             ") que los que pide RteTopDias (" + std::to_string(r.RteTopDias) + ")";
    case SkipRule::NoIncome:
      return "Sin ingresos en el período";
    case SkipRule::NoMonths: {
      // Denom_1$ as the report shows it ("n7.2"), without its leading blanks.
      const std::string months = clip(r.RPT.DENOM_1);
      return "Meses para dividir no positivos (Denom_1$ " +
             months.substr(std::min(months.size(), months.find_first_not_of(' '))) + ")";
    }
    case SkipRule::None:
      break;
  }
  return "El registro del empleado no se pudo leer";
}

void RunResults::finished(const EmployeeOutcome& outcome) {
  const Run& r = outcome.run;
  if (outcome.calculated || r.endRequested) return;
  SkippedEmployee s;
  s.code = validUtf8(clip(r.EMP.EMPLEADO));
  // An employee whose record could not be read has no name of its own yet.
  if (r.decisions.skip != SkipRule::None)
    s.name = validUtf8(clip(clip(r.EMP.Apellidos) + " " + clip(r.EMP.Nombres)));
  s.reason = skipReasonText(r);
  skipped.push_back(std::move(s));
}

}  // namespace srfs4
