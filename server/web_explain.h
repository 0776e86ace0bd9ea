// The explanation of one employee's result for the page, made the way
// `srfs4 explain` makes it: an explanation run (nothing updated) traced for
// that employee, turned into readable text.
#pragma once

#include <optional>
#include <string>

#include "server/web_jobs.h"

namespace srfs4::app {

// The explanation of `employee` under the settings of a web run, over its
// own connection to `db`; `previousPercent`, when known, is the employee's
// percentage before that run. On failure returns "" and sets `error`.
std::string explainEmployee(const std::string& db, const CheckedRequest& request,
                            const std::string& employee, std::optional<double> previousPercent,
                            const Lang& lang, std::string& error);

// The same, made once per run, employee and language: a second ask is
// answered with the first explanation (no run, no log lines). Failures are
// not kept.
std::string explainOnce(const std::string& db, WebRun& run, const std::string& employee,
                        std::optional<double> previousPercent, const Lang& lang,
                        std::string& error);

// The PDF of the support of `employee` in the stored run `historyId`, or of
// all its employees when `employee` is "", over a connection of its own:
// 200 with the bytes in `pdf`, else the HTTP status with `error`. Drawn
// holding the server's `turn` at Cairo's text.
int supportPdfBytes(const std::string& db, long long historyId, const std::string& employee,
                    const Lang& lang, DrawingTurn& turn, std::string& pdf, std::string& error);

}  // namespace srfs4::app
