/*
 * Derives a sibling file's path by string work alone, without looking at the disk.
 */
#include "run/output_names.h"

#include "core/text.h"

namespace srfs4 {

std::string besideExport(const std::string& exportPath, const std::string& extension) {
  const std::string txt = ".txt";
  // The strict > keeps a bare ".txt" whole, giving ".txt.pdf" for ".pdf".
  if (exportPath.size() > txt.size() &&
      sameTextUpper(exportPath.substr(exportPath.size() - txt.size()), txt))
    return exportPath.substr(0, exportPath.size() - txt.size()) + extension;
  return exportPath + extension;
}

}  // namespace srfs4
