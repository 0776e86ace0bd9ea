// Full names for the page's table (see web_names.h).
#include "server/web_names.h"

#include "core/text.h"

namespace srfs4::app {

void putFullNames(std::vector<std::vector<std::string>>& rows, std::size_t code, std::size_t name,
                  const std::map<std::string, std::string>& names) {
  for (std::vector<std::string>& row : rows) {
    if (code >= row.size() || name >= row.size()) continue;
    auto it = names.find(clip(row[code]));
    if (it != names.end()) row[name] = it->second;
  }
}

}  // namespace srfs4::app
