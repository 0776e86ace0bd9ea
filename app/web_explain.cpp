// The explanation of one employee for the page: the explain command's own
// explanation run, over a connection of its own.
#include "app/web_explain.h"

#include <memory>

#include "app/explain.h"
#include "host/connection.h"

namespace srfs4::app {

std::string explainEmployee(const std::string& db, const CheckedRequest& request,
                            const std::string& employee, std::string& error) {
  error.clear();
  Status st;
  std::unique_ptr<Connection> own = openDatabase(db, false, st);
  if (!own) {
    error = "Cannot open the database: " + st.text;
    return {};
  }
  ExplainRequest q;
  q.conceptCode = request.conceptCode;
  q.from = request.from;
  q.to = request.to;
  q.year = request.year;
  q.employee = employee;
  q.user = "web";
  Explanation e = explainEmployeeRun(*own, q);
  if (!e.status.ok()) {
    error = e.status.text;
    return {};
  }
  return e.text.empty() ? explanationText(q, e) : e.text;
}

}  // namespace srfs4::app
