// The data that decided why a run left an employee out, kept with the
// employee's row of SRFS4_SKIP (its DETAIL column) so that the support of a
// skipped employee of a stored run gives the run's data, not today's: the
// hire date and the period's end, the window and its days of service
// against the minimum, the income and the months to divide it by, the
// policy concept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/run.h"

namespace srfs4::history {

struct SkipData {
  int32_t hired = 0;        // EMP:F_ANTIGUEDAD
  int32_t periodEnd = 0;    // LOC:F_FIN
  int32_t windowFirst = 0;  // the first day of the employee's window
  double days = 0;          // days of service in the window
  double minimumDays = 0;   // the policy's minimum ("RteTopDias")
  double income = 0;        // LOC:BASEVLR
  double months = 0;        // Denom_1$
  std::string conceptCode;  // CPT:Concepto
  bool operator==(const SkipData&) const = default;
};

// The data of the current employee that decide `rule`, as the run's state
// holds them after its step (the others left 0: the run never reached them).
SkipData skipDataOf(const Run& r, SkipRule rule);

// As the DETAIL column holds it: "hired=2026-06-01;end=2026-05-31;..."
// (dates as YYYY-MM-DD, numbers with every digit), and read back; nullopt
// for a text that is not one (a run made before srfs4 kept them, an undo's
// reason).
std::string skipDetailText(const SkipData& d);
std::optional<SkipData> skipDataOfText(std::string_view text);

}  // namespace srfs4::history
