// A run of the history named by the user (`--run ID`, a page's link), read
// for the documents written of it (supports, notices): each refusal in one
// line of the catalog, before anything is written.
#pragma once

#include <optional>

#include "core/status.h"
#include "history/run_record.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::app {

// The run `id`, or nullopt with `st` saying why: an id that names no run
// (0 or less), a history that cannot be read, no such run.
std::optional<history::RunRecord> historyRun(Connection& db, long long id, const Lang& lang,
                                             Status& st);

}  // namespace srfs4::app
