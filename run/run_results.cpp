// Keeping a run's results as the employees go by.
#include "run/run_results.h"

namespace srfs4 {

void keepCalculated(Run& r) {
  if (r.results && r.results->keepDetails && !r.endRequested) r.results->details.add(r);
}

}  // namespace srfs4
