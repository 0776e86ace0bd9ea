// Helpers shared by the files of the deductions (private to deductions/):
// the health window and the rule that makes the health months proportional,
// used by DED_SAL and REV_DENOM and, ahead of them, by the bonus step.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/run.h"

namespace srfs4::deductions_detail {

// The employee's health window (DED_SAL, from the dates as the parameters
// gave them to the move to the hire date).
struct HealthWindow {
  int32_t start = 0;              // Prf:Fechaini
  int32_t end = 0;                // Prf:Fechafin
  int32_t startAsSet = 0;         // Prf:FechainiO: the start before the move to the hire date
  int32_t earlierPeriods = 0;     // DIASLAB#: 1 = Ret:VerEMR "S" with earlier periods counted
  bool movedToHire = false;       // LOC:MOVDENSAL is to be raised
  bool endFromFechafinN = false;  // the end was read from "Prf:FechafinN"
};

// The window from "Prf:Fechaini" and "Prf:Fechafin" as read (0 or less: the
// employee's window start or end) and "Prf:NoVerAnt", "Prf:VerPerAct" as
// read; reads "Prf:FechafinN" when the window end is to be replaced by it.
// Writes nothing of the run.
HealthWindow healthWindow(Run& r, int32_t start, int32_t end, std::string_view noVerAnt,
                          std::string_view verPerAct);

// The policy's health months: PrfDenomina_3, else PrfDenomina_1.
double policyHealthMonths(const Run& r);

// moverden3# of REV_DENOM: 1 when the health months are made proportional
// over the window (hired inside it, or the other denominators proportional).
int32_t healthMonthsProportional(const Run& r, const HealthWindow& w, std::string_view noVerAnt);

}  // namespace srfs4::deductions_detail
