// The messages the page shows under a run: what the procedure told of the
// run as a whole, said in the reader's language from the run's figures,
// never picked out of its log lines.
#pragma once

#include <string>
#include <vector>

#include "i18n/lang.h"
#include "run/launcher.h"

namespace srfs4::app {

// One sentence each, in this order: the period without a first or last
// day, the year without a UVT value, a selection gone through with nobody
// calculated (empty, or each employee left out). None for a run the
// procedure had nothing to tell of.
std::vector<std::string> runMessages(const ProcedureNotices& notices, const Lang& lang);

}  // namespace srfs4::app
