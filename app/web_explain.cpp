// The explanation of one employee for the page.
#include "app/web_explain.h"

namespace srfs4::app {

std::string explainEmployee(const std::string& db, const CheckedRequest& request,
                            const std::string& employee, std::string& error) {
  error = "Explanations are not available in this build.";
  return {};
}

}  // namespace srfs4::app
