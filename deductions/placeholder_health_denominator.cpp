// Empty body that keeps the project linking while the health denominator is
// written; removed when its real body exists.
#include "deductions/deductions.h"

namespace srfs4 {
void REV_DENOM(Run& r) {}
}  // namespace srfs4
