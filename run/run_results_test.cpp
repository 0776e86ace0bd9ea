// The reason a skipped employee is listed with (summary page, workbook).
#include "run/run_results.h"

#include <gtest/gtest.h>

namespace srfs4 {
namespace {

// Each rule says its own reason: an employee with income but no months to
// divide it by is not listed as one without income, and its value is shown.
TEST(RunResults, EachSkipRuleHasItsOwnReason) {
  const struct {
    SkipRule rule;
    const char* reason;
  } cases[] = {
      {SkipRule::NoIncome, "Sin ingresos en el período"},
      {SkipRule::NoMonths, "Meses para dividir no positivos (Denom_1$ -6.50)"},
      {SkipRule::NotPaidHere, "Se calcula en otra parte (PRf:NPAG S)"},
      {SkipRule::None, "El registro del empleado no se pudo leer"},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    r.decisions.skip = c.rule;
    r.RPT.DENOM_1 = "  -6.50";
    EXPECT_EQ(skipReasonText(r), c.reason);
  }
}

}  // namespace
}  // namespace srfs4
