// Empty body that keeps the project linking while the pipeline is written;
// removed when its real body exists.
#include "deductions/deductions.h"

namespace srfs4 {
void calculationPipeline(Run& r) {}
}  // namespace srfs4
